// The record sync against a record server on real loopback HTTP: the delete
// list, uploads and their mark, list paging, the choice and checks of
// downloads, the totals read back by the reader, progress and notifications,
// stopping, the account, and the token kept out of logs.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "ZYRMidware/ZYRDispatch.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/NotificationCenter.h"
#include "fnd/UserDefaults.h"
#include "fnd/testing/Testing.h"
#include "records/ZYRFlightRecordReaderBinary.h"
#include "records/ZYRUpDownLoadFileManager.h"
#include "records/tests/RecordServerFixture.h"
#include "records/tests/RecordTestSupport.h"
#include "ui/Image.h"

namespace recordsynctest {

using recordtest::at;
using recordtest::osd;
using recordtest::RecordFile;
using recordtest::RecordServer;
using recordtest::ServerFault;

constexpr const char* kEmail = "pilot@zyr.example";
constexpr const char* kToken = "tok-SECRET-123";
constexpr const char* kDateA = "2015-05-20_[10-00-00]";
constexpr const char* kDateB = "2015-05-21_[11-30-00]";
constexpr const char* kDateC = "2015-05-22_[12-45-10]";
constexpr long kDay = 24 * 3600;
// A sync here ends well within this (a stalled request is cut at kStallTimeout).
constexpr double kSyncWait = 10;
// The requests' time-out, on the real clock: long enough that the loopback
// server's answer always comes first on a busy machine (at 0.2 s a list
// reply on 15 loaded cores came too late now and then), short enough that
// the stalled cases stay quick.
constexpr double kStallTimeout = 1.5;

std::string fileName(const std::string& date) { return flightRecordFileName(date); }

// The defaults describe a fresh record that still has to be uploaded. The distance of 42 serves as
// a mark to tell the phone's copy from another one, and the time equals the timestamp in the
// server totals used further down.
DetailInfo trailer(std::uint8_t needUpload = 1, std::uint8_t favourite = kDetailInfoNotFavourite) {
    DetailInfo info = freshDetailInfo();
    info.recordLineCount = 2;
    info.recordTimeStamp = 1432116000;
    info.needUpload = needUpload;
    info.isFavourite = favourite;
    info.totalDistance = 42;
    setDetailInfoText(info.aircraftName, sizeof info.aircraftName, "Halvern");
    // The serial is copied as exactly ten characters without a terminator. The totals are matched
    // to a record by this number, so it must agree with the "boardnum" of the overview reply.
    std::memcpy(info.boardNum, "AB12345678", 10);
    // An uploaded record carries its owner's tag.
    if (needUpload == 0) std::memcpy(info.ownerTag, flightRecordOwnerTag(kEmail).data(), sizeof info.ownerTag);
    return info;
}

std::vector<std::uint8_t> jpeg(int w, int h) {
    std::vector<std::uint8_t> rgba(std::size_t(w * h * 4), 90);
    return ui::Image::fromRGBA(rgba.data(), w, h)->jpegData(0.3);
}

// A closed record with a picture, and `tail` bytes after its trailer.
std::vector<std::uint8_t> record(const DetailInfo& info, std::size_t tail = 0) {
    // The pictures are encoded once and the telemetry is fixed, so equal arguments give equal
    // bytes. Tests rely on this when they call record() again just to find the trailer offset of a
    // file already on disk.
    static const std::vector<std::uint8_t> picture = jpeg(8, 4), crop = jpeg(4, 4);
    RecordFile f;
    for (int i = 0; i < 3; ++i) f.telemetry(osd(true, true, 22.5 + 0.001 * i, 113.9, 100, 30, 40, 0, std::uint16_t(10 * i)));
    f.close(info, {picture}, {crop});
    f.bytes.insert(f.bytes.end(), tail, 0xEE);
    return f.bytes;
}

std::string path(const std::string& date) { return flightRecordPath(date); }

// A record on the phone; its bytes.
std::vector<std::uint8_t> writeLocal(const std::string& date, const DetailInfo& info, std::size_t tail = 0) {
    const auto bytes = record(info, tail);
    fnd::files::writeAtomically(path(date), fnd::ByteView(bytes.data(), bytes.size()));
    return bytes;
}

// The first eight bytes of a closed record hold the offset of its trailer. For a record that was
// never closed this value is of no use.
std::int64_t trailerOffset(const std::vector<std::uint8_t>& bytes) { return at<std::int64_t>(bytes, 0); }

std::string trailerMd5(const std::vector<std::uint8_t>& bytes) {
    return RecordServer::trailerMd5(std::string(bytes.begin(), bytes.end()));
}

// The sync's notifications as they are posted (on the sync thread).
class SyncEvents {
public:
    // Observers run on the thread that posts, so the names keep the order of posting and the mutex
    // is needed. An instance must exist before the sync starts, or early notifications are missed.
    SyncEvents() {
        for (const char* name : {kSyncSuccessNotification, kSyncDeleteErrorNotification, kSyncUploadErrorNotification,
                                 kSyncDownLoadErrorNotification})
            tokens_.push_back(fnd::NotificationCenter::defaultCenter().addObserver(
                name,
                [this, name](const fnd::Notification&) {
                    std::lock_guard lock(mutex_);
                    names_.push_back(name);
                    changed_.notify_all();
                },
                fnd::Delivery::PostingThread));
    }
    // Waits for the n-th success notification.
    bool waitForEnd(int n = 1) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::duration<double>(kSyncWait),
                                 [&] { return count(kSyncSuccessNotification) >= n; });
    }
    std::vector<std::string> names() const {
        std::lock_guard lock(mutex_);
        return names_;
    }
    // Takes no lock: the caller must hold mutex_. Code outside the class uses countOf(), which
    // locks first.
    int count(const std::string& name) const {
        return static_cast<int>(std::count(names_.begin(), names_.end(), name));
    }
    int countOf(const std::string& name) const {
        std::lock_guard lock(mutex_);
        return count(name);
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> names_;
    // Declared last and so destroyed first: the observations go before the mutex, the condition
    // variable and the names that their callbacks use.
    std::vector<fnd::Observation> tokens_;
};

class RecordSyncTest : public fnd::testing::AppTest {
protected:
    // The server address is put into the defaults before a manager is made, and after the base
    // class has set up the application those defaults belong to.
    void SetUp() override {
        AppTest::SetUp();
        fnd::UserDefaults::standard().setString(kZYRRecordServerURLKey, server.baseURL());
    }
    // Makes a separate manager for each call, so state such as the reached list page carries over
    // only when a test keeps the pointer. The shorter time-out must be set before the sync starts,
    // for the stalled cases to end within kSyncWait.
    std::shared_ptr<ZYRUpDownLoadFileManager> manager(std::optional<ZYRRecordSyncAccount> account =
                                                          ZYRRecordSyncAccount{kToken, kEmail}) {
        auto m = std::make_shared<ZYRUpDownLoadFileManager>(std::move(account));
        ZYRUpDownLoadFileManager::Limits limits;
        limits.timeout = kStallTimeout;
        m->setLimits(limits);
        return m;
    }
    // One whole sync; the notifications it posted.
    std::vector<std::string> sync(const std::shared_ptr<ZYRUpDownLoadFileManager>& m,
                                  const std::vector<std::string>& files = {}, long timePeriod = -1) {
        // The observer comes first so that no notification is lost. The success notification marks
        // the end even of a run with errors, but it is posted from the sync thread while that is
        // still running, so waitForSyncEnd() has to follow before progress and networking state
        // are checked.
        SyncEvents events;
        m->startUploadThread(files, timePeriod);
        EXPECT_TRUE(events.waitForEnd());
        EXPECT_TRUE(m->waitForSyncEnd(kSyncWait));
        EXPECT_EQ(m->progressPercent(), 100);
        EXPECT_FALSE(m->isNetworking());
        return events.names();
    }
    void put(const std::string& date, const DetailInfo& info) {
        server.put(kToken, fileName(date), record(info));
    }
    // The list is written through the reader, so its format and its name, which depends on the
    // e-mail, come from the code that writes it in the application.
    void writeDeleteList(const std::vector<std::string>& dates) {
        ZYRFlightRecordReaderBinary reader(std::string(kEmail), std::string("Pilot"), nullptr);
        for (const auto& d : dates) reader.addDeleteFileToList(d);
    }
    std::string deleteListPath() const {
        return fnd::files::join(fnd::container::documentsPath(), flightRecordDeleteListName(kEmail));
    }

    RecordServer server;
};

const std::vector<std::string> kOnlySuccess{kSyncSuccessNotification};

std::vector<std::string> withErrorThenSuccess(const char* error) { return {error, kSyncSuccessNotification}; }

// ---------------------------------------------------------------- delete

TEST_F(RecordSyncTest, TheDeleteListGoesAsOneJsonObjectAndIsRemovedOnlyOnSuccess) {
    // The list is given dates, but the server gets full file names. On the phone it is kept as
    // quoted names each followed by a comma; the request wraps them in an object and leaves out
    // the last comma.
    const std::string expected = "{\"List\":[\"" + fileName(kDateA) + "\",\"" + fileName(kDateB) + "\"]}";
    const struct {
        ServerFault fault;
        bool removed;
    } cases[] = {
        {ServerFault::None, true},       {ServerFault::Refusal, false}, {ServerFault::BadStatus, false},
        {ServerFault::TooLarge, false},  {ServerFault::Short, false},   {ServerFault::Stall, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        // A failed case leaves its list behind. Without removing it, the next case would add to
        // the old names and the body would no longer match.
        fnd::files::remove(deleteListPath());
        writeDeleteList({kDateA, kDateB});
        server.fault(recordtest::kDeletePath, c.fault);
        const std::size_t before = server.requests(recordtest::kDeletePath).size();
        const auto names = sync(manager());
        const auto sent = server.requests(recordtest::kDeletePath);
        // The server keeps its requests across the cases, hence the count taken before. Exactly
        // one more means that a failed delete is not tried again within the same sync.
        ASSERT_EQ(sent.size(), before + 1);
        EXPECT_EQ(sent.back().body, expected);
        EXPECT_EQ(sent.back().header("Content-Type"), "application/octet-stream");
        EXPECT_EQ(sent.back().param("token"), kToken);
        EXPECT_EQ(fnd::files::exists(deleteListPath()), !c.removed);
        // A refused deletion is reported but does not stop the run: the remaining steps go on and
        // the success notification still comes last.
        EXPECT_EQ(names, c.removed ? kOnlySuccess : withErrorThenSuccess(kSyncDeleteErrorNotification));
    }
}

TEST_F(RecordSyncTest, ADeletionMadeWhileTheListTravelsStaysForTheNextSync) {
    writeDeleteList({kDateA});
    // The callback runs while the delete request is under way, after its body was put together.
    // When the reply comes, just the names that were sent may go from the list; removing the whole
    // file would lose the deletion of C.
    server.onRequest([this](const RecordServer::Request& r) {
        if (r.path == recordtest::kDeletePath) writeDeleteList({kDateC});
    });
    sync(manager());
    auto left = fnd::files::readAll(deleteListPath());
    ASSERT_TRUE(left);
    EXPECT_EQ(left->toString(), "\"" + fileName(kDateC) + "\",");
}

// ---------------------------------------------------------------- upload

TEST_F(RecordSyncTest, AnUploadIsTheFileUpToItsTrailerWithTheTagAndIsMarkedOnlyOnceAccepted) {
    const struct {
        ServerFault fault;
        bool accepted;
    } cases[] = {
        {ServerFault::None, true}, {ServerFault::Refusal, false}, {ServerFault::BadStatus, false},
        {ServerFault::Malformed, false}, {ServerFault::Stall, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        // The seven bytes after the trailer must stay on the phone but not travel: the body ends
        // at the trailer's offset plus kDetailInfoLength.
        const auto local = writeLocal(kDateA, trailer(), /*tail*/ 7);
        // An older copy on the server: a failed upload must not bring it over the phone's.
        DetailInfo old = trailer(0);
        // A distance of 1 against the phone's 42 shows which copy is on the phone afterwards. Were
        // the old one fetched, the value read back at offset 115 would be 1.
        old.totalDistance = 1;
        server.put(kToken, fileName(kDateA), record(old));
        server.fault(recordtest::kUploadPath, c.fault);
        const std::size_t before = server.requests(recordtest::kUploadPath).size();

        const auto names = sync(manager(), {fileName(kDateA)});

        const auto sent = server.requests(recordtest::kUploadPath);
        ASSERT_EQ(sent.size(), before + 1);
        EXPECT_EQ(sent.back().param("filename"), fileName(kDateA));
        const std::int64_t offset = trailerOffset(local);
        DetailInfo body{};
        ASSERT_EQ(sent.back().body.size(), static_cast<std::size_t>(offset) + kDetailInfoLength);
        EXPECT_EQ(0, std::memcmp(sent.back().body.data(), local.data(), static_cast<std::size_t>(offset)));
        std::memcpy(&body, sent.back().body.data() + offset, sizeof body);
        EXPECT_EQ(std::string(body.ownerTag, 16), flightRecordOwnerTag(kEmail));
        // The body already says "uploaded", so the server's copy is right from the start. On the
        // phone that byte changes only after acceptance, so a failed record keeps its 1 and is
        // still due for upload.
        EXPECT_EQ(body.needUpload, 0);

        const auto after = recordtest::readBytes(path(kDateA));
        // The owner's tag is expected on the phone in the failed cases too: it is written before
        // the outcome is known, while the upload mark at offset 82 waits for the reply.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(after.data()) + offset + 251, 16), flightRecordOwnerTag(kEmail));
        EXPECT_EQ(after[offset + 82], c.accepted ? 0 : 1);
        // The phone's record stays as it is (only the two bytes above change).
        EXPECT_EQ(after.size(), local.size());
        EXPECT_EQ(at<float>(after, offset + 115), 42.f);
        EXPECT_EQ(names, c.accepted ? kOnlySuccess : withErrorThenSuccess(kSyncUploadErrorNotification));
        // No download in any case, though the server lists a copy with a different trailer: a
        // record whose upload was tried in this run is left out of the downloads, whether or not
        // it was accepted.
        EXPECT_EQ(server.requests(recordtest::kDownloadPath).size(), 0u);
    }
}

TEST_F(RecordSyncTest, UploadedRecordsAreNotSentButTheirTrailersMd5IsKept) {
    // A and B on the phone, already uploaded; the server has A unchanged and an edited B.
    const DetailInfo a = trailer(0), b = trailer(0);
    // B differs from the phone's copy in the favourite byte alone. That changes the MD5 of its
    // trailer, which is enough to have it fetched, while the equal trailer of A is not.
    DetailInfo bOnServer = b;
    bOnServer.isFavourite = 1;
    writeLocal(kDateA, a);
    writeLocal(kDateB, b);
    put(kDateA, a);
    put(kDateB, bOnServer);
    // Makes sure that the server fixture and the local bytes agree on A's MD5. Otherwise a missing
    // download of A would prove nothing.
    EXPECT_EQ(RecordServer::trailerMd5(*server.file(kToken, fileName(kDateA))), trailerMd5(record(a)));

    EXPECT_EQ(sync(manager(), {fileName(kDateA), fileName(kDateB)}), kOnlySuccess);
    EXPECT_TRUE(server.requests(recordtest::kUploadPath).empty());
    EXPECT_EQ(server.params(recordtest::kDownloadPath, "filename"), std::vector<std::string>{fileName(kDateB)});
    // The favourite byte is 1 now, so the server's copy has replaced the phone's. The offset may
    // be taken from a rebuilt record because both copies have the same length up to the trailer.
    EXPECT_EQ(recordtest::readBytes(path(kDateB))[trailerOffset(record(b)) + kDetailInfoIsFavouriteOffset], 1);
}

// With no trailer to be found, the request is still made but with an empty body. The sync counts
// it as no error, and neither tag nor mark is written into the file, since there is no known place
// for them.
TEST_F(RecordSyncTest, ARecordWithoutItsTrailerGoesEmptyAndStaysAsItIs) {
    RecordFile open;  // never closed: the prefix points nowhere
    for (int i = 0; i < 3; ++i) open.telemetry(osd(true, true));
    open.write(kDateA);
    const auto before = recordtest::readBytes(path(kDateA));
    EXPECT_EQ(sync(manager(), {fileName(kDateA)}), kOnlySuccess);
    const auto sent = server.requests(recordtest::kUploadPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].body.empty());
    EXPECT_EQ(recordtest::readBytes(path(kDateA)), before);
}

// ---------------------------------------------------------------- list and downloads

TEST_F(RecordSyncTest, DownloadsAreChosenByMd5FavouriteAndAge) {
    // The time comes from the application's clock, not the system's, so the ages fit those the
    // sync works out under a manual clock.
    const long now = static_cast<long>(fnd::Clock::current().wallNow());
    const std::string recent = flightRecordDateString(now - 2 * kDay);
    const std::string oldPlain = flightRecordDateString(now - 31 * kDay);
    // Sixty seconds earlier than the plain record, to give it another name. Both are past the
    // 30-day limit, so the favourite mark alone decides that this one is fetched.
    const std::string oldFavourite = flightRecordDateString(now - 31 * kDay - 60);
    put(recent, trailer(0));
    put(oldPlain, trailer(0));
    put(oldFavourite, trailer(0, 1));
    server.put(kToken, kFlightRecordOverviewFileName, record(trailer(0)));  // never fetched
    // The name has the right beginning and end but just 25 characters: 16 for "ZYRFlightRecord_",
    // 5 for "short" and 4 for ".txt".
    server.put(kToken, "ZYRFlightRecord_short.txt", record(trailer(0)));   // under 26 characters

    EXPECT_EQ(sync(manager(), {}, 30 * kDay), kOnlySuccess);
    auto fetched = server.params(recordtest::kDownloadPath, "filename");
    // Both lists are sorted because the choice of records is checked here, not the order in which
    // they are fetched.
    std::sort(fetched.begin(), fetched.end());
    std::vector<std::string> expected{fileName(recent), fileName(oldFavourite)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(fetched, expected);
    for (const auto& name : expected)
        EXPECT_EQ(fnd::files::readAll(fnd::files::join(fnd::container::documentsPath(), name)).value_or(fnd::Data()).toString(),
                  *server.file(kToken, name));
    EXPECT_FALSE(fnd::files::exists(path(oldPlain)));

    // Without an age limit the old one comes too.
    EXPECT_EQ(sync(manager(), {}, -1), kOnlySuccess);
    EXPECT_TRUE(fnd::files::exists(path(oldPlain)));
}

TEST_F(RecordSyncTest, InvalidDownloadsAreNotSavedAndNamesOutsideTheFolderNeverAsked) {
    auto good = record(trailer(0));
    auto noMarker = good;
    // Offset 87 holds the check value 12345. With zero there the file has the right size and a
    // valid offset, and must be turned down for the missing check value alone.
    std::memset(noMarker.data() + trailerOffset(good) + 87, 0, 4);
    auto outside = good;
    // The offset equals the file's size, so the trailer would begin right after the last byte. The
    // check must hold the offset plus the trailer's length against the size, not just see that the
    // offset is positive.
    const std::int64_t past = static_cast<std::int64_t>(good.size());
    std::memcpy(outside.data(), &past, sizeof past);
    const std::string bytes(good.begin(), good.end());
    const struct {
        std::string name;
        std::optional<RecordServer::Response> reply;  // none: the name is never asked for
    } cases[] = {
        {"ZYRFlightRecord_../../../escaped_[0].txt", std::nullopt},
        {"ZYRFlightRecord_2015-05-20_[10-00-00]/x.txt", std::nullopt},
        {"ZYRFlightRecord_2015-05-20_[10-00-00].txt.part", std::nullopt},
        {fileName("2015-05-01_[00-00-01]"), RecordServer::Response::text(bytes.substr(0, 100))},
        {fileName("2015-05-01_[00-00-02]"), RecordServer::Response::text(bytes.substr(0, 11))},
        {fileName("2015-05-01_[00-00-03]"), RecordServer::Response::text(std::string(noMarker.begin(), noMarker.end()))},
        {fileName("2015-05-01_[00-00-04]"), RecordServer::Response::text(std::string(outside.begin(), outside.end()))},
        {fileName("2015-05-01_[00-00-05]"), RecordServer::Response::text(bytes, 500)},
        {fileName("2015-05-01_[00-00-06]"), RecordServer::Response::text(recordtest::kServerRefusal, 404)},
    };
    fnd::Array entries;
    for (const auto& c : cases) {
        entries.push_back(fnd::Value(fnd::Dictionary{{"FileName", fnd::Value(c.name)}, {"Md5", fnd::Value("x")},
                                                     {"IsFavourite", fnd::Value(1)}}));
        if (c.reply) server.download(c.name, *c.reply);
    }
    server.listEntries(entries);
    const std::vector<std::string> before = recordtest::recordFiles();

    const auto names = sync(manager());

    std::vector<std::string> asked;
    for (const auto& c : cases)
        if (c.reply) asked.push_back(c.name);
    EXPECT_EQ(server.params(recordtest::kDownloadPath, "filename"), asked);
    // Each of the nine entries gives one error, the three that were not asked for included, and
    // then the run ends with success. One bad entry does not keep the later ones from being tried.
    std::vector<std::string> expected(std::size(cases), kSyncDownLoadErrorNotification);
    expected.push_back(kSyncSuccessNotification);
    EXPECT_EQ(names, expected);
    EXPECT_EQ(recordtest::recordFiles(), before);
    // From the documents folder, "ZYRFlightRecord_.." counts as a folder name, the next ".."
    // leaves it and the one after leaves the documents folder. The file would therefore land in
    // the parent folder, which is where the check looks.
    const std::string home = fnd::files::deletingLastPathComponent(fnd::container::documentsPath());
    EXPECT_FALSE(fnd::files::exists(fnd::files::join(home, "escaped_[0].txt")));
}

TEST_F(RecordSyncTest, FullPagesLeadToTheNextAndALaterSyncGoesOnFromThere) {
    fnd::Array entries;
    // With 160 entries to a page, 161 make one full page and a second with a single entry. A full
    // page leads to the next; the short one ends the paging, so pages 1 and 2 are asked for.
    for (int i = 0; i < 161; ++i)  // skipped: too short to be a record
        entries.push_back(fnd::Value(fnd::Dictionary{{"FileName", fnd::Value("n" + std::to_string(i))}}));
    server.listEntries(entries);
    auto m = manager();
    EXPECT_EQ(sync(m), kOnlySuccess);
    EXPECT_EQ(server.params(recordtest::kListPath, "page"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(server.params(recordtest::kListPath, "pagesize"), (std::vector<std::string>{"160", "160"}));
    EXPECT_EQ(m->getListPage(), 2);
    // The same manager is used again, because the page reached is kept in it. The second sync
    // starts at page 2 and finds it still short, so it makes one list request.
    EXPECT_EQ(sync(m), kOnlySuccess);
    EXPECT_EQ(server.params(recordtest::kListPath, "page"), (std::vector<std::string>{"1", "2", "2"}));
}

TEST_F(RecordSyncTest, AListPageThatIsNoListEndsPagingWithAnError) {
    // A record is waiting on the server, so a page that was wrongly read as a list, or a second
    // request that got the real entries, would show as a file on the phone.
    put(kDateA, trailer(0));
    const struct {
        ServerFault fault;
        std::optional<std::string> body;  // the page's text in place of the entries
        bool error;
    } cases[] = {
        {ServerFault::Malformed, std::nullopt, true},
        {ServerFault::BadStatus, std::nullopt, true},
        {ServerFault::Stall, std::nullopt, true},
        {ServerFault::TooLarge, std::nullopt, true},
        {ServerFault::None, "{\"FileList\":null}", false},
        {ServerFault::None, "{\"FileList\":\"x\"}", true},
        {ServerFault::None, "[1,2]", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.value_or(std::to_string(static_cast<int>(c.fault))));
        server.fault(recordtest::kListPath, c.fault);
        server.listBody(c.body);
        const std::size_t pages = server.requests(recordtest::kListPath).size();
        const auto names = sync(manager());
        // One request for each case: a failed page is neither repeated nor followed by the next
        // one.
        EXPECT_EQ(server.requests(recordtest::kListPath).size(), pages + 1);
        EXPECT_EQ(names, c.error ? withErrorThenSuccess(kSyncDownLoadErrorNotification) : kOnlySuccess);
        EXPECT_FALSE(fnd::files::exists(path(kDateA)));
    }
}

// ---------------------------------------------------------------- totals

TEST_F(RecordSyncTest, TotalsAreStoredAndTheNextScanReadsThem) {
    // The second aircraft has just a flight count, so the missing fields must be accepted. Its
    // count still goes into the sum at entry 0.
    server.overview(R"({"List":[{"boardnum":"AB12345678","totaltime":6000,"totaldistance":1500.5,"totalflighttime":7,)"
                    R"("timestamp":1432116000,"locality":"Shenzhen"},{"boardnum":"CD12345678","totalflighttime":2}]})");
    // A record of the first aircraft, already in its server totals.
    writeLocal(kDateA, trailer(0));
    EXPECT_EQ(sync(manager()), kOnlySuccess);
    ASSERT_EQ(fnd::UserDefaults::standard().arrayForKey(kFlightRecordOverviewKey).size(), 2u);

    ZYRFlightRecordReaderBinary reader(std::string(kEmail), std::string("Pilot"), nullptr);
    reader.scanFile();
    // The phone's record carries the same timestamp as the server's totals, so it is not added
    // again: the distance stays 1500.5 instead of 1542.5, and the flights are 7 + 2 = 9, not 10. A
    // totaltime of 6000 reads back as 10 minutes, 600 units to the minute.
    ASSERT_EQ(reader.getFlightRecordNumber(), 1);
    // Entry 0 sums both; the aircraft without a record on the phone has no name and goes.
    ASSERT_EQ(reader.overviewModelArray().size(), 2u);
    EXPECT_EQ(reader.overviewModelArray()[1]->boardNum, "AB12345678");
    EXPECT_EQ(reader.getOverviewTotalTimeMin(1), 10);
    EXPECT_FLOAT_EQ(reader.getOverviewTotalDistanceM(1), 1500.5f);
    EXPECT_EQ(reader.getOverviewFlightTimes(0), "9");

    // What does not replace them: nothing to say, or a reply that is none.
    const struct {
        std::string body;
        ServerFault fault;
        bool error;
    } kept[] = {
        {R"({"List":null})", ServerFault::None, false}, {R"({"List":[]})", ServerFault::None, false},
        {R"({"List":{"a":1}})", ServerFault::None, true}, {R"({"Other":1})", ServerFault::None, true},
        {"", ServerFault::Malformed, true},              {"", ServerFault::BadStatus, true},
        {"", ServerFault::Stall, true},
    };
    for (const auto& c : kept) {
        SCOPED_TRACE(c.body + std::to_string(static_cast<int>(c.fault)));
        server.overview(c.body);
        server.fault(recordtest::kOverviewPath, c.fault);
        EXPECT_EQ(sync(manager()), c.error ? withErrorThenSuccess(kSyncDownLoadErrorNotification) : kOnlySuccess);
        EXPECT_EQ(fnd::UserDefaults::standard().arrayForKey(kFlightRecordOverviewKey).size(), 2u);
    }
}

// ---------------------------------------------------------------- the run

TEST_F(RecordSyncTest, ProgressAndNotificationsFollowTheStepsWithASeededRandom) {
    // The number is drawn here to learn it, then the seed is set again for the sync to draw the
    // same. No other rand() call may come between the second srand() and the sync.
    std::srand(4242);
    const int r = std::rand() % 7;
    std::srand(4242);
    writeDeleteList({kDateC});
    writeLocal(kDateA, trailer(1));
    writeLocal(kDateB, trailer(0));
    writeLocal(kDateC, trailer(1));
    put("2015-05-01_[00-00-01]", trailer(0));
    put("2015-05-01_[00-00-02]", trailer(0));
    auto m = manager();
    std::mutex mutex;
    std::vector<std::pair<std::string, int>> seen;
    // Runs while a request is being answered, away from the test thread, hence the mutex. The
    // progress noted is the one shown as the request arrived, not the value after its reply.
    server.onRequest([&](const RecordServer::Request& q) {
        std::lock_guard lock(mutex);
        seen.emplace_back(q.path, m->progressPercent());
    });

    EXPECT_EQ(sync(m, {fileName(kDateA), fileName(kDateB), fileName(kDateC)}), kOnlySuccess);
    // The same r is used throughout, so the run draws it once. Divisions are whole: C goes out at
    // r + 17 + 7 = r + 24 and the totals at r + 53 + 20 = r + 73. B is not sent, but it still
    // moves the progress on. The first download shows 53 without r.
    const std::vector<std::pair<std::string, int>> expected{
        {recordtest::kDeletePath, 1},
        {recordtest::kUploadPath, r + 17},            // A, the first of three
        {recordtest::kUploadPath, r + 17 + 30 / 4},   // C, after B (i = 1, n = 3)
        {recordtest::kListPath, r + 50},
        {recordtest::kDownloadPath, 53},
        {recordtest::kDownloadPath, r + 53},          // after the first of two
        {recordtest::kOverviewPath, r + 53 + 40 / 2},
    };
    std::lock_guard lock(mutex);
    EXPECT_EQ(seen, expected);
}

TEST_F(RecordSyncTest, StopMidRunSkipsTheRestAndStillEnds) {
    writeLocal(kDateA, trailer());
    writeLocal(kDateB, trailer());
    put("2015-05-01_[00-00-01]", trailer(0));
    auto m = manager();
    // The raw pointer keeps the callback, which the server holds, from owning the manager; the
    // test's own pointer outlives the sync.
    server.onRequest([raw = m.get()](const RecordServer::Request& q) {
        // The stop comes while A is on its way. That request is finished and its result recorded,
        // so server and phone agree, and then the remaining upload, the list and the totals are
        // left out without an error notification.
        if (q.path == recordtest::kUploadPath) raw->stopThread();
    });
    EXPECT_EQ(sync(m, {fileName(kDateA), fileName(kDateB)}), kOnlySuccess);
    EXPECT_EQ(server.params(recordtest::kUploadPath, "filename"), std::vector<std::string>{fileName(kDateA)});
    EXPECT_TRUE(server.requests(recordtest::kListPath).empty());
    EXPECT_TRUE(server.requests(recordtest::kDownloadPath).empty());
    EXPECT_TRUE(server.requests(recordtest::kOverviewPath).empty());
    // The one that went was accepted and marked; the other still waits.
    EXPECT_EQ(recordtest::readBytes(path(kDateA))[trailerOffset(record(trailer())) + 82], 0);
    EXPECT_EQ(recordtest::readBytes(path(kDateB))[trailerOffset(record(trailer())) + 82], 1);
}

TEST_F(RecordSyncTest, AStartWhileASyncRunsIsIgnored) {
    writeDeleteList({kDateA});
    auto m = manager();
    // The second start is made inside the delete request, when the first sync is certain to be
    // running. The other requests are passed over so that it is made once.
    server.onRequest([raw = m.get()](const RecordServer::Request& q) {
        if (q.path != recordtest::kDeletePath) return;
        raw->startUploadThread({}, -1);
        // The start has been looked at before this reply lets the sync go on.
        ZYRDispatch::sharedInstance()->getDispatchQueueWithName("ZYRUpDownLoadFileManager_dispatch_queue")->sync([] {});
    });
    // This observer spans both runs, besides the one that each sync() call makes for itself. Had
    // the inner start been accepted, there would be a third success and a third totals request.
    SyncEvents events;
    sync(m);
    server.onRequest({});
    // A second sync after the end does start.
    sync(m);
    EXPECT_EQ(events.countOf(kSyncSuccessNotification), 2);
    EXPECT_EQ(server.requests(recordtest::kOverviewPath).size(), 2u);
}

// ---------------------------------------------------------------- the account

TEST_F(RecordSyncTest, WithoutAnAccountNothingIsSentAndTheSyncStillEnds) {
    writeDeleteList({kDateB});
    const auto bytes = writeLocal(kDateA, trailer());
    // No account, an empty token and an empty e-mail must all behave alike: no request, no error,
    // and the run still ends with success.
    for (auto account : {std::optional<ZYRRecordSyncAccount>{}, std::optional<ZYRRecordSyncAccount>{{"", kEmail}},
                         std::optional<ZYRRecordSyncAccount>{{kToken, ""}}}) {
        EXPECT_EQ(sync(manager(account), {fileName(kDateA)}), kOnlySuccess);
    }
    EXPECT_EQ(server.requests().size(), 0u);
    // Not even the owner's tag is written, as there is no owner to name, and the delete list stays
    // for a later sync that has an account.
    EXPECT_EQ(recordtest::readBytes(path(kDateA)), bytes);
    EXPECT_TRUE(fnd::files::exists(deleteListPath()));
}

TEST_F(RecordSyncTest, TheSharedManagerTakesTheAccountAtCreationAndTheTotalsItsCurrentToken) {
    std::mutex mutex;
    std::string token = kToken;
    // The source is asked again on each call, so the token can be exchanged after the manager is
    // made. The lock is there because the sync thread may call it too.
    ZYRUpDownLoadFileManager::setAccountSource([&]() -> std::optional<ZYRRecordSyncAccount> {
        std::lock_guard lock(mutex);
        return ZYRRecordSyncAccount{token, kEmail};
    });
    auto shared = ZYRUpDownLoadFileManager::sharedInstance();
    EXPECT_EQ(shared, ZYRUpDownLoadFileManager::sharedInstance());
    EXPECT_EQ(shared->netAddr(), server.baseURL());
    {
        std::lock_guard lock(mutex);
        token = "tok-renewed";
    }
    writeDeleteList({kDateA});
    sync(shared);
    // Deletion and list use the token from the manager's creation; the totals ask the source again
    // and so send the renewed one.
    EXPECT_EQ(server.params(recordtest::kDeletePath, "token"), std::vector<std::string>{kToken});
    EXPECT_EQ(server.params(recordtest::kListPath, "token"), std::vector<std::string>{kToken});
    EXPECT_EQ(server.params(recordtest::kOverviewPath, "token"), std::vector<std::string>{"tok-renewed"});

    ZYRUpDownLoadFileManager::resetSharedInstance();
    // The old manager is still held by `shared`, so the new one cannot have got the same address
    // and the comparison is meaningful.
    EXPECT_NE(ZYRUpDownLoadFileManager::sharedInstance(), shared);
}

TEST_F(RecordSyncTest, TheTokenIsNeverLoggedAndGoesOnlyOverHttpsOrToThisMachine) {
    // The stalled list request puts a failed request to the local server in the log, so the search
    // below has an address to find with its token blanked out.
    server.fault(recordtest::kListPath, ServerFault::Stall);
    sync(manager());
    fnd::UserDefaults::standard().setString(kZYRRecordServerURLKey, "http://records.zyr.example:9090/");
    writeDeleteList({kDateA});
    const std::size_t before = server.requests().size();
    // The address is plain HTTP to another host, so the delete, list and totals requests are each
    // refused on the phone. That gives one delete error and two download errors before the closing
    // success.
    EXPECT_EQ(sync(manager()), (std::vector<std::string>{kSyncDeleteErrorNotification, kSyncDownLoadErrorNotification,
                                                         kSyncDownLoadErrorNotification, kSyncSuccessNotification}));
    EXPECT_EQ(server.requests().size(), before);
    const std::string log = ZYRLogCenter::defaultCenter()->logContent();
    // The redacted addresses must be found first; a log without any requests would pass the last
    // check without proving anything. The page number stays readable, as only the token's value is
    // replaced.
    EXPECT_NE(log.find("flight/list?token=<redacted>&page=1"), std::string::npos) << log;
    EXPECT_NE(log.find("records.zyr.example:9090/flight/delete?token=<redacted>"), std::string::npos) << log;
    EXPECT_EQ(log.find(kToken), std::string::npos) << log;
}

// ---------------------------------------------------------------- helpers

TEST(RecordSyncNames, TimeStampsMd5AndTheRecordNameForm) {
    EXPECT_EQ(ZYRUpDownLoadFileManager::getTimeStampFromFileName(fileName(kDateA)),
              *flightRecordTimeStampFromDate(kDateA));
    EXPECT_EQ(ZYRUpDownLoadFileManager::getTimeStampFromFileName("Other_2015-05-20_[10-00-00].txt"), -1);
    EXPECT_EQ(ZYRUpDownLoadFileManager::getTimeStampFromFileName("ZYRFlightRecord_garbage"), -1);
    EXPECT_EQ(ZYRUpDownLoadFileManager::getMd5("abc", 3, false), "900150983cd24fb0d6963f7d28e17f72");
    // The short form is the middle of the long one, characters 8 to 23 of the 32, not its first
    // half.
    EXPECT_EQ(ZYRUpDownLoadFileManager::getMd5("abc", 3, true), "3cd24fb0d6963f7d");
    EXPECT_EQ(ZYRUpDownLoadFileManager::flightRecordMd5(kEmail), ZYRFlightRecordReaderBinary::flightRecordMd5(kEmail));
    const struct {
        const char* name;
        bool valid;
    } names[] = {
        {"ZYRFlightRecord_2015-05-20_[10-00-00].txt", true},
        {"ZYRFlightRecord_2015-05-20_[10-00-0a].txt", false},
        {"ZYRFlightRecord_2015-05-20_[10-00-00].bin", false},
        {"ZYRFlightRecord_2015-05-20_[10-00-00]..txt", false},
        {"ZYRFlightRecord_2015/05/20_[10-00-00].txt", false},
        {"ZYRFlightRecord_../2015-05-20_[10-00].txt", false},
        {"zyrFlightRecord_2015-05-20_[10-00-00].txt", false},
        {"ZYRFlightRecordOverview.txt", false},
    };
    for (const auto& n : names) EXPECT_EQ(ZYRUpDownLoadFileManager::isRecordFileName(n.name), n.valid) << n.name;
}

}  // namespace recordsynctest
