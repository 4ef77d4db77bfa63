/*
 * Leads the pilot through a calibration that the controller carries out, and shows the channels
 * live. While the page is shown, a timer asks for the controller's state; replies go through
 * updateCalibrateState, which moves viewState_ and refreshes the button and instruction line.
 * Clicks only enter Ready, open the alert or send a command, so later states follow from replies.
 * Channel pushes arrive separately, drive the bars and collect the movement flags that decide
 * whether the finish button opens. Timer, listener and reply callbacks check alive_ before
 * touching the page.
 */
#include "remotepanels/ZYRRCCalibrateView.h"

#include <any>
#include <cmath>

#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRUIKitText.h"
#include "fnd/Format.h"
#include "fnd/NotificationCenter.h"
#include "fnd/ThreadCheck.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRRCCommands.h"
#include "protocol/product/ZYRProductManager.h"
#include "remotepanels/ZYRRCPageRules.h"
#include "ui/Strings.h"

namespace {

// Indexes into channelValueChangedFlag_; they differ from the push order, where throttle comes
// third and rudder fourth.
constexpr int kAileronFlag = 0, kElevatorFlag = 1, kRudderFlag = 2, kThrottleFlag = 3, kWheelFlag = 4;
// Both bits together, 0x3, mean that a channel was seen on either side of the centre.
constexpr std::uint8_t kSeenBelow = 0x1, kSeenAbove = 0x2;

// Both strings are localisation keys. kButtonLooks is indexed by viewState_, so its rows must stay
// in the order of the State values 0 to 4.
struct ButtonLook {
    bool enabled;
    const char* title;
    const char* line;  // "" for an empty line
};

// The button and the instruction line by page state.
const ButtonLook kButtonLooks[] = {
    {true, "rc_calibrating_calibrate", ""},
    {true, "rc_calibrating_start", "rc_calibrating_record_center"},
    {false, "rc_calibrating_finish", "rc_calibrating_record_limit"},
    {false, "rc_calibrating_finish", "rc_calibrating_record_limit"},
    {true, "rc_calibrating_finish", "rc_calibrating_record_finish"},
};

std::string textOf(const char* key) { return *key ? ui::localizedString(key) : std::string(); }

// A disabled button is also seen to be.
void setButtonEnabled(ZYRButton& button, bool enabled) {
    button.setEnabled(enabled);
    button.setAlpha(enabled ? 1.0 : 0.45);
}

}  // namespace

ZYRRCCalibrateView::~ZYRRCCalibrateView() {
    if (updateCalibrateTimer_) updateCalibrateTimer_->invalidate();
}

std::shared_ptr<ZYRRCCalibrateView> ZYRRCCalibrateView::create() { return ZYRView::create<ZYRRCCalibrateView>(); }

// weak_from_this gives the base type, hence the cast; the result is empty when no shared_ptr owns
// the page.
std::weak_ptr<ZYRRCCalibrateView> ZYRRCCalibrateView::weakSelf() {
    return std::dynamic_pointer_cast<ZYRRCCalibrateView>(weak_from_this().lock());
}

void ZYRRCCalibrateView::registerOutlets(ui::OutletRegistry& outlets) {
    ZYRView::registerOutlets(outlets);
    outlets.outlet("leftHorizontalProcessView", leftHorizontalProcessView_);
    outlets.outlet("leftVerticalProcessView", leftVerticalProcessView_);
    outlets.outlet("rightHorizontalProcessView", rightHorizontalProcessView_);
    outlets.outlet("rightVerticalProcessView", rightVerticalProcessView_);
    outlets.outlet("gimbalProcessView", gimbalProcessView_);
    outlets.outlet("leftStickLeftProcessLabel", leftStickLeftProcessLabel_);
    outlets.outlet("leftStickTopProcessLabel", leftStickTopProcessLabel_);
    outlets.outlet("leftStickRightProcessLabel", leftStickRightProcessLabel_);
    outlets.outlet("leftStickBottomProcessLabel", leftStickBottomProcessLabel_);
    outlets.outlet("rightStickLeftProcessLabel", rightStickLeftProcessLabel_);
    outlets.outlet("rightStickTopProcessLabel", rightStickTopProcessLabel_);
    outlets.outlet("rightStickRightProcessLabel", rightStickRightProcessLabel_);
    outlets.outlet("rightStickBottomProcessLabel", rightStickBottomProcessLabel_);
    outlets.outlet("gimbalProcessLabel", gimbalProcessLabel_);
    outlets.outlet("sectionLabel", sectionLabel_);
    outlets.outlet("sectionBackgroundView", sectionBackgroundView_);
    outlets.outlet("descriptionLabel", descriptionLabel_);
    outlets.outlet("calibrateButton", calibrateButton_);
    outlets.outlet("contentView", contentView_);
    outlets.action("clickCalibrateButton:", [this](ui::Control&, const ui::Event*) { clickCalibrateButton(); });
}

void ZYRRCCalibrateView::viewDidInit() {
    ZYRView::viewDidInit();
    viewState_ = Idle;
    const std::pair<std::shared_ptr<ZYRRCCalibrateProcessView>, unsigned> bars[] = {
        {leftHorizontalProcessView(), kZYRCalibrateProcessHorizontal},
        {leftVerticalProcessView(), kZYRCalibrateProcessVertical},
        {rightHorizontalProcessView(), kZYRCalibrateProcessHorizontal},
        {rightVerticalProcessView(), kZYRCalibrateProcessVertical},
        {gimbalProcessView(), kZYRCalibrateProcessHorizontal},
    };
    for (const auto& [bar, type] : bars)
        if (bar) bar->setProcessViewType(type);
    // Done after the types are set, since the marks are placed along the axis in force when they
    // are built.
    if (auto gimbal = gimbalProcessView()) gimbal->setHasSeperator(true);
    resetChannleMoveState();
    if (auto bg = sectionBackgroundView_.lock()) {
        bg->layer()->setCornerRadius(5);
        bg->layer()->setBorderWidth(1);
        bg->setClipsToBounds(true);
    }
    if (auto button = calibrateButton()) {
        roundCornersOnTopLeft(*button, true, true, true, true, 5);
        button->setTitle(ui::localizedString("rc_calibrating_calibrate"));
    }
    // Known at once: a page built while the aircraft is connected must not
    // let a calibration start before the next notification.
    mcIsConnected_ = ZYRProductManager::isConnectedDevice("MC") ? 1 : 0;
    // The callback captures a weak copy of alive_, which expires with the page; without that test
    // a late notification would use a dead this.
    std::weak_ptr<int> alive = alive_;
    connectionObserver_ = fnd::NotificationCenter::defaultCenter().addObserver(
        kZYRDeviceConnectionNotification,
        [this, alive](const fnd::Notification& note) {
            if (!alive.lock()) return;
            // The notification's object holds the device name; the pointer form of any_cast gives
            // null for any other type, and such a note is ignored.
            const auto* name = std::any_cast<std::string>(&note.object);
            if (!name) return;
            if (*name == "RC") deviceConnectStateChanged();
            else if (*name == "MC") mcDeviceConnected(ZYRProductManager::isConnectedDevice("MC"));
        },
        fnd::Delivery::MainQueue);
    // Needs mcIsConnected_ from above, as a connected aircraft overrides the look of Idle.
    updateCalibrateButtonState();
}

void ZYRRCCalibrateView::adaptAutoLayout() {
    if (auto content = contentView_.lock()) {
        content->setFrame(bounds());
        content->layoutIfNeeded();
    }
}

void ZYRRCCalibrateView::layoutSubviews() {
    ZYRView::layoutSubviews();
    const float size = UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPhone5 ? 13 : 15;
    for (const auto& label :
         {leftStickLeftProcessLabel(), leftStickTopProcessLabel(), leftStickRightProcessLabel(),
          leftStickBottomProcessLabel(), rightStickLeftProcessLabel(), rightStickTopProcessLabel(),
          rightStickRightProcessLabel(), rightStickBottomProcessLabel(), gimbalProcessLabel()})
        if (label) setFontByCustom(*label, ZYRCustomFontDemi, size);
}

// ---- shown and hidden

void ZYRRCCalibrateView::viewWillShowByTopSettingView(ZYROsdParamSettingView&) { readChannelValue(); }

void ZYRRCCalibrateView::viewWillHideByTopSettingView(ZYROsdParamSettingView&) {
    stopReadChannelValue();
    // The pilot had not confirmed yet: start over next time. Later states
    // belong to the controller, which the next reports bring up to date.
    if (viewState_ == Ready) {
        viewState_ = Idle;
        updateCalibrateButtonState();
    }
}

void ZYRRCCalibrateView::readChannelValue() {
    // May be called repeatedly, as on showing and again on reconnecting: a running timer and a
    // registered listener are kept. The first query goes out when the timer first fires.
    ZYR_ASSERT_MAIN_THREAD();
    if (!updateCalibrateTimer_) {
        std::weak_ptr<int> alive = alive_;
        updateCalibrateTimer_ = fnd::Timer::scheduled(kStateInterval, true, [this, alive](fnd::Timer&) {
            if (alive.lock()) getCalibrateState();
        });
    }
    observeChannelValues();
}

void ZYRRCCalibrateView::stopReadChannelValue() {
    if (updateCalibrateTimer_) {
        updateCalibrateTimer_->invalidate();
        // Cleared too, since readChannelValue starts a timer only when there is none and isPolling
        // tests the same pointer.
        updateCalibrateTimer_.reset();
    }
    stopObserveChannelValues();
}

void ZYRRCCalibrateView::observeChannelValues() {
    if (channelListener_) return;
    std::weak_ptr<int> alive = alive_;
    channelListener_ = ZYRPackManager::sharedInstance()->listenPackClass<ZYRRCPushChannelParamsPack>(
        [this, alive](const std::shared_ptr<ZYRRCPushChannelParamsPack>& p) {
            if (alive.lock() && p) receiveChannels(p->requestRecord());
        });
}

void ZYRRCCalibrateView::stopObserveChannelValues() { channelListener_.reset(); }

// ---- the controller's state

void ZYRRCCalibrateView::getCalibrateState() {
    std::weak_ptr<int> alive = alive_;
    // State 0 sent to the controller serves as the question, while 1 to 3 are the commands below;
    // the first byte of the reply is the controller's state.
    ZYRPackManager::sharedInstance()->sendPack(ZYRRCCalibrateChannelsPack::packWithCalibrateState(0),
                                               [this, alive](const ZYRPackPtr& reply, unsigned state) {
                                                   // Without a proper reply the page keeps its state
                                                   // and the next timer tick asks again.
                                                   if (!alive.lock() || state != PackStateReplied || !reply) return;
                                                   std::uint8_t s = 0;
                                                   reply->getBytes(&s, 1);
                                                   updateCalibrateState(s);
                                               });
}

// The reply is ignored: the page learns the effect of a command from a later state query.
void ZYRRCCalibrateView::sendState(std::uint8_t state) {
    ZYRPackManager::sharedInstance()->sendPack(ZYRRCCalibrateChannelsPack::packWithCalibrateState(state),
                                               [](const ZYRPackPtr&, unsigned) {});
}

void ZYRRCCalibrateView::sendCalibrateRecordCenter() { sendState(1); }
void ZYRRCCalibrateView::sendCalibrateRecordLimit() { sendState(2); }
void ZYRRCCalibrateView::sendCalibrateExit() { sendState(3); }

// Maps the controller's state to the page's, and refreshes button and line even for a value it
// does not know, which leaves viewState_ alone.
void ZYRRCCalibrateView::updateCalibrateState(std::uint8_t state) {
    switch (state) {
        case 0:
            // Ready exists only on the page: a report of 0 while the pilot reads the instructions
            // must not throw the page back to Idle.
            if (viewState_ != Ready) viewState_ = Idle;
            break;
        case 1:
            // The controller holds the centre: every report of 1 asks for the limits again.
            sendCalibrateRecordLimit();
            viewState_ = LimitsRequested;
            break;
        case 2: viewState_ = RecordingLimits; break;
        // Checked again at each report of 3: with flags 3, 3, 3, 3, 1 the button stays disabled
        // until the wheel has also been seen above the centre.
        case 3: viewState_ = checkStickMoved() ? LimitsRecorded : RecordingLimits; break;
        default: break;
    }
    updateCalibrateButtonState();
}

void ZYRRCCalibrateView::updateCalibrateButtonState() {
    auto button = calibrateButton();
    auto line = descriptionLabel();
    if (viewState_ >= Idle && viewState_ <= LimitsRecorded) {
        const ButtonLook& look = kButtonLooks[viewState_];
        if (button) {
            setButtonEnabled(*button, look.enabled);
            button->setTitle(ui::localizedString(look.title));
        }
        if (line) line->setText(textOf(look.line));
    } else if (line) {
        line->setText("");
    }
    // Comes last so that a connected aircraft overrides whatever the state chose above.
    if (mcIsConnected_) {
        if (button) setButtonEnabled(*button, false);
        if (line) line->setText(ui::localizedString("rc_calibrate_aircrcaft_connected"));
    }
}

// LimitsRequested and RecordingLimits do nothing here. After the exit command the page stays in
// LimitsRecorded until a report changes it.
void ZYRRCCalibrateView::clickCalibrateButton() {
    switch (viewState_) {
        case Idle:
            viewState_ = Ready;
            updateCalibrateButtonState();
            break;
        case Ready: {
            // Showing the alert leaves viewState_ at Ready, so after a cancel the button can open
            // it again.
            auto alert = std::make_shared<ui::AlertView>(
                ui::localizedString("rc_calibrate_warn"), ui::localizedString("rc_calibrate_start_msg"),
                std::static_pointer_cast<ui::AlertViewDelegate>(weakSelf().lock()), ui::localizedString("cancel"),
                std::vector<std::string>{ui::localizedString("ok")});
            alert->show();
            // Movements from now on count, whatever the pilot answers.
            resetChannleMoveState();
            break;
        }
        case LimitsRecorded: sendCalibrateExit(); break;
        default: break;
    }
}

void ZYRRCCalibrateView::alertViewClickedButtonAtIndex(ui::AlertView&, int buttonIndex) {
    // Button 1 is "ok", the first title after cancel at index 0.
    if (buttonIndex == 1) sendCalibrateRecordCenter();
}

bool ZYRRCCalibrateView::checkStickMoved() const {
    // Each flag must hold both bits: 0x3 passes, 0x1 or 0x2 fails, and a single failing channel
    // decides.
    for (std::uint8_t flag : channelValueChangedFlag_)
        if ((flag & (kSeenBelow | kSeenAbove)) != (kSeenBelow | kSeenAbove)) return false;
    return true;
}

void ZYRRCCalibrateView::resetChannleMoveState() { channelValueChangedFlag_.fill(0); }

// ---- the channels

void ZYRRCCalibrateView::receiveChannels(const RcParamData& channels) {
    // Pushes that arrive while the page is not visible also leave the movement flags untouched.
    if (!isOnScreen() || std::fabs(alpha()) < 0.001) return;
    updateAileronChannel(channels.channels[0]);
    updateElevatorChannel(channels.channels[1]);
    updateThrottleChannel(channels.channels[2]);
    updateRudderChannel(channels.channels[3]);
    updateGYROChannel(channels.GYRO);
}

// Bits are only added, so a channel may visit the two sides at different times; the exact centre
// sets neither bit, and one step off it is enough. The returned deflection feeds bar and
// percentage.
float ZYRRCCalibrateView::markChannel(int raw, int flagIndex) {
    if (raw < kZYRRCChannelCentre) channelValueChangedFlag_[flagIndex] |= kSeenBelow;
    if (raw > kZYRRCChannelCentre) channelValueChangedFlag_[flagIndex] |= kSeenAbove;
    return zyrCalibrateDeflection(raw);
}

void ZYRRCCalibrateView::updateStickChannel(int raw, int flagIndex, const std::shared_ptr<ZYRRCCalibrateProcessView>& bar,
                                            const std::shared_ptr<ZYRLabel>& above,
                                            const std::shared_ptr<ZYRLabel>& atOrBelow) {
    const float x = markChannel(raw, flagIndex);
    if (bar) bar->setProcess(x, true);
    const std::string text = fnd::format("%d%%", zyrCalibratePercent(x));
    // A deflection of 0 counts as atOrBelow; the other label is reset so that no percentage from
    // the opposite side remains.
    auto shown = x > 0 ? above : atOrBelow;
    auto zero = x > 0 ? atOrBelow : above;
    if (shown) shown->setText(text);
    if (zero) zero->setText("0%");
}

// The right stick shows aileron across and elevator up and down; the left shows rudder across and
// throttle up and down. For aileron, above the centre means the right label.
void ZYRRCCalibrateView::updateAileronChannel(int raw) {
    updateStickChannel(raw, kAileronFlag, rightHorizontalProcessView(), rightStickRightProcessLabel(),
                       rightStickLeftProcessLabel());
}

void ZYRRCCalibrateView::updateElevatorChannel(int raw) {
    updateStickChannel(raw, kElevatorFlag, rightVerticalProcessView(), rightStickTopProcessLabel(),
                       rightStickBottomProcessLabel());
}

void ZYRRCCalibrateView::updateThrottleChannel(int raw) {
    updateStickChannel(raw, kThrottleFlag, leftVerticalProcessView(), leftStickTopProcessLabel(),
                       leftStickBottomProcessLabel());
}

void ZYRRCCalibrateView::updateRudderChannel(int raw) {
    updateStickChannel(raw, kRudderFlag, leftHorizontalProcessView(), leftStickRightProcessLabel(),
                       leftStickLeftProcessLabel());
}

// The wheel has a single label, which takes the percentage for both directions.
void ZYRRCCalibrateView::updateGYROChannel(int raw) {
    const float x = markChannel(raw, kWheelFlag);
    if (auto bar = gimbalProcessView()) bar->setProcess(x, true);
    if (auto label = gimbalProcessLabel()) label->setText(fnd::format("%d%%", zyrCalibratePercent(x)));
}

// ---- connections

bool ZYRRCCalibrateView::isOnScreen() const {
    if (isHidden()) return false;
    // A closed panel leaves its page unhidden: no polling behind it.
    auto panel = panel_.lock();
    return !panel || (panel->isShow() && panel->currentView().get() == this);
}

// The notification tells only that something changed, so the connection is looked up. A page off
// screen does not start polling here; viewWillShowByTopSettingView does that when it is shown.
void ZYRRCCalibrateView::deviceConnectStateChanged() {
    if (ZYRProductManager::isConnectedDevice("RC")) {
        if (isOnScreen()) readChannelValue();
    } else {
        deviceDisConnect();
    }
}

// Centre values go through the usual channel methods to bring bars and labels to rest. Calling
// these directly bypasses the visibility test in receiveChannels, so a hidden page is reset too.
void ZYRRCCalibrateView::deviceDisConnect() {
    updateAileronChannel(kZYRRCChannelCentre);
    updateElevatorChannel(kZYRRCChannelCentre);
    updateThrottleChannel(kZYRRCChannelCentre);
    updateRudderChannel(kZYRRCChannelCentre);
    updateGYROChannel(kZYRRCChannelCentre);
    // Later states stay until the controller, once back, reports its own.
    if (viewState_ == Ready) viewState_ = Idle;
    updateCalibrateButtonState();
    resetChannleMoveState();
    stopReadChannelValue();
}

void ZYRRCCalibrateView::mcDeviceConnected(bool connected) {
    // Kept for updateCalibrateButtonState, which goes on disabling the button at each refresh and
    // writes the connected message.
    mcIsConnected_ = connected ? 1 : 0;
    if (auto button = calibrateButton()) setButtonEnabled(*button, !connected);
    if (!connected)
        if (auto line = descriptionLabel()) line->setText("");
}
