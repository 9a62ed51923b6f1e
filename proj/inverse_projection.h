// The bridge's own inverse of the commonest projections of exact PROJ.4
// strings (ellipsoidal Transverse Mercator, Lambert Conformal Conic,
// Mercator, polar and oblique stereographic, Albers, azimuthal equal-area
// and oblique Mercator), computed as PROJ computes them by
// default, so that the longitude and latitude of most files need neither
// PROJ's parser nor PROJ itself.
#ifndef ORVO_PROJ_INVERSE_PROJECTION_H
#define ORVO_PROJ_INVERSE_PROJECTION_H

#include <cstddef>
#include <optional>
#include <string_view>

namespace orvo::proj {

struct Parameters; // a string's parameters (inverse_projection.cpp)

// An ellipsoid of PROJ.4's +ellps= names: its semi-major axis and either
// its reciprocal flattening or its semi-minor axis, as PROJ states it.
struct NamedEllipsoid {
    const char *name;
    double a;
    bool by_minor_axis; // shape is b, else 1/f
    double shape;
};

// A unit of PROJ.4's +units= names and its size in metres.
struct NamedUnit {
    const char *name;
    double to_meter;
};

// The names the bridge knows without PROJ (a few; others go to PROJ).
const NamedEllipsoid *NamedEllipsoids(std::size_t *count);
const NamedUnit *NamedUnits(std::size_t *count);

// True when PROJ's Transverse Mercator is the exact series, as PROJ ships
// it: no proj.ini PROJ may read (in the directories of PROJ_DATA, else
// PROJ_LIB, the user's PROJ directory and PROJ's own data directory)
// names another tmerc_default_algo.  Worked out once per process.
bool ProjTransverseMercatorIsExact();

class InverseProjection {
public:
    // The inverse of a projection-only PROJ.4 string (no +pm, +towgs84 or
    // +type), when every token of it is one this class understands and the
    // figure is an ellipsoid; nothing otherwise, and for any string whose
    // parameters PROJ would refuse.
    static std::optional<InverseProjection> Of(std::string_view operation);

    enum class Outcome {
        Converted,
        Outside, // where PROJ refuses every point (its error, without it)
        Unsure,  // where the result is not known to be PROJ's: PROJ's point
    };

    // Model coordinates (in the string's units and axes) to longitude and
    // latitude in radians, longitude within [-pi, pi]; *lam and *phi are
    // set only when converted.
    Outcome ToLonLat(double x, double y, double *lam, double *phi) const;

    bool IsTransverseMercator() const { return method_ == Method::TransverseMercator; }

private:
    enum class Method {
        TransverseMercator,
        LambertConic,
        Mercator,
        PolarStereographic,
        Albers,
        AzimuthalEqualArea,
        ObliqueStereographic,
        ObliqueMercator
    };
    enum class Aspect { NorthPole, SouthPole, Equator, Oblique };
    static constexpr int kOrder = 6; // of the Transverse Mercator series

    // The constants of each method, once the common ones are set; false
    // for parameters PROJ refuses.
    bool SetUpConic(const Parameters &p, double phi0, double es);
    void SetUpTransverseMercator(double phi0);
    bool SetUpMercator(const Parameters &p, double lat0, double es);
    bool SetUpPolarStereographic(const Parameters &p, double lat0);
    bool SetUpAlbers(const Parameters &p, double phi0, double es);
    void SetUpAzimuthalEqualArea(double phi0, double es);
    bool SetUpObliqueStereographic(double phi0, double es);
    bool SetUpObliqueMercator(const Parameters &p, double phi0, double es);

    Outcome TransverseMercatorInverse(double x, double y, double *lam, double *phi) const;
    Outcome LambertConicInverse(double x, double y, double *lam, double *phi) const;
    Outcome MercatorInverse(double x, double y, double *lam, double *phi) const;
    Outcome PolarStereographicInverse(double x, double y, double *lam, double *phi) const;
    Outcome AlbersInverse(double x, double y, double *lam, double *phi) const;
    Outcome AzimuthalEqualAreaInverse(double x, double y, double *lam, double *phi) const;
    Outcome ObliqueStereographicInverse(double x, double y, double *lam, double *phi) const;
    Outcome ObliqueMercatorInverse(double x, double y, double *lam, double *phi) const;

    Method method_ = Method::TransverseMercator;
    // The axes: which input is the easting, and the signs of both.
    bool easting_first_ = true;
    double east_sign_ = 1.0, north_sign_ = 1.0;
    double to_meter_ = 1.0, x0_ = 0.0, y0_ = 0.0, inverse_a_ = 1.0, lam0_ = 0.0;
    double e_ = 0.0, k0_ = 1.0;
    // Transverse Mercator: the rectifying radius times k0, the northing
    // of the origin, the series from the plane to the conformal sphere and
    // from conformal to geodetic latitude.
    double qn_ = 0.0, zb_ = 0.0;
    double to_sphere_[kOrder] = {}, to_geodetic_[kOrder] = {};
    // Lambert Conformal Conic: the cone's constant, scale and the radius
    // of the origin.
    double n_ = 0.0, c_ = 0.0, rho0_ = 0.0;
    // Albers (with n_, c_ and rho0_): 1/n, the authalic value at the
    // poles and 1 - e^2.
    double dd_ = 0.0, ec_ = 0.0, one_es_ = 0.0;
    // Azimuthal equal-area (with dd_ and one_es_): the aspect, the
    // origin's latitude, q at the pole, the authalic radius, the sine and
    // cosine of the origin's authalic latitude and the series from
    // authalic to geodetic latitude.
    Aspect aspect_ = Aspect::Oblique;
    double phi0_ = 0.0, qp_ = 0.0, rq_ = 0.0, sinb1_ = 0.0, cosb1_ = 0.0;
    double authalic_[3] = {};
    // Oblique stereographic: the conformal sphere's exponent and constant,
    // the origin's latitude on it (and its sine and cosine) and the
    // sphere's diameter.
    double gauss_c_ = 0.0, gauss_k_ = 0.0, phic0_ = 0.0, sinc0_ = 0.0, cosc0_ = 0.0, r2_ = 0.0;
    // Oblique Mercator: the constants B and E of the conformal sphere, B/A,
    // the sine and cosine of the central line's azimuth there and of the
    // grid's rotation, and the offset of u.
    double oblique_b_ = 0.0, oblique_e_ = 0.0, bra_ = 0.0, u0_ = 0.0;
    double singam_ = 0.0, cosgam_ = 0.0, sinrot_ = 0.0, cosrot_ = 1.0;
    // Polar stereographic: the radius scale and which pole.
    double akm1_ = 0.0;
    bool south_ = false;
};

} // namespace orvo::proj

#endif
