// Longitude/latitude of a definition's model coordinates without PROJ's
// database: the inverse of the exact PROJ.4 string's projection, onto the
// system's own geographic system.  Reading a system by its EPSG code and
// searching for the operation to its geographic system cost PROJ about a
// third of a millisecond per system; the operation PROJ makes from the
// string costs it a tenth of that, and it is the same: the inverse
// projection, its units and axes, no datum shift.  The commonest
// projections (ellipsoidal Transverse Mercator and Lambert Conformal Conic)
// the bridge inverts itself, as PROJ does (inverse_projection.cpp), so a
// run whose files all have those never loads PROJ; a string or a point it
// does not take on is PROJ's operation's, and so is every Transverse
// Mercator when a proj.ini gives PROJ another series for it.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <list>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "orvo_proj.h"
#include "proj/bridge_context.h"
#include "proj/bridge_internal.h"
#include "proj/inverse_projection.h"

namespace orvo::proj {
namespace {

// Operations kept per thread: enough for the systems of a large survey,
// few enough that memory stays flat however many systems a run meets.
constexpr std::size_t kCachedOperations = 256;

// Why a point has no longitude/latitude, whoever found it out.
constexpr const char *kOutsideDomain = "outside the domain of the projection";

// The text of the operation of an exact PROJ.4 string of a projected
// system, or "" when the string has no projection.  It is the projection
// alone, whose inverse the conversion runs: PROJ makes it in about two
// thirds of the time it takes for the same as a pipeline with a unit
// conversion, and the degrees come from radians by one multiplication.  The prime meridian is left out
// (longitudes count from the system's own meridian, as its geographic
// system gives them) and so is the datum shift, which the inverse
// projection never applies.
std::string OperationText(std::string_view proj4)
{
    std::string step;
    bool projection = false;
    while (!proj4.empty()) {
        const std::size_t start = proj4.find_first_not_of(' ');
        if (start == std::string_view::npos)
            break;
        proj4.remove_prefix(start);
        const std::size_t end = proj4.find(' ');
        const std::string_view token = proj4.substr(0, end);
        proj4.remove_prefix(end == std::string_view::npos ? proj4.size() : end);
        if (token.rfind("+pm=", 0) == 0 || token.rfind("+towgs84=", 0) == 0 ||
            token.rfind("+type=", 0) == 0)
            continue;
        if (token.rfind("+proj=", 0) == 0) {
            const std::string_view name = token.substr(6);
            // Not a projection: the tools' own conversions or PROJ's
            // search serve those.
            if (name == "longlat" || name == "latlong" || name == "lonlat" || name == "latlon" ||
                name == "geocent" || name == "cart" || name == "pipeline")
                return "";
            projection = true;
        }
        step += ' ';
        step += token;
    }
    return projection ? step : "";
}

struct Operation {
    // The bridge's own inverse, when it has one for the string; PROJ's
    // operation is then made only for a point outside its domain.
    std::optional<InverseProjection> own;
    bool proj_tried = false;
    std::shared_ptr<Context> context; // declared before op: outlives it
    PjPtr op;                         // null when PROJ cannot make it
    std::string problem;              // why op is null
};

// PROJ's operation of the string, made on first use (and PROJ loaded);
// false, with the reason in operation.problem, when it cannot be.
bool MakeProjOperation(Operation &operation, const std::string &proj4)
{
    if (!operation.proj_tried) {
        operation.proj_tried = true;
        // The string needs no database; a proj.ini that makes PROJ's
        // Transverse Mercator another series is read only from PROJ's own
        // search path, so then the thread's usual context makes it.
        operation.context =
            ProjTransverseMercatorIsExact() ? ThreadStringContext() : ThreadContext();
        if (!operation.context) {
            operation.problem = LastError();
        } else {
            operation.op.reset(proj_create(operation.context->ctx, OperationText(proj4).c_str()));
            if (!operation.op)
                operation.problem = "PROJ cannot invert '" + proj4 + "' (" +
                                    ProjProblem(operation.context->ctx) + ")";
        }
    }
    return operation.op != nullptr;
}

// The calling thread's operations by exact string, the least recently used
// dropped first.
class OperationCache {
public:
    // The operation of the string, made on first use; null when the string
    // has no projection.
    Operation *Get(const std::string &proj4)
    {
        if (auto found = index_.find(proj4); found != index_.end()) {
            order_.splice(order_.begin(), order_, found->second);
            return &found->second->second;
        }
        const std::string text = OperationText(proj4);
        if (text.empty())
            return nullptr;
        Operation made;
        made.own = InverseProjection::Of(text);
        // A proj.ini may make PROJ's Transverse Mercator another series.
        if (made.own && made.own->IsTransverseMercator() && !ProjTransverseMercatorIsExact())
            made.own.reset();
        if (!made.own)
            MakeProjOperation(made, proj4);
        // Kept when it failed too: PROJ is asked once per string.
        if (order_.size() == kCachedOperations) {
            index_.erase(order_.back().first);
            order_.pop_back();
        }
        order_.emplace_front(proj4, std::move(made));
        index_.emplace(order_.front().first, order_.begin());
        return &order_.front().second;
    }

    std::size_t Size() const { return order_.size(); }

private:
    using Entry = std::pair<std::string, Operation>;
    std::list<Entry> order_; // most recently used first
    std::unordered_map<std::string_view, std::list<Entry>::iterator> index_;
};

thread_local OperationCache t_operations;

} // namespace

int DefnToLonLat(const ORVODefn &defn, const std::string &proj4, double *x, double *y)
{
    if (defn.ModelType == ModelTypeGeographic) {
        // Model coordinates are the system's own longitude and latitude,
        // in its angular unit.
        const double lon = *x * defn.AngularUnitToDegrees;
        const double lat = *y * defn.AngularUnitToDegrees;
        if (!std::isfinite(lon) || !std::isfinite(lat)) {
            SetError(kOutsideDomain);
            return 0;
        }
        *x = lon;
        *y = lat;
        return 1;
    }
    if (defn.ModelType != ModelTypeProjected)
        return -1;
    Operation *operation = t_operations.Get(proj4);
    if (operation == nullptr)
        return -1;
    if (operation->own) {
        double lam = 0.0, phi = 0.0;
        switch (operation->own->ToLonLat(*x, *y, &lam, &phi)) {
        case InverseProjection::Outcome::Converted:
            *x = lam * (180.0 / M_PI);
            *y = phi * (180.0 / M_PI);
            return 1;
        case InverseProjection::Outcome::Outside: SetError(kOutsideDomain); return 0;
        case InverseProjection::Outcome::Unsure: break;
        }
        // Beyond the own inverse's domain the point is PROJ's; the
        // string's other points are converted, so this one alone fails
        // when PROJ cannot be had.
        if (!MakeProjOperation(*operation, proj4)) {
            SetError(operation->problem);
            return 0;
        }
    } else if (!operation->op) {
        // PROJ's reading of the whole system may still convert.
        SetError(operation->problem);
        return -1;
    }
    const PJ_COORD out = proj_trans(operation->op.get(), PJ_INV, proj_coord(*x, *y, 0.0, 0.0));
    if (!std::isfinite(out.lp.lam) || !std::isfinite(out.lp.phi) ||
        std::fabs(out.lp.lam) == HUGE_VAL || std::fabs(out.lp.phi) == HUGE_VAL) {
        SetError(kOutsideDomain);
        return 0;
    }
    *x = out.lp.lam * (180.0 / M_PI);
    *y = out.lp.phi * (180.0 / M_PI);
    return 1;
}

std::size_t CachedOperations() { return t_operations.Size(); }

namespace {

// True when the system of the keys (ORVOProjCRSOfKeys) is that of the
// definition's exact string, whose projection's inverse gives its
// longitude/latitude: a projected one of the keys themselves, alone.
bool KeysInvertTheirString(ORVO *gt, const ORVODefn &defn)
{
    if (defn.ModelType != ModelTypeProjected || ORVOProjCitationCRSKey(gt) != 0)
        return false;
    // A vertical system makes the system of the keys a compound one.
    unsigned short vertical = 0;
    return ORVOKeyGet(gt, VerticalCSTypeGeoKey, &vertical, 0, 1) != 1 || vertical == 0 ||
           vertical == KvUserDefined;
}

// The name of the definition's geographic system, as PROJ names that of
// the system it reads: the EPSG tables' name when the definition names
// the whole system's EPSG code, "unknown" for a system of keys alone.
std::string GeographicSystemName(const ORVODefn &defn)
{
    const int code = defn.ModelType == ModelTypeGeographic ? defn.GCSCode : defn.PCSCode;
    char *name = nullptr;
    std::string result = "unknown";
    if (code > 0 && code != KvUserDefined && defn.GCSCode != KvUserDefined &&
        ORVOGetGCSInfo(defn.GCSCode, &name, nullptr, nullptr, nullptr) != 0 && name != nullptr)
        result = name;
    ORVOFreeMemory(name);
    return result;
}

} // namespace

int CornersToLonLat(ORVO *gt, const ORVODefn &defn, const std::string &proj4,
                    ORVOProjCorner corners[5], std::string *system)
{
    if (gt == nullptr || !KeysInvertTheirString(gt, defn))
        return -1;
    const auto convert = [&](double *x, double *y) { return DefnToLonLat(defn, proj4, x, y); };
    if (ConvertCorners(corners, convert) < 0)
        return -1; // the same for every point of the string
    // The tables' lookup leaves the bridge's message (the first corner's
    // problem) as it is.
    *system = GeographicSystemName(defn);
    return 1;
}

} // namespace orvo::proj

extern "C" ORVO_PROJ_API int ORVOProjDefnToLonLat(const ORVODefn *defn, const char *proj4,
                                                  double *x, double *y)
{
    if (defn == nullptr || proj4 == nullptr || x == nullptr || y == nullptr) {
        orvo::proj::SetError("no definition or point");
        return 0;
    }
    try {
        return orvo::proj::DefnToLonLat(*defn, proj4, x, y);
    } catch (const std::bad_alloc &) {
        orvo::proj::SetError("out of memory");
        return 0;
    }
}

extern "C" ORVO_PROJ_API int ORVOProjCornersToLonLat(ORVO *gt, const ORVODefn *defn,
                                                     const char *proj4, ORVOProjCorner corners[5],
                                                     char **system)
{
    if (system != nullptr)
        *system = nullptr;
    if (gt == nullptr || defn == nullptr || proj4 == nullptr || corners == nullptr) {
        orvo::proj::SetError("no keys, definition or corners");
        return -1;
    }
    try {
        std::string name;
        const int result = orvo::proj::CornersToLonLat(gt, *defn, proj4, corners, &name);
        if (result > 0 && system != nullptr) {
            *system = strdup(name.c_str());
            if (*system == nullptr)
                throw std::bad_alloc();
        }
        return result;
    } catch (const std::bad_alloc &) {
        orvo::proj::SetError("out of memory");
        return -1;
    }
}

extern "C" ORVO_PROJ_API int ORVOProjCachedLonLatOperations(void)
{
    return static_cast<int>(orvo::proj::CachedOperations());
}
