#pragma once
// A hub for the go-home and pre-flight prompts' tests, fed by real frames
// through the pack manager. The flight-status, low-frequency and energy
// rules copy each push and call the prompts; the fixture's listeners stand in
// for them in the same order (copy, then the prompt rules), so the prompts
// are tested on their own. Screens on the manual clock; voices from the null
// audio device; the frames the application wrote from the fake device.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRAlertView.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRViewController.h"
#include "aircraft/ZYRMCLogic.h"
#include "audio/Audio.h"
#include "flight/ZYRFlightClasses.h"
#include "flight/ZYROsdController.h"
#include "flight/kit/ZYRFPVLogic.h"
#include "fnd/DateFormatter.h"
#include "fnd/NotificationCenter.h"
#include "fnd/Value.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/commands/ZYROFDMCommands.h"
#include "protocol/commands/ZYRRecordBits.h"
#include "protocol/params/tests/ParamTestSupport.h"
#include "protocol/product/ZYRProductManager.h"
#include "remote/ZYRLinkState.h"
#include "ui/Strings.h"
#include "ui/testing/ScreenTest.h"
#include "video/VideoPreviewer.h"

namespace prompts {

class PromptHub : public ZYROsdController {
public:
    static std::shared_ptr<PromptHub> make() {
        auto hub = std::make_shared<PromptHub>();
        hub->initObject();
        hub->initView();
        hub->initRefresh();
        return hub;
    }
    // What the rules do with a push before and as they call the prompts.
    void takeOsd(const ZYROsdStruct& r) {
        lastOsdInfo_ = r;
        checkIsNeedCountGohome();
        runCheckListRules(r);
    }
    void takeLowFreq(const OsdHomeData& h) {
        runLowFreqPromptRules(h);
        lastLowFreqOsdInfo_ = h;
    }
    void takeEnergy(const PushedBatteryData& d) {
        lastSmartElectricityData_ = d;
        checkIsNeedCountGohome();
    }
    // The flight controller's disconnection, as far as the prompts see it.
    void flightControllerLost() {
        lastOsdInfo_.reset();
        lastLowFreqOsdInfo_.reset();
        lastSmartElectricityData_.reset();
        alreadyShowNoviceTips_ = false;
        sCheckListWarmUp = true;
    }
    bool countdownRunning() const { return gohomeTimer_ != nullptr; }
    std::shared_ptr<ZYRCompassAdjustAlertView> compassAlert() const { return compassAdjustAlertView_; }
    std::shared_ptr<ZYRNewbieAlertView> noviceAlert() const { return noviceGPSAlertView_; }
};

// An OSD record in flight: motors running, in the air, GPS mode.
inline ZYROsdStruct flyingOsd() {
    ZYROsdStruct r{};
    r.setIsMotorUp(true);
    r.setGroundOrSky(2);
    r.setMode(6);
    r.setStateBits(12, 1, 1);  // IMU warmed up
    r.setStateBits(15, 1, 1);  // GPS valid
    r.gpsNum = 12;
    return r;
}

class PromptsTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ZYRRegisterFlightClasses();
        UIDeviceZYRUIKit::resetCaches();
        fnd::setPreferredLanguagesForTesting({"en"});
        audio::selectOutput("null");
        audio::clearNullEvents();
        ZYRLinkState::setConnectedOverride(true);
        ZYROsdController::sCheckListWarmUp = false;
        ZYROsdController::sCheckListFirstLook = false;
        device = std::make_unique<paramtest::Device>();
        ZYRProductManager::sharedInstance();
        ZYRMCLogic::sharedInstance();
        ZYRFPVLogic::sharedInstance();
        host = std::make_shared<ZYRViewController>();
        show(host);
        hub = PromptHub::make();
        hub->layoutInController(*host);
        if (!hub->view()->superview()) host->view()->addSubview(hub->view());
        auto pm = ZYRPackManager::sharedInstance();
        std::weak_ptr<PromptHub> weak = hub;
        // The untyped form hears the flight controller's copies of the radio's records too.
        listeners.push_back(pm->listenPackClass(ZYROFDMPushOsdPack::staticPackClass(), [weak](const ZYRPackPtr& p) {
            if (auto h = weak.lock(); h && p) h->takeOsd(p->bodyRecord<ZYROsdStruct>());
        }));
        listeners.push_back(pm->listenPackClass(ZYROFDMPushLowFreqOsdPack::staticPackClass(), [weak](const ZYRPackPtr& p) {
            if (auto h = weak.lock(); h && p) h->takeLowFreq(p->bodyRecord<OsdHomeData>());
        }));
        listeners.push_back(pm->listenPackClass(ZYRMCPushElectricityDataPack::staticPackClass(), [weak](const ZYRPackPtr& p) {
            if (auto h = weak.lock(); h && p) h->takeEnergy(p->bodyRecord<PushedBatteryData>());
        }));
        // As the hub's observer does (a second call changes nothing).
        listeners.push_back(fnd::NotificationCenter::defaultCenter().addObserver(
            kVideoPreviewEventNotification,
            [weak](const fnd::Notification& n) {
                if (auto h = weak.lock()) h->receiveImageBreakNotification(n);
            },
            fnd::Delivery::MainQueue));
    }
    void TearDown() override {
        listeners.clear();
        hub.reset();
        ZYRLinkState::setConnectedOverride(std::nullopt);
        ScreenTest::TearDown();
        UIDeviceZYRUIKit::resetCaches();
    }

    template <class R>
    static fnd::Data bodyOf(const R& r) {
        return fnd::Data(zyrRecordBytes(r), sizeof r);
    }
    // Pushes of the flight controller (sender 3), as the device sends them.
    void pushOsd(const ZYROsdStruct& r) { device->push(3, 3, 67, bodyOf(r)); }
    void pushLowFreq(const OsdHomeData& h) { device->push(3, 3, 68, bodyOf(h)); }
    void pushEnergy(const PushedBatteryData& d) { device->push(3, 3, 81, bodyOf(d)); }
    // The flight controller's status word, which marks it connected.
    void flightControllerTalks() { device->push(3, 0, 241, paramtest::u32le(0)); }
    // The picture's event, as the live video pipeline posts it.
    void picture(unsigned event) {
        fnd::NotificationCenter::defaultCenter().post(kVideoPreviewEventNotification, fnd::Value(event));
        step(0);
    }

    std::vector<std::string> voices() const {
        std::vector<std::string> files;
        for (const auto& e : audio::nullEvents())
            if (e.kind == "start") files.push_back(e.file);
        return files;
    }
    static std::string text(const char* key) { return ui::localizedString(key); }
    static std::string countText(const char* front, int count, const char* tail) {
        return text(front) + std::to_string(count) + text(tail);
    }
    static std::string messageOf(const std::shared_ptr<ZYRAlertView>& alert) {
        return alert && alert->messageLabel() ? alert->messageLabel()->text() : std::string();
    }
    static bool showing(const std::shared_ptr<ZYRAlertView>& alert) {
        return alert && ZYRAlertView::visibleAlertView() == alert;
    }
    // Taps an alert's button by index, as the pilot does.
    void tapButton(const std::shared_ptr<ZYRAlertView>& alert, unsigned index) {
        ASSERT_TRUE(alert);
        ASSERT_LT(index, alert->buttons().size());
        settle();
        tap(*alert->buttons()[index]);
        step(0);
    }
    // Bodies the application sent for a command, resends included.
    std::vector<std::string> sentBodies(std::uint8_t cmdSet, std::uint8_t cmdID) const {
        std::vector<std::string> out;
        for (const auto& s : device->sent(cmdSet, cmdID)) out.push_back(s.body.toHex(true));
        return out;
    }
    // Whether a control record went out with the go-home command.
    bool goHomeSent() const {
        for (const auto& s : device->sent(1, 1))
            if (s.body.size() == sizeof(ControllStatusData) && s.body.bytes()[5] == kControllFlightGoHome) return true;
        return false;
    }

    std::unique_ptr<paramtest::Device> device;
    std::shared_ptr<ZYRViewController> host;
    std::shared_ptr<PromptHub> hub;
    std::vector<fnd::Observation> listeners;
};

}  // namespace prompts
