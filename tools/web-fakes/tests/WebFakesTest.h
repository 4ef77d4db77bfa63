#pragma once
// The fixture of the fakes' own tests: the fakes in a folder of the test's,
// on the real clock (their servers answer on their own threads), with the
// helpers every service's tests use.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fnd/PropertyList.h"
#include "fnd/testing/Testing.h"
#include "net/testing/HttpTestServer.h"
#include "webfakes/WebFakes.h"

namespace webfakes_testing {

class WebFakesTest : public fnd::testing::RealTimeAppTest {
protected:
    void SetUp() override {
        RealTimeAppTest::SetUp();
        fakes = std::make_unique<webfakes::WebFakes>(webfakes::Options{folder.path() + "/web-fakes"});
    }
    void TearDown() override {
        fakes.reset();
        RealTimeAppTest::TearDown();
    }
    // A GET over TLS with the fakes' certificate, redirects not followed.
    net::testing::RawResponse get(const std::string& url) {
        return net::testing::getWithoutRedirect(url, fakes->certificatePath());
    }
    // The first line a command answers, empty when none.
    std::string first(const std::string& line) {
        const auto lines = fakes->command(line);
        return lines.empty() ? std::string() : lines[0];
    }
    // One service's part of `state`.
    fnd::Value state(const std::string& service) {
        const std::string line = first("state");
        const std::string head = "web-fakes: state ";
        if (line.rfind(head, 0) != 0) return {};
        auto parsed = fnd::json::parse(line.substr(head.size()));
        return parsed ? (*parsed)[service] : fnd::Value();
    }

    fnd::testing::TempDir folder;
    std::unique_ptr<webfakes::WebFakes> fakes;
};

}  // namespace webfakes_testing
