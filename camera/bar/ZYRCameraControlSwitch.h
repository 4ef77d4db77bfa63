#pragma once
// The camera bar's photo/video switch: a two-position switch (off photo, on
// video) between a photo icon and a video icon. Its position follows the
// camera's work mode; the pilot's change (a slide, or a tap on the other
// icon) goes to the delegate. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRButton.h"
#include "ZYRWidget/ZYRImageView.h"
#include "ZYRWidget/ZYRSwitch.h"
#include "ZYRWidget/ZYRView.h"

class ZYRCameraControlSwitch;

class ZYRCameraControlSwitchDelegate {
public:
    virtual ~ZYRCameraControlSwitchDelegate() = default;
    // mode 0 photo, 1 video.
    virtual void cameraControlSwitchSwitchTo(ZYRCameraControlSwitch& sender, std::int32_t mode) = 0;
};

class ZYRCameraControlSwitch : public ZYRView, public ZYRSwitchDelegate {
public:
    using ZYRView::ZYRView;
    std::string className() const override { return "ZYRCameraControlSwitch"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidInit() override;

    std::int32_t workMode() const { return workMode_; }
    // 1 video (on), 0 photo (off); another value is kept and shows nothing.
    void setWorkMode(std::int32_t mode);
    bool enable() const { return enable_; }
    void setEnable(bool enable);

    std::shared_ptr<ZYRCameraControlSwitchDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZYRCameraControlSwitchDelegate> d) { delegate_ = std::move(d); }

    void ZYR_switchSwitchTo(ZYRSwitch& sw, bool on) override;
    void captureButtonAction();
    void videoButtonAction();

    std::shared_ptr<ZYRSwitch> workModeSwitch() const { return workModeSwitch_.lock(); }
    std::shared_ptr<ui::ImageView> captureIcon() const { return captureIcon_.lock(); }
    std::shared_ptr<ui::ImageView> videoIcon() const { return videoIcon_.lock(); }
    std::shared_ptr<ui::Button> captureButton() const { return captureButton_.lock(); }
    std::shared_ptr<ui::Button> videoButton() const { return videoButton_.lock(); }

private:
    void switchTo(std::int32_t mode);
    void fitSwitchImages();

    std::int32_t workMode_ = 0;
    bool enable_ = false;
    std::weak_ptr<ZYRCameraControlSwitchDelegate> delegate_;
    std::weak_ptr<ZYRSwitch> workModeSwitch_;
    std::weak_ptr<ui::ImageView> captureIcon_, videoIcon_;
    std::weak_ptr<ui::Button> captureButton_, videoButton_;
};
