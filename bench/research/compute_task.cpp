// A task that only computes, for the sweep benchmark's control: a loop of
// multiplications and additions held in registers, touching no memory, run
// for the given number of thousands of iterations. The same work run alone and
// 15 at once shows what the machine itself loses when every core is busy.
//
//   compute_task latency|throughput KILO_ITERATIONS
//
// "latency" runs 4 dependent chains (bound by the adder's and multiplier's
// latency, so it measures the clock); "throughput" runs 16 chains (bound by
// the floating-point units, which a core may share with a neighbour).
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: compute_task latency|throughput KILO_ITERATIONS\n");
        return 2;
    }
    const long n = std::atol(argv[2]);
    double sum;
    if (std::strcmp(argv[1], "latency") == 0)
        sum = spin<4>(n);
    else if (std::strcmp(argv[1], "throughput") == 0)
        sum = spin<16>(n);
    else
        return 2;
    // The result decides the status, so that the loop cannot be left out.
    return sum > 0 ? 0 : 1;
}
