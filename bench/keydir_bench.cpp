// Key lookup cost with 1 and 100 keys (a direct index: it must not grow),
// the cost of loading and releasing a 30-key directory against opening and
// closing the same file, and the memory an open handle keeps resident.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/tiff_fixture.h"

using orvo_test::GeoTags;
using orvo_test::HandlePtr;
using orvo_test::KeyEntry;

namespace {

constexpr unsigned short kShortKey = 3072;
constexpr unsigned short kDoubleKey = 3078;

// A file of `keys` keys: the looked-up key plus SHORT fillers, every tenth
// filler a DOUBLE and every seventh a text, in ascending id.
GeoTags Directory(int keys, unsigned short lookedUp)
{
    GeoTags tags;
    std::vector<KeyEntry> entries;
    std::string text;
    tags.double_params = {10.0, 20.0, 30.0};
    if (lookedUp == kShortKey)
        entries.push_back({kShortKey, 0, 1, 32631});
    else if (lookedUp == kDoubleKey)
        entries.push_back({kDoubleKey, GeoDoubleParamsTag, 3, 0});
    for (int i = 0; static_cast<int>(entries.size()) < keys; ++i) {
        const auto id = static_cast<unsigned short>(1024 + i);
        if (id == kShortKey || id == kDoubleKey) {
            continue;
        } else if (i % 10 == 0) {
            entries.push_back({id, GeoDoubleParamsTag, 1,
                               static_cast<unsigned short>(tags.double_params.size())});
            tags.double_params.push_back(i);
        } else if (i % 7 == 0) {
            const std::string t = "citation " + std::to_string(i);
            entries.push_back({id, GeoAsciiParamsTag, static_cast<unsigned short>(t.size() + 1),
                               static_cast<unsigned short>(text.size())});
            text += t + "|";
        } else {
            entries.push_back({id, 0, 1, static_cast<unsigned short>(i)});
        }
    }
    std::sort(entries.begin(), entries.end(),
              [](const KeyEntry &a, const KeyEntry &b) { return a.key < b.key; });
    tags.key_directory = orvo_test::MakeKeyDirectory(entries);
    if (!text.empty())
        tags.ascii_params = text;
    return tags;
}

// An open file with the directory, for the life of one benchmark.
struct OpenFile {
    OpenFile(int keys, unsigned short lookedUp)
    {
        const std::string path = dir.file("bench.tif");
        if (!orvo_test::WriteTiff(path, Directory(keys, lookedUp)))
            std::abort();
        tif = orvo_test::OpenTiff(path);
        if (!tif)
            std::abort();
    }
    orvo_test::TempDir dir;
    orvo_test::TiffPtr tif;
};

void BM_KeyGetInlineShort(benchmark::State &state)
{
    OpenFile file(static_cast<int>(state.range(0)), kShortKey);
    HandlePtr gt(ORVONew(file.tif.get()));
    if (!gt || ORVOKeyInfo(gt.get(), kShortKey, nullptr, nullptr) != 1)
        return state.SkipWithError("directory not loaded");
    state.counters["keys"] = gt->NumKeys;
    unsigned short value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ORVOKeyGet(gt.get(), kShortKey, &value, 0, 1));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_KeyGetInlineShort)->Arg(1)->Arg(100);

void BM_KeyGetDouble3(benchmark::State &state)
{
    OpenFile file(static_cast<int>(state.range(0)), kDoubleKey);
    HandlePtr gt(ORVONew(file.tif.get()));
    if (!gt || ORVOKeyInfo(gt.get(), kDoubleKey, nullptr, nullptr) != 3)
        return state.SkipWithError("directory not loaded");
    state.counters["keys"] = gt->NumKeys;
    double values[3];
    for (auto _ : state) {
        benchmark::DoNotOptimize(ORVOKeyGet(gt.get(), kDoubleKey, values, 0, 0));
        benchmark::DoNotOptimize(values);
    }
}
BENCHMARK(BM_KeyGetDouble3)->Arg(1)->Arg(100);

void BM_NewFree30Keys(benchmark::State &state)
{
    OpenFile file(30, kShortKey);
    {
        HandlePtr check(ORVONew(file.tif.get()));
        if (!check || check->NumKeys != 30)
            return state.SkipWithError("directory not loaded");
    }
    for (auto _ : state) {
        ORVO *gt = ORVONew(file.tif.get());
        benchmark::DoNotOptimize(gt);
        ORVOFree(gt);
    }
}
BENCHMARK(BM_NewFree30Keys);

// The baseline of the handle's cost: opening and closing the same file.
void BM_XTIFFOpenClose30Keys(benchmark::State &state)
{
    OpenFile file(30, kShortKey);
    const std::string path = file.dir.file("bench.tif");
    for (auto _ : state) {
        TIFF *tif = XTIFFOpen(path.c_str(), "r");
        benchmark::DoNotOptimize(tif);
        XTIFFClose(tif);
    }
}
BENCHMARK(BM_XTIFFOpenClose30Keys);

// Resident bytes of the process, from /proc/self/statm.
long ResidentBytes()
{
    FILE *statm = std::fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (statm == nullptr)
        return 0;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
        resident = 0;
    std::fclose(statm);
    return resident * sysconf(_SC_PAGESIZE);
}

// The growth of resident memory per handle while 2000 handles on the
// 30-key file are open at once.
void PrintResidentPerHandle()
{
    constexpr int kHandles = 2000;
    OpenFile file(30, kShortKey);
    std::vector<ORVO *> handles;
    handles.reserve(kHandles);
    const long before = ResidentBytes();
    for (int i = 0; i < kHandles; ++i)
        handles.push_back(ORVONew(file.tif.get()));
    const long after = ResidentBytes();
    for (ORVO *gt : handles)
        ORVOFree(gt);
    std::printf("figure: resident memory per open handle (30 keys, %d handles open): %.0f bytes\n",
                kHandles, static_cast<double>(after - before) / kHandles);
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    PrintResidentPerHandle();
    benchmark::Shutdown();
    return 0;
}
