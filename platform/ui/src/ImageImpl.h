#pragma once
#include <QImage>
#include <QSize>

#include <memory>
#include <mutex>
#include <string>

#include "ui/Image.h"

namespace ui {

struct Image::Impl {
    // A named picture's file, decoded when its pixels are first needed (a
    // hidden panel's pictures and icons are laid out by their size and never drawn).
    struct Deferred {
        std::string path;
        QSize size;
        std::once_flag once;
        QImage decoded;
    };

    QImage eager;  // premultiplied ARGB32, 72 dpi; empty while deferred
    std::shared_ptr<Deferred> deferred;
    double scale = 1;
    std::string name;
    EdgeInsets caps;
    ImageResizingMode mode = ImageResizingMode::Stretch;

    // The pixels, decoded now if they were deferred (thread-safe).
    const QImage& image() const;
    QSize pixelSize() const { return deferred ? deferred->size : eager.size(); }
};

}  // namespace ui
