// Keys to ORVOGetDefn to ORVOGetProj4Defn for every EPSG projected system
// of the bundled tables, against PROJ's proj_create_from_database plus
// proj_as_proj_string for the same codes.
//
// The two benchmarks take one code per iteration, round robin over all
// codes.  After them the program times every code once more on each side
// (all codes through one side, then through the other, so that neither is
// timed with the other's data in the caches) and prints the median per
// code and the ratio orvo / PROJ.  Last, the library's throughput on the same path from one thread
// and from 8 threads (each with its own handles) is printed with the
// scaling between them and the machine's core count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "orvo.h"
#include "support/table_codes.h"

#if __has_include(<proj.h>)
#include <proj.h>
#define ORVO_BENCH_HAVE_PROJ 1
#endif

namespace {

std::string TablesDir()
{
    const char *env = std::getenv("ORVO_CSV");
    return env ? env : std::string(ORVO_SOURCE_DIR) + "/data/epsg_csv";
}

const std::vector<int> &Codes()
{
    static const std::vector<int> codes = [] {
        std::vector<int> out;
        for (int code : orvo_test::TableCodes(TablesDir() + "/pcs.csv"))
            if (code > 0 && code <= 32766)
                out.push_back(code);
        return out;
    }();
    return codes;
}

// Every code in turn, round robin, through one side's single-code call.
template <typename F>
void RoundRobin(benchmark::State &state, F once)
{
    const std::vector<int> &codes = Codes();
    if (codes.empty()) {
        state.SkipWithError("no pcs.csv in the table directory");
        return;
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(once(codes[i]));
        i = (i + 1) % codes.size();
    }
    state.SetItemsProcessed(state.iterations());
}

// One code through orvo; the string's length keeps the work observable.
std::size_t OrvoOnce(int code)
{
    ORVO *gt = ORVONewX(nullptr, 0);
    ORVOKeySet(gt, GTModelTypeGeoKey, TYPE_SHORT, 1, ModelTypeProjected);
    ORVOKeySet(gt, ProjectedCSTypeGeoKey, TYPE_SHORT, 1, code);
    ORVODefn defn;
    ORVOGetDefn(gt, &defn);
    char *text = ORVOGetProj4Defn(&defn);
    const std::size_t n = text ? std::strlen(text) : 0;
    std::free(text);
    ORVOFree(gt);
    return n;
}

void BM_OrvoDefnToProj4(benchmark::State &state) { RoundRobin(state, OrvoOnce); }
BENCHMARK(BM_OrvoDefnToProj4)->Unit(benchmark::kMicrosecond);

#ifdef ORVO_BENCH_HAVE_PROJ
PJ_CONTEXT *ProjContext()
{
    static PJ_CONTEXT *ctx = [] {
        PJ_CONTEXT *c = proj_context_create();
        proj_log_level(c, PJ_LOG_NONE);
        return c;
    }();
    return ctx;
}

std::size_t ProjOnce(int code)
{
    const std::string text = std::to_string(code);
    PJ *crs = proj_create_from_database(ProjContext(), "EPSG", text.c_str(), PJ_CATEGORY_CRS, 0,
                                        nullptr);
    std::size_t n = 0;
    if (crs) {
        const char *s = proj_as_proj_string(ProjContext(), crs, PJ_PROJ_4, nullptr);
        n = s ? std::strlen(s) : 0;
        proj_destroy(crs);
    }
    return n;
}

void BM_ProjDatabaseToProj4(benchmark::State &state) { RoundRobin(state, ProjOnce); }
BENCHMARK(BM_ProjDatabaseToProj4)->Unit(benchmark::kMicrosecond);

// Microseconds of one call.
template <typename F>
double TimeOnce(F once, int code)
{
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(once(code));
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(t1 - t0).count();
}

double Median(std::vector<double> times)
{
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}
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

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    setenv("ORVO_CSV", TablesDir().c_str(), 0);
    benchmark::RunSpecifiedBenchmarks();
    const std::vector<int> &codes = Codes();
    if (codes.empty())
        return 1;
#ifdef ORVO_BENCH_HAVE_PROJ
    std::vector<double> orvo, proj;
    for (int code : codes)
        orvo.push_back(TimeOnce(OrvoOnce, code));
    for (int code : codes)
        proj.push_back(TimeOnce(ProjOnce, code));
    std::printf("figure: %zu codes, median per code: orvo %.1f us, PROJ %.1f us, ratio %.3f "
                "(target <= 0.25)\n",
                codes.size(), Median(orvo), Median(proj), Median(orvo) / Median(proj));
#endif
    const double one = Throughput(1);
    const double eight = Throughput(8);
    std::printf("figure: headline path throughput: 1 thread %.0f codes/s, 8 threads %.0f "
                "codes/s, scaling %.2f (target >= 6 on 8 or more cores; this machine has %u)\n",
                one, eight, eight / one, std::thread::hardware_concurrency());
    benchmark::Shutdown();
    return 0;
}
