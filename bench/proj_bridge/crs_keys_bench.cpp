// orvoapply --crs on a WKT2 text: the PROJ bridge's keys from a system
// (ORVOProjCRSFromText + ORVOProjSetKeysFromCRS on a handle) against
// PROJ's own proj_create of the same WKT2 and proj_identify, for every
// EPSG projected system of the bundled tables that PROJ writes as WKT2.
//
// The benchmarks take one code per iteration, round robin.  After them
// the program times every code once on each side and prints both medians
// per code and the ratio bridge / PROJ (identification is PROJ's work; the
// bridge must add little), and the median of the read-back check
// (ORVOProjCheckKeys) that orvoapply runs on the file written.
#include <map>

#include "epsg_codes_bench.h"
#include "orvo_proj.h"

namespace {

using namespace orvo_bench;

// PROJ's WKT2 of each code, made before anything is timed.
std::map<int, std::string> &Texts()
{
    static std::map<int, std::string> texts;
    return texts;
}

const std::vector<int> &WrittenCodes()
{
    static std::vector<int> codes;
    return codes;
}

void MakeTexts()
{
    auto &codes = const_cast<std::vector<int> &>(WrittenCodes());
    for (int code : Codes()) {
        PJ *crs = proj_create(ProjContext(), ("EPSG:" + std::to_string(code)).c_str());
        const char *wkt =
            crs != nullptr ? proj_as_wkt(ProjContext(), crs, PJ_WKT2_2019, nullptr) : nullptr;
        if (wkt != nullptr) {
            Texts()[code] = wkt;
            codes.push_back(code);
        }
        proj_destroy(crs);
    }
}

std::size_t BridgeOnce(int code)
{
    ORVOProjCRS *crs = ORVOProjCRSFromText(Texts()[code].c_str());
    ORVO *gt = ORVONewX(nullptr, 0);
    const int set = crs != nullptr && ORVOProjSetKeysFromCRS(gt, crs, 0);
    std::size_t n = set ? static_cast<std::size_t>(gt->NumKeys) : 0;
    ORVOFree(gt);
    ORVOProjCRSFree(crs);
    return n;
}

std::size_t ProjIdentifyOnce(int code)
{
    PJ *crs = proj_create(ProjContext(), Texts()[code].c_str());
    std::size_t n = 0;
    if (crs != nullptr) {
        int *confidence = nullptr;
        PJ_OBJ_LIST *found = proj_identify(ProjContext(), crs, "EPSG", nullptr, &confidence);
        n = found != nullptr ? static_cast<std::size_t>(proj_list_get_count(found)) : 0;
        proj_int_list_destroy(confidence);
        proj_list_destroy(found);
        proj_destroy(crs);
    }
    return n;
}

// The read-back check of keys made beforehand (timed alone).
struct Written {
    ORVOProjCRS *crs = nullptr;
    ORVO *gt = nullptr;
};

std::size_t CheckOnce(const Written &w) { return ORVOProjCheckKeys(w.gt, w.crs) ? 1 : 0; }

template <typename F>
void Round(benchmark::State &state, F once)
{
    const std::vector<int> &codes = WrittenCodes();
    if (codes.empty()) {
        state.SkipWithError("PROJ wrote no WKT2");
        return;
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(once(codes[i]));
        i = (i + 1) % codes.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_BridgeKeysFromWkt2(benchmark::State &state) { Round(state, BridgeOnce); }
BENCHMARK(BM_BridgeKeysFromWkt2)->Unit(benchmark::kMicrosecond);

void BM_ProjCreateIdentifyWkt2(benchmark::State &state) { Round(state, ProjIdentifyOnce); }
BENCHMARK(BM_ProjCreateIdentifyWkt2)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    setenv("ORVO_CSV", TablesDir().c_str(), 0);
    // The library's refusals are counted, not printed.
    orvoCPLSetErrorHandler([](int, int, const char *) {});
    MakeTexts();
    if (!RunBenchmarks(&argc, argv))
        return 1;
    const std::vector<int> &codes = WrittenCodes();
    if (codes.empty())
        return 1;
    const double bridge = MedianPerCode(codes, BridgeOnce);
    const double proj = MedianPerCode(codes, ProjIdentifyOnce);
    std::printf("figure: %zu codes, --crs on WKT2, median per code: bridge keys-from-CRS %.1f us, "
                "PROJ proj_create + proj_identify %.1f us, ratio %.3f (target <= 1.2)\n",
                codes.size(), bridge, proj, bridge / proj);

    // The read-back check, on keys written for each code.
    std::vector<Written> written;
    for (int code : codes) {
        Written w{ORVOProjCRSFromText(Texts()[code].c_str()), ORVONewX(nullptr, 0)};
        if (w.crs != nullptr && ORVOProjSetKeysFromCRS(w.gt, w.crs, 0))
            written.push_back(w);
        else {
            ORVOProjCRSFree(w.crs);
            ORVOFree(w.gt);
        }
    }
    std::vector<double> times;
    for (const Written &w : written) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(CheckOnce(w));
        times.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                .count());
        ORVOProjCRSFree(w.crs);
        ORVOFree(w.gt);
    }
    if (!times.empty()) {
        std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
        std::printf("figure: read-back check (ORVOProjCheckKeys) median per code %.1f us over %zu "
                    "codes\n",
                    times[times.size() / 2], times.size());
    }
    benchmark::Shutdown();
    return 0;
}
