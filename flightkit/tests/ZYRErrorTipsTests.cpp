/*
 * Checks the tip cards and the overlay that stacks them, on a clock the tests step by hand. The
 * stacking and timing tests place the shared overlay in a flight-screen view, push cards, advance
 * the time and read back counts, frames and opacity. In the overlay, index 0 is the oldest card
 * and the highest index is the newest, which lies at the top. A card dropped from the count stays
 * a subview while it fades, so tipsCount() and subviews() can differ for a moment.
 */
#include <gtest/gtest.h>

#include <string>

#include "ZYRWidget/ZYRUIKit.h"
#include "flightkit/ZYRErrorTipsGroupView.h"
#include "flightkit/ZYRErrorTipsView.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

namespace {

// The card layout's sizes (resources/layouts/ZYRErrorTipsView.json).
constexpr double kTipsCardWidth = 280, kTipsCardHeight = 56, kTipsTitleHeight = 28, kTipsContentHeight = 26;

class ErrorTips : public ui::testing::ScreenTest {
protected:
    // A flight-screen view holding the shared overlay.
    std::shared_ptr<ZYRErrorTipsGroupView> placeOverlay() {
        // Done on every placement because the last test changes the screen type between two calls.
        UIDeviceZYRUIKit::resetCaches();
        flightView = showView(std::make_shared<ui::View>(ui::Rect{0, 0, 667, 375}));
        ZYRErrorTipsGroupView::placeInView(flightView);
        return ZYRErrorTipsGroupView::shared();
    }
    static std::string longText() {
        std::string s;
        // Twelve sentences of 45 characters, 540 in all, enough to wrap past the one-line content
        // height.
        for (int i = 0; i < 12; ++i) s += "The aircraft is returning to its home point. ";
        return s;
    }
    std::shared_ptr<ui::View> flightView;
};

TEST_F(ErrorTips, PushesBeforeTheOverlayExistsAreDropped) {
    EXPECT_FALSE(ZYRErrorTipsGroupView::shared());
    ZYRErrorTipsGroupView::pushErrorTips("Title", std::string("content"));
    ZYRErrorTipsGroupView::pushNotifyTips("Title", std::nullopt);
    // Long enough for a queued push to have shown up if the static functions had kept it or made
    // an overlay.
    step(5);
    EXPECT_FALSE(ZYRErrorTipsGroupView::shared());
}

TEST_F(ErrorTips, TheSharedOverlayFillsItsViewPassesTouchesAndMovesBetweenViews) {
    auto overlay = placeOverlay();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->superviewPtr(), flightView.get());
    EXPECT_EQ(overlay->frame(), (ui::Rect{0, 0, 667, 375}));
    EXPECT_FALSE(overlay->isUserInteractionEnabled());
    EXPECT_EQ(overlay->backgroundColor(), ui::Color::clear());
    ZYRErrorTipsGroupView::placeInView(flightView);  // already there: nothing
    EXPECT_EQ(flightView->subviews().size(), 1u);

    auto groundStation = std::make_shared<ui::View>(ui::Rect{10, 20, 320, 200});
    window().addSubview(groundStation);
    ZYRErrorTipsGroupView::placeInView(groundStation);
    EXPECT_EQ(ZYRErrorTipsGroupView::shared(), overlay);
    EXPECT_EQ(overlay->superviewPtr(), groundStation.get());
    EXPECT_TRUE(flightView->subviews().empty());
    // The overlay takes the new view's size at origin 0, 0; the view's own offset of 10, 20 must
    // not be added again.
    EXPECT_EQ(overlay->frame(), (ui::Rect{0, 0, 320, 200}));
}

TEST_F(ErrorTips, CardsAreAsTallAsTheirTextsAndMarkErrorsByTheIcon) {
    auto bare = ZYRErrorTipsView::viewWithType(ZYRErrorTipsTypeNotice, "Notice", std::nullopt);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->frame(), (ui::Rect{0, 0, kTipsCardWidth, kTipsTitleHeight}));
    EXPECT_FALSE(bare->iconView()->isHighlighted());
    EXPECT_EQ(bare->layer()->cornerRadius(), 5.0);
    EXPECT_TRUE(bare->clipsToBounds());

    auto shortCard = ZYRErrorTipsView::viewWithType(ZYRErrorTipsTypeError, "Warning", std::string("Low battery."));
    EXPECT_EQ(shortCard->frame(), (ui::Rect{0, 0, kTipsCardWidth, kTipsCardHeight}));
    EXPECT_TRUE(shortCard->iconView()->isHighlighted());
    EXPECT_EQ(shortCard->contentLabel()->frame().height(), kTipsContentHeight);
    EXPECT_EQ(shortCard->titleLabel()->text(), "Warning");
    EXPECT_EQ(shortCard->contentLabel()->text(), "Low battery.");

    auto longCard = ZYRErrorTipsView::viewWithType(ZYRErrorTipsTypeError, "Warning", longText());
    auto label = longCard->contentLabel();
    // 244 is the width the text wraps at and 600 the height at which measuring stops.
    const ui::Size measured = label->font().boundingSize(longText(), {244.0, 600.0});
    EXPECT_GT(measured.height, kTipsContentHeight);
    EXPECT_EQ(label->frame().height(), measured.height + 10);
    // The card grows by what its label gained over the layout's 26 points. A text measured at 100
    // gives a label of 110 and a card of 56 + 110 - 26 = 140.
    EXPECT_EQ(longCard->frame().height(), kTipsCardHeight + measured.height + 10 - kTipsContentHeight);
    // The whole text is drawn: no line is cut off.
    EXPECT_EQ(label->displayedLines().size(), label->font().layoutLines(longText(), label->frame().width(),
                                                                        ui::LineBreakMode::WordWrap, 0).size());
    // An absurd text grows the card at most by the 600-point limit.
    std::string huge;
    for (int i = 0; i < 40; ++i) huge += longText();
    auto hugeCard = ZYRErrorTipsView::viewWithType(ZYRErrorTipsTypeError, "Warning", huge);
    // The bound works out at 56 + 600 + 10 - 26 = 640 points for a text of 21,600 characters.
    EXPECT_LE(hugeCard->frame().height(), kTipsCardHeight + 600 + 10 - kTipsContentHeight);
}

TEST_F(ErrorTips, ANewCardPushesTheOthersDownByItsHeightAndTheGap) {
    auto overlay = placeOverlay();
    overlay->pushTipsWithType(ZYRErrorTipsTypeError, "First", std::string("Low battery."), ZYRErrorTipsDirectionTop);
    settle();
    overlay->pushTipsWithType(ZYRErrorTipsTypeNotice, "Second", std::nullopt, ZYRErrorTipsDirectionTop);
    // Pushed without settling, so the second card's entry is still under way; the final places
    // must come out exact all the same.
    overlay->pushTipsWithType(ZYRErrorTipsTypeNotice, "Third", std::string("Low battery."), ZYRErrorTipsDirectionTop);
    settle();
    ASSERT_EQ(overlay->tipsCount(), 3u);
    EXPECT_EQ(overlay->tipsAtIndex(2)->frame(), (ui::Rect{0, 0, kTipsCardWidth, kTipsCardHeight}));
    EXPECT_EQ(overlay->tipsAtIndex(1)->frame(), (ui::Rect{0, kTipsCardHeight + 5, kTipsCardWidth, kTipsTitleHeight}));
    // The oldest has been pushed twice: 56 + 5 = 61 is where the second card starts, and 61 + 28 +
    // 5 = 94 is where this one does.
    EXPECT_EQ(overlay->tipsAtIndex(0)->frame(),
              (ui::Rect{0, kTipsCardHeight + 5 + kTipsTitleHeight + 5, kTipsCardWidth, kTipsCardHeight}));
    for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(overlay->tipsAtIndex(i)->alpha(), 1.0);
}

TEST_F(ErrorTips, ASeventhCardFadesOutTheOldestAndSixStay) {
    auto overlay = placeOverlay();
    for (int i = 0; i < 6; ++i) ZYRErrorTipsGroupView::pushNotifyTips("Card " + std::to_string(i), std::nullopt);
    step(0.5);
    auto oldest = overlay->tipsAtIndex(0);
    ZYRErrorTipsGroupView::pushErrorTips("Card 6", std::nullopt);
    // The count drops back to six within the push itself; the fade that follows concerns just the
    // view.
    EXPECT_EQ(overlay->tipsCount(), 6u);
    EXPECT_EQ(overlay->tipsAtIndex(0)->titleLabel()->text(), "Card 1");
    EXPECT_EQ(overlay->tipsAtIndex(5)->titleLabel()->text(), "Card 6");
    EXPECT_EQ(oldest->superviewPtr(), overlay.get());  // still fading
    step(0.31);
    EXPECT_EQ(oldest->superviewPtr(), nullptr);
    EXPECT_EQ(overlay->subviews().size(), 6u);
    // A lowered maximum takes effect at the next push.
    overlay->setMaxTipsNum(3);
    ZYRErrorTipsGroupView::pushErrorTips("Card 7", std::nullopt);
    // Cards 1 to 6 were left and Card 7 makes seven, so a single push drops four and keeps 5, 6
    // and 7.
    EXPECT_EQ(overlay->tipsCount(), 3u);
    EXPECT_EQ(overlay->tipsAtIndex(0)->titleLabel()->text(), "Card 5");
    settle();
    EXPECT_EQ(overlay->subviews().size(), 3u);
}

TEST_F(ErrorTips, CardsLeaveOnePerSecondThreeToFourSecondsAfterTheyCame) {
    auto overlay = placeOverlay();  // its timer ticks at 1, 2, 3 ... s from now
    step(0.5);
    ZYRErrorTipsGroupView::pushErrorTips("Alone", std::nullopt);
    step(2.9);  // 3.4 s: 2.9 s old at the tick of 3 s
    EXPECT_EQ(overlay->tipsCount(), 1u);
    step(0.7);  // the tick of 4 s: 3.5 s old
    EXPECT_EQ(overlay->tipsCount(), 0u);
    step(0.6);
    EXPECT_TRUE(overlay->subviews().empty());

    // A burst: one a tick, oldest first, the others keeping their places.
    for (int i = 0; i < 3; ++i) ZYRErrorTipsGroupView::pushNotifyTips("Burst " + std::to_string(i), std::nullopt);
    settle();
    const ui::Rect newest = overlay->tipsAtIndex(2)->frame();
    // The burst comes at 4.7 s, so its cards are 2.3 s old at the tick of 7 s and 3.3 s at 8 s.
    // All three are due then, but a tick removes one card, which spreads them over 8, 9 and 10 s.
    const int expected[] = {3, 3, 2, 1, 0};  // after the ticks of 6 s to 10 s
    for (int left : expected) {
        step(1.0);
        EXPECT_EQ(overlay->tipsCount(), unsigned(left));
    }
    EXPECT_EQ(newest.y(), 0.0);
}

TEST_F(ErrorTips, CardsEnterFromTheLeftOnThePadAndFromTheRightOnPhones) {
    for (auto [type, fromLeft] : {std::pair{ui::ScreenType::IPad, true}, std::pair{ui::ScreenType::IPhone6, false},
                                  std::pair{ui::ScreenType::IPhone4, false}}) {
        setScreenType(type);
        auto overlay = placeOverlay();
        // The overlay is shared and may still hold the card of the previous screen type, so the
        // count and the index are taken relative to this.
        const unsigned before = overlay->tipsCount();
        ZYRErrorTipsGroupView::pushErrorTips("Side", std::nullopt);
        ASSERT_EQ(overlay->tipsCount(), before + 1);
        auto card = overlay->tipsAtIndex(before);
        const double w = card->frame().width();
        // The card starts exactly one width off its resting place and fully transparent, then
        // slides to x = 0 while it fades in.
        EXPECT_EQ(card->frame().x(), fromLeft ? -w : w) << int(type);
        EXPECT_EQ(card->alpha(), 0.0);
        step(0.15);
        EXPECT_GT(card->alpha(), 0.0);
        EXPECT_LT(card->alpha(), 1.0);
        if (fromLeft) EXPECT_LT(card->frame().x(), 0.0);
        else EXPECT_GT(card->frame().x(), 0.0);
        settle();
        EXPECT_EQ(card->frame().x(), 0.0);
        EXPECT_EQ(card->alpha(), 1.0);
    }
}

}  // namespace
