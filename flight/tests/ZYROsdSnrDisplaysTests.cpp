// The hub's signal-to-noise charts on the manual clock, against the fake
// device behind the real pack manager: where the three charts go, the
// satellite enable and disable packets (0.5 s, 3 retries) with their push
// listeners, and the remote controller's 0.3 s poll, never doubled, which a
// timed-out request leaves alone.
#include "flight/tests/OsdHubFixture.h"

#include <algorithm>

#include "flight/ZYRDebugPanels.h"
#include "flight/ZYRInnerSettingView.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRRCCommands.h"
#include "remotepanels/ZYRSNRView.h"

namespace {

// Builds the hub with the debug panels on, opens the inner panel through the top bar's test
// button, and hands that panel to the chart switches as their sender. Each test then reads the
// result from the host's subviews, the packets the fake device recorded, or the pack manager's
// listener count.
class OsdSnr : public osdhub::OsdHubTest {
protected:
    void SetUp() override {
        // Must come before the base SetUp, which makes the hub, so that the hub is built with the
        // flag already on.
        ZYRSetDebugPanelsEnabled(true);
        OsdHubTest::SetUp();
        hub->buttonActionInZYROsdTopBarView(*hub->osdTopBarView(), ZYROsdTopBarButtonTest);
        settle(1);
        panel = hub->panels()->innerSettingView();
        ASSERT_TRUE(panel);
        // Drops whatever was sent while the hub and panel came up, so the packet counts start at
        // zero.
        device->clear();
    }
    void TearDown() override {
        ZYRSetDebugPanelsEnabled(false);
        panel.reset();
        OsdHubTest::TearDown();
    }
    void gps(bool on) {
        hub->snrDisplays()->didInnerSettingViewShowGPSSnr(*panel, on);
        // A zero step delivers what is already due but leaves the 0.5 s resend and the 0.3 s poll
        // pending.
        advance(0);
    }
    void rc(bool on) {
        hub->snrDisplays()->didInnerSettingViewShowRCSnr(*panel, on);
        advance(0);
    }
    // A later index is drawn on top. A view that is not in the host gives the list's size, so a
    // missing chart fails the less-than check.
    std::size_t indexIn(const std::shared_ptr<ui::View>& view) const {
        const auto& subs = host->view()->subviews();
        return static_cast<std::size_t>(std::find(subs.begin(), subs.end(), view) - subs.begin());
    }
    static std::string shown(const std::shared_ptr<ZYRSNRView>& chart) {
        return chart->gpsLabel()->text() + "|" + chart->avgLabel()->text();
    }
    // 32 channels, the first `inUse` in use with a strong signal.
    static fnd::Data sample(int inUse) {
        fnd::Data d(32);
        // sample(6) gives six bytes of 0x80 | 45 = 0xAD followed by 26 zeros.
        for (int i = 0; i < 32; ++i) d.mutableBytes()[i] = i < inUse ? (0x80 | 45) : 0;
        return d;
    }
    std::shared_ptr<ZYRInnerSettingView> panel;
};

TEST_F(OsdSnr, TheChartsGoBelowTheInnerPanelInTheirFrames) {
    gps(true);
    rc(true);
    struct Case {
        std::shared_ptr<ZYRSNRView> chart;
        ui::Rect frame;
    };
    // Each chart is 200 high with a gap of 20: 50 + 200 + 20 = 270, and 270 + 200 + 20 = 490.
    const std::vector<Case> cases = {{hub->snrDisplays()->gpsSnrView(), {180, 50, 680, 200}},
                                     {hub->snrDisplays()->glonassSnrView(), {180, 270, 680, 200}},
                                     {hub->snrDisplays()->rcSnrView(), {180, 490, 680, 200}}};
    for (const auto& c : cases) {
        ASSERT_TRUE(c.chart);
        EXPECT_EQ(c.chart->frame(), c.frame);
        EXPECT_EQ(c.chart->superview(), host->view());
        EXPECT_LT(indexIn(c.chart), indexIn(panel)) << "below the inner panel";
        EXPECT_EQ(c.chart->rows(), 5);
        EXPECT_EQ(c.chart->snrScrollContainer()->snrColumns().size(), 32u);
    }
    // Off removes them; the charts stay for the next time.
    auto made = hub->snrDisplays()->gpsSnrView();
    gps(false);
    rc(false);
    for (const auto& c : cases) EXPECT_FALSE(c.chart->superview());
    gps(true);
    EXPECT_EQ(hub->snrDisplays()->gpsSnrView(), made);
}

TEST_F(OsdSnr, SatelliteChartsSendTheEnableAndListenOncePerSwitch) {
    auto pm = ZYRPackManager::sharedInstance();
    // The manager is shared, so listeners are counted relative to this starting number.
    const auto listeners = pm->listenerCount();
    gps(true);
    gps(true);  // as given: a second enable and a second listener
    EXPECT_EQ(pm->listenerCount(), listeners + 2);
    auto enables = sent(CommandSetMC, 70);
    ASSERT_EQ(enables.size(), 2u);
    EXPECT_EQ(enables[0].body.toHex(true), "01");

    // 64 bytes: the first 32 go to GPS, the last 32 to GLONASS. The different counts, 6 and 3,
    // would expose swapped halves.
    fnd::Data push = sample(6);
    fnd::Data glonass = sample(3);
    push.append(glonass.view());
    pushBytes<ZYRMCPushSNRPack>(push);
    const std::string gpsShown = shown(hub->snrDisplays()->gpsSnrView());
    EXPECT_NE(gpsShown, shown(hub->snrDisplays()->glonassSnrView())) << "each half to its chart";
    EXPECT_NE(hub->snrDisplays()->gpsSnrView()->gpsLabel()->text().find('6'), std::string::npos);
    EXPECT_NE(hub->snrDisplays()->glonassSnrView()->gpsLabel()->text().find('3'), std::string::npos);

    device->clear();
    gps(false);
    EXPECT_EQ(pm->listenerCount(), listeners) << "off removes the class's listeners of the hub";
    ASSERT_EQ(sent(CommandSetMC, 70).size(), 1u);
    EXPECT_EQ(sent(CommandSetMC, 70)[0].body.toHex(true), "00");
    // An all-zero push would change the count of 6 if a listener were still attached.
    pushBytes<ZYRMCPushSNRPack>(fnd::Data(64));
    EXPECT_EQ(shown(hub->snrDisplays()->gpsSnrView()), gpsShown);
}

TEST_F(OsdSnr, TheEnableAndDisableAreResentEveryHalfSecondThreeTimes) {
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        device->clear();
        gps(on);
        // Resends fall at 0.5, 1.0 and 1.5 s: one packet at 0.4 s, two at 0.6 s, and 1 + 3 = 4 by
        // 3.6 s. The enable has then run out before the disable is counted.
        advance(0.4);
        EXPECT_EQ(sent(CommandSetMC, 70).size(), 1u);
        advance(0.2);
        EXPECT_EQ(sent(CommandSetMC, 70).size(), 2u);
        advance(3);
        EXPECT_EQ(sent(CommandSetMC, 70).size(), 4u) << "the first and 3 retries";
    }
}

TEST_F(OsdSnr, TheRemotePollRunsOnceAndATimedOutPollChangesNothing) {
    rc(true);
    auto timer = hub->snrDisplays()->rcSnrTimer();
    ASSERT_TRUE(timer);
    rc(true);  // already on: neither restarted nor doubled
    EXPECT_EQ(hub->snrDisplays()->rcSnrTimer(), timer);
    // Just past the first tick at 0.3 s and well before the second at 0.6 s.
    advance(0.31);
    auto polls = sent(CommandSetRC, 48);
    ASSERT_EQ(polls.size(), 1u);
    device->reply(polls.back(), 0, sample(7));
    advance(0);
    const std::string after = shown(hub->snrDisplays()->rcSnrView());
    EXPECT_NE(after.find('7'), std::string::npos) << after;

    // The next polls go unanswered until they time out.
    device->clear();
    // From 0.31 to 0.61 s, which crosses only the 0.6 s tick.
    advance(0.3);
    EXPECT_EQ(sent(CommandSetRC, 48).size(), 1u) << "one poll a tick";
    advance(10);
    EXPECT_EQ(shown(hub->snrDisplays()->rcSnrView()), after);

    rc(false);
    EXPECT_FALSE(hub->snrDisplays()->rcSnrTimer());
    // The test's own pointer keeps the timer alive, so it can be seen to be invalidated and not
    // merely dropped.
    EXPECT_FALSE(timer->isValid());
    device->clear();
    advance(3);
    EXPECT_TRUE(sent(CommandSetRC, 48).empty());
}

}  // namespace
