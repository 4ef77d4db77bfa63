// The web view against a real loopback HTTP server.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "fnd/testing/Testing.h"
#include "net/Http.h"
#include "net/testing/HttpTestServer.h"
#include "platform/web/tests/Gate.h"
#include "ui/Image.h"
#include "ui/ScrollView.h"
#include "ui/ViewTreeDump.h"
#include "ui/testing/ScreenTest.h"
#include "web/URLCache.h"
#include "web/WebView.h"

namespace web_view_test {

using net::testing::TestRequest;
using net::testing::TestResponse;

TestResponse page(std::string html, int status = 200) {
    TestResponse r;
    r.status = status;
    r.contentType = "text/html; charset=utf-8";
    r.body = std::move(html);
    return r;
}

// The target goes into the Location header as given, so a route can answer with a full address, as
// /r1 does, or with a bare path, as /r2 and /loop do.
TestResponse redirect(const std::string& to, int status = 302) {
    TestResponse r;
    r.status = status;
    r.body = "moved";
    r.headers = {{"Location", to}};
    return r;
}

std::string pngOf(ui::Color color, double w, double h) {
    auto bytes = ui::Image::solid(color, {w, h})->pngData();
    return std::string(bytes.begin(), bytes.end());
}

// A PNG whose header names width × height, with no pixels after it.
std::string pngHeader(std::uint32_t w, std::uint32_t h) {
    // The length is spelled out because the literal holds zero bytes and would otherwise be cut at
    // the first one. The 16 bytes are the 8-byte signature, the 4-byte chunk length of 13 and the
    // 4-letter chunk type.
    std::string s("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // PNG stores its numbers with the high byte first, so a width of 5000 (0x1388) is written as
    // 00 00 13 88.
    for (std::uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
    // Five bytes complete the 13 of the header chunk: bit depth 8, colour type 6 (RGB with alpha),
    // then compression, filter and interlace. The last four fill the place of the chunk's
    // checksum. The length is explicit here too, because of the zeros.
    s += std::string("\x08\x06\0\0\0\0\0\0\0", 9);
    return s;
}

using web_testing::Gate;

struct Asked {
    std::string url;
    web::NavigationType type;
};

// Notes what the web view tells its delegate, so a test can compare counts and addresses
// afterwards. The counters and the list grow over a whole test. Call mark() before starting a
// load, and ended() then turns true at the next finish or failure.
class Recorder : public web::WebViewDelegate {
public:
    bool webViewShouldStartLoadWithRequest(web::WebView&, const web::URLRequest& request,
                                           web::NavigationType type) override {
        // Recorded before the decision, so a refused address still appears in the list.
        asked.push_back({request.url, type});
        // The empty check matters: find("") matches at position 0 in any string, so without it the
        // default value would refuse every load.
        return refuse.empty() || request.url.find(refuse) == std::string::npos;
    }
    void webViewDidStartLoad(web::WebView&) override { ++starts; }
    void webViewDidFinishLoad(web::WebView&) override { ++finishes; }
    void webViewDidFailLoadWithError(web::WebView&, const fnd::Error& e) override {
        ++failures;
        error = e;
    }
    // Compares the sum of both outcomes with the sum at the last mark(), so a failure ends the
    // wait just as a finish does. With one finish before the mark, the sum must reach 2.
    bool ended() const { return finishes + failures > endedBefore; }
    void mark() { endedBefore = finishes + failures; }

    std::vector<Asked> asked;
    std::string refuse;  // addresses holding this are refused
    int starts = 0, finishes = 0, failures = 0, endedBefore = 0;
    // Keeps the latest failure. Neither mark() nor a later finish clears it, so a test that
    // expects several failures resets it between loads.
    std::optional<fnd::Error> error;
};

// Sets up a loopback server with small pages, a web view on the screen and a recording delegate.
// Tests usually go through load(), or call mark(), start something themselves and then call
// waitForEnd().
class WebViewTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        server.get("/a", [](const TestRequest&) {
            return page("<h1>Page A</h1><p>See <a href=\"/b\">the next page</a> or "
                        "<a href=\"tel:+15550100200\">call us</a>.</p>");
        });
        server.get("/b", [](const TestRequest&) { return page("<h1>Page B</h1><p><a href=\"c\">on</a></p>"); });
        server.get("/c", [](const TestRequest&) { return page("<h1>Page C</h1>"); });
        // The address is built when the request arrives, which is why the handler captures the
        // fixture.
        server.get("/r1", [this](const TestRequest&) { return redirect(server.url("r2")); });
        server.get("/r2", [](const TestRequest&) { return redirect("/r3", 301); });
        server.get("/r3", [](const TestRequest&) { return page("<p>after the redirects</p>"); });
        server.get("/loop", [](const TestRequest&) { return redirect("/loop"); });
        // The handler stays at the gate, so the load is still in progress when a test stops it.
        // TearDown opens the gate too, for a test that ends early.
        server.get("/stall", [this](const TestRequest&) {
            gate.wait();
            return page("<p>late</p>");
        });
        // The filler alone is 5 × 1,048,576 = 5,242,880 bytes.
        server.get("/huge", [](const TestRequest&) { return page("<p>" + std::string(5u << 20, 'x') + "</p>"); });
        server.get("/pictures", [](const TestRequest&) {
            return page("<p>two pictures</p><img src=\"red.png\"><img src=\"/blue.png\" width=\"20\" height=\"10\">");
        });
        // The 65 pictures have distinct names, p0.png to p64.png, so they can't be counted as one
        // repeated picture.
        server.get("/many", [](const TestRequest&) {
            std::string html;
            for (int i = 0; i < 65; ++i) html += "<img src=\"p" + std::to_string(i) + ".png\">";
            return page(html);
        });
        server.get("/wide", [](const TestRequest&) { return page("<img src=\"wide.png\">"); });
        server.get("/red", [](const TestRequest&) { return page("<img src=\"red.png\" width=\"40\" height=\"30\">"); });
        server.get("/red.png", [](const TestRequest&) {
            TestResponse r;
            r.contentType = "image/png";
            r.body = pngOf(ui::Color::rgb(220, 20, 20), 40, 30);
            return r;
        });
        server.get("/blue.png", [](const TestRequest&) {
            TestResponse r;
            r.contentType = "image/png";
            r.body = pngOf(ui::Color::rgb(20, 20, 220), 40, 30);
            return r;
        });
        server.get("/wide.png", [](const TestRequest&) {
            TestResponse r;
            r.contentType = "image/png";
            // The header announces 5000 × 4000 = 20,000,000 pixels, but the body is only 33 bytes
            // long. The pixel limit therefore has to be applied from the header, as there is
            // nothing to decode.
            r.body = pngHeader(5000, 4000);
            return r;
        });
        server.get("/long", [](const TestRequest&) {
            std::string html;
            for (int i = 0; i < 300; ++i) html += "<p>Paragraph " + std::to_string(i) + " of a long page.</p>";
            return page(html);
        });
        view = std::make_shared<web::WebView>(ui::Rect{0, 0, 667, 375});
        delegate = std::make_shared<Recorder>();
        view->setDelegate(delegate);
        showView(view);
        layout();
    }
    void TearDown() override {
        // The order matters. The gate opens first so that a waiting handler can answer, then the
        // view goes, and transfers get up to ten seconds to drain while the server and the gate
        // still exist. The last pump runs what those transfers left on the main queue.
        gate.open();
        view.reset();
        fnd::testing::pumpMainUntil([] { return net::activeTransferCount() == 0; }, 10);
        fnd::testing::pumpMain();
        ScreenTest::TearDown();
    }

    void load(const std::string& path, web::URLRequestCachePolicy policy = web::URLRequestCachePolicy::UseProtocolCachePolicy) {
        // Marked before the request goes out, so an end reported during loadRequest itself still
        // counts.
        delegate->mark();
        view->loadRequest(web::URLRequest(server.url(path), policy));
        waitForEnd();
    }
    // Needs a mark() before the load. Without one, an earlier finish makes ended() true at once
    // and the wait returns too soon. A timeout marks the test as failed but only leaves this
    // helper, and the test body carries on.
    void waitForEnd() {
        ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return delegate->ended(); }, 10));
        layout();
    }
    // Compares the whole path, leading slash included, so it takes "/a" where load() takes "a".
    std::size_t requestsFor(const std::string& path) const {
        std::size_t n = 0;
        for (const auto& r : server.requests()) n += r.path == path;
        return n;
    }
    // Taps the middle of the link's rectangle. The href is given as the page writes it: the
    // history test passes "c", not the resolved address.
    void tapLink(const std::string& href) {
        auto rect = view->rectOfLink(href);
        ASSERT_TRUE(rect) << href;
        tap(view->convertPointTo({rect->origin.x + rect->size.width / 2, rect->origin.y + rect->size.height / 2},
                                 nullptr));
    }

    net::testing::HttpTestServer server;
    Gate gate;
    std::shared_ptr<web::WebView> view;
    std::shared_ptr<Recorder> delegate;
};

}  // namespace web_view_test

using web_view_test::WebViewTest;

TEST_F(WebViewTest, ARedirectChainAsksTheDelegateAtEachHopAndStopsWhereItRefuses) {
    load("r1");
    ASSERT_EQ(delegate->finishes, 1);
    ASSERT_EQ(delegate->asked.size(), 3u);
    EXPECT_EQ(delegate->asked[1].url, server.url("r2"));
    EXPECT_EQ(delegate->asked[2].url, server.url("r3"));
    // Redirect hops are reported with the same type as the request that began the chain.
    for (const auto& a : delegate->asked) EXPECT_EQ(a.type, web::NavigationType::Other);
    EXPECT_EQ(view->currentAddress(), server.url("r3"));
    EXPECT_NE(view->pageText().find("after the redirects"), std::string::npos);

    delegate->asked.clear();
    delegate->refuse = "/r2";
    // Emptied so that the request count below depends on the server and not on what the first load
    // stored.
    web::URLCache::shared().removeAllCachedResponses();
    const std::size_t before = server.requestCount();
    load("r1");
    // The counter runs over the whole test, so a value still at 1 means the second load added no
    // finish.
    EXPECT_EQ(delegate->finishes, 1);
    ASSERT_TRUE(delegate->error);
    EXPECT_EQ(delegate->error->code, web::kErrorFrameLoadInterrupted);
    EXPECT_EQ(delegate->asked.size(), 2u);
    EXPECT_EQ(server.requestCount(), before + 1);  // r2 never asked for
    EXPECT_FALSE(view->isLoading());
}

TEST_F(WebViewTest, ARedirectLoopFailsAfterTenHops) {
    load("loop");
    ASSERT_TRUE(delegate->error);
    EXPECT_EQ(delegate->error->code, web::kErrorTooManyRedirects);
    // One request for the address itself and ten for the hops followed. The redirect in the
    // eleventh answer is the one that fails the load.
    EXPECT_EQ(requestsFor("/loop"), 11u);
    EXPECT_EQ(delegate->finishes, 0);
}

TEST_F(WebViewTest, ALinkTapAsksWithLinkClickedAndTheHistoryWalksBackAndForth) {
    load("a");
    EXPECT_FALSE(view->canGoBack());
    delegate->mark();
    tapLink("/b");
    waitForEnd();
    ASSERT_FALSE(delegate->asked.empty());
    EXPECT_EQ(delegate->asked.back().url, server.url("b"));
    EXPECT_EQ(delegate->asked.back().type, web::NavigationType::LinkClicked);
    EXPECT_EQ(view->currentAddress(), server.url("b"));
    EXPECT_TRUE(view->canGoBack());
    EXPECT_FALSE(view->canGoForward());

    delegate->mark();
    tapLink("c");  // relative to the page
    waitForEnd();
    EXPECT_EQ(view->currentAddress(), server.url("c"));

    delegate->mark();
    view->goBack();
    waitForEnd();
    EXPECT_EQ(delegate->asked.back().type, web::NavigationType::BackForward);
    EXPECT_EQ(view->currentAddress(), server.url("b"));
    EXPECT_TRUE(view->canGoBack());
    EXPECT_TRUE(view->canGoForward());
    delegate->mark();
    view->goBack();
    waitForEnd();
    EXPECT_EQ(view->currentAddress(), server.url("a"));
    EXPECT_FALSE(view->canGoBack());
    EXPECT_EQ(requestsFor("/a"), 1u);  // back came from the cache

    delegate->mark();
    view->goForward();
    waitForEnd();
    EXPECT_EQ(view->currentAddress(), server.url("b"));
    // The history is a, b, c with b current, so c still lies ahead.
    EXPECT_TRUE(view->canGoForward());
    // A new page drops the forward history.
    load("r3");
    EXPECT_FALSE(view->canGoForward());
    EXPECT_TRUE(view->canGoBack());
    // The empty page forgets it all.
    delegate->mark();
    view->loadRequest(web::URLRequest("about:blank"));
    waitForEnd();
    EXPECT_FALSE(view->canGoBack());
    EXPECT_EQ(view->pageText(), "");
}

TEST_F(WebViewTest, OtherSchemesAreOfferedAndNeverLoaded) {
    load("a");
    const std::size_t requests = server.requestCount();
    const int starts = delegate->starts;
    tapLink("tel:+15550100200");
    // No finish or failure is expected here, so waitForEnd() would run into its timeout. Time is
    // stepped and the main queue pumped instead.
    step(0.5);
    fnd::testing::pumpMain();
    ASSERT_FALSE(delegate->asked.empty());
    EXPECT_EQ(delegate->asked.back().url, "tel:+15550100200");
    EXPECT_EQ(delegate->asked.back().type, web::NavigationType::LinkClicked);
    for (const char* url : {"mailto:pilot@zyr.example", "javascript:alert(1)", "file:///etc/passwd", "about:config",
                            "ftp://127.0.0.1/x"}) {
        view->loadRequest(web::URLRequest(url));
        // Read straight after loadRequest without pumping, so the delegate has to be asked within
        // the call itself. The recorder refuses nothing here, so a yes from the delegate still
        // doesn't start a load.
        EXPECT_EQ(delegate->asked.back().url, url);
    }
    fnd::testing::pumpMain();
    EXPECT_EQ(delegate->starts, starts);
    EXPECT_EQ(server.requestCount(), requests);
    EXPECT_EQ(view->currentAddress(), server.url("a"));
}

TEST_F(WebViewTest, StopLoadingEndsAStalledLoadWithoutAFinish) {
    delegate->mark();
    view->loadRequest(web::URLRequest(server.url("stall")));
    EXPECT_TRUE(view->isLoading());
    // Makes sure the request has reached the server, so that stopLoading() meets a transfer under
    // way and not one that never began.
    ASSERT_TRUE(server.waitForRequests(1));
    view->stopLoading();
    EXPECT_FALSE(view->isLoading());
    // The late answer is released after the stop and given time to arrive. The checks below then
    // show that it changes neither the counts nor the page.
    gate.open();
    fnd::testing::pumpMainUntil([] { return net::activeTransferCount() == 0; }, 10);
    fnd::testing::pumpMain();
    EXPECT_EQ(delegate->starts, 1);
    EXPECT_EQ(delegate->finishes, 0);
    EXPECT_EQ(delegate->failures, 0);
    EXPECT_EQ(view->pageText().find("late"), std::string::npos);
}

TEST_F(WebViewTest, AddressesAreNormalisedAsReported) {
    // Refusing the host keeps the load off the network while the delegate still records the
    // address it was shown.
    delegate->refuse = "zyr.example";
    view->loadRequest(web::URLRequest("http://Zyr.Example:/x//login?a=b"));
    ASSERT_EQ(delegate->asked.size(), 1u);
    EXPECT_EQ(delegate->asked[0].url, "http://zyr.example/x//login?a=b");
    EXPECT_EQ(delegate->starts, 0);

    // Scheme and host are lowercased, while user name, path, query and fragment keep their case. A
    // port goes only when it is empty or the scheme's own: 80 is dropped for http but stays for
    // https. No slash is added to an empty path, and text without a scheme comes back unchanged.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"HTTPS://Store.ZYR.example:443/Path?Q=A#F", "https://store.zyr.example/Path?Q=A#F"},
        {"http://127.0.0.1:80", "http://127.0.0.1"},
        {"http://h.example:8080/", "http://h.example:8080/"},
        {"https://h.example:80/", "https://h.example:80/"},
        {"http://User@H.example:/", "http://User@h.example/"},
        {"http://[::1]:80/x", "http://[::1]/x"},
        {"about:blank", "about:blank"},
        {"Tel:+1", "tel:+1"},
        {"no scheme", "no scheme"},
    };
    for (const auto& c : cases) EXPECT_EQ(web::normalizedURL(c.in), c.out) << c.in;

    const std::string base = "http://h.example/a/b/c?q";
    // A relative path replaces the last segment, so "d" against /a/b/c gives /a/b/d, and "../d"
    // climbs one more level to /a/d. "?r" keeps the path and swaps the query, while "#f" keeps
    // both. A reference with its own host or scheme is normalised as well.
    struct Resolve {
        const char* ref;
        const char* out;
    } resolves[] = {
        {"d", "http://h.example/a/b/d"},
        {"../d", "http://h.example/a/d"},
        {"/d", "http://h.example/d"},
        {"//Other.example/x", "http://other.example/x"},
        {"?r", "http://h.example/a/b/c?r"},
        {"#f", "http://h.example/a/b/c?q#f"},
        {"HTTPS://X.example:443", "https://x.example"},
    };
    for (const auto& r : resolves) EXPECT_EQ(web::resolvedURL(base, r.ref), r.out) << r.ref;
}

TEST_F(WebViewTest, AFrameIsABoxShowingItsSourceWhoseTapLoadsIt) {
    const std::string src = server.url("c");
    delegate->mark();
    view->loadHTMLString("<p>player</p><iframe width=\"320\" height=\"180\" src=\"" + src +
                         "\" frameborder=\"0\" allowfullscreen><p>inside</p></iframe>");
    waitForEnd();
    EXPECT_EQ(delegate->failures, 0) << (delegate->error ? delegate->error->message : "");
    // A page loaded from a string has no address of its own and reports this one.
    EXPECT_EQ(view->currentAddress(), "about:blank");
    const auto boxes = view->frameBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].src, src);
    EXPECT_EQ(boxes[0].width, 320);
    EXPECT_EQ(boxes[0].height, 180);
    EXPECT_TRUE(view->pageNeedsBrowser());
    // The markup between the iframe tags is fallback content and must stay out of the page's text.
    EXPECT_EQ(view->pageText().find("inside"), std::string::npos);
    // A frame's box is found by its source like any link, which is what lets tapLink() work on it
    // below.
    auto box = view->rectOfLink(src);
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->size.width, 320, 1);
    // The box is drawn: not the page's white.
    const ui::Point inside = view->convertPointTo({box->origin.x + 4, box->origin.y + 4}, nullptr);
    EXPECT_GT(colorDistance(pixelAt(inside), ui::Color::white()), 0.03);

    delegate->mark();
    tapLink(src);
    waitForEnd();
    EXPECT_EQ(delegate->asked.back().type, web::NavigationType::LinkClicked);
    EXPECT_EQ(view->currentAddress(), src);
    // The count covers both showing the box and tapping it, so the two together cost one request.
    EXPECT_EQ(requestsFor("/c"), 1u);
    // Back to the page of the string.
    delegate->mark();
    view->goBack();
    waitForEnd();
    // The string was never on the server, so going back has to restore the page from what the view
    // kept.
    EXPECT_EQ(view->frameBoxes().size(), 1u);

    // Past 16 boxes a frame is a plain link; sizes are bounded.
    std::string many = "<iframe width=\"100000\" height=\"-5\" src=\"http://f.example/0\"></iframe>";
    // Makes 20 frames with the one above. Numbers 0 to 15 become boxes, and 16 to 19 become links
    // whose address shows in the text, which is why 19 is looked for below.
    for (int i = 1; i < 20; ++i) many += "<iframe src=\"http://f.example/" + std::to_string(i) + "\"></iframe>";
    delegate->mark();
    view->loadHTMLString(many);
    waitForEnd();
    const auto shown = view->frameBoxes();
    ASSERT_EQ(shown.size(), 16u);
    // The width of 100000 is cut to 2048, the height of -5 gives 150, and the next frame, which
    // names no size, gets a width of 300.
    EXPECT_EQ(shown[0].width, 2048);
    EXPECT_EQ(shown[0].height, 150);
    EXPECT_EQ(shown[1].width, 300);
    EXPECT_NE(view->pageText().find("http://f.example/19"), std::string::npos);
}

TEST_F(WebViewTest, ScriptsAreNeitherRunNorShownButRecorded) {
    delegate->mark();
    view->loadHTMLString("<p>text</p><script>document.write('written')</script><style>p{color:red}</style>");
    waitForEnd();
    // Compared whole, so neither the script's output nor the source of the script or style may
    // appear.
    EXPECT_EQ(view->pageText(), "text");
    EXPECT_TRUE(view->pageNeedsBrowser());
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("document.title"), "");
    ASSERT_EQ(view->evaluatedScripts().size(), 1u);
    EXPECT_EQ(view->evaluatedScripts()[0], "document.title");
}

TEST_F(WebViewTest, APageOrPictureBeyondTheLimitsFails) {
    load("huge");
    ASSERT_TRUE(delegate->error);
    EXPECT_EQ(delegate->error->code, net::kErrorTooLarge);
    EXPECT_EQ(delegate->finishes, 0);

    // Cleared so that the next ASSERT_TRUE can't pass on the error of the load before.
    delegate->error.reset();
    load("many");
    ASSERT_TRUE(delegate->error);
    EXPECT_EQ(delegate->error->code, web::kErrorTooManyPictures);

    delegate->error.reset();
    load("wide");
    ASSERT_TRUE(delegate->error);
    EXPECT_EQ(delegate->error->code, web::kErrorTooManyPixels);
    // Counts over all three loads, so none of them may have finished.
    EXPECT_EQ(delegate->finishes, 0);
}

TEST_F(WebViewTest, PicturesArriveBeforeTheFinish) {
    load("pictures");
    EXPECT_EQ(delegate->finishes, 1);
    EXPECT_EQ(view->pictureCount(), 2u);
    EXPECT_EQ(view->loadedPictureCount(), 2u);
    EXPECT_EQ(requestsFor("/red.png"), 1u);
    EXPECT_EQ(requestsFor("/blue.png"), 1u);

    // Drawn where the page places it (the document's margin is 8 points).
    load("red");
    step(0.1);
    layout();
    // The picture is 40 by 30, so its middle lies 20 and 15 points in from the margin, at (28, 23)
    // in the view.
    EXPECT_LT(colorDistance(pixelAt(view->convertPointTo({8 + 20, 8 + 15}, nullptr)), ui::Color::rgb(220, 20, 20)), 0.1);
}

TEST_F(WebViewTest, TheSharedCacheAnswersDefaultLoadsUntilEmptied) {
    load("a");
    load("a");
    EXPECT_EQ(requestsFor("/a"), 1u);
    load("a", web::URLRequestCachePolicy::ReloadIgnoringLocalCacheData);
    EXPECT_EQ(requestsFor("/a"), 2u);
    web::URLCache::shared().removeAllCachedResponses();
    load("a");
    EXPECT_EQ(requestsFor("/a"), 3u);

    // The oldest go first.
    web::URLCache small(100);
    net::Response r;
    const std::string forty(40, 'x');
    r.body = fnd::Data(forty.data(), forty.size());
    // Three bodies of 40 bytes make 120, over the limit of 100. Dropping u1 leaves 80, which fits,
    // so u3 stays.
    small.storeCachedResponse("u1", r);
    small.storeCachedResponse("u2", r);
    small.storeCachedResponse("u3", r);
    EXPECT_FALSE(small.cachedResponse("u1"));
    EXPECT_TRUE(small.cachedResponse("u3"));
    EXPECT_LE(small.currentMemoryUsage(), 100u);
}

TEST_F(WebViewTest, ADumpShowsTheAddressAndAScrollStepDrawsOnlyWhatItUncovers) {
    load("long");
    const fnd::Value dump = ui::dumpViewTree(*view);
    ASSERT_TRUE(dump.isDictionary());
    const fnd::Value* text = dump.dictionary().find("text");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->string(), server.url("long"));

    fnd::testing::pumpMain();  // the tile ahead of the first screen
    const std::size_t drawn = view->tilesDrawn();
    // The view is 375 points high, so tiles 0–256 and 256–512 are in sight and 512–768 is the one
    // ahead.
    EXPECT_EQ(drawn, 3u);  // two 256-point tiles in sight, one ahead
    EXPECT_GT(view->scrollView()->contentSize().height, 2000);
    // Shows points 40 to 415, which the first two tiles still cover.
    view->scrollView()->setContentOffset({0, 40});
    fnd::testing::pumpMain();
    EXPECT_EQ(view->tilesDrawn(), drawn);  // still inside the tiles drawn
    // Shows points 300 to 675, now reaching into the third tile, so the tile at 768–1024 is drawn
    // ahead and the total becomes 4.
    view->scrollView()->setContentOffset({0, 300});
    fnd::testing::pumpMain();
    EXPECT_EQ(view->tilesDrawn(), drawn + 1);  // the next one ahead
}

TEST_F(WebViewTest, SecureOnlyLoadsPlainHttpOnlyFromLoopback) {
    view->setSecureOnly(true);
    load("a");  // 127.0.0.1
    EXPECT_EQ(delegate->finishes, 1);
    delegate->mark();
    view->loadRequest(web::URLRequest("http://store.zyr.example/"));
    waitForEnd();
    ASSERT_TRUE(delegate->error);
    EXPECT_EQ(delegate->error->code, net::kErrorInsecure);
    // A failed load leaves the address of the page already shown.
    EXPECT_EQ(view->currentAddress(), server.url("a"));
}
