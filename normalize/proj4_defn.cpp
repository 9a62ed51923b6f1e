// The PROJ.4 definition string of a normalized definition: projection,
// ellipsoid and units parts.  No datum shift and no prime meridian are
// carried.
#include <cstdlib>
#include <cstring>
#include <string>

#include "normalize/proj4_format.h"
#include "orvo.h"

namespace orvo::normalize {
namespace {

// Ties a method to its PROJ text and to the parameter slots that fill it. The slots stand in the
// order of the conversions in the format, which need not be the order of the slots in the
// definition.
struct ProjectionForm {
    int ct_method;
    const char *format;
    int slots[6]; // -1 ends the list
};

// Keep the number and order of slots in step with the conversions when a row changes. A slot may
// be repeated: Lambert with one standard parallel lists slot 0 twice, so a latitude of 46.5 is
// written as both lat_0 and lat_1.
constexpr ProjectionForm kProjectionForms[] = {
    {CT_TransverseMercator,
     "+proj=tmerc +lat_0=%.9f +lon_0=%.9f +k=%f +x_0=%.3f +y_0=%.3f ",
     {0, 1, 4, 5, 6, -1}},
    {CT_ObliqueMercator,
     "+proj=omerc +lat_0=%.9f +lonc=%.9f +alpha=%.9f +k=%.9f +x_0=%.3f +y_0=%.3f ",
     {0, 1, 2, 4, 5, 6}},
    {CT_Mercator,
     "+proj=merc +lat_ts=%.9f +lon_0=%.9f +k=%f +x_0=%.3f +y_0=%.3f ",
     {0, 1, 4, 5, 6, -1}},
    {CT_LambertConfConic_2SP,
     "+proj=lcc +lat_0=%.9f +lon_0=%.9f +lat_1=%.9f +lat_2=%.9f  +x_0=%.3f +y_0=%.3f ",
     {0, 1, 2, 3, 5, 6}},
    {CT_LambertConfConic_1SP,
     "+proj=lcc +lat_0=%.9f +lat_1=%.9f +lon_0=%.9f +k_0=%.9f +x_0=%.3f +y_0=%.3f ",
     {0, 0, 1, 4, 5, 6}},
    {CT_LambertAzimEqualArea,
     "+proj=laea +lat_0=%.9f +lon_0=%.9f +x_0=%.3f +y_0=%.3f ",
     {0, 1, 5, 6, -1}},
    {CT_AlbersEqualArea,
     "+proj=aea +lat_1=%.9f +lat_2=%.9f +lat_0=%.9f +lon_0=%.9f +x_0=%.3f +y_0=%.3f ",
     {0, 1, 2, 3, 5, 6}},
    {CT_AzimuthalEquidistant,
     "+proj=aeqd +lat_0=%.9f +lon_0=%.9f +x_0=%.3f +y_0=%.3f ",
     {0, 1, 5, 6, -1}},
    {CT_EquidistantConic,
     "+proj=eqdc +lat_1=%.9f +lat_2=%.9f +lat_0=%.9f +lon_0=%.9f +x_0=%.3f +y_0=%.3f ",
     {0, 1, 2, 3, 5, 6}},
    {CT_Stereographic,
     "+proj=stere +lat_0=%.9f +lon_0=%.9f +x_0=%.3f +y_0=%.3f ",
     {0, 1, 5, 6, -1}},
    {CT_ObliqueStereographic,
     "+proj=stere +lat_0=%.9f +lon_0=%.9f +k=%f +x_0=%.3f +y_0=%.3f ",
     {0, 1, 4, 5, 6, -1}},
    {CT_Equirectangular,
     "+proj=eqc +lat_ts=%.9f +lon_0=%.9f +x_0=%.3f +y_0=%.3f ",
     {0, 1, 5, 6, -1}},
    {CT_CassiniSoldner,
     "+proj=cass +lat_0=%.9f +lon_0=%.9f +x_0=%.3f +y_0=%.3f ",
     {0, 1, 5, 6, -1}},
    {CT_Gnomonic, "+proj=gnom +lat_0=%.9f +lon_0=%.9f +x_0=%.3f +y_0=%.3f ", {0, 1, 5, 6, -1}},
    {CT_MillerCylindrical,
     "+proj=mill +lat_0=%.9f +lon_0=%.9f +x_0=%.3f +y_0=%.3f +R_A ",
     {0, 1, 5, 6, -1}},
    {CT_Orthographic, "+proj=ortho +lat_0=%.9f +lon_0=%.9f +x_0=%.3f +y_0=%.3f ", {0, 1, 5, 6, -1}},
    {CT_Polyconic, "+proj=poly +lat_0=%.9f +lon_0=%.9f +x_0=%.3f +y_0=%.3f ", {0, 1, 5, 6, -1}},
    {CT_Robinson, "+proj=robin +lon_0=%.9f +x_0=%.3f +y_0=%.3f ", {1, 5, 6, -1}},
    {CT_Sinusoidal, "+proj=sinu +lon_0=%.9f +x_0=%.3f +y_0=%.3f ", {1, 5, 6, -1}},
    {CT_VanDerGrinten, "+proj=vandg +lon_0=%.9f +x_0=%.3f +y_0=%.3f +R_A ", {1, 5, 6, -1}},
    {CT_NewZealandMapGrid,
     "+proj=nzmg +lat_0=%.9f +lon_0=%.9f +x_0=%.3f +y_0=%.3f ",
     {0, 1, 5, 6, -1}},
    {CT_CylindricalEqualArea,
     "+proj=cea +lat_ts=%.9f +lon_0=%.9f  +x_0=%.3f +y_0=%.3f ",
     {0, 1, 5, 6, -1}},
    {CT_ObliqueMercator_Laborde,
     "+proj=labrd +lat_0=%.9f +lon_0=%.9f +azi=%.9f +k=%.9f +x_0=%.3f +y_0=%.3f ",
     {0, 1, 2, 4, 5, 6}},
};

// South orientated: westings and southings grow away from the false
// origin, which PROJ adds before it turns the axes.
constexpr const char *kSouthOrientated =
    "+proj=tmerc +lat_0=%.9f +lon_0=%.9f +k=%.9f +x_0=%.3f +y_0=%.3f +axis=wsu ";

// The pole is fixed in the text, and the latitude from slot 0 goes to lat_ts.
constexpr const char *kPolarNorth =
    "+proj=stere +lat_0=90 +lat_ts=%.9f +lon_0=%.9f +k=%.9f +x_0=%.3f +y_0=%.3f ";
constexpr const char *kPolarSouth =
    "+proj=stere +lat_0=-90 +lat_ts=%.9f +lon_0=%.9f +k=%.9f +x_0=%.3f +y_0=%.3f ";

// Gathers the values that the slot list names and appends them through the format. Transverse
// Mercator's list 0, 1, 4, 5, 6, -1 passes five values, with the scale from slot 4 third.
void AppendForm(std::string &out, const char *format, const int *slots, const ORVODefn &defn)
{
    double v[6] = {};
    int n = 0;
    // The bound is tested before the slot is read because a list of six slots has no room for the
    // closing -1.
    for (; n < 6 && slots[n] >= 0; ++n)
        v[n] = defn.ParmValues[slots[n]];
    AppendProj4(out, format, v, n);
}

// The first case that fits wins, so the order matters: a geographic model or a northern UTM zone
// is settled before the transformation method is looked at. A method with no form adds nothing,
// and the string then begins with the ellipsoid part.
void AppendProjection(std::string &out, const ORVODefn &defn)
{
    if (defn.ModelType == ModelTypeGeographic) {
        out += "+proj=latlong ";
        return;
    }
    if (defn.MapSys == MapSysUTMNorth) {
        // The zone travels as a double because the braced values share that type, although the
        // format shows it as an integer.
        AppendProj4(out, "+proj=utm +zone=%d ", {static_cast<double>(defn.Zone)});
        return;
    }
    if (defn.CTMethod == CT_PolarStereographic) {
        static constexpr int slots[] = {0, 1, 4, 5, 6, -1};
        // The sign of the latitude in slot 0 chooses the pole: 71 gives lat_0=90 with lat_ts=71,
        // and -71 gives lat_0=-90 with lat_ts=-71.
        AppendForm(out, defn.ParmValues[0] > 0.0 ? kPolarNorth : kPolarSouth, slots, defn);
        return;
    }
    if (defn.CTMethod == CT_TransvMercator_SouthOrientated) {
        const ORVODefn &d = defn;
        // A false easting of 600000 is passed as -600000. Subtracting from 0.0 instead of negating
        // keeps a zero offset positive, since a negated zero would be formatted with a minus sign.
        AppendProj4(out, kSouthOrientated,
                    {d.ParmValues[0], d.ParmValues[1], d.ParmValues[4], 0.0 - d.ParmValues[5],
                     0.0 - d.ParmValues[6]});
        return;
    }
    for (const ProjectionForm &form : kProjectionForms)
        if (form.ct_method == defn.CTMethod) {
            AppendForm(out, form.format, form.slots, defn);
            return;
        }
}

// Four EPSG codes have PROJ names, and for them the axis lengths in the definition are not
// consulted. Other codes, the user-defined one included, are described by their axes.
void AppendEllipsoid(std::string &out, const ORVODefn &defn)
{
    switch (defn.EllipsoidCode) {
    case 7030: out += "+ellps=WGS84 "; return;
    case 7008: out += "+ellps=clrk66 "; return;
    case 7034: out += "+ellps=clrk80 "; return;
    case 7019: out += "+ellps=GRS80 "; return;
    default:
        // Both axes must be non-zero; with either one missing, no ellipsoid part is written.
        if (defn.SemiMajorAxis != 0.0 && defn.SemiMinorAxis != 0.0)
            AppendProj4(out, "+a=%.3f +b=%.3f ", {defn.SemiMajorAxis, defn.SemiMinorAxis});
    }
}

// Must be the last part appended: the to_meter text has no trailing space to separate it from
// anything that follows.
void AppendUnits(std::string &out, const ORVODefn &defn)
{
    switch (defn.LinearUnitCode) {
    case 9001: out += "+units=m "; return;
    case 9002: out += "+units=ft "; return;
    case 9003: out += "+units=us-ft "; return;
    case 9006: out += "+units=ind-ft "; return;
    case 9007: out += "+units=link "; return;
    case 9013: out += "+units=ind-yd "; return;
    case 9014: out += "+units=fath "; return;
    case 9015: out += "+units=kmi "; return;
    // Units without a name here are given by their size, so a factor of 0.9144 becomes
    // +to_meter=0.9144000000.
    default: AppendProj4(out, "+to_meter=%.10f", {defn.LinearUnitToMeters});
    }
}

} // namespace
} // namespace orvo::normalize

using namespace orvo::normalize;

// Builds the string in a fixed order, projection, ellipsoid, then units, and hands over a copy
// that the caller owns. The definition must not be null.
extern "C" ORVO_API char *ORVOGetProj4Defn(ORVODefn *defn)
{
    // The string may throw while it grows, and an exception must not leave a function that C code
    // can call, so failure is reported as null.
    try {
        std::string text;
        // A starting capacity that spares regrowth, not a limit on the length.
        text.reserve(512);
        AppendProjection(text, *defn);
        AppendEllipsoid(text, *defn);
        AppendUnits(text, *defn);
        // The copy comes from malloc, so it is released with free; strdup itself returns null when
        // memory runs out, which matches the result of the catch branch.
        return strdup(text.c_str());
    } catch (...) { // out of memory
        return nullptr;
    }
}

// No projection engine is carried: the converters change nothing.
extern "C" ORVO_API int ORVOProj4ToLatLong(ORVODefn *, int, double *, double *) { return 0; }
extern "C" ORVO_API int ORVOProj4FromLatLong(ORVODefn *, int, double *, double *) { return 0; }
