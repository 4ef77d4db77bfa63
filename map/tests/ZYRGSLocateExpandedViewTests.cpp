// The locate button group from its layout: the two buttons' reports, the
// ground-station side element, and silence for buttons beyond the two.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZYRWidget/ZYRWidgetClasses.h"
#include "flightkit/ZYRFPVModelManager.h"
#include "map/ZYRHomePointExpandedView.h"
#include "map/groundstation/ZYRGSLocateExpandedView.h"
#include "ui/Button.h"
#include "ui/Layer.h"
#include "ui/testing/ScreenTest.h"

namespace {

// Keeps the action codes in the order they arrive and drops the sender, so a test can compare a
// whole run of presses with one list. The group does not own its delegate, so the test has to hold
// the recorder for as long as it expects reports.
class LocateRecorder : public ZYRGSLocateExpandedViewDelegate {
public:
    void gsLocateExpandedViewTriggerAction(ZYRGSLocateExpandedView&, unsigned action) override {
        actions.push_back(action);
    }
    std::vector<unsigned> actions;
};

// The locate group's behaviour over the home-point group's three-button layout.
class LocateOverThreeButtons : public ZYRGSLocateExpandedView {
public:
    // The class name decides which layout create() loads, so this type gets three buttons while
    // its action handling stays that of the locate group.
    std::string className() const override { return "ZYRHomePointExpandedView"; }
};

class GSLocateExpandedViewTest : public ui::testing::ScreenTest {
protected:
    // The model manager is shared by the whole process, so an element left open by an earlier test
    // would still count as shown here without the reset. The widget classes are registered before
    // any test creates a group from its layout.
    void SetUp() override {
        ScreenTest::SetUp();
        registerZYRWidgetClasses();
        ZYRFPVModelManager::resetAllFlag();
    }
    template <class T>
    std::shared_ptr<T> makeGroup(double y = 100) {
        auto group = ZYRView::create<T>();
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. A failed load gives null, which each caller checks first.
        EXPECT_TRUE(group) << ZYRView::lastLayoutError();
        if (!group) return nullptr;
        group->setFrame(ui::Rect(20, y, group->frame().size.width, group->frame().size.height));
        showView(group);
        return group;
    }
};

TEST_F(GSLocateExpandedViewTest, TheButtonsReportHomePointThenAircraftAsAGroundStationGroup) {
    auto group = makeGroup<ZYRGSLocateExpandedView>();
    ASSERT_TRUE(group);
    ASSERT_EQ(group->expandedButtons().size(), 2u);
    // The group is of type 1 without being told, unlike the home-point group in the last test,
    // which is set to 1 by hand.
    EXPECT_EQ(group->controllerType(), 1u);
    EXPECT_EQ(group->expandedElement(), kZYRExpandedElementGSLocate);
    EXPECT_EQ(group->cameraControlElement(), 0u) << "a ground-station group leaves the control bar alone";
    EXPECT_TRUE(group->isShow());
    EXPECT_EQ(group->layer()->cornerRadius(), group->triggerView()->frame().size.height / 2);
    EXPECT_TRUE(group->clipsToBounds());

    // Without a delegate the presses do nothing.
    for (unsigned i : {0u, 1u}) tap(*group->expandedButtons()[i]);

    auto recorder = std::make_shared<LocateRecorder>();
    group->setDelegate(recorder);
    tap(*group->triggerButton());
    settle();
    ASSERT_TRUE(group->isExpanded());
    EXPECT_EQ(ZYRFPVModelManager::sharedInstance()->expandedElementIsShown(), kZYRExpandedElementGSLocate);
    // The order 1, 0, 1 shows that a report follows the button's position and not the count of
    // presses, and that a repeated press is reported again.
    for (unsigned i : {1u, 0u, 1u}) tap(*group->expandedButtons()[i]);
    EXPECT_EQ(recorder->actions, (std::vector<unsigned>{kZYRGSLocateActionAircraft, kZYRGSLocateActionHomePoint,
                                                        kZYRGSLocateActionAircraft}));

    // The delegate is held weakly: once it is gone the group is silent again.
    recorder.reset();
    tap(*group->expandedButtons()[0]);
    EXPECT_FALSE(group->delegate());
}

TEST_F(GSLocateExpandedViewTest, AThirdButtonIsIgnored) {
    auto group = makeGroup<LocateOverThreeButtons>();
    ASSERT_TRUE(group);
    ASSERT_EQ(group->expandedButtons().size(), 3u);
    auto recorder = std::make_shared<LocateRecorder>();
    group->setDelegate(recorder);
    tap(*group->triggerButton());
    settle();
    // The third button is pressed before and between the others: presses 2, 0, 2, 1 must leave
    // just 0, 1.
    for (unsigned i : {2u, 0u, 2u, 1u}) tap(*group->expandedButtons()[i]);
    EXPECT_EQ(recorder->actions, (std::vector<unsigned>{0, 1}));
}

TEST_F(GSLocateExpandedViewTest, OpeningTheLocateGroupClosesTheGroundStationHomePointGroup) {
    // Both sit in the ground station's side column: one open at a time.
    auto home = ZYRView::create<ZYRHomePointExpandedView>();
    auto locate = ZYRView::create<ZYRGSLocateExpandedView>();
    ASSERT_TRUE(home && locate) << ZYRView::lastLayoutError();
    auto column = std::make_shared<ui::View>(ui::Rect(0, 0, 400, 300));
    home->setFrame(ui::Rect(20, 100, home->frame().size.width, home->frame().size.height));
    locate->setFrame(ui::Rect(20, 180, locate->frame().size.width, locate->frame().size.height));
    column->addSubview(home);
    column->addSubview(locate);
    showView(column);
    // Type 1 makes this a ground-station group, as the locate group already is. It is set before
    // the first tap, so the group opens as one.
    home->setControllerType(1);
    tap(*home->triggerButton());
    settle();
    ASSERT_TRUE(home->isExpanded());
    tap(*locate->triggerButton());
    settle();
    EXPECT_TRUE(locate->isExpanded());
    // Nothing here closes the home-point group directly; the tap on the other trigger has to do
    // it.
    EXPECT_FALSE(home->isExpanded());
    EXPECT_EQ(ZYRFPVModelManager::sharedInstance()->expandedElementIsShown(), kZYRExpandedElementGSLocate);
}

}  // namespace
