/*
 * Tests how transition items are built for a video track, kept linked to its sections and looked
 * up again, all in memory with neither store nor kernel. A builder makes the items for a batch of
 * sections, the sections go onto the track, and the manager, which shares that track, reads the
 * items back from it. Links across batches, or after a move, are right only once arrangeObjects
 * has run, so most tests append, arrange and then compare. The chain of links is written as a
 * short string such as "X>A A>B B>-", which shows order and neighbours at once.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "VEKernel/Film/VEFilmProject.h"
#include "VEKernel/Film/VETransitionBuilder.h"
#include "VEKernel/Film/VETransitionItem.h"
#include "VEKernel/Film/VETransitionManager.h"
#include "VEKernel/Film/VETransitionNode.h"
#include "VEKernel/Film/VEVideoManager.h"
#include "VEKernel/Film/VEVideoSegment.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"

namespace transitionmanagertest {

using Sections = std::vector<std::shared_ptr<VEVideoSegment>>;
using ItemPtr = VETransitionManager::ItemPtr;
using ItemList = VETransitionManager::ItemList;

av::Time sec(double s) { return av::Time::makeWithSeconds(s, 600); }

// The start of 0 is only a placeholder, as the track places the section when it is added: two
// sections of 5 s end up at 0 and 5 s. No URL is set because nothing here opens media.
std::shared_ptr<VEVideoSegment> newSection(const std::string& uuid, double duration) {
    auto s = std::make_shared<VEVideoSegment>();
    s->setUuid(uuid);
    s->setType(VEVideoSegment::kTypeVideo);
    s->setDurationTime(sec(duration));
    s->setStartTimeInTrack(sec(0));
    return s;
}

// The uuid of the section a node names; "-" for none, "no node" without a node.
std::string named(const std::shared_ptr<VETransitionNode>& node) {
    if (!node) return "no node";
    const auto s = node->videoSegment();
    return s ? s->uuid() : "-";
}

// The project's tracks as the kernel keeps them: a builder, a video track
// and the transition manager pointed at it.
class TransitionFixture : public ::testing::Test {
protected:
    // The project gives new items their project uuid. The manager must know the track before it is
    // asked for anything, since it takes sections and items from there.
    TransitionFixture() {
        builder.setProject(project);
        transitions.setVideoMgr(video);
    }

    // What the kernel does when sections are added at the end of the track.
    ItemList append(const std::vector<std::pair<std::string, double>>& specs) {
        // The count is taken before the sections are added, because it decides whether the builder
        // makes a lead-in: three sections on an empty track give four items, two more behind them
        // give two. Arranging is left to the caller, so a test can look at the links before it.
        Sections sections;
        for (const auto& [uuid, duration] : specs) sections.push_back(newSection(uuid, duration));
        const auto count = unsigned(video->segments().size());
        ItemList items = builder.transitionsWithVideoSegments(sections, count);
        if (count == 0 && !items.empty()) transitions.setFirstObject(items.front());
        video->addSegments(VEFilmSegmentManager::SegmentList(sections.begin(), sections.end()), video->endTimeCM());
        return items;
    }

    // The cast is unchecked and relies on the track holding only what newSection made. An index
    // past the end throws.
    std::shared_ptr<VEVideoSegment> sectionAt(std::size_t i) const {
        return std::static_pointer_cast<VEVideoSegment>(video->segments().at(i));
    }

    // "X>A A>B B>-": each item of the transition list as open > close.
    std::string links() const {
        // "X" stands for an item without an open node, the lead-in as built, and "-" for a node
        // that names no section, so the two ends of the track can't be confused.
        std::string out;
        for (const auto& item : transitions.transitions()) {
            if (!out.empty()) out += ' ';
            out += (item->openNode() ? named(item->openNode()) : "X") + ">" + named(item->closeNode());
        }
        return out;
    }

    // The track is shared with the manager, so a change made through this pointer is what the
    // manager sees at its next call.
    std::shared_ptr<VEFilmProject> project = std::make_shared<VEFilmProject>();
    std::shared_ptr<VEVideoManager> video = std::make_shared<VEVideoManager>();
    VETransitionBuilder builder;
    VETransitionManager transitions;
};

using VETransitionBuilderTest = TransitionFixture;
using VETransitionManagerTest = TransitionFixture;

TEST_F(VETransitionBuilderTest, ThreeSectionsOnAnEmptyTrackGetALeadInAndOneItemEach) {
    const ItemList items = append({{"A", 5}, {"B", 5}, {"C", 5}});
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0]->openNode(), nullptr);
    EXPECT_EQ(named(items[0]->closeNode()), "A");
    const char* open[] = {"A", "B", "C"};
    const char* close[] = {"B", "C", "-"};
    // Starts at 1 because item 0 is the lead-in, so item i belongs to section i - 1.
    for (std::size_t i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(named(items[i]->openNode()), open[i - 1]);
        EXPECT_EQ(named(items[i]->closeNode()), close[i - 1]);
        EXPECT_EQ(sectionAt(i - 1)->transition(), items[i]);
        EXPECT_EQ(items[i]->openNode()->duration(), av::Time::make(300, 600));
    }
    for (const auto& item : items) {
        EXPECT_EQ(item->uuid().size(), 36u);
        EXPECT_EQ(item->uuidOfProject(), project->UUID());
        EXPECT_EQ(item->style(), 0);
        EXPECT_EQ(item->closeNode()->duration(), av::Time::make(300, 600));
        // The two ends need nodes of their own; with a shared one, naming a section at one end
        // would change the other.
        EXPECT_NE(item->openNode(), item->closeNode());
    }
    EXPECT_NE(items[1]->uuid(), items[2]->uuid());

    transitions.arrangeObjects();
    EXPECT_EQ(transitions.firstObject(), items[0]);
    EXPECT_EQ(links(), "X>A A>B B>C C>-");
}

TEST_F(VETransitionBuilderTest, SectionsAppendedToATrackGetNoLeadInAndAreLinkedByArranging) {
    append({{"A", 5}, {"B", 5}, {"C", 5}});
    transitions.arrangeObjects();
    // The builder sees only the new batch, so it links D to E but can't reach back to C, whose
    // item still closes on nothing until the track is arranged.
    const ItemList added = append({{"D", 2}, {"E", 2}});
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(named(added[0]->openNode()), "D");
    EXPECT_EQ(named(added[0]->closeNode()), "E");
    EXPECT_EQ(named(sectionAt(2)->transition()->closeNode()), "-");  // not yet linked to the batch
    transitions.arrangeObjects();
    EXPECT_EQ(named(sectionAt(2)->transition()->closeNode()), "D");
    EXPECT_EQ(links(), "X>A A>B B>C C>D D>E E>-");
}

TEST_F(VETransitionManagerTest, MovingTheLastSectionFirstMovesTheLeadIn) {
    append({{"A", 5}, {"B", 3}, {"C", 2}});
    transitions.arrangeObjects();
    // Both items are kept by pointer, since a move must relink the existing objects and not make
    // new ones. With the order C, A, B the lead-in closes on C, C's item now closes on A, and B's,
    // now last, closes on nothing.
    const ItemPtr leadIn = transitions.firstObject();
    const ItemPtr ofC = sectionAt(2)->transition();
    video->moveSegmentWithUUID("C", "A");
    transitions.arrangeObjects();
    EXPECT_EQ(transitions.firstObject(), leadIn);
    EXPECT_EQ(links(), "X>C C>A A>B B>-");
    EXPECT_EQ(sectionAt(0)->transition(), ofC);  // each section keeps its own item
}

TEST_F(VETransitionManagerTest, WindowQueriesAnswerCopiesOfTheItemsTheyTouch) {
    append({{"A", 5}, {"B", 5}});
    transitions.arrangeObjects();
    const ItemPtr leadIn = transitions.firstObject(), between = sectionAt(0)->transition();
    struct Case {
        double start, length;
        ItemPtr expected;
    };
    // The cut at 5 s has its open node at [4.5, 5), which contains the window [4.6, 4.8). The
    // window [0, 0.2) lies in the lead-in's close node at [0, 0.5). The answer is a new item with
    // the same uuid that shares its close node with the original.
    for (const Case& c : {Case{4.6, 0.2, between}, Case{0, 0.2, leadIn}}) {
        SCOPED_TRACE(c.start);
        const ItemList shown = transitions.displayItemsInTimeRange({sec(c.start), sec(c.length)});
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0], c.expected);
        EXPECT_EQ(shown[0]->uuid(), c.expected->uuid());
        EXPECT_EQ(shown[0]->closeNode(), c.expected->closeNode());
    }
    // The lead-out's open node [9.5, 10) and the cut's close node [5, 5.5).
    EXPECT_EQ(transitions.displayItemsInTimeRange({sec(5.2), sec(4.5)}).size(), 2u);
    // The window [1, 4) falls between the lead-in's end at 0.5 s and the cut's start at 4.5 s. The
    // one before it, [5.2, 9.7), reaches into two nodes.
    EXPECT_TRUE(transitions.displayItemsInTimeRange({sec(1), sec(3)}).empty());
}

TEST_F(VETransitionManagerTest, AStyleChangeFindsTheItemByAnEqualUUIDAndLogsIt) {
    append({{"A", 5}, {"B", 5}});
    transitions.arrangeObjects();
    const ItemPtr leadIn = transitions.firstObject(), ofB = sectionAt(1)->transition();
    const auto log = ZYRLogCenter::defaultCenter();
    log->reloadLogString();

    // Building the string from its characters gives a separate object, so the match has to be by
    // content and not by identity.
    const std::string leadInUUID(leadIn->uuid().begin(), leadIn->uuid().end());
    transitions.changeTransitionStyle(3, leadInUUID);
    EXPECT_EQ(leadIn->style(), 3);
    EXPECT_NE(log->logContent().find("chang first transition：" + leadIn->uuid()), std::string::npos)
        << log->logContent();

    transitions.changeTransitionStyle(5, std::string(ofB->uuid()));
    EXPECT_EQ(ofB->style(), 5);
    EXPECT_NE(log->logContent().find("chang  transition UUID:" + ofB->uuid()), std::string::npos) << log->logContent();

    // The restart drops the two messages above. Both begin with "chang", so not finding that word
    // shows that an unknown uuid logs neither of them.
    log->reloadLogString();
    transitions.changeTransitionStyle(7, "nobody");
    EXPECT_EQ(leadIn->style(), 3);
    EXPECT_EQ(sectionAt(0)->transition()->style(), 0);
    EXPECT_EQ(log->logContent().find("chang"), std::string::npos);
}

TEST_F(VETransitionManagerTest, LookupsOnAnEmptyAndAFilledTrack) {
    EXPECT_TRUE(transitions.transitions().empty());
    EXPECT_EQ(transitions.itemForUUID("nobody"), nullptr);
    EXPECT_TRUE(transitions.displayItemsInTimeRange({sec(0), sec(10)}).empty());

    append({{"A", 5}, {"B", 5}});
    transitions.arrangeObjects();
    EXPECT_EQ(transitions.itemForUUID(transitions.firstObject()->uuid()), transitions.firstObject());
    EXPECT_EQ(transitions.itemForUUID(sectionAt(1)->transition()->uuid()), sectionAt(1)->transition());
    EXPECT_EQ(transitions.itemForUUID("nobody"), nullptr);
    EXPECT_EQ(VETransitionManager::transitionItemWithOpenNodeUUID("B", transitions.transitions()),
              sectionAt(1)->transition());
    // The search passes over the whole list, including the lead-in, which has no open node to
    // compare.
    EXPECT_EQ(VETransitionManager::transitionItemWithOpenNodeUUID("Z", transitions.transitions()), nullptr);

    // The track emptied: no lead-in, no list.
    video->removeAllSegments();
    // Arranging is what brings the manager in line with the emptied track and makes it let go of
    // the old lead-in.
    transitions.arrangeObjects();
    EXPECT_EQ(transitions.firstObject(), nullptr);
    EXPECT_TRUE(transitions.transitions().empty());
}

TEST_F(VETransitionManagerTest, AttachingAfterAStoreLikeRebuildUsesTheFreshItems) {
    append({{"A", 5}, {"B", 5}, {"C", 5}});
    transitions.arrangeObjects();
    const ItemPtr oldLeadIn = transitions.firstObject();

    // Fresh sections and fresh items naming them, in no particular order, as
    // the store gives them back after an undo step.
    Sections fresh = {newSection("A", 5), newSection("B", 5), newSection("C", 5)};
    // A null open section leaves the item without an open node, which makes it a lead-in. The
    // close node is always made, even without a section, as the builder does for the last item.
    auto item = [](const std::string& uuid, const std::shared_ptr<VEVideoSegment>& open,
                   const std::shared_ptr<VEVideoSegment>& close) {
        auto i = std::make_shared<VETransitionItem>();
        i->setUuid(uuid);
        if (open) {
            i->setOpenNode(std::make_shared<VETransitionNode>());
            i->openNode()->setVideoSegment(open);
        }
        i->setCloseNode(std::make_shared<VETransitionNode>());
        i->closeNode()->setVideoSegment(close);
        return i;
    };
    // The lead-in stands in the middle and A is named twice, so neither position nor uniqueness
    // can be relied on. Of "tA" and "tA-later" the earlier entry wins.
    const ItemList stored = {item("tC", fresh[2], nullptr), item("tA", fresh[0], fresh[1]),
                             item("lead", nullptr, fresh[0]), item("tB", fresh[1], fresh[2]),
                             item("tA-later", fresh[0], fresh[1])};
    // The old sections go and the fresh ones are on the track before attaching, because attaching
    // hands the items to the sections found there.
    video->removeAllSegments();
    video->addSegments({fresh[0], fresh[1], fresh[2]}, sec(0));
    transitions.attachTransitionsToVideos(stored);
    ASSERT_NE(transitions.firstObject(), oldLeadIn);
    EXPECT_EQ(transitions.firstObject()->uuid(), "lead");
    EXPECT_EQ(sectionAt(0)->transition()->uuid(), "tA");  // the first of the array
    EXPECT_EQ(sectionAt(1)->transition()->uuid(), "tB");
    EXPECT_EQ(sectionAt(2)->transition()->uuid(), "tC");

    // Without a lead-in in the list the manager keeps its own; a section the
    // list does not name is left without an item.
    transitions.attachTransitionsToVideos({stored[1], stored[3]});
    EXPECT_EQ(transitions.firstObject()->uuid(), "lead");
    EXPECT_EQ(sectionAt(2)->transition(), nullptr);
    EXPECT_EQ(links(), "X>A A>B B>C");
}

}  // namespace transitionmanagertest
