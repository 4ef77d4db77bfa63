// The editor screen in template mode: slots made and filled at opening,
// written to the engine one section per slot, the same music changing
// nothing, none keeping the filled slots' sections, a switch carrying the
// sources, emptying, dragging, and the slot numbers over two openings.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "VEKernel/Film/VEFilmFilter.h"
#include "editor/tests/ZYRVEEditorScreenTestSupport.h"
#include "ui/Button.h"

namespace zyrveeditortest {

class SlotScreenTest : public EditorScreenTest {
protected:
    std::string path(const std::string& url) const { return url.rfind("file:", 0) == 0 ? av::filePathOfURL(url) : url; }
    // The sources the engine's sections play, in track order ("blank" for the filler).
    std::vector<std::string> sectionSources() const {
        std::vector<std::string> out;
        const std::string blank = editor && editor->blankAsset() ? editor->blankAsset()->path() : "";
        for (const auto& url : sectionURLs()) {
            const std::string p = path(url);
            out.push_back(p == blank ? "blank" : editor && editor->blackLogoAsset() && p == editor->blackLogoAsset()->path()
                                                     ? "logo"
                                                     : p);
        }
        return out;
    }
    std::string sourceOf(std::size_t i) const {
        if (!editor || i >= editor->currentSlotInfo().size()) return "?";
        const auto& clip = editor->currentSlotInfo()[i]->clipInfo();
        return clip ? clip->sourceObject()->veAccessUrl() : "-";
    }
};

TEST_F(SlotScreenTest, OpeningFillsSlotsInItemOrderWithTheLogoAndWritesOneSectionPerSlot) {
    const auto longOne = addToLibrary(media().two), photo = addPhoto(), shortOne = addToLibrary(media().one);
    // 1.5 s, 1.5 s, 1.5 s and a 1 s logo slot; the short clip is too short for its slot.
    auto model = makeTemplate("three", {{1.5, 0}, {1.5, 0}, {1.5, 0}, {1, kZYRVETemplateSegmentTypeLogo}});
    auto screen = open({item(longOne), item(photo), item(shortOne)}, model);
    ASSERT_TRUE(waitFor([&] { return screen->currentSlotInfo().size() == 4 && sectionsAre(4); }));
    EXPECT_TRUE(screen->templateMode());
    EXPECT_TRUE(screen->momentsBtn()->isHidden());
    EXPECT_TRUE(screen->timelineView()->enableSlotMode());
    EXPECT_EQ(sourceOf(0), longOne.url);
    EXPECT_EQ(sourceOf(1), "-");
    EXPECT_EQ(sourceOf(2), "-");
    EXPECT_EQ(sourceOf(3), screen->blackLogoAsset()->path());
    EXPECT_EQ(sectionSources(), (std::vector<std::string>{longOne.url, "blank", "blank", "logo"}));
    const auto sections = kernel->getAllVideoSegments();
    EXPECT_NEAR(sections[2]->startTimeInTrack().seconds(), 3, 1e-3);
    EXPECT_NEAR(sections[3]->durationTime().seconds(), 1, 1e-3);
    // The slots are on the timeline under their numbers, with the template's music.
    ASSERT_EQ(timelineObjects(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(screen->timelineView()->mainTrack()[i]->accessibilityIdentifier(), screen->currentSlotInfo()[i]->uuid());
    ASSERT_TRUE(screen->currentMusicSegment());
    EXPECT_EQ(kernel->getAllMusicSegments().size(), 1u);
    EXPECT_TRUE(screen->canSelectSegment(screen->currentSlotInfo()[0]->uuid()));
    EXPECT_FALSE(screen->canSelectSegment(screen->currentSlotInfo()[1]->uuid()));

    // The same music again changes nothing, not even the slots.
    const std::string firstUUID = screen->currentSlotInfo()[0]->uuid();
    screen->templateDidSelectedTemplate(makeTemplate("same music", {{2, 0}}));
    EXPECT_EQ(screen->currentSlotInfo().size(), 4u);
    EXPECT_EQ(screen->currentSlotInfo()[0]->uuid(), firstUUID);

    // Slot numbers go on over a second opening.
    screen->exitAction();
    settle();
    auto second = open({}, makeTemplate("again", {{1, 0}, {1, 0}}));
    ASSERT_EQ(second->currentSlotInfo().size(), 2u);
    EXPECT_GT(std::stol(second->currentSlotInfo()[0]->uuid()), std::stol(screen->currentSlotInfo()[3]->uuid()));
    // An empty film: every slot empty, the logo ones too (nothing to fill from).
    EXPECT_EQ(sectionSources(), (std::vector<std::string>{"blank", "blank"}));
}

TEST_F(SlotScreenTest, NoneInTemplateModeRemovesTheMusicAndKeepsTheFilledSlotsSections) {
    const auto clip = addToLibrary(media().two);
    auto screen = open({item(clip)}, makeTemplate("t", {{1.5, 0}, {1.5, 0}, {1, kZYRVETemplateSegmentTypeLogo}}));
    ASSERT_TRUE(waitFor([&] { return sectionsAre(3) && screen->currentMusicSegment(); }));
    screen->templateDidSelectedTemplate(nullptr);
    EXPECT_FALSE(screen->currentMusicSegment());
    EXPECT_TRUE(kernel->getAllMusicSegments().empty());
    EXPECT_FALSE(screen->templateMode());
    EXPECT_FALSE(screen->timelineView()->enableSlotMode());
    EXPECT_FALSE(screen->momentsBtn()->isHidden());
    EXPECT_TRUE(screen->currentSlotInfo().empty());
    EXPECT_EQ(sectionSources(), (std::vector<std::string>{clip.url, "logo"}));
    EXPECT_TRUE(waitFor([&] { return timelineObjects() == 2; }));
    EXPECT_FLOAT_EQ(screen->timelineView()->default_timeline_max_sacle(), 40);
}

TEST_F(SlotScreenTest, ASwitchCarriesLongEnoughSourcesFromZeroWithoutTheirFilters) {
    const auto two = addToLibrary(media().two), four = addToLibrary(media().four);
    auto screen = open({item(two), item(four)}, makeTemplate("first", {{1, 0}, {1, 0}}));
    ASSERT_TRUE(waitFor([&] { return sectionsAre(2) && sourceOf(1) == four.url; }));
    auto slot0 = screen->currentSlotInfo()[0];
    slot0->clipInfo()->setClipStartTime(0.5);
    slot0->clipInfo()->setClipEndTime(1.5);
    // A filter on a slot is set on its section after every rewrite.
    screen->selectSegmentDidChanged(slot0->uuid());
    screen->didPickFilter(3);
    EXPECT_EQ(kernel->getAllVideoSegments()[0]->filter()->filterType(), VEFilmFilter::getFilterClassName(3));
    EXPECT_FALSE(kernel->getAllVideoSegments()[1]->filter());

    // Segments of 3 s and 3 s: the 2 s source no longer fits, the 4 s one does.
    auto next = makeTemplate("second", {{3, 0}, {3, 0}});
    next->sorceClip()->setClipEndTime(5.5);  // another music span: a different template
    next->sorceClip()->setSourceObject(std::make_shared<ZYRVEModel>(4, 3, media().tone + "?b", 6));
    screen->templateDidSelectedTemplate(next);
    ASSERT_EQ(screen->currentSlotInfo().size(), 2u);
    EXPECT_EQ(sourceOf(0), "-");
    EXPECT_EQ(sourceOf(1), four.url);
    const auto& carried = *screen->currentSlotInfo()[1]->clipInfo();
    EXPECT_DOUBLE_EQ(carried.clipStartTime(), 0);
    EXPECT_DOUBLE_EQ(carried.clipEndTime(), 3);
    EXPECT_EQ(screen->currentSlotInfo()[1]->filterType(), 0);
    EXPECT_EQ(sectionSources(), (std::vector<std::string>{"blank", four.url}));
}

TEST_F(SlotScreenTest, DeleteEmptiesTheSlotAndDragsFollowTheRule) {
    const auto two = addToLibrary(media().two), four = addToLibrary(media().four);
    auto screen = open({item(four), item(two)}, makeTemplate("t", {{1, 0}, {1, 0}, {3.5, 0}}));
    ASSERT_TRUE(waitFor([&] { return sectionsAre(3) && sourceOf(1) == two.url; }));
    const auto& slots = screen->currentSlotInfo();
    const std::string u0 = slots[0]->uuid(), u1 = slots[1]->uuid(), u2 = slots[2]->uuid();

    // A drop on a slot longer than the source does nothing.
    screen->didDropSlot(u1, u2);
    EXPECT_EQ(sourceOf(1), two.url);
    EXPECT_EQ(sourceOf(2), "-");
    // A late-starting clip moves back to end at its source's end.
    slots[0]->clipInfo()->setClipStartTime(2.5);
    slots[0]->clipInfo()->setClipEndTime(3.5);
    screen->didDropSlot(u0, u2);
    EXPECT_EQ(sourceOf(0), "-");
    EXPECT_EQ(sourceOf(2), four.url);
    EXPECT_NEAR(slots[2]->clipInfo()->clipStartTime(), 0.5, 1e-3);
    const auto sections = kernel->getAllVideoSegments();
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sectionSources(), (std::vector<std::string>{"blank", two.url, four.url}));
    EXPECT_NEAR(sections[2]->splitTime().seconds(), 0.5, 1e-3);
    EXPECT_NEAR(sections[2]->startTimeInTrack().seconds(), 2, 1e-3);

    // Delete in template mode only empties the selected slot; its filter stays.
    slots[1]->setFilterType(2);
    screen->selectSegmentDidChanged(u1);
    EXPECT_FALSE(screen->segmentToolbar()->editBtn()->isHidden());
    screen->veToolbarAction(*screen->segmentToolbar()->deleteBtn(), SegmentToolbarActionDelete);
    EXPECT_EQ(sourceOf(1), "-");
    EXPECT_EQ(slots[1]->filterType(), 2);
    EXPECT_EQ(sectionSources(), (std::vector<std::string>{"blank", "blank", four.url}));

    // Moments picked in slot mode are ignored.
    screen->didPickAssets({two});
    EXPECT_TRUE(sectionsAre(3));
}

TEST_F(SlotScreenTest, EditingASlotGoesThroughTheClipSelectionScreen) {
    const auto four = addToLibrary(media().four);
    auto screen = open({item(four)}, makeTemplate("t", {{1, 0}}));
    ASSERT_TRUE(waitFor([&] { return sourceOf(0) == four.url; }));
    std::string asked;
    screen->setClipSelectFactory([&](const std::shared_ptr<ZYRVEClipModel>&, const std::shared_ptr<ZYRVETemplateSegment>& s,
                                     const std::string& uuid) -> std::shared_ptr<ui::ViewController> {
        asked = uuid + " " + std::to_string(s->duration());
        return nullptr;
    });
    const std::string uuid = screen->currentSlotInfo()[0]->uuid();
    screen->selectSegmentDidChanged(uuid);
    screen->veToolbarAction(*screen->segmentToolbar()->editBtn(), SegmentToolbarActionEdit);
    EXPECT_EQ(asked, uuid + " " + std::to_string(1.0));
    auto clip = screen->currentSlotInfo()[0]->clipInfo()->copy();
    clip->setClipStartTime(2);
    clip->setClipEndTime(3);
    screen->didModifyClip(clip, uuid);
    ASSERT_TRUE(sectionsAre(1));
    EXPECT_NEAR(kernel->getAllVideoSegments()[0]->splitTime().seconds(), 2, 1e-3);
}

}  // namespace zyrveeditortest
