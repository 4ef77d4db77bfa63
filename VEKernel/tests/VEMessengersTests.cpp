/*
 * Drives the messengers with recording observers and compares the exact sequence of calls those
 * observers hear. An observer turns a call into one line of text in a log shared by the fixture,
 * so a single comparison covers which calls arrived, with which arguments and in what order across
 * observers. The export messenger stands for the list rules: order, duplicates, removal, ownership
 * and changes made during a relay. The remaining tests cover what the other messengers add, such
 * as list forms and calls that an observer may decline. Tests clear the log between phases, since
 * lines otherwise pile up.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "VEKernel/Film/VEFilmProject.h"
#include "VEKernel/Film/VETransitionItem.h"
#include "VEKernel/Film/VEVideoSegment.h"
#include "VEKernel/Messenger/VEExportMessenger.h"
#include "VEKernel/Messenger/VEProjectMessenger.h"
#include "VEKernel/Messenger/VEThumbnailMessenger.h"
#include "VEKernel/Messenger/VETransitionMessenger.h"
#include "VEKernel/Messenger/VEVideoMessenger.h"
#include "VEKernel/Messenger/VEWaveformMessenger.h"
#include "fnd/Format.h"

namespace messengerstest {

using Log = std::vector<std::string>;

// Writes "<name> <call> <argument>" into a shared log for every call of
// every protocol, so one log shows the order across observers.
class Recorder : public IVEWatchExport,
                 public IVEWatchFilmTransition,
                 public IVEWatchFilmSection,
                 public IVEProjectObserver,
                 public IVEWaveformObserver,
                 public IVEThumbnailObserver {
public:
    // The log is shared, not copied: recorders given the same pointer interleave their lines, and
    // the name in front tells them apart.
    Recorder(std::string name, std::shared_ptr<Log> log) : name_(std::move(name)), log_(std::move(log)) {}

    void willExport() override { note("willExport"); }
    // The float is widened to double before formatting. The tests use 0.25 and 0.5, which binary
    // floats hold exactly, so the text has no stray digits.
    void exportProgress(float p) override { note("exportProgress", fnd::format("%@", double(p))); }
    // Status and file are joined into one argument, so status 3 with /tmp/film.mov reads
    // "didExport 3:/tmp/film.mov".
    void didExport(std::int32_t status, const std::string& file) override {
        note("didExport", std::to_string(status) + ":" + file);
    }

    void filmTransitionDidCreate(const ItemPtr& i) override { note("transitionCreate", i->uuid()); }
    void filmTransitionDidUpdate(const ItemPtr& i) override { note("transitionUpdate", i->uuid()); }
    void filmTransitionDidRemove(const ItemPtr& i) override { note("transitionRemove", i->uuid()); }
    void filmTransitionDidRefresh(const ItemPtr& i) override { note("transitionRefresh", i->uuid()); }
    void filmTransitionDidChange() override { note("transitionChange"); }

    void filmSectionChangeByCreate(const SegmentPtr& s) override { note("sectionCreate", s->uuid()); }
    void filmSectionChangeByUpdate(const SegmentPtr& s) override { note("sectionUpdate", s->uuid()); }
    void filmSectionChangeByRemove(const SegmentPtr& s) override { note("sectionRemove", s->uuid()); }
    void filmSectionChangeByRefresh(const SegmentPtr& s) override { note("sectionRefresh", s->uuid()); }
    // The section that was split comes first and the new one second, so swapped arguments would
    // show in the log.
    void filmSectionChangeBySplit(const SegmentPtr& s, const SegmentPtr& n) override {
        note("sectionSplit", s->uuid() + "/" + n->uuid());
    }
    // Only the value is logged, not the timescale: 1200 units at 600 per second reads
    // "sectionAtTime 1200", not 2.
    void filmSectionDidCreateAtTime(const av::Time& t) override { note("sectionAtTime", std::to_string(t.value)); }

    void filmProjectDidUpdate(const std::shared_ptr<VEFilmProject>& p) override { note("projectUpdate", p->name()); }
    void filmWillComposition() override { note("willComposition"); }
    // The player item and the layer are ignored, which lets a test pass null for both and check
    // the uuid alone.
    void filmDidCompositionWithAVPlayer(const std::shared_ptr<av::PlayerItem>&, const std::shared_ptr<ui::Layer>&,
                                        const std::string& uuid) override {
        note("didComposition", uuid);
    }

    void displayWaveformWithImage(const std::shared_ptr<ui::Image>&, float start, float, std::int32_t,
                                  const std::string& uuid) override {
        note("waveform", fnd::format("%@@%@", uuid, double(start)));
    }
    void updateAndRemoveWaveforUUID(const std::string& uuid) override { note("waveformRemove", uuid); }

    // One switch answers for all thumbnail calls alike, whichever call is asked about.
    bool respondsToCall(VEThumbnailCall) const override { return answersEveryThumbnailCall; }
    void displayWhenSmoothToLeftForImage(const VEThumbnailParametersPtr&, const ui::Size&, const std::string& u) override {
        note("left", u);
    }
    void displayWhenSmoothToRightForImage(const VEThumbnailParametersPtr&, const ui::Size&, const std::string& u) override {
        note("right", u);
    }
    void didDisplayForUUID(const std::string& u) override { note("didDisplay", u); }
    void layoutImagesWhenSmoothToRightWithTime(const av::Time&, const std::string& u) override { note("layoutRight", u); }
    void layoutImagesWhenSmoothToLeftWithTime(const av::Time&, const std::string& u) override { note("layoutLeft", u); }
    void didRemoveImageForKey(const std::string& key, const std::string& u) override { note("removeImage", key + "/" + u); }

    bool answersEveryThumbnailCall = true;

protected:
    // The separating space is added only when there is an argument. An object with an empty uuid
    // therefore logs the same line as a call without an argument.
    void note(const std::string& call, const std::string& argument = "") {
        log_->push_back(name_ + " " + call + (argument.empty() ? "" : " " + argument));
    }

private:
    std::string name_;
    std::shared_ptr<Log> log_;
};

// An export observer that, on willExport, runs a change of the list.
class Meddler : public IVEWatchExport {
public:
    // Runs inside the relay, after the meddler has logged its own line; an empty function is
    // skipped.
    std::function<void()> onWillExport;
    std::shared_ptr<Log> log;
    void willExport() override {
        log->push_back("meddler willExport");
        if (onWillExport) onWillExport();
    }
    void exportProgress(float) override { log->push_back("meddler exportProgress"); }
    void didExport(std::int32_t, const std::string&) override {}
};

// Gives a section carrying a transition item, each with its own uuid, so a log line shows whether
// the section or its item was announced.
std::shared_ptr<VEVideoSegment> sectionWithItem(const std::string& section, const std::string& item) {
    auto s = std::make_shared<VEVideoSegment>();
    s->setUuid(section);
    auto i = std::make_shared<VETransitionItem>();
    i->setUuid(item);
    s->setTransition(i);
    return s;
}

class MessengerTest : public ::testing::Test {
protected:
    // Declared ahead of the recorders because their initialisers read it; members are initialised
    // in order of declaration.
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::shared_ptr<Recorder> a = std::make_shared<Recorder>("a", log);
    std::shared_ptr<Recorder> b = std::make_shared<Recorder>("b", log);
};

TEST_F(MessengerTest, ObserversAreCalledInOrderOncePerEntryAndRemovedEverywhere) {
    VEExportMessenger messenger;
    messenger.willExport();
    EXPECT_TRUE(log->empty()) << "a relay to an empty list does nothing";

    messenger.addObserver(a);
    messenger.addObserver(b);
    // The same observer is added twice on purpose: the list keeps both entries, and a is called
    // once for each, at its own position.
    messenger.addObserver(a);
    messenger.willExport();
    EXPECT_EQ(*log, (Log{"a willExport", "b willExport", "a willExport"}));

    log->clear();
    messenger.exporting(0.25f);
    messenger.didExport(3, "/tmp/film.mov");
    EXPECT_EQ(*log, (Log{"a exportProgress 0.25", "b exportProgress 0.25", "a exportProgress 0.25",
                         "a didExport 3:/tmp/film.mov", "b didExport 3:/tmp/film.mov", "a didExport 3:/tmp/film.mov"}));

    log->clear();
    messenger.removeObserverFromList(a);
    messenger.removeObserverFromList(std::make_shared<Recorder>("never added", log));
    messenger.willExport();
    EXPECT_EQ(*log, Log{"b willExport"}) << "one removal takes every occurrence; an unknown observer changes nothing";
    ASSERT_EQ(messenger.observers().size(), 1u);
    // The entry is compared as an IVEObserver pointer, so b is converted to that base first; in a
    // class with several bases, a base part may lie at another address than the whole object.
    EXPECT_EQ(messenger.observers()[0].get(), static_cast<IVEObserver*>(b.get()));
}

TEST_F(MessengerTest, TheListHoldsItsObserversStrongly) {
    VEExportMessenger messenger;
    std::weak_ptr<Recorder> weak;
    {
        // The block ends the only strong reference the test holds, so the call below can be heard
        // only if the list keeps the recorder alive.
        auto temporary = std::make_shared<Recorder>("t", log);
        weak = temporary;
        messenger.addObserver(temporary);
    }
    messenger.willExport();
    EXPECT_EQ(*log, Log{"t willExport"});
    // lock() makes a strong reference that lasts until the end of this statement. After it, the
    // weak pointer has expired only if the list has let go as well.
    messenger.removeObserverFromList(weak.lock());
    EXPECT_TRUE(weak.expired());
}

// A relay walks a copy of the list: an observer that changes the list
// from inside a call does not disturb the walk; the change counts from the
// next event.
TEST_F(MessengerTest, ChangesMadeInsideARelayTakeEffectFromTheNextEvent) {
    VEExportMessenger messenger;
    auto meddler = std::make_shared<Meddler>();
    meddler->log = log;
    auto late = std::make_shared<Recorder>("late", log);
    // Captured by reference, so the function does not own the meddler that stores it; a captured
    // copy of the pointer would keep the meddler alive through itself.
    meddler->onWillExport = [&] {
        // The meddler removes itself while its own willExport is still running, so the relay must
        // hold a reference of its own or the object could be destroyed during the call.
        messenger.removeObserverFromList(meddler);
        messenger.removeObserverFromList(b);
        messenger.addObserver(late);
        // So many additions make a growing vector move its storage, which would upset a walk over
        // the live list.
        for (int i = 0; i < 64; ++i) messenger.addObserver(std::make_shared<Recorder>("filler", log));
    };
    messenger.addObserver(a);
    messenger.addObserver(meddler);
    messenger.addObserver(b);

    messenger.willExport();
    // b is heard although it was removed before its turn, while late and the fillers are not heard
    // although they are already in the list.
    EXPECT_EQ(*log, (Log{"a willExport", "meddler willExport", "b willExport"}))
        << "the walk goes on over the list as it was when the event began";

    log->clear();
    meddler->onWillExport = nullptr;
    messenger.exporting(0.5f);
    // Guards the two index accesses below, which would run past the end of a shorter log.
    ASSERT_GE(log->size(), 2u);
    EXPECT_EQ((Log{(*log)[0], (*log)[1]}), (Log{"a exportProgress 0.5", "late exportProgress 0.5"}));
    // The list now holds a, late and the 64 fillers, 66 observers in all; the meddler and b are
    // gone, so neither adds a line.
    EXPECT_EQ(log->size(), 2u + 64u);
}

TEST_F(MessengerTest, TransitionListFormsAnnounceEachSectionsItemThenOneChangeExceptForUpdates) {
    VETransitionMessenger messenger;
    messenger.addObserver(a);
    const VEVideoMessenger::SegmentList sections{sectionWithItem("S1", "T1"), sectionWithItem("S2", "T2")};

    messenger.didLoad(sections);
    // Items are announced in list order, and the closing change comes once for the whole list, not
    // once per section.
    EXPECT_EQ(*log, (Log{"a transitionRefresh T1", "a transitionRefresh T2", "a transitionChange"}));
    log->clear();
    messenger.didUpdate(sections);
    // An update of a list ends without the closing change that loading and creating send.
    EXPECT_EQ(*log, (Log{"a transitionUpdate T1", "a transitionUpdate T2"}));
    log->clear();
    messenger.didCreate(sections);
    EXPECT_EQ(*log, (Log{"a transitionCreate T1", "a transitionCreate T2", "a transitionChange"}));

    log->clear();
    // The item is reached through a copy of the section, so the T1 lines below also show that the
    // copy's item carries the same uuid.
    const auto item = sections[0]->copyAs<VEVideoSegment>()->transition();
    messenger.didCreateWithObject(item);
    messenger.didUpdateWithObject(item);
    messenger.didRemoveWithObject(item);
    messenger.didLoadWithObject(item);
    // The single-object forms send just the one call each; no transitionChange follows, not even
    // after a create or a load.
    EXPECT_EQ(*log, (Log{"a transitionCreate T1", "a transitionUpdate T1", "a transitionRemove T1",
                         "a transitionRefresh T1"}));
    log->clear();
    // A new section has no transition set. Its missing item must be skipped rather than passed on,
    // since the recorder reads the uuid of what it gets.
    messenger.didLoad({std::make_shared<VEVideoSegment>()});
    EXPECT_EQ(*log, Log{"a transitionChange"}) << "a section without an item announces none";
}

TEST_F(MessengerTest, VideoMessengerRelaysEachSectionCallAndTheListForms) {
    VEVideoMessenger messenger;
    messenger.addObserver(a);
    const auto s1 = sectionWithItem("S1", "T1");
    const auto s2 = sectionWithItem("S2", "T2");
    messenger.didCreateWithObject(s1);
    messenger.didUpdateWithObject(s1);
    messenger.didRemoveWithObject(s1);
    messenger.didLoadWithObject(s1);
    // The list forms make the same observer calls as the single-object forms, once per section and
    // with no closing call, unlike the transition messenger.
    messenger.didLoad({s1, s2});
    messenger.didCreate({s2});
    // Given in reverse to show that sections are relayed in the order of the list and not sorted.
    messenger.didUpdate({s2, s1});
    messenger.didCreateByTime(av::Time::make(1200, 600));
    messenger.didSplit(s1, s2);
    EXPECT_EQ(*log, (Log{"a sectionCreate S1", "a sectionUpdate S1", "a sectionRemove S1", "a sectionRefresh S1",
                         "a sectionRefresh S1", "a sectionRefresh S2", "a sectionCreate S2", "a sectionUpdate S2",
                         "a sectionUpdate S1", "a sectionAtTime 1200", "a sectionSplit S1/S2"}));
}

TEST_F(MessengerTest, ProjectAndWaveformMessengersRelayTheirArguments) {
    VEProjectMessenger project;
    VEWaveformMessenger waveform;
    project.addObserver(a);
    // Each messenger keeps its own list: a hears only the project calls and b only the waveform
    // calls, though both write to one log.
    waveform.addObserver(b);
    auto film = std::make_shared<VEFilmProject>();
    film->setName("Coast");
    project.didUpdate(film);
    project.willCompose();
    // A missing player item and layer do not stop the relay; the uuid still arrives.
    project.didcompose(nullptr, nullptr, film->UUID());
    waveform.displayWaveformWithImage(nullptr, 1.5f, 40.f, 2, "M1");
    waveform.updateAndRemoveWaveforUUID("M1");
    EXPECT_EQ(*log, (Log{"a projectUpdate Coast", "a willComposition", "a didComposition " + film->UUID(),
                         "b waveform M1@1.5", "b waveformRemove M1"}));
}

TEST_F(MessengerTest, ThumbnailCallsReachOnlyObserversThatTakeThemButDidDisplayReachesAll) {
    VEThumbnailMessenger messenger;
    // b now declines the calls that the messenger asks about through respondsToCall.
    b->answersEveryThumbnailCall = false;
    messenger.addObserver(a);
    messenger.addObserver(b);
    messenger.displayWhenSmoothToLeftForImage(nullptr, {10, 10}, "V");
    messenger.displayWhenSmoothToRightForImage(nullptr, {10, 10}, "V");
    messenger.didDisplayForUUID("V");
    messenger.layoutImagesWhenSmoothToRightWithTime(av::Time::zero(), "V");
    messenger.layoutImagesWhenSmoothToLeftWithTime(av::Time::zero(), "V");
    messenger.removeImageForKey("3", "V");
    // Six calls are made and a hears all of them. b adds a single line, for didDisplay, which is
    // relayed without regard to its answer.
    EXPECT_EQ(*log, (Log{"a left V", "a right V", "a didDisplay V", "b didDisplay V", "a layoutRight V",
                         "a layoutLeft V", "a removeImage 3/V"}));
}

}  // namespace messengerstest
