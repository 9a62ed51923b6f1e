// Keys from coordinate system texts, over the registry: for every EPSG
// projected and geographic 2D system of the bundled tables that PROJ can
// compute, PROJ's WKT2, ESRI WKT and PROJJSON of the code are turned into
// keys through the PROJ bridge, as orvoapply --crs does:
//  (a) without --user-defined the keys must name that code (for WKT2 and
//      PROJJSON, which carry it; ESRI WKT names none, and its keys need
//      only read back as the code);
//  (b) with --user-defined the defining keys must read back as PROJ's own
//      definition of the code (equivalent, or within 1 mm at points over
//      its area of use, the same ellipsoid and prime meridian), or be
//      refused with the reason.
// One table per text form, a row per method (identified / other keys that
// agree / user-defined agree / refused), then every refusal by class and
// code.  Exits 1 when keys are written that do not read back as the code,
// or WKT2 or PROJJSON keys do not name it.
//
// Usage: crs_registry_check <epsg_csv directory> [THREADS]
#include <proj.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "orvo.h"
#include "orvo_proj.h"
#include "support/table_codes.h"

namespace {

enum class Form { Wkt2, EsriWkt, ProjJson };
constexpr Form kForms[] = {Form::Wkt2, Form::EsriWkt, Form::ProjJson};
const char *FormName(Form f)
{
    return f == Form::Wkt2 ? "WKT2" : f == Form::EsriWkt ? "ESRI WKT" : "PROJJSON";
}

// The outcome of one text of one code.
struct Outcome {
    bool computable = false;
    std::string method; // row of the tables
    bool identified = false, coded_agrees = false, coded_refused = false;
    bool user_agrees = false, user_refused = false;
    std::string coded_why, user_why; // refusal or disagreement
    bool failed = false;             // keys that do not read back, or a code not named
};

struct Job {
    int code;
    bool projected;
};

// The reason of a refusal without the system's name and numbers, to
// group refusals into classes.
std::string ClassOf(const std::string &why)
{
    if (why.find("PROJ's text is not") == 0)
        return "PROJ's text of the code is not the code's system (the keys are the text's)";
    std::string text = why;
    const size_t colon = text.find(": ");
    if (colon != std::string::npos && text.compare(0, colon, "keys cannot carry it") != 0)
        text = text.substr(colon + 2);
    if (text.find("PROJ's text is not") == 0)
        return "PROJ's text of the code is not the code's system (the keys are the text's)";
    if (text.find("its method ") == 0) {
        const size_t code = text.find(" (EPSG method");
        if (text.find("spherical formulas") != std::string::npos)
            return "spherical formulas on an ellipsoid: " + text.substr(11, code - 11);
        return "a method that keys cannot give: " +
               text.substr(11, (code != std::string::npos ? code : text.find(" has no")) - 11);
    }
    return text;
}

class Checker {
public:
    explicit Checker(PJ_CONTEXT *ctx) : ctx_(ctx) {}

    Outcome Run(const Job &job, Form form)
    {
        Outcome out;
        const std::string label = "EPSG:" + std::to_string(job.code);
        PJ *reference = proj_create(ctx_, label.c_str());
        if (reference == nullptr)
            return out;
        const PJ_TYPE type = proj_get_type(reference);
        const bool right_type =
            job.projected ? type == PJ_TYPE_PROJECTED_CRS : type == PJ_TYPE_GEOGRAPHIC_2D_CRS;
        const char *proj_string =
            right_type ? proj_as_proj_string(ctx_, reference, PJ_PROJ_5, nullptr) : nullptr;
        const char *text = nullptr;
        if (proj_string != nullptr) {
            const char *const one_line[] = {"MULTILINE=NO", nullptr};
            text = form == Form::Wkt2      ? proj_as_wkt(ctx_, reference, PJ_WKT2_2019, nullptr)
                   : form == Form::EsriWkt ? proj_as_wkt(ctx_, reference, PJ_WKT1_ESRI, nullptr)
                                           : proj_as_projjson(ctx_, reference, one_line);
        }
        if (text == nullptr) {
            proj_destroy(reference);
            return out;
        }
        out.computable = true;
        out.method = job.projected ? MethodOf(reference) : "geographic 2D";
        const std::string spec = text;

        ORVOProjCRS *given = ORVOProjCRSFromText(spec.c_str());
        ORVOProjCRS *from_registry = ORVOProjCRSFromText(label.c_str());
        if (given == nullptr || from_registry == nullptr) {
            out.failed = true;
            out.coded_why = out.user_why =
                std::string("the bridge cannot read it: ") + ORVOProjLastError();
        } else {
            Keys(job, given, from_registry, 0, &out);
            Keys(job, given, from_registry, ORVO_PROJ_USER_DEFINED, &out);
            if (!out.identified && form != Form::EsriWkt && !out.coded_refused)
                out.failed = true;
        }
        ORVOProjCRSFree(given);
        ORVOProjCRSFree(from_registry);
        proj_destroy(reference);
        return out;
    }

private:
    void Keys(const Job &job, ORVOProjCRS *given, ORVOProjCRS *registry, int flags, Outcome *out)
    {
        const bool user = flags != 0;
        ORVO *gt = ORVONewX(nullptr, 0);
        bool &agrees = user ? out->user_agrees : out->coded_agrees;
        bool &refused = user ? out->user_refused : out->coded_refused;
        std::string &why = user ? out->user_why : out->coded_why;
        if (!ORVOProjSetKeysFromCRS(gt, given, flags)) {
            refused = true;
            why = ORVOProjLastError();
        } else if (!ORVOProjCheckKeys(gt, registry)) {
            why = ORVOProjLastError();
            // Keys that are the text's system, where PROJ's text is not
            // the code's own system, are refused with that reason.
            if (ORVOProjCheckKeys(gt, given)) {
                refused = true;
                why = "PROJ's text is not the system of the code (" + why + ")";
            } else {
                out->failed = true;
            }
        } else {
            agrees = true;
            if (!user) {
                unsigned short named = 0;
                ORVOKeyGet(gt, job.projected ? ProjectedCSTypeGeoKey : GeographicTypeGeoKey, &named,
                           0, 1);
                out->identified = named == job.code;
            }
        }
        ORVOFree(gt);
    }

    std::string MethodOf(PJ *crs)
    {
        PJ *op = proj_crs_get_coordoperation(ctx_, crs);
        const char *name = nullptr, *code = nullptr;
        if (op != nullptr)
            proj_coordoperation_get_method_info(ctx_, op, &name, nullptr, &code);
        std::string method =
            std::string(code != nullptr ? code : "-") + " " + (name != nullptr ? name : "?");
        proj_destroy(op);
        return method;
    }

    PJ_CONTEXT *ctx_;
};

void Quiet(int, int, const char *) {}

struct Row {
    int codes = 0, identified = 0, coded_agree = 0, user_agree = 0, refused = 0, failed = 0;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <epsg_csv directory> [THREADS]\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    setenv("ORVO_CSV", dir.c_str(), 1);
    // Refusals are counted here; the library's own reports would repeat them.
    orvoCPLSetErrorHandler(Quiet);
    const int threads = argc > 2 ? std::max(1, std::atoi(argv[2])) : 4;

    std::vector<Job> jobs;
    for (int code : orvo_test::TableCodes(dir + "/pcs.csv"))
        jobs.push_back({code, true});
    for (int code : orvo_test::TableCodes(dir + "/gcs.csv"))
        jobs.push_back({code, false});
    if (jobs.empty()) {
        std::fprintf(stderr, "no systems in %s\n", dir.c_str());
        return 2;
    }

    const size_t forms = std::size(kForms);
    std::vector<Outcome> results(jobs.size() * forms);
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            PJ_CONTEXT *ctx = proj_context_create();
            proj_log_level(ctx, PJ_LOG_NONE);
            {
                Checker checker(ctx);
                for (size_t i; (i = next++) < results.size();)
                    results[i] = checker.Run(jobs[i / forms], kForms[i % forms]);
            }
            proj_context_destroy(ctx);
        });
    for (std::thread &w : workers)
        w.join();

    int failures = 0;
    std::map<std::string, std::vector<std::string>> refusals; // class -> "form code"
    for (size_t f = 0; f < forms; ++f) {
        std::map<std::string, Row> rows;
        Row total;
        for (size_t j = 0; j < jobs.size(); ++j) {
            const Outcome &o = results[j * forms + f];
            if (!o.computable)
                continue;
            for (Row *row : {&rows[o.method], &total}) {
                ++row->codes;
                row->identified += o.identified;
                row->coded_agree += o.coded_agrees && !o.identified;
                row->user_agree += o.user_agrees;
                row->refused += o.user_refused;
                row->failed += o.failed;
            }
            const std::string where =
                std::string(FormName(kForms[f])) + " " + std::to_string(jobs[j].code);
            if (o.user_refused)
                refusals[ClassOf(o.user_why)].push_back(where + " (user-defined)");
            if (o.coded_refused)
                refusals[ClassOf(o.coded_why)].push_back(where);
            if (o.failed) {
                ++failures;
                std::printf("FAILED %s: %s%s%s\n", where.c_str(), o.coded_why.c_str(),
                            o.coded_why.empty() || o.user_why.empty() ? "" : "; user-defined: ",
                            o.user_why.c_str());
            }
        }
        std::printf("\n%s of every code (keys through orvoapply --crs):\n", FormName(kForms[f]));
        std::printf("%-52s %6s %10s %9s %12s %8s %6s\n", "method", "codes", "identified",
                    "other ok", "user-def ok", "refused", "FAILED");
        for (const auto &[method, r] : rows)
            std::printf("%-52.52s %6d %10d %9d %12d %8d %6d\n", method.c_str(), r.codes,
                        r.identified, r.coded_agree, r.user_agree, r.refused, r.failed);
        std::printf("%-52s %6d %10d %9d %12d %8d %6d\n", "all", total.codes, total.identified,
                    total.coded_agree, total.user_agree, total.refused, total.failed);
    }
    std::printf("\nRefusals by reason:\n");
    for (const auto &[reason, where] : refusals) {
        std::printf("  %zu: %s\n   ", where.size(), reason.c_str());
        for (const std::string &w : where)
            std::printf(" [%s]", w.c_str());
        std::printf("\n");
    }
    std::printf("\n%d failures\n", failures);
    return failures == 0 ? 0 : 1;
}
