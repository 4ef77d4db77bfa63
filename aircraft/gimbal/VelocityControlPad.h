#pragma once
// The velocity pad: a press right of the divider steers pitch, left of it
// yaw; while the finger is down a loop on the concurrent queue
// "VelocityControlPadAsyncDispatchQueue" calls the tick hook every 100 ms.
// Guides "btn_pitch_normal.png" and "btn_yaw_normal.png" show the mode.
// Touches on the main thread; the hook on the queue.

#include <atomic>
#include <memory>
#include <mutex>

#include "aircraft/gimbal/BaseControlPad.h"
#include "aircraft/gimbal/GimbalLoopPacer.h"
#include "dispatch/Dispatch.h"

namespace ui {
class ImageView;
}

class VelocityControlPad : public BaseControlPad {
public:
    static constexpr double kTickInterval = 0.1;
    static constexpr double kGuideTouchAlpha = 0.1;

    explicit VelocityControlPad(const ui::Rect& frame);
    ~VelocityControlPad() override;
    std::string className() const override { return "VelocityControlPad"; }

    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;

    void showGuideImage();
    void hideGuideImage();
    void asyncSendVelocity();
    // Hook: nothing here. Called on the queue every tick while touched.
    virtual void onDispatchTimerTicked(const void* argument);

    bool isPitchControlMode() const { return isPitchControlMode_.load(); }
    bool isTouched() const { return isTouched_.load(); }
    ui::Point touchBeginPoint() const;
    ui::Point touchEndPoint() const;
    std::shared_ptr<ui::ImageView> guideImageViewLeft() const { return guideImageViewLeft_; }
    std::shared_ptr<ui::ImageView> guideImageViewRight() const { return guideImageViewRight_; }
    std::shared_ptr<ui::View> dividerView() const { return divider_; }
    GimbalLoopPacer& pacer() { return pacer_; }

private:
    ui::Point touchPoint(const ui::TouchSet& touches) const;
    void endTouch();

    mutable std::mutex pointsMutex_;
    ui::Point touchBeginPoint_{0, 0}, touchEndPoint_{0, 0};
    std::atomic<bool> isPitchControlMode_{false};
    std::atomic<bool> isTouched_{false};
    dispatch::QueuePtr asyncDispatchQueue_;
    std::shared_ptr<ui::ImageView> guideImageViewLeft_;   // pitch
    std::shared_ptr<ui::ImageView> guideImageViewRight_;  // yaw
    std::shared_ptr<ui::View> divider_;
    GimbalLoopPacer pacer_;
};
