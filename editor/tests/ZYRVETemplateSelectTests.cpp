// The template chooser: its texts and decisions (the length text with whole
// seconds first, rows, the play buttons' rule, the strip's items), the list
// screen with real players on the null audio device, and the editor's strip
// with its cards and its position line, on the manual clock.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRViewController.h"
#include "audio/Audio.h"
#include "editor/ZYRVEModel.h"
#include "editor/ZYRVESingleThumbnail.h"
#include "editor/ZYRVETemplateCell.h"
#include "editor/ZYRVETemplateCellContainer.h"
#include "editor/ZYRVETemplateCoverFlowView.h"
#include "editor/ZYRVETemplateLoader.h"
#include "editor/ZYRVETemplateModel.h"
#include "editor/ZYRVETemplateSelectController.h"
#include "editor/ZYRVETemplateSelectModel.h"
#include "fnd/Data.h"
#include "fnd/Files.h"
#include "platform/av/tests/TestMedia.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/Strings.h"
#include "ui/TableViewCell.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

namespace templateselecttest {

using Templates = ZYRVETemplateLoader::Templates;
namespace Text = ZYRVETemplateSelectText;

std::shared_ptr<ZYRVETemplateModel> makeTemplate(const std::string& name, int index, const std::string& path,
                                                 double seconds) {
    auto t = std::make_shared<ZYRVETemplateModel>();
    t->setTemplateName(name);
    t->setTemplateIndex(index);
    auto clip = std::make_shared<ZYRVEClipModel>();
    clip->setSourceObject(std::make_shared<ZYRVEModel>(ZYRVELocationTypeBundle, ZYRVEResourceTypeAudio, "file://" + path, seconds));
    clip->setClipEndTime(seconds);
    auto cover = std::make_shared<ZYRVESingleThumbnail>();
    cover->setImage(ui::Image::solid(ui::Color::hsb(index / 8.0, 0.6, 0.7), {64, 36}));
    clip->setThumbnails({cover});
    t->setSorceClip(clip);
    return t;
}

TEST(ZYRVETemplateSelectModel, LengthsReadInWholeSecondsAndMinutesPadToTwoBelowAHundred) {
    // The seconds are rounded before they are split into minutes, so 59.6 becomes 60 and reads
    // "01:00" rather than "00:60". Minutes are not wrapped into hours: 6061.2 rounds to 6061,
    // which is 101 minutes and 1 second. Negative, NaN and infinite lengths all read as zero.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "00:00"},          {0.4, "00:00"},      {0.5, "00:01"},        {59.4, "00:59"},     {59.6, "01:00"},
        {61, "01:01"},         {3599.6, "60:00"},   {5999.4, "99:59"},     {5999.6, "100:00"},  {6000, "100:00"},
        {6061.2, "101:01"},    {-3, "00:00"},       {std::nan(""), "00:00"},
        {std::numeric_limits<double>::infinity(), "00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text::timeDurationToString(c.seconds), c.text) << c.seconds;
}

TEST(ZYRVETemplateSelectModel, RowsEndInNoneAndThePlayRuleStopsOrSwitches) {
    // The lengths are picked for both edges of the text: 59.6 rounds up into a full minute and
    // 6000 needs three digits of minutes. The space in the second path must come back unchanged
    // when the path is taken from the clip's URL.
    ZYRVETemplateSelectModel model({makeTemplate("Alpha", 0, "/a.wav", 59.6), makeTemplate("Beta", 1, "/b c.wav", 6000)});
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.noneRow(), 2);
    EXPECT_EQ(model.rowTitle(0), "Alpha");
    EXPECT_EQ(model.rowDetail(0), "01:00");
    EXPECT_EQ(model.rowDetail(1), "100:00");
    EXPECT_EQ(model.musicPathAtRow(1), "/b c.wav");
    EXPECT_EQ(model.rowTitle(2), ui::localizedString("None"));
    EXPECT_EQ(model.rowDetail(2), "");
    // The none row and a row below zero both give a null template, so a caller can pass on the
    // result for the last row as the choice of none.
    EXPECT_FALSE(model.templateAtRow(2));
    EXPECT_FALSE(model.templateAtRow(-1));

    using Press = ZYRVETemplateSelectModel::Press;
    // A press is a decision of two optional rows, one to stop and one to play. Both are compared,
    // so a stop that should not be there fails as well as a wrong play.
    auto same = [](const Press& a, const Press& b) { return a.stop == b.stop && a.play == b.play; };
    EXPECT_TRUE(same(model.pressPlayButton(1), {std::nullopt, 1}));   // nothing plays: play it
    EXPECT_TRUE(same(model.pressPlayButton(2), {}));                  // the none row has no music
    EXPECT_TRUE(same(model.pressPlayButton(7), {}));
    // The model only decides and does not act on its own answer. The playing row has to be set
    // from outside, and it is still row 1 for the second press below although the first one
    // answered that row 1 should stop.
    model.setPlayingRow(1);
    EXPECT_TRUE(same(model.pressPlayButton(1), {1, std::nullopt}));   // the playing row: stop only
    EXPECT_TRUE(same(model.pressPlayButton(0), {1, 0}));              // another: switch

    // Position and length go through the same rounding: 1.2 reads "00:01" and 59.6 reads "01:00".
    EXPECT_EQ(Text::bottomLine(*model.templateAtRow(0), 1.2), "Alpha  (00:01/01:00)");
    // Items of the strip: the none card first.
    EXPECT_EQ(ZYRVETemplateCoverFlowItems::itemOfTemplate(nullptr, 2), 0);
    // The none card takes item 0, so a template with index 1 sits at item 2. With a single
    // template card the items end at 1, and the same template then has no item at all.
    EXPECT_EQ(ZYRVETemplateCoverFlowItems::itemOfTemplate(model.templateAtRow(1).get(), 2), 2);
    EXPECT_EQ(ZYRVETemplateCoverFlowItems::itemOfTemplate(model.templateAtRow(1).get(), 1), std::nullopt);
    for (const char* key : {Text::kNoneRowKey, Text::kNoneCardKey, Text::kConfirmKey, Text::kCancelKey, Text::kTitleKey,
                            Text::kApplyKey})
        EXPECT_FALSE(ui::localizedString(key, "").empty()) << key;
}

// Writes down each answer in order. Comparing the whole list shows that an answer came exactly
// once, which a flag could not tell, and a null model is recorded as the choice of none.
struct Answers : ZYRVETemplateSelectDelegate {
    std::vector<std::string> calls;
    void templateDidSelectedTemplate(const std::shared_ptr<ZYRVETemplateModel>& model) override {
        calls.push_back(model ? "selected " + model->templateName() : "selected none");
    }
    void templateDidCanceled() override { calls.push_back("canceled"); }
};

class TemplateSelectTest : public ui::testing::ScreenTest {
protected:
    // The null device records starts and stops instead of sounding. Its log is shared by the whole
    // process, so it is emptied here, or a test would see the sounds of the one before it.
    void SetUp() override {
        ScreenTest::SetUp();
        audio::selectOutput("null");
        audio::clearNullEvents();
        UIDeviceZYRUIKit::resetCaches();
    }
    // The default loader outlives a test, and useTemplates replaces its list in place. Loading
    // again takes out the templates that point at this test's files.
    void TearDown() override {
        ZYRVETemplateLoader::defaultLoader()->loadTempleteList();
        ScreenTest::TearDown();
        UIDeviceZYRUIKit::resetCaches();
    }
    // The caches are reset after the type is set, so that values kept for the former screen are
    // not used to lay out the next one. Call this before building the view under test.
    void useScreen(ui::ScreenType type) {
        setScreenType(type);
        UIDeviceZYRUIKit::resetCaches();
    }
    // The loader's list becomes tones of these lengths (a length of 0: a
    // file that is no sound), named after their files.
    Templates useTemplates(const std::vector<std::pair<std::string, double>>& songs) {
        Templates list;
        for (const auto& [name, seconds] : songs) {
            const std::string path = fnd::files::join(home(), name + ".wav");
            // The checks here are EXPECT and not ASSERT because a fatal gtest assertion returns
            // without a value and cannot stand in a function that returns one.
            if (seconds > 0) EXPECT_TRUE(avtest::writeToneWav(path, seconds, 0.2));
            else EXPECT_TRUE(fnd::files::writeAtomically(path, fnd::Data::fromString("no sound in here")));
            // The index is the list's size before the push, so it equals the position in the list.
            // A file that is no sound still claims 3 seconds, so only opening it can reveal that
            // it does not play.
            list.push_back(makeTemplate(name, static_cast<int>(list.size()), path, seconds > 0 ? seconds : 3));
        }
        // getTemplates hands out the loader's own list, and this replaces its content. Do it
        // before a screen is built; a strip that already exists takes up the new list on
        // reloadData.
        ZYRVETemplateLoader::defaultLoader()->getTemplates() = list;
        return list;
    }
    // Returns the events since the last call and empties the log. Each check in a test therefore
    // covers only what happened after the previous one, and a second call in a row returns nothing
    // new.
    static std::vector<std::string> sounds() {
        std::vector<std::string> out;
        for (const auto& e : audio::nullEvents()) out.push_back(e.kind + " " + e.file);
        audio::clearNullEvents();
        return out;
    }
    // Checks the labels that are not hidden and have a text. A text that still contains the key
    // prefix means that a lookup failed. Only the left and right edges are checked, with half a
    // point allowed for rounding; what must hold vertically is left to the tests.
    void expectInWindow(const std::string& what) {
        const ui::Rect w = window().bounds();
        for (const auto& v : window().findAll([](const ui::View& v) { return dynamic_cast<const ui::Label*>(&v); })) {
            auto label = std::static_pointer_cast<ui::Label>(v);
            if (label->isHidden() || label->text().empty()) continue;
            EXPECT_EQ(label->text().find("ve_template_"), std::string::npos) << what << ": raw key " << label->text();
            const ui::Rect r = frameInWindow(*label);
            EXPECT_TRUE(r.x() >= w.x() - 0.5 && r.maxX() <= w.maxX() + 0.5) << what << ": " << label->text();
        }
    }
};

// ---- The list screen

class TemplateListTest : public TemplateSelectTest {
protected:
    // The list presented by a host, as the album presents it.
    std::shared_ptr<ZYRVETemplateSelectController> presentList() {
        host = std::make_shared<ZYRViewController>();
        show(host);
        auto list = std::make_shared<ZYRVETemplateSelectController>();
        list->setTemplateDelegate(answers);
        host->present(list, false);
        settle();
        return list;
    }
    std::shared_ptr<ui::TableViewCell> cell(ZYRVETemplateSelectController& list, int row) {
        return list.templateTable()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0));
    }
    // Asks for the button of each row, the none row included. A row without a button counts as not
    // showing one.
    std::vector<int> shownButtons(ZYRVETemplateSelectController& list) {
        std::vector<int> rows;
        for (int r = 0; r < list.model().rowCount(); ++r)
            if (auto b = list.buttonOfRow(r); b && !b->isHidden()) rows.push_back(r);
        return rows;
    }
    // Finds a button by its localized title, so the tests do not depend on the language or on the
    // view tree. Returns null when no button in the window has that title.
    std::shared_ptr<ui::Button> button(const std::string& titleKey) {
        for (const auto& v : window().findAll([](const ui::View& v) { return dynamic_cast<const ui::Button*>(&v); })) {
            auto b = std::static_pointer_cast<ui::Button>(v);
            if (b->titleForState(ui::ControlStateNormal) == ui::localizedString(titleKey)) return b;
        }
        return nullptr;
    }
    std::shared_ptr<ZYRViewController> host;
    std::shared_ptr<Answers> answers = std::make_shared<Answers>();
};

TEST_F(TemplateListTest, OpensOnNoneAndAConfirmAtOnceAnswersNone) {
    useTemplates({{"alpha", 3}, {"beta", 2}});
    auto list = presentList();
    auto table = list->templateTable();
    ASSERT_TRUE(table);
    ASSERT_EQ(table->numberOfRowsInSection(0), 3);
    ASSERT_TRUE(table->indexPathForSelectedRow());
    // Two templates make three rows, and the none row is the last, at index 2. It is selected
    // before any tap, which is why a confirm at once has a choice to give.
    EXPECT_EQ(table->indexPathForSelectedRow()->row, 2);
    // Subtitle cells "cell" with the blue selection: name and length, "None" with no length.
    auto first = cell(*list, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->style(), ui::TableViewCellStyle::Subtitle);
    EXPECT_EQ(first->reuseIdentifier(), "cell");
    EXPECT_EQ(first->selectionStyle(), ui::TableViewCellSelectionStyle::Blue);
    EXPECT_EQ(first->textLabel()->text(), "alpha");
    EXPECT_EQ(first->detailTextLabel()->text(), "00:03");
    EXPECT_EQ(cell(*list, 2)->textLabel()->text(), "None");
    EXPECT_EQ(cell(*list, 2)->detailTextLabel()->text(), "");
    // The play button: 34 × 34, the two images, tagged with its row; none shown while "None" is selected.
    auto play = list->buttonOfRow(1);
    ASSERT_TRUE(play);
    EXPECT_EQ(play->frame().size, ui::Size(34, 34));
    EXPECT_EQ(play->tag(), 1);
    EXPECT_EQ(play->imageForState(ui::ControlStateNormal), ui::Image::named("ve_play_blue.png"));
    EXPECT_EQ(play->imageForState(ui::ControlStateSelected), ui::Image::named("ve_pause_blue.png"));
    EXPECT_TRUE(play->imageForState(ui::ControlStateNormal));
    EXPECT_TRUE(shownButtons(*list).empty());

    auto confirm = button(Text::kConfirmKey);
    ASSERT_TRUE(confirm);
    tap(*confirm);
    settle();
    // The confirm closes the list as well, and the closing adds no second answer.
    EXPECT_EQ(answers->calls, (std::vector<std::string>{"selected none"}));
    EXPECT_FALSE(host->presentedViewController());
}

TEST_F(TemplateListTest, OnlyTheSelectedRowShowsItsButtonAndPreviewsItsMusic) {
    useTemplates({{"alpha", 3}, {"beta", 2}, {"broken", 0}});
    auto list = presentList();
    tap(*cell(*list, 0));
    EXPECT_EQ(shownButtons(*list), (std::vector<int>{0}));
    tap(*cell(*list, 1));
    EXPECT_EQ(shownButtons(*list), (std::vector<int>{1}));

    // Play, then the same button again: the music stops and no row plays.
    auto beta = list->buttonOfRow(1);
    tap(*beta);
    EXPECT_TRUE(beta->isSelected());
    ASSERT_TRUE(list->player());
    EXPECT_TRUE(list->player()->isPlaying());
    EXPECT_EQ(list->currentPlayingIndexPath(), ui::IndexPath::forRow(1, 0));
    // Half a second is well inside beta's 2 seconds, so the stop in the log comes from the second
    // press and not from the end of the music.
    step(0.5);
    tap(*beta);
    EXPECT_FALSE(beta->isSelected());
    EXPECT_FALSE(list->player());
    EXPECT_FALSE(list->currentPlayingIndexPath());
    EXPECT_EQ(sounds(), (std::vector<std::string>{"start beta.wav", "stop beta.wav"}));

    // Another row's button switches the music.
    tap(*beta);
    tap(*cell(*list, 0));
    auto alpha = list->buttonOfRow(0);
    tap(*alpha);
    EXPECT_TRUE(alpha->isSelected());
    EXPECT_FALSE(beta->isSelected());
    EXPECT_EQ(list->currentPlayingIndexPath(), ui::IndexPath::forRow(0, 0));
    EXPECT_EQ(sounds(), (std::vector<std::string>{"start beta.wav", "stop beta.wav", "start alpha.wav"}));

    // Music that ends by itself drops its player and its pause look.
    step(3.1);
    if (list->player()) list->player()->isPlaying();  // the null device catches up with the clock
    step(0.01);
    EXPECT_FALSE(list->player());
    EXPECT_FALSE(alpha->isSelected());
    EXPECT_FALSE(list->currentPlayingIndexPath());

    // A file the player cannot open plays nothing: the button stays as it was.
    tap(*cell(*list, 2));
    auto broken = list->buttonOfRow(2);
    tap(*broken);
    EXPECT_FALSE(broken->isSelected());
    EXPECT_FALSE(list->player());
    EXPECT_FALSE(list->currentPlayingIndexPath());
    // The log was last emptied before alpha ended, so this covers two things: the broken file
    // started nothing, and music that ends by itself is not logged as a stop.
    EXPECT_TRUE(sounds().empty());
}

TEST_F(TemplateListTest, CancelAndEveryOtherWayOutAnswerACancelAndStopTheMusic) {
    useTemplates({{"alpha", 3}, {"beta", 2}});
    {
        auto list = presentList();
        tap(*cell(*list, 1));
        // Leaves beta playing when the cancel comes, so the test sees that leaving the screen
        // drops the player and logs the stop, besides giving the answer.
        tap(*list->buttonOfRow(1));
        auto cancel = button(Text::kCancelKey);
        ASSERT_TRUE(cancel);
        tap(*cancel);
        settle();
        EXPECT_EQ(answers->calls, (std::vector<std::string>{"canceled"}));
        EXPECT_FALSE(list->player());
        EXPECT_EQ(sounds(), (std::vector<std::string>{"start beta.wav", "stop beta.wav"}));
    }
    // Closed by its presenter (a popover tapped away): a cancel too.
    answers->calls.clear();
    {
        auto list = presentList();
        // No button of the list is pressed here. The list has to notice that it was closed without
        // a choice and answer the cancel itself, once.
        host->dismiss(true);
        settle();
        EXPECT_EQ(answers->calls, (std::vector<std::string>{"canceled"}));
    }
    // A confirmed row answers with its template and no cancel.
    answers->calls.clear();
    auto list = presentList();
    tap(*cell(*list, 0));
    tap(*button(Text::kConfirmKey));
    settle();
    EXPECT_EQ(answers->calls, (std::vector<std::string>{"selected alpha"}));
    // The confirm also dismisses the list, the same way out that counts as a cancel above.
    // contentSelected is true after a choice has been made, and no cancel follows.
    EXPECT_TRUE(list->contentSelected());
}

TEST_F(TemplateListTest, AListThatIsGoneHearsNothingOfItsMusic) {
    useTemplates({{"alpha", 1}});
    auto list = presentList();
    tap(*cell(*list, 0));
    tap(*list->buttonOfRow(0));
    std::weak_ptr<ZYRVETemplateSelectController> weak = list;
    // The answers are cut off first, since closing the list would otherwise record a cancel that
    // is not the subject here.
    list->setTemplateDelegate({});
    host->dismiss(false);
    list.reset();
    // The strong pointers to the list and its host are given up and the window gets another
    // controller. If the list still lives after that, something such as its player or a callback
    // keeps it.
    host.reset();
    show(std::make_shared<ZYRViewController>());
    // Runs past the 1 second of the tone, so a late notice of its end would arrive while the list
    // is gone. The logged stop shows that the music was cut, because a natural end logs none.
    step(1.5);
    EXPECT_FALSE(weak.lock());
    EXPECT_EQ(sounds(), (std::vector<std::string>{"start alpha.wav", "stop alpha.wav"}));
}

TEST_F(TemplateListTest, LaysOutOnEveryScreenType) {
    useTemplates({{"alpha", 3}, {"beta", 2}});
    for (ui::ScreenType type : {ui::ScreenType::IPhone4, ui::ScreenType::IPhone6, ui::ScreenType::IPad}) {
        useScreen(type);
        auto list = presentList();
        const std::string what = "screen type " + std::to_string(static_cast<int>(type));
        auto table = list->templateTable();
        ASSERT_TRUE(table) << what;
        // The table must reach the right and bottom edges of the window, and both buttons must end
        // above its top, so that rows never lie under them.
        const ui::Rect t = frameInWindow(*table), w = window().bounds();
        EXPECT_NEAR(t.maxX(), w.maxX(), 0.5) << what;
        EXPECT_NEAR(t.maxY(), w.maxY(), 0.5) << what;
        for (const char* key : {Text::kConfirmKey, Text::kCancelKey}) {
            auto b = button(key);
            ASSERT_TRUE(b) << what << " " << key;
            const ui::Rect r = frameInWindow(*b);
            EXPECT_TRUE(r.x() >= 0 && r.maxX() <= w.maxX() && r.maxY() <= t.y() + 0.5) << what << " " << key;
        }
        expectInWindow(what);
        // Takes this list away before the next screen type, as button searches the whole window
        // and returns the first match.
        host->dismiss(false);
    }
}

// ---- The strip

class CoverFlowTest : public TemplateSelectTest {
protected:
    // Places the strip at the bottom of the window in its own height and the window's full width.
    // It joins the window before setupUI builds its content, and the layout pass comes last so
    // that cells exist for the tests to look up. On failure it returns null, which callers have to
    // check.
    std::shared_ptr<ZYRVETemplateCoverFlowView> showStrip() {
        auto strip = ZYRView::create<ZYRVETemplateCoverFlowView>();
        EXPECT_TRUE(strip);
        if (!strip) return nullptr;
        const ui::Rect w = window().bounds();
        strip->setFrame({0, w.height() - strip->frame().height(), w.width(), strip->frame().height()});
        strip->setTemplateDelegate(answers);
        showView(strip);
        strip->setupUI();
        layout();
        return strip;
    }
    // The card an item shows.
    static std::shared_ptr<ui::View> cardOfItem(ZYRVETemplateCoverFlowView& strip, int item) {
        // The collection view gives a container cell, and the card is the first view inside its
        // content. Returns null when the item has no such cell at the moment or the container is
        // empty.
        auto cell = strip.collectionView()->cellForItemAtIndexPath(ui::IndexPath::forItem(item, 0));
        auto container = std::dynamic_pointer_cast<ZYRVETemplateCellContainer>(cell);
        if (!container || container->contentView()->subviews().empty()) return nullptr;
        return container->contentView()->subviews().front();
    }
    static std::string line(ZYRVETemplateCoverFlowView& strip) { return strip.buttomLabel()->text(); }
    std::shared_ptr<Answers> answers = std::make_shared<Answers>();
};

TEST_F(CoverFlowTest, CardsAreMadeOnceWithTheNoneCardFirst) {
    auto list = useTemplates({{"alpha", 3}, {"beta", 2}});
    auto strip = showStrip();
    ASSERT_TRUE(strip);
    ASSERT_EQ(strip->templates().size(), 2u);
    auto cv = strip->collectionView();
    EXPECT_EQ(cv->numberOfItemsInSection(0), 3);
    EXPECT_EQ(strip->flowLayout()->itemSize(), strip->noneCell()->frame().size);
    EXPECT_EQ(strip->flowLayout()->scrollDirection(), ui::CollectionViewScrollDirection::Horizontal);
    // Item 0 is the none card, and item n shows templates()[n - 1]. The cards are compared as
    // objects: the containers must hold the strip's own cards and not copies.
    EXPECT_EQ(cardOfItem(*strip, 0), strip->noneCell());
    EXPECT_EQ(cardOfItem(*strip, 1), strip->templates()[0]);
    EXPECT_EQ(cardOfItem(*strip, 2), strip->templates()[1]);
    for (const auto& c : cv->visibleCells()) {
        EXPECT_EQ(c->reuseIdentifier(), "cell");
        // Exactly one view per container: a container that is used again must let go of its former
        // card before it takes another.
        EXPECT_EQ(c->contentView()->subviews().size(), 1u);
        EXPECT_FALSE(c->contentView()->clipsToBounds());
    }
    // The cards show their template; the none card its own picture and name on grey.
    auto alpha = strip->templates()[0];
    EXPECT_EQ(frameInWindow(*alpha), frameInWindow(*cv->cellForItemAtIndexPath(ui::IndexPath::forItem(1, 0))));
    EXPECT_EQ(alpha->thumbnail()->frame(), ui::Rect(4, 4, 128, 76));  // as laid out, whatever the item's first size
    EXPECT_EQ(alpha->titleLabel()->text(), "alpha");
    EXPECT_FALSE(alpha->titleLabel()->isHidden());
    EXPECT_TRUE(alpha->noneLabel()->isHidden());
    EXPECT_EQ(alpha->thumbnail()->image(), list[0]->sorceClip()->thumbnails()[0]->image());
    auto none = strip->noneCell();
    EXPECT_FALSE(none->templateModel());
    EXPECT_EQ(none->noneLabel()->text(), ui::localizedString("ve_template_none_name"));
    EXPECT_TRUE(none->titleLabel()->isHidden());
    EXPECT_TRUE(none->titleBG()->isHidden());
    EXPECT_EQ(none->thumbnail()->image(), ui::Image::named("ve_template_none.png"));
    EXPECT_TRUE(none->thumbnail()->image());
    EXPECT_EQ(none->thumbnail()->contentMode(), ui::ContentMode::Center);
    EXPECT_EQ(none->thumbnail()->backgroundColor(), ZYRVETemplateCell::kNoneColor);
    // The selection frame: radius 5, border 2 in the highlight colour.
    auto frame = alpha->selectedBounds()->layer();
    EXPECT_EQ(frame->cornerRadius(), 5);
    EXPECT_EQ(frame->borderWidth(), 2);
    EXPECT_EQ(frame->borderColor(), ui::Color(1.0, 0.945, 0.231, 1.0));

    // A reload keeps the cards; a longer list adds, a shorter one removes none.
    const auto before = strip->templates();
    auto longer = list;
    longer.push_back(makeTemplate("gamma", 2, list[0]->sorceClip()->sourceObject()->veAccessUrl().substr(7), 3));
    ZYRVETemplateLoader::defaultLoader()->getTemplates() = longer;
    strip->reloadData();
    ASSERT_EQ(strip->templates().size(), 3u);
    EXPECT_EQ(strip->templates()[0], before[0]);
    EXPECT_EQ(strip->templates()[1], before[1]);
    EXPECT_EQ(strip->templates()[2]->titleLabel()->text(), "gamma");
    // The list shrinks to one template, yet the three cards stay and the item count follows the
    // cards: three and the none card make four.
    ZYRVETemplateLoader::defaultLoader()->getTemplates() = {list[0]};
    strip->reloadData();
    EXPECT_EQ(strip->templates().size(), 3u);
    EXPECT_EQ(cv->numberOfItemsInSection(0), 4);
}

TEST_F(CoverFlowTest, ATappedCardPlaysAndTheLineFollowsTheMusic) {
    useTemplates({{"alpha", 3}, {"beta", 2}});
    auto strip = showStrip();
    ASSERT_TRUE(strip);
    auto card = cardOfItem(*strip, 1);
    ASSERT_TRUE(card);
    tap(*card);
    EXPECT_EQ(strip->selectedTemplate()->templateName(), "alpha");
    ASSERT_TRUE(strip->player());
    EXPECT_TRUE(strip->observing());
    EXPECT_EQ(line(*strip), "alpha  (00:00/00:03)");
    // The selection frame fades in; the none card's fades out and hides.
    EXPECT_FALSE(strip->templates()[0]->selectedBounds()->isHidden());
    step(0.3);
    EXPECT_NEAR(strip->templates()[0]->selectedBounds()->alpha(), 1.0, 1e-6);
    EXPECT_TRUE(strip->templates()[0]->selected());
    // The line follows every 0.5 s, not in between.
    step(0.1);
    EXPECT_EQ(line(*strip), "alpha  (00:00/00:03)");
    step(0.6);
    EXPECT_EQ(line(*strip), "alpha  (00:01/00:03)");
    step(1.0);
    EXPECT_EQ(line(*strip), "alpha  (00:02/00:03)");
    // Its end drops the player and the timer.
    step(1.2);
    EXPECT_FALSE(strip->player());
    EXPECT_FALSE(strip->observing());
    EXPECT_EQ(line(*strip), "alpha  (00:00/00:03)");
    EXPECT_EQ(sounds(), (std::vector<std::string>{"start alpha.wav"}));

    // Another card switches; the none card stops the music and empties the line.
    tap(*cardOfItem(*strip, 2));
    // Beta lasts 2 seconds and is still playing after 0.6, so choosing the none card really has
    // music to stop.
    step(0.6);
    tap(*cardOfItem(*strip, 0));
    EXPECT_FALSE(strip->selectedTemplate());
    EXPECT_TRUE(strip->noneCell()->selected());
    EXPECT_FALSE(strip->templates()[1]->selected());
    EXPECT_FALSE(strip->observing());
    EXPECT_EQ(line(*strip), "");
    // The selected flag changes at once, but the frame view is hidden only when its fade is over,
    // so this waits for the fade before checking it.
    step(0.35);
    EXPECT_TRUE(strip->templates()[1]->selectedBounds()->isHidden());
    EXPECT_EQ(sounds(), (std::vector<std::string>{"start beta.wav", "stop beta.wav"}));

    // Apply answers with the choice.
    strip->applyBtnAction();
    tap(*cardOfItem(*strip, 2));
    tap(*strip->applyBtn());
    EXPECT_EQ(answers->calls, (std::vector<std::string>{"selected none", "selected beta"}));
}

TEST_F(CoverFlowTest, SetSelectedTemplateCentresItsCardWithoutAnimationOrMusic) {
    // Eight cards make the strip's content long enough for a card near the end to scroll to the
    // middle.
    auto list = useTemplates({{"t0", 2}, {"t1", 2}, {"t2", 2}, {"t3", 2}, {"t4", 2}, {"t5", 2}, {"t6", 2}, {"t7", 2}});
    auto strip = showStrip();
    ASSERT_TRUE(strip);
    strip->setSelectedTemplate(nullptr);
    EXPECT_TRUE(strip->noneCell()->selected());
    EXPECT_EQ(line(*strip), "");
    strip->setSelectedTemplate(list[5]);
    auto cv = strip->collectionView();
    // Centred at once: no settle.
    const auto attrs = cv->layoutAttributesForItemAtIndexPath(ui::IndexPath::forItem(6, 0));
    ASSERT_TRUE(attrs);
    // The template with index 5 sits at item 6. Its centre less the scroll offset is its place in
    // the visible part, which must be half the width. Reading it without a wait proves that the
    // scroll was not animated.
    EXPECT_NEAR(attrs->frame.center().x - cv->contentOffset().x, cv->bounds().width() / 2, 0.5);
    EXPECT_TRUE(strip->templates()[5]->selected());
    EXPECT_FALSE(strip->noneCell()->selected());
    EXPECT_EQ(strip->selectedTemplate(), list[5]);
    EXPECT_FALSE(strip->player());
    EXPECT_EQ(line(*strip), "t5  (00:00/00:02)");
    // A second on the clock gives a delayed start the chance to show up in the log.
    step(1);
    EXPECT_TRUE(sounds().empty());
    // A template the strip has no card for changes no card.
    auto stranger = makeTemplate("stranger", 40, "/nowhere.wav", 2);
    strip->setSelectedTemplate(stranger);
    EXPECT_TRUE(strip->templates()[5]->selected());
}

TEST_F(CoverFlowTest, TheArrowShowsOnThePadOnlyAndTheStripFitsEveryScreen) {
    useTemplates({{"alpha", 3}});
    for (ui::ScreenType type : {ui::ScreenType::IPhone4, ui::ScreenType::IPhone6, ui::ScreenType::IPad}) {
        useScreen(type);
        const std::string what = "screen type " + std::to_string(static_cast<int>(type));
        auto strip = showStrip();
        ASSERT_TRUE(strip) << what;
        EXPECT_EQ(strip->upArrow()->isHidden(), type != ui::ScreenType::IPad) << what;
        strip->setUpArraowXPos(120);
        EXPECT_EQ(strip->upArrow()->center().x, 120) << what;
        auto apply = strip->applyBtn();
        EXPECT_EQ(apply->layer()->cornerRadius(), 5) << what;
        EXPECT_EQ(apply->layer()->borderWidth(), 1) << what;
        EXPECT_EQ(apply->layer()->borderColor(), ui::Color(1, 1, 1, 0.3)) << what;
        EXPECT_TRUE(apply->clipsToBounds()) << what;
        EXPECT_EQ(strip->playingGroup()->layer()->cornerRadius(), 5) << what;
        const ui::Rect a = frameInWindow(*apply), w = window().bounds();
        EXPECT_LE(a.maxX(), w.maxX()) << what;
        EXPECT_LE(a.maxY(), w.maxY()) << what;
        // Choosing a card fills the position line. expectInWindow skips empty labels, so without
        // this tap the line's width would go unchecked.
        tap(*cardOfItem(*strip, 1));
        expectInWindow(what);
    }
}

TEST_F(CoverFlowTest, AStripThatIsGoneStopsItsMusic) {
    useTemplates({{"alpha", 3}});
    auto strip = showStrip();
    ASSERT_TRUE(strip);
    tap(*cardOfItem(*strip, 1));
    strip->removeFromSuperview();
    std::weak_ptr<ZYRVETemplateCoverFlowView> weak = strip;
    strip.reset();
    show(std::make_shared<ZYRViewController>());
    // Four seconds exceed the tone's three. The strip must be gone by then and must have stopped
    // the music itself, as a natural end would leave no stop in the log.
    step(4);
    EXPECT_FALSE(weak.lock());
    EXPECT_EQ(sounds(), (std::vector<std::string>{"start alpha.wav", "stop alpha.wav"}));
}

}  // namespace templateselecttest
