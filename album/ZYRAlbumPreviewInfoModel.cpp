/*
 * Turns the raw fields of an album item or community record into display strings, and a metadata
 * dictionary into a map coordinate. The functions keep no state. A missing or unusable number
 * travels as an empty optional and ends as empty text, so callers need no error path. textsFor
 * runs the numeric fields through the formatting helpers and copies the rest, while gpsCoordinate
 * reads through numberOf and stringOf, which turn away values of the wrong type.
 */
#include "album/ZYRAlbumPreviewInfoModel.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace ZYRAlbumPreviewInfo {

namespace {
// 1 / t must fit the whole-number part.
constexpr double kShortestExposure = 1.0 / 2147483648.0;

std::optional<double> numberOf(const fnd::Value* v) {
    if (!v) return std::nullopt;
    switch (v->type()) {
    case fnd::Value::Type::Int:
    case fnd::Value::Type::UInt:
    case fnd::Value::Type::Real: {
        const double d = v->toDouble();
        if (!std::isfinite(d)) return std::nullopt;
        return d;
    }
    default: return std::nullopt;
    }
}

// Points into the given value, so the result lives only as long as the metadata it came from.
const std::string* stringOf(const fnd::Value* v) { return v && v->isString() ? &v->string() : nullptr; }
}  // namespace

std::string numberText(const std::optional<double>& value) {
    if (!value || !std::isfinite(*value)) return {};
    const double v = *value == 0 ? 0.0 : *value;  // no "-0"
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);  // shortest that reads back
    if (r.ec != std::errc()) return {};
    return std::string(buf, r.ptr);
}

std::string exposureTimeText(const std::optional<double>& seconds) {
    // A missing time becomes 0 and gets the same empty text as a real zero.
    const double t = seconds.value_or(0);
    if (!std::isfinite(t) || t < 0 || t == 0) return {};
    char buf[64];
    // Exactly 1 s is not over 1, so it falls through to the fraction and reads 1/1.
    if (t > 1) {
        std::snprintf(buf, sizeof buf, "%.1f\"", t);
        return buf;
    }
    if (t < kShortestExposure) return {};
    // The cast drops the fraction: 0.3 s gives 3.33 and reads 1/3.
    std::snprintf(buf, sizeof buf, "1/%lld", static_cast<long long>(1 / t));
    return buf;
}

std::string dimensionsText(const std::optional<double>& x, const std::optional<double>& y) {
    const std::string xs = numberText(x), ys = numberText(y);
    if (xs.empty() || ys.empty()) return {};
    return xs + " x " + ys;
}

Texts textsFor(const ZYRAlbumModel& item) {
    Texts t;
    t.createdDate = item.dateString();
    t.deviceMake = item.deviceMake();
    t.deviceModel = item.deviceModel();
    t.dimensions = dimensionsText(item.pixelXDimension(), item.pixelYDimension());
    t.fNumber = numberText(item.fNumber());
    t.exposureProgram = numberText(item.exposureProgram());
    t.exposureTime = exposureTimeText(item.exposureTime());
    t.iso = item.isoSpeedRatings();
    return t;
}

Texts communityTexts(const std::string& createdAt, const std::string& make, const std::string& model) {
    Texts t;
    // A string shorter than 10 characters is copied whole.
    t.createdDate = createdAt.substr(0, 10);
    t.deviceMake = make;
    t.deviceModel = model;
    return t;
}

std::optional<geo::Coordinate> gpsCoordinate(const fnd::Dictionary& metaData) {
    const fnd::Value* gps = metaData.find("{GPS}");
    if (!gps || !gps->isDictionary()) return std::nullopt;
    const fnd::Dictionary& d = gps->dictionary();
    const std::string* latRef = stringOf(d.find("LatitudeRef"));
    if (!latRef) return std::nullopt;
    const std::string* lonRef = stringOf(d.find("LongitudeRef"));
    auto lat = numberOf(d.find("Latitude"));
    auto lon = numberOf(d.find("Longitude"));
    if (!lat || !lon) return std::nullopt;
    // Latitude 33.9 with reference S becomes -33.9; longitude 151.2 with E, or with no reference,
    // stays 151.2.
    geo::Coordinate c{*latRef == "N" ? *lat : -*lat, (!lonRef || *lonRef == "E") ? *lon : -*lon};
    if (c.latitude < -90 || c.latitude > 90 || c.longitude < -180 || c.longitude > 180) return std::nullopt;
    return c;
}

}  // namespace ZYRAlbumPreviewInfo
