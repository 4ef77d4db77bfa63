#include <gtest/gtest.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <atomic>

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
};

// Runs one request to its completion (real time: a real server answers).
Outcome perform(net::Request request, double realSeconds = 10) {
    auto out = std::make_shared<Outcome>();
    net::send(std::move(request), [out](const net::Response& r, const std::optional<fnd::Error>& e) {
        ++out->calls;
        out->onMain = out->onMain && fnd::RunLoop::isMainThread();
        out->response = r;
        out->error = e;
    });
    fnd::testing::pumpMainUntil([&] { return out->calls > 0; }, realSeconds);
    return *out;
}

net::Request getRequest(const std::string& url) {
    net::Request r;
    r.url = url;
    return r;
}

}  // namespace

class HttpTest : public fnd::testing::RealTimeAppTest {
protected:
    HttpTestServer server;
};

TEST_F(HttpTest, GetEncodesTheQueryAndCompletesOnceOnMain) {
    server.get("/echo", [](const TestRequest& r) { return TestResponse::text("q=" + r.param("q") + " n=" + r.param("n")); });
    net::Request request = getRequest(server.url("echo"));
    request.query = {{"q", "a b&c=d/é"}, {"n", "1"}};
    Outcome out = perform(request);
    ASSERT_EQ(out.calls, 1);
    EXPECT_TRUE(out.onMain);
    EXPECT_FALSE(out.error) << out.error->description();
    EXPECT_EQ(out.response.status, 200);
    EXPECT_EQ(out.response.body.toString(), "q=a b&c=d/é n=1");
    EXPECT_EQ(out.response.url, server.url("echo?q=a%20b%26c%3Dd%2F%C3%A9&n=1"));
    fnd::testing::pumpMainUntil([] { return false; }, 0.05);
    EXPECT_EQ(out.calls, 1);
}
