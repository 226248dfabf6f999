#include "research/sweep_runner.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

namespace research {

namespace {

volatile std::sig_atomic_t g_stop = 0;
void on_stop(int) { g_stop = 1; }
// A handler of its own, so that a point's end wakes the wait (sigsuspend).
void on_child(int) {}

struct running_point {
    std::size_t index;
    std::string error_file;
    std::chrono::steady_clock::time_point started;
};

// The last non-empty line of a child's standard error.
std::string last_line(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {};
    std::string text;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const std::size_t nl = text.find_last_of('\n');
    return nl == std::string::npos ? text : text.substr(nl + 1);
}

// Starts a point; the stop signals are blocked in the caller, and stay so
// in the child until their actions are the default ones again (`mask`, the
// mask before the sweep, then goes back): a stop that comes meanwhile ends
// it rather than being taken by the sweep's handler in its copy.
pid_t launch(const std::string& program, const std::vector<std::string>& args, const std::string& error_file,
             const sigset_t& mask) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // The child: its own process group, so that the terminal's Ctrl+C reaches
    // the sweep alone, which stops the points in order.
    setpgid(0, 0);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGCHLD}) std::signal(sig, SIG_DFL);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    const int null_fd = ::open("/dev/null", O_RDWR);
    const int err_fd = ::open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (null_fd >= 0) {
        dup2(null_fd, 0);
        dup2(null_fd, 1);
    }
    if (err_fd >= 0) dup2(err_fd, 2);
    execv(program.c_str(), argv.data());
    std::fprintf(stderr, "cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    _exit(127);
}

}  // namespace

const char* state_name(point_outcome::state s) {
    switch (s) {
    case point_outcome::state::done:
        return "done";
    case point_outcome::state::failed:
        return "failed";
    case point_outcome::state::stopped:
        return "stopped";
    default:
        return "not run";
    }
}

int usable_cores() {
    // The cores this process may run on (a batch system's allocation), not
    // every core of the machine.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

std::string own_executable() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    buf[n] = 0;
    return buf;
}

std::string progress_line(std::size_t done, std::size_t failed, std::size_t running, std::size_t total, double left_s) {
    constexpr int width = 30;
    const int filled = total ? static_cast<int>(width * (done + failed) / total) : width;
    std::string bar = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                      std::string(static_cast<std::size_t>(width - filled), '.') + "]";
    char text[160];
    std::snprintf(text, sizeof text, " %zu/%zu done, %zu failed, %zu running", done, total, failed, running);
    std::string line = bar + text;
    if (left_s >= 0) {
        const long s = static_cast<long>(left_s + 0.5);
        std::snprintf(text, sizeof text, ", %ld:%02ld left", s / 60, s % 60);
        line += text;
    }
    return line;
}

std::vector<std::size_t> heaviest_first_order(std::size_t points) {
    std::vector<std::size_t> order(points);
    for (std::size_t k = 0; k < points; ++k) order[k] = points - 1 - k;
    return order;
}

std::vector<point_outcome> run_points(const std::string& program, const std::vector<std::vector<std::string>>& args,
                                      int jobs, const std::string& scratch_dir, bool& interrupted,
                                      const std::vector<std::size_t>& start_order) {
    interrupted = false;
    g_stop = 0;
    std::vector<point_outcome> outcomes(args.size());
    if (jobs <= 0) jobs = usable_cores();
    struct sigaction stop {
    }, old[3];
    stop.sa_handler = on_stop;
    sigemptyset(&stop.sa_mask);
    const int signals[3] = {SIGINT, SIGTERM, SIGHUP};
    for (int k = 0; k < 3; ++k) sigaction(signals[k], &stop, &old[k]);
    // The stop signals and a point's end are let through only while the
    // sweep waits (sigsuspend): one that came between a look at g_stop and
    // a blocking wait would leave the points running until one ends.
    struct sigaction child {
    }, old_child;
    child.sa_handler = on_child;
    sigemptyset(&child.sa_mask);
    sigaction(SIGCHLD, &child, &old_child);
    sigset_t blocked, mask;
    sigemptyset(&blocked);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&blocked, sig);
    sigprocmask(SIG_BLOCK, &blocked, &mask);

    const std::string& error_dir = scratch_dir;
    std::map<pid_t, running_point> running;
    std::size_t next = 0, done = 0, failed = 0;
    const auto start = std::chrono::steady_clock::now();
    // On a terminal the bar is redrawn in place; into a file or a pipe a
    // line goes out at every tenth of the points.
    const bool terminal = isatty(2);
    std::size_t shown_tenths = 0;
    auto show = [&] {
        if (!terminal) {
            const std::size_t tenths = args.empty() ? 10 : (done + failed) * 10 / args.size();
            if (tenths == shown_tenths) return;
            shown_tenths = tenths;
        }
        double left = -1;
        if (done + failed > 0) {
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            left = elapsed / static_cast<double>(done + failed) * static_cast<double>(args.size() - done - failed);
        }
        const std::string line = progress_line(done, failed, running.size(), args.size(), left);
        if (terminal)
            std::fprintf(stderr, "\r%s\033[K", line.c_str());
        else
            std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
    };
    show();
    while (next < args.size() || !running.empty()) {
        while (!g_stop && next < args.size() && running.size() < static_cast<std::size_t>(jobs)) {
            const std::size_t index = start_order.size() == args.size() ? start_order[next] : next;
            const std::string err = error_dir + "/.point-" + std::to_string(index + 1) + ".err";
            const pid_t pid = launch(program, args[index], err, mask);
            if (pid < 0) {
                outcomes[index] = {point_outcome::state::failed, 127,
                                   std::string("cannot start: ") + std::strerror(errno)};
                ++failed;
            } else {
                running[pid] = {index, err, std::chrono::steady_clock::now()};
            }
            ++next;
            show();
        }
        if (g_stop && !interrupted) {
            interrupted = true;
            for (const auto& [pid, p] : running) kill(pid, SIGTERM);
        }
        if (running.empty()) break;
        int status = 0;
        const pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid == 0) {
            sigsuspend(&mask);  // until a point ends or a stop comes
            continue;
        }
        if (pid < 0) {
            if (errno == EINTR) continue;
            break;
        }
        auto it = running.find(pid);
        if (it == running.end()) continue;
        point_outcome& o = outcomes[it->second.index];
        if (interrupted && (WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0))) {
            o.status = point_outcome::state::stopped;
        } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            o.status = point_outcome::state::done;
            ++done;
        } else {
            o.status = point_outcome::state::failed;
            o.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            o.message = last_line(it->second.error_file);
            ++failed;
        }
        std::remove(it->second.error_file.c_str());
        running.erase(it);
        show();
    }
    if (terminal) std::fprintf(stderr, "\n");
    sigaction(SIGCHLD, &old_child, nullptr);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    for (int k = 0; k < 3; ++k) sigaction(signals[k], &old[k], nullptr);
    return outcomes;
}

}  // namespace research
