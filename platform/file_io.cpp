// Whole-file reading and atomic replacement (temporary file, fsync, rename,
// directory fsync).
#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

file_contents read_file(const std::string& path) {
    file_contents result;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.missing = errno == ENOENT || errno == ENOTDIR;
        result.reason = failure(errno);
        return result;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            result.reason = failure(errno);
            result.text.clear();
            break;
        }
        result.text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return result;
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
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return {failure(errno), true};
    // The new file gets the old one's permissions, or those of a new file.
    struct stat st{};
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
