// The map widget on the manual clock: the swap through its delegate and the
// marks that refuse a second one, the simulator's warning, the remote
// controller's switch button, folding and unfolding with the container's
// handler, and the touch rule that lets the map's controls beneath it work.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRViewController.h"
#include "analytics/Analytics.h"
#include "flight/ZYRFlightClasses.h"
#include "flight/ZYRMapWidgetView.h"
#include "flightkit/ZYRFPVModelManager.h"
#include "flightkit/ZYRFlightNotifications.h"
#include "fnd/NotificationCenter.h"
#include "records/ZYRFlightRecordReceiverBinary.h"
#include "remote/ZYRCustomFunctionNotifications.h"
#include "ui/Image.h"
#include "ui/Strings.h"
#include "ui/testing/ScreenTest.h"

namespace {

// Keeps each completion instead of calling it, so a swap stays pending until a test runs the
// stored function. The size of the vector therefore counts the requests that got past the widget's
// own checks.
struct SwapRecorder : ZYRMapWidgetViewDelegate {
    std::vector<std::function<void()>> completions;
    void switchActionToBigViewController(ZYRMapWidgetView&, std::function<void()> completion) override {
        completions.push_back(std::move(completion));
    }
};

// One call of the widget's control action handler, with its arguments in the order they arrive.
struct Fold {
    bool folding;
    double duration, delay;
    unsigned options;
};

class MapWidget : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ZYRRegisterFlightClasses();
        host = std::make_shared<ZYRViewController>();
        show(host);
        widget = ZYRView::create<ZYRMapWidgetView>();
        // A fatal failure here makes gtest skip the test body but still run TearDown, where
        // resetting the empty pointers is harmless.
        ASSERT_TRUE(widget) << ZYRView::lastLayoutError();
        // The size is what the tests' numbers rest on: a 26 point button in a 180 by 110 widget
        // starts at x = 180 - 26 = 154, and its folded corner is at (154, 84).
        widget->setFrame({10, 255, 180, 110});
        widget->setDelegate(recorder);
        widget->setControlActionHandler([this](bool folding, double duration, double delay, unsigned options) {
            folds.push_back({folding, duration, delay, options});
        });
        host->view()->addSubview(widget);
        layout();
        warnings = fnd::NotificationCenter::defaultCenter().addObserver(
            kShowWarningNotification, [this](const fnd::Notification& n) {
                // A warning whose object is not a string is passed over, so the list counts text
                // warnings alone.
                if (auto text = n.objectAs<std::string>()) warningTexts.push_back(*text);
            });
    }
    void TearDown() override {
        // The observer goes first because its block writes to this fixture. The widget, whose
        // handler also captures the fixture, is let go before the host and before the base class
        // tears its screen down.
        warnings.reset();
        widget.reset();
        host.reset();
        ScreenTest::TearDown();
    }
    void tapWindow() { tap(*widget->view()); }
    // The short step runs the clock just past the press, so a following step(0.5) ends at 0.51 s,
    // beyond the 0.5 s fold.
    void tapControl() {
        tap(*widget->controlButton());
        step(0.01);
    }
    // Gives an empty string when the button has no image, so a missing image fails a name
    // comparison instead of crashing.
    std::string buttonImage() {
        auto image = widget->controlButton()->imageForState(ui::ControlStateNormal);
        return image ? image->name() : "";
    }
    // A point of the widget's own coordinates in the window.
    ui::Point inWindow(ui::Point local) { return widget->convertPointTo(local, nullptr); }

    std::shared_ptr<ZYRViewController> host;
    std::shared_ptr<ZYRMapWidgetView> widget;
    std::shared_ptr<SwapRecorder> recorder = std::make_shared<SwapRecorder>();
    std::vector<Fold> folds;
    fnd::Observation warnings;
    std::vector<std::string> warningTexts;
};

// The switching mark is set by the tap and cleared by the completion, not by time passing. The
// second tap must leave the count at one, and the third gets through because the first completion
// has run.
TEST_F(MapWidget, TheWindowIsFramedAndItsTapAsksForOneSwapAtATime) {
    EXPECT_DOUBLE_EQ(widget->view()->layer()->borderWidth(), 2.0);
    EXPECT_NEAR(widget->view()->layer()->borderColor().a, 0.1, 1e-9);
    EXPECT_EQ(buttonImage(), "gs_map_widget_hide_in");

    tapWindow();
    ASSERT_EQ(recorder->completions.size(), 1u);
    EXPECT_TRUE(widget->isSwitchingContainor());
    tapWindow();  // the delegate has not finished
    EXPECT_EQ(recorder->completions.size(), 1u);
    recorder->completions[0]();
    EXPECT_FALSE(widget->isSwitchingContainor());
    tapWindow();
    EXPECT_EQ(recorder->completions.size(), 2u);

    // A completion that comes after the widget is gone does nothing.
    auto late = recorder->completions[1];
    // Both the host's view and the fixture must let go of the widget before late() runs, or the
    // widget would still be alive and the call would prove nothing.
    widget->removeFromSuperview();
    widget.reset();
    late();
}

TEST_F(MapWidget, TheSimulatorRefusesTheSwapWithAWarningAndTheCustomButtonFollowsVisibility) {
    // The receiver is shared by the whole process, so the flag outlives this widget; the test
    // turns it off again further down.
    ZYRFlightRecordReceiverBinary::sharedInstance()->setSimulatorIsOn(true);
    tapWindow();
    EXPECT_TRUE(recorder->completions.empty());
    // A refused swap must not leave the switching mark set, since no completion would come to
    // clear it and later taps would be blocked.
    EXPECT_FALSE(widget->isSwitchingContainor());
    ASSERT_EQ(warningTexts.size(), 1u);
    const std::string text = ui::localizedString("simulator_bigMapNotAllowed", "");
    // Searching for an empty string succeeds at position 0 of any text, so without this check the
    // search below could pass on a wrong warning.
    ASSERT_FALSE(text.empty());
    EXPECT_NE(warningTexts[0].find(text), std::string::npos) << warningTexts[0];

    // Stands in for a press of the remote controller's button, which reaches the widget as a
    // notification and not as a touch.
    auto post = [this] {
        fnd::NotificationCenter::defaultCenter().post(kZYRCustomFunctionNotificationNameSwitchFPVGS);
        step(0.01);
    };
    post();
    EXPECT_EQ(warningTexts.size(), 2u);
    widget->setAlpha(0);  // the container hides the widget by fading it
    post();
    EXPECT_EQ(warningTexts.size(), 2u);

    ZYRFlightRecordReceiverBinary::sharedInstance()->setSimulatorIsOn(false);
    // The simulator is off now and the widget still faded out, so alpha alone has to stop this
    // request. Setting alpha back to 1 lets the next one through, with the warnings still at two.
    post();
    EXPECT_TRUE(recorder->completions.empty());
    widget->setAlpha(1);
    post();
    EXPECT_EQ(recorder->completions.size(), 1u);
    EXPECT_EQ(warningTexts.size(), 2u);
}

// Follows one press cycle: fold, a press refused halfway, unfold, then a second fold with the
// other controller on top. The saved origin frames are what unfolding has to restore.
TEST_F(MapWidget, FoldsIntoTheCornerAndUnfoldsWithTheHandlerAndTheImages) {
    analytics::RecordingSink sink;
    const ui::Rect bgOrigin = widget->bgTapViewOriginFrame();
    const ui::Rect buttonOrigin = widget->controlButtonOriginFrame();
    EXPECT_EQ(bgOrigin, ui::Rect(0, 0, 180, 110));
    EXPECT_EQ(buttonOrigin, ui::Rect(154, 0, 26, 26));
    // The folded button and window share this rectangle, (154, 84, 26, 26), at the bottom right of
    // the widget.
    const ui::Rect corner{180 - 26, 110 - 26, 26, 26};

    // Live view on top: the folded button offers the map.
    ZYRFPVModelManager::sharedInstance()->setMainControllerTopControllerType(0);
    tapControl();
    ASSERT_EQ(folds.size(), 1u);
    EXPECT_TRUE(folds[0].folding);
    EXPECT_DOUBLE_EQ(folds[0].duration, 0.5);
    EXPECT_DOUBLE_EQ(folds[0].delay, 0);
    EXPECT_EQ(folds[0].options, unsigned(ui::AnimationCurveLinear));
    EXPECT_TRUE(widget->isHideMapWidgetView());
    EXPECT_TRUE(widget->isScalingWidget());
    // The window stays visible while it shrinks and is hidden when the animation ends; hiding it
    // at the press would cut the animation off.
    EXPECT_FALSE(widget->bgTapView()->isHidden());
    tapControl();  // a fold under way is not turned around
    EXPECT_EQ(folds.size(), 1u);
    step(0.5);
    EXPECT_FALSE(widget->isScalingWidget());
    EXPECT_TRUE(widget->bgTapView()->isHidden());
    EXPECT_EQ(widget->bgTapView()->frame(), corner);
    EXPECT_EQ(widget->controlButton()->frame(), corner);
    EXPECT_EQ(buttonImage(), "gs_map_widget_show_out_gs");

    // Folded: the small picture takes no swap.
    widget->showBigViewButtonAction();
    EXPECT_TRUE(recorder->completions.empty());

    tapControl();
    ASSERT_EQ(folds.size(), 2u);
    EXPECT_FALSE(folds[1].folding);
    EXPECT_FALSE(widget->isHideMapWidgetView());
    // Unfolding shows the window again at the start of the animation, the reverse of folding,
    // which hides it at the end.
    EXPECT_FALSE(widget->bgTapView()->isHidden());
    step(0.5);
    EXPECT_FALSE(widget->isScalingWidget());
    EXPECT_EQ(widget->bgTapView()->frame(), bgOrigin);
    EXPECT_EQ(widget->controlButton()->frame(), buttonOrigin);
    EXPECT_EQ(buttonImage(), "gs_map_widget_hide_in");

    // Ground station on top: the folded button offers the live view.
    ZYRFPVModelManager::sharedInstance()->setMainControllerTopControllerType(1);
    tapControl();
    step(0.5);
    EXPECT_EQ(buttonImage(), "gs_map_widget_show_out");
    for (const char* name : {"gs_map_widget_hide_in", "gs_map_widget_show_out", "gs_map_widget_show_out_gs"})
        EXPECT_TRUE(ui::Image::named(name)) << name;

    // The four presses are the first fold, the refused one, the unfold and the last fold, while
    // the handler was called for three of them.
    int logged = 0;
    for (const auto& e : sink.events()) logged += e.name == "FPV_MapWidgetView_Button_HideShow";
    EXPECT_EQ(logged, 4);  // every press is logged, also the refused one
}

// A swap and a fold exclude each other: the press during the swap reaches neither the handler nor
// the folded state, and it is not kept for later. The press after the completion is the one that
// folds.
TEST_F(MapWidget, TheControlButtonDoesNothingDuringASwap) {
    tapWindow();
    ASSERT_EQ(recorder->completions.size(), 1u);
    tapControl();
    step(0.5);
    EXPECT_TRUE(folds.empty());
    EXPECT_FALSE(widget->isHideMapWidgetView());
    recorder->completions[0]();
    tapControl();
    EXPECT_EQ(folds.size(), 1u);
}

TEST_F(MapWidget, PlaceholdersAreRefusedOnlyWhileTheMapShowsUnfolded) {
    // The points are taken while the widget is unfolded and reused for all the cases, so the same
    // places are tested in both states.
    const ui::Point compass = widget->compassPlaceHolderView()->frame().center();
    const ui::Point pitch = widget->pitchPlaceHolderView()->frame().center();
    const ui::Point eraser = widget->earaserPlaceHolderView()->frame().center();
    const ui::Point window{90, 80};
    const ui::Point button = widget->controlButtonOriginFrame().center();
    // The rows are ordered so that the loop presses the button once, at the third row. The first
    // two run unfolded and the last two folded, and the widget leaves the loop folded.
    struct Case {
        bool showMap, folded;
        bool placeholders;
    } cases[] = {{true, false, false}, {false, false, true}, {true, true, true}, {false, true, true}};
    for (const auto& c : cases) {
        widget->setIsShowMap(c.showMap);
        if (widget->isHideMapWidgetView() != c.folded) {
            tapControl();
            step(0.5);
        }
        // The three places refuse a touch in the one state where the map shows and the widget is
        // unfolded; either condition alone is not enough.
        for (auto p : {compass, pitch, eraser})
            EXPECT_EQ(widget->pointInside(p, nullptr), c.placeholders) << c.showMap << c.folded;
        EXPECT_TRUE(widget->pointInside(window, nullptr));
        EXPECT_FALSE(widget->pointInside({200, 50}, nullptr));
        // The button's origin frame holds the button only while unfolded, since folding moves it
        // to the bottom right corner.
        if (!c.folded) {
            EXPECT_TRUE(widget->pointInside(button, nullptr));
        }
    }

    // The map's control beneath takes the touch through the widget.
    widget->setIsShowMap(true);
    tapControl();  // unfold
    step(0.5);
    ASSERT_FALSE(widget->isHideMapWidgetView());
    auto beneath = std::make_shared<ui::View>(widget->convertRectTo(widget->compassPlaceHolderView()->frame(),
                                                                    host->view().get()));
    host->view()->insertSubview(beneath, 0);
    EXPECT_EQ(host->view()->hitTest(inWindow(compass), nullptr), beneath);
    EXPECT_NE(host->view()->hitTest(inWindow(window), nullptr), beneath);
}

}  // namespace
