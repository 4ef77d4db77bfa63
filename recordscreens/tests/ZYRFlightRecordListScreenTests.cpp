// The flight-record list on the manual clock, in a user centre that hosts it,
// over real record files and the real reader: loading by the reader's scan
// state, sort presses, pages, the header, deletion and flag edits through the
// rows, the replay's previous and next, the moments viewer, the list's motion,
// and the layouts on the screen types.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "ZYRWidget/ZYRSortDataButton.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "analytics/Analytics.h"
#include "fnd/DateFormatter.h"
#include "fnd/Files.h"
#include "fnd/NotificationCenter.h"
#include "records/ZYRFlightHistoryModel.h"
#include "records/ZYRFlightRecordNotifications.h"
#include "records/ZYRFlightRecordOverviewModel.h"
#include "recordscreens/ZYRFlightHistoryTableViewCell.h"
#include "recordscreens/ZYRFlightRecordDetailViewController.h"
#include "recordscreens/ZYRFlightRecordLargeMoment.h"
#include "recordscreens/ZYRFlightRecordViewController.h"
#include "recordscreens/ZYRMyFlightMainView.h"
#include "ZYRWidget/ZYRProgressView.h"
#include "recordscreens/tests/RecordScreenTestSupport.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ScrollingLabel.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

namespace {

using namespace recordscreentest;

// A record taken an hour before kNow, `day` whole days back: day 0 is today at 11:00 on the test
// clock, day 7 the same hour a week earlier. The name is made from the time stamp, so each day
// gives its own file. `flightTime` counts tenths of a second, so 9000 is 15 minutes; `distance` is
// in metres.
Flight dayFlight(int day, const char* board, float distance, int flightTime) {
    Flight f;
    f.timeStamp = kNow - std::int64_t(day) * 86400 - 3600;
    f.name = flightRecordDateString(f.timeStamp);
    f.board = board;
    // One side is a std::string, so this compares the characters. Two bare `const char*` would
    // compare addresses.
    f.aircraft = board == std::string(kBoardA) ? "Halvern A" : "Orivane B";
    f.distance = distance;
    f.flightTime = flightTime;
    return f;
}

// Newest first: rows 0, 1, 2 at load.
const Flight kToday = dayFlight(0, kBoardA, 1200, 9000);
// The three records differ in day, distance and flight time, which gives the sort tests an order
// to check for each button. By distance they run 350, 1200, 9000 and by flight time 3000, 9000,
// 24600, so both of those orders are the same.
const Flight kYesterday = dayFlight(1, kBoardB, 350, 3000);
const Flight kLastWeek = dayFlight(7, kBoardA, 9000, 24600);

// Owns the reader, the user centre and the list for one test. A test writes its record files first
// and then calls open(), because the list reads them while it is being opened; files written later
// need a reload.
class ListScreen : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Needs the manual clock that the base class has just set up, hence its place after
        // ScreenTest::SetUp. The optional lets TearDown end it at a chosen moment.
        utc.emplace(clock());
    }
    void TearDown() override {
        // The replay holds the user centre strongly: closed, the cycle ends.
        if (list && list->flightRecordDetailViewController()) list->returnFromDetailViewToRecord();
        // The list goes before the centre that hosts it, the reader both use goes after them, and
        // the base class closes its window and clock last.
        list.reset();
        center.reset();
        reader.reset();
        ScreenTest::TearDown();
        utc.reset();
    }
    // Writes one file per record, in the order given. Tests pass them out of order when the
    // sorting at load is what they check.
    void write(const std::vector<Flight>& flights) {
        for (const auto& f : flights) writeFlight(f);
    }
    // The list as the user centre's tab: a child filling the centre's view.
    void open(std::shared_ptr<ZYRFlightRecordReaderBinary> r = nullptr) {
        // The reader handed in wins, then one the test has put in `reader`, then a new one. A
        // second open() in the same test therefore works on with the reader of the first, along
        // with whatever it has already scanned.
        reader = r ? r : (reader ? reader : makeReader());
        center = std::make_shared<FakeUserCenter>(reader);
        list = ZYRViewController::create<ZYRFlightRecordViewController>();
        center->loadViewIfNeeded();
        center->addChild(list);
        // Set before the list's view is asked for below, so the list knows its user centre by the
        // time its view comes up.
        list->setUserCenterController(center);
        auto& v = list->view();
        v->setFrame(center->view()->bounds());
        v->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        center->view()->addSubview(v);
        list->didMoveToParent(center.get());
        show(center);
        layout();
    }
    // The file names in the order the model shows them. This reads the model and not the table, so
    // a test that cares about the table checks a cell or the row count as well.
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (const auto& r : list->model().shown()) out.push_back(r->detailFileName());
        return out;
    }
    // Lays out first so that the table has its cells in place. The result is null when the row has
    // no cell or one of another type, so callers assert it before use.
    std::shared_ptr<ZYRFlightHistoryTableViewCell> cell(int row) {
        layout();
        return std::dynamic_pointer_cast<ZYRFlightHistoryTableViewCell>(
            list->flightHistoryTableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0)));
    }
    // Takes a pointer to one of the header's label getters, so one helper reads every text. A
    // label that is null reads as "(none)", which makes the comparison fail with a readable value
    // instead of crashing.
    std::string header(std::shared_ptr<ui::Label> (ZYRMyFlightMainView::*label)() const) {
        auto l = ((*list->myFlightMainView()).*label)();
        return l ? l->text() : "(none)";
    }
    // Aims at the flight time label because the row also holds the star and moment buttons, which
    // take a tap for themselves. A failed ASSERT leaves this helper but not the calling test,
    // which runs on.
    void tapRow(int row) {
        auto c = cell(row);
        ASSERT_TRUE(c) << row;
        tap(*c->flightTimeLabel());
        layout();
    }
    void tapButton(const std::shared_ptr<ui::Button>& button) {
        ASSERT_TRUE(button);
        tap(*button);
        layout();
    }
    // Until the main queue has answered a real thread (bounded).
    template <class Done>
    void pumpUntil(Done done) {
        // Two clocks matter here: step() moves the manual one and lets the main queue run, while
        // the sleep gives the real scan thread time to work. With 2000 rounds of a millisecond
        // each, a scan that never ends fails the test after a few seconds instead of hanging it.
        for (int i = 0; i < 2000 && !done(); ++i) {
            step(0.001);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(done());
    }

    std::optional<UtcNow> utc;
    std::shared_ptr<ZYRFlightRecordReaderBinary> reader;
    std::shared_ptr<FakeUserCenter> center;
    std::shared_ptr<ZYRFlightRecordViewController> list;
};

// ---------------------------------------------------------------- loading

TEST_F(ListScreen, AReaderThatNeverScannedIsScannedInPlace) {
    // Written in neither date order, so the newest-first rows below come from the sorting and not
    // from the order of writing.
    write({kLastWeek, kToday, kYesterday});
    open();
    EXPECT_EQ(rows(), (std::vector<std::string>{kToday.name, kYesterday.name, kLastWeek.name}));
    EXPECT_EQ(list->flightHistoryTableView()->numberOfRowsInSection(0), 3);
    EXPECT_FALSE(list->dataLoading()->isAnimating());
    EXPECT_TRUE(list->noContent()->isHidden());
    EXPECT_EQ(header(&ZYRMyFlightMainView::flightTimesLabel), "3");
}

// The scan has ended before the list exists, so the list cannot count on hearing its notification.
// It has to look at the reader's status when it opens and take the records from there.
TEST_F(ListScreen, AFinishedScanIsUsedAtOnce) {
    write({kToday, kYesterday});
    reader = makeReader();
    reader->runScanFileThread();
    pumpUntil([&] { return reader->loadFlightRecordThreadStatus() == ZYRFlightRecordReaderBinary::ScanFinished; });
    open();
    EXPECT_EQ(rows().size(), 2u);
    EXPECT_FALSE(list->dataLoading()->isAnimating());
}

TEST_F(ListScreen, ARunningScanShowsTheIndicatorUntilItsNotification) {
    // The place name of this record is asked for on the scan thread: held there.
    auto waiting = kToday;
    // This value in place of a locality makes the reader ask for the place name, which is what
    // brings the scan thread into the callback below. kYesterday keeps its own locality.
    waiting.locality = kFlightRecordMapLoading;
    write({waiting, kYesterday});
    std::mutex m;
    std::condition_variable cv;
    // Both flags are guarded by `m`: the scan thread sets `asked`, the test sets `release`. The
    // callback refers to these locals, so the scan has to be let go before the test body ends.
    bool asked = false, release = false;
    reader = std::make_shared<ZYRFlightRecordReaderBinary>(
        std::string(kEmail), std::string(kPilot), [&](const geo::Coordinate&, auto) {
            // Waiting gives the mutex back, so the test can take it to read `asked` and later to
            // set `release`.
            std::unique_lock lock(m);
            asked = true;
            cv.notify_all();
            cv.wait(lock, [&] { return release; });
        });
    reader->runScanFileThread();
    {
        // Opening only after the thread is known to be inside the callback makes the ScanStarted
        // state certain. The predicate also covers a thread that got there, and notified, before
        // this wait began.
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return asked; });
    }
    open();
    EXPECT_EQ(reader->loadFlightRecordThreadStatus(), ZYRFlightRecordReaderBinary::ScanStarted);
    EXPECT_TRUE(list->dataLoading()->isAnimating());
    EXPECT_FALSE(list->dataLoading()->isHidden());
    EXPECT_EQ(list->flightHistoryTableView()->numberOfRowsInSection(0), 0);
    // While the scan runs, the total time label carries the loading text in place of a figure.
    EXPECT_EQ(header(&ZYRMyFlightMainView::totalTimeLabel), ui::localizedString(kFlightRecordDataLoadingKey));
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    // The thread's result reaches the list by way of the main queue, so the rows do not appear the
    // moment `release` is set; the clock has to be pumped until both are there.
    pumpUntil([&] { return list->model().shown().size() == 2; });
    EXPECT_FALSE(list->dataLoading()->isAnimating());
    EXPECT_TRUE(list->dataLoading()->isHidden());
}

TEST_F(ListScreen, AnEmptyPhoneShowsTheEmptyStateAndNoRecordTexts) {
    open();
    EXPECT_FALSE(list->noContent()->isHidden());
    EXPECT_EQ(header(&ZYRMyFlightMainView::flightTimesLabel), "0");
    EXPECT_EQ(header(&ZYRMyFlightMainView::lastFlightLabel), ui::localizedString(kFlightRecordNoRecordsKey));
    EXPECT_EQ(header(&ZYRMyFlightMainView::lastLocationLabel), ui::localizedString(kFlightRecordNoRecordsKey));
    // With no records there is no aircraft and so no page to turn to on either side.
    EXPECT_FALSE(list->leftButton()->isEnabled());
    EXPECT_FALSE(list->rightButton()->isEnabled());
}

TEST_F(ListScreen, AScreenThatIsGoneHearsNoScan) {
    write({kToday});
    open();
    std::weak_ptr<ZYRFlightRecordViewController> weak = list;
    // The list is held from three places: its view hangs in the centre's view, the centre has it
    // as a child, and the fixture points to it. All three are let go before the weak pointer is
    // checked; one still holding on, or an observer owning the list, would keep it alive.
    center->view()->subviews().front()->removeFromSuperview();
    list->removeFromParent();
    list.reset();
    EXPECT_TRUE(weak.expired());
    // Posted after the list has gone. The step lets queued work run, so a registration left behind
    // would show up here as a call into a dead screen.
    fnd::NotificationCenter::defaultCenter().post(kFlightRecordLoadAccomplished);
    step(0.01);
}

// ---------------------------------------------------------------- sorting and pages

TEST_F(ListScreen, SortPressesAlternateEachButtonOnItsOwn) {
    // Button 0 sorts by date, 1 by distance and 2 by flight time. Date starts out newest first, so
    // its first press turns to oldest first, while the other two start with the shortest.
    write({kToday, kYesterday, kLastWeek});
    open();
    analytics::RecordingSink events;
    const std::vector<std::string> newest{kToday.name, kYesterday.name, kLastWeek.name};
    const std::vector<std::string> oldest{kLastWeek.name, kYesterday.name, kToday.name};
    EXPECT_EQ(list->sortButton(0)->buttonState(), 0);
    tapButton(list->sortButton(0));
    EXPECT_EQ(rows(), oldest);
    EXPECT_EQ(list->sortButton(0)->buttonState(), 1);
    tapButton(list->sortButton(0));
    EXPECT_EQ(rows(), newest);
    tapButton(list->sortButton(1));  // distance: shortest first
    EXPECT_EQ(rows(), (std::vector<std::string>{kYesterday.name, kToday.name, kLastWeek.name}));
    // The flight times give the same order as the distances did, so this press leaves the rows as
    // they are. It does show that the button begins with its own shortest first and does not carry
    // on from the distance button; the next press reverses the rows.
    tapButton(list->sortButton(2));  // flight time: shortest first
    EXPECT_EQ(rows(), (std::vector<std::string>{kYesterday.name, kToday.name, kLastWeek.name}));
    tapButton(list->sortButton(2));
    EXPECT_EQ(rows(), (std::vector<std::string>{kLastWeek.name, kToday.name, kYesterday.name}));
    // The rows follow the order.
    EXPECT_EQ(cell(0)->flightDistanceLabel()->text(), "9000 M");
    // Just the first and last event are compared: the first press was on the date button and the
    // last on the flight time button.
    std::vector<std::string> names;
    for (const auto& e : events.events()) names.push_back(e.name);
    EXPECT_EQ(names.front(), "UserCenter_FlightRecordView_Button_SortedByDate");
    EXPECT_EQ(names.back(), "UserCenter_ZYRFlightRecordMapView_sortedByFlightTimeAction");
    // A reload is newest first again, the date button back in state 0.
    list->loadFromFile();
    // The last sort was longest flight first, so the rows really have to change here.
    EXPECT_EQ(rows(), newest);
    EXPECT_EQ(list->sortButton(0)->buttonState(), 0);
}

TEST_F(ListScreen, PagesFilterByTheAircraftAndKeepTheSort) {
    write({kToday, kYesterday, kLastWeek});
    open();
    // Sorted before paging, as the test is also about the sort outliving a change of page.
    tapButton(list->sortButton(1));  // shortest first
    ASSERT_TRUE(list->rightButton()->isEnabled());
    tapButton(list->rightButton());
    const auto entry = list->model().pageEntry();
    ASSERT_TRUE(entry);
    // Three things have to agree on an aircraft's page: the model's filter, the entry the header
    // takes its name from, and the serial number of every row shown.
    EXPECT_EQ(list->model().filterSN(), entry->boardNum);
    EXPECT_EQ(list->myFlightMainView()->aircraftTitle()->text(), entry->aircraftName);
    for (const auto& r : list->model().shown()) EXPECT_EQ(r->aircraftSN(), *entry->boardNum);
    // A's page first (the oldest file is A's); the sort stays.
    EXPECT_EQ(entry->boardNum, kBoardA);
    EXPECT_EQ(rows(), (std::vector<std::string>{kToday.name, kLastWeek.name}));
    EXPECT_TRUE(list->leftButton()->isEnabled());
    // The pilot's level belongs to all flights together, so an aircraft's page hides it; the end
    // of the test sees the note return on page 0.
    EXPECT_TRUE(list->myFlightMainView()->pilotLevelNote()->isHidden());
    EXPECT_TRUE(list->myFlightMainView()->levelProgressView()->isHidden());
    tapButton(list->rightButton());
    EXPECT_FALSE(list->rightButton()->isEnabled());
    // The button is disabled on the last page, so the tap must not move the index past 2. The
    // pages are 0 for all records, 1 for A and 2 for B.
    tapButton(list->rightButton());  // no further page
    EXPECT_EQ(list->model().aircraftModeIndex(), 2);
    tapButton(list->leftButton());
    tapButton(list->leftButton());
    EXPECT_EQ(list->model().aircraftModeIndex(), 0);
    EXPECT_EQ(rows().size(), 3u);
    EXPECT_FALSE(list->myFlightMainView()->pilotLevelNote()->isHidden());
}

TEST_F(ListScreen, TheHeaderShowsHoursAndGroupedDistances) {
    write({kToday, kYesterday, kLastWeek});
    open();
    // 9000 + 3000 + 24600 tenths = 61 minutes; 1200 + 350 + 9000 m.
    EXPECT_EQ(header(&ZYRMyFlightMainView::totalTimeLabel), "1 hr 1 min");
    EXPECT_EQ(header(&ZYRMyFlightMainView::totalDistanceLabel), "10,550M");
    // The newest record decides the last flight, written day first.
    EXPECT_EQ(header(&ZYRMyFlightMainView::lastFlightLabel), "10/06/2015");
    EXPECT_EQ(header(&ZYRMyFlightMainView::lastLocationLabel), "Shenzhen");
    tapButton(list->rightButton());
    // A's page counts just kToday and kLastWeek: 9000 + 24600 tenths are 3360 seconds, or 56
    // minutes. The text must therefore match the model's and differ from the 61 minutes of all
    // records.
    const auto t = list->model().overviewTexts();
    EXPECT_EQ(header(&ZYRMyFlightMainView::totalTimeLabel), t.totalTime);
    EXPECT_NE(t.totalTime, "1 hr 1 min");
}

// ---------------------------------------------------------------- edits

TEST_F(ListScreen, DeletingByTheRowActionOnAllAndOnAnAircraftsPage) {
    write({kToday, kYesterday, kLastWeek});
    open();
    auto table = list->flightHistoryTableView();
    ASSERT_TRUE(table->showRowActions(ui::IndexPath::forRow(0, 0)));
    ASSERT_EQ(table->shownRowActions().size(), 1u);
    // The title is ten spaces, so the action shows no words of its own.
    EXPECT_EQ(table->shownRowActions()[0].title, std::string(10, ' '));
    table->performRowAction(0);
    layout();
    EXPECT_EQ(rows(), (std::vector<std::string>{kYesterday.name, kLastWeek.name}));
    // The deletion has to reach the file, not just the rows; a record left on disk would come back
    // with the next load.
    EXPECT_FALSE(fnd::files::exists(flightRecordPath(kToday.name)));
    // The newest left: the header keeps counting the records that remain.
    EXPECT_EQ(header(&ZYRMyFlightMainView::flightTimesLabel), "2");
    EXPECT_EQ(header(&ZYRMyFlightMainView::lastFlightLabel), "09/06/2015");
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);

    // On A's page: only kLastWeek is A's now.
    while (list->model().pageEntry()->boardNum != kBoardA) tapButton(list->rightButton());
    ASSERT_EQ(rows(), std::vector<std::string>{kLastWeek.name});
    // This time the method is called directly, and from a filtered page: row 0 here is kLastWeek,
    // while on the page of all records row 0 is kYesterday. The row has to be looked up in the
    // shown list.
    list->deleteFlightRecord(ui::IndexPath::forRow(0, 0));
    layout();
    EXPECT_EQ(header(&ZYRMyFlightMainView::flightTimesLabel), "0");
    // Entry 0 covers all aircraft. It falls from 2 to 1 together with A's own entry, which drops
    // to 0.
    EXPECT_EQ(list->model().overviewEntry(0)->flightTimes, 1);
    EXPECT_TRUE(list->noContent()->isHidden());  // B's record is still on the phone
    EXPECT_EQ(reader->getFlightRecordNumber(), 1);
}

TEST_F(ListScreen, DeletingTheLastRecordShowsTheEmptyState) {
    write({kToday});
    open();
    list->deleteFlightRecord(ui::IndexPath::forRow(0, 0));
    layout();
    EXPECT_FALSE(list->noContent()->isHidden());
    EXPECT_EQ(header(&ZYRMyFlightMainView::lastFlightLabel), ui::localizedString(kFlightRecordNoRecordsKey));
}

// Both edits are read back from the record's file, so the test covers the path from a tap through
// the list to the disk.
TEST_F(ListScreen, TheStarButtonAndOpeningARecordPatchTheFile) {
    auto synced = kToday;
    // Starts as already uploaded, which lets the test see the star turn needUpload to 2, so the
    // change counts as one still to be sent.
    synced.needUpload = kDetailInfoUploadInSync;
    write({synced, kYesterday});
    open();
    auto c = cell(0);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->starOn()->isHidden());
    EXPECT_FALSE(c->isNewPoint()->isHidden());
    EXPECT_FALSE(c->isUploadIcon()->image() == nullptr);
    EXPECT_EQ(cell(1)->isUploadIcon()->image(), nullptr);  // never uploaded
    tapButton(c->isFavourite());
    auto info = readTrailer(flightRecordPath(synced.name));
    EXPECT_EQ(info.isFavourite, 1);
    EXPECT_EQ(info.needUpload, 2);
    // The cell is fetched again, since the table may have given the row another one after the
    // edit.
    EXPECT_FALSE(cell(0)->starOn()->isHidden());
    EXPECT_TRUE(cell(0)->starDown()->isHidden());

    tapRow(1);
    ASSERT_TRUE(list->flightRecordDetailViewController());
    info = readTrailer(flightRecordPath(kYesterday.name));
    EXPECT_EQ(info.isNew, 2);
    // Opening a record that was never uploaded marks it as opened and leaves needUpload at 1, not
    // 2: the 2 is for a record that had been in step before the edit.
    EXPECT_EQ(info.needUpload, 1);
    // The user centre is told about the opened record when the replay closes, not when it opens,
    // so the count stays 0 until the home button.
    EXPECT_EQ(center->newFlightNotifies, 0);
    tapButton(list->homeButton());
    EXPECT_FALSE(list->flightRecordDetailViewController());
    EXPECT_EQ(center->newFlightNotifies, 1);
    EXPECT_TRUE(cell(1)->isNewPoint()->isHidden());
}

// ---------------------------------------------------------------- the replay

TEST_F(ListScreen, PreviousAndNextFollowTheShownList) {
    write({kToday, kYesterday, kLastWeek});
    open();
    tapRow(0);
    auto detail = list->flightRecordDetailViewController();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->view()->superview(), center->view());
    // The replay starts 44 points down and leaves the strip with the list's own buttons above it
    // free; previous, next and home are tapped there while it is open.
    EXPECT_DOUBLE_EQ(detail->view()->frame().y(), 44);
    // The two button groups take turns: previous and next while a replay is open, upload and
    // download while the list is.
    EXPECT_FALSE(list->itemUpDownView()->isHidden());
    EXPECT_TRUE(list->upDownLoadView()->isHidden());
    EXPECT_FALSE(list->upItemButton()->isEnabled());
    EXPECT_TRUE(list->downItemButton()->isEnabled());
    tapButton(list->downItemButton());
    tapButton(list->downItemButton());
    EXPECT_EQ(list->currentflightRecord(), 2);
    EXPECT_TRUE(list->upItemButton()->isEnabled());
    EXPECT_FALSE(list->downItemButton()->isEnabled());
    // `detail` still points to the replay of row 0, so this checks that stepping took the old view
    // off the centre.
    EXPECT_EQ(detail->view()->superview(), nullptr);  // each step opens a new replay
    tapButton(list->upItemButton());
    EXPECT_EQ(list->currentflightRecord(), 1);
    // The back action works in two stages: with a replay open it closes the replay and stays in
    // the user centre, and without one it goes home.
    list->backButtonAction();
    EXPECT_FALSE(list->flightRecordDetailViewController());
    EXPECT_TRUE(list->itemUpDownView()->isHidden());
    EXPECT_FALSE(list->upDownLoadView()->isHidden());
    EXPECT_EQ(center->backHomes, 0);
    list->backButtonAction();  // now it leaves the user centre
    EXPECT_EQ(center->backHomes, 1);
}

TEST_F(ListScreen, OneRecordDisablesBothPreviousAndNext) {
    write({kToday});
    open();
    tapRow(0);
    EXPECT_FALSE(list->upItemButton()->isEnabled());
    EXPECT_FALSE(list->downItemButton()->isEnabled());
}

TEST_F(ListScreen, TheMomentsViewerPagesThroughTheRecordsPictures) {
    auto pictures = kToday;
    pictures.moments = 3;
    write({pictures});
    open();
    auto c = cell(0);
    ASSERT_TRUE(c->momentPic(2)->image());
    // The cell has four picture places for three moments, and the one left over carries the
    // placeholder image.
    EXPECT_EQ(c->momentPic(3)->image(), ui::Image::named("my-flight_nullMoment.png"));
    auto viewer = list->largeMomentView();
    tapButton(c->clickMomentButton(3));  // no picture there
    EXPECT_TRUE(viewer->isHidden());
    tapButton(c->clickMomentButton(1));
    ASSERT_FALSE(viewer->isHidden());
    // The button's index counts from 0 and the text from 1, so button 1 reads "2/3".
    EXPECT_EQ(viewer->momentCount()->text(), "2/3");
    EXPECT_EQ(viewer->totalPicNum(), 3);
    auto scroll = viewer->momentPicScrollView();
    const double w = scroll->bounds().width();
    // Each picture is one page as wide as the scroll view: index 1 starts at one width, index 2 at
    // two.
    EXPECT_DOUBLE_EQ(scroll->contentOffset().x, w);
    scroll->setContentOffset({2 * w, 0});
    EXPECT_EQ(viewer->momentCount()->text(), "3/3");
    viewer->existMoment();
    EXPECT_TRUE(viewer->isHidden());
    // Loaded again: only the new pages; twice without closing: stacked.
    viewer->loadData({ui::Image::named("my-flight_orivane.png")}, 0);
    EXPECT_EQ(viewer->momentCount()->text(), "1/1");
    viewer->loadData({}, 0);
    // An empty set is taken without a crash: the page number still starts at 1 while the total is
    // 0.
    EXPECT_EQ(viewer->momentCount()->text(), "1/0");
    std::size_t pages = 0;
    // The scroll view may hold other subviews too, so just the image views are counted. One is
    // left, from the load before the empty one: loading without closing does not remove earlier
    // pages.
    for (const auto& v : scroll->subviews()) pages += std::dynamic_pointer_cast<ui::ImageView>(v) != nullptr;
    EXPECT_EQ(pages, 1u);
}

// ---------------------------------------------------------------- the list's motion

TEST_F(ListScreen, AnUpwardPanRaisesTheListAndItsFollowUpComesHalfASecondLater) {
    write({kToday, kYesterday, kLastWeek});
    open();
    // Kept to compare with at the end, when the list must come back to exactly this frame.
    const ui::Rect lowered = list->sortButtonView()->frame();
    const ui::Point from = centerOf(*list->myFlightMainView());
    drag(from, {from.x, from.y - 60}, 0.1, 6);
    EXPECT_TRUE(list->tableIsUp());
    // tableIsUp changes as soon as the drag ends, while notAnimation stays false until the
    // follow-up. Steps of 0.3 seconds put one check before the half second and one after it, at
    // 0.6.
    EXPECT_FALSE(list->notAnimation());
    step(0.3);
    EXPECT_FALSE(list->notAnimation());
    step(0.3);
    EXPECT_TRUE(list->notAnimation());
    settle();
    EXPECT_DOUBLE_EQ(list->sortButtonView()->frame().y(), 44);
    EXPECT_EQ(list->sortButtonViewBg()->backgroundColor(), ui::Color::black());
    // A layout pass keeps it raised.
    list->view()->setNeedsLayout();
    layout();
    EXPECT_DOUBLE_EQ(list->sortButtonView()->frame().y(), 44);
    const ui::Point top = centerOf(*list->sortButtonView());
    drag(top, {top.x, top.y + 60}, 0.1, 6);
    EXPECT_FALSE(list->tableIsUp());
    step(0.6);
    settle();
    EXPECT_EQ(list->sortButtonView()->frame(), lowered);
    EXPECT_TRUE(list->notAnimation());
    // Lowered, the background lets the picture behind show through; raised, it was solid black.
    // The alpha is compared with a tolerance because 0.45 has no exact binary form.
    EXPECT_NEAR(list->sortButtonViewBg()->backgroundColor()->a, 0.45, 1e-6);
}

TEST_F(ListScreen, OnThePadTheListNeverMoves) {
    setScreenType(ui::ScreenType::IPad);
    // UIDeviceZYRUIKit keeps what it worked out for the earlier screen type, so the caches are
    // cleared after the type changes and before any view is built from them.
    UIDeviceZYRUIKit::resetCaches();
    write({kToday, kYesterday, kLastWeek});
    open();
    const ui::Rect lowered = list->sortButtonView()->frame();
    const ui::Point from = centerOf(*list->myFlightMainView());
    // A longer pan than the 60 points that raise the list on the phone, followed by more than the
    // half second of the follow-up, so a late move would be seen too.
    drag(from, {from.x, from.y - 80}, 0.1, 6);
    step(0.6);
    EXPECT_FALSE(list->tableIsUp());
    EXPECT_EQ(list->sortButtonView()->frame(), lowered);
}

// ---------------------------------------------------------------- layouts

class ListScreenTypes : public ListScreen, public ::testing::WithParamInterface<ui::ScreenType> {};

TEST_P(ListScreenTypes, EveryPartIsLaidOutInsideTheScreen) {
    setScreenType(GetParam());
    UIDeviceZYRUIKit::resetCaches();
    auto pictures = kToday;
    pictures.moments = 2;
    write({pictures, kYesterday, kLastWeek});
    open();
    const ui::Rect screen = window().bounds();
    // Each part is measured in window coordinates, with half a point allowed for rounding. The
    // moments viewer is measured while still hidden, so it has to have its frame before it is
    // first shown.
    for (const auto& v : std::vector<std::shared_ptr<ui::View>>{
             list->myFlightMainView(), list->sortButtonView(), list->flightHistoryTableView(), list->leftButton(),
             list->rightButton(), list->upDownLoadView(), list->largeMomentView()}) {
        ASSERT_TRUE(v);
        const ui::Rect f = frameInWindow(*v);
        EXPECT_GE(f.x(), -0.5);
        EXPECT_LE(f.maxX(), screen.width() + 0.5);
        EXPECT_LE(f.maxY(), screen.height() + 0.5);
        EXPECT_GT(f.width(), 0);
    }
    EXPECT_GT(frameInWindow(*list->flightHistoryTableView()).height(), 80);
    auto c = cell(0);
    ASSERT_TRUE(c);
    // Today's record shows its hour, an hour before the clock's noon; yesterday's shows a word and
    // older ones a date.
    EXPECT_EQ(c->todayTime()->text(), "11:00");
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(c->momentPic(i)) << i;
    EXPECT_LE(frameInWindow(*c->momentPic(3)).maxX(), screen.width() + 0.5);
    EXPECT_EQ(cell(1)->todayTime()->text(), "Yesterday");
    // Characters 8 and 9 of the record's date string are the day, so a week before 10 June gives
    // "03/06/2015". The fixed month holds because both days are in June.
    EXPECT_EQ(cell(2)->todayTime()->text(), flightRecordDateString(kLastWeek.timeStamp).substr(8, 2) + "/06/2015");
    // Today's time is set in a larger font than an older record's date.
    const double today = c->todayTime()->font().pointSize(), older = cell(2)->todayTime()->font().pointSize();
    EXPECT_GT(today, older);
    auto header = list->myFlightMainView();
    ASSERT_TRUE(header->totalTimeLabel());
    EXPECT_GT(frameInWindow(*header->totalTimeLabel()).width(), 30);
}

INSTANTIATE_TEST_SUITE_P(Types, ListScreenTypes,
                         ::testing::Values(ui::ScreenType::IPhone4, ui::ScreenType::IPhone6, ui::ScreenType::IPad));

TEST_F(ListScreen, Picture) {
    // The rows are chosen to show the cell's different states in one picture: starred with three
    // moments, plain, opened with video and captures, and another place.
    auto pictures = kToday;
    pictures.moments = 3;
    pictures.favourite = 1;
    pictures.needUpload = 0;
    auto older = kLastWeek;
    older.moments = 1;
    older.captureNum = 12;
    older.videoTime = 1834;
    older.isNew = kDetailInfoOpened;
    older.needUpload = 2;
    auto third = dayFlight(12, kBoardB, 75, 1800);
    third.locality = "Dongguan";
    third.isNew = kDetailInfoOpened;
    write({pictures, kYesterday, older, third});
    open();
    settle();
    writeGalleryPicture(*render(), "hlist-list.png", "ZYR_RECORD_LIST_PICTURE");
    // The pad shows the phone's layout larger; the moments viewer over it.
    list.reset();
    // The reader is kept, so the second open() shows the same records on the pad without a new
    // reader.
    center.reset();
    setScreenType(ui::ScreenType::IPad);
    UIDeviceZYRUIKit::resetCaches();
    open();
    tapButton(cell(0)->clickMomentButton(0));
    settle();
    writeGalleryPicture(*render(), "hlist-list-pad.png", "ZYR_RECORD_LIST_PAD_PICTURE");
}

}  // namespace
