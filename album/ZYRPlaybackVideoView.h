/*
 * Declares the overlay view and the delegate it reports to. Button presses go out as a code and
 * slider seeks as a type with a value, so the view itself needs no knowledge of the camera
 * protocol. The view is also the clip strip's delegate, which is how it learns that a clip was
 * removed. Playback state comes in from outside through setType, as pressing play/pause does not
 * change type_ here.
 */
#pragma once
// The playback screen's overlay while the camera plays one of its videos:
// play and pause, leave the video, seek with the slider, and mark 15 s
// clips into the editor's clip strip. The camera plays the video in the
// live picture; the view sends commands through its delegate. Main thread only.

#include <memory>

#include "ZYRWidget/ZYRView.h"
#include "editor/ZYRVEClipCollectionView.h"

namespace fnd {
class Timer;
}
namespace ui {
class Button;
class Control;
class Label;
class Slider;
}  // namespace ui
// Named ahead because the delegate's methods take the view by reference.
class ZYRPlaybackVideoView;

// Each method has an empty default body, so an implementer overrides just the calls it wants.
class ZYRPlaybackVideoViewDelegate {
public:
    virtual ~ZYRPlaybackVideoViewDelegate() = default;
    virtual void didVideoViewPressVirtualButton(ZYRPlaybackVideoView& view, unsigned code) { (void)view, (void)code; }
    virtual void didVideoViewDoVideoControl(ZYRPlaybackVideoView& view, unsigned type, unsigned value) {
        (void)view, (void)type, (void)value;
    }
};

class ZYRPlaybackVideoView : public ZYRView, public ZYRVEClipCollectionViewDelegate {
public:
    enum Type : unsigned { TypePlaying = 0, TypePaused = 1 };
    // Codes for didVideoViewPressVirtualButton: stopStartAction sends 10 and backAction sends 6.
    static constexpr unsigned kPressPlayPause = 10, kPressLeaveVideo = 6;
    // The type passed to didVideoViewDoVideoControl, with the slider's whole-number position as
    // its value.
    static constexpr unsigned kControlSeek = 4;
    static constexpr double kSliderHoldSeconds = 0.5;
    static constexpr double kClipFadeSeconds = 0.3;
    static constexpr double kClipTimescale = 600;
    static constexpr const char* kPauseImage = "fpv_playback_pause_btn_iPhone";
    static constexpr const char* kContinueImage = "fpv_playback_continue_btn_iPhone";

    ZYRPlaybackVideoView();
    ~ZYRPlaybackVideoView() override;
    std::string className() const override { return "ZYRPlaybackVideoView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidInit() override;

    // Held weakly, so the view does not keep its owner alive. Once the delegate is gone, presses
    // and seeks are silently dropped.
    void setDelegate(std::weak_ptr<ZYRPlaybackVideoViewDelegate> delegate) { delegate_ = std::move(delegate); }
    unsigned type() const { return type_; }
    void setType(unsigned type);
    // Whoever moves the slider to follow playback should ask this first. It is false from
    // touch-down until kSliderHoldSeconds after release, unless setCanSliderValueUpdate changes it
    // sooner.
    bool canSliderValueUpdate() const { return canSliderValueUpdate_; }
    void setCanSliderValueUpdate(bool can);

    // ---- Actions (the layout's; public for tests)
    void stopStartAction();
    void backAction();
    void sliderTouchBegan();
    void sliderTouchEnded();
    void clipVideoAction();
    void clipDownloadAction() {}

    void showClipCollection();
    void closeClipCollection();
    bool inClipVideoMode() const { return inClipVideoMode_; }
    // Null until showClipCollection first finds its container; after that it stays set, even while
    // the strip is closed.
    const std::shared_ptr<ZYRVEClipCollectionView>& clipCollectionView() const { return clipCollectionView_; }

    // These accessors lock weak references, so they return null before the layout is bound or
    // after the control is gone.
    std::shared_ptr<ui::Slider> videoSlider() const { return videoSlider_.lock(); }
    std::shared_ptr<ui::Label> videoTimeLabel() const { return videoTimeLabel_.lock(); }
    std::shared_ptr<ui::Button> stopStartButton() const { return stopStartButton_.lock(); }
    std::shared_ptr<ui::Button> clipButton() const { return clipButton_.lock(); }
    std::shared_ptr<ui::View> clipEditGroupView() const { return clipEditGroupView_.lock(); }

    // Hiding also leaves clip mode, which empties the strip; showing the view again does not bring
    // the clips back.
    void setHidden(bool hidden) override;

    // ZYRVEClipCollectionViewDelegate (a selection has no effect)
    void selectClip(const std::shared_ptr<ZYRVEClipModel>&) override {}
    void removeClip(const std::shared_ptr<ZYRVEClipModel>& clip) override;

private:
    // Callers keep the returned pointer for the length of the call, so the delegate cannot vanish
    // midway.
    std::shared_ptr<ZYRPlaybackVideoViewDelegate> delegate() const { return delegate_.lock(); }
    void addMarkedClip(const std::shared_ptr<ZYRVEClipModel>& clip, const ui::ImagePtr& image);

    std::weak_ptr<ZYRPlaybackVideoViewDelegate> delegate_;
    unsigned type_ = TypePlaying;
    bool canSliderValueUpdate_ = true;
    bool inClipVideoMode_ = false;
    // Set from a slider release until the hold ends, either by firing or by
    // setCanSliderValueUpdate(true).
    std::shared_ptr<fnd::Timer> canSliderValueUpdateTimer_;
    std::shared_ptr<ZYRVEClipCollectionView> clipCollectionView_;
    // Weak because the view tree owns the controls.
    std::weak_ptr<ui::Slider> videoSlider_;
    std::weak_ptr<ui::Label> videoTimeLabel_;
    std::weak_ptr<ui::Button> stopStartButton_, clipDownloadButton_, clipButton_;
    std::weak_ptr<ui::View> clipEditGroupView_, clipCollectionViewContainer_, sliderContainer_;
};
