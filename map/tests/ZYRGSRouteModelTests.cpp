// The ground station's route model without a window: the route's edits and
// what each tells its observers, the marks and the deletion of the selected,
// the 3D editor's list taken back, the store on a real SQLite file (one row
// for an added waypoint, the stored route equal to the model's after every
// kind of edit and after a reopen), the distance and its text, and the tap
// modes as a table of steps.

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/testing/Testing.h"
#include "map/ZYRWaypointManager.h"
#include "map/groundstation/ZYRGSRouteModel.h"

namespace {

// Start of the test routes. Points are laid due north of it, so expected lengths can be added and
// subtracted along one line.
constexpr geo::Coordinate kRouteArea{46.9480, 7.4474};
using Heights = std::vector<float>;
using Changes = std::vector<ZYRGSRouteChange>;

// `metres` north of `c`.
geo::Coordinate north(const geo::Coordinate& c, double metres) {
    // Measures a short step of 0.01 degrees with the same distance function the tests use, then
    // scales it. If that step is about 1112 m, a degree is about 111,200 m and 100 m becomes
    // roughly 0.0009 degrees. Results therefore agree with geo::distance() to well within the
    // tolerances below.
    const double perDegree = geo::distance(c, {c.latitude + 0.01, c.longitude}) / 0.01;
    return {c.latitude + metres / perDegree, c.longitude};
}

std::vector<geo::Coordinate> northward(std::size_t n) {
    std::vector<geo::Coordinate> out;
    // The first point is the start itself and the rest follow 100 m apart, so northward(4) lies at
    // 0, 100, 200 and 300 m. Zero gives an empty route.
    for (std::size_t i = 0; i < n; ++i) out.push_back(north(kRouteArea, 100.0 * double(i)));
    return out;
}

// The four texts a waypoint is stored as: what "reads back equal" compares.
std::vector<std::string> storedForm(const ZYRWaypoint& w) {
    // A scratch entity lets writeTo() do the same rounding as a save. Comparing raw numbers would
    // fail after a reopen, since the texts hold fewer digits than the model.
    ZYRWaypointEntity e;
    w.writeTo(e);
    return {e.latitude(), e.longitude(), e.height(), e.index()};
}

class GSRouteModelTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        store = ZYRWaypointManager::sharedManager();
    }
    // The model goes before the store it was built on, and both go before the application is torn
    // down.
    void TearDown() override {
        model.reset();
        store.reset();
        AppTest::TearDown();
    }
    std::string storePath() const {
        return fnd::files::join(fnd::container::documentsPath(), ZYRWaypointManager::kStoreFileName);
    }
    // A ground station's model, its changes recorded.
    void openRoute() {
        // Replaces any earlier model over the same store, which is how tests imitate a new ground
        // station. The observer is attached after construction, so loading the stored route leaves
        // no entry in the recorded changes.
        model = std::make_unique<ZYRGSRouteModel>(store);
        changes.clear();
        token = model->observe([this](ZYRGSRouteChange c) { changes.push_back(c); });
    }
    Heights heights() const {
        Heights out;
        for (const auto& w : model->waypoints()) out.push_back(w.height);
        return out;
    }
    std::vector<std::uint32_t> numbers() const {
        std::vector<std::uint32_t> out;
        for (const auto& w : model->waypoints()) out.push_back(w.index);
        return out;
    }
    // The file's rows in the store's order, as a fresh context reads them.
    std::vector<std::vector<std::string>> fileRows() const {
        std::vector<std::vector<std::string>> out;
        // A context of its own reads what has reached the file, not objects the store's context
        // still holds in memory. Unsaved edits do not show, so callers let the main queue run
        // first.
        auto context = ZYRWaypointManager::openContext(storePath());
        // The index is stored as text, and routes here pass nine waypoints. Plain text order would
        // put 10 before 2, and the rows would no longer line up with modelRows().
        for (const auto& e : context->fetch<ZYRWaypointEntity>({}, {{"index", true, true}}))
            out.push_back({e->latitude(), e->longitude(), e->height(), e->index()});
        return out;
    }
    // The model's side of the comparison, in route order and in the same field order as
    // fileRows().
    std::vector<std::vector<std::string>> modelRows() const {
        std::vector<std::vector<std::string>> out;
        for (const auto& w : model->waypoints()) out.push_back(storedForm(w));
        return out;
    }

    std::shared_ptr<ZYRWaypointManager> store;
    std::unique_ptr<ZYRGSRouteModel> model;
    Changes changes;
    // Belongs to the current model's observer; openRoute() replaces it along with the model.
    fnd::Observation token;
};

TEST_F(GSRouteModelTest, EditsKeepTheNumbersAndTheIdsAndTellEachChangeOnce) {
    openRoute();
    const auto c = northward(4);
    // Two of these four are valid: the third case to skip is a latitude of 91, beyond the pole.
    // With the two single additions that makes four waypoints from three calls, hence three
    // changes.
    model->addWaypoints({c[0], geo::kInvalidCoordinate, c[1], {91, 0}});
    model->addWaypoint(c[2]);
    model->addWaypoint(c[3]);
    EXPECT_EQ(numbers(), (std::vector<std::uint32_t>{1, 2, 3, 4})) << "invalid coordinates are skipped";
    // A copy taken before the edits, so that ids can be followed after positions and numbers have
    // shifted.
    const auto first = model->waypoints();
    EXPECT_EQ(changes, (Changes(3, ZYRGSRouteChange::Added))) << "one change a call";

    // Removing 2 of 4 (repeats and positions outside count for nothing): 1, 2, 3 keep their ids.
    changes.clear();
    // Positions count from 0 while waypoint numbers count from 1. Position 1 is removed once
    // despite the repeat, and position 9 does not exist. The waypoint that was third moves up to
    // position 1 and takes number 2, keeping its id.
    model->removeWaypoints({1, 1, 9});
    ASSERT_EQ(model->size(), 3u);
    EXPECT_EQ(numbers(), (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(model->waypoints()[1].id, first[2].id);
    EXPECT_DOUBLE_EQ(model->waypoints()[1].coordinate.latitude, c[2].latitude);
    model->moveWaypoint(0, c[1]);
    model->moveWaypoint(7, c[1]);  // nothing there: nothing told
    // Moves the last of three to the front, so the originals now stand in the order fourth, first,
    // third. The next call moves a waypoint onto its own place and must tell nothing.
    model->reorderWaypoint(2, 0);
    model->reorderWaypoint(1, 1);
    EXPECT_EQ(model->waypoints()[0].id, first[3].id);
    EXPECT_EQ(model->waypoints()[0].index, 1u);
    EXPECT_EQ(changes, (Changes{ZYRGSRouteChange::Removed, ZYRGSRouteChange::Moved, ZYRGSRouteChange::Reordered}));

    // The editor's copy follows every change.
    ASSERT_EQ(model->editableWaypoints().size(), 3u);
    // Converting the editable entry back compares the whole waypoint, not just its coordinate.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(ZYRWaypoint(model->editableWaypoints()[i]), model->waypoints()[i]);

    // A drag's preview moves the distance only.
    changes.clear();
    // The route now lies at 300, 100 and 200 m north, and lengths are measured from its first
    // waypoint: 200 + 100 = 300 m. Previewing the last one at 2000 m gives 200 + 1700 = 1900 m,
    // well over the required 1300.
    const double before = model->totalDistance();
    model->previewMove(2, north(kRouteArea, 2000));
    EXPECT_GT(model->totalDistance(), before + 1000);
    EXPECT_DOUBLE_EQ(model->waypoints()[2].coordinate.latitude, c[2].latitude) << "the route is unchanged";
    model->moveWaypoint(2, north(kRouteArea, 1000));
    // The real move replaces the previewed position: 200 m to the second waypoint plus 700 m to
    // the third, both measured from the first. A leftover preview would still give 1900.
    EXPECT_NEAR(model->totalDistance(), geo::distance(model->waypoints()[0].coordinate, model->waypoints()[1].coordinate) +
                                            geo::distance(model->waypoints()[0].coordinate, north(kRouteArea, 1000)),
                1e-6);
    EXPECT_EQ(changes, (Changes{ZYRGSRouteChange::Dragging, ZYRGSRouteChange::Moved}));

    changes.clear();
    model->removeAllWaypoints();
    // The second call finds an empty route and must stay silent, so one removal is recorded for
    // two calls.
    model->removeAllWaypoints();
    EXPECT_EQ(model->size(), 0u);
    EXPECT_EQ(changes, (Changes{ZYRGSRouteChange::Removed})) << "nothing to remove, nothing told";
}

TEST_F(GSRouteModelTest, TheMarksSelectAndTheSelectedGo) {
    openRoute();
    model->addWaypoints(northward(4));
    const auto ids = model->waypoints();
    changes.clear();
    // The first argument is the position, the second the mark: 1 selects, 2 means edited. Position
    // 9 does not exist, so marking it has no effect and reading it gives 0.
    model->setMark(1, 1);
    model->setMark(3, 1);
    model->setMark(2, 2);  // edited, not selected
    model->setMark(9, 1);
    EXPECT_TRUE(changes.empty()) << "the cell shows its mark itself";
    EXPECT_EQ(model->mark(1), 1u);
    EXPECT_EQ(model->mark(9), 0u);
    // Positions 1 and 3 go. The edited waypoint slides from position 2 to 1 and must bring its
    // mark along, so marks cannot be kept by position alone.
    model->removeSelected();
    ASSERT_EQ(model->size(), 2u);
    EXPECT_EQ(model->waypoints()[0].id, ids[0].id);
    EXPECT_EQ(model->waypoints()[1].id, ids[2].id);
    EXPECT_EQ(model->mark(1), 2u) << "a mark stays with its waypoint";

    // None selected: still one removal, as the bar's list reloads on it.
    changes.clear();
    model->removeSelected();
    EXPECT_EQ(model->size(), 2u);
    EXPECT_EQ(changes, (Changes{ZYRGSRouteChange::Removed}));
    // Selecting all overwrites the edited mark at position 1 as well; otherwise the next removal
    // would leave that waypoint behind.
    model->selectAll();
    EXPECT_EQ(model->mark(0), 1u);
    EXPECT_EQ(model->mark(1), 1u);
    model->removeSelected();
    EXPECT_EQ(model->size(), 0u);
    EXPECT_EQ(changes, (Changes{ZYRGSRouteChange::Removed, ZYRGSRouteChange::Selected, ZYRGSRouteChange::Removed}));

    struct Mark {
        std::uint32_t type, cell;
    };
    // A mark type beyond the known ones, here 3, falls back to cell type 0.
    for (const Mark& m : {Mark{0, 0}, Mark{1, 1}, Mark{2, 2}, Mark{3, 0}}) EXPECT_EQ(ZYRGSRouteModel::cellIndicatorType(m.type), m.cell);
}

TEST_F(GSRouteModelTest, TheEditorsListComesBackWithItsHeights) {
    openRoute();
    model->addWaypoints(northward(3));
    const auto before = model->waypoints();
    // A reference to the model's own editable list. Writing to it leaves the route alone until
    // applyEditableWaypoints() takes it back.
    auto& editable = model->editableWaypoints();
    editable[0].height = 37.8f;
    editable[1].height = 0.0f;
    editable[2].height = 120.0f;
    changes.clear();
    model->applyEditableWaypoints();
    EXPECT_EQ(heights(), (Heights{37.8f, 0.0f, 120.0f}));
    EXPECT_EQ(model->waypoints()[2].id, before[2].id) << "the same waypoints";
    // Three new heights taken back in one call count as one replacement, not as three changes.
    EXPECT_EQ(changes, (Changes{ZYRGSRouteChange::Replaced}));

    // Unchanged, and nothing marked: nothing is told.
    changes.clear();
    model->applyEditableWaypoints();
    EXPECT_TRUE(changes.empty());
    // The list comes back unmarked.
    model->setMark(0, 1);
    // No height differs this time, but clearing the mark is itself a change, so observers are
    // told.
    model->applyEditableWaypoints();
    EXPECT_EQ(model->mark(0), 0u);
    EXPECT_EQ(changes, (Changes{ZYRGSRouteChange::Replaced}));

    // Heights stay through later edits; a new waypoint starts at the default.
    model->addWaypoint(north(kRouteArea, 400));
    EXPECT_EQ(heights(), (Heights{37.8f, 0.0f, 120.0f, 20.0f}));
    // Takes out the waypoint of height 0, and the two after it must keep 120 and 20. Zero is an
    // ordinary height here and is not replaced by the default of 20.
    model->removeWaypoints({1});
    EXPECT_EQ(heights(), (Heights{37.8f, 120.0f, 20.0f}));

    // Invalid coordinates in the editor's list drop out with their heights.
    model->editableWaypoints()[1].coordinate = geo::kInvalidCoordinate;
    // The route's heights are 37.8, 120 and 20. With the middle entry invalid and the last set to
    // 55, the result must be 37.8 and 55: the invalid waypoint's 120 must not slip onto its
    // successor.
    model->editableWaypoints()[2].height = 55.0f;
    model->applyEditableWaypoints();
    EXPECT_EQ(heights(), (Heights{37.8f, 55.0f}));
    EXPECT_EQ(numbers(), (std::vector<std::uint32_t>{1, 2}));
}

TEST_F(GSRouteModelTest, OneAddedWaypointWritesOneRowAndTheFileFollowsEveryEdit) {
    // The file is attached before the model is created, so the model works on the stored route
    // from the start.
    store->setManagedObjectContext(ZYRWaypointManager::openContext(storePath()));
    openRoute();
    const auto& context = store->managedObjectContext();
    // Enough waypoints for two-digit numbers, which also puts the row order to the test.
    constexpr std::size_t kRoute = 12;
    model->addWaypoints(northward(kRoute));
    fnd::testing::pumpMain();  // the store saves at the end of the turn
    // Settles the first save before anything is counted, so its twelve rows do not fall into the
    // first edit's figures.
    ASSERT_EQ(fileRows(), modelRows());

    struct Edit {
        const char* name;
        std::function<void(ZYRGSRouteModel&)> run;
        std::int64_t rows;  // rows the save writes
    };
    // The edits run in order on one route, and each count depends on the length left by those
    // before. Twelve plus one is thirteen, so deleting position 9 rewrites the three rows behind
    // it and removes one. Moving position 11 to the front of the remaining twelve renumbers them
    // all, hence 12 rows.
    const Edit edits[] = {
        {"add one to twelve", [](auto& m) { m.addWaypoint(north(kRouteArea, 5000)); }, 1},
        {"move one", [](auto& m) { m.moveWaypoint(4, north(kRouteArea, 450)); }, 1},
        {"a new height", [](auto& m) { m.editableWaypoints()[7].height = 55; m.applyEditableWaypoints(); }, 1},
        // The rows after it take the next waypoint's texts, the last row goes.
        {"delete the tenth", [](auto& m) { m.removeWaypoints({9}); }, 3 + 1},
        {"the last to the front", [](auto& m) { m.reorderWaypoint(11, 0); }, 12},
        {"two in one turn", [](auto& m) { m.addWaypoint(north(kRouteArea, 6000)); m.addWaypoint(north(kRouteArea, 7000)); }, 2},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        // Both counters run on through the test, so each edit is judged by the difference from a
        // reading taken just before it.
        const auto rows = context->rowsWritten();
        const auto transactions = context->transactionsWritten();
        e.run(*model);
        // The save happens only when the main queue runs. Two additions made before this point
        // therefore share one transaction, while a store that saved on each call would show two.
        fnd::testing::pumpMain();
        EXPECT_EQ(context->rowsWritten() - rows, e.rows);
        EXPECT_EQ(context->transactionsWritten() - transactions, 1);
        EXPECT_EQ(fileRows(), modelRows()) << "the stored route reads back equal";
    }

    // A restart: the route comes back as stored (whole metres, six decimals), numbered.
    const auto expected = modelRows();
    // The fixture lets go of the model and the store before the application is reset, so the route
    // read next has to come from the file. The expected rows were taken beforehand for that
    // reason.
    model.reset();
    store.reset();
    fnd::testing::resetApplication();
    store = ZYRWaypointManager::sharedManager();
    store->setManagedObjectContext(ZYRWaypointManager::openContext(storePath()));
    openRoute();
    EXPECT_EQ(modelRows(), expected);
    // The height was set at position 7. Deleting position 9 left it there, and moving the last
    // waypoint to the front pushed it to 8. As a whole number of metres, 55 survives storage
    // exactly.
    EXPECT_EQ(model->waypoints()[8].height, 55.0f);
    const auto rows = store->managedObjectContext()->rowsWritten();
    // A write caused by opening would wait for the end of the turn, so the counter has to be read
    // again after the queue has run.
    fnd::testing::pumpMain();
    EXPECT_EQ(store->managedObjectContext()->rowsWritten(), rows) << "opening writes nothing";
}

TEST_F(GSRouteModelTest, ANewGroundStationFindsTheRouteOfThePreviousOne) {
    openRoute();
    model->addWaypoints(northward(3));
    // No file is attached in this test, so 37.8 comes back unrounded; the stored text would have
    // kept whole metres.
    model->editableWaypoints()[1].height = 37.8f;
    model->applyEditableWaypoints();
    // Without a file the store keeps the route for the launch.
    openRoute();
    EXPECT_EQ(model->size(), 3u);
    EXPECT_EQ(heights(), (Heights{20.0f, 37.8f, 20.0f}));
    EXPECT_EQ(numbers(), (std::vector<std::uint32_t>{1, 2, 3}));
    model->removeAllWaypoints();
    // The store is empty at once, without the main queue running, so a model opened straight
    // afterwards cannot pick up the old route.
    EXPECT_TRUE(store->waypoints().empty());
    openRoute();
    EXPECT_EQ(model->size(), 0u);
}

TEST_F(GSRouteModelTest, TheDistanceSumsTheStraightLinesFromTheFirstWaypoint) {
    const geo::Coordinate a = kRouteArea;
    struct Row {
        const char* name;
        std::vector<geo::Coordinate> route;
        double metres;
        const char* text;
    };
    // The text has one decimal, so 152.34 shows as 152.3. The last row tells the two ways of
    // measuring apart: legs between neighbours would add up to 100 + 60 = 160, whereas lines from
    // the first waypoint give 140.
    const Row rows[] = {
        {"none", {}, 0, "Total Distance:0.0m\t\tEstimated time:N/A"},
        {"one", {a}, 0, "Total Distance:0.0m\t\tEstimated time:N/A"},
        {"two", {a, north(a, 152.34)}, 152.34, "Total Distance:152.3m\t\tEstimated time:N/A"},
        // Out 100 m and back to 40 m: 100 + 40, where the path is 160 m long.
        {"out and back", {a, north(a, 100), north(a, 40)}, 140, "Total Distance:140.0m\t\tEstimated time:N/A"},
    };
    openRoute();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // One model serves all the rows, so the previous route has to go before the next is added.
        model->removeAllWaypoints();
        model->addWaypoints(r.route);
        const double d = model->totalDistance();
        EXPECT_NEAR(d, r.metres, 1e-3);
        // The static function works on bare coordinates and must agree with the model's own figure
        // for the same route.
        EXPECT_DOUBLE_EQ(ZYRGSRouteModel::totalDistance(r.route), d);
        EXPECT_EQ(ZYRGSRouteModel::distanceText(d), r.text);
    }
}

TEST_F(GSRouteModelTest, EachTapModeStepSetsTheModeTheHighlightAndThePanels) {
    using B = ZYRGSRouteModel::Button;
    using T = ZYRGSRouteModel::TapAction;
    // This local model hides the fixture's member. It has no store, so the tap modes and added
    // waypoints are tested in memory alone.
    ZYRGSRouteModel model(nullptr);
    EXPECT_EQ(model.addPointsType(), kZYRGSAddPointsLocating);
    // A new model starts in the locating mode, where a tap on the map neither acts nor adds a
    // waypoint.
    EXPECT_EQ(model.tap(kRouteArea), T::None);
    EXPECT_EQ(model.size(), 0u);

    // What must hold after a step has run, followed by what a map tap then returns. The numeric
    // mode is the value of addPointsType(): 0 locating, 1 tap to add, 2 painting or drawing a
    // path, 3 air drop, 4 template and 5 search.
    struct Step {
        const char* name;
        std::function<void(ZYRGSRouteModel&)> run;
        std::uint32_t mode;
        B highlighted;
        bool leftMenu, addMenu, bottomBar, surface;
        T tapAction;  // a tap in the mode the step leaves
    };
    // The steps share one model, so each starts from the state left by the one before and by that
    // step's closing tap. The highlight carries over in the same way: air drop and template change
    // the mode but leave it on paint to add. Reordering or dropping a row changes what the later
    // ones should expect.
    const Step steps[] = {
        {"add points", [](auto& m) { m.addPoints(); }, 1, B::TapToAdd, false, true, true, false, T::AddWaypoint},
        {"paint to add", [](auto& m) { m.addPointsFunction(B::PaintToAdd); }, 2, B::PaintToAdd, false, true, true, true,
         T::None},
        {"air drop keeps the highlight, hides the surface", [](auto& m) { m.addPointsFunction(B::AirDrop); }, 3,
         B::PaintToAdd, false, true, true, false, T::None},
        {"template", [](auto& m) { m.addPointsFunction(B::Template); }, 4, B::PaintToAdd, false, true, true, false,
         T::None},
        {"tap to add", [](auto& m) { m.addPointsFunction(B::TapToAdd); }, 1, B::TapToAdd, false, true, true, false,
         T::AddWaypoint},
        {"another sender", [](auto& m) { m.addPointsFunction(B::Other); }, 1, B::TapToAdd, false, true, true, false,
         T::AddWaypoint},
        {"search, then its tap locates", [](auto& m) { m.search(); }, 5, B::TapToAdd, false, true, true, false,
         T::ZoomAndLocate},
        // The search tap above left the add-points menu; the bottom bar stays.
        {"after the search tap", [](auto&) {}, 0, B::TapToAdd, true, false, true, false, T::None},
        {"draw path on", [](auto& m) { m.toggleDrawPath(); }, 2, B::DrawPath, true, false, true, true, T::None},
        {"draw path off keeps the mode", [](auto& m) { m.toggleDrawPath(); }, 2, B::DrawPath, true, false, true, false,
         T::None},
        {"add points again", [](auto& m) { m.addPoints(); }, 1, B::TapToAdd, false, true, true, false, T::AddWaypoint},
        {"back", [](auto& m) { m.addPointsFunction(B::Back); }, 0, B::TapToAdd, true, false, false, false, T::None},
        {"widget", [](auto& m) { m.addPoints(); m.switchToWidget(); }, 0, B::TapToAdd, false, true, true, false, T::None},
        {"locating keeps the bottom bar", [](auto& m) { m.backToLocatingState(); }, 0, B::TapToAdd, true, false, true,
         false, T::None},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.run(model);
        EXPECT_EQ(model.addPointsType(), s.mode);
        EXPECT_EQ(model.highlighted(), s.highlighted);
        EXPECT_EQ(model.leftMenuShown(), s.leftMenu);
        EXPECT_EQ(model.addPointsMenuShown(), s.addMenu);
        EXPECT_EQ(model.bottomBarShown(), s.bottomBar);
        EXPECT_EQ(model.drawingSurfaceShown(), s.surface);
        const std::size_t before = model.size();
        // The tap comes after the state checks because it can change the state itself: in search
        // mode it returns the model to locating, which the following row then checks.
        EXPECT_EQ(model.tap(kRouteArea), s.tapAction);
        // The comparison counts as 1 or 0, so the route must grow by exactly one waypoint in tap
        // mode and stay the same size in the others.
        EXPECT_EQ(model.size(), before + (s.tapAction == T::AddWaypoint)) << "a tap in tap mode adds there";
    }
}

}  // namespace
