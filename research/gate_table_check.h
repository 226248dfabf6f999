// The gate table checked before a batch run, which would otherwise end the
// program with its message on the screen when the table is missing or
// malformed.
#pragma once
#include <string>

namespace research {

// The gate table a run of BASE reads: the one in the current folder, or,
// when there is none, the one beside BASE's parameter file.
std::string gate_table_for(const std::string& base);

// true when the gate table file at `path` reads and parses; else false with
// the reader's message.
bool gate_table_loads(const std::string& path, std::string& error);

}  // namespace research
