#include "research/output_folder.h"

#include <dirent.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace research {

namespace fs = std::filesystem;

namespace {

// Staging folders of runs that are still open, removed at exit too: a fatal
// message from deep inside a run ends the process through exit.
std::vector<std::string>& open_staging() {
    static std::vector<std::string> folders;
    return folders;
}

void remove_open_staging() {
    for (const std::string& f : open_staging()) {
        std::error_code ec;
        fs::remove_all(f, ec);
    }
    open_staging().clear();
}

// The staging folder's name for a signal handler, which may not allocate.
char g_signal_staging[4096];

// The staging folder holds plain files only: unlink each, then the folder.
void on_ending_signal(int sig) {
    if (g_signal_staging[0]) {
        if (DIR* d = opendir(g_signal_staging)) {
            char path[sizeof g_signal_staging + 256];
            while (dirent* e = readdir(d)) {
                if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0))) continue;
                std::size_t n = std::strlen(g_signal_staging);
                std::memcpy(path, g_signal_staging, n);
                path[n] = '/';
                std::size_t m = std::strlen(e->d_name);
                if (n + 1 + m >= sizeof path) continue;
                std::memcpy(path + n + 1, e->d_name, m + 1);
                unlink(path);
            }
            closedir(d);
        }
        rmdir(g_signal_staging);
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

bool read_whole(const fs::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return !in.bad();
}

}  // namespace

bool output_folder::open(const std::string& dir, const std::vector<std::string>& inputs,
                         const std::vector<std::string>& carried, std::string& error) {
    static bool registered = false;
    if (!registered) {
        std::atexit(remove_open_staging);
        registered = true;
    }
    std::error_code ec;
    dir_ = dir.empty() ? "." : dir;
    fs::create_directories(dir_, ec);
    if (!fs::is_directory(dir_, ec)) {
        error = "cannot create the output folder " + dir_ + (ec ? ": " + ec.message() : "");
        return false;
    }
    origin_ = fs::current_path(ec).string();
    staging_ = (fs::absolute(dir_, ec) / (".run-" + std::to_string(getpid()))).string();
    fs::remove_all(staging_, ec);
    if (!fs::create_directory(staging_, ec)) {
        error = "cannot write into the output folder " + dir_ + ": " + (ec ? ec.message() : std::strerror(errno));
        return false;
    }
    open_staging().push_back(staging_);
    open_ = true;
    if (staging_.size() < sizeof g_signal_staging) std::memcpy(g_signal_staging, staging_.c_str(), staging_.size() + 1);
    for (const std::string& name : inputs) {
        const bool from_dir = std::find(carried.begin(), carried.end(), name) != carried.end();
        const fs::path source = from_dir ? fs::path(dir_) / name : fs::path(name);
        std::string text;
        if (!fs::is_regular_file(source, ec) || !read_whole(source, text)) continue;
        const std::string staged = source.filename().string();
        std::ofstream out(fs::path(staging_) / staged, std::ios::binary);
        out << text;
        if (!out.flush()) {
            error = "cannot write into the output folder " + dir_;
            discard();
            return false;
        }
        inputs_.push_back({staged, text});
    }
    if (chdir(staging_.c_str()) != 0) {
        error = "cannot enter the output folder " + dir_ + ": " + std::strerror(errno);
        discard();
        return false;
    }
    return true;
}

namespace {

// The ending signals held back while the files move: a run stopped then
// ends after its outputs are all in place, not with half of them.
struct signals_held {
    sigset_t old;
    signals_held() {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
        sigprocmask(SIG_BLOCK, &set, &old);
    }
    ~signals_held() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

}  // namespace

bool output_folder::publish(std::vector<std::string>& written, std::string& error) {
    written.clear();
    if (!open_) return false;
    const signals_held held;
    std::error_code ec;
    if (chdir(origin_.c_str()) != 0) {
        error = "cannot return to " + origin_;
        discard();
        return false;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(staging_, ec)) {
        const std::string name = entry.path().filename().string();
        auto input = std::find_if(inputs_.begin(), inputs_.end(), [&](const auto& i) { return i.first == name; });
        if (input != inputs_.end()) {
            std::string now;
            if (read_whole(entry.path(), now) && now == input->second) continue;  // an input left as it was
        }
        files.push_back(entry.path());
    }
    // The measures file last: its presence says the run's outputs are complete.
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        const bool a_last = a.filename() == "measures.csv", b_last = b.filename() == "measures.csv";
        return a_last != b_last ? b_last : a < b;
    });
    for (const fs::path& f : files) {
        fs::rename(f, fs::path(dir_) / f.filename(), ec);
        if (ec) {
            error = "cannot move " + f.filename().string() + " into " + dir_ + ": " + ec.message();
            discard();
            return false;
        }
        written.push_back(f.filename().string());
    }
    discard();
    return true;
}

void output_folder::discard() {
    if (!open_) return;
    open_ = false;
    if (!origin_.empty() && chdir(origin_.c_str()) != 0) {
        // The starting folder is gone; the staging folder is removed by its absolute name all the same.
    }
    g_signal_staging[0] = 0;
    std::error_code ec;
    fs::remove_all(staging_, ec);
    auto& list = open_staging();
    list.erase(std::remove(list.begin(), list.end(), staging_), list.end());
}

output_folder::~output_folder() { discard(); }

void output_folder::remove_staging_on_signals() {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, on_ending_signal);
}

}  // namespace research
