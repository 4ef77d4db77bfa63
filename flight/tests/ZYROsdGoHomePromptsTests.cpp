// The hub's go-home prompts on the manual clock, fed by real frames: the
// video-lost countdown (when it starts, its silent seconds, its alert, the
// go-home command through the control channel, its buttons) and the
// low-battery alert that follows the flight controller's count and answers
// it with the confirmation packet.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZYRWidget/ZYRImageAlertView.h"
#include "flight/tests/OsdHubFixture.h"

namespace {

using osdhub::flyingOsd;

// The control channel sends the record on its next beat.
constexpr double kControlBeat = ZYRFPVLogic::kControlTimerInterval;

class GoHomePrompts : public osdhub::PromptsTest {
protected:
    std::shared_ptr<ZYRAlertView> countdownAlert() const { return hub->goHomePrompts()->disconnectGohomeAlertView(); }
    std::shared_ptr<ZYRAlertView> batteryAlert() const { return hub->goHomePrompts()->countGohomeAlertView(); }
    std::string countdownText(int n) const {
        return countText("disconnect_gohome_alert_title_front", n, "disconnect_gohome_alert_title_tail");
    }
    std::string batteryText(int n) const {
        return countText("smart_electricity_gohome_alert_title_front", n, "smart_electricity_gohome_alert_title_tail");
    }
    // In flight, the picture lost.
    void loseThePictureInFlight() {
        pushOsd(flyingOsd());
        picture(VideoPreviewerEventNoImage);
    }
    PushedBatteryData energy(std::uint8_t cancelCount) const {
        PushedBatteryData d{};
        d.powerPercent = 20;
        d.cancelCount = cancelCount;
        return d;
    }
};

TEST_F(GoHomePrompts, EveryTextTheAlertsShowHasAnEnglishText) {
    for (const char* key : {"disconnect_gohome_alert_title_front", "disconnect_gohome_alert_title_tail",
                            "disconnect_gohome_alert_gohome_button", "smart_electricity_gohome_alert_title_front",
                            "smart_electricity_gohome_alert_title_tail", "smart_electricity_gohome_alert_gohome_button",
                            "cancel"}) {
        EXPECT_NE(text(key), key) << key;
    }
        EXPECT_EQ(messageOf(countdownAlert()), countdownText(10));
    EXPECT_EQ(messageOf(batteryAlert()), batteryText(10));
    ASSERT_EQ(countdownAlert()->buttons().size(), 2u);
    EXPECT_EQ(countdownAlert()->buttons()[0]->currentTitle().value_or(""), "Cancel");
    EXPECT_EQ(countdownAlert()->buttons()[1]->currentTitle().value_or(""),
              text("disconnect_gohome_alert_gohome_button"));
    EXPECT_EQ(batteryAlert()->buttons()[1]->currentTitle().value_or(""),
              text("smart_electricity_gohome_alert_gohome_button"));
}

// Only a picture lost in flight, with the link up, starts the countdown.
TEST_F(GoHomePrompts, ThePictureLostStartsTheCountdownOnlyInFlightWithTheLinkUp) {
    struct Case {
        const char* name;
        bool link;
        bool osd;
        bool motors;
        std::uint8_t mode;
        unsigned event;
        bool starts;
    };
    const Case cases[] = {
        {"no record yet", true, false, true, 6, VideoPreviewerEventNoImage, false},
        {"in flight", true, true, true, 6, VideoPreviewerEventNoImage, true},
        {"on the ground", true, true, false, 6, VideoPreviewerEventNoImage, false},
        {"already going home", true, true, true, 15, VideoPreviewerEventNoImage, false},
        {"link down", false, true, true, 6, VideoPreviewerEventNoImage, false},
        {"resumed", true, true, true, 6, VideoPreviewerEventResumeReady, false},
        {"unknown event", true, true, true, 6, 7, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZYRLinkState::setConnectedOverride(c.link);
        if (c.osd) {
            ZYROsdStruct r = flyingOsd();
            r.setIsMotorUp(c.motors);
            r.setMode(c.mode);
            pushOsd(r);
        }
        picture(c.event);
        EXPECT_EQ(goHome->countdownRunning(), c.starts);
        hub->goHomePrompts()->stopCountToGohome();
    }
    // A notification whose object is not a number is ignored.
    fnd::NotificationCenter::defaultCenter().post(kVideoPreviewEventNotification, std::string("0"));
    step(0);
    EXPECT_FALSE(goHome->countdownRunning());
}

// Four silent seconds, then the alert counts 5 to 1 and go home goes out at 10 s;
// a second loss meanwhile does not restart it.
TEST_F(GoHomePrompts, TheCountdownWarnsAtFiveAndSendsGoHomeThroughTheControlChannelAtTen) {
    loseThePictureInFlight();
    step(2.0);
    picture(VideoPreviewerEventNoImage);  // lost again: the same countdown
    step(2.0);  // 4 s
    EXPECT_FALSE(showing(countdownAlert()));
    EXPECT_TRUE(voices().empty());
    step(1.0);  // 5 s
    EXPECT_TRUE(showing(countdownAlert()));
    EXPECT_EQ(messageOf(countdownAlert()), countdownText(5));
    EXPECT_EQ(voices(), std::vector<std::string>{"tips_voice_disconnect_gohome_en.aac"});
    for (int left = 4; left >= 1; --left) {
        step(1.0);
        EXPECT_EQ(messageOf(countdownAlert()), countdownText(left));
        EXPECT_FALSE(goHomeSent()) << left;
    }
    step(1.0);  // 10 s
    EXPECT_FALSE(goHome->countdownRunning());
    step(kControlBeat);
    EXPECT_TRUE(goHomeSent());
    EXPECT_FALSE(showing(countdownAlert()));
    EXPECT_EQ(voices().size(), 1u);
}

TEST_F(GoHomePrompts, ThePictureBackStopsTheCountdownOnlyBeforeItsAlertShows) {
    // Back within the first four seconds: nothing shows, nothing is sent.
    loseThePictureInFlight();
    step(3.0);
    picture(VideoPreviewerEventHasImage);
    step(8.0);
    EXPECT_FALSE(goHome->countdownRunning());
    EXPECT_FALSE(showing(countdownAlert()));
    EXPECT_TRUE(voices().empty());
    EXPECT_FALSE(goHomeSent());

    // Back while the alert shows: the pilot decides; the countdown runs on.
    loseThePictureInFlight();
    step(6.0);
    ASSERT_TRUE(showing(countdownAlert()));
    picture(VideoPreviewerEventHasImage);
    EXPECT_TRUE(goHome->countdownRunning());
    step(4.0 + kControlBeat);
    EXPECT_TRUE(goHomeSent());
}

TEST_F(GoHomePrompts, CancelStopsTheCountdownAndGoHomeSendsAtOnce) {
    loseThePictureInFlight();
    step(5.0);
    tapButton(countdownAlert(), 0);
    EXPECT_FALSE(goHome->countdownRunning());
    EXPECT_FALSE(showing(countdownAlert()));
    step(10.0);
    EXPECT_FALSE(goHomeSent());

    loseThePictureInFlight();
    step(6.0);
    tapButton(countdownAlert(), 1);
    step(kControlBeat);
    EXPECT_TRUE(goHomeSent());
    EXPECT_FALSE(goHome->countdownRunning());
    EXPECT_FALSE(showing(countdownAlert()));
}

// Another alert taking the screen ends the countdown at the next tick.
TEST_F(GoHomePrompts, AnAlertReplacingTheCountdownStopsItWithoutGoingHome) {
    loseThePictureInFlight();
    step(6.0);
    auto other = ZYRImageAlertView::initWithTitle("", "other", {}, {"ok"});
    ASSERT_TRUE(other);
    other->show();
    step(1.0);
    EXPECT_FALSE(goHome->countdownRunning());
    step(5.0);
    EXPECT_FALSE(goHomeSent());
}

// The flight controller counts; the alert shows its count, speaks once, and
// closes by itself when the count ends or the aircraft no longer needs it.
TEST_F(GoHomePrompts, TheLowBatteryAlertFollowsTheFlightControllersCount) {
    pushOsd(flyingOsd());
    pushEnergy(energy(9));
    EXPECT_TRUE(showing(batteryAlert()));
    EXPECT_EQ(messageOf(batteryAlert()), batteryText(9));
    EXPECT_EQ(voices(), std::vector<std::string>{"tips_voice_smart_low_battery_en.aac"});
    pushEnergy(energy(8));
    pushOsd(flyingOsd());
    EXPECT_EQ(messageOf(batteryAlert()), batteryText(8));
    EXPECT_EQ(voices().size(), 1u);
    pushEnergy(energy(0));
    EXPECT_FALSE(showing(batteryAlert()));

    // Counting while going home (or on the ground) shows nothing.
    ZYROsdStruct home = flyingOsd();
    home.setMode(15);
    pushOsd(home);
    pushEnergy(energy(7));
    EXPECT_FALSE(showing(batteryAlert()));
    ZYROsdStruct ground = flyingOsd();
    ground.setIsMotorUp(false);
    pushOsd(ground);
    EXPECT_FALSE(showing(batteryAlert()));
    // In flight again with the count still running: the alert closes when it lands.
    pushOsd(flyingOsd());
    EXPECT_TRUE(showing(batteryAlert()));
    pushOsd(ground);
    EXPECT_FALSE(showing(batteryAlert()));
}

TEST_F(GoHomePrompts, TheLowBatteryButtonsAnswerTheFlightControllerAndKeepTheAlertOpen) {
    pushOsd(flyingOsd());
    ASSERT_TRUE(ZYRProductManager::isConnectedDevice("MC"));
    pushEnergy(energy(9));
    tapButton(batteryAlert(), 1);
    auto sent = sentBodies(3, 82);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), "01");
    EXPECT_TRUE(showing(batteryAlert()));
    device->clear();
    tapButton(batteryAlert(), 0);
    sent = sentBodies(3, 82);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), "02");
    EXPECT_TRUE(showing(batteryAlert()));
    // Unanswered, it goes out at most three times.
    step(2.0);
    EXPECT_LE(sentBodies(3, 82).size(), 3u);
}

TEST_F(GoHomePrompts, ALowBatteryButtonWithTheFlightControllerGoneOnlyCloses) {
    pushOsd(flyingOsd());
    pushEnergy(energy(9));
    ASSERT_TRUE(showing(batteryAlert()));
    // Three silent seconds: the flight controller is lost, the alert still shows.
    advance(4.0);
    ASSERT_FALSE(ZYRProductManager::isConnectedDevice("MC"));
    ASSERT_TRUE(showing(batteryAlert()));
    tapButton(batteryAlert(), 1);
    EXPECT_FALSE(showing(batteryAlert()));
    EXPECT_TRUE(sentBodies(3, 82).empty());
}

}  // namespace
