// The engineers' debug panels on the manual clock, against the fake device
// behind the real pack manager: the entry point of --debug-panels, the inner
// panel's rows and GPS switch, the reset and the ripple configuration under
// their shared busy word (a reset started once, a restart after a time-out,
// the late completions of a given-up reset ignored, the developer contact),
// and the log panel's filters, saving, pause and reboots.
#include "flight/tests/OsdHubFixture.h"

#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "flight/ZYRDebugPanels.h"
#include "flight/ZYRInnerSettingView.h"
#include "flight/ZYRLogSettingView.h"
#include "flightkit/ZYROsdTopBarButtonCell.h"
#include "flightkit/ZYROsdTopBarInfoCell.h"
#include "flightkit/ZYROsdTopBarSwitchCell.h"
#include "fnd/UserDefaults.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/NSString+RemoteLog.h"
#include "protocol/params/ZYRParamNames.h"
#include "ui/AlertView.h"

namespace {

using osdhub::OsdHubTest;

// The cancelled-request text. bugText() puts the stored developer contact straight after it with
// no separator, so the tests build their expected value by plain concatenation.
constexpr const char* kBug = "App出现Bug，请联系";
// The reset's own time-out text. The ripple configuration reports a time-out in different words,
// so its test spells that text out separately.
constexpr const char* kResetTimeout = "超时，请再次点击初始化";

// Fixture for both panels. What it resets belongs to the process, not to a panel: the debug
// option, the busy word and the stored developer contact all outlive the views. They are therefore
// restored around each test, and some tests rely on it by ending with a reset or configuration
// still running.
class DebugPanels : public OsdHubTest {
protected:
    void SetUp() override {
        // Set before the base SetUp so that no hub is built there. The entry-point tests choose
        // the debug option first and then call makeHub(); the other tests put a panel straight
        // into the host view.
        makeHubInSetUp = false;
        OsdHubTest::SetUp();
        // A busy word left non-zero would make resetAllSettings() and resetWaterWave() return
        // without starting, in whichever panel the next test creates.
        ZYRInnerSettingView::resetBusyWord();
        // bugText() reads this key, and one test expects the text alone when nothing is stored.
        fnd::UserDefaults::standard().removeObject(kZYRDeveloperContactKey);
    }
    void TearDown() override {
        ZYRSetDebugPanelsEnabled(false);
        ZYRInnerSettingView::resetBusyWord();
        fnd::UserDefaults::standard().removeObject(kZYRDeveloperContactKey);
        OsdHubTest::TearDown();
    }
    // An inner panel on screen, as the hub lays it.
    std::shared_ptr<ZYRInnerSettingView> innerPanel() {
        auto panel = ZYRView::create<ZYRInnerSettingView>();
        // A gtest ASSERT cannot be used in a function that returns a value. A layout that fails to
        // load is recorded here with its reason, and the null pointer goes back for the caller's
        // own ASSERT_TRUE to stop the test.
        EXPECT_TRUE(panel) << ZYRView::lastLayoutError();
        if (!panel) return panel;
        host->view()->addSubview(panel);
        panel->setIsShow(true, false);
        layout();
        settle(1);
        return panel;
    }
    // Fetches the cell of one row as the type the test expects. The result is null when there is
    // no table, no cell at that row, or a cell of another class, so a wrong cell type shows up as
    // a failed pointer check.
    template <class Cell>
    std::shared_ptr<Cell> cell(ZYRInnerSettingView& panel, int section, int row) {
        auto table = panel.homeView();
        if (!table) return nullptr;
        // The row is scrolled into view and laid out before its cell is requested, since a table
        // in the UIKit manner has cells just for the rows on screen.
        table->scrollToRowAtIndexPath(ui::IndexPath(section, row), ui::TableViewScrollPosition::Middle, false);
        layout();
        return std::dynamic_pointer_cast<Cell>(table->cellForRowAtIndexPath(ui::IndexPath(section, row)));
    }
    // The device answers request `nth` (by sequence number) of (set, id).
    void answer(std::uint8_t set, std::uint8_t id, std::size_t nth = 0) {
        // Gives the queue time to send the request that the previous answer released. The step
        // stays well below the retry intervals of 0.7 and 1 second, so it does not by itself use
        // up a retry.
        advance(0.15);
        // A resend carries the sequence number of its first frame, so frames are reduced to one
        // per number before counting. Frames numbered 5, 5, 6 count as two requests, and nth = 1
        // picks number 6. The reset needs this because its two flight-controller requests share
        // the same set and id.
        std::vector<paramtest::SentFrame> distinct;
        for (const auto& f : sent(set, id)) {
            bool seen = false;
            for (const auto& d : distinct) seen = seen || d.ext.seqNum() == f.ext.seqNum();
            if (!seen) distinct.push_back(f);
        }
        // A failed ASSERT leaves this helper but not the calling test, which goes on and fails at
        // its next expectation; the message names the set and id that were never requested.
        ASSERT_LT(nth, distinct.size()) << "no request " << int(set) << "," << int(id);
        device->reply(distinct[nth], 0, {});
        // No time passes, but work that is already due runs, so the panel has handled the reply
        // before the test reads its text.
        advance(0);
    }
    // A flight-controller parameter's record as the device pushes it.
    void pushMCParam(const char* name, std::uint8_t value) {
        // Builds the record by hand: four bytes of name hash, low byte first, then one byte of
        // value, five bytes in all. It goes directly into the data manager, so no request has to
        // be outstanding for the panel to receive it.
        auto hash = ZYRDataManager::hashByName(name);
        ASSERT_TRUE(hash) << name;
        fnd::Data body = paramtest::u32le(*hash);
        body.append(fnd::Data{value}.view());
        ZYRDataManager::fetchMCHashParamBytes(body.bytes(), static_cast<int>(body.size()));
        advance(0);
    }
    // Turns frame bodies into spaced hex, such as "02 00", so that a mismatch prints readable
    // bytes.
    static std::vector<std::string> bodies(const std::vector<paramtest::SentFrame>& frames) {
        std::vector<std::string> out;
        for (const auto& f : frames) out.push_back(f.body.toHex(true));
        return out;
    }
    // Read from the class and not from a panel, so it can still be checked after the panel that
    // started the work is gone. Zero means that neither the reset nor the ripple configuration is
    // running.
    static unsigned busy() { return ZYRInnerSettingView::busyWord(); }
};

// ---------------------------------------------------------------- entry point

TEST_F(DebugPanels, WithoutTheOptionTheTestButtonIsAbsentAndNothingReachesThePanels) {
    makeHub();
    auto bar = hub->osdTopBarView();
    ASSERT_TRUE(bar->testButton());
    EXPECT_TRUE(bar->testButton()->isHidden());
    // The hub's actions are called directly, since a hidden button cannot be tapped. This shows
    // that the hub itself refuses without the option, and does not depend on the button being
    // hidden.
    hub->buttonActionInZYROsdTopBarView(*bar, ZYROsdTopBarButtonTest);
    hub->longPressActionInZYROsdTopBarView(*bar, ZYROsdTopBarButtonTest);
    settle(1);
    EXPECT_FALSE(hub->panels()->innerSettingView());
    EXPECT_FALSE(hub->panels()->testSettingView());
}

TEST_F(DebugPanels, WithTheOptionATapOpensTheInnerPanelAndALongPressTheLogPanel) {
    // The option is set before the hub exists; the button's visibility is then checked on the
    // newly built top bar.
    ZYRSetDebugPanelsEnabled(true);
    makeHub();
    auto bar = hub->osdTopBarView();
    ASSERT_TRUE(bar->testButton());
    EXPECT_FALSE(bar->testButton()->isHidden());
    tap(*bar->testButton());
    settle(2);
    auto inner = hub->panels()->innerSettingView();
    ASSERT_TRUE(inner);
    EXPECT_TRUE(inner->isShow());
    EXPECT_EQ(inner->superview(), host->view());
    // The inner panel's delegate is the hub's snrDisplays object. The cast turns that pointer into
    // the interface type, which may have a different address within the object, so that the two
    // sides can be compared.
    EXPECT_EQ(inner->delegate().get(), static_cast<ZYRInnerSettingViewDelegate*>(hub->snrDisplays().get()));
    EXPECT_EQ(ZYRFPVModelManager::sharedInstance()->topbarElementIsShown(), kZYRTopbarElementInnerSetting);

    // The phone's top bar hides under a top-bar panel: closed first.
    EXPECT_TRUE(bar->isHidden());
    tap(*inner->closeButton());
    settle(2);
    ASSERT_FALSE(bar->isHidden());
    longPress(centerOf(*bar->testButton()), 1.0);
    settle(2);
    auto log = hub->panels()->testSettingView();
    ASSERT_TRUE(log);
    EXPECT_TRUE(log->isShow());
    // Opening the log panel leaves the inner panel hidden, and the model's shown element moves
    // from one to the other; the two are not on screen together.
    EXPECT_FALSE(inner->isShow());
    EXPECT_EQ(ZYRFPVModelManager::sharedInstance()->topbarElementIsShown(), kZYRTopbarElementLogSetting);
}

// ---------------------------------------------------------------- inner panel

TEST_F(DebugPanels, TheInnerPanelShowsItsRowsAndFollowsTheGPSParameter) {
    auto panel = innerPanel();
    ASSERT_TRUE(panel);
    auto table = panel->homeView();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(table->numberOfRowsInSection(0), 4);
    EXPECT_EQ(table->numberOfRowsInSection(1), 2);
    EXPECT_EQ(panel->resetInfo(), "无");
    auto gps = cell<ZYROsdTopBarSwitchCell>(*panel, 0, 0);
    ASSERT_TRUE(gps);
    EXPECT_EQ(gps->titleLabel()->text(), "是否启用GPS");
    EXPECT_EQ(cell<ZYROsdTopBarButtonCell>(*panel, 0, 1)->titleLabel()->text(), "初始化所有设置");
    EXPECT_EQ(cell<ZYROsdTopBarButtonCell>(*panel, 0, 2)->titleLabel()->text(), "相机水波纹测试配置");
    auto info = cell<ZYROsdTopBarInfoCell>(*panel, 0, 3);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->titleLabel()->text(), "提示信息:");
    EXPECT_EQ(info->infoLabel()->text(), "无");
    EXPECT_EQ(cell<ZYROsdTopBarSwitchCell>(*panel, 1, 0)->titleLabel()->text(), "开启GPS SNR检测");
    EXPECT_EQ(cell<ZYROsdTopBarSwitchCell>(*panel, 1, 1)->titleLabel()->text(), "开启RC SNR检测");

    // The panel asks for the switch's value at set-up; the reply (or a push) sets it.
    advance(0);
    // The read request's body is nothing but the hash of the GPS parameter, which identifies the
    // value the panel is asking for.
    const auto reads = sent(CommandSetMC, 248);
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(reads.front().body, paramtest::u32le(*ZYRDataManager::hashByName(kParam_MC_g_config_gps_cfg_gps_enable_0)));
    pushMCParam(kParam_MC_g_config_gps_cfg_gps_enable_0, 1);
    EXPECT_TRUE(panel->isEnableGPS());
    // The cell is fetched again because the table may have rebuilt the row when the value arrived;
    // the earlier pointer could then be a cell that is no longer shown.
    gps = cell<ZYROsdTopBarSwitchCell>(*panel, 0, 0);
    EXPECT_TRUE(gps->isSwitchOn());

    // The pilot's switch writes the parameter.
    device->clear();
    // Setting the switch from code just moves it, so the cell's change handler is called by hand,
    // as a pilot's touch would cause.
    gps->switchButton()->setOn(false);
    gps->switchValueChange();
    advance(0);
    const auto writes = sent(CommandSetMC, 249);
    ASSERT_FALSE(writes.empty());
    // The value is the last byte of the written body, so 0 there is the switch's off position.
    EXPECT_EQ(writes.front().body.bytes()[writes.front().body.size() - 1], 0);
}

TEST_F(DebugPanels, TheConfirmationStartsTheResetOnlyWithItsOKButton) {
    auto panel = innerPanel();
    ASSERT_TRUE(panel);
    auto table = panel->homeView();
    table->tapRow(ui::IndexPath(0, 1));
    auto alert = panel->confirmAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), ZYRInnerSettingView::kResetAlertTag);
    EXPECT_EQ(alert->title(), "提示");
    EXPECT_EQ(alert->message(), "点击后将重置所有参数，请等待提示重置所有参数完成的提示出现再进行其他操作。");
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "取消");
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "确定");
    // Button 0 cancels: the busy word stays 0 and no camera reset request is sent, so tapping the
    // row alone starts nothing.
    alert->clickButtonAtIndex(0);
    advance(0);
    EXPECT_EQ(busy(), 0u);
    EXPECT_TRUE(sent(CommandSetCamera, 120).empty());

    table->tapRow(ui::IndexPath(0, 2));
    alert = panel->confirmAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), ZYRInnerSettingView::kWaterWaveAlertTag);
    EXPECT_EQ(alert->message(), "点击后将自动配置相机为测试水波纹的模式，请等待提示配置完成的提示出现再进行操作。");
    alert->clickButtonAtIndex(1);
    advance(0);
    // Confirming takes the busy word at once, before any reply. The configuration is still running
    // when the test ends, and TearDown releases the word.
    EXPECT_EQ(busy(), ZYRInnerSettingView::kBusyWaterWave);
    EXPECT_EQ(panel->resetInfo(), "相机正在切换模式");
}

TEST_F(DebugPanels, TheResetRunsItsThreeRequestsOnceAndReportsEachStep) {
    auto panel = innerPanel();
    ASSERT_TRUE(panel);
    panel->resetAllSettings();
    panel->resetAllSettings();  // busy: started once
    // A second panel checks that the busy word is shared across instances, not kept by each one.
    // Both of its calls must be refused, which leaves its own text untouched.
    auto other = innerPanel();
    other->resetWaterWave();  // the busy word is shared with the ripple configuration
    other->resetAllSettings();
    advance(0);
    EXPECT_EQ(busy(), ZYRInnerSettingView::kBusyReset);
    EXPECT_EQ(panel->resetInfo(), "正在重置相机参数");
    EXPECT_EQ(other->resetInfo(), "无");
    // All three requests are queued when the reset starts, but they go out one at a time. A count
    // of 3 also proves that the repeated call and the second panel's calls added nothing.
    EXPECT_EQ(ZYRPackManager::sharedInstance()->syncWaitingCount(), 3u);
    EXPECT_TRUE(sent(CommandSetCamera, 16).empty());
    ASSERT_FALSE(sent(CommandSetCamera, 120).empty());
    EXPECT_EQ(sent(CommandSetCamera, 120).front().body.toHex(true), "00");

    answer(CommandSetCamera, 120);
    // Each text names the step that now begins, not the one just answered: the camera's reply
    // brings up the text for the basic flight-controller parameters.
    EXPECT_EQ(panel->resetInfo(), "正在重置飞控基础参数");
    EXPECT_EQ(cell<ZYROsdTopBarInfoCell>(*panel, 0, 3)->infoLabel()->text(), "正在重置飞控基础参数");
    answer(CommandSetMC, 250);
    EXPECT_EQ(panel->resetInfo(), "正在重置飞控感度参数");
    // The word is held until the third reply. Releasing it after the second would let another
    // reset start while the last request is still waiting.
    EXPECT_EQ(busy(), ZYRInnerSettingView::kBusyReset);
    // Both flight-controller resets use the same set and id, so nth = 1 selects the second by its
    // sequence number.
    answer(CommandSetMC, 250, 1);
    EXPECT_EQ(panel->resetInfo(), "重置所有参数完毕");
    EXPECT_EQ(busy(), 0u);

    // The two resets name their parameters' hashes in order.
    const auto resets = sent(CommandSetMC, 250);
    ASSERT_GE(resets.size(), 2u);
    const std::vector<const char*> basic = {
        kParam_MC_g_config_advanced_function_avoid_ground_enabled_0, kParam_MC_g_config_advanced_function_height_limit_enabled_0,
        kParam_MC_g_config_advanced_function_radius_limit_enabled_0, kParam_MC_g_config_flying_limit_max_radius_0,
        kParam_MC_g_config_flying_limit_max_height_0, kParam_MC_g_config_flying_limit_min_height_0,
        kParam_MC_g_config_novice_cfg_novice_func_enabled_0, kParam_MC_g_config_gps_cfg_gps_enable_0,
        kParam_MC_g_config_go_home_fixed_go_home_altitude_0};
    const auto& first = resets.front().body;
    // Nine names at four bytes each make a body of 36 bytes. The hashes follow one another with no
    // count or separator, so the size check must pass before the loop reads them.
    ASSERT_EQ(first.size(), 4 * basic.size());
    for (std::size_t i = 0; i < basic.size(); ++i) {
        std::uint32_t h = 0;
        std::memcpy(&h, first.bytes() + 4 * i, 4);
        // An unknown name gives 0 here and fails the comparison with the name in the message,
        // where dereferencing an empty optional would be undefined.
        EXPECT_EQ(h, ZYRDataManager::hashByName(basic[i]).value_or(0)) << basic[i];
    }
    EXPECT_EQ(resets.back().body.size(), 4u * 8);

    // Done: another reset may start.
    panel->resetAllSettings();
    EXPECT_EQ(busy(), ZYRInnerSettingView::kBusyReset);
}

TEST_F(DebugPanels, AResetThatTimedOutIgnoresItsLateCompletionsAndCanStartAgain) {
    auto panel = innerPanel();
    ASSERT_TRUE(panel);
    panel->resetAllSettings();
    // The camera never answers: 10 retries a second apart.
    advance(0.95);
    EXPECT_EQ(sent(CommandSetCamera, 120).size(), 1u);
    advance(0.1);
    EXPECT_EQ(sent(CommandSetCamera, 120).size(), 2u);
    advance(11);
    // The clock stands at 0.95 + 0.1 + 11 = 12.05 seconds. One first frame and ten retries make
    // 11, and the time-out has been reported by then.
    EXPECT_EQ(sent(CommandSetCamera, 120).size(), 11u);
    EXPECT_EQ(panel->resetInfo(), kResetTimeout);
    EXPECT_EQ(busy(), 0u);
    // The queue's two dropped requests complete as cancelled: they are not the reset's any more.
    settle(1);
    advance(1);
    // The requests behind the camera's complete as cancelled after the time-out. If those
    // completions still counted, the cancelled-request text would replace the time-out text.
    EXPECT_EQ(panel->resetInfo(), kResetTimeout);
    EXPECT_EQ(ZYRPackManager::sharedInstance()->syncWaitingCount(), 0u);

    // Forgets the frames of the first attempt, so the check below can be met just by a frame the
    // new reset sends.
    device->clear();
    panel->resetAllSettings();
    advance(0);
    EXPECT_EQ(panel->resetInfo(), "正在重置相机参数");
    EXPECT_FALSE(sent(CommandSetCamera, 120).empty());
    answer(CommandSetCamera, 120);
    EXPECT_EQ(panel->resetInfo(), "正在重置飞控基础参数");
}

TEST_F(DebugPanels, ACancelledRequestShowsTheBugTextWithTheDeveloperContact) {
    EXPECT_EQ(ZYRInnerSettingView::bugText(), kBug) << "empty by default: the text alone";
    fnd::UserDefaults::standard().setString(kZYRDeveloperContactKey, "dev@zyr.example");
    EXPECT_EQ(ZYRInnerSettingView::bugText(), std::string(kBug) + "dev@zyr.example");
    auto panel = innerPanel();
    ASSERT_TRUE(panel);
    panel->resetAllSettings();
    advance(0);
    // Emptying the queue completes the waiting requests with a state that is neither a reply nor a
    // time-out, which the panel reports with this text.
    ZYRPackManager::sharedInstance()->clearAllPackInSyncQueue();
    advance(0);
    EXPECT_EQ(panel->resetInfo(), std::string(kBug) + "dev@zyr.example");
    // A cancelled reset must also release the busy word, or the ripple configuration started next
    // would be refused.
    EXPECT_EQ(busy(), 0u);

    // The ripple configuration: the same text for a state that is neither replied nor timed out.
    panel->resetWaterWave();
    advance(0);
    ZYRPackManager::sharedInstance()->clearAllPackInSyncQueue();
    advance(0);
    EXPECT_EQ(panel->resetInfo(), std::string(kBug) + "dev@zyr.example");
    EXPECT_EQ(busy(), 0u);
}

TEST_F(DebugPanels, TheRippleConfigurationSendsItsThreeCameraSettingsAndReports) {
    auto panel = innerPanel();
    ASSERT_TRUE(panel);
    panel->resetWaterWave();
    panel->resetAllSettings();  // busy
    advance(0);
    EXPECT_EQ(busy(), ZYRInnerSettingView::kBusyWaterWave);
    // The refused reset left no trace on the wire: its camera request is absent while the
    // configuration runs.
    EXPECT_TRUE(sent(CommandSetCamera, 120).empty());
    answer(CommandSetCamera, 16);
    EXPECT_EQ(panel->resetInfo(), "相机正在切换曝光模式");
    answer(CommandSetCamera, 30);
    EXPECT_EQ(panel->resetInfo(), "相机调整快门速度");
    answer(CommandSetCamera, 40);
    EXPECT_EQ(panel->resetInfo(), "水波纹测试配置完成");
    EXPECT_EQ(busy(), 0u);
    // The bodies are compared byte for byte, taking the first frame of each command so that a
    // resend would not matter.
    EXPECT_EQ(bodies(sent(CommandSetCamera, 16)).front(), "01");
    EXPECT_EQ(bodies(sent(CommandSetCamera, 30)).front(), "02 00");
    EXPECT_EQ(bodies(sent(CommandSetCamera, 40)).front(), "01 d0 87 00");

    // Nothing answers: 10 retries 0.7 s apart, then the time-out text; it can start again.
    device->clear();
    panel->resetWaterWave();
    advance(0.65);
    EXPECT_EQ(sent(CommandSetCamera, 16).size(), 1u);
    advance(0.1);
    EXPECT_EQ(sent(CommandSetCamera, 16).size(), 2u) << "resent 0.7 s later";
    // The clock is now 0.65 + 0.1 + 8.25 = 9 seconds after the start. The tenth retry falls at 10
    // x 0.7 = 7 seconds, which leaves room for the time-out to be reported.
    advance(8.25);
    EXPECT_EQ(panel->resetInfo(), "设置超时请重新点击");
    EXPECT_EQ(busy(), 0u);
    EXPECT_EQ(sent(CommandSetCamera, 16).size(), 11u) << "the first and 10 retries";
    settle(1);
    EXPECT_EQ(panel->resetInfo(), "设置超时请重新点击") << "the given-up configuration's later steps are ignored";
    // The pack manager is a shared instance, so anything still queued is cancelled here and not
    // left to the following test.
    ZYRPackManager::sharedInstance()->clearAllPackInSyncQueue();
    advance(0);
}

TEST_F(DebugPanels, AGonePanelClearsTheBusyWordAndShowsNothing) {
    auto panel = innerPanel();
    ASSERT_TRUE(panel);
    panel->resetAllSettings();
    // Taking the panel off its superview and dropping the test's pointer leaves the queued
    // requests without a panel to report to.
    panel->removeFromSuperview();
    panel.reset();
    answer(CommandSetCamera, 120);
    // The reply found no panel, yet the word was released. Otherwise no panel could start a reset
    // again.
    EXPECT_EQ(busy(), 0u);
    // A new reset in another panel: the gone panel's later replies are not its.
    auto next = innerPanel();
    next->resetAllSettings();
    answer(CommandSetMC, 250);
    // This reply answers the gone panel's second request, which was queued ahead of the new
    // reset's. It must neither release the word the new reset holds nor advance the new panel's
    // text.
    EXPECT_EQ(busy(), ZYRInnerSettingView::kBusyReset);
    EXPECT_EQ(next->resetInfo(), "正在重置相机参数");
    ZYRPackManager::sharedInstance()->clearAllPackInSyncQueue();
    advance(0);
}

// ---------------------------------------------------------------- log panel

class LogPanel : public DebugPanels {
protected:
    // The log centre is shared by the whole process, so its filter, saving and notification
    // settings are fixed before the panel is created. The filter holds the empty tag, which
    // differs from nullopt: nullopt accepts every tag.
    void SetUp() override {
        DebugPanels::SetUp();
        auto centre = ZYRLogCenter::defaultCenter();
        centre->setFilterSet(ZYRLogTagSet{""});
        centre->setIsAutoSave(false);
        centre->setIsLogToNotification(true);
        centre->reloadLogString();
        panel = ZYRView::create<ZYRLogSettingView>();
        ASSERT_TRUE(panel) << ZYRView::lastLayoutError();
        host->view()->addSubview(panel);
        panel->setIsShow(true, false);
        layout();
        settle(1);
    }
    void TearDown() override {
        // The panel is released before the base TearDown takes the host down, and the centre then
        // goes back to accepting all tags.
        panel.reset();
        auto centre = ZYRLogCenter::defaultCenter();
        centre->setFilterSet(std::nullopt);
        centre->setIsLogToNotification(true);
        DebugPanels::TearDown();
    }
    // Selecting an index in the pull-down from code does not tell the panel, so its callback is
    // called by hand with the same index.
    void choose(unsigned index) {
        panel->tagPullDownView()->setSelectedIndex(index);
        panel->didPullDownButton(*panel->tagPullDownView(), index);
    }
    std::shared_ptr<ZYRLogSettingView> panel;
};

TEST_F(LogPanel, ItListsTheTwentyTwoTagsAndFollowsTheLog) {
    ASSERT_TRUE(panel->tagPullDownView() && panel->logTextView() && panel->autoSaveBtn() && panel->refreshBtn() &&
                panel->rebootBtn());
    const auto& tags = panel->logTagArray();
    // Four fixed entries and eighteen send types make 22. From index 4 on, the send type is the
    // index minus 3: index 4 is type 1 and index 21 is type 18.
    ASSERT_EQ(tags.size(), 22u);
    EXPECT_EQ(tags[0], "全部");
    EXPECT_EQ(tags[1], "默认");
    EXPECT_EQ(tags[2], "通讯数据");
    EXPECT_EQ(tags[3], "特殊");
    EXPECT_EQ(tags[4], tagWithSendType(1));
    EXPECT_EQ(tags[21], tagWithSendType(18));
    EXPECT_EQ(panel->tagPullDownView()->items().size(), 22u);
    EXPECT_EQ(panel->topbarElement(), kZYRTopbarElementLogSetting);

    ZYRLog("a line after the panel opened");
    advance(0);
    EXPECT_NE(panel->logTextView()->text().find("a line after the panel opened"), std::string::npos);
}

TEST_F(LogPanel, TheTagsSetTheFilterAllClearsItDefaultKeepsTheEmptyTag) {
    auto centre = ZYRLogCenter::defaultCenter();
    choose(0);
    EXPECT_FALSE(centre->filterSet());
    centre->log("tagged", "通讯数据");
    choose(1);
    EXPECT_EQ(centre->filterSet(), ZYRLogTagSet{""});
    centre->log("special entry", "特殊");
    centre->log("plain entry", "");
    advance(0);
    const auto text = panel->logTextView()->text();
    // The filter acts when a line is logged, not when the text is shown, so narrowing it later
    // does not remove lines already accepted.
    EXPECT_NE(text.find("tagged"), std::string::npos) << "accepted while all were";
    EXPECT_EQ(text.find("special entry"), std::string::npos);
    EXPECT_NE(text.find("plain entry"), std::string::npos);
    // Index 5 stands for send type 5 - 3 = 2, and the new filter replaces the previous one instead
    // of adding to it.
    choose(5);
    EXPECT_EQ(centre->filterSet(), ZYRLogTagSet{tagWithSendType(2)});
}

TEST_F(LogPanel, AutomaticSavingFollowsTheChosenTag) {
    auto centre = ZYRLogCenter::defaultCenter();
    auto button = panel->autoSaveBtn();
    choose(0);
    EXPECT_FALSE(button->isSelected());
    // Under the first entry the button switches saving as a whole; under another tag it switches
    // saving for that tag. The two are stored apart, and the button shows whichever belongs to the
    // chosen entry.
    panel->autoSaveAction();
    EXPECT_TRUE(centre->isAutoSave());
    EXPECT_TRUE(button->isSelected());
    choose(2);
    EXPECT_FALSE(button->isSelected()) << "that tag is not saved yet";
    panel->autoSaveAction();
    EXPECT_TRUE(centre->isAutoSaveLog(ZYRLogTagSet{"通讯数据"}));
    choose(0);
    EXPECT_TRUE(button->isSelected());
    panel->autoSaveAction();
    EXPECT_FALSE(centre->isAutoSave());
    choose(2);
    // Switching the overall saving off left this tag's own setting on, so the button is selected
    // again when the tag is chosen.
    EXPECT_TRUE(button->isSelected());
    panel->autoSaveAction();
    EXPECT_FALSE(centre->isAutoSaveLog(ZYRLogTagSet{"通讯数据"}));
    EXPECT_FALSE(button->isSelected());
}

TEST_F(LogPanel, PauseStopsTheLiveLogAndResumeShowsItWhole) {
    auto centre = ZYRLogCenter::defaultCenter();
    panel->refreshAction();
    EXPECT_TRUE(panel->refreshBtn()->isSelected());
    EXPECT_FALSE(centre->isLogToNotification());
    // The centre still collects lines while paused; what stops is the update of the panel. That is
    // why resuming can show this line without its being logged again.
    ZYRLog("while paused");
    advance(0);
    EXPECT_EQ(panel->logTextView()->text().find("while paused"), std::string::npos);
    panel->refreshAction();
    advance(0);
    EXPECT_FALSE(panel->refreshBtn()->isSelected());
    EXPECT_TRUE(centre->isLogToNotification());
    EXPECT_NE(panel->logTextView()->text().find("while paused"), std::string::npos);
}

TEST_F(LogPanel, RebootSendsNothingForTheFirstFourTagsAndTheDeviceTypeAfterThem) {
    for (unsigned tag = 0; tag < 4; ++tag) {
        choose(tag);
        panel->rebootAction();
    }
    advance(0);
    EXPECT_TRUE(sent(CommandSetCommon, 11).empty());
    for (unsigned tag = 4; tag <= 21; ++tag) {
        device->clear();
        choose(tag);
        panel->rebootAction();
        advance(0);
        const auto frames = sent(CommandSetCommon, 11);
        // No time has passed since the tap, so exactly one frame is expected; a resend would need
        // a second.
        ASSERT_EQ(frames.size(), 1u) << "tag " << tag;
        EXPECT_EQ(frames.front().ext.receiverType(), static_cast<int>(tag - 3)) << "tag " << tag;
    }
    // Unanswered: resent a second apart, three times.
    auto lastTag = [this] {
        std::size_t n = 0;
        for (const auto& f : sent(CommandSetCommon, 11)) n += f.ext.receiverType() == 18;
        return n;
    };
    advance(0.9);
    EXPECT_EQ(lastTag(), 1u);
    advance(4);
    // After 4.9 seconds there are the first frame and the resends of the first three seconds, four
    // in all; a fourth resend would have shown by now.
    EXPECT_EQ(lastTag(), 4u);
}

}  // namespace
