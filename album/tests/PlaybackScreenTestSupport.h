#pragma once
// The playback screens' test fixture: a window on the manual clock with the
// world around the screen faked (the command link, the remote controller's
// link, live-video snapshots, the camera-mode writes and the download
// routing), and helpers that build the camera's playback push.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "album/ZYRPlayBackController.h"
#include "album/ZYRPlaybackEnvironment.h"
#include "media/ZYRPlaybackLogic.h"
#include "protocol/commands/ZYRCameraRecords.h"
#include "ui/Image.h"
#include "ui/testing/ScreenTest.h"

namespace playback_testing {

class PlaybackScreenTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        auto& env = ZYRPlaybackEnvironment::shared();
        env.commandLinkConnected = [this] { return linkConnected; };
        env.remoteConnected = [this] { return remoteConnected; };
        env.snapshot = [this](bool thumbnail, ZYRPlaybackEnvironment::SnapshotAnswer answer) {
            snapshotRequests.push_back(thumbnail);
            pendingSnapshots.push_back(std::move(answer));
        };
        env.writeCameraMode = [this](std::uint8_t mode) { cameraModeWrites.push_back(mode); };
        env.cameraMode = [] { return 2; };
        env.setIsDownload = [this](bool on) { downloadRoutings.push_back(on); };
    }
    void TearDown() override {
        pendingSnapshots.clear();
        ZYRPlaybackEnvironment::reset();
        ScreenTest::TearDown();
    }

    // Answers every pending snapshot, from a thread of its own as the drawing thread does, then
    // lets the main queue deliver.
    void answerSnapshots(ui::ImagePtr image) {
        auto answers = std::move(pendingSnapshots);
        pendingSnapshots.clear();
        std::thread drawing([&] {
            for (auto& a : answers) a(image);
        });
        drawing.join();
        step(0.01);
    }
    static ui::ImagePtr picture() { return ui::Image::solid(ui::Color(0.2, 0.4, 0.6, 1), {64, 36}); }

    static PlaybackParamInfo push(unsigned mode, unsigned count = 10, unsigned index = 1, unsigned fileType = 0) {
        PlaybackParamInfo p{};
        p.modeType = static_cast<std::uint8_t>(mode);
        p.fileType = static_cast<std::uint16_t>(fileType);
        p.totalFileNum = static_cast<std::uint16_t>(count);
        p.currentFileIndex = static_cast<std::uint16_t>(index);
        p.filesOnPage = 8;
        p.zoomRatio = 100;
        return p;
    }

    std::shared_ptr<ZYRPlayBackController> showPlayback() {
        auto vc = std::make_shared<ZYRPlayBackController>();
        show(vc);
        return vc;
    }

    bool linkConnected = false;
    bool remoteConnected = true;
    std::vector<bool> snapshotRequests;
    std::vector<ZYRPlaybackEnvironment::SnapshotAnswer> pendingSnapshots;
    std::vector<std::uint8_t> cameraModeWrites;
    std::vector<bool> downloadRoutings;
};

// The camera command words the logic sends (through the control channel's camera field).
class RecordingCameraControl : public ZYRPlaybackCameraControl {
public:
    struct Word {
        std::uint32_t word;
        std::optional<std::uint16_t> data;
        bool operator==(const Word&) const = default;
    };
    void setupCameraControl(std::uint32_t word) override { words.push_back({word, std::nullopt}); }
    void setupCameraControl(std::uint32_t word, std::uint16_t data) override { words.push_back({word, data}); }
    std::vector<Word> words;
};

}  // namespace playback_testing
