/*
 * Runs the fake web services inside a test and talks to them through text commands. SetUp starts
 * them in a temporary folder, trusts their certificate and writes their addresses into the user
 * defaults, where the clients look for them. Answers come back as lines beginning "web-fakes: ",
 * which the helpers check or parse. Replies to the code under test land on the main queue, so a
 * test has to pump it with waitFor or drain before it looks at results.
 */
#pragma once
// The web fakes in-process for the community tests: their certificate trusted,
// their addresses as settings, and what they were asked.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "community/account/ZYRAccountManager.h"
#include "fnd/PropertyList.h"
#include "fnd/UserDefaults.h"
#include "fnd/testing/Testing.h"
#include "net/Http.h"
#include "ui/testing/ScreenTest.h"
#include "webfakes/WebFakes.h"

namespace community_fakes_testing {

class CommunityFakesTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Has to come before the next two lines, which ask the fakes for their certificate and
        // addresses.
        fakes_ = std::make_unique<webfakes::WebFakes>(webfakes::Options{folder_.path()});
        net::setCertificateAuthorityFile(fakes_->certificatePath());
        for (const auto& [key, url] : fakes_->settings()) fnd::UserDefaults::standard().setString(key, url);
    }
    void TearDown() override {
        fakes_.reset();
        net::setCertificateAuthorityFile("");
        ScreenTest::TearDown();
    }
    // A command that must be taken.
    void command(const std::string& line) {
        const auto lines = fakes_->command(line);
        // ASSERT leaves the helper here, so lines[0] is not read from an empty answer; the test
        // itself goes on.
        ASSERT_FALSE(lines.empty()) << line;
        EXPECT_EQ(lines[0].rfind("web-fakes: ok ", 0), 0u) << lines[0];
    }
    // The fakes' last `count` requests, oldest first.
    fnd::Array requests(int count) {
        const auto lines = fakes_->command("requests " + std::to_string(count));
        const std::string prefix = "web-fakes: requests ";
        // An answer of another shape gives an empty array, as does one that is not a JSON array;
        // callers see it as no requests.
        if (lines.size() != 1 || lines[0].rfind(prefix, 0) != 0) return {};
        auto parsed = fnd::json::parse(lines[0].substr(prefix.size()));
        return parsed && parsed->isArray() ? parsed->array() : fnd::Array{};
    }
    fnd::Value lastRequest() {
        const auto last = requests(1);
        return last.empty() ? fnd::Value() : last[0];
    }
    // Asks for the last 256, so the count cannot be relied on above that number.
    std::size_t requestCount() { return requests(256).size(); }
    static bool waitFor(const std::function<bool()>& done) {
        return fnd::testing::pumpMainUntil(done, fnd::testing::scaledBound(10.0));
    }
    // Lets replies in flight land.
    static void drain() {
        fnd::testing::pumpMainUntil([] { return net::activeTransferCount() == 0; }, 5);
        fnd::testing::pumpMain();
    }
    // Signed in as the fakes' pilot, the replies landed.
    static void signInAsPilot() {
        bool done = false, ok = false;
        ZYRAccountManager::sharedManager()->vistraneLoginWithEmail(
            "pilot@zyr.example", "secret12",
            [&](bool success, const std::optional<fnd::Error>&, std::shared_ptr<ZYRLoginModel>) {
                ok = success;
                done = true;
            });
        ASSERT_TRUE(waitFor([&] { return done; }));
        // The sign-in's block may run while other transfers are still open; waiting for them lets
        // a test start from a quiet state.
        drain();
        ASSERT_TRUE(ok);
        ASSERT_TRUE(ZYRAccountManager::sharedManager()->isUserLogin());
    }

    // Declared before fakes_ so that it is destroyed after them: the folder outlives the fakes
    // that were given its path.
    fnd::testing::TempDir folder_;
    std::unique_ptr<webfakes::WebFakes> fakes_;
};

}  // namespace community_fakes_testing
