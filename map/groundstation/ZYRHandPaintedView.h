#pragma once
// The transparent surface laid over the ground station's map on which the
// pilot draws a path with one finger. It draws the stroke while it runs,
// collects the stroke's points in its own coordinates and hands them to the
// completion block when the stroke ends. Two stroke handlers: the view's own
// pan gesture drives `drawPanAction` (every sample is kept); `panAction`
// keeps only the stroke's corners and is bound to no gesture here (both write
// the same path and points, so at most one may be bound). Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/Color.h"
#include "ui/Gestures.h"
#include "ui/Path.h"
#include "ui/View.h"

class ZYRHandPaintedView : public ui::View {
public:
    using CompletionHandler = std::function<void(ZYRHandPaintedView& view, const std::vector<ui::Point>& points)>;
    // One touch sample of `panAction`'s buffer.
    struct Sample {
        float x = 0;
        float y = 0;
    };

    static constexpr std::uint32_t kInitialPointSpace = 1000;
    // Turn summed since the last kept corner, and the distance from the last
    // kept point, that make a corner.
    static constexpr float kCornerDegrees = 30;
    static constexpr double kCornerDistance = 10;
    static constexpr double kLineWidth = 3;
    // Around the newest segment: covers the line width and the rounded joins.
    static constexpr double kRedrawMargin = 10;
    static constexpr ui::Color kStrokeColor = ui::Color::rgb(0, 211, 224);

    ZYRHandPaintedView();
    explicit ZYRHandPaintedView(const ui::Rect& frame);
    ~ZYRHandPaintedView() override;
    std::string className() const override { return "ZYRHandPaintedView"; }

    void drawRect(ui::Canvas& canvas, const ui::Rect& rect) override;
    bool drawsContent() const override { return true; }

    // Empties the path, the points and the sample buffer (back to 1000) and redraws.
    void clear();

    // The stroke handlers; each reads the gesture's state and its location in this view.
    void drawPanAction(ui::PanGestureRecognizer& gesture);
    void panAction(ui::PanGestureRecognizer& gesture);

    const CompletionHandler& completionHanlder() const { return completionHanlder_; }
    void setCompletionHanlder(CompletionHandler handler) { completionHanlder_ = std::move(handler); }
    const ui::Path& bezierPath() const { return bezierPath_; }
    void setBezierPath(const ui::Path& path) { bezierPath_ = path; }
    ui::Color strokeColor() const { return strokeColor_; }
    void setStrokeColor(ui::Color color) { strokeColor_ = color; }
    const std::vector<ui::Point>& filteredPoints() const { return filteredPoints_; }
    std::uint32_t pointCount() const { return pointCount_; }
    std::uint32_t pointSpace() const { return pointSpace_; }
    // The sample at `index` (< pointCount).
    Sample pointAt(std::uint32_t index) const { return points_[index]; }
    float angles() const { return angles_; }
    ui::Point startingPoint() const { return startingPoint_; }
    ui::Point centerPoint() const { return centerPoint_; }
    const std::shared_ptr<ui::PanGestureRecognizer>& panGesture() const { return panGesture_; }

private:
    class GestureDelegate;
    void setupDefaults();
    void resetSamples();
    void appendSample(ui::Point p);
    void beginStroke(ui::Point location);
    void endStroke(ui::Point location);

    CompletionHandler completionHanlder_;
    ui::Path bezierPath_;
    ui::Color strokeColor_ = kStrokeColor;
    std::vector<ui::Point> filteredPoints_;
    std::unique_ptr<Sample[]> points_;
    std::uint32_t pointCount_ = 0;
    std::uint32_t pointSpace_ = 0;
    float angles_ = 0;
    ui::Point startingPoint_{-1, -1};
    ui::Point centerPoint_{-1, -1};
    ui::Point lastPoint_;
    std::shared_ptr<ui::PanGestureRecognizer> panGesture_;
    std::shared_ptr<GestureDelegate> gestureDelegate_;
};
