/*
 * Shows three gimbal speeds on sliders and writes them back as one record when a slider is
 * released. Speeds arrive by two ways, an observer on the shared speed data and a direct request;
 * both end in lastGimbalSpeed_, from which updateSpeedValue sets sliders and labels. While a
 * slider moves only its label changes; on release all three are snapped to tens and sent.
 * lastGimbalSpeed_ keeps the speeds last received, not those being tried, so a failed write can
 * put the sliders back.
 */
#include "remotepanels/ZYRRCSignalGimbalSpeedView.h"

#include <algorithm>
#include <cstring>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "analytics/Analytics.h"
#include "fnd/Format.h"
#include "fnd/NotificationCenter.h"
#include "fnd/ThreadCheck.h"
#include "protocol/ZYRDataZYRPack.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRRCCommands.h"
#include "remote/ZYRLinkState.h"
#include "remote/ZYRRCLogic.h"
#include "remotepanels/ZYRRCPageRules.h"
#include "remotepanels/ZYRRCSliderTouch.h"
#include "ui/Strings.h"

namespace {

// Truncates, then holds the result within a byte: 70.9 gives 70 and 300 gives 255. A slider absent
// from the layout gives 0.
std::uint8_t speedByte(const std::shared_ptr<ui::Slider>& slider) {
    if (!slider) return 0;
    return static_cast<std::uint8_t>(std::clamp(static_cast<int>(slider->value()), 0, 255));
}

}  // namespace

std::shared_ptr<ZYRRCSignalGimbalSpeedView> ZYRRCSignalGimbalSpeedView::create() {
    return ZYRView::create<ZYRRCSignalGimbalSpeedView>();
}

void ZYRRCSignalGimbalSpeedView::registerOutlets(ui::OutletRegistry& outlets) {
    ZYRView::registerOutlets(outlets);
    outlets.outlet("pitchSlider", pitchSlider_);
    outlets.outlet("rollSlider", rollSlider_);
    outlets.outlet("yawSlider", yawSlider_);
    outlets.outlet("pitchValueLabel", pitchValueLabel_);
    outlets.outlet("rollValueLabel", rollValueLabel_);
    outlets.outlet("yawValueLabel", yawValueLabel_);
    outlets.outlet("pitchLabel", pitchLabel_);
    outlets.outlet("rollLabel", rollLabel_);
    outlets.outlet("yawLabel", yawLabel_);
    outlets.outlet("slow1Label", slow1Label_);
    outlets.outlet("slow2Label", slow2Label_);
    outlets.outlet("slow3Label", slow3Label_);
    outlets.outlet("fast1Label", fast1Label_);
    outlets.outlet("fast2Label", fast2Label_);
    outlets.outlet("fast3Label", fast3Label_);
    outlets.outlet("contentView", contentView_);
    outlets.action("handleSlider:event:", [this](ui::Control& c, const ui::Event* e) { handleSlider(c, e); });
    outlets.action("sliderValueChange:", [this](ui::Control& c, const ui::Event*) { sliderValueChange(c); });
}

void ZYRRCSignalGimbalSpeedView::viewDidInit() {
    ZYRView::viewDidInit();
    initUI();
    // Without a link this first call does nothing, and the observer below runs it again when the
    // link comes up.
    initData();
    // The link posts on its own thread; the page reads and draws on the main one.
    linkUpObserver_ = fnd::NotificationCenter::defaultCenter().addObserver(
        ZYRServiceNotificationSuccess, [this](const fnd::Notification&) { initData(); }, fnd::Delivery::MainQueue);
}

void ZYRRCSignalGimbalSpeedView::adaptAutoLayout() {
    if (auto content = contentView_.lock()) {
        content->setFrame(bounds());
        content->layoutIfNeeded();
    }
}

void ZYRRCSignalGimbalSpeedView::initUI() {
    const std::pair<std::weak_ptr<ZYRLabel>*, const char*> texts[] = {
        {&pitchLabel_, "channel_gimbal_speed_pitch"}, {&rollLabel_, "channel_gimbal_speed_roll"},
        {&yawLabel_, "channel_gimbal_speed_yaw"},     {&slow1Label_, "channel_gimbal_speed_slow"},
        {&slow2Label_, "channel_gimbal_speed_slow"},  {&slow3Label_, "channel_gimbal_speed_slow"},
        {&fast1Label_, "channel_gimbal_speed_fast"},  {&fast2Label_, "channel_gimbal_speed_fast"},
        {&fast3Label_, "channel_gimbal_speed_fast"},
    };
    for (const auto& [label, key] : texts)
        if (auto l = label->lock()) l->setText(ui::localizedString(key));
}

void ZYRRCSignalGimbalSpeedView::initData() {
    ZYR_ASSERT_MAIN_THREAD();
    if (!ZYRLinkState::isConnected()) return;
    const auto& speeds = ZYRRCLogic::sharedInstance()->gimbalChannelContrlSpeed();
    if (!speeds) return;
    // This runs again at each link-up; the new observation then takes the place of the old one in
    // speedObserver_.
    speedObserver_ = observeSyncPackData(speeds, [this](const std::optional<fnd::Data>& value, unsigned) {
        if (value) takeSpeeds(*value);
    });
    std::weak_ptr<int> alive = speedTarget_;
    ZYRPackManager::sharedInstance()->sendPack(ZYRBasePack::createRequest<ZYRRCGetGimbalControlSpeedPack>(),
                                               [this, alive](const ZYRPackPtr& reply, unsigned state) {
                                                   // The token is tested before this is used, as the
                                                   // reply may come after the page has gone. A reply in
                                                   // any other state, or none, leaves the shown speeds
                                                   // as they are.
                                                   if (!alive.lock() || state != PackStateReplied || !reply) return;
                                                   RCGimbalSpeed s{};
                                                   reply->getBytes(&s, sizeof s);
                                                   lastGimbalSpeed_ = s;
                                                   updateSpeedValue();
                                               });
}

void ZYRRCSignalGimbalSpeedView::takeSpeeds(const fnd::Data& bytes) {
    RCGimbalSpeed s{};
    // Copies no more than either side holds: with a short value the fields it does not reach stay
    // zero, and extra bytes are ignored.
    std::memcpy(&s, bytes.bytes(), std::min<std::size_t>(bytes.size(), sizeof s));
    lastGimbalSpeed_ = s;
    updateSpeedValue();
}

void ZYRRCSignalGimbalSpeedView::updateSpeedValue() {
    // Pointers to the fields let the cap below change lastGimbalSpeed_ itself, so the stored
    // record and the sliders agree.
    const std::pair<std::uint8_t*, std::pair<std::shared_ptr<ui::Slider>, std::shared_ptr<ZYRLabel>>> rows[] = {
        {&lastGimbalSpeed_.pitchSpeed, {pitchSlider(), pitchValueLabel()}},
        {&lastGimbalSpeed_.rollSpeed, {rollSlider(), rollValueLabel()}},
        {&lastGimbalSpeed_.yawSpeed, {yawSlider(), yawValueLabel()}},
    };
    for (const auto& [speed, views] : rows) {
        // Caps the speed at 100: 99 stays 99, and 180 becomes 100.
        if (*speed > 99) *speed = 100;
        if (views.first) views.first->setValue(*speed, false);
        if (views.second) views.second->setText(fnd::format("%d", static_cast<int>(*speed)));
    }
}

std::shared_ptr<ZYRLabel> ZYRRCSignalGimbalSpeedView::valueLabelOf(const ui::Control& slider) const {
    // Sliders are told apart by address. An outlet that is gone gives null, which matches no
    // control, and an unknown control has no label.
    if (&slider == pitchSlider().get()) return pitchValueLabel();
    if (&slider == rollSlider().get()) return rollValueLabel();
    if (&slider == yawSlider().get()) return yawValueLabel();
    return nullptr;
}

void ZYRRCSignalGimbalSpeedView::handleSlider(ui::Control& slider, const ui::Event* event) {
    switch (zyrSliderTouchPhase(event)) {
        case ZYRSliderTouch::Began: {
            const char* axis = &slider == pitchSlider().get()  ? "Pitch"
                               : &slider == rollSlider().get() ? "Roll"
                               : &slider == yawSlider().get()  ? "Yaw"
                                                               : nullptr;
            if (axis)
                analytics::logEvent(std::string("FPV_RCSettings_SlaveRCControlSettings_StickMode_ "
                                                "CustomChannels_GimbalSpeedSetting_Slider_") +
                                    axis);
            break;
        }
        // Writing waits for the release, so one drag gives one write rather than one for every
        // step.
        case ZYRSliderTouch::Released: setSliderValue(); break;
        case ZYRSliderTouch::None: break;
    }
}

void ZYRRCSignalGimbalSpeedView::sliderValueChange(ui::Control& control) {
    auto slider = dynamic_cast<ui::Slider*>(&control);
    auto label = valueLabelOf(control);
    // The label already shows the number a release would send while the thumb still moves freely:
    // at 67.3 it reads 70.
    if (slider && label) label->setText(fnd::format("%d", static_cast<int>(zyrSnapToTens(static_cast<float>(slider->value())))));
}

void ZYRRCSignalGimbalSpeedView::setSliderValue() {
    ZYR_ASSERT_MAIN_THREAD();
    for (const auto& slider : {pitchSlider(), rollSlider(), yawSlider()}) {
        if (!slider) continue;
        // Snapping comes before the bytes are read below, so 67.3 is sent as 70 and not as 67.
        slider->setValue(zyrSnapToTens(static_cast<float>(slider->value())), true);
        sliderValueChange(*slider);
    }
    // All three speeds travel in one record, in the order pitch, roll, yaw, even if just one
    // slider moved.
    const RCGimbalSpeed s{speedByte(pitchSlider()), speedByte(rollSlider()), speedByte(yawSlider())};
    const auto& speeds = ZYRRCLogic::sharedInstance()->gimbalChannelContrlSpeed();
    if (!speeds) return;
    std::weak_ptr<int> alive = speedTarget_;
    // Held weakly so that this callback does not itself keep the speed data alive.
    std::weak_ptr<ZYRData> weakSpeeds = speeds;
    writePackData(speeds, fnd::Data(&s, sizeof s), speedTarget_,
                  [this, alive, weakSpeeds](const std::optional<fnd::Data>&, unsigned error) {
                      if (!alive.lock()) return;
                      if (error != 0) {
                          // The write failed, so the sliders and labels go back to the speeds last
                          // received.
                          updateSpeedValue();
                          return;
                      }
                      if (auto d = weakSpeeds.lock())
                          if (auto now = currentNSData(*d)) takeSpeeds(*now);
                  });
}
