/*
 * Turns taps and drags on the playback overlay into delegate calls, and keeps the overlay's own
 * state: the play/pause picture, the slider hold and the clip strip. The outlets are held weakly,
 * so each use checks for null first. Marking a clip runs through clipVideoAction and
 * showClipCollection, then reaches addMarkedClip once a snapshot has come back on the main queue.
 * Going back, hiding the view in clip mode and removing the last clip all end in
 * closeClipCollection.
 */
#include "album/ZYRPlaybackVideoView.h"

#include "ZYRWidget/ZYRPopAnimation.h"
#include "album/ZYRPlayBackModel.h"
#include "album/ZYRPlaybackEnvironment.h"
#include "analytics/Analytics.h"
#include "dispatch/Dispatch.h"
#include "fnd/RunLoop.h"
#include "fnd/ThreadCheck.h"
#include "media/ZYRPlaybackLogic.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Slider.h"

namespace {
// Where a marked clip comes into the strip from.
constexpr ui::Point kClipFromPoint{-154, 8};
}  // namespace

ZYRPlaybackVideoView::ZYRPlaybackVideoView() = default;

ZYRPlaybackVideoView::~ZYRPlaybackVideoView() {
    // The timer's block captures a bare this, so it must not fire once the view is gone.
    if (canSliderValueUpdateTimer_) canSliderValueUpdateTimer_->invalidate();
}

// The strings are the names the layout is matched by, so renaming one means changing the layout
// too. The action blocks drop the sender and event, as the handlers read what they need from the
// outlets.
void ZYRPlaybackVideoView::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("videoSlider", videoSlider_);
    outlets.outlet("videoTimeLabel", videoTimeLabel_);
    outlets.outlet("stopStartButton", stopStartButton_);
    outlets.outlet("clipEditGroupView", clipEditGroupView_);
    outlets.outlet("clipCollectionViewContainer", clipCollectionViewContainer_);
    outlets.outlet("sliderContainer", sliderContainer_);
    outlets.outlet("clipDownloadButton", clipDownloadButton_);
    outlets.outlet("clipButton", clipButton_);
    outlets.action("stopStartAction", [this](ui::Control&, const ui::Event*) { stopStartAction(); });
    outlets.action("backAction", [this](ui::Control&, const ui::Event*) { backAction(); });
    outlets.action("sliderTouchBegan", [this](ui::Control&, const ui::Event*) { sliderTouchBegan(); });
    outlets.action("sliderTouchEnded", [this](ui::Control&, const ui::Event*) { sliderTouchEnded(); });
    outlets.action("clipVideoAction", [this](ui::Control&, const ui::Event*) { clipVideoAction(); });
    outlets.action("clipDownloadAction", [this](ui::Control&, const ui::Event*) { clipDownloadAction(); });
}

void ZYRPlaybackVideoView::viewDidInit() {
    if (!subviews().empty()) subviews().front()->setFrame(bounds());
    canSliderValueUpdate_ = true;
    // Written directly, not through setType: type_ already starts as TypePlaying, so setType would
    // return early and the button would get no picture.
    type_ = TypePlaying;
    if (auto b = stopStartButton()) b->setImage(ui::Image::named(kPauseImage));
    if (auto group = clipEditGroupView()) group->setHidden(true);
}

void ZYRPlaybackVideoView::setType(unsigned type) {
    ZYR_ASSERT_MAIN_THREAD();
    if (type == type_) return;
    type_ = type;
    // The picture shows what a press would do next, not the current state: TypePlaying gives the
    // pause picture, and any other value, such as TypePaused (1), the continue picture.
    if (auto b = stopStartButton()) b->setImage(ui::Image::named(type == TypePlaying ? kPauseImage : kContinueImage));
}

void ZYRPlaybackVideoView::setCanSliderValueUpdate(bool can) {
    canSliderValueUpdate_ = can;
    // Allowing updates by hand ends the hold early, so the pending timer has nothing left to do
    // and is dropped.
    if (can && canSliderValueUpdateTimer_) {
        canSliderValueUpdateTimer_->invalidate();
        canSliderValueUpdateTimer_.reset();
    }
}

void ZYRPlaybackVideoView::stopStartAction() {
    analytics::logEvent("FPV_PlaybackView_VideoView_Button_StopPlayStart");
    if (auto d = delegate()) d->didVideoViewPressVirtualButton(*this, kPressPlayPause);
}

void ZYRPlaybackVideoView::backAction() {
    analytics::logEvent("FPV_PlaybackView_VideoView_Button_Back");
    // Closed before the delegate hears of it. If the delegate then hides this view, setHidden
    // finds clip mode already off and does not close a second time.
    closeClipCollection();
    if (auto d = delegate()) d->didVideoViewPressVirtualButton(*this, kPressLeaveVideo);
}

void ZYRPlaybackVideoView::sliderTouchBegan() { canSliderValueUpdate_ = false; }

void ZYRPlaybackVideoView::sliderTouchEnded() {
    // A new release restarts the hold. With releases at 0 s and 0.3 s, the first timer is
    // cancelled and updates are allowed again at 0.8 s, not at 0.5 s.
    if (canSliderValueUpdateTimer_) canSliderValueUpdateTimer_->invalidate();
    // The flag stays false for a moment after the finger lifts, so that positions from before the
    // seek need not pull the slider back.
    canSliderValueUpdateTimer_ = fnd::Timer::scheduled(kSliderHoldSeconds, false, [this](fnd::Timer&) {
        canSliderValueUpdateTimer_.reset();
        canSliderValueUpdate_ = true;
    });
    auto slider = videoSlider();
    // The fraction is cut off, not rounded: 42.9 seeks to 42. Without a slider the value sent is
    // 0.
    const unsigned value = slider ? static_cast<unsigned>(slider->value()) : 0;
    if (auto d = delegate()) d->didVideoViewDoVideoControl(*this, kControlSeek, value);
}

void ZYRPlaybackVideoView::clipVideoAction() {
    auto& env = ZYRPlaybackEnvironment::shared();
    // An unset link check counts as no link, and nothing happens.
    if (!env.commandLinkConnected || !env.commandLinkConnected()) return;
    auto slider = videoSlider();
    const double duration = ZYRPlaybackLogic::sharedInstance()->videoDuration();
    const auto range = ZYRPlayBackModel::clipRange(duration, slider ? slider->value() : 0);
    // Checked before the strip is shown, so a position that yields no clip does not open clip
    // mode.
    if (!range) return;
    auto clip = std::make_shared<ZYRVEClipModel>();
    clip->setClipStartTime(range->first);
    clip->setClipEndTime(range->second);
    // The strip must exist before the snapshot's answer arrives, because addMarkedClip adds only
    // to an existing strip.
    showClipCollection();
    if (!env.snapshot) return;
    // The request may outlive the view, so its block holds only a weak reference. The clip is held
    // strongly, which keeps the range taken at the press even if playback moves on meanwhile.
    auto weak = weak_from_this();
    env.snapshot(true, [weak, clip](ui::ImagePtr image) {
        // The answer may come on another thread. The weak pointer is locked only inside the
        // main-queue block, so the view is neither touched nor released elsewhere. A null image
        // adds no clip.
        dispatch::asyncMain([weak, clip, image] {
            auto self = std::static_pointer_cast<ZYRPlaybackVideoView>(weak.lock());
            if (self && image) self->addMarkedClip(clip, image);
        });
    });
}

// Gives the clip a single thumbnail, timed at the clip's start. The thumbnail is complete before
// addClip, so the strip receives a clip it can draw at once.
void ZYRPlaybackVideoView::addMarkedClip(const std::shared_ptr<ZYRVEClipModel>& clip, const ui::ImagePtr& image) {
    auto thumbnail = std::make_shared<ZYRVESingleThumbnail>();
    thumbnail->setTime(ZYRVEMediaTime::withSeconds(clip->clipStartTime(), static_cast<std::int32_t>(kClipTimescale)));
    thumbnail->setThumbnailSize(image->size());
    thumbnail->setImage(image);
    clip->setThumbnails({thumbnail});
    if (clipCollectionView_) clipCollectionView_->addClip(clip, true, kClipFromPoint);
}

void ZYRPlaybackVideoView::showClipCollection() {
    // Marking another clip while the strip is open must not restart the fade from alpha 0.
    if (inClipVideoMode_) return;
    auto container = clipCollectionViewContainer_.lock();
    // Built on first use and kept after closing, so later openings reuse the same strip and skip
    // this setup.
    if (!clipCollectionView_ && container) {
        clipCollectionView_ = std::make_shared<ZYRVEClipCollectionView>(container->bounds());
        clipCollectionView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        clipCollectionView_->setupUI();
        container->addSubview(clipCollectionView_);
        clipCollectionView_->setCollectionDelegate(
            std::static_pointer_cast<ZYRPlaybackVideoView>(weak_from_this().lock()));
    }
    if (auto group = clipEditGroupView()) {
        // A closing fade may still be running. It is stopped first, or it would work against the
        // new fade and could hide the group when it ended.
        stopAllAnimations(*group);
        group->setAlpha(0);
        group->setHidden(false);
        animateAlphaTo(*group, 1, static_cast<float>(kClipFadeSeconds));
    }
    inClipVideoMode_ = true;
}

void ZYRPlaybackVideoView::closeClipCollection() {
    inClipVideoMode_ = false;
    // Without a strip no clip was ever shown, so there is nothing to empty or fade.
    if (!clipCollectionView_) return;
    clipCollectionView_->removeAllClipWithAnimation(false);
    if (auto group = clipEditGroupView()) {
        std::weak_ptr<ui::View> weakGroup = group;
        animateAlphaTo(*group, 0, static_cast<float>(kClipFadeSeconds), [weakGroup](bool finished) {
            // Hidden only when the fade ran to its end. An interrupted one leaves the group alone,
            // since showClipCollection may just have reopened it.
            if (auto g = weakGroup.lock(); g && finished) g->setHidden(true);
        });
    }
}

void ZYRPlaybackVideoView::setHidden(bool hidden) {
    ZYRView::setHidden(hidden);
    // The mode check keeps an ordinary hide from starting a fade.
    if (hidden && inClipVideoMode_) closeClipCollection();
}

void ZYRPlaybackVideoView::removeClip(const std::shared_ptr<ZYRVEClipModel>&) {
    // Reads the strip's remaining count instead of the clip passed in: with two clips marked,
    // removing one leaves the strip open, and removing the second closes it.
    if (clipCollectionView_ && clipCollectionView_->getCount() == 0) closeClipCollection();
}
