#pragma once
// The photo information panel's texts, without UI code: from an album item
// (its EXIF and TIFF fields and the metadata's "{GPS}" entry) or from a
// community photo record. Values come from files, so a number that is not
// finite, out of range or of the wrong type shows nothing.

#include <optional>
#include <string>

#include "fnd/Value.h"
#include "geo/Location.h"
#include "media/ZYRAlbumModel.h"

namespace ZYRAlbumPreviewInfo {

// The title labels' keys, in the order date, model, dimensions, maker,
// aperture, program, shutter, ISO, location.
inline constexpr const char* kTitleKeys[] = {
    "album_photoinfoview_date",    "album_photoinfoview_model",   "album_photoinfoview_res",
    "album_photoinfoview_maker",   "album_photoinfoview_aperture", "album_photoinfoview_program",
    "album_photoinfoview_shutter", "album_photoinfoview_iso",     "album_photoinfoview_location",
};

struct Texts {
    std::string createdDate;
    std::string deviceMake;
    std::string deviceModel;
    std::string dimensions;
    std::string fNumber;
    std::string exposureProgram;
    std::string exposureTime;
    std::string iso;
};

// A number as plain decimal text ("2.8", "3", "4000"); empty for none or a
// value that is not finite.
std::string numberText(const std::optional<double>& value);
// Over 1 s: "2.5\""; 0 or none: empty; else "1/250" of the whole part of
// 1 / t. Not finite, negative or below 2^-31 s: empty.
std::string exposureTimeText(const std::optional<double>& seconds);
// "4000 x 3000" when both are there, else empty.
std::string dimensionsText(const std::optional<double>& x, const std::optional<double>& y);

Texts textsFor(const ZYRAlbumModel& item);

// The community photo record: the date's first 10 characters, make and
// model; the other texts empty.
Texts communityTexts(const std::string& createdAt, const std::string& make, const std::string& model);

// The place of the metadata's "{GPS}" entry: latitude south of the equator
// unless its reference is "N", longitude west unless its reference is "E"
// (none counts as east). None without the entry, without a latitude
// reference, without numeric latitude and longitude, or off the globe.
std::optional<geo::Coordinate> gpsCoordinate(const fnd::Dictionary& metaData);

// The span shown around the place, in degrees.
inline constexpr double kMapSpanDegrees = 0.1;

}  // namespace ZYRAlbumPreviewInfo
