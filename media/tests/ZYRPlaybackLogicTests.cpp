// The playback logic: its command tables, the zoom and point clamps, the
// commit with its delayed steps on the manual clock, and the pushes.

#include <gtest/gtest.h>

#include <cstring>

#include "media/ZYRPlaybackLogic.h"
#include "media/tests/MediaTestCamera.h"
#include "protocol/commands/ZYRCameraRecords.h"

namespace playbacklogictest {

// Drives the playback logic from both sides: calls that make it send commands, and camera pushes
// that update its state. Commands leave either as control words, which a recording control stores,
// or as packets, which the test camera collects. Zoom and point are first set as targets, then
// sent by a commit, which ends through its completion with 0 when confirmed by pushes, 1 when time
// runs out and 2 when replaced or cancelled. The manual clock moves the commit's delayed steps, so
// the order of pushes, commits and advances decides each result.
struct Word {
    std::uint32_t word;
    int data;  // -1: the form without data
    bool operator==(const Word&) const = default;
};

// Puts both forms of the call into one list, in the order they come. The -1 can't be mistaken for
// data, which is 0 to 65535, so a word sent with data 0 stays distinct from one sent without.
class RecordingControl final : public ZYRPlaybackCameraControl {
public:
    void setupCameraControl(std::uint32_t word) override { words.push_back({word, -1}); }
    void setupCameraControl(std::uint32_t word, std::uint16_t data) override { words.push_back({word, data}); }
    std::vector<Word> words;
};

class PlaybackLogicTest : public mediatest::MediaDownloadTest {
protected:
    // The base fixture is set up first and torn down last, so its camera is there for as long as
    // the logic is in use.
    void SetUp() override {
        MediaDownloadTest::SetUp();
        ZYRPlaybackLogic::setCameraControl(control);
        logic = ZYRPlaybackLogic::sharedInstance();
    }
    void TearDown() override {
        // The control is set through a static function and would otherwise stay in place for the
        // next test.
        ZYRPlaybackLogic::setCameraControl(nullptr);
        logic.reset();
        MediaDownloadTest::TearDown();
    }
    // A push of the camera's playback state with this zoom, centre and photo size.
    static PlaybackParamInfo push(std::uint16_t zoom, std::uint32_t x, std::uint32_t y, std::uint32_t w = 4000,
                                  std::uint32_t h = 3000) {
        // Zeroed first, so fields that a test doesn't set have a known value.
        PlaybackParamInfo info{};
        info.zoomRatio = zoom;
        info.currentPositionX = x;
        info.currentPositionY = y;
        info.currentSizeWidth = w;
        info.currentSizeHeight = h;
        return info;
    }
    std::vector<int> results;
    // The callback refers to this fixture, so it must not run after the test has ended.
    ZYRPlaybackLogic::CommitCompletion recorder() {
        return [this](int r) { results.push_back(r); };
    }

    std::shared_ptr<RecordingControl> control = std::make_shared<RecordingControl>();
    std::shared_ptr<ZYRPlaybackLogic> logic;
};

TEST_F(PlaybackLogicTest, CommandTables) {
    struct Case {
        const char* what;
        std::function<void(ZYRPlaybackLogic&)> act;
        std::vector<Word> words;
    };
    // An empty word list means that the code is ignored. Data is cut to its low byte: index 0x105
    // (261) goes out as 5, seek value 0x132 (306) as 0x32 (50), and 0x107 as 7.
    const Case cases[] = {
        {"press 4", [](auto& l) { l.doVirtualPress(4); }, {{1u << 18, -1}}},
        {"press 6", [](auto& l) { l.doVirtualPress(6); }, {{1u << 24, -1}}},
        {"press 7", [](auto& l) { l.doVirtualPress(7); }, {{1u << 23, -1}}},
        {"press 8", [](auto& l) { l.doVirtualPress(8); }, {{1u << 22, -1}}},
        {"press 9", [](auto& l) { l.doVirtualPress(9); }, {{1u << 21, -1}}},
        {"press 10", [](auto& l) { l.doVirtualPress(10); }, {{1u << 17, -1}}},
        {"press 12", [](auto& l) { l.doVirtualPress(12); }, {{1u << 26, -1}}},
        {"press 13", [](auto& l) { l.doVirtualPress(13); }, {{1u << 25, -1}}},
        {"press 14", [](auto& l) { l.doVirtualPress(14); }, {{1u << 27, -1}}},
        {"press 15", [](auto& l) { l.doVirtualPress(15); }, {{1u << 20, -1}}},
        {"press 16", [](auto& l) { l.doVirtualPress(16); }, {{1u << 19, -1}}},
        {"press 5, 11, 99", [](auto& l) { l.doVirtualPress(5), l.doVirtualPress(11), l.doVirtualPress(99); }, {}},
        {"delete 0", [](auto& l) { l.doDeleteAction(0, 0); }, {{1u << 18, -1}}},
        {"delete 2", [](auto& l) { l.doDeleteAction(2, 0); }, {{1u << 18, -1}}},
        {"delete 1", [](auto& l) { l.doDeleteAction(1, 0); }, {{1u << 17, -1}}},
        {"delete 3", [](auto& l) { l.doDeleteAction(3, 0); }, {{1u << 16, -1}}},
        {"select 4", [](auto& l) { l.doDeleteAction(4, 0x105); }, {{1u << 29, 5}}},
        {"select 5", [](auto& l) { l.doDeleteAction(5, 0); }, {{1u << 29, 253}}},
        {"select 6", [](auto& l) { l.doDeleteAction(6, 0); }, {{1u << 29, 255}}},
        {"select 7", [](auto& l) { l.doDeleteAction(7, 0); }, {{1u << 29, 252}}},
        {"select 8", [](auto& l) { l.doDeleteAction(8, 0); }, {{1u << 29, 254}}},
        {"delete 9", [](auto& l) { l.doDeleteAction(9, 0); }, {}},
        {"video 0..3", [](auto& l) { l.doVideoControll(0, 0), l.doVideoControll(1, 0), l.doVideoControll(2, 0),
                                         l.doVideoControll(3, 0); },
         {{1u << 9, -1}, {1u << 8, -1}, {1u << 11, -1}, {1u << 12, -1}}},
        {"video seek", [](auto& l) { l.doVideoControll(4, 0x132); }, {{1u << 13, 0x32}}},
        {"video 5", [](auto& l) { l.doVideoControll(5, 1); }, {}},
        {"single", [](auto& l) { l.toViewSinglePhotoAtIndex(0x107); }, {{1u << 28, 7}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each row, as all rows share one control and one logic.
        control->words.clear();
        c.act(*logic);
        EXPECT_EQ(control->words, c.words);
    }
    // None of the codes in the table may also produce a packet to the camera.
    EXPECT_TRUE(camera->frames().empty());
}

TEST_F(PlaybackLogicTest, Codes17And18AreVirtualButtonPacketsAndNoControlNothingIsSent) {
    logic->doVirtualPress(17);
    logic->doVirtualPress(18);
    auto buttons = camera->requests(2, 5);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].body, fnd::Data{17});
    EXPECT_EQ(buttons[1].body, fnd::Data{18});
    // These two codes go past the camera control altogether, the reverse of the table's codes.
    EXPECT_TRUE(control->words.empty());
    ZYRPlaybackLogic::setCameraControl(nullptr);
    logic->doVirtualPress(4);  // nothing to send through, nothing breaks
    EXPECT_TRUE(control->words.empty());
}

TEST_F(PlaybackLogicTest, PinchFactors) {
    // The result is the factor times 100, cut to a whole number and held between 100 and 300: 3.5
    // gives 350 and so 300, 1.237 gives 123, 0.8 gives 80 and so 100. The earlier target doesn't
    // enter, as 1.0 after 200 gives 100. With the flag set, the 0.8 pinch leaves the target at
    // 150.
    const std::tuple<float, bool, std::uint16_t, std::uint16_t> cases[] = {
        {3.5f, false, 100, 300}, {1.237f, false, 100, 123}, {0.8f, false, 150, 100}, {0.8f, true, 150, 150},
        {1.0f, false, 200, 100},
    };
    for (const auto& [factor, single, before, after] : cases) {
        logic->setTargetScale(before);
        logic->scalePlaybackPhotoSize(factor, single);
        EXPECT_EQ(logic->targetScale(), after) << factor << (single ? " with" : " without") << " the flag";
    }
}

TEST_F(PlaybackLogicTest, ThePointStaysInsideThePhoto) {
    logic->handlePlaybackParam(push(100, 0, 0));  // the photo is 4000 × 3000
    // At 200 the visible window is about 2666 × 1500, so its centre must stay 1333 from the left
    // and right edges and 750 from the top and bottom.
    logic->setTargetScale(200);
    logic->moveViewToPoint(0, 0);
    EXPECT_EQ(logic->targetPosition(), (ZYRPlaybackPoint{1333, 750}));
    logic->moveViewToPoint(4000, 3000);
    EXPECT_EQ(logic->targetPosition(), (ZYRPlaybackPoint{2666, 2250}));
    logic->moveViewToPoint(2100, 1600);
    EXPECT_EQ(logic->targetPosition(), (ZYRPlaybackPoint{2100, 1600}));
    // At 120 the window is 3000 × 100 / 120 = 2500 high, so y can't go below 1250. No x would keep
    // the window within the width, hence the middle, 2000.
    logic->setTargetScale(120);  // the window is as wide as the photo: x pinned
    logic->moveViewToPoint(100, 100);
    EXPECT_EQ(logic->targetPosition().x, 2000u);
    EXPECT_EQ(logic->targetPosition().y, 1250u);
    logic->scalePlaybackPhotoSize(2.0f, false);  // re-clamps the target at the new zoom: x free again
    EXPECT_EQ(logic->targetPosition(), (ZYRPlaybackPoint{2000, 1250}));
    // The limits are again those of zoom 200, not 240: the pinch doesn't multiply the target of
    // 120. At 240 the smallest y would be 625 instead of 750.
    logic->moveViewToPoint(4000, 100);
    EXPECT_EQ(logic->targetPosition(), (ZYRPlaybackPoint{2666, 750}));
    logic->setTargetScale(0);
    logic->moveViewToPoint(1, 1);
    EXPECT_EQ(logic->targetPosition(), (ZYRPlaybackPoint{2666, 750})) << "no zoom: nothing";
}

TEST_F(PlaybackLogicTest, ACommitSendsTheZoomAndLaterThePoint) {
    // At zoom 151 half the window's height is 1500 × 100 / 151 / 2, about 497, so y = 567 is
    // allowed. With a height of 3000 it would be about 993 and the point would be moved.
    logic->handlePlaybackParam(push(100, 2000, 750, 4000, 1500));  // wide enough to leave the point as it is
    logic->setTargetScale(151);
    logic->moveViewToPoint(1234, 567);
    ASSERT_EQ(logic->targetPosition(), (ZYRPlaybackPoint{1234, 567}));
    logic->commitChange(recorder());
    // The commit rewrites the targets with the rounded values it sends. The point goes to the
    // nearest multiple of 20: 1234 becomes 62 × 20 = 1240 and 567 becomes 28 × 20 = 560.
    EXPECT_EQ(logic->targetScale(), 150);
    EXPECT_EQ(logic->targetPosition(), (ZYRPlaybackPoint{1240, 560}));
    EXPECT_EQ(control->words, (std::vector<Word>{{1u << 30, 150}}));
    // The two advances stand on either side of 0.4 s, the delay between the zoom word and the
    // point word.
    advance(0.39);
    EXPECT_EQ(control->words.size(), 1u);
    advance(0.02);
    ASSERT_EQ(control->words.size(), 2u);
    // The point travels in steps of 20, x in the low byte and y in the high byte: 62 + 28 × 256 =
    // 7230.
    EXPECT_EQ(control->words[1], (Word{1u << 31, 62 | (28 << 8)}));
    // The clock is now at 1.91 s; the next advance takes it to 2.01 s, just past the limit.
    advance(1.5);
    EXPECT_TRUE(results.empty());
    advance(0.1);
    EXPECT_EQ(results, std::vector<int>{1}) << "not confirmed within 2 s";
    EXPECT_FALSE(logic->hasPendingCommit());
}

TEST_F(PlaybackLogicTest, AReplacedCommitHearsTwoAndNoLaterOne) {
    // Adding 10 shows which commit a result belongs to: 12 is this one being told 2.
    logic->commitChange([this](int r) { results.push_back(10 + r); });
    advance(1);
    logic->commitChange(recorder());
    EXPECT_EQ(results, std::vector<int>{12});
    advance(1.05);  // the first one's 2 s: nothing for either
    EXPECT_EQ(results, std::vector<int>{12});
    // The second commit began at 1 s and its own 2 s end at 3 s; the clock is now at 3.05 s.
    advance(1.0);
    EXPECT_EQ(results, (std::vector<int>{12, 1}));
    logic->commitChange(recorder());
    logic->cancelCommit();
    EXPECT_EQ(results, (std::vector<int>{12, 1, 2}));
    // With nothing pending, a second cancel reports nothing, and the 3 s after it bring no late
    // time-out.
    logic->cancelCommit();
    advance(3);
    EXPECT_EQ(results.size(), 3u);
}

TEST_F(PlaybackLogicTest, ThreeConfirmingPushesInARowReachTheCommit) {
    logic->handlePlaybackParam(push(100, 2000, 1500));
    logic->setTargetScale(200);
    logic->moveViewToPoint(2000, 1500);
    logic->commitChange(recorder());
    // The near push is off by 2 in zoom, 15 in x and 10 in y and still counts as a match; the far
    // one has the exact zoom but is 100 off in x.
    const auto near = push(198, 2015, 1490), far = push(200, 2100, 1500);
    logic->handlePlaybackParam(near);
    logic->handlePlaybackParam(near);
    logic->handlePlaybackParam(far);  // breaks the run
    logic->handlePlaybackParam(near);
    logic->handlePlaybackParam(near);
    // Four matching pushes have come by now, but just two since the far one. A count that survived
    // the mismatch would already have reported.
    EXPECT_TRUE(results.empty());
    logic->handlePlaybackParam(near);
    EXPECT_EQ(results, std::vector<int>{0});
    // Past the 2 s limit: a confirmed commit must not report a time-out as well.
    advance(3);
    EXPECT_EQ(results, std::vector<int>{0});
    // No zoom on either side confirms whatever the point.
    logic->setTargetScale(100);
    logic->commitChange(recorder());
    // The run starts from zero for a new commit, so three more pushes are needed.
    for (int i = 0; i < 3; ++i) logic->handlePlaybackParam(push(100, 0, 0));
    EXPECT_EQ(results, (std::vector<int>{0, 0}));
}

TEST_F(PlaybackLogicTest, ListensToThePushesAndTellsTheObservers) {
    logic->startListening();
    logic->startListening();  // once
    std::vector<std::uint16_t> zooms;
    std::vector<ZYRPlaybackCameraStatus> statuses;
    auto a = logic->observePlayback([&](const PlaybackParamInfo& info) { zooms.push_back(std::uint16_t{info.zoomRatio}); });  // a copy: the record is packed
    auto b = logic->observeCameraStatus([&](const ZYRPlaybackCameraStatus& s) { statuses.push_back(s); });
    auto info = push(250, 10, 20, 640, 480);
    info.selectedNum = 3;
    info.totalLifeTime = 3725;
    fnd::Data body(sizeof info);
    std::memcpy(body.mutableBytes(), &info, sizeof info);
    paramtest::Device device;  // a second writer would replace the camera: push through the engine directly
    device.push(1, 2, 130, body);
    // A single entry for a single push also shows that the second startListening() added no second
    // registration.
    ASSERT_EQ(zooms, std::vector<std::uint16_t>{250});
    EXPECT_EQ(logic->currentScale(), 250);
    EXPECT_EQ(logic->currentPosition(), (ZYRPlaybackPoint{10, 20}));
    EXPECT_EQ(logic->currentSize(), (ZYRPlaybackSize{640, 480}));
    EXPECT_EQ(logic->fileSelectedCount(), 3);
    EXPECT_EQ(logic->videoDuration(), 3725);
    fnd::Data status(std::size_t{34});
    // Byte 1 holds bits 8 to 15 of the little-endian word, so bit 10 is its bit 2: 12 << 2 is 48,
    // and 48 << 8 equals 12 << 10.
    status[1] = static_cast<std::uint8_t>(12 << 2);  // SD-card state 12 in bits 10-13 of the first word
    status[4] = 6;
    device.push(1, 2, 128, status);
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0], (ZYRPlaybackCameraStatus{6, 12}));
    EXPECT_EQ(logic->cameraStatus().workMode, 6);
    // The current values are copied without the clamp of moveViewToPoint: in a photo 480 high at
    // zoom 250, y would otherwise be at least 96, yet 20 is kept.
    logic->resetTargetByCurrent();
    EXPECT_EQ(logic->targetScale(), 250);
    EXPECT_EQ(logic->targetPosition(), (ZYRPlaybackPoint{10, 20}));
}

}  // namespace playbacklogictest
