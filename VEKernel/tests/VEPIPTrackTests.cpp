// The picture-in-picture track: the style maker's geometry against the
// playback view and the render size, the accessor's rows, and the kernel's
// operations on a real "Model.sqlite" in the test's container (their undo
// steps, events, refusals and recompositions). The track counts in the
// film's length but is never composed.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "VEKernel/Film/FilmComposition/VEMovieContext.h"
#include "VEKernel/Film/VEFilmProject.h"
#include "VEKernel/Film/VEFilmSegmentManager.h"
#include "VEKernel/Film/VEPIPSegment.h"
#include "VEKernel/Film/VEPIPStyleMaker.h"
#include "VEKernel/Helper/VEHelper.h"
#include "VEKernel/Messenger/IVEWatchFilmPIP.h"
#include "VEKernel/Messenger/IVEWatchFilmSection.h"
#include "VEKernel/Store/VEEnvironment.h"
#include "VEKernel/Store/VEPIPEntityAccessor.h"
#include "VEKernel/Store/VEProjectEntityAccessor.h"
#include "VEKernel/Store/VEStoreModel.h"
#include "VEKernel/Undo/IVEUndoHistoryObserver.h"
#include "VEKernel/Undo/VEUndoActionNames.h"
#include "VEKernel/VEKernel.h"
#include "VEKernel/tests/VEKernelTrackFixture.h"
#include "VEKernel/tests/VEAccessorTestSupport.h"
#include "VEKernel/tests/VEMovieTestSupport.h"
#include "av/Asset.h"
#include "av/Composition.h"
#include "av/PlayerItem.h"
#include "fnd/Singleton.h"
#include "fnd/testing/Testing.h"
#include "persistence/ZYRUndoManager.h"
#include "photos/PhotoLibrary.h"
#include "platform/photos/tests/PhotoTestFiles.h"

namespace vepiptracktest {

using vemovietest::sec;

// Builds an unsaved segment holding just what the style maker reads from it, the source's pixel
// size and the style. Geometry fields keep their defaults, so a value found there after a call was
// put there by the maker.
std::shared_ptr<VEPIPSegment> sized(double width, double height, std::int32_t style) {
    auto s = std::make_shared<VEPIPSegment>();
    s->setRenderSize({width, height});
    s->setStyle(style);
    return s;
}

// Runs the style maker without a kernel or a store. Its inputs are the global playback size, the
// project's render size and the segment itself, so each test can take one of them away.
class VEPIPStyleMakerTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        fnd::testing::AppTest::SetUp();
        // The playback size is global to VEHelper, not held by the maker, so it is set again
        // before each test. A test that changes it has to put it back before checking anything
        // else that depends on the view.
        VEHelper::setPlaybackSize({320, 180});
        project = std::make_shared<VEFilmProject>();  // renders 1920 × 1080
        maker = VEPIPStyleMaker::generatorWithProject(project);
    }
    std::shared_ptr<VEFilmProject> project;
    std::shared_ptr<VEPIPStyleMaker> maker;
};

// One table covers the three families of styles, which give the same fields different units:
// render pixels for the fixed window, fractions of the view for the movable one, and fractions for
// the splits. Fields a family does not set are expected at their defaults.
TEST_F(VEPIPStyleMakerTest, EachStyleLaysItsWindowOutAgainstThePlaybackViewAndTheRenderSize) {
    struct Case {
        const char* name;
        double w, h;
        std::int32_t style;
        ui::Size scale;
        ui::Point position;
        ui::Rect visible;
    };
    // Fixed window: 1920 - 720 - 120 = 1080 and 1080 - 405 - 120 = 555, and the scale is 720 over
    // the source's width, 720 / 1280 = 0.5625. Movable window: the position is a centre, matching
    // a 20 point inset plus half the window, (20 + 60) / 320 = 0.25. The splits agree with the
    // source fitted into the render: 4:3 gives 1440 × 1080, and 1440 - 960 over 1920 is 0.25.
    const Case cases[] = {
        // The fixed window: 720 × 405 pixels 120 from the right and bottom, whatever the source.
        {"bottom right 1920x1080", 1920, 1080, 3, {0.375, 0.375}, {1080, 555}, {1080, 555, 720, 405}},
        {"bottom right 1280x720", 1280, 720, 3, {0.5625, 0.5625}, {1080, 555}, {1080, 555, 720, 405}},
        {"style 5 is the fixed window", 1920, 1080, 5, {0.375, 0.375}, {1080, 555}, {1080, 555, 720, 405}},
        // The movable window: fractions of the 320 × 180 view, the rectangle untouched.
        {"movable landscape", 1920, 1080, 2, {0.375, 0.375}, {0.25, 53.75 / 180}, {}},
        {"movable portrait", 1080, 1920, 2, {0.2109375, 120.0 / 180}, {0.16796875, 80.0 / 180}, {}},
        {"movable very wide: 1200 × 30 points", 4000, 100, 2, {1200.0 / 320, 30.0 / 180}, {620.0 / 320, 35.0 / 180},
         {}},
        // The splits: only the overhang, as fractions.
        {"horizontal 16:9", 1920, 1080, 0, {}, {}, {0.5, 0, 1, 1}},
        {"horizontal 4:3", 1440, 1080, 0, {}, {}, {0.25, 0, 1, 1}},
        {"horizontal portrait", 1080, 1920, 0, {}, {}, {0, 0, 1, 1}},
        {"vertical 16:9", 1920, 1080, 1, {}, {}, {0, 0.5, 1, 1}},
        {"vertical 4:3", 1440, 1080, 1, {}, {}, {0, 0.5, 1, 1}},
        {"vertical portrait", 1080, 1920, 1, {}, {}, {0, 0.5, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = sized(c.w, c.h, c.style);
        // The maker picks the layout from the segment's own style, so the style has to be set
        // before this call. Results are written into the segment, and nothing is returned.
        maker->makePropertyForSegment(*s);
        EXPECT_NEAR(s->windowScale().width, c.scale.width, 1e-9);
        EXPECT_NEAR(s->windowScale().height, c.scale.height, 1e-9);
        EXPECT_NEAR(s->position().x, c.position.x, 1e-9);
        EXPECT_NEAR(s->position().y, c.position.y, 1e-9);
        EXPECT_NEAR(s->visibleRect().x(), c.visible.x(), 1e-9);
        EXPECT_NEAR(s->visibleRect().y(), c.visible.y(), 1e-9);
        EXPECT_NEAR(s->visibleRect().width(), c.visible.width(), 1e-9);
        EXPECT_NEAR(s->visibleRect().height(), c.visible.height(), 1e-9);
    }
    // The landscape window in points: 120 × 67.5.
    const auto window = sized(1920, 1080, 2);
    // Calls the movable layout directly instead of through the style. Multiplying the fractions by
    // the 320 × 180 view gives points again: 0.375 × 320 = 120 and 0.375 × 180 = 67.5, which keeps
    // the source's 16:9.
    maker->makeLeftTopStyleForSegment(*window);
    EXPECT_DOUBLE_EQ(window->windowScale().width * 320, 120);
    EXPECT_DOUBLE_EQ(window->windowScale().height * 180, 67.5);
}

// Checks that the fixed window is proportional to the render size and not a constant, then removes
// the source size, the view and the project in turn. Each of them is a divisor or a base for some
// layout.
TEST_F(VEPIPStyleMakerTest, TheFixedWindowFollowsTheProjectsRenderSizeAndASizeMissingLeavesTheGeometryAlone) {
    // The maker was created before this change, so it has to read the render size from the project
    // at layout time. Two thirds of 1920 × 1080 turns the 720 × 405 window into 480 × 270 and the
    // margin of 120 into 80: 1280 - 480 - 80 = 720 and 720 - 270 - 80 = 370.
    project->setRenderSize({1280, 720});
    const auto s = sized(1280, 720, 4);
    maker->makePropertyForSegment(*s);
    EXPECT_EQ(s->visibleRect(), ui::Rect(720, 370, 480, 270));
    EXPECT_EQ(s->windowScale(), ui::Size(0.375, 0.375));

    // Nothing to divide by: the fields stay as they were, never infinite.
    const ui::Rect before{1, 2, 3, 4};
    // One style from each layout gets a source of 0 × 0. The fields are filled with odd values
    // first, because a default of zero could not show whether the maker left them alone or
    // overwrote them.
    for (std::int32_t style : {0, 1, 2, 3}) {
        SCOPED_TRACE(style);
        const auto empty = sized(0, 0, style);
        empty->setVisibleRect(before);
        empty->setWindowScale({5, 6});
        maker->makePropertyForSegment(*empty);
        EXPECT_EQ(empty->visibleRect(), before);
        EXPECT_EQ(empty->windowScale(), ui::Size(5, 6));
    }
    // Only the movable window is measured against the view, so style 2 is the one to try with an
    // empty view. The size is restored afterwards, so that the next case lacks nothing but the
    // project.
    VEHelper::setPlaybackSize({0, 0});
    const auto noView = sized(1920, 1080, 2);
    maker->makePropertyForSegment(*noView);
    EXPECT_EQ(noView->windowScale(), ui::Size());
    VEHelper::setPlaybackSize({320, 180});
    // Without a project there is no render size to place the fixed window in, so the rectangle
    // stays at its default.
    maker->setProject(nullptr);
    const auto noProject = sized(1920, 1080, 3);
    maker->makePropertyForSegment(*noProject);
    EXPECT_EQ(noProject->visibleRect(), ui::Rect());
}

// ---- The store rows.


double column(const std::string& name, const std::string& uuid) {
    // A column name cannot be bound as an SQL parameter, so it is joined into the text, while the
    // UUID is bound. The fallback of -12345 matches none of the expected values, so a missing
    // value fails the comparison instead of passing as 0.
    const auto v = vetracktest::storedValue("SELECT CAST(" + name + " AS REAL) FROM EntityFilmPIP WHERE uuid = ?", uuid);
    return v ? std::stod(*v) : -12345;
}

// A segment with every mapped field set to a value of its own.
std::shared_ptr<VEPIPSegment> fullSegment(const std::string& uuid, double start) {
    // The thumbnail width is left out on purpose: it follows from the render size and the height,
    // 1280 × 40 / 720, about 71.1. The portrait flag is set although the size is landscape, which
    // shows that the flag is stored as given and not worked out from the size.
    auto s = std::make_shared<VEPIPSegment>();
    s->setUuid(uuid);
    s->setUuid_project(veaccessortest::kProject);
    s->setURL("file:///clips/" + uuid + ".mov");
    s->setMaxOfDurationTime(sec(9));
    s->setDurationTime(sec(4.5));
    s->setStartTimeInTrack(sec(start));
    s->setSplitTime(sec(1.25));
    s->setRenderSize({1280, 720});
    s->setStyle(3);
    s->setPosition({10.5, 20.25});
    s->setWindowScale({0.375, 0.5625});
    s->setVisibleRect({1080, 555, 720, 405});
    s->setType(VEVideoSegment::kTypePhoto);
    s->setIsPortrait(true);
    s->setThumbH(40);
    return s;
}

// Times and geometry are compared exactly, since they must survive the store without loss. The
// thumbnail sizes are single precision and get a float comparison. A newly mapped field needs a
// line here, or its loss in the store goes unnoticed.
void expectSameFields(const VEPIPSegment& read, const VEPIPSegment& written) {
    EXPECT_EQ(read.uuid(), written.uuid());
    EXPECT_EQ(read.uuid_project(), written.uuid_project());
    EXPECT_EQ(read.URL(), written.URL());
    EXPECT_EQ(read.maxOfDurationTime(), written.maxOfDurationTime());
    EXPECT_EQ(read.durationTime(), written.durationTime());
    EXPECT_EQ(read.startTimeInTrack(), written.startTimeInTrack());
    EXPECT_EQ(read.splitTime(), written.splitTime());
    EXPECT_EQ(read.renderSize(), written.renderSize());
    EXPECT_EQ(read.style(), written.style());
    EXPECT_EQ(read.position(), written.position());
    EXPECT_EQ(read.windowScale(), written.windowScale());
    EXPECT_EQ(read.visibleRect(), written.visibleRect());
    EXPECT_EQ(read.type(), written.type());
    EXPECT_EQ(read.isPortrait(), written.isPortrait());
    EXPECT_FLOAT_EQ(read.thumbH(), written.thumbH());
    EXPECT_FLOAT_EQ(read.thumbW(), written.thumbW());
}

class VEPIPEntityAccessorTest : public fnd::testing::AppTest {};

// Checks the mapping from both ends: raw SQL proves which column holds which value, and a second
// accessor proves that the rows read back. A round trip alone would not notice two columns swapped
// in both directions.
TEST_F(VEPIPEntityAccessorTest, RowsHoldEveryMappedFieldUnderItsColumnAndReadBackFieldForField) {
    auto k = VEKernel::defaultKernel();
    const auto& accessor = k->pipAccessor();
    EXPECT_EQ(accessor->entityName(), "EntityFilmPIP");
    EXPECT_EQ(accessor->sortName(), "startInTrack_value");
    // The later segment is written first, and its UUID also sorts last, so the order read back has
    // to come from the start time and not from the order of writing.
    const auto late = fullSegment("B-LATE", 6), early = fullSegment("A-EARLY", 2);
    // Gives the second row another style and a false flag, so that reading one segment's values
    // into the other shows up.
    early->setStyle(2);
    early->setIsPortrait(false);
    // Writing only changes the object context. The SQL below looks at the database file, so the
    // save has to come first.
    accessor->writeObjects({late, early});
    ASSERT_TRUE(accessor->save());

    // Times are stored as a value over a timescale of 600: 9 s is 5400, 4.5 s is 2700, 6 s is 3600
    // and 1.25 s is 750.
    const struct {
        const char* column;
        double value;
    } columns[] = {
        {"max_duration_value", 5400}, {"max_duration_timescale", 600}, {"max_duration_epoch", 0},
        {"duration_value", 2700},     {"duration_timescale", 600},     {"startInTrack_value", 3600},
        {"split_value", 750},         {"split_timescale", 600},        {"render_w", 1280},
        {"render_h", 720},            {"style", 3},                    {"position_x", 10.5},
        {"position_y", 20.25},        {"scale_width", 0.375},          {"scale_height", 0.5625},
        {"frame_x", 1080},            {"frame_y", 555},                {"frame_width", 720},
        {"frame_height", 405},        {"typeofPIP", 2},                {"portrait", 1},
        {"thumbH", 40},               {"thumbW", 1280.0 * 40 / 720},
    };
    // The tolerance is as wide as 1e-3 because of the thumbnail width, a float that is not a round
    // number. The streamed column name tells which row of the table failed.
    for (const auto& c : columns) EXPECT_NEAR(column(c.column, "B-LATE"), c.value, 1e-3) << c.column;
    EXPECT_EQ(vetracktest::storedValue("SELECT url FROM EntityFilmPIP WHERE uuid = ?", "B-LATE"), late->URL());
    EXPECT_EQ(vetracktest::storedValue("SELECT uuid_project FROM EntityFilmPIP WHERE uuid = ?", "B-LATE"), veaccessortest::kProject);

    // A second accessor pools the stored rows and reads them in track order.
    VEPIPEntityAccessor reader(k->environment()->objectContext());
    // The reader shares the kernel's object context but was built after the save, so its pool has
    // to be filled from the stored rows and not by its own writes.
    EXPECT_EQ(reader.entityPool().size(), 2u);
    const auto read = reader.objectsFromEntitiesWithUUIDOfProject(veaccessortest::kProject);
    ASSERT_EQ(read.size(), 2u);
    expectSameFields(*std::dynamic_pointer_cast<VEPIPSegment>(read[0]), *early);
    expectSameFields(*std::dynamic_pointer_cast<VEPIPSegment>(read[1]), *late);
    EXPECT_TRUE(reader.objectsFromEntitiesWithUUIDOfProject(veaccessortest::kOtherProject).empty());

    // Filled in place when given a segment; a new one for anything else.
    auto given = std::make_shared<VEPIPSegment>();
    // The same pointer must come back, so that whoever already holds the segment sees the new
    // values. A null entity gives no segment, even when one is passed in to be filled.
    EXPECT_EQ(reader.forGenerateOrUpdateSegment(given, reader.entityForUUID("B-LATE")), given);
    expectSameFields(*given, *late);
    EXPECT_TRUE(std::dynamic_pointer_cast<VEPIPSegment>(
        reader.forGenerateOrUpdateSegment(std::make_shared<VEFilmSegment>(), reader.entityForUUID("B-LATE"))));
    EXPECT_FALSE(reader.forGenerateOrUpdateSegment(given, nullptr));

    // Starts as true, so that the false checked below can only come from the call.
    bool answer = true;
    const std::string log = veaccessortest::logOf([&] { answer = reader.updateEntity(nullptr, late); });
    EXPECT_FALSE(answer);
    EXPECT_NE(log.find("writeObject - entity == nil"), std::string::npos) << log;
    // A video segment that is not a picture-in-picture segment is refused even with a valid
    // entity, so the row is not overwritten by an object lacking the window's fields.
    EXPECT_FALSE(reader.updateEntity(reader.entityForUUID("B-LATE"), std::make_shared<VEVideoSegment>()));
}

// ---- The kernel's operations.

struct Clips {
    // Paths of two grey clips of 64 × 36 pixels: 60 frames that play for 2 s and 180 frames that
    // play for 6 s.
    std::string section2, pip6;
};

// The clips are written once, on the first call, and shared by the tests after it. The directory
// is held through a pointer that is never deleted, because its destructor would otherwise run at
// exit or earlier than the last user of the files.
const Clips& clips() {
    static fnd::testing::TempDir* dir = new fnd::testing::TempDir();  // kept for the process
    static const Clips made = [] {
        Clips c{dir->path() + "/section2.mov", dir->path() + "/pip6.mov"};
        EXPECT_TRUE(vemovietest::writeGreyClip(c.section2, 60, 64, 36));
        EXPECT_TRUE(vemovietest::writeGreyClip(c.pip6, 180, 64, 36));
        return c;
    }();
    return made;
}

// Counts composing runs at both ends. The two counters can differ, because a run that is cancelled
// has started but hands over no item, and the latest item is kept so that a test can look into the
// film itself.
class Composing final : public IVEMovieComposing {
public:
    void willCompose() override { ++starts; }
    void didCompose(const std::shared_ptr<av::PlayerItem>& item, const std::vector<std::shared_ptr<ui::Layer>>&,
                    const std::string&) override {
        ++items;
        latest = item;
    }
    int starts = 0;
    int items = 0;
    std::shared_ptr<av::PlayerItem> latest;
};

// Every picture-in-picture event as "kind:uuid", and the append times.
class Events final : public IVEWatchFilmPIP, public IVEWatchFilmSection {
public:
    // Events are kept as text in the order heard, so one comparison of the list checks kind,
    // segment, order and number together. Section changes are noted as a bare word, which makes an
    // unexpected one break such a comparison.
    void filmPIPDidCreate(const IVEWatchFilmPIP::SegmentPtr& s) override { heard.push_back("create:" + s->uuid()); }
    void filmPIPDidUpdate(const IVEWatchFilmPIP::SegmentPtr& s) override { heard.push_back("update:" + s->uuid()); }
    void filmPIPDidRemove(const IVEWatchFilmPIP::SegmentPtr& s) override { heard.push_back("remove:" + s->uuid()); }
    void filmPIPDidRefresh(const IVEWatchFilmPIP::SegmentPtr& s) override { heard.push_back("refresh:" + s->uuid()); }
    void filmPIPDidSplit(const IVEWatchFilmPIP::SegmentPtr& s, const IVEWatchFilmPIP::SegmentPtr& n) override {
        heard.push_back("split:" + s->uuid() + ":" + n->uuid());
    }
    void filmSectionChangeByCreate(const IVEWatchFilmSection::SegmentPtr&) override { heard.push_back("section"); }
    void filmSectionChangeByUpdate(const IVEWatchFilmSection::SegmentPtr&) override { heard.push_back("section"); }
    void filmSectionChangeByRemove(const IVEWatchFilmSection::SegmentPtr&) override { heard.push_back("section"); }
    void filmSectionChangeByRefresh(const IVEWatchFilmSection::SegmentPtr&) override { heard.push_back("section"); }
    void filmSectionChangeBySplit(const IVEWatchFilmSection::SegmentPtr&,
                                  const IVEWatchFilmSection::SegmentPtr&) override {
        heard.push_back("section");
    }
    // Kept apart from the list of events, so that the time can be compared as a number.
    void filmSectionDidCreateAtTime(const av::Time& t) override { createdAt.push_back(t.seconds()); }
    std::vector<std::string> heard;
    std::vector<double> createdAt;
};

// Drives the kernel's public operations and checks each in memory, in the database rows, in the
// undo steps, in the events and in the composing runs. The usual order in a test is to append,
// settle, note the step count, act and then compare.
class VEPIPTrackTest : public vetracktest::KernelTrackTest {
protected:
    VEPIPTrackTest() : KernelTrackTest("windows") {}
    // Writes the clips before the first test, so that the time this takes does not fall into a
    // test that waits for composing.
    static void SetUpTestSuite() { clips(); }

    void watch() override {
        k->registerMovieComposing(composing);
        k->addObserverOfPIP(events);
    }

    // Adds a new copy of the clip to the photo library on each call. A fatal assertion cannot be
    // used in a function that returns a value, so a failure is recorded and an empty asset is
    // returned.
    photos::Asset libraryClip(const std::string& path) {
        fnd::OptionalError error;
        const auto asset = photos::Library::shared()->writeVideoAtPath(path, &error);
        EXPECT_TRUE(asset.has_value());
        return asset.value_or(photos::Asset{});
    }
    // A window of the 6 s clip playing `in` .. `out` at `time`; its UUID.
    std::string append(double time, double in, double out, std::int32_t style = 2) {
        // In and out are seconds within the clip, while the time is a place in the track. The
        // fixed 40 is the thumbnail height. A refused append records a failure and returns an
        // empty UUID, so the caller's lookups fail too.
        const auto asset = libraryClip(clips().pip6);
        const auto uuid = k->appendPartOfPIPWithAsset(asset, time, 40, float(in), float(out), style);
        EXPECT_TRUE(uuid.has_value());
        return uuid.value_or("");
    }
    // Waits for every composing run started so far, then forgets what was heard.
    void settle() {
        // Waiting for the idle state is not enough: callbacks may still be queued on the main
        // loop. They are pumped through before the clearing, or they would be counted against the
        // next operation.
        EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return !k->contextOfMovie()->activeState(); }, 30));
        fnd::testing::pumpMain();
        events->heard.clear();
        events->createdAt.clear();
        composing->starts = composing->items = 0;
    }
    // Counts from the last settle, so an operation before it would be counted too. The first wait
    // makes sure a run has delivered, and the wait for idle and the extra pump give a surplus
    // second run the chance to show before the exact counts are checked.
    void expectOneRecomposition() {
        EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return composing->items >= 1; }, 30));
        EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return !k->contextOfMovie()->activeState(); }, 10));
        fnd::testing::pumpMain();
        EXPECT_EQ(composing->starts, 1);
        EXPECT_EQ(composing->items, 1);
    }
    // Pumps the main loop once, so that a start already queued is seen. The counter is not reset
    // here, so this only holds if nothing has recomposed since the last settle.
    void expectNoRecomposition() {
        fnd::testing::pumpMain();
        EXPECT_EQ(composing->starts, 0);
    }
    std::shared_ptr<VEPIPSegment> pip(const std::string& uuid) const { return k->pipSegmentWithUUID(uuid); }
    // Takes the starts in the order the kernel returns them, without sorting, so comparing them
    // also checks that the track is kept in order.
    std::vector<double> starts() const {
        std::vector<double> out;
        for (const auto& s : k->getAllPIPSegments()) out.push_back(s->startTimeInTrack().seconds());
        return out;
    }
    // Counts only this project's rows. The fallback of -1 cannot be mistaken for an empty track.
    int rows() const {
        return std::stoi(vetracktest::storedValue("SELECT COUNT(*) FROM EntityFilmPIP WHERE uuid_project = ?", project).value_or("-1"));
    }
    // Takes the stem of a pair of columns and returns seconds, so "split" reads split_value over
    // split_timescale. The cast matters: SQLite divides integers without a fraction, and 750 / 600
    // would give 1 instead of 1.25.
    static double stored(const std::string& column, const std::string& uuid) {
        const auto v = vetracktest::storedValue("SELECT CAST(" + column + "_value AS REAL) / " + column +
                                    "_timescale FROM EntityFilmPIP WHERE uuid = ?",
                                uuid);
        return v ? std::stod(*v) : -1;
    }
    double storedDuration() const {
        return std::stod(vetracktest::storedValue("SELECT duration FROM EntityFilmProject WHERE uuid = ?", project).value_or("-1"));
    }

    std::shared_ptr<Composing> composing = std::make_shared<Composing>();
    std::shared_ptr<Events> events = std::make_shared<Events>();
};

// Follows one append through everything it touches. The window plays 2 s to 5 s of a 6 s clip from
// 1 s on, so it lasts 3 s and the film ends at 4 s.
TEST_F(VEPIPTrackTest, AVideoAppendedWithItsPointsPlaysBetweenThemAsOneStepThatNamesTheProject) {
    settle();
    // The project row gone: the append's write names the project.
    ASSERT_TRUE(k->removeFilmProjectWithUUID(project));
    k->filmProject()->setName("");
    // Taken after the project row is removed, so that only the append itself is counted.
    const std::size_t before = steps();
    const std::string uuid = append(1, 2, 5, 3);

    const auto s = pip(uuid);
    ASSERT_TRUE(s);
    EXPECT_NEAR(s->startTimeInTrack().seconds(), 1, 1e-9);
    EXPECT_NEAR(s->durationTime().seconds(), 3, 1e-9);
    EXPECT_NEAR(s->splitTime().seconds(), 2, 1e-9);
    // The full length comes from the clip and not from the points, hence the wider tolerance. It
    // stays 6 s, so the window can later be lengthened again.
    EXPECT_NEAR(s->maxOfDurationTime().seconds(), 6, 0.05);
    EXPECT_FLOAT_EQ(s->thumbH(), 40);
    EXPECT_EQ(s->uuid_project(), project);
    // Laid out by the style maker: the fixed window of the render size.
    EXPECT_EQ(s->visibleRect(), ui::Rect(1080, 555, 720, 405));
    EXPECT_NEAR(k->filmProject()->duration(), 4, 1e-9);
    // Events reach the observers through the main loop, so the list is read only after pumping.
    // The created time is the end of the new window, 1 + 3 = 4, not its start.
    fnd::testing::pumpMain();
    EXPECT_EQ(events->heard, std::vector<std::string>{"create:" + uuid});
    EXPECT_EQ(events->createdAt, std::vector<double>{4});
    expectOneRecomposition();

    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(rows(), 1);
    EXPECT_NEAR(stored("split", uuid), 2, 1e-9);
    EXPECT_NEAR(storedDuration(), 4, 1e-9);
    EXPECT_FALSE(k->filmProject()->name().empty());
    EXPECT_EQ(vetracktest::storedValue("SELECT name FROM EntityFilmProject WHERE uuid = ?", project), k->filmProject()->name());
    // The manager's list of added objects has to be empty after the write, or the next write would
    // take the same segment as new again.
    EXPECT_TRUE(k->pipManager()->addedObjects().empty());
    // Undoes the step and returns its action name, so this line also changes the track. The check
    // that the track is empty depends on it.
    EXPECT_EQ(undoLatest(), veundoaction::kAppendPIP);
    EXPECT_TRUE(k->pipTrackIsEmpty());
}

// Covers where an append lands and what it refuses. The second window asks for 2 s, which lies
// inside 0 to 4, so it starts at 4 and its 2 s bring the film to 6.
TEST_F(VEPIPTrackTest, AppendsLandAfterASegmentCoveringTheirTimeAndRefuseWhatCannotPlay) {
    const std::string first = append(0, 0, 4);
    // Inside the first: placed at its end.
    const std::string second = append(2, 1, 3);
    EXPECT_EQ(starts(), (std::vector<double>{0, 4}));
    EXPECT_NEAR(k->filmProject()->duration(), 6, 1e-9);

    // A photo keeps the builder's length whatever the points say.
    fnd::OptionalError error;
    const auto photo = photos::Library::shared()->writeImageData(photostest::jpeg(40, 30, 1), "JPG", &error);
    ASSERT_TRUE(photo);
    // The points span half a second, yet the still lasts 3 s and has an in-point of zero, since a
    // photo has no time of its own to cut from.
    const auto still = k->appendPartOfPIPWithAsset(*photo, 10, 40, 0.5f, 1.0f, 2);
    ASSERT_TRUE(still);
    EXPECT_NEAR(pip(*still)->durationTime().seconds(), 3, 1e-9);
    EXPECT_EQ(pip(*still)->splitTime(), av::Time::zero());
    settle();

    // Refused: an asset the parser does not take, points that leave nothing
    // of the source; nothing changes and no step is written.
    const std::size_t before = steps();
    // Three refusals: an empty asset, equal points that leave a length of 0, and an in-point of 7
    // s behind the end of the 6 s clip.
    EXPECT_FALSE(k->appendPartOfPIPWithAsset(photos::Asset{}, 0, 40, 0, 1, 2));
    EXPECT_FALSE(k->appendPartOfPIPWithAsset(libraryClip(clips().pip6), 0, 40, 3, 3, 2));
    EXPECT_FALSE(k->appendPartOfPIPWithAsset(libraryClip(clips().pip6), 0, 40, 7, 9, 2));
    // An out-point past the source's end is cut to it.
    const std::string cut = append(20, 4, 60);
    EXPECT_NEAR(pip(cut)->durationTime().seconds(), 2, 0.05);
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(k->getAllPIPSegments().size(), 4u);
    (void)first, (void)second;
}

// A drag changes the length many times, so the live call leaves the store, the undo history and
// the film alone. A single commit then writes what all the drags came to, here for two segments in
// one step.
TEST_F(VEPIPTrackTest, LiveTrimsChangeMemoryOnlyAndTheCommitWritesTheTrackOnce) {
    const std::string six = append(1, 0, 6);
    const std::string later = append(10, 1, 3);
    settle();
    const std::size_t before = steps();

    // 6 s trimmed at the start to 4 s: start and in-point 2 s later, the end kept.
    k->changePIPSegmentNoCoreDataIsChangeStartInTrack(true, 4, six);
    EXPECT_NEAR(pip(six)->startTimeInTrack().seconds(), 3, 1e-9);
    EXPECT_NEAR(pip(six)->splitTime().seconds(), 2, 1e-9);
    EXPECT_NEAR(pip(six)->durationTime().seconds(), 4, 1e-9);
    // In-point 1 s lengthened by 3 s at the start: start 3 s earlier, in-point 0.
    k->changePIPSegmentNoCoreDataIsChangeStartInTrack(true, 5, later);
    EXPECT_NEAR(pip(later)->startTimeInTrack().seconds(), 7, 1e-9);
    EXPECT_EQ(pip(later)->splitTime(), av::Time::zero());
    // At the end: the start stays, the length counts in the film's.
    k->changePIPSegmentNoCoreDataIsChangeStartInTrack(false, 8, later);
    EXPECT_NEAR(pip(later)->startTimeInTrack().seconds(), 7, 1e-9);
    EXPECT_NEAR(k->filmProject()->duration(), 15, 1e-9);
    // An unknown UUID is ignored. The row still holding the old start of 1 s shows that none of
    // the live calls has reached the store.
    k->changePIPSegmentNoCoreDataIsChangeStartInTrack(true, 1, "no such segment");
    EXPECT_EQ(steps(), before);
    EXPECT_NEAR(stored("startInTrack", six), 1, 1e-9);
    expectNoRecomposition();

    // Both changed segments go out in one step, and only now is the film composed again.
    k->changePIPSegmentStoreToCoreData();
    EXPECT_EQ(steps(), before + 1);
    EXPECT_NEAR(stored("startInTrack", six), 3, 1e-9);
    EXPECT_NEAR(stored("split", six), 2, 1e-9);
    EXPECT_NEAR(stored("duration", later), 8, 1e-9);
    EXPECT_NEAR(storedDuration(), 15, 1e-9);
    expectOneRecomposition();
    EXPECT_EQ(undoLatest(), veundoaction::kChangePIP);
    // The track read back from the rows of the step before.
    EXPECT_NEAR(pip(six)->startTimeInTrack().seconds(), 1, 1e-9);
}

// Two overloads share one name: the one without a rectangle serves the movable window, the one
// with it serves the other styles. A call through the wrong one logs a message and leaves the
// track and the undo history as they were.
TEST_F(VEPIPTrackTest, GeometryChangesAreForTheirOwnStylesAndARefusalWritesNoStep) {
    const std::string window = append(0, 0, 2, VEPIPStyleMaker::kPIPStyle_WithIn);
    const std::string fixed = append(2, 0, 2, 3);
    settle();
    const std::size_t before = steps();
    // Copies, because the track's own segments change in place and would always compare equal to
    // themselves.
    const auto windowBefore = pip(window)->copyAs<VEPIPSegment>();
    const auto fixedBefore = pip(fixed)->copyAs<VEPIPSegment>();

    // Each case holds its call as a function, so that the log can be captured around it and the
    // step count checked after every single refusal. The expected text is matched as a part of the
    // log.
    struct Refusal {
        const char* name;
        std::function<void()> call;
        const char* log;
    };
    const Refusal refusals[] = {
        {"a window move of the fixed window", [&] { k->changePIPPosition({0.5, 0.5}, {0.2, 0.2}, fixed); },
         "画中画样式不是 kPIPStyle_WithIn, 不能进行设置"},
        {"a window move of no segment", [&] { k->changePIPPosition({0.5, 0.5}, {0.2, 0.2}, "nothing"); },
         "画中画样式不是 kPIPStyle_WithIn, 不能进行设置"},
        {"the other geometry on the movable window",
         [&] { k->changePIPPosition({1, 2}, {0.3, 0.3}, {1, 2, 3, 4}, window); },
         "画中画样式是 kPIPStyle_WithIn, 不能进行设置"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        const std::string log = veaccessortest::logOf(r.call);
        EXPECT_NE(log.find(r.log), std::string::npos) << log;
        EXPECT_EQ(steps(), before);
    }
    EXPECT_EQ(pip(window)->position(), windowBefore->position());
    EXPECT_EQ(pip(window)->visibleRect(), windowBefore->visibleRect());
    EXPECT_EQ(pip(fixed)->windowScale(), fixedBefore->windowScale());
    expectNoRecomposition();

    // The window moves without recomposing.
    k->changePIPPosition({0.5, 0.6}, {0.2, 0.3}, window);
    EXPECT_EQ(pip(window)->position(), ui::Point(0.5, 0.6));
    EXPECT_EQ(steps(), before + 1);
    EXPECT_NEAR(column("position_y", window), 0.6, 1e-9);
    EXPECT_NEAR(column("scale_height", window), 0.3, 1e-9);
    expectNoRecomposition();

    // The fixed window takes all three and recomposes.
    k->changePIPPosition({1, 2}, {0.25, 0.25}, {1, 2, 480, 270}, fixed);
    EXPECT_EQ(pip(fixed)->visibleRect(), ui::Rect(1, 2, 480, 270));
    EXPECT_EQ(steps(), before + 2);
    EXPECT_NEAR(column("frame_width", fixed), 480, 1e-9);
    expectOneRecomposition();
    // Two undos for two steps: the first restores the fixed window, the second the movable one.
    // Both steps carry the same action name, so only the geometry compared below tells them apart.
    EXPECT_EQ(undoLatest(), veundoaction::kChangePIPStyle);
    EXPECT_EQ(undoLatest(), veundoaction::kChangePIPStyle);
    EXPECT_EQ(pip(window)->position(), windowBefore->position());
    EXPECT_EQ(pip(fixed)->visibleRect(), fixedBefore->visibleRect());
}

// A change of style also needs the geometry worked out again, because the old values are in the
// units of the old style. Both belong to one step, so a single undo brings back the style.
TEST_F(VEPIPTrackTest, ARestyleLaysTheTracksSegmentOutAgainAsOneStep) {
    const std::string uuid = append(0, 0, 2, VEPIPStyleMaker::kPIPStyle_WithIn);
    settle();
    const std::size_t before = steps();
    // Named by a copy, as the screens hold one: the track's own segment changes.
    k->changePIPStyle(3, pip(uuid)->copyAs<VEPIPSegment>());
    EXPECT_EQ(pip(uuid)->style(), 3);
    EXPECT_EQ(pip(uuid)->visibleRect(), ui::Rect(1080, 555, 720, 405));
    EXPECT_NEAR(pip(uuid)->windowScale().width, 720.0 / 64, 1e-9);
    EXPECT_EQ(steps(), before + 1);
    EXPECT_NEAR(column("style", uuid), 3, 1e-9);
    EXPECT_NEAR(column("frame_x", uuid), 1080, 1e-9);
    expectOneRecomposition();

    // A segment the track does not hold changes nothing.
    auto stranger = std::make_shared<VEPIPSegment>();
    stranger->setUuid("stranger");
    k->changePIPStyle(0, stranger);
    k->changePIPStyle(0, nullptr);
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(undoLatest(), veundoaction::kChangePIPStyle);
    EXPECT_EQ(pip(uuid)->style(), VEPIPStyleMaker::kPIPStyle_WithIn);
}

// One track goes through a split, three moves and a removal, then back through all of them. The
// later numbers build on the earlier ones, so a change to one operation shifts the expectations
// after it.
TEST_F(VEPIPTrackTest, SplitsMovesAndRemovalsKeepTheTrackInOrderAndTheFilmsLength) {
    const std::string a = append(0, 0, 6);
    const std::string b = append(6, 0, 1.5);
    settle();
    std::size_t before = steps();

    // Split 2 s into the first: the new part follows it, in track order.
    k->splitPIPSegmentWithSpecifiedUUIDOfSegment(a, 2);
    const auto all = k->getAllPIPSegments();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(starts(), (std::vector<double>{0, 2, 6}));
    const std::string part = all[1]->uuid();
    EXPECT_NEAR(all[1]->splitTime().seconds(), 2, 1e-9);
    EXPECT_EQ(all[1]->style(), pip(a)->style());
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(rows(), 3);
    expectOneRecomposition();
    // Searching backwards from position 0 tests for a prefix. Only the last event is looked at,
    // and it has to name the old segment first and the new one second.
    EXPECT_EQ(events->heard.back().rfind("split:" + a + ":" + part, 0), 0u) << events->heard.back();
    settle();
    // Under 2 s: nothing.
    k->splitPIPSegmentWithSpecifiedUUIDOfSegment(b, 1);
    k->splitPIPSegmentWithSpecifiedUUIDOfSegment("nothing", 1);
    EXPECT_EQ(steps(), before + 1);
    expectNoRecomposition();

    // Moved past the film's end: the film grows with it.
    before = steps();
    // The window is now 2 s long, so a start of 20 ends at 22, and it goes from first to last in
    // the track.
    k->movePIPWithUUID(a, 20);
    EXPECT_EQ(starts(), (std::vector<double>{2, 6, 20}));
    EXPECT_NEAR(k->filmProject()->duration(), 22, 1e-9);
    EXPECT_NEAR(storedDuration(), 22, 1e-9);
    EXPECT_NEAR(stored("startInTrack", a), 20, 1e-9);
    expectOneRecomposition();
    settle();
    // Before 0: at 0.
    k->movePIPWithUUID(b, -1);
    EXPECT_EQ(k->getAllPIPSegments().front()->uuid(), b);
    EXPECT_EQ(starts(), (std::vector<double>{0, 2, 20}));
    // Onto the middle of another: pushed to its end, and what it then covers on.
    k->movePIPWithUUID(a, 1);
    EXPECT_EQ(starts(), (std::vector<double>{0, 1.5, 3.5}));
    EXPECT_EQ(k->getAllPIPSegments()[1]->uuid(), a);
    EXPECT_NEAR(stored("startInTrack", part), 3.5, 1e-9);
    EXPECT_NEAR(k->filmProject()->duration(), 7.5, 1e-9);
    // An empty or unknown UUID moves nothing, which the step count after it confirms.
    k->movePIPWithUUID("", 1);
    k->movePIPWithUUID("nothing", 1);
    EXPECT_EQ(steps(), before + 3);
    settle();

    // Takes away the last window in the track, so the film shrinks to the end of the one before
    // it, from 7.5 to 3.5.
    k->removePIPWithUUID(part);
    EXPECT_EQ(k->getAllPIPSegments().size(), 2u);
    EXPECT_NEAR(k->filmProject()->duration(), 3.5, 1e-9);
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(steps(), before + 4);
    expectOneRecomposition();

    // Each step undone in turn, the track read back from the rows.
    EXPECT_EQ(undoLatest(), veundoaction::kRemovePIP);
    ASSERT_TRUE(pip(part));
    EXPECT_NEAR(pip(part)->startTimeInTrack().seconds(), 3.5, 1e-9);
    // Each pass undoes one move, newest first, and the loop's number is printed if a name is
    // wrong. Afterwards the starts are those from just after the split.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(undoLatest(), veundoaction::kPIPMove) << i;
    EXPECT_EQ(starts(), (std::vector<double>{0, 2, 6}));
    EXPECT_EQ(undoLatest(), veundoaction::kSplitPIP);
    EXPECT_EQ(starts(), (std::vector<double>{0, 6}));
}

// Composes a film of one section for comparison, then adds a window and composes again. The window
// must lengthen the film and survive closing, yet leave no track and no source in the composition.
TEST_F(VEPIPTrackTest, AReopenedProjectHasItsWindowsBackAndNoCompositionHoldsThem) {
    ASSERT_TRUE(k->appendFilmSectionWithAsset(av::Asset::open(clips().section2), 0, 2, 40, 0, 2));
    expectOneRecomposition();
    ASSERT_TRUE(composing->latest && composing->latest->asset);
    // The number of tracks is measured and not written as a constant, so the check does not depend
    // on how many tracks a section needs.
    const std::size_t tracksWithout = composing->latest->asset->tracks().size();
    settle();

    const std::string uuid = append(0, 1, 5, 0);
    // Style 0 is not the movable window, so the overload with a rectangle applies. The values
    // differ from what the style maker produces, so reading them back later shows that they were
    // stored and not laid out again.
    k->changePIPPosition({3, 4}, {0.5, 0.5}, {0.25, 0, 1, 1}, uuid);
    // Counted in the length, left out of the film.
    EXPECT_NEAR(k->filmProject()->duration(), 4, 1e-9);
    // The second recomposition may cancel the first before it hands over:
    // the film is the one the last run hands over.
    EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return !k->contextOfMovie()->activeState(); }, 30));
    fnd::testing::pumpMain();
    EXPECT_GE(composing->items, 1);
    ASSERT_TRUE(composing->latest && composing->latest->asset);
    const auto& composition = composing->latest->asset;
    EXPECT_EQ(composition->tracks().size(), tracksWithout);
    // Gathers the distinct source files over all tracks, passing over segments without a path. The
    // set removes repeats, so a size of 1 means that the window's clip appears nowhere.
    std::set<std::string> sources;
    for (const auto& track : composition->tracks())
        for (const auto& segment : track->segments())
            if (!segment.sourcePath.empty()) sources.insert(segment.sourcePath);
    EXPECT_EQ(sources.size(), 1u) << "only the section's clip";

    // Copied before the project is closed, so the comparison is with the values from before and
    // not with an object that the reopening might fill.
    const auto written = pip(uuid)->copyAs<VEPIPSegment>();
    k->closeFilmProject();
    // False is the answer for a project that already exists: it is opened from its stored rows
    // instead of being made new, and its window is read back with it.
    ASSERT_FALSE(k->createFilmProjectWithUUID(project));
    const auto read = k->getAllPIPSegments();
    ASSERT_EQ(read.size(), 1u);
    expectSameFields(*read.front(), *written);
    EXPECT_NEAR(k->filmProject()->duration(), 4, 1e-9);
    settle();
}

}  // namespace vepiptracktest
