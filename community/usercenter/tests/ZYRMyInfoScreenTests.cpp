// My info against the web fakes in-process: its texts and the level bar per
// screen type, the profile shown after the transition, the redraw rule, the
// avatar from a picture of the test's own photo library (cut into the square,
// uploaded and read back from the fakes), the camera that is not there, and
// sign-out to a new root controller.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/SeperatorView.h"
#include "ZYRWidget/ZYRProgressView.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "community/account/ZYRAccountManager.h"
#include "community/account/tests/CommunityFakesTest.h"
#include "community/usercenter/ZYRCloudAlbumViewController.h"
#include "ZYRWidget/ZYROrientationViewController.h"
#include "community/usercenter/ZYRMyInfoViewController.h"
#include "community/usercenter/ZYRPopoverController.h"
#include "community/usercenter/ZYRProfileViewController.h"
#include "community/usercenter/ZYRUserCenterController.h"
#include "fnd/NotificationCenter.h"
#include "fnd/SecureStore.h"
#include "fnd/UserDefaults.h"
#include "photos/PhotoLibrary.h"
#include "photos/picker/ImagePickerController.h"
#include "ui/ActionSheet.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/ClassRegistry.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Storyboard.h"
#include "ui/Strings.h"
#include "ui/Window.h"

namespace my_info_screen_testing {

// A picture of bands: `colorAt(x, y)` for every pixel.
template <class F>
std::vector<std::uint8_t> bandsPng(int width, int height, F colorAt) {
    // Four bytes per pixel. The width is widened first, so the product is not worked out in int.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const ui::Color c = colorAt(x, y);
            // Rows follow each other without padding: in a picture 100 wide, the pixel (3, 2)
            // starts at byte (2 * 100 + 3) * 4 = 812.
            auto* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            // The colour parts run from 0 to 1 and are scaled to a byte, with the fraction cut
            // off; alpha is fixed at 255, so the picture is opaque.
            p[0] = static_cast<std::uint8_t>(c.r * 255);
            p[1] = static_cast<std::uint8_t>(c.g * 255);
            p[2] = static_cast<std::uint8_t>(c.b * 255);
            p[3] = 255;
        }
    return ui::Image::fromRGBA(rgba.data(), width, height)->pngData();
}

// Runs my info against the fakes. open() puts the screen in as a child of a plain root and leaves
// both in info and root, where the tests reach them and TearDown lets them go.
class MyInfoScreen : public community_fakes_testing::CommunityFakesTest {
protected:
    void SetUp() override {
        CommunityFakesTest::SetUp();
        UIDeviceZYRUIKit::resetCaches();
    }
    // Both controllers go before the base fixture does. The edit controller maker is static and
    // the device caches are shared too, so they are reset here or they would carry over into the
    // next test.
    void TearDown() override {
        info.reset();
        root.reset();
        ZYRProfileViewController::setEditControllerMaker({});
        CommunityFakesTest::TearDown();
        UIDeviceZYRUIKit::resetCaches();
    }
    void signIn() { signInAsPilot(); }
    // My info from the user centre's storyboard, shown under a plain root.
    void open(ui::ScreenType type) {
        setScreenType(type);
        // Cleared after the screen type is set, so that nothing remembered for the previous type
        // is used while the screen is built.
        UIDeviceZYRUIKit::resetCaches();
        // The storyboard makes its controllers from registered classes, so this comes before the
        // load; the cast below would otherwise not give a ZYRMyInfoViewController.
        ZYRUserCenterController::registerClasses();
        auto board = ui::Storyboard::load(ZYRUserCenterController::storyboardName(type));
        ASSERT_TRUE(board);
        info = std::dynamic_pointer_cast<ZYRMyInfoViewController>(
            board->instantiateViewController("ZYRUserCenterPage_myInfo"));
        ASSERT_TRUE(info);
        root = std::make_shared<ZYRViewController>();
        show(root);
        root->view()->addSubview(info->view());
        root->addChild(info);
        info->view()->setFrame(root->view()->bounds());
        // The profile comes in after its transition's second.
        step(kZYRMyInfoTransitionSeconds + 0.05);
        settle();
        drain();  // the profile's refresh
        layout();
    }
    // The picker comes on the next turn of the main queue, then slides in.
    void presentPicker() {
        // A small step of time lets the queued block run; settling then takes the picker to the
        // end of its slide.
        step(0.01);
        settle();
    }
    std::shared_ptr<ZYRMyInfoViewController> info;
    std::shared_ptr<ZYRViewController> root;
};

TEST_F(MyInfoScreen, TextsSeparatorAndTheLevelBarByScreenTypeThenTheProfileAfterTheTransition) {
    signIn();
    // The table covers both outcomes of levelBarFrame: IPhone4 falls to its default and has no
    // bar, while the other three have a frame each. The x of 0 is a placeholder, filled in from
    // the rating label in the loop.
    struct Case {
        ui::ScreenType type;
        std::optional<ui::Rect> bar;  // x comes from the rating label
    } cases[] = {{ui::ScreenType::IPhone4, std::nullopt},
                 {ui::ScreenType::IPhone5, ui::Rect{0, 110, 93, 5}},
                 {ui::ScreenType::IPhone6, ui::Rect{0, 115, 109, 5}},
                 {ui::ScreenType::IPad, ui::Rect{0, 210, 130, 10}}};
    for (const auto& c : cases) {
        // Puts the number of the screen type into each failure message, as all cases share the
        // same checks.
        SCOPED_TRACE(static_cast<int>(c.type));
        setScreenType(c.type);
        UIDeviceZYRUIKit::resetCaches();
        ZYRUserCenterController::registerClasses();
        auto board = ui::Storyboard::load(ZYRUserCenterController::storyboardName(c.type));
        ASSERT_TRUE(board);
        auto screen = std::dynamic_pointer_cast<ZYRMyInfoViewController>(
            board->instantiateViewController("ZYRUserCenterPage_myInfo"));
        ASSERT_TRUE(screen);
        // The view is loaded but not put in a window, which is why this test builds the screen
        // itself and does not use open().
        screen->loadViewIfNeeded();
        EXPECT_EQ(screen->barTitleLabel()->text(), ui::localizedString("myInfo_bar_title"));
        EXPECT_EQ(screen->aboutButton()->currentTitle(), ui::localizedString("myInfo_bar_about"));
        EXPECT_EQ(screen->badgeLabel()->text(), ui::localizedString("myInfo_badgeLabel"));
        EXPECT_EQ(screen->ratingLabel()->text(), ui::localizedString("myInfo_ratingLabel"));
        EXPECT_EQ(screen->accountLabel()->text(), "Alex B.");
        EXPECT_DOUBLE_EQ(screen->accountLabel()->layer()->shadowOpacity(), 0.2);
        EXPECT_DOUBLE_EQ(screen->userAvatarButton()->layer()->cornerRadius(), 5);
        // The separator's line has no accessor; it is found by its tag, 1000 plus the border
        // position.
        auto line = screen->seperatorView()->viewWithTag(1000 + ZYRBorderPositionBottom);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->backgroundColor(), ui::Color::gray(201.0 / 255));
        EXPECT_TRUE(screen->enableAvatarEdit());
        if (c.bar) {
            ASSERT_TRUE(screen->levelProgressView());
            ui::Rect expected = *c.bar;
            // Only x is taken from the screen, since it depends on the label's layout; y, width
            // and height must match the table exactly.
            expected.origin.x = screen->ratingLabel()->frame().origin.x;
            EXPECT_EQ(screen->levelProgressView()->frame(), expected);
            EXPECT_EQ(screen->levelProgressView()->superview(), screen->view());
        } else {
            EXPECT_FALSE(screen->levelProgressView());
        }
        // Both children embedded; the cloud album shows until the transition's second is over.
        ASSERT_TRUE(screen->profileVC());
        ASSERT_TRUE(screen->cloudAlbumVC());
        EXPECT_EQ(screen->currentViewController(), screen->cloudAlbumVC());
        // A little more than the transition itself, so that it is surely over when the current
        // controller is read.
        step(kZYRMyInfoTransitionSeconds + 0.05);
        EXPECT_EQ(screen->currentViewController(), screen->profileVC());
        // Only the album's view leaves the screen. Its controller is kept, and the button below
        // shows the same one again.
        EXPECT_FALSE(screen->cloudAlbumVC()->view()->superview());
        // The cloud-album button brings the album back; again, nothing moves.
        screen->cloudAlbumButtonAction();
        step(kZYRMyInfoTransitionSeconds + 0.05);
        EXPECT_EQ(screen->currentViewController(), screen->cloudAlbumVC());
        // A second press while the album is already showing. No time is stepped afterwards, so the
        // current controller has to be right at once.
        screen->cloudAlbumButtonAction();
        EXPECT_EQ(screen->currentViewController(), screen->cloudAlbumVC());
    }
}

TEST_F(MyInfoScreen, OnlyProfileAndAvatarNoticesRedrawAndTheScrollViewBouncesOnlyAtTheTop) {
    signIn();
    open(ui::ScreenType::IPhone6);
    // Opening the screen may have redrawn the profile already, so the checks compare with this
    // count and not with zero.
    const int before = info->profileRedraws();
    auto& nc = fnd::NotificationCenter::defaultCenter();
    // 0 and 3 lie just outside the two types that redraw, so a range that is one too wide would
    // show here.
    for (int type : {0, 3}) nc.post(kZYRAccountManagerNotification, type);
    step(0.01);
    EXPECT_EQ(info->profileRedraws(), before);
    for (int type : {1, 2}) nc.post(kZYRAccountManagerNotification, type);
    step(0.01);
    // Two notices posted in a row must give two redraws; they are not merged into one.
    EXPECT_EQ(info->profileRedraws(), before + 2);

    // A scroll view of the test's own, passed straight to the callback. It is moved off the top
    // first, so the second half shows that bouncing is turned on again and was not merely left on.
    ui::ScrollView scroll;
    scroll.setContentSize({100, 1000});
    scroll.setContentOffset({0, 20});
    info->scrollViewDidScroll(scroll);
    EXPECT_FALSE(scroll.bounces());
    scroll.setContentOffset({0, 0});
    info->scrollViewDidScroll(scroll);
    EXPECT_TRUE(scroll.bounces());
}

// The picked picture fills the square, centred; the fakes receive it as a
// 256 x 256 PNG and serve it back.
TEST_F(MyInfoScreen, APickedPictureBecomesTheSquareAvatarTheFakesReceive) {
    signIn();
    const ui::Color red = ui::Color::red(), green = ui::Color::green(), blue = ui::Color::blue(),
                    yellow = ui::Color::yellow();
    // colorAt works in the picture's own pixels, expected in those of the finished avatar. For the
    // tall picture the scale is 256 / 100 = 2.56, so it is 768 high and drawn from y = -256.
    // Avatar row 3 then shows source row 259 / 2.56, about 101, and row 252 about 198, both inside
    // the middle band.
    struct Case {
        const char* name;
        int width, height;
        std::function<ui::Color(int, int)> colorAt;
        std::vector<std::pair<ui::Point, ui::Color>> expected;  // avatar pixels
    } cases[] = {
        // Wide: the middle 512 x 512 is green, the quarters either side are cut off.
        {"1024 x 512", 1024, 512, [&](int x, int) { return x < 256 ? red : x < 768 ? green : blue; },
         {{{2, 2}, green}, {{253, 128}, green}, {{128, 253}, green}}},
        // Tall: scaled by 2.56, the full width of rows 100 to 200.
        {"100 x 300", 100, 300,
         [&](int x, int y) { return y < 100 ? red : y >= 200 ? blue : x < 50 ? green : yellow; },
         {{{3, 3}, green}, {{3, 252}, green}, {{252, 3}, yellow}, {{252, 252}, yellow}}},
    };
    // Opened once for both pictures, so the second round starts with the first avatar in place and
    // has to replace it.
    open(ui::ScreenType::IPhone6);
    auto library = photos::Library::shared();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fnd::OptionalError error;
        // Written to the library first, because the picker is later handed this asset and not the
        // image data.
        auto asset = library->writeImageData(bandsPng(c.width, c.height, c.colorAt), "PNG", &error);
        ASSERT_TRUE(asset);

        info->changeUserAvatarAction();
        auto sheet = window().findFirst<ui::ActionSheet>();
        ASSERT_TRUE(sheet);
        ASSERT_EQ(sheet->numberOfButtons(), 2);
        // The clicks go by index, so the order matters: 0 is the camera and 1 the albums.
        EXPECT_EQ(sheet->buttonTitleAtIndex(0), "Camera");
        EXPECT_EQ(sheet->buttonTitleAtIndex(1), "Albums");
        EXPECT_EQ(sheet->actionSheetStyle(), ui::ActionSheetStyle::BlackTranslucent);
        sheet->clickButtonAtIndex(1);
        EXPECT_FALSE(info->presentedViewController()) << "the next turn of the main queue";
        presentPicker();
        auto nest = info->portraitNestController();
        ASSERT_TRUE(nest);
        // The picker is wrapped in a controller that allows portrait only, so the presented
        // controller is the wrapper and not the picker.
        EXPECT_EQ(nest->supportedOrientation(), ZYRMyInfoViewController::kPortraitMask);
        EXPECT_EQ(info->presentedViewController(), nest);
        EXPECT_EQ(info->imagePickerController()->title(), "Photos");

        // Counted just before the pick, so that requests from opening the screen or from the first
        // round cannot end the wait below.
        const std::size_t sent = requestCount();
        info->imagePickerController()->pickAsset(*asset);
        settle();
        EXPECT_FALSE(info->presentedViewController());
        // Read before the wait for the upload: the account manager and the button already have the
        // new picture by then, without needing the server's reply.
        auto avatar = ZYRAccountManager::sharedManager()->avatar();
        ASSERT_TRUE(avatar);
        EXPECT_EQ(avatar->pixelWidth(), 256);
        EXPECT_EQ(avatar->pixelHeight(), 256);
        EXPECT_EQ(info->userAvatarButton()->currentImage(), avatar);
        // Waits for the request to reach the fakes and then drains, so that lastRequest() is the
        // upload and not an earlier one.
        ASSERT_TRUE(waitFor([&] { return requestCount() > sent; }));
        drain();
        EXPECT_EQ(lastRequest()["path"], fnd::Value("api/profiles/my/avatar"));

        // What the fakes hold: read back through the account's avatar request.
        ui::ImagePtr served;
        bool done = false;
        // The block writes to locals by reference, so the test must not leave this scope before
        // done is set, which the wait below sees to.
        ZYRAccountManager::sharedManager()->vistraneRefreshUserAvatar(
            [&](bool, const std::optional<fnd::Error>&, ui::ImagePtr image) {
                served = image;
                done = true;
            });
        ASSERT_TRUE(waitFor([&] { return done; }));
        ASSERT_TRUE(served);
        EXPECT_EQ(served->pixelWidth(), 256);
        EXPECT_EQ(served->pixelHeight(), 256);
        // Compared with a tolerance, not for equality, because scaling and rounding to bytes can
        // shift a colour slightly. The points lie a few pixels away from the edges and from the
        // border between two bands.
        for (const auto& [at, colour] : c.expected)
            EXPECT_LT(colorDistance(served->pixel(static_cast<int>(at.x), static_cast<int>(at.y)), colour), 0.05)
                << at.x << "," << at.y;
        // Leaves nothing under way that could be counted as the next picture's request.
        drain();
    }
}

TEST_F(MyInfoScreen, CameraDoesNothingAndCancelClosesThePicker) {
    signIn();
    open(ui::ScreenType::IPhone6);
    const std::size_t sent = requestCount();
    // Never shown; the handler is called directly with the index of the button, 0 for the camera
    // and 1 for the albums.
    ui::ActionSheet sheet;
    info->actionSheetClickedButtonAtIndex(sheet, 0);
    settle();
    EXPECT_FALSE(info->presentedViewController());
    // The camera choice stops before any wrapper is made, so there is neither a presented
    // controller nor one waiting.
    EXPECT_FALSE(info->portraitNestController());
    info->actionSheetClickedButtonAtIndex(sheet, 1);
    presentPicker();
    ASSERT_TRUE(info->presentedViewController());
    info->imagePickerControllerDidCancel(*info->imagePickerController());
    settle();
    EXPECT_FALSE(info->presentedViewController());
    // Covers both halves of the test: neither the camera choice nor the cancelled picker sent
    // anything.
    EXPECT_EQ(requestCount(), sent);
}

TEST_F(MyInfoScreen, OnThePadThePickerGoesInAPopoverBesideTheAvatar) {
    signIn();
    open(ui::ScreenType::IPad);
    ui::ActionSheet sheet;
    info->actionSheetClickedButtonAtIndex(sheet, 1);
    presentPicker();
    ASSERT_TRUE(info->pickImagePopoverController());
    // The portrait wrapper belongs to the phone's path. On the pad the popover holds the picker
    // directly, so the picker itself is the presented controller.
    EXPECT_FALSE(info->portraitNestController());
    EXPECT_EQ(info->pickImagePopoverController()->contentViewController(), info->imagePickerController());
    EXPECT_EQ(info->pickImagePopoverController()->popoverContentSize(), ZYRMyInfoViewController::kPickerPopoverSize);
    EXPECT_EQ(info->presentedViewController(), info->imagePickerController());
    info->imagePickerControllerDidCancel(*info->imagePickerController());
    settle();
    EXPECT_FALSE(info->presentedViewController());
}

// A home screen the test registers under the root controller's name.
class NewHome : public ZYRViewController {
public:
    std::string className() const override { return "ZYRRootController"; }
};

TEST_F(MyInfoScreen, SignOutAsksThenForgetsTheAccountAndPutsANewHomeScreenInTheWindow) {
    signIn();
    // Sign-out makes its new root from the class registered under this name. Using a type of the
    // test's own lets the cast further down tell the new root from the plain one that open() puts
    // in.
    ui::ClassRegistry::shared().registerControllerClass<NewHome>("ZYRRootController");
    open(ui::ScreenType::IPhone6);
    // Weak, so that watching the old root does not keep it alive.
    std::weak_ptr<ZYRViewController> oldRoot = root;
    // Asked afresh on each use, because the second sign-out puts up another alert than the first.
    auto shown = [] { return ui::AlertView::visibleAlert(); };
    // Cancel keeps everything.
    info->signOutButtonAction();
    ASSERT_TRUE(shown());
    EXPECT_EQ(shown()->tag(), kZYRMyInfoSignOutAlertTag);
    EXPECT_EQ(shown()->title(), ui::localizedString("logout_alertTitle"));
    // Index 0 is cancel and 1 confirms, so the first round must leave both the login and the
    // window's root as they were.
    shown()->clickButtonAtIndex(0);
    settle();
    EXPECT_TRUE(ZYRAccountManager::sharedManager()->isUserLogin());
    EXPECT_EQ(window().rootViewController(), root);

    info->signOutButtonAction();
    ASSERT_TRUE(shown());
    shown()->clickButtonAtIndex(1);
    settle();
    EXPECT_FALSE(ZYRAccountManager::sharedManager()->isUserLogin());
    // The token and the login record are kept in two places, the secure store and the user
    // defaults, and both have to be emptied.
    EXPECT_FALSE(fnd::SecureStore::get(kZYRLoginInfoKey, kZYRLoginInfoTokenKey));
    EXPECT_TRUE(fnd::UserDefaults::standard().objectForKey(kZYRLoginInfoKey).isNull());
    EXPECT_TRUE(std::dynamic_pointer_cast<NewHome>(window().rootViewController()));
    // The fixture still holds the screen at this point, so its view can be asked; it must already
    // be out of the window.
    EXPECT_FALSE(info->view()->window());
    // The old root and this screen go with the window's old root.
    info.reset();
    root.reset();
    settle();
    // The test has dropped its own two references by now, so this holds only if nothing else, such
    // as the window or a pending block, still keeps the old root.
    EXPECT_TRUE(oldRoot.expired());
}

}  // namespace my_info_screen_testing
