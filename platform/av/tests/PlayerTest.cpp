// The movie player on the real decoder: a movie written here, played on the
// manual clock into a player view; sound into the null device; files that
// are no movie fail with an error. The movie player screen on it.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include "audio/Audio.h"
#include "av/Asset.h"
#include "av/Composition.h"
#include "av/ImageGenerator.h"
#include "av/MoviePlayerViewController.h"
#include "av/MovieWriter.h"
#include "av/Player.h"
#include "fnd/NotificationCenter.h"
#include "fnd/testing/Testing.h"
#include "platform/av/tests/GreyPictures.h"
#include "ui/Animation.h"
#include "ui/Button.h"
#include "ui/PlayerView.h"
#include "ui/Screen.h"
#include "ui/Slider.h"
#include "ui/Strings.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

namespace player_tests {

// Picture i stands at time i/30, so a test turns a clock time into the expected index by
// multiplying by 30. The count also bounds the grey scale: picture 29 has luma 20 + 7 * 29 = 223,
// still inside both a byte and the limited range up to 235.
constexpr int kFrames = 30;  // one second at 30 per second
constexpr int kWidth = 160, kHeight = 120;

// Picture i is a flat grey of luma 20 + 7 i, so a shown picture tells its index.
using avtest::flatGrey;

// Encodes the test movie through the writer classes. The ASSERT macros return from the function
// they stand in, which is why this one returns void and movie() makes the path itself.
void writeMovie(const std::string& path) {
    fnd::OptionalError error;
    auto writer = av::MovieWriter::create(path, av::kFileTypeQuickTimeMovie, &error);
    ASSERT_TRUE(writer);
    auto input = av::WriterInput::create({av::kVideoCodecH264, kWidth, kHeight});
    input->setBatchSize(kFrames);
    auto adaptor = av::PixelBufferAdaptor::create(input, vt::kPixelFormat_420YpCbCr8Planar);
    writer->addInput(input);
    ASSERT_TRUE(writer->startWriting());
    writer->startSessionAtSourceTime(av::Time::zero());
    for (int i = 0; i < kFrames; ++i)
        ASSERT_TRUE(adaptor->append(flatGrey(kWidth, kHeight, std::uint8_t(20 + 7 * i)), av::Time::make(i, 30)));
    input->markAsFinished();
    // The status is read right after this call, with no pumping of the main queue between, so the
    // helper relies on the file being finished when the call returns.
    writer->finishWriting([] {});
    ASSERT_EQ(writer->status(), av::WriterStatus::Completed);
}

// One movie for the whole suite (its folder goes at exit).
const std::string& movie() {
    // Declared before the path because the path's initializer uses it, and static so that the
    // folder lasts as long as the tests that open the movie.
    static fnd::testing::TempDir dir;
    // The lambda runs once, on the first call, so the encoding is paid for once. The space in the
    // file name is there for the test that opens the movie by a percent-encoded URL.
    static const std::string path = [] {
        std::string p = dir.path() + "/clip one.mov";
        writeMovie(p);
        return p;
    }();
    return path;
}

// Reads the whole file; the empty braces are the end-of-stream iterator. A file that cannot be
// opened gives an empty vector, not an error.
std::vector<std::uint8_t> bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
// The stream is a temporary, so it is flushed and closed at the end of the statement and the file
// is complete when the function returns. An existing file is replaced.
void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The index of the flat grey picture (-1: none or not one of them).
int pictureIndex(const std::shared_ptr<ui::Image>& picture) {
    if (!picture) return -1;
    // One pixel from the middle is enough because the picture is flat, and the middle stays clear
    // of the edges.
    const double r = picture->pixel(picture->pixelWidth() / 2, picture->pixelHeight() / 2).r * 255;
    // Undoes the expansion from limited to full range. Picture 15 has luma 125 and is shown as
    // about 127 of 255; 127 * 219 / 255 + 16 gives back about 125.
    const double luma = r * 219.0 / 255.0 + 16;  // limited-range BT.601 grey
    // Neighbouring pictures are 7 luma steps apart, so rounding absorbs a coding error of up to
    // about 3 steps: 123 to 128 all give 15.
    const int index = int(std::lround((luma - 20) / 7));
    return index >= 0 && index < kFrames ? index : -1;
}

// Fixture of the player tests. Time moves only through advance(), and what the player hands to the
// main thread arrives only when the queue is pumped, so a test has to do both to see progress.
class PlayerTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // Chosen before a test can create a player, so that sound goes to the null device and its
        // blocks can be counted through the hook.
        audio::selectOutput("null");
        (void)movie();
        view = std::make_shared<ui::PlayerView>(ui::Rect{0, 0, 320, 240});
    }
    // The sound tests install a hook that captures their locals by reference, so it must not
    // outlive the test and is removed before the base class tears down.
    void TearDown() override {
        audio::setNullBlockHook({});
        AppTest::TearDown();
    }
    // Waits until opening has ended either way. The status can be Failed as well as ReadyToPlay,
    // so callers check it themselves; the failure tests depend on that.
    std::shared_ptr<av::Player> open(const std::string& url) {
        auto player = av::Player::create(url);
        EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return player->status() != av::PlayerStatus::Unknown; }));
        return player;
    }
    // Waits for the decoding thread to hand the main thread the picture of `index`.
    bool showsPicture(int index) {
        // Polls instead of checking once, because the picture arrives some real time after the
        // manual clock has moved. If it never comes, the limit ends the wait and the result is
        // false.
        return fnd::testing::pumpMainUntil([&] { return pictureIndex(view->picture()) == index; }, 5.0);
    }
    std::shared_ptr<ui::PlayerView> view;
    fnd::testing::TempDir dir;
};

TEST_F(PlayerTest, OpensAMovieAndShowsItsFirstPictureBeforePlaying) {
    // A file URL with the space written as %20. The path check further down expects the player to
    // have decoded it back to the plain path.
    auto player = av::Player::create("file://" + std::string(movie()).replace(movie().find(' '), 1, "%20"));
    // The queue has not been pumped since create(), and until it is, the player must report
    // neither a result nor a valid duration.
    EXPECT_EQ(player->status(), av::PlayerStatus::Unknown);
    EXPECT_FALSE(player->duration().isValid());
    std::vector<av::PlayerStatus> statuses;
    auto token = player->observeStatus([&](av::PlayerStatus s) { statuses.push_back(s); });
    player->setPlayerView(view);
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !statuses.empty(); }));
    ASSERT_EQ(player->status(), av::PlayerStatus::ReadyToPlay) << (player->error() ? player->error()->message : "");
    // Exactly one entry: the observer is told of the change to ready, and is not called with the
    // initial Unknown.
    EXPECT_EQ(statuses, std::vector<av::PlayerStatus>{av::PlayerStatus::ReadyToPlay});
    EXPECT_EQ(player->path(), movie());
    // The writer's movies end a frame after their last picture's time.
    EXPECT_NEAR(player->duration().seconds(), kFrames / 30.0, 0.001);
    EXPECT_EQ(player->width(), kWidth);
    EXPECT_EQ(player->height(), kHeight);
    EXPECT_TRUE(player->hasVideo());
    EXPECT_FALSE(player->hasAudio());
    EXPECT_TRUE(showsPicture(0));
    // The first picture is on view without any call to play(); setting the view is enough to get
    // it.
    EXPECT_EQ(player->displayedTime(), av::Time::zero());
    advance(0.5);  // paused: time does not move
    EXPECT_EQ(player->currentTime(), av::Time::zero());
    EXPECT_EQ(player->rate(), 0.0f);
}

TEST_F(PlayerTest, PlaysOnTheClockPausesAndSeeks) {
    auto player = open(movie());
    player->setPlayerView(view);
    std::vector<double> times;
    // Asks for a call every 0.1 s of movie time, the same size as the clock steps below, so five
    // steps should bring at least five calls.
    auto observer = player->addPeriodicTimeObserver(av::Time::makeWithSeconds(0.1), [&](av::Time t) { times.push_back(t.seconds()); });
    player->play();
    EXPECT_EQ(player->rate(), 1.0f);
    // Each step moves the clock and then pumps, so that the observer's calls and the new pictures
    // are delivered before time moves again.
    for (int i = 0; i < 5; ++i) {
        advance(0.1);
        fnd::testing::pumpMain();
    }
    EXPECT_NEAR(player->currentTimeSeconds(), 0.5, 1e-6);
    // 0.5 s * 30 = picture 15, whose own time is 15/30. The displayed time is the picture's time,
    // not the clock's.
    EXPECT_TRUE(showsPicture(15));
    EXPECT_EQ(player->displayedTime(), av::Time::make(15, 30));
    ASSERT_GE(times.size(), 5u);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_NEAR(times.back(), 0.5, 1e-6);

    player->pause();
    advance(0.3);
    fnd::testing::pumpMain();
    EXPECT_NEAR(player->currentTimeSeconds(), 0.5, 1e-6);
    // Read directly and not through showsPicture(), since a paused player must still have the same
    // picture and there is nothing to wait for.
    EXPECT_EQ(pictureIndex(view->picture()), 15);

    // A seek shows the picture at its place, paused; a later seek replaces an earlier one.
    std::vector<bool> done;
    player->seekToSeconds(0.8, [&](bool finished) { done.push_back(finished); });
    // Issued before the queue is pumped, so the seek to 0.8 is still pending when this one
    // replaces it.
    player->seekToTime(av::Time::make(6, 30), [&](bool finished) { done.push_back(finished); });
    // The current time takes the newest target at once, 6/30 = 0.2, before either completion has
    // run.
    EXPECT_NEAR(player->currentTimeSeconds(), 0.2, 1e-6);
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return done.size() == 2; }));
    // Both completions run, the replaced seek first with false, then the one that was carried out
    // with true. No caller is left waiting.
    EXPECT_EQ(done, (std::vector<bool>{false, true}));
    EXPECT_TRUE(showsPicture(6));

    // Playing on from there; times past the end are clamped.
    player->play();
    advance(0.25);
    // 0.2 + 0.25 = 0.45 s, which is 13.5 pictures: the one on view is the last that has begun, 13.
    EXPECT_TRUE(showsPicture(13));
    player->seekToSeconds(99);
    EXPECT_EQ(player->currentTime(), player->duration());
    // Pictures 15, 6 and 13 were each waited for above, so at least three must have been counted.
    EXPECT_GE(player->framesShown(), 3u);
}

TEST_F(PlayerTest, ReportsTheEndOnceAndStaysThere) {
    auto player = open(movie());
    player->setPlayerView(view);
    // The end is reported in two ways, to a direct observer and as a notification. Each has its
    // own counter so that a missing or doubled report shows up in either.
    int ends = 0, posted = 0;
    auto token = player->observeDidPlayToEnd([&] { ++ends; });
    auto note = fnd::NotificationCenter::defaultCenter().addObserver(
        av::kPlayerItemDidPlayToEndTimeNotification, [&](const fnd::Notification& n) { posted += n.sender == player.get(); },
        fnd::Delivery::MainQueue);
    player->play();
    // Twelve steps are 1.2 s, past the one-second movie, so a player that reported its end again
    // on a later step would be caught.
    for (int i = 0; i < 12; ++i) {
        advance(0.1);
        fnd::testing::pumpMain();
    }
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return ends > 0; }));
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(player->rate(), 0.0f);
    EXPECT_EQ(player->currentTime(), player->duration());
    // The last picture, index 29, stays on view after the end; the view is not cleared.
    EXPECT_TRUE(showsPicture(kFrames - 1));
    player->play();  // at the end: stays there
    advance(0.5);
    fnd::testing::pumpMain();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(player->rate(), 0.0f);

    // From the start again (time holds until the seek is done), it ends again.
    bool sought = false;
    player->seekToTime(av::Time::zero(), [&](bool finished) { sought = finished; });
    // Called while the seek is still pending. The play request must survive until the seek is
    // done.
    player->play();
    // The clock may move only after this wait: time holds during a seek, so an earlier advance
    // would be lost and the end not reached.
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return sought; }));
    advance(1.2);
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return ends == 2; }));
    EXPECT_EQ(posted, 2);
}

TEST_F(PlayerTest, FilesThatAreNoMovieFailWithTheReason) {
    // Fixed-seed pseudo-random bytes, so that a run can be repeated exactly. The top byte of each
    // state is used because the low bits of such a generator repeat after short periods.
    std::vector<std::uint8_t> garbage(64 * 1024);
    std::uint32_t x = 12345;
    for (auto& b : garbage) b = std::uint8_t((x = x * 1103515245u + 12345u) >> 24);
    writeBytes(dir.path() + "/garbage.mov", garbage);
    writeBytes(dir.path() + "/empty.mov", {});
    std::string text = "not a movie at all\n";
    writeBytes(dir.path() + "/notes.mov", {text.begin(), text.end()});
    auto head = bytesOf(movie());
    head.resize(2048);  // the index comes last: cut, there is none
    writeBytes(dir.path() + "/cut.mov", head);
    std::filesystem::create_directory(dir.path() + "/folder.mov");

    // A folder counts as not found, like a missing file, while files that exist but hold no
    // readable movie count as not recognized.
    const struct {
        const char* name;
        int code;
    } cases[] = {
        {"missing.mov", av::kPlayerErrorFileNotFound},      {"folder.mov", av::kPlayerErrorFileNotFound},
        {"empty.mov", av::kPlayerErrorFormatNotRecognized}, {"garbage.mov", av::kPlayerErrorFormatNotRecognized},
        {"notes.mov", av::kPlayerErrorFormatNotRecognized}, {"cut.mov", av::kPlayerErrorFormatNotRecognized},
    };
    for (const auto& c : cases) {
        auto player = open(dir.path() + "/" + c.name);
        ASSERT_EQ(player->status(), av::PlayerStatus::Failed) << c.name;
        ASSERT_TRUE(player->error()) << c.name;
        EXPECT_EQ(player->error()->domain, av::kErrorDomain);
        // The two not-found cases must match their code exactly. The other four may also end as a
        // decode failure, depending on how far opening gets.
        EXPECT_TRUE(player->error()->code == c.code || (c.code == av::kPlayerErrorFormatNotRecognized &&
                                                        player->error()->code == av::kPlayerErrorDecodeFailed))
            << c.name << ": " << player->error()->message;
        // The message has to name the file, so that a failure can be traced to it.
        EXPECT_NE(player->error()->message.find(c.name), std::string::npos) << player->error()->message;
        // Starts as true so that the check below proves the completion ran. Nothing is pumped
        // between, so on a failed player it must run inside the seek call, with false.
        bool finished = true;
        player->seekToSeconds(0.5, [&](bool f) { finished = f; });
        EXPECT_FALSE(finished);
        // Playing a failed player is allowed and does nothing: the rate stays 0 even after the
        // clock moves.
        player->play();
        advance(0.5);
        EXPECT_EQ(player->rate(), 0.0f);
        EXPECT_FALSE(player->duration().isValid());
    }
}

TEST_F(PlayerTest, StillPicturesAtATimeFittedToASide) {
    auto first = av::copyImageAtTime(movie());
    // Comes before the null check on purpose: pictureIndex() takes a null picture and answers -1,
    // so a failure is reported here first.
    EXPECT_EQ(pictureIndex(first), 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->pixelWidth(), kWidth);
    // 0.5 s is picture 15. The 80 limits the longer side and the shape is kept, so 160 x 120
    // becomes 80 x 60.
    auto half = av::copyImageAtTime(movie(), 0.5, 80);
    EXPECT_EQ(pictureIndex(half), 15);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->pixelWidth(), 80);
    EXPECT_EQ(half->pixelHeight(), 60);
    auto head = bytesOf(movie());
    head.resize(2048);
    writeBytes(dir.path() + "/cut.mov", head);
    for (const std::string& path : {dir.path() + "/cut.mov", std::string("/no/such.mov")})
        EXPECT_FALSE(av::copyImageAtTime(path)) << path;
}

TEST_F(PlayerTest, DamagedPicturesArePassedOverToTheEnd) {
    // The overwritten bytes start at 2000 and stop before 6000, or earlier so that at least the
    // last 4000 stay whole. That keeps the index at the end readable. The values derive from the
    // position and are the same on each run.
    auto bytes = bytesOf(movie());
    // Scribble over the pictures' data (the file begins with its data, the index comes last).
    for (std::size_t i = 2000; i + 4000 < bytes.size() && i < 6000; ++i) bytes[i] = std::uint8_t(i * 7919 >> 3);
    writeBytes(dir.path() + "/damaged.mov", bytes);
    auto player = open(dir.path() + "/damaged.mov");
    // Some pictures decode; the rest are passed over.
    ASSERT_EQ(player->status(), av::PlayerStatus::ReadyToPlay);
    player->setPlayerView(view);
    int ends = 0;
    auto token = player->observeDidPlayToEnd([&] { ++ends; });
    player->play();
    // Plays 1.2 s, past the one-second movie. The end must still come, and once only, although
    // some pictures never decode.
    for (int i = 0; i < 12; ++i) {
        advance(0.1);
        fnd::testing::pumpMain();
    }
    EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return ends == 1; }));
}

TEST_F(PlayerTest, GoingAwayMidPlayOrMidOpenJoinsItsThread) {
    {
        // Destroyed at the closing brace without any pumping, so the player goes away while its
        // opening may still be under way.
        auto opening = av::Player::create(movie());  // gone before it is ready
    }
    auto player = open(movie());
    player->setPlayerView(view);
    player->play();
    advance(0.2);
    // The decoder is waiting for room: four pictures ahead.
    fnd::testing::pumpMainUntil([] { return false; }, 0.05);
    // Drops the test's reference in the middle of playing, with pictures decoded ahead and the
    // decoder waiting.
    player.reset();
    // Moves the clock and pumps once more, so that a callback or queued task left behind by the
    // player would run now and show itself.
    advance(0.5);
    fnd::testing::pumpMain();  // nothing of it is left to run
    // The view keeps the last picture it was given; it does not depend on the player being alive.
    EXPECT_GE(pictureIndex(view->picture()), 0);
}

// A sound file: 16-bit stereo PCM of one value at the output's rate.
void writeWav(const std::string& path, double seconds, std::int16_t value) {
    // Fractions of a frame are cut off. A frame is one 16-bit sample for each of two channels, 4
    // bytes, which is where the factors of 4 below come from.
    const auto frames = std::uint32_t(seconds * audio::kSampleRate);
    std::vector<std::uint8_t> b;
    // Appends the low n bytes of v, lowest first, as WAV requires whatever the machine's own byte
    // order: put(16, 4) gives 16, 0, 0, 0.
    auto put = [&b](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
    };
    // Copies exactly four characters, without the terminating zero.
    auto tag = [&b](const char* t) { b.insert(b.end(), t, t + 4); };
    tag("RIFF");
    // The RIFF size leaves out its own first 8 bytes. What remains is 4 for WAVE, 24 for the
    // format chunk and 8 for the data header, together 36, plus the samples.
    put(36 + frames * 4, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    // Format 1 is plain PCM, followed by two channels, the sample rate, the bytes per second, the
    // bytes per frame and the bits per sample. These must agree with each other.
    put(1, 2);
    put(2, 2);
    put(audio::kSampleRate, 4);
    put(audio::kSampleRate * 4, 4);
    put(4, 2);
    put(16, 2);
    tag("data");
    put(frames * 4, 4);
    // Two samples per frame, left and right, both with the same value, so any sample of a block
    // can stand for the whole.
    for (std::uint32_t f = 0; f < frames * 2; ++f) put(std::uint16_t(value), 2);
    writeBytes(path, b);
}

TEST_F(PlayerTest, SoundPlaysThroughTheAudioLayerOnlyWhilePlaying) {
    writeWav(dir.path() + "/tone.wav", 1.0, 8192);  // 0.25
    // Atomic, so that the hook may count on a different thread from the one that reads the total
    // here.
    std::atomic<int> loud{0};
    // Counts a block only if a single voice plays and both its first and last samples are near
    // 0.25. Samples are interleaved stereo, so the last is at 2 * frames - 1. Blocks that are
    // partly silent do not count.
    audio::setNullBlockHook([&](const float* s, std::size_t frames, int voices) {
        if (voices == 1 && std::fabs(s[0] - 0.25f) < 0.01f && std::fabs(s[2 * frames - 1] - 0.25f) < 0.01f) ++loud;
    });
    auto player = open(dir.path() + "/tone.wav");
    ASSERT_EQ(player->status(), av::PlayerStatus::ReadyToPlay) << (player->error() ? player->error()->message : "");
    EXPECT_TRUE(player->hasAudio());
    EXPECT_FALSE(player->hasVideo());
    EXPECT_NEAR(player->duration().seconds(), 1.0, 0.01);
    advance(0.1);  // paused: silence
    fnd::testing::pumpMainUntil([] { return false; }, 0.05);
    EXPECT_EQ(loud.load(), 0);

    player->play();
    // The threshold of 39 below leaves room for one block of the 40 not being filled from end to
    // end.
    advance(0.1);
    // 40 blocks of 2.5 ms.
    EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return loud.load() >= 39; }));
    player->pause();
    fnd::testing::pumpMainUntil([] { return false; }, 0.05);
    const int heard = loud.load();
    advance(0.2);
    fnd::testing::pumpMainUntil([] { return false; }, 0.05);
    // 0.2 s would be 80 blocks if sound went on; one is allowed for a block already under way when
    // the player was paused.
    EXPECT_LE(loud.load(), heard + 1);

    int ends = 0;
    auto token = player->observeDidPlayToEnd([&] { ++ends; });
    player->play();
    // About 0.1 s has been played, so ten steps cover the remaining 0.9 s and the end is reported
    // for a file without pictures too.
    for (int i = 0; i < 10; ++i) {
        advance(0.1);
        fnd::testing::pumpMain();
    }
    EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return ends == 1; }));
}

// The movie's pictures with one second of 16-bit stereo sound of one value beside them.
void writeMovieWithSound(const std::string& path, std::int16_t value) {
    // Copies the encoded pictures as they are, without decoding, and adds a PCM track, using the
    // FFmpeg muxer directly. Pictures are stream 0 and sound is stream 1.
    AVFormatContext* src = nullptr;
    ASSERT_GE(avformat_open_input(&src, movie().c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(src, nullptr), 0);
    AVFormatContext* dst = nullptr;
    ASSERT_GE(avformat_alloc_output_context2(&dst, nullptr, "mov", path.c_str()), 0);
    AVStream* v = avformat_new_stream(dst, nullptr);
    avcodec_parameters_copy(v->codecpar, src->streams[0]->codecpar);
    // A zero tag lets the muxer choose the one that fits its container, instead of insisting on
    // the one copied from the source.
    v->codecpar->codec_tag = 0;
    // Only a request: writing the header may change a stream's time base. That is why the packets
    // are rescaled to the value found afterwards.
    v->time_base = src->streams[0]->time_base;
    AVStream* a = avformat_new_stream(dst, nullptr);
    a->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    a->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
    a->codecpar->sample_rate = audio::kSampleRate;
    av_channel_layout_default(&a->codecpar->ch_layout, 2);
    a->codecpar->format = AV_SAMPLE_FMT_S16;
    a->codecpar->bits_per_coded_sample = 16;
    a->codecpar->block_align = 4;
    // One tick per frame of sound, so a packet's start frame serves directly as its timestamp.
    a->time_base = AVRational{1, audio::kSampleRate};
    ASSERT_GE(avio_open(&dst->pb, path.c_str(), AVIO_FLAG_WRITE), 0);
    ASSERT_GE(avformat_write_header(dst, nullptr), 0);
    AVPacket* pkt = av_packet_alloc();
    // The source has just one track. Each write takes over the packet's data and leaves the packet
    // blank, so the same one is used again for the next read.
    while (av_read_frame(src, pkt) >= 0) {
        av_packet_rescale_ts(pkt, src->streams[0]->time_base, v->time_base);
        pkt->stream_index = 0;
        ASSERT_GE(av_interleaved_write_frame(dst, pkt), 0);
    }
    constexpr int kChunk = 1024;
    // Counts in frames and writes whole chunks only, so the sound may run up to 1023 frames past
    // the second. The interleaving writer sorts packets by time, which allows all the pictures to
    // be handed over before any sound.
    for (int start = 0; start < audio::kSampleRate; start += kChunk) {
        // 1024 frames of 4 bytes; the loop below fills them as 2048 single samples.
        ASSERT_GE(av_new_packet(pkt, kChunk * 4), 0);
        auto* samples = reinterpret_cast<std::int16_t*>(pkt->data);
        for (int i = 0; i < kChunk * 2; ++i) samples[i] = value;
        pkt->pts = pkt->dts = start;
        pkt->duration = kChunk;
        pkt->stream_index = 1;
        ASSERT_GE(av_interleaved_write_frame(dst, pkt), 0);
    }
    // Flushes the packets still held back and writes the index, so it must come before the output
    // is closed.
    ASSERT_GE(av_write_trailer(dst), 0);
    av_packet_free(&pkt);
    // Freeing the context does not close the file opened with avio_open, so it is closed first,
    // while the context still holds it.
    avio_closep(&dst->pb);
    avformat_free_context(dst);
    avformat_close_input(&src);
}

TEST_F(PlayerTest, AMovieWithSoundPlaysPicturesAndSoundTogether) {
    writeMovieWithSound(dir.path() + "/sound.mov", 8192);  // 0.25
    std::atomic<int> loud{0};
    audio::setNullBlockHook([&](const float* s, std::size_t, int voices) {
        if (voices == 1 && std::fabs(s[0] - 0.25f) < 0.01f) ++loud;
    });
    auto player = open(dir.path() + "/sound.mov");
    ASSERT_EQ(player->status(), av::PlayerStatus::ReadyToPlay) << (player->error() ? player->error()->message : "");
    EXPECT_TRUE(player->hasVideo());
    EXPECT_TRUE(player->hasAudio());
    EXPECT_NEAR(player->duration().seconds(), 1.0, 0.01);  // the sound's end
    player->setPlayerView(view);
    int ends = 0;
    auto token = player->observeDidPlayToEnd([&] { ++ends; });
    player->play();
    // Half a second is 200 blocks of 2.5 ms. The check below asks for 195, a small allowance for
    // blocks at the start.
    for (int i = 0; i < 5; ++i) {
        advance(0.1);
        fnd::testing::pumpMain();
    }
    EXPECT_TRUE(showsPicture(15));
    // Sound decoded ahead was waiting: every block of the half second has it.
    EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return loud.load() >= 195; })) << loud.load();

    // A seek drops what was queued; time holds until the decoder is ahead
    // again at the new place, and pictures and sound go on from there.
    bool sought = false;
    player->seekToSeconds(0.1, [&](bool finished) { sought = finished; });
    // The seek is still pending, so this 0.2 s must not count: the time stays at 0.1.
    advance(0.2);
    EXPECT_NEAR(player->currentTimeSeconds(), 0.1, 1e-6);
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return sought; }));
    // Taken once the seek is done, so that sound heard before it is not credited to the new place.
    const int before = loud.load();
    // 0.3 s from 0.1 leads to 0.4 s, which is picture 12 and 120 blocks of sound, of which 115 are
    // required.
    for (int i = 0; i < 3; ++i) {
        advance(0.1);
        fnd::testing::pumpMain();
    }
    EXPECT_NEAR(player->currentTimeSeconds(), 0.4, 1e-6);
    EXPECT_TRUE(showsPicture(12));
    EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return loud.load() >= before + 115; })) << loud.load() - before;
    // 0.8 s more from 0.4 passes the end at 1.0. The seek must not have caused an extra report of
    // the end.
    for (int i = 0; i < 8; ++i) {
        advance(0.1);
        fnd::testing::pumpMain();
    }
    EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return ends == 1; }));
}

// ---- assets and compositions (probing only)

TEST_F(PlayerTest, AssetsListTheirTracksAndMissingFilesAnswerMinus43) {
    writeMovieWithSound(dir.path() + "/sound one.mov", 8192);
    fnd::Error error;
    auto asset = av::Asset::open("file://" + dir.path() + "/sound%20one.mov", &error);
    ASSERT_TRUE(asset) << error.message;
    const auto video = asset->tracksWithMediaType(av::MediaType::Video);
    const auto sound = asset->tracksWithMediaType(av::MediaType::Audio);
    ASSERT_EQ(video.size(), 1u);
    ASSERT_EQ(sound.size(), 1u);
    EXPECT_EQ(video[0].naturalSize, (av::Size{kWidth, kHeight}));
    EXPECT_TRUE(video[0].preferredTransform.isIdentity());
    // A sound track has no size and answers with zero, not with the size of the pictures beside
    // it.
    EXPECT_EQ(sound[0].naturalSize, (av::Size{}));
    EXPECT_NEAR(asset->duration().seconds(), 1.0, 0.01);
    // A track refers to its asset weakly, so whoever uses the track later has to keep the asset
    // alive.
    EXPECT_EQ(video[0].asset.lock(), asset);

    // Missing files and folders share one domain and code, while a file that exists but is no
    // movie answers in the other domain.
    const struct {
        std::string path;
        const char* domain;
        std::int64_t code;
    } failures[] = {{dir.path() + "/none.mov", av::kOSStatusErrorDomain, av::kErrorFileNotFound},
                    {dir.path(), av::kOSStatusErrorDomain, av::kErrorFileNotFound},
                    {dir.path() + "/notes.mov", av::kAVErrorDomain, av::kErrorFileFormatNotRecognized}};
    const std::string text = "not a movie at all\n";
    // Written after the table, which holds only the path, but before the loop that opens it.
    writeBytes(dir.path() + "/notes.mov", {text.begin(), text.end()});
    for (const auto& f : failures) {
        fnd::Error e;
        EXPECT_FALSE(av::Asset::open(f.path, &e)) << f.path;
        EXPECT_EQ(e.domain, f.domain) << f.path;
        EXPECT_EQ(e.code, f.code) << f.path;
    }
}

TEST(AvTimeRange, IntersectionsOverlapByANonZeroDuration) {
    using av::Time;
    using av::TimeRange;
    // Start and duration in 1/600 s, so r(300, 600) runs from 0.5 s to 1.5 s.
    const auto r = [](int start, int duration) { return TimeRange{Time::make(start, 600), Time::make(duration, 600)}; };
    const struct {
        TimeRange a, b, expected;
    } cases[] = {
        {r(0, 600), r(300, 600), r(300, 300)},
        {r(300, 600), r(0, 600), r(300, 300)},
        {r(0, 600), r(100, 100), r(100, 100)},
        {r(0, 600), r(600, 100), r(600, 0)},  // touching: no overlap
        {r(0, 100), r(500, 100), r(500, 0)},
    };
    for (const auto& c : cases) {
        // The result starts at the later of the two starts and ends at the earlier end, with a
        // duration no lower than zero: 0 to 600 and 300 to 900 give 300 to 600. Ranges that lie
        // apart give an empty range at the later start.
        const TimeRange got = c.a.intersection(c.b);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(c.a.overlaps(c.b), !c.expected.isEmpty());
    }
    // Across timescales, exactly.
    EXPECT_EQ((TimeRange{Time::make(1, 2), Time::make(1, 1)}.intersection({Time::make(30, 30), Time::make(90, 30)})),
              (TimeRange{Time::make(1, 1), Time::make(1, 2)}));
    // An invalid time in either range must come through as an invalid result, which is different
    // from an empty one.
    EXPECT_FALSE((TimeRange{Time::invalid(), Time::make(1, 1)}.intersection(r(0, 600)).isValid()));
}

TEST_F(PlayerTest, CompositionsInsertSplitPushAndScaleRanges) {
    using av::Time;
    auto asset = av::Asset::open(movie());
    ASSERT_TRUE(asset);
    const av::AssetTrack source = asset->tracksWithMediaType(av::MediaType::Video).at(0);
    av::MutableComposition composition;
    auto track = composition.addMutableTrack(av::MediaType::Video);
    EXPECT_EQ(track->trackID(), 1);
    // The requested ID is only a wish: as 1 belongs to the first track, the next free number is
    // given.
    EXPECT_EQ(composition.addMutableTrack(av::MediaType::Audio, 1)->trackID(), 2) << "1 is taken";
    // In pictures of the movie, 1/30 s each.
    const auto range = [](int start, int duration) {
        return av::TimeRange{Time::make(start, 30), Time::make(duration, 30)};
    };

    // Builds the track in three steps, in pictures. 20 are placed at 0; 8 more at 10 split them
    // into two tens and push the second to 18; 6 empty ones at the start push everything again, so
    // the pieces begin at 6, 16 and 24.
    ASSERT_TRUE(track->insertTimeRange(range(0, 20), source, Time::zero()));
    ASSERT_TRUE(track->insertTimeRange(range(20, 8), source, Time::make(10, 30)));  // inside the first
    track->insertEmptyTimeRange(range(0, 6));
    // A reference to the track's live list: the checks after scaling and after the refused insert
    // read it again without fetching it anew.
    const auto& s = track->segments();
    ASSERT_EQ(s.size(), 4u);
    EXPECT_TRUE(s[0].isEmpty);
    EXPECT_EQ(s[1].source, range(0, 10));
    EXPECT_EQ(s[1].target, range(6, 10));
    EXPECT_EQ(s[2].source, range(20, 8));
    EXPECT_EQ(s[2].target, range(16, 8));
    EXPECT_EQ(s[3].source, range(10, 10)) << "the split's second half";
    EXPECT_EQ(s[3].target, range(24, 10));
    EXPECT_EQ(s[3].sourcePath, asset->path());
    // 6 empty + 10 + 8 + 10 = 34 pictures.
    EXPECT_EQ(composition.duration(), Time::make(34, 30));

    // The inserted clip played at half speed: what follows moves 8 frames later.
    track->scaleTimeRange(range(16, 8), Time::make(16, 30));
    // Only the target grows, from 8 to 16, while the source range stays; the ratio of the two is
    // the speed.
    EXPECT_EQ(s[2].target, range(16, 16));
    EXPECT_EQ(s[2].source, range(20, 8));
    EXPECT_EQ(s[3].target, range(32, 10));

    // A range past the source's end changes nothing.
    fnd::Error error;
    // 25 + 10 = 35 pictures, but the source has 30. The insert is refused as a whole and not
    // shortened, so the segment list stays as it was.
    EXPECT_FALSE(track->insertTimeRange(range(25, 10), source, Time::zero(), &error));
    EXPECT_EQ(error.code, av::kErrorInvalidSourceMedia);
    EXPECT_EQ(s.size(), 4u);
    // Past the end: the gap is empty.
    auto other = composition.addMutableTrack(av::MediaType::Video);
    ASSERT_TRUE(other->insertTimeRange(range(0, 5), source, Time::make(60, 30)));
    ASSERT_EQ(other->segments().size(), 2u);
    EXPECT_TRUE(other->segments()[0].isEmpty);
    // The longest track decides: 60 + 5 = 65 here, against 42 for the first track after its
    // scaling.
    EXPECT_EQ(composition.duration(), Time::make(65, 30));
}

}  // namespace player_tests

namespace movie_player_screen_tests {

// A window driven by touches on the manual clock (the UI layer's screen kit
// is not among what this folder's tests may include).
class MoviePlayerScreenTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        audio::selectOutput("null");
        // Comes before the window, which takes its size from the screen's bounds.
        ui::Screen::main().configure(ui::ScreenType::IPhone6, true);
        window = std::make_shared<ui::Window>(ui::Screen::main().bounds());
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        // Lets go of the controllers and their views, and then the window, while the application
        // set up by the base class still exists.
        window->setRootViewController(nullptr);
        window.reset();
        AppTest::TearDown();
    }
    void show(const std::shared_ptr<ui::ViewController>& vc) {
        window->setRootViewController(vc);
        layout();
    }
    void layout() {
        window->layoutAndDisplay();
        fnd::testing::pumpMain();
    }
    // The order matters: the clock moves first, animations then take their values from the new
    // time, and the queue runs last so that tasks see both.
    void step(double seconds) {
        advance(seconds);
        ui::Animator::tick();
        fnd::testing::pumpMain();
    }
    void settle() {
        // Stops after 600 steps, ten seconds of manual time, so an animation that never ends
        // cannot hang the test.
        for (int i = 0; i < 600 && ui::Animator::runningCount() > 0; ++i) step(1.0 / 60);
        layout();
    }
    void tap(const ui::View& view) {
        // Touches are given in window coordinates, which converting to a null view yields.
        const ui::Point p = view.convertPointTo(view.bounds().center(), nullptr);
        window->touchDown(0, p);
        step(0.05);
        window->touchUp(0, p);
        layout();
    }
    // Ten equal moves over 0.3 s, the last of them exactly on the target, so a control sees a
    // continuous drag and not a jump.
    void drag(ui::Point from, ui::Point to) {
        window->touchDown(0, from);
        for (int i = 1; i <= 10; ++i) {
            step(0.03);
            window->touchMove(0, {from.x + (to.x - from.x) * i / 10, from.y + (to.y - from.y) * i / 10});
        }
        window->touchUp(0, to);
        layout();
    }
    // Returns the first view that has the identifier and also the wanted type, so a view of
    // another type with the same identifier is skipped. Null if there is none, which callers check
    // before use.
    template <class T>
    std::shared_ptr<T> find(const std::shared_ptr<ui::View>& root, const std::string& id) {
        for (auto& v : root->findAll([&](const ui::View& x) { return x.accessibilityIdentifier() == id; }))
            if (auto t = std::dynamic_pointer_cast<T>(v)) return t;
        return nullptr;
    }
    std::shared_ptr<ui::Window> window;
};

TEST_F(MoviePlayerScreenTest, PlaysWhenShownTogglesScrubsAndDoneDismisses) {
    auto root = std::make_shared<ui::ViewController>();
    show(root);
    auto screen = std::make_shared<av::MoviePlayerViewController>(player_tests::movie());
    root->present(screen, false);
    layout();
    auto done = find<ui::Button>(screen->view(), "movieDone");
    auto playPause = find<ui::Button>(screen->view(), "moviePlayPause");
    auto scrubber = find<ui::Slider>(screen->view(), "movieScrubber");
    // Later lines dereference all three, so the test must stop here if one is missing.
    ASSERT_TRUE(done && playPause && scrubber) << "the layout did not load";
    auto player = screen->player();
    ASSERT_TRUE(player);
    EXPECT_EQ(screen->url(), player_tests::movie());
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return player->status() == av::PlayerStatus::ReadyToPlay; }));
    // Playing was requested when the screen appeared, before the movie was ready, and the request
    // has held through the opening.
    EXPECT_EQ(player->rate(), 1.0f);  // playing since it appeared
    EXPECT_EQ(done->currentTitle(), ui::localizedString("movie_player_done"));
    EXPECT_EQ(playPause->currentTitle(), ui::localizedString("movie_player_pause"));
    EXPECT_DOUBLE_EQ(scrubber->maximumValue(), player->duration().seconds());

    // The scrubber follows the time.
    step(0.5);
    fnd::testing::pumpMain();
    // The slider may lag behind the player by a fraction of a second but must not run ahead of it,
    // hence a loose lower bound and the current time as the upper one.
    EXPECT_GT(scrubber->value(), 0.4);
    EXPECT_LE(scrubber->value(), player->currentTimeSeconds());

    tap(*playPause);
    EXPECT_EQ(player->rate(), 0.0f);
    EXPECT_EQ(playPause->currentTitle(), ui::localizedString("movie_player_play"));
    const double paused = player->currentTimeSeconds();
    step(0.3);
    EXPECT_EQ(player->currentTimeSeconds(), paused);

    // Dragging the thumb to the start seeks there.
    const ui::Rect track = scrubber->trackRectForBounds(scrubber->bounds());
    const ui::Rect thumb = scrubber->thumbRectForBounds(scrubber->bounds(), track, scrubber->value());
    const ui::Point from = scrubber->convertPointTo(thumb.center(), nullptr);
    // 400 points to the left carries the finger far beyond the track, so the value is held at the
    // minimum and is exactly 0, not merely close to it.
    drag(from, {from.x - 400, from.y});
    EXPECT_EQ(scrubber->value(), 0.0);
    EXPECT_EQ(player->currentTimeSeconds(), 0.0);

    // At the end, play starts over.
    player->seekToTime(player->duration());
    tap(*playPause);
    EXPECT_EQ(player->rate(), 1.0f);
    // Close to zero and not exactly zero, because the player is running again after the tap.
    EXPECT_LT(player->currentTimeSeconds(), 0.1);

    tap(*done);
    // Dismissal is animated, so the controller counts as gone only once the animations have run
    // out. The player, still held here, must have been stopped by it.
    settle();
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_EQ(player->rate(), 0.0f);
}

TEST_F(MoviePlayerScreenTest, AMovieThatFailsLeavesTheScreenUsable) {
    EXPECT_EQ(av::MoviePlayerViewController::formatTime(0), "0:00");
    // Fractions are dropped, not rounded: 65.9 becomes 65, one minute and five seconds.
    EXPECT_EQ(av::MoviePlayerViewController::formatTime(65.9), "1:05");
    // 3725 = 3600 + 2 * 60 + 5. Hours appear only when there are any, and the minutes then get two
    // digits.
    EXPECT_EQ(av::MoviePlayerViewController::formatTime(3725), "1:02:05");
    // Negative times are shown as zero.
    EXPECT_EQ(av::MoviePlayerViewController::formatTime(-3), "0:00");

    auto root = std::make_shared<ui::ViewController>();
    show(root);
    auto screen = std::make_shared<av::MoviePlayerViewController>("/no/such/movie.mov");
    root->present(screen, false);
    layout();
    auto player = screen->player();
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return player->status() == av::PlayerStatus::Failed; }));
    auto playPause = find<ui::Button>(screen->view(), "moviePlayPause");
    ASSERT_TRUE(playPause);
    // The button can still be tapped after the failure, but the player must not start.
    tap(*playPause);
    EXPECT_EQ(player->rate(), 0.0f);
    tap(*find<ui::Button>(screen->view(), "movieDone"));
    settle();
    EXPECT_FALSE(root->presentedViewController());
}

}  // namespace movie_player_screen_tests
