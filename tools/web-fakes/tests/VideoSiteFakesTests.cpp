// The two video sites' fakes over loopback TLS: each step's good path, its
// refusals, the commands, and what the request log shows of an upload.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "crypto/Md5.h"
#include "fnd/Container.h"
#include "fnd/PropertyList.h"
#include "fnd/RunLoop.h"
#include "fnd/testing/Testing.h"
#include "net/Http.h"
#include "net/testing/HttpTestServer.h"
#include "webfakes/WebFakes.h"

namespace videosite_tests {

// Plays a client of two video sites against fakes on loopback TLS: signing in, announcing a film,
// sending its bytes and reading back what was kept and logged. perform turns the asynchronous
// net::send into a call that returns a Reply, and the fixture's helpers build the requests a site
// accepts, which the refusal tests then alter in one place. For the first site an entry yields an
// upload address that takes the film; for the second a code yields a token, then come create,
// slices and commit. Commands change later answers, and lastRequest shows only the newest request,
// so the order of lines within a test matters.
struct Reply {
    int calls = 0;
    net::Response response;
    std::optional<fnd::Error> error;
    // The error of the transfer, or 0 for none. It is separate from errorCode, which is the number
    // the site wrote in its JSON body.
    int code() const { return error ? static_cast<int>(error->code) : 0; }
    fnd::Value json() const {
        auto value = fnd::json::parse(response.body.toString());
        return value ? *value : fnd::Value();
    }
    // A reply without an error code gives -1, so an unexpected success cannot pass for one of the
    // site's codes.
    int errorCode() const { return static_cast<int>(json()["error"]["code"].toInt(-1)); }
};

Reply perform(net::Request request) {
    // Held jointly with the callback, so that an answer after the wait below has ended does not
    // write to a dead local.
    auto out = std::make_shared<Reply>();
    net::send(std::move(request), [out](const net::Response& r, const std::optional<fnd::Error>& e) {
        ++out->calls;
        out->response = r;
        out->error = e;
    });
    // If no answer comes within 10 seconds, the Reply is returned with calls still 0 and its
    // fields as they were made. Most requests here time out after 5 seconds, so their error
    // arrives before this limit.
    fnd::testing::pumpMainUntil([&] { return out->calls > 0; }, 10);
    return *out;
}

std::string md5Hex(const std::string& bytes) {
    return crypto::toHex(crypto::md5(fnd::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));
}

// The standard fixes the output of mt19937, so a seed gives the same bytes on each platform and a
// failure can be repeated. Each caller uses its own seed.
std::string randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string out(size, '\0');
    for (char& c : out) c = static_cast<char>(random() & 0xFF);
    return out;
}

// Reads the value shipped in the bundle, not the one the running fakes put in its place; for an
// address that points to the fakes use fakes->settings(). A plist that cannot be read gives an
// empty string.
std::string config(const std::string& key) {
    const auto plist = fnd::plist::readFile(fnd::bundle::pathForResource("ZYRConfig", "plist"));
    return plist ? (*plist)[key].toString() : std::string();
}

// Members go into the XML as they are, without escaping. That lets a test write a broken entry,
// and it means that any proper text must be escaped by the test itself.
struct Entry {
    // The texts are already escaped, so the log is expected to show "Lake & hills" and "At dusk
    // <4K>". The scheme stays empty until SetUp fills it.
    std::string title = "Lake &amp; hills", description = "At dusk &lt;4K&gt;", term = "Travel", scheme;
    std::string keywords = "drone, lake";
    bool isPrivate = false;
    std::string access;  // the accessControl element, or none
    std::string extra;   // another element in the group
    std::string xml() const {
        // The private mark and the extra element go inside the media group, while the access
        // control follows it as a child of the entry.
        return "<?xml version='1.0' encoding='UTF-8'?>\n"
               "<entry xmlns='http://www.w3.org/2005/Atom' xmlns:media='urn:media' xmlns:yt='urn:yt'>"
               "<media:group><media:title type='plain'>" + title + "</media:title>"
               "<media:description type='plain'>" + description + "</media:description>"
               "<media:category scheme='" + scheme + "'>" + term + "</media:category>"
               "<media:keywords>" + keywords + "</media:keywords>" + (isPrivate ? "<yt:private/>" : "") + extra +
               "</media:group>" + access + "</entry>";
    }
};

// Starts one set of fakes per test in a temporary folder and holds the request builders for both
// sites. The builders return forms and headers that are accepted as they stand, so a test that
// expects a refusal changes a copy.
class VideoSiteFakesTest : public fnd::testing::RealTimeAppTest {
protected:
    void SetUp() override {
        RealTimeAppTest::SetUp();
        fakes = std::make_unique<webfakes::WebFakes>(webfakes::Options{folder.path() + "/web-fakes"});
        youtube = fakes->settings().at("ZYRYouTubeUploadURL");
        youku = fakes->settings().at("ZYRYoukuAPIBaseURL");
        net::setCertificateAuthorityFile(fakes->certificatePath());
        // The scheme holds the port of this run's fakes, so it can be known only after they have
        // started.
        entry.scheme = fakes->settings().at("ZYRYouTubeDataFeedURL") + "schemas/2007/categories.cat";
    }
    void TearDown() override {
        // The fakes go first, then the certificate they were reached with, and only then is the
        // count of transfers checked, so a request left open by a test fails here.
        fakes.reset();
        net::setCertificateAuthorityFile("");
        EXPECT_EQ(net::activeTransferCount(), 0u);
        RealTimeAppTest::TearDown();
    }

    std::string uploads() const { return folder.path() + "/web-fakes/uploads"; }
    // Gives the first line of the answer, or an empty string when there is none, so a comparison
    // fails instead of an index going wrong.
    std::string command(const std::string& line) {
        const auto lines = fakes->command(line);
        return lines.empty() ? std::string() : lines[0];
    }
    // The command answers with one line, a fixed prefix and then a JSON array. The prefix is cut
    // off and the rest parsed; if that fails, an empty Value is returned.
    fnd::Value lastRequests(int n) {
        const auto lines = fakes->command("requests " + std::to_string(n));
        const std::string prefix = "web-fakes: requests ";
        EXPECT_EQ(lines.size(), 1u);
        auto value = lines.empty() ? std::nullopt : fnd::json::parse(lines[0].substr(prefix.size()));
        return value ? *value : fnd::Value();
    }
    // A Value is indexed by key or by position. A bare 0 could also be read as a null pointer for
    // the key, so the position is spelled as a size_t.
    fnd::Value lastRequest() { return lastRequests(1)[std::size_t{0}]; }

    // The first site.
    net::Pairs entryHeaders(const std::string& slug = "clip.MOV") const {
        return {{"Authorization", "Bearer ya29-test-token"},
                {"X-GData-Key", "key=" + config("ZYRYouTubeDeveloperKey")},
                {"Slug", slug},
                {"Content-Type", "application/atom+xml; charset=UTF-8"}};
    }
    // secureOnly limits the request to TLS. The content type travels among the headers, so that a
    // test can leave it out or replace it.
    Reply postEntry(const net::Pairs& headers, const std::string& body) {
        net::Request r;
        r.method = "POST";
        r.url = youtube + "resumable/feeds/api/users/default/uploads";
        r.headers = headers;
        r.body = fnd::Data::fromString(body);
        r.secureOnly = true;
        r.timeout = 5;
        return perform(r);
    }
    // Posts the fixture's entry as it stands at that moment and returns where the film goes. This
    // adds a request to the log, so a lastRequest after it shows the entry and not an earlier
    // film.
    std::string uploadAddress(const std::string& slug = "clip.MOV") {
        Reply r = postEntry(entryHeaders(slug), entry.xml());
        EXPECT_FALSE(r.error) << r.response.body.toString();
        return r.response.header("Location");
    }
    // The type must fit the slug of the entry that gave the address: "clip.MOV" goes with the
    // default, while "clip" needs video/mp4.
    Reply putFilm(const std::string& url, const std::string& bytes, const std::string& type = "video/quicktime") {
        net::Request r;
        r.method = "PUT";
        r.url = url;
        r.body = fnd::Data::fromString(bytes);
        r.contentType = type;
        r.secureOnly = true;
        r.timeout = 10;
        return perform(r);
    }

    // The second site.
    Reply form(const std::string& path, const net::Pairs& pairs) {
        net::Request r;
        r.method = "POST";
        r.url = youku + path;
        // The pairs keep their order on the way out, and the second site checks that order, so
        // these forms must not be sorted or built from a map.
        r.form = pairs;
        r.secureOnly = true;
        r.timeout = 5;
        return perform(r);
    }
    // The authorize page's "Allow": its first hop holds the code.
    std::string issueCode(const std::string& state = "ZYRState") {
        // The redirect address is put into the query unescaped here; the sign-in page test sends
        // it percent-encoded, and the fakes take both.
        const std::string url = youku + "v2/oauth2/authorize/allow?response_type=code&client_id=" + config("ZYRYoukuClientID") +
                                "&state=" + state + "&redirect_uri=" + config("ZYRYoukuRedirectURL");
        // The redirect must not be followed: the code is in its Location header, and the address
        // there is the application's own, not a page of the fakes.
        const net::testing::RawResponse reply = net::testing::getWithoutRedirect(url, fakes->certificatePath());
        EXPECT_EQ(reply.status, 302);
        const std::string location = reply.header("Location");
        const std::string prefix = config("ZYRYoukuRedirectURL") + "?code=";
        EXPECT_EQ(location.rfind(prefix, 0), 0u) << location;
        // A code has 32 characters, so whatever follows the prefix and those 32 must be exactly
        // the state that was sent.
        EXPECT_EQ(location.substr(prefix.size() + 32), "&state=ZYRState") << location;
        return location.size() >= prefix.size() + 32 ? location.substr(prefix.size(), 32) : std::string();
    }
    // The order is part of the rule, and tests alter fields by position: 1 is the secret, 3 the
    // code and 4 the redirect address.
    net::Pairs codeForm(const std::string& code) const {
        return {{"client_id", config("ZYRYoukuClientID")}, {"client_secret", config("ZYRYoukuClientSecret")},
                {"grant_type", "authorization_code"}, {"code", code}, {"redirect_uri", config("ZYRYoukuRedirectURL")}};
    }
    // Takes a new code and exchanges it at once, which adds two requests to the log. If either
    // step fails the token comes back empty or useless, and the test fails where it is used.
    std::string accessToken() { return form("v2/oauth2/token", codeForm(issueCode())).json()["access_token"].toString(); }
    net::Pairs createForm(const std::string& token, const std::string& film, const std::string& publicType = "all") const {
        // Tests change these by position: 0 client, 1 token, 2 title, 4 description, 5 file name,
        // 6 size, 7 MD5, 8 public type. Size and MD5 are taken from the film, because the commit
        // compares the bytes received with them.
        net::Pairs out{{"client_id", config("ZYRYoukuClientID")}, {"access_token", token}, {"title", "Lake"},
                       {"tags", "drone,lake"}, {"description", ""}, {"file_name", "1700000000.000000.MOV"},
                       {"file_size", std::to_string(film.size())}, {"file_md5", md5Hex(film)}};
        // An empty public type leaves the field out instead of sending it empty, giving a form of
        // eight fields instead of nine.
        if (!publicType.empty()) out.emplace_back("public_type", publicType);
        return out;
    }
    Reply slice(const std::string& server, const std::string& uploadToken, std::size_t offset, const std::string& bytes) {
        net::Request r;
        r.method = "POST";
        // The server address from the create reply has no slash at its end, so the path brings its
        // own. Token and offset go in the query, which leaves the body to the raw bytes of the
        // slice.
        r.url = server + "/upload/slice";
        r.query = {{"upload_token", uploadToken}, {"offset", std::to_string(offset)}};
        r.body = fnd::Data::fromString(bytes);
        r.contentType = "application/octet-stream";
        r.secureOnly = true;
        r.timeout = 5;
        return perform(r);
    }
    net::Pairs commitForm(const std::string& token, const std::string& uploadToken) const {
        return {{"client_id", config("ZYRYoukuClientID")}, {"access_token", token}, {"upload_token", uploadToken}};
    }

    // Declared before the fakes, so the folder they write to is removed after them even if
    // TearDown has not reset them.
    fnd::testing::TempDir folder;
    std::unique_ptr<webfakes::WebFakes> fakes;
    std::string youtube, youku;
    Entry entry;
};

TEST_F(VideoSiteFakesTest, PlaceholdersHaveTheirShapes) {
    EXPECT_EQ(config("ZYRYouTubeDeveloperKey").size(), 39u);
    const std::string id = config("ZYRYoukuClientID"), secret = config("ZYRYoukuClientSecret");
    EXPECT_EQ(id.size(), 16u);
    // npos means that no character lies outside the set, so the whole id is lower-case hex.
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(secret.size(), 32u);
    EXPECT_EQ(secret.find_first_not_of("0123456789abcdef"), std::string::npos);
    for (const char* key : {"ZYRYouTubeUploadURL", "ZYRYouTubeDataFeedURL", "ZYRYoukuAPIBaseURL"}) {
        const std::string url = config(key);
        EXPECT_EQ(url.rfind("https://", 0), 0u) << key;
        // The shipped addresses are on the reserved .example domain and lead nowhere; the same
        // keys in the settings of the fakes point to loopback, as the next line checks.
        EXPECT_NE(url.find(".example/"), std::string::npos) << key;
        EXPECT_EQ(fakes->settings().at(key).rfind("https://127.0.0.1:", 0), 0u) << key;
    }
    // The second "://" belongs to the address, which is compared as a whole. A later case drops
    // only that colon and is refused.
    EXPECT_EQ(config("ZYRYoukuRedirectURL"), "http://zyrpilot.example://login");
}

TEST_F(VideoSiteFakesTest, YoutubeEntryThenFilmIsKeptWithItsMd5) {
    entry.isPrivate = true;
    Reply posted = postEntry(entryHeaders(), entry.xml());
    ASSERT_FALSE(posted.error) << posted.error->description() << " " << posted.response.body.toString();
    EXPECT_EQ(posted.response.status, 200);
    const std::string address = posted.response.header("Location");
    // The address must lie on the fakes themselves, since the film is sent to it as it stands.
    ASSERT_EQ(address.rfind(youtube + "upload/", 0), 0u) << address;

    const fnd::Value logged = lastRequest();
    EXPECT_EQ(logged["service"].string(), "youtube");
    EXPECT_EQ(logged["entry"]["title"].string(), "Lake & hills");  // the escapes read
    EXPECT_EQ(logged["entry"]["description"].string(), "At dusk <4K>");
    EXPECT_EQ(logged["entry"]["category"]["term"].string(), "Travel");
    EXPECT_EQ(logged["entry"]["category"]["scheme"].string(), entry.scheme);
    EXPECT_EQ(logged["entry"]["keywords"].string(), "drone, lake");
    EXPECT_TRUE(logged["entry"]["private"].toBool());
    // An entry without the element is logged as null, not as an empty dictionary.
    EXPECT_TRUE(logged["entry"]["accessControl"].isNull());
    EXPECT_EQ(logged["headers"]["Slug"].string(), "clip.MOV");
    // The log keeps the word Bearer but replaces the token with the first 8 hex digits of its MD5.
    // Two requests with one token can still be matched, while the checks below find neither token
    // nor developer key.
    EXPECT_EQ(logged["headers"]["Authorization"].string(), "Bearer " + md5Hex("ya29-test-token").substr(0, 8));
    const std::string all = fakes->command("requests")[0];
    EXPECT_EQ(all.find("ya29-test-token"), std::string::npos);
    EXPECT_EQ(all.find(config("ZYRYouTubeDeveloperKey")), std::string::npos);

    const std::string film = randomBytes(300000, 1);
    Reply put = putFilm(address, film);
    ASSERT_FALSE(put.error) << put.error->description() << " " << put.response.body.toString();
    EXPECT_EQ(put.response.status, 201);
    // The log entry describes the film as it was received, so its MD5 and size can be compared
    // with what was sent.
    const fnd::Value upload = lastRequest()["upload"];
    EXPECT_EQ(upload["md5"].string(), md5Hex(film));
    EXPECT_EQ(upload["bytes"].toInt(), 300000);
    EXPECT_EQ(upload["outcome"].string(), "kept");
    // The log gives only the name of the file; the folder is the uploads folder inside the fakes'
    // own.
    const std::string kept = uploads() + "/" + upload["file"].string();
    ASSERT_TRUE(std::filesystem::exists(kept)) << kept;
    EXPECT_EQ(std::filesystem::file_size(kept), 300000u);
    // One film per address.
    EXPECT_EQ(putFilm(address, film).response.status, 409);

    // Unlisted: the access control, and the MIME type of a name without ".mov".
    entry.isPrivate = false;
    entry.access = "<yt:accessControl action='list' permission='denied'/>";
    const std::string second = uploadAddress("clip");
    EXPECT_EQ(lastRequest()["entry"]["accessControl"]["action"].string(), "list");
    EXPECT_FALSE(lastRequest()["entry"]["private"].toBool());
    EXPECT_EQ(putFilm(second, film, "video/quicktime").response.status, 400);  // the slug asks for mp4
    // The refusal above did not use up the address: the same film with the right type is still
    // taken.
    EXPECT_EQ(putFilm(second, film, "video/mp4").response.status, 201);
}

TEST_F(VideoSiteFakesTest, YoutubeEntryRefusals) {
    struct Case {
        const char* what;
        net::Pairs headers;
        std::string body;
        int status;
    };
    // Copies the good headers except one, so each case differs from an accepted request in a
    // single point.
    const auto without = [&](const std::string& name) {
        net::Pairs out;
        for (const auto& h : entryHeaders())
            if (h.first != name) out.push_back(h);
        return out;
    };
    // Drops the old header before adding the new one, so the name is never sent twice. The new one
    // goes to the end of the list.
    const auto with = [&](const std::string& name, const std::string& value) {
        net::Pairs out = without(name);
        out.emplace_back(name, value);
        return out;
    };
    // The change works on a copy, so the fixture's entry stays good for the following cases.
    const auto body = [&](auto change) {
        Entry e = entry;
        change(e);
        return e.xml();
    };
    // A missing or non-bearer authorization answers 401, a developer key that is absent, different
    // or lacks its "key=" answers 403, and anything wrong with the slug, the type or the entry
    // answers 400.
    const std::vector<Case> cases = {
        {"no authorization", without("Authorization"), entry.xml(), 401},
        {"not bearer", with("Authorization", "Basic abc"), entry.xml(), 401},
        {"no developer key", without("X-GData-Key"), entry.xml(), 403},
        {"another developer key", with("X-GData-Key", "key=0000"), entry.xml(), 403},
        {"the bare developer key", with("X-GData-Key", config("ZYRYouTubeDeveloperKey")), entry.xml(), 403},
        {"no slug", without("Slug"), entry.xml(), 400},
        {"plain XML type", with("Content-Type", "application/xml"), entry.xml(), 400},
        {"unescaped text", entryHeaders(), body([](Entry& e) { e.title = "Lake & hills"; }), 400},
        {"not XML", entryHeaders(), "title=Lake", 400},
        {"another scheme", entryHeaders(), body([](Entry& e) { e.scheme = "https://elsewhere.example/c.cat"; }), 400},
        {"no term", entryHeaders(), body([](Entry& e) { e.term = ""; }), 400},
        {"empty title", entryHeaders(), body([](Entry& e) { e.title = ""; }), 400},
        {"other metadata", entryHeaders(), body([](Entry& e) { e.extra = "<yt:location>1,2</yt:location>"; }), 400},
        {"another access control", entryHeaders(),
         body([](Entry& e) { e.access = "<yt:accessControl action='comment' permission='denied'/>"; }), 400},
    };
    for (const Case& c : cases) {
        Reply r = postEntry(c.headers, c.body);
        EXPECT_EQ(r.response.status, c.status) << c.what << ": " << r.response.body.toString();
        // A refusal must not hand out an upload address. The next check wants the reason in the
        // body, so that a bare status from elsewhere does not pass.
        EXPECT_TRUE(r.response.header("Location").empty()) << c.what;
        EXPECT_NE(r.response.body.toString().find("web-fakes youtube: "), std::string::npos) << c.what;
    }
    // Another user's feed is named, not a bare 404; an unknown upload address is 404.
    net::Request other;
    other.method = "POST";
    // The request has no authorization and still gets 404 instead of 401, so the path is judged
    // before the headers.
    other.url = youtube + "resumable/feeds/api/users/someone/uploads";
    other.body = fnd::Data::fromString(entry.xml());
    EXPECT_EQ(perform(other).response.status, 404);
    EXPECT_EQ(putFilm(youtube + "upload/0123", "abc").response.status, 404);
    EXPECT_EQ(putFilm(uploadAddress(), "").response.status, 400);  // no bytes

    // The tokens it takes.
    EXPECT_EQ(command("youtube token none"), "web-fakes: ok youtube token none");
    EXPECT_EQ(postEntry(entryHeaders(), entry.xml()).response.status, 401);
    command("youtube token ya29-test-token");
    EXPECT_EQ(postEntry(entryHeaders(), entry.xml()).response.status, 200);
    command("youtube token other");
    EXPECT_EQ(postEntry(entryHeaders(), entry.xml()).response.status, 401);
    command("youtube token any");
    EXPECT_EQ(postEntry(entryHeaders(), entry.xml()).response.status, 200);
}

TEST_F(VideoSiteFakesTest, YoutubeFailAtEachStepOnce) {
    EXPECT_EQ(command("youtube fail-at meta 503"), "web-fakes: ok youtube fail-at meta 503 (the next one)");
    Reply failed = postEntry(entryHeaders(), entry.xml());
    EXPECT_EQ(failed.response.status, 503);
    // A failed entry must bring no address, or a client might send a film for something that was
    // not accepted.
    EXPECT_TRUE(failed.response.header("Location").empty());
    EXPECT_EQ(postEntry(entryHeaders(), entry.xml()).response.status, 200);  // the next one only

    // 200 without a Location: a reply the client must not take as an address.
    command("youtube fail-at meta 200");
    Reply bare = postEntry(entryHeaders(), entry.xml());
    EXPECT_EQ(bare.response.status, 200);
    EXPECT_TRUE(bare.response.header("Location").empty());

    const std::string film = randomBytes(5000, 2);
    const std::string address = uploadAddress();
    command("youtube fail-at put 500");
    EXPECT_EQ(putFilm(address, film).response.status, 500);
    EXPECT_EQ(lastRequest()["upload"]["outcome"].string(), "fail-at put 500");
    EXPECT_EQ(lastRequest()["upload"]["md5"].string(), md5Hex(film));  // read whole, then refused
    // Nothing may be left behind by the refused film, not even a partial file. is_empty throws if
    // the folder does not exist, so this also needs the fakes to have made it.
    EXPECT_TRUE(std::filesystem::is_empty(uploads()));
    EXPECT_EQ(putFilm(address, film).response.status, 201);  // the same address again

    // A missing status, a status below the valid range, an unknown step, a rate of zero, a rate
    // that is no number, a negative count and an unknown word.
    for (const char* bad : {"youtube fail-at meta", "youtube fail-at put 99", "youtube fail-at other 500", "youtube slow 0",
                            "youtube slow fast", "youtube drop-after -1", "youtube nonsense"})
        EXPECT_EQ(command(bad).rfind("web-fakes: bad command \"", 0), 0u) << bad;
    // The answer is one line, the prefix and then JSON; the length of the prefix is computed from
    // its text, so the two cannot drift apart.
    const auto state = fnd::json::parse(command("state").substr(std::string("web-fakes: state ").size()));
    ASSERT_TRUE(state);
    // Two entries got an address in this test, but only one film was kept, and the list holds only
    // that one.
    EXPECT_EQ((*state)["youtube"]["uploads"].array().size(), 1u);
    // The state names where the developer key came from and does not print its value.
    EXPECT_EQ((*state)["youtube"]["developer-key"].string(), "from ZYRConfig.plist");
}

TEST_F(VideoSiteFakesTest, YoutubeSlowAndDroppedFilms) {
    const std::string film = randomBytes(3000, 3);
    EXPECT_EQ(command("youtube slow 6000"), "web-fakes: ok youtube slow 6000");
    const std::string address = uploadAddress();
    // Taken after the entry has been posted, so only the film's own transfer is measured.
    const auto start = std::chrono::steady_clock::now();
    Reply slow = putFilm(address, film);
    EXPECT_EQ(slow.response.status, 201);
    // The transfer should need half a second; 450 ms leaves 50 ms for rounding in the pacing.
    // There is no upper bound, so a busy machine does not fail the test.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(450));  // 3000 bytes at 6000 a second
    command("youtube slow off");

    EXPECT_EQ(command("youtube drop-after 1000"), "web-fakes: ok youtube drop-after 1000");
    Reply dropped = putFilm(uploadAddress(), film);
    // The connection is cut before any reply, so the client sees a failed transfer with status 0
    // and not an HTTP error.
    EXPECT_EQ(dropped.code(), net::kErrorFailed);
    EXPECT_EQ(dropped.response.status, 0);
    const fnd::Value upload = lastRequest()["upload"];
    EXPECT_EQ(upload["bytes"].toInt(), 1000);
    // The log covers what arrived before the cut: the first 1000 of 3000 bytes and their MD5.
    EXPECT_EQ(upload["md5"].string(), md5Hex(film.substr(0, 1000)));
    EXPECT_NE(upload["outcome"].string().find("dropped after 1000 bytes"), std::string::npos);
    // A default-made iterator is the end, so unequal means that the folder is not empty.
    EXPECT_EQ(std::filesystem::directory_iterator(uploads()) == std::filesystem::directory_iterator(), false);
    std::size_t files = 0;
    // The comparison adds 1 for each file that is not a .part. The dropped film may leave such a
    // partial file but must not appear among the finished ones.
    for (const auto& f : std::filesystem::directory_iterator(uploads())) files += f.path().extension() != ".part";
    EXPECT_EQ(files, 1u);  // the slow one only
    command("youtube drop-after off");
}

TEST_F(VideoSiteFakesTest, YoukuCodeExchangeAndRefresh) {
    const std::string code = issueCode();
    // The four fields are those of the query that issueCode sent: response type, client, state and
    // redirect address.
    EXPECT_EQ(lastRequest()["order"].array().size(), 4u);
    Reply token = form("v2/oauth2/token", codeForm(code));
    ASSERT_FALSE(token.error) << token.response.body.toString();
    const fnd::Value answer = token.json();
    EXPECT_EQ(answer["access_token"].toString().size(), 32u);
    EXPECT_EQ(answer["expires_in"].toInt(), 3600);
    EXPECT_EQ(answer["token_type"].string(), "bearer");
    const std::string refresh = answer["refresh_token"].toString();
    EXPECT_EQ(refresh.size(), 32u);
    // A code is good once; the log keeps the order sent and hashes the secrets.
    EXPECT_EQ(form("v2/oauth2/token", codeForm(code)).errorCode(), 1003);
    const fnd::Value logged = lastRequest();
    // Position 3 is the fourth field of codeForm. The value beside it is hidden, as the search
    // below shows, but the name is kept.
    EXPECT_EQ(logged["order"][std::size_t{3}].string(), "code");
    const std::string all = fakes->command("requests")[0];
    // The code, the client's secret and both tokens are searched for in the whole log, not just in
    // the last request.
    for (const std::string& secret : {code, config("ZYRYoukuClientSecret"), answer["access_token"].toString(), refresh})
        EXPECT_EQ(all.find(secret), std::string::npos);

    const net::Pairs refreshForm{{"client_id", config("ZYRYoukuClientID")}, {"client_secret", config("ZYRYoukuClientSecret")},
                                 {"grant_type", "refresh_token"}, {"refresh_token", refresh}};
    Reply refreshed = form("v2/oauth2/token", refreshForm);
    ASSERT_FALSE(refreshed.error) << refreshed.response.body.toString();
    EXPECT_NE(refreshed.json()["access_token"].toString(), answer["access_token"].toString());
    // A refresh gives a new access token and repeats the same refresh token, so a client can go on
    // using the one it has.
    EXPECT_EQ(refreshed.json()["refresh_token"].toString(), refresh);

    // Refusals: HTTP 400 with the site's error.
    const std::string fresh = issueCode();
    net::Pairs reordered = codeForm(fresh);
    std::swap(reordered[3], reordered[4]);
    net::Pairs noCode = codeForm(fresh);
    // Keeps the client, its secret and the grant type, and cuts off both the code and the redirect
    // address.
    noCode.resize(3);
    net::Pairs wrongSecret = codeForm(fresh);
    wrongSecret[1].second = "00000000000000000000000000000000";
    net::Pairs wrongRedirect = codeForm(fresh);
    wrongRedirect[4].second = "http://zyrpilot.example//login";
    net::Pairs unknownRefresh = refreshForm;
    unknownRefresh[3].second = "feed";
    struct Case {
        const char* what;
        net::Pairs pairs;
        int code;
    };
    // 1001 is the answer to a wrong form, 1002 to wrong client data and 1003 to a code or refresh
    // token that is not known or already used.
    for (const Case& c : {Case{"reordered", reordered, 1001}, Case{"no code", noCode, 1001},
                          Case{"wrong secret", wrongSecret, 1002}, Case{"wrong redirect", wrongRedirect, 1001},
                          Case{"unknown refresh token", unknownRefresh, 1003}}) {
        Reply r = form("v2/oauth2/token", c.pairs);
        // A status of 400 counts as an error of the transfer, yet the body is still delivered, so
        // the site's own code can be read as well.
        EXPECT_EQ(r.code(), net::kErrorBadStatus) << c.what;
        EXPECT_EQ(r.response.status, 400) << c.what;
        EXPECT_EQ(r.errorCode(), c.code) << c.what << ": " << r.response.body.toString();
    }
    EXPECT_FALSE(form("v2/oauth2/token", codeForm(fresh)).json()["access_token"].toString().empty());  // still unused

    // The authorize page checks its query too.
    const std::string id = config("ZYRYoukuClientID"), redirect = config("ZYRYoukuRedirectURL");
    // In turn: two fields swapped, another response type, an empty state, another redirect
    // address, and none at all. Each must end in a page with status 400, because a redirect could
    // carry the answer to an address that was not registered.
    for (const std::string& query : {"client_id=" + id + "&response_type=code&state=S&redirect_uri=" + redirect,
                                     "response_type=token&client_id=" + id + "&state=S&redirect_uri=" + redirect,
                                     "response_type=code&client_id=" + id + "&state=&redirect_uri=" + redirect,
                                     "response_type=code&client_id=" + id + "&state=S&redirect_uri=http://elsewhere.example/",
                                     "response_type=code&client_id=" + id + "&state=S"}) {
        const auto page = net::testing::getWithoutRedirect(youku + "v2/oauth2/authorize?" + query, fakes->certificatePath());
        EXPECT_EQ(page.status, 400) << query;
        EXPECT_TRUE(page.header("Location").empty()) << query;
    }
}

TEST_F(VideoSiteFakesTest, YoukuSignInPageOffersAllowAndDenyAndItsAnswersFollowTheCommand) {
    const std::string query = "?response_type=code&client_id=" + config("ZYRYoukuClientID") + "&state=S1&redirect_uri=" +
                              net::percentEncode(config("ZYRYoukuRedirectURL"));
    const auto page = net::testing::getWithoutRedirect(youku + "v2/oauth2/authorize" + query, fakes->certificatePath());
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.header("Location").empty());
    for (const char* link : {"allow", "deny"}) {
        // Inside HTML the "&" of the link is written as "&amp;", so the search must use that form.
        // The link starts at the root of the host.
        const std::string href = "href=\"/v2/oauth2/authorize/" + std::string(link) + "?response_type=code&amp;client_id=";
        EXPECT_NE(page.body.find(href), std::string::npos) << page.body;
    }
    EXPECT_NE(page.body.find(">Allow</a>"), std::string::npos);
    EXPECT_NE(page.body.find(">Deny</a>"), std::string::npos);
    const std::string redirect = config("ZYRYoukuRedirectURL");
    // Goes straight to the address behind a link with the same query, and returns the redirect's
    // Location without following it.
    const auto answer = [&](const char* link) {
        return net::testing::getWithoutRedirect(youku + "v2/oauth2/authorize/" + link + query, fakes->certificatePath())
            .header("Location");
    };
    EXPECT_EQ(answer("deny"), redirect + "?error=access_denied&state=S1");
    // start is what must follow the redirect address, end is what must follow the code, and
    // codeDigits is the length of the code, 0 where none is expected.
    struct Case {
        const char* mode;
        std::string start, end;
        std::size_t codeDigits;
    };
    // Each mode changes what the Allow link answers, even to a denial. Codes are not known in
    // advance, so only their length is checked.
    for (const Case& c : {Case{"allow", "?code=", "&state=S1", 32}, Case{"no-code", "?state=S1", "", 0},
                          Case{"deny", "?error=access_denied&state=S1", "", 0}, Case{"wrong-state", "?code=", "", 32}}) {
        EXPECT_EQ(command(std::string("youku authorize ") + c.mode).rfind("web-fakes: ok youku authorize", 0), 0u);
        const std::string location = answer("allow");
        ASSERT_EQ(location.rfind(redirect + c.start, 0), 0u) << c.mode << ": " << location;
        const std::string rest = location.substr(redirect.size() + c.start.size());
        if (c.codeDigits == 0) {
            EXPECT_EQ(rest, "") << c.mode;
        } else if (std::string(c.mode) == "allow") {
            // For "allow" the rest is 32 characters of code and then "&state=S1", so cutting off
            // the first 32 must leave exactly that.
            EXPECT_EQ(rest.substr(c.codeDigits), c.end);
        } else {
            // Here the state differs from the one sent. Finding it at position 32 shows both that
            // a whole code comes before it and that the state was replaced.
            EXPECT_EQ(rest.find("&state=forged"), c.codeDigits) << location;
        }
    }
    EXPECT_EQ(command("youku authorize maybe").rfind("web-fakes: bad command", 0), 0u);
    // A page asked for with a query it does not take offers no links.
    const auto bad = net::testing::getWithoutRedirect(youku + "v2/oauth2/authorize/allow?response_type=code",
                                                      fakes->certificatePath());
    EXPECT_EQ(bad.status, 400);
    EXPECT_TRUE(bad.header("Location").empty());
}

TEST_F(VideoSiteFakesTest, YoukuTokenReplyModes) {
    EXPECT_EQ(command("youku token-reply no-token"), "web-fakes: ok youku token-reply no-token");
    // Each exchange in this test takes its own new code, since a code is good once. The reply mode
    // stays until the next command, so "full" is needed before a token is expected again.
    Reply bare = form("v2/oauth2/token", codeForm(issueCode()));
    // The HTTP side is a success; only the token is missing, so a client has to look into the body
    // to notice.
    EXPECT_FALSE(bare.error);
    EXPECT_FALSE(bare.json().dictionary().contains("access_token"));
    EXPECT_EQ(bare.json()["token_type"].string(), "bearer");
    command("youku token-reply fail");
    Reply failed = form("v2/oauth2/token", codeForm(issueCode()));
    EXPECT_EQ(failed.response.status, 500);
    EXPECT_EQ(failed.errorCode(), 1000);
    command("youku token-reply full");
    EXPECT_EQ(form("v2/oauth2/token", codeForm(issueCode())).json()["access_token"].toString().size(), 32u);
    EXPECT_EQ(command("youku token-reply maybe").rfind("web-fakes: bad command", 0), 0u);
}

TEST_F(VideoSiteFakesTest, YoukuUploadInSlicesIsKeptWithItsMd5) {
    const std::string token = accessToken();
    // Two full slices of 1 MiB and a last one of 1234 bytes, 2098386 in all, so the upload has
    // both full slices and a short end.
    const std::string film = randomBytes((1u << 20) * 2 + 1234, 4);
    Reply created = form("v2/uploads/create.json", createForm(token, film));
    ASSERT_FALSE(created.error) << created.response.body.toString();
    const std::string uploadToken = created.json()["upload_token"].toString();
    const std::string server = created.json()["upload_server_uri"].toString();
    ASSERT_FALSE(uploadToken.empty());
    // The server address is the base address without its last slash, which is why slice adds one
    // of its own.
    EXPECT_EQ(server + "/", youku);
    EXPECT_EQ(lastRequest()["order"].array().size(), 9u);

    const std::size_t mib = 1u << 20;
    // A slice out of place, or a short one that is not the last, is refused and changes nothing.
    EXPECT_EQ(slice(server, uploadToken, mib, film.substr(mib, mib)).errorCode(), 1011);
    EXPECT_EQ(slice(server, uploadToken, 0, film.substr(0, 1000)).errorCode(), 1001);
    EXPECT_EQ(slice(server, "nope", 0, film.substr(0, mib)).errorCode(), 1010);
    EXPECT_EQ(form("v2/uploads/commit.json", commitForm(token, uploadToken)).errorCode(), 1012);  // nothing yet
    // The offsets are 0, 1048576 and 2097152. substr stops at the end of the film, so the last
    // slice has 1234 bytes, and the reply's offset is min(3145728, 2098386), the size of the film.
    for (std::size_t offset = 0; offset < film.size(); offset += mib) {
        Reply r = slice(server, uploadToken, offset, film.substr(offset, mib));
        ASSERT_FALSE(r.error) << r.response.body.toString();
        EXPECT_EQ(r.json()["offset"].toUInt(), std::min(offset + mib, film.size()));
        EXPECT_EQ(lastRequest()["slice"]["bytes"].toUInt(), std::min(mib, film.size() - offset));
    }
    Reply committed = form("v2/uploads/commit.json", commitForm(token, uploadToken));
    ASSERT_FALSE(committed.error) << committed.response.body.toString();
    EXPECT_FALSE(committed.json()["video_id"].toString().empty());
    const fnd::Value upload = lastRequest()["upload"];
    EXPECT_EQ(upload["md5"].string(), md5Hex(film));
    // The kept name is the site, a running number and the file name from the create form. The
    // number is 1 because this is the first film of these new fakes.
    EXPECT_EQ(upload["file"].string(), "youku-1-1700000000.000000.MOV");
    EXPECT_EQ(std::filesystem::file_size(uploads() + "/" + upload["file"].string()), film.size());
    // A commit ends the upload, and its token is then as unknown as one that was never given out.
    EXPECT_EQ(form("v2/uploads/commit.json", commitForm(token, uploadToken)).errorCode(), 1010);  // done

    // An empty film, without public_type: no slice, the commit.
    Reply empty = form("v2/uploads/create.json", createForm(token, "", ""));
    ASSERT_FALSE(empty.error) << empty.response.body.toString();
    EXPECT_FALSE(form("v2/uploads/commit.json", commitForm(token, empty.json()["upload_token"].toString())).error);
    EXPECT_EQ(lastRequest()["upload"]["md5"].string(), md5Hex(""));
}

TEST_F(VideoSiteFakesTest, YoukuCreateRefusals) {
    const std::string token = accessToken();
    const std::string film = "tiny film";
    // The index is a position in createForm, and each call starts from a good form, so one field
    // at a time is wrong.
    const auto changed = [&](std::size_t index, const std::string& value) {
        net::Pairs out = createForm(token, film);
        out[index].second = value;
        return out;
    };
    net::Pairs reordered = createForm(token, film);
    std::swap(reordered[3], reordered[4]);
    net::Pairs missing = createForm(token, film);
    // Position 4 is the description. It may be empty, as the good form shows, but it may not be
    // left out.
    missing.erase(missing.begin() + 4);
    struct Case {
        const char* what;
        net::Pairs pairs;
        int code;
    };
    // A malformed field brings 1001, another client 1002, an unknown token 1009 and a size over
    // the limit 1013. The limit is 512 MiB, or 536870912 bytes, and the case asks for one byte
    // more.
    const std::vector<Case> cases = {
        {"reordered", reordered, 1001},
        {"no description", missing, 1001},
        {"another client", changed(0, "fedcba9876543210"), 1002},
        {"a token it did not issue", changed(1, "0123"), 1009},
        {"no title", changed(2, ""), 1001},
        {"a path for a name", changed(5, "/tmp/a.MOV"), 1001},
        {"a size that is no count", changed(6, "12kB"), 1001},
        {"over 512 MiB", changed(6, std::to_string((512ull << 20) + 1)), 1013},
        {"upper-case MD5", changed(7, "ABCDEF0123456789ABCDEF0123456789"), 1001},
        {"another public type", changed(8, "everyone"), 1001},
    };
    for (const Case& c : cases) {
        Reply r = form("v2/uploads/create.json", c.pairs);
        EXPECT_EQ(r.response.status, 400) << c.what;
        EXPECT_EQ(r.errorCode(), c.code) << c.what << ": " << r.response.body.toString();
        EXPECT_FALSE(r.json()["error"]["description"].toString().empty()) << c.what;
    }
    // A commit whose bytes are not those of file_md5.
    net::Pairs wrongMd5 = changed(7, md5Hex("another film"));
    const fnd::Value created = form("v2/uploads/create.json", wrongMd5).json();
    // The film is smaller than a slice, so this single slice is also the last one and may be
    // short.
    slice(created["upload_server_uri"].toString(), created["upload_token"].toString(), 0, film);
    EXPECT_EQ(form("v2/uploads/commit.json", commitForm(token, created["upload_token"].toString())).errorCode(), 1012);
    EXPECT_EQ(lastRequest()["upload"]["outcome"].string(), "refused: another MD5");
    // Any token, once told so.
    EXPECT_EQ(command("youku token any"), "web-fakes: ok youku token any");
    // The same made-up token was refused with 1009 in the cases above; after the command it is
    // taken.
    EXPECT_FALSE(form("v2/uploads/create.json", changed(1, "0123")).error);
}

TEST_F(VideoSiteFakesTest, YoukuRefuseTokenAndFailAtEachStep) {
    const std::string token = accessToken();
    const std::string film = "a film of a few bytes";
    EXPECT_EQ(command("youku refuse-token"), "web-fakes: ok youku refuse-token (the next create answers 1009)");
    EXPECT_EQ(form("v2/uploads/create.json", createForm(token, film)).errorCode(), 1009);
    const fnd::Value created = form("v2/uploads/create.json", createForm(token, film)).json();  // the next one only
    const std::string server = created["upload_server_uri"].toString(), uploadToken = created["upload_token"].toString();
    ASSERT_FALSE(uploadToken.empty());

    EXPECT_EQ(command("youku fail-at create"), "web-fakes: ok youku fail-at create (the next one)");
    Reply failedCreate = form("v2/uploads/create.json", createForm(token, film));
    EXPECT_EQ(failedCreate.response.status, 500);
    EXPECT_EQ(failedCreate.errorCode(), 1000);
    command("youku fail-at slice");
    EXPECT_EQ(slice(server, uploadToken, 0, film).errorCode(), 1000);
    // The failed slice stored nothing: the same bytes at offset 0 are accepted now, and the new
    // offset is 21, the length of the film.
    EXPECT_EQ(slice(server, uploadToken, 0, film).json()["offset"].toUInt(), film.size());
    command("youku fail-at commit");
    EXPECT_EQ(form("v2/uploads/commit.json", commitForm(token, uploadToken)).errorCode(), 1000);
    // A commit that failed on command leaves the upload as it was, so the client can commit again
    // without sending the film anew.
    EXPECT_FALSE(form("v2/uploads/commit.json", commitForm(token, uploadToken)).error);
    command("youku fail-at slice");
    EXPECT_EQ(command("youku fail-at off"), "web-fakes: ok youku fail-at off");
    // An unknown step, an argument where none is taken, an unknown token setting and no command
    // word at all.
    for (const char* bad : {"youku fail-at upload", "youku refuse-token now", "youku token some", "youku"})
        EXPECT_EQ(command(bad).rfind("web-fakes: bad command \"", 0), 0u) << bad;
}

// ---------------------------------------------------------------- the first site's sign-in

class YoutubeSignInFakesTest : public VideoSiteFakesTest {
protected:
    // Redirects are not followed, because the tests read the code or the error from the Location
    // header. The headers are optional and carry the bearer token for userinfo.
    Reply get(const std::string& url, net::Pairs headers = {}) {
        net::Request r;
        r.url = url;
        r.headers = std::move(headers);
        r.secureOnly = true;
        r.followRedirects = false;
        r.timeout = 5;
        return perform(r);
    }
    Reply post(const std::string& path, net::Pairs form) {
        net::Request r;
        r.method = "POST";
        r.url = youtube + path;
        r.form = std::move(form);
        r.secureOnly = true;
        r.timeout = 5;
        return perform(r);
    }
    std::string authorizeURL(const std::string& state) {
        // formEncode escapes the values, so a state with a space and a slash survives the trip.
        // The scope is built from the fakes' own address, which changes with each run.
        return youtube + "oauth2/auth?" + net::formEncode({{"response_type", "code"},
                                                           {"client_id", config("ZYRYouTubeClientID")},
                                                           {"redirect_uri", config("ZYRYouTubeRedirectURL")},
                                                           {"scope", youtube + "feeds/"},
                                                           {"state", state}});
    }
    // The page's link of that decision, as the page writes it.
    std::string link(const std::string& page, const std::string& decision) {
        const std::string marker = "/oauth2/approve?page=";
        const auto at = page.find(marker);
        if (at == std::string::npos) return {};
        const auto end = page.find('&', at);
        // The page's number is cut out up to the next "&", and the decision is added as plain
        // text, which avoids the HTML escape in the page. The base address ends with a slash and
        // the marker starts with one, so the last character is dropped.
        return youtube.substr(0, youtube.size() - 1) + page.substr(at, end - at) + "&decision=" + decision;
    }
    Reply exchange(const std::string& code) {
        // The order matters to the log, which counts and names the fields as sent. The redirect
        // address must be the one the code was issued for, as sent by authorizeURL.
        return post("oauth2/token", {{"code", code},
                                     {"client_id", config("ZYRYouTubeClientID")},
                                     {"client_secret", config("ZYRYouTubeClientSecret")},
                                     {"redirect_uri", config("ZYRYouTubeRedirectURL")},
                                     {"grant_type", "authorization_code"}});
    }
    // The decoded value of `name` in the query of `url`.
    static std::string queryValue(const std::string& url, const std::string& name) {
        const auto q = url.find('?');
        if (q == std::string::npos) return {};
        std::string query = url.substr(q + 1);
        // The bound includes the size itself, so an empty last pair is still looked at. After the
        // last pair start becomes size + 1, which ends the loop.
        for (std::size_t start = 0; start <= query.size();) {
            // find gives npos when no "&" is left, and min turns that into the end of the query.
            const auto end = std::min(query.find('&', start), query.size());
            const std::string pair = query.substr(start, end - start);
            const auto eq = pair.find('=');
            // A name without "=" is passed over, since it has no value to return.
            if (pair.substr(0, eq) == name && eq != std::string::npos) {
                std::string out;
                const std::string v = pair.substr(eq + 1);
                for (std::size_t i = 0; i < v.size(); ++i) {
                    // Two characters must follow the "%", otherwise it is copied as it is.
                    // "s+t%2F1" becomes "s t/1": the plus turns into a space, and 2F read as hex
                    // is 47, the slash.
                    if (v[i] == '%' && i + 2 < v.size()) {
                        out += static_cast<char>(std::stoi(v.substr(i + 1, 2), nullptr, 16));
                        i += 2;
                    } else {
                        out += v[i] == '+' ? ' ' : v[i];
                    }
                }
                return out;
            }
            start = end + 1;
        }
        // A missing name and an empty value look the same to the caller.
        return {};
    }
};

TEST_F(YoutubeSignInFakesTest, AllowGivesACodeOnceDenyAnError) {
    // The page and its two links; "Allow" answers the redirect with a code and the state.
    Reply page = get(authorizeURL("s t/1"));
    ASSERT_FALSE(page.error) << page.response.body.toString();
    EXPECT_EQ(page.response.contentType.rfind("text/html", 0), 0u);
    const std::string body = page.response.body.toString();
    EXPECT_NE(body.find(">Allow</a>"), std::string::npos);
    EXPECT_NE(body.find(">Deny</a>"), std::string::npos);
    Reply allowed = get(link(body, "allow"));
    EXPECT_EQ(allowed.response.status, 302);
    const std::string location = allowed.response.header("Location");
    EXPECT_EQ(location.rfind(config("ZYRYouTubeRedirectURL") + "?code=", 0), 0u) << location;
    // The state has to come back with its space and slash intact, since a client compares it with
    // the one it sent.
    EXPECT_EQ(queryValue(location, "state"), "s t/1");
    const std::string code = queryValue(location, "code");
    // Each page answers once.
    EXPECT_EQ(get(link(body, "allow")).response.status, 404);

    Reply tokens = exchange(code);
    ASSERT_FALSE(tokens.error) << tokens.response.body.toString();
    const fnd::Value reply = tokens.json();
    EXPECT_EQ(reply["expires_in"].toInt(), 3600);
    const std::string access = reply["access_token"].toString(), refresh = reply["refresh_token"].toString();
    ASSERT_FALSE(access.empty());
    ASSERT_FALSE(refresh.empty());
    EXPECT_EQ(lastRequest()["order"].array().size(), 5u);
    // The same five fields are sent again, so only the spent code can be the reason for the
    // refusal.
    EXPECT_EQ(exchange(code).response.status, 400) << "a code is good once";

    Reply info = get(youtube + "oauth2/userinfo", {{"Authorization", "Bearer " + access}});
    EXPECT_EQ(info.json()["email"].toString(), "pilot@zyr.example");
    EXPECT_EQ(get(youtube + "oauth2/userinfo", {{"Authorization", "Bearer other"}}).response.status, 401);

    // "token expire": the next token handed out has expired already; a refresh keeps the refresh token.
    EXPECT_EQ(command("youtube token expire").rfind("web-fakes: ok", 0), 0u);
    Reply refreshed = post("oauth2/token", {{"client_id", config("ZYRYouTubeClientID")},
                                            {"client_secret", config("ZYRYouTubeClientSecret")},
                                            {"refresh_token", refresh},
                                            {"grant_type", "refresh_token"}});
    // The default of -1 keeps a missing field apart from a real 0, so the check proves that the
    // lifetime was sent and is zero.
    EXPECT_EQ(refreshed.json()["expires_in"].toInt(-1), 0);
    // Unlike the second site, this one does not repeat the refresh token in its answer, so a
    // client must hold on to the one it has.
    EXPECT_FALSE(refreshed.json().isDictionary() && refreshed.json()["refresh_token"].isString());

    EXPECT_EQ(post("oauth2/revoke", {{"token", refresh}}).response.status, 200);
    // The log notes the revocation. It must be read before the next request, because lastRequest
    // shows only the newest one.
    EXPECT_FALSE(lastRequest()["revoked"].toString().empty());
    EXPECT_EQ(post("oauth2/revoke", {{"token", refresh}}).response.status, 400) << "revoked already";

    // "Deny", and the one-shot answers of "authorize allow|deny".
    Reply denied = get(link(get(authorizeURL("d")).response.body.toString(), "deny"));
    EXPECT_EQ(denied.response.status, 302);
    EXPECT_EQ(queryValue(denied.response.header("Location"), "error"), "access_denied");
    EXPECT_EQ(queryValue(denied.response.header("Location"), "state"), "d");
    EXPECT_EQ(command("youtube authorize deny").rfind("web-fakes: ok", 0), 0u);
    // With the command given, the authorize address redirects at once and no page or link is
    // needed.
    EXPECT_EQ(queryValue(get(authorizeURL("x")).response.header("Location"), "error"), "access_denied");
    EXPECT_EQ(get(authorizeURL("x")).response.status, 200) << "the next page shows its links again";
    // Another client or redirect address: a page that says so.
    EXPECT_EQ(get(youtube + "oauth2/auth?response_type=code&client_id=other&state=x").response.status, 400);
}

TEST_F(YoutubeSignInFakesTest, TheCategoriesDocumentAndItsCommands) {
    const std::string url = fakes->settings().at("ZYRYouTubeDataFeedURL") + "schemas/2007/categories.cat";
    const auto count = [](const std::string& doc, const std::string& what) {
        std::size_t n = 0;
        // Moving on by one character after each hit keeps the search from finding the same place
        // again.
        for (auto at = doc.find(what); at != std::string::npos; at = doc.find(what, at + 1)) ++n;
        return n;
    };
    std::string doc = get(url).response.body.toString();
    // The space after the name belongs to the search, so a longer element name starting the same
    // way is not counted.
    EXPECT_EQ(count(doc, "<atom:category "), 13u);
    // There are 13 categories but only 12 such marks and 12 labels, so a reader of the document
    // cannot expect both on every category.
    EXPECT_EQ(count(doc, "<yt:assignable/>"), 12u);
    EXPECT_EQ(count(doc, " label="), 12u);
    EXPECT_NE(doc.find("label='Film &amp; Animation'"), std::string::npos);
    EXPECT_EQ(command("youtube categories 3").rfind("web-fakes: ok", 0), 0u);
    // The command sets how many categories are listed, and 14 is refused further down because the
    // document has only 13.
    EXPECT_EQ(count(get(url).response.body.toString(), "<atom:category "), 3u);
    command("youtube categories broken");
    doc = get(url).response.body.toString();
    // The closing tag is missing, so a client gets a document that arrives with content but does
    // not parse as XML.
    EXPECT_EQ(doc.find("</app:categories>"), std::string::npos);
    command("youtube categories fail");
    EXPECT_EQ(get(url).response.status, 500);
    EXPECT_NE(command("youtube categories 14").find("bad command"), std::string::npos);
}

}  // namespace videosite_tests
