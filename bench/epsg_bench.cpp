// Geographic system lookups over every code of the bundled gcs.csv, with
// the tables kept loaded: one iteration is one lookup.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "orvo.h"
#include "support/table_codes.h"

namespace {

const std::string &BundledDir()
{
    static const std::string dir = std::string(ORVO_SOURCE_DIR) + "/data/epsg_csv";
    return dir;
}

std::vector<int> GeographicCodes() { return orvo_test::TableCodes(BundledDir() + "/gcs.csv"); }

// Shared body of the three benchmarks: loads the tables, then looks up one code per iteration in
// table order, starting over after the last. With with_name false the library gets a null name
// pointer, so the two variants differ only in the name's cost.
void RunLookups(benchmark::State &state, bool with_name)
{
    // Overwrites any ORVO_CSV already set, so the lookups are pointed at the same directory the
    // codes are read from.
    setenv("ORVO_CSV", BundledDir().c_str(), 1);
    const std::vector<int> codes = GeographicCodes();
    if (codes.empty()) {
        state.SkipWithError("no bundled gcs.csv");
        return;
    }
    // Load the tables once; the loop then measures lookups only.
    for (int code : codes)
        ORVOGetGCSInfo(code, nullptr, nullptr, nullptr, nullptr);

    size_t next = 0, failures = 0;
    for (auto _ : state) {
        char *name = nullptr;
        short datum = 0, pm = 0, uom = 0;
        const int found =
            ORVOGetGCSInfo(codes[next], with_name ? &name : nullptr, &datum, &pm, &uom);
        // A failed lookup is counted, not fatal; the total covers all iterations of the run, so it
        // can exceed the number of codes.
        failures += found ? 0 : 1;
        benchmark::DoNotOptimize(datum);
        // The name is released inside the timed loop, so its cost is part of the figure.
        _ORVOFree(name);
        if (++next == codes.size())
            next = 0;
    }
    state.counters["codes"] = static_cast<double>(codes.size());
    state.counters["failures"] = static_cast<double>(failures);
    // Drops the loaded tables so that they do not carry over into the next run, which may use
    // another filename hook.
    orvoCSVDeaccess(nullptr);
}

void BM_GCSLookup(benchmark::State &state) { RunLookups(state, false); }
void BM_GCSLookupWithName(benchmark::State &state) { RunLookups(state, true); }

// The same with a header-only gcs.override.csv in place: shows what the
// attempt to open a missing override table costs each lookup.
std::string g_override_path;
// Outlives the hook call because the hook returns a pointer into it; the next call for a bundled
// table overwrites it.
std::string g_hook_path;
const char *OverrideHook(const char *basename)
{
    if (std::string(basename) == "gcs.override.csv")
        return g_override_path.c_str();
    g_hook_path = BundledDir() + "/" + basename;
    return g_hook_path.c_str();
}

void BM_GCSLookupWithOverrideTable(benchmark::State &state)
{
    const char *tmp = std::getenv("TMPDIR");
    g_override_path = std::string(tmp != nullptr ? tmp : "/tmp") + "/orvo-bench-gcs.override.csv";
    if (FILE *file = std::fopen(g_override_path.c_str(), "wb")) {
        std::fputs("COORD_REF_SYS_CODE,COORD_REF_SYS_NAME,DATUM_CODE,"
                   "PRIME_MERIDIAN_CODE,UOM_CODE\n",
                   file);
        std::fclose(file);
    }
    // Installed before RunLookups so that its warm-up pass already resolves names through the
    // hook.
    orvoSetCSVFilenameHook(OverrideHook);
    RunLookups(state, false);
    orvoSetCSVFilenameHook(nullptr);
    std::remove(g_override_path.c_str());
}

BENCHMARK(BM_GCSLookup)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_GCSLookupWithName)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_GCSLookupWithOverrideTable)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
