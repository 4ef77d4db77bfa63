// The settings dial against the real "ZYRCameraSettings.plist" and its layout,
// in a window on the manual clock: the list and its texts and images, the
// hand-over of each item's value, the interface and menu state machine with
// its notifications (none of the two on the pad), the disable rules, taps on
// every zone, the drags, the hit test that lets touches through and the
// sub-value picker.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRUIKit.h"
#include "camera/ZYRCameraClasses.h"
#include "camera/settings/ZYRCameraSettingView.h"
#include "flightkit/ZYRFlightNotifications.h"
#include "fnd/Container.h"
#include "fnd/NotificationCenter.h"
#include "fnd/PropertyList.h"
#include "protocol/params/ZYRParamNames.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Strings.h"
#include "ui/testing/ScreenTest.h"

namespace {

using namespace ZYRCameraSettingAngles;
constexpr float kDegree = kPI / 180;

struct DialRecorder : CameraSettingViewDelegate {
    void selectParam(const std::string& name, const fnd::Value& value) override {
        calls.push_back("param " + name + " " + std::to_string(value.toInt()));
    }
    void selectTakePhotoType(int type, const fnd::Value& count, const fnd::Value& interval) override {
        calls.push_back("photo " + std::to_string(type) + " " + std::to_string(count.toInt()) + " " +
                        std::to_string(interval.toInt()));
    }
    void selectShutterSpeedMode(std::uint32_t mode, std::uint16_t integerPart, std::uint8_t decimalPart,
                                bool isBottom) override {
        calls.push_back("shutter " + std::to_string(mode) + " " + std::to_string(integerPart) + " " +
                        std::to_string(decimalPart) + (isBottom ? " bottom" : ""));
    }
    void selectExposureMode(int mode, int scene) override {
        calls.push_back("exposure " + std::to_string(mode) + " " + std::to_string(scene));
    }
    void setMenuHiddenInZYRCameraSettingView(ZYRCameraSettingView&, bool hidden) override {
        calls.push_back(hidden ? "menu hidden" : "menu open");
    }
    std::vector<std::string> take() { return std::exchange(calls, {}); }
    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

class CameraSettingViewTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ZYRRegisterCameraClasses();
        for (const char* name : {kZYRCameraSettingViewActivateNotification, kZYRCameraSettingViewInactivateNotification,
                                 kZYRFPVMutexUIElementNotification}) {
            observations_.push_back(fnd::NotificationCenter::defaultCenter().addObserver(
                name, [this, name](const fnd::Notification&) { notes.push_back(name); }));
        }
        makeDial();
    }
    void makeDial() {
        dial = ZYRView::create<ZYRCameraSettingView>();
        ASSERT_TRUE(dial) << ZYRView::lastLayoutError();
        dial->setFrame({150, 0, dial->frame().size.width, dial->frame().size.height});
        showView(dial);
        dial->setDelegate(recorder);
        settle();
    }
    std::vector<std::string> takeNotes() { return std::exchange(notes, {}); }
    // A window point at a ring angle (from 12 o'clock) and radius about the dial's centre.
    ui::Point atRing(float ringDeg, double radius) const {
        const ui::Point c = dial->convertPointTo(dial->menuCenter(), nullptr);
        return {c.x + radius * std::sin(ringDeg * kDegree), c.y - radius * std::cos(ringDeg * kDegree)};
    }
    // The window point of a value on the value arc (arc angle from 3 o'clock).
    ui::Point atArc(float arcRad, double radius) const { return atRing(arcRad / kDegree + 90, radius); }
    int index(const std::string& name) const { return dial->menuIndexForName(name); }
    void openOn(const std::string& name) {
        dial->setMenuHidden(false);
        dial->selectMenuIndex(index(name), false);
        settle();
        recorder->take();
        takeNotes();
    }
    static bool shown(const std::shared_ptr<ui::View>& v) { return v && !v->isHidden(); }
    static constexpr double kFastRadius = 42;   // the fast entries' labels
    static constexpr double kMenuRadius = 80;   // the ring icons
    static constexpr double kValueRadius = 124; // the values and scenes

    std::shared_ptr<ZYRCameraSettingView> dial;
    std::shared_ptr<DialRecorder> recorder = std::make_shared<DialRecorder>();
    std::vector<std::string> notes;
    std::vector<fnd::Observation> observations_;
};

constexpr const char* kActivate = kZYRCameraSettingViewActivateNotification;
constexpr const char* kInactivate = kZYRCameraSettingViewInactivateNotification;
constexpr const char* kResync = kZYRFPVMutexUIElementNotification;

TEST_F(CameraSettingViewTest, TheListGivesTwelveItemsWithTheirTextsImagesAndDeviceCodes) {
    ASSERT_EQ(dial->paramArray().size(), 12u);
    EXPECT_EQ(dial->fastList(), (std::vector<int>{index(kParam_Camera_ISO), index(kParam_Camera_ShutterSpeed),
                                                  index(kParam_Camera_ExposureCompensation)}));
    ASSERT_TRUE(dial->continuousItem() && dial->shutterItem() && dial->sceneItem());
    EXPECT_EQ(dial->continuousItem()->name(), kParam_Camera_Continuous);
    EXPECT_EQ(dial->shutterItem()->name(), kParam_Camera_ShutterSpeed);
    std::vector<int> codes;
    for (const auto& e : dial->exposureArray()) codes.push_back(static_cast<int>(e->value().toInt()));
    EXPECT_EQ(codes, (std::vector<int>{1, 4, 2, 6}));
    EXPECT_LE(dial->sceneItem()->valueNum(), 7u);
    EXPECT_NEAR(dial->geometry().menuUnitRad(), kPI / 6, 1e-5);

    // Every text on screen has its own string and every image its picture.
    auto hasText = [](const std::string& key) { return !ui::localizedString(key, "").empty(); };
    auto hasImage = [](const std::string& name) { return ui::Image::named(name) != nullptr; };
    std::vector<ZYRCameraSettingObjectPtr> all = dial->paramArray();
    all.insert(all.end(), dial->exposureArray().begin(), dial->exposureArray().end());
    for (const auto& item : all) {
        EXPECT_TRUE(hasText(item->name() + "_intro")) << item->name();
        EXPECT_TRUE(hasImage(item->iconName())) << item->iconName();
        for (const auto& name : item->valueNames()) {
            if (item->isValueImage()) {
                EXPECT_TRUE(hasImage(name)) << name;
                EXPECT_TRUE(hasText(name + "_intro")) << name;
            } else if (!name.empty() && std::isalpha(static_cast<unsigned char>(name[0]))) {
                EXPECT_TRUE(hasText(name)) << name;  // a word is a key
            }
        }
    }
    for (const auto& item : dial->paramArray()) EXPECT_TRUE(hasImage(item->selectedIconName())) << item->name();

    // The values are codes the camera's parameter table takes.
    auto params = fnd::plist::readFile(fnd::bundle::pathForResource("ParamList", "plist"));
    ASSERT_TRUE(params);
    for (const auto& item : dial->paramArray()) {
        const fnd::Value& def = (*params)["Camera"][item->name().substr(7)];
        if (!def["min"].isNumber()) continue;
        for (std::int64_t v : item->values()) {
            EXPECT_GE(v, def["min"].toInt()) << item->name();
            EXPECT_LE(v, def["max"].toInt()) << item->name();
        }
    }
}

TEST_F(CameraSettingViewTest, DisableRulesFollowTheExposureAndWorkMode) {
    struct Case { const char* name; unsigned exposure; unsigned work; bool enabled; };
    const Case cases[] = {
        {kParam_Camera_ISO, 1, 0, false}, {kParam_Camera_ShutterSpeed, 1, 0, false}, {kParam_Camera_ISO, 4, 0, true},
        {kParam_Camera_ShutterSpeed, 6, 0, false}, {kParam_Camera_ExposureCompensation, 4, 0, false},
        {kParam_Camera_ExposureCompensation, 1, 0, true}, {kParam_Camera_Continuous, 1, 0, true},
        {kParam_Camera_Continuous, 4, 1, false}, {kParam_Camera_VideoFormat, 2, 1, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dial->paramArray()[index(c.name)]->isEnableInExposure(c.exposure, c.work), c.enabled)
            << c.name << " " << c.exposure << " " << c.work;
    }
    // The open menu on the capture-mode item: a change to video hides its arc and colour at once.
    openOn(kParam_Camera_Continuous);
    EXPECT_TRUE(shown(dial->valueView()));
    EXPECT_TRUE(shown(dial->menuSelectedColorView()));
    const std::string introBefore = dial->introLabelView()->intro();
    dial->setCurWorkMode(1);
    settle();
    EXPECT_FALSE(shown(dial->valueView()));
    EXPECT_FALSE(shown(dial->menuSelectedColorView()));
    EXPECT_EQ(dial->introLabelView()->intro(), introBefore) << "the balloon follows at the next change";
    dial->selectMenuIndex(index(kParam_Camera_ISO), false);
    dial->selectMenuIndex(index(kParam_Camera_Continuous), false);
    settle();
    EXPECT_EQ(dial->introLabelView()->intro(), dial->continuousItem()->intro());
    dial->setCurWorkMode(1);  // the same mode changes nothing
    dial->setCurWorkMode(0);
    settle();
    EXPECT_TRUE(shown(dial->valueView()));

    // ISO is disabled in P: the empty place of its arc takes no value, by tap or drag.
    openOn(kParam_Camera_ISO);
    const auto& iso = *dial->paramArray()[index(kParam_Camera_ISO)];
    EXPECT_FALSE(shown(dial->valueView()));
    EXPECT_EQ(dial->introLabelView()->intro(), iso.intro());
    tap(atArc(radByValueIndex(3, iso.valueNum(), false), kValueRadius));
    drag(atArc(radByValueIndex(0, iso.valueNum(), false), kValueRadius),
         atArc(radByValueIndex(5, iso.valueNum(), false), kValueRadius), 0.4, 10);
    settle();
    EXPECT_EQ(iso.curValue(), 0u);
    EXPECT_TRUE(recorder->take().empty());
}

TEST_F(CameraSettingViewTest, EachItemHandsItsValueOverInItsOwnForm) {
    auto& cont = *dial->continuousItem();
    auto& shutter = *dial->shutterItem();
    struct Case {
        const char* name;
        std::int64_t value;
        int subIndex;  // -2 leaves the sub-value as it is, -1 takes it away
        Calls calls;
    };
    const Case cases[] = {
        {kParam_Camera_Continuous, 4 << 8 | 3, -2, {"photo 4 3 0"}},
        {kParam_Camera_Continuous, 5 << 8 | 5, -2, {"photo 5 5 0"}},
        {kParam_Camera_Continuous, 1 << 8 | 1, -2, {"photo 1 1 0"}},
        {kParam_Camera_Continuous, 6 << 8 | 1, 2, {"photo 6 1 10"}},
        {kParam_Camera_Continuous, 6 << 8 | 1, -1, {}},
        {kParam_Camera_ShutterSpeed, 0, -2, {"shutter 0 0 0"}},
        {kParam_Camera_ShutterSpeed, 1, 35, {"shutter 1 2 5 bottom"}},  // 1/2.5: bits 8-23 2, bits 0-7 5, bit 24
        {kParam_Camera_ShutterSpeed, 1, 39, {"shutter 1 1 0"}},         // 1": no bit above 23
        {kParam_Camera_ShutterSpeed, 1, 0, {"shutter 1 8000 0 bottom"}},
        {kParam_Camera_ShutterSpeed, 1, -1, {}},
        {kParam_Camera_ISO, 3, -2, {"param Camera_ISO 3"}},
        {kParam_Camera_WhiteBalance, 2, -2, {"param Camera_WhiteBalance 2"}},
        {kParam_Camera_ExposureCompensation, 19, -2, {"param Camera_ExposureCompensation 19"}},
    };
    for (const Case& c : cases) {
        dial->selectMenuIndex(index(c.name), false);
        auto& item = *dial->paramArray()[index(c.name)];
        ASSERT_TRUE(item.setCurValueWithNumber(fnd::Value(c.value))) << c.name << " " << c.value;
        if (c.subIndex != -2) item.setCurSubValueIndex(c.subIndex, item.curValue());
        recorder->take();
        dial->callbackValueSetting();
        EXPECT_EQ(recorder->take(), c.calls) << c.name << " " << c.value << " sub " << c.subIndex;
    }
    (void)cont;
    (void)shutter;
    // The fast ISO title follows the ISO item.
    EXPECT_EQ(dial->fastISOTitle()->text(), "ISO");
    dial->paramArray()[index(kParam_Camera_ISO)]->setCurValue(0);
    dial->selectMenuIndex(index(kParam_Camera_ISO), false);
    dial->callbackValueSetting();
    EXPECT_EQ(dial->fastISOTitle()->text(), "ISO-Auto");
    recorder->take();
    // Without a delegate nothing is sent and nothing breaks.
    dial->setDelegate({});
    dial->callbackValueSetting();
    dial->callbackSceneSetting();
    EXPECT_TRUE(recorder->take().empty());
}

TEST_F(CameraSettingViewTest, MenuAndInterfacesFollowTheirStateMachine) {
    // Created: settings interface, menu closed, only the fast ring shown.
    EXPECT_EQ(dial->interfaceType(), 1u);
    EXPECT_TRUE(dial->isMenuHidden());
    EXPECT_TRUE(shown(dial->fastView()));
    for (const auto& v : {dial->menuView(), dial->valueView(), dial->introView(),
                          std::static_pointer_cast<ui::View>(dial->valuePickerView()), dial->exposureView(),
                          dial->exposureValueView()}) {
        EXPECT_FALSE(shown(v));
    }
    // The same state again still tells the delegate, nothing else.
    dial->setMenuHidden(true);
    EXPECT_EQ(recorder->take(), Calls{"menu hidden"});
    EXPECT_TRUE(takeNotes().empty());

    // The fast ring's EV entry opens the menu on the EV item.
    tap(atRing(150, kFastRadius));
    settle();
    EXPECT_EQ(recorder->take(), Calls{"menu open"});
    EXPECT_EQ(takeNotes(), (std::vector<std::string>{kActivate}));
    EXPECT_FALSE(dial->isMenuHidden());
    EXPECT_EQ(dial->curSelectedParam(), index(kParam_Camera_ExposureCompensation));
    EXPECT_TRUE(shown(dial->menuView()));
    EXPECT_TRUE(shown(dial->valueView()));
    EXPECT_TRUE(shown(dial->introView()));
    EXPECT_EQ(dial->menuView()->alpha(), 1.0);
    // The ISO entry while the menu is open: selected, nothing posted.
    tap(atRing(30, kFastRadius));
    settle();
    EXPECT_EQ(dial->curSelectedParam(), index(kParam_Camera_ISO));
    EXPECT_TRUE(takeNotes().empty());
    EXPECT_FALSE(shown(dial->valueView())) << "ISO is disabled in P";

    // Outside every zone: closed, inactivate and re-sync.
    tap(dial->convertPointTo({275, 5}, nullptr));
    settle();
    EXPECT_TRUE(dial->isMenuHidden());
    EXPECT_EQ(takeNotes(), (std::vector<std::string>{kInactivate, kResync}));
    EXPECT_FALSE(shown(dial->menuView()));
    EXPECT_FALSE(shown(dial->valueView()));
    EXPECT_FALSE(shown(dial->introView()));

    // The central button: the exposure interface, the menu flag cleared, activate.
    recorder->take();
    tap(atRing(0, 0));
    settle();
    EXPECT_EQ(dial->interfaceType(), 2u);
    EXPECT_FALSE(dial->isMenuHidden());
    EXPECT_EQ(recorder->take(), Calls{"menu open"});
    EXPECT_EQ(takeNotes(), (std::vector<std::string>{kActivate}));
    EXPECT_TRUE(shown(dial->exposureView()));
    EXPECT_TRUE(shown(dial->exposureIntroView()));
    EXPECT_FALSE(shown(dial->fastView()));
    EXPECT_FALSE(shown(dial->menuView())) << "no menu animation in the exposure interface";

    // Outside the rings: back to the settings interface, without the menu.
    tap(dial->convertPointTo({275, 5}, nullptr));
    settle();
    EXPECT_EQ(dial->interfaceType(), 1u);
    EXPECT_TRUE(dial->isMenuHidden());
    EXPECT_EQ(takeNotes(), (std::vector<std::string>{kInactivate, kResync}));
    EXPECT_TRUE(shown(dial->fastView()));
    EXPECT_FALSE(shown(dial->exposureView()));
    EXPECT_FALSE(shown(dial->menuView()));

    // The button twice: there and back, the way back closing the flag.
    tap(atRing(0, 0));
    settle();
    tap(atRing(0, 0));
    settle();
    EXPECT_EQ(dial->interfaceType(), 1u);
    EXPECT_TRUE(dial->isMenuHidden());
    EXPECT_EQ(takeNotes(), (std::vector<std::string>{kActivate, kInactivate}));
    // The re-sync broadcast changes nothing on the dial.
    fnd::NotificationCenter::defaultCenter().post(kZYRFPVMutexUIElementNotification);
    EXPECT_TRUE(dial->isMenuHidden());
    // Hiding the dial closes its menu.
    dial->setMenuHidden(false);
    recorder->take();
    dial->setHidden(true);
    EXPECT_TRUE(dial->isMenuHidden());
    EXPECT_EQ(recorder->take(), Calls{"menu hidden"});
}

TEST_F(CameraSettingViewTest, ThePadPostsOnlyTheResync) {
    setScreenType(ui::ScreenType::IPad);
    UIDeviceZYRUIKit::resetCaches();
    makeDial();
    takeNotes();
    dial->switchToInterface(2);
    dial->handleTap(dial->menuCenter() + ui::Point{0, -10000});  // outside every zone
    dial->setMenuHidden(false);
    dial->handleTap(dial->convertPointFrom(atRing(150, kFastRadius * 1.3), nullptr));
    EXPECT_EQ(takeNotes(), (std::vector<std::string>{kResync}));
    UIDeviceZYRUIKit::resetCaches();
}

TEST_F(CameraSettingViewTest, ExposureEntriesAndScenesGoToTheDelegate) {
    tap(atRing(0, 0));
    settle();
    recorder->take();
    // The exposure ring's entries over its right half: P, M, S, SCN.
    const double exposureRadius = 69;
    tap(atRing(67.5f, exposureRadius));
    settle();
    EXPECT_EQ(dial->curSelectedExposure(), 1);
    EXPECT_EQ(recorder->take(), Calls{"exposure 4 0"});
    EXPECT_TRUE(shown(dial->fastCompensationManualIcon()));
    EXPECT_FALSE(shown(dial->exposureValueView()));
    EXPECT_NEAR(rotation(*dial->exposureSelectView()), dial->geometry().exposureUnitRad(), 1e-3);
    tap(atRing(67.5f, exposureRadius));  // the same entry again sends again
    settle();
    EXPECT_EQ(recorder->take(), Calls{"exposure 4 0"});
    EXPECT_EQ(dial->exposureIntroLabelView()->intro(), ui::localizedString("Camera_ExposureMode_M_intro"));

    tap(atRing(157.5f, exposureRadius));
    settle();
    EXPECT_EQ(recorder->take(), Calls{"exposure 6 0"});
    EXPECT_FALSE(shown(dial->fastCompensationManualIcon()));
    ASSERT_TRUE(shown(dial->exposureValueView()));
    // Scene 3 of 7 on the scene arc: a tap, then a drag back to scene 1.
    const unsigned n = dial->sceneItem()->valueNum();
    tap(atArc(radByValueIndex(3, n, true), kValueRadius));
    settle();
    EXPECT_EQ(recorder->take(), Calls{"exposure 6 3"});
    EXPECT_EQ(dial->exposureIntroLabelView()->intro(), "Scene: Sports");
    drag(atArc(radByValueIndex(3, n, true), kValueRadius), atArc(radByValueIndex(1, n, true), kValueRadius), 0.4, 12);
    settle();
    EXPECT_EQ(dial->sceneItem()->curValue(), 1u);
    EXPECT_EQ(recorder->take(), Calls{"exposure 6 1"});
    EXPECT_NEAR(rotation(*dial->exposureValueSelectView()), makeSurePopRad(radByValueIndex(1, n, true)), 1e-3);
}

TEST_F(CameraSettingViewTest, RingTapsSelectTheItemTouchedOnBothHalvesAndValueTapsSendTheValue) {
    openOn(kParam_Camera_ImageSize);
    // Each item at its place on screen, on the left half too.
    for (int i : {3, 9, 6, 0, 11}) {
        const float ringRad = (static_cast<float>(i) + 0.5f) * dial->geometry().menuUnitRad() +
                              rotation(*dial->menuBgView());
        tap(atRing(ringRad / kDegree, kMenuRadius));
        settle();
        EXPECT_EQ(dial->curSelectedParam(), i);
        EXPECT_NEAR(makeSurePI(rotation(*dial->menuBgView())), dial->geometry().radByIndex(i), 1e-3);
        EXPECT_TRUE(shown(dial->valueContainers()[i]));
    }
    // Metering (text-free image values): a tap on its second value sends it.
    openOn(kParam_Camera_Metering);
    const auto& metering = *dial->paramArray()[index(kParam_Camera_Metering)];
    tap(atArc(radByValueIndex(2, metering.valueNum(), false), kValueRadius));
    settle();
    EXPECT_EQ(recorder->take(), Calls{"param Camera_Metering 2"});
    EXPECT_EQ(dial->introLabelView()->intro(), ui::localizedString("camera_osd_metering_spot_intro"));
    EXPECT_NEAR(rotation(*dial->valueSelectedView()), makeSurePopRad(radByValueIndex(2, 3, false)), 1e-3);
    tap(atArc(radByValueIndex(2, metering.valueNum(), false), kValueRadius));  // unchanged: nothing sent
    settle();
    EXPECT_TRUE(recorder->take().empty());
    // The selection marker keeps item 0's selected icon.
    EXPECT_EQ(dial->menuSelectedIconView()->image(),
              ui::Image::named(dial->paramArray()[0]->selectedIconName()));
}

TEST_F(CameraSettingViewTest, TheRingTurnsTwiceAsFarAsTheFingerAndLandsOnAnItem) {
    openOn(kParam_Camera_ImageSize);
    const ui::Point c = dial->menuCenter();
    const ui::Point pivot{c.x - dial->menuView()->bounds().size.width / 2, c.y};
    const float r0 = makeSurePI(rotation(*dial->menuBgView()));
    // 20 degrees about the pivot, 180 points out to its right (on the ring).
    const ui::Point s = pivot + ui::Point{180 * std::cos(-10 * kDegree), 180 * std::sin(-10 * kDegree)};
    const ui::Point e = pivot + ui::Point{180 * std::cos(10 * kDegree), 180 * std::sin(10 * kDegree)};
    ASSERT_EQ(dial->viewTypeForTapPoint(s), ZYRCameraSettingZoneMenu);
    dial->handlePan(ui::GestureState::Began, s, {0, 0}, {0, 0});
    dial->handlePan(ui::GestureState::Changed, s, e - s, {0, 0});
    EXPECT_NEAR(makeSurePI(rotation(*dial->menuBgView())) / kDegree, makeSurePI(r0 + 40 * kDegree) / kDegree, 1e-2);
    EXPECT_NEAR(makeSurePI(rotation(*dial->menuIconView())) / kDegree, makeSurePI(r0 + 40 * kDegree) / kDegree, 1e-2);
    // Released: the item that lands at 3 o'clock (75 + 40 leaves -25 there: item 11).
    dial->handlePan(ui::GestureState::Ended, s, e - s, {0, 0});
    settle();
    EXPECT_EQ(dial->curSelectedParam(), 11);
    // The release carries 0.08 s of velocity on: the drag back alone would land on item 0
    // (ring at 105 - 40), with a velocity of one more drag in 0.08 s on item 2.
    dial->handlePan(ui::GestureState::Began, e, {0, 0}, {0, 0});
    dial->handlePan(ui::GestureState::Ended, e, s - e, (s - e) * (1 / 0.08));
    settle();
    EXPECT_EQ(dial->curSelectedParam(), 2);

    // A real drag on the ring turns it and selects where it lands.
    const int before = dial->curSelectedParam();
    drag(atRing(60, kMenuRadius), atRing(100, kMenuRadius), 0.5, 10);
    settle();
    EXPECT_NE(dial->curSelectedParam(), before);
    EXPECT_NEAR(makeSurePI(rotation(*dial->menuBgView())), dial->geometry().radByIndex(dial->curSelectedParam()), 1e-3);

    // A drag of the value pointer picks the value it ends on.
    openOn(kParam_Camera_ExposureCompensation);
    const auto& ev = *dial->paramArray()[index(kParam_Camera_ExposureCompensation)];
    const unsigned start = ev.curValue();
    drag(atArc(radByValueIndex(start, ev.valueNum(), false), kValueRadius),
         atArc(radByValueIndex(start + 4, ev.valueNum(), false) + 0.3f * kDegree, kValueRadius), 0.5, 10);
    settle();
    EXPECT_EQ(ev.curValue(), start + 4);
    EXPECT_EQ(recorder->take(), Calls{"param Camera_ExposureCompensation " + std::to_string(ev.values()[start + 4])});
}

TEST_F(CameraSettingViewTest, AClosedDialLetsTouchesOutsideTheFastRingThroughAndIgnoresDrags) {
    const ui::Point fast = dial->convertPointFrom(atRing(90, kFastRadius), nullptr);
    const ui::Point ring = dial->convertPointFrom(atRing(90, kMenuRadius), nullptr);
    const ui::Point corner{5, 5};
    EXPECT_NE(dial->hitTest(fast, nullptr), nullptr);
    EXPECT_EQ(dial->hitTest(ring, nullptr), nullptr);
    EXPECT_EQ(dial->hitTest(corner, nullptr), nullptr);
    // A view behind the dial gets the touch.
    auto behind = std::make_shared<ui::View>(dial->frame());
    int behindTouches = 0;
    auto tapBehind = std::make_shared<ui::TapGestureRecognizer>();
    tapBehind->addTarget([&](ui::GestureRecognizer&) { ++behindTouches; });
    behind->addGestureRecognizer(tapBehind);
    dial->superview()->insertSubview(behind, 0);
    tap(atRing(90, kMenuRadius));
    settle();
    EXPECT_EQ(behindTouches, 1);
    EXPECT_TRUE(dial->isMenuHidden());

    // While the menu is hidden, drags on the settings side do nothing.
    const float r0 = rotation(*dial->menuBgView());
    dial->handlePan(ui::GestureState::Began, fast, {0, 0}, {0, 0});
    dial->handlePan(ui::GestureState::Changed, fast, {0, 30}, {0, 0});
    dial->handlePan(ui::GestureState::Ended, fast, {0, 30}, {0, 0});
    EXPECT_EQ(rotation(*dial->menuBgView()), r0);
    EXPECT_TRUE(recorder->take().empty());

    // Open, the whole dial takes touches.
    dial->setMenuHidden(false);
    EXPECT_NE(dial->hitTest(ring, nullptr), nullptr);
    EXPECT_NE(dial->hitTest(corner, nullptr), nullptr);
}

TEST_F(CameraSettingViewTest, ThePickerShowsTheSubValuesAndHandsTheChoiceOver) {
    openOn(kParam_Camera_ShutterSpeed);
    auto picker = dial->valuePickerView();
    ASSERT_TRUE(picker);
    EXPECT_FALSE(shown(picker)) << "automatic shutter: no speeds";
    EXPECT_FALSE(shown(dial->valueView())) << "the shutter's value arc stays hidden";
    // Manual exposure enables the shutter; its value zone still answers: the second mode.
    dial->selectExposureIndex(1);
    recorder->take();
    tap(atArc(radByValueIndex(1, 2, false), kValueRadius));
    settle();
    EXPECT_EQ(recorder->take(), Calls{"shutter 1 8000 0 bottom"});
    ASSERT_TRUE(shown(picker));
    EXPECT_FALSE(shown(dial->valueView()));
    EXPECT_EQ(picker->numberOfRowsInComponent(0), 49);
    EXPECT_EQ(picker->rowHeightForComponent(0), 20);
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
    auto row = std::dynamic_pointer_cast<ui::Label>(picker->viewForRow(0, 0));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(), "1/8000");
    EXPECT_NEAR(row->bounds().size.width, 0.8 * picker->frame().size.width, 1e-6);
    EXPECT_NEAR(row->bounds().size.height, 0.3 * picker->frame().size.height, 1e-6);
    // The pilot's choice: 1/2.5 (row 35) and 1" (row 39).
    dial->didSelectRow(*picker, 35, 0);
    dial->didSelectRow(*picker, 39, 0);
    dial->didSelectRow(*picker, 49, 0);  // outside the list
    EXPECT_EQ(recorder->take(), (Calls{"shutter 1 2 5 bottom", "shutter 1 1 0"}));
    // The fast readouts are captions: the dial does not follow the camera's values.
    EXPECT_EQ(dial->fastShutterLabel()->text(), "Shutter");
    // The pilot's finger on the picker: a drag of three rows down the list, the dial staying open.
    dial->didSelectRow(*picker, 0, 0);
    picker->selectRow(0, 0, false);
    recorder->take();
    const ui::Point mid = centerOf(*picker);
    drag(mid, mid + ui::Point{0, -60}, 1.0, 20);
    step(3);  // the wheel decelerates on the clock
    EXPECT_FALSE(dial->isMenuHidden());
    // The speed of a row as the delegate hears it.
    auto heard = [&](int index) {
        const auto s = static_cast<std::uint32_t>(
            dial->shutterItem()->subValues()["camera_setting_value_manual"][static_cast<std::size_t>(index)].toInt());
        return Calls{"shutter 1 " + std::to_string((s >> 8) & 0xFFFF) + " " + std::to_string(s & 0xFF) +
                     (s > 0xFFFFFF ? " bottom" : "")};
    };
    const int dragged = picker->selectedRowInComponent(0);
    EXPECT_GE(dragged, 3);
    EXPECT_EQ(recorder->take(), heard(dragged));
    tap(mid + ui::Point{0, 20});  // a tap on the next row turns it under the marker
    step(3);
    EXPECT_FALSE(dial->isMenuHidden());
    EXPECT_EQ(recorder->take(), heard(dragged + 1));
    // The capture modes' time-lapse intervals.
    openOn(kParam_Camera_Continuous);
    const auto& cont = *dial->continuousItem();
    tap(atArc(radByValueIndex(6, cont.valueNum(), false), kValueRadius));
    settle();
    EXPECT_EQ(recorder->take(), Calls{"photo 6 1 5"});
    ASSERT_TRUE(shown(picker));
    dial->didSelectRow(*picker, 4, 0);
    EXPECT_EQ(recorder->take(), Calls{"photo 6 1 30"});
    // Hidden pickers hand nothing over.
    dial->setMenuHidden(true);
    settle();
    dial->didSelectRow(*picker, 1, 0);
    EXPECT_EQ(recorder->take(), Calls{"menu hidden"});
}

}  // namespace
