// The debug console follows the log centre; the debug state keeps the first
// information of a state.

#include <string>
#include <thread>

#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "ZYRWidget/ZYRDebuger.h"
#include "ZYRWidget/ZYRTestTool.h"
#include "KitTest.h"

namespace {

// State 3 is offered "first", "second" and "third" and keeps "first". Storing information does not
// select a state, so currentInfo stays empty until updateState(3).
TEST_F(KitTest, DebugStateFirstInformationWins) {
    ZYRDebuger::setState(3, std::string("first"));
    ZYRDebuger::setState(3, std::string("second"));
    // The batch call follows the same rule entry by entry: 3 is kept as it was, 4 is new, and the
    // negative key is dropped, which leaves two entries.
    ZYRDebuger::setStateInfoWithDict({{3, std::string("third")}, {4, std::string("four")}, {-1, 1}});
    EXPECT_FALSE(ZYRDebuger::currentInfo());
    ZYRDebuger::updateState(3);
    EXPECT_EQ(ZYRDebuger::currentState(), 3u);
    ASSERT_TRUE(ZYRDebuger::currentInfo());
    // any_cast needs the exact stored type. The values are wrapped in std::string above because a
    // bare literal would be held as a const char* and the cast would throw.
    EXPECT_EQ(std::any_cast<std::string>(*ZYRDebuger::currentInfo()), "first");
    EXPECT_EQ(std::any_cast<std::string>(*ZYRDebuger::infoWithState(4)), "four");
    EXPECT_EQ(ZYRDebuger::sharedInstance()->mutableDictionary().size(), 2u);
    EXPECT_EQ(ZYRDebuger::dispatchStateWithInfo(), 0);
}

// The log text is one view that moves between hosts. It fills a host on arrival, and a repeated
// call with the same host must not undo a frame set since.
TEST_F(KitTest, ConsoleMovesOnceAndShowsTheLogOnTheMainThread) {
    auto tool = ZYRTestTool::sharedInstance();
    auto place = std::make_shared<ui::View>(ui::Rect(0, 0, 300, 120));
    showView(place);
    tool->setLogView(place);
    EXPECT_EQ(tool->logText()->superview(), place);
    EXPECT_EQ(tool->logText()->frame(), ui::Rect(0, 0, 300, 120));
    tool->logText()->setFrame({5, 5, 100, 100});
    tool->setLogView(place);
    EXPECT_EQ(tool->logText()->frame(), ui::Rect(5, 5, 100, 100)) << "already there: left where it is";
    auto other = std::make_shared<ui::View>(ui::Rect(0, 200, 200, 100));
    showView(other);
    tool->setLogView(other);
    EXPECT_EQ(tool->logText()->superview(), other);
    EXPECT_FALSE(tool->logText()->isEditable());

    auto center = ZYRLogCenter::defaultCenter();
    center->setIsLogToConsole(false);
    // The worker is joined before the text is read, so a missing line means that the update is
    // queued for the main thread, not that the worker has yet to log.
    std::thread([center] { center->log("from a worker", ""); }).join();
    EXPECT_EQ(tool->logText()->text().find("from a worker"), std::string::npos) << "not before the main queue runs";
    fnd::testing::pumpMain();
    EXPECT_NE(tool->logText()->text().find("from a worker"), std::string::npos);
}

}  // namespace
