// The rules of the key values: the configuration keys, the code ranges of
// the geodetic, projected and vertical keys, the keys that a user-defined
// code (32767) makes required, and the hazards that break no rule:
// codes the EPSG tables lack or deprecate, citations that name another
// system or hold a WKT in place of keys, a header of the other GeoTIFF
// version, units that contradict the coded system, a datum shift key of
// neither version, PixelIsPoint with a matrix.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "check/check_internal.h"

namespace orvo::check {
namespace {

// Makes the start of a message, the key's label and its number, with the value's name in
// parentheses. The name is left out when the library has none, gives an "Unknown-" text or merely
// repeats the number.
std::string Value(int key, int value)
{
    std::string text = KeyLabel(key) + " is " + std::to_string(value);
    const char *name = ORVOValueName(key, value);
    if (name != nullptr && std::strncmp(name, "Unknown-", 8) != 0 &&
        std::to_string(value) != name) {
        text += std::string(" (") + name + ")";
    }
    return text;
}

// The EPSG tables a coded key's value is looked up in.
enum class Table { None, Pcs, Gcs, Datum, Ellipsoid, PrimeMeridian, Length, Angle, Projection };

// `file` and `code_field` serve the search for the DEPRECATED field in Facts, `what` the wording
// of the messages in CheckCode.
struct TableInfo {
    const char *file;
    const char *code_field;
    const char *what;
};

// Length and Angle share one file and one code column; it is the library call chosen in Facts that
// tells a linear unit from an angular one. Table::None gives empty strings, and CheckCode returns
// before it would use them.
TableInfo InfoOf(Table table)
{
    switch (table) {
    case Table::Pcs: return {"pcs.csv", "COORD_REF_SYS_CODE", "projected system"};
    case Table::Gcs: return {"gcs.csv", "COORD_REF_SYS_CODE", "geographic system"};
    case Table::Datum: return {"datum.csv", "DATUM_CODE", "datum"};
    case Table::Ellipsoid: return {"ellipsoid.csv", "ELLIPSOID_CODE", "ellipsoid"};
    case Table::PrimeMeridian:
        return {"prime_meridian.csv", "PRIME_MERIDIAN_CODE", "prime meridian"};
    case Table::Length: return {"unit_of_measure.csv", "UOM_CODE", "linear unit"};
    case Table::Angle: return {"unit_of_measure.csv", "UOM_CODE", "angular unit"};
    case Table::Projection: return {"projop_wparm.csv", "COORD_OP_CODE", "projection"};
    case Table::None: break;
    }
    return {"", "", ""};
}

// What the tables know of a code: whether they have it as the kind the
// key asks for, its deprecation, and a few of its fields.
struct CodeFacts {
    bool found = false;
    bool deprecated = false;
    double factor = 0.0; // units: to metres or to degrees
    short uom = 0;       // systems: their linear or angular unit
    short gcs = 0;       // projected systems: their geographic system
    std::string name;
};

// Takes over a name the library allocated: the text is copied and the library's block released. A
// null name becomes an empty string.
std::string TakeName(char *name)
{
    std::string text = name != nullptr ? name : "";
    ORVOFreeMemory(name);
    return text;
}

// Codes the tables have are looked up once per table and code in a run
// (the tables are one version for the whole run: orvoinfo reads them as
// one batch).  A code not found is looked up again each time, so that a
// missing table is noted by every file that needs it.
const CodeFacts &Facts(Table table, int code)
{
    // A std::map leaves its elements where they are when it grows, so a reference returned earlier
    // stays valid during later lookups. CheckUnitKey depends on this when it holds two of them at
    // once.
    static std::map<std::pair<Table, int>, CodeFacts> cache;
    auto [it, added] = cache.try_emplace({table, code});
    CodeFacts &f = it->second;
    if (!added && f.found)
        return f;
    char *name = nullptr;
    // Which fields are filled depends on the table. Only the two system tables give a name and a
    // unit, only Pcs gives `gcs`, and only the unit tables give a factor. Elsewhere the fields
    // keep their zero or empty defaults, so a caller must read just those that belong to the table
    // it asked.
    switch (table) {
    case Table::Pcs: f.found = ORVOGetPCSInfo(code, &name, nullptr, &f.uom, &f.gcs) != 0; break;
    case Table::Gcs: f.found = ORVOGetGCSInfo(code, &name, nullptr, nullptr, &f.uom) != 0; break;
    case Table::Datum: f.found = ORVOGetDatumInfo(code, nullptr, nullptr) != 0; break;
    case Table::Ellipsoid:
        f.found = ORVOGetEllipsoidInfo(code, nullptr, nullptr, nullptr) != 0;
        break;
    case Table::PrimeMeridian: f.found = ORVOGetPMInfo(code, nullptr, nullptr) != 0; break;
    case Table::Length: f.found = ORVOGetUOMLengthInfo(code, nullptr, &f.factor) != 0; break;
    case Table::Angle: f.found = ORVOGetUOMAngleInfo(code, nullptr, &f.factor) != 0; break;
    case Table::Projection:
        f.found = ORVOGetProjTRFInfo(code, nullptr, nullptr, nullptr) != 0;
        break;
    case Table::None: break;
    }
    f.name = TakeName(name);
    if (f.found) {
        const TableInfo info = InfoOf(table);
        const std::string text = std::to_string(code);
        // Only the text "1" marks a code as deprecated; an empty field or any other text does not.
        f.deprecated = std::strcmp(orvoCSVGetField(orvoCSVFilename(info.file), info.code_field,
                                                   text.c_str(), CSVMatchInteger, "DEPRECATED"),
                                   "1") == 0;
    }
    return f;
}

enum class Range { Undefined, Reserved, Epsg, UserDefined, Private };

constexpr const char *kWhichCode = "the keys do not say which code is meant";
constexpr const char *kNoSystem = "the keys define no system to take the model type from";

// The tests go upwards, each relying on the one before: 0 is Undefined, 1023 Reserved, 4326 Epsg,
// 32767 UserDefined and 40000 Private. A negative number, which the `short` fields of CodeFacts
// could hold, falls under Reserved and so is not looked up as an EPSG code.
Range RangeOf(int value)
{
    if (value == 0)
        return Range::Undefined;
    if (value < 1024)
        return Range::Reserved;
    if (value < KvUserDefined)
        return Range::Epsg;
    return value == KvUserDefined ? Range::UserDefined : Range::Private;
}

// The model type the keys name, for the repair of a missing or invalid
// GTModelTypeGeoKey; 0 when they do not tell.
int ModelOfKeys(const GeoDirectory &dir)
{
    // Projected keys are tested first because a projected system carries geodetic keys as well: a
    // directory with 3072 and 2048 must give projected. Geocentric is never inferred, since its
    // keys are the same geodetic ones.
    if (dir.Has(ProjectedCSTypeGeoKey) || dir.Has(ProjectionGeoKey) ||
        dir.Has(ProjCoordTransGeoKey)) {
        return ModelTypeProjected;
    }
    if (dir.Has(GeographicTypeGeoKey) || dir.Has(GeogGeodeticDatumGeoKey) ||
        dir.Has(GeogEllipsoidGeoKey)) {
        return ModelTypeGeographic;
    }
    return 0;
}

// Presence alone counts here, whatever the key's value is and even when it cannot be read.
bool HasProjectedSystem(const GeoDirectory &dir)
{
    return dir.Has(ProjectedCSTypeGeoKey) || dir.Has(ProjectionGeoKey) ||
           dir.Has(ProjCoordTransGeoKey);
}

// Declared ahead of its definition among the citation rules, because WktCitationKey needs it here.
bool HoldsWkt(const std::string &text);

// The citation key that holds a WKT or ESRI PE string, or 0.
int WktCitationKey(const GeoDirectory &dir)
{
    // The order is a preference: if several citations hold a WKT, the projected one is taken
    // before the geodetic one, and the general one comes last.
    for (int key : {PCSCitationGeoKey, GeogCitationGeoKey, GTCitationGeoKey}) {
        if (const std::string *text = dir.Text(key); text != nullptr && HoldsWkt(*text))
            return key;
    }
    return 0;
}

// A missing and an invalid model type both go through `report` and end the check, so the tests
// further down see only a valid type. `report` offers the inferred type as the repair: an invalid
// 7 next to ProjectedCSTypeGeoKey gives GTModelTypeGeoKey=1. When nothing can be inferred, the
// finding carries the reason instead.
void CheckModelType(const GeoDirectory &dir, Findings &out)
{
    const int inferred = ModelOfKeys(dir);
    const Repair repair = inferred != 0 ? Repair::SetModelType : Repair::None;
    const auto report = [&](const char *id, const std::string &message) {
        if (inferred != 0)
            out.Error(id, message, repair, inferred);
        else
            out.Unrepairable(Level::Error, id, message, kNoSystem);
    };
    if (!dir.Has(GTModelTypeGeoKey)) {
        report("GTModelTypeGeoKey",
               "GTModelTypeGeoKey (1024) is missing, expected 1 (projected), 2 (geographic) "
               "or 3 (geocentric)");
        return;
    }
    const std::optional<int> model = dir.Short(GTModelTypeGeoKey);
    if (!model)
        return; // its type is reported
    if (*model != ModelTypeProjected && *model != ModelTypeGeographic &&
        *model != ModelTypeGeocentric && *model != KvUserDefined) {
        report("GTModelTypeGeoKey.value",
               Value(GTModelTypeGeoKey, *model) +
                   ", expected 1 (projected), 2 (geographic), 3 (geocentric) or 32767 "
                   "(user-defined)");
        return;
    }
    // HasProjectedSystem looks at the same three keys as ModelOfKeys, so `inferred` can only be
    // geographic or 0 in this branch. The repairs are tried by how much they rest on: the geodetic
    // keys first, then a WKT in a citation, and only then none.
    if (*model == ModelTypeProjected && !HasProjectedSystem(dir)) {
        const std::string message =
            "GTModelTypeGeoKey (1024) is 1 (projected) without ProjectedCRSGeoKey (3072), "
            "ProjectionGeoKey (3074) or ProjMethodGeoKey (3075), expected a projected system";
        // Geodetic keys alone make a geographic system, which is written
        // anew with its model type.
        if (inferred == ModelTypeGeographic)
            out.Error("GTModelTypeGeoKey", message, Repair::SystemFromKeys, inferred);
        else if (const int cited = WktCitationKey(dir); cited != 0)
            out.Error("GTModelTypeGeoKey", message, Repair::SystemFromCitation, cited);
        else
            out.Unrepairable(Level::Error, "GTModelTypeGeoKey", message, kNoSystem);
    }
    if ((*model == ModelTypeGeographic || *model == ModelTypeGeocentric) &&
        HasProjectedSystem(dir)) {
        const char *kind = *model == ModelTypeGeographic ? "2 (geographic)" : "3 (geocentric)";
        std::string what = "projected system keys";
        // The projected keys may be ProjectionGeoKey or ProjCoordTransGeoKey without a readable
        // 3072; then the general wording stays.
        if (const std::optional<int> pcs = dir.Short(ProjectedCSTypeGeoKey))
            what = "ProjectedCRSGeoKey (3072) " + std::to_string(*pcs);
        // The projected system keys say more than the model type: the
        // system they define is written anew as projected.
        out.Error("GTModelTypeGeoKey",
                  std::string("GTModelTypeGeoKey (1024) is ") + kind + " with " + what +
                      ", expected no projected system",
                  Repair::SystemFromKeys, ModelTypeProjected);
    }
}

// At most one finding comes out of this function, and all three kinds propose PixelIsArea. The
// matrix hazard is looked at only for a valid value 2. A key that is present but has no SHORT
// value is passed over, since there is no value to judge.
void CheckRasterType(const GeoDirectory &dir, Findings &out)
{
    if (!dir.Has(GTRasterTypeGeoKey)) {
        out.Error("GTRasterTypeGeoKey",
                  "GTRasterTypeGeoKey (1025) is missing, expected 1 (PixelIsArea) or 2 "
                  "(PixelIsPoint)",
                  Repair::RasterType, RasterPixelIsArea);
        return;
    }
    const std::optional<int> raster = dir.Short(GTRasterTypeGeoKey);
    if (!raster)
        return;
    if (*raster != RasterPixelIsArea && *raster != RasterPixelIsPoint) {
        out.Error("GTRasterTypeGeoKey.value",
                  Value(GTRasterTypeGeoKey, *raster) +
                      ", expected 1 (PixelIsArea) or 2 (PixelIsPoint)",
                  Repair::RasterType, RasterPixelIsArea);
    } else if (*raster == RasterPixelIsPoint && dir.transformation) {
        out.Warning("hazard.PixelIsPointWithMatrix",
                    "GTRasterTypeGeoKey (1025) is 2 (PixelIsPoint) with ModelTransformationTag "
                    "(34264): readers disagree on whether the matrix maps pixel corners or "
                    "centres",
                    Repair::RasterType, RasterPixelIsArea);
    }
}

// The range checks of one coded key, and for an EPSG code what the tables
// `table` say of it (table None: the range alone).
void CheckCode(const GeoDirectory &dir, int key, Table table, Findings &out)
{
    // An absent key is no fault at this point; whether it is required is decided by the Require
    // calls.
    const std::optional<int> value = dir.Short(key);
    if (!value)
        return;
    const std::string name = KeyName11(key);
    switch (RangeOf(*value)) {
    case Range::Undefined:
        out.Unrepairable(Level::Error, name,
                         KeyLabel(key) + " is 0 (undefined), expected an EPSG code (1024..32766), "
                                         "32767 (user-defined) or a private code (32768..65535)",
                         kWhichCode);
        return;
    case Range::Reserved:
        out.Unrepairable(Level::Error, name + ".reserved",
                         KeyLabel(key) + " is " + std::to_string(*value) +
                             ", in the reserved range 1..1023; expected an EPSG code "
                             "(1024..32766), 32767 (user-defined) or a private code "
                             "(32768..65535)",
                         kWhichCode);
        return;
    case Range::Epsg: break;
    // Codes of these two ranges are not EPSG's, so no table is asked about them. What a
    // user-defined code demands of the other keys is checked by Require.
    case Range::UserDefined:
    case Range::Private: return;
    }
    if (table == Table::None)
        return;
    const CodeFacts &facts = Facts(table, *value);
    const TableInfo info = InfoOf(table);
    // A code the table has ends the check here, with a warning if it is deprecated. Everything
    // below deals with codes the asked table does not give.
    if (facts.found) {
        if (facts.deprecated) {
            out.Unrepairable(Level::Warning, "hazard.DeprecatedCode",
                             KeyLabel(key) + " is " + std::to_string(*value) +
                                 (facts.name.empty() ? "" : " (" + facts.name + ")") + ", a " +
                                 info.what + " the EPSG tables mark as deprecated",
                             "the EPSG tables do not say which code replaces it");
        }
        return;
    }
    // A system key that names a system of the other kind is plainly wrong;
    // UTM and State Plane codes the library knows without the tables work.
    if (table == Table::Gcs && Facts(Table::Pcs, *value).found) {
        // The code was missing from the geographic systems but is a projected one. For example,
        // 32633 (WGS 84 / UTM zone 33N) in GeographicTypeGeoKey gets this error instead of the
        // milder unknown-code warning.
        out.Unrepairable(Level::Error, name,
                         KeyLabel(key) + " is " + std::to_string(*value) +
                             ", a projected system (" + Facts(Table::Pcs, *value).name +
                             "), expected a geodetic system",
                         kWhichCode);
        return;
    }
    if (table == Table::Pcs) {
        // The opposite mix-up, such as 4326 in ProjectedCSTypeGeoKey. It is tested before the
        // library's own UTM and State Plane codes, so that a known geographic system is always
        // named as such.
        if (Facts(Table::Gcs, *value).found) {
            out.Unrepairable(Level::Error, name,
                             KeyLabel(key) + " is " + std::to_string(*value) +
                                 ", a geographic system (" + Facts(Table::Gcs, *value).name +
                                 "), expected a projected system",
                             kWhichCode);
            return;
        }
        int datum = 0, zone = 0;
        // A result other than KvUserDefined means that the library can tell the system from the
        // number alone, so the code is not reported as unknown. Datum and zone are only there to
        // receive the output.
        if (ORVOPCSToMapSys(*value, &datum, &zone) != KvUserDefined)
            return;
    }
    int zone = 0;
    // The same exemption for projection codes, which have their own conversion function.
    if (table == Table::Projection && ORVOProjToMapSys(*value, &zone) != KvUserDefined)
        return;
    // `found` does not tell a code the table lacks from a table that could not be read, so both
    // can end here. It is a warning because the code itself lies in a permitted range.
    out.Unrepairable(Level::Warning, "hazard.UnknownCode",
                     KeyLabel(key) + " is " + std::to_string(*value) +
                         ", in the EPSG range but not a " + info.what + " of the EPSG tables",
                     "the EPSG tables do not define the code, so its system cannot be written "
                     "out");
}

// A key that a user-defined value makes required.  `why` says why nothing
// can supply it; "" when the keys' own definition does (a citation made of
// its names, the metre that a missing linear unit is read as), so that
// writing the system anew mends it.
void Require(const GeoDirectory &dir, int key, bool present, const std::string &what,
             const char *why, Findings &out)
{
    // Comparing the optional with a number is false when the key is absent or has no SHORT value,
    // so only a key that really holds 32767 can demand others. `present` is worked out by the
    // caller, which lets one requirement accept alternatives.
    if (dir.Short(key) != KvUserDefined || present)
        return;
    const std::string message = KeyLabel(key) + " is 32767 (user-defined) without " + what;
    if (*why == '\0')
        out.Error(KeyName11(key), message, Repair::SystemFromKeys);
    else
        out.Unrepairable(Level::Error, KeyName11(key), message, why);
}

// Must stay an empty string: Require looks at the first character to choose between the repair and
// the reason.
constexpr const char *kSupplied = "";
constexpr const char *kNoDatum = "the keys do not say which datum is meant";
constexpr const char *kNoValue = "the keys do not give the value, and no default is certain";

// The general GTCitationGeoKey can stand in for the more specific citation. Only presence is asked
// for, so a citation with an empty text satisfies the rule.
bool HasCitation(const GeoDirectory &dir, int key)
{
    return dir.Has(key) || dir.Has(GTCitationGeoKey);
}

// First the value of each coded key is checked, then what the user-defined ones require. One key
// can lead to several findings: GeographicTypeGeoKey 32767 with no other geodetic key and no
// citation gives two, one for the datum and one for the citation.
void CheckGeodetic(const GeoDirectory &dir, Findings &out)
{
    const bool geocentric = dir.Short(GTModelTypeGeoKey) == ModelTypeGeocentric;
    // The tables hold geographic systems only: a geocentric code is
    // checked for its range alone.
    CheckCode(dir, GeographicTypeGeoKey, geocentric ? Table::None : Table::Gcs, out);
    CheckCode(dir, GeogGeodeticDatumGeoKey, Table::Datum, out);
    CheckCode(dir, GeogPrimeMeridianGeoKey, Table::PrimeMeridian, out);
    CheckCode(dir, GeogLinearUnitsGeoKey, Table::Length, out);
    CheckCode(dir, GeogAngularUnitsGeoKey, Table::Angle, out);
    CheckCode(dir, GeogEllipsoidGeoKey, Table::Ellipsoid, out);
    CheckCode(dir, GeogAzimuthUnitsGeoKey, Table::Angle, out);

    // These three keys together replace a datum key; two of them are not enough.
    const bool parts = dir.Has(GeogEllipsoidGeoKey) && dir.Has(GeogPrimeMeridianGeoKey) &&
                       dir.Has(GeogAngularUnitsGeoKey);
    Require(dir, GeographicTypeGeoKey, dir.Has(GeogGeodeticDatumGeoKey) || parts,
            "GeodeticDatumGeoKey (2050), or EllipsoidGeoKey (2056), PrimeMeridianGeoKey "
            "(2051) and GeogAngularUnitsGeoKey (2054)",
            kNoDatum, out);
    Require(dir, GeographicTypeGeoKey, HasCitation(dir, GeogCitationGeoKey),
            "a citation (GeodeticCitationGeoKey (2049) or GTCitationGeoKey (1026))", kSupplied,
            out);
    // The requirements form a chain: a user-defined system needs a datum or its parts, a
    // user-defined datum an ellipsoid, and a user-defined ellipsoid its semi-major axis with
    // either the semi-minor axis or the inverse flattening. Each link is tested on its own, so a
    // coded value at one level ends the chain there.
    Require(dir, GeogGeodeticDatumGeoKey, dir.Has(GeogEllipsoidGeoKey), "EllipsoidGeoKey (2056)",
            "the keys do not say which ellipsoid is meant", out);
    Require(dir, GeogPrimeMeridianGeoKey, dir.Has(GeogPrimeMeridianLongGeoKey),
            "PrimeMeridianLongitudeGeoKey (2061)", kNoValue, out);
    Require(dir, GeogEllipsoidGeoKey,
            dir.Has(GeogSemiMajorAxisGeoKey) &&
                (dir.Has(GeogSemiMinorAxisGeoKey) || dir.Has(GeogInvFlatteningGeoKey)),
            "EllipsoidSemiMajorAxisGeoKey (2057) and EllipsoidSemiMinorAxisGeoKey (2058) or "
            "EllipsoidInvFlatteningGeoKey (2059)",
            kNoValue, out);
    Require(dir, GeogLinearUnitsGeoKey, dir.Has(GeogLinearUnitSizeGeoKey),
            "GeogLinearUnitSizeGeoKey (2053)", kNoValue, out);
    Require(dir, GeogAngularUnitsGeoKey, dir.Has(GeogAngularUnitSizeGeoKey),
            "GeogAngularUnitSizeGeoKey (2055)", kNoValue, out);
}

void CheckProjected(const GeoDirectory &dir, Findings &out)
{
    CheckCode(dir, ProjectedCSTypeGeoKey, Table::Pcs, out);
    CheckCode(dir, ProjectionGeoKey, Table::Projection, out);
    CheckCode(dir, ProjLinearUnitsGeoKey, Table::Length, out);
    // CheckCode does not suit this key, because its regular values 1..28 lie in the range that
    // RangeOf calls reserved. Here 0 and 29 are reported, while 32767 and a private 40000 pass,
    // since the second condition limits the finding to values below 32767.
    if (const std::optional<int> method = dir.Short(ProjCoordTransGeoKey)) {
        if ((*method < CT_TransverseMercator || *method > CT_CylindricalEqualArea) &&
            *method < KvUserDefined) {
            out.Unrepairable(Level::Error, "ProjMethodGeoKey",
                             Value(ProjCoordTransGeoKey, *method) +
                                 ", expected a coordinate transformation code (1..28), 32767 "
                                 "(user-defined) or a private code",
                             "the keys do not say which method is meant");
        }
    }
    const bool geodetic = dir.Has(GeographicTypeGeoKey) || dir.Has(GeogGeodeticDatumGeoKey) ||
                          dir.Has(GeogEllipsoidGeoKey);
    const std::optional<int> projection = dir.Short(ProjectionGeoKey);
    // A coded projection is enough by itself, but a user-defined one says nothing without a
    // method. If 3072 and 3074 are both 32767 and 3075 is absent, the projection gives two
    // findings: one from the rule of 3072 and one from that of 3074.
    const bool has_projection =
        (projection && *projection != KvUserDefined) || dir.Has(ProjCoordTransGeoKey);
    Require(dir, ProjectedCSTypeGeoKey, geodetic,
            "a geodetic system (GeodeticCRSGeoKey (2048), GeodeticDatumGeoKey (2050) or "
            "EllipsoidGeoKey (2056))",
            kNoDatum, out);
    Require(dir, ProjectedCSTypeGeoKey, has_projection,
            "a projection (ProjectionGeoKey (3074), or ProjMethodGeoKey (3075) with its "
            "parameters)",
            "the keys do not say which projection is meant", out);
    Require(dir, ProjectedCSTypeGeoKey, dir.Has(ProjLinearUnitsGeoKey),
            "ProjLinearUnitsGeoKey (3076)", kSupplied, out);
    Require(dir, ProjectedCSTypeGeoKey, HasCitation(dir, PCSCitationGeoKey),
            "a citation (ProjectedCitationGeoKey (3073) or GTCitationGeoKey (1026))", kSupplied,
            out);
    Require(dir, ProjectionGeoKey, dir.Has(ProjCoordTransGeoKey), "ProjMethodGeoKey (3075)",
            "the keys do not say which method is meant", out);
    Require(dir, ProjLinearUnitsGeoKey, dir.Has(ProjLinearUnitSizeGeoKey),
            "ProjLinearUnitSizeGeoKey (3077)", kNoValue, out);
}

void CheckVertical(const GeoDirectory &dir, Findings &out)
{
    // The EPSG tables here hold no vertical systems or datums.
    CheckCode(dir, VerticalCSTypeGeoKey, Table::None, out);
    CheckCode(dir, VerticalDatumGeoKey, Table::None, out);
    CheckCode(dir, VerticalUnitsGeoKey, Table::Length, out);
    // Both keys are needed, and one finding covers the lack of either or of both.
    Require(dir, VerticalCSTypeGeoKey, dir.Has(VerticalDatumGeoKey) && dir.Has(VerticalUnitsGeoKey),
            "VerticalDatumGeoKey (4098) and VerticalUnitsGeoKey (4099)",
            "the keys do not say which vertical datum or unit is meant", out);
    Require(dir, VerticalCSTypeGeoKey, HasCitation(dir, VerticalCitationGeoKey),
            "a citation (VerticalCitationGeoKey (4097) or GTCitationGeoKey (1026))",
            "the vertical system has no name to cite: the EPSG tables here hold no vertical "
            "datums",
            out);
}

// ---------------------------------------------------------------------
// Citations.

bool HoldsWkt(const std::string &text)
{
    // The opening bracket is part of the marks, so a citation that merely mentions the word PROJCS
    // is not taken for a WKT. The marks are searched for anywhere in the text, as other words may
    // come before them, and with exact case.
    static const char *const kMarks[] = {"PROJCS[",   "GEOGCS[",  "GEOCCS[",       "PROJCRS[",
                                         "GEOGCRS[",  "GEODCRS[", "COMPD_CS[",     "COMPOUNDCRS[",
                                         "BOUNDCRS[", "VERT_CS[", "ESRI PE String"};
    for (const char *mark : kMarks) {
        if (text.find(mark) != std::string::npos)
            return true;
    }
    return false;
}

// The system an EPSG table names `text` (ignoring case), or 0.
int CodeNamed(const char *table, const std::string &text)
{
    // The code is read from the record's first column, so the table must have its code there and a
    // COORD_REF_SYS_NAME column; the callers pass pcs.csv and gcs.csv. No match and a first column
    // that is not a number both give 0.
    char **record = orvoCSVScanFileByName(orvoCSVFilename(table), "COORD_REF_SYS_NAME",
                                          text.c_str(), CSVMatchCaseless);
    return record != nullptr && record[0] != nullptr ? std::atoi(record[0]) : 0;
}

// The name a citation gives: the whole text, or what follows a "PCS
// Name = " or "GCS Name = " part up to its '|'.
std::string CitedName(const std::string &text, const char *part)
{
    // From "PCS Name = A|GCS Name = B" the part "PCS Name = " gives "A", and "GCS Name = " gives
    // "B", which runs to the end because no '|' follows. A text without the part is returned
    // whole, so a plain name works too.
    const size_t at = text.find(part);
    if (at == std::string::npos)
        return text;
    const size_t start = at + std::strlen(part);
    const size_t end = text.find('|', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

struct KeySystems {
    int pcs = 0, gcs = 0; // EPSG codes the tables know, or 0
    std::string pcs_name, gcs_name;
};

// Collects the systems that the citation and unit rules compare against. A code that is
// user-defined, private or unknown to the tables leaves its number 0 and its name empty, which
// those rules take as nothing to compare with.
KeySystems SystemsOfKeys(const GeoDirectory &dir)
{
    KeySystems s;
    const std::optional<int> pcs = dir.Short(ProjectedCSTypeGeoKey);
    if (pcs && RangeOf(*pcs) == Range::Epsg && Facts(Table::Pcs, *pcs).found) {
        s.pcs = *pcs;
        s.pcs_name = Facts(Table::Pcs, *pcs).name;
        // The projected system brings its geographic system along from the table: 32633 alone also
        // gives 4326.
        const int gcs = Facts(Table::Pcs, *pcs).gcs;
        if (RangeOf(gcs) == Range::Epsg && Facts(Table::Gcs, gcs).found) {
            s.gcs = gcs;
            s.gcs_name = Facts(Table::Gcs, gcs).name;
        }
    }
    // Comes second so that a known code in the file's own GeographicTypeGeoKey replaces the one
    // derived from the projected system. An absent or unknown code leaves the derived one in
    // place.
    const std::optional<int> gcs = dir.Short(GeographicTypeGeoKey);
    if (gcs && RangeOf(*gcs) == Range::Epsg && Facts(Table::Gcs, *gcs).found) {
        s.gcs = *gcs;
        s.gcs_name = Facts(Table::Gcs, *gcs).name;
    }
    return s;
}

bool SameName(const std::string &a, const std::string &b)
{
    // Two empty names do not count as the same, since an empty name here means that none is known.
    return !a.empty() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Warns only if the cited name belongs to another system of the tables. Free text that matches no
// system name, such as a description of the image, passes without a finding, as it contradicts
// nothing.
void CheckCitation(const GeoDirectory &dir, int key, const KeySystems &systems, Findings &out)
{
    const std::string *text = dir.Text(key);
    if (text == nullptr || text->empty() || HoldsWkt(*text))
        return;
    const bool projected = systems.pcs != 0;
    // A projected file's GTCitationGeoKey and ProjectedCitationGeoKey name
    // the projected system, GeodeticCitationGeoKey its geodetic system.
    const bool cites_pcs = projected && key != GeogCitationGeoKey;
    // Without a known projected system all three citations are compared with the geographic one.
    // If that is unknown too, `own` is empty and there is nothing to contradict.
    const std::string own = cites_pcs ? systems.pcs_name : systems.gcs_name;
    if (own.empty())
        return;
    const std::string cited = CitedName(*text, cites_pcs ? "PCS Name = " : "GCS Name = ");
    // A projected file may cite just its geographic system, so that name is accepted for every
    // citation key.
    if (SameName(cited, own) || SameName(cited, systems.gcs_name))
        return;
    int other = CodeNamed("pcs.csv", cited);
    const char *kind = "projected system";
    // The name is looked for among the projected systems first, and among the geographic ones only
    // if that fails; `kind` follows, so that the message names the right sort of system.
    if (other == 0) {
        other = CodeNamed("gcs.csv", cited);
        kind = "geographic system";
    }
    if (other == 0 || other == (cites_pcs ? systems.pcs : systems.gcs))
        return;
    // Built by hand because Findings::Warning has no parameter for `text`, the name that the
    // repair writes in place of the citation.
    Finding f;
    f.level = Level::Warning;
    f.id = "hazard.CitationNamesOtherSystem";
    f.message =
        KeyLabel(key) + " is \"" + *text + "\", the " + kind + " EPSG:" + std::to_string(other) +
        ", but the keys name EPSG:" + std::to_string(cites_pcs ? systems.pcs : systems.gcs) + " (" +
        own + ")";
    f.repair = Repair::FixCitations;
    f.value = key;
    f.text = own;
    out.Add(std::move(f));
}

// Tells whether readers can get the system from the keys without the citations. `coded` rejects an
// absent or user-defined value. For example, model type 1 with 3072 set to 32767 and no 3075 gives
// false, so a WKT in a citation is then the only definition.
bool HasDefiningKeys(const GeoDirectory &dir)
{
    const auto coded = [&](int key) {
        const std::optional<int> v = dir.Short(key);
        return v && *v != KvUserDefined;
    };
    // For a projected file geodetic keys do not count, as they give only the base system. A
    // projected key is enough to take this branch, whatever the model type says.
    if (dir.Short(GTModelTypeGeoKey) == ModelTypeProjected || HasProjectedSystem(dir))
        return coded(ProjectedCSTypeGeoKey) || dir.Has(ProjCoordTransGeoKey);
    return coded(GeographicTypeGeoKey) || dir.Has(GeogGeodeticDatumGeoKey) ||
           dir.Has(GeogEllipsoidGeoKey);
}

void CheckCitations(const GeoDirectory &dir, Findings &out)
{
    static const int kCitations[] = {GTCitationGeoKey, GeogCitationGeoKey, PCSCitationGeoKey};
    const KeySystems systems = SystemsOfKeys(dir);
    const bool defined = HasDefiningKeys(dir);
    for (int key : kCitations) {
        const std::string *text = dir.Text(key);
        if (text == nullptr)
            continue;
        // A WKT is never compared as a name. If the keys define the system, it is passed over
        // silently; if not, it becomes the source of the repair.
        if (HoldsWkt(*text)) {
            if (!defined) {
                out.Warning("hazard.WktInCitation",
                            KeyLabel(key) + " holds a WKT or ESRI PE string and no keys define the "
                                            "system: readers that take only the keys find none",
                            Repair::SystemFromCitation, key);
            }
            continue;
        }
        CheckCitation(dir, key, systems, out);
    }
}

// ---------------------------------------------------------------------
// Version, units, datum shift.

void CheckVersion(const GeoDirectory &dir, Findings &out)
{
    // The two version hazards exclude each other, because one needs minor revision 0 and the other
    // 1; any other revision gets neither. The last argument is the minor revision to change to, so
    // 1 becomes "--key-version 1.1" and 0 becomes "--key-version 1.0".
    const int minor = dir.MinorRevision();
    if (minor == 0 && dir.Has(ProjRectifiedGridAngleGeoKey)) {
        out.Warning("hazard.KeyVersion",
                    "the header says GeoTIFF 1.0 (MinorRevision 0) but "
                    "ProjRectifiedGridAngleGeoKey (3096) is defined by GeoTIFF 1.1 only",
                    Repair::KeyVersion, 1);
    }
    const std::optional<int> vertical = dir.Short(VerticalCSTypeGeoKey);
    if (minor == 1 && vertical && *vertical >= 5001 && *vertical <= 5033) {
        out.Warning("hazard.KeyVersion",
                    "the header says GeoTIFF 1.1 (MinorRevision 1) but " +
                        Value(VerticalCSTypeGeoKey, *vertical) +
                        ", one of GeoTIFF 1.0's ellipsoid height codes (5001..5033), which "
                        "1.1 does not define",
                    Repair::KeyVersion, 0);
    }
}

// The tolerance is relative to `b`, which absorbs rounding but keeps close units apart: the US
// survey foot (0.3048006096 m) and the international foot (0.3048 m) differ by about 2e-6 of their
// size, far more than 1e-12. If `b` is 0, only an exact 0 matches.
bool SameFactor(double a, double b) { return std::fabs(a - b) <= 1e-12 * std::fabs(b); }

// The unit key of a coded system against the unit its code gives: system
// is the code (0: none the tables know) in system_table, and the key's
// unit is looked up in unit_table.
void CheckUnitKey(const GeoDirectory &dir, int key, Table unit_table, Table system_table,
                  int system, const std::string &system_name, int drop, Findings &out)
{
    const std::optional<int> unit = dir.Short(key);
    if (system == 0 || !unit || RangeOf(*unit) != Range::Epsg)
        return;
    const int own = Facts(system_table, system).uom;
    const CodeFacts &given = Facts(unit_table, *unit);
    const CodeFacts &expected = Facts(unit_table, own);
    // Factors are compared and not codes, so two codes of equal size are no contradiction. A
    // system in metres (9001) with the key set to the foot (9002) compares 0.3048 with 1 and gives
    // the warning. If either unit is not found, nothing is reported, as a default factor of 0
    // would look like a difference.
    if (given.found && expected.found && !SameFactor(given.factor, expected.factor)) {
        out.Warning("hazard.UnitsContradictSystem",
                    Value(key, *unit) + " but EPSG:" + std::to_string(system) + " (" + system_name +
                        ") is in unit " + std::to_string(own) +
                        ": readers that follow the code and those that follow the key "
                        "disagree",
                    Repair::SystemInKeyUnits, drop);
    }
}

void CheckUnits(const GeoDirectory &dir, const KeySystems &systems, Findings &out)
{
    CheckUnitKey(dir, ProjLinearUnitsGeoKey, Table::Length, Table::Pcs, systems.pcs,
                 systems.pcs_name, kDropProjected, out);
    // A projected code implies its geographic system and so that system's angular unit. Writing
    // the geographic system in another unit therefore means giving up both codes, 2 | 1 = 3;
    // without a projected code it is 2 alone.
    CheckUnitKey(dir, GeogAngularUnitsGeoKey, Table::Angle, Table::Gcs, systems.gcs,
                 systems.gcs_name, kDropGeodetic | (systems.pcs != 0 ? kDropProjected : 0), out);
}

} // namespace

void CheckKeys(const GeoDirectory &dir, Findings &out)
{
    // Without a complete header there are no keys at all, and the rules below would report the
    // model and raster type as missing from a directory that does not exist.
    if (!dir.directory || dir.directory->size() < 4)
        return;
    // The groups only read `dir` and add to `out`, so none depends on another having run; their
    // order just sets the order of the findings.
    CheckModelType(dir, out);
    CheckRasterType(dir, out);
    CheckGeodetic(dir, out);
    CheckProjected(dir, out);
    CheckVertical(dir, out);
    CheckCitations(dir, out);
    CheckVersion(dir, out);
    CheckUnits(dir, SystemsOfKeys(dir), out);
    if (dir.Has(2062)) {
        // Given neither a repair nor a reason, so RepairCommand returns an empty text for it.
        out.Warning("hazard.GeogTOWGS84GeoKey",
                    "GeogTOWGS84GeoKey (2062) is defined by neither GeoTIFF 1.0 nor 1.1 (a "
                    "private extension): readers that do not know it leave out the datum shift");
    }
}

} // namespace orvo::check
