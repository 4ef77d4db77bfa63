// The stick calibration page on the remote-controller panel against the
// emulated remote controller, on the manual clock: the read-outs of the
// channel push, the steps of a calibration through the controller's own
// reports, what hiding the panel keeps, and the refusal while the
// aircraft's flight controller is connected (also for a page built then).
// Also the bar and the channel cell on their own.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "remotepanels/ZYRCalibrateChannelCell.h"
#include "remotepanels/ZYRRCCalibrateProcessView.h"
#include "remotepanels/ZYRRCCalibrateView.h"
#include "remotepanels/tests/ZYRRCPageTestFixture.h"
#include "ui/LayoutResource.h"

namespace {

using rcpages::RCPageTest;

class CalibratePage : public RCPageTest {
protected:
    void SetUp() override {
        RCPageTest::SetUp();
        page = makePage<ZYRRCCalibrateView>("ZYRRCCalibrateView");
        ASSERT_TRUE(page);
        hostOnPanel(page, "rc_calibrate");
    }
    void sticks(int a, int e, int t, int r, int wheel) { pushChannels(a, e, t, r, wheel); }
    // Polls until the next report has come back.
    void poll() { step(ZYRRCCalibrateView::kStateInterval); }
    std::string line() { return page->descriptionLabel()->text(); }
    std::string buttonTitle() { return page->calibrateButton()->titleForState(ui::ControlStateNormal).value_or(""); }
    // Into state 1 and through the start alert with "ok".
    void startAndConfirm() {
        page->clickCalibrateButton();
        ASSERT_EQ(page->viewState(), ZYRRCCalibrateView::Ready);
        page->clickCalibrateButton();
        auto alert = ui::AlertView::visibleAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), text("rc_calibrate_warn"));
        alert->clickButtonAtIndex(1);
        step(0);
    }
    std::shared_ptr<ZYRRCCalibrateView> page;
};

TEST_F(CalibratePage, ReadOutsOfEachChannelOnBothSidesOfTheCentre) {
    ASSERT_TRUE(page->isPolling());
    ASSERT_TRUE(page->isObservingChannels());
    struct Case {
        int raw;
        const char* text;
        float bar;
    };
    // Exactly at the centre nothing is seen; beyond the ends the read-out passes 100 while the bar stays full.
    const Case cases[] = {{1024, "0%", 0}, {1684, "100%", 1}, {364, "100%", -1}, {1700, "102%", 1},
                          {1354, "50%", 0.5f}, {200, "124%", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        page->resetChannleMoveState();
        sticks(c.raw, c.raw, c.raw, c.raw, c.raw);
        const bool above = c.raw > 1024;
        struct Stick {
            std::shared_ptr<ZYRRCCalibrateProcessView> bar;
            std::shared_ptr<ZYRLabel> aboveLabel, belowLabel;
            int flag;
        };
        const Stick stickRows[] = {
            {page->rightHorizontalProcessView(), page->rightStickRightProcessLabel(), page->rightStickLeftProcessLabel(), 0},
            {page->rightVerticalProcessView(), page->rightStickTopProcessLabel(), page->rightStickBottomProcessLabel(), 1},
            {page->leftHorizontalProcessView(), page->leftStickRightProcessLabel(), page->leftStickLeftProcessLabel(), 2},
            {page->leftVerticalProcessView(), page->leftStickTopProcessLabel(), page->leftStickBottomProcessLabel(), 3},
        };
        for (const Stick& s : stickRows) {
            EXPECT_FLOAT_EQ(s.bar->process(), c.bar);
            EXPECT_EQ((above ? s.aboveLabel : s.belowLabel)->text(), c.text);
            EXPECT_EQ((above ? s.belowLabel : s.aboveLabel)->text(), "0%");
            const std::uint8_t flag = page->channelValueChangedFlag()[s.flag];
            EXPECT_EQ(flag, c.raw == 1024 ? 0 : above ? 2 : 1) << "flag " << s.flag;
        }
        EXPECT_EQ(page->gimbalProcessLabel()->text(), c.text) << "the same on either side";
        EXPECT_FLOAT_EQ(page->gimbalProcessView()->process(), c.bar);
    }
    // Ignored while the page is fully transparent.
    page->setAlpha(0.0005);
    sticks(1684, 1684, 1684, 1684, 1684);
    EXPECT_FLOAT_EQ(page->gimbalProcessView()->process(), -1);
}

TEST_F(CalibratePage, ACalibrationWalksThroughTheControllersReports) {
    EXPECT_EQ(buttonTitle(), text("rc_calibrating_calibrate"));
    EXPECT_EQ(line(), "");
    page->clickCalibrateButton();
    EXPECT_EQ(buttonTitle(), text("rc_calibrating_start"));
    EXPECT_EQ(line(), text("rc_calibrating_record_center"));
    poll();
    EXPECT_EQ(page->viewState(), ZYRRCCalibrateView::Ready) << "report 0 keeps an unconfirmed start";
    // Cancel in the start alert: still ready, the flags already cleared.
    sticks(1684, 1024, 1024, 1024, 1024);
    page->clickCalibrateButton();
    EXPECT_EQ(page->channelValueChangedFlag()[0], 0);
    ui::AlertView::visibleAlert()->clickButtonAtIndex(0);
    step(0);
    EXPECT_EQ(page->viewState(), ZYRRCCalibrateView::Ready);
    EXPECT_TRUE(bodiesOf(3).size() >= 1);
    for (const auto& b : bodiesOf(3)) EXPECT_EQ(b.toHex(true), "00") << "only queries so far";

    page->clickCalibrateButton();
    ui::AlertView::visibleAlert()->clickButtonAtIndex(1);
    step(0);
    EXPECT_EQ(bodiesOf(3).back().toHex(true), "01") << "ok records the centre";
    device->clearRequests();
    poll();  // report 1: the page asks for the limits
    std::vector<std::string> sent;
    for (const auto& b : bodiesOf(3)) sent.push_back(b.toHex(true));
    EXPECT_EQ(sent, (std::vector<std::string>{"00", "02"}));
    EXPECT_GE(page->viewState(), ZYRRCCalibrateView::LimitsRequested);
    poll();  // report 2
    EXPECT_EQ(page->viewState(), ZYRRCCalibrateView::RecordingLimits);
    EXPECT_FALSE(page->calibrateButton()->isEnabled());
    EXPECT_EQ(buttonTitle(), text("rc_calibrating_finish"));
    EXPECT_EQ(line(), text("rc_calibrating_record_limit"));
    step(1.0);  // the controller reports 3, but nothing has moved since the alert
    EXPECT_EQ(remote->calibrationState(), 3);
    EXPECT_EQ(page->viewState(), ZYRRCCalibrateView::RecordingLimits);
    EXPECT_FALSE(page->calibrateButton()->isEnabled());

    // Every axis and the wheel to both ends; one side is not enough.
    sticks(364, 364, 364, 364, 364);
    poll();
    EXPECT_EQ(page->viewState(), ZYRRCCalibrateView::RecordingLimits);
    sticks(1684, 1684, 1684, 1684, 1684);
    sticks(1024, 1024, 1024, 1024, 1024);
    poll();
    EXPECT_EQ(page->viewState(), ZYRRCCalibrateView::LimitsRecorded);
    EXPECT_TRUE(page->calibrateButton()->isEnabled());
    EXPECT_EQ(line(), text("rc_calibrating_record_finish"));

    device->clearRequests();
    page->clickCalibrateButton();
    step(0);
    EXPECT_EQ(bodiesOf(3).back().toHex(true), "03");
    poll();  // report 0
    EXPECT_EQ(page->viewState(), ZYRRCCalibrateView::Idle);
    EXPECT_EQ(buttonTitle(), text("rc_calibrating_calibrate"));
    for (const char* key : {"rc_calibrating_calibrate", "rc_calibrating_start", "rc_calibrating_finish",
                            "rc_calibrating_record_center", "rc_calibrating_record_limit",
                            "rc_calibrating_record_finish", "rc_calibrate_warn", "rc_calibrate_start_msg",
                            "rc_calibrate_aircrcaft_connected", "rc_calibrate"})
        EXPECT_NE(ui::localizedString(key, ""), "") << key;
}

TEST_F(CalibratePage, HidingThePanelForgetsAnUnconfirmedStartButNotTheControllersState) {
    page->clickCalibrateButton();
    panel->setIsShow(false, false);
    step(0);
    EXPECT_EQ(page->viewState(), ZYRRCCalibrateView::Idle);
    EXPECT_FALSE(page->isPolling());
    EXPECT_FALSE(page->isObservingChannels());
    const std::size_t queries = bodiesOf(3).size();
    step(2);
    EXPECT_EQ(bodiesOf(3).size(), queries) << "no polls while hidden";

    panel->setIsShow(true, false);
    step(0);
    startAndConfirm();
    poll();
    poll();
    ASSERT_EQ(page->viewState(), ZYRRCCalibrateView::RecordingLimits);
    panel->setIsShow(false, false);
    step(0);
    EXPECT_EQ(page->viewState(), ZYRRCCalibrateView::RecordingLimits);
    // Pushes are ignored while hidden: the panel hides the page's host, the page hears nothing.
    EXPECT_FALSE(page->isObservingChannels());
}

TEST_F(CalibratePage, TheAircraftConnectedDisablesTheButtonAndSaysSo) {
    startAndConfirm();
    poll();
    poll();
    sticks(364, 364, 364, 364, 364);
    sticks(1684, 1684, 1684, 1684, 1684);
    step(1.0);
    ASSERT_EQ(page->viewState(), ZYRRCCalibrateView::LimitsRecorded);
    ASSERT_TRUE(page->calibrateButton()->isEnabled());
    setDevice("MC", true);
    EXPECT_TRUE(page->mcIsConnected());
    EXPECT_FALSE(page->calibrateButton()->isEnabled()) << "at once";
    poll();
    EXPECT_EQ(line(), text("rc_calibrate_aircrcaft_connected"));
    EXPECT_FALSE(page->calibrateButton()->isEnabled());
    setDevice("MC", false);
    EXPECT_TRUE(page->calibrateButton()->isEnabled());
    EXPECT_EQ(line(), "");

    // A page built while the aircraft is connected knows it before any notification.
    if (auto mc = ZYRProductManager::deviceByName("MC")) {
        mc->setIsConnected(true);
        mc->setRemainBrokenTime(100000);
    }
    auto late = makePage<ZYRRCCalibrateView>("ZYRRCCalibrateView");
    ASSERT_TRUE(late);
    EXPECT_TRUE(late->mcIsConnected());
    EXPECT_FALSE(late->calibrateButton()->isEnabled());
    EXPECT_EQ(late->descriptionLabel()->text(), text("rc_calibrate_aircrcaft_connected"));
}

TEST_F(CalibratePage, LosingTheRemoteControllerCentresTheBarsAndStopsPolling) {
    page->clickCalibrateButton();
    sticks(1684, 364, 1684, 364, 1684);
    setDevice("RC", false);
    EXPECT_EQ(page->viewState(), ZYRRCCalibrateView::Idle);
    EXPECT_FLOAT_EQ(page->rightHorizontalProcessView()->process(), 0);
    EXPECT_EQ(page->rightStickRightProcessLabel()->text(), "0%");
    EXPECT_EQ(page->channelValueChangedFlag()[0], 0);
    EXPECT_FALSE(page->isPolling());
    // The controller coming back takes the panel back to its linking table, so
    // the page, no longer on top, starts nothing.
    setDevice("RC", true);
    EXPECT_NE(panel->currentView(), page);
    EXPECT_FALSE(page->isPolling());
    EXPECT_FALSE(page->isObservingChannels());
}

TEST_F(CalibratePage, TheBarLimitsItsValueAndRedrawsItAfterARelayout) {
    auto bar = std::make_shared<ZYRRCCalibrateProcessView>(ui::Rect(0, 0, 102, 10));
    bar->setProcessViewType(kZYRCalibrateProcessHorizontal);
    bar->setProcess(1.5f);
    EXPECT_FLOAT_EQ(bar->process(), 1);
    EXPECT_DOUBLE_EQ(bar->normalDirectionProcessLayer()->bounds().width(), 50);
    EXPECT_DOUBLE_EQ(bar->reverseDirectionProcessLayer()->bounds().width(), 0);
    bar->setProcess(-0.5f);
    EXPECT_DOUBLE_EQ(bar->normalDirectionProcessLayer()->bounds().width(), 0);
    EXPECT_DOUBLE_EQ(bar->reverseDirectionProcessLayer()->bounds().width(), 25);
    bar->setFrame(ui::Rect(0, 0, 202, 10));
    bar->setHasSeperator(true);
    bar->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(bar->reverseDirectionProcessLayer()->bounds().width(), 50) << "the last value again";
    EXPECT_EQ(bar->seperatorLayers().size(), 9u);
    EXPECT_DOUBLE_EQ(bar->seperatorLayers()[4]->bounds().width(), 2) << "the middle mark";

    auto vertical = std::make_shared<ZYRRCCalibrateProcessView>(ui::Rect(0, 0, 10, 101));
    vertical->setProcessViewType(kZYRCalibrateProcessVertical);
    vertical->setProcess(1.0f);
    EXPECT_DOUBLE_EQ(vertical->normalDirectionProcessLayer()->bounds().height(), 50);

    // The channel cell from its layout: the value on its side, "0%" on the other.
    auto loaded = ui::LayoutResource::loadForCell("ZYRCalibrateChannelCell");
    auto cell = std::dynamic_pointer_cast<ZYRCalibrateChannelCell>(loaded.contentView());
    ASSERT_TRUE(cell);
    cell->setProcess(-1.5f, false);
    EXPECT_EQ(cell->leftProcessLabel()->text(), "100%");
    EXPECT_EQ(cell->rightProcessLabel()->text(), "0%");
    cell->setProcess(0.25f, false);
    EXPECT_EQ(cell->rightProcessLabel()->text(), "25%");
    EXPECT_EQ(cell->leftProcessLabel()->text(), "0%");
    EXPECT_FLOAT_EQ(cell->processView()->process(), 0.25f);
}

}  // namespace
