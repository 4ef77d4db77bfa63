// The cloud album: its page record and records by the reading rule, its two
// lists against the web fakes, and its placeholder grid.
#include <gtest/gtest.h>

#include <atomic>

#include "community/account/tests/CommunityFakesTest.h"
#include "community/account/tests/CommunityServiceTest.h"
#include "community/usercenter/ZYRAlbumCloudModel.h"
#include "community/usercenter/ZYRCloudAlbumViewController.h"
#include "fnd/PropertyList.h"
#include "ui/CollectionViewLayout.h"

namespace cloud_album_tests {

// Text that does not parse, or whose top level is not an object, gives an empty dictionary, so a
// slip in a test's JSON shows as failed field checks further down.
fnd::Dictionary parsed(const char* json) {
    auto value = fnd::json::parse(json);
    return value && value->isDictionary() ? value->dictionary() : fnd::Dictionary{};
}

// Keeps what a list call hands to its block, for the test to look at after the wait. Use a fresh
// one for each call, since records and error are overwritten while calls goes on counting.
template <class Record>
struct Listed {
    bool done = false;
    int calls = 0;
    std::vector<std::shared_ptr<const Record>> records;
    std::optional<fnd::Error> error;
    ZYRAlbumCloudListBlock<Record> block() {
        // The block holds a bare pointer to this object, so the object has to stay in place until
        // the reply has come; the tests wait for done before it leaves scope.
        return [this](const std::vector<std::shared_ptr<const Record>>& r, const std::optional<fnd::Error>& e) {
            ++calls;
            records = r;
            error = e;
            // Set last, so that a test that sees done also finds the records and the error filled
            // in.
            done = true;
        };
    }
};

TEST(CloudAlbumRecords, ThePageRecordReadsCurrentPageAndNullsGiveZeroOrEmpty) {
    // Numbers arrive both as JSON numbers and as text here, and both must read as integers. The
    // stray "page":9 is there to show that it does not override current_page.
    const ZYRAlbumCloudModel page(parsed(
        R"({"status":"2","status_msg":"ok","current_page":"3","page":9,"page_size":24,"total_page":5,"total_count":"101"})"));
    EXPECT_EQ(page.current_page, 3);
    EXPECT_EQ(page.page_size, 24);
    EXPECT_EQ(page.status, 2);
    EXPECT_EQ(page.total_page, 5);
    EXPECT_EQ(page.total_count, 101);
    EXPECT_EQ(page.status_msg, fnd::Value("ok"));
    // The reply has no items key, so both arrays must come out empty.
    EXPECT_TRUE(page.photoModelArray.empty());
    EXPECT_TRUE(page.videoModelArray.empty());

    // "page" alone is not the cloud album's page number.
    const ZYRAlbumCloudModel feedShaped(parsed(R"({"page":4,"status_msg":null})"));
    EXPECT_EQ(feedShaped.current_page, 0);
    EXPECT_EQ(feedShaped.status_msg, fnd::Value(std::string()));

    // Two kinds of nothing are tried: no value at all (a null pointer) and a JSON null. Both
    // become the empty string, while a number passes through unchanged and is not turned into
    // text.
    const fnd::Value null;
    const fnd::Value number(7);
    EXPECT_EQ(ZYRAlbumCloudModel::getNotNullStringWithString(nullptr), fnd::Value(std::string()));
    EXPECT_EQ(ZYRAlbumCloudModel::getNotNullStringWithString(&null), fnd::Value(std::string()));
    EXPECT_EQ(ZYRAlbumCloudModel::getNotNullStringWithString(&number), number);
}

TEST(CloudAlbumRecords, PhotosAndVideosReadTheirKeysNullsGiveZeroNoOrEmpty) {
    // lat comes as text and lng as a number; both must end up as the same kind of float.
    const ZYRAlbumCloudPhotoModel photo(parsed(
        R"({"account_id":12,"created_at":"2015-03-01","description":"Lake","lat":"22.5","lng":-3.25,
            "make":"ZYR","md5":"abc","model":"Z1","title":"T"})"));
    EXPECT_EQ(photo.account_id, fnd::Value(12));  // a number for a text stays a number
    EXPECT_EQ(photo.descriptionString, fnd::Value("Lake"));
    EXPECT_FLOAT_EQ(photo.lat, 22.5f);
    EXPECT_FLOAT_EQ(photo.lng, -3.25f);
    EXPECT_EQ(photo.md5, fnd::Value("abc"));
    EXPECT_EQ(photo.title, fnd::Value("T"));
    // "make" is left out altogether while the title is null, so the checks cover a missing key as
    // well as a null one.
    const ZYRAlbumCloudPhotoModel nullPhoto(parsed(R"({"lat":null,"lng":null,"title":null})"));
    EXPECT_EQ(nullPhoto.lat, 0.0f);
    EXPECT_EQ(nullPhoto.lng, 0.0f);
    EXPECT_EQ(nullPhoto.title, fnd::Value(std::string()));
    EXPECT_EQ(nullPhoto.make, fnd::Value(std::string()));

    // The id is text and must become the number 42, and the text "yes" must read as true.
    const ZYRAlbumCloudVideoModel video(parsed(
        R"({"id":"42","is_join":"yes","provider":2,"title":"V","duration":"01:02","embed_url":"https://e.example/1",
            "thumbnail_small_url":"https://t.example/s.png","run_status":"done","updated_at":"2015-03-02"})"));
    EXPECT_EQ(video.id_Num, 42);
    EXPECT_TRUE(video.is_join);
    EXPECT_EQ(video.provider, 2);
    EXPECT_EQ(video.duration, fnd::Value("01:02"));
    EXPECT_EQ(video.embed_url, fnd::Value("https://e.example/1"));
    EXPECT_EQ(video.thumbnail_small_url, fnd::Value("https://t.example/s.png"));
    EXPECT_EQ(video.run_status, fnd::Value("done"));
    const ZYRAlbumCloudVideoModel nullVideo(parsed(R"({"id":null,"is_join":null,"provider":null,"location":null})"));
    EXPECT_EQ(nullVideo.id_Num, 0);
    EXPECT_FALSE(nullVideo.is_join);
    EXPECT_EQ(nullVideo.provider, 0);
    EXPECT_EQ(nullVideo.location, fnd::Value(std::string()));
    EXPECT_EQ(nullVideo.reference_url, fnd::Value(std::string()));
}

// Adds nothing to the base; it only gives these tests a suite name of their own.
class CloudAlbumWithTheFakes : public community_fakes_testing::CommunityFakesTest {};

TEST_F(CloudAlbumWithTheFakes, EachListAsksItsPathWithThePageInTheQuery) {
    command("community page-key current_page");
    Listed<ZYRAlbumCloudPhotoModel> photos;
    // The third argument becomes the last part of the path and the first two go into the query
    // unchanged, which is why page and size are passed as text.
    auto task = ZYRAlbumCloudModel::albumCloudPhotoWithPageNum("2", "24", "latest", photos.block());
    EXPECT_TRUE(task);
    ASSERT_TRUE(waitFor([&] { return photos.done; }));
    EXPECT_FALSE(photos.error);
    const fnd::Value asked = lastRequest();
    EXPECT_EQ(asked["method"].string(), "GET");
    EXPECT_EQ(asked["target"].string(), "api/photos/latest?page=2&page_size=24");
    // The fakes fill the page to the size asked for. Asserted rather than expected, because the
    // next lines index into the list.
    ASSERT_EQ(photos.records.size(), 24u);
    EXPECT_EQ(photos.records[0]->created_at, fnd::Value("2015-03-01T10:20:30Z"));
    EXPECT_FLOAT_EQ(photos.records[1]->lat, 22.5f);  // an odd work's number as a numeric string

    Listed<ZYRAlbumCloudVideoModel> videos;
    ZYRAlbumCloudModel::albumCloudVideoWithPageNum("1", "10", "popular", videos.block());
    ASSERT_TRUE(waitFor([&] { return videos.done; }));
    EXPECT_EQ(lastRequest()["target"].string(), "api/videos/popular?page=1&page_size=10");
    ASSERT_EQ(videos.records.size(), 10u);
    EXPECT_GT(videos.records[0]->id_Num, 0);
    EXPECT_FALSE(videos.records[0]->embed_url.toString().empty());

    // A failure: an empty list (never none) and the client's error, once.
    command("community fail api/videos/popular 500");
    // A new object, so that the ten records of the call above cannot be mistaken for this reply
    // and the count starts at zero.
    Listed<ZYRAlbumCloudVideoModel> failed;
    ZYRAlbumCloudModel::albumCloudVideoWithPageNum("1", "10", "popular", failed.block());
    ASSERT_TRUE(waitFor([&] { return failed.done; }));
    // done looks the same after one call or two; only the counter shows that the block was not
    // called twice by this point.
    EXPECT_EQ(failed.calls, 1);
    EXPECT_TRUE(failed.records.empty());
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->code, net::kErrorBadStatus);

    // No block: still sent.
    const std::size_t before = requestCount();
    // Without a block there is no done to wait for, so the growing request count is the only sign
    // that the request went out.
    ZYRAlbumCloudModel::albumCloudPhotoWithPageNum("1", "5", "popular", nullptr);
    ASSERT_TRUE(waitFor([&] { return requestCount() == before + 1; }));
    drain();
}

class CloudAlbumWithAHandMadeService : public community_service_testing::CommunityServiceTest {};

TEST_F(CloudAlbumWithAHandMadeService, ItemsEmptyMissingOrNullGiveAnEmptyListAndNoError) {
    // The handler is registered once and reads the current reply through this shared pointer, so
    // each round only swaps the text. It is atomic because the handler may run on another thread
    // than the test.
    auto current = std::make_shared<std::atomic<const char*>>();
    service().get("/api/photos/mine", [current](const net::testing::TestRequest&) {
        return net::testing::TestResponse::json(current->load());
    });
    // The last reply holds a dictionary and the bare number 7. Only the dictionary can become a
    // record, so one is expected there and none for the three others.
    for (const char* reply : {R"({"status":0,"items":[]})", R"({"status":0})", R"({"items":null})",
                              R"({"status":5,"status_msg":"refused","items":[{"title":"kept"},7]})"}) {
        // Stored before the request is sent; the pointer starts out null and the handler loads it
        // without a check.
        current->store(reply);
        Listed<ZYRAlbumCloudPhotoModel> listed;
        ZYRAlbumCloudModel::albumCloudPhotoWithPageNum("1", "24", "mine", listed.block());
        ASSERT_TRUE(waitFor([&] { return listed.done; })) << reply;
        EXPECT_FALSE(listed.error) << reply;
        // The envelope is not tested: a refusal's items are read.
        EXPECT_EQ(listed.records.size(), std::string(reply).find("kept") != std::string::npos ? 1u : 0u) << reply;
    }
}

class CloudAlbumScreen : public ui::testing::ScreenTest {};

TEST_F(CloudAlbumScreen, TheGridShowsNothingAtTheAlbumsItemSize) {
    auto screen = std::make_shared<ZYRCloudAlbumViewController>();
    show(screen);
    settle();
    auto grid = screen->cloudAlbumCollectionView();
    ASSERT_TRUE(grid);
    EXPECT_EQ(screen->contentType(), 0u);
    EXPECT_TRUE(screen->dataSourceDic().empty());
    EXPECT_EQ(grid->backgroundColor(), ui::Color::white());
    EXPECT_TRUE(grid->isScrollEnabled());
    EXPECT_EQ(grid->numberOfSections(), 1);
    EXPECT_EQ(grid->numberOfItemsInSection(0), 0);
    EXPECT_TRUE(grid->visibleCells().empty());
    ui::CollectionViewFlowLayout layout;
    // With no items the layout has no reason to ask for a size, so the test calls the method
    // itself.
    EXPECT_EQ(screen->collectionViewSizeForItemAtIndexPath(*grid, layout, ui::IndexPath::forItem(0, 0)),
              (ui::Size{159, 120}));
    // A cell asked for anyway comes under the album's identifier.
    EXPECT_EQ(screen->collectionViewCellForItemAtIndexPath(*grid, ui::IndexPath::forItem(0, 0))->reuseIdentifier(),
              "zyrAlbumCollectionViewCell");
    // Neither call may change anything: the switch is given content type 1, yet the type stays 0
    // and the grid stays empty.
    screen->refreshData();
    screen->switchCollectionViewDataSourceWithContentType(1);
    EXPECT_EQ(grid->numberOfItemsInSection(0), 0);
    EXPECT_EQ(screen->contentType(), 0u);
}

}  // namespace cloud_album_tests
