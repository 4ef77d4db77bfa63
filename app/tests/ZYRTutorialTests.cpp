// The tutorials over a stand-in flight screen (a plain full-screen view), in
// a window on the manual clock, tapped through as a pilot does; and the
// first-use tips flags.
#include <gtest/gtest.h>

#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRWidgetClasses.h"
#include "aircraft/ZYRAircraftClasses.h"
#include "aircraft/checklist/ZYRCheckListView.h"
#include "remotepanels/ZYRRemotePanelClasses.h"
#include "preferences/ZYRFirstUsedTipsController.h"
#include "app/ZYRTutorialManager.h"
#include "fnd/DateFormatter.h"
#include "fnd/UserDefaults.h"
#include "ui/ImageView.h"
#include "ui/Screen.h"
#include "ui/View.h"
#include "ui/testing/ScreenTest.h"

namespace {

// Fixture for the tutorial tests. A test picks language and link state through manager(), names
// the current view type, asks for a layout in screen_, then reads the result with showing(),
// page() and flag(). The manager is a shared instance, so the helpers fetch it anew instead of
// keeping it in a member.
class Tutorials : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        // The base set-up comes first because the next lines read the screen's bounds and put a
        // view in the window.
        ScreenTest::SetUp();
        screen_ = std::make_shared<ui::View>(ui::Screen::main().bounds());
        showView(screen_);
    }
    // The manager as the flight screen meets it, in a language and link state.
    std::shared_ptr<ZYRTutorialManager> manager(const std::string& language, bool connected = true) {
        // The language is set before the instance is fetched, so a manager created by that call
        // already sees it.
        fnd::setPreferredLanguagesForTesting({language});
        auto m = ZYRTutorialManager::sharedInstance();
        connected_ = connected;
        // The lambda reads the member at each call instead of a copied value, so a test can change
        // connected_ halfway and the manager's next question gets the new answer.
        m->setLinkConnectedProvider([this] { return connected_; });
        return m;
    }
    // Having a superview is not enough: the background must sit directly in screen_. Detached or
    // placed elsewhere, it counts as not showing.
    bool showing() const { return ZYRTutorialManager::sharedInstance()->bgView()->superview() == screen_; }
    // The picture on top of the dimmed layer.
    std::shared_ptr<ui::ImageView> page() const {
        const auto& subviews = ZYRTutorialManager::sharedInstance()->bgView()->subviews();
        // A tutorial on screen has exactly two subviews, the dimmed layer at index 0 and the
        // picture at index 1. Any other count gives null, so callers assert page() before using
        // it.
        if (subviews.size() != 2) return nullptr;
        EXPECT_DOUBLE_EQ(subviews[0]->alpha(), 0.5);
        return std::dynamic_pointer_cast<ui::ImageView>(subviews[1]);
    }
    void tapScreen() { tap(ui::Point{200, 150}); }
    static bool flag(const char* key) { return fnd::UserDefaults::standard().boolForKey(key); }

    std::shared_ptr<ui::View> screen_;
    bool connected_ = true;
};

TEST_F(Tutorials, NoneWhileTheRemoteControllerIsDisconnected) {
    auto m = manager("en", false);
    // Each of the three layout calls is tried under each view type, so a call is refused even when
    // the view type suits it and only the link is missing.
    for (unsigned type : {1u, 2u, 3u}) {
        m->setCurrentViewType(type);
        m->fpvTutorialViewLayoutInView(screen_);
        m->groundStationTutorialViewLayoutInView(screen_);
        m->playBackTutorialViewLayoutInView(screen_, ZYRTutorialManager::kPlaybackMultipleEdit);
        EXPECT_FALSE(showing()) << type;
    }
    EXPECT_FALSE(m->checkIfShownTutorial());
}

TEST_F(Tutorials, FirstLiveViewVisitShowsThreePagesOnce) {
    auto m = manager("en");
    ASSERT_EQ(m->fpvTutorialImageArray().size(), 3u);
    // The link is up here, so it is the unset view type alone that holds the tutorial back.
    m->fpvTutorialViewLayoutInView(screen_);  // no view type yet
    EXPECT_FALSE(showing());

    m->setCurrentViewType(ZYRTutorialManager::ViewFPV);
    m->fpvTutorialViewLayoutInView(screen_);
    ASSERT_TRUE(showing());
    EXPECT_EQ(m->currentTutorialKey(), kZYRFinishShownFPVTutorial);
    // Weak pointers are kept on purpose: strong ones would hold the pages alive and the expiry
    // check after the loop would fail.
    std::vector<std::weak_ptr<ui::ImageView>> shownPages;
    for (int shown = 0; shown < 3; ++shown) {
        ASSERT_TRUE(showing()) << shown;
        ASSERT_TRUE(page()) << shown;
        shownPages.push_back(page());
        // Pages are compared by pointer, so the array entry itself must be on screen: entry 0
        // before the first tap, entry 1 after it, entry 2 after the second.
        EXPECT_EQ(page(), m->fpvTutorialImageArray()[static_cast<std::size_t>(shown)]);
        ASSERT_TRUE(page()->image()) << "missing picture of page " << shown + 1;
        EXPECT_EQ(page()->frame(), ui::Screen::main().bounds());
        // The flag is checked before every tap and must still be unset on page 3. Only the third
        // tap, which dismisses the last page, may set it, so a tutorial left halfway is not
        // counted as seen.
        EXPECT_FALSE(flag(kZYRFinishShownFPVTutorial));
        tapScreen();
    }
    EXPECT_FALSE(showing());
    // Seen: the pages shown are gone with the screenful each drew, and none holds its picture.
    for (const auto& gone : shownPages) EXPECT_TRUE(gone.expired());
    // Any entries in the array now are different objects from those shown, since the shown ones
    // have expired. They must hold no picture until they are needed.
    for (const auto& laid : m->fpvTutorialImageArray()) EXPECT_FALSE(laid->image());
    EXPECT_TRUE(flag(kZYRFinishShownFPVTutorial));
    // Finishing also clears the running state: no current key, and the page count back at 0.
    EXPECT_TRUE(m->currentTutorialKey().empty());
    EXPECT_EQ(m->fpvTutorialCount(), 0);
    EXPECT_TRUE(m->checkIfShownTutorial());

    // View type and link are unchanged since the first visit, so it is the seen flag that stops
    // this one.
    m->fpvTutorialViewLayoutInView(screen_);  // a later visit
    EXPECT_FALSE(showing());
}

TEST_F(Tutorials, ARepeatedLayoutCallChangesNothing) {
    auto m = manager("en");
    m->setCurrentViewType(ZYRTutorialManager::ViewFPV);
    m->fpvTutorialViewLayoutInView(screen_);
    tapScreen();  // page 2
    // After one tap the count is 1, as it starts from 0 on page 1. The second layout call must
    // keep both this page and the count; restarting would bring back entry 0.
    const auto second = page();
    m->fpvTutorialViewLayoutInView(screen_);
    EXPECT_EQ(page(), second);
    EXPECT_EQ(m->fpvTutorialCount(), 1);
    // One subview means the background was not added to the screen a second time.
    EXPECT_EQ(screen_->subviews().size(), 1u);
    // These two taps dismiss pages 2 and 3, so the live-view tutorial is finished before the
    // ground station's is asked for.
    tapScreen();
    tapScreen();

    m->setCurrentViewType(ZYRTutorialManager::ViewGroundStation);
    m->groundStationTutorialViewLayoutInView(screen_);
    ASSERT_TRUE(showing());
    const auto picture = page();
    ASSERT_TRUE(picture && picture->image());
    m->groundStationTutorialViewLayoutInView(screen_);
    EXPECT_EQ(page(), picture);
    EXPECT_EQ(screen_->subviews().size(), 1u);
    tapScreen();
    EXPECT_FALSE(showing());
    EXPECT_TRUE(flag(kZYRFinishShownGroundStationTutorial));
}

// A language without pictures: no live-view pages ever; the ground station's
// tutorial is a dimmed, empty screen that one tap dismisses and marks seen.
TEST_F(Tutorials, FrenchHasNoLiveViewTutorialAndAnEmptyGroundStationOne) {
    auto m = manager("fr");
    EXPECT_TRUE(m->fpvTutorialImageArray().empty());
    m->setCurrentViewType(ZYRTutorialManager::ViewFPV);
    m->fpvTutorialViewLayoutInView(screen_);
    EXPECT_FALSE(showing());

    m->setCurrentViewType(ZYRTutorialManager::ViewGroundStation);
    m->groundStationTutorialViewLayoutInView(screen_);
    ASSERT_TRUE(showing());
    // page() is non-null although there is no picture: the image view is still laid over the
    // dimmed layer, only without an image, and so a tap has something to dismiss.
    ASSERT_TRUE(page());
    EXPECT_FALSE(page()->image());
    tapScreen();
    EXPECT_FALSE(showing());
    EXPECT_TRUE(flag(kZYRFinishShownGroundStationTutorial));
    // Nothing was shown for the live view, so its flag stays unset.
    EXPECT_FALSE(flag(kZYRFinishShownFPVTutorial));
}

TEST_F(Tutorials, PlaybackMultipleEditShowsInPlaybackOnly) {
    auto m = manager("zh-Hans");
    // The tutorial type is right but the view type is not, so nothing shows; the next call
    // reverses this, with the playback view and a type that has no tutorial.
    m->setCurrentViewType(ZYRTutorialManager::ViewFPV);
    m->playBackTutorialViewLayoutInView(screen_, ZYRTutorialManager::kPlaybackMultipleEdit);
    EXPECT_FALSE(showing());
    m->setCurrentViewType(ZYRTutorialManager::ViewPlayback);
    m->playBackTutorialViewLayoutInView(screen_, 1);
    EXPECT_FALSE(showing());

    connected_ = false;  // the type is taken before the link is asked
    m->playBackTutorialViewLayoutInView(screen_, ZYRTutorialManager::kPlaybackMultipleEdit);
    EXPECT_FALSE(showing());
    // The refused call still leaves its mark: the current type is playback even though nothing
    // came up.
    EXPECT_EQ(m->currentTutorialType(), ZYRTutorialManager::TutorialPlayback);

    connected_ = true;
    m->playBackTutorialViewLayoutInView(screen_, ZYRTutorialManager::kPlaybackMultipleEdit);
    ASSERT_TRUE(showing());
    ASSERT_TRUE(page() && page()->image());  // the Chinese picture of this screen class
    tapScreen();
    EXPECT_FALSE(showing());
    EXPECT_TRUE(flag(kZYRFinishShownMultipleEditPlaybackTutorial));
}

// The first Fly opens the check list: a tutorial waits until it is closed,
// and one already on screen gives way, unseen, and comes back from page 1.
TEST_F(Tutorials, WaitForThePreflightCheckList) {
    auto m = manager("en");
    registerZYRWidgetClasses();
    ZYRRegisterAircraftClasses();
    ZYRRegisterRemotePanelClasses();
    auto openList = [this] {
        auto list = ZYRView::create<ZYRCheckListView>();
        // An EXPECT is used since gtest's ASSERT macros cannot return from a lambda that yields a
        // value. On failure the layout error is logged and null is returned, which the caller's
        // ASSERT_TRUE turns into a stop.
        EXPECT_TRUE(list) << ZYRView::lastLayoutError();
        if (!list) return list;
        screen_->addSubview(list);  // as the hub does: beside the flight screen's views
        list->setIsShow(true, false);
        // The clock is stepped so that work queued by opening the list has run before the test
        // looks at the tutorial.
        step(0.01);
        return list;
    };
    auto closeList = [this](const std::shared_ptr<ZYRCheckListView>& list) {
        list->setIsShow(false, false);
        list->removeFromSuperview();
        step(0.01);
    };

    m->setCurrentViewType(ZYRTutorialManager::ViewFPV);
    auto list = openList();
    ASSERT_TRUE(list);
    m->fpvTutorialViewLayoutInView(screen_);
    EXPECT_FALSE(showing()) << "over the open check list";
    // The second refusal uses the ground station's own view type, so that the open list is the
    // only thing in the way.
    m->setCurrentViewType(ZYRTutorialManager::ViewGroundStation);
    m->groundStationTutorialViewLayoutInView(screen_);
    EXPECT_FALSE(showing()) << "the ground station's over the open check list";
    closeList(list);
    // The view type was changed for the ground station check and has to be set back, or the
    // live-view call would be refused for that reason.
    m->setCurrentViewType(ZYRTutorialManager::ViewFPV);
    m->fpvTutorialViewLayoutInView(screen_);
    ASSERT_TRUE(showing());

    tapScreen();  // page 2, then the list opens over it
    list = openList();
    ASSERT_TRUE(list);
    EXPECT_FALSE(showing());
    // Giving way clears the current key as finishing does, but the seen flag stays unset. That
    // difference is what lets the tutorial return later.
    EXPECT_TRUE(m->currentTutorialKey().empty());
    EXPECT_FALSE(flag(kZYRFinishShownFPVTutorial));
    closeList(list);
    m->fpvTutorialViewLayoutInView(screen_);
    ASSERT_TRUE(showing());
    // The list interrupted page 2, yet entry 0 is on screen again: progress is dropped, not
    // resumed.
    EXPECT_EQ(page(), m->fpvTutorialImageArray()[0]);
}

TEST_F(Tutorials, EnableShowsEveryTutorialAgain) {
    auto m = manager("en");
    // Disabling marks all five tutorials as seen without showing any, so it works through the same
    // flags as a finished tutorial.
    m->disableTutorial();
    EXPECT_TRUE(m->checkIfShownTutorial());
    for (const char* key : {kZYRFinishShownFPVTutorial, kZYRFinishShownGroundStationTutorial,
                            kZYRFinishShownMultipleEditPlaybackTutorial, kZYRFinishShownSinglePlaybackTutorial,
                            kZYRFinishShownMultiplePreviewPlaybackTutorial})
        EXPECT_TRUE(flag(key)) << key;
    // With view type and link both in order, only the flags can be what refuses the call.
    m->setCurrentViewType(ZYRTutorialManager::ViewFPV);
    m->fpvTutorialViewLayoutInView(screen_);
    EXPECT_FALSE(showing());

    m->enableTutorial();
    EXPECT_FALSE(m->checkIfShownTutorial());
    m->fpvTutorialViewLayoutInView(screen_);
    // The same call with the same view type now succeeds, so clearing the flags is enough and no
    // new manager is needed.
    EXPECT_TRUE(showing());
}

TEST_F(Tutorials, PicturesByLanguageAndScreenClass) {
    struct Case {
        const char* language;
        ui::ScreenType screen;
        const char* expected;
    };
    const Case cases[] = {
        {"en", ui::ScreenType::IPhone6, "tutorial_gsTips_image_en_iPhone6.png"},
        {"zh-Hant", ui::ScreenType::IPhone6Plus, "tutorial_gsTips_image_cn_iPhone6+.png"},
        {"zh-Hans", ui::ScreenType::IPad, "tutorial_gsTips_image_cn_iPad.png"},
        {"en", ui::ScreenType::IPhone5, "tutorial_gsTips_image_en_iPhone5.png"},
        {"en", ui::ScreenType::IPhone4, ""},  // the iPhone 4 class has none
        {"en-GB", ui::ScreenType::IPhone6, ""},  // only exactly "en"
        {"ja", ui::ScreenType::IPhone6, ""},
    };
    // A name is the base, a language part and a screen part: "zh-Hant" on the IPhone6Plus gives
    // "cn" and "iPhone6+". Both Chinese tags share "cn". Without the cache reset, the second row
    // would still be named for the first row's screen.
    for (const auto& c : cases) {
        ui::Screen::main().configure(c.screen);
        UIDeviceZYRUIKit::resetCaches();  // the screen class is kept once known
        fnd::setPreferredLanguagesForTesting({c.language});
        EXPECT_EQ(ZYRTutorialManager::pictureName("tutorial_gsTips_image"), c.expected) << c.language;
    }
}

// These tests need no window, only the application state and its stored defaults, hence the
// plainer base class.
class FirstUsedTips : public fnd::testing::AppTest {};

TEST_F(FirstUsedTips, ShownKeysSurviveARestart) {
    auto tips = ZYRFirstUsedTipsController::sharedInstance();
    EXPECT_FALSE(tips->hasShowForKey("gimbalFPV"));
    tips->setHasShowForKey("gimbalFPV");
    tips->setHasShowForKey("resetGimbal");
    EXPECT_TRUE(tips->hasShowForKey("gimbalFPV"));
    // Keys are independent: marking two of them must leave a third, similarly named one unset.
    EXPECT_FALSE(tips->hasShowForKey("gimbalFollow"));

    fnd::testing::resetApplication();
    fnd::UserDefaults::standard().reload();
    // The controller is fetched again after the reset instead of going on with tips, so the
    // answers must come from the reloaded defaults and not from the earlier object.
    auto again = ZYRFirstUsedTipsController::sharedInstance();
    EXPECT_TRUE(again->hasShowForKey("gimbalFPV"));
    EXPECT_TRUE(again->hasShowForKey("resetGimbal"));
    // A key that was never set must still be false, which shows that the stored keys came back and
    // not a blanket yes.
    EXPECT_FALSE(again->hasShowForKey("gimbalNotFollow"));
}

}  // namespace
