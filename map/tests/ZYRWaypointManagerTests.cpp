/*
 * Runs the waypoint manager against a real SQLite file in the app's documents folder and checks
 * what reaches that file and what comes back. A route enters the manager through setWaypoints,
 * which the tests follow with an explicit save, or through observeValueForKeyPath, whose save
 * waits until the main queue is pumped. Setting a context loads the stored route, so tests attach
 * the store before they hand over a route to be saved. The manager is a shared instance, and after
 * an application reset it has to be fetched again. File contents are checked through separate
 * contexts, raw rows or plain bytes, so that the manager's memory can't stand in for them.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "persistence/ZYRContextTool.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/NotificationCenter.h"
#include "fnd/testing/Testing.h"
#include "map/ZYRWaypointManager.h"
#include "map/tests/WaypointStoreFiles.h"

namespace {

ZYRWaypoint waypointAt(std::uint32_t index, double latitude, double longitude, float height = 20.0f) {
    ZYRWaypoint w;
    w.index = index;
    w.coordinate = {latitude, longitude};
    w.height = height;
    return w;
}

// Indexes count from 1, and waypoint i lies at 47 + i/1000, 8 + i/500. A shorter route is
// therefore an exact prefix of a longer one, which the tests that count written rows depend on.
std::vector<ZYRWaypoint> route(std::uint32_t count) {
    std::vector<ZYRWaypoint> out;
    for (std::uint32_t i = 1; i <= count; ++i) out.push_back(waypointAt(i, 47.0 + i * 0.001, 8.0 + i * 0.002));
    return out;
}

class WaypointStoreTest : public fnd::testing::AppTest {
protected:
    std::string storePath() const {
        return fnd::files::join(fnd::container::documentsPath(), ZYRWaypointManager::kStoreFileName);
    }
    // A manager as the app shell leaves it, on the store file.
    std::shared_ptr<ZYRWaypointManager> managerOnStore() {
        auto manager = ZYRWaypointManager::sharedManager();
        // Attaching the context is also what loads the route, so the manager's waypoints reflect
        // the file as soon as this returns.
        manager->setManagedObjectContext(ZYRWaypointManager::openContext(storePath()));
        return manager;
    }
    // What a fresh launch reads back.
    std::vector<ZYRWaypoint> reloaded() {
        // The reset comes before the reopening so that the route has to come from the file.
        // Changes not yet saved are lost here, and manager pointers taken earlier should not be
        // used for the new run.
        fnd::testing::resetApplication();
        return managerOnStore()->waypoints();
    }
    std::vector<std::string> storedIndexes() {
        std::vector<std::string> out;
        // Opens a context of its own, so the result shows what has been written and not what the
        // manager still holds. The texts come in fetch order; nothing is sorted here.
        for (const auto& e : ZYRWaypointManager::openContext(storePath())->fetch<ZYRWaypointEntity>())
            out.push_back(e->index());
        return out;
    }
};

TEST_F(WaypointStoreTest, AFreshWaypointIsInvalidAtTwentyMetresWithoutAnIndex) {
    ZYRWaypoint w;
    EXPECT_FALSE(geo::isValid(w.coordinate));
    EXPECT_FLOAT_EQ(w.height, 20.0f);
    // Zero stands for no index, which is why the routes in these tests number from 1.
    EXPECT_EQ(w.index, 0u);
    ZYREditableWaypoint e;
    EXPECT_FLOAT_EQ(e.height, 20.0f);
}

TEST_F(WaypointStoreTest, SavedRouteComesBackAfterARestartInNumericOrder) {
    auto manager = managerOnStore();
    EXPECT_TRUE(manager->waypoints().empty());
    // Twelve waypoints bring in two-digit indexes. The index is stored as text, and text order
    // would give 1, 10, 11, 12, 2.
    auto twelve = route(12);
    // Three heights for three rules: 37.9 is cut to "37" rather than rounded to 38, -5 is raised
    // to "0", and a true 0 stays "0" instead of turning into the default of 20.
    twelve[0].height = 37.9f;
    twelve[1].height = -5.0f;
    twelve[2].height = 0.0f;
    manager->setWaypoints(twelve);
    ASSERT_TRUE(manager->save()) << manager->managedObjectContext()->lastError();

    // The texts as stored.
    auto context = ZYRWaypointManager::openContext(storePath());
    auto first = context->fetch<ZYRWaypointEntity>({ZYRPredicate{"index", "1"}});
    ASSERT_EQ(first.size(), 1u);
    // Coordinates are stored as text with six decimals. The route's steps of 0.001 and 0.002 fit
    // into that, which is why the reload below can ask for equal doubles.
    EXPECT_EQ(first[0]->latitude(), "47.001000");
    EXPECT_EQ(first[0]->longitude(), "8.002000");
    EXPECT_EQ(first[0]->height(), "37");
    EXPECT_EQ(context->fetch<ZYRWaypointEntity>({ZYRPredicate{"index", "2"}})[0]->height(), "0");
    EXPECT_EQ(context->fetch<ZYRWaypointEntity>({ZYRPredicate{"index", "3"}})[0]->height(), "0");

    auto back = reloaded();
    ASSERT_EQ(back.size(), 12u);
    for (std::uint32_t i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back[i].index, i + 1) << "\"10\" comes after \"2\"";
        EXPECT_DOUBLE_EQ(back[i].coordinate.latitude, twelve[i].coordinate.latitude);
        EXPECT_DOUBLE_EQ(back[i].coordinate.longitude, twelve[i].coordinate.longitude);
    }
    EXPECT_FLOAT_EQ(back[0].height, 37.0f);
    EXPECT_FLOAT_EQ(back[1].height, 0.0f);
    EXPECT_FLOAT_EQ(back[3].height, 20.0f);
}

TEST_F(WaypointStoreTest, SavingAShorterRouteReplacesTheStoredOneAndAnEmptyOneLeavesNone) {
    auto manager = managerOnStore();
    manager->setWaypoints(route(5));
    ASSERT_TRUE(manager->save());
    auto three = route(3);
    // Moving the third waypoint makes the save update a row that stays, besides removing rows 4
    // and 5. A save that merely deleted the surplus would fail the latitude check below.
    three[2].coordinate = {46.5, 7.5};
    manager->setWaypoints(three);
    ASSERT_TRUE(manager->save());
    EXPECT_EQ(storedIndexes().size(), 3u);
    auto back = reloaded();
    ASSERT_EQ(back.size(), 3u);
    EXPECT_DOUBLE_EQ(back[2].coordinate.latitude, 46.5);

    // reloaded() has reset the application, so the manager is fetched anew instead of using the
    // earlier pointer.
    ZYRWaypointManager::sharedManager()->setWaypoints({});
    ASSERT_TRUE(ZYRWaypointManager::sharedManager()->save());
    EXPECT_TRUE(storedIndexes().empty());
}

TEST_F(WaypointStoreTest, EveryChangeOfTheRouteIsSavedAtTheEndOfTheTurn) {
    auto manager = managerOnStore();
    // What the route model hands over: every change of a turn, one save.
    manager->observeValueForKeyPath({});
    // Four changes within one turn, growing the route from one waypoint to four. Each replaces the
    // manager's copy at once, while the file has to stay empty until the queue is pumped.
    for (std::uint32_t n = 1; n <= 4; ++n) manager->observeValueForKeyPath(route(n));
    EXPECT_EQ(manager->waypoints().size(), 4u) << "the copy follows every change at once";
    EXPECT_TRUE(storedIndexes().empty()) << "the save waits for the end of the turn";
    const auto before = manager->managedObjectContext()->transactionsWritten();
    fnd::testing::pumpMain();
    EXPECT_EQ(storedIndexes().size(), 4u);
    // One save per change would have added more than one transaction; the changes of a turn must
    // fold into a single write of the last state.
    EXPECT_EQ(manager->managedObjectContext()->transactionsWritten(), before + 1);

    auto three = route(4);
    // Taking out the second waypoint leaves indexes 1, 3 and 4, so the change is a removal from
    // the middle and not a cut at the end.
    three.erase(three.begin() + 1);
    manager->observeValueForKeyPath(three);
    EXPECT_EQ(manager->waypoints().size(), 3u);
    fnd::testing::pumpMain();
    EXPECT_EQ(storedIndexes().size(), 3u);
    EXPECT_EQ(reloaded().size(), 3u);
}

TEST_F(WaypointStoreTest, ASaveWritesOnlyTheRowsThatDiffer) {
    auto manager = managerOnStore();
    manager->setWaypoints(route(5));
    ASSERT_TRUE(manager->save());
    const auto& context = manager->managedObjectContext();
    struct Step {
        const char* name;
        std::function<void(std::vector<ZYRWaypoint>&)> edit;
        std::int64_t rows;
    };
    // The edits build on each other: the route has 5, 6, 6, 6 and finally 4 waypoints. A height of
    // 20.4 is stored as "20", the text already there, so it costs no row. Going from 6 to 4 counts
    // two, since deleted rows count as written.
    const Step steps[] = {
        {"the same route", [](auto&) {}, 0},
        {"one appended", [](auto& r) { r.push_back(waypointAt(6, 47.5, 8.5)); }, 1},
        {"one moved", [](auto& r) { r[2].coordinate = {46.0, 7.0}; }, 1},
        {"a height within the same metre", [](auto& r) { r[0].height = 20.4f; }, 0},
        {"the last two gone", [](auto& r) { r.resize(4); }, 2},
    };
    // Starts equal to the route just saved, so the first step must write nothing.
    auto current = route(5);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.edit(current);
        manager->setWaypoints(current);
        // The counter keeps running across saves, so each step compares it with its value just
        // before the save.
        const auto rows = context->rowsWritten();
        ASSERT_TRUE(manager->save());
        EXPECT_EQ(context->rowsWritten() - rows, s.rows);
    }
    ASSERT_EQ(storedIndexes().size(), 4u);
    auto back = reloaded();
    ASSERT_EQ(back.size(), 4u);
    EXPECT_DOUBLE_EQ(back[2].coordinate.latitude, 46.0);
}

TEST_F(WaypointStoreTest, ASaveTheStoreRefusesKeepsTheRouteAndTheNextSaveWritesItOnce) {
    auto manager = managerOnStore();
    manager->setWaypoints(route(2));
    ASSERT_TRUE(manager->save());

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(storePath().c_str(), &other), SQLITE_OK);
    // A second connection holds an exclusive transaction, which locks the file, so the save
    // triggered by the pump below cannot write.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    manager->observeValueForKeyPath(route(4));
    std::string log = fnd::testing::consoleOutputOf([] { fnd::testing::pumpMain(); });
    EXPECT_NE(log.find("Waypoint store"), std::string::npos) << log;
    EXPECT_EQ(manager->waypoints().size(), 4u);
    // The lock has to go before the file is read again. The two rows found afterwards show that
    // the refused save left no part of itself behind.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(storedIndexes().size(), 2u);

    const auto rows = manager->managedObjectContext()->rowsWritten();
    manager->observeValueForKeyPath(route(3));
    fnd::testing::pumpMain();
    // The row count alone would not settle it. Measured against the file's two rows, a route of
    // three is one insert; measured against the refused four, it would be one delete, also a count
    // of 1. The list of indexes tells the two apart.
    EXPECT_EQ(storedIndexes(), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(manager->managedObjectContext()->rowsWritten() - rows, 1) << "compared with the file, not the refused save";
}

TEST_F(WaypointStoreTest, WithoutAContextNothingIsLoadedOrStored) {
    auto manager = ZYRWaypointManager::sharedManager();
    manager->setWaypoints(route(2));
    // Taking the context away doesn't empty the route: a null context means there is nothing to
    // load, and the two waypoints stay in memory.
    manager->setManagedObjectContext(nullptr);
    EXPECT_EQ(manager->waypoints().size(), 2u);
    EXPECT_FALSE(manager->save());
    manager->observeValueForKeyPath({waypointAt(1, 1, 1)});
    // Gives the deferred save its chance to run; without a context it must not create a store file
    // either.
    fnd::testing::pumpMain();
    EXPECT_EQ(manager->waypoints().size(), 1u);
    EXPECT_FALSE(fnd::files::exists(storePath()));
}

TEST_F(WaypointStoreTest, ADamagedStoreGivesAClearErrorAndAnEmptyRouteAndStaysAsItIs) {
    fnd::files::createDirectories(fnd::container::documentsPath());
    // A store of many rows, cut short below.
    {
        auto manager = managerOnStore();
        // Three hundred rows make the file longer than the 3000 bytes that the "cut short" case
        // keeps, so that case really loses data.
        manager->setWaypoints(route(300));
        ASSERT_TRUE(manager->save());
        fnd::testing::resetApplication();
    }
    const std::string whole = fnd::files::readAll(storePath())->toString();
    std::string random(4096, '\0');
    std::uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed gives the same bytes on every run. The
    // unsigned arithmetic wraps by definition, and the top byte is taken because the low bits of
    // such a generator repeat after short periods.
    for (char& c : random) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
    };
    // Returns a maker that holds its own copy of the text, since it runs later in the loop. A
    // failed ASSERT inside it ends only the maker; the stat check in the loop then catches a file
    // that isn't there.
    auto bytes = [](std::string text) {
        return [text](const std::string& path) {
            ASSERT_TRUE(fnd::files::writeAtomically(path, fnd::Data(text.data(), text.size()).view()));
        };
    };
    const Case cases[] = {
        {"a header and garbage", bytes(std::string("SQLite format 3") + std::string(3000, '\x7f'))},
        {"random bytes", bytes(random)},
        {"cut short", bytes(whole.substr(0, 3000))},
        {"a directory", [](const std::string& path) { ASSERT_TRUE(fnd::files::createDirectories(path)); }},
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fnd::files::remove(storePath());
        c.make(storePath());
        struct stat made {};
        ASSERT_EQ(::stat(storePath().c_str(), &made), 0);
        // Only a regular file is read back. Opening a FIFO for reading would block as long as
        // nobody writes to it.
        const bool regular = S_ISREG(made.st_mode);
        const std::string before = regular ? fnd::files::readAll(storePath())->toString() : "";
        auto manager = ZYRWaypointManager::sharedManager();
        // Opening and attaching both happen inside the capture, so the message is caught whichever
        // of the two logs it.
        std::string log = fnd::testing::consoleOutputOf([&] {
            manager->setManagedObjectContext(ZYRWaypointManager::openContext(storePath()));
        });
        EXPECT_TRUE(manager->waypoints().empty());
        EXPECT_NE(manager->managedObjectContext()->lastError().find(storePath()), std::string::npos);
        EXPECT_NE(log.find("Waypoint store"), std::string::npos) << log;

        // Edits still live in memory; the damaged file is not overwritten.
        manager->setWaypoints(route(3));
        EXPECT_FALSE(manager->save());
        EXPECT_EQ(manager->waypoints().size(), 3u);
        struct stat now {};
        ASSERT_EQ(::stat(storePath().c_str(), &now), 0);
        // The mode holds the file type as well as the permissions, so a directory or FIFO replaced
        // by a fresh database file would show here.
        EXPECT_EQ(now.st_mode, made.st_mode);
        if (regular) {
            EXPECT_EQ(fnd::files::readAll(storePath())->toString(), before);
        } else if (S_ISDIR(now.st_mode)) {
            EXPECT_TRUE(fnd::files::list(storePath()).empty());
        }
        // Drops the three waypoints and the failed context, so that the next case starts with an
        // empty manager.
        fnd::testing::resetApplication();
    }
}

TEST_F(WaypointStoreTest, RowsThatCannotBeReadStayInTheFileAsTheyAreAndOutOfTheRoute) {
    auto manager = managerOnStore();
    manager->setWaypoints(route(3));
    ASSERT_TRUE(manager->save());
    // Each row fails in one coordinate: not a number, empty, not finite or out of range. The first
    // shares index 2 with a readable row, and indexes 4 and 5 return in the edited route below, so
    // a save that matched rows by index alone could change or delete these.
    const std::vector<maptest::RawWaypoint> bad = {
        {"abc", "8.1", "20", "2"}, {"", "8.1", "20", "4"},    {"nan", "8", "20", "5"}, {"47", "inf", "20", "6"},
        {"1e308", "8", "20", "7"}, {"91", "8", "20", "8"}, {"47", "181", "20", "9"},
    };
    maptest::insertRawWaypoints(storePath(), bad);
    const auto rows = maptest::rawWaypointRows(storePath());
    ASSERT_EQ(rows.size(), 10u);
    // The three good rows were written first, so the last seven of the ten are the bad ones, kept
    // here as raw text for the comparison at the end.
    const std::vector<std::vector<std::string>> kept(rows.begin() + 3, rows.end());

    fnd::testing::resetApplication();
    manager = ZYRWaypointManager::sharedManager();
    std::string log = fnd::testing::consoleOutputOf([&] {
        manager->setManagedObjectContext(ZYRWaypointManager::openContext(storePath()));
    });
    ASSERT_EQ(manager->waypoints().size(), 3u) << "none read as 0,0";
    for (std::uint32_t i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(manager->waypoints()[i].coordinate.latitude, 47.0 + (i + 1) * 0.001);
    EXPECT_EQ(manager->unreadableRows(), bad.size());
    for (const auto& b : bad) {
        SCOPED_TRACE(b.latitude + "," + b.longitude);
        const std::string named = "latitude \"" + b.latitude + "\", longitude \"" + b.longitude + "\"";
        EXPECT_NE(log.find(named), std::string::npos) << log;
    }

    // Edits, saves and a reload write the readable rows only.
    auto edited = route(5);
    edited[1].coordinate = {46.0, 7.0};
    manager->setWaypoints(edited);
    ASSERT_TRUE(manager->save());
    // Removing the first waypoint after the save leaves indexes 2 to 5, so the saves together have
    // inserted, updated and deleted beside the unreadable rows.
    edited.erase(edited.begin());
    manager->setWaypoints(edited);
    ASSERT_TRUE(manager->save());
    EXPECT_EQ(reloaded().size(), 4u);
    ZYRWaypointManager::sharedManager()->setWaypoints({});
    ASSERT_TRUE(ZYRWaypointManager::sharedManager()->save());
    // Once the empty route is saved, the readable rows are gone and the seven others remain with
    // the same texts in the same order.
    EXPECT_EQ(maptest::rawWaypointRows(storePath()), kept);
}

TEST_F(WaypointStoreTest, ATableWithoutALatitudeColumnIsNoStoreNotARouteAtZeroZero) {
    // SQLite creates a missing database file but not its folder, so the folder has to exist first.
    fnd::files::createDirectories(fnd::container::documentsPath());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(storePath().c_str(), &db), SQLITE_OK);
    // The table has the expected name and two rows but no latitude column. Such a store is refused
    // as a whole: the context is not usable and saving fails, rather than each row being reported
    // as unreadable.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE ZYRWaypointEntity (longitude TEXT, height TEXT, \"index\" TEXT);"
                           "INSERT INTO ZYRWaypointEntity VALUES ('8.1', '20', '1'), ('8.2', '20', '2')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const std::string before = fnd::files::readAll(storePath())->toString();
    auto manager = managerOnStore();
    EXPECT_TRUE(manager->waypoints().empty());
    EXPECT_FALSE(manager->managedObjectContext()->isUsable());
    manager->setWaypoints(route(2));
    EXPECT_FALSE(manager->save());
    EXPECT_EQ(fnd::files::readAll(storePath())->toString(), before);
}

TEST_F(WaypointStoreTest, StoredCoordinatesReadWholeAndInRangeTheRestByTheirNumericPrefix) {
    const geo::Coordinate unreadable = geo::kInvalidCoordinate;
    struct Case {
        const char *latitude, *longitude, *height, *index;
        geo::Coordinate want;
        float wantHeight;
        std::uint32_t wantIndex;
    };
    // One bad coordinate text spoils the pair: an empty latitude with longitude "8" gives the
    // invalid coordinate for both. Spaces and a plus sign around a number are accepted. Height and
    // index are read more loosely: "12.75m" gives 12.75 and "007" gives 7, while an empty height,
    // "1e999" and index "-3" give 0, and an index too large stops at 4294967295.
    const Case cases[] = {
        {"47.5", "8.25", "37", "4", {47.5, 8.25}, 37.0f, 4},
        {" +12 ", "-7.125", "12.75m", "007", {12.0, -7.125}, 12.75f, 7},
        {"north", " 8.5x", "", "-3", unreadable, 0.0f, 0},
        {"nan", "inf", "1e999", "99999999999", unreadable, 0.0f, 4294967295u},
        {"", "8", "20", "1", unreadable, 20.0f, 1},
        {"1e308", "8", "20", "1", unreadable, 20.0f, 1},
        {"91", "8", "20", "1", unreadable, 20.0f, 1},
        {"47", "181", "20", "1", unreadable, 20.0f, 1},
    };
    auto context = ZYRWaypointManager::openContext(storePath());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.latitude);
        // The conversion below works on the entity before anything is saved; the rows reach the
        // file with the save after the loop.
        auto entity = ZYRContextTool::insertNewObjectForEntityForManagedObjectClass<ZYRWaypointEntity>(context.get());
        ASSERT_TRUE(entity);
        entity->setLatitude(c.latitude);
        entity->setLongitude(c.longitude);
        entity->setHeight(c.height);
        entity->setIndex(c.index);
        auto w = ZYRWaypoint::waypointWithWaypointEntity(*entity);
        EXPECT_DOUBLE_EQ(w.coordinate.latitude, c.want.latitude);
        EXPECT_DOUBLE_EQ(w.coordinate.longitude, c.want.longitude);
        EXPECT_FLOAT_EQ(w.height, c.wantHeight);
        EXPECT_EQ(w.index, c.wantIndex);
    }
    // Texts of any kind are stored as they are; the load keeps the readable rows.
    ASSERT_TRUE(ZYRContextTool::save(context.get()));
    // Eight rows were saved, but only the first two have a readable latitude and longitude.
    EXPECT_EQ(managerOnStore()->waypoints().size(), 2u);
}

TEST_F(WaypointStoreTest, ClearAsksTheListenersAndChangesNothing) {
    auto manager = managerOnStore();
    manager->setWaypoints(route(2));
    manager->clear();  // no listener
    int heard = 0;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        ZYRWaypointManagerClearNotificationName, [&](const fnd::Notification& n) {
            // Counts only notifications sent by this manager. The clear before the listener was
            // added must not be delivered late, so one is expected.
            heard += n.sender == manager.get();
        });
    manager->clear();
    EXPECT_EQ(heard, 1);
    // Clearing is a request: the manager keeps its two waypoints and leaves the emptying to
    // whoever listens.
    EXPECT_EQ(manager->waypoints().size(), 2u);
}

}  // namespace
