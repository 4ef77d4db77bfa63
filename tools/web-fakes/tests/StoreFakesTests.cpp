// The store, the second video site's player pages and the community's video
// pages as the fakes play them, and the store's commands.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "fnd/testing/Testing.h"
#include "net/Http.h"
#include "tools/web-fakes/tests/WebFakesTest.h"

namespace store_fakes_tests {

// Fetches the web pages the fakes serve for the store, the video player and the community, and
// looks for the text, links and statuses a client would meet. Store and community pages go through
// the inherited TLS helper, while the player's address is plain HTTP and goes through plainBody.
// Commands change how the store's start page answers until they are switched off, so each such
// step is followed by the one that undoes it.
class StoreFakes : public webfakes_testing::WebFakesTest {
protected:
    // Plain HTTP through the net layer (the raw helper speaks TLS only).
    static std::string plainBody(const std::string& url) {
        // Body and flag are shared with the callback, which may still run after the wait below has
        // ended.
        auto body = std::make_shared<std::string>();
        auto done = std::make_shared<bool>(false);
        net::Request request;
        request.url = url;
        request.timeout = 10;
        net::send(std::move(request), [body, done](const net::Response& r, const std::optional<fnd::Error>&) {
            *body = std::string(reinterpret_cast<const char*>(r.body.bytes()), r.body.size());
            *done = true;
        });
        fnd::testing::pumpMainUntil([&] { return *done; }, fnd::testing::scaledBound(10.0));
        // A failed or late transfer is not reported here. The body is then most likely empty, and
        // the caller's search for its text is what fails.
        return *body;
    }
};

}  // namespace store_fakes_tests

using store_fakes_tests::StoreFakes;

TEST_F(StoreFakes, TheStartPageItsProductsPicturesAndTheDealsRedirect) {
    const std::string store = fakes->settings().at("ZYRStoreHost");
    ASSERT_EQ(store.rfind("https://127.0.0.1:", 0), 0u);
    auto start = get(store);
    EXPECT_EQ(start.status, 200);
    EXPECT_EQ(start.header("Content-Type").rfind("text/html", 0), 0u);
    for (const char* part : {"<h1>ZYR Store</h1>", "href=\"products/1\"", "href=\"products/2\"", "href=\"products/3\"",
                             "href=\"deals/today\"", "<img src=\"pictures/product-1.png\""})
        EXPECT_NE(start.body.find(part), std::string::npos) << part;
    EXPECT_NE(get(store + "products/3").body.find("<h1>Propeller Set</h1>"), std::string::npos);
    // Products run from 1 to 3, so 4 is the first number past the end; a word in place of the
    // number gets the same 404.
    EXPECT_EQ(get(store + "products/4").status, 404);
    EXPECT_EQ(get(store + "products/x").status, 404);
    const auto picture = get(store + "pictures/product-2.png");
    EXPECT_EQ(picture.header("Content-Type"), "image/png");
    // A PNG file starts with the byte 0x89 and then the letters PNG, so this checks the content
    // and not just the declared type.
    EXPECT_EQ(picture.body.rfind("\x89PNG", 0), 0u);
    const auto deal = get(store + "deals/today");
    EXPECT_EQ(deal.status, 302);
    // The helper hands back the redirect itself, so the status and the target can be read. The
    // target is a path from the root of the host.
    EXPECT_EQ(deal.header("Location"), "/products/2");

    EXPECT_EQ(first("store fail 503").rfind("web-fakes: ok store fail", 0), 0u);
    EXPECT_EQ(get(store).status, 503);
    // The failure touches the start page only; a product page still answers 200 while it is in
    // force.
    EXPECT_EQ(get(store + "products/1").status, 200);
    EXPECT_EQ(first("store fail off").rfind("web-fakes: ok store fail", 0), 0u);
    EXPECT_EQ(get(store).status, 200);
    EXPECT_EQ(first("store slow 0.2"), "web-fakes: ok store slow 0.2");
    EXPECT_EQ(get(store).status, 200);
    // A negative wait, one above the accepted range, one that is no number, and an unknown word.
    for (const char* bad : {"store slow -1", "store slow 121", "store slow x", "store sale"})
        EXPECT_EQ(first(bad).rfind("web-fakes: bad command", 0), 0u) << bad;
}

TEST_F(StoreFakes, PlayerPagesNameTheirIdAndVideoPagesTheirVideo) {
    const std::string player = fakes->settings().at("ZYRYoukuPlayerHost");
    ASSERT_EQ(player.rfind("http://127.0.0.1:", 0), 0u);
    EXPECT_NE(plainBody(player + "embed/res1007").find("Playing video res1007."), std::string::npos);
    // The id as it came, still encoded.
    EXPECT_NE(plainBody(player + "embed/a%20b%3C").find("Playing video a%20b%3C."), std::string::npos);

    const std::string community = fakes->settings().at("ZYRCommunityBaseURL");
    EXPECT_NE(get(community + "videos/7/embed").body.find("<h1>Video 7</h1>"), std::string::npos);
    EXPECT_NE(get(community + "videos/12").body.find("<h1>Video 12</h1>"), std::string::npos);
    // After the number only "embed" or nothing is taken, and the number must be digits.
    EXPECT_EQ(get(community + "videos/7/other").status, 404);
    EXPECT_EQ(get(community + "videos/x/embed").status, 404);
    EXPECT_NE(get(community + "forget_password").body.find("<h1>Reset your password</h1>"), std::string::npos);
}
