#pragma once
// The remote-controller panel's pages against the emulated remote controller
// in process, on the manual clock: the pack manager's frames go into the
// emulated device (its parameter table and its remote controller answer),
// its frames come back through the real decoder. A page is hosted on the
// remote-controller panel as the flight screen shows it.

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRWidgetClasses.h"
#include "analytics/Analytics.h"
#include "fnd/NotificationCenter.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRRCRecords.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "protocol/params/tests/emulator/EmulatorPackLink.h"
#include "protocol/product/ZYRProductManager.h"
#include "remote/ZYRLinkState.h"
#include "remote/ZYRRCLogic.h"
#include "remotepanels/ZYRRCSignalView.h"
#include "remotepanels/ZYRRemotePanelClasses.h"
#include "tools/emulator/params/EmulatorParameterTable.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "tools/emulator/protocol/EmulatorRemote.h"
#include "ui/AlertView.h"
#include "ui/ClassRegistry.h"
#include "ui/Strings.h"
#include "remotepanels/tests/EmulatedPanelTest.h"

namespace rcpages {

class RCPageTest : public EmulatedPanelTest {
protected:
    static constexpr std::uint8_t kRC = 6;

    void SetUp() override {
        setUpDevice([this] { remote = emulator::EmulatorRemote::install(*device); });
        ZYRProductManager::setServiceTypeProvider([] { return 1u; });
        ZYRLinkState::setConnectedOverride(true);
        ZYRRCLogic::sharedInstance();
        if (!ZYRProductManager::currentProduct()) ZYRProductManager::sharedInstance()->loadLastProduct();
    }
    void TearDown() override {
        dismissAlerts();
        panel.reset();
        ZYRLinkState::setConnectedOverride(std::nullopt);
        ZYRProductManager::setServiceTypeProvider(nullptr);
        tearDownDevice();
        remote.reset();
    }

    // A page made by name as the panel makes it.
    template <class T>
    std::shared_ptr<T> makePage(const char* className) {
        auto page = std::dynamic_pointer_cast<T>(ui::ClassRegistry::shared().create(className));
        EXPECT_TRUE(page) << className << ": " << ZYRView::lastLayoutError();
        return page;
    }
    // The panel shown with the page pushed on it.
    void hostOnPanel(const std::shared_ptr<ui::View>& page, const char* titleKey) {
        panel = ZYRView::create<ZYRRCSignalView>();
        ASSERT_TRUE(panel) << ZYRView::lastLayoutError();
        panel->setFrame(ui::Rect(180, 50, 300, 260));
        showView(panel);
        panel->setIsShow(true, false);
        // Sized to the page area, as the panel makes its pages.
        if (auto container = panel->viewContainer()) page->setFrame(container->bounds());
        panel->pushView(page, ui::localizedString(titleKey));
        step(0.5);
        layout();
    }
    void run(const std::string& command) { ASSERT_TRUE(remote->perform(command)) << command; }
    // The remote controller's channel push alone (a round of all the
    // device's pushes would bring the flight controller up as well).
    void pushChannels(int aileron, int elevator, int throttle, int rudder, int wheel) {
        RcParamData rc{};
        rc.channels[0] = static_cast<std::uint16_t>(aileron);
        rc.channels[1] = static_cast<std::uint16_t>(elevator);
        rc.channels[2] = static_cast<std::uint16_t>(throttle);
        rc.channels[3] = static_cast<std::uint16_t>(rudder);
        rc.GYRO = static_cast<std::uint16_t>(wheel);
        device->sendFrame(kRC, kRC, 5, fnd::ByteView(reinterpret_cast<const std::uint8_t*>(&rc), sizeof rc));
        step(0);
    }
    void setDevice(const std::string& name, bool connected) {
        if (auto d = ZYRProductManager::deviceByName(name)) {
            d->setIsConnected(connected);
            d->setRemainBrokenTime(connected ? 100000 : 0);  // not timed out by the product manager meanwhile
        }
        fnd::Dictionary info;
        info.set("isConnected", fnd::Value(connected));
        fnd::NotificationCenter::defaultCenter().post(kZYRDeviceConnectionNotification, std::any(name), info);
        step(0);
    }
    // The bodies of the remote controller's requests of one command.
    std::vector<fnd::Data> bodiesOf(std::uint8_t id) const {
        std::vector<fnd::Data> out;
        for (const auto& r : device->requests())
            if (r.ext.cmdSet == kRC && r.ext.cmdID == id && !r.ext.isResponse()) out.push_back(r.body);
        return out;
    }
    static std::vector<std::string> events(const analytics::RecordingSink& sink) {
        std::vector<std::string> names;
        for (const auto& e : sink.events()) names.push_back(e.name);
        return names;
    }
    static std::string text(const char* key) { return ui::localizedString(key); }

    std::shared_ptr<emulator::EmulatorRemote> remote;
    std::shared_ptr<ZYRRCSignalView> panel;
};

}  // namespace rcpages
