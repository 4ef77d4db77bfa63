// The playback view on the manual clock with a composed two-section film on
// the real decoder: no player before the first frame, the player layer
// following the frames, the overlay container replaced or kept, play and
// pause as the screen asked, exact and fast seeks, the tap reaching only a
// delegate that answers it, `playing` left set at the end of the film.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "av/Asset.h"
#include "av/Composition.h"
#include "av/Player.h"
#include "editor/ZYRVEPlaybackView.h"
#include "platform/av/tests/TestMedia.h"
#include "ui/Gestures.h"
#include "ui/Layer.h"
#include "ui/PlayerView.h"
#include "ui/testing/ScreenTest.h"

namespace playback_view_tests {

constexpr int kClipWidth = 160, kClipHeight = 90;
constexpr int kFramesA = 75, kFramesB = 15;  // 2.5 s and 0.5 s at 30 a second

av::Time seconds(double s) { return av::Time::makeWithSeconds(s, 600); }

// Clip A's picture i of luma 20 + 2 i, clip B's of 200 + i; one after the other.
struct Film {
    fnd::testing::TempDir dir;
    std::shared_ptr<av::MutableComposition> composition = std::make_shared<av::MutableComposition>();
    bool ok = false;
    Film() {
        const std::string a = dir.path() + "/a.mov", b = dir.path() + "/b.mov";
        if (!avtest::writeGreyClip(a, kFramesA, [](int i) { return std::uint8_t(20 + 2 * i); }, kClipWidth, kClipHeight) ||
            !avtest::writeGreyClip(b, kFramesB, [](int i) { return std::uint8_t(200 + i); }, kClipWidth, kClipHeight))
            return;
        auto clipA = av::Asset::open(a), clipB = av::Asset::open(b);
        if (!clipA || !clipB) return;
        auto track = composition->addMutableTrack(av::MediaType::Video, 1);
        ok = track->insertTimeRange({seconds(0), seconds(kFramesA / 30.0)}, clipA->tracksWithMediaType(av::MediaType::Video).at(0),
                                    seconds(0)) &&
             track->insertTimeRange({seconds(0), seconds(kFramesB / 30.0)}, clipB->tracksWithMediaType(av::MediaType::Video).at(0),
                                    seconds(kFramesA / 30.0));
        composition->setNaturalSize({kClipWidth, kClipHeight});
    }
    av::PlayerItem item() const { return {composition, nullptr, nullptr}; }
};

const Film& film() {
    static Film f;
    return f;
}

struct TapCounter : ZYRVEPlaybackViewDelegate {
    bool answers = true;
    int taps = 0;
    bool respondsToCall(ZYRVEPlaybackViewCall call) const override {
        return answers && call == ZYRVEPlaybackViewCall::didTapOnPlayback;
    }
    void didTapOnPlayback() override { ++taps; }
};

class PlaybackViewTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ASSERT_TRUE(film().ok);
    }
    // Waits (real time, the clock still) for the player to be ready.
    static bool ready(const ZYRVEPlaybackView& view) {
        return fnd::testing::pumpMainUntil([&] { return view.avPlayer()->status() == av::PlayerStatus::ReadyToPlay; });
    }
    // Waits for a seek to be done and the picture of the time now to be on the player layer.
    static bool settled(const ZYRVEPlaybackView& view) {
        return fnd::testing::pumpMainUntil([&] {
            const auto& p = *view.avPlayer();
            return !p.isSeeking() && view.playerLayer()->picture() && p.displayedTime().isValid() &&
                   std::fabs(p.displayedTime().seconds() - p.currentTimeSeconds()) < 1 / 30.0 + 1e-6 &&
                   p.displayedTime().seconds() <= p.currentTimeSeconds() + 1e-6;
        });
    }
    static int grey(const ZYRVEPlaybackView& view) {
        const auto& p = view.playerLayer()->picture();
        return p ? int(std::lround(p->pixel(p->pixelWidth() / 2, p->pixelHeight() / 2).r * 255)) : -1;
    }
};

TEST_F(PlaybackViewTest, NoPlayerBeforeTheFirstFrameThenTheLayerFollowsTheFrames) {
    auto view = std::make_shared<ZYRVEPlaybackView>(ui::Rect{0, 0, 320, 180});
    EXPECT_FALSE(view->avPlayer());
    EXPECT_FALSE(view->playerLayer());
    EXPECT_FALSE(view->playing());
    EXPECT_FALSE(view->currentPlayerItem());
    EXPECT_EQ(view->renderSize(), (ui::Size{0, 0}));
    view->play();
    view->playAt(1.0);
    view->moveTo(1.0);
    view->moveAccuratelyTo(1.0);
    view->pause();
    EXPECT_FALSE(view->playing());
    EXPECT_FALSE(view->avPlayer());
    // An item handed over before the player exists plays once it does.
    view->setupPlayerItem(film().item(), nullptr);

    const ui::Rect frames[] = {{10, 20, 320, 180}, {0, 0, 480, 200}, {5, 5, 100, 300}};
    std::shared_ptr<av::Player> player;
    for (const auto& f : frames) {
        view->setFrame(f);
        ASSERT_TRUE(view->avPlayer());
        if (!player) player = view->avPlayer();
        EXPECT_EQ(view->avPlayer(), player);  // one player for the view's life
        const auto& layer = view->playerLayer();
        ASSERT_TRUE(layer);
        EXPECT_EQ(view->subviews().front(), layer);
        EXPECT_EQ(layer->bounds(), (ui::Rect{0, 0, f.width(), f.height()}));
        EXPECT_EQ(layer->center(), view->bounds().center());
        EXPECT_EQ(layer->backgroundColor(), ui::Color::black());
        EXPECT_EQ(layer->videoGravity(), ui::VideoGravity::ResizeAspect);
    }
    ASSERT_TRUE(ready(*view));
    EXPECT_EQ(player->currentItem()->asset, film().composition);
    view->setRenderSize({960, 540});
    EXPECT_EQ(view->renderSize(), (ui::Size{960, 540}));
}

TEST_F(PlaybackViewTest, ANewOverlayLayerReplacesTheContainerAndNoLayerKeepsIt) {
    auto view = std::make_shared<ZYRVEPlaybackView>(ui::Rect{});
    view->setFrame({0, 0, 320, 180});
    auto titles = ui::Layer::make();
    titles->setFrame({-100, -20, 200, 40});
    view->setupPlayerItem(film().item(), titles);
    auto first = view->syncContainer();
    ASSERT_TRUE(first);
    EXPECT_EQ(view->subviews().back(), first);  // above the picture
    EXPECT_EQ(first->bounds().size, (ui::Size{0, 0}));
    EXPECT_EQ(first->center(), (ui::Point{160, 90}));
    EXPECT_EQ(first->transform(), ui::AffineTransform());
    EXPECT_EQ(titles->superlayer(), first->layer());

    // A frame change leaves the container where it is.
    view->setFrame({0, 0, 640, 360});
    EXPECT_EQ(first->center(), (ui::Point{160, 90}));
    // No layer: the container stays.
    view->setupPlayerItem(film().item(), nullptr);
    EXPECT_EQ(view->syncContainer(), first);
    EXPECT_EQ(first->superview().get(), view.get());
    // A new layer: a new container, centred in the new bounds; the old one gone.
    auto other = ui::Layer::make();
    view->setupPlayerItem(film().item(), other);
    ASSERT_NE(view->syncContainer(), first);
    EXPECT_FALSE(first->superview());
    EXPECT_EQ(view->syncContainer()->center(), (ui::Point{320, 180}));
    EXPECT_EQ(view->subviews().back(), view->syncContainer());
    EXPECT_EQ(view->subviews().size(), 2u);

    view->uninstallPlayer();
    EXPECT_FALSE(view->syncContainer());
    EXPECT_EQ(view->subviews().size(), 1u);
    EXPECT_FALSE(view->currentPlayerItem());
    EXPECT_FALSE(view->avPlayer()->currentItem());
}

TEST_F(PlaybackViewTest, PlaysAsAskedSeeksExactlyOrFastAndStaysPlayingAtTheEnd) {
    auto view = std::make_shared<ZYRVEPlaybackView>(ui::Rect{});
    view->setFrame({0, 0, 320, 180});
    view->setupPlayerItem(film().item(), nullptr);
    ASSERT_TRUE(ready(*view));
    auto player = view->avPlayer();

    // A pause without a play leaves the player alone.
    player->play();
    view->pause();
    EXPECT_EQ(player->rate(), 1.0f);
    player->pause();

    // playAt: the exact time, then playing on from it.
    view->playAt(1.5);
    EXPECT_TRUE(view->playing());
    EXPECT_NEAR(player->currentTimeSeconds(), 1.5, 1e-6);
    ASSERT_TRUE(settled(*view));
    EXPECT_EQ(player->displayedTime(), seconds(1.5));
    step(0.1);
    EXPECT_NEAR(player->currentTimeSeconds(), 1.6, 1e-6);
    view->pause();
    EXPECT_FALSE(view->playing());
    EXPECT_EQ(player->rate(), 0.0f);

    // moveAccuratelyTo shows the exact picture; moveTo the key frame at or before the time.
    view->moveAccuratelyTo(1.9);
    ASSERT_TRUE(settled(*view));
    EXPECT_NEAR(player->currentTimeSeconds(), 1.9, 1e-6);
    const int exact = grey(*view);
    view->moveTo(1.9);
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return player->currentTimeSeconds() < 1.9 - 1e-6; }));
    const double key = player->currentTimeSeconds();
    ASSERT_TRUE(settled(*view));
    EXPECT_LT(key, 1.9 - 0.1);  // the clip's key frames are two seconds apart
    const int atKey = grey(*view);
    EXPECT_NE(atKey, exact);
    view->moveAccuratelyTo(key);
    ASSERT_TRUE(settled(*view));
    EXPECT_EQ(grey(*view), atKey);

    // Playing into the second section and past the end: the player stops,
    // `playing` stays set until the screen pauses.
    view->playAt(2.8);
    ASSERT_TRUE(settled(*view));
    for (int i = 0; i < 10; ++i) step(0.05);
    ASSERT_TRUE(settled(*view));
    EXPECT_GT(grey(*view), 180);  // clip B's greys
    step(0.5);
    EXPECT_EQ(player->rate(), 0.0f);
    EXPECT_EQ(player->currentTime(), player->duration());
    EXPECT_TRUE(view->playing());
    view->pause();
    EXPECT_FALSE(view->playing());
}

TEST_F(PlaybackViewTest, ATapReachesOnlyADelegateThatAnswersIt) {
    auto view = std::make_shared<ZYRVEPlaybackView>(ui::Rect{});
    view->setFrame({40, 40, 320, 180});
    view->setupPlayerItem(film().item(), ui::Layer::make());
    showView(view);
    layout();
    auto delegate = std::make_shared<TapCounter>();
    view->setPlaybackDelegate(delegate);
    tap(*view);
    EXPECT_EQ(delegate->taps, 1);
    delegate->answers = false;
    tap(*view);
    EXPECT_EQ(delegate->taps, 1);
    // Two fingers are no tap.
    delegate->answers = true;
    const ui::Point c = centerOf(*view);
    touchDown(c, 0);
    touchDown({c.x + 30, c.y}, 1);
    step(0.05);
    touchUp(c, 0);
    touchUp({c.x + 30, c.y}, 1);
    step(0.5);
    EXPECT_EQ(delegate->taps, 1);
    tap(*view);
    EXPECT_EQ(delegate->taps, 2);
    view->setPlaybackDelegate({});
    tap(*view);  // nobody to tell
}

}  // namespace playback_view_tests
