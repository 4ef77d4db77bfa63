// The community's works as the fakes play them: feeds and searches in pages,
// comments, likes and favourites, drawn pictures and their commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "fnd/PropertyList.h"
#include "fnd/testing/Testing.h"
#include "net/Http.h"
#include "ui/Image.h"
#include "webfakes/WebFakes.h"

namespace community_works_tests {

// Runs the fakes for real in each test and talks to them over HTTPS and by text commands,
// comparing JSON replies, pictures and the answers to commands. SetUp starts the fakes in a
// temporary folder, reads their base address and makes the client accept their certificate; send()
// then waits for one reply at a time on the main loop. Commands alter state that the following
// requests see, so steps within a test depend on their order, while a new test begins with new
// fakes. Many expected numbers rest on the starting stock of 60 photos and 40 videos.
struct Reply {
    net::Response response;
    std::optional<fnd::Error> error;
    // The reference leads into this Reply, so a caller that keeps it must keep the Reply too; on a
    // temporary it is good only to the end of the statement, or has to be copied. Without JSON a
    // shared null value is returned.
    const fnd::Value& json() const {
        static const fnd::Value none;
        return response.json ? *response.json : none;
    }
};

class CommunityWorksTest : public fnd::testing::RealTimeAppTest {
protected:
    void SetUp() override {
        RealTimeAppTest::SetUp();
        fakes_ = std::make_unique<webfakes::WebFakes>(webfakes::Options{folder_.path() + "/web-fakes"});
        base_ = fakes_->settings().at("ZYRCommunityBaseURL");
        // Needed before the first request, since send() asks for secure connections only and the
        // fakes present a certificate of their own.
        net::setCertificateAuthorityFile(fakes_->certificatePath());
    }
    void TearDown() override {
        fakes_.reset();
        // The setting belongs to the net library rather than to this fixture, so it would
        // otherwise reach into the tests that run afterwards.
        net::setCertificateAuthorityFile("");
        RealTimeAppTest::TearDown();
    }
    Reply send(const std::string& method, const std::string& path, net::Pairs query = {}, bool json = true) {
        net::Request r;
        r.method = method;
        r.url = base_ + path;
        r.query = std::move(query);
        r.expectJson = json;
        r.secureOnly = true;
        r.timeout = 10;
        // The optional is both result and signal: it stays empty until the callback fills it. The
        // callback shares ownership, so a late one does no harm.
        auto out = std::make_shared<std::optional<Reply>>();
        net::send(std::move(r), [out](const net::Response& response, const std::optional<fnd::Error>& error) {
            *out = Reply{response, error};
        });
        EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return out->has_value(); }, fnd::testing::scaledBound(10.0)));
        // When the wait runs out, the check above has already failed and the test goes on with an
        // empty Reply.
        return out->value_or(Reply{});
    }
    std::string command(const std::string& line) {
        const auto lines = fakes_->command(line);
        // An answer without lines becomes an empty string, which fails the caller's comparison
        // instead of indexing past the end.
        return lines.empty() ? std::string() : lines[0];
    }
    std::vector<int> ids(const Reply& reply) {
        std::vector<int> out;
        // toInt() is needed because works with odd ids send the id as a string.
        for (const auto& item : reply.json()["items"].array()) out.push_back(static_cast<int>(item["id"].toInt()));
        return out;
    }

    fnd::testing::TempDir folder_;
    std::unique_ptr<webfakes::WebFakes> fakes_;
    std::string base_;
};

TEST_F(CommunityWorksTest, FeedsComeInPagesEachCategoryInItsOwnOrder) {
    // 60 photos at 24 a page make three pages of 24, 24 and 12. Page 4 lies past the end and gives
    // an empty list, not an error.
    const Reply first = send("GET", "api/photos/latest", {{"page", "1"}, {"page_size", "24"}});
    ASSERT_FALSE(first.error) << first.error->description();
    const fnd::Value& page = first.json();
    EXPECT_EQ(page["status"], fnd::Value(0));
    EXPECT_EQ(page["status_msg"].string(), "ok");
    EXPECT_EQ(page["page"], fnd::Value(1));
    EXPECT_EQ(page["page_size"], fnd::Value(24));
    EXPECT_EQ(page["total_count"], fnd::Value(60));
    EXPECT_EQ(page["total_page"], fnd::Value(3));
    const auto latest = ids(first);
    ASSERT_EQ(latest.size(), 24u);
    EXPECT_EQ(latest.front(), 60);
    EXPECT_EQ(ids(send("GET", "api/photos/latest", {{"page", "3"}, {"page_size", "24"}})).size(), 12u);
    EXPECT_TRUE(ids(send("GET", "api/photos/latest", {{"page", "4"}, {"page_size", "24"}})).empty());
    const auto popular = ids(send("GET", "api/photos/popular", {{"page", "1"}, {"page_size", "24"}}));
    ASSERT_EQ(popular.size(), 24u);
    EXPECT_NE(popular, latest);

    // Every field filled; the numbers of odd works as numeric strings.
    const fnd::Value& even = page["items"][0];  // id 60
    const fnd::Value& odd = page["items"][1];   // id 59
    // The exact count makes this fail when a field is added or dropped. Videos carry 32 fields, as
    // checked below.
    EXPECT_EQ(even.dictionary().size(), 37u);
    for (const auto& [key, value] : even.dictionary()) EXPECT_FALSE(value.isNull()) << key;
    EXPECT_EQ(even["created_at"].string(), "2015-03-01T10:20:30Z");
    EXPECT_TRUE(even["likes_count"].isInteger());
    EXPECT_TRUE(odd["likes_count"].isString());
    EXPECT_TRUE(odd["id"].isString());
    EXPECT_EQ(even["thumb_s_url"].string(), base_ + "pictures/photos/60/thumb_s.jpg");
    EXPECT_TRUE(even["tags"].isArray());

    // 40 videos at 30 a page leave 10 for the second page.
    const Reply videos = send("GET", "api/videos/popular", {{"page", "2"}, {"page_size", "30"}});
    EXPECT_EQ(videos.json()["total_count"], fnd::Value(40));
    EXPECT_EQ(ids(videos).size(), 10u);
    EXPECT_EQ(videos.json()["items"][0].dictionary().size(), 32u);
    EXPECT_EQ(send("GET", "api/photos/oldest").response.status, 404);

    EXPECT_EQ(command("community works photos 5"), "web-fakes: ok community works photos 5");
    EXPECT_EQ(send("GET", "api/photos/latest").json()["total_count"], fnd::Value(5));
    EXPECT_EQ(command("community nulls on"), "web-fakes: ok community nulls on");
    const Reply nulls = send("GET", "api/photos/latest");
    const fnd::Value& nulled = nulls.json()["items"][0];
    // Still 37 keys: with nulls on, the fields are sent with null values and not left out.
    EXPECT_EQ(nulled.dictionary().size(), 37u);
    for (const auto& [key, value] : nulled.dictionary()) EXPECT_TRUE(value.isNull()) << key;
}

TEST_F(CommunityWorksTest, SearchMatchesTagsWhateverTheirCase) {
    struct Case {
        const char* kind;
        const char* keyword;
        // The tag in its stored spelling, which may differ from the keyword in case. "AKE" finds
        // "Lake", so part of a tag is enough, and the accented and Cyrillic keywords need case
        // folding beyond ASCII.
        const char* tag;  // what every work found carries
    } cases[] = {{"photos", "sky", "Sky"},   {"photos", "ÉTÉ", "Été"}, {"videos", "ночь", "Ночь"},
                 {"photos", "飞行", "飞行"}, {"videos", "AKE", "Lake"},    {"photos", "alps", "Alps"},
                 {"videos", "ALPS", "Alps"}};
    for (const auto& c : cases) {
        // A page of 200 holds every possible match, since there are at most 60 works of a kind.
        // That is why total_count can be compared with the number of items received.
        const Reply reply =
            send("GET", std::string("api/search/") + c.kind, {{"page", "1"}, {"page_size", "200"}, {"tag", c.keyword}});
        const auto& items = reply.json()["items"].array();
        EXPECT_FALSE(items.empty()) << c.keyword;
        EXPECT_EQ(reply.json()["total_count"].toInt(), static_cast<std::int64_t>(items.size())) << c.keyword;
        for (const auto& item : items) {
            const auto& tags = item["tags"].array();
            EXPECT_NE(std::find(tags.begin(), tags.end(), fnd::Value(c.tag)), tags.end()) << c.keyword << " " << item["id"].toString();
        }
    }
    EXPECT_TRUE(send("GET", "api/search/photos", {{"tag", "飞 x"}}).json()["items"].array().empty());
}

TEST_F(CommunityWorksTest, DelayHoldsOnePathsRepliesUntilEnded) {
    // The answer names "fail" because a delay is kept as one of the failure modes of a path; a
    // delay of 0 turns it off.
    EXPECT_EQ(command("community delay api/photos/popular 0.3"), "web-fakes: ok community fail api/photos/popular delay 0.3");
    const auto started = std::chrono::steady_clock::now();
    const Reply held = send("GET", "api/photos/popular", {{"page", "1"}, {"page_size", "24"}});
    // Only the lower bound is checked, as a slow machine can make the reply later but never
    // earlier.
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 0.3);
    EXPECT_EQ(ids(held).size(), 24u);  // the reply itself, only later
    EXPECT_EQ(command("community delay api/photos/popular 0"), "web-fakes: ok community fail api/photos/popular off");
    EXPECT_EQ(command("community delay api/photos/popular").rfind("web-fakes: bad command", 0), 0u);
    EXPECT_EQ(command("community delay api/nothing 1").rfind("web-fakes: bad command", 0), 0u);
}

TEST_F(CommunityWorksTest, CommentsLikesAndFavourites) {
    const Reply twelve = send("GET", "api/photos/12/comments");
    const auto& comments = twelve.json()["items"].array();
    ASSERT_EQ(comments.size(), 12u);
    EXPECT_EQ(comments[0].dictionary().size(), 8u);
    // Two line breaks mean that at least one comment has three lines, so clients meet text of more
    // than one line.
    EXPECT_TRUE(std::any_of(comments.begin(), comments.end(), [](const fnd::Value& c) {
        return std::count(c["content"].string().begin(), c["content"].string().end(), '\n') == 2;
    }));
    EXPECT_TRUE(send("GET", "api/videos/26/comments").json()["items"].array().empty());
    EXPECT_EQ(send("GET", "api/videos/41/comments").response.status, 404);  // 40 videos
    EXPECT_EQ(command("community comments 26 3"), "web-fakes: ok community comments 26 3");
    EXPECT_EQ(send("GET", "api/videos/26/comments").json()["items"].array().size(), 3u);

    // Signs in with a request of its own because send() has no way to pass form fields. A reply
    // without JSON leaves the token empty, which stops the test below.
    const auto signIn = [&] {
        net::Request r;
        r.method = "POST";
        r.url = base_ + "api/sign_in";
        r.form = {{"email", "pilot@zyr.example"}, {"password", "secret12"}};
        r.expectJson = true;
        auto out = std::make_shared<std::string>();
        bool done = false;
        net::send(std::move(r), [out, &done](const net::Response& response, const std::optional<fnd::Error>&) {
            if (response.json) *out = (*response.json)["token"].toString();
            done = true;
        });
        EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return done; }, fnd::testing::scaledBound(10.0)));
        return *out;
    };
    const std::string token = signIn();
    ASSERT_FALSE(token.empty());
    // The latest feed runs down from id 60, so index 3 is id 57. Its count is read before any step
    // and serves as the base for the table.
    const int likes = static_cast<int>(send("GET", "api/photos/latest").json()["items"][3]["likes_count"].toInt());  // id 57
    // The steps run in order on one account and build on each other. With 10 likes at the start,
    // the replies must say 11, 11 and 10. A count of -1 means the number is not known beforehand.
    struct Step {
        const char* method;
        const char* path;
        const char* countKey;
        const char* nowKey;
        int count;
        bool now;
    } steps[] = {
        {"POST", "api/photos/57/likes/add", "likes_count", "you_like_now", likes + 1, true},
        {"POST", "api/photos/57/likes/add", "likes_count", "you_like_now", likes + 1, true},  // once per account
        {"DELETE", "api/photos/57/likes/remove", "likes_count", "you_like_now", likes, false},
        {"POST", "api/photos/57/favorites/add", "favorites_count", "you_fav_now", -1, true},
        {"DELETE", "api/photos/57/favorites/remove", "favorites_count", "you_fav_now", -1, false},
    };
    int favorites = -1;
    for (const auto& s : steps) {
        // Copied, because the Reply it comes from is gone at the end of this statement.
        const fnd::Value reply = send(s.method, s.path, {{"token", token}}).json();
        EXPECT_EQ(reply["status"], fnd::Value(0)) << s.path;
        EXPECT_EQ(reply["status_msg"].string(), "ok") << s.path;
        EXPECT_EQ(reply[s.nowKey], fnd::Value(s.now)) << s.path;
        const int count = static_cast<int>(reply[s.countKey].toInt());
        // For favourites the count after adding is remembered, and removing must answer one less:
        // 9 after the add requires 8 after the removal.
        if (s.count >= 0) EXPECT_EQ(count, s.count) << s.path;
        else if (s.now) favorites = count;
        else EXPECT_EQ(count, favorites - 1) << s.path;
    }
    // The refusal is read from the status field inside the JSON body; the HTTP status is not
    // looked at here.
    const fnd::Value refused = send("POST", "api/videos/7/favorites/add", {{"token", "not-a-token"}}).json();
    EXPECT_EQ(refused["status"], fnd::Value(401));
    EXPECT_EQ(refused["status_msg"].string(), "token_invalid");
    EXPECT_EQ(command("community status-msg OK"), "web-fakes: ok community status-msg OK");
    EXPECT_EQ(send("POST", "api/videos/7/likes/add", {{"token", token}}).json()["status_msg"].string(), "OK");
    // The token is valid, so the 404 comes from the id: photos end at 60.
    EXPECT_EQ(send("POST", "api/photos/61/likes/add", {{"token", token}}).response.status, 404);
}

TEST_F(CommunityWorksTest, PicturesAreDrawnWithTheirNumber) {
    struct Case {
        const char* path;
        int width, height;
        const char* type;
    } cases[] = {{"pictures/photos/57/thumb_s.jpg", 320, 210, "image/jpeg"},
                 {"pictures/videos/7/small.png", 320, 180, "image/png"},
                 {"pictures/photos/57/original.jpg", 1600, 1050, "image/jpeg"},
                 {"pictures/avatars/201.png", 128, 128, "image/png"}};
    for (const auto& c : cases) {
        const Reply reply = send("GET", c.path, {}, false);
        ASSERT_FALSE(reply.error) << c.path;
        EXPECT_EQ(reply.response.contentType, c.type) << c.path;
        const auto image = ui::Image::fromData(reply.response.body);
        ASSERT_TRUE(image) << c.path;
        EXPECT_EQ(image->pixelWidth(), c.width) << c.path;
        EXPECT_EQ(image->pixelHeight(), c.height) << c.path;
    }
    // "P57" across the middle of the thumbnail: the top left of its P is white.
    const auto thumb = ui::Image::fromData(send("GET", "pictures/photos/57/thumb_s.jpg", {}, false).response.body);
    ASSERT_TRUE(thumb);
    // The limit is 0.9 and not full white because the thumbnail is a JPEG, whose compression
    // shifts values slightly.
    EXPECT_GT(thumb->pixel(64, 69).r, 0.9);
    EXPECT_GT(thumb->pixel(64, 69).b, 0.9);
    // At least one channel near the corner must be dark enough. Without this, a picture that is
    // white all over would pass the two checks above.
    EXPECT_LT(std::min({thumb->pixel(4, 4).r, thumb->pixel(4, 4).g, thumb->pixel(4, 4).b}), 0.5);
    EXPECT_NE(send("GET", "pictures/photos/58/thumb_s.jpg", {}, false).response.body,
              send("GET", "pictures/photos/57/thumb_s.jpg", {}, false).response.body);
    EXPECT_EQ(send("GET", "pictures/photos/61/thumb_s.jpg", {}, false).response.status, 404);

    EXPECT_EQ(command("community picture fail"), "web-fakes: ok community picture fail");
    EXPECT_EQ(send("GET", "pictures/videos/7/small.png", {}, false).response.status, 404);
    EXPECT_EQ(command("community picture huge"), "web-fakes: ok community picture huge");
    // The client itself gives up on this picture: the request ends with the library's too-large
    // error and not with an HTTP status.
    const Reply huge = send("GET", "pictures/videos/7/small.png", {}, false);
    ASSERT_TRUE(huge.error);
    EXPECT_EQ(huge.error->code, net::kErrorTooLarge);
    EXPECT_EQ(command("community picture ok"), "web-fakes: ok community picture ok");
    EXPECT_EQ(command("community picture delay 0.05"), "web-fakes: ok community picture delay 0.05");
    EXPECT_FALSE(send("GET", "pictures/videos/7/small.png", {}, false).error);
}

TEST_F(CommunityWorksTest, TheCategoryListsSendThePageNumberUnderTheKeyChosen) {
    const struct {
        const char* key;
        bool page, currentPage;
    } cases[] = {{"current_page", false, true}, {"both", true, true}, {"page", true, false}};
    // The order leaves the key at "page" when the loop ends, which the search check afterwards has
    // to take into account.
    for (const auto& c : cases) {
        EXPECT_EQ(command(std::string("community page-key ") + c.key), std::string("web-fakes: ok community page-key ") + c.key);
        for (const char* path : {"api/photos/latest", "api/videos/popular"}) {
            const fnd::Value reply = send("GET", path, {{"page", "2"}, {"page_size", "5"}}).json();
            // Looking up a key that is absent gives a null value, so comparing with an empty Value
            // proves the number was not sent under that key.
            EXPECT_EQ(reply["page"], c.page ? fnd::Value(2) : fnd::Value()) << c.key << " " << path;
            EXPECT_EQ(reply["current_page"], c.currentPage ? fnd::Value(2) : fnd::Value()) << c.key << " " << path;
            EXPECT_EQ(reply["items"].array().size(), 5u);
        }
    }
    // The searches keep "page".
    command("community page-key current_page");
    const fnd::Value search = send("GET", "api/search/photos", {{"page", "1"}, {"tag", "sky"}}).json();
    EXPECT_EQ(search["page"], fnd::Value(1));
    EXPECT_TRUE(search["current_page"].isNull());
}

TEST_F(CommunityWorksTest, BadCommandsAreRefusedAndTheStateShowsTheModes) {
    // The lines cover counts, ids and delays out of range, unknown words, missing arguments and
    // one word too many.
    for (const char* line : {"community works photos 1001", "community works drones 3", "community comments 0 3",
                             "community comments 5 201", "community nulls maybe", "community status-msg",
                             "community picture sideways", "community picture delay 121", "community picture delay x",
                             "community page-key", "community page-key pages", "community page-key page both"}) {
        EXPECT_EQ(command(line).rfind("web-fakes: bad command", 0), 0u) << line;
    }
    command("community works videos 57");
    command("community picture huge");
    command("community page-key both");
    const auto lines = fakes_->command("state");
    ASSERT_EQ(lines.size(), 1u);
    // The answer is a fixed prefix followed by JSON on the same line, so the prefix is cut off
    // before parsing.
    const auto state = fnd::json::parse(lines[0].substr(std::string("web-fakes: state ").size()));
    ASSERT_TRUE(state);
    const fnd::Value& works = (*state)["community"]["works"];
    EXPECT_EQ(works["videos"], fnd::Value(57));
    // Still the starting number, which shows that the refused "works photos 1001" changed nothing.
    EXPECT_EQ(works["photos"], fnd::Value(60));
    EXPECT_EQ(works["picture"].string(), "huge");
    EXPECT_EQ(works["pageKey"].string(), "both");
}

}  // namespace community_works_tests
