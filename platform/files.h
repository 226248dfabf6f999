// Drives, directories and DOS-style directory search on the host file system.
//
// On POSIX the one file system shows as drive C: ("C:" for "/"), backslashes
// stand for slashes in what the user sees, templates match case-insensitively
// and a path keeps its case.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// DOS attribute bits.
constexpr int attr_read_only = 0x01;
constexpr int attr_hidden = 0x02;
constexpr int attr_system = 0x04;
constexpr int attr_directory = 0x10;
constexpr int attr_archive = 0x20;

// Current drive: 0 for A, 1 for B, 2 for C ...
int current_drive();
// Current directory of a drive (0 = current, 1 = A ...), without drive letter
// and leading backslash, with backslashes: "" for the root, "HOME\\USER" ...
std::string current_directory(int drive = 0);
// Change the current directory; accepts DOS or host forms. 0 on success.
int change_directory(const std::string& path);

// Host path for a path the user typed in DOS form ("C:\\A\\B.VC" -> "/A/B.VC",
// "A\\B" -> "A/B"). Paths without drive or backslash pass unchanged.
std::string host_path(const std::string& dos_path);
// DOS form of a host path for display ("/a/b" -> "C:\\a\\b").
std::string dos_path(const std::string& host_path);
// host_path, with every directory or file name that does not exist with its
// exact case replaced by an existing entry that differs only in case (names
// typed or upper-cased on the DOS side still find their host files).
std::string existing_host_path(const std::string& dos_path);

// One entry of a directory search.
struct find_entry {
    std::string name;  // file name only
    int attrib = 0;
    std::uint32_t size = 0;
};

// Directory search by template ("*.VC", "C:\\DIR\\*.*", "*.*") and attribute
// (attr_directory to include directories; plain files are always included).
// Returns 0 and the first entry, or non-zero when there is none.
struct find_state {
    std::vector<find_entry> entries;
    std::size_t next = 0;
};
int find_first(const std::string& file_template, int attrib, find_state& state, find_entry& entry);
int find_next(find_state& state, find_entry& entry);

// Does name match the DOS template (case-insensitive, '*' and '?', with the
// DOS rule that "*.*" matches names without a dot)?
bool template_matches(const std::string& file_template, const std::string& name);

}  // namespace platform
