// The academy's configuration server as the fakes play it: plain HTTP, the
// list nested two levels down, manuals served with Range (or whole, stalled,
// broken or locked), thumbnails, video pages and the commands that change them.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "fnd/Files.h"
#include "fnd/PropertyList.h"
#include "fnd/testing/Testing.h"
#include "net/Http.h"
#include "ui/Image.h"
#include "tools/web-fakes/tests/WebFakesTest.h"

namespace academy_fakes_tests {

// Exercises a running set of fakes from outside: real HTTP requests go in through net::send, text
// commands through fakes->command(), and the checks look at what comes back. SetUp takes the
// server's address from settings(), fetch() turns each asynchronous request into a finished Reply,
// and content() with entryOf() leads from the list reply down to single entries. Commands change
// the same server that later fetches reach, so the order of steps within a test matters, and a
// mode switched on stays until it is switched off.
struct Reply {
    bool done = false;
    net::Response response;
    std::optional<fnd::Error> error;
};

// Sends, then pumps the main loop until the callback has run. The result of the wait is not
// checked here: if the bound passes first, the caller gets a Reply with done false, no error and
// an empty response.
Reply fetch(const std::string& url, net::Pairs headers = {}, bool json = false) {
    auto out = std::make_shared<Reply>();
    net::Request request;
    request.url = url;
    request.headers = std::move(headers);
    request.expectJson = json;
    request.timeout = 10;
    // The callback holds its own share of the Reply, so one that arrives after the pump has given
    // up still writes to live memory.
    net::send(std::move(request), [out](const net::Response& r, const std::optional<fnd::Error>& e) {
        out->done = true;
        out->response = r;
        out->error = e;
    });
    fnd::testing::pumpMainUntil([&] { return out->done; }, fnd::testing::scaledBound(10.0));
    return *out;
}

class AcademyFakes : public webfakes_testing::WebFakesTest {
protected:
    void SetUp() override {
        WebFakesTest::SetUp();
        base = fakes->settings().at("ZYRAcademyConfigURL");
    }
    // A fatal assertion leaves only this helper, not the test that called it, so the steps after a
    // failed command still run.
    void ok(const std::string& line) {
        const auto lines = fakes->command(line);
        ASSERT_FALSE(lines.empty()) << line;
        // rfind with position 0 can match only at the very start, which makes this a prefix test.
        EXPECT_EQ(lines[0].rfind("web-fakes: ok academy ", 0), 0u) << line << ": " << lines[0];
    }
    void refused(const std::string& line) {
        const auto lines = fakes->command(line);
        ASSERT_FALSE(lines.empty()) << line;
        EXPECT_EQ(lines[0].rfind("web-fakes: bad command", 0), 0u) << line << ": " << lines[0];
    }
    // The content dictionary, two levels down.
    fnd::Value content() {
        const Reply r = fetch(base + "orivane/config?appid=501", {}, true);
        EXPECT_FALSE(r.error) << (r.error ? r.error->message : "");
        // Without JSON a null value goes back, and the caller's own check of the arrays then fails
        // instead of an empty optional being read here.
        if (!r.response.json) return {};
        const auto& outer = r.response.json->dictionary();
        EXPECT_EQ(outer.size(), 1u);
        // EXPECT_EQ does not stop the function, so emptiness is tested again before begin() is
        // dereferenced.
        if (outer.empty() || !outer.begin()->second.isDictionary()) return {};
        const auto& inner = outer.begin()->second.dictionary();
        EXPECT_EQ(inner.size(), 1u);
        // The single entry is taken whatever its key is. It is returned by value because the reply
        // it belongs to ends with this function.
        return inner.empty() ? fnd::Value() : inner.begin()->second;
    }
    // The pointer leads into the list passed in and is good only while that list lives. A GUID
    // that is not found gives nullptr.
    static const fnd::Value* entryOf(const fnd::Value& list, std::int64_t guid) {
        for (const auto& e : list.array())
            if (e["GUID"].toInt() == guid) return &e;
        return nullptr;
    }

    // Paths are appended to it directly, so it has to end with a slash.
    std::string base;
};

TEST_F(AcademyFakes, TheListComesOverPlainHttpInFourLanguagesAndWithoutOne) {
    EXPECT_EQ(base.rfind("http://127.0.0.1:", 0), 0u) << base;
    const fnd::Value c = content();
    ASSERT_TRUE(c["video"].isArray());
    ASSERT_TRUE(c["document"].isArray());
    for (const char* kind : {"video", "document"}) {
        std::set<std::string> languages;
        bool text = false, number = false;
        for (const auto& e : c[kind].array()) {
            // A missing key is recorded as "(none)", so the comparison of sets below also proves
            // that some entry carries no language at all.
            languages.insert(e.dictionary().contains("language") ? e["language"].string() : "(none)");
            text = text || e["createtime"].isString();
            number = number || e["createtime"].isInteger();
            EXPECT_EQ(e["url"].string().rfind(base, 0), 0u);
            EXPECT_EQ(e["thumbnails"].string().rfind(base, 0), 0u);
            EXPECT_FALSE(e["name"].string().empty());
        }
        EXPECT_EQ(languages, (std::set<std::string>{"en", "zh", "ja", "de", "(none)"})) << kind;
        EXPECT_TRUE(text && number) << kind << ": createtime as numbers and strings";
    }
    // A manual is a PDF with pages; a thumbnail a PNG; a video a page.
    const fnd::Value* manual = entryOf(c["document"], 201);
    ASSERT_TRUE(manual);
    const Reply pdf = fetch((*manual)["url"].string());
    EXPECT_EQ(pdf.response.status, 200);
    EXPECT_EQ(pdf.response.contentType, "application/pdf");
    EXPECT_EQ(pdf.response.body.toString().rfind("%PDF-", 0), 0u);
    const Reply png = fetch((*manual)["thumbnails"].string());
    EXPECT_EQ(png.response.contentType, "image/png");
    auto image = ui::Image::fromData(png.response.body);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 320);
    const fnd::Value* video = entryOf(c["video"], 102);
    ASSERT_TRUE(video);
    const Reply page = fetch((*video)["url"].string());
    EXPECT_EQ(page.response.contentType, "text/html; charset=utf-8");
    EXPECT_NE(page.response.body.toString().find("<h1>"), std::string::npos);
    EXPECT_EQ(fetch(base + "manuals/999.pdf").response.status, 404);
}

TEST_F(AcademyFakes, ManualsHonourRangeUnlessTheWholeFileIsAsked) {
    const std::string url = base + "manuals/202.pdf";
    const std::string whole = fetch(url).response.body.toString();
    // substr(100) below throws when the file is shorter than 100 bytes, so this has to stop the
    // test first.
    ASSERT_GT(whole.size(), 100u);
    // Offsets count from 0, so "bytes=100-" skips exactly the first 100 bytes and must equal
    // whole.substr(100).
    const Reply part = fetch(url, {{"Range", "bytes=100-"}});
    EXPECT_EQ(part.response.status, 206);
    EXPECT_EQ(part.response.body.toString(), whole.substr(100));
    ok("academy whole-file on");
    // The same header now gets a 200 from byte 0, the answer a resuming client must not append to
    // what it already has.
    const Reply all = fetch(url, {{"Range", "bytes=100-"}});
    EXPECT_EQ(all.response.status, 200);
    EXPECT_EQ(all.response.body.toString(), whole);
    ok("academy whole-file off");

    // A stalled download: the bytes up to the stall, then the connection goes.
    ok("academy stall-after 64");
    // Built by hand because fetch() has a fixed timeout of ten seconds, while a stalled reply
    // should end after one.
    net::Request request;
    request.url = url;
    request.timeout = 1;
    auto done = std::make_shared<bool>(false);
    auto body = std::make_shared<std::size_t>(0);
    net::send(std::move(request), [done, body](const net::Response& r, const std::optional<fnd::Error>& e) {
        *done = true;
        EXPECT_TRUE(e);
        *body = r.body.size();
    });
    EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return *done; }, fnd::testing::scaledBound(10.0)));
    ok("academy stall-after off");
    EXPECT_EQ(fetch(url).response.body.toString(), whole);
}

TEST_F(AcademyFakes, CommandsChangeTheList) {
    // Underscores in the command stand for spaces: Landing_basics is listed as "Landing basics".
    ok("academy video 7 Landing_basics ja 1421300000000");
    // 4294967295 is the largest unsigned 32-bit number and does not fit a signed 32-bit one, so
    // the GUID has to travel as 64 bits. No language is given, and the entry must then lack the
    // key.
    ok("academy document 4294967295 Big_manual");
    // The last word is read as the creation time although no language comes before it, and a
    // negative time is kept as it is.
    ok("academy document 8 Old -1");
    ok("academy url 7 https://elsewhere.example/v7");
    ok("academy thumbnail 7 http://elsewhere.example/t7.png");
    ok("academy remove 101");
    ok("academy broken 201");
    ok("academy locked 203");
    fnd::Value c = content();
    const fnd::Value* video = entryOf(c["video"], 7);
    ASSERT_TRUE(video);
    EXPECT_EQ((*video)["name"].string(), "Landing basics");
    EXPECT_EQ((*video)["language"].string(), "ja");
    EXPECT_EQ((*video)["createtime"].toInt(), 1421300000000);
    EXPECT_EQ((*video)["url"].string(), "https://elsewhere.example/v7");
    EXPECT_EQ((*video)["thumbnails"].string(), "http://elsewhere.example/t7.png");
    const fnd::Value* big = entryOf(c["document"], 4294967295);
    ASSERT_TRUE(big);
    EXPECT_FALSE(big->dictionary().contains("language"));
    EXPECT_EQ(entryOf(c["document"], 8)->operator[]("createtime").toInt(), -1);
    EXPECT_FALSE(entryOf(c["video"], 101));
    EXPECT_NE(fetch(base + "manuals/201.pdf").response.body.toString().find("broken"), std::string::npos);
    const std::string locked = fetch(base + "manuals/203.pdf").response.body.toString();
    EXPECT_EQ(locked.rfind("%PDF-", 0), 0u);
    EXPECT_NE(locked.find("/Encrypt"), std::string::npos);

    // The list fails, drops or answers again; a path of its own too.
    ok("academy fail 503");
    EXPECT_EQ(fetch(base + "orivane/config?appid=501").response.status, 503);
    ok("academy fail off");
    EXPECT_EQ(fetch(base + "orivane/config?appid=501").response.status, 200);
    ok("academy fail manuals/202.pdf 404");
    EXPECT_EQ(fetch(base + "manuals/202.pdf").response.status, 404);

    // Entry 7 exists by now, so its ftp address is refused for the scheme, while 55 is refused as
    // unknown. 102 is a video, and only manuals can be broken.
    for (const char* bad : {"academy video x Name", "academy video 7", "academy url 7 ftp://x", "academy url 55 http://x",
                            "academy remove 55", "academy broken 102", "academy stall-after many", "academy whole-file maybe",
                            "academy fail 99", "academy nonsense"})
        refused(bad);
    const auto state = fakes->command("state");
    ASSERT_EQ(state.size(), 1u);
    EXPECT_NE(state[0].find("\"academy\":{"), std::string::npos);
}

}  // namespace academy_fakes_tests
