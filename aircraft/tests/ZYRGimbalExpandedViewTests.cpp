// The gimbal button group from its layout: presses ask the delegate for a
// work mode or a re-centre without moving the highlight; the reported mode
// moves the highlight and the trigger's icon, and the mode already shown
// restarts nothing. On the manual clock.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRWidgetClasses.h"
#include "aircraft/ZYRAircraftClasses.h"
#include "aircraft/gimbal/ZYRGimbalExpandedView.h"
#include "flightkit/ZYRFPVModelManager.h"
#include "ui/Button.h"
#include "ui/ClassRegistry.h"
#include "ui/Control.h"
#include "ui/Image.h"
#include "ui/Layer.h"
#include "ui/testing/ScreenTest.h"

namespace {

class GimbalChoiceRecorder : public ZYRGimbalExpandedViewDelegate {
public:
    void gimbalExpandedViewSelectWorkType(ZYRGimbalExpandedView&, unsigned mode) override {
        calls.push_back("mode " + std::to_string(mode));
    }
    void gimbalExpandedViewTriggerTurnMiddle(ZYRGimbalExpandedView&) override { calls.push_back("middle"); }
    std::vector<std::string> calls;
};

// Answers neither operation.
class SilentGimbalDelegate : public ZYRGimbalExpandedViewDelegate {};

class GimbalExpandedViewTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        registerZYRWidgetClasses();
        ZYRRegisterAircraftClasses();
        ZYRFPVModelManager::resetAllFlag();
        group = ZYRView::create<ZYRGimbalExpandedView>();
        ASSERT_TRUE(group) << ZYRView::lastLayoutError();
        group->setFrame(ui::Rect(20, 100, group->frame().size.width, group->frame().size.height));
        showView(group);
        recorder = std::make_shared<GimbalChoiceRecorder>();
        group->setDelegate(recorder);
    }
    std::shared_ptr<ui::Button> button(unsigned i) const { return group->expandedButtons().at(i); }
    std::string iconName() const {
        auto image = group->triggerIcon()->image();
        return image ? image->name() : "";
    }
    std::string buttonImageName(unsigned i) const { return button(i)->imageForState(ui::ControlStateNormal)->name(); }
    void expand() {
        tap(*group->triggerButton());
        settle();
        ASSERT_TRUE(group->isExpanded());
    }

    std::shared_ptr<ZYRGimbalExpandedView> group;
    std::shared_ptr<GimbalChoiceRecorder> recorder;
};

TEST_F(GimbalExpandedViewTest, LoadsAsSideElementOneWithTheFollowButtonSelectedAsLaidOut) {
    EXPECT_TRUE(ui::ClassRegistry::shared().contains("ZYRGimbalExpandedView")) << "layouts may name it";
    ASSERT_EQ(group->expandedButtons().size(), 4u);
    ASSERT_TRUE(group->triggerIcon() && group->triggerBackgroundImageView() && group->selectHighlightedView());
    EXPECT_EQ(group->expandedElement(), kZYRExpandedElementGimbal);
    EXPECT_EQ(group->layer()->cornerRadius(), group->triggerView()->frame().size.height / 2);
    EXPECT_TRUE(group->clipsToBounds());
    EXPECT_FALSE(group->isExpanded());
    EXPECT_EQ(group->selectedModeIndex(), 0u);
    EXPECT_EQ(group->workType(), kZYRGimbalWorkTypeFollow);
    EXPECT_EQ(group->selectHighlightedView()->center(), button(0)->center());
    EXPECT_EQ(iconName(), buttonImageName(0));
    const char* images[] = {"gimbal_control_button_follow", "gimbal_control_button_fpv",
                            "gimbal_control_button_notfollow", "gimbal_control_button_reset"};
    for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(buttonImageName(i), images[i]) << i;
    EXPECT_TRUE(group->triggerBackgroundImageView()->image());
}

TEST_F(GimbalExpandedViewTest, EachButtonAsksForItsModeOrTheCentreAndTheHighlightStays) {
    expand();
    for (unsigned i : {0u, 1u, 2u, 3u}) tap(*button(i));
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"mode 2", "mode 1", "mode 0", "middle"}));
    settle();
    EXPECT_EQ(group->selectedModeIndex(), 0u) << "a press only asks; the gimbal's report moves the selection";
    EXPECT_EQ(group->selectHighlightedView()->center(), button(0)->center());
    EXPECT_EQ(iconName(), buttonImageName(0));

    // A delegate that answers neither, and none at all: the presses do nothing.
    auto silent = std::make_shared<SilentGimbalDelegate>();
    group->setDelegate(silent);
    for (unsigned i : {0u, 3u}) tap(*button(i));
    silent.reset();
    for (unsigned i : {1u, 3u}) tap(*button(i));
    EXPECT_EQ(recorder->calls.size(), 4u);
}

TEST_F(GimbalExpandedViewTest, TheReportedModeMovesTheHighlightAndIconBothWays) {
    struct Row {
        unsigned reported, index;
    };
    // Free, FPV, follow and back; each index gives its mode back.
    for (const Row& row : {Row{0, 2}, Row{1, 1}, Row{2, 0}, Row{1, 1}, Row{0, 2}}) {
        SCOPED_TRACE(row.reported);
        group->setSelectWorkType(row.reported);
        EXPECT_EQ(group->selectedModeIndex(), row.index);
        EXPECT_EQ(group->workType(), row.reported);
        EXPECT_EQ(iconName(), buttonImageName(row.index)) << "the icon changes at once, cross-faded";
        settle();
        EXPECT_EQ(group->selectHighlightedView()->center(), button(row.index)->center());
    }
    // No mode: nothing changes.
    for (unsigned bad : {3u, 7u, 255u}) {
        group->setSelectWorkType(bad);
        EXPECT_EQ(group->selectedModeIndex(), 2u) << bad;
        EXPECT_EQ(group->workType(), kZYRGimbalWorkTypeFree);
    }
    // Indexes past the mode buttons read as follow.
    group->setSelectedModeIndex(3);
    EXPECT_EQ(group->workType(), kZYRGimbalWorkTypeFollow);
    EXPECT_EQ(group->selectHighlightedView()->center(), button(3)->center());
    group->setSelectedModeIndex(9);  // no such button: stored, nothing moves
    EXPECT_EQ(group->selectedModeIndex(), 9u);
    EXPECT_EQ(group->selectHighlightedView()->center(), button(3)->center());
}

TEST_F(GimbalExpandedViewTest, TheModeAlreadyShownRestartsNoAnimation) {
    group->setSelectWorkType(kZYRGimbalWorkTypeFPV);
    auto move = group->selectHighlightedView()->animationForKey(kZYRPopKeyCenter);
    ASSERT_TRUE(move) << "the highlight moves over 0.3 s";
    const auto fadesBefore = group->triggerIcon()->superview()->subviews().size();
    step(0.1);
    const ui::Point midway = group->selectHighlightedView()->center();

    // Every push reports the mode again while the move runs.
    for (int i = 0; i < 3; ++i) group->setSelectWorkType(kZYRGimbalWorkTypeFPV);
    EXPECT_EQ(group->selectHighlightedView()->animationForKey(kZYRPopKeyCenter), move);
    EXPECT_EQ(group->triggerIcon()->superview()->subviews().size(), fadesBefore) << "no new cross-fade";
    EXPECT_EQ(group->selectHighlightedView()->center(), midway);
    settle();
    EXPECT_EQ(group->selectHighlightedView()->center(), button(1)->center());

    // Without animation the highlight and the icon are set at once.
    group->setSelectedModeIndex(2);
    EXPECT_FALSE(group->selectHighlightedView()->animationForKey(kZYRPopKeyCenter));
    EXPECT_EQ(group->selectHighlightedView()->center(), button(2)->center());
    EXPECT_EQ(iconName(), buttonImageName(2));
}

}  // namespace
