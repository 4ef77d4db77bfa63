/*
 * Checks coordinates and measures the distance in metres between two of them on the WGS-84
 * ellipsoid. distance turns away invalid input, then tries Vincenty's iteration, and only if that
 * fails to converge calls antipodalDistance, which looks for the best midpoint and adds up two
 * Vincenty results. The functions keep no state between calls, so they can run on several threads
 * at once.
 */
#include "geo/Location.h"

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace geo {

namespace {

constexpr double kA = 6378137.0;              // WGS-84 semi-major axis, metres
constexpr double kF = 1 / 298.257223563;      // flattening
constexpr double kB = kA * (1 - kF);
constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180;
// Vincenty's inverse method; nullopt where it does not converge (nearly antipodal).
std::optional<double> vincenty(const Coordinate& a, const Coordinate& b) {
    const double phi1 = a.latitude * kDeg, phi2 = b.latitude * kDeg;
    // Takes the short way round across the date line: from 179 to -179 the raw difference is -358
    // degrees, which becomes 2.
    const double L = std::remainder(b.longitude - a.longitude, 360.0) * kDeg;
    // The reduced latitude, which maps the point from the ellipsoid onto a sphere where the
    // iteration below can use spherical trigonometry.
    const double U1 = std::atan((1 - kF) * std::tan(phi1));
    const double U2 = std::atan((1 - kF) * std::tan(phi2));
    const double sinU1 = std::sin(U1), cosU1 = std::cos(U1);
    const double sinU2 = std::sin(U2), cosU2 = std::cos(U2);

    double lambda = L, sinSigma = 0, cosSigma = 1, sigma = 0, cos2Alpha = 1, cos2SigmaM = 0;
    bool converged = false;
    for (int i = 0; i < 200; ++i) {
        const double sinLambda = std::sin(lambda), cosLambda = std::cos(lambda);
        const double p = cosU2 * sinLambda, q = cosU1 * sinU2 - sinU1 * cosU2 * cosLambda;
        sinSigma = std::sqrt(p * p + q * q);
        // Leaving here also keeps the division by sinSigma below from dividing by zero.
        if (sinSigma == 0) return 0.0;  // the same point
        cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLambda;
        sigma = std::atan2(sinSigma, cosSigma);
        const double sinAlpha = cosU1 * cosU2 * sinLambda / sinSigma;
        cos2Alpha = 1 - sinAlpha * sinAlpha;
        // Along the equator sinAlpha is 1 and cos2Alpha is 0, so the quotient has no value and 0
        // is used in its place.
        cos2SigmaM = cos2Alpha != 0 ? cosSigma - 2 * sinU1 * sinU2 / cos2Alpha : 0;  // equatorial line
        const double C = kF / 16 * cos2Alpha * (4 + kF * (4 - 3 * cos2Alpha));
        const double previous = lambda;
        lambda = L + (1 - C) * kF * sinAlpha *
                         (sigma + C * sinSigma * (cos2SigmaM + C * cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM)));
        if (std::fabs(lambda) > kPi) break;  // the antipodal case diverges
        // A change of 1e-12 radians is about 6 micrometres on the ground.
        if (std::fabs(lambda - previous) < 1e-12) {
            converged = true;
            break;
        }
    }
    if (!converged) return std::nullopt;

    const double u2 = cos2Alpha * (kA * kA - kB * kB) / (kB * kB);
    const double A = 1 + u2 / 16384 * (4096 + u2 * (-768 + u2 * (320 - 175 * u2)));
    const double B = u2 / 1024 * (256 + u2 * (-128 + u2 * (74 - 47 * u2)));
    const double deltaSigma =
        B * sinSigma *
        (cos2SigmaM + B / 4 *
                          (cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM) -
                           B / 6 * cos2SigmaM * (-3 + 4 * sinSigma * sinSigma) * (-3 + 4 * cos2SigmaM * cos2SigmaM)));
    return kB * A * (sigma - deltaSigma);
}

// A latitude beyond a pole comes down on the other side, half a turn away: (91, 10) becomes (89,
// -170).
Coordinate normalised(double lat, double lon) {
    if (lat > 90) lat = 180 - lat, lon += 180;
    if (lat < -90) lat = -180 - lat, lon += 180;
    return {lat, std::remainder(lon, 360.0)};
}

// A point a quarter of a great circle from `a` in direction `azimuth` (degrees).
Coordinate quarterAway(const Coordinate& a, double azimuth) {
    const double phi = a.latitude * kDeg, az = azimuth * kDeg;
    const double lat = std::asin(std::cos(phi) * std::cos(az));
    const double lon = a.longitude * kDeg + std::atan2(std::sin(az) * std::cos(phi), -std::sin(phi) * std::sin(lat));
    return normalised(lat / kDeg, lon / kDeg);
}

// Nearly antipodal ends: the geodesic's midpoint M minimises d(a, M) + d(M, b),
// and both halves are far from antipodal, where the iteration converges. A
// coarse ring of candidates, then a pattern search that halves its step.
double antipodalDistance(const Coordinate& a, const Coordinate& b) {
    auto through = [&](const Coordinate& m) {
        auto first = vincenty(a, m), second = vincenty(m, b);
        // Infinity makes a midpoint with a failed half lose each comparison, so the search passes
        // over it.
        return first && second ? *first + *second : std::numeric_limits<double>::infinity();
    };
    Coordinate best = quarterAway(a, 0);
    double bestLength = through(best);
    // Together with azimuth 0 above this tries 144 directions, enough to start the finer search
    // near the shortest route.
    for (double az = 2.5; az < 360; az += 2.5) {
        Coordinate m = quarterAway(a, az);
        double length = through(m);
        if (length < bestLength) bestLength = length, best = m;
    }
    // The step halves only when none of the four moves helps. Each accepted move must shorten the
    // path, and the search ends below 1e-10 degrees, about a hundredth of a millimetre.
    for (double step = 1.0; step > 1e-10;) {
        bool moved = false;
        for (auto [dlat, dlon] : {std::pair{step, 0.0}, {-step, 0.0}, {0.0, step}, {0.0, -step}}) {
            Coordinate m = normalised(best.latitude + dlat, best.longitude + dlon);
            double length = through(m);
            if (length < bestLength) bestLength = length, best = m, moved = true;
        }
        if (!moved) step /= 2;
    }
    return bestLength;
}

}  // namespace

bool isValid(const Coordinate& c) {
    if (!std::isfinite(c.latitude) || !std::isfinite(c.longitude)) return false;
    // The marker for "no coordinate" is refused by its exact value, whether or not it lies within
    // the ranges below.
    if (c.latitude == kInvalidCoordinate.latitude && c.longitude == kInvalidCoordinate.longitude) return false;
    return std::fabs(c.latitude) <= 90 && std::fabs(c.longitude) <= 180;
}

double distance(const Coordinate& a, const Coordinate& b) {
    // No real distance is negative, so callers can tell this result apart by its sign. It must be
    // checked before the value is compared with others.
    if (!isValid(a) || !isValid(b)) return -1;
    if (auto d = vincenty(a, b)) return *d;
    return antipodalDistance(a, b);
}

}  // namespace geo
