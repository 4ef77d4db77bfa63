// The record list's decisions over real record files in a temporary
// container: the texts of the header and the rows, the shown list of a page
// and its order, deletion arithmetic (screen totals, stored server totals,
// the page's last flight), and the flag bytes written into the trailers.
#include <gtest/gtest.h>

#include "fnd/DateFormatter.h"
#include "fnd/Files.h"
#include "fnd/UserDefaults.h"
#include "fnd/testing/Testing.h"
#include "preferences/ZYRAppSettings.h"
#include "records/ZYRFlightHistoryModel.h"
#include "recordscreens/ZYRFlightRecordListModel.h"
#include "recordscreens/tests/RecordScreenTestSupport.h"
#include "ui/Strings.h"

namespace {

using namespace recordscreentest;
using ListModel = ZYRFlightRecordListModel;

// Fixture for the tests that need real files: load() takes flights through the whole path from
// disk to reader to model, and the helpers below read the result back or change the page.
class ListModelTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The clock belongs to the base fixture, so the base is set up first; the optional lets
        // UtcNow, which cannot be copied, be built in place at this point.
        utc.emplace(clock());
    }
    void TearDown() override {
        // Undone in reverse order, so the time zone override ends before the base fixture is torn
        // down.
        utc.reset();
        AppTest::TearDown();
    }
    // Writes the flights, scans them and hands the model the lists.
    void load(const std::vector<Flight>& flights) {
        // The order matters: the files must exist before the scan, and the model needs both the
        // reader and the dates before it takes over the lists.
        for (const auto& f : flights) writeFlight(f);
        reader = makeReader();
        reader->scanFile();
        model.setReader(reader);
        model.setDates(fnd::Date(double(kNow)));
        ASSERT_TRUE(model.setValueAccordingToReader());
    }
    std::vector<std::string> shownNames() const {
        std::vector<std::string> out;
        for (const auto& r : model.shown()) out.push_back(r->detailFileName());
        return out;
    }
    int pageOf(const char* board) const {
        // Entry 0 sums up all aircraft, so the search starts at 1 and the index found is also the
        // page number. A board without an entry gives -1, for which goToPage does not move.
        for (std::size_t i = 1; i < model.overviewCount(); ++i)
            if (model.overviewEntry(i)->boardNum == board) return int(i);
        return -1;
    }
    // Moves to the right only. A refused step fails the assertion and returns from this helper, so
    // the loop cannot run forever.
    void goToPage(int page) {
        while (model.aircraftModeIndex() < page) ASSERT_TRUE(model.movePage(+1));
    }
    std::optional<UtcNow> utc;
    std::shared_ptr<ZYRFlightRecordReaderBinary> reader;
    ListModel model;
};

// Sets only what the sorting and deletion tests vary; the other fields keep the defaults of
// Flight, such as never uploaded and still new.
Flight flight(const char* name, std::int64_t time, const char* board = kBoardA, float distance = 100, int flightTime = 600) {
    Flight f;
    f.name = name;
    f.timeStamp = time;
    f.board = board;
    f.distance = distance;
    f.flightTime = flightTime;
    return f;
}

// Three flights whose order differs by key: by date old, mid, new; by rising distance mid (100),
// new (200), old (300); by falling flight time mid (6000), old (1200), new (600). Board A has two
// of them and board B one, so the pages differ in length. The time stamps match the names in UTC.
const Flight kOld = flight("2015-06-01_[10-00-00]", 1433152800, kBoardA, 300, 1200);
const Flight kMid = flight("2015-06-05_[10-00-00]", 1433498400, kBoardB, 100, 6000);
const Flight kNew = flight("2015-06-09_[10-00-00]", 1433844000, kBoardA, 200, 600);

TEST(ZYRFlightRecordListModel, HeaderAndRowTexts) {
    const struct {
        long minutes;
        const char* text;
    } times[] = {{0, "0 Min"}, {59, "59 Min"}, {60, "1 hr 0 min"}, {61, "1 hr 1 min"}, {125, "2 hr 5 min"}};
    // From 60 minutes on the wording changes and the minutes are kept even when zero: 125 is 2 *
    // 60 + 5, so "2 hr 5 min".
    for (const auto& c : times) EXPECT_EQ(ListModel::totalTimeText(c.minutes), c.text) << c.minutes;
    const struct {
        std::int64_t seconds;
        const char* text;
    } videos[] = {{0, "00:00:00"}, {59, "00:00:59"}, {3725, "01:02:05"}, {36000, "10:00:00"}, {36610, "10:10:10"}};
    // Each part is padded to two digits: 3725 is 3600 + 2 * 60 + 5, so "01:02:05".
    for (const auto& c : videos) EXPECT_EQ(ListModel::videoTimeText(c.seconds), c.text) << c.seconds;
    const struct {
        long long value;
        const char* text;
    } groups[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {-1500, "-1,500"}};
    // The minus sign does not count as a digit for the grouping: -1500 becomes "-1,500".
    for (const auto& c : groups) EXPECT_EQ(ListModel::groupedNumber(c.value), c.text) << c.value;
    const struct {
        int index, count;
        bool up, down;
    } bars[] = {{0, 1, false, false}, {0, 3, false, true}, {1, 3, true, true}, {2, 3, true, false}};
    // Up needs an item before this one and down needs one after it, so a single item has neither.
    for (const auto& c : bars) {
        const auto s = ListModel::itemUpDownState(c.index, c.count);
        EXPECT_EQ(s.upEnabled, c.up) << c.index << "/" << c.count;
        EXPECT_EQ(s.downEnabled, c.down) << c.index << "/" << c.count;
    }
    EXPECT_EQ(ListModel::momentCountText(3, 4), "3/4");
}

TEST_F(ListModelTest, DistancesFollowTheUnitWithGroupingInTheHeaderAndASpaceInTheRow) {
    auto f = flight("2015-06-01_[10-00-00]", 1433152800, kBoardA, 12345.9f);
    f.maxHeight = 1239;
    load({f});
    // The fraction is cut, not rounded: 12345.9 shows as 12,345.
    EXPECT_EQ(ListModel::totalDistanceText(12345.9f), "12,345M");
    const auto t = model.cellTexts(*model.shown().at(0));
    EXPECT_EQ(t.distance, "12345 M");
    EXPECT_EQ(t.maxHeight, "123 M");  // 1239 tenths: whole metres first
    // Unit 0 switches to feet. The height is converted from the whole 123 metres, giving 403;
    // converting 123.9 would give 406.
    ZYRAppSettings::instance()->setUnit(0);
    EXPECT_EQ(ListModel::totalDistanceText(1000), "3,280FT");
    EXPECT_EQ(model.cellTexts(*model.shown().at(0)).maxHeight, "403 FT");
}

TEST_F(ListModelTest, RowDatesAgainstTheDaysOfLoading) {
    // The first time is midnight of 10 June plus 9:07:30, and the row drops the seconds. The
    // second is noon on 9 June, the third noon on 7 June, written day first.
    const struct {
        std::int64_t time;
        ListModel::DateKind kind;
        const char* text;
    } cases[] = {
        {kNow - 12 * 3600 + 9 * 3600 + 7 * 60 + 30, ListModel::DateKind::Today, "09:07"},
        {kNow - 24 * 3600, ListModel::DateKind::Yesterday, "Yesterday"},
        {kNow - 3 * 24 * 3600, ListModel::DateKind::Older, "07/06/2015"},
    };
    std::vector<Flight> flights;
    // The file name is made from the same time stamp, so the name and the trailer agree.
    for (const auto& c : cases) flights.push_back(flight(flightRecordDateString(c.time).c_str(), c.time));
    load(flights);
    for (const auto& c : cases) {
        // Rows are looked up by time stamp, so the check does not lean on the list's order; the
        // assertion below guards the dereference.
        const auto it = std::find_if(model.shown().begin(), model.shown().end(),
                                     [&](const auto& r) { return r->timeStamp() == c.time; });
        ASSERT_NE(it, model.shown().end());
        const auto t = model.cellTexts(**it);
        EXPECT_EQ(t.dateKind, c.kind) << c.text;
        EXPECT_EQ(t.date, c.text);
    }
    // Past midnight the row keeps the days of loading.
    clock().setWallNow(double(kNow + 24 * 3600));
    // The clock now reads 11 June, but load() fixed the model's dates at 10 June, so the newest
    // row still counts as today.
    EXPECT_EQ(model.cellTexts(*model.shown().front()).dateKind, ListModel::DateKind::Today);
}

// A needUpload of 1 means never uploaded and is the one value without the icon; 0 is uploaded, and
// 2 is uploaded but edited since, as the flag test below shows.
TEST_F(ListModelTest, RowFiguresAndTheUploadedIcon) {
    const struct {
        std::uint8_t needUpload;
        bool icon;
    } uploads[] = {{1, false}, {0, true}, {2, true}};
    std::vector<Flight> flights;
    for (int i = 0; i < 3; ++i) {
        auto f = flight(("2015-06-0" + std::to_string(i + 1) + "_[10-00-00]").c_str(), 1433152800 + i * 86400);
        f.needUpload = uploads[i].needUpload;
        // 599 tenths are 59.9 seconds, just short of a minute, so the row must show "0 Min".
        f.flightTime = 599;
        f.captureNum = 7;
        // The reader divides this by 10, which leaves 3725 seconds, or "01:02:05" in the row.
        f.videoTime = 37250;  // tenths
        flights.push_back(f);
    }
    load(flights);
    for (const auto& r : model.shown()) {
        const auto t = model.cellTexts(*r);
        EXPECT_EQ(t.flightTime, "0 Min");
        EXPECT_EQ(t.captureNum, "7");
        EXPECT_EQ(t.videoTime, "01:02:05");
        EXPECT_EQ(t.showsUploadedIcon, r->needUpload() != 1) << int(r->needUpload());
    }
}

TEST_F(ListModelTest, LoadsNewestFirstAndSortsOnEachKey) {
    load({kOld, kMid, kNew});
    EXPECT_EQ(shownNames(), (std::vector<std::string>{kNew.name, kMid.name, kOld.name}));
    // The page's last flight is its newest, whichever record was scanned last.
    EXPECT_EQ(model.pageEntry()->lastTimeStamp, kNew.timeStamp);
    const struct {
        const char* key;
        bool ascending;
        std::vector<std::string> order;
    } sorts[] = {
        {kFlightRecordSortTimeStamp, true, {kOld.name, kMid.name, kNew.name}},
        {kFlightRecordSortFlightDistance, true, {kMid.name, kNew.name, kOld.name}},
        {kFlightRecordSortFlightDistance, false, {kOld.name, kNew.name, kMid.name}},
        {kFlightRecordSortFlightTime, false, {kMid.name, kOld.name, kNew.name}},
    };
    // Sorting also stores the key and direction, which a page change relies on later.
    for (const auto& s : sorts) {
        model.sortArrayDataWithKey(s.key, s.ascending);
        EXPECT_EQ(shownNames(), s.order) << s.key << " " << s.ascending;
        EXPECT_EQ(model.cacheSortKey(), s.key);
        EXPECT_EQ(model.cacheSortValue(), s.ascending);
    }
    // A reload sorts newest first again, whatever was chosen.
    ASSERT_TRUE(model.setValueAccordingToReader());
    EXPECT_EQ(shownNames(), (std::vector<std::string>{kNew.name, kMid.name, kOld.name}));
}

TEST_F(ListModelTest, PagesShowOneAircraftAndKeepTheSort) {
    load({kOld, kMid, kNew});
    // One entry for all aircraft and one for each of the two boards.
    ASSERT_EQ(model.overviewCount(), 3u);
    EXPECT_FALSE(model.leftEnabled());
    EXPECT_TRUE(model.rightEnabled());
    EXPECT_FALSE(model.movePage(-1));
    // Sorted before paging, so that the checks after the move can tell whether the choice was
    // kept.
    model.sortArrayDataWithKey(kFlightRecordSortFlightDistance, true);
    ASSERT_TRUE(model.movePage(+1));
    const auto entry = model.pageEntry();
    // The page's filter is its entry's board number, and the shown rows must all carry it.
    EXPECT_EQ(model.filterSN(), entry->boardNum);
    for (const auto& r : model.shown()) EXPECT_EQ(r->aircraftSN(), *entry->boardNum);
    EXPECT_EQ(model.cacheSortKey(), kFlightRecordSortFlightDistance);
    EXPECT_TRUE(std::is_sorted(model.shown().begin(), model.shown().end(),
                               [](const auto& a, const auto& b) { return a->flightDistance() < b->flightDistance(); }));
    ASSERT_TRUE(model.movePage(+1));
    EXPECT_TRUE(model.leftEnabled());
    EXPECT_FALSE(model.rightEnabled());
    // A step past either end is refused with false and leaves the page alone, which is why two
    // steps back from here reach the full list.
    EXPECT_FALSE(model.movePage(+1));
    ASSERT_TRUE(model.movePage(-1));
    ASSERT_TRUE(model.movePage(-1));
    EXPECT_EQ(model.shown().size(), 3u);
}

TEST_F(ListModelTest, APagePastAShorterOverviewAfterARescanFallsBackToAll) {
    load({kOld, kMid, kNew});
    // Board B has a single flight, so deleting that one file takes the whole aircraft out of the
    // overview.
    goToPage(pageOf(kBoardB));
    ASSERT_EQ(model.shown().size(), 1u);
    ASSERT_TRUE(fnd::files::remove(flightRecordPath(kMid.name)));
    // The rescan renews the reader's lists only; the model keeps its page index of 2 until it is
    // handed the lists again.
    reader->scanFile();
    ASSERT_EQ(reader->overviewModelArray().size(), 2u);
    // B was the second aircraft (files are scanned by name): its index is gone.
    ASSERT_EQ(model.aircraftModeIndex(), 2);
    // With two entries left, index 2 is out of range: the model goes back to page 0 and drops the
    // board filter, so both flights of A show.
    ASSERT_TRUE(model.setValueAccordingToReader());
    EXPECT_EQ(model.aircraftModeIndex(), 0);
    EXPECT_FALSE(model.filterSN());
    EXPECT_EQ(model.shown().size(), 2u);
    EXPECT_FALSE(model.leftEnabled());
    EXPECT_TRUE(model.rightEnabled());
}

TEST_F(ListModelTest, OverviewTextsWithAndWithoutALastFlight) {
    load({kOld, kNew});
    auto t = model.overviewTexts();
    EXPECT_EQ(t.totalTime, "3 Min");  // 1200 + 600 tenths
    // 300 + 200 metres; the header puts no space before the unit, unlike the rows.
    EXPECT_EQ(t.totalDistance, "500M");
    EXPECT_EQ(t.flightTimes, "2");
    EXPECT_EQ(t.lastFlight, "09/06/2015");
    EXPECT_EQ(t.lastLocation, "Shenzhen");
    // This writes into the model's own entry. A last time stamp of 0 alone marks the page as
    // empty: the count shows "0" although the entry still sums two flights.
    model.pageEntry()->lastTimeStamp = 0;  // whatever the totals
    t = model.overviewTexts();
    EXPECT_EQ(t.flightTimes, "0");
    // Tells the caller that the two texts are keys to be localized and not finished values.
    EXPECT_TRUE(t.lastIsKey);
    EXPECT_EQ(t.lastFlight, kFlightRecordNoRecordsKey);
    EXPECT_EQ(t.lastLocation, kFlightRecordNoRecordsKey);
}

// The stored server totals of one aircraft (two dictionaries name it: each is reduced).
fnd::Array storedOverview() {
    fnd::Array list;
    for (int i = 0; i < 2; ++i)
        list.push_back(fnd::Value(fnd::Dictionary{{"boardnum", fnd::Value(kBoardA)},
                                                  {"totaldistance", fnd::Value(1000.0)},
                                                  {"totaltime", fnd::Value(36000)},
                                                  {"totalflighttime", fnd::Value(10)},
                                                  {"locality", fnd::Value("Shenzhen")}}));
    // The other aircraft serves as a control: deleting a flight of A must leave this dictionary
    // unchanged.
    list.push_back(fnd::Value(fnd::Dictionary{{"boardnum", fnd::Value(kBoardB)},
                                              {"totaldistance", fnd::Value(50.0)},
                                              {"totaltime", fnd::Value(600)},
                                              {"totalflighttime", fnd::Value(1)}}));
    return list;
}

TEST_F(ListModelTest, DeletingTakesTheRecordOffBothEntriesAndTheStoredTotalsOnlyWhenUploaded) {
    // Stored before the load, so the totals are in place by the time the model does any work.
    fnd::UserDefaults::standard().setObject(kFlightRecordOverviewKey, fnd::Value(storedOverview()));
    auto uploaded = kNew;
    uploaded.needUpload = 0;
    load({kOld, kMid, uploaded});
    // Reads the defaults afresh at each call, so the checks see what was really stored.
    const auto stored = [] { return fnd::UserDefaults::standard().objectForKey(kFlightRecordOverviewKey).array(); };
    const int a = pageOf(kBoardA);
    // Copies, not references: the checks below compare differences, so they hold whatever totals
    // the load arrives at.
    const auto before0 = *model.overviewEntry(0), beforeA = *model.overviewEntry(std::size_t(a));
    const int count = reader->getFlightRecordNumber();

    // Page 0, the never-uploaded oldest (row 2): entry 0 and A drop, the stored totals stay.
    ASSERT_EQ(model.shown().at(2)->detailFileName(), kOld.name);
    // A record that never reached the server is not part of its totals, so only the local entries
    // may shrink. The record counts in both entry 0 and its aircraft's entry, and both must drop
    // by it.
    ASSERT_TRUE(model.deleteFlightRecord(2));
    EXPECT_EQ(model.overviewEntry(0)->flightTimes, before0.flightTimes - 1);
    EXPECT_EQ(model.overviewEntry(0)->totalTime, before0.totalTime - kOld.flightTime);
    EXPECT_FLOAT_EQ(model.overviewEntry(0)->totalDistance, before0.totalDistance - kOld.distance);
    EXPECT_EQ(model.overviewEntry(std::size_t(a))->flightTimes, beforeA.flightTimes - 1);
    EXPECT_EQ(reader->getFlightRecordNumber(), count - 1);
    EXPECT_EQ(stored(), storedOverview());
    EXPECT_FALSE(fnd::files::exists(flightRecordPath(kOld.name)));
    EXPECT_EQ(reader->flightHistoryModelArray().size(), 2u);
    ASSERT_TRUE(reader->deletListFile());
    // The deletion list is a file in the documents folder; its raw bytes are searched for the
    // name, so the check does not depend on how the list is laid out.
    const auto list = fnd::files::readAll(fnd::files::join(fnd::container::documentsPath(), *reader->deletListFile()));
    ASSERT_TRUE(list);
    EXPECT_NE(std::string(reinterpret_cast<const char*>(list->bytes()), list->size()).find(kOld.name), std::string::npos);

    // A's page, the uploaded one: A and entry 0 drop, and each stored dictionary of A once.
    goToPage(pageOf(kBoardA));
    ASSERT_EQ(model.shown().size(), 1u);
    const auto mid0 = *model.overviewEntry(0);
    // Deleting from an aircraft's page must reach entry 0 as well, though that page is not the one
    // shown.
    ASSERT_TRUE(model.deleteFlightRecord(0));
    EXPECT_EQ(model.overviewEntry(0)->flightTimes, mid0.flightTimes - 1);
    // Two fewer than at the start, since the first deletion on page 0 also took a flight of A.
    EXPECT_EQ(model.pageEntry()->flightTimes, beforeA.flightTimes - 2);
    const auto after = stored();
    ASSERT_EQ(after.size(), 3u);
    // Each dictionary loses the flight once: 1000 - 200 = 800 metres, 36000 - 600 = 35400 tenths,
    // 10 - 1 = 9 flights.
    for (int i = 0; i < 2; ++i) {
        EXPECT_DOUBLE_EQ(after[i]["totaldistance"].toDouble(), 1000.0 - uploaded.distance);
        EXPECT_EQ(after[i]["totaltime"].toInt(), 36000 - uploaded.flightTime);
        EXPECT_EQ(after[i]["totalflighttime"].toInt(), 9);
    }
    EXPECT_EQ(after[2], storedOverview()[2]);
    EXPECT_FALSE(model.deleteFlightRecord(0));  // nothing left on the page
}

TEST_F(ListModelTest, DeletingTheNewestLeavesThePageTheNewestRemainingFlight) {
    auto elsewhere = kMid;
    // A place of its own shows that the locality moves along with the time stamp when the last
    // flight changes.
    elsewhere.locality = "Guangzhou";
    load({kOld, elsewhere, kNew});
    ASSERT_TRUE(model.deleteFlightRecord(0));  // kNew
    // On page 0 the newest remaining flight may belong to another aircraft: here it passes from
    // board A to board B.
    EXPECT_EQ(model.pageEntry()->lastTimeStamp, kMid.timeStamp);
    EXPECT_EQ(model.pageEntry()->locality, "Guangzhou");
    const auto t = model.overviewTexts();
    EXPECT_EQ(t.flightTimes, "2");
    EXPECT_EQ(t.lastFlight, "05/06/2015");
    // The rows move up after each deletion, so row 0 twice empties the list.
    ASSERT_TRUE(model.deleteFlightRecord(0));
    ASSERT_TRUE(model.deleteFlightRecord(0));
    // With no flight left, the time stamp returns to 0 and the locality is cleared, the state in
    // which the header shows its no-records texts.
    EXPECT_EQ(model.pageEntry()->lastTimeStamp, 0);
    EXPECT_FALSE(model.pageEntry()->locality);
    EXPECT_TRUE(model.allEmpty());
    EXPECT_TRUE(model.overviewTexts().lastIsKey);
}

TEST_F(ListModelTest, FlagEditsWriteTheTrailerBytes) {
    auto synced = kNew;
    synced.needUpload = 0;
    auto seen = kMid;
    seen.isNew = kDetailInfoOpened;
    seen.needUpload = 0;
    load({kOld, seen, synced});  // rows: synced, seen, old (never uploaded)
    const std::string syncedPath = flightRecordPath(synced.name), oldPath = flightRecordPath(kOld.name),
                      seenPath = flightRecordPath(seen.name);

    ASSERT_TRUE(model.toggleFavourite(0));
    // Read back from disk, so this checks the file itself and not just the model.
    auto info = readTrailer(syncedPath);
    EXPECT_EQ(info.isFavourite, 1);
    // An edit turns an uploaded record (0) into one to be sent again (2).
    EXPECT_EQ(info.needUpload, 2);
    EXPECT_EQ(model.shown()[0]->needUpload(), 2);
    ASSERT_TRUE(model.toggleFavourite(0));
    EXPECT_EQ(readTrailer(syncedPath).isFavourite, 2);  // 2, not 0
    EXPECT_FALSE(model.shown()[0]->isFavourite());

    ASSERT_TRUE(model.toggleFavourite(2));
    info = readTrailer(oldPath);
    EXPECT_EQ(info.isFavourite, 1);
    EXPECT_EQ(info.needUpload, 1);  // never uploaded stays so

    // The whole file is compared: clearing the mark of a record already opened returns false and
    // must not write a byte, nor ask for a new upload.
    const auto untouched = recordtest::readBytes(seenPath);
    EXPECT_FALSE(model.clearNewMark(1));
    EXPECT_EQ(recordtest::readBytes(seenPath), untouched);
    EXPECT_TRUE(model.clearNewMark(0));
    info = readTrailer(syncedPath);
    EXPECT_EQ(info.isNew, 2);
    EXPECT_FALSE(model.shown()[0]->isNew());
    // A file gone meanwhile: the model changes all the same.
    ASSERT_TRUE(fnd::files::remove(oldPath));
    // This record was made a favourite above, so the toggle turns it off. It still reports
    // success, and the write must not create the file anew.
    EXPECT_TRUE(model.toggleFavourite(2));
    EXPECT_FALSE(model.shown()[2]->isFavourite());
    EXPECT_FALSE(fnd::files::exists(oldPath));
}

TEST(ZYRFlightRecordListModel, ScrollMotionNeedsAPageScrolledAndAReturnToTheTop) {
    ListModel m;
    // One model takes all the steps and remembers the previous fraction, so their order is part of
    // the test. Up comes at 1.5 because the step before had passed 1; at 1.2 the previous value
    // was still 0.5. Down comes once, on reaching 0.0 and not yet at 0.05.
    const struct {
        bool up;
        double fraction;
        ListModel::Motion motion;
    } steps[] = {
        {false, 0.5, ListModel::Motion::None}, {false, 1.2, ListModel::Motion::None},  // p was 0.5
        {false, 1.5, ListModel::Motion::Up},   {true, 1.6, ListModel::Motion::None},   {true, 0.05, ListModel::Motion::None},
        {true, 0.0, ListModel::Motion::Down},  {false, 0.0, ListModel::Motion::None},
    };
    for (const auto& s : steps) EXPECT_EQ(m.scrollMotion(s.up, s.fraction), s.motion) << s.fraction;
}

}  // namespace
