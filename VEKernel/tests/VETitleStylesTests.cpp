/*
 * Checks what layers a title segment turns into and how the composing step that makes them shares
 * work with the main queue. The first tests call the static generators of VETextComposeState
 * directly and compare bounds, fonts, colours and animations with literal values for a 320 by 180
 * playback size. The later ones drive the step through a VEMovieContext: its background half runs
 * off the main thread and waits for a block posted to the main queue, so the test thread decides,
 * by pumping or not pumping, whether a title gets made. The context carries the shared state:
 * segments, index, finished layers and end time.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "VEKernel/Film/FilmComposition/VEMovieContext.h"
#include "VEKernel/Film/FilmComposition/VETextComposeState.h"
#include "VEKernel/Film/VEFilmSegmentManager.h"
#include "VEKernel/Film/VETextSegment.h"
#include "VEKernel/Helper/VEHelper.h"
#include "dispatch/OperationQueue.h"
#include "dispatch/Dispatch.h"
#include "fnd/testing/Testing.h"
#include "ui/Animation.h"
#include "ui/Layer.h"
#include "ui/Screen.h"
#include "ui/TextLayer.h"

namespace vetitlestylestests {

using LayerList = VETextComposeState::LayerList;

// With 600 units to the second the times used here are exact: 0.5 s is 300 units. That is why end
// times can be compared with plain equality further down.
av::Time seconds(double s) { return av::Time::makeWithSeconds(s, 600); }

// Builds a segment that belongs to no track, so nothing shifts its start: overlapping or unordered
// times stay just as the test gives them.
std::shared_ptr<VETextSegment> title(int style, double start, double duration, std::string text = "HELLO") {
    auto t = std::make_shared<VETextSegment>();
    t->setUuid(VEHelper::createUUID());
    t->setText(std::move(text));
    t->setStyle(style);
    t->setStartTimeInTrack(seconds(start));
    t->setDurationTime(seconds(duration));
    return t;
}

// The generator appends to the list it is given, so a fresh list holds the layers of this one
// segment and an empty result means the style made none.
LayerList layersOf(const VETextSegment& segment) {
    LayerList out;
    VETextComposeState::generateTextLayerForSegment(segment, out);
    return out;
}

// What a text layer shows, read back from its one run.
struct Shown {
    std::string font;
    double size = 0;
    ui::Color fill, stroke;
    double strokeWidth = 0;
};
// EXPECT is used because the ASSERT macros need a function returning void. A string without runs
// therefore has to return early, before runs.front() is touched. Missing attributes come back as
// an empty font name, size 0 or the clear colour, which then fail the caller's comparison instead
// of crashing.
Shown shown(const ui::TextLayer& layer) {
    const auto& runs = layer.string().runs();
    EXPECT_EQ(runs.size(), 1u);
    if (runs.empty()) return {};
    const auto& a = runs.front().attributes;
    return {a.font ? a.font->name() : "", a.font ? a.font->pointSize() : 0, a.color.value_or(ui::Color::clear()),
            a.strokeColor.value_or(ui::Color::clear()), a.strokeWidth};
}

// Counts finished compositions, so a test can tell none from one and one from several.
class Observer : public IVEMovieComposing {
public:
    void didCompose(const std::shared_ptr<av::PlayerItem>&, const LayerList& textLayer, const std::string&) override {
        ++composed;
        layers = textLayer;
    }
    int composed = 0;
    LayerList layers;
};

class VETitleStylesTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The main screen is shared by the whole process, so its size and scale are kept here for
        // TearDown to put back. Without that, a test that reconfigures the screen would change the
        // margins and scale seen by later ones.
        savedScreen_ = ui::Screen::main().size();
        savedScale_ = ui::Screen::main().scale();
        VEHelper::setPlaybackSize({320, 180});
        // The expected values depend on both settings: the playback size gives the 320 point width
        // and the centre at 160, 90, while the screen gives the side margin and the contents scale
        // of 2.
        ui::Screen::main().configure(ui::Size{320, 568}, 2);
    }
    void TearDown() override {
        ui::Screen::main().configure(savedScreen_, savedScale_);
        AppTest::TearDown();
    }
    // Ticks the animator before reading, so that the value belongs to the time the test has
    // advanced to. It reads the presentation, since the layer's own position stays at its resting
    // place while an animation runs. The member pointer lets the roll read y and the marquee read
    // x.
    static double presented(const ui::Layer& layer, double ui::Point::*axis) {
        ui::Animator::tick();
        return layer.presentation().position.*axis;
    }

private:
    ui::Size savedScreen_;
    double savedScale_ = 2;
};

TEST_F(VETitleStylesTest, GeometryFontsAndColoursPerStyle) {
    const ui::Color white = ui::Color::white(), outline = ui::Color::black().withAlpha(0.8);
    // A margin of 12 points on both sides of the 320 point width: 320 - 2 * 12 = 296.
    const ui::Rect inset{12, 0, 296, 22.5};
    struct Expected {
        int style;
        std::size_t layer;  // which of the style's layers
        ui::Rect bounds;
        ui::Point position;
        const char* font;
        double size;
        ui::TextAlignment alignment;
        ui::Color fill, stroke;
    };
    // Style 3 has two rows because it makes two text layers, the grey one first and the white one
    // over it. For styles 5 and 6 the text is layer 1, as layer 0 is the gradient band checked
    // after this loop. Style 7, the rolling cast, has a test of its own.
    const Expected cases[] = {
        {1, 0, {0, 0, 320, 22.5}, {160, 153.5}, "BankGothicBT-Light", 22.5, ui::TextAlignment::Center, white, outline},
        {2, 0, {0, 0, 320, 30}, {160, 90}, "BankGothicBT-Light", 30, ui::TextAlignment::Center, white, outline},
        {3, 0, {0, 0, 320, 30}, {160, 148.5}, "BankGothicBT-Light", 30, ui::TextAlignment::Left, ui::Color::gray(0.5),
         ui::Color::black()},
        {3, 1, inset, {160, 153.5}, "BankGothicBT-Light", 22.5, ui::TextAlignment::Left, white, outline},
        {4, 0, inset, {160, 153.5}, "BankGothicBT-Light", 22.5, ui::TextAlignment::Right, white, outline},
        {5, 1, inset, {160, 153.5}, "BankGothicBT-Medium", 22.5, ui::TextAlignment::Left, white,
         ui::Color::gray(0, 0.8)},
        {6, 1, inset, {160, 153.5}, "BankGothicBT-Medium", 22.5, ui::TextAlignment::Left, ui::Color::gray(1),
         ui::Color::gray(1, 0.8)},
        {8, 0, inset, {160, 153.5}, "BankGothicBT-Light", 22.5, ui::TextAlignment::Right, white, outline},
    };
    for (const auto& e : cases) {
        SCOPED_TRACE(testing::Message() << "style " << e.style << " layer " << e.layer);
        const auto layers = layersOf(*title(e.style, 2, 3));
        // Stops before the index below could run past the end if a style made fewer layers than
        // the table expects.
        ASSERT_GT(layers.size(), e.layer);
        auto text = std::dynamic_pointer_cast<ui::TextLayer>(layers[e.layer]);
        ASSERT_TRUE(text);
        EXPECT_EQ(text->bounds(), e.bounds);
        EXPECT_NEAR(text->position().x, e.position.x, 1e-9);
        EXPECT_NEAR(text->position().y, e.position.y, 1e-5);
        EXPECT_EQ(text->alignmentMode(), e.alignment);
        EXPECT_EQ(text->contentsScale(), 2.0);
        const Shown s = shown(*text);
        EXPECT_EQ(s.font, e.font);
        EXPECT_DOUBLE_EQ(s.size, e.size);
        EXPECT_EQ(s.strokeWidth, -2.0);
        EXPECT_EQ(s.fill, e.style == 6 ? ui::Color::gray(0) : e.fill);
        EXPECT_EQ(s.stroke, e.style == 6 ? ui::Color::gray(1, 0.8) : e.stroke);
        // Every layer fades in at the start and out at the end.
        ASSERT_TRUE(text->animationForKey("fadeIn"));
        EXPECT_EQ(text->animationForKey("fadeIn")->beginTime, 2.0);
        ASSERT_TRUE(text->animationForKey("fadeOut"));
        // The title starts at 2 and lasts 3, so the fade-out begins at 2 + 3 = 5, the moment the
        // title's time is over, and not some time before it.
        EXPECT_EQ(text->animationForKey("fadeOut")->beginTime, 5.0);
    }
    // The bands: black to clear for 5, white to clear for 6, left to right, at 0.8.
    for (int style : {5, 6}) {
        SCOPED_TRACE(style);
        const double g = style == 5 ? 0 : 1;
        const auto layers = layersOf(*title(style, 0, 3));
        // The band comes first in the list and the text second; the order matters because the text
        // has to lie on top of the band.
        ASSERT_EQ(layers.size(), 2u);
        auto band = std::dynamic_pointer_cast<ui::GradientLayer>(layers[0]);
        ASSERT_TRUE(band);
        EXPECT_EQ(band->bounds(), (ui::Rect{0, 0, 320, 30}));
        // The same centre as the text of these styles, so the 30 point band reaches 3.75 points
        // beyond the 22.5 point text above and below.
        EXPECT_NEAR(band->position().y, 153.5, 1e-5);
        EXPECT_EQ(band->colors(), (std::vector<ui::Color>{ui::Color::gray(g, 1), ui::Color::gray(g, 0)}));
        EXPECT_EQ(band->startPoint(), (ui::Point{0, 0.5}));
        EXPECT_EQ(band->endPoint(), (ui::Point{1, 0.5}));
        EXPECT_DOUBLE_EQ(band->opacity(), 0.8);
        EXPECT_TRUE(band->animationForKey("fadeOut"));
        EXPECT_FALSE(band->animationForKey("fadeIn"));  // a title at 0 shows at once
    }
    // On a screen 768 points wide the margin is 5 points.
    ui::Screen::main().configure(ui::Size{768, 1024}, 2);
    const auto logo = layersOf(*title(4, 0, 3));
    ASSERT_EQ(logo.size(), 1u);
    // Only the margin follows the screen. The width still comes from the 320 point playback size:
    // 320 - 2 * 5 = 310.
    EXPECT_EQ(logo[0]->bounds(), (ui::Rect{5, 0, 310, 22.5}));
}

TEST_F(VETitleStylesTest, StylesAddTheirLayersInOrderAndOthersNone) {
    LayerList all;
    // All three calls share one list, so each has to append and leave the earlier layers alone: 1
    // + 2 + 2 = 5.
    for (int style : {1, 3, 5}) VETextComposeState::generateTextLayerForSegment(*title(style, 1, 2), all);
    ASSERT_EQ(all.size(), 5u);
    auto subtitle = std::dynamic_pointer_cast<ui::TextLayer>(all[0]);
    auto echo = std::dynamic_pointer_cast<ui::TextLayer>(all[1]);
    auto echoMain = std::dynamic_pointer_cast<ui::TextLayer>(all[2]);
    auto band = std::dynamic_pointer_cast<ui::GradientLayer>(all[3]);
    auto bandText = std::dynamic_pointer_cast<ui::TextLayer>(all[4]);
    ASSERT_TRUE(subtitle && echo && echoMain && band && bandText);
    EXPECT_EQ(subtitle->alignmentMode(), ui::TextAlignment::Center);
    EXPECT_EQ(shown(*echo).fill, ui::Color::gray(0.5));
    EXPECT_EQ(shown(*echoMain).fill, ui::Color::white());
    EXPECT_EQ(shown(*bandText).font, "BankGothicBT-Medium");
    // Style numbers outside the known ones, below as well as above, give an empty list and no
    // fallback style.
    for (int style : {0, 9, -1}) EXPECT_TRUE(layersOf(*title(style, 0, 1)).empty()) << style;
}

TEST_F(VETitleStylesTest, CastOfTwoLinesShowsThreeAndRollsUpOverTheTitle) {
    fnd::testing::ConsoleCapture console;
    auto cast = VETextComposeState::generateCastLayer(*title(7, 1, 4, "ALICE\nBOB"));
    ASSERT_TRUE(cast);
    EXPECT_EQ(cast->string().string(), "CAST\nALICE\nBOB");
    EXPECT_EQ(cast->truncationMode(), ui::TextTruncation::Middle);
    const auto lines = cast->layoutLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "CAST");
    const ui::Font font = *cast->string().runs().front().attributes.font;
    // The descender is negative, so d is its positive depth. Each of the three lines, the added
    // heading included, takes the ascent plus twice that depth.
    const double a = font.ascender(), d = -font.descender(), h = 3 * (a + 2 * d);
    EXPECT_NEAR(cast->bounds().height(), h, 1e-9);
    EXPECT_EQ(cast->bounds().width(), 320);
    EXPECT_EQ(cast->position(), (ui::Point{160, 90}));
    auto roll = std::dynamic_pointer_cast<ui::BasicAnimation>(cast->animationForKey("cast"));
    ASSERT_TRUE(roll);
    EXPECT_EQ(roll->keyPath, "position.y");
    EXPECT_EQ(roll->beginTime, 1.0);
    EXPECT_EQ(roll->duration, 4.0);
    // Together with the forwards fill mode this holds the final value after the roll. Otherwise
    // the layer would jump back to its own position at y 90, the middle of the frame.
    EXPECT_FALSE(roll->removedOnCompletion);
    EXPECT_EQ(roll->fillMode, ui::FillMode::Forwards);
    EXPECT_EQ(console.linesWith("animation.duration:4.000000"), 1);
    // From just below the frame to just above it.
    advance(1);
    EXPECT_NEAR(presented(*cast, &ui::Point::y), 180 + h / 2, 0.5);
    advance(2);
    // Two of the four seconds have passed, so a linear roll is halfway between 180 + h / 2 and -h
    // / 2. The height cancels out and leaves 90.
    EXPECT_NEAR(presented(*cast, &ui::Point::y), 90, 0.5);
    // Goes to 5.5 s, half a second past the roll's end at 5, so the check below sees the held
    // value and not the last animated one.
    advance(2.5);
    EXPECT_NEAR(presented(*cast, &ui::Point::y), -h / 2, 1e-6);
}

// The slide takes the title's length less half a second: 3 - 0.5 = 2.5. It runs from 480, a full
// frame width right of the centre, to 160, and passes 320 after 1.25 s.
TEST_F(VETitleStylesTest, MarqueeOfThreeSecondsSlidesForTwoAndAHalf) {
    auto marquee = VETextComposeState::generateMarqueeLayer(*title(8, 1, 3));
    auto slide = std::dynamic_pointer_cast<ui::BasicAnimation>(marquee->animationForKey("marquee"));
    ASSERT_TRUE(slide);
    EXPECT_EQ(slide->keyPath, "position.x");
    EXPECT_DOUBLE_EQ(slide->duration, 2.5);
    EXPECT_EQ(slide->beginTime, 1.0);
    EXPECT_FALSE(slide->removedOnCompletion);
    advance(1);
    EXPECT_NEAR(presented(*marquee, &ui::Point::x), 480, 0.5);
    advance(1.25);
    EXPECT_NEAR(presented(*marquee, &ui::Point::x), 320, 0.5);
    advance(1.25);
    EXPECT_NEAR(presented(*marquee, &ui::Point::x), 160, 1e-6);
    advance(0.5);  // resting for the last half second
    EXPECT_NEAR(presented(*marquee, &ui::Point::x), 160, 1e-6);
}

TEST_F(VETitleStylesTest, ARunMakesOneTitleOnTheMainQueueThenHandsOver) {
    auto c = VEMovieContext::make();
    auto step = std::dynamic_pointer_cast<VETextComposeState>(c->stateOfComposeText);
    ASSERT_TRUE(step);
    // Out of time order: the end time is that of the last in the list.
    c->textSegments = {title(1, 5, 2), title(0, 0, 1), title(3, 1, 1)};
    // Set by hand because the step is driven alone here, without the rest of the chain. The step
    // compares its index with this count to tell when the titles are used up.
    c->countOfText = 3;
    // Style 1 adds one layer, style 0 none and style 3 two, giving 1, 1 and 3. A title without
    // layers still uses up its run and still sets the end time.
    const std::vector<std::size_t> layersAfter = {1, 1, 3};
    const std::vector<double> endAfter = {7, 1, 2};
    // One run more than there are titles: the fourth finds nothing left, adds no layer and names
    // the video state as the next one.
    for (std::size_t run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        step->prepare();
        std::atomic<bool> done{false};
        // background() blocks until the main queue has run its block, so it needs a thread of its
        // own while this one pumps.
        std::thread worker([&] {
            step->background();
            done = true;
        });
        // Pumping has to come before the join. Joining first would block the one thread that can
        // run the block the worker waits for.
        EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return done.load(); }));
        worker.join();
        if (run < 3) {
            EXPECT_EQ(c->indexOfText, std::int32_t(run + 1));
            EXPECT_EQ(c->textLayer.size(), layersAfter[run]);
            EXPECT_EQ(c->textEndTime, seconds(endAfter[run]));
            EXPECT_EQ(step->nextState(), c->stateOfComposeText);
        } else {
            EXPECT_EQ(step->nextState(), c->stateOfBeginVideo);
            EXPECT_EQ(c->textLayer.size(), 3u);
        }
    }
}

TEST_F(VETitleStylesTest, ACancelWhileATitleWaitsReturnsAndItsBlockAddsNothing) {
    // The step alone: cancelled while it waits, the main queue not yet run.
    {
        auto c = VEMovieContext::make();
        auto step = std::dynamic_pointer_cast<VETextComposeState>(c->stateOfComposeText);
        c->textSegments = {title(1, 0, 2)};
        c->countOfText = 1;
        step->prepare();
        std::thread worker([&] { step->background(); });
        ASSERT_TRUE(step->waitUntilWaitingForMainQueue(5));  // the main queue untouched
        step->backgroundOperation()->cancel();
        step->didCancel();
        // The join returns although the main queue has not been pumped since the block was posted,
        // which shows that the cancel itself ended the wait.
        worker.join();
        EXPECT_FALSE(step->isWaitingForMainQueue());
        fnd::testing::pumpMain();  // the posted block runs now, too late
        EXPECT_TRUE(c->textLayer.empty());
        EXPECT_EQ(c->textEndTime, av::Time());
    }
    // The chain: the context's cancel from the main thread returns, and no movie follows.
    {
        auto c = VEMovieContext::make();
        auto texts = std::make_shared<VEFilmSegmentManager>();
        texts->addSegments({title(1, 0, 2)});
        auto observer = std::make_shared<Observer>();
        c->setTextManager(texts);
        c->setComposing(observer);
        c->buildMovieForPlayback();
        auto step = std::dynamic_pointer_cast<VETextComposeState>(c->stateOfComposeText);
        ASSERT_TRUE(step->waitUntilWaitingForMainQueue(5));  // the main queue untouched
        // Called on the main thread, for which the step is waiting. If the cancel waited for the
        // step without releasing it first, the two would wait for each other for good.
        c->cancelCompose();
        EXPECT_FALSE(step->isWaitingForMainQueue());
        fnd::testing::pumpMain();
        EXPECT_EQ(observer->composed, 0);
        EXPECT_TRUE(c->textLayer.empty());
    }
    // The hand-over alone: the block asked after the wait ended does nothing.
    {
        dispatch::Semaphore asked;
        std::atomic<bool> cancel{false};
        // The answer starts as true so that the false expected below can only have come from the
        // call.
        bool made = false, answer = true;
        auto handover = std::make_shared<VETextComposeState::Handover>();
        std::thread worker([&] {
            answer = VETextComposeState::runOnMainAndWait([&] { made = true; },
                                                          [&] {
                                                              asked.signal();
                                                              return cancel.load();
                                                          },
                                                          handover);
        });
        // Makes sure the worker has asked at least once and been told to go on; setting the flag
        // earlier could end the call before any wait began.
        ASSERT_TRUE(asked.wait(5));
        // The flag is set before the wake, so that the worker finds it set when it wakes and asks
        // again.
        cancel = true;
        handover->wake();
        worker.join();
        EXPECT_FALSE(answer);
        cancel = false;  // even with the flag gone, the ended wait keeps the block out
        fnd::testing::pumpMain();
        EXPECT_FALSE(made);
    }
}

// With the main queue pumped, the chain makes its titles and goes on to its movie.
TEST_F(VETitleStylesTest, AChainWithTitlesComposesOnce) {
    auto c = VEMovieContext::make();
    auto texts = std::make_shared<VEFilmSegmentManager>();
    // The titles lie end to end, and the last one gives the end time checked below: 4 + 2 = 6.
    texts->addSegments({title(1, 0, 2), title(3, 2, 2), title(5, 4, 2)});
    auto observer = std::make_shared<Observer>();
    c->setTextManager(texts);
    c->setComposing(observer);
    c->buildMovieForPlayback();
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return observer->composed > 0; }));
    EXPECT_EQ(observer->composed, 1);
    EXPECT_EQ(c->textEndTime, seconds(6));
}

}  // namespace vetitlestylestests
