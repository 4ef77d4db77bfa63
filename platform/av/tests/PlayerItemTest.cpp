// The player of a composed film on the real decoder and the manual clock:
// two sections (clip A's 90 pictures, clip B's 30, each picture its own
// grey) composed by the grey compositor into a player view. Each picture
// shown is the one the item's frame reader composes for that time; seeks
// land exactly or on the key frame before; the periodic observer, the end,
// the sound, replacing the item. Seeks with a tolerance on a movie file.
#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "audio/Audio.h"
#include "av/Asset.h"
#include "av/Composition.h"
#include "av/Player.h"
#include "av/VideoCompositionRenderer.h"
#include "fnd/testing/Testing.h"
#include "platform/av/tests/ExportFixtures.h"
#include "platform/av/tests/TestMedia.h"
#include "ui/PlayerView.h"

namespace player_item_tests {

constexpr int kWidth = 160, kHeight = 90;
constexpr int kFramesA = 90, kFramesB = 30;
constexpr double kFilmSeconds = (kFramesA + kFramesB) / 30.0;

av::Time at(double seconds) { return av::Time::makeWithSeconds(seconds, 600); }

// Presentation times (seconds) of the key pictures of a movie's video stream.
std::vector<double> keyFrameTimes(const std::string& path) {
    std::vector<double> keys;
    AVFormatContext* f = nullptr;
    if (avformat_open_input(&f, path.c_str(), nullptr, nullptr) < 0) return keys;
    avformat_find_stream_info(f, nullptr);
    const int v = av_find_best_stream(f, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVPacket* p = av_packet_alloc();
    while (v >= 0 && av_read_frame(f, p) >= 0) {
        if (p->stream_index == v && (p->flags & AV_PKT_FLAG_KEY))
            keys.push_back(double(p->pts) * av_q2d(f->streams[v]->time_base));
        av_packet_unref(p);
    }
    av_packet_free(&p);
    avformat_close_input(&f);
    std::sort(keys.begin(), keys.end());
    return keys;
}

double lastKeyAtOrBefore(const std::vector<double>& keys, double t) {
    double best = 0;
    for (double k : keys)
        if (k <= t + 1e-9) best = k;
    return best;
}

// The film, written once for the suite (its folder goes at exit).
struct Film {
    fnd::testing::TempDir dir;
    std::string a, b, tone;
    std::shared_ptr<av::MutableComposition> composition = std::make_shared<av::MutableComposition>();
    std::shared_ptr<av::MutableComposition> withSound;
    std::shared_ptr<av::MutableVideoComposition> videoComposition = std::make_shared<av::MutableVideoComposition>();
    std::vector<double> keysA, keysB;
    bool ok = false;

    Film() {
        a = dir.path() + "/a.mov";
        b = dir.path() + "/b.mov";
        tone = dir.path() + "/tone.wav";
        if (!avtest::writeGreyClip(a, kFramesA, [](int i) { return std::uint8_t(20 + 2 * i); }, kWidth, kHeight) ||
            !avtest::writeGreyClip(b, kFramesB, [](int i) { return std::uint8_t(204 + i); }, kWidth, kHeight) ||
            !avtest::writeToneWav(tone, 1.0, 0.5))
            return;
        auto clipA = av::Asset::open(a), clipB = av::Asset::open(b), sound = av::Asset::open(tone);
        if (!clipA || !clipB || !sound) return;
        auto video = composition->addMutableTrack(av::MediaType::Video, 1);
        const double secondsA = kFramesA / 30.0, secondsB = kFramesB / 30.0;
        if (!video->insertTimeRange({at(0), at(secondsA)}, clipA->tracksWithMediaType(av::MediaType::Video).at(0), at(0)) ||
            !video->insertTimeRange({at(0), at(secondsB)}, clipB->tracksWithMediaType(av::MediaType::Video).at(0),
                                    at(secondsA)))
            return;
        composition->setNaturalSize({kWidth, kHeight});
        withSound = composition->copy();
        auto audio = withSound->addMutableTrack(av::MediaType::Audio, 2);
        if (!audio->insertTimeRange({at(0), at(1.0)}, sound->tracksWithMediaType(av::MediaType::Audio).at(0), at(0)))
            return;
        videoComposition->setFrameDuration(av::Time::make(1, 30));
        videoComposition->setRenderSize({kWidth, kHeight});
        videoComposition->setInstructions(
            {std::make_shared<avexport::TrackInstruction>(avexport::range(0, secondsA), std::vector<std::int32_t>{1}),
             std::make_shared<avexport::TrackInstruction>(avexport::range(secondsA, secondsB), std::vector<std::int32_t>{1})});
        // A compositor of its own for every reader and player.
        videoComposition->setCustomVideoCompositorFactory([] { return std::make_shared<avexport::GreyCompositor>(); });
        keysA = keyFrameTimes(a);
        keysB = keyFrameTimes(b);
        ok = true;
    }
    av::PlayerItem item() const { return {composition, videoComposition, nullptr}; }
};

const Film& film() {
    static Film f;
    return f;
}

// The grey of a picture's centre (-1: none).
int grey(const std::shared_ptr<ui::Image>& picture) {
    if (!picture) return -1;
    return int(std::lround(picture->pixel(picture->pixelWidth() / 2, picture->pixelHeight() / 2).r * 255));
}
int grey(const vt::PixelBufferRef& b) {
    if (!b) return -1;
    b->lockBaseAddress(true);
    const int g = b->baseAddressOfPlane(0)[std::size_t(b->height() / 2) * b->bytesPerRowOfPlane(0) + 4 * std::size_t(b->width() / 2)];
    b->unlockBaseAddress(true);
    return g;
}

class PlayerItemTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        audio::selectOutput("null");
        ASSERT_TRUE(film().ok);
        view = std::make_shared<ui::PlayerView>(ui::Rect{0, 0, 320, 180});
        reader = av::PlayerItemFrameReader::make(film().item());
        ASSERT_TRUE(reader);
    }
    void TearDown() override {
        audio::setNullBlockHook({});
        AppTest::TearDown();
    }
    std::shared_ptr<av::Player> open(const av::PlayerItem& item) {
        auto player = av::Player::create(item);
        EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return player->status() != av::PlayerStatus::Unknown; }));
        EXPECT_EQ(player->status(), av::PlayerStatus::ReadyToPlay) << (player->error() ? player->error()->message : "");
        player->setPlayerView(view);
        return player;
    }
    // What the frame reader composes for the time.
    int reference(double seconds) { return grey(reader->frameAtTime(av::Time::make(std::llround(seconds * 1e6), 1'000'000))); }
    // What it composes for the player's time now.
    int referenceNow(const av::Player& player) { return reference(player.currentTimeSeconds()); }
    // Waits (real time, the clock still) for the view to show that grey.
    bool shows(int g) {
        return fnd::testing::pumpMainUntil([&] { return grey(view->picture()) == g; }, 5.0);
    }
    bool seek(av::Player& player, double seconds, av::Time tolerance) {
        bool finished = false, called = false;
        player.seekToTime(at(seconds), tolerance, tolerance, [&](bool f) { finished = f, called = true; });
        return fnd::testing::pumpMainUntil([&] { return called; }) && finished;
    }

    // A player of clip A's movie file shown on its key frame at `key`; that picture's grey.
    std::shared_ptr<av::Player> movieOnItsKeyFrame(double key, int& keyGrey) {
        auto player = av::Player::create(film().a);
        if (!fnd::testing::pumpMainUntil([&] { return player->status() != av::PlayerStatus::Unknown; })) return nullptr;
        player->setPlayerView(view);
        if (!seek(*player, key, av::Time::zero()) ||
            !fnd::testing::pumpMainUntil([&] { return view->picture() && player->displayedTime().isValid(); }))
            return nullptr;
        EXPECT_NEAR(player->displayedTime().seconds(), key, 1e-3);
        keyGrey = grey(view->picture());
        return player;
    }

    std::shared_ptr<ui::PlayerView> view;
    std::unique_ptr<av::PlayerItemFrameReader> reader;
};

TEST_F(PlayerItemTest, ShowsThePictureTheReaderComposesForEachTimeAcrossTheSections) {
    auto player = open(film().item());
    EXPECT_NEAR(player->duration().seconds(), kFilmSeconds, 1e-6);
    EXPECT_EQ(player->width(), kWidth);
    EXPECT_FALSE(player->hasAudio());
    EXPECT_EQ(player->currentItem()->asset, film().composition);
    EXPECT_TRUE(player->url().empty());
    ASSERT_TRUE(shows(reference(0)));

    int observed = 0;
    double lastObserved = -1;
    auto observer = player->addPeriodicTimeObserver(av::Time::make(5, 1000), [&](av::Time t) {
        ++observed;
        lastObserved = t.seconds();
    });
    int ends = 0;
    auto end = player->observeDidPlayToEnd([&] { ++ends; });
    player->play();
    // The first tenth of a second frame by frame: the observer every 5 ms.
    for (int frame = 1; frame <= 3; ++frame) {
        observed = 0;
        for (int i = 0; i < 6; ++i) advance(1 / 180.0);
        fnd::testing::pumpMain();
        EXPECT_TRUE(shows(referenceNow(*player))) << frame;
        EXPECT_GE(observed, 6) << frame;
        EXPECT_NEAR(lastObserved, player->currentTimeSeconds(), 0.006);
    }
    EXPECT_NE(referenceNow(*player), reference(0));
    // From the middle of picture 87 over the cut between the sections to the end.
    ASSERT_TRUE(seek(*player, 87.5 / 30, av::Time::zero()));
    ASSERT_EQ(player->rate(), 1.0f);
    for (double t = 87.5 / 30; t < kFilmSeconds; t += 1 / 30.0) {
        EXPECT_NEAR(player->currentTimeSeconds(), t, 1e-4);
        EXPECT_TRUE(shows(reference(t))) << t;
        advance(1 / 30.0);
    }
    EXPECT_NE(reference(2.95), reference(3.05));
    advance(0.2);
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return ends > 0; }));
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(player->rate(), 0.0f);
    EXPECT_EQ(player->currentTime(), player->duration());
    EXPECT_TRUE(shows(reference(kFilmSeconds - 1 / 60.0)));
    player->play();  // at the end it stays there
    advance(0.5);
    fnd::testing::pumpMain();
    EXPECT_EQ(ends, 1);
}

TEST_F(PlayerItemTest, SeeksLandOnTheExactPictureOrTheKeyFrameBefore) {
    const double keyA = lastKeyAtOrBefore(film().keysA, 2.5);
    ASSERT_LT(keyA, 2.5 - 0.1) << "clip A needs a key frame well before 2.5 s";
    const double keyB = 3.0 + lastKeyAtOrBefore(film().keysB, 0.5);
    ASSERT_LT(keyB, 3.5);
    auto player = open(film().item());
    ASSERT_TRUE(shows(reference(0)));
    const struct {
        double target;
        av::Time tolerance;
        double lands;
    } cases[] = {
        {2.5, av::Player::defaultTolerance(), keyA},
        {2.5, av::Time::zero(), 2.5},
        {2.5, av::Time::makeWithSeconds(0.1), 2.5},  // the key frame lies further back
        {2.5, av::Time::makeWithSeconds(1.9), keyA},
        {3.5, av::Player::defaultTolerance(), keyB},  // the second section's own key frame
        {3.5, av::Time::zero(), 3.5},
        {9.0, av::Time::zero(), kFilmSeconds},  // clamped to the end: the last picture
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target << " with " << c.tolerance.seconds());
        ASSERT_TRUE(seek(*player, c.target, c.tolerance));
        EXPECT_NEAR(player->currentTimeSeconds(), c.lands, 1e-5);
        EXPECT_TRUE(shows(reference(std::min(c.lands, kFilmSeconds - 1 / 60.0))));
    }
    EXPECT_NE(reference(keyA), reference(2.5));
    // Paused after a seek: the time stays.
    advance(0.5);
    fnd::testing::pumpMain();
    EXPECT_NEAR(player->currentTimeSeconds(), kFilmSeconds, 1e-6);
}

TEST_F(PlayerItemTest, TheMixPlaysWhilePlayingAndAnItemCanBeReplaced) {
    std::atomic<int> loud{0};
    audio::setNullBlockHook([&](const float* s, std::size_t frames, int voices) {
        float peak = 0;
        for (std::size_t i = 0; i < 2 * frames; ++i) peak = std::max(peak, std::fabs(s[i]));
        if (voices == 1 && peak > 0.3f) ++loud;
    });
    auto player = av::Player::create();
    EXPECT_EQ(player->status(), av::PlayerStatus::Unknown);
    player->setPlayerView(view);
    player->play();  // asked for before there is an item: kept for it
    player->replaceCurrentItem({film().withSound, film().videoComposition, nullptr});
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return player->status() != av::PlayerStatus::Unknown; }));
    ASSERT_EQ(player->status(), av::PlayerStatus::ReadyToPlay) << (player->error() ? player->error()->message : "");
    EXPECT_TRUE(player->hasAudio());
    EXPECT_EQ(player->rate(), 1.0f);
    advance(0.1);
    EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return loud.load() >= 30; }));
    EXPECT_TRUE(shows(reference(0.1)));

    // Another item plays from its start at the running rate; reports of the old one are dropped.
    int ends = 0;
    auto end = player->observeDidPlayToEnd([&] { ++ends; });
    player->replaceCurrentItem(film().item());
    EXPECT_EQ(player->status(), av::PlayerStatus::Unknown);
    EXPECT_FALSE(view->picture());
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return player->status() == av::PlayerStatus::ReadyToPlay; }));
    EXPECT_FALSE(player->hasAudio());
    EXPECT_EQ(player->currentTime(), av::Time::zero());
    EXPECT_EQ(player->rate(), 1.0f);
    EXPECT_TRUE(shows(reference(0)));

    // Emptied: nothing shown, nothing plays, the end never comes.
    player->replaceCurrentItem({});
    EXPECT_FALSE(player->currentItem());
    EXPECT_FALSE(view->picture());
    advance(5);
    fnd::testing::pumpMainUntil([] { return false; }, 0.05);
    EXPECT_EQ(player->status(), av::PlayerStatus::Unknown);
    EXPECT_EQ(ends, 0);
}

TEST_F(PlayerItemTest, AFilmThatCannotBeComposedFails) {
    fnd::testing::TempDir dir;
    const std::string gone = dir.path() + "/gone.mov";
    ASSERT_TRUE(avtest::writeGreyClip(gone, 3, 100, kWidth, kHeight));
    auto clip = av::Asset::open(gone);
    ASSERT_TRUE(clip);
    auto missing = std::make_shared<av::MutableComposition>();
    missing->setNaturalSize({kWidth, kHeight});
    ASSERT_TRUE(missing->addMutableTrack(av::MediaType::Video, 1)
                    ->insertTimeRange({at(0), at(0.1)}, clip->tracksWithMediaType(av::MediaType::Video).at(0), at(0)));
    std::filesystem::remove(gone);
    const av::PlayerItem items[] = {{missing, nullptr, nullptr}, {std::make_shared<av::MutableComposition>(), nullptr, nullptr}};
    for (const auto& item : items) {
        auto player = av::Player::create(item);
        ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return player->status() != av::PlayerStatus::Unknown; }));
        EXPECT_EQ(player->status(), av::PlayerStatus::Failed);
        ASSERT_TRUE(player->error());
        EXPECT_EQ(player->error()->code, av::kPlayerErrorDecodeFailed) << player->error()->message;
        bool finished = true;
        player->seekToTime(at(0.05), av::Player::defaultTolerance(), av::Player::defaultTolerance(),
                           [&](bool f) { finished = f; });
        EXPECT_FALSE(finished);
    }
}

TEST_F(PlayerItemTest, AMovieFileSeeksToItsKeyFrameWithTheDefaultTolerance) {
    const double key = lastKeyAtOrBefore(film().keysA, 2.5);
    int keyGrey = -1;
    auto player = movieOnItsKeyFrame(key, keyGrey);
    ASSERT_TRUE(player);
    ASSERT_TRUE(seek(*player, 2.5, av::Time::zero()));
    EXPECT_NEAR(player->currentTimeSeconds(), 2.5, 1e-6);
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return std::fabs(player->displayedTime().seconds() - 2.5) < 1e-3; }));
    EXPECT_NE(grey(view->picture()), keyGrey);

    ASSERT_TRUE(seek(*player, 2.5, av::Player::defaultTolerance()));
    EXPECT_NEAR(player->currentTimeSeconds(), key, 1e-3);
    EXPECT_TRUE(shows(keyGrey));
    EXPECT_NEAR(player->displayedTime().seconds(), key, 1e-3);
    // Playing on from the key frame.
    player->play();
    advance(0.1);
    EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return player->displayedTime().seconds() > key + 0.05; }));
}

// A seek's pictures come while the main thread is busy, behind a report of
// pictures decoded before it: the landing picture is shown, not one the
// decoder went on to past it.
TEST_F(PlayerItemTest, ATolerantSeekShowsItsLandingPictureWhenTheMainThreadComesLate) {
    const double key = lastKeyAtOrBefore(film().keysA, 2.5);
    int keyGrey = -1;
    auto player = movieOnItsKeyFrame(key, keyGrey);
    ASSERT_TRUE(player);
    // An exact seek to 2.5 whose picture is decoded and reported to a main
    // thread that does not look yet; then a tolerant one to the same time.
    player->seekToTime(at(2.5), av::Time::zero(), av::Time::zero());
    ASSERT_TRUE(fnd::testing::waitUntil([&] { return player->picturesWaiting() > 0; }));
    bool called = false;
    player->seekToTime(at(2.5), av::Player::defaultTolerance(), av::Player::defaultTolerance(),
                       [&](bool) { called = true; });
    // Its landing picture and the next are decoded before the main thread comes.
    ASSERT_TRUE(fnd::testing::waitUntil([&] { return player->picturesWaiting() >= 2; }));
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return called; }));
    EXPECT_NEAR(player->currentTimeSeconds(), key, 1e-3);
    EXPECT_NEAR(player->displayedTime().seconds(), key, 1e-3);
    EXPECT_TRUE(shows(keyGrey));
}

}  // namespace player_item_tests
