// Keys to ORVOGetExactProj4Defn for every EPSG projected system of the
// bundled tables, side by side with the classic keys -> ORVOGetDefn ->
// ORVOGetProj4Defn path and with PROJ's proj_create_from_database plus
// proj_as_proj_string for the same codes.
//
// The benchmarks take one code per iteration, round robin over all codes.
// After them the program times every code once more on each side and
// prints the three medians per code and the ratios exact / classic and
// exact / PROJ.
#include "epsg_codes_bench.h"

namespace {

using namespace orvo_bench;

std::size_t ExactOnce(int code)
{
    ORVO *gt = ORVONewX(nullptr, 0);
    ORVOKeySet(gt, GTModelTypeGeoKey, TYPE_SHORT, 1, ModelTypeProjected);
    ORVOKeySet(gt, ProjectedCSTypeGeoKey, TYPE_SHORT, 1, code);
    char *text = ORVOGetExactProj4Defn(gt);
    const std::size_t n = text ? std::strlen(text) : 0;
    std::free(text);
    ORVOFree(gt);
    return n;
}

void BM_ExactProj4(benchmark::State &state) { RoundRobin(state, ExactOnce); }
BENCHMARK(BM_ExactProj4)->Unit(benchmark::kMicrosecond);

void BM_ClassicDefnToProj4(benchmark::State &state) { RoundRobin(state, OrvoOnce); }
BENCHMARK(BM_ClassicDefnToProj4)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (!RunBenchmarks(&argc, argv))
        return 1;
    const std::vector<int> &codes = Codes();
    if (!codes.empty()) {
        // One untimed pass of each side first, so that neither is timed
        // while the tables are read or the processor warms up.
        for (int code : codes)
            benchmark::DoNotOptimize(ExactOnce(code) + OrvoOnce(code));
        const double exact = MedianPerCode(codes, ExactOnce);
        const double classic = MedianPerCode(codes, OrvoOnce);
        std::printf("figure: %zu codes, median per code: exact %.1f us, classic %.1f us",
                    codes.size(), exact, classic);
#ifdef ORVO_BENCH_HAVE_PROJ
        const double proj = MedianPerCode(codes, ProjOnce);
        std::printf(", PROJ %.1f us; exact / classic %.3f (target <= 1), exact / PROJ %.3f\n", proj,
                    exact / classic, exact / proj);
#else
        std::printf("; exact / classic %.3f (target <= 1)\n", exact / classic);
#endif
    }
    benchmark::Shutdown();
    return 0;
}
