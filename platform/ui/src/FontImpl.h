#pragma once
#include <QFont>
#include <QFontMetricsF>
#include <QImage>

#include <string>

#include "ui/Font.h"

namespace ui {

// Every bitmap we paint on has 72 dots per inch, so one font point is one
// unit of the painter: measurement and drawing agree.
constexpr double kDotsPerMeter72 = 72.0 / 0.0254;
const QImage& referenceDevice();

struct Font::Impl {
    std::string name;
    std::string family;
    double size = 0;
    FontWeight weight = FontWeight::Regular;
    bool italic = false;
    QFont font;
    QFontMetricsF metrics;
    Impl(std::string n, std::string fam, double s, FontWeight w, bool it, QFont f)
        : name(std::move(n)), family(std::move(fam)), size(s), weight(w), italic(it), font(std::move(f)),
          metrics(font, &referenceDevice()) {}
};

}  // namespace ui
