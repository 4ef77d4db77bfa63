#pragma once
// The emulator's camera in process, for the media download's tests: the
// emulated device with its parameter table, control record, camera and
// playback on a card of small files of known bytes, wired to the shared pack
// manager (the application's frames go into the device, the device's frames
// back in as command bytes) and its video link into the pack manager's
// download input while the service manager's download routing is on
// (otherwise the bytes are live video and go nowhere here). Everything runs
// on the manual clock; a step waits in real time only for the transfer's
// data thread to take what the camera sent in it.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "dispatch/Dispatch.h"
#include "fnd/Clock.h"
#include "fnd/Files.h"
#include "fnd/PropertyList.h"
#include "fnd/Value.h"
#include "fnd/testing/Testing.h"
#include "media/ZYRPlayBackDownloadFileSession.h"
#include "media/ZYRPlayBackDownloader.h"
#include "media/tests/MediaTestCamera.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/ZYRPackWriter.h"
#include "protocol/commands/ZYRControlSetRecords.h"
#include "tools/emulator/tests/ControlRecordFrame.h"
#include "tools/emulator/params/EmulatorParameterTable.h"
#include "tools/emulator/protocol/EmulatorCamera.h"
#include "tools/emulator/protocol/EmulatorCard.h"
#include "tools/emulator/protocol/EmulatorControlRecord.h"
#include "tools/emulator/protocol/EmulatorPlayback.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "tools/emulator/src/Emulator.h"
#include "tools/emulator/src/EmulatorCommands.h"
#include "tools/emulator/video/EmulatorVideoSource.h"

namespace mediaemu {

struct CardEntry {
    std::string name;
    std::size_t length;
};

// The application's frames into the emulated device, on the main queue
// after the write (as a link delivers them a little later, in order): the
// camera's answer to button 18 then finds the download routing on.
class IntoEmulatedDevice final : public ZYRPackWriter {
public:
    explicit IntoEmulatedDevice(std::weak_ptr<emulator::EmulatorProtocolDevice> device) : device_(std::move(device)) {}
    bool writePackData(const fnd::Data& frame) override {
        dispatch::asyncMain([device = device_, frame] {
            if (auto d = device.lock()) d->commandBytesFromApp(frame.view());
        });
        return true;
    }

private:
    std::weak_ptr<emulator::EmulatorProtocolDevice> device_;
};

class MediaEmulatorTest : public fnd::testing::AppTest {
protected:
    static constexpr double kStep = 0.01;  // the camera's send tick

    void SetUp() override {
        AppTest::SetUp();
        sink = std::make_shared<mediatest::RecordingVideoSink>();
        delegate = std::make_shared<mediatest::RecordingDownloaderDelegate>();
        streamPauses.clear();
        liveVideoBytes = 0;
        ZYRServiceManager::sharedInstance()->setVideoSink(sink);
        fnd::testing::pumpMain();
    }
    void TearDown() override {
        if (downloader) downloader->endDownloadSession();
        downloader.reset();
        fnd::testing::pumpMain();
        if (auto packs = ZYRPackManager::existingInstance()) packs->setPackWriter(nullptr);
        if (device) {
            device->stopPushing();
            device->setOutput(nullptr);
        }
        commands.reset();
        if (table) table->setPushSink(nullptr);
        playback.reset();
        control.reset();
        device.reset();
        card.reset();
        folder.reset();
        AppTest::TearDown();
    }

    // The card (files of known bytes in a folder of their own) and the
    // camera in playback mode. Call first in each test.
    void startCamera(const std::vector<CardEntry>& entries) {
        folder = std::make_unique<fnd::testing::TempDir>();
        unsigned seed = 11;
        for (const auto& e : entries) {
            const fnd::Data bytes = mediatest::fileBytes(e.length, seed++);
            ASSERT_TRUE(fnd::files::writeAtomically(fnd::files::join(folder->path(), e.name), bytes.view()));
        }
        card = emulator::EmulatorCard::open(folder->path());
        ASSERT_TRUE(card);
        ASSERT_EQ(card->count(), entries.size());
        device = std::make_shared<emulator::EmulatorProtocolDevice>();
        table = emulator::EmulatorParameterTable::create();
        emulator::installParameterTable(*device, table);
        control = emulator::EmulatorControlRecord::install(*device, table);
        playback = emulator::EmulatorPlayback::install(*device, control->camera(), card, [this](fnd::ByteView bytes) {
            videoLink(bytes);
        });
        playback->setStreamControl([this](bool paused) { streamPauses.push_back(paused); });
        device->setOutput([](const fnd::Data& f) { ZYRPackManager::sharedInstance()->receiveCommandData(f); });
        ZYRPackManager::sharedInstance()->setPackWriter(std::make_shared<IntoEmulatedDevice>(device));
        commands = std::make_unique<emulator::EmulatorCommands>(link, video, device.get());
        commands->addExtension(control);
        commands->addExtension(playback);
        device->startPushing();
        control->setWorkMode(emulator::EmulatorCamera::kWorkModePlayback);
        fnd::testing::pumpMain();
    }

    // A typed command of the emulator's console; its answer line.
    std::string run(std::string_view line) { return commands->perform(line).line; }
    // The emulator's `state` line, parsed.
    fnd::Value state() {
        auto parsed = fnd::json::parse(run("state"));
        EXPECT_TRUE(parsed);
        return parsed ? *parsed : fnd::Value();
    }
    fnd::Value playbackState() { return fnd::Value(state()["playback"]); }

    // A camera word as the control channel sends it (the word, then the
    // record with the word cleared).
    void word(std::uint32_t w, std::uint16_t data = 0) {
        record(w, data);
        record(0, data);
        fnd::testing::pumpMain();
    }

    void startDownloader(int need) {
        downloader = ZYRPlayBackDownloader::create();
        downloader->setDelegate(delegate);
        downloader->setNeedDownloadCount(need);
        downloader->startDownloadSession();
        fnd::testing::pumpMain();
    }

    // Moves the manual clock on by `seconds` in the camera's ticks; after each
    // tick in which the camera sent pieces, waits for the data thread to take them.
    void runFor(double seconds) {
        const fnd::Micros end = fnd::Clock::monotonicNow() + fnd::secondsToMicros(seconds);
        while (fnd::Clock::monotonicNow() < end) {
            const fnd::Micros left = end - fnd::Clock::monotonicNow();
            step(std::min(kStep, fnd::microsToSeconds(left)));
        }
    }
    // Steps until `done`, at most `seconds` of the manual clock.
    bool runUntil(const std::function<bool()>& done, double seconds = 30) {
        const fnd::Micros end = fnd::Clock::monotonicNow() + fnd::secondsToMicros(seconds);
        while (!done()) {
            if (fnd::Clock::monotonicNow() >= end) return false;
            step(kStep);
        }
        return true;
    }
    void step(double seconds) {
        const auto before = playback->progress().piecesSent;
        advance(seconds);
        fnd::testing::pumpMain();
        const auto after = playback->progress();
        if (after.piecesSent != before) settle(after);
        // The photo library saves on its own queue, in real time.
        if (fileState() == DownloadFileSessionStateDownloaded)
            fnd::testing::pumpMainUntil([&] { return fileState() != DownloadFileSessionStateDownloaded; },
                                        fnd::testing::scaledBound(5.0));
        fnd::testing::pumpMain();
    }

    std::shared_ptr<ZYRPlayBackDownloadFileSession> session() const {
        return downloader ? downloader->currentDownloadFileSession() : nullptr;
    }
    std::uint32_t fileState() const {
        auto s = session();
        return s ? s->state() : 0;
    }
    bool delegateSaw(std::uint32_t s) const {
        return std::find(delegate->states.begin(), delegate->states.end(), s) != delegate->states.end();
    }
    // The "Camera_Mode" writes the device heard (Camera set, command 16),
    // one a request (the pack manager's resends of one request count once).
    std::vector<int> cameraModeWrites() const {
        std::vector<int> out;
        std::vector<std::uint16_t> seen;
        for (const auto& r : device->requests()) {
            if (r.ext.cmdSet != 2 || r.ext.cmdID != 16) continue;
            if (std::find(seen.begin(), seen.end(), r.ext.seqNum()) != seen.end()) continue;
            seen.push_back(r.ext.seqNum());
            out.push_back(r.body.empty() ? -1 : r.body[0]);
        }
        return out;
    }
    fnd::Data cardBytes(std::size_t index) const { return card->bytes(index); }
    emulator::CardFile cardFile(std::size_t index) const { return *card->file(index); }
    static std::string tmpFile(const std::string& name) { return fnd::files::join(fnd::container::tmpPath(), name); }
    static std::string videoFile(const std::string& name) {
        return fnd::files::join(fnd::files::join(fnd::container::documentsPath(), "video"), name);
    }

    std::unique_ptr<fnd::testing::TempDir> folder;
    std::shared_ptr<emulator::EmulatorCard> card;
    emulator::Emulator link;  // not started: only for the commands' state line
    EmulatorVideoSource video;
    std::shared_ptr<emulator::EmulatorProtocolDevice> device;
    std::shared_ptr<emulator::EmulatorParameterTable> table;
    std::shared_ptr<emulator::EmulatorControlRecord> control;
    std::shared_ptr<emulator::EmulatorPlayback> playback;
    std::unique_ptr<emulator::EmulatorCommands> commands;
    std::shared_ptr<mediatest::RecordingVideoSink> sink;
    std::shared_ptr<mediatest::RecordingDownloaderDelegate> delegate;
    std::shared_ptr<ZYRPlayBackDownloader> downloader;
    std::vector<bool> streamPauses;
    std::atomic<std::uint64_t> liveVideoBytes{0};  // sent while the routing was off

private:
    void videoLink(fnd::ByteView bytes) {
        auto service = ZYRServiceManager::existingInstance();
        if (!service || !service->isDownload()) {
            liveVideoBytes += bytes.size();
            return;
        }
        ZYRPackManager::sharedInstance()->receiveDownloadData(fnd::Data(bytes));
    }
    // Until the transfer has written what arrived in order, or has not moved
    // for a while (a gap it waits to be filled).
    void settle(const emulator::EmulatorPlayback::Progress& sent) {
        const std::uint64_t inOrder =
            std::min<std::uint64_t>(sent.length, std::uint64_t(sent.nextPiece) * emulator::EmulatorPlayback::kPieceBytes);
        std::uint64_t last = ~std::uint64_t{0};
        int still = 0;
        fnd::testing::pumpMainUntil(
            [&] {
                auto s = session();
                if (!s) return still++ > 20;
                const auto st = s->state();
                if (st != DownloadFileSessionStateStarted && st != DownloadFileSessionStateReceiving) return true;
                const auto written = s->downloadedFileSize();
                if (written >= inOrder) return true;
                still = written == last ? still + 1 : 0;
                last = written;
                return still > 20;
            },
            fnd::testing::scaledBound(5.0));
    }
    void record(std::uint32_t w, std::uint16_t data) {
        device->commandBytesFromApp(emulator::testing::controlRecordFrame(w, data).view());
    }
};

}  // namespace mediaemu
