// Views and controllers belong to the main thread: debug builds stop a call
// from any other.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "ui/View.h"
#include "ui/ViewController.h"

#if defined(ZYR_THREAD_CHECKS)
namespace {

TEST(UiThreadCheckDeathTest, ViewAndControllerEntryPointsRefuseOtherThreads) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto view = std::make_shared<ui::View>();
    view->setFrame(ui::Rect(0, 0, 10, 10));  // the main thread passes
    EXPECT_DEATH(std::thread([&] { view->setFrame(ui::Rect(0, 0, 20, 20)); }).join(),
                 "View::setFrame.*not the main thread");
    auto controller = std::make_shared<ui::ViewController>();
    EXPECT_DEATH(std::thread([&] { controller->loadViewIfNeeded(); }).join(), "ViewController::view.*not the main thread");
}

}  // namespace
#endif
