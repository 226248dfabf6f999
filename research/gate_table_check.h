// The gate table checked before a batch run, which would otherwise end the
// program with its message on the screen when the table is missing or
// malformed.
#pragma once
#include <string>

namespace research {

// true when the gate table file reads and parses; else false with the
// reader's message.
bool gate_table_loads(std::string& error);

}  // namespace research
