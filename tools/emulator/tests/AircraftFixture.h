/*
 * Closes a loop inside one process: a pack sent by the manager goes through the writer into the
 * device, and each frame the device puts out is kept in `frames` and handed back to the manager.
 * Text commands reach the same device, table and camera through run(), so their effects show in
 * later frames too. Tests move time with runSeconds(), which also runs the main queue where
 * callbacks wait. TearDown takes the parts down in an order that keeps each one's users from
 * outliving it.
 */
#pragma once
// The emulated aircraft with every module's part installed (parameter table,
// control record, telemetry, settings acts), the application's pack manager
// writing straight into it and reading what it sends, and its typed
// commands, on the manual clock.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fnd/PropertyList.h"
#include "fnd/testing/Testing.h"
#include "tools/emulator/tests/EmulatorStateField.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRControlSetRecords.h"
#include "protocol/commands/ZYRMCRecords.h"
#include "protocol/frame/PackFrame.h"
#include "tools/emulator/params/EmulatorParameterTable.h"
#include "tools/emulator/protocol/EmulatorControlRecord.h"
#include "tools/emulator/protocol/EmulatorFlight.h"
#include "tools/emulator/protocol/EmulatorMaintenance.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "tools/emulator/protocol/EmulatorTelemetryCommands.h"
#include "tools/emulator/protocol/EmulatorVersions.h"
#include "tools/emulator/src/Emulator.h"
#include "tools/emulator/src/EmulatorCommands.h"
#include "tools/emulator/src/EmulatorControl.h"
#include "tools/emulator/tests/DeviceFrames.h"
#include "tools/emulator/video/EmulatorVideoSource.h"

namespace emulator::testing {

class AircraftTest : public fnd::testing::AppTest {
public:  // the cases' checks read the records
    void SetUp() override {
        AppTest::SetUp();
        device = std::make_shared<emulator::EmulatorProtocolDevice>();
        // The order follows the arguments: the control record needs the table, and the maintenance
        // part needs both.
        table = emulator::EmulatorParameterTable::create();
        emulator::installParameterTable(*device, table);
        camera = emulator::EmulatorControlRecord::install(*device, table);
        maintenance = emulator::EmulatorMaintenance::install(*device, table, camera);
        manager = std::make_shared<ZYRPackManager>();
        writer = std::make_shared<emulator::testing::DeviceWriter>(*device);
        manager->setPackWriter(writer);
        // The frame is kept before the manager sees it, so `frames` already holds it when a
        // handler runs.
        device->setOutput([this](const fnd::Data& f) {
            frames.push_back(emulator::testing::DeviceFrame::of(f));
            manager->receiveCommandData(f);
        });
        commands = std::make_unique<emulator::EmulatorCommands>(link, video, device.get());
        commands->addExtension(
            std::make_shared<emulator::EmulatorControl>(*device, std::make_shared<emulator::EmulatorVersions>(), table));
        commands->addExtension(std::make_shared<emulator::EmulatorFlightCommands>(device->flight()));
        commands->addExtension(camera);
        commands->addExtension(std::make_shared<emulator::EmulatorTelemetryCommands>(*device, camera));
        commands->addExtension(maintenance);
        // Pushing starts last, with the output and the commands in place, so the first push is
        // recorded too.
        device->startPushing();
    }
    void TearDown() override {
        // Pushes stop while the manager is still there to receive them. The commands go before the
        // device, because they hold a raw pointer to it.
        device->stopPushing();
        commands.reset();
        // The table is not reset here and lives as long as the fixture, so its sink is cleared
        // before the device goes.
        table->setPushSink(nullptr);
        manager.reset();
        maintenance.reset();
        camera.reset();
        device.reset();
        AppTest::TearDown();
    }
    std::string run(std::string_view line) { return commands->perform(line).line; }
    // Steps of 0.1 s, with the main queue run after each. Ten additions of 0.1 come to just under
    // 1, and the 1e-9 keeps that from adding an eleventh step. A part step counts as a whole one:
    // 0.25 takes three.
    void runSeconds(double s) {
        for (double t = 0; t < s - 1e-9; t += 0.1) {
            advance(0.1);
            fnd::testing::pumpMain();
        }
    }
    template <class T>
    std::vector<T> pushes(int cmdSet, int cmdID, int sender = -1) const {
        return emulator::testing::pushedRecords<T>(frames, cmdSet, cmdID, sender);
    }
    // Without a matching push the test is marked failed but goes on, with a zeroed record to read.
    template <class T>
    T last(int cmdSet, int cmdID, int sender = -1) const {
        const auto all = pushes<T>(cmdSet, cmdID, sender);
        EXPECT_FALSE(all.empty()) << cmdSet << "," << cmdID;
        T none;
        std::memset(static_cast<void*>(&none), 0, sizeof none);
        return all.empty() ? none : all.back();
    }
    ZYROsdStruct osd() const { return last<ZYROsdStruct>(3, 67); }
    OsdHomeData home() const { return last<OsdHomeData>(3, 68); }
    PushedBatteryData energy() const { return last<PushedBatteryData>(3, 81); }
    // The counts of the energy pushes since `from`, each once as it changes.
    std::vector<int> countsSince(std::size_t from) const {
        // `from` is an index into `frames`, not a time. Only neighbours are merged: counts 3, 3,
        // 2, 2, 3 give 3, 2, 3.
        std::vector<int> out;
        for (std::size_t i = from; i < frames.size(); ++i) {
            const auto& f = frames[i];
            if (f.reply || f.cmdSet != 3 || f.cmdID != 81 || f.body.size() < sizeof(PushedBatteryData)) continue;
            PushedBatteryData e;
            std::memcpy(static_cast<void*>(&e), f.body.bytes(), sizeof e);
            if (out.empty() || out.back() != e.cancelCount) out.push_back(e.cancelCount);
        }
        return out;
    }
    // Sends through the application's pack manager; the reply's state.
    unsigned send(const ZYRPackPtr& pack, ZYRPackPtr* reply = nullptr) {
        // The callback may come after this function has returned, for instance with a delayed
        // reply, so it writes to shared objects and not to locals. The state is still 0 if nothing
        // came within the 0.1 s waited.
        auto state = std::make_shared<unsigned>(0);
        auto got = std::make_shared<ZYRPackPtr>();
        manager->sendPack(pack, [state, got](const ZYRPackPtr& r, unsigned s) {
            *state = s;
            *got = r;
        });
        fnd::testing::pumpMain();
        runSeconds(0.1);
        if (reply) *reply = *got;
        return *state;
    }
    // A control record to the ground radio, as the application's channel sends it (checksum set here).
    void sendControlRecord(ControllStatusData r, std::uint16_t seq = 0) {
        r.updateChecksum();
        PackExtHeader ext;
        ext.sender = PackDevice::make(2, 0);
        ext.receiver = PackDevice::make(emulator::EmulatorControlRecord::kGroundRadio, 0);
        ext.setIsNeedRes(2);
        ext.setSeqNum(seq);
        ext.cmdSet = 1;
        ext.cmdID = 1;
        device->commandBytesFromApp(emulator::EmulatorProtocolDevice::encodeFrame(
                                        ext, nullptr, fnd::ByteView(reinterpret_cast<const std::uint8_t*>(&r), sizeof r))
                                        .view());
    }
    // A field of `state` by its dotted path, as JSON.
    std::string stateAt(const std::string& path) { return emulator::testing::stateField(run("state"), path); }
    void flyAt(double metres) {
        run(("takeoff " + std::to_string(metres)).c_str());
        // The wait allows a second for each metre and half a second more. A failed ASSERT leaves
        // only this helper, so the calling test still goes on.
        runSeconds(metres + 0.5);
        ASSERT_NEAR(device->model().height, metres, 1e-6);
    }

    emulator::Emulator link;  // not started: only for the commands' status
    EmulatorVideoSource video;
    std::shared_ptr<emulator::EmulatorProtocolDevice> device;
    std::shared_ptr<emulator::EmulatorParameterTable> table;
    std::shared_ptr<emulator::EmulatorControlRecord> camera;
    std::shared_ptr<emulator::EmulatorMaintenance> maintenance;
    std::shared_ptr<ZYRPackManager> manager;
    std::shared_ptr<emulator::testing::DeviceWriter> writer;
    std::unique_ptr<emulator::EmulatorCommands> commands;
    std::vector<emulator::testing::DeviceFrame> frames;
};

}  // namespace emulator::testing
