// Printing and importing a key listing of 50 keys with tie points and a
// pixel scale.  Run with --benchmark_repetitions=N to get medians.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "orvo.h"
#include "support/listing_text.h"

namespace {

using orvo_test::AppendListingText;
using orvo_test::FeedListingLine;
using orvo_test::LineFeed;
using orvo_test::PrintListing;
using orvo_test::SplitListing;

const double kTiePoints[] = {0, 0, 0, 450000, 4000000, 0};
const double kPixelScale[] = {30, 30, 0};

// Model tags from constant arrays, in blocks shaped as GetTag hands them
// out; SetTag takes anything.
int GetTag(TIFF *, int tag, int *count, void **value)
{
    const double *source = nullptr;
    int n = 0;
    if (tag == ModelTiepointTag) {
        source = kTiePoints;
        n = 6;
    } else if (tag == ModelPixelScaleTag) {
        source = kPixelScale;
        n = 3;
    } else {
        return 0;
    }
    void *block = _ORVOcalloc((n + 1000) * static_cast<int>(sizeof(double)));
    if (block == nullptr)
        return 0;
    std::memcpy(block, source, n * sizeof(double));
    *count = n;
    *value = block;
    return 1;
}

int SetTag(TIFF *, int, int, void *) { return 1; }
int GetTagType(TIFF *, int) { return TYPE_DOUBLE; }

ORVO *NewHandle()
{
    ORVO *gt = ORVONewX(nullptr, 0);
    if (gt != nullptr)
        gt->Methods = {GetTag, SetTag, GetTagType};
    return gt;
}

// 50 keys: 20 named SHORT values, 20 DOUBLE keys of 1 to 3 values and 10
// texts of up to 100 characters with escapes.
ORVO *FiftyKeyHandle()
{
    ORVO *gt = NewHandle();
    if (gt == nullptr)
        return nullptr;
    const int shorts[][2] = {{1024, 1},    {1025, 1},    {2048, 4326}, {2050, 6326},  {2051, 8901},
                             {2052, 9001}, {2054, 9102}, {2056, 7030}, {3072, 32631}, {3074, 16031},
                             {3075, 1},    {3076, 9001}, {4096, 5101}, {4098, 1},     {4099, 9001},
                             {1103, 2},    {1105, 1},    {33001, 12},  {33010, 0},    {2060, 9102}};
    for (const auto &s : shorts)
        ORVOKeySet(gt, s[0], TYPE_SHORT, 1, s[1]);
    for (int i = 0; i < 20; ++i) {
        const double values[] = {i * 1.25, -i / 3.0, 1e5 + i};
        const int count = 1 + i % 3;
        if (count == 1)
            ORVOKeySet(gt, 3077 + i, TYPE_DOUBLE, 1, values[0]);
        else
            ORVOKeySet(gt, 3077 + i, TYPE_DOUBLE, count, values);
    }
    for (int i = 0; i < 10; ++i) {
        std::string text = "Citation \"" + std::to_string(i) + "\" with a\nnewline, a \\ and 100%";
        text.resize(10 * (i + 1), 'x');
        ORVOKeySet(gt, 1113 + i, TYPE_ASCII, 0, text.c_str());
    }
    return gt;
}

void BM_PrintListing50Keys(benchmark::State &state)
{
    ORVO *gt = FiftyKeyHandle();
    std::string listing;
    listing.reserve(16384);
    for (auto _ : state) {
        listing.clear();
        ORVOPrint(gt, AppendListingText, &listing);
        benchmark::DoNotOptimize(listing.data());
    }
    state.counters["bytes"] = static_cast<double>(listing.size());
    ORVOFree(gt);
}
BENCHMARK(BM_PrintListing50Keys);

// The parser alone: lines come from memory, into one handle whose keys
// are set again on every pass.
void BM_ImportListing50KeysFromLines(benchmark::State &state)
{
    ORVO *source = FiftyKeyHandle();
    const std::string listing = PrintListing(source);
    ORVOFree(source);
    LineFeed feed = SplitListing(listing);
    ORVO *gt = NewHandle();
    for (auto _ : state) {
        feed.next = 0;
        if (ORVOImport(gt, FeedListingLine, &feed) != 1)
            state.SkipWithError("import failed");
    }
    ORVOFree(gt);
}
BENCHMARK(BM_ImportListing50KeysFromLines);

// The default scanner on a stream, as a host reading a listing file does.
void BM_ImportListing50KeysFromStream(benchmark::State &state)
{
    ORVO *source = FiftyKeyHandle();
    std::string listing = PrintListing(source);
    ORVOFree(source);
    ORVO *gt = NewHandle();
    for (auto _ : state) {
        FILE *stream = fmemopen(listing.data(), listing.size(), "r");
        if (ORVOImport(gt, nullptr, stream) != 1)
            state.SkipWithError("import failed");
        std::fclose(stream);
    }
    ORVOFree(gt);
}
BENCHMARK(BM_ImportListing50KeysFromStream);

} // namespace

BENCHMARK_MAIN();
