// The camera's download over the real loopback link, in one process: the
// application's service manager (ports the system gives) with download
// routing on, its pack manager hearing the announcements and pieces that
// came on the video link, answering on the command link, and the file whole.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "fnd/Files.h"
#include "fnd/testing/Testing.h"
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
#include "tools/emulator/tests/PlaybackFixture.h"

namespace {

class EmulatorDownloadLinkTest : public LinkFixture {
protected:
    void TearDown() override {
        observations.clear();
        if (emu) emu->stop();
        emu.reset();
        if (table) table->setPushSink(nullptr);
        playback.reset();
        control.reset();
        device.reset();
        packs.reset();
        sinkToPacks.reset();
        LinkFixture::TearDown();
    }

    std::shared_ptr<ZYRPackManager> packs;
    std::shared_ptr<ZYRPackCommandSink> sinkToPacks;
    std::shared_ptr<emulator::EmulatorProtocolDevice> device;
    std::shared_ptr<emulator::EmulatorParameterTable> table;
    std::shared_ptr<emulator::EmulatorControlRecord> control;
    std::shared_ptr<emulator::EmulatorPlayback> playback;
    std::vector<fnd::Observation> observations;
};

TEST_F(EmulatorDownloadLinkTest, TheFileComesWholeOnTheVideoLinkAndTheAnswersOnTheCommandLink) {
    fnd::testing::TempDir folder;
    const fnd::Data bytes = emulator::playback_testing::knownBytes(5500, 3);
    ASSERT_TRUE(fnd::files::writeAtomically(fnd::files::join(folder.path(), "ZYR_0001.JPG"), bytes.view()));
    auto card = emulator::EmulatorCard::open(folder.path());
    ASSERT_TRUE(card);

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
    ASSERT_TRUE(emu->start());
    ASSERT_TRUE(until([&] { return connected() && emu->isChannelGreeted(emulator::Channel::Video); }));

    std::vector<std::uint64_t> lengths;
    fnd::Data received;
    std::uint32_t expected = 0;
    observations.push_back(packs->listenPackClass<ZYRCommonRequestFileReceivePack>(
        [&](const std::shared_ptr<ZYRCommonRequestFileReceivePack>& p) {
            lengths.push_back(p->fileLength());
            packs->sendPack(ZYRCommonRequestFileReceivePack::ackPackWithReceiverType(1, 0, p->seqNum()));
        }));
    observations.push_back(
        packs->listenPackClass<ZYRCommonFileDataPack>([&](const std::shared_ptr<ZYRCommonFileDataPack>& p) {
            if (p->pieceSeqNum() != expected) return;
            received.append(p->fileData().view());
            ++expected;
        }));

    playback->perform("download-mode-delay 0");
    control->camera().setWorkMode(emulator::EmulatorCamera::kWorkModePlayback);
    packs->sendPack(ZYRCameraSetModePack::packWithType(6));
    ASSERT_TRUE(until([&] { return control->camera().workMode() == emulator::EmulatorCamera::kWorkModeDownload; }))
        << device->requestCount(2, 16) << " " << emu->receivedCommandBytes().size();
    manager->setIsDownload(true);
    packs->sendPack(ZYRCameraVirtualButtonPack::packWithType(18));
    ASSERT_TRUE(until([&] { return received.size() >= bytes.size(); }))
        << received.size() << " announced " << playback->progress().announcements << " heard " << lengths.size()
        << " answers " << playback->answers().size() << " video " << emu->sentVideoByteCount() << " pieces "
        << playback->progress().piecesSent;
    EXPECT_EQ(received, bytes);
    ASSERT_FALSE(lengths.empty());
    EXPECT_EQ(lengths[0], bytes.size());
    ASSERT_FALSE(playback->answers().empty());
    EXPECT_EQ(playback->answers()[0].code, 0);

    // The next: none left.
    packs->sendPack(ZYRCommonRequestFileSendPack::packWithFileType(1, 1, ""));
    ASSERT_TRUE(until([&] { return lengths.size() >= 2; }));
    EXPECT_EQ(lengths.back(), 0u);
    ASSERT_TRUE(until([&] { return playback->progress().finished; }));
}

}  // namespace
