#pragma once
// The on-screen display hub laid in a test controller on the manual clock,
// fed by a device on the far side of the pack manager: pushes are encoded
// into real frames and decoded by the real pack manager and parameter store;
// the packets the hub sends, the voices it plays (the null audio device) and
// the tips centre's top-bar state are read back.
//
// Each rules file's tests derive from OsdHubTest; helpers of their own go in a
// section at the end of this file.

#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "ZYRWidget/ZYRViewController.h"
#include "audio/Audio.h"
#include "flight/ZYRFlightClasses.h"
#include "flight/ZYRAttitudeView.h"
#include "flight/ZYROsdBatteryLinkController.h"
#include "flight/ZYROsdCameraBarController.h"
#include "flight/ZYROsdController.h"
#include "flight/ZYROsdFlightStatusController.h"
#include "flight/ZYROsdGoHomePromptsController.h"
#include "flight/ZYROsdInstrumentsController.h"
#include "flight/ZYROsdPanelsController.h"
#include "flight/ZYROsdPreflightPromptsController.h"
#include "flight/ZYROsdSnrController.h"
#include "flight/ZYROsdStatusBarController.h"
#include "flightkit/ZYRFPVModelManager.h"
#include "flightkit/ZYRFlightNotifications.h"
#include "flightkit/ZYRTipsManager.h"
#include "fnd/DateFormatter.h"
#include "fnd/NotificationCenter.h"
#include "fnd/Value.h"
#include "fnd/testing/Testing.h"
#include "protocol/commands/ZYRCommandSet.h"
#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/commands/ZYROFDMCommands.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/tests/ParamTestSupport.h"
#include "protocol/product/ZYRMC.h"
#include "protocol/product/ZYRProductManager.h"
#include "ui/Strings.h"
#include "telemetry/ZYRFlightStateModel.h"
#include "ui/testing/ScreenTest.h"

namespace osdhub {

// The module that pushes a command set's records.
inline std::uint8_t senderForSet(std::uint8_t cmdSet) {
    switch (cmdSet) {
    case CommandSetCamera: return DeviceTypeCamera;
    case CommandSetGimbal: return DeviceTypeGimbal;
    case CommandSetCenter: return DeviceTypeCenter;
    case CommandSetRC: return DeviceTypeRC;
    case CommandSetOFDM: return DeviceTypeGroundOFDM;
    default: return DeviceTypeMC;  // the flight controller's sets and the common status word
    }
}

template <class T>
fnd::Data bytesOfRecord(const T& record) {
    static_assert(std::is_trivially_copyable_v<T>);
    return fnd::Data(&record, sizeof record);
}

class OsdHubTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        fnd::setPreferredLanguagesForTesting({"en"});
        audio::selectOutput("null");
        audio::clearNullEvents();
        ZYRRegisterFlightClasses();
        ZYRFPVModelManager::resetAllFlag();
        ZYRFPVModelManager::sharedInstance()->setTopbarElementIsShown(0);
        ZYROsdTopBarView::resetSharedState();
        device = std::make_unique<paramtest::Device>();
        ZYRDataManager::sharedInstance();
        ZYRTipsManager::sharedInstance();
        fnd::testing::pumpMain();
        host = std::make_shared<ZYRViewController>();
        show(host);
        if (makeHubInSetUp) makeHub();
    }
    void TearDown() override {
        if (hub) {
            hub->view()->removeFromSuperview();
            hub->removeFromParent();
        }
        hub.reset();
        host.reset();
        device.reset();
        ScreenTest::TearDown();
    }

    // A hub in `host`, its view shown, the frames of its start forgotten.
    void makeHub() {
        hub = ZYROsdController::create();
        ASSERT_TRUE(hub);
        hub->layoutInController(*host);
        layout();
        advance(0);
        device->clear();
        audio::clearNullEvents();
    }

    // ---- Pushes (real frames through the pack manager)
    // The OSD record from the ground radio (the flight controller's copy: `fromMC`).
    void pushOsd(const ZYROsdStruct& osd, bool fromMC = false) {
        if (fromMC) pushRecord<ZYRMCPushOsdPack>(osd);
        else pushRecord<ZYROFDMPushOsdPack>(osd);
    }
    void pushLowFreq(const OsdHomeData& home, bool fromMC = false) {
        if (fromMC) pushRecord<ZYRMCPushLowFreqOsdPack>(home);
        else pushRecord<ZYROFDMPushLowFreqOsdPack>(home);
    }
    // A record as the body of `Pack` (its set and id), from the set's module.
    template <class Pack, class Record>
    void pushRecord(const Record& record, std::uint8_t sender = senderForSet(Pack::kCmdSet)) {
        pushBytes<Pack>(bytesOfRecord(record), sender);
    }
    template <class Pack>
    void pushBytes(const fnd::Data& body, std::uint8_t sender = senderForSet(Pack::kCmdSet)) {
        device->push(sender, Pack::kCmdSet, Pack::kCmdID, body);
        advance(0);
    }

    // ---- Parameters
    // The device answers a read of `name` with `bytes` (the parameter
    // becomes valid and its subscribers hear it). Parameters nobody reads
    // ("MC_VoltageWarning", "MC_SeriousVoltageWarning") come only from their
    // pushes (the OSD record on level 0, the electricity record from level 1).
    void setParam(const std::string& name, const fnd::Data& bytes) { answerRead(name, 0, bytes); }
    // The device refuses the read: subscribers hear a value that is not valid.
    void failParam(const std::string& name) { answerRead(name, 1, {}); }
    void answerRead(const std::string& name, std::uint8_t result, const fnd::Data& bytes) {
        auto value = ZYRDataManager::paramValueByName(name);
        ASSERT_TRUE(value) << name;
        value->reset();
        device->clear();
        ZYRDataManager::fetchByName(name);
        fnd::testing::pumpMain();
        auto requests = device->sent();
        ASSERT_FALSE(requests.empty()) << "no read of " << name;
        device->reply(requests.back(), result, bytes);
        advance(0);
        device->clear();
    }

    // ---- Modules and product
    void postDevice(const std::string& typeName, bool connected) {
        fnd::Dictionary info;
        info.set("isConnected", fnd::Value(connected));
        fnd::NotificationCenter::defaultCenter().post(kZYRDeviceConnectionNotification, std::any(typeName), info);
        advance(0);
    }
    // The flight controller's version level (-1 none yet).
    void setHideVersion(int level) {
        auto manager = ZYRProductManager::sharedInstance();
        if (!ZYRProductManager::currentProduct()) manager->loadLastProduct();
        auto mc = std::dynamic_pointer_cast<ZYRMC>(ZYRProductManager::deviceByName(ZYRMC::typeName()));
        ASSERT_TRUE(mc);
        mc->setHideVersion(level);
    }

    // ---- Read back
    static std::uint32_t topbarState() { return ZYRTipsManager::currentState(); }
    // The voice files started, oldest first.
    static std::vector<std::string> voices() {
        std::vector<std::string> files;
        for (const auto& e : audio::nullEvents())
            if (e.kind == "start") files.push_back(e.file);
        return files;
    }
    std::vector<paramtest::SentFrame> sent(std::uint8_t cmdSet, std::uint8_t cmdID) const {
        return device->sent(cmdSet, cmdID);
    }
    static std::string text(const char* key) { return ui::localizedString(key); }

    // Derived fixtures that need something before the hub exists clear this
    // and call makeHub() themselves.
    bool makeHubInSetUp = true;
    std::unique_ptr<paramtest::Device> device;
    std::shared_ptr<ZYRViewController> host;
    std::shared_ptr<ZYROsdController> hub;
};

}  // namespace osdhub

// ---- helpers of the flight status rules' tests ----

#include "aircraft/flightcontroller/ZYRMCLogic.h"

namespace osdhub {

// The tips and warnings the tips centre shows, as its notifications carry
// them: "title:content" for warnings, "title__content" for tips, the title
// alone without content.
class ShownTips {
public:
    ShownTips() {
        auto& centre = fnd::NotificationCenter::defaultCenter();
        observations_.push_back(centre.addObserver(kShowWarningNotification, [this](const fnd::Notification& n) {
            if (const auto* text = n.objectAs<std::string>()) warnings.push_back(*text);
        }));
        observations_.push_back(centre.addObserver(kShowTipsNotification, [this](const fnd::Notification& n) {
            if (const auto* text = n.objectAs<std::string>()) tips.push_back(*text);
        }));
    }
    bool empty() const { return warnings.empty() && tips.empty(); }
    void clear() {
        warnings.clear();
        tips.clear();
    }
    // What showWarning / showTips of a key and a title-only tip carry.
    static std::string warning(const char* key) {
        return ui::localizedString("warning") + ":" + ui::localizedString(key);
    }
    static std::string tip(const char* key) { return ui::localizedString("tips") + "__" + ui::localizedString(key); }
    static std::string title(const char* key) { return ui::localizedString(key); }

    std::vector<std::string> warnings, tips;

private:
    std::vector<fnd::Observation> observations_;
};

// An OSD record of a flight controller of OSD version `version` in `mode`
// with `gpsNum` satellites, its IMU warm and the mode switch at 2.
inline ZYROsdStruct osdRecord(unsigned mode, unsigned gpsNum = 10, unsigned version = 4) {
    ZYROsdStruct r{};
    r.setMode(static_cast<std::uint8_t>(mode));
    r.gpsNum = static_cast<std::uint8_t>(gpsNum);
    r.setStateBits(12, 1, 1);  // isIMUHeatFinished
    r.setModeChannel(2);
    r.versionC = static_cast<std::uint8_t>(version);
    return r;
}

// The rules' tests: the product manager and the flight-controller logic
// listen before the hub (as at start-up), so the first OSD push gives the
// version V and the fly-limit pushes reach the hub through the logic.
class OsdRulesTest : public OsdHubTest {
protected:
    void SetUp() override {
        makeHubInSetUp = false;
        OsdHubTest::SetUp();
        beforeHub();
        ZYRProductManager::sharedInstance();
        ZYRMCLogic::sharedInstance();
        makeHub();
    }
    // What a derived fixture sets up before the product manager exists.
    virtual void beforeHub() {}
    static bool bit(std::uint32_t b) { return (topbarState() & b) != 0; }
    // The file a prompt plays in English.
    static std::string voice(const char* name) { return std::string(name) + "_en.aac"; }
    ShownTips shown;
};

}  // namespace osdhub

// ---- helpers of the battery, link, card and gimbal rules' tests ----

// ---- helpers of the go-home prompts' tests ----

// Shared with the pre-flight prompts' tests: a hub whose prompts hear the
// flight state model's pushes beside the other areas, the link up, the
// flight controller of version 1 (the records' own version is not taken).

#include "ZYRWidget/ZYRAlertView.h"
#include "aircraft/flightcontroller/ZYRMCLogic.h"
#include "flightkit/ZYRFPVLogic.h"
#include "protocol/ZYRPackManager.h"
#include "remote/ZYRLinkState.h"
#include "video/VideoPreviewer.h"

namespace osdhub {

// An OSD record in flight: motors running, in the air, GPS mode, IMU warm, GPS valid.
inline ZYROsdStruct flyingOsd() {
    ZYROsdStruct r{};
    r.setIsMotorUp(true);
    r.setGroundOrSky(2);
    r.setMode(6);
    r.setStateBits(12, 1, 1);
    r.setStateBits(15, 1, 1);
    r.gpsNum = 12;
    return r;
}

class PromptsTest : public OsdHubTest {
protected:
    void SetUp() override {
        makeHubInSetUp = false;
        OsdHubTest::SetUp();
        ZYRLinkState::setConnectedOverride(true);
        ZYROsdPreflightPromptsModel::sCheckListWarmUp = false;
        ZYROsdPreflightPromptsModel::sCheckListFirstLook = false;
        ZYRProductManager::sharedInstance();
        ZYRMCLogic::sharedInstance();
        ZYRFPVLogic::sharedInstance();
        // A flight controller whose version asks for the low-battery prompt.
        setHideVersion(1);
        makeHub();
        goHome = hub->goHomePrompts();
        preflight = hub->preflightPrompts();
    }
    void TearDown() override {
        goHome.reset();
        preflight.reset();
        ZYRLinkState::setConnectedOverride(std::nullopt);
        OsdHubTest::TearDown();
    }

    void pushEnergy(const PushedBatteryData& d) { pushRecord<ZYRMCPushElectricityDataPack>(d); }
    // The picture's event, as the live video pipeline posts it.
    void picture(unsigned event) {
        fnd::NotificationCenter::defaultCenter().post(kVideoPreviewEventNotification, fnd::Value(event));
        advance(0);
    }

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
        advance(0);
    }
    // Bodies the application sent for a command, resends included.
    std::vector<std::string> sentBodies(std::uint8_t cmdSet, std::uint8_t cmdID) const {
        std::vector<std::string> out;
        for (const auto& s : sent(cmdSet, cmdID)) out.push_back(s.body.toHex(true));
        return out;
    }
    // Whether a control record went out with the go-home command.
    bool goHomeSent() const {
        for (const auto& s : sent(1, 1))
            if (s.body.size() == sizeof(ControllStatusData) && s.body.bytes()[5] == kControllFlightGoHome) return true;
        return false;
    }

    std::shared_ptr<ZYROsdGoHomePromptsController> goHome;
    std::shared_ptr<ZYROsdPreflightPromptsController> preflight;
};

}  // namespace osdhub

// ---- helpers of the pre-flight prompts' tests ----
// PromptsTest, above, serves them too.
