#pragma once
// The movie player screen: a movie file full screen with done, play/pause
// and a scrubber, on av::Player. Presented modally; done dismisses it.

#include <memory>
#include <string>

#include "fnd/Observation.h"
#include "ui/ViewController.h"

namespace ui {
class Button;
class Label;
class PlayerView;
class Slider;
class View;
}  // namespace ui

namespace av {

class Player;

// Its views come from the layout resource "MoviePlayerViewController".

class MoviePlayerViewController : public ui::ViewController {
public:
    // A path or a file URL of a movie.
    explicit MoviePlayerViewController(std::string url);
    ~MoviePlayerViewController() override;
    std::string className() const override { return "MoviePlayerViewController"; }

    const std::string& url() const { return url_; }
    // The player (made when the view loads).
    const std::shared_ptr<Player>& player() const { return player_; }

    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The buttons' actions: done pauses and dismisses; play/pause toggles
    // (at the end a play starts again from the beginning).
    void doneAction();
    void playPauseAction();

    // "m:ss" (and "h:mm:ss" from an hour on) of whole seconds.
    static std::string formatTime(double seconds);

private:
    void scrubberChanged();
    void showTime();
    void showPlaying();

    std::string url_;
    std::shared_ptr<Player> player_;
    std::shared_ptr<ui::PlayerView> playerView_;
    std::shared_ptr<ui::View> topBar_;
    std::shared_ptr<ui::Button> doneButton_;
    std::shared_ptr<ui::Button> playPauseButton_;
    std::shared_ptr<ui::Slider> scrubber_;
    std::shared_ptr<ui::Label> elapsedLabel_;
    std::shared_ptr<ui::Label> remainingLabel_;
    fnd::Observation statusToken_, timeToken_, endToken_;
};

}  // namespace av
