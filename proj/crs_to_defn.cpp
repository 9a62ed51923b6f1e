#include "proj/crs_to_defn.h"

#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace orvo::proj {
namespace {

constexpr double kDegreesPerRadian = 180.0 / M_PI;

bool Known(int code) { return code > 0 && code != KvUserDefined; }

// An EPSG code PROJ gives as text, when it fits the keys (1 to 32766).
int CodeOf(const char *auth, const char *code)
{
    if (auth == nullptr || code == nullptr || strcasecmp(auth, "EPSG") != 0)
        return 0;
    char *end = nullptr;
    const long value = std::strtol(code, &end, 10);
    return end != code && *end == '\0' && value > 0 && value < KvUserDefined
               ? static_cast<int>(value)
               : 0;
}

int OwnCode(const PJ *obj)
{
    return CodeOf(proj_get_id_auth_name(obj, 0), proj_get_id_code(obj, 0));
}

std::string NameOf(const PJ *obj)
{
    const char *name = obj != nullptr ? proj_get_name(obj) : nullptr;
    return name != nullptr ? name : "";
}

// Letters and digits of a name, in lower case: "D_WGS_1984" and
// "WGS 1984" compare equal.
std::string Squeezed(const std::string &name)
{
    std::string out;
    for (char c : name)
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string TakeName(char *name)
{
    std::string text = name != nullptr ? name : "";
    ORVOFreeMemory(name);
    return text;
}

// ------------------------------------------------- codes of the tables

// The EPSG codes of orvo's tables in a range whose value matches, the
// one whose name matches first, else the lowest.
template <typename Lookup>
int TableCode(int first, int last, const std::string &name, Lookup matches)
{
    int found = 0;
    const std::string wanted = Squeezed(name);
    for (int code = first; code <= last; ++code) {
        std::string table_name;
        if (!matches(code, &table_name))
            continue;
        if (!wanted.empty() && Squeezed(table_name) == wanted)
            return code;
        if (found == 0)
            found = code;
    }
    return found;
}

bool Close(double a, double b, double relative)
{
    return std::fabs(a - b) <= relative * std::fabs(b);
}

int LinearUnitCode(double metres, const std::string &name)
{
    if (metres == 1.0)
        return 9001;
    const auto matches = [&](int code, std::string *table_name) {
        char *text = nullptr;
        double size = 0.0;
        if (!ORVOGetUOMLengthInfo(code, &text, &size))
            return false;
        *table_name = TakeName(text);
        return Close(size, metres, 1e-12);
    };
    // The EPSG length units: 9001 to 9099, and the truncated British
    // units from 9300.
    const int code = TableCode(9001, 9099, name, matches);
    return code != 0 ? code : TableCode(9300, 9399, name, matches);
}

int AngularUnitCode(double degrees, const std::string &name)
{
    if (degrees == 1.0)
        return 9102;
    return TableCode(9101, 9122, name, [&](int code, std::string *table_name) {
        char *text = nullptr;
        double size = 0.0;
        if (code == 9110 || !ORVOGetUOMAngleInfo(code, &text, &size)) // 9110: a packed form
            return false;
        *table_name = TakeName(text);
        return Close(size, degrees, 1e-12);
    });
}

int EllipsoidCode(double a, double b, const std::string &name)
{
    return TableCode(7001, 7099, name, [&](int code, std::string *table_name) {
        char *text = nullptr;
        double major = 0.0, minor = 0.0;
        if (!ORVOGetEllipsoidInfo(code, &text, &major, &minor))
            return false;
        *table_name = TakeName(text);
        return std::fabs(major - a) <= 1e-4 && std::fabs(minor - b) <= 1e-4;
    });
}

int PrimeMeridianCode(double degrees, const std::string &name)
{
    if (degrees == 0.0)
        return 8901; // Greenwich
    return TableCode(8901, 8999, name, [&](int code, std::string *table_name) {
        char *text = nullptr;
        double longitude = 0.0;
        if (!ORVOGetPMInfo(code, &text, &longitude))
            return false;
        *table_name = TakeName(text);
        return std::fabs(longitude - degrees) <= 1e-9;
    });
}

// ------------------------------------------------ the geodetic system

struct Geodesy {
    int gcs = 0, datum = 0, ellipsoid = 0, pm = 0, angular = 0;
    double a = 0.0, b = 0.0, pm_degrees = 0.0, unit_degrees = 1.0;
    std::string name;
};

// The EPSG code of a system's datum: its own identifier (systems from
// PROJ's database have them), else the datum of that name in PROJ's
// database; 0 for none.
int DatumCode(PJ_CONTEXT *ctx, const PJ *crs)
{
    PjPtr datum(proj_crs_get_datum_forced(ctx, crs));
    if (!datum)
        return 0;
    if (const int code = OwnCode(datum.get()); code != 0)
        return code;
    const std::string name = NameOf(datum.get());
    const PJ_TYPE types[] = {PJ_TYPE_GEODETIC_REFERENCE_FRAME,
                             PJ_TYPE_DYNAMIC_GEODETIC_REFERENCE_FRAME, PJ_TYPE_DATUM_ENSEMBLE};
    PjListPtr found(proj_create_from_name(ctx, "EPSG", name.c_str(), types, 3, 0, 1, nullptr));
    if (!found || proj_list_get_count(found.get()) < 1)
        return 0;
    PjPtr match(proj_list_get(ctx, found.get(), 0));
    return match && Squeezed(NameOf(match.get())) == Squeezed(name) ? OwnCode(match.get()) : 0;
}

bool ReadGeodesy(PJ_CONTEXT *ctx, const PJ *geodetic, Geodesy *g, std::string *why)
{
    g->name = NameOf(geodetic);
    PjPtr ellipsoid(proj_get_ellipsoid(ctx, geodetic));
    PjPtr pm(proj_get_prime_meridian(ctx, geodetic));
    double pm_longitude = 0.0, pm_factor = 1.0;
    if (!ellipsoid || !pm ||
        !proj_ellipsoid_get_parameters(ctx, ellipsoid.get(), &g->a, &g->b, nullptr, nullptr) ||
        !proj_prime_meridian_get_parameters(ctx, pm.get(), &pm_longitude, &pm_factor, nullptr)) {
        *why = "PROJ gives no ellipsoid or prime meridian";
        return false;
    }
    g->pm_degrees = pm_longitude * pm_factor * kDegreesPerRadian;

    // The codes of the identified geographic system, as orvo's tables
    // have them; else each part found by its values (and name).
    PjPtr identified;
    const int gcs = IdentifiedCode(ctx, geodetic, &identified);
    short datum = KvUserDefined, pm_code = KvUserDefined, angular = KvUserDefined;
    if (gcs != 0 && ORVOGetGCSInfo(gcs, nullptr, &datum, &pm_code, &angular))
        g->gcs = gcs;
    if (!Known(datum))
        datum = static_cast<short>(DatumCode(ctx, identified ? identified.get() : geodetic));
    if (Known(datum)) {
        short ellipsoid_code = KvUserDefined;
        double a = 0.0, b = 0.0;
        if (ORVOGetDatumInfo(datum, nullptr, &ellipsoid_code) &&
            ORVOGetEllipsoidInfo(ellipsoid_code, nullptr, &a, &b) && std::fabs(a - g->a) <= 1e-4 &&
            std::fabs(b - g->b) <= 1e-4) {
            g->datum = datum;
            g->ellipsoid = ellipsoid_code;
        }
    }
    if (g->ellipsoid == 0)
        g->ellipsoid = EllipsoidCode(g->a, g->b, NameOf(ellipsoid.get()));
    g->pm = PrimeMeridianCode(g->pm_degrees, NameOf(pm.get()));

    PjPtr cs(proj_crs_get_coordinate_system(ctx, geodetic));
    double factor = 0.0;
    const char *unit_name = nullptr;
    if (!cs || proj_cs_get_type(ctx, cs.get()) != PJ_CS_TYPE_ELLIPSOIDAL ||
        !proj_cs_get_axis_info(ctx, cs.get(), 0, nullptr, nullptr, nullptr, &factor, &unit_name,
                               nullptr, nullptr)) {
        // A geocentric system: its angles are degrees.
        factor = M_PI / 180.0;
    }
    g->unit_degrees = factor * kDegreesPerRadian;
    g->angular = AngularUnitCode(g->unit_degrees, unit_name != nullptr ? unit_name : "");
    if (g->angular == 0) {
        *why = "its angular unit (" + std::string(unit_name != nullptr ? unit_name : "?") +
               ") has no EPSG code, which keys need for any unit but the degree";
        return false;
    }
    return true;
}

// Fills the geographic part of defn as ORVOGetDefn derives it from the
// keys that ORVOSetFromDefn writes for it.
void GeographicPart(const Geodesy &g, bool use_gcs, ORVODefn *defn)
{
    if (use_gcs && g.gcs != 0) {
        defn->GCSCode = static_cast<short>(g.gcs);
        ORVOGetGCSInfo(g.gcs, nullptr, &defn->DatumCode, &defn->PMCode, &defn->AngularUnitCode);
    } else {
        defn->GCSCode = KvUserDefined;
        defn->DatumCode = static_cast<short>(Known(g.datum) ? g.datum : KvUserDefined);
        defn->PMCode = static_cast<short>(Known(g.pm) ? g.pm : KvUserDefined);
        defn->AngularUnitCode = static_cast<short>(g.angular);
    }
    ORVOGetUOMAngleInfo(defn->AngularUnitCode, nullptr, &defn->AngularUnitToDegrees);
    short ellipsoid = KvUserDefined;
    if (Known(defn->DatumCode))
        ORVOGetDatumInfo(defn->DatumCode, nullptr, &ellipsoid);
    if (!Known(ellipsoid) && Known(g.ellipsoid))
        ellipsoid = static_cast<short>(g.ellipsoid);
    defn->EllipsoidCode = ellipsoid;
    defn->SemiMajorAxis = g.a;
    defn->SemiMinorAxis = g.b;
    if (Known(ellipsoid))
        ORVOGetEllipsoidInfo(ellipsoid, nullptr, &defn->SemiMajorAxis, &defn->SemiMinorAxis);
    defn->PMLongitude = g.pm_degrees;
    if (Known(defn->PMCode))
        ORVOGetPMInfo(defn->PMCode, nullptr, &defn->PMLongitude);
}

// ------------------------------------------------------ the projection

// What a slot takes: EPSG parameter codes tried in turn; kOne and kZero
// give that value without a parameter.
constexpr int kZero = -1;
constexpr int kOne = -2;

struct MethodForm {
    int method;       // EPSG method code, 0 for a method PROJ names only
    const char *name; // PROJ's name of a method without an EPSG code
    int ct;
    int slots[7][2];
};

// EPSG methods (and PROJ's named ones) that a GeoTIFF coordinate
// transformation given by keys reproduces, with the parameters of each
// parameter slot of that transformation (the slot layout ORVOGetDefn
// reads).  Each form's values become the slots the exact PROJ.4 string of
// the keys turns back into the same method.
constexpr MethodForm kForms[] = {
    {9807, nullptr, CT_TransverseMercator, {{8801}, {8802}, {}, {}, {8805}, {8806}, {8807}}},
    {9808,
     nullptr,
     CT_TransvMercator_SouthOrientated,
     {{8801}, {8802}, {}, {}, {8805}, {8806}, {8807}}},
    {9804, nullptr, CT_Mercator, {{8801}, {8802}, {}, {}, {8805}, {8806}, {8807}}},
    {9805, nullptr, CT_Mercator, {{kZero}, {8802}, {}, {}, {8823}, {8806}, {8807}}},
    {9801, nullptr, CT_LambertConfConic_1SP, {{8801}, {8802}, {}, {}, {8805}, {8806}, {8807}}},
    {9809, nullptr, CT_ObliqueStereographic, {{8801}, {8802}, {}, {}, {8805}, {8806}, {8807}}},
    {9806, nullptr, CT_CassiniSoldner, {{8801}, {8802}, {}, {}, {kOne}, {8806}, {8807}}},
    {9818, nullptr, CT_Polyconic, {{8801}, {8802}, {}, {}, {kOne}, {8806}, {8807}}},
    {9810, nullptr, CT_PolarStereographic, {{8801}, {8802}, {}, {}, {8805}, {8806}, {8807}}},
    {9829, nullptr, CT_PolarStereographic, {{8832}, {8833}, {}, {}, {kOne}, {8806}, {8807}}},
    {9815, nullptr, CT_ObliqueMercator, {{8811}, {8812}, {8813}, {8814}, {8815}, {8816}, {8817}}},
    // Variant A as variant B: its false origin moved to the centre.
    {9812, nullptr, CT_ObliqueMercator, {{8811}, {8812}, {8813}, {8814}, {8815}, {8806}, {8807}}},
    {9802, nullptr, CT_LambertConfConic_2SP, {{8821}, {8822}, {8823}, {8824}, {}, {8826}, {8827}}},
    {9822, nullptr, CT_AlbersEqualArea, {{8823}, {8824}, {8821}, {8822}, {}, {8826}, {8827}}},
    {9835, nullptr, CT_CylindricalEqualArea, {{8823}, {8802}, {}, {}, {}, {8806}, {8807}}},
    {9820, nullptr, CT_LambertAzimEqualArea, {{8801}, {8802}, {}, {}, {}, {8806}, {8807}}},
    {9832, nullptr, CT_AzimuthalEquidistant, {{8801}, {8802}, {}, {}, {}, {8806}, {8807}}},
    {1028, nullptr, CT_Equirectangular, {{8823}, {8802, 8822}, {}, {}, {}, {8806}, {8807}}},
    {9842, nullptr, CT_Equirectangular, {{8823, 8801}, {8802, 8822}, {}, {}, {}, {8806}, {8807}}},
    // Transverse Mercator 3D is the transverse Mercator in the plane.
    {1111, nullptr, CT_TransverseMercator, {{8801}, {8802}, {}, {}, {8805}, {8806}, {8807}}},
    // Spherical methods: on a sphere the ellipsoidal formulas of the
    // transformation are the same (kSphereOnly marks them below).
    {1027, nullptr, CT_LambertAzimEqualArea, {{8801}, {8802}, {}, {}, {}, {8806}, {8807}}},
    {1029, nullptr, CT_Equirectangular, {{8823}, {8802}, {}, {}, {}, {8806}, {8807}}},
    {9823, nullptr, CT_Equirectangular, {{8823, 8801}, {8802, 8822}, {}, {}, {}, {8806}, {8807}}},
    {9834, nullptr, CT_CylindricalEqualArea, {{8823}, {8802}, {}, {}, {}, {8806}, {8807}}},
    {9841, nullptr, CT_Mercator, {{8801}, {8802}, {}, {}, {8805}, {8806}, {8807}}},
    {9811, nullptr, CT_NewZealandMapGrid, {{8801}, {8802}, {}, {}, {}, {8806}, {8807}}},
    {9840, nullptr, CT_Orthographic, {{8801}, {8802}, {}, {}, {}, {8806}, {8807}}},
    {0, "Gnomonic", CT_Gnomonic, {{8801}, {8802}, {}, {}, {}, {8806}, {8807}}},
    {0, "Miller Cylindrical", CT_MillerCylindrical, {{8801}, {8802}, {}, {}, {}, {8806}, {8807}}},
    {0, "Robinson", CT_Robinson, {{}, {8802}, {}, {}, {}, {8806}, {8807}}},
    {0, "Sinusoidal", CT_Sinusoidal, {{}, {8802}, {}, {}, {}, {8806}, {8807}}},
    {0, "Van Der Grinten", CT_VanDerGrinten, {{}, {8802}, {}, {}, {}, {8806}, {8807}}},
    {0,
     "Equidistant Conic",
     CT_EquidistantConic,
     {{8823}, {8824}, {8821}, {8822}, {}, {8826, 8806}, {8827, 8807}}},
    {1119,
     nullptr,
     CT_EquidistantConic,
     {{8823}, {8824}, {8821}, {8822}, {}, {8826, 8806}, {8827, 8807}}},
};

bool SphereOnly(int method)
{
    return method == 1027 || method == 1029 || method == 9823 || method == 9834 || method == 9841;
}

const MethodForm *FindForm(int method, const std::string &name)
{
    for (const MethodForm &form : kForms) {
        if (method != 0 ? form.method == method
                        : form.name != nullptr && strcasecmp(form.name, name.c_str()) == 0)
            return &form;
    }
    return nullptr;
}

// A conversion's parameters by EPSG code: angles in degrees, lengths in
// metres, scales as ratios.
struct Parameter {
    int code;
    double value;  // as PROJ gives it
    double factor; // its unit, in radians or metres (1 for a scale)
    bool angle;

    // The value in a unit of `size` degrees (angles) or metres (lengths);
    // a value already in that unit is taken as it stands.
    double In(double size) const
    {
        const double target = angle ? size / kDegreesPerRadian : size;
        return Close(factor, target, 1e-12) ? value : value * factor / target;
    }
};

std::vector<Parameter> Parameters(PJ_CONTEXT *ctx, const PJ *op)
{
    std::vector<Parameter> out;
    const int count = proj_coordoperation_get_param_count(ctx, op);
    for (int i = 0; i < count; ++i) {
        const char *auth = nullptr, *code = nullptr, *category = nullptr;
        double value = 0.0, factor = 1.0;
        if (!proj_coordoperation_get_param(ctx, op, i, nullptr, &auth, &code, &value, nullptr,
                                           &factor, nullptr, nullptr, nullptr, &category))
            continue;
        const bool angle = category != nullptr && std::strcmp(category, "angular") == 0;
        out.push_back({CodeOf(auth, code), value, factor, angle});
    }
    return out;
}

const Parameter *Find(const std::vector<Parameter> &parms, int code)
{
    for (const Parameter &p : parms)
        if (p.code == code)
            return &p;
    return nullptr;
}

// The slot layout and defaults ORVOGetDefn reads for a transformation.
ORVODefn SlotLayout(int ct)
{
    ORVODefn layout{};
    ORVO *keys = ORVONewX(nullptr, 0);
    if (keys == nullptr)
        return layout;
    ORVOKeySet(keys, GTModelTypeGeoKey, TYPE_SHORT, 1, ModelTypeProjected);
    ORVOKeySet(keys, ProjCoordTransGeoKey, TYPE_SHORT, 1, ct);
    ORVOGetDefn(keys, &layout);
    ORVOFree(keys);
    return layout;
}

// Hotine oblique Mercator (variant A) counts u from the natural origin,
// variant B (the coordinate transformation of keys) from the centre of
// the projection: the same projection once B's false origin is A's moved
// by u at the centre, uc (EPSG Guidance Note 7-2).
bool HotineAToB(const std::vector<Parameter> &parms, const Geodesy &g, ORVODefn *defn,
                std::string *why)
{
    auto get = [&](int code, double fallback) {
        const Parameter *p = Find(parms, code);
        return p != nullptr ? p->In(1.0) : fallback;
    };
    const double phi = get(8811, 0.0) / kDegreesPerRadian;
    const double alpha = get(8813, 0.0) / kDegreesPerRadian;
    const double gamma = get(8814, get(8813, 0.0)) / kDegreesPerRadian;
    const double k = get(8815, 1.0);
    if (std::fabs(std::cos(alpha)) < 1e-9) {
        *why = "a Hotine oblique Mercator (variant A) of azimuth 90 degrees has no variant B "
               "form that keys can give";
        return false;
    }
    const double es = 1.0 - (g.b * g.b) / (g.a * g.a);
    const double s = std::sin(phi), c = std::cos(phi);
    const double B = std::sqrt(1.0 + es * c * c * c * c / (1.0 - es));
    const double A = g.a * B * k * std::sqrt(1.0 - es) / (1.0 - es * s * s);
    const double D = B * std::sqrt(1.0 - es) / (c * std::sqrt(1.0 - es * s * s));
    const double uc = (A / B) *
                      std::atan(std::sqrt(std::fmax(0.0, D * D - 1.0)) / std::cos(alpha)) *
                      (phi < 0.0 ? -1.0 : 1.0);
    defn->ParmValues[5] = (get(8806, 0.0) + uc * std::sin(gamma)) / defn->LinearUnitToMeters;
    defn->ParmValues[6] = (get(8807, 0.0) + uc * std::cos(gamma)) / defn->LinearUnitToMeters;
    return true;
}

bool ProjectionPart(PJ_CONTEXT *ctx, const PJ *projected, const Geodesy &g, ORVODefn *defn,
                    std::string *why)
{
    PjPtr op(proj_crs_get_coordoperation(ctx, projected));
    const char *method_name = nullptr, *method_auth = nullptr, *method_code = nullptr;
    if (!op || !proj_coordoperation_get_method_info(ctx, op.get(), &method_name, &method_auth,
                                                    &method_code)) {
        *why = "PROJ gives no map projection for it";
        return false;
    }
    const std::string name = method_name != nullptr ? method_name : "";
    const int method = CodeOf(method_auth, method_code);
    const MethodForm *form = FindForm(method, name);
    if (form == nullptr) {
        *why = "its method " + name +
               (method != 0 ? " (EPSG method " + std::to_string(method) + ")" : "") +
               " has no GeoTIFF coordinate transformation that keys can give";
        return false;
    }
    if (SphereOnly(form->method) && std::fabs(g.a - g.b) > 1e-9) {
        *why = "its method " + name + " (EPSG method " + std::to_string(method) +
               ") has spherical formulas, which keys give only on a sphere";
        return false;
    }
    const std::vector<Parameter> parms = Parameters(ctx, op.get());
    const ORVODefn layout = SlotLayout(form->ct);
    defn->ProjectionCode = KvUserDefined;
    defn->ProjMethodCode = KvUserDefined;
    defn->CTMethod = static_cast<short>(form->ct);
    defn->ParmCount = layout.ParmCount;
    for (int slot = 0; slot < 10; ++slot) {
        defn->ParmValues[slot] = layout.ParmValues[slot];
        defn->ParmKeyIds[slot] = layout.ParmKeyIds[slot];
    }
    for (int slot = 0; slot < 7; ++slot) {
        if (layout.ParmKeyIds[slot] == 0)
            continue;
        // Angles in the keys' angular unit, lengths in their linear unit.
        const double size = slot <= 3   ? defn->AngularUnitToDegrees
                            : slot >= 5 ? defn->LinearUnitToMeters
                                        : 1.0;
        double value = layout.ParmValues[slot];
        for (int code : form->slots[slot]) {
            if (code == kZero || code == kOne) {
                value = code == kOne ? 1.0 : 0.0;
                break;
            }
            if (const Parameter *p = code != 0 ? Find(parms, code) : nullptr) {
                value = p->In(size);
                if (form->method == 9805 && slot == 4) {
                    // Mercator (variant B) is variant A with the scale
                    // that its standard parallel gives at the equator.
                    const double phi = p->In(1.0) / kDegreesPerRadian;
                    const double es = g.a > 0.0 ? 1.0 - (g.b * g.b) / (g.a * g.a) : 0.0;
                    value = std::cos(phi) / std::sqrt(1.0 - es * std::sin(phi) * std::sin(phi));
                }
                break;
            }
        }
        defn->ParmValues[slot] = value;
    }
    if (form->method == 9812 && !HotineAToB(parms, g, defn, why))
        return false;
    return true;
}

// ----------------------------------------------------------- the axes

struct Axes {
    bool east_north = true; // the first two axes point east and north, in some order
    double unit = 1.0;      // of the first axis, in metres or radians
    std::string unit_name;
};

Axes AxesOf(PJ_CONTEXT *ctx, const PJ *crs)
{
    Axes axes;
    PjPtr cs(proj_crs_get_coordinate_system(ctx, crs));
    if (!cs)
        return axes;
    const char *d[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; ++i) {
        const char *unit_name = nullptr;
        double factor = 1.0;
        proj_cs_get_axis_info(ctx, cs.get(), i, nullptr, nullptr, &d[i], &factor, &unit_name,
                              nullptr, nullptr);
        if (i == 0) {
            axes.unit = factor;
            axes.unit_name = unit_name != nullptr ? unit_name : "";
        }
    }
    auto is = [](const char *dir, const char *want) {
        return dir != nullptr && strcasecmp(dir, want) == 0;
    };
    // Axes along meridians (both north, or both south: polar aspects)
    // are what the projection's own formulas give.
    axes.east_north =
        (is(d[0], "east") && is(d[1], "north")) || (is(d[0], "north") && is(d[1], "east")) ||
        (is(d[0], "north") && is(d[1], "north")) || (is(d[0], "south") && is(d[1], "south"));
    return axes;
}

// Keys give model coordinates east and north (west and south only by the
// formulas of a south orientated method).
bool AxesCarried(PJ_CONTEXT *ctx, const PJ *crs, const Axes &axes, std::string *why)
{
    if (axes.east_north)
        return true;
    PjPtr op(proj_crs_get_coordoperation(ctx, crs));
    const char *auth = nullptr, *code = nullptr;
    if (op)
        proj_coordoperation_get_method_info(ctx, op.get(), nullptr, &auth, &code);
    if (CodeOf(auth, code) == 9808)
        return true;
    *why = "its axes point west or south, which keys of its method cannot give";
    return false;
}

// The whole system's EPSG code, when the tables can give its definition.
bool CodedDefinition(int code, int model, ORVODefn *defn)
{
    const bool projected = model == ModelTypeProjected;
    int datum = 0, zone = 0;
    if (projected ? !ORVOGetPCSInfo(code, nullptr, nullptr, nullptr, nullptr) &&
                        ORVOPCSToMapSys(code, &datum, &zone) == KvUserDefined
                  : !ORVOGetGCSInfo(code, nullptr, nullptr, nullptr, nullptr))
        return false;
    ORVO *keys = ORVONewX(nullptr, 0);
    if (keys == nullptr)
        return false;
    ORVOKeySet(keys, GTModelTypeGeoKey, TYPE_SHORT, 1, model);
    ORVOKeySet(keys, projected ? ProjectedCSTypeGeoKey : GeographicTypeGeoKey, TYPE_SHORT, 1, code);
    ORVOGetDefn(keys, defn);
    ORVOFree(keys);
    return true;
}

bool VerticalCodes(PJ_CONTEXT *ctx, const PJ *vertical, KeysOfCrs *out, std::string *why)
{
    PjPtr identified;
    const int code = IdentifiedCode(ctx, vertical, &identified);
    if (code == 0) {
        *why = "its vertical system " + NameOf(vertical) +
               " has no EPSG code, which the vertical keys need";
        return false;
    }
    PjPtr datum(proj_crs_get_datum_forced(ctx, identified.get()));
    const int datum_code = datum ? OwnCode(datum.get()) : 0;
    PjPtr cs(proj_crs_get_coordinate_system(ctx, identified.get()));
    const char *unit_auth = nullptr, *unit_code = nullptr;
    if (cs)
        proj_cs_get_axis_info(ctx, cs.get(), 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                              &unit_auth, &unit_code);
    const int units = CodeOf(unit_auth, unit_code);
    if (datum_code == 0 || units == 0) {
        *why = "the datum or unit of its vertical system EPSG:" + std::to_string(code) +
               " has no EPSG code";
        return false;
    }
    out->vertical_cs = code;
    out->vertical_datum = datum_code;
    out->vertical_units = units;
    return true;
}

const char *TypeName(PJ_TYPE type)
{
    switch (type) {
    case PJ_TYPE_GEOGRAPHIC_3D_CRS:
        return "a geographic 3D system (keys give heights only through a vertical system)";
    case PJ_TYPE_ENGINEERING_CRS: return "an engineering system";
    case PJ_TYPE_VERTICAL_CRS: return "a vertical system without a horizontal one";
    case PJ_TYPE_TEMPORAL_CRS: return "a temporal system";
    default: return "a system of a kind GeoTIFF keys do not describe";
    }
}

} // namespace

int IdentifiedCode(PJ_CONTEXT *ctx, const PJ *obj, PjPtr *found)
{
    // An object that names its EPSG code is identified as PROJ's
    // identification does first: the code's own object, of the same name
    // and equivalent, is the one candidate at 100 %.  Asked directly, that
    // costs half of PROJ's whole search.
    if (const int own = OwnCode(obj); own != 0) {
        const std::string code = std::to_string(own);
        PjPtr entry(
            proj_create_from_database(ctx, "EPSG", code.c_str(), PJ_CATEGORY_CRS, 0, nullptr));
        if (entry && NameOf(entry.get()) == NameOf(obj) &&
            proj_is_equivalent_to(obj, entry.get(), PJ_COMP_EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS)) {
            if (found != nullptr)
                *found = std::move(entry);
            return own;
        }
    }
    int *confidence = nullptr;
    PjListPtr list(proj_identify(ctx, obj, "EPSG", nullptr, &confidence));
    if (!list) {
        proj_int_list_destroy(confidence);
        return 0;
    }
    const int own = OwnCode(obj);
    const int count = proj_list_get_count(list.get());
    int chosen = -1, at_full = 0;
    for (int i = 0; i < count; ++i) {
        if (confidence[i] < 100)
            continue;
        PjPtr candidate(proj_list_get(ctx, list.get(), i));
        if (!candidate)
            continue;
        ++at_full;
        if (chosen < 0 || (own != 0 && OwnCode(candidate.get()) == own))
            chosen = i;
    }
    proj_int_list_destroy(confidence);
    if (chosen < 0)
        return 0;
    PjPtr candidate(proj_list_get(ctx, list.get(), chosen));
    const int code = OwnCode(candidate.get());
    // Several candidates at 100 % name no one code, unless the object
    // names one of them itself.
    if (code == 0 || (at_full > 1 && code != own))
        return 0;
    if (found != nullptr)
        *found = std::move(candidate);
    return code;
}

PjPtr HorizontalPart(PJ_CONTEXT *ctx, const PJ *crs)
{
    PjPtr part;
    if (proj_get_type(crs) == PJ_TYPE_COMPOUND_CRS)
        part.reset(proj_crs_get_sub_crs(ctx, crs, 0));
    else
        part.reset(proj_clone(ctx, crs));
    if (part && proj_get_type(part.get()) == PJ_TYPE_BOUND_CRS)
        part.reset(proj_get_source_crs(ctx, part.get()));
    return part;
}

PjPtr VerticalPart(PJ_CONTEXT *ctx, const PJ *crs)
{
    PjPtr part;
    if (proj_get_type(crs) != PJ_TYPE_COMPOUND_CRS)
        return part;
    part.reset(proj_crs_get_sub_crs(ctx, crs, 1));
    if (part && proj_get_type(part.get()) == PJ_TYPE_BOUND_CRS)
        part.reset(proj_get_source_crs(ctx, part.get()));
    return part;
}

bool MapCrs(const ORVOProjCRS &crs, bool user_defined, KeysOfCrs *out, std::string *why)
{
    PJ_CONTEXT *ctx = crs.ProjContext();
    out->name = crs.name;
    const PJ *whole = crs.crs.get();

    // A datum shift to WGS 84 that a bound system carries.
    PjPtr horizontal_bound;
    if (proj_get_type(whole) == PJ_TYPE_COMPOUND_CRS)
        horizontal_bound.reset(proj_crs_get_sub_crs(ctx, whole, 0));
    const PJ *bound = horizontal_bound ? horizontal_bound.get() : whole;
    if (proj_get_type(bound) == PJ_TYPE_BOUND_CRS) {
        PjPtr shift(proj_crs_get_coordoperation(ctx, bound));
        if (!shift ||
            !proj_coordoperation_get_towgs84_values(ctx, shift.get(), out->towgs84, 7, 0)) {
            *why = "its datum shift is not the Helmert transformation to WGS 84 that "
                   "GeogTOWGS84GeoKey carries";
            return false;
        }
        // A translation only is written as its three values.
        out->towgs84_count = 3;
        for (int i = 3; i < 7; ++i)
            if (out->towgs84[i] != 0.0)
                out->towgs84_count = 7;
    }

    PjPtr horizontal = HorizontalPart(ctx, whole);
    if (!horizontal) {
        *why = "PROJ gives no horizontal part of it";
        return false;
    }
    if (PjPtr vertical = VerticalPart(ctx, whole)) {
        if (proj_get_type(vertical.get()) != PJ_TYPE_VERTICAL_CRS) {
            *why = "the second part of the compound system is not a vertical system";
            return false;
        }
        if (!VerticalCodes(ctx, vertical.get(), out, why))
            return false;
    }

    const PJ *h = horizontal.get();
    const PJ_TYPE type = proj_get_type(h);
    int model = 0;
    if (type == PJ_TYPE_PROJECTED_CRS)
        model = ModelTypeProjected;
    else if (type == PJ_TYPE_GEOGRAPHIC_2D_CRS)
        model = ModelTypeGeographic;
    else if (type == PJ_TYPE_GEOCENTRIC_CRS)
        model = ModelTypeGeocentric;
    if (model == 0 || (model == ModelTypeGeographic && proj_crs_is_derived(ctx, h))) {
        *why =
            model == 0 ? TypeName(type) : "a derived geographic system (a rotated pole or similar)";
        return false;
    }
    if (model == ModelTypeProjected) {
        out->projected_name = NameOf(h);
        PjPtr base(proj_crs_get_geodetic_crs(ctx, h));
        out->geographic_name = NameOf(base.get());
    } else if (model == ModelTypeGeographic) {
        out->geographic_name = NameOf(h);
    }

    if (!user_defined && model != ModelTypeGeocentric && out->towgs84_count == 0) {
        const int code = IdentifiedCode(ctx, h);
        if (code != 0 && CodedDefinition(code, model, &out->defn)) {
            out->coded = true;
            return true;
        }
    }

    const Axes axes = AxesOf(ctx, h);
    // The defining keys: start from the definition of no keys at all.
    {
        ORVO *keys = ORVONewX(nullptr, 0);
        if (keys == nullptr) {
            *why = "out of memory";
            return false;
        }
        ORVOGetDefn(keys, &out->defn);
        ORVOFree(keys);
    }
    ORVODefn &defn = out->defn;
    defn.ModelType = static_cast<short>(model);
    PjPtr geodetic(model == ModelTypeGeographic ? proj_clone(ctx, h)
                                                : proj_crs_get_geodetic_crs(ctx, h));
    Geodesy g;
    if (!geodetic || !ReadGeodesy(ctx, geodetic.get(), &g, why))
        return false;
    GeographicPart(g, !user_defined && out->towgs84_count == 0, &defn);
    if (model == ModelTypeGeographic)
        return AxesCarried(ctx, h, axes, why);

    const int linear = LinearUnitCode(axes.unit, axes.unit_name);
    if (linear == 0) {
        *why = "its linear unit (" + axes.unit_name +
               ") has no EPSG code, which keys need for any unit but the metre";
        return false;
    }
    defn.LinearUnitCode = static_cast<short>(linear);
    ORVOGetUOMLengthInfo(linear, nullptr, &defn.LinearUnitToMeters);
    if (model == ModelTypeGeocentric)
        return true;
    return ProjectionPart(ctx, h, g, &defn, why) && AxesCarried(ctx, h, axes, why);
}

} // namespace orvo::proj
