// The circular extra menu on the manual clock: its states and when each
// change takes effect, the open and close notices, the touch ring and the
// hit rules, the host's handlers and images, and the geometry of its arcs
// (as numbers and as pixels: closed, only the handle shows).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRViewController.h"
#include "analytics/Analytics.h"
#include "flight/ZYRExtraMenuBarView.h"
#include "flight/ZYRFlightClasses.h"
#include "fnd/NotificationCenter.h"
#include "ui/Image.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

namespace {

constexpr double kPi = std::numbers::pi;
double rad(double degree) { return degree * kPi / 180; }
// Reads the rotation of a bare layer such as a mask. A layer without the value gives NAN, which
// fails every EXPECT_NEAR, so a missing rotation cannot pass for zero.
double turnOf(const ui::Layer& layer) {
    auto v = layer.valueForKeyPath("transform.rotation.z");
    return v ? std::get<double>(*v) : NAN;
}
// The menu's frame in the host: its left middle point, the arcs' centre, at (200, 185).
const ui::Rect kMenuFrame{200, 70, 115, 230};
// A known background colour, against which the pixel test decides whether the menu has drawn
// anything at a point.
const ui::Color kHostColor = ui::Color::rgb(40, 90, 60);

// Shows one menu over a plain host view and counts its open and close notices. The helpers act
// through real taps where they can, so hit testing is exercised as well, while steps of the manual
// clock separate what happens at the tap from what happens at the end of an animation.
class ExtraMenu : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The flight classes are registered before the menu is created, because creating it loads
        // a layout that refers to them.
        ZYRRegisterFlightClasses();
        host = std::make_shared<ZYRViewController>();
        show(host);
        host->view()->setBackgroundColor(kHostColor);
        menu = ZYRView::create<ZYRExtraMenuBarView>();
        ASSERT_TRUE(menu) << ZYRView::lastLayoutError();
        menu->setFrame(kMenuFrame);
        host->view()->addSubview(menu);
        layout();
        auto& center = fnd::NotificationCenter::defaultCenter();
        // The observation object keeps the registration alive, and its handler captures this
        // fixture, so TearDown drops both observations before anything else goes.
        openObservation = center.addObserver(kZYRExtraBarOpenNotificationName,
                                             [this](const fnd::Notification&) { ++opened; });
        closeObservation = center.addObserver(kZYRExtraBarCloseNotificationName,
                                              [this](const fnd::Notification&) { ++closed; });
    }
    void TearDown() override {
        openObservation.reset();
        closeObservation.reset();
        menu.reset();
        host.reset();
        ScreenTest::TearDown();
    }

    int state() const { return menu->circleStatus(); }
    // Taps a view at its centre as the pilot sees it (the touch goes through the menu's hit rules).
    void tapOn(const ui::View& v) { tap(centerOf(v)); }
    void tapHandle() { tapOn(*menu->handleButton()); }
    // Far from the ring, over the host; the touch acts as it lands, so no time passes.
    void tapOutside() {
        touchDown({560, 300});
        touchUp({560, 300});
        layout();
    }
    // Just short of and just past an animation's 0.3 s.
    void almost() { step(0.29); }
    // Together with the step before it the clock moves 0.29 + 0.02 = 0.31 seconds, just over the
    // animation's 0.3.
    void past() { step(0.02); }
    // Opens by a tap and one step past the turn. A failed ASSERT here leaves the helper but not
    // the test, so the caller's later checks fail as well. Animations longer than the turn may
    // still be running, which is why the geometry checks settle first.
    void open() {
        tapHandle();
        step(0.31);
        ASSERT_EQ(state(), kZYRExtraMenuOpen);
    }
    void toGimbal() {
        open();
        tapOn(*menu->gimbalButton());
        step(0.31);
        ASSERT_EQ(state(), kZYRExtraMenuGimbal);
    }
    void toHome() {
        open();
        tapOn(*menu->homePointButton());
        step(0.31);
        ASSERT_EQ(state(), kZYRExtraMenuHome);
    }
    // A window point at `degree` clockwise from up around the arcs' centre, `radius` away.
    static ui::Point onArc(double degree, double radius = 95) {
        // The centre is the menu's left middle point, (200, 185). As y grows downwards the cosine
        // is subtracted: 0 degrees with the default radius gives (200, 90), and 90 degrees gives
        // (295, 185).
        const double cx = kMenuFrame.x(), cy = kMenuFrame.y() + kMenuFrame.height() / 2;
        return {cx + radius * std::sin(rad(degree)), cy - radius * std::cos(rad(degree))};
    }
    // Compares positions to a thousandth of a point, which absorbs the rounding of the
    // trigonometry but not a wrong slot, since neighbouring slots are 26 degrees apart.
    static void expectNear(ui::Point a, ui::Point b, const char* what) {
        EXPECT_NEAR(a.x, b.x, 1e-3) << what;
        EXPECT_NEAR(a.y, b.y, 1e-3) << what;
    }
    // Gives the name of the normal image, or an empty string when there is none, so a missing
    // image fails the comparison without a null dereference.
    std::string imageOf(const std::shared_ptr<ZYRButton>& b) {
        auto image = b->imageForState(ui::ControlStateNormal);
        return image ? image->name() : "";
    }

    std::shared_ptr<ZYRViewController> host;
    std::shared_ptr<ZYRExtraMenuBarView> menu;
    fnd::Observation openObservation, closeObservation;
    int opened = 0, closed = 0;
};

TEST_F(ExtraMenu, StartsClosedAsAPanelOfTheGimbalSideElement) {
    EXPECT_EQ(menu->loadedLayoutName(), "ZYRExtraMenuBarView");
    EXPECT_EQ(state(), kZYRExtraMenuClosed);
    EXPECT_EQ(menu->preCircleStatus(), kZYRExtraMenuClosed);
    EXPECT_EQ(menu->expandedElement(), kZYRExpandedElementGimbal);
    EXPECT_FLOAT_EQ(menu->raidus(), 95.0f);
    EXPECT_FLOAT_EQ(menu->mainCircleRotateDegree(), 117.0f);
    EXPECT_FALSE(menu->translatesAutoresizingMaskIntoConstraints());
    // The order of this array matters: the resting angle of a main button follows from its index,
    // with go home first and take-off last.
    ASSERT_EQ(menu->mainCircleButtons().size(), 4u);
    EXPECT_EQ(menu->mainCircleButtons()[0], menu->goHomeButton());
    EXPECT_EQ(menu->mainCircleButtons()[3], menu->takeOffAndLandButton());
    ASSERT_EQ(menu->gimbalCircleButtons().size(), 4u);
    ASSERT_EQ(menu->homeCircleButtons().size(), 3u);
    EXPECT_EQ(menu->handleButton()->bounds().size, ui::Size(40, 40));
    EXPECT_EQ(imageOf(menu->handleButton()), "circlemenu_btn_up");
    // Go home starts selected and landing unselected, and the two images checked below go with
    // those starting values.
    EXPECT_TRUE(menu->selectedGoHome());
    EXPECT_FALSE(menu->selectedLanding());
    EXPECT_EQ(imageOf(menu->goHomeButton()), "gohome_control_button");
    EXPECT_EQ(imageOf(menu->takeOffAndLandButton()), "circlemenu_icon_takeoff");
    EXPECT_EQ(menu->gimbalSelectedIndex(), 0);
    EXPECT_EQ(menu->homeControlSelectedIndex(), 0);
    for (const auto& image : menu->gimbalControlImages()) EXPECT_TRUE(image);
    for (const auto& image : menu->homeControlImages()) EXPECT_TRUE(image);
}

TEST_F(ExtraMenu, TheGeometryOfTheArcsTheMasksAndTheHandle) {
    // In a circle's own coordinates its centre is at (W, H / 2) = (115, 115). W is thus also the x
    // of the centre, which lies on the menu's left edge, so half of the circle falls outside the
    // menu.
    const double W = 115, H = 230, r = 95;
    // Main buttons at rest, in their circle's coordinates (the menu's numbers).
    for (int i = 0; i < 4; ++i) {
        const auto& b = *menu->mainCircleButtons()[static_cast<std::size_t>(i)];
        // Resting angles are 26, 52, 78 and 104 degrees, measured anticlockwise from up, hence the
        // minus before the sine. The first button rests at about (73.4, 29.6), left of the centre.
        const double a = rad(26 + 26 * i);
        expectNear(b.center(), {W - r * std::sin(a), H / 2 - r * std::cos(a)}, "main rest");
        EXPECT_FLOAT_EQ(menu->offDegreeOfButton(b, 0), static_cast<float>(26 + 26 * i));
    }
    // A button that is not one of the four main ones has no offset, so the method returns 0.
    EXPECT_FLOAT_EQ(menu->offDegreeOfButton(*menu->gimbalFollowButton(), 0), 0.0f);
    // A choice button keeps its centre; a main one goes to its angle.
    expectNear(menu->positionOfButton(*menu->gimbalFPVButton(), 40), menu->gimbalFPVButton()->center(), "choice");
    // Here the angle runs clockwise from up: 90 degrees is level with the centre and one radius to
    // its right, at (210, 115).
    expectNear(menu->positionOfButton(*menu->goHomeButton(), 90), {W + r, H / 2}, "main at 90");
    // Choice buttons, turned against their circle's turn.
    const struct {
        std::vector<std::shared_ptr<ZYRButton>> buttons;
        std::shared_ptr<ZYRView> circle;
        double turn;
    } arcs[] = {{menu->gimbalCircleButtons(), menu->gimbalCircleView(), 52},
                {menu->homeCircleButtons(), menu->homeCircleView(), 78}};
    // A choice sits at 13 + 26 x i degrees in its circle, and the circle's turn carries it to its
    // place on screen. The first gimbal choice appears at 13 + 52 = 65 degrees, the first home
    // choice at 13 + 78 = 91. Each button is turned back by the same amount, so it stays upright.
    for (const auto& arc : arcs) {
        EXPECT_NEAR(rotation(*arc.circle), rad(arc.turn), 1e-5);
        for (std::size_t i = 0; i < arc.buttons.size(); ++i) {
            const double a = rad(13 + 26 * static_cast<double>(i));
            expectNear(arc.buttons[i]->center(), {W + r * std::sin(a), H / 2 - r * std::cos(a)}, "choice");
            EXPECT_NEAR(rotation(*arc.buttons[i]), rad(-arc.turn), 1e-5);
        }
    }
    // The masks: half planes through the circle's centre.
    auto main = menu->mainCircleMaskLayer();
    ASSERT_TRUE(main);
    EXPECT_EQ(menu->mainCircleView()->layer()->mask(), main);
    // Anchored at the middle of its left edge and placed on the circle's centre, the unturned mask
    // covers the half to the right. Its turn of -117 degrees is the circle's opening turn
    // reversed.
    EXPECT_EQ(main->anchorPoint(), ui::Point(0, 0.5));
    EXPECT_EQ(main->bounds().size, ui::Size(115, 230));
    expectNear(main->position(), {115, 115}, "main mask");
    EXPECT_NEAR(turnOf(*main), rad(-117), 1e-5);
    // These two hang from the middle of their right edge instead, so unturned they cover the half
    // to the left of the centre.
    for (const auto& mask : {menu->gimbalCircleMaskLayer(), menu->homeCircleMaskLayer()}) {
        ASSERT_TRUE(mask);
        EXPECT_EQ(mask->anchorPoint(), ui::Point(1, 0.5));
        expectNear(mask->position(), {115, 115}, "arc mask");
    }
    EXPECT_EQ(menu->gimbalCircleView()->layer()->mask(), menu->gimbalCircleMaskLayer());
    // The closed handle: in the background, turned right, just right of the circle's top.
    EXPECT_EQ(menu->handleButton()->superviewPtr(), menu->mainCircleBackgroundImageView().get());
    // The y of 20 is the centre's 115 less the radius of 95, which puts the handle level with the
    // top of the buttons' arc.
    expectNear(menu->handleButton()->center(), {115 + 8, 20}, "handle");
    EXPECT_NEAR(rotation(*menu->handleButton()), rad(90), 1e-5);

    // Open: the four buttons on the arc right of the menu's left edge, upright, the handle next.
    open();
    // The state changes after 0.3 seconds, but positions are compared once nothing is moving any
    // more.
    settle();
    // The slots are the opening turn less the resting offsets: 117 - 26 = 91, 117 - 52 = 65, 117 -
    // 78 = 39 and 117 - 104 = 13.
    const double slots[] = {91, 65, 39, 13};  // go home, home point, gimbal, take-off
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& b = *menu->mainCircleButtons()[i];
        expectNear(centerOf(b), onArc(slots[i]), "open slot");
        // In the button's own coordinates this point is level with its centre. The two share a
        // window height when the button has turned back against its circle; left at the circle's
        // 117 degrees they would not.
        EXPECT_NEAR(b.convertPointTo({40, 20}, nullptr).y, centerOf(b).y, 1e-6) << "upright";
    }
    expectNear(centerOf(*menu->handleButton()), onArc(117), "open handle");
    // The gimbal arc: its choices below the gimbal button, home point at the bottom, go home masked away.
    menu->switchToGimbalModeWithAnimated(true);
    settle();
    for (std::size_t i = 0; i < 4; ++i)
        expectNear(centerOf(*menu->gimbalCircleButtons()[i]), onArc(65 + 26 * static_cast<double>(i)), "gimbal slot");
    // Four choices of 26 degrees need 104 degrees of room, so the buttons beyond the gimbal one
    // move on by that much: home point from 65 to 169, go home from 91 to 195.
    expectNear(centerOf(*menu->homePointButton()), onArc(169), "home point moved");
    expectNear(centerOf(*menu->goHomeButton()), onArc(195), "go home moved");
    EXPECT_NEAR(turnOf(*menu->gimbalCircleMaskLayer()), rad(104), 1e-5);
    // Back, then the home arc.
    menu->switchToNormalModeWithAnimated(true);
    settle();
    expectNear(centerOf(*menu->homePointButton()), onArc(65), "home point back");
    expectNear(centerOf(*menu->goHomeButton()), onArc(91), "go home back");
    menu->switchToHomeModeWithAnimated(true);
    settle();
    for (std::size_t i = 0; i < 3; ++i)
        expectNear(centerOf(*menu->homeCircleButtons()[i]), onArc(91 + 26 * static_cast<double>(i)), "home slot");
    // The home arc has three choices and needs 3 x 26 = 78 degrees, so go home moves from 91 to
    // 169. Home point comes before the arc and keeps its slot.
    expectNear(centerOf(*menu->goHomeButton()), onArc(169), "go home moved");
    expectNear(centerOf(*menu->homePointButton()), onArc(65), "home point stays");
}

TEST_F(ExtraMenu, TheHandleOpensAtTheEndOfTheTurnAndClosesWithTheNoticeAtOnce) {
    analytics::RecordingSink sink;
    tapHandle();
    // The tap starts the turn but leaves the state alone; state and open notice change together
    // when the turn ends.
    EXPECT_EQ(state(), kZYRExtraMenuClosed);
    almost();
    EXPECT_EQ(state(), kZYRExtraMenuClosed);
    EXPECT_EQ(opened, 0);
    past();
    EXPECT_EQ(state(), kZYRExtraMenuOpen);
    EXPECT_EQ(menu->preCircleStatus(), kZYRExtraMenuClosed);
    EXPECT_EQ(opened, 1);

    tapHandle();
    // Opening and closing differ here. The close notice goes out at the tap, while the state still
    // says open until the turn is over, so a host that reads the state on this notice sees the
    // open one.
    EXPECT_EQ(closed, 1) << "posted as the close begins";
    almost();
    EXPECT_EQ(state(), kZYRExtraMenuOpen);
    past();
    EXPECT_EQ(state(), kZYRExtraMenuClosed);
    EXPECT_EQ(menu->preCircleStatus(), kZYRExtraMenuOpen);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(closed, 1);
    ASSERT_EQ(sink.events().size(), 2u);
    EXPECT_EQ(sink.events()[0].name, "FPV_ZYRExtraMenuBarView_clickHandler");
}

// Each row: from a state, a tap, the state at once, and the state and the one before when it has settled.
TEST_F(ExtraMenu, TheArcsSwitchAtOnceAndReturnAtTheEndOfTheirAnimation) {
    // Names the tapped button in the table. The rows cover entering an arc, leaving it by its own
    // button, and crossing to the other arc.
    enum Tap { Gimbal, HomePoint };
    const struct {
        int from;
        Tap tap;
        int atOnce, end, pre;
        const char* event;
    } rows[] = {
        {kZYRExtraMenuOpen, Gimbal, kZYRExtraMenuGimbal, kZYRExtraMenuGimbal, kZYRExtraMenuOpen,
         "FPV_ZYRExtraMenuBarView_clickGimbalButton"},
        {kZYRExtraMenuOpen, HomePoint, kZYRExtraMenuHome, kZYRExtraMenuHome, kZYRExtraMenuOpen,
         "FPV_ZYRExtraMenuBarView_clickHomePointButton"},
        {kZYRExtraMenuGimbal, Gimbal, kZYRExtraMenuGimbal, kZYRExtraMenuOpen, kZYRExtraMenuGimbal, nullptr},
        {kZYRExtraMenuHome, HomePoint, kZYRExtraMenuHome, kZYRExtraMenuOpen, kZYRExtraMenuHome, nullptr},
        // Through the open state to the other arc.
        {kZYRExtraMenuGimbal, HomePoint, kZYRExtraMenuGimbal, kZYRExtraMenuHome, kZYRExtraMenuOpen, nullptr},
        {kZYRExtraMenuHome, Gimbal, kZYRExtraMenuHome, kZYRExtraMenuGimbal, kZYRExtraMenuOpen, nullptr},
    };
    // Each row builds its starting state without animation, closing first, so nothing carries over
    // from the row before and no clock time is needed.
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "from " << row.from << " tap " << (row.tap == Gimbal ? "gimbal" : "home"));
        menu->switchToCloseModeWithAnimated(false);
        menu->openMenuCircleWithAnimation(false);
        if (row.from == kZYRExtraMenuGimbal) menu->switchToGimbalModeWithAnimated(false);
        if (row.from == kZYRExtraMenuHome) menu->switchToHomeModeWithAnimated(false);
        layout();
        // Created after the set-up calls, so the one event expected at the end can come just from
        // the tap.
        analytics::RecordingSink sink;
        tapOn(row.tap == Gimbal ? *menu->gimbalButton() : *menu->homePointButton());
        EXPECT_EQ(state(), row.atOnce);
        // Where the two states are equal the switch already took effect at the tap. The other rows
        // need the return animation to end first, checked at 0.29 and again at 0.31 seconds.
        if (row.atOnce != row.end) {
            almost();
            EXPECT_EQ(state(), row.from) << "the return takes effect at its end";
            past();
            EXPECT_EQ(state(), row.end) << "back in the open state, or at once on to the other arc";
        }
        settle();
        EXPECT_EQ(state(), row.end);
        // When crossing between arcs the state before is the open one, not the first arc: the menu
        // passes through open, however briefly, on its way.
        EXPECT_EQ(menu->preCircleStatus(), row.pre);
        // Crossing to the other arc makes two state changes but still reports one event, because
        // the event belongs to the tap.
        ASSERT_EQ(sink.events().size(), 1u);
        if (row.event) {
            EXPECT_EQ(sink.events()[0].name, row.event);
        }
    }
    // The rows also call switchToCloseModeWithAnimated(false) from an arc, and the count is still
    // 0: that method posts no close notice when not animated, unlike closeMenuCircleWithAnimation.
    EXPECT_EQ(closed, 0);
}

TEST_F(ExtraMenu, TheHandleIsIgnoredWhileAnArcIsOpen) {
    for (int arc : {kZYRExtraMenuGimbal, kZYRExtraMenuHome}) {
        menu->switchToCloseModeWithAnimated(false);
        menu->openMenuCircleWithAnimation(false);
        if (arc == kZYRExtraMenuGimbal) menu->switchToGimbalModeWithAnimated(false);
        else menu->switchToHomeModeWithAnimated(false);
        analytics::RecordingSink sink;
        // The handle has turned away with the background: its action is called directly.
        menu->clickHandler(*menu->handleButton());
        // No animation was started, so the call had no delayed effect; settling afterwards
        // confirms that the arc stays open. The analytics event is recorded all the same.
        EXPECT_EQ(ui::Animator::runningCount(), 0u);
        settle();
        EXPECT_EQ(state(), arc);
        ASSERT_EQ(sink.events().size(), 1u);
        EXPECT_EQ(sink.events()[0].name, "FPV_ZYRExtraMenuBarView_clickHandler");
    }
    EXPECT_EQ(closed, 0);
}

TEST_F(ExtraMenu, ATouchOutsideTheRingClosesFromEveryOpenState) {
    const struct {
        int from;
        double closeNoticeAfter;  // seconds after the touch
    } rows[] = {{kZYRExtraMenuOpen, 0}, {kZYRExtraMenuGimbal, 0.3}, {kZYRExtraMenuHome, 0.3}};
    // From the open state the close begins with the touch. From an arc the menu first returns to
    // open, which takes 0.3 seconds, and the close with its notice starts when that return ends.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.from);
        menu->switchToCloseModeWithAnimated(false);
        menu->openMenuCircleWithAnimation(false);
        if (row.from == kZYRExtraMenuGimbal) menu->switchToGimbalModeWithAnimated(false);
        if (row.from == kZYRExtraMenuHome) menu->switchToHomeModeWithAnimated(false);
        layout();
        // Cleared after the set-up, so the count covers this row's touch alone.
        closed = 0;
        tapOutside();
        if (row.closeNoticeAfter > 0) {
            EXPECT_EQ(closed, 0);
            almost();
            EXPECT_EQ(state(), row.from);
            past();
            EXPECT_EQ(state(), kZYRExtraMenuOpen);
            // At the end of the return the arc is the state before; once the close has finished,
            // open takes its place there. A host can therefore tell the two stages apart.
            EXPECT_EQ(menu->preCircleStatus(), row.from);
        }
        EXPECT_EQ(closed, 1);
        settle();
        EXPECT_EQ(state(), kZYRExtraMenuClosed);
        EXPECT_EQ(menu->preCircleStatus(), kZYRExtraMenuOpen);
        EXPECT_EQ(closed, 1);
    }
    // Closed, a touch outside only records the closed state as the one before.
    menu->openMenuCircleWithAnimation(false);
    menu->switchToCloseModeWithAnimated(false);
    ASSERT_EQ(menu->preCircleStatus(), kZYRExtraMenuOpen);
    tapOutside();
    EXPECT_EQ(menu->preCircleStatus(), kZYRExtraMenuClosed);
    EXPECT_EQ(state(), kZYRExtraMenuClosed);
    EXPECT_EQ(ui::Animator::runningCount(), 0u);
}

TEST_F(ExtraMenu, AnInterruptedReturnLeavesTheMenuOpenWithoutTheCloseNotice) {
    toGimbal();
    tapOutside();
    step(0.1);
    // Removing the mask's animation ends the return unfinished. The state still becomes open, but
    // the close that was to follow is given up, hence no notice.
    menu->gimbalCircleMaskLayer()->removeAllAnimations();
    settle();
    EXPECT_EQ(state(), kZYRExtraMenuOpen);
    EXPECT_EQ(menu->preCircleStatus(), kZYRExtraMenuGimbal);
    EXPECT_EQ(closed, 0);
}

TEST_F(ExtraMenu, AnEndStateSetAtOnceWinsOverTheAnimationsStillRunning) {
    toGimbal();
    // A return under way, then the host closes at once.
    menu->closeMenuCircleWithAnimation(true);
    step(0.1);
    // The immediate close arrives a third of the way into the return. It must set the final state
    // itself and also stop the return's completion from acting later.
    menu->closeMenuCircleWithAnimation(false);
    EXPECT_EQ(state(), kZYRExtraMenuClosed);
    settle();
    EXPECT_EQ(state(), kZYRExtraMenuClosed) << "the interrupted return changes nothing later";
    // The single notice comes from the second call. The first had not got past its return, so it
    // had posted none.
    EXPECT_EQ(closed, 1);
    // The moved buttons are shown where they are: at rest.
    for (const auto& b : {menu->homePointButton(), menu->goHomeButton()}) {
        // A left-over path animation would draw the button somewhere other than its stored centre,
        // so the key must be gone and the presentation position must equal the centre.
        EXPECT_EQ(b->layer()->animationForKey("curveAnimation"), nullptr);
        EXPECT_EQ(b->layer()->presentation().position, b->center());
        // A negative offset is the resting place: home point has offset 52 and rests at -52
        // degrees, the mirror of a position right of the centre.
        expectNear(b->center(), menu->positionOfButton(*b, -menu->offDegreeOfButton(*b, 0)), "at rest");
    }
    EXPECT_NEAR(rotation(*menu->mainCircleBackgroundImageView()), 0, 1e-6);
    EXPECT_NEAR(rotation(*menu->mainCircleView()), 0, 1e-6);
}

TEST_F(ExtraMenu, WithoutAnimationEveryOperationEndsAtOnceAndCompletes) {
    std::vector<bool> completions;
    // Collects the finished flag of each completion, so the final comparison checks their number
    // as well as their values.
    auto record = [&](bool finished) { completions.push_back(finished); };
    menu->openMenuCircleWithAnimation(false);
    EXPECT_EQ(state(), kZYRExtraMenuOpen);
    EXPECT_EQ(opened, 1);
    EXPECT_NEAR(rotation(*menu->mainCircleView()), rad(117), 1e-5);
    menu->switchToGimbalModeWithAnimated(false, record);
    EXPECT_EQ(state(), kZYRExtraMenuGimbal);
    auto hp = menu->homePointButton();
    // Resting at -52 degrees and moved on by the gimbal arc's 104, home point stands at 52 in its
    // circle; with the circle's turn of 117 that is 169 on screen.
    expectNear(hp->center(), menu->positionOfButton(*hp, 104 - 52), "moved");
    menu->switchToNormalModeWithAnimated(false, record);
    EXPECT_EQ(state(), kZYRExtraMenuOpen);
    expectNear(hp->center(), menu->positionOfButton(*hp, -52), "rest");
    // From the open state the return does nothing and does not complete.
    menu->switchToNormalModeWithAnimated(false, record);
    menu->switchToNormalModeWithAnimated(true, record);
    menu->switchToCloseModeWithAnimated(false, record);
    EXPECT_EQ(state(), kZYRExtraMenuClosed);
    // Three entries for five calls with a completion: the gimbal switch, the return and the close.
    // The two returns asked for in the open state add nothing, so a caller must not wait for a
    // completion from them.
    EXPECT_EQ(completions, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(ui::Animator::runningCount(), 0u);
}

TEST_F(ExtraMenu, TheRingCountsItsEdgesInsideAndAQuestionClosesNothing) {
    menu->openMenuCircleWithAnimation(false);
    const double H = 230;
    // Both edges exactly, on the axes through the left middle point.
    for (double d : {115.0, 75.0}) {
        // Points are in the menu's coordinates, measured from its left middle point (0, 115). The
        // ring runs from 75 to 115, which is 20 either side of the buttons' radius of 95. At 115
        // the points lie on the border of the menu's bounds and must still count as inside.
        EXPECT_TRUE(menu->pointInside({d, H / 2}, nullptr)) << d;
        EXPECT_TRUE(menu->pointInside({0, H / 2 - d}, nullptr)) << d;
        EXPECT_TRUE(menu->pointInside({0, H / 2 + d}, nullptr)) << d;
    }
    const struct {
        double distance;
        bool inside;
    } rows[] = {{114.9, true}, {75.1, true}, {95, true}, {115.1, false}, {74.9, false}, {10, false}};
    for (const auto& row : rows) {
        // The three directions stay in the right half, where the menu's view lies, so the distance
        // alone decides the answer.
        for (double degree : {0.0, 60.0, 135.0}) {
            const ui::Point p{row.distance * std::sin(rad(degree)), H / 2 - row.distance * std::cos(rad(degree))};
            EXPECT_EQ(menu->pointInside(p, nullptr), row.inside) << row.distance << " at " << degree;
        }
    }
    // Several of these points lie outside the ring, yet asking about them changed nothing. Closing
    // belongs to a touch, so code that merely queries the view must not trigger it.
    EXPECT_EQ(state(), kZYRExtraMenuOpen);
    EXPECT_EQ(closed, 0);
}

TEST_F(ExtraMenu, TouchesReachTheVisibleButtonsOfEachState) {
    // Closed: the handle answers; open: the main buttons over their background.
    EXPECT_EQ(window().hitTest(centerOf(*menu->handleButton()), nullptr), menu->handleButton());
    open();
    settle();
    for (const auto& b : menu->mainCircleButtons()) EXPECT_EQ(window().hitTest(centerOf(*b), nullptr), b);
    // Between two buttons: the menu's own view, not the background.
    auto between = window().hitTest(onArc(26), nullptr);
    // 26 degrees is halfway between the slots at 13 and 39. The background image must not take
    // this touch, although it lies beneath the buttons.
    EXPECT_NE(between, menu->mainCircleBackgroundImageView());
    // The gimbal arc's choices over the main circle's background.
    menu->switchToGimbalModeWithAnimated(false);
    // No settling is needed, because without animation the buttons are at their final places when
    // the call returns.
    for (const auto& b : menu->gimbalCircleButtons()) EXPECT_EQ(window().hitTest(centerOf(*b), nullptr), b);
    menu->switchToNormalModeWithAnimated(false);
    menu->switchToHomeModeWithAnimated(false);
    for (const auto& b : menu->homeCircleButtons()) EXPECT_EQ(window().hitTest(centerOf(*b), nullptr), b);
    // The gimbal arc's buttons answer only while it is open.
    EXPECT_NE(window().hitTest(centerOf(*menu->gimbalCircleButtons()[3]), nullptr), menu->gimbalCircleButtons()[3]);
}

TEST_F(ExtraMenu, HiddenButtonsBeyondTheMenusEdgeTakeNoTouch) {
    int goHome = 0, landing = 0;
    menu->setClickGoHomeHandler([&] { ++goHome; });
    menu->setClickLandingHandler([&] { ++landing; });
    // Closed, the main buttons wait left of the menu's edge, inside the ring.
    for (const auto& b : menu->mainCircleButtons()) {
        // Guards the test's own premise: a button right of the edge would take the touch for a
        // good reason, and the next check would say nothing about clipping.
        ASSERT_LT(centerOf(*b).x, kMenuFrame.x());
        EXPECT_EQ(window().hitTest(centerOf(*b), nullptr), host->view()) << "the touch goes to what is beneath";
        tapOn(*b);
    }
    // On the gimbal arc go home has moved on past the bottom, masked and clipped.
    menu->openMenuCircleWithAnimation(false);
    menu->switchToGimbalModeWithAnimated(false);
    // Moved on to 195 degrees, go home has its centre at about 200 - 24.6 = 175.4, left of the
    // menu's edge at 200.
    ASSERT_LT(centerOf(*menu->goHomeButton()).x, kMenuFrame.x());
    tapOn(*menu->goHomeButton());
    EXPECT_EQ(goHome, 0);
    EXPECT_EQ(landing, 0);
    EXPECT_EQ(state(), kZYRExtraMenuGimbal) << "inside the ring: nothing closes";
}

TEST_F(ExtraMenu, TheButtonsReportToTheHostsHandlers) {
    analytics::RecordingSink sink;
    open();
    // No handler: only the analytics event.
    tapOn(*menu->goHomeButton());
    tapOn(*menu->takeOffAndLandButton());
    // The handle's tap from opening is the first event, so the two buttons come second and third.
    ASSERT_EQ(sink.events().size(), 3u);
    EXPECT_EQ(sink.events()[1].name, "FPV_ZYRExtraMenuBarView_clickGoHomeButton");
    EXPECT_EQ(sink.events()[2].name, "FPV_ZYRExtraMenuBarView_clickTakeOffButton");
    EXPECT_EQ(state(), kZYRExtraMenuOpen);
    EXPECT_EQ(ui::Animator::runningCount(), 0u);

    int goHome = 0, landing = 0;
    std::vector<int> gimbal, home;
    menu->setClickGoHomeHandler([&] { ++goHome; });
    menu->setClickLandingHandler([&] { ++landing; });
    menu->setChangeGimbalControlHandler([&](int i) { gimbal.push_back(i); });
    menu->setChangeHomeControlHandler([&](int i) { home.push_back(i); });
    tapOn(*menu->goHomeButton());
    tapOn(*menu->takeOffAndLandButton());
    EXPECT_EQ(goHome, 1);
    EXPECT_EQ(landing, 1);

    tapOn(*menu->gimbalButton());
    settle();
    // Each tap reports the button's index within its arc. A choice does not close the arc, or the
    // later taps in this loop would miss their buttons.
    for (const auto& b : menu->gimbalCircleButtons()) tapOn(*b);
    EXPECT_EQ(gimbal, (std::vector<int>{0, 1, 2, 3}));
    // Tapped from the gimbal arc, this crosses over through the open state, so both animations
    // must end before the home choices can be touched.
    tapOn(*menu->homePointButton());
    settle();
    ASSERT_EQ(state(), kZYRExtraMenuHome);
    for (const auto& b : menu->homeCircleButtons()) tapOn(*b);
    EXPECT_EQ(home, (std::vector<int>{0, 1, 2}));
    // A button of another arc reports nothing.
    menu->changeGimbalButton(*menu->homeFollowButton());
    // Each handler accepts the buttons of its own arc; for others it makes no report, so a host
    // never receives an index that does not belong to its list.
    menu->changeHomeControl(*menu->gimbalResetButton());
    EXPECT_EQ(gimbal.size(), 4u);
    EXPECT_EQ(home.size(), 3u);
}

TEST_F(ExtraMenu, TheHostChoosesTheImagesAndTheIndexesAreClamped) {
    // The index asked for and the one stored are listed apart to show the clamping: with four
    // gimbal images -5 becomes 0 and 99 becomes 3, and with three home images 3 becomes 2.
    const struct {
        int index, stored;
        const char* image;
    } gimbalRows[] = {{2, 2, "gimbal_control_button_notfollow"}, {-5, 0, "gimbal_control_button_follow"},
                      {99, 3, "gimbal_control_button_reset"}, {3, 3, "gimbal_control_button_reset"}};
    for (const auto& row : gimbalRows) {
        menu->setGimbalSelectedIndex(row.index, true);
        EXPECT_EQ(menu->gimbalSelectedIndex(), row.stored) << row.index;
        EXPECT_EQ(imageOf(menu->gimbalButton()), row.image) << row.index;
    }
    const struct {
        int index, stored;
        const char* image;
    } homeRows[] = {{1, 1, "home_control_button_mobile"}, {-1, 0, "home_control_button_aircraft"},
                    {3, 2, "home_control_button_follow"}};
    for (const auto& row : homeRows) {
        menu->setHomeControlSelectedIndex(row.index, false);
        EXPECT_EQ(menu->homeControlSelectedIndex(), row.stored) << row.index;
        EXPECT_EQ(imageOf(menu->homePointButton()), row.image) << row.index;
    }
    // The plain setters only store.
    menu->setGimbalSelectedIndex(7);
    // The one-argument setter does not clamp and leaves the image alone: 7 is stored while the
    // button keeps the image of the last row above.
    EXPECT_EQ(menu->gimbalSelectedIndex(), 7);
    EXPECT_EQ(imageOf(menu->gimbalButton()), "gimbal_control_button_reset");
    // Without images nothing changes.
    menu->setGimbalControlImages({});
    menu->setHomeControlImages({});
    menu->setGimbalSelectedIndex(1, true);
    menu->setHomeControlSelectedIndex(0, true);
    // Both indexes keep their earlier values, 7 and 2: with no images to choose from, the call
    // returns before storing, so index and image cannot drift apart.
    EXPECT_EQ(menu->gimbalSelectedIndex(), 7);
    EXPECT_EQ(menu->homeControlSelectedIndex(), 2);
    EXPECT_EQ(imageOf(menu->homePointButton()), "home_control_button_follow");

    menu->setSelectedGoHome(false);
    // Unselected, go home shows its cancel image, so the flag means that the button offers going
    // home, not that the aircraft is on its way.
    EXPECT_EQ(imageOf(menu->goHomeButton()), "gohome_control_cancel_button");
    EXPECT_FALSE(menu->selectedGoHome());
    menu->setSelectedGoHome(true);
    EXPECT_EQ(imageOf(menu->goHomeButton()), "gohome_control_button");
    menu->setSelectedLanding(true);
    EXPECT_EQ(imageOf(menu->takeOffAndLandButton()), "circlemenu_icon_landing");
    EXPECT_TRUE(menu->selectedLanding());
    menu->setSelectedLanding(false);
    EXPECT_EQ(imageOf(menu->takeOffAndLandButton()), "circlemenu_icon_takeoff");
}

TEST_F(ExtraMenu, ClosedOnlyTheHandleShowsAndOpenTheArcDoes) {
    // A point counts as drawn when its colour is clearly off the host's; the margin lets small
    // rendering differences pass as background.
    auto shows = [&](ui::Point p) { return colorDistance(pixelAt(p), kHostColor) > 0.08; };
    // Where the main buttons wait, left of the menu's edge: clipped away.
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(shows(onArc(-26 - 26 * i))) << "rest of button " << i;
    // The open slots and the arcs' slots below the handle: nothing yet.
    for (double slot : {39.0, 65.0, 91.0, 143.0, 169.0}) EXPECT_FALSE(shows(onArc(slot))) << slot;
    EXPECT_TRUE(shows(centerOf(*menu->handleButton())));

    open();
    settle();
    // Four main buttons and, at 117, the handle that has travelled round with them.
    for (double slot : {13.0, 39.0, 65.0, 91.0, 117.0}) EXPECT_TRUE(shows(onArc(slot))) << slot;
    EXPECT_FALSE(shows(onArc(169))) << "no button below the handle";

    menu->switchToGimbalModeWithAnimated(true);
    settle();
    // Take-off and gimbal keep 13 and 39, the four choices fill 65 to 143, and home point has
    // moved to 169. Go home, at 195, is past the bottom and not among the visible slots.
    for (double slot : {13.0, 39.0, 65.0, 91.0, 117.0, 143.0, 169.0}) EXPECT_TRUE(shows(onArc(slot))) << slot;
}

}  // namespace
