#pragma once
// The panels' screen tests against the emulated device in process, on the
// manual clock: the pack manager's frames go into the emulated device (its
// parameter table answers, and whatever a test installs beside it), its
// frames come back through the real decoder.

#include <gtest/gtest.h>

#include <memory>

#include "ZYRWidget/ZYRWidgetClasses.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/tests/emulator/EmulatorPackLink.h"
#include "remotepanels/ZYRRemotePanelClasses.h"
#include "tools/emulator/params/EmulatorParameterTable.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "ui/AlertView.h"
#include "ui/testing/ScreenTest.h"

class EmulatedPanelTest : public ui::testing::ScreenTest {
protected:
    // The device and its parameter table; `install` puts the test's emulated
    // parts on the device before the link comes up.
    template <class Install>
    void setUpDevice(Install install) {
        ScreenTest::SetUp();
        registerZYRWidgetClasses();
        ZYRRegisterRemotePanelClasses();
        device = std::make_shared<emulator::EmulatorProtocolDevice>();
        table = emulator::EmulatorParameterTable::create();
        emulator::installParameterTable(*device, table);
        install();
        emulatortest::linkToSharedPackManager(*device);
        ZYRDataManager::sharedInstance();
    }
    static void dismissAlerts() {
        while (auto a = ui::AlertView::visibleAlert()) a->dismiss();
    }
    // After the test's own views have gone.
    void tearDownDevice() {
        table->stopSubscriptions();
        table->setPushSink(nullptr);
        ZYRPackManager::sharedInstance()->setPackWriter(nullptr);
        device->setOutput(nullptr);
        ScreenTest::TearDown();
    }

    std::shared_ptr<emulator::EmulatorProtocolDevice> device;
    std::shared_ptr<emulator::EmulatorParameterTable> table;
};
