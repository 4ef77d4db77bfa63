/*
 * Exercises the HTTP client end to end: requests go over real sockets to a server inside the test
 * process, and tests check both what the server received and what the completion was given.
 * requestTo() builds a request, and perform() sends it and pumps the main loop until the
 * completion has filled an Outcome; tests that cancel or overlap requests call start() and pump
 * themselves. settle() then leaves time for a completion that should not come. The TLS tests set
 * the certificate authority file, a setting outside the single request, so they reset it before
 * they end.
 */
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "fnd/PropertyList.h"
#include "fnd/RunLoop.h"
#include "fnd/UserDefaults.h"
#include "fnd/testing/Testing.h"
#include "net/Http.h"
#include "net/testing/HttpTestServer.h"

using net::testing::HttpTestServer;
using net::testing::TestRequest;
using net::testing::TestResponse;

namespace {

struct Outcome {
    int calls = 0;
    bool onMain = true;
    net::Response response;
    std::optional<fnd::Error> error;

    int code() const { return error ? static_cast<int>(error->code) : 0; }
};

using OutcomePtr = std::shared_ptr<Outcome>;

// Sends without waiting. The completion holds its own reference to out, so an answer that comes
// after the caller has returned still has somewhere to write. The returned task is needed just for
// cancelling: several tests drop it and still expect their completion.
std::shared_ptr<net::Task> start(net::Request request, const OutcomePtr& out) {
    return net::send(std::move(request), [out](const net::Response& r, const std::optional<fnd::Error>& e) {
        ++out->calls;
        out->onMain = out->onMain && fnd::RunLoop::isMainThread();
        out->response = r;
        out->error = e;
    });
}

// Runs one request to its completion (real time: a real server answers).
Outcome perform(net::Request request, double realSeconds = 10) {
    auto out = std::make_shared<Outcome>();
    start(std::move(request), out);
    // Running out of time is not reported: the copy returned then has calls at 0 and no error,
    // which code() alone cannot tell from success.
    fnd::testing::pumpMainUntil([&] { return out->calls > 0; }, realSeconds);
    return *out;
}

net::Request requestTo(const std::string& url, std::string method = "GET") {
    net::Request r;
    r.method = std::move(method);
    r.url = url;
    return r;
}

// Pumps the main loop for a while: a second completion would show up here.
void settle() { fnd::testing::pumpMainUntil([] { return false; }, 0.1); }

}  // namespace

class HttpTest : public fnd::testing::RealTimeAppTest {
protected:
    void TearDown() override {
        EXPECT_EQ(net::activeTransferCount(), 0u);  // no easy handle left behind
        RealTimeAppTest::TearDown();
    }
    HttpTestServer server;
};

TEST_F(HttpTest, GetEncodesTheQueryAndCompletesOnceOnMain) {
    server.get("/echo", [](const TestRequest& r) { return TestResponse::text("q=" + r.param("q") + " n=" + r.param("n")); });
    net::Request request = requestTo(server.url("echo"));
    // In the value the space becomes %20, & %26, = %3D, / %2F and é its two UTF-8 bytes, %C3%A9.
    // Left bare, the & would end the value and start another pair; the echo shows that the server
    // decodes the original text.
    request.query = {{"q", "a b&c=d/é"}, {"n", "1"}};
    Outcome out = perform(request);
    ASSERT_EQ(out.calls, 1);
    EXPECT_TRUE(out.onMain);
    EXPECT_FALSE(out.error) << out.error->description();
    EXPECT_EQ(out.response.status, 200);
    EXPECT_EQ(out.response.contentType, "text/plain");
    EXPECT_EQ(out.response.body.toString(), "q=a b&c=d/é n=1");
    EXPECT_EQ(out.response.url, server.url("echo?q=a%20b%26c%3Dd%2F%C3%A9&n=1"));

    // A URL with a query of its own gets the pairs after it; form pairs of a GET join the query.
    request.url = server.url("echo?n=2");
    request.query = {};
    request.form = {{"q", "x"}};
    request.timeout = 1e300;  // "for ever" works as no time-out
    out = perform(request);
    EXPECT_EQ(out.response.url, server.url("echo?n=2&q=x"));
    EXPECT_EQ(out.response.body.toString(), "q=x n=2");
}

TEST_F(HttpTest, BodiesArriveAsSent) {
    for (const char* path : {"/in", "/in/put"}) {
        auto echo = [](const TestRequest&) { return TestResponse::text("ok"); };
        server.post(path, echo);
        server.put(path, echo);
        server.del(path, echo);
    }
    // The expected text below is compact and has the keys in the order given here, name, n, list,
    // so serialising must not sort them.
    fnd::Dictionary object{{"name", "Zyr 1"}, {"n", 3}, {"list", fnd::Array{true, nullptr}}};
    struct Case {
        std::string method;
        std::function<void(net::Request&)> fill;
        std::string body, contentType;
    };
    // The space becomes %20 and the plus sign %2B, since in a form body a bare + would be read as
    // a space. The binary body is built with an explicit length because it starts with a zero
    // byte, which would otherwise end the string.
    const std::vector<Case> cases = {
        {"POST", [](net::Request& r) { r.form = {{"user", "a@b.example"}, {"password", "p&= +"}}; },
         "user=a%40b.example&password=p%26%3D%20%2B", "application/x-www-form-urlencoded"},
        {"POST", [&](net::Request& r) { r.json = fnd::Value(object); }, R"({"name":"Zyr 1","n":3,"list":[true,null]})", "application/json"},
        {"POST", [](net::Request& r) { r.body = fnd::Data{0, 1, 255}; r.contentType = "application/octet-stream"; },
         std::string("\0\1\xff", 3), "application/octet-stream"},
        {"PUT", [](net::Request& r) { r.form = {{"k", "v"}}; }, "k=v", "application/x-www-form-urlencoded"},
        {"DELETE", [](net::Request& r) { r.form = {{"k", "v"}}; }, "", ""},
    };
    for (const Case& c : cases) {
        net::Request request = requestTo(server.url("in"), c.method);
        c.fill(request);
        const std::size_t before = server.requestCount();
        Outcome out = perform(request);
        EXPECT_FALSE(out.error) << c.method << " " << c.body << ": " << out.error->description();
        ASSERT_EQ(server.requestCount(), before + 1);
        const TestRequest got = server.requests().back();
        EXPECT_EQ(got.method, c.method);
        EXPECT_EQ(got.body, c.body) << c.method;
        EXPECT_EQ(got.header("Content-Type"), c.contentType) << c.method;
        // A DELETE sends its form in the query instead of a body, hence the empty body and content
        // type expected in its case.
        if (c.method == "DELETE") {
            EXPECT_EQ(got.param("k"), "v");  // in the query
        }
    }
    // The form decodes back to the fields as given.
    const auto requests = server.requests();
    // The indexes follow the order of the cases: 0 is the POST form, 1 the POST JSON. A case put
    // in front of them would shift both.
    EXPECT_EQ(requests[0].param("password"), "p&= +");
    EXPECT_EQ(fnd::json::parse(requests[1].body), fnd::Value(object));
}

TEST_F(HttpTest, JsonOnlyForJsonTypesAndGoodStatus) {
    server.get("/j", [](const TestRequest& r) {
        return TestResponse{std::stoi(r.param("status")), r.param("type"), r.param("body"), {}, false};
    });
    struct Case {
        std::string type, body;
        int status;
        int code;
    };
    // The type is matched without regard to case or to parameters such as charset, and
    // text/javascript counts as JSON too. 299 is the top of the good statuses. An empty body is
    // not valid JSON, and a bad status fails even though its body would parse.
    const std::vector<Case> cases = {
        {"application/json", R"({"a":1})", 200, 0},
        {"application/json; charset=utf-8", R"([1,2])", 201, 0},
        {"Text/JSON", R"("s")", 200, 0},
        {"text/javascript", R"({"a":null})", 299, 0},
        {"text/html", R"({"a":1})", 200, net::kErrorBadJson},
        {"application/json", R"({"a":)", 200, net::kErrorBadJson},
        {"application/json", "", 200, net::kErrorBadJson},
        {"application/json", R"({"a":1})", 404, net::kErrorBadStatus},
        {"application/json", R"({"a":1})", 500, net::kErrorBadStatus},
    };
    for (const Case& c : cases) {
        net::Request request = requestTo(server.url("j"));
        request.query = {{"status", std::to_string(c.status)}, {"type", c.type}, {"body", c.body}};
        request.expectJson = true;
        Outcome out = perform(request);
        ASSERT_EQ(out.calls, 1);
        EXPECT_EQ(out.code(), c.code) << c.type << " " << c.body << " " << c.status;
        EXPECT_EQ(out.response.status, c.status);
        EXPECT_EQ(out.response.body.toString(), c.body);  // filled on every ending
        // The raw body is there either way, but the parsed value just on success, so a 404 with a
        // valid JSON body leaves json empty.
        EXPECT_EQ(out.response.json.has_value(), c.code == 0) << c.type << " " << c.body;
        if (c.code == 0) {
            EXPECT_EQ(*out.response.json, *fnd::json::parse(c.body));
        }
    }
    EXPECT_EQ(server.requests().front().header("Accept"), "application/json");
}

TEST_F(HttpTest, BadStatusKeepsTheResponse) {
    server.get("/missing", [](const TestRequest&) {
        TestResponse r = TestResponse::text("not here", 404);
        r.headers = {{"X-Reason", "gone"}};
        return r;
    });
    Outcome out = perform(requestTo(server.url("missing")));
    EXPECT_EQ(out.code(), net::kErrorBadStatus);
    EXPECT_EQ(out.error->domain, "net");
    EXPECT_EQ(out.response.status, 404);
    EXPECT_EQ(out.response.body.toString(), "not here");
    // Sent as X-Reason and asked for as x-reason: header names are looked up without regard to
    // case.
    EXPECT_EQ(out.response.header("x-reason"), "gone");
}

TEST_F(HttpTest, TimesOutAgainstAStalledServer) {
    server.get("/stall", [this](const TestRequest&) {
        server.stall();
        return TestResponse::text("late");
    });
    net::Request request = requestTo(server.url("stall"));
    // Far below the 10 seconds that perform() waits, so the one completion has to come from the
    // request's own limit.
    request.timeout = 0.3;
    Outcome out = perform(request);
    ASSERT_EQ(out.calls, 1);
    EXPECT_EQ(out.code(), net::kErrorTimedOut);
    EXPECT_EQ(out.response.status, 0);
}

TEST_F(HttpTest, BodyCapEndsTooLargeWithAndWithoutALength) {
    server.get("/big", [](const TestRequest& r) {
        TestResponse out = TestResponse::text(std::string(std::stoul(r.param("n")), 'x'));
        out.chunked = r.param("chunked") == "1";
        return out;
    });
    struct Case {
        std::size_t bytes, cap;
        bool chunked;
        int code;
    };
    // 4u << 20 is 4194304, so the first two bodies are one byte over. The cap is inclusive: 1000
    // bytes under a cap of 1000 pass, with or without a length.
    const std::vector<Case> cases = {
        {(4u << 20) + 1, 4u << 20, false, net::kErrorTooLarge},  // the default cap, length known up front
        {(4u << 20) + 1, 4u << 20, true, net::kErrorTooLarge},   // no length: stopped while it streams
        {100'000, 1000, true, net::kErrorTooLarge},
        {1000, 1000, true, 0},
        {1000, 1000, false, 0},
        {10, 0, false, net::kErrorTooLarge},  // a cap of 0 takes no body at all
    };
    for (const Case& c : cases) {
        net::Request request = requestTo(server.url("big"));
        request.query = {{"n", std::to_string(c.bytes)}, {"chunked", c.chunked ? "1" : "0"}};
        // Set just when it differs from the request's own value, so a case with the default cap
        // tests the default itself and not a copy of it.
        if (c.cap != request.maxBodyBytes) request.maxBodyBytes = c.cap;
        Outcome out = perform(request);
        EXPECT_EQ(out.code(), c.code) << c.bytes << " over " << c.cap << (c.chunked ? " chunked" : "");
        // Holds on failure too: whatever part of the body is delivered with the error stays within
        // the cap.
        EXPECT_LE(out.response.body.size(), c.cap);
        if (c.code == 0) {
            EXPECT_EQ(out.response.body.size(), c.bytes);
        }
    }
}

TEST_F(HttpTest, CancelEndsOnceWithMinus999) {
    server.get("/stall", [this](const TestRequest&) {
        server.stall();
        return TestResponse::text("late");
    });
    auto out = std::make_shared<Outcome>();
    auto task = start(requestTo(server.url("stall")), out);
    ASSERT_TRUE(server.waitForRequests(1));
    task->cancel();
    EXPECT_EQ(out->calls, 0);  // a later turn of the main loop, not inside cancel()
    fnd::testing::pumpMainUntil([&] { return out->calls > 0; });
    task->cancel();
    settle();
    EXPECT_EQ(out->calls, 1);
    EXPECT_EQ(out->code(), net::kErrorCancelled);
    EXPECT_EQ(out->error->domain, "net");
    EXPECT_TRUE(out->onMain);

    // Cancelling after the completion is queued changes nothing.
    server.get("/ok", [](const TestRequest&) { return TestResponse::text("ok"); });
    auto done = std::make_shared<Outcome>();
    auto finished = start(requestTo(server.url("ok")), done);
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return done->calls > 0; }));
    // The pump above returns once the completion has run, so this cancel meets a finished task and
    // must not replace its code 0 or bring a second call.
    finished->cancel();
    settle();
    EXPECT_EQ(done->calls, 1);
    EXPECT_EQ(done->code(), 0);

    // Cancelled at once, started by the engine or not: a stalling answer, so
    // that however fast the machine, the transfer cannot end first.
    auto early = std::make_shared<Outcome>();
    // The task is a temporary that is gone after this statement, so the completion must arrive
    // without the test holding the handle.
    start(requestTo(server.url("stall")), early)->cancel();
    settle();
    EXPECT_EQ(early->calls, 1);
    EXPECT_EQ(early->code(), net::kErrorCancelled);
}

TEST_F(HttpTest, UserAgentComesFromTheDefault) {
    server.get("/ua", [](const TestRequest& r) { return TestResponse::text(r.header("User-Agent")); });
    // Registered defaults are the fallback that a set value overrides, so the second request sees
    // Changed/2.
    fnd::UserDefaults::standard().registerDefaults({{"UserAgent", "ZyrPilot/1.0 (test)"}});
    EXPECT_EQ(perform(requestTo(server.url("ua"))).response.body.toString(), "ZyrPilot/1.0 (test)");
    fnd::UserDefaults::standard().setString("UserAgent", "Changed/2");  // read at each send
    EXPECT_EQ(perform(requestTo(server.url("ua"))).response.body.toString(), "Changed/2");
}

TEST_F(HttpTest, RefusedAndMalformedRequestsEndInAnError) {
    // A port nobody listens on: bound, never listening.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address has port 0, which lets the kernel pick a free port; getsockname() then
    // reads back which one, in network byte order, hence the ntohs(). The socket stays open until
    // the loop is done, so the port cannot go to another program that listens on it.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    const std::string refused = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/";

    server.get("/ok", [](const TestRequest&) { return TestResponse::text("ok"); });
    struct Case {
        const char* what;
        net::Request request;
    };
    net::Request badHeader = requestTo(server.url("ok"));
    // Written out as it stands, the CR LF would end this header and begin a second one, so the
    // request must fail before anything is sent. The method case does the same to the request
    // line.
    badHeader.headers = {{"X-A", "1\r\nX-Injected: 2"}};
    net::Request badMethod = requestTo(server.url("ok"), "GET /x HTTP/1.1\r\n");
    const std::vector<Case> cases = {
        {"refused", requestTo(refused)},
        {"not a URL", requestTo("::nothing")},
        {"empty", requestTo("")},
        {"other scheme", requestTo("file:///etc/passwd")},
        {"line break in a header", badHeader},
        {"line break in the method", badMethod},
    };
    for (const Case& c : cases) {
        Outcome out = perform(c.request);
        ASSERT_EQ(out.calls, 1) << c.what;
        EXPECT_EQ(out.code(), net::kErrorFailed) << c.what;
        EXPECT_FALSE(out.error->message.empty()) << c.what;
        EXPECT_TRUE(out.onMain) << c.what;
    }
    // Two cases name this very server, so the zero shows that they were stopped on the client's
    // side, not answered with an error.
    EXPECT_EQ(server.requestCount(), 0u);
    ::close(fd);
}

TEST_F(HttpTest, FollowsRedirectsAndKeepsTheLastHeaders) {
    server.get("/old", [](const TestRequest&) {
        TestResponse r = TestResponse::text("", 302);
        // A Location without a host is resolved against the redirecting address. X-Hop marks the
        // first answer, and its absence at the end shows that the headers of the hop are dropped,
        // not merged.
        r.headers = {{"Location", "/new"}, {"X-Hop", "old"}};
        return r;
    });
    server.get("/new", [](const TestRequest&) { return TestResponse::json(R"({"at":"new"})"); });
    net::Request request = requestTo(server.url("old"));
    request.expectJson = true;
    Outcome out = perform(request);
    EXPECT_FALSE(out.error);
    EXPECT_EQ((*out.response.json)["at"].string(), "new");
    EXPECT_EQ(out.response.header("X-Hop"), "");
}

// TLS is verified: a certificate nobody vouches for fails, and so does a host
// name the certificate does not name, while the same server trusted works.
TEST(HttpTlsTest, PeerAndHostAreVerified) {
    fnd::testing::TempDir dir;
    const auto identity = net::testing::makeSelfSignedIdentity(dir.path());
    HttpTestServer tls(identity);
    tls.get("/hello", [](const TestRequest&) { return TestResponse::text("secure"); });
    // rfind() with position 0 looks just at the start, so this is a prefix check. The address uses
    // the IP number, which the certificate has to name for the trusted request to pass.
    ASSERT_EQ(tls.baseURL().rfind("https://127.0.0.1:", 0), 0u);

    Outcome untrusted = perform(requestTo(tls.url("hello")));
    EXPECT_EQ(untrusted.code(), net::kErrorFailed);
    EXPECT_NE(untrusted.error->message.find("certificate"), std::string::npos) << untrusted.error->message;

    net::setCertificateAuthorityFile(identity.certificatePath);
    Outcome trusted = perform(requestTo(tls.url("hello")));
    EXPECT_FALSE(trusted.error) << trusted.error->description();
    EXPECT_EQ(trusted.response.body.toString(), "secure");

    // Same server, same port, still trusted: just the name in the URL differs, so the failure
    // comes from the host check.
    const std::string otherName = "https://localhost:" + std::to_string(tls.port()) + "/hello";
    Outcome wrongHost = perform(requestTo(otherName));
    EXPECT_EQ(wrongHost.code(), net::kErrorFailed);
    EXPECT_NE(wrongHost.error->message.find("certificate"), std::string::npos) << wrongHost.error->message;
    net::setCertificateAuthorityFile("");
    // Of the three attempts the trusted one alone got as far as an HTTP request; the other two
    // ended in the handshake.
    EXPECT_EQ(tls.requestCount(), 1u);
    fnd::testing::resetApplication();
}

TEST_F(HttpTest, ManyAtOnceEachCompleteOnceWithTheirOwnReply) {
    server.get("/n", [](const TestRequest& r) { return TestResponse::text(r.param("i")); });
    std::vector<OutcomePtr> outcomes;
    // Each reply echoes its own index, so swapped or mixed answers would show as a wrong number.
    // The vector may grow while requests run, as each completion holds its own pointer to its
    // Outcome.
    for (int i = 0; i < 24; ++i) {
        net::Request request = requestTo(server.url("n"));
        request.query = {{"i", std::to_string(i)}};
        outcomes.push_back(std::make_shared<Outcome>());
        start(request, outcomes.back());
    }
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] {
        return std::all_of(outcomes.begin(), outcomes.end(), [](const OutcomePtr& o) { return o->calls > 0; });
    }));
    settle();
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(outcomes[i]->calls, 1);
        EXPECT_EQ(outcomes[i]->response.body.toString(), std::to_string(i));
    }
}

TEST_F(HttpTest, ResetDropsRequestsInFlightWithoutCallingThem) {
    server.get("/stall", [this](const TestRequest&) {
        server.stall();
        return TestResponse::text("late");
    });
    auto out = std::make_shared<Outcome>();
    // The task handle is dropped at once, so after the reset the test's own pointer is the single
    // reference that may remain.
    start(requestTo(server.url("stall")), out);
    ASSERT_TRUE(server.waitForRequests(1));
    fnd::testing::resetApplication();
    EXPECT_EQ(net::activeTransferCount(), 0u);
    settle();
    EXPECT_EQ(out->calls, 0);
    EXPECT_EQ(out.use_count(), 1);  // the completion is gone, not kept somewhere
}

TEST(HttpSecureOnlyTest, OnlyHttpsOrLoopbackHttpPasses) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"https://updates.example.com/getday", true},
        {"HTTPS://updates.example.com:8443/x?y=1", true},
        {"http://127.0.0.1:8080/getday", true},
        {"http://127.200.3.4/", true},
        {"http://localhost:9/", true},
        {"http://LocalHost/", true},
        {"http://[::1]:8080/", true},
        {"http://updates.example.com/getday", false},
        {"http://128.0.0.1/", false},
        {"http://10.0.0.1/", false},
        {"http://localhost.example.com/", false},
        {"http://127.0.0.1.example.com/", false},
        {"http://[::2]/", false},
        {"http://[::ffff:127.0.0.1]/", false},
        {"ftp://127.0.0.1/", false},
        {"", false},
        {"not a url", false},
    };
    for (const auto& [url, allowed] : cases) EXPECT_EQ(net::isSecureOnlyAllowed(url), allowed) << url;
}

TEST_F(HttpTest, SecureOnlyRefusesOpenAddressesAndRedirectsToThem) {
    server.get("/ok", [](const TestRequest&) { return TestResponse::text("ok"); });
    const std::string okURL = server.url("ok");
    // The to parameter picks the target; a value other than loopback or relative, such as open,
    // leads to the outside address.
    server.get("/hop", [okURL](const TestRequest& r) {
        TestResponse out = TestResponse::text("", 302);
        const std::string to = r.param("to");
        out.headers = {{"Location", to == "loopback" ? okURL : to == "relative" ? std::string("/ok") : std::string("http://updates.example.com/ok")}};
        return out;
    });
    struct Case {
        const char* what;
        std::string url;
        int code;
        std::size_t requests;  // reaching the server
    };
    // A hop counts as one request and its target on this server as another, so followed redirects
    // give 2. The open redirect gives 1: the hop is answered, but the next address is refused.
    const std::vector<Case> cases = {
        {"loopback http", okURL, 0, 1},
        {"open http, refused before any I/O", "http://updates.example.com/ok", net::kErrorInsecure, 0},
        {"redirect to an open http address", server.url("hop?to=open"), net::kErrorInsecure, 1},
        {"redirect within loopback", server.url("hop?to=loopback"), 0, 2},
        {"relative redirect", server.url("hop?to=relative"), 0, 2},
    };
    for (const Case& c : cases) {
        const std::size_t before = server.requestCount();
        net::Request request = requestTo(c.url);
        request.secureOnly = true;
        Outcome out = perform(request);
        ASSERT_EQ(out.calls, 1) << c.what;
        EXPECT_EQ(out.code(), c.code) << c.what << ": " << (out.error ? out.error->description() : "");
        EXPECT_TRUE(out.onMain) << c.what;
        EXPECT_EQ(server.requestCount() - before, c.requests) << c.what;
        if (c.code == 0) {
            EXPECT_EQ(out.response.body.toString(), "ok") << c.what;
        }
    }
    // Without the flag the open redirect is followed as before (it fails to resolve here, not as insecure).
    Outcome open = perform(requestTo(server.url("hop?to=open")));
    // Just this one code is ruled out, as the outcome otherwise depends on how the name resolves
    // where the test runs.
    EXPECT_NE(open.code(), net::kErrorInsecure);
}

TEST(HttpSecureOnlyTlsTest, VerifiedHttpsPasses) {
    fnd::testing::TempDir dir;
    const auto identity = net::testing::makeSelfSignedIdentity(dir.path());
    HttpTestServer tls(identity);
    tls.get("/hello", [](const TestRequest&) { return TestResponse::text("secure"); });
    // Needed before the request: secureOnly does not replace the certificate check, and a
    // self-signed certificate fails without this.
    net::setCertificateAuthorityFile(identity.certificatePath);
    net::Request request = requestTo(tls.url("hello"));
    request.secureOnly = true;
    Outcome out = perform(request);
    EXPECT_FALSE(out.error) << out.error->description();
    EXPECT_EQ(out.response.body.toString(), "secure");
    net::setCertificateAuthorityFile("");
    fnd::testing::resetApplication();
}

// Without loopback http only verified https passes: plain http to this
// machine is refused before any I/O, and so is an https redirect to it.
TEST(HttpSecureOnlyTlsTest, WithoutLoopbackHttpOnlyHttpsPasses) {
    fnd::testing::TempDir dir;
    const auto identity = net::testing::makeSelfSignedIdentity(dir.path());
    // Two servers, as one speaks plain http and the other https. The plain one does listen and
    // would answer, so its count of 0 at the end shows a refusal and not a failed connection.
    HttpTestServer plain;
    plain.get("/hello", [](const TestRequest&) { return TestResponse::text("plain"); });
    HttpTestServer tls(identity);
    tls.get("/hello", [](const TestRequest&) { return TestResponse::text("secure"); });
    const std::string plainURL = plain.url("hello");
    tls.get("/hop", [plainURL](const TestRequest&) {
        TestResponse out = TestResponse::text("", 302);
        out.headers = {{"Location", plainURL}};
        return out;
    });
    net::setCertificateAuthorityFile(identity.certificatePath);
    const std::vector<std::pair<std::string, int>> cases = {
        {tls.url("hello"), 0},
        {plainURL, net::kErrorInsecure},
        {tls.url("hop"), net::kErrorInsecure},
    };
    for (const auto& [url, code] : cases) {
        net::Request request = requestTo(url);
        request.secureOnly = true;
        request.allowLoopbackHttp = false;
        Outcome out = perform(request);
        EXPECT_EQ(out.code(), code) << url << ": " << (out.error ? out.error->description() : "");
    }
    // The second argument is the same switch in the check itself; without it loopback http passes,
    // as the table in OnlyHttpsOrLoopbackHttpPasses shows.
    EXPECT_FALSE(net::isSecureOnlyAllowed(plainURL, false));
    EXPECT_EQ(plain.requestCount(), 0u);
    net::setCertificateAuthorityFile("");
    fnd::testing::resetApplication();
}

TEST_F(HttpTest, SendBlockingFromAThreadAndItsTimeOut) {
    server.get("/ok", [](const TestRequest& r) { return TestResponse::text("hello " + r.param("n")); });
    server.get("/stall", [this](const TestRequest&) {
        server.stall();
        return TestResponse::text("late");
    });
    // Written by the worker and read after join(), which orders the accesses, so no lock is
    // needed.
    std::pair<net::Response, std::optional<fnd::Error>> ok, late, insecure;
    std::thread worker([&] {
        net::Request request = requestTo(server.url("ok"));
        request.query = {{"n", "1"}};
        ok = net::sendBlocking(request);
        // Replaces the whole request, so the query of the first does not carry over to this one,
        // nor this time-out to the next.
        request = requestTo(server.url("stall"));
        request.timeout = 0.3;
        late = net::sendBlocking(request);
        request = requestTo("http://updates.example.com/");
        request.secureOnly = true;
        insecure = net::sendBlocking(request);
    });
    worker.join();  // the main loop is not pumped: nothing goes through it
    EXPECT_FALSE(ok.second) << ok.second->description();
    EXPECT_EQ(ok.first.status, 200);
    EXPECT_EQ(ok.first.body.toString(), "hello 1");
    ASSERT_TRUE(late.second);
    EXPECT_EQ(late.second->code, net::kErrorTimedOut);
    ASSERT_TRUE(insecure.second);
    EXPECT_EQ(insecure.second->code, net::kErrorInsecure);
}
