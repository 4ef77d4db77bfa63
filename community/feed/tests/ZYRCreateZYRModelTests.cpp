// The feed, search and comment lists against the web fakes over TLS, and the
// replies only a hand-made service sends.
#include <gtest/gtest.h>

#include <atomic>

#include "community/account/tests/CommunityServiceTest.h"
#include "community/feed/ZYRCreateZYRModel.h"
#include "community/account/tests/CommunityFakesTest.h"

namespace feed_model_tests {

// What a list's block was given.
template <class Record>
struct Listed {
    // The block sets this last, so a wait on it finds the other fields already filled.
    bool done = false;
    // Counted rather than flagged, so a reply delivered twice would show as 2.
    int calls = 0;
    std::vector<std::shared_ptr<const Record>> records;
    std::optional<fnd::Error> error;
    // The returned block writes through `this`, so the Listed must stay where it is, uncopied and
    // alive, until the reply has come. The tests see to that by waiting for `done` in the scope
    // that declares it.
    ZYRCreateZYRListBlock<Record> block() {
        return [this](const std::vector<std::shared_ptr<const Record>>& r, const std::optional<fnd::Error>& e) {
            ++calls;
            records = r;
            error = e;
            done = true;
        };
    }
    // Ids in the order delivered, so comparing with a vector checks both which records came and
    // how they are ordered.
    std::vector<int> ids() const {
        std::vector<int> out;
        for (const auto& r : records) out.push_back(r->id_Num);
        return out;
    }
};

// The ids of a newest-first page: countingDown(36, 24) runs from 36 down to 13.
std::vector<int> countingDown(int from, int count) {
    std::vector<int> out;
    for (int i = 0; i < count; ++i) out.push_back(from - i);
    return out;
}

class FeedWithTheFakes : public community_fakes_testing::CommunityFakesTest {};

// Each step sends one request, waits for its block and only then reads lastRequest(). Sending the
// next request earlier would make the address read belong to the wrong list.
TEST_F(FeedWithTheFakes, EachListAsksItsPathAndReadsItsRecords) {
    Listed<ZYRCreateZYRPhotoModel> popular;
    ZYRCreateZYRModel::createZYRPhotosWithPageNum("1", "24", "popular", popular.block());
    ASSERT_TRUE(waitFor([&] { return popular.done; }));
    EXPECT_FALSE(popular.error);
    EXPECT_EQ(popular.records.size(), 24u);
    const fnd::Value asked = lastRequest();
    EXPECT_EQ(asked["method"].string(), "GET");
    EXPECT_EQ(asked["target"].string(), "api/photos/popular?page=1&page_size=24");

    Listed<ZYRCreateZYRPhotoModel> latest;
    ZYRCreateZYRModel::createZYRPhotosWithPageNum("2", "24", "latest", latest.block());
    ASSERT_TRUE(waitFor([&] { return latest.done; }));
    EXPECT_EQ(lastRequest()["target"].string(), "api/photos/latest?page=2&page_size=24");
    // Page 2 with 24 to a page runs from 36 to 13, which leaves 60 to 37 for page 1. A page number
    // off by one would therefore shift every id by 24.
    EXPECT_EQ(latest.ids(), countingDown(36, 24));  // in the order of "items"
    // Id 36 sends its numbers as numbers, id 35 as numeric strings: both read.
    const auto& even = *latest.records[0];
    // Both records are references into `latest`, which has to outlive the checks below.
    const auto& odd = *latest.records[1];
    // The date stays a Value holding the service's text. The next line takes its first ten
    // characters for the day, which works only while the text starts with year, month and day.
    EXPECT_EQ(even.created_at, fnd::Value("2015-03-01T10:20:30Z"));
    EXPECT_EQ(even.created_at.toString().substr(0, 10), "2015-03-01");
    EXPECT_GT(odd.likes_count, 0);
    // 22.5 has an exact binary form, so a numeric string read correctly gives this very float.
    EXPECT_FLOAT_EQ(odd.lat, 22.5f);
    // The address is the base setting with a path added that has no leading slash, so the setting
    // has to end in one.
    EXPECT_EQ(even.getPhotoUrlWithType(3), fnd::UserDefaults::standard().stringForKey("ZYRCommunityBaseURL") +
                                               "pictures/photos/36/thumb_s.jpg");
    // The null test comes first because `tags` may be unset, and the assertion stops the test
    // before the next line calls array() on something else.
    ASSERT_TRUE(even.tags && even.tags->isArray());
    EXPECT_EQ(static_cast<int>(even.tags->array().size()), even.tags_count);

    Listed<ZYRCreateZYRPhotoModel> search;
    ZYRCreateZYRModel::searchZYRPhotosWithPageNum("1", "24", "飞 x", search.block());
    ASSERT_TRUE(waitFor([&] { return search.done; }));
    // The character 飞 is three bytes in UTF-8, E9 A3 9E, each escaped by itself. The space becomes
    // %20 and not a plus sign.
    EXPECT_EQ(lastRequest()["target"].string(), "api/search/photos?page=1&page_size=24&tag=%E9%A3%9E%20x");
    // A search that finds nothing is a success: an empty list with no error.
    EXPECT_TRUE(search.records.empty());
    EXPECT_FALSE(search.error);

    Listed<ZYRCreateZYRVideoModel> videos;
    ZYRCreateZYRModel::createZYRVideosWithPageNum("2", "10", "latest", videos.block());
    ASSERT_TRUE(waitFor([&] { return videos.done; }));
    EXPECT_EQ(lastRequest()["target"].string(), "api/videos/latest?page=2&page_size=10");
    // Page 2 with 10 to a page runs from 30 to 21, so the newest video here is 40.
    EXPECT_EQ(videos.ids(), countingDown(30, 10));
    EXPECT_FALSE(videos.records[0]->embed_url.toString().empty());

    Listed<ZYRCreateZYRVideoModel> lakes;
    ZYRCreateZYRModel::searchZYRVideosWithPageNum("1", "5", "lake", lakes.block());
    ASSERT_TRUE(waitFor([&] { return lakes.done; }));
    EXPECT_EQ(lastRequest()["target"].string(), "api/search/videos?page=1&page_size=5&tag=lake");
    EXPECT_EQ(lakes.records.size(), 5u);

    // Video 57 lies beyond the 40 that the list above implies, so the service is given 60 before
    // its comments are asked for.
    command("community works videos 60");
    Listed<ZYRCommentModel> comments;
    ZYRCreateZYRModel::getCommentsListWithId("57", ZYRCreateZYRContentTypeVideo, comments.block());
    ASSERT_TRUE(waitFor([&] { return comments.done; }));
    const fnd::Value commentsAsked = lastRequest();
    EXPECT_EQ(commentsAsked["target"].string(), "api/videos/57/comments");  // no query, no token
    EXPECT_TRUE(commentsAsked["query"].dictionary().empty());
    // The fakes give a work as many comments as its id leaves when divided by 13: 57 = 4 * 13 + 5,
    // so five. This is an assertion because the next lines read the first record.
    ASSERT_EQ(comments.records.size(), 57u % 13);
    // Comment ids carry the work's id in front: 57 * 100 + 1. That shows the comments belong to
    // the work asked for.
    EXPECT_EQ(comments.records[0]->id_num, 5701);
    EXPECT_FALSE(comments.records[0]->user.toString().empty());

    Listed<ZYRCommentModel> photoComments;
    ZYRCreateZYRModel::getCommentsListWithId("12", ZYRCreateZYRContentTypePhoto, photoComments.block());
    ASSERT_TRUE(waitFor([&] { return photoComments.done; }));
    EXPECT_EQ(lastRequest()["target"].string(), "api/photos/12/comments");
    // By the same remainder 12 % 13 is 12, and the other content type changes only the path.
    EXPECT_EQ(photoComments.records.size(), 12u);
}

// An empty list alone does not tell a failure from a service without works. The error does, so
// both cases are checked here.
TEST_F(FeedWithTheFakes, FailuresGiveAnEmptyListAndTheError) {
    command("community works photos 0");
    Listed<ZYRCreateZYRPhotoModel> none;
    ZYRCreateZYRModel::createZYRPhotosWithPageNum("1", "24", "latest", none.block());
    ASSERT_TRUE(waitFor([&] { return none.done; }));
    EXPECT_TRUE(none.records.empty());
    EXPECT_FALSE(none.error);

    // `failure` is the word given to the fakes and `code` the error expected: a page of HTML fails
    // when read as JSON, a 500 already on its status.
    struct Case {
        const char* failure;
        int code;
    } cases[] = {{"html", net::kErrorBadJson}, {"500", net::kErrorBadStatus}};
    // The works are put back first, so an empty list in the loop can come only from the failure
    // and not from the 0 set above.
    command("community works photos 60");
    for (const auto& c : cases) {
        // The failure is set up again before each request, and it names the path that the next
        // call asks.
        command(std::string("community fail api/photos/latest ") + c.failure);
        Listed<ZYRCreateZYRPhotoModel> failed;
        ZYRCreateZYRModel::createZYRPhotosWithPageNum("1", "24", "latest", failed.block());
        ASSERT_TRUE(waitFor([&] { return failed.done; }));
        // One call even on failure: the error and the empty list come together.
        EXPECT_EQ(failed.calls, 1);
        EXPECT_TRUE(failed.records.empty()) << c.failure;
        ASSERT_TRUE(failed.error) << c.failure;
        EXPECT_EQ(failed.error->code, c.code) << c.failure;
    }
    Listed<ZYRCommentModel> unknown;  // a work the service does not know: 404
    ZYRCreateZYRModel::getCommentsListWithId("999", ZYRCreateZYRContentTypePhoto, unknown.block());
    ASSERT_TRUE(waitFor([&] { return unknown.done; }));
    EXPECT_TRUE(unknown.records.empty());
    EXPECT_TRUE(unknown.error);
}

// No block reports the end here, so the requests the service has counted stand in for it. The
// drain afterwards gives the replies time to arrive, since they are what would run the missing
// blocks.
TEST_F(FeedWithTheFakes, AMissingBlockStillSends) {
    const std::size_t before = requestCount();
    ZYRCreateZYRModel::createZYRVideosWithPageNum("1", "24", "popular", nullptr);
    ZYRCreateZYRModel::getCommentsListWithId("3", ZYRCreateZYRContentTypePhoto, nullptr);
    ASSERT_TRUE(waitFor([&] { return requestCount() == before + 2; }));
    drain();
}

// Replies are written out by hand here, because the tests need bodies with missing or odd fields.
class FeedWithAHandMadeService : public community_service_testing::CommunityServiceTest {};

TEST_F(FeedWithAHandMadeService, ItemsEmptyMissingNullOrOddAndTheEnvelopeUntested) {
    // `ids` are those of the records delivered, in order. In the last reply 7, null and "x" are
    // dropped, while the empty object still makes a record whose id reads as 0, hence 5 and 0.
    struct Case {
        const char* reply;
        std::vector<int> ids;
    } cases[] = {
        {R"({"status":0,"status_msg":"ok","items":[]})", {}},
        {R"({"status":0,"status_msg":"ok"})", {}},
        {R"({"status":0,"status_msg":"ok","items":null})", {}},
        {R"({"status":0,"status_msg":"ok","items":"x"})", {}},
        // Not tested: a refusal with items delivers them.
        {R"({"status":3,"status_msg":"busy","items":[{"id":"4"},{"id":2}]})", {4, 2}},
        // An element that is no object is no work.
        {R"({"items":[7,{"id":5},null,"x",{}]})", {5, 0}},
    };
    // The handler shares ownership of the pointer, so it stays valid for as long as the service
    // keeps the handler. It is atomic so that the test can change the reply while the service may
    // be reading it from elsewhere.
    auto current = std::make_shared<std::atomic<const char*>>();
    service().get("/api/photos/latest", [current](const net::testing::TestRequest&) {
        return net::testing::TestResponse::json(current->load());
    });
    for (const auto& c : cases) {
        // Stored before the request goes out, otherwise the handler could answer with the reply of
        // the previous case.
        current->store(c.reply);
        Listed<ZYRCreateZYRPhotoModel> listed;
        ZYRCreateZYRModel::createZYRPhotosWithPageNum("1", "24", "latest", listed.block());
        ASSERT_TRUE(waitFor([&] { return listed.done; })) << c.reply;
        // Holds for the reply with status 3 too: the envelope's status does not become an error.
        EXPECT_FALSE(listed.error) << c.reply;
        EXPECT_EQ(listed.ids(), c.ids) << c.reply;
    }
}

}  // namespace feed_model_tests
