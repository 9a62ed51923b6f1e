// orvoinfo (full report) over 500 GeoTIFF files in one invocation, against
// tiffinfo over the same files: the tables are read once for the whole
// run, not once per file.  The files hold projected systems spread over
// the bundled EPSG table, each with a tie point and a pixel scale.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "run_over_files.h"
#include "support/table_codes.h"
#include "support/tiff_fixture.h"

namespace {

constexpr int kFiles = 500;

struct Samples {
    orvo_test::TempDir dir;
    std::vector<std::string> paths;
    bool ok = true;
};

const Samples &TheSamples()
{
    static Samples *samples = [] {
        auto s = new Samples;
        const std::string tables = std::string(ORVO_SOURCE_DIR) + "/data/epsg_csv";
        const std::vector<int> codes = orvo_test::TableCodes(tables + "/pcs.csv");
        if (codes.empty()) {
            s->ok = false;
            return s;
        }
        for (int i = 0; i < kFiles; ++i) {
            const int code = codes[(static_cast<std::size_t>(i) * codes.size()) / kFiles];
            orvo_test::GeoTags tags;
            tags.key_directory = orvo_test::MakeKeyDirectory(
                {{GTModelTypeGeoKey, 0, 1, ModelTypeProjected},
                 {GTRasterTypeGeoKey, 0, 1, RasterPixelIsArea},
                 {ProjectedCSTypeGeoKey, 0, 1, static_cast<unsigned short>(code)}});
            tags.tie_points = {0, 0, 0, 440720.0, 3751320.0, 0};
            tags.pixel_scale = {60.0, 60.0, 0};
            s->paths.push_back(s->dir.file("f" + std::to_string(i) + ".tif"));
            s->ok = s->ok && orvo_test::WriteTiff(s->paths.back(), tags);
        }
        return s;
    }();
    return *samples;
}

// Runs the program over every sample file, its output thrown away; false
// when it could not be run or failed.
bool RunOverSamples(const char *program)
{
    return orvo_bench::RunOverFiles(program, nullptr, TheSamples().paths);
}

void RunBenchmark(benchmark::State &state, const char *program)
{
    if (!TheSamples().ok)
        return state.SkipWithError("cannot write the sample files");
    if (!RunOverSamples(program))
        return state.SkipWithError((std::string(program) + " failed or is missing").c_str());
    for (auto _ : state)
        if (!RunOverSamples(program))
            return state.SkipWithError("a run failed");
    state.SetItemsProcessed(state.iterations() * kFiles);
}

void BM_Orvoinfo500Files(benchmark::State &state) { RunBenchmark(state, ORVO_ORVOINFO); }
BENCHMARK(BM_Orvoinfo500Files)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Tiffinfo500Files(benchmark::State &state) { RunBenchmark(state, "tiffinfo"); }
BENCHMARK(BM_Tiffinfo500Files)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
