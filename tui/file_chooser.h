// The file chooser: a framed list of a directory's files over the screen.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tui {

struct filebox {
    std::int16_t x = 0, y = 0;  // top left corner of the frame
    std::int16_t rows = 0;      // most entry rows shown at once
    std::int16_t columns = 0;   // frame width; columns / 14 entry columns
    std::int16_t mode = 0;      // in: entry highlighted first; out: entry chosen
    std::int16_t fore_color = 0, back_color = 0;
    std::int16_t num_entries = 0;  // out: 1, the number marked, or -2 on Esc
    std::int16_t multiples = 0;    // non-zero: Space or "*" marks files
    std::int16_t pathchange = 0;   // non-zero: subdirectories and "path" listed
    std::int16_t tempchange = 0;   // non-zero: "template" listed
    // in: directory to list ("" = current); out: normalised, "C:\DIR\SUB\"
    // (drive, colon, backslash, each directory followed by a backslash; on
    // this host the directories keep their case).
    std::string path;
    std::string skeleton;  // template with "*" and "?", e.g. "*.*"
    std::string name;      // out: chosen file name before its last "."
    std::string ext;       // out: the rest after that ".", without it
};

// The listing: file names, "\DIR" and "\.." entries, then "template" and
// "path" when offered. Returns nothing after Esc; otherwise the listing, in
// which the chosen name is entry fb.mode, or with multiples the first
// fb.num_entries entries are the marked names.
std::optional<std::vector<std::string>> new_file_name(filebox& fb);

// Names of the normal files matching a full template path ("C:\DIR\*.VC");
// with count_in only counted, else appended to names. Returns the count.
int get_files(const std::string& path, bool count_in, std::vector<std::string>& names);
// Subdirectories of the path ending in a template: counted with count_in,
// else appended to names as "\NAME" ("\.." for the parent, "." left out).
// Returns count plus the number found.
int get_subdirectories(const std::string& path, int count, bool count_in, std::vector<std::string>& names);
// Sort entries begin..end (inclusive) by byte value.
void sort(int begin, int end, std::vector<std::string>& names);
// Remove the last directory of a path that ends in a backslash:
// "C:\A\B\" -> "C:\A\".
void ShortenPath(std::string& path);
// Draw entry choice (highlighted when attr is non-zero) of the page whose
// first row is top_row, with its mark from flags; parks the cursor at (0, 25).
void current_name(int attr, int choice, const std::vector<std::string>& names, int top_row,
                  const std::vector<unsigned char>& flags, const filebox& fb);

}  // namespace tui
