#pragma once
// JPEG pictures decoded straight into the image format the view system keeps
// (premultiplied ARGB32), without a reader or a format conversion.
#include <QImage>

#include <cstddef>
#include <cstdint>

namespace ui::jpeg {

// Whether the bytes begin as a JPEG file does (a start-of-image marker).
bool isJpeg(const std::uint8_t* bytes, std::size_t length);

// The picture of a JPEG file as stored (no turn from its metadata), opaque
// premultiplied ARGB32. Null for a file that is broken or cut short, or whose
// declared size passes `maxPixels` or needs more than `maxBytes` of pixels,
// which is refused before anything is allocated.
QImage decode(const std::uint8_t* bytes, std::size_t length, std::int64_t maxPixels, std::int64_t maxBytes);

}  // namespace ui::jpeg
