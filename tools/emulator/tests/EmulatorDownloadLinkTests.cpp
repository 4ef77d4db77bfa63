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
#include "tools/emulator/tests/DownloadLinkFixture.h"
#include "tools/emulator/tests/PlaybackFixture.h"

namespace {

using EmulatorDownloadLinkTest = emulator_download_link::DownloadLinkFixture;

TEST_F(EmulatorDownloadLinkTest, TheFileComesWholeOnTheVideoLinkAndTheAnswersOnTheCommandLink) {
    fnd::testing::TempDir folder;
    const fnd::Data bytes = emulator::playback_testing::knownBytes(5500, 3);
    ASSERT_TRUE(fnd::files::writeAtomically(fnd::files::join(folder.path(), "ZYR_0001.JPG"), bytes.view()));
    auto card = emulator::EmulatorCard::open(folder.path());
    ASSERT_TRUE(card);

    ASSERT_TRUE(startLink(card));
    listenForFiles();

    ASSERT_TRUE(startDownload()) << device->requestCount(2, 16) << " " << emu->receivedCommandBytes().size();
    ASSERT_TRUE(until([&] { return received.size() >= bytes.size(); }))
        << received.size() << " announced " << playback->progress().announcements << " heard " << heard.size()
        << " answers " << playback->answers().size() << " video " << emu->sentVideoByteCount() << " pieces "
        << playback->progress().piecesSent;
    EXPECT_EQ(received, bytes);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard[0]->fileLength(), bytes.size());
    ASSERT_FALSE(playback->answers().empty());
    EXPECT_EQ(playback->answers()[0].code, 0);

    // The next: none left.
    packs->sendPack(ZYRCommonRequestFileSendPack::packWithFileType(1, 1, ""));
    ASSERT_TRUE(until([&] { return heard.size() >= 2; }));
    EXPECT_EQ(heard.back()->fileLength(), 0u);
    ASSERT_TRUE(until([&] { return playback->progress().finished; }));
}

}  // namespace
