// orvoinfo --check over 1,000 GeoTIFF files of distinct projected systems
// in one invocation, against the text report (orvoinfo without options)
// over the same files.  Each file holds what orvoapply -e writes: the
// model and raster types, the code and its name as citation, a tie point
// and a pixel scale.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "orvo.h"
#include "run_over_files.h"
#include "support/table_codes.h"
#include "support/tiff_fixture.h"

namespace {

constexpr int kFiles = 1000;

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
        if (codes.size() < static_cast<size_t>(kFiles)) {
            s->ok = false;
            return s;
        }
        for (int i = 0; i < kFiles; ++i) {
            const int code = codes[(static_cast<std::size_t>(i) * codes.size()) / kFiles];
            char *name = nullptr;
            ORVOGetPCSInfo(code, &name, nullptr, nullptr, nullptr);
            const std::string citation = std::string(name != nullptr ? name : "") + "|";
            ORVOFreeMemory(name);
            orvo_test::GeoTags tags;
            tags.key_directory = orvo_test::MakeKeyDirectory(
                {{GTModelTypeGeoKey, 0, 1, ModelTypeProjected},
                 {GTRasterTypeGeoKey, 0, 1, RasterPixelIsArea},
                 {ProjectedCSTypeGeoKey, 0, 1, static_cast<unsigned short>(code)},
                 {PCSCitationGeoKey, GeoAsciiParamsTag,
                  static_cast<unsigned short>(citation.size()), 0}});
            tags.ascii_params = citation;
            tags.tie_points = {0, 0, 0, 440720.0, 3751320.0, 0};
            tags.pixel_scale = {60.0, 60.0, 0};
            s->paths.push_back(s->dir.file("f" + std::to_string(i) + ".tif"));
            s->ok = s->ok && orvo_test::WriteTiff(s->paths.back(), tags);
        }
        return s;
    }();
    return *samples;
}

// Runs orvoinfo with `option` (none when null) over every sample file, its
// output thrown away; false when it could not be run or failed.
bool RunOverSamples(const char *option)
{
    return orvo_bench::RunOverFiles(ORVO_ORVOINFO, option, TheSamples().paths);
}

void RunBenchmark(benchmark::State &state, const char *option)
{
    if (!TheSamples().ok)
        return state.SkipWithError("cannot write the sample files");
    if (!RunOverSamples(option))
        return state.SkipWithError("orvoinfo failed or found errors in the samples");
    for (auto _ : state)
        if (!RunOverSamples(option))
            return state.SkipWithError("a run failed");
    state.SetItemsProcessed(state.iterations() * kFiles);
}

void BM_Check1000Files(benchmark::State &state) { RunBenchmark(state, "--check"); }
BENCHMARK(BM_Check1000Files)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Report1000Files(benchmark::State &state) { RunBenchmark(state, nullptr); }
BENCHMARK(BM_Report1000Files)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
