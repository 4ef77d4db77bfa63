#include <gtest/gtest.h>

#include "ui/Application.h"

using namespace ui;

namespace {

TEST(Application, ParsesHostFlags) {
    const char* argv[] = {"app", "--headless", "--screenshot", "/tmp/x.png", "--after", "0.5", "--screen-type", "4",
                          "--other", "kept"};
    ApplicationOptions o;
    std::vector<std::string> unknown;
    ASSERT_TRUE(Application::parseArguments(10, const_cast<char**>(argv), o, &unknown));
    EXPECT_EQ(unknown, (std::vector<std::string>{"--other", "kept"}));
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.screenshotPath, "/tmp/x.png");
    EXPECT_DOUBLE_EQ(o.screenshotAfter, 0.5);
    EXPECT_EQ(o.screenType, ScreenType::IPhone6Plus);
    struct Bad {
        std::vector<const char*> args;
    };
    for (const Bad& b : {Bad{{"app", "--after"}}, Bad{{"app", "--after", "soon"}}, Bad{{"app", "--after", "-1"}},
                         Bad{{"app", "--screen-type", "9"}}, Bad{{"app", "--zoom", "0"}}}) {
        ApplicationOptions x;
        EXPECT_FALSE(Application::parseArguments(int(b.args.size()), const_cast<char**>(b.args.data()), x))
            << b.args.back();
    }
}

}  // namespace
