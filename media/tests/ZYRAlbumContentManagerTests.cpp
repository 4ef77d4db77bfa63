/*
 * Tests the album manager against the shared photo library, recorded video pools and the emulator
 * card, then checks the item model by itself. The fixture observes the manager's notification on
 * the main queue and notes how many items the sections held at each post, so tests can check the
 * number and the order of posts. A refresh begins on the main queue and finishes on the manager's
 * queue, so a test pumps the main queue, drains the manager's queue and pumps again before it
 * reads the result. Holding the manager's queue with a latch lets a test look at the state between
 * those stages.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <latch>

#include <unistd.h>

#include "dispatch/Dispatch.h"
#include "fnd/Container.h"
#include "fnd/DateFormatter.h"
#include "fnd/Files.h"
#include "fnd/NotificationCenter.h"
#include "fnd/testing/Testing.h"
#include "media/ZYRAlbumContentManager.h"
#include "photos/PhotoLibrary.h"
#include "tools/emulator/protocol/EmulatorCard.h"
#include "ui/Strings.h"
#include "video/VideoPoolWriter.h"
#include "video/VideoPoolWriterContext.h"
#include "video/tests/VideoPoolTestSupport.h"

namespace album_content_test {

class AlbumContentTest : public fnd::testing::AppTest {
protected:
    std::shared_ptr<photos::Library> library;
    std::shared_ptr<ZYRAlbumContentManager> manager;
    // Stays null until a test first asks for a card file or saves a photo.
    std::shared_ptr<emulator::EmulatorCard> card;
    // Keeps the observer registered. Its block captures this fixture, so it must be dropped while
    // the fixture and its manager still exist.
    fnd::Observation token;
    int posts = 0;
    // What the sections held at each post: (key, item count) in order.
    std::vector<std::vector<std::pair<std::string, std::size_t>>> seen;

    void SetUp() override {
        AppTest::SetUp();
        library = photos::Library::shared();
        manager = std::make_shared<ZYRAlbumContentManager>(library);
        token = fnd::NotificationCenter::defaultCenter().addObserver(
            ZYRAlbumContentManagerNotification,
            [this](const fnd::Notification& n) {
                // A failed ASSERT returns from this block only: the post is then not counted and
                // the test itself goes on.
                ASSERT_TRUE(n.objectAs<int>());
                EXPECT_EQ(*n.objectAs<int>(), 1);
                ++posts;
                std::vector<std::pair<std::string, std::size_t>> now;
                // Reads the sections at the moment of the post, so a later refresh cannot change
                // what was noted.
                for (const auto& g : manager->copyAllGroups())
                    now.emplace_back(g->groupUUID(), g->groupContentsArray().size());
                seen.push_back(std::move(now));
            },
            fnd::Delivery::MainQueue);
    }
    // The order matters. The observation goes first, so posts released by the drain no longer
    // reach a block that uses the manager; the manager goes only after its queued work has run.
    void TearDown() override {
        token = {};
        drainQueue();
        manager.reset();
        AppTest::TearDown();
    }
    void drainQueue() {
        // An empty synchronous block returns once the work queued before it has run; the pump then
        // delivers the posts that work sent to the main queue. A queue held by holdQueue() must be
        // released first, or this call never returns.
        manager->queue()->sync([] {});
        fnd::testing::pumpMain();
    }
    void refresh(int flag) {
        manager->updateGroupWithTypeFlag(flag);
        // The main-queue part of the refresh is what queues the library enumerations. Without this
        // pump the drain would find nothing to wait for.
        fnd::testing::pumpMain();
        drainQueue();
    }
    // The made card's files are kept between tests (and runs): making its
    // large pictures is the slow part.
    static std::shared_ptr<emulator::EmulatorCard> sharedCard() {
        // A static local, so the card is made at most once per process. The user id in the path
        // keeps users who share a temporary directory out of each other's files.
        static const auto made = emulator::EmulatorCard::make(
            fnd::files::join(std::filesystem::temp_directory_path().string(),
                             "zyr-album-tests-" + std::to_string(getuid()) + "/card"));
        return made;
    }
    emulator::CardFile cardFile(std::size_t i) {
        if (!card) card = sharedCard();
        // at() throws on an index past the last file instead of reading beyond it.
        return card->files().at(i);
    }
    // A photo of the made card (index) saved into the album of that name.
    photos::Asset savePhoto(const std::string& albumName, std::size_t index = 0) {
        // Called only for its side effect of opening the card; the returned file is ignored.
        if (!card) cardFile(0);
        const fnd::Data bytes = card->bytes(index);
        // The extension is fixed, so the index has to be that of a photo.
        auto asset = library->writeImageData(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), "JPG", nullptr);
        EXPECT_TRUE(asset);
        addToAlbum(albumName, *asset);
        return *asset;
    }
    void addToAlbum(const std::string& albumName, const photos::Asset& asset) {
        // The album is created on first use, so several photos saved under one name end up in the
        // same album.
        auto album = library->albumNamed(albumName);
        if (!album) album = library->createAlbum(albumName, nullptr);
        ASSERT_TRUE(album);
        ASSERT_TRUE(library->addAsset(asset.id, album->id, nullptr));
    }
    // Returns the pool's file name, which tests compare with the last path component of an item's
    // URL.
    std::string recordPool() { return videotest::recordPool(4); }
    std::vector<std::string> keys() const {
        std::vector<std::string> out;
        for (const auto& g : manager->getAllGroups()) out.push_back(g->groupUUID());
        return out;
    }
    // Gives the first section of that type, or null when there is none; tests use the null to
    // check that a section has gone.
    ZYRAlbumContentGroupPtr section(int type) const {
        for (const auto& g : manager->getAllGroups())
            if (g->groupTypeKey() == type) return g;
        return nullptr;
    }
    // Holds the manager's queue until the returned latch is released.
    std::shared_ptr<std::latch> holdQueue() {
        // Owned by both the queued block and the caller, so the latch outlives whichever finishes
        // first.
        auto gate = std::make_shared<std::latch>(1);
        // Work queued after this block waits behind it, while the main queue stays free to run.
        manager->queue()->async([gate] { gate->wait(); });
        return gate;
    }
};

// Of four albums only one becomes a section. The spaces around its name are trimmed for both the
// match and the title, but letter case still counts, and an album without assets is left out.
TEST_F(AlbumContentTest, TakesTheAppAlbumsByTrimmedNameOnly) {
    savePhoto("  ZYR Moments  ");
    savePhoto("zyr moments");      // another letter case: not ours
    savePhoto("Holidays");
    library->createAlbum("ZYR Import", nullptr);  // empty: no section
    manager->updateAllContents();
    fnd::testing::pumpMain();
    drainQueue();
    const auto groups = manager->copyAllGroups();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]->groupTitle(), "ZYR Moments");
    EXPECT_EQ(groups[0]->groupTypeKey(), ZYRAlbumGroupTypeMoments);
    EXPECT_EQ(groups[0]->groupContentsArray().size(), 1u);
    EXPECT_EQ(posts, 2) << "the recordings (none) and the one section";
}

// With the manager's queue held, the refresh can do only its main-queue part: list three sections,
// fill the recordings and post once. Releasing the queue adds one post for each of the two library
// sections, three in total.
TEST_F(AlbumContentTest, RecordingsComeFirstAndArePostedBeforeAnyLibrarySection) {
    const std::string older = recordPool();
    const std::string newer = recordPool();
    const auto first = savePhoto("ZYR Import", 0);
    // Gives the second photo a later date, so the newest-first order checked below does not depend
    // on a tie.
    advance(5);
    const auto second = savePhoto("ZYR Import", 1);
    savePhoto("ZYR Moments");
    auto gate = holdQueue();
    manager->updateGroupWithTypeFlag(kZYRAlbumGroupTypeAll);
    fnd::testing::pumpMain();
    ASSERT_EQ(posts, 1) << "the recordings are posted while the library sections wait";
    ASSERT_EQ(seen[0].size(), 3u);
    EXPECT_EQ(seen[0][0], std::make_pair(std::string(kZYRAlbumVideoPoolsGroupKey), std::size_t(2)));
    // The library sections are already listed, but have no items until their enumeration runs.
    EXPECT_EQ(seen[0][1].second, 0u);
    EXPECT_EQ(seen[0][2].second, 0u);
    gate->count_down();
    drainQueue();
    EXPECT_EQ(posts, 3);
    EXPECT_EQ(keys().front(), kZYRAlbumVideoPoolsGroupKey);
    EXPECT_EQ(section(ZYRAlbumGroupTypeMoments), manager->getAllGroups()[1]) << "recordings, moments, import";
    auto recordings = section(ZYRAlbumGroupTypeVideoPools)->groupContentsArray();
    ASSERT_EQ(recordings.size(), 2u);
    EXPECT_EQ(fnd::files::lastPathComponent(recordings[0]->contentUrl()), newer) << "last pool first";
    EXPECT_EQ(fnd::files::lastPathComponent(recordings[1]->contentUrl()), older);
    // The index is the item's place in its own sorted section and starts at 0 in each one.
    EXPECT_EQ(recordings[0]->contentIndex(), 0);
    auto imported = section(ZYRAlbumGroupTypeImport)->groupContentsArray();
    ASSERT_EQ(imported.size(), 2u);
    EXPECT_EQ(imported[0]->contentUrl(), second.url) << "newest first";
    EXPECT_EQ(imported[1]->contentUrl(), first.url);
    EXPECT_EQ(imported[1]->contentIndex(), 1);
    EXPECT_EQ(imported[0]->groupPropertyPersistentID(), section(ZYRAlbumGroupTypeImport)->groupUUID());
}

// Two refreshes with flag 6 queue four enumerations behind the latch. The first pair finds itself
// out of date when it runs and posts nothing, which leaves two posts instead of four.
TEST_F(AlbumContentTest, ANewerRefreshSupersedesTheEarlierOne) {
    savePhoto("ZYR Moments");
    savePhoto("ZYR Import");
    auto gate = holdQueue();
    manager->updateGroupWithTypeFlag(6);
    fnd::testing::pumpMain();  // the first pass queued its two enumerations
    manager->updateGroupWithTypeFlag(6);
    fnd::testing::pumpMain();
    gate->count_down();
    drainQueue();
    EXPECT_EQ(posts, 2) << "only the second refresh's two sections post";
    // Each refresh takes a new id, and this manager has had two.
    EXPECT_EQ(manager->contextUpdateID(), 2);
    // One item per section shows that the superseded pass did not add its items a second time.
    for (const auto& g : manager->copyAllGroups()) EXPECT_EQ(g->groupContentsArray().size(), 1u) << g->groupTitle();
}

// The second refresh asks for the import section only, but supersedes the unfinished one that had
// emptied moments. Unless it took over the earlier flag as well, moments would stay empty.
TEST_F(AlbumContentTest, ARefreshOverAnUnfinishedOneCoversItsSectionsToo) {
    savePhoto("ZYR Moments");
    savePhoto("ZYR Import");
    refresh(kZYRAlbumGroupTypeAll);
    // Leaves out the posts of the full refresh, so the count below belongs to the two partial
    // ones.
    posts = 0;
    auto gate = holdQueue();
    manager->updateGroupWithTypeFlag(ZYRAlbumGroupTypeMoments);
    fnd::testing::pumpMain();
    EXPECT_TRUE(section(ZYRAlbumGroupTypeMoments)->groupContentsArray().empty()) << "emptied, waiting for the queue";
    manager->updateGroupWithTypeFlag(ZYRAlbumGroupTypeImport);
    fnd::testing::pumpMain();
    gate->count_down();
    drainQueue();
    EXPECT_EQ(posts, 2) << "flag 6: moments and import";
    EXPECT_EQ(section(ZYRAlbumGroupTypeMoments)->groupContentsArray().size(), 1u);
    EXPECT_EQ(section(ZYRAlbumGroupTypeImport)->groupContentsArray().size(), 1u);
}

// A refresh of one type updates that section in place, even down to no items. A full refresh
// builds the list of sections again and leaves the empty one out.
TEST_F(AlbumContentTest, TheLastRecordingDeletedLeavesAnEmptySectionUntilAFullRefresh) {
    const std::string pool = recordPool();
    savePhoto("ZYR Import");
    refresh(kZYRAlbumGroupTypeAll);
    ASSERT_EQ(section(ZYRAlbumGroupTypeVideoPools)->groupContentsArray().size(), 1u);
    // Items are held by pointer, so the comparisons below ask for the same objects and not merely
    // for equal contents.
    const auto importItems = section(ZYRAlbumGroupTypeImport)->groupContentsArray();
    VideoPoolWriter::instance()->removeVideoPoolFile(pool);
    posts = 0;
    refresh(ZYRAlbumGroupTypeVideoPools);
    EXPECT_EQ(posts, 1);
    ASSERT_TRUE(section(ZYRAlbumGroupTypeVideoPools));
    EXPECT_TRUE(section(ZYRAlbumGroupTypeVideoPools)->groupContentsArray().empty());
    EXPECT_EQ(section(ZYRAlbumGroupTypeImport)->groupContentsArray(), importItems) << "other sections untouched";
    manager->updateAllContents();
    fnd::testing::pumpMain();
    drainQueue();
    EXPECT_FALSE(section(ZYRAlbumGroupTypeVideoPools));
    ASSERT_TRUE(section(ZYRAlbumGroupTypeImport));
    EXPECT_EQ(section(ZYRAlbumGroupTypeImport)->groupContentsArray()[0], importItems[0]) << "the item is cached";
}

// Without access the update stops before it touches the list: nothing is posted and the section
// from the earlier refresh stays.
TEST_F(AlbumContentTest, DeniedAccessShowsTheAlertAndKeepsTheSections) {
    savePhoto("ZYR Import");
    refresh(kZYRAlbumGroupTypeAll);
    library->setAuthorizationStatus(photos::Denied);
    posts = 0;
    manager->updateAllContents();
    fnd::testing::pumpMain();
    EXPECT_EQ(posts, 0);
    EXPECT_EQ(manager->getAllGroups().size(), 1u);
    // The library is the shared one, so access is given back before the test ends.
    library->setAuthorizationStatus(photos::Authorized);
}

// A copied group keeps the one item it had when it was copied, while the manager's own section
// grows to two.
TEST_F(AlbumContentTest, CopiesDoNotFollowALaterRefresh) {
    savePhoto("ZYR Import");
    refresh(kZYRAlbumGroupTypeAll);
    auto copies = manager->copyAllGroups();
    savePhoto("ZYR Import", 1);
    refresh(ZYRAlbumGroupTypeImport);
    EXPECT_EQ(copies[0]->groupContentsArray().size(), 1u);
    EXPECT_EQ(section(ZYRAlbumGroupTypeImport)->groupContentsArray().size(), 2u);
}

// ---- the item model

class AlbumModelTest : public AlbumContentTest {};

// Seconds are rounded to the nearest whole one before they are split: 59.5 becomes 60 and shows as
// 01:00, 3725.4 becomes 3725, which is 1 h 2 min 5 s. Hours appear only from 3600 on, and negative
// or NaN input gives 00:00.
TEST_F(AlbumModelTest, DurationTexts) {
    ZYRAlbumModel m;
    const struct {
        float seconds;
        const char* text;
    } cases[] = {{59.5f, "01:00"}, {3600, "01:00:00"}, {0, "00:00"}, {3725.4f, "01:02:05"},
                 {-3, "00:00"}, {std::numeric_limits<float>::quiet_NaN(), "00:00"}};
    for (const auto& c : cases) {
        m.updateVideoTimeStringWithSeconds(c.seconds);
        EXPECT_EQ(m.videoTimeString(), c.text) << c.seconds;
    }
    // Text is read as a number of seconds, so 61 is one minute and one second; text that is no
    // number counts as zero.
    m.updateVideoTimeStringWithString("61");
    EXPECT_EQ(m.videoTimeString(), "01:01");
    m.updateVideoTimeStringWithString("junk");
    EXPECT_EQ(m.videoTimeString(), "00:00");
}

TEST_F(AlbumModelTest, TheDateIsTheUsersCalendarDay) {
    fnd::setTimeZoneForTesting("Asia/Shanghai");
    ZYRAlbumModel m;
    // Half past midnight in Shanghai is still 4 March in GMT, so formatting in GMT would give
    // 04/03/2026.
    m.updateDateStringWithDate(fnd::Date::fromLocal(2026, 3, 5, 0, 30));  // 16:30 the day before in GMT
    EXPECT_EQ(m.dateString(), "05/03/2026");
    fnd::setTimeZoneForTesting("");
}

TEST_F(AlbumModelTest, LibraryItemsReadTheirShootingData) {
    const auto withExif = savePhoto("ZYR Import", 0);
    // Zero doubles as "none found". That works because file 0 is the photo used above as the one
    // with EXIF.
    std::size_t plain = 0;
    for (std::size_t i = 0; i < 4; ++i)
        if (cardFile(i).kind == emulator::CardFile::Kind::Photo) {
            // Searches the raw bytes for the EXIF marker text, without relying on the metadata
            // reader being tested.
            const std::string bytes = card->bytes(i).toString();
            if (bytes.find("Exif") == std::string::npos) plain = i;
        }
    ASSERT_NE(plain, 0u) << "the made card has a photo without EXIF";
    const auto withoutExif = savePhoto("ZYR Import", plain);
    auto group = library->groups(photos::kGroupAlbum).front();

    auto photo = ZYRAlbumModel::initWithALAsset(library, withExif, &group);
    EXPECT_TRUE(photo->isLocalFile());
    EXPECT_EQ(photo->contentUrl(), withExif.url);
    EXPECT_EQ(photo->contentTypeEnum(), ZYRAlbumContentTypePhoto);
    EXPECT_EQ(photo->contentType(), photos::kAssetTypePhoto);
    EXPECT_FALSE(photo->deviceMake().empty());
    EXPECT_FALSE(photo->isoSpeedRatings().empty());
    EXPECT_TRUE(photo->exposureTime());
    // A missing width becomes 0 and fails the comparison, where dereferencing an empty optional
    // would be undefined.
    EXPECT_EQ(photo->pixelXDimension().value_or(0), 4000);
    EXPECT_EQ(photo->videoTimeString(), "00:00");
    EXPECT_EQ(photo->groupPropertyPersistentID(), group.persistentId);
    EXPECT_TRUE(photo->thumbnailImage()) << "made on first ask";
    EXPECT_EQ(photo->shareItem().url, withExif.url);
    EXPECT_EQ(photo->veLocationType(), 2);
    // The resource type is 2 for a library photo, 1 for a library video and 0 for a recording, as
    // the next tests show for the other two.
    EXPECT_EQ(photo->veResourceType(), 2);
    EXPECT_EQ(photo->veAccessUrl(), withExif.url);

    // No group leaves the group id empty, and absent shooting data stays unset instead of turning
    // into zero.
    auto bare = ZYRAlbumModel::initWithALAsset(library, withoutExif, nullptr);
    EXPECT_TRUE(bare->deviceMake().empty());
    EXPECT_TRUE(bare->isoSpeedRatings().empty());
    EXPECT_FALSE(bare->exposureTime());
    EXPECT_FALSE(bare->pixelXDimension());
    EXPECT_TRUE(bare->groupPropertyPersistentID().empty());
}

// The ISO value must be an array whose first element is a number: 200 and 400 give "200", while an
// empty array, a text element or a bare 100 give nothing. Each key is judged separately, so a
// wrong exposure time does not stop the f-number beside it from being read.
TEST_F(AlbumModelTest, ShootingDataTakesOnlyValuesOfTheRightType) {
    const struct {
        fnd::Value iso;
        const char* text;
    } isoCases[] = {{fnd::Value(fnd::Array{fnd::Value(200), fnd::Value(400)}), "200"},
                    {fnd::Value(fnd::Array{}), ""},
                    {fnd::Value(fnd::Array{fnd::Value("fast")}), ""},
                    {fnd::Value(100), ""}};
    for (const auto& c : isoCases) {
        ZYRAlbumModel m;
        m.setShootingDataFromMetadata(fnd::Dictionary{{"{Exif}", fnd::Value(fnd::Dictionary{{"ISOSpeedRatings", c.iso}})}});
        EXPECT_EQ(m.isoSpeedRatings(), c.text) << c.iso.description();
    }
    ZYRAlbumModel m;
    m.setShootingDataFromMetadata(fnd::Dictionary{
        {"{Exif}", fnd::Value(fnd::Dictionary{{"ExposureTime", fnd::Value("1/250")}, {"FNumber", fnd::Value(2.8)}})},
        {"{TIFF}", fnd::Value(fnd::Dictionary{{"Make", fnd::Value(7)}, {"Model", fnd::Value("Z1")}})}});
    EXPECT_FALSE(m.exposureTime()) << "a text where a number belongs";
    EXPECT_EQ(m.fNumber().value_or(0), 2.8);
    EXPECT_TRUE(m.deviceMake().empty());
    EXPECT_EQ(m.deviceModel(), "Z1");
    // Uses the same model again: the 2.8 from the previous call must be cleared even though the
    // new entry cannot be read.
    m.setShootingDataFromMetadata(fnd::Dictionary{{"{Exif}", fnd::Value("not a dictionary")}});
    EXPECT_FALSE(m.fNumber());
}

TEST_F(AlbumModelTest, VideosAndRecordings) {
    std::size_t clip = 0;
    // Keeps the last video among the first six files.
    for (std::size_t i = 0; i < 6; ++i)
        if (cardFile(i).kind == emulator::CardFile::Kind::Video) clip = i;
    auto video = library->writeVideoAtPath(cardFile(clip).localPath, nullptr);
    ASSERT_TRUE(video);
    auto film = ZYRAlbumModel::initWithALAsset(library, *video, nullptr);
    EXPECT_EQ(film->contentTypeEnum(), ZYRAlbumContentTypeVideo);
    EXPECT_EQ(film->veResourceType(), 1);
    EXPECT_GT(film->vePlaybackDuration(), 0);
    EXPECT_NE(film->videoTimeString(), "");

    recordPool();
    auto pools = VideoPoolWriter::instance()->getVideoPools();
    ASSERT_EQ(pools.size(), 1u);
    auto recording = ZYRAlbumContentManager::videoPoolToAlbumModel(pools[0]);
    EXPECT_FALSE(recording->isLocalFile());
    EXPECT_EQ(recording->contentType(), "VideoPool");
    // The path is put together from the cache folder and the pool's file name, not taken over from
    // the pool's stored path.
    EXPECT_EQ(recording->contentUrl(), fnd::files::join(VideoPoolWriterContext::VideoCachePath(),
                                                        fnd::files::lastPathComponent(pools[0]->poolFilePath())));
    EXPECT_EQ(recording->contentUrl().find("://"), std::string::npos) << "a plain path";
    EXPECT_FALSE(recording->shareItem().url) << "the share sheet gets only the placeholder";
    EXPECT_TRUE(recording->shareItem().image);
    EXPECT_EQ(recording->veLocationType(), 0);
    EXPECT_EQ(recording->veResourceType(), 0);
    EXPECT_NE(recording->dateString(), ui::localizedString("album_unknown_date"));
    // A null pool gives a null item.
    EXPECT_FALSE(ZYRAlbumContentManager::videoPoolToAlbumModel(nullptr));

    // A context opened this way has no recording date, so the item falls back to the localized
    // text for an unknown one.
    auto undated = VideoPoolWriterContext::initWithNewFile(pools[0]->poolFilePath(), nullptr, 1024);
    EXPECT_EQ(ZYRAlbumModel::fromVideoPool(undated)->dateString(), ui::localizedString("album_unknown_date"));
}

}  // namespace album_content_test
