#pragma once
// The emulated camera with its playback and download installed on a card of
// small files of known bytes, the camera's video-link frames kept as they are
// sent, the application's packets (built with its own packet classes) fed to
// the device, and the typed commands, on the manual clock.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fnd/Files.h"
#include "fnd/PropertyList.h"
#include "fnd/testing/Testing.h"
#include "tools/emulator/tests/ControlRecordFrame.h"
#include "tools/emulator/tests/EmulatorStateField.h"
#include "protocol/commands/ZYRCameraCommands.h"
#include "protocol/commands/ZYRCameraPlaybackCommands.h"
#include "protocol/commands/ZYRCameraRecords.h"
#include "protocol/commands/ZYRCommonCommands.h"
#include "protocol/commands/ZYRControlSetRecords.h"
#include "protocol/frame/PackFrame.h"
#include "tools/emulator/params/EmulatorParameterTable.h"
#include "tools/emulator/protocol/EmulatorCamera.h"
#include "tools/emulator/protocol/EmulatorCard.h"
#include "tools/emulator/protocol/EmulatorControlRecord.h"
#include "tools/emulator/protocol/EmulatorPlayback.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "tools/emulator/protocol/EmulatorTelemetryCommands.h"
#include "tools/emulator/src/Emulator.h"
#include "tools/emulator/src/EmulatorCommands.h"
#include "tools/emulator/tests/DeviceFrames.h"
#include "tools/emulator/video/EmulatorVideoSource.h"

namespace emulator::playback_testing {

struct CardSpec {
    std::string name;
    std::size_t length;
};

// Bytes that differ from file to file and from place to place.
inline fnd::Data knownBytes(std::size_t length, unsigned seed) {
    fnd::Data d(length);
    for (std::size_t i = 0; i < length; ++i) d.mutableBytes()[i] = static_cast<std::uint8_t>((i * 7 + seed * 31 + i / 251) & 0xFF);
    return d;
}

// One frame the camera sent on the video link.
struct LinkFrame {
    PackExtHeader ext;
    fnd::Data frame;
};

class PlaybackTest : public fnd::testing::AppTest {
public:
    // Four files: a photo of 2 500 bytes (3 pieces), a clip, a photo of
    // exactly one piece, a raw photo.
    static std::vector<CardSpec> defaultCard() {
        return {{"ZYR_0001.JPG", 2500}, {"ZYR_0002.MP4", 3456}, {"ZYR_0003.JPG", 1000}, {"ZYR_0004.DNG", 1200}};
    }
    // `count` photos of 1 500 bytes each, for the grid's pages.
    static std::vector<CardSpec> photos(std::size_t count) {
        std::vector<CardSpec> out;
        for (std::size_t i = 1; i <= count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "ZYR_%04zu.JPG", i);
            out.push_back({name, 1500});
        }
        return out;
    }

    void SetUp() override { AppTest::SetUp(); }
    // Call first in each test (or SetUp of a subclass).
    void start(const std::vector<CardSpec>& specs = defaultCard()) {
        folder = std::make_unique<fnd::testing::TempDir>();
        unsigned seed = 1;
        for (const auto& s : specs) {
            const fnd::Data bytes = knownBytes(s.length, seed++);
            ASSERT_TRUE(fnd::files::writeAtomically(fnd::files::join(folder->path(), s.name), bytes.view()));
            contents.push_back(bytes);
        }
        card = emulator::EmulatorCard::open(folder->path());
        ASSERT_TRUE(card);
        ASSERT_EQ(card->count(), specs.size());
        device = std::make_shared<emulator::EmulatorProtocolDevice>();
        table = emulator::EmulatorParameterTable::create();
        emulator::installParameterTable(*device, table);
        control = emulator::EmulatorControlRecord::install(*device, table);
        playback = emulator::EmulatorPlayback::install(*device, control->camera(), card, [this](fnd::ByteView bytes) {
            LinkFrame f;
            f.frame = fnd::Data(bytes);
            std::memcpy(&f.ext, bytes.data() + zyr::pack::kPackHeaderSize, sizeof f.ext);
            linkFrames.push_back(std::move(f));
        });
        playback->setStreamControl([this](bool paused) { streamPauses.push_back(paused); });
        device->setOutput([this](const fnd::Data& f) { frames.push_back(emulator::testing::DeviceFrame::of(f)); });
        commands = std::make_unique<emulator::EmulatorCommands>(link, video, device.get());
        commands->addExtension(control);
        commands->addExtension(std::make_shared<emulator::EmulatorTelemetryCommands>(*device, control));
        commands->addExtension(playback);
        device->startPushing();
    }
    void TearDown() override {
        if (device) device->stopPushing();
        commands.reset();
        if (table) table->setPushSink(nullptr);
        playback.reset();
        control.reset();
        device.reset();
        AppTest::TearDown();
    }

    std::string run(std::string_view line) { return commands->perform(line).line; }
    void runSeconds(double s) {
        for (double t = 0; t < s - 1e-9; t += 0.1) {
            advance(0.1);
            fnd::testing::pumpMain();
        }
    }
    void feed(const ZYRPackPtr& pack) {
        const fnd::Data* f = pack->encode();
        ASSERT_TRUE(f);
        device->commandBytesFromApp(f->view());
    }
    // A camera word as the control channel sends it: the record, then the
    // same record with the word cleared once the channel's repeats are over.
    void word(std::uint32_t w, std::uint16_t data = 0) {
        record(w, data);
        record(0, data);
    }
    void record(std::uint32_t w, std::uint16_t data) {
        device->commandBytesFromApp(emulator::testing::controlRecordFrame(w, data).view());
    }
    void enterPlayback() {
        word(kControllWordEnterPlayback);
        ASSERT_EQ(control->camera().workMode(), emulator::EmulatorCamera::kWorkModePlayback);
    }
    // "Camera_Mode" written as the parameter store writes it.
    void writeCameraMode(std::uint8_t mode) { feed(ZYRCameraSetModePack::packWithType(mode)); }
    void press(std::uint8_t button) { feed(ZYRCameraVirtualButtonPack::packWithType(button)); }
    void requestNextFile() { feed(ZYRCommonRequestFileSendPack::packWithFileType(1, 1, "")); }
    void requestResend(std::uint32_t number) { feed(ZYRCommonFileReceiveFailedPack::packetWithReceiverType(1, number)); }
    void answer(std::uint16_t seq, std::uint8_t code) {
        feed(ZYRCommonRequestFileReceivePack::ackPackWithReceiverType(1, code, seq));
    }
    // Into download mode with button 18 pressed (the delay set to 0).
    void startDownload() {
        run("download-mode-delay 0");
        writeCameraMode(emulator::EmulatorCamera::kWorkModeDownload);
        ASSERT_EQ(control->camera().workMode(), emulator::EmulatorCamera::kWorkModeDownload);
        press(18);
    }

    PlaybackParamInfo push() {
        runSeconds(0.2);
        const auto all = emulator::testing::pushedRecords<PlaybackParamInfo>(frames, 2, 130, 1);
        EXPECT_FALSE(all.empty());
        PlaybackParamInfo none;
        std::memset(static_cast<void*>(&none), 0, sizeof none);
        return all.empty() ? none : all.back();
    }
    std::uint8_t pushedWorkMode() {
        runSeconds(0.2);
        const auto all = emulator::testing::pushedRecords<ZYRCameraPushStatusInfoStruct>(frames, 2, 128, 1);
        return all.empty() ? 255 : all.back().workMode;
    }

    // The camera's announcements and pieces on the video link, decoded with
    // the application's own packet classes.
    struct Announcement {
        std::uint16_t seq;
        std::uint64_t length;
        fnd::Data md5;
        std::string path;
    };
    std::vector<Announcement> announcements() const {
        std::vector<Announcement> out;
        for (const auto& f : linkFrames) {
            if (f.ext.cmdSet != 0 || f.ext.cmdID != 35) continue;
            ZYRCommonRequestFileReceivePack p;
            EXPECT_TRUE(p.decode(f.frame.bytes(), static_cast<int>(f.frame.size())));
            out.push_back({f.ext.seqNum(), p.fileLength(), p.md5(), p.filePath()});
        }
        return out;
    }
    Announcement lastAnnouncement() const {
        const auto all = announcements();
        EXPECT_FALSE(all.empty());
        return all.empty() ? Announcement{} : all.back();
    }
    std::vector<std::pair<std::uint32_t, fnd::Data>> pieces(std::size_t from = 0) const {
        std::vector<std::pair<std::uint32_t, fnd::Data>> out;
        for (std::size_t i = from; i < linkFrames.size(); ++i) {
            const auto& f = linkFrames[i];
            if (f.ext.cmdSet != 0 || f.ext.cmdID != 36) continue;
            ZYRCommonFileDataPack p;
            EXPECT_TRUE(p.decode(f.frame.bytes(), static_cast<int>(f.frame.size())));
            EXPECT_EQ(f.ext.senderType(), 1);
            out.emplace_back(p.pieceSeqNum(), p.fileData());
        }
        return out;
    }
    std::vector<std::uint32_t> pieceNumbers(std::size_t from = 0) const {
        std::vector<std::uint32_t> out;
        for (const auto& p : pieces(from)) out.push_back(p.first);
        return out;
    }
    // The file as the application's transfer keeps it: in-order pieces only.
    fnd::Data assembled(std::size_t from = 0) const {
        fnd::Data out;
        std::uint32_t expected = 0;
        for (const auto& [number, bytes] : pieces(from))
            if (number == expected) {
                out.append(bytes.view());
                ++expected;
            }
        return out;
    }
    // A field of `state` by its dotted path, as JSON.
    std::string stateAt(const std::string& path) { return emulator::testing::stateField(run("state"), path); }

    std::unique_ptr<fnd::testing::TempDir> folder;
    std::vector<fnd::Data> contents;  // each file's bytes, in card order
    std::shared_ptr<emulator::EmulatorCard> card;
    emulator::Emulator link;  // not started: only for the commands' status
    EmulatorVideoSource video;
    std::shared_ptr<emulator::EmulatorProtocolDevice> device;
    std::shared_ptr<emulator::EmulatorParameterTable> table;
    std::shared_ptr<emulator::EmulatorControlRecord> control;
    std::shared_ptr<emulator::EmulatorPlayback> playback;
    std::unique_ptr<emulator::EmulatorCommands> commands;
    std::vector<emulator::testing::DeviceFrame> frames;
    std::vector<LinkFrame> linkFrames;
    std::vector<bool> streamPauses;
};

}  // namespace emulator::playback_testing
