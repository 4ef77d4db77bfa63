// The home screen: its model on its own, then the root controller in a window
// on the manual clock: the start-up order, the link wiring and the signal
// light, the status panel fed by the real status model through the real
// decoder, the slide show over lists in the test's own Documents folder, and
// the tilt from a manual motion provider.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "ZYRWidget/ZYRButton.h"
#include "ZYRWidget/ZYRImageView.h"
#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRTableView.h"
#include "ZYRWidget/ZYRTestTool.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRView.h"
#include "ZYRWidget/ZYRNotifyButton.h"
#include "analytics/Analytics.h"
#include "app/ZYRAppDelegate.h"
#include "app/ZYRLinkStartup.h"
#include "app/home/ZYRBackgroundItem.h"
#include "app/home/ZYRHomeModel.h"
#include "app/home/ZYRRootController.h"
#include "app/home/ZYRSignalLightView.h"
#include "app/home/ZYRStatusTableViewCell.h"
#include "app/home/ZYRStatusView.h"
#include "community/account/ZYRAccountManager.h"
#include "community/academy/ZYRCollegeContentManager.h"
#include "community/academy/ZYRCollegeController.h"
#include "community/support/ZYRServiceViewController.h"
#include "community/support/ZYRSimpleWebViewController.h"
#include "community/usercenter/ZYRUserCenterController.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/NotificationCenter.h"
#include "fnd/PropertyList.h"
#include "fnd/Singleton.h"
#include "geo/Motion.h"
#include "protocol/ZYRPackCommandSink.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRCommonCommands.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/tests/ParamTestSupport.h"
#include "protocol/product/ZYRMainModelManager.h"
#include "protocol/product/ZYRProductManager.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Strings.h"
#include "ui/ViewController.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

namespace {

namespace home = ZYRHomeModel;

// ZYR_KEEP_SCREENSHOTS=DIR keeps the screen tests' pictures for a person to look at.
void keepHomeScreenshot(const std::string& path) {
    // An unset variable or an empty path makes this a no-op, so screen tests can call it
    // unconditionally. A kept picture takes the last component of the path as its name, so two
    // tests writing the same screenshot name would overwrite each other in that folder.
    const char* dir = std::getenv("ZYR_KEEP_SCREENSHOTS");
    if (!dir || path.empty()) return;
    // An unreadable screenshot is skipped and the write's result is dropped: keeping pictures is a
    // convenience and must not decide whether a test passes.
    if (auto bytes = fnd::files::readAll(path))
        fnd::files::writeAtomically(fnd::files::join(dir, fnd::files::lastPathComponent(path)), bytes->view());
}

// ---------------------------------------------------------------- the model

TEST(ZYRHomeModel, LightStatesRowNamesAndIndicators) {
    // The state is a plain function of the link: connected gives green, not connected gives red.
    // The third image, "normal", is never chosen by this function and is reached only by asking
    // for state 2 directly.
    EXPECT_EQ(home::signalLightState(true), home::kLightGreen);
    EXPECT_EQ(home::signalLightState(false), home::kLightRed);
    // States 3 and -1 lie just outside the range on either side. They must give no name rather
    // than an empty one, because the light view keeps its present image when there is none to set.
    const std::pair<int, std::optional<std::string>> lights[] = {
        {0, "main_signal_light_red.png"}, {1, "main_signal_light_green.png"},
        {2, "main_signal_light_normal.png"}, {3, std::nullopt}, {-1, std::nullopt}};
    for (const auto& [state, image] : lights) EXPECT_EQ(home::signalLightImageName(state), image) << state;

    // Types without a name of their own print their number with a trailing space, as in "Other
    // Type:11 ". The tenth row of the status panel is such a type, so its expected text depends on
    // this exact format.
    const std::pair<unsigned, const char*> names[] = {
        {1, "CAMERA"}, {3, "MAIN CONTROLLER"}, {4, "GIMBAL"}, {5, "Center Board"}, {6, "REMOTE CONTROL"},
        {8, "Air Encoder"}, {9, "Air Wireless"}, {13, "Ground Encoder"}, {14, "Ground Wireless"},
        {11, "Other Type:11 "}, {0, "Other Type:0 "}, {31, "Other Type:31 "}};
    for (const auto& [type, name] : names) EXPECT_EQ(home::statusRowName(type), name) << type;

    // Status 0 is the good answer and 1 the unknown one. Status 2 has no picture, which the panel
    // turns into a null image.
    EXPECT_EQ(home::statusIndicatorImageName(0), "status_indicator_checkmark.png");
    EXPECT_EQ(home::statusIndicatorImageName(1), "status_indicator_question_mark.png");
    EXPECT_EQ(home::statusIndicatorImageName(2), std::nullopt);
}

// The cases trace r = 0.09 x pitch and p = -0.06 x b, with b = roll - 0.3 pi in orientation 4.
// Orientation 3 flips the sign of r and takes b from the mirrored roll, so both ways of holding
// the device upright give zero tilt.
TEST(ZYRHomeModel, TiltFollowsTheFormulaWithinThreeDegrees) {
    const double k = home::kTiltLimit, pi = M_PI;
    struct Case {
        double pitch, roll;
        int orientation;
        double r, p;
    };
    // The columns r and p hold the formula's result before limiting. In the mirrored row b is -0.6
    // pi, so p is about 0.113 rad, above the limit of 3 degrees (about 0.052 rad). In the sixth
    // row both parts come to 0.18 and are cut the same way.
    const Case cases[] = {
        {0, 0.3 * pi, 4, 0, 0},                   // held as usual: untilted
        {0, -0.3 * pi, 3, 0, 0},                  // the same in landscape right
        {0.1, 0.3 * pi, 4, 0.009, 0},             // small pitch: 0.09 x pitch
        {0.1, 0.3 * pi, 3, -0.009, 0.06 * (0.6 * pi)},  // mirrored; b = -(roll + 0.3 pi)
        {0, 0.3 * pi + 0.5, 4, 0, -0.03},         // p = -0.06 x b
        {2.0, 0.3 * pi - 3, 4, k, k},             // large: limited to 3 degrees
        {-2.0, 0.3 * pi + 3, 4, -k, -k},
    };
    for (const auto& c : cases) {
        // The expected values are clamped here as well, so a row may state the unlimited result
        // and still match. Roll and pitch are limited separately: one reaching the limit does not
        // scale the other down.
        auto t = home::tiltFor(c.pitch, c.roll, c.orientation);
        EXPECT_NEAR(t.roll, std::clamp(c.r, -k, k), 1e-12) << c.pitch << " " << c.roll << " " << c.orientation;
        EXPECT_NEAR(t.pitch, std::clamp(c.p, -k, k), 1e-12) << c.pitch << " " << c.roll << " " << c.orientation;
    }
}

// These small rules are checked without a window. The controller builds its slide show, captions,
// storyboard choice and sign-in handling on them, so a change here shows up again in the screen
// tests below.
TEST(ZYRHomeModel, SlideIndexCaptionsStoryboardsLoginAndRefreshes) {
    // An index still inside the list is kept, which lets the show go on from the same item. One
    // past the end starts again at 0, as when a remembered index 3 meets a list of one.
    EXPECT_EQ(home::clampedIndex(2, 3), 2);
    EXPECT_EQ(home::clampedIndex(3, 1), 0);  // beyond a shorter list
    EXPECT_EQ(home::nextIndex(0, 1), 0);     // one item: into itself
    EXPECT_EQ(home::nextIndex(1, 3), 2);
    // The last item wraps to the first: index 2 of 3 gives 0. With one item the next is always 0,
    // so the show cross-fades the picture into itself instead of stopping.
    EXPECT_EQ(home::nextIndex(2, 3), 0);
    EXPECT_EQ(home::nameCaption("Mira", "Halvern 3X"), "Mira shot with Halvern 3X");
    // A caption needs both parts. Having no value differs from having an empty text: it tells the
    // controller to leave the label as it is, so the previous caption stays on screen.
    EXPECT_EQ(home::nameCaption("", "Halvern 3X"), std::nullopt);
    EXPECT_EQ(home::nameCaption("Mira", ""), std::nullopt);

    using ui::ScreenType;
    // Each row checks the flight and the user centre storyboards together. IPhone4 and Unknown
    // have no boards of their own and share those of IPhone5, so an unrecognised screen still gets
    // a layout.
    const std::tuple<ScreenType, const char*, const char*> boards[] = {
        {ScreenType::IPad, "Main_iPad", "ZYRUserCenter_iPad"},
        {ScreenType::IPhone6Plus, "Main_iPhone6+", "ZYRUserCenter_iPhone6+"},
        {ScreenType::IPhone6, "Main_iPhone6", "ZYRUserCenter_iPhone6"},
        {ScreenType::IPhone5, "Main_iPhone5", "ZYRUserCenter_iPhone5"},
        {ScreenType::IPhone4, "Main_iPhone5", "ZYRUserCenter_iPhone5"},
        {ScreenType::Unknown, "Main_iPhone5", "ZYRUserCenter_iPhone5"}};
    for (const auto& [type, flight, user] : boards) {
        EXPECT_EQ(home::flightStoryboardName(type), flight) << int(type);
        EXPECT_EQ(home::userCenterStoryboardName(type), user) << int(type);
    }

    using O = home::LoginOutcome;
    // The first argument is the sign-in status, 0 for signed in and 1 for cancelled. The second is
    // the overlay's tag, where 111 marks a sign-in that was started from the flight screen. Both
    // are needed to decide where the user goes next.
    EXPECT_EQ(home::loginOutcome(0, 0), O::LaunchUserCenter);
    EXPECT_EQ(home::loginOutcome(0, 111), O::LaunchUserCenterFromFlight);
    EXPECT_EQ(home::loginOutcome(1, 0), O::StayHome);
    EXPECT_EQ(home::loginOutcome(1, 111), O::BackToFlight);

    // The stamp accepts the first time and then only one more than 43200 s after the last
    // accepted. Exactly 43200 s is still refused, and a refusal must not move the stamp: otherwise
    // the call at 43200.5 s would count only half a second and be refused too.
    home::RefreshStamp stamp;
    EXPECT_TRUE(stamp.take(1000));
    EXPECT_FALSE(stamp.take(1000 + 3600));
    EXPECT_FALSE(stamp.take(1000 + 43200));
    EXPECT_TRUE(stamp.take(1000 + 43200.5));
}

// Only the keys listed here are checked. A new text on the home screen needs its key added to this
// list, or a missing table entry would go unnoticed by this test.
TEST(ZYRHomeModel, EveryKeyHasATextInTheDefaultTable) {
    for (const char* key : {home::kVersionFormatKey, home::kNameCaptionKey, home::kStatusTitleKey, "fpv_button_title",
                            "gs_button_title", "ass_button_title", "userCenter_button_title",
                            "userCenter_service_label"}) {
        std::string text = ui::localizedString(key, "");
        EXPECT_FALSE(text.empty()) << key;
    }
}

// ---------------------------------------------------------------- background items


// ---------------------------------------------------------------- background lists of the test's own

std::string bgDocuments() { return fnd::container::documentsPath(); }
// A real picture of the bundle, copied to `path`.
void putBgPicture(const std::string& path) {
    // A real picture is copied because the items decode what they find. The ASSERT lines end only
    // this helper, not the calling test, which goes on with the failure recorded.
    auto bytes = fnd::files::readAll(fnd::bundle::pathForResource("bg_lake_dawn", "png"));
    ASSERT_TRUE(bytes);
    // The folder is made first because a name such as "a/b.png" needs a subfolder that a new
    // Documents folder does not have.
    fnd::files::createDirectories(fnd::files::deletingLastPathComponent(path));
    ASSERT_TRUE(fnd::files::writeAtomically(path, bytes->view()));
}
void putBgDocumentsPicture(const std::string& name) { putBgPicture(fnd::files::join(bgDocuments(), name)); }
// The texts are derived from the image name so that a test can tell which entry is shown:
// "one.png" gives the state "state one.png" and, with the default user and device, the caption "u
// shot with d". Passing an empty user or device produces an entry without a caption.
fnd::Value bgEntry(const std::string& image, const std::string& user = "u", const std::string& device = "d") {
    fnd::Dictionary d;
    d.set("imageName", fnd::Value(image));
    d.set("state", fnd::Value("state " + image));
    d.set("location", fnd::Value("at " + image));
    d.set("user", fnd::Value(user));
    d.set("device", fnd::Value(device));
    return fnd::Value(std::move(d));
}
// The list goes under the hidden name that the loader looks for in Documents. Write it before home
// is shown, or while it is away, because the screen reads the list when it appears.
void writeBgList(const fnd::Array& entries) {
    ASSERT_TRUE(fnd::plist::writeFile(fnd::files::join(bgDocuments(), ".bgInfo.plist"), fnd::Value(entries)));
}

class BackgroundList : public fnd::testing::AppTest {};

TEST_F(BackgroundList, TheBundleListHasItsPictures) {
    // No list was written to Documents, so this load falls through to the one in the bundle.
    auto items = ZYRBackgroundItem::loadList();
    ASSERT_TRUE(items);
    ASSERT_GE(items->size(), 3u);
    for (const auto& item : *items) {
        EXPECT_FALSE(item->stateString.empty());
        // The decoding is put off so that loading a long list stays cheap in time and memory. The
        // flag must therefore be false until image() is called below.
        EXPECT_FALSE(item->isImageLoaded());  // decoded only when first read
        ASSERT_TRUE(item->image()) << item->imageName;
        EXPECT_TRUE(item->isImageLoaded());
        auto again = item->image();
        // Repeated reads must give the same image object, not decode the file again.
        EXPECT_EQ(again, item->image());
        // A decoded image belongs to the address it came from, so a new address drops it. The new
        // path need not exist, since nothing reads the image after this.
        item->setImageURL(item->imageURL() + ".other");
        EXPECT_FALSE(item->isImageLoaded());
    }
}

TEST_F(BackgroundList, DocumentsListWinsAndNamesThatLeaveTheFolderAreLeftOut) {
    putBgPicture(fnd::files::join(bgDocuments(), "mine.png"));
    // Files that a name with "/" or ".." would reach: they exist, and still are not read.
    putBgPicture(fnd::files::join(bgDocuments(), "a/b.png"));
    putBgPicture(fnd::files::join(fnd::files::deletingLastPathComponent(bgDocuments()), "x.png"));
    // Of the seven entries two survive: "mine.png", found in Documents, and "bg_alpine_ridge.png",
    // found in the bundle. The others leave the folder, name no picture or are not dictionaries.
    // One bad entry must not cost the rest of the list.
    writeBgList({bgEntry("../x.png"), bgEntry("mine.png"), bgEntry("a/b.png"), bgEntry(".."), bgEntry("missing.png"),
               bgEntry("bg_alpine_ridge.png"), fnd::Value("not a dictionary")});
    // A refused name gives an empty path, the same for a step upwards and for a subfolder. The
    // files behind both names exist, so the refusal comes from the name alone.
    EXPECT_EQ(ZYRBackgroundItem::pathForImageName("../x.png"), "");
    EXPECT_EQ(ZYRBackgroundItem::pathForImageName("a/b.png"), "");
    // The load is run once just to capture its console output: a dropped entry is named there,
    // which tells whoever wrote the list why a picture does not appear.
    std::string console = fnd::testing::consoleOutputOf([] { (void)ZYRBackgroundItem::loadList(); });
    EXPECT_NE(console.find("../x.png"), std::string::npos) << console;
    auto items = ZYRBackgroundItem::loadList();
    ASSERT_TRUE(items);
    // The surviving entries keep the order of the list. The slide show steps through them by
    // index, so the order here is the order on screen.
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[0]->imageURL(), fnd::files::join(bgDocuments(), "mine.png"));
    EXPECT_EQ((*items)[1]->imageName, "bg_alpine_ridge.png");  // from the bundle
    // The user text comes from the entry in Documents even though the picture itself is the
    // bundle's: the two sources are mixed per item.
    EXPECT_EQ((*items)[1]->userName, "u");
}

TEST_F(BackgroundList, AnUnreadableDocumentsListFallsBackToTheBundle) {
    // Four bytes that are no property list. The file exists and can be read, so this shows that a
    // list which does not parse must not win over the bundle's merely by being there.
    ASSERT_TRUE(fnd::files::writeAtomically(fnd::files::join(bgDocuments(), ".bgInfo.plist"),
                                            fnd::Data{'n', 'o', 'p', 'e'}.view()));
    auto items = ZYRBackgroundItem::loadList();
    ASSERT_TRUE(items);
    EXPECT_GE(items->size(), 3u);
}

// ---------------------------------------------------------------- the screen

class HomeScreen : public ui::testing::ScreenTest {
protected:
    // The service manager must exist before a test calls showHome(), because home's start-up wires
    // and starts the links of this very instance. Port 0 asks the system for a free port, so test
    // processes running side by side do not collide.
    void SetUp() override {
        ScreenTest::SetUp();
        // System-given ports: the screen's tests need no lock on the fixed ones.
        ZYRServiceManager::Configuration config;
        config.usbPort = 0;
        config.usbVideoPort = 0;
        createServiceManager(config);
    }
    // The motion provider and the links are shut down while the base fixture's environment still
    // stands. The default configuration is static and would outlive the fixture, so it is put back
    // for the tests that follow.
    void TearDown() override {
        geo::installMotionProvider(nullptr);
        stopDeviceLinks();
        ScreenTest::TearDown();
        ZYRServiceManager::setDefaultConfiguration(ZYRServiceManager::Configuration{});
    }
    std::shared_ptr<ZYRRootController> showHome() {
        auto root = std::make_shared<ZYRRootController>();
        show(root);
        // One short step runs the work that showing the screen has queued. Tests that count
        // seconds start about 0.01 s after home appeared, which is why a further step of 10 s
        // reliably reaches the first picture change.
        step(0.01);
        return root;
    }
    // What the link's event thread does.
    void linkEvent(unsigned event) {
        auto manager = ZYRServiceManager::existingInstance();
        // The event is raised on another thread, as in the running application, and joined so that
        // the manager has finished with it. The listeners do their part on the main queue, and the
        // second step also runs what the first one queued.
        std::thread([&] { manager->serviceDidReceiveEvent(*manager->usbService(), event); }).join();
        step(0.01);
        step(0.01);
    }
    // Returns an empty string when the view holds no image, so a comparison fails readably instead
    // of reading through a null pointer.
    static std::string lightImage(ZYRRootController& root) {
        auto image = root.signalLightView()->signalLightImageView()->image();
        return image ? image->name() : "";
    }
    // Stands in for the detection of the flight controller: the posted object names the device and
    // the dictionary carries its state. The step lets the status model and the panel react before
    // the caller reads the rows.
    void mcConnected(bool connected) {
        fnd::Dictionary info;
        info.set("isConnected", fnd::Value(connected));
        fnd::NotificationCenter::defaultCenter().post(kZYRDeviceConnectionNotification, std::any(std::string("MC")),
                                                      info);
        step(0.01);
    }
    // A module's status push through the real decoder.
    void statusPush(std::uint8_t senderType) {
        // Builds a complete frame and sends it through the pack manager, so decoding, dispatch and
        // the status model are all exercised. Sender 1 reports with a command and a 34-byte
        // payload of its own; the other senders share one command whose four-byte value 0 shows as
        // a checkmark.
        PackExtHeader ext;
        ext.sender = PackDevice::make(senderType, 0);
        ext.receiver = PackDevice::make(2, 0);
        if (senderType == 1) {
            ext.cmdSet = 2;
            ext.cmdID = 128;
            ZYRPackManager::sharedInstance()->receiveCommandData(paramtest::encodeFrame(ext, std::nullopt, fnd::Data(34)));
        } else {
            ext.cmdSet = 0;
            ext.cmdID = 241;
            ZYRPackManager::sharedInstance()->receiveCommandData(
                paramtest::encodeFrame(ext, std::nullopt, paramtest::u32le(0)));
        }
        step(0.01);
    }
    struct Row {
        std::string name;
        std::string indicator;
    };
    // The rows are read by asking the panel as the table's data source, which gives the model's
    // state at this moment even while the panel is hidden.
    std::vector<Row> panelRows(ZYRRootController& root) {
        auto panel = root.statusView();
        auto table = panel->tableView();
        std::vector<Row> rows;
        int n = panel->tableViewNumberOfRowsInSection(*table, 0);
        for (int i = 0; i < n; ++i) {
            auto cell = std::dynamic_pointer_cast<ZYRStatusTableViewCell>(
                panel->tableViewCellForRowAtIndexPath(*table, ui::IndexPath::forRow(i, 0)));
            auto image = cell->indicatorImageView()->image();
            rows.push_back({cell->nameLabel()->text(), image ? image->name() : ""});
        }
        // The table's own count is compared with the data source's. They differ if the panel
        // changes its data without reloading the table, so every caller of this helper checks that
        // too.
        EXPECT_EQ(table->numberOfRowsInSection(0), n);
        return rows;
    }
};

TEST_F(HomeScreen, CreatesTheSingletonsInTheirOrderThenWiresAndStartsTheLinks) {
    auto& registry = fnd::SingletonRegistry::instance();
    // SetUp already made a service manager, so the registry is emptied to give a clean creation
    // order. That drops the manager as well, and a new one with free ports has to be made before
    // home is shown.
    registry.resetAll();
    ZYRServiceManager::Configuration config;
    config.usbPort = 0;
    config.usbVideoPort = 0;
    auto manager = createServiceManager(config);
    EXPECT_FALSE(manager->hasStatus(ZYRServiceStatusBit::isConnecting));
    auto root = showHome();

    // Other singletons may be created along the way, so the creation order is filtered down to the
    // start-up list before comparing. What must hold is the relative order and that none of the
    // listed ones is missing.
    std::vector<std::type_index> expected, created;
    for (const auto& s : ZYRRootController::startupSingletons()) expected.push_back(s.type);
    for (const auto& type : registry.creationOrder())
        if (std::find(expected.begin(), expected.end(), type) != expected.end()) created.push_back(type);
    EXPECT_EQ(created, expected);
    // The bytes go from the link straight to the pack manager's sink.
    EXPECT_TRUE(std::dynamic_pointer_cast<ZYRPackCommandSink>(manager->commandsDelegate()));
    EXPECT_TRUE(manager->hasStatus(ZYRServiceStatusBit::isConnecting));
    EXPECT_TRUE(manager->usbService()->usbServer()->isServerRunning());
    EXPECT_EQ(linkRootController(), root);
    // Once per run: a second call creates and starts nothing.
    auto before = registry.creationOrder();
    auto sink = manager->commandsDelegate();
    // Start-up work is guarded against repetition: a second run must not create singletons,
    // replace the delegate or start the links again.
    root->initObject();
    EXPECT_EQ(registry.creationOrder(), before);
    EXPECT_EQ(manager->commandsDelegate(), sink);
}

TEST_F(HomeScreen, TheLightFollowsSuccessAndBreakButNotAFailure) {
    auto root = showHome();
    // Before any link event the light is already red, not empty: the controller sets it from the
    // connection state while starting.
    EXPECT_EQ(lightImage(*root), "main_signal_light_red.png");
    EXPECT_EQ(root->signalLightView()->lightState(), home::kLightRed);

    linkEvent(ZYRServiceEventConnected);
    EXPECT_EQ(lightImage(*root), "main_signal_light_green.png");
    // A failure clears the bit but calls no listener: the light keeps its state.
    linkEvent(ZYRServiceEventFailed);
    EXPECT_FALSE(ZYRServiceManager::existingInstance()->hasStatus(ZYRServiceStatusBit::isConnected));
    EXPECT_EQ(lightImage(*root), "main_signal_light_green.png");
    // Connecting again after the failure sets the bit once more, so the break that follows really
    // ends a connection and reaches the listener that turns the light red.
    linkEvent(ZYRServiceEventConnected);
    linkEvent(ZYRServiceEventBroken);
    EXPECT_EQ(lightImage(*root), "main_signal_light_red.png");
    linkEvent(ZYRServiceEventConnected);
    EXPECT_EQ(lightImage(*root), "main_signal_light_green.png");

    // State 3 leaves the image.
    root->signalLightView()->changeLightImageViewState(3);
    EXPECT_EQ(lightImage(*root), "main_signal_light_green.png");
    EXPECT_EQ(root->signalLightView()->lightState(), home::kLightGreen);
    root->signalLightView()->changeLightImageViewState(2);
    EXPECT_EQ(lightImage(*root), "main_signal_light_normal.png");
}

TEST_F(HomeScreen, TheThreeByteKindsReachTheirOwnInputs) {
    showHome();
    // The links' commands delegate the start-up set: the pack manager's sink.
    auto links = ZYRServiceManager::existingInstance()->commandsDelegate();
    ASSERT_TRUE(links);
    int heard = 0;
    auto token = ZYRPackManager::sharedInstance()->listenPackClass<ZYRCommonPushStatusPack>(
        [&](const std::shared_ptr<ZYRBasePack>&) { ++heard; });
    PackExtHeader ext;
    ext.sender = PackDevice::make(6, 0);
    ext.receiver = PackDevice::make(2, 0);
    ext.cmdSet = 0;
    ext.cmdID = 241;
    // One valid frame serves the whole test. It is cut after six bytes, so neither half can be
    // decoded alone.
    fnd::Data frame = paramtest::encodeFrame(ext, std::nullopt, paramtest::u32le(0));
    fnd::Data head = frame.subdata(0, 6), tail = frame.subdata(6, frame.size() - 6);
    // From a link thread, as the links call: a frame split between two kinds stays unfinished.
    std::thread([&] {
        links->receiveCommandData(head);
        links->receiveDownloadData(tail);
        links->receiveUdtCameraCommandData(tail);
    }).join();
    step(0.01);
    // The three inputs each keep a buffer of their own. If they shared one, the head from the
    // command input and a tail from another would join into a whole frame and the count would be 1
    // here.
    EXPECT_EQ(heard, 0);
    // The command input still holds its head, so the matching tail completes the frame. Pieces
    // arriving on the other inputs in between have not disturbed it.
    std::thread([&] { links->receiveCommandData(tail); }).join();
    step(0.01);
    EXPECT_EQ(heard, 1);
    // Each kind decodes whole frames of its own.
    std::thread([&] {
        links->receiveDownloadData(frame);  // after its stray tail: found again at the next 0x55
        links->receiveUdtCameraCommandData(frame);
    }).join();
    step(0.01);
    // One frame from the command input plus one each from the download and camera inputs makes
    // three.
    EXPECT_EQ(heard, 3);
}

TEST_F(HomeScreen, TheStatusPanelFollowsTheModel) {
    auto root = showHome();
    auto panel = root->statusView();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(panel->titleLabel()->text(), "CHECKING LIST");
    EXPECT_TRUE(panelRows(*root).empty());  // no flight controller: no rows

    mcConnected(true);
    auto rows = panelRows(*root);
    // Connecting the flight controller alone fills the panel. All ten modules start as unknown
    // until each has reported by itself.
    ASSERT_EQ(rows.size(), 10u);
    const char* names[] = {"CAMERA",         "MAIN CONTROLLER", "REMOTE CONTROL", "Center Board", "Air Wireless",
                           "Air Encoder",    "Ground Encoder",  "Ground Wireless", "GIMBAL",      "Other Type:11 "};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].name, names[i]);
        EXPECT_EQ(rows[i].indicator, "status_indicator_question_mark.png") << names[i];
    }
    // Sender 1 is the camera in row 0 and sender 14 the ground wireless module in row 7. Row 1 has
    // not reported and must stay unknown, which shows that a push touches only its own module.
    statusPush(1);
    statusPush(14);
    rows = panelRows(*root);
    EXPECT_EQ(rows[0].indicator, "status_indicator_checkmark.png");
    EXPECT_EQ(rows[7].indicator, "status_indicator_checkmark.png");
    EXPECT_EQ(rows[1].indicator, "status_indicator_question_mark.png");
    // About 4 s after the pushes the modules still count as present. The next step brings the
    // silence to just over 5 s, after which a module falls back to unknown, so the two steps sit
    // on either side of the limit.
    step(4.0);
    EXPECT_EQ(panelRows(*root)[0].indicator, "status_indicator_checkmark.png");
    step(1.1);  // about 5 s of silence
    EXPECT_EQ(panelRows(*root)[0].indicator, "status_indicator_question_mark.png");
    EXPECT_EQ(ZYRStatusView::indicatorImageForStatus(2), nullptr);

    // The table on screen follows the notification too.
    auto table = panel->tableView();
    EXPECT_EQ(table->numberOfRowsInSection(0), 10);
    // Losing the flight controller removes the rows altogether instead of marking them unknown.
    mcConnected(false);
    EXPECT_TRUE(panelRows(*root).empty());
    EXPECT_EQ(table->numberOfRowsInSection(0), 0);
}

TEST_F(HomeScreen, ThePanelOpensAndClosesWithTheStatusButtonOffMeanwhile) {
    auto root = showHome();
    auto panel = root->statusView();
    auto button = root->statusButton();
    // The resting places are recorded before the first tap, since opening moves the button and the
    // four destinations. Closing is later compared with these exact values.
    ui::Point rest = button->center();
    ui::Point panelPosition = panel->layer()->position(), panelAnchor = panel->layer()->anchorPoint();
    std::vector<ui::Point> buttonRests;
    for (const auto& b : {root->fpvButton(), root->gsButton(), root->collegeButton(), root->userButton()})
        buttonRests.push_back(b->center());

    tap(*button);
    EXPECT_TRUE(root->isStatusView());
    EXPECT_FALSE(panel->isHidden());
    EXPECT_FALSE(button->isUserInteractionEnabled());
    // If this tap were taken, it would close the panel in the middle of its opening swing.
    // Switching off the button's interaction is what prevents two opposite animations from running
    // on the same views.
    tap(*button);  // ignored while the panel swings
    EXPECT_TRUE(root->isStatusView());
    settle();
    EXPECT_TRUE(button->isUserInteractionEnabled());
    // The swing turns the panel about another anchor point. Afterwards the transform, anchor and
    // position must all be back, otherwise the panel would sit displaced and the error would grow
    // with each opening.
    EXPECT_TRUE(panel->layer()->transform().isIdentity());
    EXPECT_EQ(panel->layer()->anchorPoint(), panelAnchor);
    EXPECT_EQ(panel->layer()->position(), panelPosition);
    EXPECT_DOUBLE_EQ(panel->alpha(), 1.0);
    EXPECT_NEAR(button->center().y, panel->frame().maxY(), 0.01);  // its centre on the panel's bottom edge
    EXPECT_TRUE(root->buttonShadow()->isHidden());
    for (const auto& b : {root->fpvButton(), root->gsButton(), root->collegeButton(), root->userButton()}) {
        EXPECT_TRUE(b->isHidden());
        EXPECT_DOUBLE_EQ(b->alpha(), 0);
    }
    ui::Rect w = window().bounds();
    // The destinations leave in their own directions by a fifth of the window: the flight button
    // to the left by its width, the user button downwards by its height. The index follows the
    // order in which the resting places were collected.
    EXPECT_NEAR(root->fpvButton()->center().x, buttonRests[0].x - 0.2 * w.width(), 0.01);
    EXPECT_NEAR(root->userButton()->center().y, buttonRests[3].y + 0.2 * w.height(), 0.01);
    render();
    keepHomeScreenshot(writeScreenshot("home-status-panel-open"));

    tap(*button);
    EXPECT_FALSE(root->isStatusView());
    // Closing locks the button in the same way as opening, until the panel has swung out.
    EXPECT_FALSE(button->isUserInteractionEnabled());
    settle();
    EXPECT_TRUE(panel->isHidden());
    EXPECT_TRUE(panel->layer()->transform().isIdentity());
    EXPECT_EQ(panel->layer()->anchorPoint(), panelAnchor);
    EXPECT_EQ(panel->layer()->position(), panelPosition);
    EXPECT_TRUE(button->isUserInteractionEnabled());
    EXPECT_EQ(button->center(), rest);
    std::size_t i = 0;
    for (const auto& b : {root->fpvButton(), root->gsButton(), root->collegeButton(), root->userButton()}) {
        EXPECT_FALSE(b->isHidden());
        EXPECT_DOUBLE_EQ(b->alpha(), 1);
        // The comparison is exact, without a tolerance: the buttons must return to their stored
        // places, so that repeated opening and closing does not make them creep.
        EXPECT_EQ(b->center(), buttonRests[i++]);
    }
    EXPECT_FALSE(root->buttonShadow()->isHidden());
}

class HomeSlideShow : public HomeScreen {
protected:
    // Another screen over the home screen, and back.
    void leaveAndComeBack(const std::shared_ptr<ZYRRootController>& root, const std::function<void()>& meanwhile = {}) {
        // Covering home makes it disappear, which must stop the slide timer and release the
        // pictures. The optional callback runs only after that, so a list it rewrites is the one
        // read when home comes back. Home must have nothing presented when this is called.
        auto other = std::make_shared<ui::ViewController>();
        root->present(other, false);
        settle();
        EXPECT_FALSE(root->hasBgTimer());
        EXPECT_TRUE(root->backgroundItems().empty());
        if (meanwhile) meanwhile();
        root->dismiss(false);
        settle();
    }
};

TEST_F(HomeSlideShow, AllPicturesMissingShowsTheDefaultAndTicksChangeNothing) {
    // Both entries are well formed but their files do not exist, so the loaded list is empty. Home
    // then shows the built-in default picture.
    writeBgList({bgEntry("gone.png"), bgEntry("also-gone.png")});
    auto root = showHome();
    EXPECT_TRUE(root->backgroundItems().empty());
    EXPECT_EQ(root->shownBackgroundName(), "main_bg_0");
    EXPECT_TRUE(root->currentBGImageView()->image());
    EXPECT_TRUE(root->hasBgTimer());
    auto layer = root->currentBGImageView();
    // The timer runs even for an empty list, so its tick must cope with having no next item. The
    // two steps pass one tick and the length of a fade, and neither the image view nor the index
    // may change.
    step(10.0);
    step(2.5);
    EXPECT_EQ(root->currentBGImageView(), layer);
    EXPECT_EQ(root->shownBackgroundName(), "main_bg_0");
    EXPECT_EQ(root->curBgIndex(), 0);
}

TEST_F(HomeSlideShow, OneItemCrossFadesIntoItself) {
    putBgDocumentsPicture("one.png");
    writeBgList({bgEntry("one.png")});
    auto root = showHome();
    ASSERT_EQ(root->backgroundItems().size(), 1u);
    EXPECT_EQ(root->shownBackgroundName(), "one.png");
    EXPECT_EQ(root->stateLabel()->text(), "state one.png");
    EXPECT_EQ(root->nameLabel()->text(), "u shot with d");
    // The view is remembered because the picture's name cannot show a change here: only a
    // different image view proves that the tick happened.
    auto first = root->currentBGImageView();
    step(10.0);
    auto second = root->currentBGImageView();
    EXPECT_NE(second, first);  // the layers swapped
    EXPECT_EQ(root->curBgIndex(), 0);
    EXPECT_EQ(root->shownBackgroundName(), "one.png");
    EXPECT_EQ(second->superview(), root->bgView());
    // Midway through the two-second fade the visible opacity lies between the ends, while the
    // model value is already final. The wide range keeps the test independent of the exact curve.
    step(1.0);
    EXPECT_GT(second->layer()->presentation().opacity, 0.05);
    EXPECT_LT(second->layer()->presentation().opacity, 0.95);
    step(1.1);
    EXPECT_DOUBLE_EQ(second->alpha(), 1.0);
    EXPECT_DOUBLE_EQ(first->alpha(), 0.0);
}

TEST_F(HomeSlideShow, ACaptionWithoutUserOrDeviceKeepsTheNameAndAShorterListRestarts) {
    putBgDocumentsPicture("a.png");
    putBgDocumentsPicture("b.png");
    putBgDocumentsPicture("c.png");
    // The second entry lacks a user and the third a device, so neither yields a caption. The state
    // text still changes with each picture, which shows that only the name label is held back.
    writeBgList({bgEntry("a.png", "Mira", "Halvern 3X"), bgEntry("b.png", "", "Orivane 1"), bgEntry("c.png", "Jon", "")});
    auto root = showHome();
    EXPECT_EQ(root->nameLabel()->text(), "Mira shot with Halvern 3X");
    // Ten seconds reach the next tick and 2.1 s more let its fade finish, so the labels are read
    // at rest. The same pair of steps advances the show by one item each time.
    step(10.0);
    step(2.1);
    EXPECT_EQ(root->curBgIndex(), 1);
    EXPECT_EQ(root->stateLabel()->text(), "state b.png");
    EXPECT_EQ(root->nameLabel()->text(), "Mira shot with Halvern 3X");
    step(10.0);
    step(2.1);
    EXPECT_EQ(root->curBgIndex(), 2);
    EXPECT_EQ(root->nameLabel()->text(), "Mira shot with Halvern 3X");

    // Away, the images go and the list shrinks; back, the show starts over.
    leaveAndComeBack(root, [&] { writeBgList({bgEntry("a.png")}); });
    EXPECT_EQ(root->curBgIndex(), 0);
    EXPECT_EQ(root->shownBackgroundName(), "a.png");
    EXPECT_TRUE(root->hasBgTimer());
    EXPECT_TRUE(root->fpvButton()->backgroundImageForState(ui::ControlStateNormal));  // the faces come back
}

TEST_F(HomeSlideShow, NamesOutsideTheFoldersAreLeftOutOfTheShow) {
    putBgDocumentsPicture("ok.png");
    putBgDocumentsPicture("a/b.png");
    writeBgList({bgEntry("../x.png"), bgEntry("a/b.png"), bgEntry("ok.png")});
    auto root = showHome();
    ASSERT_EQ(root->backgroundItems().size(), 1u);
    EXPECT_EQ(root->shownBackgroundName(), "ok.png");
}

class HomeTilt : public HomeScreen {
protected:
    void SetUp() override {
        // The provider is installed before home is shown, because the controller starts its tilt
        // as it appears. The base TearDown removes it again.
        HomeScreen::SetUp();
        provider = geo::makeManualMotionProvider();
        geo::installMotionProvider(provider);
    }
    void sample(double pitch, double roll) {
        geo::DeviceMotion m;
        m.attitude.pitch = pitch;
        m.attitude.roll = roll;
        provider->deliver(m);
        // One millisecond is enough to deliver the sample but far too short for the 0.3 s
        // animation, so a test can still tell an animated change from an immediate one.
        step(0.001);
    }
    // The transform a tilt of (r, p) gives the background.
    static ui::Transform3D tilted(ZYRView& like, double r, double p) {
        // The expected matrix is made by the same rotation function on a throwaway view of equal
        // size, so no numbers need to be written out. The size is taken from the bounds because
        // the background may be tilted already. The roll goes in negated, as the background turns
        // against it.
        ZYRView probe(frameByBounds(like));
        setRotationWithRoll(probe, -r, p, 0, true);
        return probe.layer()->transform();
    }
    std::shared_ptr<geo::ManualMotionProvider> provider;
};

// Equal to the last bits that a different order of the same arithmetic leaves.
::testing::AssertionResult sameHomeTransform(const ui::Transform3D& a, const ui::Transform3D& b) {
    // Copying into sixteen doubles is valid only while the transform is exactly that. An added
    // member or padding stops the build here instead of spoiling the comparison.
    static_assert(sizeof(ui::Transform3D) == 16 * sizeof(double));
    double x[16], y[16];
    std::memcpy(x, &a, sizeof x);
    std::memcpy(y, &b, sizeof y);
    for (int i = 0; i < 16; ++i)
        if (std::fabs(x[i] - y[i]) > 1e-9) return ::testing::AssertionFailure() << "element " << i << ": " << x[i] << " vs " << y[i];
    return ::testing::AssertionSuccess();
}

TEST_F(HomeTilt, FirstSampleAnimatesLaterOnesSetAtOnceAndRotationRestarts) {
    // The orientation decides which form of the tilt formula applies, so it is set before home
    // appears.
    ui::Device::setStatusBarOrientation(4);
    auto root = showHome();
    EXPECT_TRUE(root->isMotionActive());
    EXPECT_TRUE(root->isFirstMotion());
    EXPECT_EQ(provider->starts, 1);
    auto bg = root->bgView();

    // Held as usual: untilted (no rotation beyond the perspective).
    sample(0, 0.3 * M_PI);
    EXPECT_FALSE(root->isFirstMotion());
    settle();
    EXPECT_TRUE(sameHomeTransform(bg->layer()->transform(), tilted(*bg, 0, 0)));

    // A later sample, at once and within 3 degrees.
    sample(2.0, 0.3 * M_PI - 3);
    // Both parts exceed the limit: 0.09 x 2.0 and 0.06 x 3 are each 0.18 rad. The shown transform
    // already equals the model one right after the sample, so no animation is running.
    EXPECT_TRUE(sameHomeTransform(bg->layer()->transform(), tilted(*bg, home::kTiltLimit, home::kTiltLimit)));
    EXPECT_TRUE(sameHomeTransform(bg->layer()->presentation().transform, bg->layer()->transform()));

    // Rotation: the tilt stops and the background returns to rest.
    root->willRotate();
    EXPECT_FALSE(root->isMotionActive());
    EXPECT_EQ(provider->stops, 1);
    sample(0.5, 0.5);  // not heard while stopped
    settle();
    // At rest the transform is the identity, unlike a tilt of zero, which still carries the
    // perspective. The sample sent while stopped has left no trace.
    EXPECT_TRUE(bg->layer()->transform().isIdentity());
    root->didRotate();
    EXPECT_TRUE(root->isMotionActive());
    EXPECT_EQ(provider->starts, 2);
    // The first sample after the restart animates over 0.3 s.
    ui::Transform3D target = tilted(*bg, home::tiltFor(0.3, 0.3 * M_PI, 4).roll, 0);
    sample(0.3, 0.3 * M_PI);
    EXPECT_TRUE(sameHomeTransform(bg->layer()->transform(), target));
    EXPECT_FALSE(sameHomeTransform(bg->layer()->presentation().transform, target));
    step(0.31);
    EXPECT_TRUE(sameHomeTransform(bg->layer()->presentation().transform, target));
}

TEST_F(HomeTilt, TheRotationNoticeStopsAndRestartsTheTilt) {
    auto root = showHome();
    // This sample uses up the first, animated one. The first-motion flag being true again after
    // the notice therefore proves a restart, not merely a tilt that never began.
    sample(0.4, 0.3 * M_PI);
    fnd::NotificationCenter::defaultCenter().post(kZYRDeviceWillRotateNotificationName);
    step(0.01);
    EXPECT_EQ(provider->stops, 1);
    EXPECT_EQ(provider->starts, 2);
    EXPECT_TRUE(root->isMotionActive());
    EXPECT_TRUE(root->isFirstMotion());

    // Behind another screen the tilt stays off.
    root->present(std::make_shared<ui::ViewController>(), false);
    settle();
    EXPECT_FALSE(root->isMotionActive());
    // The notice reaches the controller while another screen covers it. Restarting here would tilt
    // a background that nobody sees, so the controller must look at its visibility first.
    fnd::NotificationCenter::defaultCenter().post(kZYRDeviceWillRotateNotificationName);
    step(0.01);
    EXPECT_FALSE(root->isMotionActive());
}

TEST_F(HomeTilt, LandscapeRightMirrorsTheFormula) {
    ui::Device::setStatusBarOrientation(3);
    auto root = showHome();
    auto bg = root->bgView();
    // The neutral sample for this orientation comes first and is allowed to settle, so the next
    // one is applied at once: 0.09 x 0.2 with the sign mirrored gives -0.018.
    sample(0, -0.3 * M_PI);
    settle();
    EXPECT_TRUE(sameHomeTransform(bg->layer()->transform(), tilted(*bg, 0, 0)));
    sample(0.2, -0.3 * M_PI);
    EXPECT_TRUE(sameHomeTransform(bg->layer()->transform(), tilted(*bg, -0.018, 0)));
    // The orientation belongs to the device and not to the fixture, so it is put back for later
    // tests.
    ui::Device::setStatusBarOrientation(4);
}

TEST_F(HomeScreen, WithoutMotionTheBackgroundStaysStill) {
    auto root = showHome();
    EXPECT_FALSE(root->isMotionActive());
    bool done = false;
    // With no provider there is nothing to stop, yet the completion must run, and before the call
    // returns. A caller that waits for it would otherwise never carry on.
    root->stopMotionManager([&] { done = true; });
    EXPECT_TRUE(done);
}

TEST_F(HomeScreen, LaysOutOnEveryScreenSizeWithoutRawKeys) {
    for (ui::ScreenType type : {ui::ScreenType::IPhone4, ui::ScreenType::IPhone6, ui::ScreenType::IPad}) {
        setScreenType(type);
        // The screen type is cached, so the cache has to be cleared after the change and before
        // the controller lays itself out; otherwise every pass would use the first size.
        UIDeviceZYRUIKit::resetCaches();
        auto root = showHome();
        settle();
        ui::Rect w = window().bounds();
        for (const auto& v : window().findAll([](const ui::View& v) { return dynamic_cast<const ui::Label*>(&v); })) {
            // Hidden labels are left out because only what a user could read matters here. A key
            // that was not found would show up as its own name, which the three endings catch.
            if (v->isHidden()) continue;
            auto label = std::static_pointer_cast<ui::Label>(v);
            const std::string& text = label->text();
            EXPECT_EQ(text.find("_title"), std::string::npos) << text;
            EXPECT_EQ(text.find("_label"), std::string::npos) << text;
            EXPECT_EQ(text.find("_format"), std::string::npos) << text;
        }
        // The four destinations and the status button on screen, clear of the captions.
        ui::Rect caption = frameInWindow(*root->stateLabel()).united(frameInWindow(*root->nameLabel()));
        for (const auto& b : {root->fpvButton(), root->gsButton(), root->collegeButton(), root->userButton(),
                              root->statusButton()}) {
            ui::Rect f = frameInWindow(*b);
            EXPECT_TRUE(w.contains(f)) << int(type);
            EXPECT_FALSE(f.intersects(caption)) << int(type) << " " << f.minX() << "," << f.minY() << " " << f.width()
                                                << "x" << f.height() << " caption " << caption.minX() << ","
                                                << caption.minY() << " " << caption.width() << "x" << caption.height();
        }
        EXPECT_TRUE(w.contains(frameInWindow(*root->statusView()))) << int(type);
        EXPECT_EQ(root->fpvButton()->titleForState(ui::ControlStateNormal), std::optional<std::string>("Fly"));
        EXPECT_EQ(root->versionLabel()->text(), "Version: " + fnd::bundle::infoValue("CFBundleVersion"));
        render();
        keepHomeScreenshot(writeScreenshot("home-type-" + std::to_string(int(type))));
        // The controller and the links are taken down at the end of each pass, so the next size
        // starts with a new controller and its own start-up.
        window().setRootViewController(nullptr);
        stopDeviceLinks();
    }
}

TEST_F(HomeScreen, AGoneControllerHearsNothing) {
    auto root = showHome();
    // The window and the link start-up both refer to the controller, so both must let go before
    // the last pointer is dropped. The expired weak pointer then shows that no timer, observer or
    // delegate keeps it alive.
    window().setRootViewController(nullptr);
    stopDeviceLinks();
    std::weak_ptr<ZYRRootController> weak = root;
    root.reset();
    EXPECT_TRUE(weak.expired());
    mcConnected(true);
    fnd::NotificationCenter::defaultCenter().post(kZYRCollegeNotification, std::any(fnd::Value(0u)));
    // Eleven seconds pass the time of the next picture change. The test has no check after this:
    // it fails by crashing if a notification or a timer still reaches the destroyed controller.
    step(11.0);
}

}  // namespace

// ---------------------------------------------------------------- destinations

class HomeNavigation : public HomeSlideShow {
protected:
    // Gives the names in the order they were logged, so a test can compare the whole sequence or
    // just look at the latest.
    std::vector<std::string> eventNames() {
        std::vector<std::string> out;
        for (const auto& e : sink.events()) out.push_back(e.name);
        return out;
    }
    bool presents(ZYRRootController& root) { return root.presentedViewController() != nullptr; }
    analytics::RecordingSink sink;
};

TEST_F(HomeNavigation, EachDestinationLogsItsEventAndActs) {
    auto root = showHome();
    std::string console = fnd::testing::consoleOutputOf([&] { tap(*root->fpvButton()); });
    settle();
    EXPECT_NE(console.find("\"Main_iPhone6\" made no container"), std::string::npos) << console;
    EXPECT_FALSE(presents(*root));  // the flight screen's classes are not in this executable: home stays
    tap(*root->gsButton());
    settle();
    EXPECT_FALSE(presents(*root));
    // A destination logs its event even when its screen cannot be built, and the list holds
    // exactly these two.
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"MainView_FPV", "MainView_GroundStation"}));

    tap(*root->statusButton());
    settle();
    tap(*root->statusButton());
    settle();
    EXPECT_EQ(eventNames().back(), "Main_ZYRRootController_statusButtonAction");

    // The service screen over the home screen, in the window's root view.
    root->openServiceViewButtonAction();
    ASSERT_TRUE(root->serviceVC());
    EXPECT_EQ(root->serviceVC()->view()->superview(), root->view());
    EXPECT_EQ(root->view()->subviews().back(), root->serviceVC()->view());
    EXPECT_EQ(eventNames().back(), "MainView_ZYR7x24ServiceView");
    // The service view covers home and would take the taps that follow, so the test removes it by
    // hand.
    root->serviceVC()->view()->removeFromSuperview();

    // The academy: the exit animation, then presented; home disappears.
    tap(*root->collegeButton());
    EXPECT_EQ(eventNames().back(), "MainView_Academy");
    EXPECT_FALSE(presents(*root));  // not before the exit animation ends
    settle();
    ASSERT_TRUE(presents(*root));
    EXPECT_TRUE(std::dynamic_pointer_cast<ZYRCollegeController>(root->presentedViewController()));
    // Being covered stops the slide timer, and dismissing the academy starts it again below.
    // Without the stop, pictures would go on changing behind the other screen.
    EXPECT_FALSE(root->hasBgTimer());
    root->dismiss(false);
    settle();
    EXPECT_TRUE(root->hasBgTimer());

    // The user centre: nobody signed in, so the sign-in overlay.
    tap(*root->userButton());
    EXPECT_EQ(eventNames().back(), "MainView_UserCenter");
    ASSERT_TRUE(root->loginView());
    EXPECT_EQ(root->loginView()->superview(), root->view());
    // The overlay's depth keeps it above the other layers of home. Its tag must differ from 111
    // here, since that value would send a cancelled sign-in to the flight screen.
    EXPECT_EQ(root->loginView()->layer()->zPosition(), 600);
    EXPECT_NE(root->loginView()->tag(), 111);
    settle();
    EXPECT_DOUBLE_EQ(root->loginView()->alpha(), 1.0);
}

TEST_F(HomeNavigation, SignInOverlayRules) {
    auto root = showHome();
    // Cancelled from home: the overlay goes and home stays.
    root->enterUserCenterFromFPV(false);
    // The overlay is kept in a variable because the controller forgets it as soon as the sign-in
    // ends, while the view itself stays on screen until its fade is over.
    auto overlay = root->loginView();
    ASSERT_TRUE(overlay);
    settle();
    root->loginWithStatus(1);
    EXPECT_FALSE(root->loginView());
    settle();
    EXPECT_EQ(overlay->superview(), nullptr);
    EXPECT_FALSE(presents(*root));

    // Cancelled when it came from the flight screen (tag 111): back to the flight screen.
    root->enterUserCenterFromFPV(true);
    ASSERT_TRUE(root->loginView());
    EXPECT_EQ(root->loginView()->tag(), 111);
    // The tag turns the same cancel status into a return to the flight screen. That screen cannot
    // be built in this executable, so the attempt is recognised by its console message.
    std::string console = fnd::testing::consoleOutputOf([&] { root->loginWithStatus(1); });
    EXPECT_NE(console.find("flight screen's storyboard"), std::string::npos) << console;
    settle();

    // Signed in from home: the user centre after the exit animation.
    root->enterUserCenterFromFPV(false);
    root->loginWithStatus(0);
    settle();
    ASSERT_TRUE(presents(*root));
    auto userCenter = std::dynamic_pointer_cast<ZYRUserCenterController>(root->presentedViewController());
    ASSERT_TRUE(userCenter);
    // The origin is passed on to the user centre, which uses it to decide how its back button
    // leaves.
    EXPECT_FALSE(userCenter->isFromFPV());
    root->dismiss(false);
    settle();

    // Forgot password: the reset page in a navigation controller.
    root->forgotPasswordAction();
    settle();
    ASSERT_TRUE(root->forgotPasswordController());
    EXPECT_EQ(root->forgotPasswordController()->requestedURL(), ZYRAccountManager::forgotPasswrodUrl());
}

TEST_F(HomeNavigation, AnIPhone4ScreenTakesTheIPhone5Storyboards) {
    setScreenType(ui::ScreenType::IPhone4);
    // The caches are cleared after changing the screen type and before home is made, as the
    // storyboard names are chosen from the cached type.
    UIDeviceZYRUIKit::resetCaches();
    auto root = showHome();
    std::string console = fnd::testing::consoleOutputOf([&] { root->fpvButtonAction(); });
    EXPECT_NE(console.find("\"Main_iPhone5\""), std::string::npos) << console;
    root->launchUserCenterFromFPV(false);
    settle();
    ASSERT_TRUE(std::dynamic_pointer_cast<ZYRUserCenterController>(root->presentedViewController()));
}

TEST_F(HomeNavigation, ContentRefreshesOnceInTwelveHoursAndTheBadgeFollowsNotice0Only) {
    auto root = showHome();
    auto content = ZYRCollegeContentManager::sharedManager();
    // Showing home for the first time refreshes the content once. Later appearances ask the time
    // stamp first, so coming back within twelve hours adds nothing.
    EXPECT_EQ(content->refreshCount(), 1);
    leaveAndComeBack(root);
    EXPECT_EQ(content->refreshCount(), 1);  // within 12 h
    // Half a day away: the repeating timers (the accessory scan, the control channel) fire once, late.
    clock().jumpSeconds(43200.5);
    step(0);
    leaveAndComeBack(root);
    EXPECT_EQ(content->refreshCount(), 2);

    auto badge = std::dynamic_pointer_cast<ZYRNotifyButton>(root->collegeButton());
    ASSERT_TRUE(badge);
    EXPECT_FALSE(badge->hasNotify());  // nothing unread
    // These notices concern other changes of the content and must leave the badge alone. Only the
    // notice with 0 lights it.
    for (unsigned object : {2u, 3u}) {
        fnd::NotificationCenter::defaultCenter().post(kZYRCollegeNotification, std::any(fnd::Value(object)));
        step(0.01);
        EXPECT_FALSE(badge->hasNotify()) << object;
    }
    fnd::NotificationCenter::defaultCenter().post(kZYRCollegeNotification, std::any(fnd::Value(0u)));
    step(0.01);
    EXPECT_TRUE(badge->hasNotify());
}

TEST_F(HomeScreen, EntryAndExitAnimationsSlideTheBarAndCaptions) {
    auto root = showHome();
    auto bar = root->botomView();
    auto labels = {root->stateLabel(), root->locationLabel(), root->nameLabel()};
    // Entering: the bar comes up from below, the captions in from the left, one after the other.
    EXPECT_GT(bar->layer()->presentation().position.y, bar->layer()->position().y + 1);
    step(0.2);
    EXPECT_GT(root->stateLabel()->layer()->presentation().position.x,
              root->nameLabel()->layer()->presentation().position.x + 100);  // the name waits 0.4 s
    settle();
    // The resting places are measured only after the entrance has ended, as positions taken during
    // it would make the later comparisons meaningless.
    ui::Point barRest = bar->layer()->position();
    std::vector<double> rests;
    for (const auto& l : labels) rests.push_back(frameInWindow(*l).minX());
    for (double x : rests) EXPECT_GT(x, 0);

    bool done = false;
    root->dismissMainViewAnimation([&] { done = true; });
    // The two steps sit on either side of the 0.3 s exit: at 0.29 s the completion has not run, at
    // 0.31 s it has. Presenting another screen waits for this callback.
    step(0.29);
    EXPECT_FALSE(done);
    step(0.02);
    EXPECT_TRUE(done);
    // The bar moves down by its own height and 10 points more, so that nothing of it remains in
    // view.
    EXPECT_NEAR(bar->layer()->position().y, barRest.y + bar->bounds().height() + 10, 1e-6);
    settle();
    for (const auto& l : labels) EXPECT_LE(frameInWindow(*l).maxX(), 0.5);  // just off the left edge

    root->enterMainViewAnimation();
    settle();
    // Entering again must undo the exit exactly, since home plays this pair each time another
    // screen is opened and closed. An offset left over would add up.
    EXPECT_EQ(bar->layer()->position(), barRest);
    std::size_t i = 0;
    for (const auto& l : labels) EXPECT_NEAR(frameInWindow(*l).minX(), rests[i++], 1e-6);
}
