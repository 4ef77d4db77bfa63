#pragma once
// A gimbal controller steered by a finger's drag on a bound view: the owner
// of the view forwards its touches here; each press and move queues one
// position command on the serial queue "PositionControlPadAsyncDispatchQueue"
// (the drag from where the press began, in thousandths of the view's size,
// sent only once the finger has moved more than 10 points on either axis),
// and the end of the touch queues the stop. A guide image ("hua_touch.png")
// marks where the press began. Touches and the guide on the main thread.

#include <memory>

#include "aircraft/gimbal/GimbalController.h"
#include "ui/Event.h"
#include "ui/Geometry.h"

namespace ui {
class View;
class ImageView;
}

class GimbalPositionControl : public GimbalController {
public:
    static constexpr float kDragThreshold = 10.0f;  // points
    static constexpr float kPositionScale = 1000.0f;

    GimbalPositionControl();
    ~GimbalPositionControl() override;
    static std::shared_ptr<GimbalPositionControl> create() { return std::make_shared<GimbalPositionControl>(); }

    // Keeps the view, puts the guide into it and takes the view's size.
    GimbalPositionControl& bindWithView(std::shared_ptr<ui::View> view);

    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event);
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event);
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event);

    void showGuideImage(ui::Point point);
    // Hides the guide and lets it go: later touches show none.
    void hideGuideImage();
    void asyncSendPosition();
    // The queued position command (its argument is ignored).
    void dispatchAngleHandler(const void* ignored = nullptr);

    // Hooks: nothing here.
    virtual void setPitch(std::int16_t pitch, std::int16_t yaw, bool yawDirection, std::int16_t roll);
    virtual bool getPitch(std::int16_t* pitch, std::int16_t* yaw, std::int16_t* roll);
    using GimbalController::getPitch;
    using GimbalController::setPitch;

    std::shared_ptr<ui::ImageView> guideImageView() const { return guideImageView_; }
    void setGuideImageView(std::shared_ptr<ui::ImageView> view) { guideImageView_ = std::move(view); }
    bool isTouched() const { return isTouched_.load(); }
    dispatch::QueuePtr asyncDispatchQueue() const { return asyncDispatchQueue_; }

private:
    ui::Point touchPoint(const ui::TouchSet& touches) const;

    mutable std::mutex pointsMutex_;  // the points: written on the main thread, read on the queue
    ui::Point touchBeginPoint_{0, 0};
    ui::Point touchEndPoint_{0, 0};
    dispatch::QueuePtr asyncDispatchQueue_;
    std::atomic<bool> isTouched_{false};
    // Weak: the view's owner keeps the control, so a strong link would be a cycle.
    std::weak_ptr<ui::View> view_;
    std::atomic<float> viewHeight_{0}, viewWidth_{0};
    std::shared_ptr<ui::ImageView> guideImageView_;
};
