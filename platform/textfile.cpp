// Text-mode output streams (every '\n' reaches the file as CR LF) and the
// printer port.
#include "platform/textfile.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/file_io.h"

namespace platform {

namespace {

struct text_cookie {
    std::FILE* out = nullptr;
    bool pipe = false;    // a print spooler's standard input
    int first_error = 0;  // errno of the first failed write, kept for the close
};

// The errno of a failure, never 0 (a short write without errno is a full
// device for all the caller can tell).
int failure_errno() { return errno != 0 ? errno : ENOSPC; }

ssize_t text_write(void* c, const char* buf, size_t size) {
    auto* cookie = static_cast<text_cookie*>(c);
    const std::string bytes = with_crlf(std::string(buf, size));
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), cookie->out) != bytes.size()) {
        if (cookie->first_error == 0) cookie->first_error = failure_errno();
        return -1;
    }
    return static_cast<ssize_t>(size);
}

// Fails with the errno of the first write that did not reach the file.
int text_close(void* c) {
    auto* cookie = static_cast<text_cookie*>(c);
    int error = cookie->first_error;
    errno = 0;
    if ((std::fflush(cookie->out) != 0 || std::ferror(cookie->out)) && error == 0) error = failure_errno();
    if (cookie->pipe) {
        const int status = pclose(cookie->out);
        if ((status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) && error == 0) error = EIO;
    } else {
        errno = 0;
        if (std::fclose(cookie->out) != 0 && error == 0) error = failure_errno();
    }
    delete cookie;
    if (error == 0) return 0;
    errno = error;
    return -1;
}

std::FILE* wrap(std::FILE* out, bool pipe) {
    auto* cookie = new text_cookie{out, pipe};
    cookie_io_functions_t io{};
    io.write = text_write;
    io.close = text_close;
    std::FILE* f = fopencookie(cookie, "w", io);
    if (!f) {
        if (pipe)
            pclose(out);
        else
            std::fclose(out);
        delete cookie;
    }
    return f;
}

bool is_printer(const std::string& name) {
    if (name.size() != 4) return false;
    std::string n;
    for (char c : name) n += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return n == "LPT1";
}

bool on_path(const char* program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string p = path;
    std::size_t start = 0;
    while (start <= p.size()) {
        std::size_t end = p.find(':', start);
        if (end == std::string::npos) end = p.size();
        std::string dir = p.substr(start, end - start);
        if (dir.empty()) dir.push_back('.');
        if (access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

bool g_spooler_detected = false;
std::string g_spooler;  // the command, or empty for the file
std::string g_printer_destination;

const std::string& spooler() {
    if (!g_spooler_detected) {
        g_spooler_detected = true;
        if (on_path("lpr"))
            g_spooler = "lpr";
        else if (on_path("lp"))
            g_spooler = "lp -s";
    }
    return g_spooler;
}

}  // namespace

void set_printer_command(const std::string& command) {
    g_spooler_detected = true;
    g_spooler = command;
}

std::FILE* fopen_text(const std::string& name, const char* mode) {
    // Output only: any other mode would otherwise truncate a file meant to
    // be read.
    if (!mode || (mode[0] != 'w' && mode[0] != 'a')) {
        errno = EINVAL;
        return nullptr;
    }
    const bool append = mode[0] == 'a';
    if (is_printer(name)) {
        if (!spooler().empty()) {
            std::fflush(nullptr);
            if (std::FILE* p = popen(spooler().c_str(), "w")) {
                g_printer_destination = "the print spooler (" + spooler() + ")";
                return wrap(p, true);
            }
        }
        // Without a spooler the printer's output collects in a file; like
        // paper, it is never overwritten by the next job.
        std::FILE* f = std::fopen("LPT1.prn", "ab");
        if (!f) return nullptr;
        g_printer_destination = "the file LPT1.prn";
        return wrap(f, false);
    }
    std::FILE* f = std::fopen(name.c_str(), append ? "ab" : "wb");
    if (!f) return nullptr;
    return wrap(f, false);
}

std::string printer_destination() { return g_printer_destination; }

bool close_output(std::FILE* stream, std::string& why) {
    why.clear();
    if (!stream) return true;
    errno = 0;
    bool ok = std::fflush(stream) == 0 && !std::ferror(stream);
    int error = ok ? 0 : failure_errno();
    errno = 0;
    if (std::fclose(stream) != 0) {
        ok = false;
        // The close of a text stream reports the first failed write.
        error = failure_errno();
    }
    if (!ok) why = std::strerror(error);
    return ok;
}

}  // namespace platform
