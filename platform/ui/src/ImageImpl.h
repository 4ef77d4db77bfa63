#pragma once
#include <QImage>

#include <string>

#include "ui/Image.h"

namespace ui {

struct Image::Impl {
    QImage image;  // premultiplied ARGB32, 72 dpi
    double scale = 1;
    std::string name;
    EdgeInsets caps;
    ImageResizingMode mode = ImageResizingMode::Stretch;
};

}  // namespace ui
