#pragma once
// Files for photo-library tests: a real JPEG whose APP1 holds Make "Zyr"
// and an EXIF orientation, and a movie that is only its header (12.5 s).

#include <cstdint>
#include <string>
#include <vector>

#include "fnd/Container.h"
#include "fnd/Files.h"
#include "ui/Image.h"

namespace photostest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes jpeg(int width, int height, std::uint8_t exifOrientation = 6, double quality = 0.9) {
    auto picture = ui::Image::solid(ui::Color(0.2, 0.4, 0.8, 1), ui::Size{double(width), double(height)}, 1);
    Bytes encoded = picture->jpegData(quality);
    const Bytes tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, 2, 0,
                        0x0F, 0x01, 2, 0, 4, 0, 0, 0, 'Z', 'y', 'r', 0,
                        0x12, 0x01, 3, 0, 1, 0, 0, 0, exifOrientation, 0, 0, 0,
                        0, 0, 0, 0};
    Bytes app1 = {0xFF, 0xE1, 0, std::uint8_t(tiff.size() + 8), 'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    encoded.insert(encoded.begin() + 2, app1.begin(), app1.end());
    return encoded;
}

// Written into the container's tmp folder; its path.
inline std::string movie(const std::string& name) {
    const Bytes bytes = {0, 0, 0, 8, 'f', 't', 'y', 'p',
                         0, 0, 0, 8 + 8 + 32, 'm', 'o', 'o', 'v',
                         0, 0, 0, 8 + 32, 'm', 'v', 'h', 'd',
                         0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,
                         0, 0, 0x02, 0x58,  0, 0, 0x1D, 0x4C,  0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0};
    const std::string path = fnd::files::join(fnd::container::tmpPath(), name);
    fnd::files::writeAtomically(path, fnd::ByteView(bytes.data(), bytes.size()));
    return path;
}

}  // namespace photostest
