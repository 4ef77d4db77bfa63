// The share sheet: what the recording backend keeps and saves, modal on the
// phones and a popover from a rectangle on the pad, the popover's place for
// each arrow direction, and the completion once per presentation.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fnd/Container.h"
#include "fnd/Files.h"
#include "ui/ShareSheet.h"
#include "ui/View.h"
#include "ui/ViewController.h"
#include "ui/testing/ScreenTest.h"

namespace {

using ui::PopoverArrowDirectionAny;
using ui::PopoverArrowDirectionDown;
using ui::PopoverArrowDirectionLeft;
using ui::PopoverArrowDirectionRight;
using ui::PopoverArrowDirectionUp;

// Drives a share sheet from its offer to its answer through two backends. The default recording
// backend answers within the present call that nothing was chosen, so those tests read its records
// straight away. HeldBackend keeps the sheet open until the test calls finish itself, which
// separates presenting from answering. Activity counts what the sheet asks of it, and the fixture
// gathers completions in answers, in the order they arrive. The backend is shared by the sheets,
// so the test that replaces it puts the default back at its end.
class Activity : public ui::ShareActivity {
public:
    Activity(std::string type, bool canPerform) : type_(std::move(type)), canPerform_(canPerform) {}
    std::string activityType() const override { return type_; }
    std::string activityTitle() const override { return type_ + " title"; }
    bool canPerformWithItems(const std::vector<ui::ShareItem>&) const override { return canPerform_; }
    // Keeps the number of items, not the items: 2 means that the whole offer arrived, 0 that the
    // sheet passed this activity over.
    void prepareWithItems(const std::vector<ui::ShareItem>& items) override { prepared = items.size(); }
    void performActivity() override { ++performed; }
    std::size_t prepared = 0;
    int performed = 0;

private:
    std::string type_;
    bool canPerform_;
};

// Answers later, as a system sheet does.
class HeldBackend : public ui::ShareSheetBackend {
public:
    void present(ui::ShareSheet& sheet, const ui::ShareOffer& offer) override {
        // Holding the sheet lets a test answer it after present has returned. shared_from_this
        // needs a sheet already owned by a shared_ptr, as the fixture's are.
        shown = sheet.shared_from_this();
        // Stored as a copy, because the reference is the caller's and the test reads the offer
        // after this call.
        offers.push_back(offer);
    }
    std::shared_ptr<ui::ShareSheet> shown;
    std::vector<ui::ShareOffer> offers;
};

struct Answer {
    // Empty when nothing was chosen, which is different from an activity whose type is an empty
    // string.
    std::optional<std::string> type;
    bool completed;
};

class ShareSheetTest : public ui::testing::ScreenTest {
protected:
    std::shared_ptr<ui::ShareSheet> sheet(std::vector<std::shared_ptr<ui::ShareActivity>> activities = {}) {
        // One text and one 4 by 3 image: the item counts, saved files and picture size checked
        // below come from this pair.
        auto s = std::make_shared<ui::ShareSheet>(
            std::vector<ui::ShareItem>{ui::ShareItem::ofText("My Flight Record RoadMap"),
                                       ui::ShareItem::ofImage(ui::Image::solid(ui::Color::rgb(255, 0, 0), {4, 3}))},
            std::move(activities));
        // The completion writes into the fixture through this, so the sheet must not answer after
        // the test has ended. It is set once and serves each later presentation of the same sheet.
        s->setCompletion([this](const std::optional<std::string>& type, bool done) { answers.push_back({type, done}); });
        return s;
    }
    std::vector<Answer> answers;
};

TEST_F(ShareSheetTest, RecordsTheOfferSavesItsItemsAndAnswersNothingChosen) {
    auto root = std::make_shared<ui::ViewController>();
    show(root);
    auto able = std::make_shared<Activity>("com.zyr.upload", true);
    auto unable = std::make_shared<Activity>("com.zyr.never", false);
    auto s = sheet({able, unable});
    // On a phone a popover request is shown modally.
    s->presentPopover(*root, {10, 10, 20, 20}, *root->view(), PopoverArrowDirectionDown, true);
    auto recorder = ui::ShareSheet::recordingBackend();
    ASSERT_TRUE(recorder);
    ASSERT_EQ(recorder->offers().size(), 1u);
    // The fields are read through this reference before the sheet is shown again below, since
    // further presentations change the record list.
    const ui::ShareOffer& offer = recorder->offers()[0];
    EXPECT_FALSE(offer.presentation.popover);
    EXPECT_TRUE(offer.presentation.animated);
    EXPECT_EQ(offer.presentation.presenterClass, "ViewController");
    ASSERT_EQ(offer.items.size(), 2u);
    EXPECT_EQ(offer.items[0].text.value_or(""), "My Flight Record RoadMap");
    EXPECT_TRUE(offer.items[1].image);
    EXPECT_EQ(offer.activityTypes, std::vector<std::string>{"com.zyr.upload"}) << "only what can perform";
    // Preparation does not wait for a choice: the able activity has received both items although
    // it is never performed.
    EXPECT_EQ(able->prepared, 2u);
    EXPECT_EQ(unable->prepared, 0u);
    EXPECT_EQ(able->performed, 0);
    // The answer is already here with no waiting, and it carries neither a type nor a completed
    // flag.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].type);
    EXPECT_FALSE(answers[0].completed);
    EXPECT_FALSE(s->isPresented());

    const std::string folder = fnd::files::join(fnd::container::tmpPath(), "shared");
    // The order is part of the check: the picture stands before the text although the text is the
    // first item. That is also name order, as '-' sorts before '.'.
    EXPECT_EQ(recorder->savedFiles(),
              (std::vector<std::string>{fnd::files::join(folder, "shared-1-1.png"), fnd::files::join(folder, "shared-1.txt")}));
    auto text = fnd::files::readAll(fnd::files::join(folder, "shared-1.txt"));
    ASSERT_TRUE(text);
    // The saved file ends with a newline that the shared text does not have.
    EXPECT_EQ(text->toString(), "My Flight Record RoadMap\n");
    // Read at a scale of 1, so the size in points equals the 4 by 3 pixels.
    auto png = ui::Image::fromFile(fnd::files::join(folder, "shared-1-1.png"), 1);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->size(), ui::Size(4, 3));

    // Shown again: new files beside the first; the records stay bounded.
    for (std::size_t i = 0; i < ui::RecordingShareSheetBackend::kKeptOffers + 3; ++i) s->present(*root, false);
    EXPECT_EQ(recorder->offers().size(), ui::RecordingShareSheetBackend::kKeptOffers);
    EXPECT_TRUE(fnd::files::exists(fnd::files::join(folder, "shared-2.txt")));
    // Dropping old records loses no answers: one from the first presentation and kKeptOffers + 3
    // from the loop.
    EXPECT_EQ(answers.size(), ui::RecordingShareSheetBackend::kKeptOffers + 4);
}

TEST_F(ShareSheetTest, OnThePadAPopoverPointsAtTheRectangleInWindowPoints) {
    setScreenType(ui::ScreenType::IPad);
    auto root = std::make_shared<ui::ViewController>();
    show(root);
    auto panel = std::make_shared<ui::View>(ui::Rect{600, 650, 200, 100});
    root->view()->addSubview(panel);
    // The rectangle is given in the panel's own coordinates, not the window's.
    sheet()->presentPopover(*root, {90, 60, 20, 10}, *panel, PopoverArrowDirectionDown, true);
    auto recorder = ui::ShareSheet::recordingBackend();
    ASSERT_EQ(recorder->offers().size(), 1u);
    const ui::SharePresentation& p = recorder->offers()[0].presentation;
    EXPECT_TRUE(p.popover);
    // The panel's origin is added to the rectangle: 600 + 90 = 690 and 650 + 60 = 710.
    EXPECT_EQ(p.sourceRectInWindow, ui::Rect(690, 710, 20, 10));
    EXPECT_EQ(p.permittedArrowDirections, unsigned(PopoverArrowDirectionDown));
    EXPECT_EQ(p.arrowDirection, unsigned(PopoverArrowDirectionDown));
    const ui::Size size = ui::ShareSheet::kPopoverSize;
    // The middle of the source is 690 + 20 / 2 = 700, and the arrow's tip touches its top edge at
    // 710, so the body ends one arrow length above that.
    EXPECT_EQ(p.popoverFrame, ui::Rect(700 - size.width / 2, 710 - ui::ShareSheet::kPopoverArrowLength - size.height,
                                       size.width, size.height));
    // The modal form on the pad too when asked for.
    sheet()->present(*root, false);
    EXPECT_FALSE(recorder->offers()[1].presentation.popover);
}

// A direction names where the arrow points, so Down puts the popover above its source and Right
// puts it to the left. Centred above {500, 600, 24, 24}, a width of 300 starts at 500 + 12 - 150 =
// 362. Near the left edge the same sum gives 5 + 10 - 150 = -135, which is moved to 0.
TEST_F(ShareSheetTest, ThePopoverTakesTheFirstAllowedDirectionThatFits) {
    const ui::Rect bounds{0, 0, 1024, 768};
    const ui::Size size{300, 200};
    const double a = ui::ShareSheet::kPopoverArrowLength;
    struct Case {
        const char* what;
        ui::Rect source;
        // A set of direction bits; 0 is treated like Any, as one of the cases shows.
        unsigned permitted;
        unsigned direction;
        ui::Rect frame;
    } cases[] = {
        {"above", {500, 600, 24, 24}, PopoverArrowDirectionAny, PopoverArrowDirectionDown, {362, 600 - a - 200, 300, 200}},
        {"no room above: below", {500, 20, 24, 24}, PopoverArrowDirectionDown | PopoverArrowDirectionUp,
         PopoverArrowDirectionUp, {362, 44 + a, 300, 200}},
        {"near the left edge: slid in", {5, 600, 20, 20}, PopoverArrowDirectionDown, PopoverArrowDirectionDown,
         {0, 600 - a - 200, 300, 200}},
        {"to the left", {900, 300, 40, 40}, PopoverArrowDirectionRight, PopoverArrowDirectionRight,
         {900 - a - 300, 220, 300, 200}},
        {"to the right", {100, 300, 40, 40}, PopoverArrowDirectionLeft, PopoverArrowDirectionLeft,
         {140 + a, 220, 300, 200}},
        {"none allowed: any", {500, 600, 24, 24}, 0, PopoverArrowDirectionDown, {362, 600 - a - 200, 300, 200}},
        {"fits nowhere: the first allowed, inside", {500, 100, 24, 24}, PopoverArrowDirectionDown,
         PopoverArrowDirectionDown, {362, 0, 300, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset for each case, so a direction left from the previous one cannot pass; no case
        // expects 0.
        unsigned direction = 0;
        EXPECT_EQ(ui::ShareSheet::popoverFrame(c.source, size, bounds, c.permitted, &direction), c.frame);
        EXPECT_EQ(direction, c.direction);
    }
}

TEST_F(ShareSheetTest, TheBackendsAnswerRunsTheActivityAndTheCompletionOnce) {
    auto held = std::make_shared<HeldBackend>();
    ui::ShareSheet::setBackend(held);
    // Null while another kind of backend is installed.
    EXPECT_FALSE(ui::ShareSheet::recordingBackend());
    auto root = std::make_shared<ui::ViewController>();
    show(root);
    auto upload = std::make_shared<Activity>("com.zyr.upload", true);
    auto s = sheet({upload});
    s->present(*root, true);
    EXPECT_TRUE(s->isPresented());
    s->present(*root, true);  // shown already: nothing new
    EXPECT_EQ(held->offers.size(), 1u);
    EXPECT_TRUE(answers.empty());
    held->shown->finish(std::string("com.zyr.upload"));
    // A second answer to the same presentation is ignored: the counts below stay at one.
    held->shown->finish(std::nullopt);
    EXPECT_EQ(upload->performed, 1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].type.value_or(""), "com.zyr.upload");
    EXPECT_TRUE(answers[0].completed);
    // A system activity the backend did itself: its type, nothing of ours runs.
    s->present(*root, false);
    // This type belongs to none of the sheet's activities, so upload stays at one run, yet the
    // completion still receives the type. Presenting again has made the sheet ready for a new
    // answer.
    held->shown->finish(std::string("com.zyr.mail"));
    EXPECT_EQ(upload->performed, 1);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].type.value_or(""), "com.zyr.mail");
    // Null restores the recording backend, which the other tests here rely on.
    ui::ShareSheet::setBackend(nullptr);
    EXPECT_TRUE(ui::ShareSheet::recordingBackend());
}

}  // namespace
