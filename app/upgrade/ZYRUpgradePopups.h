#pragma once
// The three popups of the firmware upgrade screens. The message popup
// (checking, then the result) is an ordinary app alert; the confirmation and
// the progress popups keep their own mask, leave any other alert alone and
// never become the app's visible alert.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRAlertView.h"
#include "ZYRWidget/ZYRImageView.h"
#include "ui/ProgressView.h"

// A spinning image: 10 degrees every 0.05 s while running.
class ZYRUpgradeSpinner {
public:
    void start(const std::shared_ptr<ui::View>& view);
    void stop() { animating_ = false; }
    void setUpright(ui::View* view);
    bool isAnimating() const { return animating_; }
    float angle() const { return angle_; }

private:
    void stepFrom(std::weak_ptr<ui::View> view);
    bool animating_ = false;
    float angle_ = 0;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

class ZYRUpgradeMessageView : public ZYRAlertView {
public:
    std::string className() const override { return "ZYRUpgradeMessageView"; }
    bool initWithDefaultNib(fnd::Error* error = nullptr) override;
    void registerOutlets(ui::OutletRegistry& r) override;

    std::shared_ptr<ZYRImageView> headerImageView() const { return headerImageView_.lock(); }
    void showWaitingProgress();
    void hideWaitingProgress();
    void showUpgradeSuccessed();
    void showUpgradeError();
    void startAnimation();
    bool isAnimating() const { return spinner_.isAnimating(); }
    // The header image's resource name (empty before any).
    const std::string& imageName() const { return imageName_; }

private:
    void showImage(const char* name);
    std::weak_ptr<ZYRImageView> headerImageView_;
    std::string imageName_;
    ZYRUpgradeSpinner spinner_;
};

// The own-mask presentation of the confirmation and progress popups.
class ZYRUpgradeMaskedPopup : public ZYRAlertView {
public:
    bool initWithDefaultNib(fnd::Error* error = nullptr) override;
    void show() override;
    void close() override;
    bool isShown() const { return shown_; }
    std::shared_ptr<ZYRView> maskAlertView() const { return mMaskAlertView; }

protected:
    virtual void didShow() {}
    virtual void willClose() {}

private:
    void present();
    std::shared_ptr<ZYRView> mMaskAlertView;
    bool shown_ = false;
};

class ZYRUpgradeConfirmView : public ZYRUpgradeMaskedPopup {
public:
    std::string className() const override { return "ZYRUpgradeConfirmView"; }
    bool initWithDefaultNib(fnd::Error* error = nullptr) override;
};

class ZYRUpgradeProgressView : public ZYRUpgradeMaskedPopup {
public:
    std::string className() const override { return "ZYRUpgradeProgressView"; }
    bool initWithDefaultNib(fnd::Error* error = nullptr) override;
    void registerOutlets(ui::OutletRegistry& r) override;

    std::shared_ptr<ZYRLabel> contentLabel() const { return contentLabel_.lock(); }
    std::shared_ptr<ZYRLabel> progressLabel() const { return progressLabel_.lock(); }
    std::shared_ptr<ui::ProgressView> progressView() const { return progressView_.lock(); }
    std::shared_ptr<ZYRImageView> progreAnimateView() const { return progreAnimateView_.lock(); }
    void startAnimation();
    bool isAnimating() const { return spinner_.isAnimating(); }

protected:
    void didShow() override;
    void willClose() override;

private:
    std::weak_ptr<ZYRLabel> contentLabel_;
    std::weak_ptr<ZYRLabel> progressLabel_;
    std::weak_ptr<ui::ProgressView> progressView_;
    std::weak_ptr<ZYRImageView> progreAnimateView_;
    ZYRUpgradeSpinner spinner_;
};
