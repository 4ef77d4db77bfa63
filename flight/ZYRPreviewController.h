#pragma once
// The live view's child screen: its view is where the video previewer draws.
// It chooses between the fitted and the full-window picture from the
// camera's work mode and photo aspect ratio (each status push and each
// change of "Camera_ImageSize" decide again), falls back to the fitted
// picture when the link breaks, and shows the no-signal notice while no
// picture comes. Made from "ZYRPreviewController.json". Main thread only.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRImageView.h"
#include "ZYRWidget/ZYRViewController.h"
#include "fnd/Observation.h"
#include "ui/ImageView.h"

namespace fnd { struct Notification; }
namespace ui { class ExternalContentLayer; }
class VideoPreviewer;
class ZYRNoImageView;
class ZYRPreviewMovieHost;

class ZYRPreviewController : public ZYRViewController {
public:
    ZYRPreviewController();
    ~ZYRPreviewController() override;
    std::string className() const override { return "ZYRPreviewController"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The previewer driven (VideoPreviewer::instance() unless set before the
    // view loads: tests give one of their own).
    void setPreviewer(std::shared_ptr<VideoPreviewer> previewer);
    const std::shared_ptr<VideoPreviewer>& previewer() const;

    // Set by the FPV screen while the flight simulator runs: appearing then
    // leaves the previewer alone.
    void setIsSimulatorOn(bool on) { isSimulatorOn_ = on; }
    bool isSimulatorOn() const { return isSimulatorOn_; }
    bool isFourToThree() const { return isFourToThree_; }
    bool isCapture() const { return isCapture_; }

    // Previewer type 0 (whole picture fitted) and 1 (view filled).
    void changePreviewViewToAutoFix();
    void changePreviewViewToFullWindow();
    // "video_preview_even_notification": 0 shows the notice, 1 and 2 hide it.
    void receivePreviewerEven(const fnd::Notification& note);

    std::shared_ptr<ZYRNoImageView> noImageView() const { return noImageView_.lock(); }
    const std::shared_ptr<ZYRImageView>& bgView() const { return bgView_; }
    const std::shared_ptr<ui::ImageView>& guideImageView() const { return guideImageView_; }
    // The layer the previewer's pictures are shown in (null until it attaches).
    std::shared_ptr<ui::ExternalContentLayer> movieLayer() const;

private:
    void applyWorkMode(int workMode);
    void applyImageSize(const std::uint8_t* bytes, int length);
    void attachPreviewer();

    std::shared_ptr<VideoPreviewer> previewer_;
    std::shared_ptr<ZYRPreviewMovieHost> host_;
    std::weak_ptr<ZYRNoImageView> noImageView_;
    std::shared_ptr<ZYRImageView> bgView_;
    std::shared_ptr<ui::ImageView> guideImageView_;
    double noticeWidth_ = 0;  // the notice's laid-out width, kept while the view is wider
    bool isSimulatorOn_ = false;
    bool isFourToThree_ = false;
    bool isCapture_ = true;
    fnd::Observation brokenObserver_;
    fnd::Observation evenObserver_;
    fnd::Observation statusListener_;
    fnd::Observation imageSizeRefresh_;
};
