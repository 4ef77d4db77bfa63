/*
 * Checks how the warning state of the flight screen becomes what the pilot sees and hears. State
 * bits, changed directly or through posted notifications, pick one row of a priority table, and
 * that row goes to the top bar as text, optional second text, colour and blink. A fake top bar
 * records the calls, so the tests can compare both the content and the number of renders.
 * Rendering is queued: a line appears once a display is registered and advance(0) has run after
 * the change. Voice prompts are read from the null audio output's log, and tips from notifications
 * and overlay cards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "preferences/ZYRAppSettings.h"
#include "audio/Audio.h"
#include "flightkit/ZYRErrorTipsGroupView.h"
#include "flightkit/ZYRFlightNotifications.h"
#include "flightkit/ZYRTipsManager.h"
#include "fnd/DateFormatter.h"
#include "fnd/NotificationCenter.h"
#include "fnd/Singleton.h"
#include "fnd/testing/Testing.h"
#include "protocol/product/ZYRProductManager.h"
#include "ui/Strings.h"
#include "ui/View.h"
#include "video/VideoPreviewer.h"

namespace {

// What the top bar was told.
struct TipsWarningLine {
    // A missing main text is recorded as an empty string, while `second` stays optional, so a test
    // can tell no second text from an empty one.
    std::string text;
    std::optional<std::string> second;
    uint32_t color;
    bool blink;
    friend bool operator==(const TipsWarningLine&, const TipsWarningLine&) = default;
};

std::ostream& operator<<(std::ostream& os, const TipsWarningLine& w) {
    return os << "{" << w.text << ", " << w.second.value_or("<none>") << ", " << w.color << ", " << w.blink << "}";
}

class TipsFakeTopBar : public ZYRTopbarWarningDisplay {
public:
    // Appends and keeps the old lines, since several tests count renders to show that a request
    // drew nothing.
    void updateOsdWarningWithText(const std::optional<std::string>& text, const std::optional<std::string>& second,
                                  uint32_t state, bool blink) override {
        lines.push_back({text.value_or(""), second, state, blink});
    }
    std::vector<TipsWarningLine> lines;
};

class TipsFakeHost : public ZYRTopbarWarningHost {
public:
    std::shared_ptr<ZYRTopbarWarningDisplay> osdTopBarView() const override { return topBar; }
    std::shared_ptr<TipsFakeTopBar> topBar = std::make_shared<TipsFakeTopBar>();
};

std::string tipsText(const char* key) { return ui::localizedString(key); }

// `key` is looked up but `second` is taken as finished text, because distances such as ":120M" are
// no keys; callers look up a landing text themselves.
TipsWarningLine tipsLine(const char* key, std::optional<std::string> second, uint32_t color, bool blink) {
    return {tipsText(key), std::move(second), color, blink};
}

// Runs `post` on another thread, as the link and the decoder post.
void tipsPostFromThread(const std::function<void()>& post) { std::thread(post).join(); }

class TipsCentre : public fnd::testing::AppTest {
protected:
    // The base set-up runs first. The language is pinned because texts and voice files depend on
    // it, and the null output logs playback instead of sounding it. The distance source reads the
    // member at the moment it is asked, so a test can change `distance` midway.
    void SetUp() override {
        AppTest::SetUp();
        fnd::setPreferredLanguagesForTesting({"en"});
        audio::selectOutput("null");
        audio::clearNullEvents();
        ZYRTipsManager::setDistanceSource([this] { return distance; });
    }
    // The flight screen's display registers and flashes, as the hub does.
    void attach() {
        // The fixture's `host` is the reference that keeps the display alive; a test resets it to
        // make the display vanish. The flash asks for a render of the current state and advance(0)
        // runs it, so a test starts with one line already recorded.
        host = std::make_shared<TipsFakeHost>();
        ZYRTipsManager::sharedInstance()->setOsdController(host);
        ZYRTipsManager::flashTopbarState();
        advance(0);
    }
    const std::vector<TipsWarningLine>& lines() { return host->topBar->lines; }
    // An empty line stands in for no render, so the comparison fails plainly instead of calling
    // back() on an empty vector.
    TipsWarningLine last() { return lines().empty() ? TipsWarningLine{} : lines().back(); }
    // Only `bits` set, rendered.
    void setState(uint32_t bits) {
        // Everything is cleared first, because the manager starts with two bits set. The change
        // takes two requests and may record two lines, so the tests read last() or count from here
        // on.
        ZYRTipsManager::hideTopbarState(~0u);
        ZYRTipsManager::showTopbarState(bits);
        advance(0);
    }
    void postDevice(const std::string& name, bool connected) {
        fnd::Dictionary info;
        info.set("isConnected", fnd::Value(connected));
        fnd::NotificationCenter::defaultCenter().post(kZYRDeviceConnectionNotification, std::any(name), info);
        advance(0);
    }
    std::vector<std::string> startedVoices() {
        std::vector<std::string> files;
        for (const auto& e : audio::nullEvents())
            if (e.kind == "start") files.push_back(e.file);
        return files;
    }

    std::shared_ptr<TipsFakeHost> host;
    float distance = 120;
};

TEST_F(TipsCentre, StartsDisconnectedGrayThenNoSignalRedOnceTheLinkIsUpThenNormal) {
    // 0x1 is the disconnected bit and 0x2 the no-signal bit. Both are set at the start and the
    // first outranks the second, so the gray line shows until the link clears 0x1.
    EXPECT_EQ(ZYRTipsManager::currentState(), 0x3u);
    attach();
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(last(), tipsLine("topbar_wanring_disconnect", std::nullopt, TopbarWarningColorGray, false));

    tipsPostFromThread([] { fnd::NotificationCenter::defaultCenter().post(ZYRServiceNotificationSuccess); });
    advance(0);
    EXPECT_EQ(ZYRTipsManager::currentState(), 0x2u);
    EXPECT_EQ(last(), tipsLine("topbar_warning_no_signal", std::nullopt, TopbarWarningColorRed, false));

    tipsPostFromThread([] { fnd::NotificationCenter::defaultCenter().post(kVideoPreviewEventNotification, fnd::Value(1u)); });
    advance(0);
    EXPECT_EQ(ZYRTipsManager::currentState(), 0u);
    EXPECT_EQ(last(), tipsLine("topbar_warning_normal", std::nullopt, TopbarWarningColorGreen, false));

    // Picture lost again; the safe-resume event (2) changes nothing.
    fnd::NotificationCenter::defaultCenter().post(kVideoPreviewEventNotification, fnd::Value(0u));
    advance(0);
    EXPECT_EQ(ZYRTipsManager::currentState(), 0x2u);
    const auto count = lines().size();
    fnd::NotificationCenter::defaultCenter().post(kVideoPreviewEventNotification, fnd::Value(2u));
    advance(0);
    EXPECT_EQ(ZYRTipsManager::currentState(), 0x2u);
    EXPECT_EQ(lines().size(), count);
}

TEST_F(TipsCentre, NothingRendersWithoutADisplayAndTheStateShowsOnceOneRegisters) {
    ZYRTipsManager::showTopbarState(TopbarWarningAtti);
    ZYRTipsManager::hideTopbarState(TopbarWarningDisconnect | TopbarWarningNoSignal);
    advance(0);
    EXPECT_EQ(ZYRTipsManager::currentState(), uint32_t(TopbarWarningAtti));
    // A display whose top bar is not built yet gets nothing either.
    auto empty = std::make_shared<TipsFakeHost>();
    empty->topBar.reset();
    ZYRTipsManager::sharedInstance()->setOsdController(empty);
    ZYRTipsManager::flashTopbarState();
    advance(0);
    attach();
    // A single line: requests made while nothing could show them are dropped, not kept for the
    // display that comes later.
    EXPECT_EQ(lines(), std::vector<TipsWarningLine>{tipsLine("topbar_warning_atti", std::nullopt, TopbarWarningColorYellow, false)});
    // A display that is gone is dropped, not called.
    host.reset();
    ZYRTipsManager::showTopbarState(TopbarWarningCompassError);
    advance(0);
}

TEST_F(TipsCentre, TheRenderIsLaterOnTheMainQueueWithTheStateOfEachRequest) {
    attach();
    const auto before = lines().size();
    // The two requests carry the states 0x203 and 0. The first still shows the disconnected row,
    // which outranks the compass error, and the second shows normal. Had the render read the state
    // when it ran, both lines would say normal.
    ZYRTipsManager::showTopbarState(TopbarWarningCompassError);
    ZYRTipsManager::hideTopbarState(TopbarWarningDisconnect | TopbarWarningNoSignal | TopbarWarningCompassError);
    EXPECT_EQ(lines().size(), before);
    advance(0);
    ASSERT_EQ(lines().size(), before + 2);
    EXPECT_EQ(lines()[before], tipsLine("topbar_wanring_disconnect", std::nullopt, TopbarWarningColorGray, false));
    EXPECT_EQ(lines()[before + 1], tipsLine("topbar_warning_normal", std::nullopt, TopbarWarningColorGreen, false));
}

struct TipsPriorityCase {
    uint32_t state;
    bool imperial;
    TipsWarningLine expected;
};

TEST_F(TipsCentre, RendersTheRowOfHighestPriorityWithItsSecondTextColourAndBlink) {
    attach();
    const std::string landing = tipsText("topbar_warning_landing");
    // Bit 0x2000 has no row: it lends its text to the first three rows here and alone shows as
    // normal. Bit 0x1000 adds the distance to its own row and to low battery and failsafe, which
    // then switch to another text; the compass error ignores it. In imperial units 120 m times
    // 3.2808 is 393.7, shown as 394FT. Bits above 0x1000000 have no row either.
    const TipsPriorityCase cases[] = {
        {0x4000 | 0x2000, false, tipsLine("topbar_warning_seriou_low_voltage", landing, TopbarWarningColorRed, true)},
        {0x100 | 0x2000, false, tipsLine("topbar_warning_seriou_low_battery", landing, TopbarWarningColorRed, true)},
        {0x8000 | 0x2000, false, tipsLine("topbar_warning_smart_low_battery", landing, TopbarWarningColorRed, true)},
        {0x8000, false, tipsLine("topbar_warning_smart_low_battery", std::nullopt, TopbarWarningColorRed, true)},
        {0x1000, false, tipsLine("topbar_warning_going_home", ":120M", TopbarWarningColorGreen, false)},
        {0x1000, true, tipsLine("topbar_warning_going_home", ":394FT", TopbarWarningColorGreen, false)},
        {0x40 | 0x1000, false, tipsLine("topbar_warning_low_battery_gohome", ":120M", TopbarWarningColorRed, true)},
        {0x40, false, tipsLine("topbar_warning_low_battery", std::nullopt, TopbarWarningColorRed, true)},
        {0x10000 | 0x1000, true, tipsLine("topbar_warning_failsafe_gohome", ":394FT", TopbarWarningColorRed, true)},
        {0x10000, false, tipsLine("topbar_warning_failsafe", std::nullopt, TopbarWarningColorRed, true)},
        {0x200 | 0x1000, false, tipsLine("topbar_warning_compass_error", std::nullopt, TopbarWarningColorRed, true)},
        {0x1 | 0x1000000, false, tipsLine("topbar_wanring_disconnect", std::nullopt, TopbarWarningColorGray, false)},
        {0x400000 | 0x200, false, tipsLine("topbar_warning_mc_read_sd_mode", std::nullopt, TopbarWarningColorYellow, false)},
        {0x2000, false, tipsLine("topbar_warning_normal", std::nullopt, TopbarWarningColorGreen, false)},
        {0x2000 | 0x4, false, tipsLine("topbar_warning_atti", std::nullopt, TopbarWarningColorYellow, false)},
        {0x8 | 0x4, false, tipsLine("topbar_warning_safe_fly_non_gps", std::nullopt, TopbarWarningColorYellow, false)},
        {0xfe000000, false, tipsLine("topbar_warning_normal", std::nullopt, TopbarWarningColorGreen, false)},
    };
    for (const auto& c : cases) {
        // The unit is set before the state, so that the distance text made for that state already
        // uses it; 0 selects feet and 1 metres.
        ZYRAppSettings::instance()->setUnit(c.imperial ? 0 : 1);
        setState(c.state);
        EXPECT_EQ(last(), c.expected) << std::hex << c.state;
    }
}

TEST_F(TipsCentre, TheTablesAreInPriorityOrderAndEveryKeyHasAText) {
    const auto& table = ZYRTipsManager::priorityTable();
    // The bits checked below do not overlap and add up to 24, so with 25 rows exactly one row has
    // no bit: the one for state 0, which shows when nothing is set.
    ASSERT_EQ(table.size(), 25u);
    uint32_t seen = 0;
    for (const auto& row : table) {
        EXPECT_EQ(row.bit & seen, 0u);
        seen |= row.bit;
        // Each row alone is what shows.
        EXPECT_EQ(ZYRTipsManager::renderForState(row.bit).row, &row);
        EXPECT_NE(ui::localizedString(row.textKey, ""), "") << row.textKey;
        if (row.goingHomeTextKey) {
            EXPECT_NE(ui::localizedString(row.goingHomeTextKey, ""), "");
        }
    }
    EXPECT_EQ(seen, 0x1ffffffu & ~uint32_t(TopbarWarningLanding));
    // The index is the priority, so these two positions hold the order in place: a row inserted
    // above them shifts the index and fails here.
    EXPECT_EQ(table[11].bit, uint32_t(TopbarWarningSeriousLowVoltage));
    EXPECT_EQ(table[23].bit, uint32_t(TopbarWarningGoingHome));
    for (const char* key : {"warning", "tips", "topbar_warning_landing"}) EXPECT_NE(ui::localizedString(key, ""), "");
    EXPECT_EQ(ZYRTipsManager::takeoffFailReasons().size(), 25u);
    EXPECT_EQ(ZYRTipsManager::flightActionReasons().size(), 20u);
    for (const auto* reasons : {&ZYRTipsManager::takeoffFailReasons(), &ZYRTipsManager::flightActionReasons()})
        for (const auto& [reason, key] : *reasons) EXPECT_NE(ui::localizedString(key, ""), "") << key;
    // Every code of ErrorList.plist has a text.
    for (unsigned code : {1u, 2u, 3u, 4u, 224u, 225u, 226u, 227u, 228u, 229u, 240u}) {
        auto tip = ZYRTipsManager::tipsForErrorCode(code);
        ASSERT_TRUE(tip) << code;
        EXPECT_EQ(tip->find("error_code_"), std::string::npos) << code;
    }
}

TEST_F(TipsCentre, GoingHomeRefreshesItsDistanceOnEveryShowOtherRepeatsRenderNothing) {
    attach();
    setState(TopbarWarningGoingHome);
    EXPECT_TRUE(ZYRTipsManager::sharedInstance()->needUpdateDistance());
    distance = 250.4f;
    // The bit is already set, yet the request must render, because the distance may have changed:
    // 250.4 comes out as ":250M".
    ZYRTipsManager::showTopbarState(TopbarWarningGoingHome);
    advance(0);
    EXPECT_EQ(last().second, ":250M");

    // Low battery while going home carries the distance too.
    ZYRTipsManager::showTopbarState(TopbarWarningLowBattery);
    advance(0);
    // Changing the distance draws nothing by itself; the repeated going-home request brings the 90
    // to the line, although the low-battery row is now the one shown.
    distance = 90;
    ZYRTipsManager::showTopbarState(TopbarWarningGoingHome);
    advance(0);
    EXPECT_EQ(last(), tipsLine("topbar_warning_low_battery_gohome", ":90M", TopbarWarningColorRed, true));
    ZYRTipsManager::hideTopbarState(TopbarWarningGoingHome);
    advance(0);
    EXPECT_EQ(last(), tipsLine("topbar_warning_low_battery", std::nullopt, TopbarWarningColorRed, true));
    EXPECT_FALSE(ZYRTipsManager::sharedInstance()->needUpdateDistance());

    // A row without the distance: repeats of its bits or of going home render nothing.
    setState(TopbarWarningCompassError | TopbarWarningGoingHome);
    const auto count = lines().size();
    ZYRTipsManager::showTopbarState(TopbarWarningGoingHome);
    ZYRTipsManager::showTopbarState(TopbarWarningCompassError);
    ZYRTipsManager::hideTopbarState(TopbarWarningAtti);
    advance(0);
    EXPECT_EQ(lines().size(), count);

    // A distance that is not known shows no number.
    distance = std::numeric_limits<float>::quiet_NaN();
    setState(TopbarWarningGoingHome);
    EXPECT_EQ(last(), tipsLine("topbar_warning_going_home", std::nullopt, TopbarWarningColorGreen, false));
}

TEST_F(TipsCentre, SpeaksTheBatteryPromptsOnceWhenNewlySet) {
    attach();
    setState(TopbarWarningSeriousLowVoltage | TopbarWarningLanding);  // not the bit alone: silent
    EXPECT_TRUE(startedVoices().empty());
    // Voltage and landing set in one request gave no sound. Here landing is set first and the
    // voltage bit arrives alone in its request, which is what starts the prompt; the repeat after
    // it is silent because the bit is no longer new.
    setState(TopbarWarningLanding);
    ZYRTipsManager::showTopbarState(TopbarWarningSeriousLowVoltage);
    advance(0);
    EXPECT_EQ(last(), tipsLine("topbar_warning_seriou_low_voltage", tipsText("topbar_warning_landing"), TopbarWarningColorRed, true));
    ZYRTipsManager::showTopbarState(TopbarWarningSeriousLowVoltage);
    advance(0);
    EXPECT_EQ(startedVoices(), std::vector<std::string>{"tips_voice_seriou_low_voltage_en.aac"});

    audio::clearNullEvents();
    ZYRTipsManager::showTopbarState(TopbarWarningSeriousLowBattery);
    ZYRTipsManager::showTopbarState(TopbarWarningSmartLowBattery);
    ZYRTipsManager::showTopbarState(TopbarWarningLowBattery);
    advance(0);
    EXPECT_EQ(startedVoices(), (std::vector<std::string>{"tips_voice_seriou_low_power_en.aac",
                                                          "tips_voice_smart_seriou_low_battery_en.aac"}));
}

TEST_F(TipsCentre, PromptFilesFollowTheDeviceLanguage) {
    // Both Chinese scripts share one file, and a language without its own prompt, such as German,
    // falls back to English.
    const std::pair<const char*, const char*> cases[] = {
        {"zh-Hans", "tips_voice_gohome_zh.aac"}, {"zh-Hant", "tips_voice_gohome_zh.aac"},
        {"ja", "tips_voice_gohome_ja.aac"},      {"en", "tips_voice_gohome_en.aac"},
        {"de", "tips_voice_gohome_en.aac"},
    };
    for (const auto& [language, file] : cases) {
        fnd::SingletonRegistry::instance().resetAll();
        fnd::setPreferredLanguagesForTesting({language});
        EXPECT_EQ(ZYRTipsManager::voiceFileName("tips_voice_gohome"), file) << language;
    }
    // Set up again after the resets. The last language of the loop was German, which is why the
    // English file is expected below.
    audio::selectOutput("null");
    audio::clearNullEvents();
    ZYRTipsManager::playTipsVoiceByName("tips_voice_gohome");
    ZYRTipsManager::playTipsVoiceByName("tips_voice_no_such_prompt");  // reported, nothing played
    EXPECT_EQ(startedVoices(), std::vector<std::string>{"tips_voice_gohome_en.aac"});
}

TEST_F(TipsCentre, FlightControllerLostKeepsOnlyTheLinkAndRemoteBits) {
    attach();
    // 0x4, 0x10 and 0x1000 make 0x1014. Losing the camera or gaining the controller leaves it
    // alone; losing the controller keeps 0x10, the remote's weak-signal bit.
    setState(TopbarWarningAtti | TopbarWarningRCWeakSignal | TopbarWarningGoingHome);
    postDevice("Camera", false);
    postDevice("MC", true);
    EXPECT_EQ(ZYRTipsManager::currentState(), 0x1014u);
    postDevice("MC", false);
    EXPECT_EQ(ZYRTipsManager::currentState(), 0x10u);
    EXPECT_EQ(last(), tipsLine("topbar_warning_rc_weak_signal", std::nullopt, TopbarWarningColorRed, true));

    // With all 25 bits set, what remains is the kept mask itself. The literal 0x4000b3 beside it
    // catches a change of the constant.
    setState(0x1ffffff);
    postDevice("MC", false);
    EXPECT_EQ(ZYRTipsManager::currentState(), 0x1ffffffu & kZYRTopbarKeptWithoutMC);
    EXPECT_EQ(ZYRTipsManager::currentState(), 0x4000b3u);
    // Nothing left to clear: no render.
    const auto count = lines().size();
    postDevice("MC", false);
    EXPECT_EQ(lines().size(), count);
}

TEST_F(TipsCentre, TheLockRaisesTheFirmwareBitUntilTheLinkBreaksKeepingTheCardMode) {
    attach();
    setState(TopbarWarningMCReadSDMode);
    auto& center = fnd::NotificationCenter::defaultCenter();
    center.post(kVersionCheckDidMCLockStateChanged, fnd::Value(false));
    advance(0);
    EXPECT_EQ(ZYRTipsManager::currentState(), uint32_t(TopbarWarningMCReadSDMode));
    center.post(kVersionCheckDidMCLockStateChanged, fnd::Value(true));
    advance(0);
    EXPECT_EQ(ZYRTipsManager::currentState(), 0x600000u);
    // The card mode outranks both other bits, and it is also the one that survives the break:
    // 0x400000 plus the two starting bits, 0x3, gives 0x400003, with firmware and atti cleared.
    setState(TopbarWarningFirmwareNoMatch | TopbarWarningMCReadSDMode | TopbarWarningAtti);
    EXPECT_EQ(last(), tipsLine("topbar_warning_mc_read_sd_mode", std::nullopt, TopbarWarningColorYellow, false));

    tipsPostFromThread([] { fnd::NotificationCenter::defaultCenter().post(ZYRServiceNotificationBroken); });
    advance(0);
    EXPECT_EQ(ZYRTipsManager::currentState(), 0x400003u);

    // Already reset: a second break renders nothing.
    const auto count = lines().size();
    center.post(ZYRServiceNotificationBroken);
    advance(0);
    EXPECT_EQ(lines().size(), count);
}

// Records the objects of the two tip notifications.
struct TipsNotes {
    // The observers capture `this`, so the recorder must stay where it was built. `tokens` is
    // declared after `posted` and is therefore destroyed first.
    TipsNotes() {
        auto& center = fnd::NotificationCenter::defaultCenter();
        for (const char* name : {kShowWarningNotification, kShowTipsNotification}) {
            tokens.push_back(center.addObserver(name, [this](const fnd::Notification& n) {
                const auto* s = n.objectAs<std::string>();
                posted.push_back(n.name + "|" + (s ? *s : "<no text>"));
            }));
        }
    }
    std::vector<std::string> posted;
    std::vector<fnd::Observation> tokens;
};

TEST_F(TipsCentre, TipsPostTheirTextsAndNoTitleOrUnknownReasonShowsNothing) {
    TipsNotes notes;
    ZYRTipsManager::showWarningWithTitle(std::string("warning"), std::string("takeoff_failed_tips_esc_error"));
    ZYRTipsManager::showTipsWithTitle(std::string("Plain title"), std::nullopt);
    ZYRTipsManager::showWarningWithTitle(std::string("warning"), std::nullopt);
    ZYRTipsManager::showTips("a text that is no key");
    // No title means no notification, even when there is content; a title without content is
    // posted alone, with no colon.
    ZYRTipsManager::showWarningWithTitle(std::nullopt, std::string("content"));
    ZYRTipsManager::showTipsWithTitle(std::nullopt, std::nullopt);
    // These numbers have no entry, and the calls leave no trace in the ordered list below. A known
    // takeoff reason goes out as a warning in the form title:text, a flight action as a tip in the
    // form title__text.
    for (int reason : {0, 22, 27, -1}) ZYRTipsManager::showTipsWithTakeoffFailReason(reason);
    for (int reason : {0, 21, 255}) ZYRTipsManager::showTipsWithFlightActionReason(reason);
    ZYRTipsManager::showTipsWithTakeoffFailReason(3);
    ZYRTipsManager::showTipsWithFlightActionReason(8);
    ZYRTipsManager::showErrorCode(224);  // a card only, no notification
    const std::string warning = tipsText("warning"), tips = tipsText("tips");
    EXPECT_EQ(notes.posted, (std::vector<std::string>{
                                std::string(kShowWarningNotification) + "|" + warning + ":" +
                                    tipsText("takeoff_failed_tips_esc_error"),
                                std::string(kShowTipsNotification) + "|Plain title",
                                std::string(kShowWarningNotification) + "|" + warning,
                                std::string(kShowTipsNotification) + "|" + tips + "__a text that is no key",
                                std::string(kShowWarningNotification) + "|" + warning + ":" +
                                    tipsText("takeoff_failed_tips_device_locked"),
                                std::string(kShowTipsNotification) + "|" + tips + "__" +
                                    tipsText("flight_action_tips_rc_onekey_gohome"),
                            }));
}

TEST_F(TipsCentre, TipsGoIntoTheOverlayAsErrorAndNoticeCardsAndUnknownCodesShowNone) {
    auto flightView = std::make_shared<ui::View>(ui::Rect{0, 0, 667, 375});
    // The overlay has to be placed in a view before cards can be counted in it, and `flightView`
    // stays in scope to the end of the test.
    ZYRErrorTipsGroupView::placeInView(flightView);
    auto overlay = ZYRErrorTipsGroupView::shared();
    ASSERT_TRUE(overlay);
    ZYRTipsManager::showErrorCode(9999);
    ZYRTipsManager::showErrorCode(0);
    EXPECT_EQ(overlay->tipsCount(), 0u);
    EXPECT_FALSE(ZYRTipsManager::tipsForErrorCode(9999));
    ZYRTipsManager::showErrorCode(225);
    ZYRTipsManager::showTips("flight_action_tips_app_auto_gohome");
    ASSERT_EQ(overlay->tipsCount(), 2u);
    auto error = overlay->tipsAtIndex(0), notice = overlay->tipsAtIndex(1);
    EXPECT_EQ(error->type(), ZYRErrorTipsTypeError);
    EXPECT_EQ(error->titleLabel()->text(), tipsText("error_code_225"));
    // An error card carries its text as the title and leaves the content empty; a notice has the
    // general tips title and puts the text in the content.
    EXPECT_EQ(error->contentLabel()->text(), "");
    EXPECT_EQ(notice->type(), ZYRErrorTipsTypeNotice);
    EXPECT_EQ(notice->titleLabel()->text(), tipsText("tips"));
    EXPECT_EQ(notice->contentLabel()->text(), tipsText("flight_action_tips_app_auto_gohome"));
}

}  // namespace
