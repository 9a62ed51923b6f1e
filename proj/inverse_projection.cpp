// Inverse Transverse Mercator, Lambert Conformal Conic and Mercator as PROJ
// computes them by default: its generic steps (axes, units, false origin, the
// semi-major axis; the central meridian added and the longitude wrapped
// afterwards), the sixth-order Krueger series for Transverse Mercator
// (PROJ's default algorithm) and the closed form with the iterated
// latitude for the conic and for Mercator.  Making PROJ's operation of a string costs about
// 200,000 instructions, and loading PROJ for the first one some 30
// million; these take a few thousand.  Anything not understood here is
// left to PROJ, which then gives its own results and errors.
#include "proj/inverse_projection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

// PROJ's own data directory, where its proj.ini is (set by the build).
#ifndef ORVO_PROJ_DATA_DIR
#define ORVO_PROJ_DATA_DIR ""
#endif

namespace orvo::proj {
namespace {

// PROJ's factor of degrees to radians.
constexpr double kDegToRad = .017453292519943296;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kQuarterPi = 0.78539816339744833;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 6.2831853071795864769;
constexpr double kEps10 = 1e-10;
// The flattening of the most flattened figure the bridge inverts itself.
constexpr double kMostFlattening = 0.01;

constexpr NamedEllipsoid kEllipsoidTable[] = {
    {"WGS84", 6378137.0, false, 298.257223563},  {"GRS80", 6378137.0, false, 298.257222101},
    {"WGS72", 6378135.0, false, 298.26},         {"clrk66", 6378206.4, true, 6356583.8},
    {"clrk80", 6378249.145, false, 293.4663},    {"clrk80ign", 6378249.2, false, 293.4660212936269},
    {"intl", 6378388.0, false, 297.0},           {"bessel", 6377397.155, false, 299.1528128},
    {"krass", 6378245.0, false, 298.3},          {"airy", 6377563.396, false, 299.3249646},
    {"GRS67", 6378160.0, false, 298.2471674270}, {"aust_SA", 6378160.0, false, 298.25},
};

constexpr NamedUnit kUnitTable[] = {
    {"m", 1.0},     {"km", 1000.0},   {"ft", 0.3048}, {"us-ft", 1200.0 / 3937.0},
    {"yd", 0.9144}, {"mi", 1609.344},
};

// The parameters the strings carry; any other makes the string PROJ's.
enum Key {
    kProj,
    kLat0,
    kLon0,
    kK,
    kK0,
    kX0,
    kY0,
    kLat1,
    kLat2,
    kLatTs,
    kEllps,
    kA,
    kB,
    kRf,
    kUnits,
    kToMeter,
    kAxis,
    kZone,
    kSouth,
    kNoDefs,
    kLonc,
    kAlpha,
    kGamma,
    kNoUoff,
    kKeyCount
};
constexpr std::array<std::string_view, kKeyCount> kKeyNames = {
    "proj",  "lat_0",  "lon_0", "k",       "k_0",  "x_0",   "y_0",   "lat_1",
    "lat_2", "lat_ts", "ellps", "a",       "b",    "rf",    "units", "to_meter",
    "axis",  "zone",   "south", "no_defs", "lonc", "alpha", "gamma", "no_uoff"};

constexpr unsigned Bit(Key key) { return 1u << key; }
// Keys any of the methods may carry.
constexpr unsigned kCommonKeys = Bit(kProj) | Bit(kEllps) | Bit(kA) | Bit(kB) | Bit(kRf) |
                                 Bit(kUnits) | Bit(kToMeter) | Bit(kAxis) | Bit(kNoDefs);

} // namespace

struct Parameters {
    std::array<std::string_view, kKeyCount> value{};
    unsigned present = 0;

    bool Has(Key key) const { return (present & Bit(key)) != 0; }
};

namespace {

// The tokens "+name=value" (or "+flag") of the string, each at most once.
std::optional<Parameters> Tokens(std::string_view text)
{
    Parameters p;
    while (!text.empty()) {
        const std::size_t start = text.find_first_not_of(' ');
        if (start == std::string_view::npos)
            break;
        text.remove_prefix(start);
        const std::size_t end = std::min(text.find(' '), text.size());
        std::string_view token = text.substr(0, end);
        text.remove_prefix(end);
        if (token.size() < 2 || token[0] != '+')
            return std::nullopt;
        token.remove_prefix(1);
        const std::size_t equals = token.find('=');
        const std::string_view name = token.substr(0, equals);
        const auto *found = std::find(kKeyNames.begin(), kKeyNames.end(), name);
        if (found == kKeyNames.end())
            return std::nullopt;
        const auto key = static_cast<Key>(found - kKeyNames.begin());
        const bool flag = key == kSouth || key == kNoDefs || key == kNoUoff;
        if (p.Has(key) || flag != (equals == std::string_view::npos))
            return std::nullopt;
        p.present |= Bit(key);
        if (!flag)
            p.value[key] = token.substr(equals + 1);
    }
    return p;
}

// A decimal number as the exact strings write them: an optional minus,
// digits and an optional fraction, nothing else (no exponent, no
// degree-minute-second forms, which PROJ reads its own way).
bool Number(std::string_view text, double *value)
{
    std::string_view digits = text;
    if (!digits.empty() && digits[0] == '-')
        digits.remove_prefix(1);
    bool any = false, point = false;
    for (const char c : digits) {
        if (c >= '0' && c <= '9')
            any = true;
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    if (!any)
        return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), *value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() &&
           std::isfinite(*value);
}

// An optional number: its default when absent.
bool NumberOr(const Parameters &p, Key key, double fallback, double *value)
{
    if (!p.Has(key)) {
        *value = fallback;
        return true;
    }
    return Number(p.value[key], value);
}

// The squared eccentricity and semi-major axis, as PROJ derives them from
// a name or from +a with +b or +rf; false for a sphere, a figure PROJ
// would refuse or one far flatter than the earth.
bool Ellipsoid(const Parameters &p, double *a, double *es)
{
    const bool named = p.Has(kEllps);
    double value = 0.0;
    double f = 0.0;
    if (named) {
        if (p.Has(kA) || p.Has(kB) || p.Has(kRf))
            return false;
        const NamedEllipsoid *e = std::find_if(
            std::begin(kEllipsoidTable), std::end(kEllipsoidTable),
            [&](const NamedEllipsoid &known) { return p.value[kEllps] == known.name; });
        if (e == std::end(kEllipsoidTable))
            return false;
        *a = e->a;
        f = e->by_minor_axis ? (e->a - e->shape) / e->a : 1.0 / e->shape;
    } else {
        if (!p.Has(kA) || p.Has(kB) == p.Has(kRf) || !Number(p.value[kA], a) || *a <= 0.0)
            return false;
        if (!Number(p.value[p.Has(kB) ? kB : kRf], &value) || value <= 0.0)
            return false;
        f = p.Has(kB) ? (*a - value) / *a : 1.0 / value;
    }
    // The series hold for figures of the earth's flattening (1/300), not
    // for any figure PROJ takes.
    *es = 2.0 * f - f * f;
    return f > 0.0 && f <= kMostFlattening;
}

// Metres per unit of the model coordinates.
bool ToMeter(const Parameters &p, double *to_meter)
{
    if (p.Has(kUnits) && p.Has(kToMeter))
        return false;
    if (p.Has(kUnits)) {
        const NamedUnit *u =
            std::find_if(std::begin(kUnitTable), std::end(kUnitTable),
                         [&](const NamedUnit &known) { return p.value[kUnits] == known.name; });
        if (u == std::end(kUnitTable))
            return false;
        *to_meter = u->to_meter;
        return true;
    }
    return NumberOr(p, kToMeter, 1.0, to_meter) && *to_meter > 0.0;
}

// PROJ's axis letters: which model coordinate is the easting and which way
// each points; the third axis must point up.
bool Axes(const Parameters &p, bool *easting_first, double *east_sign, double *north_sign)
{
    if (!p.Has(kAxis))
        return true;
    const std::string_view axis = p.value[kAxis];
    if (axis.size() != 3 || axis[2] != 'u')
        return false;
    const auto along = [](char c) {
        return c == 'e' || c == 'w' ? 'e' : c == 'n' || c == 's' ? 'n' : '?';
    };
    if (along(axis[0]) == '?' || along(axis[1]) == '?' || along(axis[0]) == along(axis[1]))
        return false;
    *easting_first = along(axis[0]) == 'e';
    const char east = *easting_first ? axis[0] : axis[1];
    const char north = *easting_first ? axis[1] : axis[0];
    *east_sign = east == 'e' ? 1.0 : -1.0;
    *north_sign = north == 'n' ? 1.0 : -1.0;
    return true;
}

// The longitude brought within [-pi, pi], letting it overshoot a little
// so that the date line keeps its side.
double WrapLongitude(double lam)
{
    if (std::fabs(lam) < kPi + 1e-12)
        return lam;
    lam += kPi;
    lam -= kTwoPi * std::floor(lam / kTwoPi);
    return lam - kPi;
}

// sum c[k] sin(2(k+1) chi) added to chi, by Clenshaw's recurrence on the
// cosine and sine of 2 chi.
double AddSineSeries(const double *c, int count, double chi, double cos_2chi, double sin_2chi)
{
    const double two_cos = 2.0 * cos_2chi;
    double h = 0.0, h1 = c[count - 1], h2 = 0.0;
    for (int k = count - 2; k >= 0; --k) {
        h = -h2 + two_cos * h1 + c[k];
        h2 = h1;
        h1 = h;
    }
    return chi + h * sin_2chi;
}

// sum c[k] sin((k+1) w) of a real w.
double SineSeries(const double *c, int count, double w)
{
    const double r = 2.0 * std::cos(w);
    double hr = 0.0, hr1 = c[count - 1], hr2 = 0.0;
    for (int k = count - 2; k >= 0; --k) {
        hr = -hr2 + r * hr1 + c[k];
        hr2 = hr1;
        hr1 = hr;
    }
    return std::sin(w) * hr;
}

// sum c[k] sin((k+1) w) of a complex w = wr + i wi, given the sine and
// cosine of wr and the hyperbolic ones of wi: the real and imaginary parts.
void ComplexSineSeries(const double *c, int count, double sin_r, double cos_r, double sinh_i,
                       double cosh_i, double *real, double *imag)
{
    const double r = 2.0 * cos_r * cosh_i;
    const double i = -2.0 * sin_r * sinh_i;
    double hr = c[count - 1], hi = 0.0, hr1 = 0.0, hi1 = 0.0;
    for (int k = count - 2; k >= 0; --k) {
        const double hr2 = hr1, hi2 = hi1;
        hr1 = hr;
        hi1 = hi;
        hr = -hr2 + r * hr1 - i * hi1 + c[k];
        hi = -hi2 + i * hr1 + r * hi1;
    }
    const double sr = sin_r * cosh_i, si = cos_r * sinh_i;
    *real = sr * hr - si * hi;
    *imag = sr * hi + si * hr;
}

// exp(-psi) of the isometric latitude psi of phi.
double Ts(double phi, double sinphi, double e)
{
    const double cosphi = std::cos(phi);
    return std::exp(e * std::atanh(e * sinphi)) *
           (sinphi > 0 ? cosphi / (1 + sinphi) : (1 - sinphi) / cosphi);
}

double Ms(double sinphi, double cosphi, double es)
{
    return cosphi / std::sqrt(1.0 - es * sinphi * sinphi);
}

// The authalic function q of a latitude's sine (PROJ's qsfn).
double Qs(double sinphi, double e, double one_es)
{
    const double con = e * sinphi;
    const double div1 = 1.0 - con * con;
    const double div2 = 1.0 + con;
    return one_es * (sinphi / div1 - (.5 / e) * std::log((1. - con) / div2));
}

// The distance of a point from a cone's apex and the point about it, all
// turned over for a cone of negative n as PROJ turns them; false at the
// apex itself, which is PROJ's to place.
bool AboutApex(double rho0, double n, double *x, double *y, double *rho)
{
    *y = rho0 - *y;
    *rho = std::hypot(*x, *y);
    if (*rho == 0.0)
        return false;
    if (n < 0.) {
        *rho = -*rho;
        *x = -*x;
        *y = -*y;
    }
    return true;
}

// The tangent of the latitude whose conformal latitude has the tangent
// taup, by Newton's method as PROJ iterates it; false when it does not
// settle in PROJ's five steps (PROJ then reports an error).
bool TanLatitude(double taup, double e, double *tau)
{
    constexpr int kSteps = 5;
    const double rooteps = std::sqrt(std::numeric_limits<double>::epsilon());
    const double tol = rooteps / 10;
    const double tmax = 2 / rooteps;
    const double e2m = 1 - e * e;
    const double stol = tol * std::max(1.0, std::fabs(taup));
    double t = std::fabs(taup) > 70 ? taup * std::exp(e * std::atanh(e)) : taup / e2m;
    if (!(std::fabs(t) < tmax)) {
        *tau = t;
        return true;
    }
    for (int i = 0; i < kSteps; ++i) {
        const double tau1 = std::sqrt(1 + t * t);
        const double sig = std::sinh(e * std::atanh(e * t / tau1));
        const double taupa = std::sqrt(1 + sig * sig) * t - sig * tau1;
        const double dtau =
            (taup - taupa) * (1 + e2m * (t * t)) / (e2m * tau1 * std::sqrt(1 + taupa * taupa));
        t += dtau;
        if (!(std::fabs(dtau) >= stol)) {
            *tau = t;
            return true;
        }
    }
    return false;
}

// The Transverse Mercator series in the third flattening n: term j of a
// series (the factor of sin 2(j+1)x) is n^(j+1) times the polynomial in n
// of row j.  From the plane to the conformal sphere and back, and between
// conformal and geodetic latitude (Krueger's series to sixth order, as in
// PROJ).
using FlatteningSeries = double[6][6];
constexpr FlatteningSeries kPlaneToSphere = {
    {-1 / 2.0, 2 / 3.0, -37 / 96.0, 1 / 360.0, 81 / 512.0, -96199 / 604800.0},
    {-1 / 48.0, -1 / 15.0, 437 / 1440.0, -46 / 105.0, 1118711 / 3870720.0},
    {-17 / 480.0, 37 / 840.0, 209 / 4480.0, -5569 / 90720.0},
    {-4397 / 161280.0, 11 / 504.0, 830251 / 7257600.0},
    {-4583 / 161280.0, 108847 / 3991680.0},
    {-20648693 / 638668800.0}};
constexpr FlatteningSeries kSphereToPlane = {
    {1 / 2.0, -2 / 3.0, 5 / 16.0, 41 / 180.0, -127 / 288.0, 7891 / 37800.0},
    {13 / 48.0, -3 / 5.0, 557 / 1440.0, 281 / 630.0, -1983433 / 1935360.0},
    {61 / 240.0, -103 / 140.0, 15061 / 26880.0, 167603 / 181440.0},
    {49561 / 161280.0, -179 / 168.0, 6601661 / 7257600.0},
    {34729 / 80640.0, -3418889 / 1995840.0},
    {212378941 / 319334400.0}};
constexpr FlatteningSeries kToGeodetic = {
    {2, -2 / 3.0, -2, 116 / 45.0, 26 / 45.0, -2854 / 675.0},
    {7 / 3.0, -8 / 5.0, -227 / 45.0, 2704 / 315.0, 2323 / 945.0},
    {56 / 15.0, -136 / 35.0, -1262 / 105.0, 73814 / 2835.0},
    {4279 / 630.0, -332 / 35.0, -399572 / 14175.0},
    {4174 / 315.0, -144838 / 6237.0},
    {601676 / 22275.0}};
constexpr FlatteningSeries kToConformal = {
    {-2, 2 / 3.0, 4 / 3.0, -82 / 45.0, 32 / 45.0, 4642 / 4725.0},
    {5 / 3.0, -16 / 15.0, -13 / 9.0, 904 / 315.0, -1522 / 945.0},
    {-26 / 15.0, 34 / 21.0, 8 / 5.0, -12686 / 2835.0},
    {1237 / 630.0, -12 / 5.0, -24832 / 14175.0},
    {-734 / 315.0, 109598 / 31185.0},
    {444337 / 155925.0}};

// The terms of a series for the flattening n, by Horner's rule.
void SeriesOfFlattening(const FlatteningSeries &rows, double n, double *terms)
{
    double power = n;
    for (int j = 0; j < 6; ++j) {
        double sum = rows[j][5 - j];
        for (int k = 4 - j; k >= 0; --k)
            sum = rows[j][k] + n * sum;
        terms[j] = power * sum;
        power *= n;
    }
}

// The Transverse Mercator inverse's reach from the central meridian, in
// units of the rectifying radius times k0: PROJ refuses points beyond 150
// degrees of the conformal sphere (2.6234); up to 2.5 the bridge gives
// its points (within 1e-11 degrees of PROJ's wherever both were compared),
// past 2.75 PROJ's refusal, and between the two PROJ decides.  Northings
// count from the origin's latitude, in the same units; past a pole and
// back (pi) the point is PROJ's.
constexpr double kTransverseMercatorReach = 2.5;
constexpr double kTransverseMercatorRefused = 2.75;
constexpr double kTransverseMercatorNorthing = kPi;
// How far from the false origin, in semi-major axes over k0, the conic
// stays the bridge's: PROJ refuses none of its points, and out to there
// (some 32,000 km) the two were found within 1e-11 degrees.
constexpr double kConicReach = 5.0;
// Mercator: eastings within half a turn of the central meridian and
// northings of isometric latitudes up to 10 (some 89.99 degrees), in
// semi-major axes over k0, are the bridge's; the rest PROJ's.
constexpr double kMercatorEasting = kPi;
constexpr double kMercatorNorthing = 10.0;
// Polar stereographic: out to 5 times the radius of the equator's circle
// (some 67 degrees into the other hemisphere) the bridge's points, past
// it PROJ's; the latitude's iteration is PROJ's, of as many steps.
constexpr double kPolarStereographicReach = 5.0;
constexpr int kPolarStereographicSteps = 8;
// Albers: as far out as the conic, short of the poles' circles (within
// 1e-7 of their authalic value, where PROJ puts the point at the pole),
// with PROJ's iteration for the latitude.
constexpr double kAlbersReach = 5.0;
constexpr double kAlbersPoleTolerance = 1e-7;
constexpr int kAlbersSteps = 15;
// Azimuthal equal-area: points out to 0.95 of the way to the antipode's
// circle (some 144 degrees from the centre; polar aspects, where the
// authalic sine reaches -0.8) are the bridge's.
constexpr double kAzimuthalReach = 0.95;
constexpr double kAzimuthalPolarReach = 0.8;
// Oblique stereographic: points out to twice the sphere's diameter from
// the origin (some 127 degrees on the sphere) are the bridge's, with
// PROJ's iteration back to the ellipsoid's latitude.
constexpr double kObliqueStereographicReach = 2.0;
constexpr int kGaussSteps = 20;
// Oblique Mercator: points within 2 semi-major axes (some 12,700 km) of
// the false origin, short of the poles of the central line, are the
// bridge's.
constexpr double kObliqueMercatorReach = 2.0;
constexpr double kObliqueMercatorPole = 1e-7;

// The text of a regular file of at most 1 MiB ("" when there is none); a
// FIFO or a device of that name is not waited for.
std::string SmallFile(const std::string &path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return "";
    std::string text;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= (1 << 20)) {
        text.resize(static_cast<std::size_t>(st.st_size));
        const ssize_t got = read(fd, text.data(), text.size());
        text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    close(fd);
    return text;
}

std::string_view Trimmed(std::string_view text)
{
    const std::size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string_view::npos)
        return {};
    return text.substr(start, text.find_last_not_of(" \t\r") - start + 1);
}

// True unless a line "tmerc_default_algo = VALUE" of the ini text names
// another algorithm than the exact series.
bool IniKeepsExactTransverseMercator(std::string_view ini)
{
    while (!ini.empty()) {
        const std::size_t end = std::min(ini.find('\n'), ini.size());
        const std::string_view line = ini.substr(0, end);
        ini.remove_prefix(std::min(end + 1, ini.size()));
        const std::size_t equals = line.find('=');
        if (equals != std::string_view::npos &&
            Trimmed(line.substr(0, equals)) == "tmerc_default_algo" &&
            Trimmed(line.substr(equals + 1)) != "poder_engsager")
            return false;
    }
    return true;
}

// The directories whose proj.ini PROJ may read.
std::vector<std::string> ProjIniDirectories()
{
    std::vector<std::string> dirs;
    const char *data = std::getenv("PROJ_DATA");
    if (data == nullptr || *data == '\0')
        data = std::getenv("PROJ_LIB");
    for (std::string_view list = data != nullptr ? data : ""; !list.empty();) {
        const std::size_t end = std::min(list.find(':'), list.size());
        if (end > 0)
            dirs.emplace_back(list.substr(0, end));
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    if (const char *xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0')
        dirs.push_back(std::string(xdg) + "/proj");
    else if (const char *home = std::getenv("HOME"); home != nullptr && *home != '\0')
        dirs.push_back(std::string(home) + "/.local/share/proj");
    if (*ORVO_PROJ_DATA_DIR != '\0')
        dirs.emplace_back(ORVO_PROJ_DATA_DIR);
    return dirs;
}

} // namespace

bool ProjTransverseMercatorIsExact()
{
    static const bool exact = [] {
        for (const std::string &dir : ProjIniDirectories()) {
            if (!IniKeepsExactTransverseMercator(SmallFile(dir + "/proj.ini")))
                return false;
        }
        return true;
    }();
    return exact;
}

const NamedEllipsoid *NamedEllipsoids(std::size_t *count)
{
    *count = std::size(kEllipsoidTable);
    return kEllipsoidTable;
}

const NamedUnit *NamedUnits(std::size_t *count)
{
    *count = std::size(kUnitTable);
    return kUnitTable;
}

std::optional<InverseProjection> InverseProjection::Of(std::string_view operation)
{
    const std::optional<Parameters> parsed = Tokens(operation);
    if (!parsed)
        return std::nullopt;
    const Parameters &p = *parsed;
    const std::string_view name = p.value[kProj];
    const bool utm = name == "utm", lcc = name == "lcc", merc = name == "merc",
               stere = name == "stere", aea = name == "aea", laea = name == "laea";
    const bool sterea = name == "sterea", omerc = name == "omerc";
    if (!p.Has(kProj) ||
        (!utm && !lcc && !merc && !stere && !aea && !laea && !sterea && !omerc && name != "tmerc"))
        return std::nullopt;
    const unsigned origin = Bit(kLat0) | Bit(kLon0) | Bit(kK) | Bit(kK0) | Bit(kX0) | Bit(kY0);
    const unsigned allowed =
        kCommonKeys | (utm             ? Bit(kZone) | Bit(kSouth)
                       : lcc || aea    ? origin | Bit(kLat1) | Bit(kLat2)
                       : merc || stere ? origin | Bit(kLatTs)
                       : omerc ? origin | Bit(kLonc) | Bit(kAlpha) | Bit(kGamma) | Bit(kNoUoff)
                               : origin);
    if ((p.present & ~allowed) != 0 || (p.Has(kK) && p.Has(kK0)))
        return std::nullopt;

    InverseProjection inv;
    double a = 0.0, es = 0.0;
    if (!Ellipsoid(p, &a, &es) || !ToMeter(p, &inv.to_meter_) ||
        !Axes(p, &inv.easting_first_, &inv.east_sign_, &inv.north_sign_))
        return std::nullopt;
    inv.inverse_a_ = 1.0 / a;
    inv.e_ = std::sqrt(es);

    double lat0 = 0.0, lon0 = 0.0;
    if (utm) {
        // Zone 1 to 60 as digits; the central meridian, scale and false
        // origin are UTM's.
        int zone = 0;
        const std::string_view text = p.value[kZone];
        const auto result = std::from_chars(text.data(), text.data() + text.size(), zone);
        if (!p.Has(kZone) || text.empty() || text[0] == '-' || result.ec != std::errc() ||
            result.ptr != text.data() + text.size() || zone < 1 || zone > 60)
            return std::nullopt;
        inv.lam0_ = (zone - 1 + .5) * kPi / 30. - kPi;
        inv.k0_ = 0.9996;
        inv.x0_ = 500000.;
        inv.y0_ = p.Has(kSouth) ? 10000000. : 0.;
    } else {
        if (!NumberOr(p, kLat0, 0.0, &lat0) || !NumberOr(p, kLon0, 0.0, &lon0) ||
            !NumberOr(p, p.Has(kK0) ? kK0 : kK, 1.0, &inv.k0_) ||
            !NumberOr(p, kX0, 0.0, &inv.x0_) || !NumberOr(p, kY0, 0.0, &inv.y0_))
            return std::nullopt;
        if (std::fabs(lat0) > 90.0 || std::fabs(lon0) > 360.0 || inv.k0_ <= 0.0)
            return std::nullopt;
        inv.lam0_ = lon0 * kDegToRad;
    }
    const double phi0 = lat0 * kDegToRad;
    // The inverse, once its method's set-up took the parameters.
    const auto made = [&inv](bool set_up) {
        return set_up ? std::optional<InverseProjection>(inv) : std::nullopt;
    };
    if (merc) {
        inv.method_ = Method::Mercator;
        return made(inv.SetUpMercator(p, lat0, es));
    }
    if (omerc) {
        inv.method_ = Method::ObliqueMercator;
        return made(inv.SetUpObliqueMercator(p, phi0, es));
    }
    if (sterea) {
        inv.method_ = Method::ObliqueStereographic;
        return made(inv.SetUpObliqueStereographic(phi0, es));
    }
    if (laea) {
        // PROJ's azimuthal equal-area takes no scale.
        inv.method_ = Method::AzimuthalEqualArea;
        if (p.Has(kK) || p.Has(kK0))
            return std::nullopt;
        inv.SetUpAzimuthalEqualArea(phi0, es);
        return inv;
    }
    if (aea) {
        inv.method_ = Method::Albers;
        return made(!p.Has(kK) && !p.Has(kK0) && inv.SetUpAlbers(p, phi0, es));
    }
    if (stere) {
        inv.method_ = Method::PolarStereographic;
        return made(inv.SetUpPolarStereographic(p, lat0));
    }
    if (lcc) {
        inv.method_ = Method::LambertConic;
        return made(inv.SetUpConic(p, phi0, es));
    }
    inv.SetUpTransverseMercator(phi0);
    return inv;
}

bool InverseProjection::SetUpConic(const Parameters &p, double phi0, double es)
{
    double lat1 = 0.0, lat2 = 0.0;
    if (!p.Has(kLat1) || !Number(p.value[kLat1], &lat1) || !NumberOr(p, kLat2, lat1, &lat2))
        return false;
    const double phi1 = lat1 * kDegToRad;
    const double phi2 = p.Has(kLat2) ? lat2 * kDegToRad : phi1;
    // With one standard parallel and no origin, the origin is on it.
    const double phi_origin = !p.Has(kLat2) && !p.Has(kLat0) ? phi1 : phi0;
    if (std::fabs(phi1) > kHalfPi || std::fabs(phi2) >= kHalfPi || std::fabs(phi1 + phi2) < kEps10)
        return false;
    double sinphi = std::sin(phi1);
    const double cosphi = std::cos(phi1);
    if (std::fabs(cosphi) < kEps10)
        return false;
    n_ = sinphi;
    const double m1 = Ms(sinphi, cosphi, es);
    const double ml1 = Ts(phi1, sinphi, e_);
    if (ml1 == 0.0)
        return false;
    if (std::fabs(phi1 - phi2) >= kEps10) {
        sinphi = std::sin(phi2);
        n_ = std::log(m1 / Ms(sinphi, std::cos(phi2), es));
        const double denom = std::log(ml1 / Ts(phi2, sinphi, e_));
        if (n_ == 0.0 || denom == 0.0)
            return false;
        n_ /= denom;
    }
    c_ = rho0_ = m1 * std::pow(ml1, -n_) / n_;
    rho0_ *= std::fabs(std::fabs(phi_origin) - kHalfPi) < kEps10
                 ? 0.
                 : std::pow(Ts(phi_origin, std::sin(phi_origin), e_), n_);
    return std::isfinite(c_) && std::isfinite(rho0_) && c_ != 0.0;
}

bool InverseProjection::SetUpMercator(const Parameters &p, double lat0, double es)
{
    // PROJ's Mercator ignores +lat_0; a string with one other than 0 is
    // left to PROJ rather than guessed at.  The scale of a true-scale
    // latitude replaces +k_0, so a string with both is PROJ's too.
    if (lat0 != 0.0 || (p.Has(kLatTs) && (p.Has(kK) || p.Has(kK0))))
        return false;
    if (!p.Has(kLatTs))
        return true;
    double lat_ts = 0.0;
    if (!Number(p.value[kLatTs], &lat_ts))
        return false;
    const double phits = std::fabs(lat_ts * kDegToRad);
    if (phits >= kHalfPi)
        return false;
    k0_ = Ms(std::sin(phits), std::cos(phits), es);
    return k0_ > 0.0;
}

bool InverseProjection::SetUpPolarStereographic(const Parameters &p, double lat0)
{
    // Only the polar aspects, with a true-scale latitude of the pole's
    // side or a scale at the pole (not both: PROJ then ignores +k_0).
    if (std::fabs(lat0) != 90.0 || (p.Has(kLatTs) && (p.Has(kK) || p.Has(kK0))))
        return false;
    south_ = lat0 < 0.0;
    double lat_ts = lat0;
    if (!NumberOr(p, kLatTs, lat0, &lat_ts) || lat_ts == 0.0 || (lat_ts < 0.0) != south_ ||
        std::fabs(lat_ts) > 90.0)
        return false;
    const double phits = std::fabs(lat_ts * kDegToRad);
    if (std::fabs(phits - kHalfPi) < kEps10) {
        akm1_ = 2. * k0_ / std::sqrt(std::pow(1 + e_, 1 + e_) * std::pow(1 - e_, 1 - e_));
    } else {
        const double t = std::sin(phits);
        akm1_ = std::cos(phits) / Ts(phits, t, e_);
        akm1_ /= std::sqrt(1. - e_ * t * e_ * t);
    }
    return std::isfinite(akm1_) && akm1_ > 0.0;
}

bool InverseProjection::SetUpObliqueMercator(const Parameters &p, double phi0, double es)
{
    // The central line by its point (+lat_0, +lonc) and azimuth (+alpha,
    // with or without +gamma), the forms the exact strings write; the
    // two-point form, +lon_0 and rotations other than these are PROJ's.
    double lonc = 0.0, alpha = 0.0, gamma = 0.0;
    if (p.Has(kLon0) || !p.Has(kLonc) || !p.Has(kAlpha) || !Number(p.value[kLonc], &lonc) ||
        !Number(p.value[kAlpha], &alpha) || !NumberOr(p, kGamma, alpha, &gamma) ||
        std::fabs(lonc) > 360.0 || std::fabs(alpha) > 360.0 || std::fabs(gamma) > 360.0)
        return false;
    const double alpha_c = alpha * kDegToRad;
    const double lamc = lonc * kDegToRad;
    gamma *= kDegToRad;
    // Central lines through a pole or along the equator or a meridian
    // are PROJ's to judge.
    if (std::fabs(phi0) < kEps10 || std::fabs(phi0) > kHalfPi - 1e-6 ||
        std::fabs(std::cos(alpha_c)) < 1e-6 || std::fabs(std::sin(alpha_c)) < 1e-6)
        return false;
    const double com = std::sqrt(1. - es);
    const double sinph0 = std::sin(phi0), cosph0 = std::cos(phi0);
    const double con = 1. - es * sinph0 * sinph0;
    double b = cosph0 * cosph0;
    b = std::sqrt(1. + es * b * b / (1. - es));
    const double a = b * k0_ * com / con;
    const double d = b * com / (cosph0 * std::sqrt(con));
    double f = d * d - 1.;
    if (f <= 0.) {
        f = 0.;
    } else {
        f = std::sqrt(f);
        if (phi0 < 0.)
            f = -f;
    }
    f += d;
    oblique_e_ = f * std::pow(Ts(phi0, sinph0, e_), b);
    const double gamma0_sine = std::sin(alpha_c) / d;
    if (!(std::fabs(gamma0_sine) < 1.0))
        return false;
    const double gamma0 = std::asin(gamma0_sine);
    const double lam0_sine = .5 * (f - 1. / f) * std::tan(gamma0);
    if (!(std::fabs(lam0_sine) < 1.0))
        return false;
    lam0_ = lamc - std::asin(lam0_sine) / b;
    singam_ = std::sin(gamma0);
    cosgam_ = std::cos(gamma0);
    sinrot_ = std::sin(gamma);
    cosrot_ = std::cos(gamma);
    oblique_b_ = b;
    bra_ = b / a;
    // Hotine's variant B measures from the central point, variant A
    // (+no_uoff) from the natural origin.
    u0_ = 0.0;
    if (!p.Has(kNoUoff)) {
        u0_ = std::fabs(a / b * std::atan(std::sqrt(d * d - 1.) / std::cos(alpha_c)));
        if (phi0 < 0.)
            u0_ = -u0_;
    }
    return std::isfinite(oblique_e_) && std::isfinite(lam0_) && std::isfinite(bra_) &&
           std::isfinite(u0_) && oblique_e_ > 0.0;
}

bool InverseProjection::SetUpObliqueStereographic(double phi0, double es)
{
    // The conformal sphere of the origin's latitude (PROJ's Gauss sphere):
    // its radius, exponent, constant and the origin's latitude on it.
    const double sphi = std::sin(phi0);
    const double cphi2 = std::cos(phi0) * std::cos(phi0);
    const double rc = std::sqrt(1. - es) / (1. - es * sphi * sphi);
    gauss_c_ = std::sqrt(1. + es * cphi2 * cphi2 / (1. - es));
    // Origins at or near a pole are PROJ's.
    if (!(std::fabs(phi0) < kHalfPi - 1e-6) || gauss_c_ == 0.0)
        return false;
    const double chi = std::asin(sphi / gauss_c_);
    const double ratexp = 0.5 * gauss_c_ * e_;
    const double srat = std::pow((1. - e_ * sphi) / (1. + e_ * sphi), ratexp);
    if (srat == 0.0)
        return false;
    gauss_k_ = std::tan(.5 * chi + kQuarterPi) /
               (std::pow(std::tan(.5 * phi0 + kQuarterPi), gauss_c_) * srat);
    sinc0_ = std::sin(chi);
    cosc0_ = std::cos(chi);
    phic0_ = chi;
    r2_ = 2. * rc;
    return std::isfinite(gauss_k_) && gauss_k_ > 0.0;
}

void InverseProjection::SetUpAzimuthalEqualArea(double phi0, double es)
{
    one_es_ = 1.0 - es;
    phi0_ = phi0;
    qp_ = Qs(1., e_, one_es_);
    // The series from authalic to geodetic latitude, to third order in
    // e^2 as PROJ sums it.
    const double es2 = es * es, es3 = es2 * es;
    authalic_[0] = es / 3. + es2 * (31 / 180.) + es3 * (517 / 5040.);
    authalic_[1] = es2 * (23 / 360.) + es3 * (251 / 3780.);
    authalic_[2] = es3 * (761 / 45360.);
    const double t = std::fabs(phi0);
    if (std::fabs(t - kHalfPi) < kEps10) {
        aspect_ = phi0 < 0. ? Aspect::SouthPole : Aspect::NorthPole;
        dd_ = 1.;
        return;
    }
    rq_ = std::sqrt(.5 * qp_);
    if (t < kEps10) {
        aspect_ = Aspect::Equator;
        dd_ = 1. / rq_;
        return;
    }
    aspect_ = Aspect::Oblique;
    const double sinphi = std::sin(phi0);
    sinb1_ = Qs(sinphi, e_, one_es_) / qp_;
    cosb1_ = std::sqrt(1. - sinb1_ * sinb1_);
    dd_ = std::cos(phi0) / (std::sqrt(1. - es * sinphi * sinphi) * rq_ * cosb1_);
}

bool InverseProjection::SetUpAlbers(const Parameters &p, double phi0, double es)
{
    // Both standard parallels, as the strings write them.
    double lat1 = 0.0, lat2 = 0.0;
    if (!p.Has(kLat1) || !p.Has(kLat2) || !Number(p.value[kLat1], &lat1) ||
        !Number(p.value[kLat2], &lat2))
        return false;
    const double phi1 = lat1 * kDegToRad, phi2 = lat2 * kDegToRad;
    // Standard parallels at a pole are PROJ's to judge.
    if (std::fabs(phi1) >= kHalfPi || std::fabs(phi2) >= kHalfPi || std::fabs(phi1 + phi2) < kEps10)
        return false;
    one_es_ = 1.0 - es;
    double sinphi = std::sin(phi1);
    n_ = sinphi;
    const double m1 = Ms(sinphi, std::cos(phi1), es);
    const double ml1 = Qs(sinphi, e_, one_es_);
    if (std::fabs(phi1 - phi2) >= kEps10) {
        sinphi = std::sin(phi2);
        const double m2 = Ms(sinphi, std::cos(phi2), es);
        const double ml2 = Qs(sinphi, e_, one_es_);
        if (ml2 == ml1)
            return false;
        n_ = (m1 * m1 - m2 * m2) / (ml2 - ml1);
    }
    if (n_ == 0.0)
        return false;
    ec_ = 1. - .5 * one_es_ * std::log((1. - e_) / (1. + e_)) / e_;
    c_ = m1 * m1 + n_ * ml1;
    dd_ = 1. / n_;
    rho0_ = dd_ * std::sqrt(c_ - n_ * Qs(std::sin(phi0), e_, one_es_));
    return std::isfinite(rho0_) && std::isfinite(dd_) && std::isfinite(c_);
}

void InverseProjection::SetUpTransverseMercator(double phi0)
{
    // The series of the ellipsoid's third flattening.
    const double n = std::pow(std::tan(std::asin(e_) / 2), 2);
    double to_conformal[kOrder], to_plane[kOrder];
    SeriesOfFlattening(kToGeodetic, n, to_geodetic_);
    SeriesOfFlattening(kToConformal, n, to_conformal);
    SeriesOfFlattening(kPlaneToSphere, n, to_sphere_);
    SeriesOfFlattening(kSphereToPlane, n, to_plane);
    // The rectifying radius, in semi-major axes, times k0.
    const double n2 = n * n;
    qn_ = k0_ / (1 + n) * (1 + n2 * (1 / 4.0 + n2 * (1 / 64.0 + n2 / 256.0)));
    // The northing of the origin's latitude, subtracted from every point's.
    const double z =
        AddSineSeries(to_conformal, kOrder, phi0, std::cos(2 * phi0), std::sin(2 * phi0));
    zb_ = -qn_ * (z + SineSeries(to_plane, kOrder, 2 * z));
}

InverseProjection::Outcome InverseProjection::ToLonLat(double x, double y, double *lam,
                                                       double *phi) const
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return Outcome::Unsure;
    const double east = east_sign_ * (easting_first_ ? x : y);
    const double north = north_sign_ * (easting_first_ ? y : x);
    const double px = (to_meter_ * east - x0_) * inverse_a_;
    const double py = (to_meter_ * north - y0_) * inverse_a_;
    double l = 0.0, p = 0.0;
    Outcome outcome = Outcome::Unsure;
    switch (method_) {
    case Method::TransverseMercator: outcome = TransverseMercatorInverse(px, py, &l, &p); break;
    case Method::LambertConic: outcome = LambertConicInverse(px, py, &l, &p); break;
    case Method::Mercator: outcome = MercatorInverse(px, py, &l, &p); break;
    case Method::PolarStereographic: outcome = PolarStereographicInverse(px, py, &l, &p); break;
    case Method::Albers: outcome = AlbersInverse(px, py, &l, &p); break;
    case Method::AzimuthalEqualArea: outcome = AzimuthalEqualAreaInverse(px, py, &l, &p); break;
    case Method::ObliqueMercator: outcome = ObliqueMercatorInverse(px, py, &l, &p); break;
    case Method::ObliqueStereographic: outcome = ObliqueStereographicInverse(px, py, &l, &p); break;
    }
    if (outcome != Outcome::Converted)
        return outcome;
    l = WrapLongitude(l + lam0_);
    if (!std::isfinite(l) || !std::isfinite(p))
        return Outcome::Unsure;
    *lam = l;
    *phi = p;
    return Outcome::Converted;
}

InverseProjection::Outcome
InverseProjection::TransverseMercatorInverse(double x, double y, double *lam, double *phi) const
{
    // Normalized northing and easting, then the conformal sphere.
    double cn = (y - zb_) / qn_;
    double ce = x / qn_;
    if (std::fabs(ce) > kTransverseMercatorRefused)
        return Outcome::Outside;
    if (!(std::fabs(ce) <= kTransverseMercatorReach) ||
        !(std::fabs(cn) <= kTransverseMercatorNorthing))
        return Outcome::Unsure;
    const double exp_2ce = std::exp(2 * ce);
    const double sinh_2ce = 0.5 * exp_2ce - 0.5 / exp_2ce;
    const double cosh_2ce = 0.5 * exp_2ce + 0.5 / exp_2ce;
    double dcn = 0.0, dce = 0.0;
    ComplexSineSeries(to_sphere_, kOrder, std::sin(2 * cn), std::cos(2 * cn), sinh_2ce, cosh_2ce,
                      &dcn, &dce);
    cn += dcn;
    ce += dce;
    // The conformal sphere's point to conformal latitude and longitude.
    const double sin_cn = std::sin(cn);
    const double cos_cn = std::cos(cn);
    const double sinh_ce = std::sinh(ce);
    ce = std::atan2(sinh_ce, cos_cn);
    const double modulus = std::hypot(sinh_ce, cos_cn);
    cn = std::atan2(sin_cn, modulus);
    // The cosine and sine of twice that latitude without calling them.
    const double tmp = 2 * modulus / (sinh_ce * sinh_ce + 1);
    const double sin_2cn = sin_cn * tmp;
    const double cos_2cn = tmp * modulus - 1.;
    *phi = AddSineSeries(to_geodetic_, kOrder, cn, cos_2cn, sin_2cn);
    *lam = ce;
    return Outcome::Converted;
}

InverseProjection::Outcome InverseProjection::LambertConicInverse(double x, double y, double *lam,
                                                                  double *phi) const
{
    x /= k0_;
    y /= k0_;
    double rho = 0.0;
    if (!(std::hypot(x, y) <= kConicReach) || !AboutApex(rho0_, n_, &x, &y, &rho))
        return Outcome::Unsure;
    const double ts = std::pow(rho / c_, 1. / n_);
    if (!std::isfinite(ts) || ts <= 0.0)
        return Outcome::Unsure;
    double tau = 0.0;
    if (!TanLatitude((1 / ts - ts) / 2, e_, &tau))
        return Outcome::Unsure;
    *phi = std::atan(tau);
    *lam = std::atan2(x, y) / n_;
    return Outcome::Converted;
}

InverseProjection::Outcome InverseProjection::MercatorInverse(double x, double y, double *lam,
                                                              double *phi) const
{
    x /= k0_;
    y /= k0_;
    if (!(std::fabs(x) <= kMercatorEasting) || !(std::fabs(y) <= kMercatorNorthing))
        return Outcome::Unsure;
    double tau = 0.0;
    if (!TanLatitude(std::sinh(y), e_, &tau))
        return Outcome::Unsure;
    *phi = std::atan(tau);
    *lam = x;
    return Outcome::Converted;
}

InverseProjection::Outcome
InverseProjection::PolarStereographicInverse(double x, double y, double *lam, double *phi) const
{
    const double rho = std::hypot(x, y);
    if (!(rho <= kPolarStereographicReach * akm1_))
        return Outcome::Unsure;
    if (!south_)
        y = -y;
    const double tp = -rho / akm1_;
    const double halfe = -.5 * e_;
    double phi_l = kHalfPi - 2. * std::atan(tp);
    for (int i = 0; i < kPolarStereographicSteps; ++i) {
        const double sinphi = e_ * std::sin(phi_l);
        const double next =
            2. * std::atan(tp * std::pow((1. + sinphi) / (1. - sinphi), halfe)) + kHalfPi;
        if (std::fabs(phi_l - next) < kEps10) {
            *phi = south_ ? -next : next;
            *lam = x == 0. && y == 0. ? 0. : std::atan2(x, y);
            return Outcome::Converted;
        }
        phi_l = next;
    }
    return Outcome::Unsure;
}

InverseProjection::Outcome InverseProjection::AlbersInverse(double x, double y, double *lam,
                                                            double *phi) const
{
    double rho = 0.0;
    if (!(std::hypot(x, y) <= kAlbersReach) || !AboutApex(rho0_, n_, &x, &y, &rho))
        return Outcome::Unsure;
    const double r = rho / dd_;
    const double qs = (c_ - r * r) / n_;
    // Beyond the poles' circles PROJ's own checks decide.
    if (!(std::fabs(qs) < ec_ - kAlbersPoleTolerance) || std::fabs(qs) > 2.0)
        return Outcome::Unsure;
    // PROJ's Newton iteration for the latitude of the authalic value qs.
    double latitude = std::asin(.5 * qs);
    double dphi = 0.0;
    int i = kAlbersSteps;
    do {
        const double sinpi = std::sin(latitude);
        const double cospi = std::cos(latitude);
        const double con = e_ * sinpi;
        const double com = 1. - con * con;
        dphi = .5 * com * com / cospi *
               (qs / one_es_ - sinpi / com + .5 / e_ * std::log((1. - con) / (1. + con)));
        latitude += dphi;
    } while (std::fabs(dphi) > kEps10 && --i);
    if (i == 0)
        return Outcome::Unsure;
    *phi = latitude;
    *lam = std::atan2(x, y) / n_;
    return Outcome::Converted;
}

InverseProjection::Outcome
InverseProjection::AzimuthalEqualAreaInverse(double x, double y, double *lam, double *phi) const
{
    double ab = 0.0;
    if (aspect_ == Aspect::Equator || aspect_ == Aspect::Oblique) {
        x /= dd_;
        y *= dd_;
        const double rho = std::hypot(x, y);
        if (rho < kEps10) {
            *lam = 0.;
            *phi = phi0_;
            return Outcome::Converted;
        }
        const double asin_argument = .5 * rho / rq_;
        if (!(asin_argument <= kAzimuthalReach))
            return Outcome::Unsure;
        double sce = 2. * std::asin(asin_argument);
        const double cce = std::cos(sce);
        sce = std::sin(sce);
        x *= sce;
        if (aspect_ == Aspect::Oblique) {
            ab = cce * sinb1_ + y * sce * cosb1_ / rho;
            y = rho * cosb1_ * cce - y * sinb1_ * sce;
        } else {
            ab = y * sce / rho;
            y = rho * cce;
        }
    } else {
        if (aspect_ == Aspect::NorthPole)
            y = -y;
        const double q = x * x + y * y;
        if (q == 0.0) {
            *lam = 0.;
            *phi = phi0_;
            return Outcome::Converted;
        }
        ab = 1. - q / qp_;
        if (!(ab >= -kAzimuthalPolarReach))
            return Outcome::Unsure;
        if (aspect_ == Aspect::SouthPole)
            ab = -ab;
    }
    *lam = std::atan2(x, y);
    const double beta = std::asin(ab), t = beta + beta;
    *phi = beta + authalic_[0] * std::sin(t) + authalic_[1] * std::sin(t + t) +
           authalic_[2] * std::sin(t + t + t);
    return Outcome::Converted;
}

InverseProjection::Outcome
InverseProjection::ObliqueStereographicInverse(double x, double y, double *lam, double *phi) const
{
    x /= k0_;
    y /= k0_;
    const double rho = std::hypot(x, y);
    if (!(rho <= kObliqueStereographicReach * r2_))
        return Outcome::Unsure;
    // The point on the conformal sphere, then its latitude and longitude
    // on the ellipsoid.
    double sphere_phi = phic0_, sphere_lam = 0.0;
    if (rho != 0.0) {
        const double c = 2. * std::atan2(rho, r2_);
        const double sinc = std::sin(c), cosc = std::cos(c);
        sphere_phi = std::asin(cosc * sinc0_ + y * sinc * cosc0_ / rho);
        sphere_lam = std::atan2(x * sinc, rho * cosc0_ * cosc - y * sinc0_ * sinc);
    }
    const double num = std::pow(std::tan(.5 * sphere_phi + kQuarterPi) / gauss_k_, 1. / gauss_c_);
    double latitude = sphere_phi;
    for (int i = 0; i < kGaussSteps; ++i) {
        const double esinp = e_ * std::sin(sphere_phi);
        latitude = 2. * std::atan(num * std::pow((1. - esinp) / (1. + esinp), -.5 * e_)) - kHalfPi;
        if (std::fabs(latitude - sphere_phi) < 1e-14) {
            *phi = latitude;
            *lam = sphere_lam / gauss_c_;
            return Outcome::Converted;
        }
        sphere_phi = latitude;
    }
    return Outcome::Unsure;
}

InverseProjection::Outcome InverseProjection::ObliqueMercatorInverse(double x, double y,
                                                                     double *lam, double *phi) const
{
    if (!(std::hypot(x, y) <= kObliqueMercatorReach))
        return Outcome::Unsure;
    const double v = x * cosrot_ - y * sinrot_;
    const double u = y * cosrot_ + x * sinrot_ + u0_;
    const double qp = std::exp(-bra_ * v);
    if (qp == 0.0)
        return Outcome::Unsure;
    const double sp = .5 * (qp - 1. / qp);
    const double tp = .5 * (qp + 1. / qp);
    const double vp = std::sin(bra_ * u);
    const double up = (vp * cosgam_ + sp * singam_) / tp;
    if (!(std::fabs(std::fabs(up) - 1.) >= kObliqueMercatorPole))
        return Outcome::Unsure;
    const double ts = std::pow(oblique_e_ / std::sqrt((1. + up) / (1. - up)), 1. / oblique_b_);
    double tau = 0.0;
    if (!std::isfinite(ts) || ts <= 0.0 || !TanLatitude((1 / ts - ts) / 2, e_, &tau))
        return Outcome::Unsure;
    *phi = std::atan(tau);
    *lam = -std::atan2(sp * cosgam_ - vp * singam_, std::cos(bra_ * u)) / oblique_b_;
    return Outcome::Converted;
}

} // namespace orvo::proj
