// The editor screen's rules without views: slot numbers, fills, the drag
// and emptying rules, scales, the playback tick, snapshot times, the
// percentage, the start-up answers and the export's single end.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editor/ZYRVEClipModel.h"
#include "editor/ZYRVEEditorModel.h"
#include "editor/ZYRVEModel.h"
#include "editor/ZYRVETemplateModel.h"
#include "editor/ZYRVETemplateSegment.h"
#include "editor/ZYRVETemplateSlotObject.h"

namespace editormodeltest {

namespace Rules = ZYRVEEditorRules;

std::shared_ptr<ZYRVETemplateModel> templateOf(const std::vector<std::pair<double, std::uint32_t>>& segments) {
    auto t = std::make_shared<ZYRVETemplateModel>();
    ZYRVETemplateModel::Segments list;
    double begin = 0;
    for (const auto& [length, type] : segments) {
        list.push_back(std::make_shared<ZYRVETemplateSegment>(type, begin, length));
        begin += length;
    }
    t->setSegments(list);
    return t;
}

// Sources by URL with their lengths; anything else is 0.
ZYRVESlotBook::LengthOf lengths(std::map<std::string, double> table) {
    return [table](const std::string& url) {
        auto it = table.find(url);
        return it == table.end() ? 0.0 : it->second;
    };
}

ZYRVESlotBook::LogoClip logo() {
    return [] {
        auto clip = std::make_shared<ZYRVEClipModel>();
        clip->setSourceObject(std::make_shared<ZYRVEModel>(ZYRVELocationTypeLocal, ZYRVEResourceTypeVideo, "logo", 3));
        clip->setClipEndTime(3);
        return clip;
    };
}

std::string urlOf(const ZYRVETemplateSlotObject& slot) {
    return slot.clipInfo() && slot.clipInfo()->sourceObject() ? slot.clipInfo()->sourceObject()->veAccessUrl() : "-";
}

photos::Asset asset(const std::string& url, photos::AssetType type) {
    photos::Asset a;
    a.url = url;
    a.type = type;
    return a;
}

TEST(ZYRVEEditorRules, PercentScalesTickAndSnapshotTimes) {
    const struct {
        float progress;
        int percent;
    } percents[] = {{0, 0}, {0.005f, 0}, {0.5f, 50}, {0.999f, 99}, {1.0f, 100}, {NAN, 0}};
    for (const auto& c : percents) EXPECT_EQ(Rules::percentOf(c.progress), c.percent) << c.progress;

    const auto scales = Rules::templateScales(55, 667, 29);
    ASSERT_TRUE(scales);
    EXPECT_FLOAT_EQ(scales->maxScale, 55 * 16 / 9.0f);
    EXPECT_FLOAT_EQ(scales->minScale, 667 / 29.0f);
    EXPECT_FALSE(Rules::templateScales(55, 667, 0));
    EXPECT_FLOAT_EQ(Rules::composeScales(false).maxScale, 40);
    EXPECT_FLOAT_EQ(Rules::composeScales(false).minScale, 6);
    EXPECT_FLOAT_EQ(Rules::composeScales(true).maxScale, 60);
    EXPECT_FLOAT_EQ(Rules::composeScales(true).minScale, 9);

    EXPECT_FALSE(Rules::playbackTick(2.999, 3).stop);
    EXPECT_DOUBLE_EQ(Rules::playbackTick(2.999, 3).timelineTime, 2.999);
    EXPECT_TRUE(Rules::playbackTick(3, 3).stop);
    EXPECT_DOUBLE_EQ(Rules::playbackTick(3.2, 3).timelineTime, 3);

    // (t, begin, duration, clip start, clip end) → picture time
    EXPECT_DOUBLE_EQ(Rules::slotSnapshotTime(5, 4, 2, 10, 12), 11);
    EXPECT_DOUBLE_EQ(Rules::slotSnapshotTime(1, 4, 2, 10, 12), 10);   // before the slot
    EXPECT_DOUBLE_EQ(Rules::slotSnapshotTime(9, 4, 2, 10, 11.5), 11.5);  // never after the clip's end
    EXPECT_DOUBLE_EQ(Rules::sectionSnapshotTime(5, 4, 3, 2), 3);
    EXPECT_DOUBLE_EQ(Rules::sectionSnapshotTime(9, 4, 3, 2), 5);
}

TEST(ZYRVEEditorRules, TheDropRuleKeepsTheStartOrEndsAtTheSourcesEnd) {
    const struct {
        double f, s, m;
        bool moves;
        double start, end;
    } cases[] = {
        {2, 0, 3, false, 0, 0},      // the source is shorter than the target: nothing
        {10, 2, 3, true, 2, 5},      // room after the start: kept
        {10, 7, 3, true, 7, 10},     // exactly to the end
        {10, 8.5, 3, true, 7, 10},   // starts too late: back to end at the source's end
        {3, 0, 3, true, 0, 3},
    };
    for (const auto& c : cases) {
        const auto span = Rules::dropSpan(c.f, c.s, c.m);
        ASSERT_EQ(span.has_value(), c.moves) << c.f << " " << c.s << " " << c.m;
        if (!span) continue;
        EXPECT_DOUBLE_EQ(span->start, c.start);
        EXPECT_DOUBLE_EQ(span->end, c.end);
    }
}

TEST(ZYRVESlotBook, SlotNumbersGoOnIncreasingAcrossBooks) {
    ZYRVESlotBook first, second;
    first.makeSlots(*templateOf({{1, 0}, {1, 0}}));
    second.makeSlots(*templateOf({{1, 0}}));
    const long a = std::stol(first.slots()[0]->uuid()), b = std::stol(first.slots()[1]->uuid());
    const long c = std::stol(second.slots()[0]->uuid());
    EXPECT_GE(a, Rules::kFirstSlotUUID);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, b + 1);
    EXPECT_FALSE(Rules::hasSegments(nullptr));
    EXPECT_FALSE(Rules::hasSegments(std::make_shared<ZYRVETemplateModel>().get()));
}

TEST(ZYRVESlotBook, FillsPairSourcesWithSlotsInOrderAndEndWithTheLogo) {
    // Slots of 2, 3, 1 (logo) and 2 seconds.
    const auto model = templateOf({{2, 0}, {3, 0}, {1, kZYRVETemplateSegmentTypeLogo}, {2, 0}});
    const auto lengthOf = lengths({{"a", 5}, {"short", 1}, {"b", 2.5}, {"c", 9}});

    ZYRVESlotBook assets;
    assets.makeSlots(*model);
    assets.fillWithAssets({asset("a", photos::AssetType::Video), asset("c", photos::AssetType::Photo),
                           asset("b", photos::AssetType::Video), asset("c", photos::AssetType::Video),
                           asset("c", photos::AssetType::Video)},
                          lengthOf, logo());
    // A photo never fills; the logo slot takes the logo whatever came; the fifth source has no slot.
    EXPECT_EQ(urlOf(*assets.slots()[0]), "a");
    EXPECT_EQ(urlOf(*assets.slots()[1]), "-");
    EXPECT_EQ(urlOf(*assets.slots()[2]), "logo");
    EXPECT_EQ(urlOf(*assets.slots()[3]), "c");
    const auto& clip = *assets.slots()[0]->clipInfo();
    EXPECT_DOUBLE_EQ(clip.clipStartTime(), 0);
    EXPECT_DOUBLE_EQ(clip.clipEndTime(), 2);
    EXPECT_DOUBLE_EQ(clip.sourceObject()->vePlaybackDuration(), 5);
    EXPECT_EQ(clip.sourceObject()->veLocationType(), ZYRVELocationTypeLocal);
    EXPECT_EQ(clip.sourceObject()->veResourceType(), ZYRVEResourceTypeVideo);

    ZYRVESlotBook urls;
    urls.makeSlots(*model);
    urls.fillWithURLs({"", "c", "short", "short"}, lengthOf, logo());  // not a URL: its slot stays empty
    EXPECT_EQ(urlOf(*urls.slots()[0]), "-");
    EXPECT_EQ(urlOf(*urls.slots()[1]), "c");
    EXPECT_EQ(urlOf(*urls.slots()[2]), "logo");
    EXPECT_EQ(urlOf(*urls.slots()[3]), "-");  // 1 s is short of 2 s

    // A switch: the old sources at the same positions, from 0, no filter.
    urls.slots()[1]->clipInfo()->setClipStartTime(4);
    urls.slots()[1]->setFilterType(5);
    ZYRVESlotBook next;
    next.makeSlots(*templateOf({{4, 0}, {8, 0}, {3, 0}}));
    next.fillWithSlots(urls.slots(), lengthOf, logo());
    EXPECT_EQ(urlOf(*next.slots()[0]), "-");
    EXPECT_EQ(urlOf(*next.slots()[1]), "c");
    EXPECT_DOUBLE_EQ(next.slots()[1]->clipInfo()->clipStartTime(), 0);
    EXPECT_DOUBLE_EQ(next.slots()[1]->clipInfo()->clipEndTime(), 8);
    EXPECT_EQ(next.slots()[1]->filterType(), 0);
    EXPECT_EQ(urlOf(*next.slots()[2]), "logo");  // the old logo movie lasts 3 s: long enough
}

TEST(ZYRVESlotBook, DropAndEmpty) {
    ZYRVESlotBook book;
    book.makeSlots(*templateOf({{2, 0}, {3, 0}, {6, 0}}));
    book.fillWithURLs({"a", "b"}, lengths({{"a", 5}, {"b", 4}}), nullptr);
    const auto& s = book.slots();
    const std::string u0 = s[0]->uuid(), u1 = s[1]->uuid(), u2 = s[2]->uuid();
    s[0]->clipInfo()->setClipStartTime(2.5);
    s[0]->clipInfo()->setClipEndTime(4.5);

    EXPECT_FALSE(book.drop(u0, u0));
    EXPECT_FALSE(book.drop(u0, "nothing"));
    EXPECT_FALSE(book.drop(u0, u2));  // 5 s of source on a 6 s slot: nothing changes
    EXPECT_EQ(urlOf(*s[0]), "a");
    EXPECT_FALSE(book.drop(u2, u0));  // an empty slot has nothing to drop

    // Onto a filled slot: the target's clip goes, the source is emptied;
    // started too late for 3 s, the clip now ends at its source's end.
    auto dropped = s[0]->clipInfo();
    ASSERT_TRUE(book.drop(u0, u1));
    EXPECT_EQ(s[1]->clipInfo(), dropped);
    EXPECT_FALSE(s[0]->clipInfo());
    EXPECT_DOUBLE_EQ(dropped->clipStartTime(), 2);
    EXPECT_DOUBLE_EQ(dropped->clipEndTime(), 5);

    s[1]->setFilterType(6);
    EXPECT_TRUE(book.empty(u1));
    EXPECT_FALSE(s[1]->clipInfo());
    EXPECT_EQ(s[1]->filterType(), 6);
    EXPECT_FALSE(book.empty("nothing"));
}

TEST(ZYRVEStartupGather, EveryAnswerCountsAndTheAssetsKeepTheOrderOfAnswers) {
    ZYRVEStartupGather gather(3);
    EXPECT_FALSE(gather.answer(asset("b", photos::AssetType::Video)));
    EXPECT_FALSE(gather.answer(std::nullopt));  // a failed lookup, or no asset
    EXPECT_TRUE(gather.answer(asset("a", photos::AssetType::Video)));
    EXPECT_FALSE(gather.answer(asset("late", photos::AssetType::Video)));  // reported once
    ASSERT_EQ(gather.assets().size(), 2u);
    EXPECT_EQ(gather.assets()[0].url, "b");
    EXPECT_EQ(gather.assets()[1].url, "a");

    ZYRVEExportRun run;
    EXPECT_FALSE(run.end());
    run.begin();
    EXPECT_TRUE(run.end());
    EXPECT_FALSE(run.end());
}

}  // namespace editormodeltest
