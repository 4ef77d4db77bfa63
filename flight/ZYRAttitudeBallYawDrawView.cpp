/*
 * Draws a gimbal's yaw as two stroked arcs on shape layers that both start at the nose, the top of
 * the circle. An update turns the angle into new paths: blue runs from the nose to the angle, red
 * warns from the other side of the nose. The blink state carries over between updates and advances
 * per call, not by time, so its pace follows the feed.
 */
#include "flight/ZYRAttitudeBallYawDrawView.h"

#include <cmath>
#include <numbers>

#include "fnd/ThreadCheck.h"
#include "ui/Screen.h"

namespace {
constexpr double kYawPi = std::numbers::pi;
constexpr double kYawSteadyRed = 3.316125578789226;  // 190 degrees
constexpr double kYawFlashRed = 3 * kYawPi / 2;       // 270 degrees
constexpr double kYawRedSpan = kYawPi / 6;            // the last 30 degrees
constexpr int kYawFlashUpdates = 21;
constexpr double kYawLineWidth = 2;
}  // namespace

ZYRAttitudeBallYawDrawView::ZYRAttitudeBallYawDrawView() { initObjects(); }
ZYRAttitudeBallYawDrawView::ZYRAttitudeBallYawDrawView(const ui::Rect& frame) : ZYRView(frame) { initObjects(); }

void ZYRAttitudeBallYawDrawView::awakeFromNib() {
    ZYRView::awakeFromNib();
    initObjects();
}

// Runs from the constructors and again from awakeFromNib, so the layers of an earlier run are
// taken out before new ones are made; otherwise the old arcs would stay on screen.
void ZYRAttitudeBallYawDrawView::initObjects() {
    setBackgroundColor(ui::Color::clear());
    redFlashLight_ = false;
    flashAdd_ = 0;
    const double scale = ui::Screen::main().scale();
    auto makeArcLayer = [&](ui::Color stroke) {
        auto l = ui::ShapeLayer::make();
        l->setFrame(bounds());
        l->setStrokeColor(stroke);
        l->setFillColor(ui::Color::clear());
        l->setLineWidth(kYawLineWidth);
        l->setContentsScale(scale);
        l->setShouldRasterize(true);
        // Angle 0 points up.
        l->setAffineTransform(ui::AffineTransform::rotation(-kYawPi / 2));
        l->setPath(arcPath(0, 0, true));
        layer()->addSublayer(l);
        return l;
    };
    if (redLayer_) redLayer_->removeFromSuperlayer();
    if (blueLayer_) blueLayer_->removeFromSuperlayer();
    redLayer_ = makeArcLayer(ui::Color::rgb(255, 0, 0, 1));
    blueLayer_ = makeArcLayer(ui::Color::rgb(0, 216, 255));
}

void ZYRAttitudeBallYawDrawView::setFrame(const ui::Rect& frame) {
    ZYRView::setFrame(frame);
    for (auto* l : {redLayer_.get(), blueLayer_.get()}) {
        if (!l) continue;
        const auto t = l->affineTransform();
        // The quarter turn is taken off while the frame is set and put back after, so the frame is
        // given in unturned coordinates.
        l->setAffineTransform(ui::AffineTransform());
        l->setFrame(bounds());
        l->setAffineTransform(t);
    }
}

ui::Path ZYRAttitudeBallYawDrawView::arcPath(double start, double end, bool clockwise) const {
    const ui::Size s = bounds().size;
    // The radius is half the width less 1, which is half the line width: at width 100 the stroke
    // covers 48 to 50.
    return ui::Path::arc({s.width / 2, s.height / 2}, s.width / 2 - 1, start, end, clockwise);
}

void ZYRAttitudeBallYawDrawView::flashRed() {
    ui::Color c = redLayer_->strokeColor();
    c.a = redFlashLight_ ? 1.0 : 0.3;
    redLayer_->setStrokeColor(c);
    // The count stands at 1 after a flip, so later phases last 21 calls; the first after
    // initObjects starts from 0 and lasts 22.
    if (flashAdd_ >= kYawFlashUpdates) {
        redFlashLight_ = !redFlashLight_;
        flashAdd_ = 0;
    }
    ++flashAdd_;
}

void ZYRAttitudeBallYawDrawView::updateGimbalYawAngle(float rads) {
    ZYR_ASSERT_MAIN_THREAD();
    if (!std::isfinite(rads)) return;  // an arc to NaN has no end
    const double x = rads;
    auto steadyRed = [&] {
        ui::Color c = redLayer_->strokeColor();
        c.a = 1.0;
        redLayer_->setStrokeColor(c);
        redFlashLight_ = false;
    };
    // The highest threshold is tested first, as 280 degrees also passes the 190 test. Between 90
    // and 190 red is left as it is: coming back from 200 to 150 keeps it, and below 90 it goes.
    if (x > 0) {
        blueLayer_->setPath(arcPath(0, x, true));
        if (x > kYawFlashRed) {
            flashRed();
            redLayer_->setPath(arcPath(0, -kYawRedSpan, false));
        } else if (x > kYawSteadyRed) {
            steadyRed();
            redLayer_->setPath(arcPath(0, -kYawRedSpan, false));
        } else if (x < kYawPi / 2) {
            redLayer_->setPath(arcPath(0, 0, true));
        }
    } else {
        // Zero lands here too: blue becomes an empty arc and red is cleared.
        blueLayer_->setPath(arcPath(0, x, false));
        if (x < -kYawFlashRed) {
            flashRed();
            redLayer_->setPath(arcPath(0, kYawRedSpan, true));
        } else if (x < -kYawSteadyRed) {
            steadyRed();
            redLayer_->setPath(arcPath(0, kYawRedSpan, true));
        } else if (x > -kYawPi / 2) {
            redLayer_->setPath(arcPath(0, 0, true));
        }
    }
}
