/*
 * Turns status records into the text, icons and visibility of a bar laid out in a nib, and turns
 * taps on that bar into delegate calls. Outlets are bound first, then a one-time setup styles them
 * and subscribes to two notifications; after that the update methods write straight to the widgets
 * and keep little state of their own. The battery warning bits, the AE-lock flags and the dial's
 * current label belong to one bar, while the orientation-lock flag and the blink toggle are shared
 * by every bar. Subviews are reached through weak pointers, so each use checks that the widget
 * still exists.
 */
#include "flight/ZYROsdTopBarView.h"

#include <cstdio>

#include "ZYRWidget/ZYRAlertView.h"
#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRUIKitText.h"
#include "analytics/Analytics.h"
#include "flight/ZYRDebugPanels.h"
#include "flightkit/ZYRFPVModelManager.h"
#include "flightkit/ZYRFPVMutexView.h"
#include "flightkit/ZYRFlightNotifications.h"
#include "fnd/NotificationCenter.h"
#include "fnd/ThreadCheck.h"
#include "protocol/commands/NSString+ZYRCameraPushStatusInfo.h"
#include "protocol/commands/NSString+ZYRMCPack.h"
#include "protocol/commands/NSString+ZYRPack.h"
#include "protocol/product/ZYRMC.h"
#include "protocol/product/ZYRProductManager.h"
#include "remote/ZYRCustomFunctionNotifications.h"
#include "ui/Gestures.h"
#include "ui/Image.h"
#include "ui/Strings.h"
#include "ui/Window.h"

namespace {
// Shared by every bar for the life of the application.
bool g_lastIOCShown = false;
int g_blinkToggle = 0;

// One key serves to find, replace and remove the blink, so startBlink and updateOsdWarningWithText
// must go on using the same one.
constexpr const char* kBlinkKey = "view_blink";
// Seconds. It times the colour and alpha fades, both halves of the exposure label's pulse and each
// half-swing of the blink, so changing it also changes the blink's period.
constexpr double kTopBarAnimation = 0.3;

// Gives 0 when there is no flight controller or the device found is of another type. With 0,
// gpsLevel ignores the validity flag and goes by the count alone.
int mcHideVersionOfDevice() {
    auto mc = std::dynamic_pointer_cast<ZYRMC>(ZYRProductManager::deviceByName(ZYRMC::typeName()));
    return mc ? mc->hideVersion() : 0;
}

// Accepts a null label, so callers can pass an outlet getter's result directly even when the
// layout lacks that label or it has been released.
void setLabelText(const std::shared_ptr<ZYRLabel>& label, const std::string& text) {
    if (label) label->setText(text);
}
}  // namespace

ZYROsdTopBarViewDelegate::~ZYROsdTopBarViewDelegate() = default;

ZYROsdTopBarView::ZYROsdTopBarView() = default;
ZYROsdTopBarView::~ZYROsdTopBarView() = default;

bool ZYROsdTopBarView::lastIOCShown() { return g_lastIOCShown; }
int ZYROsdTopBarView::blinkToggle() { return g_blinkToggle; }
void ZYROsdTopBarView::resetSharedState() {
    g_lastIOCShown = false;
    g_blinkToggle = 0;
}

// The strings are the names the layout refers to, so renaming one here without the layout breaks
// its binding. "view" is held strongly; the other outlets are weak and last only while something
// else owns them.
void ZYROsdTopBarView::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("view", view_);
    r.outlet("modeLabel", modeLabel_);
    r.outlet("iocButton", iocButton_);
    r.outlet("gpsNumLabel", gpsNumLabel_);
    r.outlet("gpsIcon", gpsIcon_);
    r.outlet("gpsVisionIcon", gpsVisionIcon_);
    r.outlet("gpsSignalView", gpsSignalView_);
    r.outlet("rcSignalView", rcSignalView_);
    r.outlet("radioSignalView", radioSignalView_);
    r.outlet("rcSignalLabel", rcSignalLabel_);
    r.outlet("radioSignalLabel", radioSignalLabel_);
    r.outlet("electricLabel", electricLabel_);
    r.outlet("electricityView", electricityView_);
    r.outlet("showBatteryInfoButton", showBatteryInfoButton_);
    r.outlet("batteryWarningView", batteryWarningView_);
    r.outlet("flyTimeLabel", flyTimeLabel_);
    r.outlet("photoNumSuperView", photoNumSuperView_);
    r.outlet("photoNumView", photoNumView_);
    r.outlet("photoNumLabel", photoNumLabel_);
    r.outlet("videoTimeLabel", videoTimeLabel_);
    r.outlet("sdcardErrorView", sdcardErrorView_);
    r.outlet("sdcardErrorIcon", sdcardErrorIcon_);
    r.outlet("sdcardErrorLabel", sdcardErrorLabel_);
    r.outlet("captureFormatLabel", captureFormatLabel_);
    r.outlet("videoFormatLabel", videoFormatLabel_);
    r.outlet("colorLabel", colorLabel_);
    r.outlet("photoInfoTextField", photoInfoTextField_);
    r.outlet("photoInfoBgView", photoInfoBgView_);
    r.outlet("isoNumLabel", isoNumLabel_);
    r.outlet("shutterValueLabel", shutterValueLabel_);
    r.outlet("evValueLabel", evValueLabel_);
    r.outlet("aeLockButton", aeLockButton_);
    r.outlet("aeLockIcon", aeLockIcon_);
    r.outlet("aeLockTitle", aeLockTitle_);
    r.outlet("warningView", warningView_);
    r.outlet("warningLabel", warningLabel_);
    r.outlet("backButton", backButton_);
    r.outlet("settingButton", settingButton_);
    r.outlet("testButton", testButton_);
    r.outlet("backSelectView", backSelectView_);
    r.outlet("MCSelectView", MCSelectView_);
    r.outlet("iocSelectView", iocSelectView_);
    r.outlet("rcSignalSelectView", rcSignalSelectView_);
    r.outlet("radioSignalSelectView", radioSignalSelectView_);
    r.outlet("aircraftBatterySelectView", aircraftBatterySelectView_);
    r.outlet("settingSelectView", settingSelectView_);

    // Adapts a member function without parameters to the registry's action signature. The stored
    // handler copies fn but keeps the bar as a raw pointer, so it must not run after the bar is
    // destroyed.
    auto act = [&r, this](const char* name, void (ZYROsdTopBarView::*fn)()) {
        r.action(name, [this, fn](ui::Control&, const ui::Event*) { (this->*fn)(); });
    };
    act("backButtonAction", &ZYROsdTopBarView::backButtonAction);
    act("backButtonDown", &ZYROsdTopBarView::backButtonDown);
    act("backButtonUp", &ZYROsdTopBarView::backButtonUp);
    act("iocButtonAction", &ZYROsdTopBarView::iocButtonAction);
    act("mcButtonAction", &ZYROsdTopBarView::mcButtonAction);
    act("rcSignalButtonAction", &ZYROsdTopBarView::rcSignalButtonAction);
    act("radioSignalButtonAction", &ZYROsdTopBarView::radioSignalButtonAction);
    // The same name is used for an outlet above and for this action; the outlet is the button
    // itself and the action is its tap.
    act("showBatteryInfoButton", &ZYROsdTopBarView::showBatteryInfoButton);
    act("settingButtonAction", &ZYROsdTopBarView::settingButtonAction);
    act("testButtonAction", &ZYROsdTopBarView::testButtonAction);
    act("showCheckListButtonAction", &ZYROsdTopBarView::showCheckListButtonAction);
    act("aeLockAction", &ZYROsdTopBarView::aeLockAction);
}

// initWithDefaultNib and a bar placed in another layout both end here.
void ZYROsdTopBarView::viewDidInit() { setupCustomUI(); }
// Both hooks may run for one bar; the setUp_ flag in setupCustomUI makes the second call do
// nothing, so observers and the gesture are added once.
void ZYROsdTopBarView::awakeFromNib() { setupCustomUI(); }

void ZYROsdTopBarView::setupCustomUI() {
    // Without a bound view the method returns before setting the flag, so a later hook can still
    // do the whole setup.
    if (setUp_ || !view_) return;
    setUp_ = true;
    if (auto b = iocButton())
        if (auto t = b->titleLabel()) setFontByCustom(*t, ZYRCustomFontDemi);
    // Labels missing from the layout come back null here and are skipped, so one list serves
    // layouts that leave some of them out.
    for (auto& label : {modeLabel(), gpsNumLabel(), rcSignalLabel(), radioSignalLabel(), electricLabel(),
                        photoNumLabel(), videoTimeLabel(), captureFormatLabel(), videoFormatLabel()})
        if (label) setFontByCustom(*label, ZYRCustomFontDemi);
    if (auto label = warningLabel()) {
        setFontByCustom(*label, ZYRCustomFontDemi);
        label->setScrollDuration(8.0);
        label->setFadeLength(25.0);
    }

    // Both callbacks change views, and showBatteryInfo can reach buttonAction, which asserts the
    // main thread, hence the main-queue delivery. They capture a raw this, and their tokens are
    // kept as members alongside the bar.
    auto& center = fnd::NotificationCenter::defaultCenter();
    mutexToken_ = center.addObserver(
        kZYRFPVMutexUIElementNotification, [this](const fnd::Notification&) { selectViewChange(); },
        fnd::Delivery::MainQueue);
    showBatteryToken_ = center.addObserver(
        kZYRCustomFunctionNotificationNameShowBattery, [this](const fnd::Notification&) { showBatteryInfo(); },
        fnd::Delivery::MainQueue);
    // Set before the phone branch below changes the frame, so that the subviews follow the new
    // size.
    setAutoresizesSubviews(true);
    if (auto test = testButton()) {
        test->setHidden(!ZYRDebugPanelsEnabled());
        auto press = std::make_shared<ui::LongPressGestureRecognizer>([this](ui::GestureRecognizer& g) {
            // A long press goes through several states and calls the handler for more than one;
            // reacting to Began alone gives one report per press. Unlike a tap, it logs no
            // analytics event.
            if (g.state() != ui::GestureState::Began) return;
            if (auto d = delegate_.lock()) d->longPressActionInZYROsdTopBarView(*this, ZYROsdTopBarButtonTest);
        });
        test->addGestureRecognizer(press);
    }

    // Tablets keep the layout's own frame and the photo info field's look; everything below is for
    // phones.
    if (layoutScreenType() == ZYRScreenTypeIPad) return;
    // Phones: as wide as the screen, the layout's proportions kept.
    ui::Size layout = frame().size;
    // The check avoids dividing by zero. For example, a 480 x 30 layout on a screen 640 wide
    // becomes 640 x 40, because 640 * 30 / 480 = 40.
    if (layout.width > 0) {
        double w = screenBounds().width();
        setFrame({frame().origin, {w, w * layout.height / layout.width}});
    }
    if (auto field = photoInfoTextField()) field->setHidden(true);
    if (auto bg = photoInfoBgView()) {
        bg->setBackgroundColor(ui::Color::black().withAlpha(0.2));
        bg->layer()->setCornerRadius(6.0);
    }
}

// ---------------------------------------------------------------- flight controller

unsigned ZYROsdTopBarView::gpsLevel(unsigned gpsNum, bool gpsValid, int hideVersion) {
    // The order of the tests matters. Counts of 0 or from 50 up give no bars whatever the flag
    // says, and an invalid fix on version 2 or later is held at one bar even with many satellites.
    // Otherwise 1 to 7 give 1, then 8, 9 and 10 give 2, 3 and 4 (9 - 6 = 3), and 11 to 49 give 5.
    if (gpsNum >= 50 || gpsNum == 0) return 0;
    if (!gpsValid && hideVersion >= 2) return 1;
    if (gpsNum <= 7) return 1;
    if (gpsNum <= 10) return gpsNum - 6;
    return 5;
}

// Looks the controller up on each call; a caller that already knows the version can use the other
// overload and skip the lookup.
void ZYROsdTopBarView::updateDataWithZYROsdStructObject(const ZYROsdStruct& osd) {
    updateDataWithZYROsdStructObject(osd, mcHideVersionOfDevice());
}

void ZYROsdTopBarView::updateDataWithZYROsdStructObject(const ZYROsdStruct& osd, int hideVersion) {
    ZYR_ASSERT_MAIN_THREAD();
    setLabelText(modeLabel(), stringWithMCMode(osd));
    updateIOCState(osd.mode());
    unsigned warning = osd.batteryWarning();
    // This record owns bit 2 of the warning type and sets or clears only that one. The battery's
    // own warning in bit 1 survives, so the two sources don't cancel each other.
    if (warning == 1 || warning == 2) enableWarningType(2);
    else disableWarningType(2);

    unsigned n = osd.gpsNum;
    // A count of 50 or more is shown as 0, in step with gpsLevel, which gives such counts no bars.
    setLabelText(gpsNumLabel(), n >= 50 ? "0" : std::to_string(n));
    if (auto bars = gpsSignalView()) bars->setSignalLevel(gpsLevel(n, osd.isGPSValid(), hideVersion));
}

// Works on changes between updates: entering a lock mode opens the panel, and leaving it closes
// the panel if it is the one open. Going from one lock mode to another, say 7 to 8, only changes
// the title from CL to HL.
void ZYROsdTopBarView::updateIOCState(unsigned mode) {
    const char* title = "OFF";
    bool shown = true;
    switch (mode) {
        case 2:
        case 7: title = "CL"; break;
        case 8: title = "HL"; break;
        case 9: title = "PL"; break;
        default: shown = false;
    }
    if (auto b = iocButton()) {
        b->setTitle(std::string(title));
        b->setHidden(!shown);
    }
    // Comparing with the previous update keeps a steady lock mode from reopening a panel the user
    // has closed. Since the flag is shared, a newly created bar doesn't open it again either. The
    // delegate is called directly, so no button event is logged for an opening the user didn't ask
    // for.
    if (shown && !g_lastIOCShown) {
        // A lock mode that begins opens its panel by itself.
        if (auto d = delegate_.lock()) d->buttonActionInZYROsdTopBarView(*this, ZYROsdTopBarButtonIOC);
    } else if (!shown) {
        auto model = ZYRFPVModelManager::sharedInstance();
        // Only the orientation-lock panel is closed here; another panel that is open stays as it
        // is. The model is changed before the mutex view is told to update, so that the update
        // works from the new value.
        if (model->topbarElementIsShown() == kZYRTopbarElementIOCSetting) {
            model->setTopbarElementIsShown(0);
            ZYRFPVMutexView::updateMutexUIViewStatus();
        }
    }
    // Written last, because the tests above need the value left by the previous update.
    g_lastIOCShown = shown;
}

// Every change to the bits goes through here, so the button and the percentage match them. Either
// of the two low bits turns both to the warning look: from 3, clearing bit 2 leaves 1 and the text
// stays red; clearing bit 1 as well turns it white.
void ZYROsdTopBarView::setWarningType(int bits) {
    warningType_ = bits;
    bool warn = (bits & 3) != 0;
    if (auto b = showBatteryInfoButtonView()) b->setSelected(warn);
    if (auto l = electricLabel()) l->setTextColor(warn ? ui::Color::red() : ui::Color::white());
}

// ---------------------------------------------------------------- camera

void ZYROsdTopBarView::updateDataWithZYRCameraPushStatusInfoStructObject(const ZYRCameraPushStatusInfoStruct& s) {
    ZYR_ASSERT_MAIN_THREAD();
    setLabelText(photoNumLabel(), std::to_string(s.remainPhotoNum));
    // Splits a count of seconds into hours, minutes and seconds: 3725 gives 1, 62 % 60 = 2 and 5.
    std::uint32_t t = s.remainVideoTimer;
    setLabelText(videoTimeLabel(), stringForTimeFormat(std::uint16_t(t / 3600), std::uint16_t((t / 60) % 60),
                                                       std::uint16_t(t % 60)));
    unsigned state = s.SDCardState();
    bool card = s.hasSDCard();
    // The card state's key read from the default table here: the protocol's
    // text hook is not installed by every host.
    setLabelText(sdcardErrorLabel(), ui::localizedString(sdStateKey(int(state), card), ""));
    // States 0 and 7 both count as usable, but only when the card flag is set too; without it the
    // error view is shown whatever the state.
    bool normal = card && (state == 0 || state == 7);
    if (!normal) {
        bool pad = layoutScreenType() == ZYRScreenTypeIPad;
        bool noCard = !card || state == 1;
        // The file name is built in parts: a missing card on a phone gives
        // "osd_topbar_no_sdcard_iphone_icon", and a tablet's name leaves out "_iphone". State 1
        // takes the no-card picture even if the card flag is set.
        std::string name = noCard ? "osd_topbar_no_sdcard" : "osd_topbar_sdcard_warning";
        if (!pad) name += "_iphone";
        if (auto icon = sdcardErrorIcon()) icon->setImage(ui::Image::named(name + "_icon"));
    }
    // The photo count and the card error are opposites, so exactly one of the two is meant to be
    // visible after each push.
    if (auto v = photoNumView()) v->setHidden(!normal);
    if (auto v = sdcardErrorView()) v->setHidden(normal);
}

void ZYROsdTopBarView::updateISO(const std::string& iso, const std::string& shutter, const std::string& ev) {
    setLabelText(isoNumLabel(), iso);
    setLabelText(shutterValueLabel(), shutter);
    setLabelText(evValueLabel(), ev);
}

// Moves the blue mark from one exposure label to another. A value outside 0 to 2 picks nothing,
// which just takes the mark away; resetCameraLabel passes 255 for that.
void ZYROsdTopBarView::changeRemoteControlParam(unsigned param) {
    std::shared_ptr<ZYRLabel> pick;
    switch (param) {
        case 0: pick = isoNumLabel(); break;
        case 1: pick = shutterValueLabel(); break;
        case 2: pick = evValueLabel(); break;
        default: break;
    }
    auto current = currentRemoteControlParamLabel();
    // Repeated pushes of the same parameter stop here, so the pulse plays only on a change. It
    // also covers having no label both before and after.
    if (pick == current) return;
    if (current) {
        // The old label may still be in the middle of its pulse, so it is brought back to normal
        // size as well as to white.
        animateScaleTo(*current, {1.0, 1.0}, float(kTopBarAnimation));
        current->setTextColor(ui::Color::white());
    }
    // Must be stored before highlightCameraParam, which reads the current label from this member.
    // The pointer is weak, so a released label simply counts as none.
    currentRemoteControlParamLabel_ = pick;
    if (pick) pick->setTextColor(UIColorZYRUIKit::zyrBrilliantBlueColor());
    highlightCameraParam();
}

void ZYROsdTopBarView::highlightCameraParam() {
    auto label = currentRemoteControlParamLabel();
    if (!label) return;
    std::weak_ptr<ZYRLabel> weak = label;
    // Grows the label to 1.2 and, on completion, shrinks it back, 0.6 s in all. If the growth is
    // interrupted the shrink isn't started, so that it can't compete with the animation that took
    // over. The weak pointer keeps the callback from extending the label's life.
    animateScaleTo(*label, {1.2, 1.2}, float(kTopBarAnimation), [weak](bool finished) {
        if (!finished) return;
        if (auto l = weak.lock()) animateScaleTo(*l, {1.0, 1.0}, float(kTopBarAnimation));
    });
}

void ZYROsdTopBarView::setIsAELock(bool on) {
    isAELock_ = on;
    if (auto icon = aeLockIcon())
        icon->setImage(ui::Image::named(on ? "camera_controll_aelock_lock" : "camera_controll_aelock_unlock"));
    if (auto title = aeLockTitle())
        title->setTextColor(on ? UIColorZYRUIKit::zyrBrilliantBlueColor() : ui::Color::lightGray());
}

// Hides or shows the button, icon and title together; the lock state itself is kept apart and
// isn't changed by this.
void ZYROsdTopBarView::setIsShowAELock(bool show) {
    isShowAELock_ = show;
    if (auto v = aeLockButton()) v->setHidden(!show);
    if (auto v = aeLockIcon()) v->setHidden(!show);
    if (auto v = aeLockTitle()) v->setHidden(!show);
}

// ---------------------------------------------------------------- disconnections

void ZYROsdTopBarView::resetMCLabel() {
    setLabelText(modeLabel(), "N/A");
    setLabelText(gpsNumLabel(), "0");
    if (auto v = gpsSignalView()) v->setSignalLevel(0);
    if (auto b = iocButton()) b->setHidden(true);
    setLabelText(electricLabel(), "N/A");
}

void ZYROsdTopBarView::resetCameraLabel() {
    setLabelText(photoNumLabel(), "0");
    setLabelText(videoTimeLabel(), "0");
    if (auto v = colorLabel()) v->setHidden(true);
    setLabelText(videoFormatLabel(), "");
    setLabelText(captureFormatLabel(), "");
    setLabelText(shutterValueLabel(), "N/A");
    setLabelText(evValueLabel(), "N/A");
    setLabelText(isoNumLabel(), "N/A");
    // Has to go through the method rather than clear the pointer, so that the marked label also
    // loses its blue colour and enlarged size.
    changeRemoteControlParam(255);
}

// Clears both link bars and leaves their text labels as they were.
void ZYROsdTopBarView::resetRCLabel() {
    if (auto v = rcSignalView()) v->setSignalLevel(0);
    if (auto v = radioSignalView()) v->setSignalLevel(0);
}

// The percentage and the battery push's warning belong to the battery that
// went away; leaving them would show a stale charge in red.
void ZYROsdTopBarView::resetBatterLabel() {
    setLabelText(electricLabel(), "N/A");
    disableWarningType(1);
}

void ZYROsdTopBarView::switchMasterSlaveState(int) {}
void ZYROsdTopBarView::switchRCType(int) {}

// ---------------------------------------------------------------- warning line

void ZYROsdTopBarView::updateOsdWarningWithText(const std::optional<std::string>& text,
                                                const std::optional<std::string>& secondText, uint32_t warningState,
                                                bool blink) {
    ZYR_ASSERT_MAIN_THREAD();
    std::string line;
    // The second text is only ever a suffix: without the first one the line is empty, even if a
    // second was given.
    if (text) line = secondText ? *text + *secondText : *text;
    // The text is written before the view check, so the label is updated even where the coloured
    // background is absent.
    if (auto label = warningLabel()) label->setText(line);
    auto view = warningView();
    if (!view) return;
    std::optional<ui::Color> color;
    switch (warningState) {
        case TopbarWarningColorRed: color = UIColorZYRUIKit::zyrWarningRed(); break;
        case TopbarWarningColorGreen: color = UIColorZYRUIKit::zyrWarningGreen(); break;
        case TopbarWarningColorYellow: color = UIColorZYRUIKit::zyrWarningYallow(); break;
        case TopbarWarningColorGray: color = UIColorZYRUIKit::zyrWarningGray(); break;
        default: break;
    }
    // A state outside the four listed leaves the previous background colour in place.
    if (color) animateBgColorTo(*view, *color, float(kTopBarAnimation));
    if (blink) {
        startBlink();
    } else {
        // The blink is removed before the fade to full opacity; otherwise its completion would go
        // on re-adding swings over the steady warning.
        view->removeAnimation(kBlinkKey);
        animateAlphaTo(*view, 1.0f, float(kTopBarAnimation));
    }
}

// 1.0 -> 0.4 -> 1.0 every 0.6 s, one half-swing per animation, until removed.
void ZYROsdTopBarView::startBlink() {
    auto view = warningView();
    // A warning that is repeated while the blink runs keeps the current swing instead of
    // restarting it, so frequent updates don't make it stutter.
    if (!view || view->animationForKey(kBlinkKey)) return;
    g_blinkToggle = 0;
    // The first swing has no start value given and only heads for 0.4; the completion sets both
    // ends for each swing after it.
    auto anim = zyrBasicAnimation("alpha", std::nullopt, 0.4, kTopBarAnimation, ui::TimingFunction::easeInEaseOut());
    // shared_from_this needs the bar to be owned by a shared_ptr already, so this must not be
    // reached from its constructor.
    std::weak_ptr<ui::View> weakBar = std::static_pointer_cast<ui::View>(shared_from_this());
    std::weak_ptr<ZYRView> weakView = view;
    // The completion re-adds the same animation object with new ends.
    std::weak_ptr<ui::BasicAnimation> weakAnim = anim;
    anim->completion = [weakBar, weakView, weakAnim](bool finished) {
        auto bar = weakBar.lock();
        auto v = weakView.lock();
        auto a = weakAnim.lock();
        // The chain ends here when a swing is cut short or when the bar, the view or the animation
        // is gone.
        if (!finished || !bar || !v || !a) return;
        // The toggle tells which way to go next. It starts at 0, so the first completion brightens
        // to 1.0 and sets 1; the next dims to 0.4 and makes it 2; the one after brightens and sets
        // 1 again. It thus alternates between 1 and 2 and never grows.
        if (g_blinkToggle % 2 == 1) {
            a->fromValue = 1.0;
            a->toValue = 0.4;
            a->timing = ui::TimingFunction::easeIn();
            g_blinkToggle += 1;
        } else {
            a->fromValue = 0.4;
            a->toValue = 1.0;
            a->timing = ui::TimingFunction::easeOut();
            g_blinkToggle = 1;
        }
        a->duration = kTopBarAnimation;
        v->addAnimation(a, kBlinkKey);
    };
    view->addAnimation(anim, kBlinkKey);
}

// ---------------------------------------------------------------- buttons

void ZYROsdTopBarView::buttonAction(unsigned type, const char* event) {
    ZYR_ASSERT_MAIN_THREAD();
    if (event) analytics::logEvent(event);
    if (auto d = delegate_.lock()) d->buttonActionInZYROsdTopBarView(*this, type);
}

void ZYROsdTopBarView::backButtonAction() { buttonAction(ZYROsdTopBarButtonBack, "FPV_OsdTopBarView_Button_Back"); }
void ZYROsdTopBarView::iocButtonAction() { buttonAction(ZYROsdTopBarButtonIOC, "FPV_OsdTopBarView_Button_ShowIOC"); }
void ZYROsdTopBarView::mcButtonAction() { buttonAction(ZYROsdTopBarButtonMC, "FPV_OsdTopBarView_Button_ShowMC"); }
void ZYROsdTopBarView::rcSignalButtonAction() {
    buttonAction(ZYROsdTopBarButtonRCSignal, "FPV_OsdTopBarView_Button_ShowRC");
}
void ZYROsdTopBarView::radioSignalButtonAction() {
    buttonAction(ZYROsdTopBarButtonRadioSignal, "FPV_OsdTopBarView_Button_ShowImageTransmission");
}
void ZYROsdTopBarView::showBatteryInfoButton() {
    buttonAction(ZYROsdTopBarButtonBattery, "FPV_OsdTopBarView_Button_ShowBatteryInfo");
}
void ZYROsdTopBarView::settingButtonAction() {
    buttonAction(ZYROsdTopBarButtonSetting, "FPV_OsdTopBarView_Button_showSetting");
}
void ZYROsdTopBarView::testButtonAction() { buttonAction(ZYROsdTopBarButtonTest, "FPV_OsdTopBarView_Button_showTest"); }
void ZYROsdTopBarView::showCheckListButtonAction() {
    buttonAction(ZYROsdTopBarButtonCheckList, "FPV_OsdTopBarView_Button_ShowCheckList");
}
// Passes a null event, so this tap reaches the delegate without being logged.
void ZYROsdTopBarView::aeLockAction() { buttonAction(ZYROsdTopBarButtonAELock, nullptr); }

// The back highlight follows the finger, shown on press and hidden on release. It has no panel
// behind it, which is why selectViewChange doesn't handle it.
void ZYROsdTopBarView::backButtonDown() {
    if (auto v = backSelectView()) v->setHidden(false);
}
void ZYROsdTopBarView::backButtonUp() {
    if (auto v = backSelectView()) v->setHidden(true);
}

// ---------------------------------------------------------------- notifications

void ZYROsdTopBarView::selectViewChange() {
    // Reads the open element from the shared model instead of the notification, so the marks
    // reflect the value at delivery time. A value that matches no entry hides them all.
    uint32_t open = ZYRFPVModelManager::sharedInstance()->topbarElementIsShown();
    const std::pair<std::shared_ptr<ZYRView>, uint32_t> marks[] = {
        {MCSelectView(), kZYRTopbarElementMCSetting},
        {iocSelectView(), kZYRTopbarElementIOCSetting},
        {rcSignalSelectView(), kZYRTopbarElementRCSetting},
        {radioSignalSelectView(), kZYRTopbarElementRadioSetting},
        {aircraftBatterySelectView(), kZYRTopbarElementAircraftBattery},
        {settingSelectView(), kZYRTopbarElementGeneralSetting},
    };
    for (auto& [mark, id] : marks) {
        if (!mark) continue;
        bool hide = open != id;
        // Marks already in the right state are skipped so they don't fade again on each
        // notification. The leading :: picks the free function with a transition rather than the
        // view's own setHidden.
        if (mark->isHidden() != hide) ::setHidden(*mark, hide, ZYRPopTransitionFade);
    }
}

// Answers a request from outside the bar as if the button had been tapped, including its analytics
// event. It does nothing while an alert is up, while the button is disabled or when the bar isn't
// in a window.
void ZYROsdTopBarView::showBatteryInfo() {
    auto button = showBatteryInfoButtonView();
    if (!button || !button->isEnabled() || ZYRAlertView::visibleAlertView()) return;
    ui::Window* w = window();
    if (!w) return;
    ui::Point inWindow = button->convertPointTo(pointInCenter(*button), nullptr);
    // Only a button that is on screen and not covered answers.
    if (w->hitTest(inWindow, nullptr).get() == button.get()) showBatteryInfoButton();
}

// The bar's own background lets touches through to the live view, but the
// AE-lock button answers even where it lies outside the bar.
std::shared_ptr<ui::View> ZYROsdTopBarView::hitTest(ui::Point p, const ui::Event* event) {
    auto hit = ZYRView::hitTest(p, event);
    // A hit on the bar or its root view is only background, so it isn't returned at once; the
    // AE-lock button still gets its chance below.
    if (hit && hit.get() != this && hit != view_) return hit;
    auto super = photoNumSuperView();
    if (super && !super->isHidden() && super->window()) {
        // Asks the container directly, with the point converted to its coordinates, since the
        // ordinary search may have rejected a point outside the bar. Any result other than the
        // AE-lock button is dropped, so the rest of the container doesn't catch touches there.
        auto inner = super->hitTest(convertPointTo(p, super.get()), event);
        auto ae = aeLockButton();
        if (inner && ae && inner == std::static_pointer_cast<ui::View>(ae)) return inner;
    }
    return nullptr;
}
