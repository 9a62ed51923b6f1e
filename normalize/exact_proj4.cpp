// The exact PROJ.4 string of a handle's keys: every number in full, every
// parameter in degrees and metres, the EPSG method's own PROJ options, the
// axis directions, the prime meridian and the datum shift of the file.
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "normalize/definition.h"
#include "normalize/epsg_projection.h"
#include "normalize/key_reads.h"
#include "port/csv.h"

namespace orvo::normalize {
namespace {

// GeogTOWGS84GeoKey: three or seven datum shift parameters to WGS 84.
constexpr int kGeogTOWGS84GeoKey = 2062;

// Methods that have no EPSG code of their own: the GeoTIFF transformations
// that only keys describe, numbered by their CT code below zero.
constexpr int PseudoMethod(int ct) { return -ct; }

// The parameters of one projection by EPSG parameter code, in degrees,
// metres and unity.
class Parms {
public:
    void Set(int code, double value)
    {
        if (code == 0)
            return;
        for (int i = 0; i < count_; ++i)
            if (codes_[i] == code) {
                values_[i] = value;
                return;
            }
        if (count_ < kMax) {
            codes_[count_] = code;
            values_[count_++] = value;
        }
    }
    // The first of the codes that is set, or the fallback.
    double Get(std::initializer_list<int> codes, double fallback = 0.0) const
    {
        for (int code : codes)
            for (int i = 0; i < count_; ++i)
                if (codes_[i] == code)
                    return values_[i];
        return fallback;
    }

private:
    static constexpr int kMax = 16;
    int codes_[kMax] = {};
    double values_[kMax] = {};
    int count_ = 0;
};

// The EPSG method that stands for a GeoTIFF transformation given by keys,
// and the EPSG parameter code of each of its seven slots (the slot layout
// of the projection parameter keys).
struct CTForm {
    int ct;
    int method;
    int codes[kProjParmSlots];
};

constexpr CTForm kCTForms[] = {
    {CT_TransverseMercator, 9807, {8801, 8802, 0, 0, 8805, 8806, 8807}},
    {CT_ObliqueMercator, 9815, {8811, 8812, 8813, 8814, 8815, 8816, 8817}},
    {CT_ObliqueMercator_Laborde, 9813, {8811, 8812, 8813, 0, 8815, 8806, 8807}},
    {CT_ObliqueMercator_Rosenmund, 9814, {8811, 8812, 0, 0, 0, 8816, 8817}},
    {CT_Mercator, 9804, {8801, 8802, 0, 0, 8805, 8806, 8807}},
    {CT_LambertConfConic_2SP, 9802, {8821, 8822, 8823, 8824, 0, 8826, 8827}},
    {CT_LambertConfConic_1SP, 9801, {8801, 8802, 0, 0, 8805, 8806, 8807}},
    {CT_LambertAzimEqualArea, 9820, {8801, 8802, 0, 0, 0, 8806, 8807}},
    {CT_AlbersEqualArea, 9822, {8823, 8824, 8821, 8822, 0, 8826, 8827}},
    {CT_AzimuthalEquidistant, 9832, {8801, 8802, 0, 0, 0, 8806, 8807}},
    {CT_EquidistantConic, PseudoMethod(13), {8823, 8824, 8821, 8822, 0, 8806, 8807}},
    {CT_Stereographic, PseudoMethod(14), {8801, 8802, 0, 0, 8805, 8806, 8807}},
    {CT_PolarStereographic, PseudoMethod(15), {8801, 8802, 0, 0, 8805, 8806, 8807}},
    {CT_ObliqueStereographic, 9809, {8801, 8802, 0, 0, 8805, 8806, 8807}},
    {CT_Equirectangular, 1028, {8823, 8802, 0, 0, 0, 8806, 8807}},
    {CT_CassiniSoldner, 9806, {8801, 8802, 0, 0, 0, 8806, 8807}},
    {CT_Gnomonic, PseudoMethod(19), {8801, 8802, 0, 0, 0, 8806, 8807}},
    {CT_MillerCylindrical, PseudoMethod(20), {8801, 8802, 0, 0, 0, 8806, 8807}},
    {CT_Orthographic, PseudoMethod(21), {8801, 8802, 0, 0, 0, 8806, 8807}},
    {CT_Polyconic, 9818, {8801, 8802, 0, 0, 0, 8806, 8807}},
    {CT_Robinson, PseudoMethod(23), {0, 8802, 0, 0, 0, 8806, 8807}},
    {CT_Sinusoidal, PseudoMethod(24), {0, 8802, 0, 0, 0, 8806, 8807}},
    {CT_VanDerGrinten, PseudoMethod(25), {0, 8802, 0, 0, 0, 8806, 8807}},
    {CT_NewZealandMapGrid, 9811, {8801, 8802, 0, 0, 0, 8806, 8807}},
    {CT_TransvMercator_SouthOrientated, 9808, {8801, 8802, 0, 0, 8805, 8806, 8807}},
    {CT_CylindricalEqualArea, 9835, {8823, 8802, 0, 0, 0, 8806, 8807}},
};

const CTForm *FindCTForm(int ct)
{
    for (const CTForm &form : kCTForms)
        if (form.ct == ct)
            return &form;
    return nullptr;
}

// The text of a number with the fewest digits that read back to the same
// double, in fixed notation (PROJ reads any form, people read this one).
void AppendNumber(std::string &out, double value)
{
    if (value == 0.0)
        value = 0.0; // no "-0"
    if (!std::isfinite(value)) {
        out += std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf";
        return;
    }
    // Up to 309 integer digits, or about 325 fraction digits for the
    // smallest values: under 330 characters in all.
    char buf[400];
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    out.append(buf, result.ptr);
}

class Writer {
public:
    explicit Writer(std::string &out) : out_(out) {}
    Writer &Raw(std::string_view option)
    {
        if (!out_.empty())
            out_ += ' ';
        out_ += option;
        return *this;
    }
    Writer &Num(std::string_view name, double value)
    {
        Raw(name);
        out_ += '=';
        AppendNumber(out_, value);
        return *this;
    }

private:
    std::string &out_;
};

// -------------------------------------------------------------- the axes

enum class Dir { Unknown, East, West, North, South };

struct AxisText {
    Dir dir = Dir::Unknown;
    char along = 0;      // 'N' or 'S' for "North along 90°E" forms
    double meridian = 0; // degrees east of the meridian they follow
};

AxisText ParseAxis(std::string_view text)
{
    AxisText axis;
    auto starts = [&](std::string_view head) {
        return text.size() >= head.size() &&
               strncasecmp(text.data(), head.data(), head.size()) == 0;
    };
    if (starts("North along ") || starts("South along ")) {
        axis.along = starts("North") ? 'N' : 'S';
        std::string_view rest = text.substr(12);
        double degrees = 0.0;
        const auto result = std::from_chars(rest.data(), rest.data() + rest.size(), degrees);
        if (result.ec != std::errc())
            return axis;
        const bool west = rest.find('W') != std::string_view::npos;
        axis.meridian = west ? -degrees : degrees;
        return axis;
    }
    if (text == "east")
        axis.dir = Dir::East;
    else if (text == "west")
        axis.dir = Dir::West;
    else if (text == "north")
        axis.dir = Dir::North;
    else if (text == "south")
        axis.dir = Dir::South;
    return axis;
}

bool SameMeridian(double a, double b) { return std::fabs(std::remainder(a - b, 360.0)) < 1e-9; }

// Axes along meridians (polar systems): near the south pole the easting
// axis runs north along the meridian 90° east of the northing axis', near
// the north pole south along the one 90° west of it.
void ResolveAlongMeridian(AxisText &first, AxisText &second)
{
    if (!first.along || first.along != second.along)
        return;
    const double turn = first.along == 'N' ? 90.0 : -90.0;
    if (SameMeridian(first.meridian, second.meridian + turn)) {
        first.dir = Dir::East;
        second.dir = Dir::North;
    } else if (SameMeridian(second.meridian, first.meridian + turn)) {
        first.dir = Dir::North;
        second.dir = Dir::East;
    }
}

char Letter(Dir d)
{
    switch (d) {
    case Dir::East: return 'e';
    case Dir::West: return 'w';
    case Dir::North: return 'n';
    case Dir::South: return 's';
    default: return '?';
    }
}

// The +axis value of a projected system's two axes, empty for east, north.
// A northing, easting system is written easting first, as GeoTIFF model
// coordinates and PROJ.4 strings have it; axes that point west or south
// keep their direction and their order.
std::string AxisOption(AxisText first, AxisText second)
{
    ResolveAlongMeridian(first, second);
    if (first.dir == Dir::Unknown || second.dir == Dir::Unknown)
        return "";
    if (first.dir == Dir::North && second.dir == Dir::East)
        std::swap(first, second);
    if (first.dir == Dir::East && second.dir == Dir::North)
        return "";
    return std::string{Letter(first.dir), Letter(second.dir), 'u'};
}

// What a method's own formulas give when no system states its axes.
std::string MethodAxes(int method)
{
    switch (method) {
    case 9808:
    case 9828: return "wsu"; // south orientated
    case 9826: return "wnu"; // west orientated
    case 9819:
    case 1042: return "swu"; // Krovak: southing, westing
    default: return "";
    }
}

// ------------------------------------------------------ the projection

struct Projection {
    int method = 0; // EPSG method, or PseudoMethod(ct)
    Parms parms;
};

// Degrees, metres and unity of a slot value that came from a key.
double SlotFromKey(const ORVODefn &defn, int slot, double value)
{
    if (slot <= 3)
        return ORVOAngleToDD(value, defn.AngularUnitCode);
    if (slot >= 5)
        return value * defn.LinearUnitToMeters;
    return value;
}

// The projection from the EPSG row when there is one and the file's keys
// name the same transformation (or none), with the slots that keys gave
// replacing the row's values; otherwise from the record's slots under the
// transformation's own method.
bool ChooseProjection(const ORVODefn &defn, int from_keys, const EPSGProjection *row,
                      Projection *out)
{
    const CTForm *form = FindCTForm(defn.CTMethod);
    const bool same_ct =
        row && (defn.CTMethod == KvUserDefined || defn.CTMethod == EPSGMethodToCT(row->method));
    if (!same_ct && !form)
        return false;
    if (same_ct) {
        out->method = row->method;
        for (int n = 0; n < EPSGProjection::kMaxParms; ++n) {
            double value = 0.0;
            if (row->Value(row->parm_code[n], &value))
                out->parms.Set(row->parm_code[n], value);
        }
    } else {
        out->method = form->method;
    }
    if (!form)
        return true;
    for (int slot = 0; slot < kProjParmSlots; ++slot) {
        const bool from_key = from_keys >> slot & 1;
        if (form->codes[slot] == 0 || (same_ct && !from_key))
            continue;
        const double value =
            from_key ? SlotFromKey(defn, slot, defn.ParmValues[slot]) : defn.ParmValues[slot];
        out->parms.Set(form->codes[slot], value);
        if (same_ct)
            out->parms.Set(MethodParmCode(out->method, slot), value);
    }
    return true;
}

// The ellipsoid of the string, in metres.
struct Ellipsoid {
    double a = 0.0, b = 0.0;
};

double PolePole(double latitude) { return latitude >= 0.0 ? 90.0 : -90.0; }

// The radius at the standard parallel of a polar stereographic projection
// with unit scale there, which PROJ places at the pole's distance.
double PolarRadius(const Ellipsoid &e, double latitude)
{
    const double phi = latitude * M_PI / 180.0;
    const double es = e.a > 0.0 ? 1.0 - (e.b * e.b) / (e.a * e.a) : 0.0;
    const double s = std::sin(phi);
    return e.a * std::cos(phi) / std::sqrt(1.0 - es * s * s);
}

// Writes the +proj part of the method; false when PROJ.4 has no form for
// it (the string then carries no projection).
bool AppendMethod(Writer &w, const Projection &p, const Ellipsoid &e)
{
    const Parms &v = p.parms;
    const double fe = v.Get({8806, 8826, 8816});
    const double fn = v.Get({8807, 8827, 8817});
    auto origin = [&](const char *lat, const char *lon) {
        w.Num(lat, v.Get({8801})).Num(lon, v.Get({8802}));
    };
    auto false_origin = [&](double x, double y) { w.Num("+x_0", x).Num("+y_0", y); };
    // South and west orientated formulas subtract the projected offsets
    // from the false origin; PROJ negates after adding +x_0 and +y_0.
    auto negated = [](double x) { return 0.0 - x; };

    switch (p.method) {
    case 9807:
    case 1111:
    case 9808:
        w.Raw("+proj=tmerc");
        origin("+lat_0", "+lon_0");
        w.Num("+k", v.Get({8805}, 1.0));
        if (p.method == 9808)
            false_origin(negated(fe), negated(fn));
        else
            false_origin(fe, fn);
        return true;
    case 9801:
    case 9826:
        w.Raw("+proj=lcc").Num("+lat_1", v.Get({8801})).Num("+lat_0", v.Get({8801}));
        w.Num("+lon_0", v.Get({8802})).Num("+k_0", v.Get({8805}, 1.0));
        false_origin(p.method == 9826 ? negated(fe) : fe, fn);
        return true;
    case 9802:
    case 9803:
    case 1051:
        w.Raw("+proj=lcc").Num("+lat_0", v.Get({8821})).Num("+lon_0", v.Get({8822}));
        w.Num("+lat_1", v.Get({8823})).Num("+lat_2", v.Get({8824}));
        if (p.method == 1051)
            w.Num("+k_0", v.Get({1038}, 1.0));
        false_origin(fe, fn);
        return true;
    case 9804:
    case 9841:
    case 1024: {
        w.Raw("+proj=merc");
        // Keys of a Mercator often carry its standard parallel as the
        // origin latitude, which variant A holds at 0.
        const double latitude = v.Get({8801});
        const double k = v.Get({8805}, 1.0);
        if (latitude != 0.0 && k == 1.0)
            w.Num("+lat_ts", latitude);
        w.Num("+lon_0", v.Get({8802}));
        if (latitude == 0.0 || k != 1.0)
            w.Num("+k", k);
        false_origin(fe, fn);
        return true;
    }
    case 9805:
        w.Raw("+proj=merc").Num("+lat_ts", v.Get({8823})).Num("+lon_0", v.Get({8802}));
        false_origin(fe, fn);
        return true;
    case 9806:
    case 9833:
        w.Raw("+proj=cass");
        if (p.method == 9833)
            w.Raw("+hyperbolic");
        origin("+lat_0", "+lon_0");
        false_origin(fe, fn);
        return true;
    case 9809:
        w.Raw("+proj=sterea");
        origin("+lat_0", "+lon_0");
        w.Num("+k", v.Get({8805}, 1.0));
        false_origin(fe, fn);
        return true;
    case 9810:
        w.Raw("+proj=stere").Num("+lat_0", PolePole(v.Get({8801})));
        w.Num("+lon_0", v.Get({8802})).Num("+k", v.Get({8805}, 1.0));
        false_origin(fe, fn);
        return true;
    case 9829:
    case 9830: {
        const double parallel = v.Get({8832});
        w.Raw("+proj=stere").Num("+lat_0", PolePole(parallel)).Num("+lat_ts", parallel);
        w.Num("+lon_0", v.Get({8833}));
        // Variant C counts northings from the standard parallel on the
        // longitude of origin, not from the pole.
        const double pole_offset =
            p.method == 9830 ? (parallel >= 0.0 ? 1.0 : -1.0) * PolarRadius(e, parallel) : 0.0;
        false_origin(fe, fn + pole_offset);
        return true;
    }
    case PseudoMethod(15): { // polar stereographic from keys
        const double latitude = v.Get({8801});
        w.Raw("+proj=stere").Num("+lat_0", PolePole(latitude)).Num("+lat_ts", latitude);
        w.Num("+lon_0", v.Get({8802})).Num("+k", v.Get({8805}, 1.0));
        false_origin(fe, fn);
        return true;
    }
    case 9811:
        w.Raw("+proj=nzmg");
        origin("+lat_0", "+lon_0");
        false_origin(fe, fn);
        return true;
    case 9812:
    case 9815: {
        const double azimuth = v.Get({8813});
        const double grid = v.Get({8814}, azimuth);
        if (p.method == 9815 && std::fabs(azimuth) == 90.0 && std::fabs(grid) == 90.0) {
            // The oblique Mercator formulas lose their accuracy at an
            // azimuth of 90 degrees; the Swiss oblique form is that case.
            w.Raw("+proj=somerc").Num("+lat_0", v.Get({8811})).Num("+lon_0", v.Get({8812}));
            w.Num("+k_0", v.Get({8815}, 1.0));
            false_origin(fe, fn);
            return true;
        }
        w.Raw("+proj=omerc");
        if (p.method == 9812)
            w.Raw("+no_uoff");
        w.Num("+lat_0", v.Get({8811})).Num("+lonc", v.Get({8812})).Num("+alpha", azimuth);
        if (grid != azimuth)
            w.Num("+gamma", grid);
        w.Num("+k", v.Get({8815}, 1.0));
        false_origin(fe, fn);
        return true;
    }
    case 9813:
        w.Raw("+proj=labrd").Num("+lat_0", v.Get({8811})).Num("+lon_0", v.Get({8812}));
        w.Num("+azi", v.Get({8813})).Num("+k", v.Get({8815}, 1.0));
        false_origin(fe, fn);
        return true;
    case 9814:
        w.Raw("+proj=somerc").Num("+lat_0", v.Get({8811})).Num("+lon_0", v.Get({8812}));
        w.Num("+k_0", v.Get({8815}, 1.0));
        false_origin(fe, fn);
        return true;
    case 9818:
        w.Raw("+proj=poly");
        origin("+lat_0", "+lon_0");
        false_origin(fe, fn);
        return true;
    case 9819:
    case 1041:
    case 1042:
    case 1043:
        w.Raw(p.method == 1042 || p.method == 1043 ? "+proj=mod_krovak" : "+proj=krovak");
        w.Num("+lat_0", v.Get({8811})).Num("+lon_0", v.Get({8833}));
        w.Num("+alpha", v.Get({1036})).Num("+lat_ts", v.Get({8818}, 78.5));
        w.Num("+k", v.Get({8819}, 1.0));
        false_origin(fe, fn);
        return true;
    case 9820:
    case 1027:
        w.Raw("+proj=laea");
        origin("+lat_0", "+lon_0");
        false_origin(fe, fn);
        return true;
    case 9822:
        w.Raw("+proj=aea").Num("+lat_0", v.Get({8821})).Num("+lon_0", v.Get({8822}));
        w.Num("+lat_1", v.Get({8823})).Num("+lat_2", v.Get({8824}));
        false_origin(fe, fn);
        return true;
    case PseudoMethod(13):
        w.Raw("+proj=eqdc").Num("+lat_0", v.Get({8821})).Num("+lon_0", v.Get({8822}));
        w.Num("+lat_1", v.Get({8823})).Num("+lat_2", v.Get({8824}));
        false_origin(fe, fn);
        return true;
    case 1028:
    case 1029:
    case 9823:
    case 9842:
        w.Raw("+proj=eqc").Num("+lat_ts", v.Get({8823, 8801}));
        w.Num("+lon_0", v.Get({8802, 8822}));
        false_origin(fe, fn);
        return true;
    case 9831:
    case 9832:
        w.Raw("+proj=aeqd");
        if (p.method == 9831)
            w.Raw("+guam");
        origin("+lat_0", "+lon_0");
        false_origin(fe, fn);
        return true;
    case 9834:
    case 9835:
        w.Raw("+proj=cea").Num("+lat_ts", v.Get({8823})).Num("+lon_0", v.Get({8802}));
        false_origin(fe, fn);
        return true;
    case 1052:
        w.Raw("+proj=col_urban");
        origin("+lat_0", "+lon_0");
        false_origin(fe, fn);
        w.Num("+h_0", v.Get({1039}));
        return true;
    case 1078:
        w.Raw("+proj=eqearth").Num("+lon_0", v.Get({8802}));
        false_origin(fe, fn);
        return true;
    case 9828:
        w.Raw("+proj=bonne").Num("+lat_1", v.Get({8801})).Num("+lon_0", v.Get({8802}));
        false_origin(negated(fe), negated(fn));
        return true;
    case PseudoMethod(14):
        w.Raw("+proj=stere");
        origin("+lat_0", "+lon_0");
        w.Num("+k", v.Get({8805}, 1.0));
        false_origin(fe, fn);
        return true;
    case PseudoMethod(19):
    case PseudoMethod(20):
    case PseudoMethod(21): {
        const char *name = p.method == PseudoMethod(19)   ? "+proj=gnom"
                           : p.method == PseudoMethod(20) ? "+proj=mill"
                                                          : "+proj=ortho";
        w.Raw(name);
        origin("+lat_0", "+lon_0");
        false_origin(fe, fn);
        if (p.method == PseudoMethod(20))
            w.Raw("+R_A");
        return true;
    }
    case PseudoMethod(23):
    case PseudoMethod(24):
    case PseudoMethod(25): {
        const char *name = p.method == PseudoMethod(23)   ? "+proj=robin"
                           : p.method == PseudoMethod(24) ? "+proj=sinu"
                                                          : "+proj=vandg";
        w.Raw(name).Num("+lon_0", v.Get({8802}));
        false_origin(fe, fn);
        if (p.method == PseudoMethod(25))
            w.Raw("+R_A");
        return true;
    }
    default: return false; // no PROJ.4 form (Tunisia mining grid, zoned TM, ...)
    }
}

// Spherical formulas on the semi-major axis, whatever the datum's
// ellipsoid is.
bool OnSphereOfSemiMajorAxis(int method) { return method == 1024 || method == 9841; }

// Ellipsoids whose PROJ.4 names stand for exactly EPSG's axes.
const char *EllipsoidName(int code)
{
    switch (code) {
    case 7030: return "WGS84";
    case 7019: return "GRS80";
    case 7008: return "clrk66";
    default: return nullptr;
    }
}

bool AnyKey(ORVO *gt, std::initializer_list<int> keys)
{
    for (int key : keys)
        if (ORVOKeyInfo(gt, key, nullptr, nullptr) > 0)
            return true;
    return false;
}

// The record's axes in metres: axes from keys are in the file's
// geographic linear unit.
Ellipsoid EllipsoidOf(ORVO *gt, const ORVODefn &defn, bool *from_keys)
{
    Ellipsoid e{defn.SemiMajorAxis, defn.SemiMinorAxis};
    *from_keys =
        AnyKey(gt, {GeogSemiMajorAxisGeoKey, GeogSemiMinorAxisGeoKey, GeogInvFlatteningGeoKey});
    short unit = KvUserDefined;
    double in_meters = 1.0;
    if (*from_keys && ReadCodeKey(gt, GeogLinearUnitsGeoKey, &unit) &&
        ORVOGetUOMLengthInfo(unit, nullptr, &in_meters) && in_meters > 0.0) {
        e.a *= in_meters;
        e.b *= in_meters;
    }
    return e;
}

void AppendEllipsoid(Writer &w, const ORVODefn &defn, const Ellipsoid &e, bool from_keys,
                     int method)
{
    if (OnSphereOfSemiMajorAxis(method) && e.a != 0.0) {
        w.Num("+a", e.a).Num("+b", e.a);
        return;
    }
    if (const char *name = EllipsoidName(defn.EllipsoidCode); name && !from_keys) {
        w.Raw(std::string("+ellps=") + name);
        return;
    }
    if (e.a != 0.0 && e.b != 0.0)
        w.Num("+a", e.a).Num("+b", e.b);
}

void AppendTOWGS84(Writer &w, ORVO *gt)
{
    int type = 0;
    const int count = ORVOKeyInfo(gt, kGeogTOWGS84GeoKey, nullptr, &type);
    if (type != TYPE_DOUBLE || (count != 3 && count != 7))
        return;
    double values[7] = {};
    if (ORVOKeyGet(gt, kGeogTOWGS84GeoKey, values, 0, count) != count)
        return;
    std::string text = "+towgs84=";
    for (int i = 0; i < count; ++i) {
        if (i)
            text += ',';
        AppendNumber(text, values[i]);
    }
    w.Raw(text);
}

void AppendUnits(Writer &w, const ORVODefn &defn)
{
    if (defn.LinearUnitCode == 9001 || defn.LinearUnitToMeters == 1.0)
        w.Raw("+units=m");
    else if (defn.LinearUnitCode == 9002)
        w.Raw("+units=ft");
    else if (defn.LinearUnitCode == 9003)
        w.Raw("+units=us-ft");
    else
        w.Num("+to_meter", defn.LinearUnitToMeters);
}

std::string ExactProj4(ORVO *gt, const ORVODefn &defn, int from_keys, const EPSGProjection &row,
                       const orvo::epsg::PCSAxes &pcs_axes)
{
    std::string text;
    text.reserve(256); // most strings fit: one allocation
    Writer w(text);
    bool axes_from_keys = false;
    const Ellipsoid e = EllipsoidOf(gt, defn, &axes_from_keys);

    Projection projection;
    const bool geographic = defn.ModelType == ModelTypeGeographic;
    const bool geocentric = defn.ModelType == ModelTypeGeocentric;
    if (geographic) {
        w.Raw("+proj=longlat");
    } else if (geocentric) {
        w.Raw("+proj=geocent");
    } else {
        const bool have_row = row.method != 0;
        if (ChooseProjection(defn, from_keys, have_row ? &row : nullptr, &projection) &&
            AppendMethod(w, projection, e)) {
            // The table row's axes (found only for a projected system's
            // code), else what the method's own formulas give.
            const std::string axis =
                pcs_axes.found ? AxisOption(ParseAxis(pcs_axes.first), ParseAxis(pcs_axes.second))
                               : MethodAxes(projection.method);
            if (!axis.empty())
                w.Raw("+axis=" + axis);
        }
    }

    AppendEllipsoid(w, defn, e, axes_from_keys, projection.method);
    if (defn.PMLongitude != 0.0)
        w.Num("+pm", defn.PMLongitude);
    AppendTOWGS84(w, gt);
    if (!geographic)
        AppendUnits(w, defn);
    return text;
}

} // namespace
} // namespace orvo::normalize

using namespace orvo::normalize;

namespace {

// One normalization of the keys into defn, and the exact string of it.
char *NormalizedExactProj4(ORVO *gt, ORVODefn *defn)
{
    // As after every definition, the call's end releases the tables.
    const orvo::port::CSVCallScope call;
    char *result = nullptr;
    try {
        EPSGProjection row;
        orvo::epsg::PCSAxes axes;
        const int from_keys = NormalizeDefinition(gt, defn, &row, &axes);
        result = strdup(ExactProj4(gt, *defn, from_keys, row, axes).c_str());
    } catch (...) { // out of memory
        result = nullptr;
    }
    return result;
}

} // namespace

extern "C" ORVO_API char *ORVOGetExactProj4Defn(ORVO *gt)
{
    ORVODefn defn;
    return NormalizedExactProj4(gt, &defn);
}

extern "C" ORVO_API char *ORVOGetDefnAndExactProj4(ORVO *gt, ORVODefn *defn)
{
    return NormalizedExactProj4(gt, defn);
}
