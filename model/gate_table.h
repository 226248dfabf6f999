// The gate model table and its file vmodels.val.
//
// 21 gates of 8 columns (A..H). The row number is the gate number everywhere
// in the system; rows 0, 22 and 23 exist but are never filled or read.
//
// The file: 21 records, each a name token (1 to 4 characters) and 8 decimal
// numbers, separated by any white space (line structure has no meaning, CR LF
// and LF both accepted); anything after record 21 is ignored. The readers
// refuse a short file, a token that is not a decimal number, a number out of
// float range or a name longer than 4 characters, through leave() with a
// message naming the file, the record and the fault, so nothing ever runs on
// undefined values.
#pragma once
#include <array>
#include <string>

namespace model {

constexpr int gate_count = 21;
constexpr int table_rows = 24;
constexpr int table_columns = 8;
constexpr int max_gate_name = 4;
constexpr const char* vmodels_file = "vmodels.val";

// Column indices, for the formulas.
enum column : int { pA = 0, pB, pC, pD, pE, pF, pG, pH };

using gate_row = std::array<float, table_columns>;
using gate_table = std::array<gate_row, table_rows>;  // [row][column]

// The in-memory table of this program, filled at the start of every run.
extern gate_table vmodels;

// One record of the file: the name token and columns A..H.
struct gate_record {
    std::string name;
    gate_row values{};
};
using gate_records = std::array<gate_record, gate_count>;  // record r + 1 at index r

// Parse the text of a table file. On success fills `records` and returns
// true; otherwise returns false with `error` naming the record and the fault
// (file_name is put in front of it).
bool parse_gate_table(const std::string& text, const std::string& file_name, gate_records& records, std::string& error);

// The file's text in the editor's layout: per record "%5s " of the name, then
// "%9s " of sifdig4(value, 5) for each column (wider texts written whole),
// then "\n". Names are written as they are (parse_gate_table guarantees 1 to
// 4 characters).
std::string format_gate_table(const gate_records& records);

// Load for simulation: fill table rows 1..21 from the file, discarding the
// names. Missing file: leave("Parameter file not found!", 1).
void read_vmodels(gate_table& table = vmodels, const std::string& path = vmodels_file);

// Load for editing: the 21 records with their names.
// Missing file: leave("Model parameter file not found", 1).
void read_vmodels_for_editing(gate_records& records, const std::string& path = vmodels_file);

// Name of gate g: the name of record g. A g above 21 gives the name of record
// 21 (the last record), g below 1 an empty name.
// Missing file: leave("Parameter file not found!", 1).
std::string gate_name(int g, const std::string& path = vmodels_file);

// Save: rewrite the whole file in the editor's layout, in text mode (CR LF),
// through a temporary file renamed over the old one.
// Cannot write: leave("Can't open vmodels.VAL!", 1).
void write_vmodels(const gate_records& records, const std::string& path = vmodels_file);

}  // namespace model
