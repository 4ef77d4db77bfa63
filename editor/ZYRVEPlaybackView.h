#pragma once
// The editor screens' preview player: one av::Player shown through a player
// layer (a ui::PlayerView: aspect fit on black) filling the view, the item
// the screen hands it (the engine's composed film, or a clip), an optional
// overlay layer (the titles) in a container above the picture, seeks by
// seconds and a one-finger tap told to the delegate. It keeps no timer and
// observes nothing: the screens drive play, pause and seeking, and
// `playing` says only what they last asked. Main thread only.
//
// The player and its layer are made by the first setFrame (a frame given
// to the constructor does not count); before it play, pause and the seeks
// do nothing.

#include <memory>
#include <optional>

#include "ZYRWidget/ZYRView.h"
#include "av/PlayerItem.h"
#include "ui/Geometry.h"

namespace av {
class Player;
}
namespace ui {
class Layer;
class PlayerView;
class TapGestureRecognizer;
}  // namespace ui

enum class ZYRVEPlaybackViewCall { didTapOnPlayback };

// Every call is optional: the view makes one only when `respondsToCall` says the delegate takes it.
class ZYRVEPlaybackViewDelegate {
public:
    virtual ~ZYRVEPlaybackViewDelegate() = default;
    virtual bool respondsToCall(ZYRVEPlaybackViewCall) const { return false; }
    // One tap with one finger on the view.
    virtual void didTapOnPlayback() {}
};

class ZYRVEPlaybackView : public ZYRView {
public:
    // Media times made from seconds.
    static constexpr std::int32_t kTimeScale = 600;

    // Made by a layout resource (set up in viewDidInit).
    ZYRVEPlaybackView() = default;
    // Made in code: the same start state at once.
    explicit ZYRVEPlaybackView(const ui::Rect& frame);
    std::string className() const override { return "ZYRVEPlaybackView"; }
    // Under the class's name, for layouts that name it.
    static void registerClass();
    void viewDidInit() override;

    // The first call makes the player and its layer; every call gives the
    // layer the bounds, centred.
    void setFrame(const ui::Rect& frame) override;

    // The player plays `item` (it becomes the current item). With a layer, a
    // new zero-sized container holding it replaces the previous container on
    // top of the view, centred with the identity transform; without one the
    // previous container stays where it is.
    void setupPlayerItem(av::PlayerItem item, std::shared_ptr<ui::Layer> synLayer);
    // The container goes, the player is emptied, the current item dropped.
    void uninstallPlayer();

    // When the player exists: starts it and sets `playing`.
    void play();
    // When `playing`: pauses the player and clears it.
    void pause();
    // An exact seek to the time, then play.
    void playAt(double seconds);
    // When the player exists: a seek to the time (at 600) with the player's
    // default tolerance (fast: the key frame at or before it).
    void moveTo(double seconds);
    // A seek to the time (at 600) with zero tolerance: the exact picture.
    void moveAccuratelyTo(double seconds);

    bool playing() const { return playing_; }
    const std::shared_ptr<av::Player>& avPlayer() const { return avPlayer_; }
    std::shared_ptr<ZYRVEPlaybackViewDelegate> playbackDelegate() const { return playbackDelegate_.lock(); }
    void setPlaybackDelegate(std::weak_ptr<ZYRVEPlaybackViewDelegate> delegate) { playbackDelegate_ = std::move(delegate); }
    const std::shared_ptr<ui::PlayerView>& playerLayer() const { return playerLayer_; }
    const std::optional<av::PlayerItem>& currentPlayerItem() const { return currentPlayerItem_; }
    const std::shared_ptr<ui::View>& syncContainer() const { return syncContainer_; }
    // Stored only, not used for layout.
    ui::Size renderSize() const { return renderSize_; }
    void setRenderSize(ui::Size size) { renderSize_ = size; }
    const std::shared_ptr<ui::TapGestureRecognizer>& tapRecognizer() const { return tap_; }

private:
    void setUpPlayback();
    void updateSyncLayerPositionAndTransform();

    bool playing_ = false;
    std::shared_ptr<av::Player> avPlayer_;
    std::weak_ptr<ZYRVEPlaybackViewDelegate> playbackDelegate_;
    std::shared_ptr<ui::PlayerView> playerLayer_;
    std::optional<av::PlayerItem> currentPlayerItem_;
    std::shared_ptr<ui::View> syncContainer_;
    ui::Size renderSize_;
    std::shared_ptr<ui::TapGestureRecognizer> tap_;
};
