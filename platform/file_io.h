// Whole-file reading and atomic replacement of the files that hold the
// user's work.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

namespace platform {

// The contents of a file, or why they could not be read. The reason is a
// short phrase ("No such file or directory") for the caller's own message,
// which names the file; missing tells callers with a message of their own
// for an absent file apart from other failures.
struct file_contents {
    std::string text;      // every byte of the file when ok()
    std::string reason;    // empty when the read succeeded
    bool missing = false;  // the file (or a folder on its path) does not exist
    bool ok() const { return reason.empty(); }
};

// Sizes no real file of its kind reaches: a parameter file or the gate table
// beyond parameter_file_limit, a key script beyond key_script_limit is not a
// file the programs wrote or a user typed, and is refused unread.
constexpr std::size_t parameter_file_limit = std::size_t(1) << 20;  // 1 MB
constexpr std::size_t key_script_limit = std::size_t(16) << 20;     // 16 MB

// What a reader takes: a regular file only (a directory, a device or a FIFO
// would never end or never hold the format), or also a pipe (a key script
// from a shell's <(...), or the empty device /dev/null).
enum class file_kind { regular, regular_or_pipe };

// Read a whole file as bytes (no line-end translation). Anything but a
// regular file (or a pipe, when allowed) is refused with a reason that says
// what it is ("is a directory"); a FIFO is recognised without waiting for a
// writer. A file of more than max_bytes is refused ("is larger than 1 MB").
// Running out of memory is a reason too, never an exception.
file_contents read_file(const std::string& path, std::size_t max_bytes = parameter_file_limit,
                        file_kind kind = file_kind::regular);
// The same for standard input, which may also be a terminal.
file_contents read_standard_input(std::size_t max_bytes);

// Open a regular file for reading as a binary stream (a file read in
// blocks, such as a result file); nullptr with the reason ("is a directory",
// "No such file or directory") when it cannot be opened or is not a regular
// file. Never waits on a FIFO.
std::FILE* open_regular_file(const std::string& path, std::string& reason);

// Why path, opened as fd, is not a file that `kind` takes ("is a directory",
// "is a device, not a file", ...), or "" when it is.
std::string not_a_file_reason(int fd, file_kind kind);

// Replace the file at path with contents: written to a temporary file in the
// same directory, flushed to the disk, renamed over the old file and the
// directory flushed, so that a crash, a power cut or a full disk leaves the
// old file or the new one, never a mixture. The new file keeps the old one's
// permissions. In text mode every '\n' reaches the file as CR LF. On failure
// the old file is untouched and no temporary file is left behind.
enum class write_mode { binary, text };
struct write_result {
    std::string reason;       // empty on success, else why ("Permission denied")
    bool not_opened = false;  // failed before anything was written (no new file could be created)
    bool ok() const { return reason.empty(); }
};
write_result write_file_atomically(const std::string& path, const std::string& contents,
                                   write_mode mode = write_mode::text);

// The temporary file of a save names the file it will replace, the word
// "saving" and the saving process: "param.vc.saving-4711-Ab12Cd".
// remove_abandoned_saves deletes, in a directory, the temporary files of
// that pattern whose process no longer runs (a save killed before its
// rename), and nothing else; it returns how many it removed.
std::string save_temp_template(const std::string& path);
int remove_abandoned_saves(const std::string& directory = ".");

// contents with every '\n' turned into CR LF.
std::string with_crlf(const std::string& contents);

}  // namespace platform
