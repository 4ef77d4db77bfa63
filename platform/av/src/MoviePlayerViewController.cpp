/*
 * Plays a movie from a URL on a full-screen view, starting when the view appears and pausing when
 * it goes. The controls act on the player, and showTime and showPlaying then read the result back
 * from it, so no separate playing flag is kept. The player's status and periodic observers run the
 * same two methods. The player exists only from viewDidLoad on, so the handlers test it first.
 */
#include "av/MoviePlayerViewController.h"

#include <cmath>
#include <cstdio>

#include "av/Player.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/LayoutResource.h"
#include "ui/PlayerView.h"
#include "ui/Slider.h"
#include "ui/Strings.h"
#include "ui/View.h"

namespace av {

namespace {
// How often the scrubber and the labels follow the time while playing.
constexpr double kTimeUpdateInterval = 0.1;
}  // namespace

MoviePlayerViewController::MoviePlayerViewController(std::string url) : url_(std::move(url)) {
    setNibName("MoviePlayerViewController");
    setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
}

MoviePlayerViewController::~MoviePlayerViewController() = default;

void MoviePlayerViewController::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("playerView", playerView_);
    outlets.outlet("topBar", topBar_);
    outlets.outlet("doneButton", doneButton_);
    outlets.outlet("playPauseButton", playPauseButton_);
    outlets.outlet("scrubber", scrubber_);
    outlets.outlet("elapsedLabel", elapsedLabel_);
    outlets.outlet("remainingLabel", remainingLabel_);
    outlets.action("doneAction", [this](ui::Control&, const ui::Event*) { doneAction(); });
    outlets.action("playPauseAction", [this](ui::Control&, const ui::Event*) { playPauseAction(); });
    outlets.action("scrubberChanged", [this](ui::Control&, const ui::Event*) { scrubberChanged(); });
}

void MoviePlayerViewController::viewDidLoad() {
    player_ = Player::create(url_);
    if (playerView_) player_->setPlayerView(playerView_);
    // The scrubber's range is set only here, in seconds, which lets scrubberChanged pass its value
    // straight to seekToSeconds.
    statusToken_ = player_->observeStatus([this](PlayerStatus) {
        if (scrubber_) scrubber_->setMaximumValue(std::max(player_->duration().seconds(), 0.0));
        showTime();
        showPlaying();
    });
    timeToken_ = player_->addPeriodicTimeObserver(Time::makeWithSeconds(kTimeUpdateInterval), [this](Time) {
        showTime();
        showPlaying();
    });
    endToken_ = player_->observeDidPlayToEnd([this] { showPlaying(); });
    // Fills in the controls at once, without waiting for the first observer call.
    showTime();
    showPlaying();
}

void MoviePlayerViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    if (player_) player_->play();
    showPlaying();
}

void MoviePlayerViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    if (player_) player_->pause();
}

void MoviePlayerViewController::doneAction() {
    // Pausing first stops playback before the animated dismissal runs; without a presenter the
    // pause is all that happens.
    if (player_) player_->pause();
    if (auto* presenter = presentingViewController()) presenter->dismiss(true);
}

void MoviePlayerViewController::playPauseAction() {
    if (!player_) return;
    if (player_->rate() > 0) {
        player_->pause();
    } else {
        const Time end = player_->duration();
        // Play pressed at the end starts over, as a 90 s movie standing at 90 s has nothing left.
        // An invalid duration is not compared.
        if (end.isValid() && player_->currentTime().compare(end) >= 0) player_->seekToTime(Time::zero());
        player_->play();
    }
    showPlaying();
}

void MoviePlayerViewController::scrubberChanged() {
    if (!player_ || !scrubber_) return;
    player_->seekToSeconds(scrubber_->value());
    showTime();
}

void MoviePlayerViewController::showTime() {
    if (!player_) return;
    const double now = player_->currentTimeSeconds();
    const double total = std::max(player_->duration().seconds(), 0.0);
    // A finger on the scrubber owns it.
    if (scrubber_ && !scrubber_->isTracking()) scrubber_->setValue(now);
    if (elapsedLabel_) elapsedLabel_->setText(formatTime(now));
    // Both labels round down, so with 50.4 of 125 seconds played they read 0:50 and -1:14, one
    // second short of the total.
    if (remainingLabel_) remainingLabel_->setText("-" + formatTime(std::max(total - now, 0.0)));
}

void MoviePlayerViewController::showPlaying() {
    if (!playPauseButton_ || !player_) return;
    // The title names what a press will do, so a running player shows the pause text.
    playPauseButton_->setTitle(ui::localizedString(player_->rate() > 0 ? "movie_player_pause" : "movie_player_play"));
}

std::string MoviePlayerViewController::formatTime(double seconds) {
    // The small addition keeps 2.9999999 from showing as 0:02. NaN, infinite and negative times
    // become 0 before the cast, which is undefined for values a long cannot hold.
    const long total = std::isfinite(seconds) && seconds > 0 ? long(std::floor(seconds + 1e-6)) : 0;
    char text[32];
    // 3725 gives 1:02:05, while 125 gives 2:05 with no hour field.
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

}  // namespace av
