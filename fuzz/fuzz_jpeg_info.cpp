// The EXIF reader reads every photo of the library and of the camera's card:
// any bytes must give what could be read, or none, never a crash. Seeds
// (corpus/jpeg_info): small baseline JPEGs with a full EXIF block in both
// byte orders, one with the orientation alone, a progressive one without.
#include <cstddef>
#include <cstdint>

#include "photos/Exif.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fnd::ByteView bytes(data, size);
    if (auto info = photos::readJpegInfo(bytes)) {
        if (info->exifOrientation < 1 || info->exifOrientation > 8) __builtin_trap();
        if (info->width < 0 || info->width > 0xFFFF || info->height < 0 || info->height > 0xFFFF) __builtin_trap();
        if (const fnd::Value* o = info->metadata.find("Orientation"); o && o->toInt(0) != info->exifOrientation)
            __builtin_trap();
    }
    // The TIFF block reader alone, on bytes that are no JPEG.
    (void)photos::readTiffMetadata(bytes);
    return 0;
}
