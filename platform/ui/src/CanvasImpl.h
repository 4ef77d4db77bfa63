#pragma once
#include <QPainter>

#include "ui/Canvas.h"

namespace ui {

struct Canvas::Impl {
    QPainter* painter = nullptr;
    double scale = 1;  // device pixels per point
    QColor fill = Qt::black;
    QColor stroke = Qt::black;
    struct Shadow {
        bool on = false;
        QPointF offset;
        double blur = 0;
        QColor color;
    };
    Shadow shadow;
    std::vector<std::tuple<QColor, QColor, Shadow>> stack;
    // The transform at creation (points -> device); transform() is relative to it.
    QTransform base;
};

// Creates a canvas over a painter already set up (points -> pixels).
std::unique_ptr<Canvas> makeCanvas(QPainter& painter, double scale);

// Nine-patch (or tiled) drawing of a resizable image, and plain drawing otherwise.
void paintImage(QPainter& p, const Image& image, const QRectF& target, double opacity = 1.0);

}  // namespace ui
