// One visible alert over a ZYRViewController with the shared mask at 0.4,
// buttons indexed in stacking order, and the two mended faults: the mask
// stays while an alert is visible; no host leaves the visible alert alone.

#include <filesystem>
#include <fstream>

#include "fnd/NotificationCenter.h"
#include "ui/Button.h"
#include "ZYRWidget/ZYRAlertView.h"
#include "ZYRWidget/ZYRImageAlertView.h"
#include "ZYRWidget/ZYRInfoAlertView.h"
#include "KitTest.h"

namespace {

// Stands in for an alert's delegate: it keeps the tapped indexes in order and lets a test decide
// whether a tap closes the alert.
class Recorder : public ZYRAlertViewDelegate {
public:
    std::vector<unsigned> clicks;
    // The answer to the alert's question after a tap; false keeps the alert open.
    bool close = true;
    bool implementsClose = false;
    void ZYR_alertViewClickedButtonAtIndex(ZYRAlertView&, unsigned i) override { clicks.push_back(i); }
    bool ZYR_alertViewNeedCloseWhenClickButtonAtIndex(ZYRAlertView&, unsigned) override { return close; }
};

// Gives each test a host controller on screen and counts the appear and dismiss notifications, so
// a test can check how often an alert announced itself as well as what is visible.
class AlertTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        host = showHost();
        appear = fnd::NotificationCenter::defaultCenter().addObserver(kZYRAlertViewWillAppearNotification,
                                                                      [this](const fnd::Notification&) { ++appears; });
        dismiss = fnd::NotificationCenter::defaultCenter().addObserver(
            kZYRAlertViewWillDismissNotification, [this](const fnd::Notification&) { ++dismisses; });
    }
    std::shared_ptr<ZYRInfoAlertView> makeAlert(const std::string& title) {
        // The titles fix the indexes the tests rely on: "Cancel" is button 0 and "OK" is button 1.
        auto a = ZYRInfoAlertView::initWithTitle(title, "message", recorder, {"Cancel", "OK"});
        // EXPECT and not ASSERT, because ASSERT macros return without a value and don't compile in
        // a function that returns one.
        EXPECT_TRUE(a);
        return a;
    }
    std::shared_ptr<ZYRViewController> host;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    fnd::Observation appear, dismiss;
    int appears = 0, dismisses = 0;
};

TEST_F(AlertTest, ShowsCentredBehindTheMaskAtPointFour) {
    auto a = makeAlert("A");
    a->show();
    EXPECT_EQ(ZYRAlertView::visibleAlertView(), a);
    // Checked before settle(), so the notification has to be posted within show() and not at the
    // end of the animation.
    EXPECT_EQ(appears, 1);
    settle();
    auto mask = ZYRAlertView::maskView();
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->superview(), hostView());
    EXPECT_NEAR(mask->alpha(), 0.4, 1e-9);
    EXPECT_EQ(mask->frame(), ui::Rect(0, 0, 667, 375));
    // Half of the 667 by 375 mask, which puts the alert in the middle of the host.
    EXPECT_EQ(a->center(), ui::Point(333.5, 187.5));
    EXPECT_NEAR(a->alpha(), 1.0, 1e-9);
    // The scale gets a wider tolerance than the alpha, as it only has to come to rest close to 1.
    EXPECT_NEAR(std::get<ui::Size>(*a->layer()->valueForKeyPath("transform.scale")).width, 1.0, 1e-3);
    // Darkened by black at 0.4 x 0.4 outside the alert.
    ui::Color c = pixelAt({20, 20});
    // Coverage is 0.4 times 0.4, or 0.16, so white drops to 1 - 0.16 = 0.84. The point (20, 20)
    // lies well outside the centred alert.
    EXPECT_LT(colorDistance(c, ui::Color(0.84, 0.84, 0.84)), 0.05) << c.r;
    a->show();
    EXPECT_EQ(appears, 1) << "showing the visible alert again posts nothing";
}

TEST_F(AlertTest, TheMaskStaysWhileTheNextAlertIsVisible) {
    auto a = makeAlert("A");
    auto b = makeAlert("B");
    a->show();
    settle();
    b->show();
    // A's dismissal is announced as soon as B is shown, though A leaves its superview only after
    // the animations settle.
    EXPECT_EQ(dismisses, 1);
    EXPECT_EQ(ZYRAlertView::visibleAlertView(), b);
    settle();
    EXPECT_FALSE(a->superview()) << "A's exit removed A";
    auto mask = ZYRAlertView::maskView();
    EXPECT_EQ(mask->superview(), hostView()) << "but not the mask B stands on";
    EXPECT_NEAR(mask->alpha(), 0.4, 1e-9);
    // Touches stop at the mask: a button of the screen beneath gets nothing.
    auto beneath = std::make_shared<ui::Button>(ui::Rect(10, 10, 60, 40));
    // Index 0 puts the button at the back, below the mask. It spans 10 to 70 across and 10 to 50
    // down, so a tap at (30, 30) would reach it if the mask let touches through.
    hostView()->insertSubview(beneath, 0);
    int taps = 0;
    beneath->addAction([&](ui::Control&, const ui::Event*) { ++taps; }, ui::ControlEventTouchUpInside);
    tap({30, 30});
    EXPECT_EQ(taps, 0);
    b->close();
    settle();
    // The local pointer keeps the mask object alive, so its missing superview can still be checked
    // after removal.
    EXPECT_FALSE(mask->superview());
    EXPECT_FALSE(ZYRAlertView::visibleAlertView());
    tap({30, 30});
    // The same tap now arrives, which shows that the mask stopped the first one and not a
    // misplaced button.
    EXPECT_EQ(taps, 1);
}

// The compass alert closes on a tap and shows again on the next push: when no
// frame ran between the fade's end and the new show, the late end of the fade
// removed the alert that was visible again, and it never came back.
TEST_F(AlertTest, ShownAgainBeforeItsFadeEndWasToldItStays) {
    auto a = makeAlert("A");
    a->show();
    settle();
    a->close();
    // Lets time pass without a frame, where settle() would run the end of the fade and hide the
    // case under test.
    spend(0.5);  // past the 0.3 s fade, no frame in between
    a->show();
    settle();
    EXPECT_EQ(ZYRAlertView::visibleAlertView(), a);
    EXPECT_EQ(a->superview(), hostView());
    // The mask has to survive the late fade end as well, not just the alert.
    EXPECT_EQ(ZYRAlertView::maskView()->superview(), hostView());
    EXPECT_NEAR(a->alpha(), 1.0, 1e-9);
    a->close();
    settle();
    EXPECT_FALSE(a->superview()) << "a close after it still removes it";
}

TEST_F(AlertTest, WithoutAScreenControllerOnTopTheVisibleAlertStays) {
    auto a = makeAlert("A");
    a->show();
    settle();
    // A plain ui::ViewController is not a ZYRViewController, so once presented on top it leaves no
    // host for an alert.
    auto plain = std::make_shared<ui::ViewController>();
    host->present(plain, false);
    settle();
    auto b = makeAlert("B");
    // Both ways of showing are tried, here with the animation and further down with show(), and
    // neither may disturb A.
    b->showWithPOPAnimation(nullptr, nullptr);
    EXPECT_EQ(ZYRAlertView::visibleAlertView(), a) << "no host: nothing is closed";
    EXPECT_EQ(dismisses, 0);
    b->show();
    EXPECT_EQ(ZYRAlertView::visibleAlertView(), a);
    EXPECT_FALSE(b->superview());
}

TEST_F(AlertTest, ATapClosesFirstThenTellsTheDelegate) {
    auto a = makeAlert("A");
    a->show();
    settle();
    // ASSERT ends the test here if a button is missing, before the index below would run past the
    // end.
    ASSERT_EQ(a->buttons().size(), 2u);
    tap(*a->buttons()[1]);
    EXPECT_EQ(recorder->clicks, std::vector<unsigned>{1});
    // Checked before settle(): A stops being the visible alert during the tap, while its view is
    // removed only once the exit has finished.
    EXPECT_FALSE(ZYRAlertView::visibleAlertView());
    settle();
    EXPECT_FALSE(a->superview());
    // A delegate that keeps the alert open still hears the tap.
    recorder->close = false;
    auto b = makeAlert("B");
    b->show();
    settle();
    tap(*b->buttons()[0]);
    // The recorder is shared by both alerts and never cleared, so A's 1 is still there in front of
    // B's 0.
    EXPECT_EQ(recorder->clicks, (std::vector<unsigned>{1, 0}));
    EXPECT_EQ(ZYRAlertView::visibleAlertView(), b);
    auto c = makeAlert("C");
    c->close();
    // The single dismissal is A's. B stayed open, and C was never shown.
    EXPECT_EQ(dismisses, 1) << "closing an alert that is not visible posts nothing";
}

TEST_F(AlertTest, ButtonIndexesFollowTheStackingOrder) {
    std::string dir = home() + "/layouts";
    std::filesystem::create_directories(dir);
    // Back-most is the right-hand button, so it is button 0.
    std::ofstream(dir + "/ZYRImageAlertView.json") << R"({"objects":[{"class":"View","frame":[0,0,300,150],"subviews":[
        {"class":"ZYRButton","frame":[150,100,150,50],"titles":{"normal":"right"},"outletCollection":"buttons"},
        {"class":"ZYRLabel","frame":[0,0,300,40],"outlet":"messageLabel"},
        {"class":"ZYRButton","frame":[0,100,150,50],"titles":{"normal":"left"},"outletCollection":"buttons"},
        {"class":"ZYRImageView","frame":[0,0,10,10],"outlet":"iconView"}]}]})";
    // The temporary stream above is closed at the end of its statement, so the file is complete
    // before the loader reads it. The search path names only this directory, which makes the test
    // layout the one that is found.
    ui::LayoutResource::setSearchPaths({dir});
    auto a = ZYRView::create<ZYRImageAlertView>();
    ASSERT_TRUE(a);
    ASSERT_EQ(a->buttons().size(), 2u);
    // The first button in the file sits on the right, so index 0 is "right" although "left" comes
    // first on screen. The label between them takes no index.
    EXPECT_EQ(a->buttons()[0]->currentTitle().value_or(""), "right");
    EXPECT_EQ(a->buttons()[1]->currentTitle().value_or(""), "left");
    a->setDelegate(recorder);
    a->show();
    settle();
    tap(*a->buttons()[0]);
    EXPECT_EQ(recorder->clicks, std::vector<unsigned>{0});
}

TEST_F(AlertTest, TitlesRetitleOrRebuildTheButtons) {
    auto a = makeAlert("A");
    auto b0 = a->buttons()[0];
    a->setButtonTitles({"No", "Yes"});
    // Two titles for two buttons reuse the existing objects, so the pointer taken earlier still
    // matches.
    EXPECT_EQ(a->buttons()[0], b0);
    EXPECT_EQ(a->buttons()[1]->currentTitle().value_or(""), "Yes");
    // The number 3 sits at index 1, the position of the "Yes" button.
    fnd::Array mixed{fnd::Value("Keep"), fnd::Value(3)};
    a->setButtonTitlesArray(mixed);
    EXPECT_EQ(a->buttons()[1]->currentTitle().value_or(""), "Yes") << "a non-string title leaves its button";
    a->setButtonTitles({"1", "2", "3"});
    // Three titles don't fit two buttons, so the row is built anew.
    ASSERT_EQ(a->buttons().size(), 3u);
    ui::Rect f = a->frame();
    for (int i = 0; i < 3; ++i) {
        ui::Rect r = a->buttons()[i]->frame();
        // The buttons split the width evenly along the bottom fifth. On an alert of 300 by 180
        // they start at 0, 100 and 200, at 144 down, each 100 wide and 36 high.
        EXPECT_NEAR(r.x(), i * f.width() / 3, 1e-9);
        EXPECT_NEAR(r.y(), 0.8 * f.height(), 1e-9);
        EXPECT_NEAR(r.width(), f.width() / 3, 1e-9);
        EXPECT_NEAR(r.height(), 0.2 * f.height(), 1e-9);
    }
    // An empty list is valid and removes the buttons.
    a->setButtonTitles({});
    EXPECT_TRUE(a->buttons().empty());
}

TEST_F(AlertTest, IconIsCentredAtItsNaturalSize) {
    auto a = ZYRInfoAlertView::initWithIcon(ui::Image::solid(ui::Color::red(), {30, 20}), "m", recorder, {"OK"});
    ASSERT_TRUE(a);
    auto icon = a->iconView();
    ASSERT_TRUE(icon);
    // Equal space is left on both sides: an alert 300 wide puts the 30-point icon at 135.
    EXPECT_NEAR(icon->frame().x(), (a->frame().width() - 30) / 2, 1e-9);
    EXPECT_EQ(icon->frame().size, ui::Size(30, 20));
    EXPECT_EQ(a->buttons().size(), 1u);
}

// The pad shows the phone layouts 1.4 times larger (their "padScale"); the
// buttons keep their 14-point titles.
TEST_F(AlertTest, OnThePadTheAlertsAreThePhoneLayoutsScaled) {
    // Has to come before the alerts are made, because the screen type is read when a layout is
    // chosen and loaded.
    useScreen(ui::ScreenType::IPad);
    auto info = makeAlert("A");
    auto image = ZYRImageAlertView::initWithTitle("A", "message", recorder, {"Cancel", "OK"});
    ASSERT_TRUE(image);
    // The casts to the common base let one loop check both kinds of alert.
    for (ZYRAlertView* a : {static_cast<ZYRAlertView*>(info.get()), static_cast<ZYRAlertView*>(image.get())}) {
        // The plain class name shows that the phone layout was loaded and no variant for the pad.
        EXPECT_EQ(a->loadedLayoutName(), a->className());
        // 300 times 1.4 is 420; likewise the label's 268 becomes 375.2 and its 13-point font 18.2.
        EXPECT_NEAR(a->frame().width(), 420, 1e-9);
        EXPECT_NEAR(a->messageLabel()->frame().width(), 375.2, 1e-9);
        EXPECT_NEAR(a->messageLabel()->font().pointSize(), 18.2, 1e-9);
        ASSERT_EQ(a->buttons().size(), 2u);
        // The second button starts at half the scaled width, 150 times 1.4.
        EXPECT_NEAR(a->buttons()[1]->frame().x(), 210, 1e-9);
        // Scaling would have made this 19.6.
        EXPECT_EQ(a->buttons()[1]->titleLabel()->font().pointSize(), 14);
    }
    // The phone heights differ, so each is checked on its own: 180 times 1.4 is 252, and 170 times
    // 1.4 is 238.
    EXPECT_NEAR(info->frame().height(), 252, 1e-9);
    EXPECT_NEAR(image->frame().height(), 238, 1e-9);
}

}  // namespace
