#pragma once
// The movie player screen: a movie file full screen with done, play/pause
// and a scrubber, on av::Player. Presented modally; done dismisses it.

#include <memory>
#include <string>

#include "ui/ViewController.h"

namespace av {

class Player;

class MoviePlayerViewController : public ui::ViewController {
public:
    // A path or a file URL of a movie.
    explicit MoviePlayerViewController(std::string url);
    ~MoviePlayerViewController() override;
    std::string className() const override { return "MoviePlayerViewController"; }

    const std::string& url() const { return url_; }
    // The player (made when the view loads).
    const std::shared_ptr<Player>& player() const { return player_; }

private:
    std::string url_;
    std::shared_ptr<Player> player_;
};

}  // namespace av
