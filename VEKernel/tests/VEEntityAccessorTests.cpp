// The store accessors of music and titles on a real SQLite file in the
// test's container.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "VEKernel/Film/FilmMusic/VEMusicSegment.h"
#include "VEKernel/Film/VEFilmProject.h"
#include "VEKernel/Film/VETextSegment.h"
#include "VEKernel/Film/VETextStyleGenerator.h"
#include "VEKernel/Store/VEEntityAccessor.h"
#include "VEKernel/Store/VEMusicEntityAccessor.h"
#include "VEKernel/Store/VEStoreModel.h"
#include "VEKernel/Store/VETextEntityAccessor.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "VEKernel/tests/VEAccessorTestSupport.h"
#include "fnd/testing/Testing.h"

namespace veentityaccessortest {

using veaccessortest::kOtherProject;
using veaccessortest::kProject;
using veaccessortest::logOf;

// Sets a recognisable value in each field that the round trip checks, so a field lost between
// writing and loading shows up. The segment belongs to kProject; a test that wants another project
// calls setUuid_project again before writing.
std::shared_ptr<VEMusicSegment> music(const std::string& uuid, const av::Time& start) {
    auto m = std::make_shared<VEMusicSegment>();
    m->setUuid(uuid);
    m->setUuid_project(kProject);
    m->setStartTimeInTrack(start);
    m->setDurationTime(av::Time::makeWithSeconds(3));
    m->setMaxOfDurationTime(av::Time::makeWithSeconds(200));
    m->setSplitTime(av::Time::makeWithSeconds(1.25));
    // A valid out-point, 1.25 + 3 s. Without a valid value here, finding it invalid after loading
    // would prove nothing.
    m->setSplitEndTime(av::Time::makeWithSeconds(4.25));
    m->setURL("ipod-library://item/item.mp3?id=12");
    m->setVolume(0.75);
    m->setSongName("Sea");
    m->setSampleMax(321);
    m->setIsSilent(true);
    return m;
}

// Records the titles it is asked to draw.
class RecordingStyleGenerator : public VETextStyleGenerator {
public:
    using VETextStyleGenerator::VETextStyleGenerator;
    std::vector<std::string> drawn;
    void generateStyleForSegment(VETextSegment& title) override {
        drawn.push_back(std::to_string(title.style()) + ":" + title.text());
    }
};

// Gives a test one database path and two ways to it: open() for a context with the store's model,
// exec() for raw SQL. A further open() shows what has been saved, not what another context still
// holds unsaved.
class VEEntityAccessorTest : public fnd::testing::AppTest {
protected:
    std::string file() const { return fnd::container::documentsPath() + "/Model.sqlite"; }
    std::shared_ptr<ZYRManagedObjectContext> open() {
        auto context = ZYRManagedObjectContext::open(file(), VEStoreModel::entities());
        // An EXPECT, as the ASSERT macros return without a value and cannot stand in a function
        // that returns the context.
        EXPECT_TRUE(context->isUsable()) << context->lastError();
        return context;
    }
    // A record written straight into the file.
    void exec(const std::string& sql) {
        open();  // the tables
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
        char* message = nullptr;
        // SQLite sets message only on an error, hence the null check before it is streamed.
        // sqlite3_free accepts null, so success and failure share the clean-up.
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
        sqlite3_free(message);
        sqlite3_close(db);
    }
};

TEST_F(VEEntityAccessorTest, TheModelHasTheTwoEntitiesWithTheirAttributes) {
    EXPECT_EQ(VEStoreModel::filmMusicEntity().attributes.size(), 25u);
    EXPECT_EQ(VEStoreModel::filmTextEntity().attributes.size(), 22u);
    EXPECT_EQ(VEStoreModel::filmMusicEntity().typeOfAttribute("volume"), ZYRAttributeType::Double);
    EXPECT_EQ(VEStoreModel::filmMusicEntity().typeOfAttribute("min_start_epoch"), ZYRAttributeType::Int32);
    EXPECT_EQ(VEStoreModel::filmTextEntity().typeOfAttribute("text"), ZYRAttributeType::String);
}

// Writes in one context and reads in another. The first block ends before the second open(), so
// its accessor is gone and what is checked afterwards has to come from the file.
TEST_F(VEEntityAccessorTest, MusicIsWrittenOnceAndLoadsBackByProjectInStartOrder) {
    // Written first but starting last, so a load in order of writing would fail. makeWithSeconds
    // counts in 600ths: 7.5 × 600 = 4500, the value looked up in the record below.
    const auto late = music("M-LATE", av::Time::makeWithSeconds(7.5));
    // A value past 32 bits is stored cut: (2^32 + 600) / 600 comes back as 1 s.
    const auto cut = music("M-CUT", av::Time::make((std::int64_t(1) << 32) + 600, 600));
    auto elsewhere = music("M-ELSEWHERE", av::Time::zero());
    elsewhere->setUuid_project(kOtherProject);
    {
        auto context = open();
        VEMusicEntityAccessor accessor(context);
        EXPECT_TRUE(accessor.entityPool().empty());
        accessor.writeObjects({late, cut, elsewhere});
        // Changes the segment after its first write and before the save. The second write has to
        // bring 0.5 into the record already made, which the read of "volume" below confirms.
        late->setVolume(0.5);
        accessor.writeObjects({late});  // found in the pool: no second record
        EXPECT_EQ(accessor.entityPool().size(), 3u);
        EXPECT_TRUE(accessor.save());
    }
    auto context = open();
    auto stored = context->fetchObjects(VEStoreModel::kEntityFilmMusic, ZYRPredicate{"uuid", "M-LATE"});
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->int32ForKey("startInTrack_value"), 4500);
    EXPECT_EQ(stored[0]->int32ForKey("startInTrack_timescale"), 600);
    EXPECT_EQ(stored[0]->int32ForKey("startInTrack_epoch"), 0);
    EXPECT_EQ(stored[0]->doubleForKey("volume"), 0.5);
    EXPECT_EQ(stored[0]->valueForKey("start_timescale"), "") << "the start triple is never written";

    VEMusicEntityAccessor accessor(context);
    // The pool is filled while the accessor is constructed, and with the records of both projects:
    // M-LATE, M-CUT and M-ELSEWHERE.
    EXPECT_EQ(accessor.entityPool().size(), 3u);
    ASSERT_TRUE(accessor.entityForUUID("M-LATE"));
    // A record's own UUID is matched with regard to letter case, unlike the project's UUID below.
    EXPECT_FALSE(accessor.entityForUUID("m-late"));
    // The project's UUID in other letter case still finds its records.
    std::string lower = kProject;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    auto loaded = accessor.objectsFromEntitiesWithUUIDOfProject(lower);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0]->uuid(), "M-CUT");
    EXPECT_EQ(loaded[0]->startTimeInTrack(), av::Time::make(600, 600));
    auto m = std::dynamic_pointer_cast<VEMusicSegment>(loaded[1]);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->uuid(), "M-LATE");
    EXPECT_EQ(m->uuid_project(), kProject);
    EXPECT_TRUE(m->startTimeInTrack().isValid());
    EXPECT_EQ(m->startTimeInTrack().value, 4500);
    EXPECT_EQ(m->startTimeInTrack().timescale, 600);
    EXPECT_EQ(m->durationTime(), av::Time::makeWithSeconds(3));
    EXPECT_EQ(m->maxOfDurationTime(), av::Time::makeWithSeconds(200));
    EXPECT_EQ(m->splitTime(), av::Time::makeWithSeconds(1.25));
    EXPECT_FALSE(m->splitEndTime().isValid()) << "the out-point is not stored";
    EXPECT_EQ(m->URL(), "ipod-library://item/item.mp3?id=12");
    EXPECT_EQ(m->volume(), 0.5);
    EXPECT_EQ(m->songName(), "Sea");
    EXPECT_EQ(m->sampleMax(), 321);
    EXPECT_TRUE(m->isSilent());
}

// Stores values whose kind does not match the attribute's. 4500.7 loads as 4500, its fraction
// dropped and not rounded to 4501; the text '12' loads as 12 and the integer 1 as volume 1.0.
TEST_F(VEEntityAccessorTest, StoredNumbersReadAsDoublesAndATimescaleOfZeroIsInvalid) {
    exec("INSERT INTO EntityFilmMusic (uuid, uuid_project, startInTrack_value, startInTrack_timescale, "
         "startInTrack_epoch, duration_value, duration_timescale, duration_epoch, sampleMax, isSilent, volume) "
         "VALUES ('M-ODD', '" + kProject + "', 4500.7, 600.0, 0, 900, 0, 0, '12', 0, 1)");
    VEMusicEntityAccessor accessor(open());
    auto loaded = accessor.objectsFromEntitiesWithUUIDOfProject(kProject);
    ASSERT_EQ(loaded.size(), 1u);
    const auto& m = static_cast<const VEMusicSegment&>(*loaded[0]);
    EXPECT_EQ(m.startTimeInTrack(), av::Time::make(4500, 600));
    EXPECT_FALSE(m.durationTime().isValid()) << "timescale 0";
    EXPECT_FALSE(m.maxOfDurationTime().isValid()) << "never written";
    EXPECT_EQ(m.sampleMax(), 12);
    EXPECT_FALSE(m.isSilent());
    EXPECT_EQ(m.volume(), 1.0);
}

// Puts the four update methods through one table. A row holds the call, the log text for a stored
// value and the log text for a missing record; the lambda takes the record as its argument, so the
// same call serves both cases.
TEST_F(VEEntityAccessorTest, SingleValueWritesLogWhatTheyStoreAndNothingWithoutARecord) {
    auto context = open();
    VEMusicEntityAccessor accessor(context);
    auto m = music("M-1", av::Time::zero());
    accessor.writeObjects({m});
    ASSERT_TRUE(accessor.save());
    const auto record = accessor.entityForUUID("M-1");
    // The new values differ from what music() set and writeObjects() stored (0.75, 321, true), so
    // an update that stored nothing would be seen in the file.
    m->setVolume(0.25);
    m->setSampleMax(77);
    m->setIsSilent(false);
    veaccessortest::expectSingleValueWrites({
        {[&](const auto& e) { return accessor.updateEntityVolume(e, *m); }, "save music volume :0.25",
         "updateEntityVolume - entity == nil"},
        {[&](const auto& e) { return accessor.updateEntityMaxSample(e, *m, 5); }, "save sampleMax :77",
         "updateEntityMaxSample - entity == nil"},
        {[&](const auto& e) { return accessor.updateEntityIsSilent(e, *m); }, "save music isSilent :0",
         "updateEntity Silent property - entity == nil"},
        {[&](const auto& e) { return accessor.updateEntity(e, m); }, "", "updateEntity - entity == nil"},
    }, *context, record);
    ASSERT_TRUE(accessor.save());
    auto again = open()->fetchObjects(VEStoreModel::kEntityFilmMusic);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0]->doubleForKey("volume"), 0.25);
    // The stored value is the segment's own sampleMax, 77, and not the 5 passed as last argument
    // to updateEntityMaxSample.
    EXPECT_EQ(again[0]->int32ForKey("sampleMax"), 77);
    EXPECT_FALSE(again[0]->boolForKey("isSilent"));
}

// Titles written in the order T-1, T-0 load in start order, 0 s before 2 s. The generator is
// called during the load, once per title, also for the one without a text.
TEST_F(VEEntityAccessorTest, TitlesLoadWithTheirStyleAndEveryOneMeetsTheGenerator) {
    auto titled = std::make_shared<VETextSegment>();
    titled->setUuid("T-1");
    titled->setUuid_project(kProject);
    titled->setText("Coast");
    titled->setStyle(3);
    titled->setStartTimeInTrack(av::Time::makeWithSeconds(2));
    titled->setDurationTime(av::Time::makeWithSeconds(4));
    auto empty = std::make_shared<VETextSegment>();
    empty->setUuid("T-0");
    empty->setUuid_project(kProject);
    empty->setStartTimeInTrack(av::Time::zero());
    {
        VETextEntityAccessor accessor(open());
        accessor.writeObjects({titled, empty});
        ASSERT_TRUE(accessor.save());
    }
    auto project = std::make_shared<VEFilmProject>();
    auto generator = std::make_shared<RecordingStyleGenerator>(project);
    VETextEntityAccessor accessor(open());
    accessor.setGenerator(generator);
    auto titles = accessor.objectsFromEntitiesWithUUIDOfProject(kProject);
    ASSERT_EQ(titles.size(), 2u);
    // The title that was given neither style nor text reports style 0 and an empty text, hence
    // "0:".
    EXPECT_EQ(generator->drawn, (std::vector<std::string>{"0:", "3:Coast"}));
    const auto& t = static_cast<const VETextSegment&>(*titles[1]);
    EXPECT_EQ(t.style(), 3);
    EXPECT_EQ(t.text(), "Coast");
    EXPECT_EQ(t.startTimeInTrack(), av::Time::makeWithSeconds(2));
    EXPECT_EQ(t.durationTime(), av::Time::makeWithSeconds(4));
    // The generator is held weakly: once gone, titles still load.
    generator.reset();
    EXPECT_EQ(accessor.objectsFromEntitiesWithUUIDOfProject(kProject).size(), 2u);
}

// Follows a removal through three places that change at different moments: the accessor's pool,
// the context and the file.
TEST_F(VEEntityAccessorTest, RemovalsKeepThePoolAndAProjectsRemovalSaves) {
    auto context = open();
    VEMusicEntityAccessor accessor(context);
    auto other = music("M-OTHER", av::Time::zero());
    other->setUuid_project(kOtherProject);
    accessor.writeObjects({music("M-1", av::Time::zero()), music("M-2", av::Time::makeWithSeconds(1)), other});
    ASSERT_TRUE(accessor.save());

    accessor.removeObjectWithUUID("M-1");
    accessor.removeObjectWithUUID("M-NONE");
    EXPECT_TRUE(accessor.entityForUUID("M-1")) << "stays in the pool";
    // M-1 has left the context although the pool still hands it out, so only M-2 is found of
    // kProject's two. Code that walks the pool can therefore meet removed records.
    ASSERT_EQ(accessor.entitiesWithProjectOfUUID(kProject).size(), 1u);
    EXPECT_EQ(open()->fetchObjects(VEStoreModel::kEntityFilmMusic).size(), 3u) << "not saved yet";

    // Saves by itself, and along with M-2 that save carries the pending removal of M-1 into the
    // file. Of three records only the other project's is left.
    EXPECT_TRUE(accessor.removeEntitiesWithProjectUUID(kProject));
    auto left = open()->fetchObjects(VEStoreModel::kEntityFilmMusic);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->valueForKey("uuid"), "M-OTHER");

    // The base's own hooks answer nothing.
    VEEntityAccessor base(context);
    EXPECT_FALSE(base.updateEntity(accessor.entityForUUID("M-OTHER"), other));
    EXPECT_TRUE(base.objectsFromEntitiesWithUUIDOfProject(kOtherProject).empty());
    EXPECT_FALSE(base.forGenerateOrUpdateSegment(other, accessor.entityForUUID("M-OTHER")));
}

// The file holds 4096 letters and no database, so opening it gives a context that exists but is
// unusable. An accessor on it can still be built and written to; the failure shows in the log and
// in the answers.
TEST_F(VEEntityAccessorTest, AFailedFetchOrSaveIsLoggedAndAnswered) {
    const std::string garbage(4096, 'x');
    ASSERT_TRUE(fnd::files::writeAtomically(file(), fnd::Data(garbage.data(), garbage.size()).view()));
    auto context = ZYRManagedObjectContext::open(file(), VEStoreModel::entities());
    ASSERT_FALSE(context->isUsable());
    std::unique_ptr<VEMusicEntityAccessor> accessor;
    const std::string fetchLog = logOf([&] { accessor = std::make_unique<VEMusicEntityAccessor>(context); });
    EXPECT_NE(fetchLog.find("allOfEntitiesWithEntityName: _fetch performFetch fault!"), std::string::npos) << fetchLog;
    EXPECT_TRUE(accessor->entityPool().empty());
    // allOfEntities() shows the failure by testing false. The pool alone does not, as an empty
    // store leaves it empty too.
    EXPECT_FALSE(accessor->allOfEntities());

    accessor->writeObjects({music("M-1", av::Time::zero())});
    bool saved = true;
    const std::string saveLog = logOf([&] { saved = accessor->save(); });
    EXPECT_FALSE(saved);
    EXPECT_NE(saveLog.find("save fault"), std::string::npos) << saveLog;
    // The unreadable file is kept byte for byte; neither the open nor the failed save puts a new
    // database in its place.
    EXPECT_EQ(fnd::files::readAll(file())->toString(), garbage);
}

}  // namespace veentityaccessortest
