// ORVOSetFromDefn, the inverse of ORVOGetDefn: the keys that carry a
// definition, built aside and checked by normalizing them before they
// replace the system keys of the handle; and the citations that go stale
// when a system is replaced.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "keydir/key_directory_swap.h"
#include "normalize/definition.h"
#include "normalize/projection_slots.h"
#include "port/csv.h"

namespace orvo::normalize {
namespace {

// GeogTOWGS84GeoKey, the last key of the geographic system's range.
constexpr int kGeogTOWGS84GeoKey = 2062;

bool Known(int code) { return code != KvUserDefined; }

// A handle owned by this file.
struct Handle {
    ORVO *gt = nullptr;
    explicit Handle(ORVO *h) : gt(h) {}
    ~Handle() { ORVOFree(gt); }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
};

std::string Number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// ------------------------------------------------------------ citations

std::string TakeName(char *name)
{
    std::string text = name != nullptr ? name : "";
    ORVOFreeMemory(name);
    return text;
}

std::string PCSName(int code)
{
    char *name = nullptr;
    if (!Known(code) || !ORVOGetPCSInfo(code, &name, nullptr, nullptr, nullptr))
        return "";
    return TakeName(name);
}

std::string GCSName(int code)
{
    char *name = nullptr;
    if (!Known(code) || !ORVOGetGCSInfo(code, &name, nullptr, nullptr, nullptr))
        return "";
    return TakeName(name);
}

std::string Citation(ORVO *gt, int key)
{
    int type = 0;
    const int count = ORVOKeyInfo(gt, key, nullptr, &type);
    if (count < 1 || type != TYPE_ASCII)
        return "";
    std::string text(static_cast<size_t>(count), '\0');
    ORVOKeyGet(gt, key, text.data(), 0, count);
    text.resize(std::strlen(text.c_str()));
    return text;
}

// A citation's text without the blanks and GeoTIFF 1.1 '|' separators
// around it.
std::string_view Trimmed(std::string_view text)
{
    const char *edges = " \t\r\n|";
    const size_t first = text.find_first_not_of(edges);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(edges) - first + 1);
}

bool SameName(std::string_view a, std::string_view b)
{
    a = Trimmed(a);
    b = Trimmed(b);
    return !a.empty() && a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The names a replaced system goes by: its name in the tables and the
// text of its own citation key.
struct ReplacedSystem {
    bool replaced = false;
    std::vector<std::string> names;
    std::string new_name; // the replacing system's name, "" for none

    bool Named(const std::string &text) const
    {
        if (!replaced)
            return false;
        for (const std::string &name : names)
            if (SameName(text, name))
                return true;
        return false;
    }
};

struct CitationPlan {
    ReplacedSystem projected, geographic;
    std::string main_name; // the new system's own name (projected, else geographic)
};

// Replaces each citation that names a replaced system by the name of the
// system that replaced it, or removes it when that system has no name.
bool ReplaceStaleCitations(ORVO *gt, const CitationPlan &plan)
{
    struct Rule {
        int key;
        const ReplacedSystem *own;
    };
    const Rule rules[] = {{GTCitationGeoKey, nullptr},
                          {PCSCitationGeoKey, &plan.projected},
                          {GeogCitationGeoKey, &plan.geographic}};
    for (const Rule &rule : rules) {
        const std::string text = Citation(gt, rule.key);
        if (text.empty())
            continue;
        std::string replacement;
        if (rule.own != nullptr) {
            if (!rule.own->Named(text))
                continue;
            replacement = rule.own->new_name;
        } else {
            if (!plan.projected.Named(text) && !plan.geographic.Named(text))
                continue;
            replacement = plan.main_name;
        }
        const int set = replacement.empty()
                            ? ORVOKeySet(gt, rule.key, TYPE_ASCII, -1)
                            : ORVOKeySet(gt, rule.key, TYPE_ASCII, 0, replacement.c_str());
        if (!set)
            return false;
    }
    return true;
}

// What the citations of the keys `before` described refer to, once the
// keys describe `after`; `whole` when the whole system was replaced (each
// part counts as replaced even with the same code).
CitationPlan PlanCitations(ORVO *gt, const ORVODefn &before, const ORVODefn &after, bool whole)
{
    CitationPlan plan;
    plan.projected.replaced = whole || before.PCSCode != after.PCSCode;
    plan.projected.names = {PCSName(before.PCSCode), Citation(gt, PCSCitationGeoKey)};
    plan.projected.new_name = PCSName(after.PCSCode);
    plan.geographic.replaced = whole || before.GCSCode != after.GCSCode;
    plan.geographic.names = {GCSName(before.GCSCode), Citation(gt, GeogCitationGeoKey)};
    plan.geographic.new_name = GCSName(after.GCSCode);
    const bool projected = after.ModelType == ModelTypeProjected || Known(after.PCSCode);
    plan.main_name = projected ? plan.projected.new_name : plan.geographic.new_name;
    return plan;
}

// --------------------------------------------------------- the key set

// The keys of the old system that a new one replaces: the model type, the
// geographic system's keys and the projected system's keys (their
// citations are looked at afterwards).
void DeleteReplacedKeys(ORVO *gt)
{
    ORVOKeySet(gt, GTModelTypeGeoKey, TYPE_SHORT, -1);
    for (int key = GeographicTypeGeoKey; key <= kGeogTOWGS84GeoKey; ++key)
        if (key != GeogCitationGeoKey)
            ORVOKeySet(gt, key, TYPE_SHORT, -1);
    for (int key = ProjectedCSTypeGeoKey; key <= ProjRectifiedGridAngleGeoKey; ++key)
        if (key != PCSCitationGeoKey)
            ORVOKeySet(gt, key, TYPE_SHORT, -1);
}

// The fields of a definition by name, in the order ORVOGetDefn fills
// them, for the check and its messages; codes are held exactly as doubles.
struct Field {
    std::string name;
    bool code;
    double value;
};

std::vector<Field> Fields(const ORVODefn &d)
{
    std::vector<Field> fields = {{"ModelType", true, double(d.ModelType)},
                                 {"PCSCode", true, double(d.PCSCode)},
                                 {"GCSCode", true, double(d.GCSCode)},
                                 {"LinearUnitCode", true, double(d.LinearUnitCode)},
                                 {"LinearUnitToMeters", false, d.LinearUnitToMeters},
                                 {"AngularUnitCode", true, double(d.AngularUnitCode)},
                                 {"AngularUnitToDegrees", false, d.AngularUnitToDegrees},
                                 {"DatumCode", true, double(d.DatumCode)},
                                 {"PMCode", true, double(d.PMCode)},
                                 {"PMLongitude", false, d.PMLongitude},
                                 {"EllipsoidCode", true, double(d.EllipsoidCode)},
                                 {"SemiMajorAxis", false, d.SemiMajorAxis},
                                 {"SemiMinorAxis", false, d.SemiMinorAxis},
                                 {"ProjectionCode", true, double(d.ProjectionCode)},
                                 {"ProjMethodCode", true, double(d.ProjMethodCode)},
                                 {"CTMethod", true, double(d.CTMethod)},
                                 {"ParmCount", true, double(d.ParmCount)}};
    for (int i = 0; i < 10; ++i) {
        const std::string slot = "[" + std::to_string(i) + "]";
        fields.push_back({"ParmValues" + slot, false, d.ParmValues[i]});
        fields.push_back({"ParmKeyIds" + slot, true, double(d.ParmKeyIds[i])});
    }
    fields.push_back({"MapSys", true, double(d.MapSys)});
    fields.push_back({"Zone", true, double(d.Zone)});
    return fields;
}

// The slots whose keys ORVOGetDefn reads for a transformation (bit i for
// slot i), with their key ids and defaults in *layout when given.
int SlotKeys(int ct_method, ORVODefn *layout)
{
    ORVODefn slots{};
    slots.CTMethod = static_cast<short>(ct_method);
    ORVO *empty = ORVONewX(nullptr, 0);
    if (empty == nullptr)
        return 0;
    const int written = ReadProjParmKeys(empty, &slots);
    ORVOFree(empty);
    if (layout != nullptr)
        *layout = slots;
    return written;
}

// Why a field cannot come back as the definition has it, where the cause
// is a known limit of the keys.
std::string Limit(const std::string &field, const ORVODefn &want)
{
    if (field == "LinearUnitToMeters" && !Known(want.LinearUnitCode))
        return "a linear unit without an EPSG code reads back as the metre; give its code";
    if (field == "AngularUnitToDegrees" && !Known(want.AngularUnitCode))
        return "an angular unit without an EPSG code reads back as the degree; give its code";
    if (field == "ProjMethodCode" && !Known(want.ProjectionCode))
        return "the method code comes only with the projection code of the EPSG tables";
    if (field == "MapSys" || field == "Zone")
        return "the map system and zone follow from ProjectionCode";
    if (field.rfind("Parm", 0) == 0 && !Known(want.ProjectionCode)) {
        if (!Known(want.CTMethod))
            return "a projection without an EPSG code needs a GeoTIFF coordinate transformation";
        if (SlotKeys(want.CTMethod, nullptr) == 0)
            return "ORVOGetDefn reads no parameter keys for CTMethod " +
                   std::to_string(want.CTMethod);
    }
    return "";
}

// The first field where `got` differs from `want`, described; "" when
// they are the same.
std::string FirstDifference(const ORVODefn &got, const ORVODefn &want)
{
    const std::vector<Field> g = Fields(got), w = Fields(want);
    for (size_t i = 0; i < g.size(); ++i) {
        if (g[i].value == w[i].value)
            continue;
        if (const std::string limit = Limit(g[i].name, want); !limit.empty())
            return g[i].name + ": " + limit;
        auto text = [&](double v) { return g[i].code ? std::to_string(long(v)) : Number(v); };
        return g[i].name + ": the keys give back " + text(g[i].value) + ", not " + text(w[i].value);
    }
    return "";
}

// Refusals that need no keys to see.
std::string CheckRecord(const ORVODefn &want)
{
    for (const Field &field : Fields(want))
        if (!std::isfinite(field.value))
            return field.name + ": not a finite number";
    const int model = want.ModelType;
    if (model != ModelTypeProjected && model != ModelTypeGeographic &&
        model != ModelTypeGeocentric && model != KvUserDefined)
        return "ModelType: " + std::to_string(model) + " is not a GeoTIFF model type";
    if (want.ParmCount != 0 && want.ParmCount != kProjParmSlots)
        return "ParmCount: " + std::to_string(want.ParmCount) + " where 0 or 7 slots are used";
    return "";
}

// Builds the keys of a definition into a handle that holds none of a
// system: the codes it has, and for each part that the codes do not give
// as the definition has it, the part's own keys.  Each step normalizes
// the keys so far, as ORVOGetDefn will read them.
class KeyWriter {
public:
    KeyWriter(ORVO *keys, const ORVODefn &want) : keys_(keys), want_(want) {}

    // "" on success, else why the definition cannot be carried.
    std::string Write()
    {
        const bool projected = want_.ModelType == ModelTypeProjected;
        if (Known(want_.ModelType) && !Short(GTModelTypeGeoKey, want_.ModelType))
            return full_;

        if (Known(want_.PCSCode) || projected)
            Short(ProjectedCSTypeGeoKey, want_.PCSCode);
        ORVODefn now = Now();
        if (now.ProjectionCode != want_.ProjectionCode) {
            if (Known(now.ProjectionCode))
                return "ProjectionCode: " + std::to_string(want_.ProjectionCode) +
                       " where the projected system " + std::to_string(want_.PCSCode) +
                       " has the projection " + std::to_string(now.ProjectionCode);
            Short(ProjectionGeoKey, want_.ProjectionCode);
        } else if (projected && !Known(want_.ProjectionCode)) {
            Short(ProjectionGeoKey, KvUserDefined);
        }

        now = Now();
        const bool own_gcs = !Known(want_.GCSCode);
        if (now.GCSCode != want_.GCSCode || own_gcs)
            Short(GeographicTypeGeoKey, want_.GCSCode);

        now = Now();
        if (now.AngularUnitCode != want_.AngularUnitCode || own_gcs) {
            Short(GeogAngularUnitsGeoKey, want_.AngularUnitCode);
            if (!Known(want_.AngularUnitCode))
                Double(GeogAngularUnitSizeGeoKey, want_.AngularUnitToDegrees * M_PI / 180.0);
        }

        now = Now();
        const bool own_datum = !Known(want_.DatumCode);
        if (now.DatumCode != want_.DatumCode || own_gcs)
            Short(GeogGeodeticDatumGeoKey, want_.DatumCode);

        now = Now();
        const bool own_ellipsoid = !Known(want_.EllipsoidCode);
        if (now.EllipsoidCode != want_.EllipsoidCode || own_datum)
            Short(GeogEllipsoidGeoKey, want_.EllipsoidCode);

        now = Now();
        bool axes = false;
        if (now.SemiMajorAxis != want_.SemiMajorAxis ||
            (own_ellipsoid && want_.SemiMajorAxis != 0.0)) {
            axes = Double(GeogSemiMajorAxisGeoKey, want_.SemiMajorAxis);
        }
        now = Now();
        if (now.SemiMinorAxis != want_.SemiMinorAxis ||
            (own_ellipsoid && want_.SemiMinorAxis != 0.0)) {
            axes = Double(GeogSemiMinorAxisGeoKey, want_.SemiMinorAxis) || axes;
        }
        if (axes) // the axes are metres
            Short(GeogLinearUnitsGeoKey, 9001);

        now = Now();
        if (now.PMCode != want_.PMCode || own_gcs)
            Short(GeogPrimeMeridianGeoKey, want_.PMCode);
        now = Now();
        if (!Known(want_.PMCode) && (now.PMLongitude != want_.PMLongitude || own_gcs) &&
            want_.PMLongitude != 0.0) {
            double value = 0.0;
            if (!AngleInUnit(want_.PMLongitude, want_.AngularUnitCode, &value))
                return "PMLongitude: " + Number(want_.PMLongitude) +
                       " degrees cannot be given exactly in the angular unit " +
                       std::to_string(want_.AngularUnitCode);
            Double(GeogPrimeMeridianLongGeoKey, value);
        }

        now = Now();
        const bool own_pcs = projected && !Known(want_.PCSCode);
        if (now.LinearUnitCode != want_.LinearUnitCode || own_pcs) {
            Short(ProjLinearUnitsGeoKey, want_.LinearUnitCode);
            if (!Known(want_.LinearUnitCode))
                Double(ProjLinearUnitSizeGeoKey, want_.LinearUnitToMeters);
        }

        now = Now();
        if (Known(want_.CTMethod) &&
            (own_pcs || !Known(want_.ProjectionCode) || ProjectionDiffers(now)))
            WriteProjection();
        return full_;
    }

private:
    ORVODefn Now() const
    {
        ORVODefn defn;
        NormalizeDefinition(keys_, &defn);
        return defn;
    }

    bool Short(int key, int value)
    {
        if (ORVOKeySet(keys_, key, TYPE_SHORT, 1, value))
            return true;
        NoRoom(key);
        return false;
    }
    bool Double(int key, double value)
    {
        if (ORVOKeySet(keys_, key, TYPE_DOUBLE, 1, value))
            return true;
        NoRoom(key);
        return false;
    }
    void NoRoom(int key)
    {
        if (full_.empty())
            full_ = std::string(ORVOKeyName(key)) + ": the key directory has no room for it";
    }

    bool ProjectionDiffers(const ORVODefn &now) const
    {
        if (now.CTMethod != want_.CTMethod || now.ParmCount != want_.ParmCount)
            return true;
        for (int i = 0; i < 10; ++i)
            if (now.ParmValues[i] != want_.ParmValues[i] ||
                now.ParmKeyIds[i] != want_.ParmKeyIds[i])
                return true;
        return false;
    }

    // The transformation and one key per slot that it reads, under the
    // key id the slot records.
    void WriteProjection()
    {
        if (!Short(ProjCoordTransGeoKey, want_.CTMethod))
            return;
        ORVODefn slots;
        const int written = SlotKeys(want_.CTMethod, &slots);
        for (int slot = 0; slot < kProjParmSlots; ++slot)
            if (written >> slot & 1)
                Double(slots.ParmKeyIds[slot], want_.ParmValues[slot]);
    }

    // A key value in the unit that ORVOGetDefn turns into exactly
    // `degrees`.
    static bool AngleInUnit(double degrees, int unit, double *value)
    {
        double in_degrees = 1.0;
        if (Known(unit))
            ORVOGetUOMAngleInfo(unit, nullptr, &in_degrees);
        double guess = in_degrees != 0.0 ? degrees / in_degrees : degrees;
        for (int step = 0; step < 8; ++step) {
            const double got = ORVOAngleToDD(guess, unit);
            if (got == degrees) {
                *value = guess;
                return true;
            }
            guess = std::nextafter(guess, got < degrees ? INFINITY : -INFINITY);
        }
        return false;
    }

    ORVO *keys_;
    const ORVODefn &want_;
    std::string full_;
};

void Refuse(const std::string &why)
{
    orvoCPLError(ErrClassFailure, ErrNoNotSupported, "ORVOSetFromDefn: %s", why.c_str());
}

// Everything of ORVOSetFromDefn but the refusal's report: "" on success.
std::string SetFromDefn(ORVO *gt, const ORVODefn &want)
{
    if (std::string why = CheckRecord(want); !why.empty())
        return why;

    ORVODefn before;
    NormalizeDefinition(gt, &before);
    Handle scratch(orvo::keydir::CopyKeyDirectory(gt));
    if (scratch.gt == nullptr)
        return "out of memory";
    const CitationPlan plan = PlanCitations(gt, before, want, true);

    DeleteReplacedKeys(scratch.gt);
    if (std::string why = KeyWriter(scratch.gt, want).Write(); !why.empty())
        return why;
    ORVODefn got;
    NormalizeDefinition(scratch.gt, &got);
    if (std::string why = FirstDifference(got, want); !why.empty())
        return why;

    // Every citation of the old system goes; the new system's names take
    // their place, and the projected system's (or the geographic system's
    // for a geographic model) is written where it was absent, as
    // orvoapply --epsg always did.
    ORVO *keys = scratch.gt;
    bool ok = ReplaceStaleCitations(keys, plan);
    if (ok && want.ModelType == ModelTypeProjected && !plan.projected.new_name.empty() &&
        Citation(keys, PCSCitationGeoKey).empty())
        ok = ORVOKeySet(keys, PCSCitationGeoKey, TYPE_ASCII, 0, plan.projected.new_name.c_str());
    if (ok && want.ModelType == ModelTypeGeographic && !plan.geographic.new_name.empty() &&
        Citation(keys, GeogCitationGeoKey).empty())
        ok = ORVOKeySet(keys, GeogCitationGeoKey, TYPE_ASCII, 0, plan.geographic.new_name.c_str());
    if (!ok)
        return "the key directory has no room for the citations";

    orvo::keydir::SwapKeyDirectories(gt, keys);
    return "";
}

} // namespace
} // namespace orvo::normalize

using namespace orvo::normalize;

extern "C" ORVO_API int ORVOSetFromDefn(ORVO *gt, const ORVODefn *defn)
{
    if (gt == nullptr || defn == nullptr) {
        Refuse("no handle or no definition");
        return 0;
    }
    // Like every definition call, the end releases the tables.
    const orvo::port::CSVCallScope call;
    std::string why;
    try {
        why = SetFromDefn(gt, *defn);
    } catch (...) { // out of memory
        why = "out of memory";
    }
    if (!why.empty()) {
        Refuse(why);
        return 0;
    }
    return 1;
}

extern "C" ORVO_API int ORVOUpdateCitations(ORVO *gt, const ORVODefn *before)
{
    if (gt == nullptr || before == nullptr)
        return 0;
    const orvo::port::CSVCallScope call;
    try {
        ORVODefn after;
        NormalizeDefinition(gt, &after);
        return ReplaceStaleCitations(gt, PlanCitations(gt, *before, after, false)) ? 1 : 0;
    } catch (...) { // out of memory
        return 0;
    }
}
