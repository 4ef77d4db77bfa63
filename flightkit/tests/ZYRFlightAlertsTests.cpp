// The flight alerts and banners on the manual clock: the take-off alert's
// slide (driven by touches) and cancel, closed before they report; the home
// point and beginner alerts' buttons; the banner's text in both unit systems,
// its icons and its idempotent show and close; the fly-limit bar's hidden but
// shown state.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "preferences/ZYRAppSettings.h"
#include "flightkit/ZYRDynamicHomePointAlertView.h"
#include "flightkit/ZYRFlightTipsView.h"
#include "flightkit/ZYRFlyLimitStateView.h"
#include "flightkit/ZYRNewbieAlertView.h"
#include "flightkit/ZYRTakeoffAlertView.h"
#include "ui/Label.h"
#include "ui/Strings.h"
#include "ui/testing/ScreenTest.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRViewController.h"

namespace {

// What the host hears: the index, the tag, and whether the alert had
// already left the screen when it was told.
class AlertHost : public ZYRAlertViewDelegate {
public:
    // One report to the host, with the state at the time of the call; reading the alert afterwards
    // could not show whether it had closed first.
    struct Click {
        unsigned index;
        long tag;
        bool closedFirst;
        std::string fieldText;
    };
    std::vector<Click> clicks;
    void ZYR_alertViewClickedButtonAtIndex(ZYRAlertView& alert, unsigned index) override {
        std::string field;
        // Just the home point alert has a field; for other alerts the text stays empty.
        if (auto* home = dynamic_cast<ZYRDynamicHomePointAlertView*>(&alert))
            if (auto f = home->textField()) field = f->text();
        // An alert that still counts as the visible one here has reported too early. Hosts rely on
        // the reverse order when they put up another alert from this call.
        clicks.push_back({index, static_cast<long>(alert.tag()), ZYRAlertView::visibleAlertView().get() != &alert, field});
    }
    std::vector<unsigned> indexes() const {
        std::vector<unsigned> v;
        for (const auto& c : clicks) v.push_back(c.index);
        return v;
    }
};

// Records the banner's type with each cancel, which tells the host what is to be cancelled.
class BannerHost : public ZYRFlightTipsViewDelegate {
public:
    std::vector<int> types;
    void didFlightTipsViewCancelAction(ZYRFlightTipsView&, int type) override { types.push_back(type); }
};

// Puts a ZYRViewController on screen for alerts to appear over, and gives each test a fresh host
// that records the clicks.
class FlightAlerts : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        UIDeviceZYRUIKit::resetCaches();
        show(std::make_shared<ZYRViewController>());
    }
    void TearDown() override {
        ScreenTest::TearDown();
        // Cleared again so that values cached under this test's screen type do not reach the next
        // one.
        UIDeviceZYRUIKit::resetCaches();
    }
    static std::string text(const char* key) { return ui::localizedString(key, ""); }
    // A finger drags the slider's thumb by `dx` points and lets go.
    void slideThumb(ZYRTakeoffAlertView& alert, double dx) {
        auto thumb = alert.slideButton()->slideIcon();
        ASSERT_TRUE(thumb);
        drag(*thumb, {dx, 0});
        settle();
    }
    std::shared_ptr<AlertHost> host = std::make_shared<AlertHost>();
};

// The tests below compare labels with text(key), which would also match if the key were missing on
// both sides. This one rules that out.
TEST_F(FlightAlerts, EveryKeyTheAlertsShowHasAText) {
    for (const char* key :
         {"takeoff_control_takeoff_title", "takeoff_control_takeoff_slide_tips", "takeoff_control_takeoff_warning",
          "takeoff_control_takeoff_warning_imperialUnit", "takeoff_control_takeoff_warning_atti",
          "takeoff_control_takeoff_warning_atti_imperialUnit", "takeoff_control_Landing_title",
          "takeoff_control_Landing_warning", "takeoff_control_landing_slide_tips", "gohome_control_title",
          "gohome_control_warning", "gohome_control_slide_tips", "HomePoint_Follow_title", "HomePoint_Follow_content",
          "tips_newbie_gps_title", "tips_newbie_gps_message", "tips_newbie_gps_extra", "tips_newbie_no_gps_title",
          "tips_newbie_no_gps_message", "tips_newbie_no_gps_extra", "cancel", "ok", "distance", "height"})
        EXPECT_FALSE(text(key).empty()) << key;
    for (const char* image : {"fpv_alert_icon_takeoff", "fpv_alert_icon_takeoff_warning", "fpv_alert_newbieModeOn",
                              "fpv_alert_newbieModeWarning", "fpv_alert_icon_takingoff", "fpv_alert_icon_landing",
                              "fpv_alert_icon_gohome"})
        EXPECT_TRUE(imageFileName(image)) << image;
}

// The take-off alert's two variants in both unit systems.
TEST_F(FlightAlerts, TakeoffAlertTextsFollowTheVariantAndTheUnit) {
    struct Case {
        unsigned unit;
        bool atti;
        const char* message;
        const char* icon;
    };
    // Unit 0 alone picks the imperial text; 2 is handled like 1. The unit does not affect the
    // icon, which depends on the variant.
    const Case cases[] = {
        {1, false, "takeoff_control_takeoff_warning", "fpv_alert_icon_takeoff"},
        {0, false, "takeoff_control_takeoff_warning_imperialUnit", "fpv_alert_icon_takeoff"},
        {1, true, "takeoff_control_takeoff_warning_atti", "fpv_alert_icon_takeoff_warning"},
        {0, true, "takeoff_control_takeoff_warning_atti_imperialUnit", "fpv_alert_icon_takeoff_warning"},
        {2, true, "takeoff_control_takeoff_warning_atti", "fpv_alert_icon_takeoff_warning"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message + std::string(" unit ") + std::to_string(c.unit));
        // Set before the alert is made: nothing is called on it afterwards, so the factory must
        // choose the texts.
        ZYRAppSettings::instance()->setUnit(c.unit);
        auto a = c.atti ? ZYRTakeoffAlertView::initWarningWithDelegate(host) : ZYRTakeoffAlertView::initWithDelegate(host);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->titleLabel()->text(), text("takeoff_control_takeoff_title"));
        EXPECT_EQ(a->messageLabel()->text(), text(c.message));
        EXPECT_EQ(a->slideTips()->text(), text("takeoff_control_takeoff_slide_tips"));
        EXPECT_EQ(a->cancelButton()->currentTitle().value_or(""), "Cancel");
        EXPECT_EQ(a->warningIconName(), c.icon);
        EXPECT_TRUE(a->warningIcon()->image());
        // Checks both directions at once: the title is red for the warning variant and not red for
        // the plain one.
        EXPECT_EQ(a->titleLabel()->textColor() == ui::Color::red(), c.atti);
        EXPECT_EQ(a->layer()->cornerRadius(), 5.0);
        EXPECT_TRUE(a->layer()->masksToBounds());
        EXPECT_EQ(a->delegate(), host);
        EXPECT_TRUE(a->buttons().empty()) << "the cancel button is not one of the alert's row of buttons";
    }
}

TEST_F(FlightAlerts, ASlidePastSixtyPercentClosesThenReportsOne) {
    auto a = ZYRTakeoffAlertView::initWithDelegate(host);
    ASSERT_TRUE(a);
    a->setTag(31);
    a->show();
    settle();
    // 60 % of the 240-point track: the thumb (44 points) starts centred at 22.
    slideThumb(*a, 0.6 * 240 - 22 - 10);
    EXPECT_TRUE(host->clicks.empty()) << "short of the threshold the thumb goes back";
    EXPECT_EQ(ZYRAlertView::visibleAlertView(), a);
    // The next drag is worked out from 22 as well, so it depends on the thumb being back there.
    EXPECT_DOUBLE_EQ(a->slideButton()->slideIcon()->center().x, 22);
    // This time 132 points, which put the centre at 154, past the 144.
    slideThumb(*a, 0.6 * 240 - 22 + 10);
    ASSERT_EQ(host->clicks.size(), 1u);
    EXPECT_EQ(host->clicks[0].index, kZYRTakeoffAlertConfirmIndex);
    EXPECT_EQ(host->clicks[0].tag, 31);
    EXPECT_TRUE(host->clicks[0].closedFirst);
    EXPECT_FALSE(ZYRAlertView::visibleAlertView());
    EXPECT_FALSE(a->superview()) << "the exit animation removed it";
}

TEST_F(FlightAlerts, CancelClosesThenReportsZeroAndNobodyHearsWithoutADelegate) {
    auto a = ZYRTakeoffAlertView::initWithDelegate(host);
    ASSERT_TRUE(a);
    a->show();
    settle();
    tap(*a->cancelButton());
    ASSERT_EQ(host->indexes(), std::vector<unsigned>{kZYRTakeoffAlertCancelIndex});
    // Checked before settling: the report does not wait for the exit animation, though the alert
    // has already stopped being the visible one.
    EXPECT_TRUE(host->clicks[0].closedFirst);
    settle();
    EXPECT_FALSE(a->superview());

    // A host that is gone, and one never set: the alert still closes.
    auto gone = std::make_shared<AlertHost>();
    auto b = ZYRTakeoffAlertView::initWarningWithDelegate(gone);
    // This was the test's own reference to the host, so the alert is left with a delegate that no
    // longer exists.
    gone.reset();
    auto c = ZYRTakeoffAlertView::initWithDelegate({});
    for (auto& alert : {b, c}) {
        alert->show();
        settle();
        tap(*alert->cancelButton());
        EXPECT_FALSE(ZYRAlertView::visibleAlertView());
        settle();
    }
    auto d = ZYRTakeoffAlertView::initWithDelegate({});
    d->show();
    settle();
    // From 22 the thumb would reach 222, well past the threshold of 144.
    slideThumb(*d, 200);
    EXPECT_FALSE(ZYRAlertView::visibleAlertView());
    // The one click is from the first alert; the three without a host added none here.
    EXPECT_EQ(host->clicks.size(), 1u);
}

// Re-titled for landing by its host, as the camera screen does.
TEST_F(FlightAlerts, AHostMayRetitleTheAlertBeforeShowingIt) {
    auto a = ZYRTakeoffAlertView::initWithDelegate(host);
    a->titleLabel()->setText(text("takeoff_control_Landing_title"));
    a->messageLabel()->setText(text("takeoff_control_Landing_warning"));
    a->slideTips()->setText(text("takeoff_control_landing_slide_tips"));
    a->show();
    settle();
    EXPECT_EQ(a->titleLabel()->text(), "Auto Landing");
    // The only slide text on screen is the host's: the track's fixed take-off text is hidden.
    for (auto& v : a->findAll([](const ui::View& x) { return dynamic_cast<const ui::Label*>(&x) != nullptr; })) {
        auto& l = static_cast<ui::Label&>(*v);
        if (l.text().find("Slide") != std::string::npos && !l.isHidden()) {
            EXPECT_EQ(&l, a->slideTips().get());
        }
    }
    EXPECT_EQ(a->slideTips()->text(), "Slide to land");
    // 22 + 220 is beyond the end of the 240-point track; an overshoot must confirm like a slide
    // that stops inside it.
    slideThumb(*a, 220);
    // New texts do not change the protocol: landing is confirmed with index 1 just as taking off
    // is.
    EXPECT_EQ(host->indexes(), std::vector<unsigned>{1});
}

TEST_F(FlightAlerts, HomePointAlertHasItsUnitAndReportsTheTypedDistance) {
    for (unsigned unit : {1u, 0u}) {
        ZYRAppSettings::instance()->setUnit(unit);
        auto a = ZYRDynamicHomePointAlertView::initWithDelegate(host);
        ASSERT_TRUE(a);
        // Zero is imperial and a nonzero unit metric, the same rule as for the take-off texts.
        EXPECT_EQ(a->unitLabel()->text(), unit ? "M" : "ft");
        EXPECT_EQ(a->titleLabel()->text(), text("HomePoint_Follow_title"));
        EXPECT_EQ(a->messageLabel()->text(), text("HomePoint_Follow_content"));
        auto f = a->textField();
        ASSERT_TRUE(f);
        EXPECT_EQ(f->inputType(), ZYRTextFieldInputUnsignedInt);
        // The largest entry is thus 999999999, which still fits a signed 32-bit integer.
        EXPECT_EQ(f->maxInputLength(), 9u);
        EXPECT_EQ(f->layer()->cornerRadius(), 5.0);
        EXPECT_EQ(f->layer()->borderWidth(), 1.0);
        EXPECT_EQ(f->layer()->borderColor(), ui::Color(1, 1, 1, 0.2));
        EXPECT_TRUE(a->clipsToBounds());
        ASSERT_EQ(a->buttons().size(), 2u);
        EXPECT_EQ(a->buttons()[0]->currentTitle().value_or(""), "Cancel");
        EXPECT_EQ(a->buttons()[1]->currentTitle().value_or(""), "OK");
    }
    auto a = ZYRDynamicHomePointAlertView::initWithDelegate(host);
    a->setTag(12);
    a->show();
    settle();
    tap(*a->textField());
    // Two digits and a letter: the field must drop the letter and keep what was typed before it.
    for (const char* key : {"2", "5", "x"}) type(key);
    pressReturn();
    tap(*a->buttons()[1]);
    ASSERT_EQ(host->clicks.size(), 1u);
    EXPECT_EQ(host->clicks[0].index, 1u);
    EXPECT_EQ(host->clicks[0].tag, 12);
    EXPECT_EQ(host->clicks[0].fieldText, "25") << "a number field takes no letters";
    EXPECT_TRUE(host->clicks[0].closedFirst);
    settle();
    auto b = ZYRDynamicHomePointAlertView::initWithDelegate(host);
    b->show();
    settle();
    tap(*b->buttons()[0]);
    // The host has gathered both reports: 1 from OK on the first alert, then 0 from Cancel on this
    // one.
    EXPECT_EQ(host->indexes(), (std::vector<unsigned>{1, 0}));
}

TEST_F(FlightAlerts, BeginnerNoticesWithAndWithoutGps) {
    // What sets the two notices apart. The prefix is completed with title, message and extra to
    // give the three text keys.
    struct Case {
        std::shared_ptr<ZYRNewbieAlertView> alert;
        ui::Color title;
        const char* icon;
        const char* prefix;
    };
    const Case cases[] = {
        {ZYRNewbieAlertView::newbieAlertForGPS(), ui::Color::rgb(114, 255, 0), "fpv_alert_newbieModeOn", "tips_newbie_gps_"},
        {ZYRNewbieAlertView::newbieAlertForNoGPS(), ui::Color::red(), "fpv_alert_newbieModeWarning",
         "tips_newbie_no_gps_"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        ASSERT_TRUE(c.alert);
        std::string p = c.prefix;
        EXPECT_EQ(c.alert->titleLabel()->text(), text((p + "title").c_str()));
        EXPECT_EQ(c.alert->messageLabel()->text(), text((p + "message").c_str()));
        EXPECT_EQ(c.alert->extraLabel()->text(), text((p + "extra").c_str()));
        EXPECT_EQ(c.alert->titleLabel()->textColor(), c.title);
        EXPECT_EQ(c.alert->warningIconName(), c.icon);
        EXPECT_TRUE(c.alert->warningIcon()->image());
        EXPECT_EQ(c.alert->layer()->cornerRadius(), 5.0);
        ASSERT_EQ(c.alert->buttons().size(), 1u);
        EXPECT_EQ(c.alert->buttons()[0]->currentTitle().value_or(""), "OK");
        // The factories take no delegate, so it has to be set before the alert is shown.
        c.alert->setDelegate(host);
        c.alert->show();
        settle();
        tap(*c.alert->buttons()[0]);
        EXPECT_FALSE(ZYRAlertView::visibleAlertView());
        settle();
    }
    // With a single button OK has index 0, the value that means Cancel in the two-button alerts; a
    // host must know which alert is reporting.
    EXPECT_EQ(host->indexes(), (std::vector<unsigned>{0, 0}));
}

TEST_F(FlightAlerts, BannerTextInBothUnits) {
    // The inputs and the finished text. Height and distance are both filled in with different
    // values, so a mix-up of the two would show.
    struct Case {
        unsigned unit;
        int type;
        float height, distance;
        const char* expected;
    };
    // Type 2 is the one that shows the distance; 0, 1 and also the unknown 3 and -1 fall back to
    // the height. Feet are metres times 3.28: 120 gives 393.6 and 12.34 gives 40.48, shown as
    // 40.5. The last row is an exact tie, which goes to the even digit: -2.25 becomes -2.2.
    const Case cases[] = {
        {1, 0, 12.34f, 99.0f, "Height: 12.3M"},
        {1, 1, 0.0f, 99.0f, "Height: 0.0M"},
        {1, 2, 12.34f, 120.0f, "Distance: 120.0M"},
        {0, 0, 12.34f, 99.0f, "Height: 40.5FT"},
        {0, 2, 12.34f, 120.0f, "Distance: 393.6FT"},
        {0, 3, 10.0f, 120.0f, "Height: 32.8FT"},
        {1, -1, -2.25f, 0.0f, "Height: -2.2M"},
    };
    for (const auto& c : cases) {
        ZYRAppSettings::instance()->setUnit(c.unit);
        EXPECT_EQ(ZYRFlightTipsView::tipsText(c.type, c.height, c.distance), c.expected) << c.expected;
    }
}

TEST_F(FlightAlerts, BannerTypeSetsTheIconAndTheNextUpdateTheText) {
    auto b = ZYRFlightTipsView::create();
    ASSERT_TRUE(b);
    auto banner = std::make_shared<BannerHost>();
    b->setDelegate(banner);
    showView(b);
    // A new banner starts closed, hidden and transparent, so adding it to a view shows nothing
    // until show() is called.
    EXPECT_FALSE(b->isShow());
    EXPECT_TRUE(b->isHidden());
    EXPECT_EQ(b->alpha(), 0.0);
    EXPECT_EQ(b->cancelButton()->currentTitle().value_or(""), "Cancel");
    EXPECT_EQ(b->layer()->cornerRadius(), 5.0);

    b->setType(kZYRFlightTipsTypeGoHome);
    EXPECT_EQ(b->iconName(), "fpv_alert_icon_gohome");
    auto icon = b->iconView()->image();
    ASSERT_TRUE(icon);
    // Centred across the banner at the image's size, its y kept.
    EXPECT_DOUBLE_EQ(b->iconView()->frame().x(), (b->frame().width() - icon->size().width) / 2);
    EXPECT_EQ(b->iconView()->frame().size, icon->size());
    EXPECT_EQ(b->iconView()->frame().y(), 8);
    b->setType(kZYRFlightTipsTypeGoHome);
    EXPECT_EQ(b->iconView()->image(), icon) << "the same type does not reload the icon";
    b->setType(3);
    // The unknown type is stored even though the icon stays, so type and icon may disagree until a
    // known type is set.
    EXPECT_EQ(b->type(), 3);
    EXPECT_EQ(b->iconView()->image(), icon) << "an unknown type keeps the icon";
    b->setType(kZYRFlightTipsTypeLanding);
    EXPECT_EQ(b->iconName(), "fpv_alert_icon_landing");

    EXPECT_EQ(b->tipsLabel()->text(), "") << "setType never writes the text";
    // Setting either value rewrites the whole text for the current type. Under landing the
    // distance is stored but the height, still 0, is printed.
    b->setDistance(120);
    EXPECT_EQ(b->tipsLabel()->text(), "Height: 0.0M") << "landing shows the height";
    b->setType(kZYRFlightTipsTypeGoHome);
    // The text keeps the old wording until a height or distance arrives, so a host that changes
    // the type must follow it with a value.
    EXPECT_EQ(b->tipsLabel()->text(), "Height: 0.0M");
    ZYRAppSettings::instance()->setUnit(0);
    EXPECT_EQ(b->tipsLabel()->text(), "Height: 0.0M") << "a unit change waits for the next update";
    b->setHeight(5);
    // The new height triggers the update, but going home prints the distance stored earlier: 120 *
    // 3.28 = 393.6.
    EXPECT_EQ(b->tipsLabel()->text(), "Distance: 393.6FT");

    // Called directly, the action reports even though the banner is hidden. The tap after it adds
    // nothing, which leaves one entry.
    b->cancelAction();
    tap(*b->cancelButton());  // hidden: the finger reaches nothing
    EXPECT_EQ(banner->types, std::vector<int>{2});
}

TEST_F(FlightAlerts, BannerShowAndCloseAreIdempotent) {
    auto b = ZYRFlightTipsView::create();
    auto banner = std::make_shared<BannerHost>();
    b->setDelegate(banner);
    b->setType(kZYRFlightTipsTypeTakeoff);
    showView(b);
    b->close();
    // No animation key means that the early return was taken; a second fade would otherwise run on
    // a view already out of sight.
    EXPECT_TRUE(b->layer()->animationKeys().empty()) << "closing a closed banner animates nothing";
    b->show();
    EXPECT_TRUE(b->isShow());
    EXPECT_FALSE(b->isHidden());
    // Partway through the fade: the view is unhidden at once and its opacity follows.
    step(0.15);
    EXPECT_GT(b->alpha(), 0.0);
    EXPECT_LT(b->alpha(), 1.0);
    settle();
    EXPECT_DOUBLE_EQ(b->alpha(), 1.0);
    b->show();
    EXPECT_TRUE(b->layer()->animationKeys().empty()) << "showing a shown banner animates nothing";
    tap(*b->cancelButton());
    EXPECT_EQ(banner->types, std::vector<int>{0});
    b->close();
    // The flag falls as soon as close() is called; the view is hidden when the fade has ended.
    EXPECT_FALSE(b->isShow());
    settle();
    EXPECT_TRUE(b->isHidden());
    EXPECT_DOUBLE_EQ(b->alpha(), 0.0);
}

// Two states are kept apart. isHidden() is what the pilot sees, while isShow() lasts from show()
// to close(). Because show() does nothing in between, a host that repeats it cannot bring back a
// bar the pilot has dismissed.
TEST_F(FlightAlerts, FlyLimitBarHiddenByItsButtonStillCountsAsShown) {
    auto bar = ZYRFlyLimitStateView::create();
    ASSERT_TRUE(bar);
    // Puts the bar into its resting state by hand, so that show() has something to change.
    bar->setHidden(true);
    bar->setAlpha(0);
    showView(bar);
    EXPECT_EQ(bar->layer()->cornerRadius(), 5.0);
    EXPECT_TRUE(bar->layer()->masksToBounds());
    bar->actionButton()->setTitle(text("ok"));
    bar->show();
    settle();
    EXPECT_TRUE(bar->isShow());
    EXPECT_DOUBLE_EQ(bar->alpha(), 1.0);
    tap(*bar->actionButton());
    settle();
    EXPECT_TRUE(bar->isHidden());
    EXPECT_TRUE(bar->isShow()) << "hidden by the pilot, still shown for the hub";
    bar->show();
    settle();
    EXPECT_TRUE(bar->isHidden()) << "show does nothing until close has run";
    // Needed even though the bar is already hidden: it ends the shown state and so lets the next
    // show() work.
    bar->close();
    EXPECT_FALSE(bar->isShow());
    bar->show();
    settle();
    EXPECT_FALSE(bar->isHidden());

    // Made with a frame (no layout): the same set-up; the host's top constraint gives the origin.
    auto plain = std::make_shared<ZYRFlyLimitStateView>(ui::Rect(0, 0, 300, 36));
    EXPECT_EQ(plain->layer()->cornerRadius(), 5.0);
    // The labels come from the layout, so a bar made with a plain frame has a null title label and
    // callers must check for it.
    EXPECT_FALSE(plain->titleLabel());
    auto parent = std::make_shared<ui::View>(ui::Rect(0, 0, 400, 200));
    parent->addSubview(plain);
    auto top = ui::LayoutConstraint::make(plain, ui::LayoutAttribute::Top, parent, ui::LayoutAttribute::Top, 1, 44);
    // Handing over the constraint records its constant at that moment, 44, as the origin.
    plain->setTopConstraint(top);
    top->setConstant(plain->originConstrantValue() + 20);
    // The constant is now 64 but the origin is still 44, so a host can move the bar and later work
    // out its place from the same base.
    EXPECT_EQ(plain->originConstrantValue(), 44.0f);
    EXPECT_EQ(plain->topConstraint(), top);
}

}  // namespace

namespace {

// One layout per view serves the small phone, the common phone and the pad
// (scaled 1.4 there); every alert fits on the screen, the banner's icon stays centred.
TEST_F(FlightAlerts, TheViewsFitOnScreenTypesOneThreeAndFive) {
    for (auto type : {ui::ScreenType::IPhone4, ui::ScreenType::IPhone6, ui::ScreenType::IPad}) {
        setScreenType(type, true);
        // The type has just changed, so cached values must go before the controller and the views
        // are built from them.
        UIDeviceZYRUIKit::resetCaches();
        show(std::make_shared<ZYRViewController>());
        // Read inside the loop, since the size belongs to the screen type just set.
        ui::Size screen = ui::Screen::main().bounds().size;
        double scale = type == ui::ScreenType::IPad ? 1.4 : 1.0;
        // The order matters: elements 0 and 3 are cast to their own types below, without a check.
        std::vector<std::shared_ptr<ui::View>> views{
            ZYRTakeoffAlertView::initWithDelegate(host), ZYRDynamicHomePointAlertView::initWithDelegate(host),
            ZYRNewbieAlertView::newbieAlertForGPS(), ZYRFlightTipsView::create(), ZYRFlyLimitStateView::create()};
        for (auto& v : views) {
            ASSERT_TRUE(v);
            SCOPED_TRACE(v->className());
            EXPECT_LE(v->frame().width(), screen.width);
            EXPECT_LE(v->frame().height(), screen.height);
        }
        // 300 points on the phones and 300 * 1.4 = 420 on the pad; the tolerance covers the
        // scaling's rounding.
        EXPECT_NEAR(views[0]->frame().width(), 300 * scale, 1e-6);
        auto takeoff = std::static_pointer_cast<ZYRTakeoffAlertView>(views[0]);
        takeoff->show();
        settle();
        // The frame is taken in window coordinates once the entry animation is over, so it is the
        // resting place that must lie on the screen.
        ui::Rect f = frameInWindow(*takeoff);
        EXPECT_GE(f.x(), 0);
        EXPECT_GE(f.y(), 0);
        EXPECT_LE(f.maxX(), screen.width);
        EXPECT_LE(f.maxY(), screen.height);
        takeoff->close();
        // Lets the alert leave completely before the next pass changes the screen type.
        settle();
        auto banner = std::static_pointer_cast<ZYRFlightTipsView>(views[3]);
        banner->setType(kZYRFlightTipsTypeGoHome);
        // Read after setType, which loads the icon and places it by the banner's actual width,
        // here also the scaled one.
        ui::Rect icon = banner->iconView()->frame();
        EXPECT_NEAR(icon.x() + icon.width() / 2, banner->frame().width() / 2, 1e-6);
    }
}

}  // namespace
