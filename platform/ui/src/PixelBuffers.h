#pragma once
// Big pictures' pixels: buffers that are cheap to fill the first time, and
// the eight turns of a picture moved pixel for pixel.
#include <QImage>

#include "ui/Image.h"

namespace ui::pixels {

// An uninitialised premultiplied ARGB32 image. Many pixels lie in memory the
// system can hand out in large pages: a photo's first fill then costs a
// fraction of the faults of small pages. Null when the memory cannot be had.
QImage largeImage(int width, int height);

// The picture turned as `orientation` says (the same pixels as a rotation by
// whole quarter turns, after a mirror left to right for the mirrored forms).
QImage reoriented(const QImage& image, ImageOrientation orientation);

}  // namespace ui::pixels
