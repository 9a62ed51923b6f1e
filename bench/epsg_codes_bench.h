// What the benchmarks over every EPSG projected system share: the codes of
// the bundled pcs.csv, a round-robin loop over them, one code through the
// classic keys -> ORVOGetDefn -> ORVOGetProj4Defn path and through PROJ's
// database, and the median per code of one run of each code.
#ifndef ORVO_BENCH_EPSG_CODES_BENCH_H
#define ORVO_BENCH_EPSG_CODES_BENCH_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "orvo.h"
#include "support/table_codes.h"

#if __has_include(<proj.h>)
#include <proj.h>
#define ORVO_BENCH_HAVE_PROJ 1
#endif

namespace orvo_bench {

inline std::string TablesDir()
{
    const char *env = std::getenv("ORVO_CSV");
    return env ? env : std::string(ORVO_SOURCE_DIR) + "/data/epsg_csv";
}

inline const std::vector<int> &Codes()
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
inline std::size_t OrvoOnce(int code)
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

#ifdef ORVO_BENCH_HAVE_PROJ
inline PJ_CONTEXT *ProjContext()
{
    static PJ_CONTEXT *ctx = [] {
        PJ_CONTEXT *c = proj_context_create();
        proj_log_level(c, PJ_LOG_NONE);
        return c;
    }();
    return ctx;
}

inline std::size_t ProjOnce(int code)
{
    const std::string text = std::to_string(code);
    PJ *crs =
        proj_create_from_database(ProjContext(), "EPSG", text.c_str(), PJ_CATEGORY_CRS, 0, nullptr);
    std::size_t n = 0;
    if (crs) {
        const char *s = proj_as_proj_string(ProjContext(), crs, PJ_PROJ_4, nullptr);
        n = s ? std::strlen(s) : 0;
        proj_destroy(crs);
    }
    return n;
}

#endif

// Median over codes of one run of each code, in microseconds.  One run
// each, in code order, so that neither side is timed on repeats that its
// caches would answer.
template <typename F>
double MedianPerCode(const std::vector<int> &codes, F once)
{
    std::vector<double> times;
    times.reserve(codes.size());
    for (int code : codes) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(once(code));
        const auto t1 = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

// Google Benchmark's start with the bundled tables as the default table
// directory; false for arguments it does not know.
inline bool RunBenchmarks(int *argc, char **argv)
{
    benchmark::Initialize(argc, argv);
    if (benchmark::ReportUnrecognizedArguments(*argc, argv))
        return false;
    setenv("ORVO_CSV", TablesDir().c_str(), 0);
    benchmark::RunSpecifiedBenchmarks();
    return true;
}

} // namespace orvo_bench

#endif
