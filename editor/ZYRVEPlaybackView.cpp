/*
 * Wraps a player and its picture layer in a view that accepts the item and the first frame in
 * either order: the item is kept, and whichever comes second puts it into the player. Taps travel
 * from the recognizer to the weakly held delegate. An optional overlay sits in a zero-sized
 * container added above the picture.
 */
#include "editor/ZYRVEPlaybackView.h"

#include "av/Player.h"
#include "fnd/ThreadCheck.h"
#include "ui/ClassRegistry.h"
#include "ui/Gestures.h"
#include "ui/Layer.h"
#include "ui/PlayerView.h"

void ZYRVEPlaybackView::registerClass() { ui::ClassRegistry::shared().registerClass<ZYRVEPlaybackView>("ZYRVEPlaybackView"); }

ZYRVEPlaybackView::ZYRVEPlaybackView(const ui::Rect& frame) : ZYRView(frame) { setUpPlayback(); }

void ZYRVEPlaybackView::viewDidInit() { setUpPlayback(); }

void ZYRVEPlaybackView::setUpPlayback() {
    // The recognizer doubles as the mark that set-up is done, so a second call neither drops the
    // current item nor adds another recognizer.
    if (tap_) return;
    playing_ = false;
    renderSize_ = {};
    currentPlayerItem_.reset();
    // The view owns its recognizer: `this` outlives it.
    tap_ = std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer&) {
        // The strong reference keeps the delegate alive while it handles the tap.
        auto d = playbackDelegate();
        if (d && d->respondsToCall(ZYRVEPlaybackViewCall::didTapOnPlayback)) d->didTapOnPlayback();
    });
    tap_->numberOfTapsRequired = 1;
    tap_->numberOfTouchesRequired = 1;
    addGestureRecognizer(tap_);
}

void ZYRVEPlaybackView::setFrame(const ui::Rect& frame) {
    ZYRView::setFrame(frame);
    if (!avPlayer_) {
        avPlayer_ = av::Player::create();
        playerLayer_ = std::make_shared<ui::PlayerView>();
        playerLayer_->setBackgroundColor(ui::Color::black());
        playerLayer_->setUserInteractionEnabled(false);
        // Index 0 puts the picture beneath subviews already there, such as an overlay installed
        // before the first frame.
        insertSubview(playerLayer_, 0);
        avPlayer_->setPlayerView(playerLayer_);
        // An item handed over before the player existed plays now.
        if (currentPlayerItem_) avPlayer_->replaceCurrentItem(*currentPlayerItem_);
    }
    const ui::Rect b = bounds();
    playerLayer_->setBounds({0, 0, b.width(), b.height()});
    playerLayer_->setCenter(b.center());
}

void ZYRVEPlaybackView::setupPlayerItem(av::PlayerItem item, std::shared_ptr<ui::Layer> synLayer) {
    ZYR_ASSERT_MAIN_THREAD();
    currentPlayerItem_ = std::move(item);
    if (avPlayer_) avPlayer_->replaceCurrentItem(*currentPlayerItem_);
    if (!synLayer) return;
    if (syncContainer_) syncContainer_->removeFromSuperview();
    syncContainer_ = std::make_shared<ui::View>(ui::Rect{0, 0, 0, 0});
    syncContainer_->setUserInteractionEnabled(false);
    syncContainer_->layer()->addSublayer(synLayer);
    updateSyncLayerPositionAndTransform();
    addSubview(syncContainer_);
}

void ZYRVEPlaybackView::updateSyncLayerPositionAndTransform() {
    // The container has no size, so its origin falls on this centre: the overlay's coordinates
    // start at the middle of the view.
    syncContainer_->setCenter(bounds().center());
    syncContainer_->setTransform(ui::AffineTransform());
}

void ZYRVEPlaybackView::uninstallPlayer() {
    ZYR_ASSERT_MAIN_THREAD();
    if (syncContainer_) syncContainer_->removeFromSuperview();
    syncContainer_.reset();
    // The player and its layer stay, so a later setupPlayerItem works without another setFrame.
    if (avPlayer_) avPlayer_->replaceCurrentItem({});
    currentPlayerItem_.reset();
}

void ZYRVEPlaybackView::play() {
    if (!avPlayer_) return;
    avPlayer_->play();
    playing_ = true;
}

void ZYRVEPlaybackView::pause() {
    // The flag decides, not the player: a pause with no play before it does nothing.
    if (!playing_) return;
    if (avPlayer_) avPlayer_->pause();
    playing_ = false;
}

void ZYRVEPlaybackView::playAt(double seconds) {
    // Without a player both calls return early and `playing` stays false.
    moveAccuratelyTo(seconds);
    play();
}

void ZYRVEPlaybackView::moveTo(double seconds) {
    if (!avPlayer_) return;
    // At 600 units a second, 2.5 s becomes the time value 1500.
    avPlayer_->seekToTime(av::Time::makeWithSeconds(seconds, kTimeScale), av::Player::defaultTolerance(),
                          av::Player::defaultTolerance());
}

void ZYRVEPlaybackView::moveAccuratelyTo(double seconds) {
    if (!avPlayer_) return;
    avPlayer_->seekToTime(av::Time::makeWithSeconds(seconds, kTimeScale), av::Time::zero(), av::Time::zero());
}
