// Keys to ORVOGetDefn to ORVOGetProj4Defn for every EPSG projected system
// of the bundled tables, against PROJ's proj_create_from_database plus
// proj_as_proj_string for the same codes.
//
// The two benchmarks take one code per iteration, round robin over all
// codes.  After them the program times every code once more on each side
// (all codes through one side, then through the other, so that neither is
// timed with the other's data in the caches) and prints the median per
// code and the ratio orvo / PROJ.  Last, the library's throughput on the
// same path from one thread and from 8 threads (each with its own handles)
// is printed with the scaling between them and the machine's core count.
#include <atomic>
#include <thread>

#include "epsg_codes_bench.h"

namespace {

using namespace orvo_bench;

void BM_OrvoDefnToProj4(benchmark::State &state) { RoundRobin(state, OrvoOnce); }
BENCHMARK(BM_OrvoDefnToProj4)->Unit(benchmark::kMicrosecond);

// PROJ's side of the ratio.
#ifdef ORVO_BENCH_HAVE_PROJ
void BM_ProjDatabaseToProj4(benchmark::State &state) { RoundRobin(state, ProjOnce); }
BENCHMARK(BM_ProjDatabaseToProj4)->Unit(benchmark::kMicrosecond);
#endif

// Codes through the library per second from the given number of threads,
// each going round all codes from its own starting point for about a
// second.
double Throughput(int threads)
{
    const std::vector<int> &codes = Codes();
    std::atomic<bool> stop{false};
    std::atomic<long> done{0};
    std::vector<std::thread> workers;
    const auto t0 = std::chrono::steady_clock::now();
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            long n = 0;
            for (std::size_t i = codes.size() * t / threads; !stop.load(std::memory_order_relaxed);
                 i = (i + 1) % codes.size(), ++n)
                benchmark::DoNotOptimize(OrvoOnce(codes[i]));
            done += n;
        });
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    stop = true;
    for (std::thread &worker : workers)
        worker.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return static_cast<double>(done.load()) / seconds;
}

} // namespace

int main(int argc, char **argv)
{
    if (!RunBenchmarks(&argc, argv))
        return 1;
    const std::vector<int> &codes = Codes();
    if (codes.empty())
        return 1;
#ifdef ORVO_BENCH_HAVE_PROJ
    const double orvo = MedianPerCode(codes, OrvoOnce);
    const double proj = MedianPerCode(codes, ProjOnce);
    std::printf("figure: %zu codes, median per code: orvo %.1f us, PROJ %.1f us, ratio %.3f "
                "(target <= 0.08)\n",
                codes.size(), orvo, proj, orvo / proj);
#endif
    const double one = Throughput(1);
    const double eight = Throughput(8);
    std::printf("figure: headline path throughput: 1 thread %.0f codes/s, 8 threads %.0f "
                "codes/s, scaling %.2f (target >= 6 on 8 or more cores; this machine has %u)\n",
                one, eight, eight / one, std::thread::hardware_concurrency());
    benchmark::Shutdown();
    return 0;
}
