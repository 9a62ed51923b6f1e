// The native side of the JavaScript package's benchmark: per file of the
// tifffile corpus (ORVO_TAGS_CORPUS, written by bench/run with
// js/test_support/make_corpus.py), ORVONew + ORVOGetDefn +
// ORVOGetExactProj4Defn on the open file, and the same from the file's tag
// values through ORVONewFromTagValues, the entry point the WebAssembly
// module uses, also with both from ORVOGetDefnAndExactProj4 as the module
// makes them.  Files are opened and their tags read before the timing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <vector>

#include "support/tiff_fixture.h"

namespace {

struct CorpusFile {
    orvo_test::TiffPtr tif;
    orvo_test::GeoTags tags;
};

std::vector<CorpusFile> &Corpus()
{
    static std::vector<CorpusFile> files = [] {
        std::vector<CorpusFile> out;
        const char *dir = std::getenv("ORVO_TAGS_CORPUS");
        DIR *d = dir != nullptr ? opendir(dir) : nullptr;
        if (d == nullptr)
            return out;
        std::vector<std::string> names;
        while (const dirent *e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tif") == 0)
                names.push_back(std::string(dir) + "/" + name);
        }
        closedir(d);
        std::sort(names.begin(), names.end());
        for (const std::string &path : names) {
            auto tags = orvo_test::ReadGeoTags(path);
            orvo_test::TiffPtr tif = orvo_test::OpenTiff(path);
            if (tags && tif)
                out.push_back({std::move(tif), std::move(*tags)});
        }
        return out;
    }();
    return files;
}

// Both from one normalization (ORVOGetDefnAndExactProj4), as the
// WebAssembly module makes them, or from two calls.
void DefnAndString(ORVO *gt, bool in_one_call)
{
    ORVODefn defn;
    char *proj4 = nullptr;
    if (in_one_call) {
        proj4 = ORVOGetDefnAndExactProj4(gt, &defn);
    } else {
        ORVOGetDefn(gt, &defn);
        proj4 = ORVOGetExactProj4Defn(gt);
    }
    benchmark::DoNotOptimize(defn.PCSCode);
    benchmark::DoNotOptimize(proj4);
    std::free(proj4);
    ORVOFree(gt);
}

ORVOTagValues ValuesOf(const orvo_test::GeoTags &t)
{
    auto count = [](const auto &v) { return static_cast<int>(v.size()); };
    auto data = [](const auto &v) { return v.empty() ? nullptr : v.data(); };
    ORVOTagValues v{};
    v.GeoKeyDirectory = data(t.key_directory);
    v.GeoKeyDirectoryCount = count(t.key_directory);
    v.GeoDoubleParams = data(t.double_params);
    v.GeoDoubleParamsCount = count(t.double_params);
    if (t.ascii_params) {
        v.GeoAsciiParams = t.ascii_params->data();
        v.GeoAsciiParamsCount = count(*t.ascii_params);
    }
    v.ModelPixelScale = data(t.pixel_scale);
    v.ModelPixelScaleCount = count(t.pixel_scale);
    v.ModelTiepoint = data(t.tie_points);
    v.ModelTiepointCount = count(t.tie_points);
    v.ModelTransformation = data(t.transformation);
    v.ModelTransformationCount = count(t.transformation);
    return v;
}

// Time per file: each iteration goes over the whole corpus.
void PerFile(benchmark::State &state, bool from_values, bool in_one_call = false)
{
    std::vector<CorpusFile> &files = Corpus();
    if (files.empty()) {
        state.SkipWithError("no corpus: set ORVO_TAGS_CORPUS (bench/run does)");
        return;
    }
    std::vector<ORVOTagValues> values;
    for (const CorpusFile &f : files)
        values.push_back(ValuesOf(f.tags));
    ORVOBeginCSVBatch();
    for (auto _ : state) {
        for (size_t i = 0; i < files.size(); ++i)
            DefnAndString(from_values ? ORVONewFromTagValues(&values[i])
                                      : ORVONew(files[i].tif.get()),
                          in_one_call);
    }
    ORVOEndCSVBatch();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files.size()));
}

void BM_NativeNewDefnExactPerCorpus(benchmark::State &state) { PerFile(state, false); }
void BM_NativeTagValuesDefnExactPerCorpus(benchmark::State &state) { PerFile(state, true); }
void BM_NativeTagValuesDefnAndExactPerCorpus(benchmark::State &state)
{
    PerFile(state, true, true);
}

BENCHMARK(BM_NativeNewDefnExactPerCorpus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NativeTagValuesDefnExactPerCorpus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NativeTagValuesDefnAndExactPerCorpus)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
