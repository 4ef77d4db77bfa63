// The start screen: its model on its own, then the screen in a window on the
// manual clock, driven by the link notifications as the link thread posts them.
#include <gtest/gtest.h>

#include <thread>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "app/start/ZYRStartController.h"
#include "app/start/ZYRStartModel.h"
#include "fnd/Container.h"
#include "fnd/NotificationCenter.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/Label.h"
#include "ui/Strings.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

namespace {

using State = ZYRStartModel::LinkState;

// Each link state is checked for three things at once: its sentence, whether the screen waits, and
// that title and version stay the same. For version "1.2.3" the model must give "Version 1.2.3" in
// both states.
TEST(ZYRStartModel, TextsFollowTheLinkState) {
    struct Case {
        State state;
        const char* text;
        bool waiting;
    };
    const Case cases[] = {
        {State::Connecting, "Connecting to the remote controller\u2026", true},
        {State::Connected, "Connected to the remote controller", false},
    };
    for (const auto& c : cases) {
        ZYRStartModel model("ZYR Pilot", "1.2.3", c.state);
        EXPECT_EQ(model.linkText(), c.text);
        EXPECT_EQ(model.isWaiting(), c.waiting);
        EXPECT_EQ(model.titleText(), "ZYR Pilot");
        EXPECT_EQ(model.versionText(), "Version 1.2.3");
    }
    // Built without a state, the model starts at Connecting. setLinkState returns whether anything
    // changed, so Connecting gives false, the first Connected true and the second Connected false.
    ZYRStartModel model("ZYR Pilot", "1.2.3");
    EXPECT_EQ(model.linkState(), State::Connecting);
    EXPECT_FALSE(model.setLinkState(State::Connecting));
    EXPECT_TRUE(model.setLinkState(State::Connected));
    EXPECT_FALSE(model.setLinkState(State::Connected));
}

TEST(ZYRStartModel, EveryKeyHasATextInTheDefaultTable) {
    for (const char* key :
         {ZYRStartModel::kVersionFormatKey, ZYRStartModel::kConnectingKey, ZYRStartModel::kConnectedKey}) {
        std::string text = ui::localizedString(key, "");
        // A lookup counts as failed in either of two ways: no text at all, or the key itself
        // handed back as the text.
        EXPECT_FALSE(text.empty()) << key;
        EXPECT_NE(text, key);
    }
}

class StartScreen : public ui::testing::ScreenTest {
protected:
    // What the link thread does: post on its own thread; the screen hears it
    // on the main queue.
    void postFromLinkThread(const char* name) {
        // The join makes sure the post has returned before the clock is stepped, so whatever it
        // queued for the main queue is already there when step runs.
        std::thread([name] { fnd::NotificationCenter::defaultCenter().post(name); }).join();
        step(0.01);
    }
    std::vector<std::string> shownTexts() {
        std::vector<std::string> out;
        // The dynamic_cast also accepts subclasses of Label, and it is what makes the static cast
        // below valid. Only the label's own hidden flag is looked at, not that of its parents.
        for (auto& v : window().findAll([](const ui::View& v) { return dynamic_cast<const ui::Label*>(&v); }))
            if (!v->isHidden()) out.push_back(std::static_pointer_cast<ui::Label>(v)->text());
        return out;
    }
    bool shows(const std::string& text) {
        auto texts = shownTexts();
        // The whole text has to match; a label that merely contains the words does not count.
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    std::shared_ptr<ui::ActivityIndicatorView> indicator() {
        return window().findFirst<ui::ActivityIndicatorView>();
    }
};

TEST_F(StartScreen, FollowsTheLinkNotifications) {
    auto start = std::make_shared<ZYRStartController>();
    show(start);
    EXPECT_TRUE(shows("ZYR Pilot"));
    // The version is read from the bundle at run time, so a new release number does not break the
    // test.
    EXPECT_TRUE(shows("Version " + fnd::bundle::infoValue("CFBundleShortVersionString")));
    EXPECT_TRUE(shows("Connecting to the remote controller\u2026"));
    // The indicator lookup can come back null, so this assertion ends the test before the pointer
    // is used below.
    ASSERT_TRUE(indicator());
    EXPECT_TRUE(indicator()->isAnimating());

    postFromLinkThread(ZYRServiceNotificationSuccess);
    EXPECT_TRUE(shows("Connected to the remote controller"));
    EXPECT_FALSE(shows("Connecting to the remote controller\u2026"));
    EXPECT_FALSE(indicator()->isAnimating());
    EXPECT_TRUE(indicator()->isHidden());

    // A failed attempt says nothing new; a broken link goes back to waiting.
    postFromLinkThread(ZYRServiceNotificationFailed);
    EXPECT_TRUE(shows("Connected to the remote controller"));
    postFromLinkThread(ZYRServiceNotificationBroken);
    EXPECT_TRUE(shows("Connecting to the remote controller\u2026"));
    EXPECT_TRUE(indicator()->isAnimating());

    // rfind with position 0 can match only at the very start, so npos means the text does not
    // begin with "start_". A raw key shown instead of its sentence would be caught here.
    for (const auto& text : shownTexts()) EXPECT_EQ(text.rfind("start_", 0), std::string::npos) << text;
}

TEST_F(StartScreen, AGoneScreenHearsNothing) {
    auto start = std::make_shared<ZYRStartController>();
    show(start);
    // The window must let go of the controller before start is reset; otherwise its reference
    // would keep the controller alive and weak could not expire.
    window().setRootViewController(nullptr);
    std::weak_ptr<ZYRStartController> weak = start;
    start.reset();
    ASSERT_TRUE(weak.expired());
    // No expectations follow the posts: the test passes if both are delivered without the
    // destroyed controller being called.
    postFromLinkThread(ZYRServiceNotificationSuccess);
    postFromLinkThread(ZYRServiceNotificationBroken);
}

TEST_F(StartScreen, TextsStayCentredOnEveryScreenSize) {
    for (ui::ScreenType type : {ui::ScreenType::IPhone4, ui::ScreenType::IPhone6, ui::ScreenType::IPad}) {
        // The size is set before a new controller is shown, so every pass lays out a fresh screen
        // for that size.
        setScreenType(type);
        show(std::make_shared<ZYRStartController>());
        ui::Rect w = window().bounds();
        for (auto& v : window().findAll([](const ui::View& v) { return dynamic_cast<const ui::Label*>(&v); })) {
            ui::Rect f = frameInWindow(*v);
            // Centres may differ by up to half a point, which leaves room for rounding of odd
            // widths.
            EXPECT_NEAR(f.midX(), w.midX(), 0.5) << int(type);
            EXPECT_GE(f.minY(), 0);
            EXPECT_LE(f.maxY(), w.height());
        }
        EXPECT_NEAR(frameInWindow(*indicator()).midX(), w.midX(), 0.5) << int(type);
    }
    // The loop ends on the iPad, so that is the screen in the picture.
    writeScreenshot("start-ipad");
}

}  // namespace
