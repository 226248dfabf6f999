// Text-mode and atomic file output, and the printer port.
#pragma once
#include <cstdio>
#include <string>

namespace platform {

// Open a file for writing or appending (mode "w" or "a") in text mode: every
// '\n' written through the stream reaches the file as CR LF. The name "LPT1"
// (any case) opens the printer port: what is written goes to the system's
// print spooler when one is installed, otherwise it is appended to the file
// "LPT1.prn" in the current directory; printer_destination() says which.
// Returns nullptr when the file cannot be opened, and for any other mode
// (the file is then left untouched).
std::FILE* fopen_text(const std::string& name, const char* mode);

// Where the printer port's output went in the last fopen_text("LPT1"), for
// telling the user ("the print spooler (lpr)", "the file LPT1.prn").
std::string printer_destination();

// Close an output stream and say whether everything written through it
// reached its file: false, with the system's text for the first failure in
// `why` ("No space left on device"), when a write, the flush or the close
// failed. The stream is closed in any case; a null stream is true.
bool close_output(std::FILE* stream, std::string& why);

// The command that receives the printer's output on its standard input
// ("" for the file LPT1.prn). By default lpr or lp when installed.
void set_printer_command(const std::string& command);

// A file that holds the user's work, written to a temporary file in the same
// directory and renamed over the old one on commit, so a crash or a full disk
// never leaves a half-written file. The stream is in text mode.
struct atomic_text_file {
    std::FILE* stream = nullptr;
    std::string final_path;
    std::string temp_path;
};
// nullptr stream on failure.
atomic_text_file atomic_open(const std::string& path);
// Flush, close and rename. false (and the old file untouched) on any error.
bool atomic_commit(atomic_text_file& file);
// Close and remove the temporary file.
void atomic_abort(atomic_text_file& file);

}  // namespace platform
