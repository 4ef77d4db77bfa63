// The sync panel's decisions without views: keep period <-> seconds and the
// stored "ZYRFlightRecordInfo", the shown percentage's steps, the failure
// text, the mask per state, which records a run's end and the empty-cache
// actions remove, and that every text the panel shows exists.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fnd/UserDefaults.h"
#include "fnd/testing/Testing.h"
#include "records/FlightRecordFile.h"
#include "records/ZYRFlightHistoryModel.h"
#include "recordscreens/ZYRFlightRecordSyncModel.h"
#include "ui/Strings.h"

namespace {

using SyncModel = ZYRFlightRecordSyncModel;

// Builds a record in memory with only a name and a favourite flag set, so whatever the model
// decides about it here has to come from those two.
std::shared_ptr<ZYRFlightHistoryModel> record(const std::string& name, bool favourite = false) {
    auto r = std::make_shared<ZYRFlightHistoryModel>();
    r->setDetailFileName(name);
    r->setIsFavourite(favourite);
    return r;
}

TEST(ZYRFlightRecordSyncModel, KeepPeriodChoicesAndStoredValues) {
    // The first two periods are whole days in seconds: 30 * 86400 = 2592000 and 180 * 86400 =
    // 15552000. Choices outside 0 to 2 give the same -1 as "all", so a bad choice cannot turn into
    // a short keep period.
    const std::pair<int, long> periods[] = {{0, 2592000}, {1, 15552000}, {2, -1}, {3, -1}, {-1, -1}};
    for (const auto& [choice, seconds] : periods) EXPECT_EQ(SyncModel::periodTimeStamp(choice), seconds) << choice;

    // What saving writes is read back; anything else keeps every record ("all").
    const std::pair<fnd::Value, int> stored[] = {
        {fnd::Value("0"), 0}, {fnd::Value("1"), 1}, {fnd::Value("2"), 2},   {fnd::Value(" 1 "), 1},
        {fnd::Value(1), 2},   {fnd::Value(true), 2}, {fnd::Value("abc"), 2}, {fnd::Value("1abc"), 2},
        {fnd::Value("7"), 2}, {fnd::Value("-1"), 2}, {fnd::Value(""), 2},    {fnd::Value(), 2}};
    // Only text that is exactly one of the three choices counts, blanks around it aside: " 1 "
    // gives 1, while the number 1, "1abc" and "7" all give 2.
    for (const auto& [value, choice] : stored)
        EXPECT_EQ(SyncModel::storedChoice(fnd::Dictionary{{kFlightRecordSyncPeriodKey, value}}), choice) << value.description();
    EXPECT_EQ(SyncModel::storedChoice(fnd::Dictionary{}), 2);
}

class SyncModelDefaultsTest : public fnd::testing::AppTest {};

TEST_F(SyncModelDefaultsTest, LoadsAMissingOrForeignDictionaryAsEmptyAndSavesTheChoiceAsText) {
    auto& defaults = fnd::UserDefaults::standard();
    SyncModel m;
    m.loadFRInfoFromDisk();
    EXPECT_TRUE(m.currentFRDic().empty());
    EXPECT_EQ(m.syncSegmentCount(), 2);

    defaults.setObject(kFlightRecordInfoKey, fnd::Value("not a dictionary"));
    // Moves the choice off 2 first, so the 2 expected below shows that loading resets it.
    m.setSyncSegmentCount(0);
    m.loadFRInfoFromDisk();
    EXPECT_TRUE(m.currentFRDic().empty());
    EXPECT_EQ(m.syncSegmentCount(), 2);

    // Other keys of the stored dictionary stay; the choice goes back as "%d".
    defaults.setObject(kFlightRecordInfoKey, fnd::Dictionary{{"other", fnd::Value(5)}, {"syncPeriod", fnd::Value(1)}});
    m.loadFRInfoFromDisk();
    // The stored period is the number 1, not text, so the choice falls back to 2 although the
    // dictionary itself is accepted.
    EXPECT_EQ(m.syncSegmentCount(), 2);
    m.setSyncSegmentCount(1);
    m.setSyncSegmentCount(9);  // not a segment: ignored
    EXPECT_TRUE(m.saveFRInfoToDisk());
    defaults.reload();
    const fnd::Value saved = defaults.objectForKey(kFlightRecordInfoKey);
    ASSERT_TRUE(saved.isDictionary());
    // The number 1 has been replaced by the text "1", the form the next load accepts.
    EXPECT_EQ(saved["syncPeriod"], fnd::Value("1"));
    EXPECT_EQ(saved["other"], fnd::Value(5));
    SyncModel again;
    again.loadFRInfoFromDisk();
    EXPECT_EQ(again.syncSegmentCount(), 1);
}

TEST(ZYRFlightRecordSyncModel, TheShownPercentageClimbsOnePointAtMostOneBeyondTheManagers) {
    SyncModel m;
    m.beginRun();
    EXPECT_EQ(m.syncFlag(), SyncModel::kSyncRunning);
    EXPECT_EQ(m.progressText(), "0%");
    // The manager at 0: one point, then it waits.
    EXPECT_TRUE(m.updateSyncValue(0));
    EXPECT_FALSE(m.updateSyncValue(0));
    EXPECT_EQ(m.syncValue(), 1);
    // Starts at 1 and needs 17 calls to reach 18, one beyond the manager's 17; the remaining 33
    // calls must change nothing.
    for (int i = 0; i < 50; ++i) m.updateSyncValue(17);
    EXPECT_EQ(m.syncValue(), 18);
    // From 18, 82 calls reach 100. The rest show that the one-point lead stops there and never
    // gives 101.
    for (int i = 0; i < 200; ++i) m.updateSyncValue(100);
    EXPECT_EQ(m.syncValue(), 100);
    EXPECT_EQ(m.progressText(), "100%");
    EXPECT_FLOAT_EQ(m.progressFraction(), 1.0f);

    // The end's wait: a point a step until 100.
    m.beginRun();
    // Leaves the value at 98, so the wait steps go to 99 and then 100. The step that arrives at
    // 100 still returns true; only the call after it returns false.
    for (int i = 0; i < 98; ++i) m.updateSyncValue(100);
    EXPECT_TRUE(m.endWaitStep());
    EXPECT_TRUE(m.endWaitStep());
    EXPECT_FALSE(m.endWaitStep());
    EXPECT_EQ(m.syncValue(), 100);

    // A tap while running: 100 at once; the mask goes only when it was above 99.
    m.beginRun();
    // The result depends on the value before the call: 0 here, so false, and 100 at the second
    // call, so true.
    EXPECT_FALSE(m.cancelRunning());
    EXPECT_EQ(m.syncValue(), 100);
    EXPECT_TRUE(m.cancelRunning());
}

TEST(ZYRFlightRecordSyncModel, FailuresAreCountedByKindAndEndTheRunFailed) {
    SyncModel m;
    m.beginRun();
    EXPECT_EQ(m.errorText(), "");
    for (int i = 0; i < 3; ++i) m.addFailure(SyncModel::Failure::Upload);
    m.addFailure(SyncModel::Failure::Download);
    // Once any failure is counted, all three lines appear in the order delete, upload, download,
    // including the kind whose count is 0.
    EXPECT_EQ(m.errorText(), ui::localizedString(SyncModel::kDeleteErrorKey) + " 0\n" +
                                 ui::localizedString(SyncModel::kUploadErrorKey) + " 3\n" +
                                 ui::localizedString(SyncModel::kDownloadErrorKey) + " 1");
    m.finishRun();
    EXPECT_EQ(m.syncFlag(), SyncModel::kSyncFailed);
    // A new run must clear the counters, or the failures of the previous run would make this one
    // end as failed too.
    m.beginRun();
    EXPECT_EQ(m.synErrorUploadNum(), 0);
    EXPECT_EQ(m.errorText(), "");
    m.finishRun();
    EXPECT_EQ(m.syncFlag(), SyncModel::kSyncSucceeded);
    m.beginRun();
    m.addFailure(SyncModel::Failure::Delete);
    EXPECT_EQ(m.synErrorDeleteNum(), 1);
    EXPECT_TRUE(m.hasFailures());
}

TEST(ZYRFlightRecordSyncModel, MaskElementsByState) {
    struct Case {
        int flag;
        bool cancel, retry, retryOk, success;
    };
    const Case cases[] = {{0, true, false, false, false}, {1, false, false, false, true}, {2, false, true, true, false}};
    for (const auto& c : cases) {
        const auto e = SyncModel::maskElements(c.flag);
        // Stops the test when there is no result, because the checks below dereference it.
        ASSERT_TRUE(e) << c.flag;
        EXPECT_EQ(e->cancelShown, c.cancel) << c.flag;
        EXPECT_EQ(e->retryShown, c.retry) << c.flag;
        EXPECT_EQ(e->retryOkShown, c.retryOk) << c.flag;
        EXPECT_EQ(e->successShown, c.success) << c.flag;
    }
    // Flags outside 0 to 2 give no element set at all, so callers must test the result before
    // using it.
    EXPECT_FALSE(SyncModel::maskElements(3));
    EXPECT_FALSE(SyncModel::maskElements(-1));
}

TEST(ZYRFlightRecordSyncModel, WhichRecordsTheKeepPeriodAndTheEmptyActionsRemove) {
    const std::int64_t now = 1433124309;
    // Turns an age into a record name, so the model has to read the time back out of the name; a
    // fixed `now` keeps the ages exact to the second.
    const auto name = [&](std::int64_t age) { return flightRecordDateString(now - age); };
    const SyncModel::Records records = {
        record(name(SyncModel::kMonthSeconds)),              // exactly 30 days: goes
        record(name(SyncModel::kMonthSeconds - 1)),          // a second younger: stays
        record(name(400 * 86400), true),                 // a favourite of any age stays
        record(name(40 * 86400)),                        // goes
        record("not-a-date-at-all-xxxx"),                // no readable time: stays
        nullptr};
    // The limit is inclusive: an age of exactly 2592000 seconds is removed, 2591999 is kept. Names
    // come back in list order and the null entry is skipped.
    EXPECT_EQ(SyncModel::expiredRecords(records, now, SyncModel::kMonthSeconds),
              (std::vector<std::string>{name(SyncModel::kMonthSeconds), name(40 * 86400)}));
    // Only the 400-day record is older than 180 days, and it is a favourite, so nothing is left to
    // remove.
    EXPECT_EQ(SyncModel::expiredRecords(records, now, SyncModel::kHalfYearSeconds), (std::vector<std::string>{}));
    EXPECT_TRUE(SyncModel::expiredRecords(records, now, SyncModel::kNoLimit).empty());
    EXPECT_EQ(SyncModel::getTimeStampFromModelFile(name(100)), now - 100);
    // 0 stands for "no readable time". Taken as a real time it would make the record older than
    // any period, so expiredRecords has to leave such records out.
    EXPECT_EQ(SyncModel::getTimeStampFromModelFile("garbage"), 0);

    // The flag spares favourites: of the five non-null records, four go with true and all five
    // with false. Unlike the keep period, this also takes the record without a readable date.
    EXPECT_EQ(SyncModel::recordsToEmpty(records, true).size(), 4u);
    EXPECT_EQ(SyncModel::recordsToEmpty(records, false).size(), 5u);
    EXPECT_EQ(SyncModel::syncFileList({record("2015-06-01_[10-00-00]")}),
              (std::vector<std::string>{"ZYRFlightRecord_2015-06-01_[10-00-00].txt"}));
}

TEST(ZYRFlightRecordSyncModel, EveryKeyHasATextInTheDefaultTable) {
    for (const auto& key : SyncModel::textKeys()) {
        // The empty second argument and the comparison with the key cover two ways a missing text
        // could show: as nothing, or as the key itself.
        const std::string text = ui::localizedString(key, "");
        EXPECT_FALSE(text.empty()) << key;
        EXPECT_NE(text, key);
    }
}

}  // namespace
