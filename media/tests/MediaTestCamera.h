#pragma once
// A small camera on the far side of the shared pack manager, for the media
// download's tests: it takes every frame the application writes (and reads
// its header and body), and sends the camera's packets as framed bytes: the
// status push on the command link, the file announcements and data pieces
// on the video channel, which reach the packet engine only while the
// service manager's download routing is on (otherwise they are live video
// and go nowhere here). Frames are encoded with the protocol's frame codec.
//
// The fixture (MediaDownloadTest) gives each test its own container, the
// manual clock, this camera, a recording video sink and a recording
// delegate. It stays for what the emulator's camera cannot be made to
// send (refused paths, announcements at chosen moments, a busy library);
// MediaEmulatorFixture.h runs the download against the emulator's camera.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "ZYRMidware/ZYRComm/ZYRVideoSink.h"
#include "crypto/Md5.h"
#include "fnd/Container.h"
#include "fnd/Data.h"
#include "fnd/Files.h"
#include "fnd/testing/Testing.h"
#include "media/ZYRPlayBackDownloadFileSession.h"
#include "media/ZYRPlayBackDownloader.h"
#include "photos/PhotoLibrary.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/ZYRPackWriter.h"
#include "protocol/frame/PackFrame.h"
#include "protocol/params/tests/ParamTestSupport.h"

namespace mediatest {

struct AppFrame {
    PackExtHeader ext;
    fnd::Data body;
};

inline std::uint32_t u32At(const fnd::Data& d, std::size_t at) {
    if (d.size() < at + 4) return 0;
    return std::uint32_t(d[at]) | (std::uint32_t(d[at + 1]) << 8) | (std::uint32_t(d[at + 2]) << 16) |
           (std::uint32_t(d[at + 3]) << 24);
}

class TestCamera final : public ZYRPackWriter {
public:
    static constexpr std::uint8_t kCamera = 1;
    static constexpr std::uint8_t kApp = 2;

    bool writePackData(const fnd::Data& frame) override {
        if (frame.size() < 13) return true;
        AppFrame f;
        std::memcpy(&f.ext, frame.bytes() + 4, sizeof f.ext);
        f.body = frame.subdata(11, frame.size() - 13);
        std::lock_guard lock(mutex_);
        frames_.push_back(std::move(f));
        return true;
    }

    std::vector<AppFrame> frames() const {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    // What the application sent of one command, in order (resends included).
    std::vector<AppFrame> sent(std::uint8_t cmdSet, std::uint8_t cmdID) const {
        std::vector<AppFrame> out;
        for (auto& f : frames()) {
            if (f.ext.cmdSet == cmdSet && f.ext.cmdID == cmdID) out.push_back(f);
        }
        return out;
    }
    // Requests only (one per sequence number: the engine's resends of one
    // request count once).
    std::vector<AppFrame> requests(std::uint8_t cmdSet, std::uint8_t cmdID) const {
        std::vector<AppFrame> out;
        for (auto& f : sent(cmdSet, cmdID)) {
            if (f.ext.isResponse()) continue;
            bool seen = false;
            for (auto& o : out) seen = seen || o.ext.seqNum() == f.ext.seqNum();
            if (!seen) out.push_back(f);
        }
        return out;
    }
    // The "Camera_Mode" writes (Camera set, command 16), their one byte each.
    std::vector<int> cameraModeWrites() const {
        std::vector<int> out;
        for (auto& f : requests(2, 16)) out.push_back(f.body.size() ? f.body[0] : -1);
        return out;
    }
    // The application's answer to the announcement of this sequence number, or -1.
    int answerTo(std::uint16_t seqNum) const {
        for (auto& f : sent(0, 35)) {
            // A reply's result byte, then the one-byte answer.
            if (f.ext.isResponse() && f.ext.seqNum() == seqNum) return f.body.size() ? f.body[f.body.size() - 1] : -2;
        }
        return -1;
    }
    std::vector<std::uint32_t> resendRequests() const {
        std::vector<std::uint32_t> out;
        for (auto& f : sent(0, 37)) out.push_back(u32At(f.body, 0));
        return out;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        frames_.clear();
    }

    // The status push on the command link (34 bytes, work mode at byte 4).
    void pushStatus(std::uint8_t workMode) {
        fnd::Data body(std::size_t{34});
        body[4] = workMode;
        ZYRPackManager::sharedInstance()->receiveCommandData(frame(2, 128, body, false, nextSeq()));
        fnd::testing::pumpMain();
    }
    // An announcement on the video channel; returns its sequence number.
    std::uint16_t announce(const std::string& path, std::uint64_t length, const std::array<std::uint8_t, 16>& md5 = {}) {
        fnd::Data body;
        for (int i = 0; i < 8; ++i) body.append(static_cast<std::uint8_t>(length >> (8 * i)));
        body.append(md5.data(), md5.size());
        body.append(std::uint8_t{0});
        body.append(path.data(), path.size());
        body.append(std::uint8_t{0});
        const std::uint16_t seq = nextSeq();
        videoChannel(frame(0, 35, body, true, seq));
        return seq;
    }
    // One data piece (command 36) on the video channel.
    void piece(std::uint32_t seq, const fnd::Data& bytes) {
        fnd::Data body;
        for (int i = 0; i < 4; ++i) body.append(static_cast<std::uint8_t>(seq >> (8 * i)));
        body.append(bytes.view());
        videoChannel(frame(0, 36, body, false, nextSeq()));
    }
    // The whole file in pieces of `pieceSize`, from piece `from`.
    void pieces(const fnd::Data& file, std::size_t pieceSize, std::uint32_t from = 0) {
        std::uint32_t seq = 0;
        for (std::size_t at = 0; at < file.size(); at += pieceSize, ++seq) {
            if (seq < from) continue;
            piece(seq, file.subdata(at, std::min(pieceSize, file.size() - at)));
        }
    }
    int droppedVideoFrames() const { return dropped_; }

private:
    static fnd::Data frame(std::uint8_t cmdSet, std::uint8_t cmdID, const fnd::Data& body, bool needsReply,
                           std::uint16_t seq) {
        PackExtHeader ext;
        ext.sender = PackDevice::make(kCamera, 0);
        ext.receiver = PackDevice::make(kApp, 0);
        ext.setSeqNum(seq);
        ext.cmdSet = cmdSet;
        ext.cmdID = cmdID;
        ext.setIsNeedRes(needsReply ? 1 : 0);
        return paramtest::encodeFrame(ext, std::nullopt, body);
    }
    void videoChannel(const fnd::Data& bytes) {
        auto service = ZYRServiceManager::existingInstance();
        if (!service || !service->isDownload()) {
            ++dropped_;
            return;
        }
        ZYRPackManager::sharedInstance()->receiveDownloadData(bytes);
        fnd::testing::pumpMain();
    }
    std::uint16_t nextSeq() { return ++seq_; }

    mutable std::mutex mutex_;
    std::vector<AppFrame> frames_;
    std::uint16_t seq_ = 1000;
    int dropped_ = 0;
};

class RecordingVideoSink final : public ZYRVideoSink {
public:
    void push(const std::uint8_t*, int) override {}
    void clearVideoData() override { ++cleared; }
    void pause() override { ++paused; }
    void safeResume() override { ++resumed; }
    std::atomic<int> cleared{0}, paused{0}, resumed{0};
};

class RecordingDownloaderDelegate final : public ZYRPlayBackDownloaderDelegate {
public:
    void downloaderChangeState(ZYRPlayBackDownloader& downloader) override { states.push_back(downloader.state()); }
    std::vector<std::uint32_t> states;
};

inline std::array<std::uint8_t, 16> md5Of(const fnd::Data& bytes) { return crypto::md5(bytes.view()); }

// Bytes of a made-up file: the same for the same seed.
inline fnd::Data fileBytes(std::size_t length, unsigned seed = 1) {
    fnd::Data d(length);
    std::uint32_t x = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < length; ++i) {
        x = x * 1664525u + 1013904223u;
        d[i] = static_cast<std::uint8_t>(x >> 24);
    }
    return d;
}

class MediaDownloadTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        camera = std::make_shared<TestCamera>();
        ZYRPackManager::sharedInstance()->setPackWriter(camera);
        ZYRServiceManager::sharedInstance()->setVideoSink(sink);
        fnd::testing::pumpMain();
        camera->clear();
    }
    void TearDown() override {
        if (downloader) downloader->endDownloadSession();
        downloader.reset();
        fnd::testing::pumpMain();
        AppTest::TearDown();
    }

    // A session asking for `need` files, confirmed by the camera's download mode.
    void startConfirmed(int need) {
        start(need);
        camera->pushStatus(6);
    }
    void start(int need) {
        downloader = ZYRPlayBackDownloader::create();
        downloader->setDelegate(delegate);
        downloader->setNeedDownloadCount(need);
        downloader->startDownloadSession();
        fnd::testing::pumpMain();
    }
    // Pumps the main queue until `done` (the data thread and the library's
    // queue run on their own; the manual clock stands still meanwhile).
    static bool waitFor(const std::function<bool()>& done) {
        return fnd::testing::pumpMainUntil(done, fnd::testing::scaledBound(10.0));
    }
    // Until the current file is saved and the downloader has heard so: the
    // save reports from the library's queue, by way of the main queue.
    bool waitSaved() {
        if (!waitFor([&] { return fileState() == DownloadFileSessionStateSaved; })) return false;
        photos::Library::shared()->queue()->sync([] {});
        fnd::testing::pumpMain();
        return true;
    }
    std::uint32_t fileState() const {
        auto s = downloader ? downloader->currentDownloadFileSession() : nullptr;
        return s ? s->state() : 0;
    }
    static std::string tmpFile(const std::string& name) { return fnd::files::join(fnd::container::tmpPath(), name); }
    static std::string videoFile(const std::string& name) {
        return fnd::files::join(fnd::files::join(fnd::container::documentsPath(), "video"), name);
    }

    std::shared_ptr<TestCamera> camera;
    std::shared_ptr<RecordingVideoSink> sink = std::make_shared<RecordingVideoSink>();
    std::shared_ptr<RecordingDownloaderDelegate> delegate = std::make_shared<RecordingDownloaderDelegate>();
    std::shared_ptr<ZYRPlayBackDownloader> downloader;
};

}  // namespace mediatest
