// The academy's simulator entry with the aircraft's telemetry coming in
// through the real decoder (a fake device behind the pack manager): no flight
// controller heard, the flight controller heard with its motors at rest, and
// its motors running; the flight screen reached through the hook the
// application installs (a recording one here, the flight screen lying above
// the app shell), the home screen's academy entry, and the countdown's end.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRViewController.h"
#include "community/academy/ZYRCollegeContentManager.h"
#include "community/academy/ZYRCollegeController.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/NotificationCenter.h"
#include "fnd/UserDefaults.h"
#include "fnd/testing/Testing.h"
#include "protocol/commands/ZYROFDMCommands.h"
#include "protocol/params/tests/ParamTestSupport.h"
#include "protocol/product/ZYRProductManager.h"
#include "records/ZYRFlightRecordReceiverBinary.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/AlertView.h"
#include "ui/Strings.h"
#include "ui/testing/ScreenTest.h"

namespace academy_screen_tests {

// What the academy asks of the flight screen, in order.
class RecordingFlightScreen : public ZYRCollegeFlightScreen {
public:
    std::shared_ptr<ui::ViewController> makeContainer(const std::string& storyboard) override {
        calls.push_back("make " + storyboard);
        container = std::make_shared<ZYRViewController>();
        return container;
    }
    void switchToType(ui::ViewController& c, unsigned type) override {
        calls.push_back(std::string(c.presentingViewController() ? "presented, " : "") + "switch " + std::to_string(type));
    }
    void setCompassType(ui::ViewController&, unsigned type) override {
        calls.push_back("compass " + std::to_string(type));
    }
    void setupSimulator(ui::ViewController&) override { calls.push_back("simulator"); }
    std::vector<std::string> calls;
    std::shared_ptr<ui::ViewController> container;
};

class AcademySimulatorEntry : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        UIDeviceZYRUIKit::resetCaches();
        // Nothing answers the list: the screen keeps its (empty) lists.
        fnd::UserDefaults::standard().setString(kZYRAcademyConfigURLKey, "http://127.0.0.1:1/");
        // The record writer opens its record there when the motors start.
        fnd::files::createDirectories(fnd::container::documentsPath());
        device_ = std::make_unique<paramtest::Device>();
        ZYRProductManager::sharedInstance()->changeToProduct(1);
        flight_ = std::make_shared<RecordingFlightScreen>();
        ZYRCollegeController::setFlightScreen(flight_);
    }
    void TearDown() override {
        if (auto alert = ui::AlertView::visibleAlert()) alert->dismiss();
        ZYRCollegeController::setFlightScreen(nullptr);
        root_.reset();
        device_.reset();
        ScreenTest::TearDown();
        UIDeviceZYRUIKit::resetCaches();
    }
    // The aircraft's telemetry as the ground radio forwards it, ten times.
    void telemetry(bool motorsUp) {
        ZYROsdStruct o;
        std::memset(&o, 0, sizeof o);
        o.setIsMotorUp(motorsUp);
        o.droneType = 3;
        o.versionC = 4;
        for (int i = 0; i < 10; ++i)
            device_->push(DeviceTypeGroundOFDM, ZYROFDMPushOsdPack::kCmdSet, ZYROFDMPushOsdPack::kCmdID,
                          fnd::Data(&o, sizeof o));
    }
    std::shared_ptr<ZYRCollegeController> open() {
        root_ = std::make_shared<ZYRViewController>();
        show(root_);
        auto college = ZYRViewController::create<ZYRCollegeController>();
        root_->present(college, false);
        layout();
        return college;
    }
    void enter(ZYRCollegeController& college) {
        auto scroller = college.contentScroller();
        scroller->setContentOffset({0, scroller->contentSize().height - scroller->bounds().height()});
        layout();
        tap(*college.simView());
    }
    static std::shared_ptr<ui::AlertView> alert() { return ui::AlertView::visibleAlert(); }

    std::unique_ptr<paramtest::Device> device_;
    std::shared_ptr<RecordingFlightScreen> flight_;
    std::shared_ptr<ZYRViewController> root_;
};

TEST_F(AcademySimulatorEntry, RefusedWithoutAFlightControllerAndWithRunningMotorsEnteredOtherwise) {
    auto college = open();
    auto writer = ZYRFlightRecordReceiverBinary::sharedInstance();

    // Nothing heard: the no-connection warning, nothing made.
    enter(*college);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message(), "\n" + ui::localizedString("simulator_NoConnectionNoEnter_content"));
    EXPECT_TRUE(flight_->calls.empty());
    alert()->dismiss();

    // The flight controller heard with its motors running: only the motor warning.
    telemetry(false);
    ASSERT_TRUE(fnd::testing::pumpMainUntil([] { return ZYRProductManager::isConnectedDevice("MC"); }, 10));
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] {
        telemetry(true);
        return writer->motorflag();
    }, 10));
    enter(*college);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), ui::localizedString("simulator_NotEnterWarning_title"));
    EXPECT_EQ(alert()->message(), "\n" + ui::localizedString("simulator_NotEnterWarning_content"));
    EXPECT_TRUE(flight_->calls.empty());
    EXPECT_FALSE(college->presentedViewController());
    alert()->dismiss();

    // Motors at rest again: the information, then the flight screen.
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] {
        telemetry(false);
        return !writer->motorflag();
    }, 10));
    enter(*college);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), ui::localizedString("simulator_EnterWarning_title"));
    EXPECT_EQ(alert()->message(), "\n\n" + ui::localizedString("simulator_EnterWarning_content"));
    EXPECT_EQ(alert()->numberOfButtons(), 1);
    EXPECT_EQ(college->presentedViewController(), flight_->container);
    // The live view once presented (at once, without animation), then the compass and the simulator.
    settle();
    EXPECT_EQ(flight_->calls, (std::vector<std::string>{"make Main_iPhone6", "presented, switch 0", "compass 1", "simulator"}));
    auto spinner = college->simView()->findFirst<ui::ActivityIndicatorView>();
    ASSERT_TRUE(spinner);
    EXPECT_EQ(spinner->style(), ui::ActivityIndicatorViewStyle::WhiteLarge);
    step(2.5);
    EXPECT_FALSE(college->simView()->findFirst<ui::ActivityIndicatorView>());
    alert()->dismiss();

    // The flight screen leaves and tells its end: the countdown, and the
    // academy lets the flight screen go on a later turn.
    std::weak_ptr<ui::ViewController> gone = flight_->container;
    flight_->container->dismiss(false);
    flight_->container.reset();
    fnd::NotificationCenter::defaultCenter().post(kSimulatorEndNotification);
    fnd::testing::pumpMain();
    EXPECT_FALSE(college->simulatorEndMask()->isHidden());
    fnd::testing::pumpMain();
    EXPECT_TRUE(gone.expired());
    step(3);
    EXPECT_TRUE(college->simulatorEndMask()->isHidden());
}

TEST_F(AcademySimulatorEntry, WithoutAFlightScreenTheEntryStaysOnTheAcademy) {
    ZYRCollegeController::setFlightScreen(nullptr);
    auto college = open();
    telemetry(false);
    ASSERT_TRUE(fnd::testing::pumpMainUntil([] { return ZYRProductManager::isConnectedDevice("MC"); }, 10));
    const std::string console = fnd::testing::consoleOutputOf([&] { enter(*college); });
    EXPECT_NE(console.find("\"Main_iPhone6\" cannot be made"), std::string::npos) << console;
    EXPECT_FALSE(college->presentedViewController());
}

}  // namespace academy_screen_tests
