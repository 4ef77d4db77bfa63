// Views that build their subviews in their constructors: the links, hit
// testing, layout and removal afterwards, and the order of destruction.
#include <gtest/gtest.h>

#include "ui/Button.h"
#include "ui/Gestures.h"
#include "ui/Label.h"
#include "ui/testing/ScreenTest.h"
#include "ui/View.h"
#include "ui/Window.h"

using namespace ui;

namespace {

// Records what a child sees of its parent when it moves.
class Probe : public View {
public:
    using View::View;
    View* rawSeen = nullptr;
    bool sharedSeen = false;
    void didMoveToSuperview() override {
        rawSeen = superviewPtr();
        sharedSeen = superview() != nullptr;
    }
};

// A card built top-down: title, button, probe and a tap recogniser on itself.
class Card : public View {
public:
    explicit Card(const Rect& frame) : View(frame) {
        title_ = std::make_shared<Label>(Rect{10, 10, 180, 20});
        title_->setText("Title");
        addSubview(title_);
        button_ = std::make_shared<Button>(Rect{10, 40, 80, 30}, ButtonType::Custom);
        button_->addAction([this](Control&, const Event*) { ++pressed; }, ControlEventTouchUpInside);
        addSubview(button_);
        probe_ = std::make_shared<Probe>(Rect{0, 0, 10, 10});
        probe_->setAutoresizingMask(FlexibleLeftMargin);
        addSubview(probe_);
        auto tap = std::make_shared<TapGestureRecognizer>();
        tap->addTarget([this](GestureRecognizer&) { ++tapped; }, this);
        addGestureRecognizer(tap);
        parentDuringConstruction = probe_->superviewPtr();
        sharedDuringConstruction = probe_->superview() != nullptr;
    }
    std::string className() const override { return "Card"; }
    void layoutSubviews() override { title_->setFrame({10, 10, bounds().width() - 20, 20}); }

    std::shared_ptr<Label> title_;
    std::shared_ptr<Button> button_;
    std::shared_ptr<Probe> probe_;
    int pressed = 0;
    int tapped = 0;
    View* parentDuringConstruction = nullptr;
    bool sharedDuringConstruction = true;
};

class ConstructorTree : public ui::testing::ScreenTest {};

TEST_F(ConstructorTree, LinksHitTestingLayoutAndRemoval) {
    auto card = std::make_shared<Card>(Rect{20, 20, 200, 100});
    // Under construction the raw link exists, the shared one does not yet.
    EXPECT_EQ(card->parentDuringConstruction, card.get());
    EXPECT_FALSE(card->sharedDuringConstruction);
    EXPECT_EQ(card->probe_->rawSeen, card.get());
    EXPECT_FALSE(card->probe_->sharedSeen);
    // Once owned, both links answer.
    for (auto& s : card->subviews()) {
        EXPECT_EQ(s->superview(), card);
        EXPECT_TRUE(s->isDescendantOf(card.get()));
    }
    EXPECT_EQ(card->subviews().size(), 3u);

    showView(card);
    EXPECT_EQ(card->button_->window(), &window());
    EXPECT_EQ(card->title_->nextResponder(), card.get());

    // Hit testing and touches reach the constructor's subviews and recogniser.
    Point buttonCentre = centerOf(*card->button_);
    EXPECT_EQ(window().hitTest(buttonCentre, nullptr), card->button_);
    tap(*card->button_);
    EXPECT_EQ(card->pressed, 1);
    tap(Point{150, 100});
    EXPECT_EQ(card->tapped, 1);

    // Layout and autoresizing.
    card->setFrame({20, 20, 300, 100});
    layout();
    EXPECT_EQ(card->title_->frame(), Rect(10, 10, 280, 20));
    EXPECT_EQ(card->probe_->frame().x(), 100);

    // Removal: the child leaves cleanly and can be moved elsewhere.
    auto title = card->title_;
    title->removeFromSuperview();
    EXPECT_EQ(title->superview(), nullptr);
    EXPECT_EQ(title->superviewPtr(), nullptr);
    EXPECT_EQ(title->window(), nullptr);
    EXPECT_EQ(card->indexOfSubview(title.get()), -1);
    auto other = std::make_shared<View>();
    other->addSubview(title);
    EXPECT_EQ(title->superview(), other);
}

TEST_F(ConstructorTree, ChildrenOutlivingTheirParentKeepNoLink) {
    std::shared_ptr<Probe> probe;
    std::shared_ptr<Button> button;
    {
        auto card = std::make_shared<Card>(Rect{0, 0, 200, 100});
        probe = card->probe_;
        button = card->button_;
        showView(card);
        card->removeFromSuperview();
    }
    // The card is gone (the button's action captured it: it must not run).
    EXPECT_EQ(probe->superviewPtr(), nullptr);
    EXPECT_EQ(probe->superview(), nullptr);
    EXPECT_EQ(button->superviewPtr(), nullptr);
    EXPECT_EQ(probe->nextResponder(), nullptr);
    probe->removeFromSuperview();  // nothing to leave
    auto host = std::make_shared<View>(Rect{0, 0, 50, 50});
    host->addSubview(probe);
    EXPECT_EQ(probe->superview(), host);

    // A card that never was owned by a shared_ptr still builds and goes cleanly.
    std::shared_ptr<Label> title;
    {
        Card onStack(Rect{0, 0, 200, 100});
        title = onStack.title_;
        EXPECT_EQ(title->superviewPtr(), &onStack);
        EXPECT_EQ(title->superview(), nullptr);
    }
    EXPECT_EQ(title->superviewPtr(), nullptr);
}

}  // namespace
