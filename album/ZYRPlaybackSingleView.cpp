/*
 * Turns taps and gestures on the single file into camera commands for the delegate, and bridges
 * the camera's delay with local pictures. A swipe slides a snapshot out and presses next or
 * previous. A pinch or pan changes the target in the shared ZYRPlaybackLogic, moves the cover to
 * match and commits the target when the gesture ends. viewDidInit() has to run before the
 * gestures, as it creates the parts they use. Snapshot and commit callbacks hold the view weakly,
 * since it may be gone when they arrive.
 */
#include "album/ZYRPlaybackSingleView.h"

#include "ZYRWidget/ZYRIndicatorView.h"
#include "ZYRWidget/ZYRPopAnimation.h"
#include "album/ZYRPlayBackModel.h"
#include "album/ZYRPlaybackAccessAlert.h"
#include "album/ZYRPlaybackEnvironment.h"
#include "album/ZYRPlaybackHandleImageView.h"
#include "album/ZYRPlaybackMaskView.h"
#include "album/ZYRPlaybackSingleSwipeView.h"
#include "analytics/Analytics.h"
#include "dispatch/Dispatch.h"
#include "fnd/ThreadCheck.h"
#include "media/ZYRPlaybackLogic.h"
#include "ui/Button.h"
#include "ui/Gestures.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace {
// Every swipe of the process gets the next number; a late end of an older swipe is then told apart.
int& swipeCounter() {
    // The first swipe gets 1, which differs from the swipe view's initial index of 0. The counter
    // is a plain int, so it may be changed on the main thread only.
    static int counter = 0;
    return counter;
}
template <class T>
void singleSetHidden(const std::weak_ptr<T>& view, bool hidden) {
    // A layout may lack the view, or it may be gone already; both cases are skipped silently.
    if (auto v = view.lock()) v->setHidden(hidden);
}
template <class T>
void singleSetEnabled(const std::weak_ptr<T>& control, bool enabled) {
    if (auto c = control.lock()) c->setEnabled(enabled);
}
}  // namespace

ZYRPlaybackSingleView::ZYRPlaybackSingleView() = default;

// The gesture handlers capture a raw this, and the interact view can be kept alive by others.
// Taking the recognizers off here stops it from calling into a destroyed object. They are null if
// viewDidInit() never ran or found no interact view.
ZYRPlaybackSingleView::~ZYRPlaybackSingleView() {
    if (auto interact = interactView()) {
        for (const auto* g : {static_cast<ui::GestureRecognizer*>(panGesture_.get()),
                              static_cast<ui::GestureRecognizer*>(leftSwipeGesture_.get()),
                              static_cast<ui::GestureRecognizer*>(rightSwipeGesture_.get()),
                              static_cast<ui::GestureRecognizer*>(pinchGesture_.get())})
            if (g) interact->removeGestureRecognizer(g);
    }
}

// The strings are the names by which a layout binds its views and actions, so renaming one here
// breaks layouts that use it. The action handlers capture a raw this and must not be called after
// the view is destroyed.
void ZYRPlaybackSingleView::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("indicatorView", indicatorView_);
    outlets.outlet("deleteButton", deleteButton_);
    outlets.outlet("zoomInButton", zoomInButton_);
    outlets.outlet("zoomOutButton", zoomOutButton_);
    outlets.outlet("enterMultipleButton", enterMultipleButton_);
    outlets.outlet("downloadButton", downloadButton_);
    outlets.outlet("albumButton", albumButton_);
    outlets.outlet("startPlayButton", startPlayButton_);
    outlets.outlet("zoomLabel", zoomLabel_);
    outlets.outlet("indexLabel", indexLabel_);
    outlets.outlet("interactView", interactView_);
    outlets.outlet("downloadFlagImageView", downloadFlagImageView_);
    outlets.outlet("bottomBgView", bottomBgView_);
    outlets.outlet("topBgView", topBgView_);
    outlets.action("startPlayAction", [this](ui::Control&, const ui::Event*) { startPlayAction(); });
    outlets.action("deleteAction", [this](ui::Control&, const ui::Event*) { deleteAction(); });
    outlets.action("zoomInAction", [this](ui::Control&, const ui::Event*) { zoomInAction(); });
    outlets.action("zoomOutAction", [this](ui::Control&, const ui::Event*) { zoomOutAction(); });
    outlets.action("enterMultipleAction", [this](ui::Control&, const ui::Event*) { enterMultipleAction(); });
    outlets.action("downloadAction", [this](ui::Control&, const ui::Event*) { downloadAction(); });
    outlets.action("albumAction", [this](ui::Control&, const ui::Event*) { albumAction(); });
}

void ZYRPlaybackSingleView::viewDidInit() {
    // Done before the interact view's frame is read below, so that a layout that resizes along
    // with its root is measured at its new size.
    if (!subviews().empty()) subviews().front()->setFrame(bounds());
    if (auto indicator = indicatorView()) indicator->setIsVertical(false);
    auto interact = interactView();
    const ui::Rect interactFrame = interact ? interact->frame() : bounds();
    coverView_ = std::make_shared<ZYRPlaybackHandleImageView>(interactFrame);
    swipeView_ = std::make_shared<ZYRPlaybackSingleSwipeView>(interactFrame);
    maskView_ = std::make_shared<ZYRPlaybackMaskView>(bounds());
    // Replaces the swipe view's default of 2.0 seconds, so its fade starts after the same delay
    // that releases inSwipe_.
    swipeView_->setTimeout(swipeTimeout_);
    // Back to front: the interact view, the cover, the swipe view, the mask, the layout's other views.
    if (interact && interact->superviewPtr()) {
        auto* holder = interact->superviewPtr();
        holder->insertSubviewAbove(coverView_, interact.get());
        holder->insertSubviewAbove(swipeView_, coverView_.get());
        holder->insertSubviewAbove(maskView_, swipeView_.get());
    } else {
        for (const auto& v : {std::static_pointer_cast<ui::View>(coverView_), std::static_pointer_cast<ui::View>(swipeView_),
                              std::static_pointer_cast<ui::View>(maskView_)})
            addSubview(v);
    }
    if (interact) {
        panGesture_ = std::make_shared<ui::PanGestureRecognizer>([this](ui::GestureRecognizer& g) {
            panAction(static_cast<ui::PanGestureRecognizer&>(g));
        });
        pinchGesture_ = std::make_shared<ui::PinchGestureRecognizer>([this](ui::GestureRecognizer& g) {
            pinchAction(static_cast<ui::PinchGestureRecognizer&>(g));
        });
        // Acting on Ended alone gives one file change for each swipe.
        leftSwipeGesture_ = std::make_shared<ui::SwipeGestureRecognizer>([this](ui::GestureRecognizer& g) {
            if (g.state() == ui::GestureState::Ended) swipeAction(true);
        });
        leftSwipeGesture_->direction = ui::SwipeDirectionLeft;
        rightSwipeGesture_ = std::make_shared<ui::SwipeGestureRecognizer>([this](ui::GestureRecognizer& g) {
            if (g.state() == ui::GestureState::Ended) swipeAction(false);
        });
        rightSwipeGesture_->direction = ui::SwipeDirectionRight;
        interact->addGestureRecognizer(leftSwipeGesture_);
        interact->addGestureRecognizer(rightSwipeGesture_);
        interact->addGestureRecognizer(pinchGesture_);
        interact->addGestureRecognizer(panGesture_);
    }
    // Comes last, because it switches the recognizers and outlets that have to exist by now.
    setType(TypePhoto);
}

// Only the mask follows at once. The cover and the swipe view follow the interact view's frame,
// which refitParts() reads at the next setType().
void ZYRPlaybackSingleView::setFrame(const ui::Rect& frame) {
    ZYRView::setFrame(frame);
    if (maskView_) maskView_->setFrame(bounds());
}

// Compares with the swipe view and not with the cover, because zooming and panning give the cover
// frames of their own. While the swipe view still matches, the early return leaves a zoomed cover
// where it is. The three parts are created together, so testing one for null is enough.
void ZYRPlaybackSingleView::refitParts() {
    auto interact = interactView();
    if (!interact || !swipeView_ || swipeView_->frame() == interact->frame()) return;
    coverView_->setFrame(interact->frame());
    swipeView_->setFrame(interact->frame());
    maskView_->setFrame(bounds());
}

// Stores the type and sets the controls for it. The action handlers check type_ themselves as
// well, so a gesture or call that still gets through is ignored where it does not fit. An unknown
// number is stored but changes no control.
void ZYRPlaybackSingleView::setType(unsigned type) {
    ZYR_ASSERT_MAIN_THREAD();
    refitParts();
    type_ = type;
    auto gesturesEnabled = [this](bool swipes, bool pinch, bool pan) {
        if (leftSwipeGesture_) leftSwipeGesture_->setEnabled(swipes);
        if (rightSwipeGesture_) rightSwipeGesture_->setEnabled(swipes);
        if (pinchGesture_) pinchGesture_->setEnabled(pinch);
        if (panGesture_) panGesture_->setEnabled(pan);
    };
    switch (type) {
        case TypePhoto:
        case TypeZoomed:
        case TypeVideo: {
            const bool video = type == TypeVideo;
            singleSetHidden(startPlayButton_, !video);
            singleSetHidden(zoomLabel_, type != TypeZoomed);
            singleSetEnabled(zoomInButton_, !video);
            singleSetEnabled(zoomOutButton_, !video);
            // A photo takes swipes and pinches, a zoomed photo pinches and pans, a video swipes
            // only. Swipes and pans are never on together, so a drag has one meaning.
            gesturesEnabled(type != TypeZoomed, !video, type == TypeZoomed);
            // A zoomed photo leaves both buttons as the type before it had them.
            if (type == TypePhoto) {
                singleSetHidden(downloadButton_, false);
                singleSetHidden(albumButton_, false);
            } else if (video) {
                singleSetHidden(downloadButton_, true);
                singleSetHidden(albumButton_, true);
            }
            break;
        }
        // Controls not named here keep their last state, so the user still sees the previous
        // type's play button or zoom label.
        case TypeLinkLost:
            singleSetEnabled(zoomInButton_, false);
            singleSetEnabled(zoomOutButton_, false);
            gesturesEnabled(false, false, false);
            singleSetHidden(downloadFlagImageView_, true);
            break;
        default: break;
    }
}

// Makes a new file current and drops what belonged to the old one. A repeated index returns early,
// so it disturbs neither a running zoom nor the cover. The index starts at 0, so a first call with
// 0 changes nothing.
void ZYRPlaybackSingleView::setCurrentImageIndex(int index) {
    if (index == currentImageIndex_) return;
    // The file has changed, so the next swipe need not wait for the timer.
    inSwipe_ = false;
    currentImageIndex_ = index;
    if (coverView_) {
        // Stopped first, or a running fade could overwrite the alpha set next.
        stopAllAnimations(*coverView_);
        coverView_->setAlpha(0);
    }
    // The pending zoom or position was meant for the file just left.
    ZYRPlaybackLogic::sharedInstance()->cancelCommit();
}

void ZYRPlaybackSingleView::press(unsigned code) {
    if (auto d = delegate()) d->didSingleViewPressVirtualButton(*this, code);
}

void ZYRPlaybackSingleView::startPlayAction() {
    analytics::logEvent("FPV_PlaybackView_SingleView_Button_StartPlayVideo");
    press(kPressPlay);
}

void ZYRPlaybackSingleView::deleteAction() {
    analytics::logEvent("FPV_PlayBackView_SingleView_Button_Delete");
    if (auto d = delegate()) d->didSingleViewNeedEnsureIsDelete(*this, true);
    if (coverView_) {
        // Emptied at the tap, whatever the delegate then does. The index -1 marks the cover as
        // belonging to no file, so the next swipe asks for a new snapshot and does not slide the
        // old picture.
        coverView_->setImage(nullptr);
        coverView_->setCurrentImageIndex(-1);
    }
}

void ZYRPlaybackSingleView::zoomInAction() {
    analytics::logEvent("FPV_PlaybackView_SingleView_Button_ZoomIn");
    auto logic = ZYRPlaybackLogic::sharedInstance();
    startRatio_ = logic->targetScale();
    // The scale is in percent, so 100 means not zoomed. Only then does the live picture show the
    // whole file, and the snapshot has to be requested before the zoom command goes out.
    if (startRatio_ == 100) {
        logic->resetTargetByCurrent();
        snapshotIntoCover();
    }
    // The step starts from the scale the logic reports as current, not from the last target.
    logic->setTargetScale(ZYRPlayBackModel::zoomInTarget(logic->currentScale()));
    press(kPressZoomIn);
}

void ZYRPlaybackSingleView::zoomOutAction() {
    analytics::logEvent("FPV_PlaybackView_SingleView_Button_ZoomOut");
    auto logic = ZYRPlaybackLogic::sharedInstance();
    logic->setTargetScale(ZYRPlayBackModel::zoomOutTarget(logic->currentScale()));
    press(kPressZoomOut);
}

void ZYRPlaybackSingleView::enterMultipleAction() {
    analytics::logEvent("FPV_PlaybackView_SingleView_Button_EnterMultipleView");
    press(kPressGrid);
}

void ZYRPlaybackSingleView::downloadAction() {
    analytics::logEvent("FPV_PlaybackView_SingleView_Button_Download");
    // Without access to the photo library the delegate is not asked at all.
    if (!ZYRPlaybackCheckLibraryAccess()) return;
    if (auto d = delegate()) d->didSingleViewNeedEnsureDownload(*this, true);
}

void ZYRPlaybackSingleView::albumAction() {
    if (auto d = delegate()) d->didSingleViewClickAlbum(*this);
}

// Compares index marks only. The cover can carry the current index and still hold no image, which
// is why swipeAction() also tests getImage().
bool ZYRPlaybackSingleView::coverShowsCurrentFile() const {
    return coverView_ && coverView_->currentImageIndex() == currentImageIndex_;
}

// Asks for a picture of the live video and stores it in the cover later. The index is taken at the
// time of the request: if file 3 is asked for and file 4 is current when the picture arrives, the
// cover is marked 3 and coverShowsCurrentFile() stays false. Without a snapshot function the cover
// is left as it is.
void ZYRPlaybackSingleView::snapshotIntoCover() {
    auto& snapshot = ZYRPlaybackEnvironment::shared().snapshot;
    if (!snapshot) return;
    const int index = currentImageIndex_;
    auto weak = weak_from_this();
    snapshot(false, [weak, index](ui::ImagePtr image) {
        // Moves to the main thread, whichever thread the snapshot calls back on, because views may
        // be touched only there.
        dispatch::asyncMain([weak, index, image] {
            auto self = std::static_pointer_cast<ZYRPlaybackSingleView>(weak.lock());
            if (!self || !self->coverView_) return;
            self->coverView_->setImage(image);
            self->coverView_->setCurrentImageIndex(index);
        });
    });
}

// Starts a file change, with inSwipe_ as a lock against a second one. The lock opens when a new
// index arrives or when the timer runs out, whichever is first.
void ZYRPlaybackSingleView::swipeAction(bool left) {
    ZYR_ASSERT_MAIN_THREAD();
    if (type_ == TypeZoomed || type_ == TypeLinkLost || inSwipe_ || !swipeView_) return;
    analytics::logEvent(left ? "FPV_PlayBackView_SingleView_SwipeGesture_left" : "FPV_PlayBackView_SingleView_SwipeGesture_right");
    inSwipe_ = true;
    const int number = ++swipeCounter();
    swipeView_->setSwipeIndex(number);
    auto weak = weak_from_this();
    // The number keeps an old timer from opening a newer lock. Say swipe 7 starts, its file
    // arrives after 0.1 seconds, and swipe 8 starts at 0.2: at 0.3 the timer of 7 finds index 8
    // and leaves inSwipe_ set.
    dispatch::afterMain(swipeTimeout_, [weak, number] {
        auto self = std::static_pointer_cast<ZYRPlaybackSingleView>(weak.lock());
        if (self && self->swipeView_->swipeIndex() == number) self->inSwipe_ = false;
    });
    // A picture of this file is already at hand, so the slide starts without waiting for a
    // snapshot.
    if (coverShowsCurrentFile() && coverView_->getImage()) {
        swipeView_->setImage(coverView_->getImage());
        slideAndPress(left);
        return;
    }
    auto& snapshot = ZYRPlaybackEnvironment::shared().snapshot;
    if (!snapshot) return;
    snapshot(false, [weak, left](ui::ImagePtr image) {
        dispatch::asyncMain([weak, left, image] {
            auto self = std::static_pointer_cast<ZYRPlaybackSingleView>(weak.lock());
            if (!self) return;
            self->swipeView_->setImage(image);
            // The command goes out together with the slide, so a null image leads to neither.
            if (image) self->slideAndPress(left);
        });
    });
}

// The slide starts before the command, so the local picture already covers the live video when the
// camera changes files.
void ZYRPlaybackSingleView::slideAndPress(bool left) {
    swipeView_->swipeEffect(left ? ZYRPlaybackSingleSwipeView::DirectionLeft : ZYRPlaybackSingleSwipeView::DirectionRight, {});
    press(left ? kPressNext : kPressPrevious);
}

// Scales the target from the start of the gesture and commits it at the end. Videos and a lost
// link are ignored.
void ZYRPlaybackSingleView::pinchAction(ui::PinchGestureRecognizer& pinch) {
    if (type_ == TypeVideo || type_ == TypeLinkLost) return;
    auto logic = ZYRPlaybackLogic::sharedInstance();
    switch (pinch.state()) {
        case ui::GestureState::Began:
            // The cover and target still belong to another file, so neither may be carried over.
            if (!coverShowsCurrentFile()) {
                logic->resetTargetByCurrent();
                coverView_->setImage(nullptr);
            }
            startRatio_ = logic->targetScale();
            if (startRatio_ == 100) {
                logic->resetTargetByCurrent();
                snapshotIntoCover();
            }
            targetMovementBegin();
            break;
        case ui::GestureState::Changed:
        case ui::GestureState::Ended:
            // The recognizer's scale counts from the start of the pinch, so it multiplies the
            // saved start ratio and not the last target. From 200 percent, a pinch of 1.5 gives
            // 1.5 * 200 / 100 = 3.0.
            logic->scalePlaybackPhotoSize(static_cast<float>(pinch.scale() * startRatio_ / 100.0), false);
            updateCoverByTarget();
            if (pinch.state() == ui::GestureState::Ended) targetMovementDone();
            break;
        case ui::GestureState::Cancelled:
        case ui::GestureState::Failed:
            // A gesture can fail without having begun; then there is nothing to commit. Otherwise
            // the last target reached is committed.
            if (inMovement_) targetMovementDone();
            break;
        default: break;
    }
}

void ZYRPlaybackSingleView::panAction(ui::PanGestureRecognizer& pan) {
    if (type_ != TypeZoomed) return;
    auto logic = ZYRPlaybackLogic::sharedInstance();
    auto interact = interactView();
    switch (pan.state()) {
        case ui::GestureState::Began:
            if (!coverShowsCurrentFile()) coverView_->setImage(nullptr);
            // The translation counts from the start of the pan, so each change is worked out from
            // this saved point. Adding it to the moving target would count the same distance
            // repeatedly.
            startPanX_ = logic->targetPosition().x;
            startPanY_ = logic->targetPosition().y;
            targetMovementBegin();
            break;
        case ui::GestureState::Changed: {
            if (!interact) break;
            const ui::Point t = pan.translationInView(interact.get());
            const auto size = logic->currentSize();
            const auto [x, y] = ZYRPlayBackModel::panTarget(startPanX_, startPanY_, t.x, t.y, interact->bounds().size,
                                                            logic->targetScale(), size.width, size.height);
            logic->moveViewToPoint(x, y);
            updateCoverByTarget();
            break;
        }
        case ui::GestureState::Ended:
        case ui::GestureState::Cancelled:
        case ui::GestureState::Failed:
            // Pinch and pan share inMovement_. If the other one has already closed the movement,
            // this one does not commit it again.
            if (inMovement_) targetMovementDone();
            break;
        default: break;
    }
}

void ZYRPlaybackSingleView::targetMovementBegin() {
    inMovement_ = true;
    // A commit left from the previous gesture must not go on while the target is changing again.
    ZYRPlaybackLogic::sharedInstance()->cancelCommit();
    animateAlphaTo(*coverView_, 1, static_cast<float>(kCoverFadeSeconds));
}

void ZYRPlaybackSingleView::targetMovementDone() {
    inMovement_ = false;
    // Set before the call, so that a callback that runs at once can still clear it.
    inCommit_ = true;
    auto weak = weak_from_this();
    ZYRPlaybackLogic::sharedInstance()->commitChange([weak](int result) {
        // Leaves the cover up and inCommit_ set, for the commit that took this one's place to
        // finish.
        if (result == ZYRPlaybackLogic::CommitReplaced) return;
        auto self = std::static_pointer_cast<ZYRPlaybackSingleView>(weak.lock());
        if (!self) return;
        // A new gesture may have started during the commit. It is using the cover, so the cover
        // must stay visible.
        if (!self->inMovement_) animateAlphaTo(*self->coverView_, 0, static_cast<float>(kCoverFadeSeconds));
        self->inCommit_ = false;
    });
}

// Places the cover where the target scale and position would show the picture, within the interact
// view's frame. If the model returns no frame, the cover keeps its last one.
void ZYRPlaybackSingleView::updateCoverByTarget() {
    auto interact = interactView();
    if (!interact || !coverView_) return;
    auto logic = ZYRPlaybackLogic::sharedInstance();
    const auto size = logic->currentSize();
    const auto target = logic->targetPosition();
    if (auto frame = ZYRPlayBackModel::coverFrame(logic->targetScale(), size.width, size.height, target.x, target.y,
                                                  interact->frame()))
        coverView_->setFrame(*frame);
}
