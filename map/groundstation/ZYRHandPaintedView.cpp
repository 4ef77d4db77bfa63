/*
 * Turns pan gestures into a painted path and a list of points. The start of a stroke opens a new
 * subpath, each move adds a line, and the end adds its point and passes a copy of the list to the
 * completion handler. Path and list grow from stroke to stroke until clear empties them, so the
 * handler also gets the points of earlier strokes. panAction additionally stores raw samples to
 * find out where the stroke bends.
 */
#include "map/groundstation/ZYRHandPaintedView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ui/Canvas.h"

// Lets the drawing pan run together with the map's own gestures.
class ZYRHandPaintedView::GestureDelegate final : public ui::GestureRecognizerDelegate {
public:
    bool gestureRecognizerShouldRecognizeSimultaneously(ui::GestureRecognizer&, ui::GestureRecognizer&) override {
        return true;
    }
};

namespace {

bool endsStroke(ui::GestureState s) {
    return s == ui::GestureState::Ended || s == ui::GestureState::Cancelled || s == ui::GestureState::Failed;
}

// The turn at `center` between the segments from `start` and to `end`, in
// degrees without sign; NaN when a segment has no length.
float turnDegrees(ui::Point start, ui::Point center, ui::Point end) {
    // The cosine is the dot product over both lengths. For (0, 0), (10, 0), (10, 10) the dot
    // product is 0 and the turn 90 degrees; an end at (20, 0) gives 0 degrees.
    const float ax = float(center.x - start.x), ay = float(center.y - start.y);
    const float bx = float(end.x - center.x), by = float(end.y - center.y);
    const float dot = ax * bx + ay * by;
    const float aa = ax * ax + ay * ay, bb = bx * bx + by * by;
    // Two equal points make this 0 / 0, a NaN that passes through acos, so the caller has to test
    // for it.
    const double cosine = double(dot) / (std::sqrt(double(aa)) * std::sqrt(double(bb)));
    return float(std::acos(cosine) * 180.0 / std::numbers::pi);
}

}  // namespace

ZYRHandPaintedView::ZYRHandPaintedView() : ui::View() { setupDefaults(); }

ZYRHandPaintedView::ZYRHandPaintedView(const ui::Rect& frame) : ui::View(frame) { setupDefaults(); }

ZYRHandPaintedView::~ZYRHandPaintedView() = default;

void ZYRHandPaintedView::setupDefaults() {
    setBackgroundColor(ui::Color::clear());
    setMultipleTouchEnabled(false);
    bezierPath_ = ui::Path();
    strokeColor_ = kStrokeColor;
    // Reached through the recognizer's view: the view may not be owned yet.
    panGesture_ = std::make_shared<ui::PanGestureRecognizer>([](ui::GestureRecognizer& g) {
        if (auto* v = dynamic_cast<ZYRHandPaintedView*>(g.view()))
            v->drawPanAction(static_cast<ui::PanGestureRecognizer&>(g));
    });
    panGesture_->minimumNumberOfTouches = 1;
    panGesture_->maximumNumberOfTouches = 1;
    gestureDelegate_ = std::make_shared<GestureDelegate>();
    panGesture_->setDelegate(gestureDelegate_);
    addGestureRecognizer(panGesture_);
    filteredPoints_.clear();
    resetSamples();
}

void ZYRHandPaintedView::resetSamples() {
    points_ = std::make_unique<Sample[]>(kInitialPointSpace);
    pointSpace_ = kInitialPointSpace;
    pointCount_ = 0;
    startingPoint_ = {-1, -1};
    centerPoint_ = {-1, -1};
    angles_ = 0;
}

void ZYRHandPaintedView::drawRect(ui::Canvas& canvas, const ui::Rect&) {
    canvas.save();
    canvas.setBlendMode(ui::BlendMode::Normal);
    canvas.setAlpha(1);
    canvas.setStrokeColor(strokeColor_);
    canvas.setLineWidth(kLineWidth);
    canvas.setLineJoin(ui::LineJoin::Round);
    canvas.strokePath(bezierPath_);
    canvas.restore();
}

void ZYRHandPaintedView::clear() {
    bezierPath_ = ui::Path();
    filteredPoints_.clear();
    resetSamples();
    setNeedsDisplay();
}

void ZYRHandPaintedView::appendSample(ui::Point p) {
    if (pointCount_ == pointSpace_) {
        // Full: double the room, keeping what is there.
        auto grown = std::make_unique<Sample[]>(std::size_t(pointSpace_) * 2);
        std::copy(points_.get(), points_.get() + pointCount_, grown.get());
        points_ = std::move(grown);
        // Doubling needs a space above 0, which resetSamples has set in the constructor; the
        // 1001st sample turns 1000 into 2000.
        pointSpace_ *= 2;
    }
    points_[pointCount_++] = {float(p.x), float(p.y)};
}

// drawPanAction takes no samples, so while it alone drives the view pointCount_ stays 0 and the
// start of each stroke goes into the list.
void ZYRHandPaintedView::beginStroke(ui::Point location) {
    // Only the first stroke since the last clear keeps its start.
    if (pointCount_ == 0) filteredPoints_.push_back(location);
    bezierPath_.moveTo(location);
}

void ZYRHandPaintedView::endStroke(ui::Point location) {
    filteredPoints_.push_back(location);
    // A copy: the handler may clear the view before it uses the points.
    if (completionHanlder_) {
        auto handler = completionHanlder_;
        const std::vector<ui::Point> points = filteredPoints_;
        handler(*this, points);
    }
}

void ZYRHandPaintedView::drawPanAction(ui::PanGestureRecognizer& gesture) {
    const ui::Point location = gesture.locationInView(this);
    switch (gesture.state()) {
        case ui::GestureState::Began:
            beginStroke(location);
            lastPoint_ = location;
            break;
        case ui::GestureState::Changed: {
            bezierPath_.lineTo(location);
            filteredPoints_.push_back(location);
            // The box spans the last point and the new one: a move from (10, 20) to (30, 15),
            // widened by 10, covers x 0 to 40 and y 5 to 30.
            const ui::Rect segment = ui::Rect{lastPoint_.x, lastPoint_.y, 0, 0}.united({location.x, location.y, 0, 0});
            setNeedsDisplayInRect(segment.insetBy(-kRedrawMargin, -kRedrawMargin));
            lastPoint_ = location;
            break;
        }
        default:
            if (endsStroke(gesture.state())) endStroke(location);
            break;
    }
}

void ZYRHandPaintedView::panAction(ui::PanGestureRecognizer& gesture) {
    const ui::Point location = gesture.locationInView(this);
    switch (gesture.state()) {
        case ui::GestureState::Began:
            beginStroke(location);
            appendSample(location);
            break;
        case ui::GestureState::Changed:
            bezierPath_.lineTo(location);
            appendSample(location);
            setNeedsDisplay();
            break;
        default:
            if (endsStroke(gesture.state())) endStroke(location);
            return;
    }
    // The newest sample is location itself, so the two before it sit at count - 3 and count - 2.
    if (pointCount_ <= 2) return;
    const Sample s = points_[pointCount_ - 3], c = points_[pointCount_ - 2];
    startingPoint_ = {s.x, s.y};
    centerPoint_ = {c.x, c.y};
    const float angle = turnDegrees(startingPoint_, centerPoint_, location);
    // A NaN in the sum would make the corner test below false and let a point through without a
    // turn.
    if (!std::isnan(angle)) angles_ += angle;
    // Turns to either side add up without sign: three turns of 12 degrees make 36 and pass the
    // limit of 30.
    if (angles_ < kCornerDegrees || filteredPoints_.empty()) return;
    const ui::Point last = filteredPoints_.back();
    // The distance is taken to the newest sample, but the point kept is the middle one, where the
    // turn lies. While the stroke is too close the sum stays, so a later sample can still complete
    // the corner.
    if (std::hypot(location.x - last.x, location.y - last.y) >= kCornerDistance) {
        filteredPoints_.push_back(centerPoint_);
        angles_ = 0;
    }
}
