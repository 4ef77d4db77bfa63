// The capture-mode panel in a window on the manual clock: each menu entry
// with its sub-panel, marks, intro and event; the count and interval
// buttons; the count reset on entering burst or AEB; the setters that only
// show; the press highlights and the collapse.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "analytics/Analytics.h"
#include "camera/ZYRCameraClasses.h"
#include "camera/bar/ZYRCameraCaptureSettingView.h"
#include "flightkit/ZYRFPVModelManager.h"
#include "ui/Button.h"
#include "ui/Strings.h"
#include "ui/testing/ScreenTest.h"

namespace {

using Choice = std::tuple<ZYRCameraCaptureType, std::uint32_t, std::uint32_t>;

// Keeps each delegate call as one tuple, in call order. Comparing the whole list with a
// one-element list checks the three values and also that the call came exactly once.
struct CaptureRecorder : ZYRCameraCaptureSettingViewDelegate {
    void didCaptureSettingViewSelectCaptureType(ZYRCameraCaptureSettingView&, ZYRCameraCaptureType type,
                                                std::uint32_t number, std::uint32_t interval) override {
        choices.emplace_back(type, number, interval);
    }
    std::vector<Choice> choices;
};

// Holds one panel, already expanded, with a recorder on its delegate. The tests clear
// recorder->choices before a step whose calls they want to see alone; events are not cleared, so
// their number is compared with an earlier count.
class CapturePanelTest : public ui::testing::ScreenTest {
protected:
    // The camera classes are registered before the panel is created from its layout. The panel
    // then has to be expanded, because a new one starts collapsed and hidden; doing it without
    // animation and settling gives every test a panel it can tap.
    void SetUp() override {
        ScreenTest::SetUp();
        ZYRRegisterCameraClasses();
        panel = ZYRView::create<ZYRCameraCaptureSettingView>();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // panel without a null check of their own.
        ASSERT_TRUE(panel) << ZYRView::lastLayoutError();
        panel->setFrame({380, 40, 220, 250});
        showView(panel);
        panel->setDelegate(recorder);
        panel->setIsExpanded(true, false);
        settle();
    }
    // The button of a tag inside a view (a menu entry, a count or an interval).
    std::shared_ptr<ui::Button> button(const std::shared_ptr<ui::View>& in, int tag) {
        // Looks through the direct subviews only and passes over a view that has the tag but is no
        // button. The parent matters because tags repeat: 3 is the AEB entry in the menu but the
        // count of three in the burst sub-panel.
        for (const auto& v : in->subviews()) {
            if (v->tag() == tag) {
                if (auto b = std::dynamic_pointer_cast<ui::Button>(v)) return b;
            }
        }
        return nullptr;
    }
    // The ASSERT leaves only this helper, not the test that called it. Settling after the tap
    // means the caller reads the finished state, not one in the middle of an animation.
    void tapMenu(int tag) {
        auto b = button(panel->menuView(), tag);
        ASSERT_TRUE(b) << tag;
        tap(*b);
        settle();
    }
    // In the sub-panels the tag is the value itself: tapping tag 7 in the burst panel reports a
    // count of 7, and tag 20 in the time-lapse panel an interval of 20.
    void tapValue(const std::shared_ptr<ui::View>& sub, int tag) {
        auto b = button(sub, tag);
        ASSERT_TRUE(b) << tag;
        tap(*b);
        settle();
    }
    // A null view counts as not shown, so the callers can pass any view without checking it first.
    static bool shown(const std::shared_ptr<ui::View>& v) { return v && !v->isHidden(); }
    template <class Marks>
    static std::vector<bool> marks(const Marks& m) {
        // Keeps the order of the views, so {false, true, false} means that just the second mark is
        // visible.
        std::vector<bool> out;
        for (const auto& v : m) out.push_back(shown(v));
        return out;
    }
    std::string intro() const { return panel->introView()->intro(); }

    std::shared_ptr<ZYRCameraCaptureSettingView> panel;
    std::shared_ptr<CaptureRecorder> recorder = std::make_shared<CaptureRecorder>();
    // Collects the analytics events. Nothing passes it to the panel; it only has to exist while
    // the buttons are tapped.
    analytics::RecordingSink events;
};

TEST_F(CapturePanelTest, ANewPanelIsSideElementSevenCollapsedOnSingle) {
    auto fresh = ZYRView::create<ZYRCameraCaptureSettingView>();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->expandedElement(), kZYRExpandedElementCaptureSetting);
    EXPECT_FALSE(fresh->isExpanded());
    EXPECT_TRUE(fresh->isHidden());
    EXPECT_EQ(fresh->captureType(), 1);
    EXPECT_EQ(fresh->captureNumber(), 3u);
    EXPECT_EQ(fresh->captureInterval(), 5u);
    EXPECT_EQ(fresh->introView()->intro(), ui::localizedString("camera_setting_continuous_value_single_intro"));
    EXPECT_FALSE(fresh->captureSelectView()->isHidden());
    EXPECT_EQ(fresh->highlightedViews().size(), 4u);
    EXPECT_EQ(fresh->continuousSelectArray().size(), 3u);
    EXPECT_EQ(fresh->aebSelectArray().size(), 2u);
    EXPECT_EQ(fresh->timelapseSelectArray().size(), 5u);
    // Expanding it records it as the side element.
    panel->setIsExpanded(false, false);
    fresh->setIsExpanded(true, false);
    EXPECT_EQ(ZYRFPVModelManager::sharedInstance()->expandedElementIsShown(), kZYRExpandedElementCaptureSetting);
}

TEST_F(CapturePanelTest, EachMenuEntryShowsItsSubPanelMarkAndIntro) {
    // The menu tag is not the capture type: tags 2, 3 and 4 choose types 4, 5 and 6. Tag 1 comes
    // last because the panel starts on single, so each row is a real change and the loop ends on
    // single for the repeated tap below.
    const struct {
        int tag;
        ZYRCameraCaptureType type;
        const char* event;
        const char* introKey;
        bool burst, aeb, timelapse;
    } rows[] = {
        {2, 4, "FPV_RightBarView_CameraCaptureSettingView_TakePhotoType_Button_Burst",
         "camera_setting_three_continuous_icon_intro", true, false, false},
        {3, 5, "FPV_RightBarView_CameraCaptureSettingView_TakePhotoType_Button_AEB",
         "camera_setting_three_aeb_continuous_icon_intro", false, true, false},
        {4, 6, "FPV_RightBarView_CameraCaptureSettingView_TakePhotoType_Button_TimeLapse",
         "camera_setting_autoTimer_continuous_icon_intro", false, false, true},
        {1, 1, "FPV_RightBarView_CameraCaptureSettingView_TakePhotoType_Button_Normal",
         "camera_setting_continuous_value_single_intro", false, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tag);
        recorder->choices.clear();
        const auto before = events.events().size();
        tapMenu(row.tag);
        EXPECT_EQ(panel->captureType(), row.type);
        // The count stays 3 and the interval 5 in all four rows, since no value button has been
        // tapped yet.
        EXPECT_EQ(recorder->choices, (std::vector<Choice>{{row.type, 3u, 5u}}));
        // Must be an ASSERT: back() on an empty vector is undefined, so the next line may run only
        // if an event was added.
        ASSERT_EQ(events.events().size(), before + 1);
        EXPECT_EQ(events.events().back().name, row.event);
        EXPECT_EQ(shown(panel->continuousSettingView()), row.burst);
        EXPECT_EQ(shown(panel->aebSettinView()), row.aeb);
        EXPECT_EQ(shown(panel->timelapseSettingView()), row.timelapse);
        EXPECT_EQ(shown(panel->captureSelectView()), row.type == 1);
        EXPECT_EQ(shown(panel->continuousSelectView()), row.burst);
        EXPECT_EQ(shown(panel->aebSelectView()), row.aeb);
        EXPECT_EQ(shown(panel->timelapseSelectView()), row.timelapse);
        EXPECT_EQ(panel->introKey(), row.introKey);
        EXPECT_EQ(intro(), ui::localizedString(row.introKey));
        // If the lookup gave back the key itself, the comparison above would still pass, with the
        // key on both sides. This line catches that case.
        EXPECT_NE(intro(), row.introKey) << "a raw key";
    }
    // The chosen entry again still calls the delegate, once.
    recorder->choices.clear();
    tapMenu(1);
    EXPECT_EQ(recorder->choices, (std::vector<Choice>{{1, 3u, 5u}}));
}

TEST_F(CapturePanelTest, CountAndIntervalButtons) {
    tapMenu(2);
    const struct {
        int count;
        std::vector<bool> marks;
        const char* introKey;
    } bursts[] = {
        {5, {false, true, false}, "camera_setting_five_continuous_icon_intro"},
        {7, {false, false, true}, "camera_setting_seven_continuous_icon_intro"},
        {3, {true, false, false}, "camera_setting_three_continuous_icon_intro"},
    };
    for (const auto& b : bursts) {
        SCOPED_TRACE(b.count);
        recorder->choices.clear();
        tapValue(panel->continuousSettingView(), b.count);
        EXPECT_EQ(recorder->choices, (std::vector<Choice>{{4, std::uint32_t(b.count), 5u}}));
        EXPECT_EQ(marks(panel->continuousSelectArray()), b.marks);
        EXPECT_EQ(intro(), ui::localizedString(b.introKey));
    }
    // The event name carries no count, so one check after the loop does for the three buttons.
    EXPECT_EQ(events.events().back().name, "FPV_RightBarView_CameraCaptureSettingView_Button_number");

    tapMenu(3);
    tapValue(panel->aebSettinView(), 5);
    EXPECT_EQ(marks(panel->aebSelectArray()), (std::vector<bool>{false, true}));
    EXPECT_EQ(intro(), ui::localizedString("camera_setting_five_aeb_continuous_icon_intro"));

    tapMenu(4);
    const std::uint32_t intervals[] = {5, 7, 10, 20, 30};
    // The intervals stand in the same order as the marks, so the index links the two: 20 is at
    // index 3 and lights the fourth mark alone.
    for (std::size_t i = 0; i < std::size(intervals); ++i) {
        SCOPED_TRACE(intervals[i]);
        recorder->choices.clear();
        tapValue(panel->timelapseSettingView(), static_cast<int>(intervals[i]));
        EXPECT_EQ(recorder->choices, (std::vector<Choice>{{6, 5u, intervals[i]}}));  // the AEB count kept
        std::vector<bool> expected(5, false);
        expected[i] = true;
        EXPECT_EQ(marks(panel->timelapseSelectArray()), expected);
    }
    EXPECT_EQ(events.events().back().name, "FPV_RightBarView_CameraCaptureSettingView_Button_timeLapse");
}

TEST_F(CapturePanelTest, EnteringBurstOrAEBStartsAtThreeAndSingleKeepsTheValues) {
    tapMenu(3);
    tapValue(panel->aebSettinView(), 5);
    recorder->choices.clear();
    // Burst is entered with a count of 5 left over from AEB. The delegate must already get 3, so
    // the reset comes before the call.
    tapMenu(2);
    EXPECT_EQ(recorder->choices, (std::vector<Choice>{{4, 3u, 5u}}));
    EXPECT_EQ(marks(panel->continuousSelectArray()), (std::vector<bool>{true, false, false}));
    tapValue(panel->continuousSettingView(), 7);
    tapMenu(4);
    tapValue(panel->timelapseSettingView(), 20);
    recorder->choices.clear();
    tapMenu(1);
    // Time-lapse and single keep what they find: the 7 tapped in burst and the interval 20 both
    // reach the delegate.
    EXPECT_EQ(recorder->choices, (std::vector<Choice>{{1, 7u, 20u}}));
    tapMenu(3);
    // The count goes from 7 back to 3 here, which shows that entering AEB resets it just as burst
    // does.
    EXPECT_EQ(panel->captureNumber(), 3u);
}

TEST_F(CapturePanelTest, TheSettersOnlyShow) {
    panel->setCaptureType(5);
    // There is an intro for seven AEB shots but only two AEB marks, for 3 and 5, so the text
    // changes while both marks go out.
    panel->setCaptureNumber(7);  // set from outside: the seven-AEB intro, no count mark
    settle();
    EXPECT_EQ(intro(), ui::localizedString("camera_setting_seven_aeb_continuous_icon_intro"));
    EXPECT_EQ(marks(panel->aebSelectArray()), (std::vector<bool>{false, false}));
    panel->setCaptureType(4);
    panel->setCaptureNumber(9);  // no such count: the intro stays, no mark
    settle();
    // The switch to burst has to bring the intro for three although the count was 7 a moment ago;
    // the unknown count 9 then leaves that text alone.
    EXPECT_EQ(intro(), ui::localizedString("camera_setting_three_continuous_icon_intro"));
    EXPECT_EQ(marks(panel->continuousSelectArray()), (std::vector<bool>{false, false, false}));
    panel->setCaptureType(6);
    panel->setCaptureInterval(15);
    settle();
    // 15 is not one of the five offered intervals, so no mark fits it.
    EXPECT_EQ(marks(panel->timelapseSelectArray()), std::vector<bool>(5, false));
    const std::string before = intro();
    // Types 2 and 3 have no menu entry. Choosing them hides every sub-panel and mark and leaves
    // the time-lapse intro in place.
    for (ZYRCameraCaptureType type : {2, 3}) {
        SCOPED_TRACE(type);
        panel->setCaptureType(type);
        settle();
        for (const auto& v : {panel->continuousSettingView(), panel->aebSettinView(), panel->timelapseSettingView(),
                              panel->captureSelectView(), panel->continuousSelectView(), panel->aebSelectView(),
                              panel->timelapseSelectView()})
            EXPECT_FALSE(shown(v));
        EXPECT_EQ(intro(), before);
    }
    EXPECT_TRUE(recorder->choices.empty());
    // A menu tag without a meaning only calls the delegate.
    ui::Button odd;
    odd.setTag(9);
    panel->menuAction(odd);
    // The call carries the current state: type 3 from the end of the loop, the count 9 set under
    // burst and the interval 15. Neither the switch to time-lapse nor the types after it reset the
    // count.
    EXPECT_EQ(recorder->choices, (std::vector<Choice>{{3, 9u, 15u}}));
    EXPECT_TRUE(events.events().empty());
}

TEST_F(CapturePanelTest, PressHighlightsAndTheBackButton) {
    auto entry = button(panel->menuView(), 3);
    ASSERT_TRUE(entry);
    const ui::Point p = centerOf(*entry);
    touchDown(p);
    // The highlight index is the tag less one, so tag 3 lights the third of four.
    EXPECT_EQ(marks(panel->highlightedViews()), (std::vector<bool>{false, false, true, false}));
    // Lifting at the same point completes the tap, so this also selects AEB. The last check of the
    // test relies on it.
    touchUp(p);
    EXPECT_EQ(marks(panel->highlightedViews()), std::vector<bool>(4, false));
    // Out-of-range tags light nothing.
    ui::Button odd;
    // Tags 0 and 5 would give the indexes -1 and 4, just outside the four highlights at either
    // end.
    odd.setTag(0);
    panel->menuDownAction(odd);
    odd.setTag(5);
    panel->menuDownAction(odd);
    EXPECT_EQ(marks(panel->highlightedViews()), std::vector<bool>(4, false));

    panel->backAction();
    EXPECT_FALSE(panel->isExpanded());
    // Half of the collapse time. isExpanded() turns false at once, but the view is hidden only
    // when the animation has ended.
    step(0.15);
    EXPECT_FALSE(panel->isHidden()) << "collapses over 0.3 s";
    settle();
    EXPECT_TRUE(panel->isHidden());
    // Opened again it shows the last choice.
    panel->setIsExpanded(true, true);
    settle();
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(panel->captureType(), 5);
}

}  // namespace
