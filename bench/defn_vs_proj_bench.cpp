// Keys to ORVOGetDefn to ORVOGetProj4Defn for every EPSG projected system
// of the bundled tables, against PROJ's proj_create_from_database plus
// proj_as_proj_string for the same codes.
//
// The two benchmarks take one code per iteration, round robin over all
// codes.  After them the program times every code once more on each side
// and prints the median per code and the ratio orvo / PROJ.
#include "epsg_codes_bench.h"

namespace {

using namespace orvo_bench;

void BM_OrvoDefnToProj4(benchmark::State &state) { RoundRobin(state, OrvoOnce); }
BENCHMARK(BM_OrvoDefnToProj4)->Unit(benchmark::kMicrosecond);


}  // namespace

int main(int argc, char **argv)
{
    if (!RunBenchmarks(&argc, argv))
        return 1;
#ifdef ORVO_BENCH_HAVE_PROJ
    const std::vector<int> &codes = Codes();
    if (!codes.empty()) {
        const double orvo = MedianPerCode(codes, OrvoOnce);
        const double proj = MedianPerCode(codes, ProjOnce);
        std::printf("\n%zu codes, median per code: orvo %.1f us, PROJ %.1f us, ratio %.3f\n",
                    codes.size(), orvo, proj, orvo / proj);
    }
#endif
    benchmark::Shutdown();
    return 0;
}
