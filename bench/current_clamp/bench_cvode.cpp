// Spike timing on the Traub-Miles cell of data/tm.cc (INa, IK and the leaks,
// 0.2 nA from 10 to 990 ms, 1000 ms): what each method costs and how far its
// spike times are from the exact ones.
//
// Contenders:
//  - "plain exp-Euler dt 0.01": a plain exponential-Euler loop written here
//    (the three Traub-Miles gates by their rate formulas, the potential
//    relaxing toward the potential of zero current), fixed step 0.01 ms;
//  - "CVODE p %": method 5 with entry 26 = p;
//  - "Euler", "2 step", "Runge-Kutta": methods 1 to 3 at the shipped 5 %.
// The reference spike times come from method 5 at a relative tolerance of
// 1e-10 and absolute 1e-12, checked against a fixed-step fourth-order
// Runge-Kutta at 0.0005 ms in double on the same right-hand side: the two
// must agree to 1e-4 ms, or the benchmark stops with an error.
//
// Spike time: the upward crossing of 0 mV, interpolated linearly between the
// stored points (between steps for the plain loop, cubic Hermite for the
// Runge-Kutta reference).
//
// First a side-by-side table: the contenders in turn, several rounds, the
// median wall time, its spread (min..max) and its ratio to the plain loop's
// median, the spike count and the largest spike-time error. Then the usual
// Google Benchmark runs of each contender.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/bench_support.h"
#include "current_clamp/cvode_method.h"
#include "current_clamp/engine_core.h"
#include "current_clamp/parameters.h"
#include "model/gate_table.h"
#include "platform/file_io.h"

namespace cc = current_clamp;
namespace pi = current_clamp::param_index;

namespace {

using bench::median;

std::string read_file(const std::string& path) { return platform::read_file(path).text; }

const model::gate_table& table() {
    static const model::gate_table t = [] {
        model::gate_table t{};
        model::read_vmodels(t, std::string(MIRVAN_DATA_DIR) + "/vmodels.val");
        return t;
    }();
    return t;
}

const cc::param_vector& tm_cell() {
    static const cc::param_vector a = [] {
        cc::param_vector a{};
        std::string comment;
        cc::apply_cc_file(cc::parse_cc_file(read_file(std::string(MIRVAN_DATA_DIR) + "/tm.cc")), a, comment);
        a[pi::plotting_mode] = 0;
        return a;
    }();
    return a;
}

using spikes = std::vector<double>;

// Upward crossings of 0 mV between consecutive stored points.
struct spike_sink final : cc::cvode_sink {
    spikes found;
    double t_prev = 0, V_prev = 0;
    bool first = true;
    void reset() {
        found.clear();
        first = true;
    }
    bool store(const cc::record& r, float, double t) override { return take(t, r[cc::field::Vm]); }
    bool take(double t, double V) {
        if (!first && V_prev < 0 && V >= 0) found.push_back(t_prev + (0 - V_prev) * (t - t_prev) / (V - V_prev));
        first = false;
        t_prev = t;
        V_prev = V;
        return true;
    }
    int poll() override { return 0; }
};

// The same for the 32-bit methods' template sink.
struct engine_sink {
    spike_sink* s;
    bool store(const cc::record& r, float, double) { return s->take(r[cc::field::t], r[cc::field::Vm]); }
    int poll() { return 0; }
};

spikes run_cvode(const cc::param_vector& a, const cc::cvode_tolerances& tol) {
    spike_sink sink;
    cc::integrate_cvode(a, table(), sink, tol);
    return sink.found;
}

spikes run_cvode_entry(float entry26) {
    cc::param_vector a = tm_cell();
    a[pi::allowed_change] = entry26;
    return run_cvode(a, cc::cvode_tolerances_for(entry26));
}

spikes run_method(int method) {
    cc::param_vector a = tm_cell();
    a[pi::method] = float(method);
    a[pi::allowed_change] = 5;
    spike_sink s;
    engine_sink sink{&s};
    cc::integrate(a, table(), sink);
    return s.found;
}

// Traub-Miles rates of rows 1 to 3 of the shipped table (1/ms).
struct rates {
    double a, b;
};
inline rates m_rates(double V) {
    const double u = V + 50, w = V + 23;
    return {0.32 * u / (1 - std::exp(-u / 4)), 0.28 * w / (std::exp(w / 5) - 1)};
}
inline rates h_rates(double V) { return {0.128 * std::exp((-46 - V) / 18), 4 / (1 + std::exp((-23 - V) / 5))}; }
inline rates n_rates(double V) {
    const double u = V + 48;
    return {0.032 * u / (1 - std::exp(-u / 5)), 0.5 * std::exp((-53 - V) / 40)};
}

// The plain loop: exponential Euler at a fixed 0.01 ms.
spikes plain_exponential_euler() {
    const cc::param_vector& a = tm_cell();
    const double gNa = a[pi::g_Na], gK = a[pi::g_K], gKl = a[pi::g_Kleak], gNal = a[pi::g_Naleak];
    const double C = 0.29, dt = 0.01;
    const double t1 = a[pi::stim_start], t2 = a[pi::stim_end], T = a[pi::duration];
    double V = a[pi::initial_Vm];
    auto inf = [](rates r) { return r.a / (r.a + r.b); };
    double m = inf(m_rates(V)), h = inf(h_rates(V)), n = inf(n_rates(V));
    spike_sink sink;
    sink.take(0, V);
    const long steps = std::lround(T / dt);
    for (long k = 0; k < steps; ++k) {
        const double t = k * dt;
        const double I = (t >= t1 && t < t2) ? double(a[pi::holding]) + double(a[pi::stim_amplitude]) : a[pi::holding];
        const rates rm = m_rates(V), rh = h_rates(V), rn = n_rates(V);
        m += (rm.a / (rm.a + rm.b) - m) * -std::expm1(-dt * (rm.a + rm.b));
        h += (rh.a / (rh.a + rh.b) - h) * -std::expm1(-dt * (rh.a + rh.b));
        n += (rn.a / (rn.a + rn.b) - n) * -std::expm1(-dt * (rn.a + rn.b));
        const double g1 = gNa * m * m * m * h, g2 = gK * n * n * n * n;
        const double g = g1 + g2 + gKl + gNal;
        const double Vinf = (g1 * 41 + g2 * -105 + gKl * -105 + gNal * 41 + I) / g;
        V = Vinf + (V - Vinf) * std::exp(-dt * g / C);
        sink.take(t + dt, V);
    }
    return sink.found;
}

// Fixed-step classical Runge-Kutta in double on the right-hand side of
// method 5, 0.0005 ms; crossings by cubic Hermite interpolation.
spikes rk4_reference() {
    const cc::param_vector& a = tm_cell();
    const double dt = 0.0005;
    const double t1 = a[pi::stim_start], t2 = a[pi::stim_end], T = a[pi::duration];
    cc::cell_state s{};
    s[0] = a[pi::initial_Vm];
    const model::gate_context ctx = model::current_clamp_context(a[pi::temperature], a[pi::H_shift], 5e-8f);
    for (int k : {1, 2, 3}) s[std::size_t(k)] = model::evaluate_gate_double(k, s[0], 5e-8, table(), ctx).inf;
    s[cc::state_Ca] = s[cc::state_CaT] = 5e-8;
    spikes found;
    const long steps = std::lround(T / dt);
    auto f = [&](const cc::cell_state& y, double I) { return cc::cell_derivatives(a, table(), y, I); };
    for (long k = 0; k < steps; ++k) {
        const double t = k * dt, tm = t + dt / 2;
        const double I = (tm > t1 && tm < t2) ? double(a[pi::holding]) + double(a[pi::stim_amplitude]) : a[pi::holding];
        const cc::cell_state d0 = f(s, I);
        cc::cell_state y = s, k2, k3, k4;
        for (int i = 0; i < cc::state_size; ++i) y[i] = s[i] + dt / 2 * d0[i];
        k2 = f(y, I);
        for (int i = 0; i < cc::state_size; ++i) y[i] = s[i] + dt / 2 * k2[i];
        k3 = f(y, I);
        for (int i = 0; i < cc::state_size; ++i) y[i] = s[i] + dt * k3[i];
        k4 = f(y, I);
        cc::cell_state next;
        for (int i = 0; i < cc::state_size; ++i) next[i] = s[i] + dt / 6 * (d0[i] + 2 * k2[i] + 2 * k3[i] + k4[i]);
        if (s[0] < 0 && next[0] >= 0) {
            const cc::cell_state d1 = f(next, I);
            // Cubic Hermite on [t, t + dt], the root by bisection.
            auto p = [&](double x) {
                const double x2 = x * x, x3 = x2 * x;
                return (2 * x3 - 3 * x2 + 1) * s[0] + (x3 - 2 * x2 + x) * dt * d0[0] + (-2 * x3 + 3 * x2) * next[0] +
                       (x3 - x2) * dt * d1[0];
            };
            double lo = 0, hi = 1;
            for (int it = 0; it < 60; ++it) (p(0.5 * (lo + hi)) < 0 ? lo : hi) = 0.5 * (lo + hi);
            found.push_back(t + dt * 0.5 * (lo + hi));
        }
        s = next;
    }
    return found;
}

const spikes& reference() {
    static const spikes r = [] {
        cc::param_vector a = tm_cell();
        a[pi::store_dV] = 0.01f;  // points close enough for the crossing
        return run_cvode(a, {1e-10, 1e-12, 1e-12, 1e-12});
    }();
    return r;
}

// The largest spike-time error against the reference (ms); infinite when
// the spike counts differ.
double largest_error(const spikes& s) {
    const spikes& r = reference();
    if (s.size() != r.size()) return INFINITY;
    double e = 0;
    for (std::size_t i = 0; i < s.size(); ++i) e = std::max(e, std::fabs(s[i] - r[i]));
    return e;
}

struct contender {
    std::string name;
    std::function<spikes()> run;
};

std::vector<contender> contenders() {
    return {
        {"plain exp-Euler dt 0.01", plain_exponential_euler}, {"CVODE 5 %", [] { return run_cvode_entry(5); }},
        {"CVODE 1 %", [] { return run_cvode_entry(1); }},     {"CVODE 0.5 %", [] { return run_cvode_entry(0.5f); }},
        {"Euler 5 %", [] { return run_method(1); }},          {"2 step 5 %", [] { return run_method(2); }},
        {"Runge-Kutta 5 %", [] { return run_method(3); }},
    };
}

void side_by_side(int rounds) {
    const spikes rk = rk4_reference();
    const spikes& ref = reference();
    double agree = rk.size() == ref.size() ? 0 : INFINITY;
    for (std::size_t i = 0; agree < INFINITY && i < rk.size(); ++i) agree = std::max(agree, std::fabs(rk[i] - ref[i]));
    std::printf("reference: %zu spikes; CVODE 1e-10/1e-12 against RK4 at 0.0005 ms: largest difference %.3g ms\n",
                ref.size(), agree);
    if (!(agree <= 1e-4)) {
        std::printf("the reference and the Runge-Kutta check disagree by more than 1e-4 ms\n");
        std::exit(1);
    }
    const std::vector<contender> cs = contenders();
    std::vector<std::vector<double>> times(cs.size());
    std::vector<spikes> results(cs.size());
    for (int r = 0; r < rounds; ++r) {
        for (std::size_t i = 0; i < cs.size(); ++i) {
            const auto start = std::chrono::steady_clock::now();
            results[i] = cs[i].run();
            times[i].push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
    const double base = median(times[0]);
    std::printf("%-24s %10s %19s %8s %7s %12s\n", "contender", "median ms", "spread ms", "ratio", "spikes",
                "max err ms");
    for (std::size_t i = 0; i < cs.size(); ++i) {
        const auto [lo, hi] = std::minmax_element(times[i].begin(), times[i].end());
        std::printf("%-24s %10.2f %9.2f..%-9.2f %8.2f %7zu %12.4g\n", cs[i].name.c_str(), median(times[i]), *lo, *hi,
                    median(times[i]) / base, results[i].size(), largest_error(results[i]));
    }
    std::fflush(stdout);
}

void BM_contender(benchmark::State& state, std::size_t i) {
    const contender c = contenders()[i];
    spikes s;
    for (auto _ : state) {
        s = c.run();
        benchmark::DoNotOptimize(s.data());
    }
    state.counters["spikes"] = double(s.size());
    state.counters["max_err_ms"] = largest_error(s);
}

}  // namespace

int main(int argc, char** argv) {
    side_by_side(9);
    const std::vector<contender> cs = contenders();
    for (std::size_t i = 0; i < cs.size(); ++i)
        benchmark::RegisterBenchmark(("BM_spike_timing/" + cs[i].name).c_str(), BM_contender, i)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
