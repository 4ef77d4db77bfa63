// Pictures loaded into image views from a real loopback HTTP server.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"
#include "fnd/testing/Testing.h"
#include "net/Http.h"
#include "net/testing/HttpTestServer.h"
#include "platform/web/tests/Gate.h"
#include "ui/ImageView.h"
#include "ui/testing/ScreenTest.h"
#include "web/ImageLoader.h"
#include "web/PictureHeader.h"

namespace image_loader_test {

using net::testing::TestRequest;
using net::testing::TestResponse;

std::string bytesOf(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }

std::string pngOf(ui::Color color, double w, double h) { return bytesOf(ui::Image::solid(color, {w, h})->pngData()); }

// A PNG whose header names width × height, with no pixels after it.
std::string pngHeader(std::uint32_t w, std::uint32_t h) {
    // The length is given because the literal contains zero bytes, at which a plain C string would
    // end: 8 bytes of signature, 4 of chunk length, 4 of chunk type.
    std::string s("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // Highest byte first: 5000 is 0x1388 and becomes 00 00 13 88.
    for (std::uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
    // Five bytes complete the header and four zeros stand where its checksum goes, so the size
    // tests pass only while the reader does not verify checksums.
    s += std::string("\x08\x06\0\0\0\0\0\0\0", 9);
    return s;
}

// A JPEG start with a frame header (SOF0) of width × height after an APP0 segment.
std::string jpegHeader(std::uint16_t w, std::uint16_t h) {
    // The APP0 length of 6 counts its own two bytes and the four letters. A reader has to step
    // over that segment to reach the frame header.
    std::string s("\xFF\xD8\xFF\xE0\x00\x06JFIF\xFF\xC0\x00\x11\x08", 15);
    // JPEG puts the height before the width, the other way round from PNG.
    for (std::uint16_t v : {h, w}) {
        s += static_cast<char>(v >> 8);
        s += static_cast<char>(v & 0xFF);
    }
    // The frame header's length of 17 still promises ten bytes after the size; twelve zeros cover
    // them.
    s += std::string(12, '\0');
    return s;
}

using web_testing::Gate;

// What the handlers of a request were given. The recorders below hold it by reference, so it must
// outlive any call they can still get.
struct Calls {
    int successes = 0, failures = 0;
    // Starts true and turns false at the first call off the main thread. It says nothing when no
    // call came, so tests check the counts as well.
    bool onMain = true;
    ui::ImagePtr image;
    net::Response response;
    std::optional<fnd::Error> error;
};

TestResponse picture(const char* type, std::string body) {
    TestResponse r;
    r.contentType = type;
    r.body = std::move(body);
    return r;
}

const ui::Color kRed = ui::Color::rgb(220, 20, 20);
const ui::Color kBlue = ui::Color::rgb(20, 20, 220);

// Gives each test a server with pictures that are good, held back, missing, too large or not
// pictures at all, and a fresh view with a placeholder unlike any of them.
class ImageLoaderTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        server.get("/red.png", [](const TestRequest&) { return picture("image/png", pngOf(kRed, 320, 210)); });
        server.get("/blue.png", [](const TestRequest&) { return picture("image/png", pngOf(kBlue, 40, 30)); });
        // The reply waits for the gate, so a test can look at the view while the request is
        // certainly under way.
        server.get("/slow.png", [this](const TestRequest&) {
            gate.wait();
            return picture("image/png", pngOf(kRed, 320, 210));
        });
        server.get("/missing.png", [](const TestRequest&) { return TestResponse::text("no such picture", 404); });
        // 9 MiB of a letter: no picture either, but the size limit has to stop it before any
        // decoding.
        server.get("/huge.jpg", [](const TestRequest&) { return picture("image/jpeg", std::string(9u << 20, 'x')); });
        // Only a header of 5000 × 4000, so the loader must refuse it by the size named there;
        // there are no pixels to decode.
        server.get("/wide.png", [](const TestRequest&) { return picture("image/png", pngHeader(5000, 4000)); });
        server.get("/wide.jpg", [](const TestRequest&) { return picture("image/jpeg", jpegHeader(5000, 4000)); });
        server.get("/text.png", [](const TestRequest&) { return TestResponse::text("<html>not a picture</html>"); });
        view = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 160, 105});
        placeholder = ui::Image::solid(ui::Color::rgb(128, 128, 128), {16, 16});
    }
    void TearDown() override {
        // Opened first, or a handler still waiting would hold its transfer until the gate's own
        // time runs out. The transfers are then drained before the base class tears down.
        gate.open();
        fnd::testing::pumpMainUntil([] { return net::activeTransferCount() == 0; }, 10);
        fnd::testing::pumpMain();
        ScreenTest::TearDown();
    }

    // The images and responses are only stored here. The view is left alone, which lets tests see
    // what the loader itself does to it.
    web::ImageSuccess recordSuccess(Calls& calls) {
        return [&calls](const net::Request&, const net::Response& response, const ui::ImagePtr& image) {
            ++calls.successes;
            calls.onMain = calls.onMain && fnd::RunLoop::isMainThread();
            calls.image = image;
            calls.response = response;
        };
    }
    web::ImageFailure recordFailure(Calls& calls) {
        return [&calls](const net::Request&, const net::Response& response, const fnd::Error& error) {
            ++calls.failures;
            calls.onMain = calls.onMain && fnd::RunLoop::isMainThread();
            calls.response = response;
            calls.error = error;
        };
    }
    net::Request requestFor(const std::string& path) {
        net::Request r;
        r.url = server.url(path);
        return r;
    }
    // Until the server has been asked and every transfer and delivery ended.
    void waitForTheEnd() {
        // Both counts must reach zero, as a finished transfer may still have a delivery to make. A
        // failure here leaves only this helper, not the calling test.
        ASSERT_TRUE(fnd::testing::pumpMainUntil(
            [] { return net::activeTransferCount() == 0 && web::runningImageRequestCount() == 0; }, 10));
        // One more round for whatever the last turn queued on the main thread.
        fnd::testing::pumpMain();
    }

    net::testing::HttpTestServer server;
    Gate gate;
    std::shared_ptr<ui::ImageView> view;
    ui::ImagePtr placeholder;
};

}  // namespace image_loader_test

using image_loader_test::Calls;
using image_loader_test::ImageLoaderTest;

TEST_F(ImageLoaderTest, ThePlaceholderAtOnceThenThePictureAfterTheReply) {
    web::setImage(view, requestFor("slow.png"), placeholder);
    // Checked before the run loop turns, so the placeholder must have been set inside setImage.
    EXPECT_EQ(view->image(), placeholder);
    // Once the server has the request, an unchanged view shows that the loader waits for the
    // reply, not merely that nothing was sent.
    ASSERT_TRUE(server.waitForRequests(1));
    fnd::testing::pumpMain();
    EXPECT_EQ(view->image(), placeholder);  // no reply yet
    EXPECT_EQ(web::runningImageRequestCount(), 1u);

    gate.open();
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return view->image() != placeholder; }, 10));
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->pixelWidth(), 320);
    EXPECT_EQ(view->image()->pixelHeight(), 210);
    EXPECT_LT(colorDistance(view->image()->pixel(10, 10), image_loader_test::kRed), 0.02);
    EXPECT_EQ(web::runningImageRequestCount(), 0u);
    // Kept by its absolute URL at its cost.
    const std::string key = server.url("slow.png");
    // The same object, not an equal one: the view and the cache share the picture.
    EXPECT_EQ(web::imageMemoryCache().object(key), view->image());
    // The cost is counted in pixels, 320 × 210 = 67200, not in bytes.
    EXPECT_EQ(web::imageMemoryCache().totalCost(), 320u * 210u);

    // Without a placeholder the view keeps what it shows until the picture comes.
    auto other = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 40, 30});
    other->setImage(placeholder);
    web::setImage(other, server.url("blue.png"));
    EXPECT_EQ(other->image(), placeholder);
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return other->image() != placeholder; }, 10));
    EXPECT_LT(colorDistance(other->image()->pixel(5, 5), image_loader_test::kBlue), 0.02);
}

// With a success handler the loader hands over the picture and leaves the view as it is; a picture
// in memory is handed over before setImage returns.
TEST_F(ImageLoaderTest, ACachedPictureAnswersAtOnceAndASuccessHandlerSetsTheImageItself) {
    Calls first;
    web::setImage(view, requestFor("blue.png"), placeholder, recordSuccess(first), recordFailure(first));
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return first.successes > 0; }, 10));
    // The picture has arrived, yet the placeholder is still there because a handler was given.
    EXPECT_EQ(view->image(), placeholder);  // the handler's to set
    EXPECT_TRUE(first.onMain);
    EXPECT_EQ(first.response.status, 200);
    // The handler gets the status, but not the picture's bytes a second time.
    EXPECT_TRUE(first.response.body.empty());
    ASSERT_TRUE(first.image);
    EXPECT_EQ(first.image->pixelWidth(), 40);

    // From memory: before setImage returns, no placeholder, no request.
    auto again = std::make_shared<ui::ImageView>();
    web::setImage(again, server.url("blue.png"), placeholder);
    // No turn of the run loop lies between the call and this check, so the picture can only have
    // come from memory.
    EXPECT_EQ(again->image(), first.image);
    Calls cached;
    web::setImage(view, requestFor("blue.png"), placeholder, recordSuccess(cached), recordFailure(cached));
    EXPECT_EQ(cached.successes, 1);
    EXPECT_EQ(cached.image, first.image);
    // No reply was involved, so the response is a blank one; a status of 0 tells a picture from
    // memory from one just fetched.
    EXPECT_EQ(cached.response.status, 0);
    EXPECT_EQ(server.requestCount(), 1u);

    // Cleared (the user centre's leaving, a memory warning): fetched again.
    web::clearImageMemoryCache();
    // An empty cache makes the next call show the placeholder and ask the server a second time.
    EXPECT_EQ(web::imageMemoryCache().count(), 0u);
    web::setImage(again, server.url("blue.png"), placeholder);
    EXPECT_EQ(again->image(), placeholder);
    waitForTheEnd();
    EXPECT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(web::imageMemoryCache().count(), 1u);
    // The loader listens for the warning by itself; nobody calls the clearing function here.
    fnd::NotificationCenter::defaultCenter().post(fnd::kApplicationDidReceiveMemoryWarningNotification);
    EXPECT_EQ(web::imageMemoryCache().count(), 0u);
}

// The cache key has to be the full encoded address, or pictures that differ only in their query
// would answer for each other.
TEST_F(ImageLoaderTest, ARequestWithAQueryIsCachedUnderItsAbsoluteURL) {
    net::Request r = requestFor("blue.png");
    r.query = {{"size", "x 256"}};
    EXPECT_EQ(web::imageCacheKey(r), server.url("blue.png") + "?size=x%20256");
    r.url += "?v=2#top";
    // The request's own query is joined to the one already in the address with an ampersand, and
    // the fragment stays at the end.
    EXPECT_EQ(web::imageCacheKey(r), server.url("blue.png") + "?v=2&size=x%20256#top");
    r.url = server.url("blue.png");
    web::setImage(view, r, placeholder);
    waitForTheEnd();
    EXPECT_TRUE(web::imageMemoryCache().object(server.url("blue.png") + "?size=x%20256"));
    ASSERT_EQ(server.requests().size(), 1u);
    // Encoded as %20 on the way, the space arrives at the server as it was given.
    EXPECT_EQ(server.requests()[0].param("size"), "x 256");
}

TEST_F(ImageLoaderTest, TheFailureImageOn404) {
    const auto failureImage = ui::Image::solid(ui::Color::rgb(0, 0, 0), {8, 8});
    Calls calls;
    auto target = view;
    web::setImage(view, requestFor("missing.png"), placeholder, recordSuccess(calls),
                  [&calls, target, failureImage](const net::Request& request, const net::Response& response,
                                                 const fnd::Error& error) {
                      ++calls.failures;
                      calls.response = response;
                      calls.error = error;
                      // The last 11 characters are the file name: the handler is given the request
                      // it belongs to.
                      EXPECT_EQ(request.url.substr(request.url.size() - 11), "missing.png");
                      // The handler sets its own picture; nothing the loader does afterwards may
                      // replace it.
                      target->setImage(failureImage);
                  });
    EXPECT_EQ(view->image(), placeholder);
    waitForTheEnd();
    EXPECT_EQ(calls.successes, 0);
    ASSERT_EQ(calls.failures, 1);
    EXPECT_EQ(calls.error->code, net::kErrorBadStatus);
    EXPECT_EQ(calls.response.status, 404);
    EXPECT_EQ(view->image(), failureImage);
    // A failed request must leave nothing behind that would answer a later one.
    EXPECT_EQ(web::imageMemoryCache().count(), 0u);
}

// A new request on a view replaces the one before it, whose handlers then stay silent, for success
// and failure alike.
TEST_F(ImageLoaderTest, TwoRequestsOnOneViewShowOnlyTheSecond) {
    Calls first, second;
    web::setImage(view, requestFor("slow.png"), placeholder, recordSuccess(first), recordFailure(first));
    ASSERT_TRUE(server.waitForRequests(1));
    web::setImage(view, requestFor("blue.png"), nullptr, recordSuccess(second), recordFailure(second));
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return second.successes > 0; }, 10));
    // Checked while the gate is still shut: the first request has ended although the server has
    // not answered it.
    EXPECT_EQ(web::runningImageRequestCount(), 0u);
    gate.open();  // the first reply may still come: nobody hears it
    waitForTheEnd();
    // The condition is never true, so this just runs the loop for 0.2 s and gives a late delivery
    // the time to show itself.
    fnd::testing::pumpMainUntil([] { return false; }, 0.2);
    EXPECT_EQ(first.successes + first.failures, 0);
    EXPECT_EQ(second.successes, 1);
    EXPECT_EQ(second.failures, 0);
    EXPECT_EQ(second.image->pixelWidth(), 40);

    // The same without handlers: the view ends with the second picture.
    auto plain = std::make_shared<ui::ImageView>();
    web::setImage(plain, server.url("red.png"), placeholder);
    web::setImage(plain, server.url("missing.png"), placeholder);
    // Only this last request may touch the view: neither the red picture nor the failure of the
    // missing one may come after it.
    web::setImage(plain, server.url("blue.png"));
    waitForTheEnd();
    fnd::testing::pumpMainUntil([] { return false; }, 0.2);
    ASSERT_TRUE(plain->image());
    EXPECT_EQ(plain->image()->pixelWidth(), 40);
}

// Each kind of bad reply must fail exactly once, with its own domain and code, and leave the
// placeholder showing and the cache empty.
TEST_F(ImageLoaderTest, OversizedBodiesPicturesPastTheBudgetAndNonPicturesFail) {
    struct Case {
        const char* path;
        std::string domain;
        int code;
    };
    const Case cases[] = {
        {"huge.jpg", net::kErrorDomain, net::kErrorTooLarge},          // 9 MiB, over the 8 MiB cap
        {"wide.png", web::kErrorDomain, web::kErrorTooManyPixels},     // 20 megapixels by its header
        {"wide.jpg", web::kErrorDomain, web::kErrorTooManyPixels},
        {"text.png", web::kErrorDomain, web::kErrorCannotDecode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Each case starts from an empty cache, so the count checked at its end belongs to it
        // alone.
        web::clearImageMemoryCache();
        auto v = std::make_shared<ui::ImageView>();
        Calls calls;
        web::setImage(v, requestFor(c.path), placeholder, recordSuccess(calls), recordFailure(calls));
        waitForTheEnd();
        EXPECT_EQ(calls.successes, 0);
        // Stops the case here if no failure came, as the error read below would then be empty.
        ASSERT_EQ(calls.failures, 1);
        EXPECT_TRUE(calls.onMain);
        EXPECT_EQ(calls.error->domain, c.domain);
        EXPECT_EQ(calls.error->code, c.code);
        EXPECT_EQ(v->image(), placeholder);
        EXPECT_EQ(web::imageMemoryCache().count(), 0u);
    }
}

TEST_F(ImageLoaderTest, AnAddressThatIsNotHttpFailsAtOnce) {
    // Among them are a missing host, a path without a host and a leading space: an address must be
    // complete as written and is not repaired.
    for (const std::string url : {"", "ftp://127.0.0.1/a.png", "file:///etc/passwd", "javascript:alert(1)",
                                  "assets-library://asset/a.JPG", "http://", "/red.png", " http://127.0.0.1/"}) {
        SCOPED_TRACE(url);
        net::Request r;
        r.url = url;
        Calls calls;
        web::setImage(view, r, placeholder, recordSuccess(calls), recordFailure(calls));
        // Nothing has run the loop since the call, so the failure handler must have been called
        // inside setImage.
        ASSERT_EQ(calls.failures, 1);
        EXPECT_EQ(calls.error->domain, web::kErrorDomain);
        EXPECT_EQ(calls.error->code, web::kErrorUnsupportedURL);
        EXPECT_EQ(view->image(), placeholder);
        EXPECT_EQ(web::runningImageRequestCount(), 0u);
    }
    // HTTPS and upper-case schemes are addresses too.
    web::setImage(view, "HTTP://127.0.0.1:" + std::to_string(server.port()) + "/blue.png", placeholder);
    waitForTheEnd();
    // Exactly one request reached the server, so none of the refused addresses led to a fetch.
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_NE(view->image(), placeholder);
}

// The loader must not keep a view alive. When the view goes, its request ends and neither handler
// is called.
TEST_F(ImageLoaderTest, AViewReleasedMidRequestEndsItsRequestWithoutHandlers) {
    Calls calls;
    std::weak_ptr<ui::ImageView> weak = view;
    web::setImage(view, requestFor("slow.png"), placeholder, recordSuccess(calls), recordFailure(calls));
    ASSERT_TRUE(server.waitForRequests(1));
    view.reset();
    // Fails if the running request, or anything else in the loader, holds the view strongly.
    ASSERT_TRUE(weak.expired());
    gate.open();
    waitForTheEnd();
    fnd::testing::pumpMainUntil([] { return false; }, 0.2);
    EXPECT_EQ(calls.successes + calls.failures, 0);

    // A view gone before its reply: the next request elsewhere cancels its transfer.
    Calls second;
    auto doomed = std::make_shared<ui::ImageView>();
    web::setImage(doomed, requestFor("slow.png"), placeholder, recordSuccess(second), recordFailure(second));
    doomed.reset();
    auto next = std::make_shared<ui::ImageView>();
    web::setImage(next, requestFor("blue.png"));
    // One and not two: starting a request also drops those whose view has gone.
    EXPECT_EQ(web::runningImageRequestCount(), 1u);
    waitForTheEnd();
    EXPECT_EQ(second.successes + second.failures, 0);
    EXPECT_TRUE(next->image());
}

// The size has to come from the first bytes alone, so that a picture over the pixel budget is
// refused before memory is spent on decoding it.
TEST(PictureHeader, SizesReadWithoutDecoding) {
    using image_loader_test::bytesOf;
    auto solid = ui::Image::solid(ui::Color::rgb(10, 200, 30), {321, 123});
    // GIF stores its size low byte first: 0x41 0x01 is 321 and 0x7b 0x00 is 123.
    const std::string gif("GIF89a\x41\x01\x7b\x00\x80\x00\x00", 13);
    std::string bmp("BM", 2);
    bmp += std::string(12, '\0');
    // The height is stored as -123, which in a BMP means rows running from the top down; the size
    // reported must be the positive 123.
    bmp += std::string("\x28\0\0\0\x41\x01\0\0\x85\xff\xff\xff", 12);  // 40-byte header, 321 wide, -123 high
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<web::PixelSize> size;
    };
    // The PNG cut at 20 bytes has its width but no height, and the JPEG cut at 16 has only the
    // first byte of its height. A segment length of 1 is impossible, since the length counts its
    // own two bytes, and must end the search.
    const Case cases[] = {
        {"png", bytesOf(solid->pngData()), web::PixelSize{321, 123}},
        {"jpeg", bytesOf(solid->jpegData(0.8)), web::PixelSize{321, 123}},
        {"gif", gif, web::PixelSize{321, 123}},
        {"bmp", bmp, web::PixelSize{321, 123}},
        {"png header", image_loader_test::pngHeader(5000, 4000), web::PixelSize{5000, 4000}},
        {"jpeg header", image_loader_test::jpegHeader(5000, 4000), web::PixelSize{5000, 4000}},
        {"png cut short", image_loader_test::pngHeader(5000, 4000).substr(0, 20), std::nullopt},
        {"jpeg cut short", image_loader_test::jpegHeader(5000, 4000).substr(0, 16), std::nullopt},
        {"png of no width", image_loader_test::pngHeader(0, 10), std::nullopt},
        {"jpeg scan before a frame", std::string("\xFF\xD8\xFF\xDA\x00\x02", 6), std::nullopt},
        {"jpeg with a length under 2", std::string("\xFF\xD8\xFF\xE0\x00\x01\xFF\xC0", 8), std::nullopt},
        {"text", "<html></html>", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The length goes along with the pointer because the data contains zero bytes, and the cut
        // cases depend on where it ends.
        EXPECT_EQ(web::pictureSizeOfData(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()),
                  c.size);
    }
}
