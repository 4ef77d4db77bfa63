#pragma once
// The attitude ball: a disc filled from below as the pitch's level, turned
// by the roll (plus half a turn). Draws only when asked (setNeedsDisplay).

#include <string>

#include "ui/Geometry.h"
#include "ui/View.h"

// The filled part of the ball for a stored pitch (the negated input).
struct AttitudeBallSegment {
    bool full = false;    // the whole disc
    bool empty = false;   // nothing
    int startAngle = 0;   // degrees, whole, modulo 360 (270 points up)
    int endAngle = 0;
};

class AttitudeBall : public ui::View {
public:
    AttitudeBall();
    explicit AttitudeBall(const ui::Rect& frame);
    std::string className() const override { return "AttitudeBall"; }

    // Degrees; stores the negated value, no redraw.
    void setPitch(float degrees) { pitch_ = -degrees; }
    // Degrees; turns the view at once by (roll + 180).
    void setRoll(float degrees);
    float pitch() const { return pitch_; }
    float roll() const { return roll_; }
    ui::Point ballCenter() const { return center_; }
    float radius() const { return radius_; }
    // Keeps the rotation.
    void setFrame(const ui::Rect& frame) override;

    static AttitudeBallSegment segmentForPitch(float storedPitch, float radius);
    AttitudeBallSegment segment() const { return segmentForPitch(pitch_, radius_); }

    bool drawsContent() const override { return true; }
    void drawRect(ui::Canvas& canvas, const ui::Rect& rect) override;

private:
    void initBall();
    void applyRotation();
    float pitch_ = 0;
    float roll_ = 0;
    ui::Point center_;
    float radius_ = 0;
};
