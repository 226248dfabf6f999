// A task for the sweep benchmark's controls: work of a known kind and amount,
// which run alone and on every core at once shows what the machine itself
// loses when all its cores are busy.
//
//   compute_task latency|throughput KILO_ITERATIONS
//   compute_task memory MEGABYTES PASSES
//
// "latency" runs 4 dependent chains of multiplications and additions held in
// registers (bound by the units' latency, so it measures the clock);
// "throughput" runs 16 such chains (bound by the floating-point units, which a
// core may share with a neighbour); neither touches memory. "memory" makes
// PASSES read-and-write passes over a buffer of MEGABYTES (bound by the
// caches and the memory that the cores share).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

template <int chains>
double spin(long kilo_iterations) {
    double a[chains];
    for (int i = 0; i < chains; ++i) a[i] = 1.0 + i * 1e-9;
    for (long k = 0; k < kilo_iterations * 1000; ++k) {
        for (int i = 0; i < chains; ++i) {
            a[i] = a[i] * 0.9999999 + 1e-7;
            // Keeps every chain a scalar in a register of its own.
            __asm__("" : "+x"(a[i]));
        }
    }
    double sum = 0;
    for (int i = 0; i < chains; ++i) sum += a[i];
    return sum;
}

double passes(double megabytes, long count) {
    std::vector<double> v(static_cast<std::size_t>(megabytes * 1024 * 1024 / sizeof(double)), 1.0);
    for (long k = 0; k < count; ++k)
        for (double& x : v) x = x * 0.9999999 + 1e-7;
    double sum = 0;
    for (std::size_t i = 0; i < v.size(); i += 512) sum += v[i];
    return sum;
}

}  // namespace

int main(int argc, char** argv) {
    double sum = -1;
    if (argc == 3 && std::strcmp(argv[1], "latency") == 0)
        sum = spin<4>(std::atol(argv[2]));
    else if (argc == 3 && std::strcmp(argv[1], "throughput") == 0)
        sum = spin<16>(std::atol(argv[2]));
    else if (argc == 4 && std::strcmp(argv[1], "memory") == 0)
        sum = passes(std::atof(argv[2]), std::atol(argv[3]));
    else
        std::fprintf(stderr, "usage: compute_task latency|throughput KILO_ITERATIONS | memory MEGABYTES PASSES\n");
    // The result decides the status, so that the work cannot be left out.
    return sum > 0 ? 0 : 2;
}
