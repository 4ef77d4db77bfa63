/*
 * Runs settings pages against an emulated flight controller and gives tests the means to act on
 * both ends. A test sets values in the parameter table or pushes frames from the device, works the
 * page through taps and typed text, then reads the result from the table or from the requests the
 * device recorded. The pack manager, product manager and data manager are shared instances that
 * outlast a test, so what SetUp hooks into them is taken out again in TearDown.
 */
#pragma once
// The flight-controller settings pages against the emulated flight
// controller in process, on the manual clock: the store's frames go into the
// emulated device, whose parameter table answers reads, writes and group
// subscriptions; its frames come back through the shared pack manager.

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRWidgetClasses.h"
#include "aircraft/ZYRAircraftClasses.h"
#include "aircraft/flightcontroller/ZYRMCLogic.h"
#include "analytics/Analytics.h"
#include "fnd/NotificationCenter.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRMCRecords.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "protocol/params/tests/emulator/EmulatorPackLink.h"
#include "protocol/product/ZYRMC.h"
#include "protocol/product/ZYRProductManager.h"
#include "tools/emulator/params/EmulatorParameterTable.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "ui/AlertView.h"
#include "ui/Strings.h"
#include "ui/testing/ScreenTest.h"

namespace mcpages {

class MCPagesTest : public ui::testing::ScreenTest {
protected:
    // The table is installed and the device linked before the data manager and the logic object
    // are first asked for here, so the emulated aircraft is already in place to answer them. Those
    // last two calls drop their result and are made for their effect.
    void SetUp() override {
        ScreenTest::SetUp();
        registerZYRWidgetClasses();
        ZYRRegisterAircraftClasses();
        device = std::make_shared<emulator::EmulatorProtocolDevice>();
        table = emulator::EmulatorParameterTable::create();
        emulator::installParameterTable(*device, table);
        emulatortest::linkToSharedPackManager(*device);
        ZYRProductManager::setServiceTypeProvider([] { return 1u; });
        ZYRDataManager::sharedInstance();
        ZYRMCLogic::sharedInstance();
    }
    void TearDown() override {
        while (auto a = ui::AlertView::visibleAlert()) a->dismiss();
        // Subscriptions stop before the push sink goes, and both directions of the link are cut
        // while device and table still exist. The writer sits in the shared pack manager, so
        // leaving it set would carry this test's link into the next one.
        table->stopSubscriptions();
        table->setPushSink(nullptr);
        ZYRPackManager::sharedInstance()->setPackWriter(nullptr);
        device->setOutput(nullptr);
        ZYRProductManager::setServiceTypeProvider(nullptr);
        ScreenTest::TearDown();
    }
    // The flight controller's value in the emulator, as a number of its bytes.
    long long aircraftValue(const char* name) const {
        auto bytes = table->value(name);
        long long v = 0;
        // An unknown parameter gives -1. Stored bytes are read as unsigned, so a one-byte 0xFF
        // gives 255 and is not mistaken for it.
        if (!bytes) return -1;
        // Folds from the last byte down because the value is little-endian: 2C 01 becomes 1, then
        // 1 × 256 + 44 = 300. A float comes back as its bit pattern, so 1.0 reads as 1065353216.
        for (std::size_t i = bytes->size(); i-- > 0;) v = (v << 8) | (*bytes)[i];
        return v;
    }
    void setAircraftU16(const char* name, unsigned value) {
        // Low byte first, so 300 is stored as 2C 01. Bits above the sixteenth are dropped.
        table->setValue(name, fnd::Data{static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)});
    }
    void setAircraftFloat(const char* name, float value) {
        fnd::Data d(4);
        std::memcpy(d.mutableBytes(), &value, 4);
        table->setValue(name, d);
    }
    void setAircraftByte(const char* name, int value) {
        // Keeps the low eight bits: -1 is stored as FF and aircraftValue reads it back as 255.
        table->setValue(name, fnd::Data{static_cast<std::uint8_t>(value)});
    }
    void postDevice(const std::string& name, bool connected) {
        fnd::Dictionary info;
        info.set("isConnected", fnd::Value(connected));
        // The notification's object holds a std::string, so an observer has to cast it to exactly
        // that type.
        fnd::NotificationCenter::defaultCenter().post(kZYRDeviceConnectionNotification, std::any(name), info);
        step(0);
    }
    // The display push with the motors running or not.
    void pushMotors(bool up) {
        // Value-initialised, so the fields besides the motor flag don't go out with stray memory
        // in them.
        ZYROsdStruct osd{};
        osd.setIsMotorUp(up);
        device->sendFrame(3, 3, 67, fnd::ByteView(reinterpret_cast<const std::uint8_t*>(&osd), sizeof osd));
        step(0);
    }
    void setHideVersion(int level) {
        // Loads a product only when none is current, so a repeated call changes the level on the
        // same one.
        if (!ZYRProductManager::currentProduct()) ZYRProductManager::sharedInstance()->loadLastProduct();
        auto mc = std::dynamic_pointer_cast<ZYRMC>(ZYRProductManager::deviceByName(ZYRMC::typeName()));
        // A failed assertion leaves only this helper. The calling test goes on unless it checks
        // for the failure.
        ASSERT_TRUE(mc);
        mc->setHideVersion(level);
    }
    // Writes of a flight-controller parameter the device received, by value.
    std::vector<int> writesOf(const char* name) const {
        std::vector<int> values;
        const auto hash = ZYRDataManager::hashByName(name);
        for (const auto& r : device->requests()) {
            // The body starts with a four-byte parameter hash, so five bytes are the least that
            // carry a value. A name without a hash matches nothing and gives an empty list.
            if (r.ext.cmdSet != 3 || r.ext.cmdID != 249 || r.body.size() < 5 || !hash) continue;
            std::uint32_t h = 0;
            std::memcpy(&h, r.body.bytes(), 4);
            // Records only the first byte of the value: a 16-bit write of 300 appears as 44.
            if (h == *hash) values.push_back(r.body[4]);
        }
        return values;
    }
    // Types an entry into a field as the pilot does and confirms it with return.
    void enterText(ui::View& field, const std::string& entry) {
        tap(field);
        // Six presses clear an entry of up to six characters, so the field should hold no more
        // than that beforehand.
        for (int i = 0; i < 6; ++i) backspace();
        type(entry);
        pressReturn();
        step(0);
    }
    static std::vector<std::string> events(const analytics::RecordingSink& sink) {
        std::vector<std::string> names;
        for (const auto& e : sink.events()) names.push_back(e.name);
        return names;
    }
    static std::shared_ptr<ui::AlertView> alert() { return ui::AlertView::visibleAlert(); }
    static std::string text(const char* key) { return ui::localizedString(key); }
    void click(int index) {
        // Holds the alert for the length of the call, since the click may take it off the screen.
        auto a = alert();
        ASSERT_TRUE(a);
        a->clickButtonAtIndex(index);
        step(0);
    }

    std::shared_ptr<emulator::EmulatorProtocolDevice> device;
    std::shared_ptr<emulator::EmulatorParameterTable> table;
};

}  // namespace mcpages
