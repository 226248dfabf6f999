// Whole-file reading and atomic replacement (temporary file, fsync, rename,
// directory fsync).
#include "platform/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <new>

namespace platform {

namespace {

std::string failure(int err) { return err != 0 ? std::strerror(err) : "unknown error"; }

// The directory that holds path, for the temporary file and the directory sync.
std::string directory_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string not_a_file_reason(int fd, file_kind kind) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return failure(errno);
    if (S_ISREG(st.st_mode)) return "";
    if (S_ISFIFO(st.st_mode)) return kind == file_kind::regular_or_pipe ? "" : "is a FIFO, not a file";
    if (S_ISDIR(st.st_mode)) return "is a directory";
    if (S_ISCHR(st.st_mode) && kind == file_kind::regular_or_pipe) {
        // The empty device is an empty script (standard input from /dev/null).
        struct stat null_device {};
        if (::stat("/dev/null", &null_device) == 0 && S_ISCHR(null_device.st_mode) && st.st_rdev == null_device.st_rdev)
            return "";
    }
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "is a device, not a file";
    if (S_ISSOCK(st.st_mode)) return "is a socket, not a file";
    return "is not a regular file";
}

namespace {

std::string size_text(std::size_t bytes) {
    if (bytes % (std::size_t(1) << 20) == 0) return std::to_string(bytes >> 20) + " MB";
    return std::to_string(bytes) + " bytes";
}

// Every byte of the open fd up to max_bytes; closes fd.
file_contents read_descriptor(int fd, std::size_t max_bytes) {
    file_contents result;
    try {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n == 0) break;
            if (n < 0) {
                if (errno == EINTR) continue;
                result.reason = failure(errno);
                break;
            }
            if (result.text.size() + static_cast<std::size_t>(n) > max_bytes) {
                result.reason = "is larger than " + size_text(max_bytes);
                break;
            }
            result.text.append(buffer, static_cast<std::size_t>(n));
        }
    } catch (const std::bad_alloc&) {
        result.reason = "is too large for the memory left";
    }
    if (!result.ok()) std::string().swap(result.text);
    if (fd != 0) ::close(fd);
    return result;
}

}  // namespace

file_contents read_file(const std::string& path, std::size_t max_bytes, file_kind kind) {
    file_contents result;
    // Without blocking, so that a FIFO with no writer is seen for what it is.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        result.missing = errno == ENOENT || errno == ENOTDIR;
        result.reason = failure(errno);
        return result;
    }
    result.reason = not_a_file_reason(fd, kind);
    if (!result.ok()) {
        ::close(fd);
        return result;
    }
    // A pipe is then read as it comes.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return read_descriptor(fd, max_bytes);
}

std::FILE* open_regular_file(const std::string& path, std::string& reason) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        reason = failure(errno);
        return nullptr;
    }
    reason = not_a_file_reason(fd, file_kind::regular);
    std::FILE* f = reason.empty() ? ::fdopen(fd, "rb") : nullptr;
    if (!f) {
        if (reason.empty()) reason = failure(errno);
        ::close(fd);
    }
    return f;
}

file_contents read_standard_input(std::size_t max_bytes) {
    if (!::isatty(0)) {
        file_contents refused;
        refused.reason = not_a_file_reason(0, file_kind::regular_or_pipe);
        if (!refused.ok()) return refused;
    }
    return read_descriptor(0, max_bytes);
}

std::string save_temp_template(const std::string& path) {
    return path + ".saving-" + std::to_string(::getpid()) + "-XXXXXX";
}

namespace {

// The process id in a name of the save_temp_template pattern (the six
// characters mkstemp chose at the end), or 0 when the name is not one.
long saving_process(const std::string& name) {
    static const std::string marker = ".saving-";
    const std::size_t at = name.rfind(marker);
    if (at == std::string::npos || at == 0) return 0;
    std::size_t p = at + marker.size();
    const std::size_t digits = p;
    while (p < name.size() && name[p] >= '0' && name[p] <= '9') ++p;
    if (p == digits || p - digits > 9 || p >= name.size() || name[p] != '-') return 0;
    const std::string random = name.substr(p + 1);
    if (random.size() != 6) return 0;
    for (char c : random)
        if (!std::isalnum(static_cast<unsigned char>(c))) return 0;
    return std::stol(name.substr(digits, p - digits));
}

}  // namespace

int remove_abandoned_saves(const std::string& directory) {
    DIR* d = ::opendir(directory.c_str());
    if (!d) return 0;
    int removed = 0;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        const long pid = saving_process(name);
        if (pid <= 0 || pid == ::getpid()) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // its save may still be running
        const std::string path = directory + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlink(path.c_str()) == 0) ++removed;
    }
    ::closedir(d);
    return removed;
}

std::string with_crlf(const std::string& contents) {
    std::string out;
    out.reserve(contents.size() + contents.size() / 16);
    for (char c : contents) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

write_result write_file_atomically(const std::string& path, const std::string& contents, write_mode mode) {
    std::string temp = save_temp_template(path);
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return {failure(errno), true};
    // The new file gets the old one's permissions, or those of a new file.
    struct stat st {};
    mode_t permissions;
    if (::stat(path.c_str(), &st) == 0) {
        permissions = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        permissions = 0666 & ~mask;
    }
    ::fchmod(fd, permissions);

    const std::string& bytes = mode == write_mode::text ? with_crlf(contents) : contents;
    // The data reaches the disk before the name points at it.
    bool ok = write_all(fd, bytes) && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return {failure(err), false};
    }
    // The rename itself reaches the disk only with the directory.
    const int dir = ::open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

}  // namespace platform
