#pragma once
// Positions on the WGS-84 ellipsoid, as the phone's location service gives
// them: degrees, metres, seconds since 1970.

namespace geo {

struct Coordinate {
    double latitude = 0, longitude = 0;
};
inline constexpr Coordinate kInvalidCoordinate{-180.0, -180.0};
// |lat| <= 90, |lon| <= 180 (finite), and not the invalid coordinate.
bool isValid(const Coordinate& c);

struct Location {
    Coordinate coordinate = kInvalidCoordinate;
    double altitude = 0, horizontalAccuracy = -1, verticalAccuracy = -1, course = -1, speed = -1;
    double timestamp = 0;  // seconds since 1970
};

// Geodesic distance in metres on the WGS-84 ellipsoid (Vincenty's inverse
// method; for nearly antipodal pairs, where it does not converge, the
// shortest sum of two converging halves through a searched midpoint).
// An invalid end gives -1.
double distance(const Coordinate& a, const Coordinate& b);

struct Heading {
    double magneticHeading = -1, trueHeading = -1, headingAccuracy = -1;
    double timestamp = 0;
};

// Error domain of the location layer; codes as the phone's location service.
inline constexpr const char* kErrorDomain = "geo";
inline constexpr int kErrorLocationUnknown = 0;
inline constexpr int kErrorDenied = 1;
inline constexpr int kErrorNetwork = 2;              // geocoding data unavailable
inline constexpr int kErrorGeocodeFoundNoResult = 8;

}  // namespace geo
