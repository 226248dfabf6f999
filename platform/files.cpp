// Drives, directories and DOS-style directory search over the one host file
// system, shown as drive C:.
#include "platform/files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <vector>

namespace platform {

namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// '*' any run, '?' one character, case-insensitive.
bool wildcard(const char* t, const char* n) {
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*n) {
        if (*t == '?' || (*t && *t != '*' && lower(*t) == lower(*n))) {
            ++t;
            ++n;
        } else if (*t == '*') {
            star = t++;
            resume = n;
        } else if (star) {
            t = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (*t == '*') ++t;
    return *t == '\0';
}

std::string host_cwd() {
    std::vector<char> buf(PATH_MAX);
    for (;;) {
        if (getcwd(buf.data(), buf.size())) return buf.data();
        if (errno != ERANGE) return "/";
        buf.resize(buf.size() * 2);
    }
}

}  // namespace

int current_drive() { return 2; }

std::string current_directory(int /*drive*/) {
    std::string d = host_cwd();
    std::size_t start = d.find_first_not_of('/');
    d = start == std::string::npos ? std::string() : d.substr(start);
    std::replace(d.begin(), d.end(), '/', '\\');
    return d;
}

int change_directory(const std::string& path) { return chdir(existing_host_path(path).c_str()) == 0 ? 0 : -1; }

std::string host_path(const std::string& dos) {
    std::string p = dos;
    // A drive letter names the one file system; "C:X" is relative to the
    // current directory, "C:\\X" absolute.
    if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) p = p.substr(2);
    std::replace(p.begin(), p.end(), '\\', '/');
    if (p.empty() && dos.size() >= 2) p.push_back('.');
    return p;
}

std::string dos_path(const std::string& host) {
    std::string p = host;
    std::replace(p.begin(), p.end(), '/', '\\');
    if (!p.empty() && p[0] == '\\') p = "C:" + p;
    return p;
}

std::string existing_host_path(const std::string& dos) {
    const std::string host = host_path(dos);
    std::string out = !host.empty() && host[0] == '/' ? "/" : "";
    std::size_t start = 0;
    while (start <= host.size()) {
        std::size_t end = host.find('/', start);
        if (end == std::string::npos) end = host.size();
        const std::string part = host.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        std::string name = part;
        struct stat st {};
        if (part != "." && part != ".." && lstat((out + part).c_str(), &st) != 0) {
            // The first entry, in byte order, that matches without regard to case.
            if (DIR* d = opendir(out.empty() ? "." : out.c_str())) {
                std::string best;
                while (dirent* e = readdir(d)) {
                    const std::string n = e->d_name;
                    if (n.size() != part.size() || (!best.empty() && n >= best)) continue;
                    bool same = true;
                    for (std::size_t k = 0; k < n.size() && same; ++k) same = lower(n[k]) == lower(part[k]);
                    if (same) best = n;
                }
                closedir(d);
                if (!best.empty()) name = best;
            }
        }
        out += name;
        if (end < host.size()) out += '/';
    }
    return out.empty() ? host : out;
}

bool template_matches(const std::string& file_template, const std::string& name) {
    if (wildcard(file_template.c_str(), name.c_str())) return true;
    // DOS: a template ending in ".*" also matches a name without a dot
    // ("*.*" matches every name, "README.*" matches README).
    const std::size_t n = file_template.size();
    if (n >= 2 && file_template.compare(n - 2, 2, ".*") == 0 && name.find('.') == std::string::npos)
        return wildcard(file_template.substr(0, n - 2).c_str(), name.c_str());
    return false;
}

int find_first(const std::string& file_template, int attrib, find_state& state, find_entry& entry) {
    state.entries.clear();
    state.next = 0;
    const std::string host = host_path(file_template);
    const std::size_t slash = host.rfind('/');
    std::string dir = slash == std::string::npos ? "." : existing_host_path(host.substr(0, slash + 1));
    const std::string pattern = slash == std::string::npos ? host : host.substr(slash + 1);
    if (dir.empty()) dir.push_back('/');
    DIR* d = opendir(dir.c_str());
    if (!d) return -1;
    struct stat root {
    }, here{};
    const bool at_root = stat("/", &root) == 0 && stat(dir.c_str(), &here) == 0 && root.st_dev == here.st_dev &&
                         root.st_ino == here.st_ino;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        const bool dot_entry = name == "." || name == "..";
        if (dot_entry && at_root) continue;  // a DOS root has no "." and ".."
        if (!template_matches(pattern, name)) continue;
        struct stat st {};
        if (stat((dir + (dir.back() == '/' ? "" : "/") + name).c_str(), &st) != 0) continue;
        find_entry fe;
        fe.name = name;
        if (S_ISDIR(st.st_mode)) {
            fe.attrib = attr_directory;
        } else if (S_ISREG(st.st_mode)) {
            fe.attrib = 0;
            fe.size = st.st_size > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<std::uint32_t>(st.st_size);
        } else {
            fe.attrib = attr_system;  // devices, sockets and pipes
        }
        if (!dot_entry && name[0] == '.') fe.attrib |= attr_hidden;
        // Read-only marks files only: a DOS directory entry is plain 16.
        if (!S_ISDIR(st.st_mode) && access((dir + "/" + name).c_str(), W_OK) != 0) fe.attrib |= attr_read_only;
        // DOS search: plain files always; hidden, system and directory entries
        // only when asked for.
        const int special = fe.attrib & (attr_hidden | attr_system | attr_directory);
        if ((special & ~attrib) != 0) continue;
        state.entries.push_back(fe);
    }
    closedir(d);
    std::sort(state.entries.begin(), state.entries.end(),
              [](const find_entry& a, const find_entry& b) { return a.name < b.name; });
    return find_next(state, entry);
}

int find_next(find_state& state, find_entry& entry) {
    if (state.next >= state.entries.size()) return -1;
    entry = state.entries[state.next++];
    return 0;
}

}  // namespace platform
