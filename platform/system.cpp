// The installed front-end, presentation pacing, and a shut-down that always
// restores the terminal.
#include "platform/system.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/core.h"

namespace platform {

namespace {

// Owned through a raw pointer so that no static destructor runs after the
// atexit handler has shut it down.
frontend*& g_frontend = core::installed_frontend;
bool g_handlers_installed = false;
void (*volatile g_signal_restore)() = nullptr;
std::terminate_handler g_previous_terminate = nullptr;

// The signals that end the program with the terminal restored first: those
// that ask it to end, and those of a crash (abort() and uncaught exceptions
// included). A signal that was ignored when the program started stays
// ignored.
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
struct sigaction g_previous_actions[NSIG];
std::chrono::nanoseconds g_last_present{};
std::chrono::nanoseconds g_present_cost{};
core::clock_function g_pacing_clock = nullptr;
// At most 60 frames a second; and where a frame costs more than an eighth
// of that, the pause after it is eight times its cost, so that presenting
// never takes more than a ninth of a run's time. (A frame's cost as seen
// here leaves out the work it causes in other processes, the terminal
// reading what was written or the display server; hence the wide margin.)
constexpr std::chrono::microseconds frame_interval{1000000 / 60};
constexpr int pause_per_cost = 8;

// Restores the terminal, then hands the signal to what handled it before
// (the default action, or a sanitizer's report): a signal that was sent is
// raised again, to be delivered once this handler returns; a fault recurs
// when the faulting instruction runs again.
void on_signal(int sig, siginfo_t* info, void*) {
    if (void (*restore)() = g_signal_restore) {
        g_signal_restore = nullptr;
        restore();
    }
    sigaction(sig, &g_previous_actions[sig], nullptr);
    if (info == nullptr || info->si_code <= 0 || (sig != SIGSEGV && sig != SIGBUS && sig != SIGFPE && sig != SIGILL))
        raise(sig);
}

// An exception nobody caught: the terminal first, then the usual report.
[[noreturn]] void on_terminate() {
    end_display();
    if (g_previous_terminate) g_previous_terminate();
    std::abort();
}

}  // namespace

namespace core {

void install_handlers() {
    if (g_handlers_installed) return;
    g_handlers_installed = true;
    std::atexit(end_display);
    g_previous_terminate = std::set_terminate(on_terminate);
    for (int sig : ending_signals) {
        struct sigaction previous {};
        if (sigaction(sig, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_sigaction = on_signal;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(sig, &action, &g_previous_actions[sig]);
    }
}

void set_signal_restore(void (*restore)()) { g_signal_restore = restore; }

// Processor time of all the program's threads.
std::chrono::nanoseconds process_time() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

void set_pacing_clock(clock_function clock) {
    g_pacing_clock = clock;
    g_last_present = {};
    g_present_cost = {};
    restart_key_test_pacing();
}
clock_function pacing_clock() { return g_pacing_clock; }

std::chrono::nanoseconds pacing_now() {
    if (g_pacing_clock) return g_pacing_clock();
    return std::chrono::steady_clock::now().time_since_epoch();
}

void present_now() {
    if (!g_frontend) return;
    const auto start = pacing_now();
    const auto start_time = process_time();
    g_frontend->present();
    g_last_present = pacing_now();
    // A frame costs its wall time, or more where a renderer works on
    // several threads at once (a software OpenGL does): the processor time
    // it took from the run.
    const auto used = g_pacing_clock ? std::chrono::nanoseconds{} : process_time() - start_time;
    g_present_cost = std::max(g_last_present - start, used);
}

}  // namespace core

void set_frontend(std::unique_ptr<frontend> fe) {
    core::hand_back_quiet_key_tests();  // they were counted for the front-end that goes
    if (g_frontend) {
        g_frontend->shutdown();
        delete g_frontend;
    }
    g_frontend = fe.release();
    core::install_handlers();
}

void end_program_from_frontend() {
    end_display();
    std::exit(0);
}

void present_if_due() {
    if (!g_frontend) return;
    const auto pause = std::max<std::chrono::nanoseconds>(frame_interval, pause_per_cost * g_present_cost);
    if (core::pacing_now() - g_last_present >= pause) core::present_now();
}

void end_display() {
    core::hand_back_quiet_key_tests();
    frontend* fe = g_frontend;
    if (!fe) return;
    g_frontend = nullptr;
    fe->shutdown();
    delete fe;
}

}  // namespace platform
