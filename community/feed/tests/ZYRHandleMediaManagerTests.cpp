// Likes and favourites against the web fakes: the paths, the token in the
// query escaped and never logged, success by "status_msg" alone.
#include <gtest/gtest.h>

#include <atomic>

#include "community/account/ZYRAccountManager.h"
#include "community/account/tests/CommunityServiceTest.h"
#include "community/feed/ZYRHandleMediaManager.h"
#include "community/account/tests/CommunityFakesTest.h"
#include "crypto/Md5.h"
#include "fnd/Console.h"
#include "fnd/SecureStore.h"

namespace media_manager_tests {

// Works for likes and favourites alike, as the two replies differ only in the record type.
template <class Record>
struct Marked {
    // Set last, after the outcome and the record are in place, so waiting on it is enough.
    bool done = false;
    int calls = 0;
    bool success = false;
    std::optional<fnd::Error> error;
    std::shared_ptr<const Record> record;
    // The block keeps `this`, so the object must outlive the request; each test waits for `done`
    // before leaving the scope.
    std::function<void(bool, const std::optional<fnd::Error>&, std::shared_ptr<const Record>)> block() {
        return [this](bool s, const std::optional<fnd::Error>& e, std::shared_ptr<const Record> r) {
            ++calls;
            success = s;
            error = e;
            record = std::move(r);
            done = true;
        };
    }
};

// How the fakes log a secret: the first 8 hex digits of its MD5.
std::string digest(const std::string& secret) {
    // The digest is taken over the raw bytes of the token before any escaping, so it matches the
    // fakes' log only if the service got the token back whole.
    const auto bytes = reinterpret_cast<const std::uint8_t*>(secret.data());
    return crypto::toHex(crypto::md5(fnd::ByteView(bytes, secret.size()))).substr(0, 8);
}

class LikesWithTheFakes : public community_fakes_testing::CommunityFakesTest {
protected:
    // Signed in with `token`; the fakes take any token for the current account.
    void signIn(const std::string& token) {
        command("community token valid");
        // Written straight into the store the manager reads, which signs in without a login
        // request.
        fnd::SecureStore::set(kZYRLoginInfoKey, kZYRLoginInfoTokenKey, token);
        ASSERT_TRUE(ZYRAccountManager::sharedManager()->isUserLogin());
    }
};

// Runs all four actions on work 57 with a token full of characters that mean something in an
// address, then a refused reply and a failed request.
TEST_F(LikesWithTheFakes, EachRequestItsMethodAndPathTheTokenWholeAndUnlogged) {
    const std::string token = "t0k&en=#x";  // would add fields and cut the path if not escaped
    signIn(token);
    command("community works videos 60");
    // Captures from before the first request, so the search for the token at the end covers all of
    // them.
    fnd::testing::ConsoleCapture console;

    Marked<ZYRLikeMediaModel> like;
    EXPECT_TRUE(ZYRHandleMediaManager::likeMediaWithMediaId(57, ZYRCreateZYRContentTypePhoto, like.block()));
    ASSERT_TRUE(waitFor([&] { return like.done; }));
    fnd::Value asked = lastRequest();
    EXPECT_EQ(asked["method"].string(), "POST");
    // The log holds a digest in place of the token. Had the "&" gone out unescaped, the field
    // would hold only "t0k" and the digest would differ.
    EXPECT_EQ(asked["target"].string(), "api/photos/57/likes/add?token=" + digest(token));
    EXPECT_EQ(asked["query"], fnd::Value(fnd::Dictionary{{"token", digest(token)}}));  // the whole token, one field
    EXPECT_TRUE(asked["form"].dictionary().empty());  // no body fields
    EXPECT_TRUE(like.success);
    EXPECT_FALSE(like.error);
    ASSERT_TRUE(like.record);
    EXPECT_EQ(like.record->status, 0);
    EXPECT_TRUE(like.record->you_like_now);
    // Kept for the comparison after the like has been removed and given again.
    const int liked = like.record->likes_count;
    EXPECT_GT(liked, 0);

    // `send` sets its flag only if the reply succeeded and its record shows the state expected, so
    // a wrong answer shows up as a wait that runs out.
    struct Case {
        const char* method;
        const char* path;
        std::function<std::shared_ptr<net::Task>(bool& done)> send;
    } cases[] = {
        {"DELETE", "api/photos/57/likes/remove", [](bool& done) {
             return ZYRHandleMediaManager::cancelLikeMediaWithMediaId(57, ZYRCreateZYRContentTypePhoto,
                                                                      [&done](bool ok, const auto&, auto r) { done = ok && r && !r->you_like_now; });
         }},
        {"POST", "api/videos/57/favorites/add", [](bool& done) {
             return ZYRHandleMediaManager::favoriteMediaWithMediaId(57, ZYRCreateZYRContentTypeVideo,
                                                                    [&done](bool ok, const auto&, auto r) { done = ok && r && r->you_fav_now; });
         }},
        {"DELETE", "api/videos/57/favorites/remove", [](bool& done) {
             return ZYRHandleMediaManager::cancelFavoriteMediaWithMediaId(57, ZYRCreateZYRContentTypeVideo,
                                                                          [&done](bool ok, const auto&, auto r) { done = ok && r && !r->you_fav_now; });
         }},
    };
    for (const auto& c : cases) {
        bool done = false;
        // The task returned tells that a request went out; without a token it would be null.
        EXPECT_TRUE(c.send(done));
        ASSERT_TRUE(waitFor([&] { return done; })) << c.path;
        asked = lastRequest();
        EXPECT_EQ(asked["method"].string(), c.method);
        EXPECT_EQ(asked["target"].string(), std::string(c.path) + "?token=" + digest(token));
    }

    // "OK" is not "ok": a failure, with the record and its count.
    command("community status-msg OK");
    Marked<ZYRLikeMediaModel> shouted;
    ZYRHandleMediaManager::likeMediaWithMediaId(57, ZYRCreateZYRContentTypePhoto, shouted.block());
    ASSERT_TRUE(waitFor([&] { return shouted.done; }));
    EXPECT_FALSE(shouted.success);
    EXPECT_FALSE(shouted.error);
    ASSERT_TRUE(shouted.record);
    EXPECT_EQ(shouted.record->status_msg, fnd::Value("OK"));
    // The like was removed in between and is now given again, so the count is back at `liked`
    // although the call reports no success.
    EXPECT_EQ(shouted.record->likes_count, liked);

    // A transport failure: the error and no record; its log line masks the token.
    command("community fail api/photos/57/favorites/add 500");
    Marked<ZYRFavoriteMediaModel> failed;
    // The path has to match the one set to fail above, which is the photo's and not the video's
    // used earlier.
    ZYRHandleMediaManager::favoriteMediaWithMediaId(57, ZYRCreateZYRContentTypePhoto, failed.block());
    ASSERT_TRUE(waitFor([&] { return failed.done; }));
    EXPECT_FALSE(failed.success);
    ASSERT_TRUE(failed.error);
    EXPECT_FALSE(failed.record);
    // Lines still waiting to be written would be missing from the text checked below.
    fnd::consoleFlush();
    EXPECT_EQ(console.linesWith("token=***"), 1) << console.text();
    // Looks for the token raw and escaped, and also for the tail after the "&" in both forms,
    // which is what would remain if masking stopped at that character.
    for (const std::string& secret : {token, net::percentEncode(token), std::string("en=#x"), std::string("en%3D%23x")})
        EXPECT_EQ(console.text().find(secret), std::string::npos) << secret << "\n" << console.text();
}

TEST_F(LikesWithTheFakes, WithoutATokenNothingIsSentAndNoBlockRuns) {
    ASSERT_FALSE(ZYRAccountManager::sharedManager()->isUserLogin());
    const std::size_t before = requestCount();
    int calls = 0;
    // The last parameter is `auto` so that one lambda fits both the like and the favourite blocks.
    const auto count = [&calls](bool, const std::optional<fnd::Error>&, auto) { ++calls; };
    EXPECT_FALSE(ZYRHandleMediaManager::likeMediaWithMediaId(57, ZYRCreateZYRContentTypePhoto, count));
    EXPECT_FALSE(ZYRHandleMediaManager::cancelLikeMediaWithMediaId(57, ZYRCreateZYRContentTypePhoto, count));
    EXPECT_FALSE(ZYRHandleMediaManager::favoriteMediaWithMediaId(57, ZYRCreateZYRContentTypeVideo, count));
    EXPECT_FALSE(ZYRHandleMediaManager::cancelFavoriteMediaWithMediaId(57, ZYRCreateZYRContentTypeVideo, count));
    // Gives a request or a call that comes late the time to show before the two counts are
    // compared.
    drain();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(requestCount(), before);
}

// Any stored token counts as signed in on this side, so the request does go out and the service
// decides.
TEST_F(LikesWithTheFakes, AnUnknownTokenIsRefusedByTheService) {
    fnd::SecureStore::set(kZYRLoginInfoKey, kZYRLoginInfoTokenKey, "never-issued");
    Marked<ZYRLikeMediaModel> refused;
    ZYRHandleMediaManager::likeMediaWithMediaId(3, ZYRCreateZYRContentTypePhoto, refused.block());
    ASSERT_TRUE(waitFor([&] { return refused.done; }));
    EXPECT_FALSE(refused.success);
    // The refusal comes as a readable reply, so there is a record, and the 401 is read from its
    // own status field.
    ASSERT_TRUE(refused.record);
    EXPECT_EQ(refused.record->status, 401);
    EXPECT_EQ(refused.record->status_msg, fnd::Value("token_invalid"));
}

class LikesWithAHandMadeService : public community_service_testing::CommunityServiceTest {};

// Each reply sets "status" and "status_msg" against each other or leaves one out, to show which of
// them decides.
TEST_F(LikesWithAHandMadeService, SuccessFollowsStatusMsgAlone) {
    // `count` is the likes_count read: null gives 0 and the string "12" gives 12. Success needs
    // exactly "ok", so a missing text or a trailing space fails, while status 5 does no harm.
    struct Case {
        const char* reply;
        bool success;
        int count;
    } cases[] = {
        {R"({"status":0,"status_msg":"ok","likes_count":null,"you_like_now":true})", true, 0},
        {R"({"status":0,"likes_count":9})", false, 9},
        {R"({"status":5,"status_msg":"ok","likes_count":"12"})", true, 12},
        {R"({"status":0,"status_msg":"ok ","likes_count":1})", false, 1},
    };
    // Some token has to be stored or nothing would be sent at all.
    fnd::SecureStore::set(kZYRLoginInfoKey, kZYRLoginInfoTokenKey, "abc123");
    // Shared with the handler so that it lives as long as the handler does, and atomic because the
    // test changes it between requests.
    auto current = std::make_shared<std::atomic<const char*>>();
    service().post("/api/photos/8/likes/add", [current](const net::testing::TestRequest&) {
        return net::testing::TestResponse::json(current->load());
    });
    for (const auto& c : cases) {
        current->store(c.reply);
        Marked<ZYRLikeMediaModel> like;
        ZYRHandleMediaManager::likeMediaWithMediaId(8, ZYRCreateZYRContentTypePhoto, like.block());
        ASSERT_TRUE(waitFor([&] { return like.done; })) << c.reply;
        EXPECT_EQ(like.success, c.success) << c.reply;
        // A record is expected on failure too, since each of these replies is valid JSON.
        ASSERT_TRUE(like.record) << c.reply;
        EXPECT_EQ(like.record->likes_count, c.count) << c.reply;
    }
    // A token of letters and digits reads the same escaped.
    const auto requests = service().requests();
    // Guards back(), which must not be called on an empty list.
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().target, "/api/photos/8/likes/add?token=abc123");
}

}  // namespace media_manager_tests
