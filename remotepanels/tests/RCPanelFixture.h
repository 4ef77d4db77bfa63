/*
 * Runs the remote-controller panel against an emulated controller. SetUp installs the controller,
 * takes the shared logic and selects a product; linkUp() then makes the logic read the controller,
 * open() shows the panel, and emulate() and requests() act on the controller and look at what
 * reached the device.
 */
#pragma once
// The remote-controller panel and its pages against the emulated remote
// controller in process (real frames both ways) on the manual clock.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "ZYRWidget/ZYRWidgetClasses.h"
#include "fnd/NotificationCenter.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/params/ZYRDataManager.h"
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
#include "ui/Strings.h"
#include "remotepanels/tests/EmulatedPanelTest.h"

namespace rcpanel {

inline std::string text(const char* key) { return ui::localizedString(key); }

class RCPanelTest : public EmulatedPanelTest {
protected:
    void SetUp() override {
        // setUpDevice calls this after it has created the device, so *device is valid by then.
        setUpDevice([this] { remote = emulator::EmulatorRemote::install(*device); });
        logic = ZYRRCLogic::sharedInstance();
        product(1);
    }
    void TearDown() override {
        // Alerts and the panel go before tearDownDevice, which expects the test's views to be
        // gone. The connection override is static state and would otherwise carry over into the
        // next test.
        dismissAlerts();
        panel.reset();
        logic.reset();
        ZYRLinkState::setConnectedOverride(std::nullopt);
        tearDownDevice();
        remote.reset();
    }
    // 1 the second family (master and slave controllers), 2 the first.
    static void product(std::uint32_t type) { ZYRProductManager::sharedInstance()->changeToProduct(type); }
    // A failed ASSERT in a helper leaves only the helper; the test itself goes on.
    void emulate(const std::string& command) { ASSERT_TRUE(remote->perform(command)) << command; }
    // The link comes up: the logic reads the controller anew.
    void linkUp() {
        // Set before the notification, so that its observers already find the link connected.
        ZYRLinkState::setConnectedOverride(true);
        fnd::NotificationCenter::defaultCenter().post(ZYRServiceNotificationSuccess);
        run(0.5);
    }
    void run(double seconds) {
        // Ten additions of 0.1 give slightly less than 1, so without the margin run(1) would take
        // an eleventh step. Parts of a step round up: run(0.25) advances 0.3.
        for (double t = 0; t < seconds - 1e-9; t += 0.1) step(0.1);
        step(0);
    }
    void open() {
        panel = ZYRView::create<ZYRRCSignalView>();
        ASSERT_TRUE(panel) << ZYRView::lastLayoutError();
        showView(panel);
        panel->setIsShow(true, false);
        run(0.5);
        layout();
    }
    std::vector<emulator::EmulatorProtocolDevice::Request> requests(std::uint8_t id) const {
        std::vector<emulator::EmulatorProtocolDevice::Request> out;
        for (const auto& r : device->requests())
            if (r.ext.cmdSet == 6 && r.ext.cmdID == id) out.push_back(r);
        return out;
    }
    static std::shared_ptr<ui::AlertView> alert() { return ui::AlertView::visibleAlert(); }
    void click(int index) {
        // Held in a local pointer, so the alert outlives its own dismissal.
        auto a = alert();
        ASSERT_TRUE(a);
        a->clickButtonAtIndex(index);
        run(0.1);
    }

    std::shared_ptr<emulator::EmulatorRemote> remote;
    std::shared_ptr<ZYRRCLogic> logic;
    std::shared_ptr<ZYRRCSignalView> panel;
};

}  // namespace rcpanel
