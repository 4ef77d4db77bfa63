#pragma once
// The camera's download over the real loopback link, in one process: the
// application's service manager with its pack manager on one side, the
// emulated device with its parameter table, control record and playback on
// the other, and what the application hears of a file sent: each request's
// announcement (answered at once) and the pieces in order.

#include <memory>
#include <vector>

#include "fnd/Data.h"
#include "fnd/Observation.h"
#include "protocol/ZYRPackCommandSink.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRCameraCommands.h"
#include "protocol/commands/ZYRCameraPlaybackCommands.h"
#include "protocol/commands/ZYRCommonCommands.h"
#include "tools/emulator/params/EmulatorParameterTable.h"
#include "tools/emulator/protocol/EmulatorCamera.h"
#include "tools/emulator/protocol/EmulatorCard.h"
#include "tools/emulator/protocol/EmulatorControlRecord.h"
#include "tools/emulator/protocol/EmulatorPlayback.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "tools/emulator/tests/LinkFixture.h"

namespace emulator_download_link {

class DownloadLinkFixture : public LinkFixture {
protected:
    void TearDown() override {
        observations.clear();
        if (emu) emu->stop();
        emu.reset();
        beforeTeardown();
        if (table) table->setPushSink(nullptr);
        playback.reset();
        control.reset();
        device.reset();
        packs.reset();
        sinkToPacks.reset();
        LinkFixture::TearDown();
    }
    // What a test adds to the link goes here, before the device does.
    virtual void beforeTeardown() {}
    // Before the emulator starts: a test's own commands on the device.
    virtual void beforeStart() {}

    // The application and the emulator with the card, up and greeted on the video link.
    bool startLink(const std::shared_ptr<emulator::EmulatorCard>& card) {
        startApp();
        packs = ZYRPackManager::sharedInstance();
        sinkToPacks = std::make_shared<ZYRPackCommandSink>(packs);  // held weakly by the manager
        manager->setCommandsDelegate(sinkToPacks);
        device = std::make_shared<emulator::EmulatorProtocolDevice>();
        table = emulator::EmulatorParameterTable::create();
        emulator::installParameterTable(*device, table);
        control = emulator::EmulatorControlRecord::install(*device, table);
        emu = std::make_unique<emulator::Emulator>(emulatorOptions(true, false), device);
        playback = emulator::EmulatorPlayback::install(*device, control->camera(), card, *emu);
        beforeStart();
        return emu->start() && until([&] { return connected() && emu->isChannelGreeted(emulator::Channel::Video); });
    }

    // Each announcement heard (answered at once) and the pieces in order.
    void listenForFiles() {
        observations.push_back(packs->listenPackClass<ZYRCommonRequestFileReceivePack>(
            [this](const std::shared_ptr<ZYRCommonRequestFileReceivePack>& p) {
                heard.push_back(p);
                packs->sendPack(ZYRCommonRequestFileReceivePack::ackPackWithReceiverType(1, 0, p->seqNum()));
            }));
        observations.push_back(
            packs->listenPackClass<ZYRCommonFileDataPack>([this](const std::shared_ptr<ZYRCommonFileDataPack>& p) {
                if (p->pieceSeqNum() != expectedPiece) return;
                received.append(p->fileData().view());
                ++expectedPiece;
            }));
    }

    // The camera into download mode and the first file asked for.
    bool startDownload() {
        playback->perform("download-mode-delay 0");
        control->camera().setWorkMode(emulator::EmulatorCamera::kWorkModePlayback);
        packs->sendPack(ZYRCameraSetModePack::packWithType(6));
        if (!until([&] { return control->camera().workMode() == emulator::EmulatorCamera::kWorkModeDownload; }))
            return false;
        manager->setIsDownload(true);
        packs->sendPack(ZYRCameraVirtualButtonPack::packWithType(18));
        return true;
    }

    std::shared_ptr<ZYRPackManager> packs;
    std::shared_ptr<ZYRPackCommandSink> sinkToPacks;
    std::shared_ptr<emulator::EmulatorProtocolDevice> device;
    std::shared_ptr<emulator::EmulatorParameterTable> table;
    std::shared_ptr<emulator::EmulatorControlRecord> control;
    std::shared_ptr<emulator::EmulatorPlayback> playback;
    std::vector<fnd::Observation> observations;
    std::vector<std::shared_ptr<ZYRCommonRequestFileReceivePack>> heard;
    fnd::Data received;
    std::uint32_t expectedPiece = 0;
};

}  // namespace emulator_download_link
