#pragma once
// What the academy's tests against the in-process web fakes share: a fakes
// command that must answer ok, and the pumps that wait for the transfers.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fnd/testing/Testing.h"
#include "net/Http.h"
#include "webfakes/WebFakes.h"

namespace academy_testing {

inline void fakesCommand(webfakes::WebFakes& fakes, const std::string& line) {
    const auto lines = fakes.command(line);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("web-fakes: ok ", 0), 0u) << lines[0];
}

inline bool waitForMain(const std::function<bool()>& done) {
    return fnd::testing::pumpMainUntil(done, fnd::testing::scaledBound(10.0));
}

// Until no transfer runs, then one more turn for what they posted.
inline void drainTransfers() {
    fnd::testing::pumpMainUntil([] { return net::activeTransferCount() == 0; }, fnd::testing::scaledBound(5.0));
    fnd::testing::pumpMain();
}

}  // namespace academy_testing
