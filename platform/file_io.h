// Whole-file reading and atomic replacement of the files that hold the
// user's work.
#pragma once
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

// Read a whole file as bytes (no line-end translation).
file_contents read_file(const std::string& path);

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

// contents with every '\n' turned into CR LF.
std::string with_crlf(const std::string& contents);

}  // namespace platform
