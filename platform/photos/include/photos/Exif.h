#pragma once
// Our own reader of the EXIF block of a JPEG (the APP1 "Exif" segment):
// IFD0 and the Exif and GPS IFDs it points to, nothing further. Every offset
// and count is checked against the segment; a value of an unexpected type
// is left out. Bytes from anywhere may come in: the answer is what could be
// read, never a crash.

#include <optional>

#include "fnd/Data.h"
#include "fnd/Value.h"

namespace photos {

inline constexpr const char* kExifDictionary = "{Exif}";
inline constexpr const char* kTIFFDictionary = "{TIFF}";
inline constexpr const char* kGPSDictionary = "{GPS}";

struct JpegInfo {
    int width = 0;   // from the frame header; 0 when none was found
    int height = 0;
    // The metadata: "{TIFF}" (Make, Model, ImageDescription, Software,
    // DateTime, Orientation), "{Exif}" (ExposureTime, FNumber,
    // ExposureProgram, ISOSpeedRatings as an array, DateTimeOriginal,
    // DateTimeDigitized, PixelXDimension, PixelYDimension, FocalLength,
    // ExposureBiasValue, WhiteBalance), "{GPS}" (Latitude, LatitudeRef,
    // Longitude, LongitudeRef, Altitude, AltitudeRef); top level
    // "Orientation", "PixelWidth", "PixelHeight" when known. A dictionary
    // that nothing was read into is absent.
    fnd::Dictionary metadata;
    // EXIF orientation 1-8 (1 when absent or out of range).
    int exifOrientation = 1;
};

// The JPEG's frame size and metadata; none when the bytes are not a JPEG.
std::optional<JpegInfo> readJpegInfo(fnd::ByteView jpeg);
// The metadata of a TIFF block (the payload of APP1 after "Exif\0\0").
fnd::Dictionary readTiffMetadata(fnd::ByteView tiff);

}  // namespace photos
