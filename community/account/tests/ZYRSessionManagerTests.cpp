// The session client the community clients share, against a server over
// TLS: where parameters travel, which replies count, the trust and the cap.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>

#include "community/account/ZYRAlbumAPIClient.h"
#include "community/account/ZYRCreateZYRAPIClient.h"
#include "community/account/ZYRSessionManager.h"
#include "community/account/tests/CommunityServiceTest.h"
#include "fnd/RunLoop.h"
#include "net/MultipartForm.h"

namespace session_manager_tests {

using community_service_testing::CommunityServiceTest;
using net::testing::TestRequest;
using net::testing::TestResponse;

// What one completion delivered. code() turns a missing error into 0, so a success can stand in
// the same table of expected codes as the failures.
struct Outcome {
    std::optional<fnd::Dictionary> reply;
    std::optional<fnd::Error> error;
    bool done = false;
    long long code() const { return error ? error->code : 0; }
};

class SessionManager : public CommunityServiceTest {
protected:
    // The completion writes through a reference, so the Outcome must outlive its request; the
    // tests wait for the completion before the Outcome leaves scope. The reply is stored only when
    // there is no error, which makes a filled `reply` mean success.
    ZYRSessionCompletion into(Outcome& out) {
        return [&out](const fnd::Dictionary& reply, const std::optional<fnd::Error>& error) {
            EXPECT_TRUE(fnd::RunLoop::isMainThread());
            if (!error) out.reply = reply;
            out.error = error;
            out.done = true;
        };
    }
    // Returns a copy once the completion has run. Running out of time is a non-fatal failure: the
    // test goes on with `done` false and code() 0, so a caller that needs the reply asserts it
    // before reading it.
    Outcome wait(Outcome& out) {
        EXPECT_TRUE(waitFor([&] { return out.done; }));
        return out;
    }
    // gtest builds the fixture anew for each test, so no test inherits this object from another.
    // As a member of the derived class it is destroyed before the base fixture.
    ZYRSessionManager client;
};

// A dictionary inside a dictionary adds [key] to the name, an array adds [] and repeats the name
// for each element, and the two combine: a list under "deep" becomes deep[list][]. True is written
// as 1, and a null value keeps its name with an empty text.
TEST(SessionManagerPairs, NestedValuesAreNamedAsFormsNameThem) {
    const fnd::Dictionary parameters{
        {"token", fnd::Value("t")},
        {"account", fnd::Value(fnd::Dictionary{{"city", fnd::Value("Munich")}, {"age", fnd::Value(7)}})},
        {"tags", fnd::Value(fnd::Array{fnd::Value("a"), fnd::Value("b")})},
        {"deep", fnd::Value(fnd::Dictionary{{"list", fnd::Value(fnd::Array{fnd::Value(true)})}})},
        {"none", fnd::Value()},
    };
    const net::Pairs expected = {{"token", "t"},       {"account[city]", "Munich"}, {"account[age]", "7"},
                                 {"tags[]", "a"},      {"tags[]", "b"},             {"deep[list][]", "1"},
                                 {"none", ""}};
    EXPECT_EQ(ZYRSessionManager::queryPairs(parameters), expected);
}

// The same parameters go out by all four methods, one request at a time. The values are chosen to
// need escaping: a bare & in "a b&c" would end the token early, and "Zürich" must survive as
// UTF-8.
TEST_F(SessionManager, QueryForGetAndDeleteAFormBodyForPostAndPut) {
    service().get("/api/x", [](const TestRequest&) { return TestResponse::json(R"({"status":0,"m":"get"})"); });
    service().del("/api/x", [](const TestRequest&) { return TestResponse::json(R"({"m":"delete"})"); });
    service().post("/api/x", [](const TestRequest&) { return TestResponse::json(R"({"m":"post"})"); });
    service().put("/api/x", [](const TestRequest&) { return TestResponse::json(R"({"m":"put"})"); });
    const fnd::Dictionary parameters{{"token", fnd::Value("a b&c")},
                                     {"account", fnd::Value(fnd::Dictionary{{"city", fnd::Value("Zürich")}})}};
    Outcome get, del, post, put;
    client.GET("api/x", parameters, into(get));
    wait(get);
    client.DELETE("api/x", parameters, into(del));
    wait(del);
    client.POST("api/x", parameters, into(post));
    wait(post);
    client.PUT("api/x", parameters, into(put));
    wait(put);
    // Stops the test before the replies are dereferenced below, and prints the error of the
    // request that failed.
    for (auto* out : {&get, &del, &post, &put}) ASSERT_TRUE(out->reply) << out->error->description();
    EXPECT_EQ((*get.reply)["m"], fnd::Value("get"));
    EXPECT_EQ((*put.reply)["m"], fnd::Value("put"));

    const auto requests = service().requests();
    ASSERT_EQ(requests.size(), 4u);
    for (const auto& r : requests) {
        SCOPED_TRACE(r.method);
        EXPECT_EQ(r.path, "/api/x");
        EXPECT_EQ(r.param("token"), "a b&c");
        EXPECT_EQ(r.param("account[city]"), "Zürich");
        // The method alone decides where the parameters go, and both checks below follow from it:
        // a form body for POST and PUT, an empty body for GET and DELETE.
        const bool hasBody = r.method == "POST" || r.method == "PUT";
        // rfind with position 0 matches only at the start of the header, so a charset after the
        // form type still passes.
        EXPECT_EQ(r.header("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0, hasBody);
        EXPECT_EQ(r.body.empty(), !hasBody);
    }
}

// Each case pairs a reply with the code it must give, 0 meaning accepted. The same well-formed
// object passes as text/json or text/javascript and fails as text/html or plain text; an array and
// a truncated object fail in spite of their JSON type. A 404 or 302 fails on its status, even
// though its body is an object with "status":0.
TEST_F(SessionManager, OnlyJsonObjectsOfAJsonTypeAndA2xxStatus) {
    std::atomic<int> which{0};
    const std::vector<std::pair<TestResponse, long long>> cases = {
        {TestResponse::json(R"({"a":1})"), 0},
        {TestResponse{200, "text/json; charset=utf-8", R"({"a":1})", {}, false, std::nullopt}, 0},
        {TestResponse{200, "text/javascript", R"({"a":1})", {}, false, std::nullopt}, 0},
        {TestResponse{200, "text/html", R"({"a":1})", {}, false, std::nullopt}, net::kErrorBadJson},
        {TestResponse::text(R"({"a":1})"), net::kErrorBadJson},
        {TestResponse::json(R"([1,2])"), net::kErrorBadJson},
        {TestResponse::json(R"({"a":)"), net::kErrorBadJson},
        {TestResponse::json(R"({"status":0})", 404), net::kErrorBadStatus},
        {TestResponse::json(R"({"status":0})", 302), net::kErrorBadStatus},
    };
    service().get("/api/reply", [&](const TestRequest&) { return cases[static_cast<std::size_t>(which.load())].first; });
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Set before the request starts and left alone until its wait ends, so the handler answers
        // with the case being checked.
        which = static_cast<int>(i);
        Outcome out;
        client.GET("api/reply", {}, into(out));
        wait(out);
        EXPECT_EQ(out.code(), cases[i].second) << i;
        // An error must come without a reply, and a success with one.
        EXPECT_EQ(out.reply.has_value(), cases[i].second == 0) << i;
    }
}

TEST_F(SessionManager, RepliesOverTheCapFail) {
    // The run of x alone fills the cap; the 6 bytes before it and the 2 after it put the body 8
    // bytes over. The JSON is valid, so size is the only reason to refuse it.
    const std::string big = "{\"a\":\"" + std::string(ZYRSessionManager::kMaxReplyBytes, 'x') + "\"}";
    service().get("/api/big", [&](const TestRequest&) { return TestResponse::json(big); });
    Outcome out;
    client.GET("api/big", {}, into(out));
    EXPECT_EQ(wait(out).code(), net::kErrorTooLarge);
    bool bytesDone = false;
    std::optional<fnd::Error> bytesError;
    // The raw byte request takes a full address and parses no JSON, yet the same cap must stop it.
    client.dataTask(client.urlForPath("api/big"), [&](const net::Response&, const std::optional<fnd::Error>& e) {
        bytesError = e;
        bytesDone = true;
    });
    ASSERT_TRUE(waitFor([&] { return bytesDone; }));
    ASSERT_TRUE(bytesError);
    EXPECT_EQ(bytesError->code, net::kErrorTooLarge);
}

// The form block adds the file, while the token comes from the ordinary parameters; both must
// arrive in a single request.
TEST_F(SessionManager, AMultipartPostCarriesItsFieldsAndParts) {
    service().post("/api/up", [](const TestRequest&) { return TestResponse::json(R"({"status":0})"); });
    Outcome out;
    client.POST("api/up", {{"token", fnd::Value("t1")}},
                [](net::MultipartForm& form) {
                    form.addFile("file", "a.bin", "application/octet-stream", fnd::Data({0, 1, 2}));
                },
                into(out));
    ASSERT_TRUE(wait(out).reply);
    ASSERT_EQ(service().requestCount(), 1u);
    const auto request = service().requests()[0];
    EXPECT_EQ(request.header("Content-Type").rfind("multipart/form-data; boundary=", 0), 0u);
    std::vector<std::string> files, fields;
    // A part with a file name counts as a file, the others as plain fields.
    for (const auto& part : request.parts) (part.fileName.empty() ? fields : files).push_back(part.name);
    EXPECT_EQ(files, std::vector<std::string>{"file"});
    // The token may show up as a named part or through the request's parameters, and either is
    // accepted.
    EXPECT_TRUE(fields == std::vector<std::string>{"token"} || request.param("token") == "t1");
}

TEST_F(SessionManager, ACancelledRequestEndsWithMinus999OnTheMainQueue) {
    service().get("/api/slow", [&](const TestRequest&) {
        // Holds the reply back so that the cancel meets a request still under way. Had the reply
        // won, "{}" would count as a success and the code would be 0.
        service().stall(2);
        return TestResponse::json("{}");
    });
    Outcome out;
    auto task = client.GET("api/slow", {}, into(out));
    ASSERT_TRUE(task);
    task->cancel();
    EXPECT_FALSE(out.done);  // never at once: on the main queue
    EXPECT_EQ(wait(out).code(), net::kErrorCancelled);
}

// Two refusals in a fixed order: first a server whose certificate the client can't verify, then
// plain http. The base address is replaced only after the first part, which needs the service's
// own https address.
TEST_F(SessionManager, TrustAndTheSecureOnlyRule) {
    // The run trusts another authority: the service's certificate fails.
    net::setCertificateAuthorityFile("");
    Outcome untrusted;
    client.GET("api/x", {{"token", fnd::Value("t")}}, into(untrusted));
    EXPECT_EQ(wait(untrusted).code(), net::kErrorFailed);
    ASSERT_TRUE(untrusted.error);
    EXPECT_NE(untrusted.error->message.find("certificate"), std::string::npos) << untrusted.error->message;
    // The handshake fails before any HTTP is sent, so the service has counted no request and the
    // token has not left the client.
    EXPECT_EQ(service().requestCount(), 0u);

    // Plain http to another host: refused before any byte.
    fnd::UserDefaults::standard().setString(kZYRCommunityBaseURLKey, "http://community.zyr.example/");
    Outcome insecure;
    client.GET("api/x", {{"token", fnd::Value("t")}}, into(insecure));
    EXPECT_EQ(wait(insecure).code(), net::kErrorInsecure);
    Outcome bytes;
    // A full address bypasses the base address, so the rule has to hold for dataTask as well.
    client.dataTask("http://community.zyr.example/avatar/x256", [&](const net::Response&, const std::optional<fnd::Error>& e) {
        bytes.error = e;
        bytes.done = true;
    });
    EXPECT_EQ(wait(bytes).code(), net::kErrorInsecure);
}

// One client object is used throughout while the stored setting changes, so a base address cached
// by the client would fail here. The second base has no trailing slash: the join must add one and
// keep the "v2" path. With the setting removed, the default applies.
TEST_F(SessionManager, TheBaseAddressIsReadAtEachRequest) {
    EXPECT_EQ(client.urlForPath("api/sign_in"), service().baseURL() + "api/sign_in");
    fnd::UserDefaults::standard().setString(kZYRCommunityBaseURLKey, "https://other.zyr.example/v2");
    EXPECT_EQ(client.urlForPath("api/sign_in"), "https://other.zyr.example/v2/api/sign_in");
    fnd::UserDefaults::standard().removeObject(kZYRCommunityBaseURLKey);
    EXPECT_EQ(client.baseURL(), kZYRCommunityDefaultBaseURL);
}

// Compares pointers, so an equal but separate client would fail. The shared feed client must also
// follow the base address set for the test service.
TEST_F(SessionManager, TheClientsAreMadeOnce) {
    auto album = ZYRAlbumAPIClient::sharedClient();
    auto feed = ZYRCreateZYRAPIClient::sharedClient();
    EXPECT_EQ(album, ZYRAlbumAPIClient::sharedClient());
    EXPECT_EQ(feed, ZYRCreateZYRAPIClient::sharedClient());
    EXPECT_TRUE(fnd::SingletonRegistry::instance().exists<ZYRAlbumAPIClient>());
    EXPECT_EQ(feed->baseURL(), service().baseURL());
}

}  // namespace session_manager_tests
