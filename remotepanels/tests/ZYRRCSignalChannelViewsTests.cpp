// The stick-mode pages and their editors on a settings panel against the
// emulated remote controller in process (real frames both ways, the manual
// clock): the preview and the editor's picture of the controller's mapping,
// drops and drags by finger, the mode change with its confirmation, the
// slave's custom mapping written before its editor opens, every screen type;
// and the pictures docs/rc-stick-mode-pages.png
// (ZYR_RC_STICK_PAGES_OUT=docs/rc-stick-mode-pages.png ctest -R RCStickPagesGallery).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRWidgetClasses.h"
#include "analytics/Analytics.h"
#include "flightkit/ZYROsdParamSettingView.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "protocol/params/tests/emulator/EmulatorPackLink.h"
#include "remote/ZYRRCLogic.h"
#include "remotepanels/ZYRRCSignalMasterChannelView.h"
#include "remotepanels/ZYRRCSignalSlaverChannelView.h"
#include "remotepanels/ZYRRemotePanelClasses.h"
#include "tools/emulator/params/EmulatorParameterTable.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "tools/emulator/protocol/EmulatorRemote.h"
#include "ui/AlertView.h"
#include "ui/ClassRegistry.h"
#include "ui/Label.h"
#include "ui/Screen.h"
#include "ui/Window.h"
#include "ui/Strings.h"
#include "remotepanels/tests/EmulatedPanelTest.h"
#include "ui/testing/ScreenTest.h"

namespace {

// Targets and icons by number (the editor's order).
enum Target { RightStickLeft, RightStickRight, RightStickDown, RightStickUp, LeftStickDown, LeftStickUp, LeftStickLeft, LeftStickRight };
// Both enums run in pairs. Targets 2c and 2c+1 belong to channel c, and icons 2(m-1) and 2(m-1)+1
// to movement m, so halving an index gives its channel or movement. Its lowest bit gives the side,
// and a reversed mapping is one where the two sides differ. ForwardIcon (3) is movement 2, and
// RightStickDown (2) is channel 1. The tests index the editors' vectors with these values, so the
// order must stay as it is.
enum Icon { LeftIcon, RightIcon, BackIcon, ForwardIcon, DownIcon, UpIcon, TurnLeftIcon, TurnRightIcon };

std::string text(const char* key) { return ui::localizedString(key); }

class StickPagesTest : public EmulatedPanelTest {
protected:
    void SetUp() override {
        // The controller is installed from inside the device's set-up, so it is attached to the
        // device before the test body opens a page.
        setUpDevice([this] { remote = emulator::EmulatorRemote::install(*device); });
        rc = ZYRRCLogic::sharedInstance();
    }
    void TearDown() override {
        // Alerts, pages, panel and host go before the device is torn down, and the emulated
        // controller is released last, so it still exists while the device shuts down.
        dismissAlerts();
        master.reset();
        slave.reset();
        panel.reset();
        host.reset();
        rc.reset();
        tearDownDevice();
        remote.reset();
    }
    // A settings panel of the framework on screen, the page pushed on it.
    void openPanel() {
        panel = ZYRView::create<ZYROsdParamSettingView>();
        ASSERT_TRUE(panel) << ZYRView::lastLayoutError();
        host = std::make_shared<ui::View>(ui::Rect(0, 0, 667, 375));
        showView(host);
        host->addSubview(panel);
        panel->setIsShow(true, false);
        step(0.01);
    }
    // The controller holds `mode`; the page made by name reads it and is pushed.
    template <class Page>
    std::shared_ptr<Page> openPage(const char* param, const char* mode, const char* className, const char* titleKey) {
        // The value goes into the emulated controller's table first. The page is then created
        // before the fetch, so it already exists when the answer arrives, and it is pushed with
        // the mapping read.
        table->setValue(param, fnd::Data::fromHex(mode));
        openPanel();
        auto page = std::dynamic_pointer_cast<Page>(ui::ClassRegistry::shared().create(className));
        // EXPECT followed by a return stands in for ASSERT here, because gtest's ASSERT macros
        // need a function returning void. The callers openMaster and openSlave are void and assert
        // on the result.
        EXPECT_TRUE(page) << className;
        if (!page) return nullptr;
        ZYRDataManager::fetchByName(param);
        step(0.01);
        panel->pushView(page, text(titleKey));
        // The clock is moved by hand, so the push ends only when the test steps past it. Half a
        // second is used wherever a page is pushed or popped.
        step(0.5);
        return page;
    }
    void openMaster(const char* mode) {
        master = openPage<ZYRRCSignalMasterChannelView>(kParam_RC_ControlMode, mode, "ZYRRCSignalMasterChannelView", "rc_master_stick_mode");
        ASSERT_TRUE(master);
    }
    void openSlave(const char* mode) {
        slave = openPage<ZYRRCSignalSlaverChannelView>(kParam_RC_SlaverControlMode, mode, "ZYRRCSignalSlaverChannelView", "rc_slaver_stick_mode");
        ASSERT_TRUE(slave);
    }
    std::string controllerMode(const char* name) const {
        // This reads the controller's own table, not the app's copy, so a match proves that the
        // value arrived. A missing value gives "none", which cannot equal a hex string and so
        // fails the comparison.
        auto v = table->value(name);
        return v ? v->toHex(true) : "none";
    }
    // Writes of the master's (25) or the slave's (41) mode the controller received.
    std::vector<std::string> modeWrites(std::uint8_t id) const {
        std::vector<std::string> out;
        // The list holds everything received since the last clearRequests(), so a test clears it
        // just before the action whose writes it counts. Comparing the whole vector checks the
        // number of writes as well as their bytes.
        for (const auto& r : device->requests())
            if (r.ext.cmdSet == 6 && r.ext.cmdID == id) out.push_back(r.body.toHex(true));
        return out;
    }
    // A finger drags a view onto another of the editor.
    void dragOnto(const ZYRDragView& from, const ui::View& to) {
        // drag() takes a movement and not an end point, so the distance between the two centres is
        // passed. The views must be laid out before this, or the centres are not those on screen.
        const ui::Point a = centerOf(from), b = centerOf(to);
        drag(from, {b.x - a.x, b.y - a.y});
        step(0.1);
    }
    void dragAway(const ZYRDragView& from, ui::Point by) {
        drag(from, by);
        step(0.1);
    }
    // The first test keeps two views without an image from counting as equal, which would let a
    // picture that was never set pass.
    static bool sameImage(const ZYRImageView& a, const ZYRImageView& b) { return a.image() && a.image() == b.image(); }

    std::shared_ptr<emulator::EmulatorRemote> remote;
    std::shared_ptr<ZYRRCLogic> rc;
    // As a member with an initialiser the sink is built before SetUp runs and destroyed after
    // TearDown, so it exists for the whole of a test.
    std::unique_ptr<analytics::RecordingSink> events = std::make_unique<analytics::RecordingSink>();
    std::shared_ptr<ZYROsdParamSettingView> panel;
    std::shared_ptr<ui::View> host;
    std::shared_ptr<ZYRRCSignalMasterChannelView> master;
    std::shared_ptr<ZYRRCSignalSlaverChannelView> slave;
};

// ---------------------------------------------------------------- the master's page

TEST_F(StickPagesTest, TheControllersCustomMappingIsDrawnOnTheEditorAndItsPreview) {
    // The first byte is the mode, 4 being custom, and the four that follow name the movement on
    // channels 0 to 3. Here channel c carries movement c+1, so target s must show icon s. For
    // example LeftStickUp (5) is channel 2, which holds movement 3, whose second icon is UpIcon
    // (5).
    openMaster("04 01 02 03 04");
    EXPECT_EQ(master->controlMode(), 4u);
    EXPECT_FALSE(master->modeSelectedIcon(4)->isHidden());
    for (unsigned m = 1; m <= 3; ++m) EXPECT_TRUE(master->modeSelectedIcon(m)->isHidden()) << m;
    auto editor = master->masterCustomChannelView();
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->stickIcons().size(), 8u);
    ASSERT_EQ(editor->channelIcons().size(), 8u);
    // Each movement on its own directions, the palette empty, the preview a copy.
    for (int s = 0; s < 8; ++s) {
        SCOPED_TRACE(s);
        const auto& target = editor->stickIcons()[static_cast<std::size_t>(s)];
        EXPECT_FALSE(target->isHidden());
        EXPECT_TRUE(sameImage(*target, *editor->channelIcons()[static_cast<std::size_t>(s)]));
        // A placed movement leaves the palette: its icon view is hidden while its image shows on
        // the stick.
        EXPECT_TRUE(editor->channelIcons()[static_cast<std::size_t>(s)]->isHidden());
        auto preview = master->previewImageView(s);
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->image(), target->image());
        EXPECT_FALSE(preview->isHidden());
    }
    // A refresh with an empty channel: its two directions go, its icons come back.
    table->setValue(kParam_RC_ControlMode, fnd::Data::fromHex("04 01 00 03 04"));
    // setValue changed the controller's side alone, so the page learns of it through a new
    // request. The app's parameter object is reset first, so the earlier mapping is not left in
    // it.
    ZYRDataManager::paramValueByName(kParam_RC_ControlMode)->reset();
    rc->requestMasterMode();
    step(0.01);
    // The zero is the byte of channel 1, which owns RightStickDown and RightStickUp. One is
    // checked on the editor and the other on the preview, and the two icons of movement 2 must be
    // back in the palette.
    EXPECT_TRUE(editor->stickIcons()[RightStickDown]->isHidden());
    EXPECT_TRUE(master->previewImageView(RightStickUp)->isHidden());
    EXPECT_FALSE(editor->channelIcons()[BackIcon]->isHidden());
    EXPECT_FALSE(editor->channelIcons()[ForwardIcon]->isHidden());
}

TEST_F(StickPagesTest, AFixedModeIsAskedForThenWrittenWithTheCustomChannelBytesKept) {
    // The channel bytes are deliberately not 01 02 03 04: channel 1 holds movement 3 with the top
    // bit set for reversed (83), and channel 2 holds movement 2. A write that rebuilt a standard
    // mapping or lost the reverse bit would show up below.
    openMaster("01 01 83 02 04");
    EXPECT_EQ(master->controlMode(), 1u);
    EXPECT_FALSE(master->modeSelectedIcon(1)->isHidden());
    // Opening the page sends requests of its own, so the list is emptied before the buttons are
    // tried.
    device->clearRequests();
    // The active mode: nothing.
    master->jpBtnAction();
    EXPECT_FALSE(ui::AlertView::visibleAlert());
    // USA: asked first; cancel writes nothing.
    master->usbBtnAction();
    auto alert = ui::AlertView::visibleAlert();
    ASSERT_EQ(alert, master->controlModeAlertView());
    EXPECT_EQ(alert->tag(), 101);
    EXPECT_EQ(alert->title(), text("rc_selectMasterMode_alertView_title"));
    EXPECT_EQ(alert->buttonTitleAtIndex(0), text("Cancel"));
    EXPECT_EQ(alert->buttonTitleAtIndex(1), text("OK"));
    alert->clickButtonAtIndex(0);
    // Time passes before the check, so a write sent after the alert closes would be caught too.
    step(0.1);
    EXPECT_TRUE(modeWrites(25).empty());
    EXPECT_EQ(master->controlMode(), 1u);
    // OK: type 2 with the channel bytes as they were; the page follows the controller.
    master->usbBtnAction();
    ui::AlertView::visibleAlert()->clickButtonAtIndex(1);
    step(0.1);
    // One write of all five bytes is expected: the type goes from 01 to 02 and 01 83 02 04 is
    // repeated unchanged. The next lines check that the controller stored it and that the page
    // moved its mark.
    EXPECT_EQ(modeWrites(25), (std::vector<std::string>{"02 01 83 02 04"}));
    EXPECT_EQ(controllerMode(kParam_RC_ControlMode), "02 01 83 02 04");
    EXPECT_EQ(master->controlMode(), 2u);
    EXPECT_FALSE(master->modeSelectedIcon(2)->isHidden());
    EXPECT_TRUE(master->modeSelectedIcon(1)->isHidden());
    // The Chinese button, tapped by a finger, asks too.
    tap(*master->chineseButtonView());
    step(0.1);
    ASSERT_TRUE(ui::AlertView::visibleAlert());
    // The mode asked for waits as the pending one while the alert is up, and the click on button 1
    // turns it into the write checked below.
    EXPECT_EQ(master->pendingControlMode(), 3u);
    ui::AlertView::visibleAlert()->clickButtonAtIndex(1);
    step(0.1);
    EXPECT_EQ(controllerMode(kParam_RC_ControlMode), "03 01 83 02 04");
    const auto logged = events->events();
    // The bound also protects back() from an empty list. It is a minimum, so further events do not
    // break the test as long as the Chinese button's is the last.
    ASSERT_GE(logged.size(), 3u);
    EXPECT_EQ(logged.back().name, "FPV_RCSignalMasterChannelView_Button_SelectChineseControlMode");
}

TEST_F(StickPagesTest, CustomOpensTheEditorWithoutWritingAndAtOnceWhenCustomIsActive) {
    openMaster("02 01 02 03 04");
    // The hook is counted on both ways into the editor: once after the confirmation and once when
    // custom is already active.
    int hooks = 0;
    master->setSelectCustomRCControlModeButtonAction([&] { ++hooks; });
    device->clearRequests();
    master->customBtnAction();
    ASSERT_EQ(ui::AlertView::visibleAlert(), master->controlModeAlertView());
    ui::AlertView::visibleAlert()->clickButtonAtIndex(1);
    step(0.5);
    auto editor = master->masterCustomChannelView();
    // currentView() hands out a plain view, so the editor is cast to the same pointer type for the
    // comparison.
    EXPECT_EQ(panel->currentView(), std::static_pointer_cast<ui::View>(editor));
    EXPECT_EQ(panel->topBarTitle()->text(), text("rc_custom_channel"));
    EXPECT_EQ(hooks, 1);
    // The editor already holds type 4 while the controller is still in mode 2. The channel bytes
    // were taken over from the controller, so the user starts from the current mapping.
    EXPECT_EQ(editor->config().type, 4);
    // The config is read as raw memory, so this relies on ControlModeData being exactly the type
    // byte followed by four channel bytes without padding. Its layout is also the order of the
    // bytes on the wire.
    EXPECT_EQ(fnd::Data(&editor->config(), 5).toHex(true), "04 01 02 03 04");
    EXPECT_TRUE(modeWrites(25).empty()) << "nothing is written before the editor is saved";
    // Saving writes the edited mapping.
    editor->saveConfig();
    step(0.1);
    EXPECT_EQ(controllerMode(kParam_RC_ControlMode), "04 01 02 03 04");
    panel->popView();
    step(0.5);
    // The test asks for nothing after saving, so mode 4 here means the page took it from the
    // controller's side by itself.
    EXPECT_EQ(master->controlMode(), 4u);
    // Custom active: the editor opens without asking.
    master->customBtnAction();
    EXPECT_FALSE(ui::AlertView::visibleAlert());
    step(0.5);
    EXPECT_EQ(panel->currentView(), std::static_pointer_cast<ui::View>(editor));
    EXPECT_EQ(hooks, 2);
}

TEST_F(StickPagesTest, FingersDropIconsAndDragPlacedDirectionsOnTheEditor) {
    openMaster("04 01 02 03 04");
    master->customBtnAction();
    step(0.5);
    auto editor = master->masterCustomChannelView();
    ASSERT_EQ(panel->currentView(), std::static_pointer_cast<ui::View>(editor));
    layout();
    const auto& icons = editor->channelIcons();
    const auto& sticks = editor->stickIcons();
    // The bytes are read afresh at each call, so the checks below see the mapping after the latest
    // drop.
    auto config = [&] { return fnd::Data(&editor->config(), 5).toHex(true); };
    device->clearRequests();

    // rightStickUp onto leftStickUp: channels 1 and 2 trade.
    dragOnto(*sticks[RightStickUp], *sticks[LeftStickUp]);
    // RightStickUp (3) is channel 1 and LeftStickUp (5) is channel 2, so bytes 02 and 03 change
    // places. Up was dropped on up, so neither gets the reverse bit.
    EXPECT_EQ(config(), "04 01 03 02 04");
    // onto leftStickDown: they trade back and both turn.
    dragOnto(*sticks[RightStickUp], *sticks[LeftStickDown]);
    // Channel 1 now holds 03 and channel 2 holds 02. The swap restores 02 and 03, and because up
    // was dropped on down both are reversed: 02 becomes 82 and 03 becomes 83.
    EXPECT_EQ(config(), "04 01 82 83 04");
    // rightStickDown dragged away from every target: channel 1 empties, back/forward return.
    dragAway(*sticks[RightStickDown], {0, 200});
    // Dragging away one direction clears the whole channel, so the opposite direction goes as well
    // and both icons of the movement return to the palette.
    EXPECT_EQ(config(), "04 01 00 83 04");
    EXPECT_TRUE(sticks[RightStickDown]->isHidden());
    EXPECT_TRUE(sticks[RightStickUp]->isHidden());
    EXPECT_FALSE(icons[BackIcon]->isHidden());
    EXPECT_FALSE(icons[ForwardIcon]->isHidden());
    // forwardIcon onto the empty rightStickDown: movement 2 on channel 1, reversed,
    // the forward image down and the back image up.
    dragOnto(*icons[ForwardIcon], *sticks[RightStickDown]);
    // ForwardIcon (3) is the second icon of movement 2 and RightStickDown (2) the first target of
    // channel 1. The sides differ, so the byte is 02 with the reverse bit, 82. The partner icon
    // fills the other target without a second drag.
    EXPECT_EQ(config(), "04 01 82 83 04");
    EXPECT_TRUE(sameImage(*sticks[RightStickDown], *icons[ForwardIcon]));
    EXPECT_TRUE(sameImage(*sticks[RightStickUp], *icons[BackIcon]));
    EXPECT_TRUE(icons[ForwardIcon]->isHidden());
    // A direction dropped on itself changes nothing.
    dragAway(*sticks[LeftStickLeft], {2, 2});
    // The move of two points ends over the view it started from, so it counts neither as a swap
    // nor as a removal.
    EXPECT_EQ(config(), "04 01 82 83 04");
    // The master's editor keeps its edits until it is saved.
    EXPECT_TRUE(modeWrites(25).empty());
    EXPECT_EQ(controllerMode(kParam_RC_ControlMode), "04 01 02 03 04");
}

// ---------------------------------------------------------------- the slave's page

TEST_F(StickPagesTest, TheSlavesCustomFromDefaultWritesTheEmptyMappingBeforeItsEditorOpens) {
    // The role is set before the page is created. Type 1 is the slave, the value the linking
    // table's tests also read after the slave role is confirmed.
    rc->setRcType(1);
    openSlave("00 00 00 00 00");
    EXPECT_FALSE(slave->defaultCheckItem()->isHidden());
    EXPECT_TRUE(slave->customCheckItem()->isHidden());
    auto editor = slave->slaverCustomChannelView();
    ASSERT_TRUE(editor);
    // The slave has three movements to place, hence six icons against the master's eight, though
    // its editor has the same eight targets.
    ASSERT_EQ(editor->channelIcons().size(), 6u);
    device->clearRequests();
    slave->customBtnAction();
    // Written before the editor is on the panel.
    EXPECT_EQ(modeWrites(41), (std::vector<std::string>{"01 00 00 00 00"}));
    step(0.5);
    EXPECT_EQ(panel->currentView(), std::static_pointer_cast<ui::View>(editor));
    EXPECT_EQ(panel->topBarTitle()->text(), text("rc_custom_channel"));
    EXPECT_EQ(controllerMode(kParam_RC_SlaverControlMode), "01 00 00 00 00");
    EXPECT_TRUE(slave->defaultCheckItem()->isHidden());
    EXPECT_FALSE(slave->customCheckItem()->isHidden());
    // Every drop is written at once: pitch up onto the right stick's up.
    layout();
    device->clearRequests();
    dragOnto(*editor->channelIcons()[1], *editor->stickIcons()[RightStickUp]);
    // Icon 1 is the second side of movement 1 and RightStickUp the second side of channel 1, so
    // the byte for channel 1 becomes 01 without the reverse bit. Unlike the master's editor, this
    // one sends the mapping without a save.
    EXPECT_EQ(modeWrites(41), (std::vector<std::string>{"01 00 01 00 00"}));
    EXPECT_EQ(controllerMode(kParam_RC_SlaverControlMode), "01 00 01 00 00");
    // Back on the page, custom again keeps the mapping; default writes zeros.
    panel->popView();
    step(0.5);
    device->clearRequests();
    slave->customBtnAction();
    step(0.5);
    // The empty mapping is written just on the change from default to custom. Writing it again
    // here would erase the pitch placed above.
    EXPECT_TRUE(modeWrites(41).empty());
    panel->popView();
    step(0.5);
    // Going back to default clears the channel bytes along with the type, so the custom mapping is
    // gone from the controller too.
    tap(*slave->defaultButtonView());
    step(0.1);
    EXPECT_EQ(controllerMode(kParam_RC_SlaverControlMode), "00 00 00 00 00");
    EXPECT_FALSE(slave->defaultCheckItem()->isHidden());
    // An unknown type leaves both marks as they are.
    slave->setControlMode(ControlModeData{7, {}});
    // Type 7 is neither default (0) nor custom (1). The default mark was showing before the call,
    // so it must still show.
    EXPECT_FALSE(slave->defaultCheckItem()->isHidden());
    EXPECT_TRUE(slave->customCheckItem()->isHidden());
}

TEST_F(StickPagesTest, TheGimbalSpeedButtonPushesTheSlavesGimbalSpeedPage) {
    rc->setRcType(1);
    // Custom is already active, so the editor opens straight away. The last channel is empty
    // because three movements fill at most three channels.
    openSlave("01 01 02 03 00");
    slave->customBtnAction();
    step(0.5);
    auto editor = slave->slaverCustomChannelView();
    ASSERT_TRUE(editor->gimbalSpeedButton());
    EXPECT_EQ(editor->gimbalSpeedButton()->titleForState(ui::ControlStateNormal).value_or(""),
              text("rc_gimbalControlSetting_gimbalSpeedButtonTitle"));
    // The page comes by class name from its own files.
    ASSERT_TRUE(editor->gimbalSpeedView());
    EXPECT_EQ(editor->gimbalSpeedView()->className(), "ZYRRCSignalGimbalSpeedView");
    tap(*editor->gimbalSpeedButton());
    step(0.5);
    // The editor made this page beforehand, and the panel must show that same object, not a second
    // one.
    EXPECT_EQ(panel->currentView(), editor->gimbalSpeedView());
    EXPECT_EQ(panel->topBarTitle()->text(), text("rc_slaver_gimbalSpeed"));
    const auto logged = events->events();
    ASSERT_FALSE(logged.empty());
    // The name has a space after "StickMode_". The comparison is exact, so the space is part of
    // what is checked.
    EXPECT_EQ(logged.back().name, "FPV_RCSettings_SlaveRCControlSettings_StickMode_ CustomChannels_Button_GimbalSpeed");
}

// ---------------------------------------------------------------- every screen type

void expectTextsInside(const ui::View& page, const ui::View& v) {
    // Only the label's own hidden flag is looked at, so a label that is itself visible inside a
    // hidden container is still measured. Hidden and empty labels are passed over, but the walk
    // goes on into their subviews.
    if (auto* label = dynamic_cast<const ui::Label*>(&v); label && !label->text().empty() && !v.isHidden()) {
        // A key without a translation would appear as its own text, and the keys of these pages
        // contain "rc_".
        EXPECT_EQ(label->text().find("rc_"), std::string::npos) << "a raw key on screen: " << label->text();
        // A frame is in its superview's coordinates, so it is converted to the page's before the
        // edges are compared. The half point of slack below absorbs rounding.
        const ui::Rect f = v.superviewPtr() ? v.superviewPtr()->convertRectTo(v.frame(), &page) : v.frame();
        EXPECT_GE(f.x(), -0.5) << label->text();
        EXPECT_LE(f.x() + f.width(), page.bounds().width() + 0.5) << label->text();
        EXPECT_LE(f.y() + f.height(), page.bounds().height() + 0.5) << label->text();
    }
    for (const auto& s : v.subviews()) expectTextsInside(page, *s);
}

TEST_F(StickPagesTest, ThePagesAndEditorsFitOnEveryScreenTypeWithTheirTexts) {
    for (ui::ScreenType type : {ui::ScreenType::IPhone4, ui::ScreenType::IPhone6, ui::ScreenType::IPad}) {
        SCOPED_TRACE(int(type));
        setScreenType(type);
        // The caches are dropped after the type changes and before the pages are created, so the
        // layouts are built for the new screen type.
        UIDeviceZYRUIKit::resetCaches();
        auto m = ZYRView::create<ZYRRCSignalMasterChannelView>();
        auto s = ZYRView::create<ZYRRCSignalSlaverChannelView>();
        ASSERT_TRUE(m && s) << ZYRView::lastLayoutError();
        // The tutorial is made visible so that its labels are measured, since hidden ones are
        // skipped.
        if (auto t = m->tutorialView()) t->setHidden(false);
        for (const std::shared_ptr<ui::View>& page :
             std::vector<std::shared_ptr<ui::View>>{m, s, m->masterCustomChannelView(), s->slaverCustomChannelView()}) {
            ASSERT_TRUE(page);
            expectTextsInside(*page, *page);
        }
        EXPECT_EQ(m->masterCustomChannelView()->stickIcons().size(), 8u);
        EXPECT_EQ(s->slaverCustomChannelView()->stickIcons().size(), 8u);
    }
    // The last type in the loop is the iPad, and its cached answers must not reach the tests that
    // run later in the process.
    UIDeviceZYRUIKit::resetCaches();
}

}  // namespace

// ---------------------------------------------------------------- the pictures

namespace {

constexpr double kGalleryWidth = 980, kGalleryHeight = 600;

// This reuses the emulated device and controller of the base fixture but draws on one wide canvas
// holding several panels at once.
class RCStickPagesGallery : public StickPagesTest {
protected:
    void SetUp() override {
        StickPagesTest::SetUp();
        ui::Screen::main().configure({kGalleryWidth, kGalleryHeight}, 1);
        setScreenType(ui::ScreenType::Unknown, true);
        // The size is set again after setScreenType, so the canvas ends at 980 by 600 whatever the
        // change of type does to the screen.
        ui::Screen::main().configure({kGalleryWidth, kGalleryHeight}, 1);
        window().setFrame({0, 0, kGalleryWidth, kGalleryHeight});
        UIDeviceZYRUIKit::resetCaches();
        root = std::make_shared<ui::View>(ui::Rect(0, 0, kGalleryWidth, kGalleryHeight));
        root->setBackgroundColor(ui::Color::rgb(24, 26, 30));
        showView(root);
    }
    void TearDown() override {
        // The gallery's panels and root are released first, because the base TearDown takes away
        // the device that their pages talk to.
        panels.clear();
        root.reset();
        StickPagesTest::TearDown();
        UIDeviceZYRUIKit::resetCaches();
    }
    // A panel at (x, y) with its caption, the page pushed with its title.
    std::shared_ptr<ZYROsdParamSettingView> card(double x, double y, const std::string& caption,
                                                 const std::shared_ptr<ui::View>& page, const char* titleKey) {
        // The caption sits 22 points above the panel and is 16 high, which leaves a gap of 6. With
        // y = 40 it covers 18 to 34.
        auto l = std::make_shared<ui::Label>(ui::Rect{x, y - 22, 300, 16});
        l->setText(caption);
        l->setTextColor(ui::Color(0.85, 0.88, 0.92));
        l->setFont(ui::Font::systemFont(13));
        root->addSubview(l);
        auto p = ZYRView::create<ZYROsdParamSettingView>();
        EXPECT_TRUE(p);
        // Only the position is changed; the panel keeps the width and height it was created with.
        p->setFrame({x, y, p->frame().width(), p->frame().height()});
        root->addSubview(p);
        p->setIsShow(true, false);
        if (auto container = p->viewContainer()) page->setFrame(container->bounds());
        p->pushView(page, text(titleKey));
        panels.push_back(p);
        // The panel is returned so that a caller can push a second page over the first, as the two
        // editor cards do.
        return p;
    }
    template <class T>
    std::shared_ptr<T> make(const char* name) {
        // The cast gives null for an object of another class, and the test asserts on all five
        // results before using them.
        return std::dynamic_pointer_cast<T>(ui::ClassRegistry::shared().create(name));
    }

    std::shared_ptr<ui::View> root;
    std::vector<std::shared_ptr<ZYROsdParamSettingView>> panels;
};

TEST_F(RCStickPagesGallery, TheModesTheTutorialTheEditorsAndTheSlavesPage) {
    table->setValue(kParam_RC_ControlMode, fnd::Data::fromHex("02 01 02 03 04"));
    table->setValue(kParam_RC_SlaverControlMode, fnd::Data::fromHex("01 81 00 03 00"));
    // The master's page is made three times because three cards show it in different states: as
    // read, with the tutorial, and under its editor.
    auto modes = make<ZYRRCSignalMasterChannelView>("ZYRRCSignalMasterChannelView");
    auto tutorial = make<ZYRRCSignalMasterChannelView>("ZYRRCSignalMasterChannelView");
    auto editing = make<ZYRRCSignalMasterChannelView>("ZYRRCSignalMasterChannelView");
    auto slavePage = make<ZYRRCSignalSlaverChannelView>("ZYRRCSignalSlaverChannelView");
    auto slaveEditing = make<ZYRRCSignalSlaverChannelView>("ZYRRCSignalSlaverChannelView");
    ASSERT_TRUE(modes && tutorial && editing && slavePage && slaveEditing);
    ZYRDataManager::fetchByName(kParam_RC_ControlMode);
    ZYRDataManager::fetchByName(kParam_RC_SlaverControlMode);
    step(0.01);

    card(20, 40, "Stick mode (USA active)", modes, "rc_master_stick_mode");
    card(340, 40, "Stick mode with the tutorial", tutorial, "rc_master_stick_mode");
    tutorial->tutorialView()->setHidden(false);
    tutorial->customButtonView()->setHidden(true);
    // The editor with back/forward taken off the right stick and turn reversed.
    auto editor = editing->masterCustomChannelView();
    // Channel 1 is left empty, so the bytes amount to 04 01 00 03 84: movement 2 is back in the
    // palette and movement 4 is reversed. The mapping goes straight into the editor and the
    // controller keeps its own.
    ControlModeData edited{};
    edited.type = 4;
    edited.channel[0].setType(1);
    edited.channel[2].setType(3);
    edited.channel[3].setType(4);
    edited.channel[3].setReverse(true);
    editor->setConfig(edited);
    auto editorPanel = card(660, 40, "Custom sticks (an edit in progress)", editing, "rc_master_stick_mode");
    editorPanel->pushView(editor, text("rc_custom_channel"));
    card(20, 330, "Slave stick mode (custom active)", slavePage, "rc_slaver_stick_mode");
    auto slavePanel = card(340, 330, "Slave custom sticks", slaveEditing, "rc_slaver_stick_mode");
    slavePanel->pushView(slaveEditing->slaverCustomChannelView(), text("rc_custom_channel"));
    settle();
    // The states named in the captions are checked before drawing, so a picture that does not
    // match them fails the test.
    EXPECT_EQ(modes->controlMode(), 2u);
    EXPECT_FALSE(slavePage->customCheckItem()->isHidden());
    EXPECT_FALSE(editor->channelIcons()[BackIcon]->isHidden());
    auto picture = render();
    ASSERT_TRUE(picture);
    writeGalleryPicture(*picture, "rc-stick-mode-pages.png", "ZYR_RC_STICK_PAGES_OUT");
}

}  // namespace
