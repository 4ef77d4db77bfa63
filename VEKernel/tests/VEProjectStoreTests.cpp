// The project store "Model.sqlite": the project and section accessors and
// the environment, on a real SQLite file in the test's container.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "VEKernel/Film/VEFilmFilter.h"
#include "VEKernel/Film/VEFilmProject.h"
#include "VEKernel/Film/VEVideoSegment.h"
#include "VEKernel/Store/VEEnvironment.h"
#include "VEKernel/Store/VEProjectEntityAccessor.h"
#include "VEKernel/Store/VEStoreModel.h"
#include "VEKernel/Store/VEVideoEntityAccessor.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "VEKernel/tests/VEAccessorTestSupport.h"
#include "fnd/testing/Testing.h"

namespace veprojectstoretest {

using veaccessortest::kOtherProject;
using veaccessortest::kProject;
using veaccessortest::logOf;

// Counts matches that do not overlap, because the search resumes after the end of the last hit:
// "aa" in "aaaa" is found at 0 and 2 and gives 2. The text sought must not be empty, since an
// empty one would match at the same position again and the loop would not end.
std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// Sets just the three values that tests tell projects apart by. The date is a small number that
// serves as a sort key; any other field a test needs, such as duration or levels, it sets itself
// before writing.
std::shared_ptr<VEFilmProject> project(const std::string& uuid, const std::string& name, double date) {
    auto p = std::make_shared<VEFilmProject>();
    p->setUUID(uuid);
    p->setName(name);
    p->setCreationDate(fnd::Date(date));
    return p;
}

// Builds a section with fixed values that differ from one another, so that a mixed-up column
// shows: 4 s duration, 10 s maximum, 2 s split.
// SectionsReadBackByProjectInAnyCaseWithoutOutPointOrFilter expects these same numbers after a
// round trip, so a change here has to be made there too. The out-point and filter are left unset.
std::shared_ptr<VEVideoSegment> section(const std::string& uuid, const av::Time& start,
                                        const std::string& projectUUID = kProject) {
    auto s = std::make_shared<VEVideoSegment>();
    s->setUuid(uuid);
    s->setUuid_project(projectUUID);
    s->setStartTimeInTrack(start);
    s->setDurationTime(av::Time::makeWithSeconds(4));
    s->setMaxOfDurationTime(av::Time::makeWithSeconds(10));
    s->setSplitTime(av::Time::makeWithSeconds(2));
    s->setURL("assets-library://asset/asset.MOV?id=7");
    s->setType(VEVideoSegment::kTypeVideo);
    s->setRenderSize({1280, 720});
    s->setThumbH(40);
    s->setVolume(0.5);
    return s;
}

// Binary mode and the stream buffer iterators keep line ends and white space as they are, which a
// byte-for-byte comparison needs. A file that cannot be opened gives an empty vector.
std::vector<char> bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Fixture for tests that write through the accessors and then check the result by a second route.
// open() makes a context on the store file, while column() reads the same file over its own SQLite
// connection, so it sees what has been committed and not changes still pending in a context. Tests
// therefore save before they call column().
class VEProjectStoreTest : public fnd::testing::AppTest {
protected:
    std::string file() const { return VEEnvironment::storePath(); }
    // The check is an EXPECT because the ASSERT macros return without a value and cannot be used
    // in a function that returns something. An unusable context is still handed back.
    std::shared_ptr<ZYRManagedObjectContext> open() {
        auto context = ZYRManagedObjectContext::open(file(), VEStoreModel::entities());
        EXPECT_TRUE(context->isUsable()) << context->lastError();
        return context;
    }
    // One column of every row of a table, read straight from the file.
    std::vector<std::string> column(const std::string& table, const std::string& what,
                                    const std::string& order = "rowid") {
        sqlite3* db = nullptr;
        std::vector<std::string> out;
        EXPECT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
        // The column argument goes into the statement unquoted, so callers can pass a whole
        // expression, such as uuid || ':' || latest, and compare several columns in one string. In
        // such an expression a single NULL makes the whole result NULL.
        const std::string sql = "SELECT " + what + " FROM \"" + table + "\" ORDER BY " + order;
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        // If preparing failed, the statement is still null and the loop is skipped, so the caller
        // gets an empty list besides the failed expectation.
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(stmt, 0);
            // The text belongs to SQLite and lasts until the next step or finalize, so it is
            // copied into the list at once. A NULL value becomes the word "NULL", which keeps one
            // entry per row.
            out.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
        }
        // The statement has to be finalized before the close, because sqlite3_close refuses a
        // connection that still has open statements. Finalizing a null statement does nothing.
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return out;
    }
};

TEST_F(VEProjectStoreTest, TheModelHoldsTheTenEntitiesAndTheTransitionScale) {
    std::set<std::string> names;
    for (const auto& entity : VEStoreModel::entities()) names.insert(entity.name);
    EXPECT_EQ(names, (std::set<std::string>{"EntityFilmProject", "EntityFilmVideo", "EntityFilmMusic",
                                            "EntityFilmText", "EntityFilmPIP", "EntityFilmTransition",
                                            "EntityFilmUndoVideo", "EntityFilmUndoHistoryVideo",
                                            "EntityFilmUndoHistoryItem", "EntityFilmSectionThumbnail"}));
    const auto transition = VEStoreModel::filmTransitionEntity();
    EXPECT_EQ(transition.typeOfAttribute("duration_open_scale"), ZYRAttributeType::Int32);
    EXPECT_EQ(transition.typeOfAttribute("duration_close_scale"), ZYRAttributeType::Int32);
    EXPECT_EQ(VEStoreModel::filmProjectEntity().typeOfAttribute("poster"), ZYRAttributeType::Binary);
    // Every table is made in the file, the never-used ones included.
    open();
    // The tables exist without any save, so opening the context is enough to create them.
    // sqlite_master also lists indexes, so a count of ten means that the file holds the ten tables
    // and nothing more.
    EXPECT_EQ(column("sqlite_master", "name", "name").size(), 10u);
}

TEST_F(VEProjectStoreTest, NewProjectNamesTakeTheFirstFreeNumber) {
    struct Case {
        int taken;  // "item 1" ... "item <taken>" are stored
        std::string expected;
    };
    // With 3 stored names the answer is the next number, 4. With 249 stored the expected answer is
    // "item 249", which is already in use, so callers cannot count on a generated name being
    // unique at that size.
    const Case cases[] = {{0, "item 1"}, {3, "item 4"}, {249, "item 249"}};
    // Runs on across the cases, so no uuid is used twice: the second case writes P-1 to P-3 and
    // the third P-4 to P-252.
    int serial = 0;
    for (const auto& c : cases) {
        auto context = open();
        {
            VEProjectEntityAccessor accessor(context);
            // The uuids are copied out first, so that no project is removed while the pool is
            // being walked.
            std::vector<std::string> stored;
            for (const auto& [uuid, entity] : accessor.entityPool()) stored.push_back(uuid);
            for (const auto& uuid : stored) accessor.removeProjectWithUUID(uuid);
        }
        VEProjectEntityAccessor accessor(context);
        for (int i = 1; i <= c.taken; ++i)
            accessor.writeObject(project("P-" + std::to_string(++serial), "item " + std::to_string(i), i));
        ASSERT_TRUE(accessor.save());
        // The name comes from the pool of a later run.
        EXPECT_EQ(VEProjectEntityAccessor(open()).generateProjectName(), c.expected) << c.taken;
    }
}

TEST_F(VEProjectStoreTest, OnlyTheProjectWrittenLastIsLatest) {
    VEProjectEntityAccessor accessor(open());
    const auto a = project("P-A", "a", 100), b = project("P-B", "b", 200), c = project("P-C", "c", 300);
    // Writing a second time moves the flag back from c to a and updates the row of a. The three
    // rows expected below show that no second P-A row is added.
    for (const auto& p : {a, b, c, a}) accessor.writeObject(p);
    ASSERT_TRUE(accessor.save());
    EXPECT_EQ(column("EntityFilmProject", "uuid || ':' || latest", "uuid"),
              (std::vector<std::string>{"P-A:1", "P-B:0", "P-C:0"}));
    // The save above left the context without pending changes, so a change found here could come
    // only from this call.
    accessor.writeObject(nullptr);
    EXPECT_FALSE(accessor.context()->hasChanges()) << "a null project writes nothing";
}

TEST_F(VEProjectStoreTest, ProjectsListOldestFirstAndTheStoreReadsNewestFirst) {
    {
        VEProjectEntityAccessor accessor(open());
        auto middle = project("P-2", "middle", 200);
        middle->setDuration(12.5);
        // 1280.3 has no exact binary form, so the value changes when it is narrowed to a float.
        // That is why the check further down expects double(1280.3f) and not 1280.3.
        middle->setRenderSize({1280.3, 720});
        middle->setImageOfTitle(fnd::Data{0xFF, 0xD8, 0xFF});
        middle->setTextLevel(1), middle->setVideoLevel(2), middle->setMusicLevel(3), middle->setPipLevel(4);
        // The write order matches neither date order, so a sorted list cannot come from the order
        // of insertion. P-1 is written last and so becomes the latest project, which is why the
        // log is expected to end its line with 1 and that of P-3 with 0.
        for (const auto& p : {project("P-3", "newest", 300), middle, project("P-1", "oldest", 100)})
            accessor.writeObject(p);
        ASSERT_TRUE(accessor.save());
    }
    VEProjectEntityAccessor accessor(open());
    std::vector<std::string> order;
    // The listing runs inside the capture because projects() itself logs name, date and latest
    // flag for the entries checked below.
    const std::string log = logOf([&] {
        for (const auto& p : accessor.projects()) order.push_back(p->name());
    });
    EXPECT_EQ(order, (std::vector<std::string>{"oldest", "middle", "newest"}));
    EXPECT_NE(log.find("oldest -- 100 - 1"), std::string::npos) << log;
    EXPECT_NE(log.find("newest -- 300 - 0"), std::string::npos) << log;
    order.clear();
    // Returns stored rows and not project objects, hence the lookup by attribute name. The result
    // can be without a value, so that is asserted before it is used.
    const auto stored = accessor.allOfProjects();
    ASSERT_TRUE(stored.has_value());
    for (const auto& row : stored.value()) order.push_back(row->valueForKey("name"));
    EXPECT_EQ(order, (std::vector<std::string>{"newest", "middle", "oldest"}));

    const auto middle = accessor.projectWithUUID("P-2");
    ASSERT_TRUE(middle);
    EXPECT_EQ(middle->duration(), 12.5);
    EXPECT_EQ(middle->renderSize(), ui::Size(double(1280.3f), 720)) << "read back in single precision";
    EXPECT_EQ(middle->imageOfTitle(), (fnd::Data{0xFF, 0xD8, 0xFF}));
    EXPECT_EQ(middle->creationDate(), fnd::Date(200));
    EXPECT_FALSE(middle->latest());
    // Packs the four levels into one number, one decimal digit apiece: 1 * 1000 + 2 * 100 + 3 * 10
    // + 4 = 1234. Two levels swapped in storage would give another number, for example 2134.
    EXPECT_EQ(middle->textLevel() * 1000 + middle->videoLevel() * 100 + middle->musicLevel() * 10 +
                  middle->pipLevel(),
              1234);
    EXPECT_TRUE(accessor.containObjectWithUUID("P-2"));
    EXPECT_FALSE(accessor.projectWithUUID("P-9"));
}

TEST_F(VEProjectStoreTest, RemovingAProjectSavesAndLogsEvenWithoutARow) {
    auto context = open();
    VEProjectEntityAccessor projects(context);
    VEVideoEntityAccessor videos(context);
    projects.writeObject(project(kProject, "item 1", 1));
    videos.writeObjects({section("S-1", av::Time::zero())});
    // Both accessors share one context, so this save also commits the section that was written
    // through the video accessor.
    ASSERT_TRUE(projects.save());
    // The second uuid has no row, yet the call is expected to answer true and log the same
    // message. The answer therefore does not tell a caller whether a project existed.
    for (const std::string& uuid : {kProject, std::string("P-UNKNOWN")}) {
        bool answer = false;
        const std::string log = logOf([&] { answer = projects.removeProjectWithUUID(uuid); });
        EXPECT_TRUE(answer);
        EXPECT_NE(log.find("project removed"), std::string::npos) << uuid;
    }
    // No save stands between the removal and this read of the file, so the removal must have
    // committed by itself.
    EXPECT_TRUE(column("EntityFilmProject", "uuid").empty());
    EXPECT_FALSE(projects.containObjectWithUUID(kProject));
    // The accessor leaves the sections; the kernel drops them with the project.
    EXPECT_EQ(VEVideoEntityAccessor(open()).entitiesWithProjectOfUUID(kProject).size(), 1u);
    videos.dropEntitiesWithProjectUUID(kProject);
    EXPECT_TRUE(videos.entityPool().empty());
    // Unlike removing a project, dropping sections is followed here by an explicit save. It goes
    // through the project accessor, which works because the pending deletion sits in the shared
    // context.
    ASSERT_TRUE(projects.save());
    EXPECT_TRUE(column("EntityFilmVideo", "uuid").empty());
}

TEST_F(VEProjectStoreTest, SectionTimesAreStoredAsThreeNumbersAndReadBackValid) {
    struct Case {
        const char* uuid;
        av::Time start;
        std::int64_t storedValue;
    };
    // Times use a timescale of 600, so 1.5 s is stored as 1.5 * 600 = 900. The second start is
    // 4294967296 + 900, whose low 32 bits are 900 as well, so both rows are expected to hold the
    // same numbers although the times written differ widely.
    const Case cases[] = {
        {"S-HALF", av::Time::makeWithSeconds(1.5), 900},
        // Past 32 bits only the low 32 are kept.
        {"S-CUT", av::Time::make((std::int64_t(1) << 32) + 900, 600), 900},
    };
    {
        VEVideoEntityAccessor accessor(open());
        for (const auto& c : cases) accessor.writeObjects({section(c.uuid, c.start)});
        ASSERT_TRUE(accessor.save());
    }
    EXPECT_EQ(column("EntityFilmVideo",
                     "startInTrack_value || '/' || startInTrack_timescale || '/' || startInTrack_epoch", "uuid"),
              (std::vector<std::string>{"900/600/0", "900/600/0"}));
    // typeof turns a NULL into the word "null", so two unwritten columns join to "nullnull".
    // Joining the raw values would give NULL even if just one of them were missing.
    EXPECT_EQ(column("EntityFilmVideo", "typeof(start_value) || typeof(min_start_value)"),
              (std::vector<std::string>{"nullnull", "nullnull"}))
        << "start and min_start are never written";
    VEVideoEntityAccessor accessor(open());
    for (const auto& c : cases) {
        const auto read = accessor.objectWithUUID(c.uuid);
        ASSERT_TRUE(read) << c.uuid;
        EXPECT_TRUE(read->startTimeInTrack().isValid()) << c.uuid;
        EXPECT_EQ(read->startTimeInTrack().value, c.storedValue) << c.uuid;
        EXPECT_EQ(read->startTimeInTrack().timescale, 600) << c.uuid;
    }
}

TEST_F(VEProjectStoreTest, SectionsReadBackByProjectInAnyCaseWithoutOutPointOrFilter) {
    {
        VEVideoEntityAccessor accessor(open());
        auto late = section("S-LATE", av::Time::makeWithSeconds(8));
        late->setSplitEndTime(av::Time::makeWithSeconds(6));
        late->setFilter(std::make_shared<VEFilmFilter>());
        late->setDidMuteSound(true);
        late->setIsSilent(true);
        // The later section is written first, so finding S-EARLY in front shows that the result is
        // ordered by start time. S-ELSEWHERE belongs to another project and must not be counted.
        accessor.writeObjects({late, section("S-EARLY", av::Time::makeWithSeconds(2)),
                               section("S-ELSEWHERE", av::Time::zero(), kOtherProject)});
        ASSERT_TRUE(accessor.save());
    }
    VEVideoEntityAccessor accessor(open());
    std::string lower = kProject;
    // The cast matters because std::tolower is undefined for negative values other than EOF, which
    // a plain char can hold.
    for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    const auto read = accessor.objectsFromEntitiesWithUUIDOfProject(lower);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0]->uuid(), "S-EARLY");
    const auto& late = static_cast<const VEVideoSegment&>(*read[1]);
    EXPECT_EQ(late.uuid(), "S-LATE");
    // The lookup used the lower-case uuid, but the section carries the project uuid in its stored
    // spelling. Case is ignored for matching and not rewritten.
    EXPECT_EQ(late.uuid_project(), kProject);
    EXPECT_EQ(late.URL(), "assets-library://asset/asset.MOV?id=7");
    EXPECT_EQ(late.type(), VEVideoSegment::kTypeVideo);
    EXPECT_EQ(late.durationTime(), av::Time::makeWithSeconds(4));
    EXPECT_EQ(late.maxOfDurationTime(), av::Time::makeWithSeconds(10));
    EXPECT_EQ(late.splitTime(), av::Time::makeWithSeconds(2));
    EXPECT_EQ(late.renderSize(), ui::Size(1280, 720));
    EXPECT_EQ(late.thumbH(), 40.0f);
    EXPECT_EQ(late.volume(), 0.5);
    EXPECT_TRUE(late.didMuteSound());
    EXPECT_TRUE(late.isSilent());
    EXPECT_FALSE(late.splitEndTime().isValid()) << "the out-point is not stored";
    EXPECT_FALSE(late.filter()) << "filters are not stored";
    EXPECT_FALSE(late.transition());
}

TEST_F(VEProjectStoreTest, SectionSingleValuesLogAndANilRowWritesNothing) {
    auto context = open();
    VEVideoEntityAccessor accessor(context);
    auto s = section("S-1", av::Time::zero());
    accessor.writeObjects({s});
    ASSERT_TRUE(accessor.save());
    // Changed after the save, so the stored row still holds volume 0.5 until one of the writers
    // below copies the new values into it.
    s->setVolume(0.25);
    s->setIsSilent(true);
    // Hands the helper one entry per writer, with the log texts expected for a real row and for a
    // nil one. Updating the silent flag is expected to log the volume text too, so that message
    // alone does not tell which of the two values was written.
    veaccessortest::expectSingleValueWrites({
        {[&](const auto& e) { return accessor.updateEntityVolume(e, *s); }, "save video volume :0.25",
         "updateEntityVolume - entity == nil"},
        {[&](const auto& e) { return accessor.updateEntityIsSilent(e, *s); }, "save video volume :0.25",
         "updateEntity Silent property - entity == nil"},
        {[&](const auto& e) { return accessor.updateEntity(e, s); }, "", "writeObject - entity == nil"},
    }, *context, accessor.entityForUUID("S-1"));
    ASSERT_TRUE(accessor.save());
    // Reads both values from the file after the save, so they must have reached the row itself and
    // not just the section object.
    EXPECT_EQ(column("EntityFilmVideo", "volume || ':' || isSilent"), (std::vector<std::string>{"0.25:1"}));
}

TEST_F(VEProjectStoreTest, ADamagedFileIsLeftAsItIsWhileTheEngineWorksInMemory) {
    {
        std::ofstream out(file(), std::ios::binary);
        out << "not a database, but something a user may care about\n";
    }
    // Taken after the block above has closed the stream, so the text is fully on disk. The last
    // check of the test compares the file with these bytes once the engine has written and saved.
    const auto before = bytesOf(file());
    std::shared_ptr<VEEnvironment> environment;
    const std::string log = logOf([&] { environment = std::make_shared<VEEnvironment>(); });
    EXPECT_EQ(occurrences(log, "Unresolved error"), 1u) << log;
    EXPECT_TRUE(environment->isInMemory());
    const auto context = environment->objectContext();
    ASSERT_TRUE(context && context->isUsable());

    VEProjectEntityAccessor projects(context);
    EXPECT_TRUE(projects.projects().empty());
    // The pool is empty in the fallback context, so the generated name is "item 1", as expected
    // below.
    projects.writeObject(project(kProject, projects.generateProjectName(), 1));
    EXPECT_TRUE(projects.save());
    EXPECT_FALSE(projects.lastError());
    VEVideoEntityAccessor videos(context);
    videos.writeObjects({section("S-1", av::Time::zero())});
    // Commits the section through the environment, which shares its context with both accessors.
    // In memory a successful save means that later reads on this context find the data, not that
    // it outlives the context.
    EXPECT_TRUE(environment->saveContext());
    ASSERT_EQ(projects.projects().size(), 1u);
    EXPECT_EQ(projects.projects()[0]->name(), "item 1");
    EXPECT_EQ(VEVideoEntityAccessor(context).objectsFromEntitiesWithUUIDOfProject(kProject).size(), 1u);
    EXPECT_EQ(bytesOf(file()), before);
}

TEST_F(VEProjectStoreTest, AnOlderFileWithoutAColumnGainsItAndKeepsItsRows) {
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
        // The table has four columns and lacks level_pip, among others. The row already in it
        // shows whether the upgrade keeps existing data.
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE EntityFilmProject (uuid TEXT, name TEXT, date REAL, latest INTEGER);"
                               "INSERT INTO EntityFilmProject VALUES ('P-OLD', 'kept', 5, 1);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    auto environment = std::make_shared<VEEnvironment>();
    // Must hold before the rest makes sense: in memory, the old row would not be listed and the
    // write below would not reach the file.
    ASSERT_FALSE(environment->isInMemory());
    VEProjectEntityAccessor accessor(environment->objectContext());
    const auto listed = accessor.projects();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]->name(), "kept");
    // The column was added after the row was written, so the row has no level of its own and reads
    // as 0.
    EXPECT_EQ(listed[0]->pipLevel(), 0);
    auto changed = listed[0];
    changed->setPipLevel(2);
    accessor.writeObject(changed);
    ASSERT_TRUE(accessor.save());
    // A single entry shows that the old row was updated and not duplicated. SQLite writes a REAL
    // as "2.0" and an INTEGER as "2", so the expected text also pins the level as a floating-point
    // column.
    EXPECT_EQ(column("EntityFilmProject", "name || ':' || level_pip"), (std::vector<std::string>{"kept:2.0"}));
}

TEST_F(VEProjectStoreTest, AStoreThatCannotBeReadGivesTheNamedFailures) {
    {
        std::ofstream out(file(), std::ios::binary);
        out << "damaged";
    }
    // Opens the context directly and not through VEEnvironment, which would switch to memory on
    // such a file and hide the failures wanted here.
    const auto context = ZYRManagedObjectContext::open(file(), VEStoreModel::entities());
    ASSERT_FALSE(context->isUsable());
    VEProjectEntityAccessor projects(context);
    VEVideoEntityAccessor videos(context);
    EXPECT_TRUE(projects.entityPool().empty());
    EXPECT_EQ(projects.lastError(), (fnd::Error{"VEProjectEntityAccessor", 0, "_fetch performFetch fault!"}));
    // No read was requested from the video accessor before this line, so a failed fetch is
    // reported even to a caller that has only created the accessor. Its error domain differs from
    // that of the project accessor.
    EXPECT_EQ(videos.lastError(), (fnd::Error{"allOfEntitiesWithEntityName", 0, "_fetch performFetch fault!"}));

    const std::string log = logOf([&] {
        // The project accessor saves first, so its messages come first in the captured log, which
        // the position check below relies on.
        EXPECT_FALSE(projects.save());
        EXPECT_FALSE(videos.save());
    });
    const auto code = log.find("error code = 0, localizedDescription = ");
    const auto named = log.find("VEProjectEntityAccessor: save fault");
    EXPECT_NE(code, std::string::npos) << log;
    EXPECT_LT(code, named) << "the project accessor logs the error first";
    // The failed save replaces the fetch error seen earlier, so lastError() tells of the most
    // recent failure.
    EXPECT_EQ(projects.lastError(), (fnd::Error{"VEProjectEntityAccessor", 0, "save fault"}));
    EXPECT_EQ(videos.lastError(), (fnd::Error{"VEVideoEntityAccessor", 0, "save fault"}));
}

TEST_F(VEProjectStoreTest, TheEnvironmentOpensTheFileInDocumentsAtOnce) {
    auto environment = std::make_shared<VEEnvironment>();
    EXPECT_FALSE(environment->isInMemory());
    EXPECT_EQ(environment->objectContext()->path(), file());
    // Both getters give the same context object, so work done through either one shares the same
    // pending changes.
    EXPECT_EQ(environment->coordinator(), environment->objectContext());
    EXPECT_TRUE(environment->saveContext()) << "nothing to save";
    // The accessor is a temporary and is gone when the statement ends. The new row stays pending
    // in the context, where the next saveContext() finds and commits it.
    VEProjectEntityAccessor(environment->objectContext()).writeObject(project(kProject, "x", 1));
    EXPECT_TRUE(environment->saveContext());
    EXPECT_EQ(column("EntityFilmProject", "name"), (std::vector<std::string>{"x"}));
}

}  // namespace veprojectstoretest
