/*
 * Draws a pitch gauge as a translucent blue part of a disc, and shows roll by turning the whole
 * view. Pitch sets how much of the disc is filled, through the arc angles that segmentForPitch
 * works out. Roll changes only the view's transform, so it needs no new arc. Radius and centre
 * follow the bounds each time the frame is set.
 */
#include "flight/AttitudeBall.h"

#include <cmath>
#include <numbers>

#include "ui/Canvas.h"
#include "ui/Path.h"

namespace {
constexpr double kBallDegree = std::numbers::pi / 180.0;
constexpr float kBallPitchRange = 35.0f;  // ±35 degrees from empty to full
}  // namespace

AttitudeBall::AttitudeBall() { initBall(); }
AttitudeBall::AttitudeBall(const ui::Rect& frame) : ui::View(frame) { initBall(); }

void AttitudeBall::initBall() {
    roll_ = 0;
    pitch_ = 0;
    const ui::Size s = bounds().size;
    radius_ = static_cast<float>(s.width / 2);
    center_ = {s.width / 2, s.height / 2};
    setBackgroundColor(ui::Color::clear());
    layer()->setNeedsDisplayOnBoundsChange(true);
}

void AttitudeBall::applyRotation() {
    setTransform(ui::AffineTransform::rotation((roll_ + 180.0) * kBallDegree));
}

void AttitudeBall::setRoll(float degrees) {
    roll_ = degrees;
    applyRotation();
}

void AttitudeBall::setFrame(const ui::Rect& frame) {
    // Under a rotation the frame is the turned view's bounding box, so the rotation comes off
    // first and goes back on last.
    setTransform(ui::AffineTransform());
    ui::View::setFrame(frame);
    // The disc follows the new size (the frame is set untransformed).
    const ui::Size s = bounds().size;
    radius_ = static_cast<float>(s.width / 2);
    center_ = {s.width / 2, s.height / 2};
    applyRotation();
}

AttitudeBallSegment AttitudeBall::segmentForPitch(float storedPitch, float radius) {
    AttitudeBallSegment seg;
    // Out of range for the truncation (or not a number): nothing to fill from.
    if (!std::isfinite(storedPitch) || std::fabs(storedPitch) > 1e6f) {
        seg.empty = !(storedPitch > 0);
        seg.full = storedPitch > 0;
        return seg;
    }
    // The cast truncates toward zero, so full starts just above 34 degrees: 34.5 gives -0.5, which
    // becomes 0.
    if (static_cast<int>(storedPitch - kBallPitchRange) >= 0) {
        seg.full = true;
        return seg;
    }
    const int d = static_cast<int>(storedPitch + kBallPitchRange);
    if (d <= 0 || radius <= 0) {
        seg.empty = true;
        return seg;
    }
    // Fill height f runs up the diameter, and a is half the arc's angle, measured from 270
    // degrees. Level pitch gives d = 35, f = radius, a = 90: an arc from 180 to 0, half the disc.
    const double f = 2.0 * radius * d / 70.0;
    const double a = f <= radius ? std::acos((radius - f) / radius) / kBallDegree
                                 : std::asin((f - radius) / radius) / kBallDegree + 90.0;
    seg.startAngle = ((static_cast<int>(270.0 - a) % 360) + 360) % 360;
    seg.endAngle = ((static_cast<int>(270.0 + a) % 360) + 360) % 360;
    return seg;
}

void AttitudeBall::drawRect(ui::Canvas& canvas, const ui::Rect&) {
    const AttitudeBallSegment seg = segment();
    if (seg.empty) return;
    canvas.setFillColor(ui::Color::rgb(0, 162, 255, 0.3));
    ui::Path path;
    if (seg.full) {
        path.addArc(center_, radius_, 0, 2 * std::numbers::pi, true);
    } else {
        path.addArc(center_, radius_, seg.startAngle * kBallDegree, seg.endAngle * kBallDegree, true);
    }
    // Closing joins the arc's ends with a chord, the straight edge of the fill.
    path.close();
    canvas.fillPath(path);
}
