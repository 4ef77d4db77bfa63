// The home-point button group from its layout: the three buttons' reports to
// the delegate, the tracking request, and the side element by controller type.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZYRWidget/ZYRWidgetClasses.h"
#include "flightkit/ZYRFPVModelManager.h"
#include "map/ZYRHomePointExpandedView.h"
#include "ui/Button.h"
#include "ui/Layer.h"
#include "ui/testing/ScreenTest.h"

namespace {

// Taps the buttons of the home-point group and checks what reaches its delegate, then changes the
// controller type and checks which elements the group names. The recorder turns delegate calls
// into short texts in one list, so a single comparison covers kind, argument and order. SetUp()
// registers the widget classes before makeGroup() builds a group from its layout, and the group is
// expanded through its trigger before its buttons are tapped.
class HomePointRecorder : public ZYRHomePointExpandedViewDelegate {
public:
    void homePointExpandedViewTriggerAction(ZYRHomePointExpandedView&, unsigned action) override {
        calls.push_back("action " + std::to_string(action));
    }
    void homePointExpandedViewSwitchToTracking(ZYRHomePointExpandedView&, bool on) override {
        calls.push_back(on ? "tracking on" : "tracking off");
    }
    std::vector<std::string> calls;
};

class HomePointExpandedViewTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        registerZYRWidgetClasses();
        // The manager is one shared instance, so an element left shown by an earlier test could
        // otherwise carry over.
        ZYRFPVModelManager::resetAllFlag();
    }
    std::shared_ptr<ZYRHomePointExpandedView> makeGroup() {
        auto group = ZYRView::create<ZYRHomePointExpandedView>();
        // A function that returns a value cannot use ASSERT_TRUE, so a failed layout is reported
        // here and null goes back for the caller's own ASSERT_TRUE to stop on.
        EXPECT_TRUE(group) << ZYRView::lastLayoutError();
        if (!group) return nullptr;
        group->setFrame(ui::Rect(20, 160, group->frame().size.width, group->frame().size.height));
        showView(group);
        return group;
    }
};

TEST_F(HomePointExpandedViewTest, TheButtonsReportTheirActionsAndTrackingIsAlwaysAskedOn) {
    auto group = makeGroup();
    ASSERT_TRUE(group);
    ASSERT_EQ(group->expandedButtons().size(), 3u);
    EXPECT_FALSE(group->isTracking());
    EXPECT_EQ(group->expandedElement(), kZYRExpandedElementHomePoint);
    EXPECT_EQ(group->layer()->cornerRadius(), group->triggerView()->frame().size.height / 2);
    EXPECT_TRUE(group->clipsToBounds());
    auto recorder = std::make_shared<HomePointRecorder>();
    group->setDelegate(recorder);

    tap(*group->triggerButton());
    settle();
    ASSERT_TRUE(group->isExpanded());
    EXPECT_EQ(ZYRFPVModelManager::sharedInstance()->expandedElementIsShown(), kZYRExpandedElementHomePoint);
    // Button index and action number differ: the second button reports action 2. The third asks
    // for the opposite of isTracking(), and since the request leaves that false, both taps ask for
    // on.
    for (unsigned i : {0u, 1u, 2u, 2u}) tap(*group->expandedButtons()[i]);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"action 0", "action 2", "tracking on", "tracking on"}))
        << "nothing turns tracking on, so the third button keeps asking for it";

    // Tracking set from outside asks for the opposite; the same state again is kept.
    group->setIsTracking(true);
    group->setIsTracking(true, true);
    EXPECT_TRUE(group->isTracking());
    tap(*group->expandedButtons()[2]);
    EXPECT_EQ(recorder->calls.back(), "tracking off");

    // Without a delegate the presses do nothing.
    recorder.reset();
    // With the recorder gone there is nothing to compare; the check is that the taps run through.
    for (unsigned i : {0u, 1u, 2u}) tap(*group->expandedButtons()[i]);
}

TEST_F(HomePointExpandedViewTest, TheControllerTypeChoosesTheSideElement) {
    auto group = makeGroup();
    ASSERT_TRUE(group);
    struct Row {
        unsigned type;
        uint32_t element;
        uint32_t cameraElement;
    };
    // Starting with type 1 makes the change visible, as the group begins at the plain home-point
    // element; type 0 then has to bring that back.
    for (const Row& row : {Row{1, kZYRExpandedElementGSHomePoint, 0}, Row{0, kZYRExpandedElementHomePoint, 2},
                           Row{2, kZYRExpandedElementHomePoint, 0}}) {
        group->setControllerType(row.type);
        EXPECT_EQ(group->expandedElement(), row.element) << row.type;
        EXPECT_EQ(group->cameraControlElement(), row.cameraElement) << row.type << ": the base's handling first";
        EXPECT_EQ(group->controllerType(), row.type);
    }
    // Through the base class too (the ground station holds its groups so).
    std::shared_ptr<ZYRExpandedView> base = group;
    // The loop ends at type 2, so the element must change again here, which needs the call to
    // reach the group's own handling.
    base->setControllerType(1);
    EXPECT_EQ(group->expandedElement(), kZYRExpandedElementGSHomePoint);
}

}  // namespace
