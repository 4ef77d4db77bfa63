// Every page of the remote-controller panel fits its panel on every screen
// type whose layout differs: nothing cut off, no raw key shown.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "remotepanels/tests/ZYRRCPagesOnThePanel.h"

namespace {

using RCPagesLayout = rcpages::RCPagesOnThePanelTest;

TEST_F(RCPagesLayout, EveryPageFitsOnEveryScreenType) {
    for (ui::ScreenType type : {ui::ScreenType::IPhone4, ui::ScreenType::IPhone5, ui::ScreenType::IPhone6,
                                ui::ScreenType::IPad}) {
        SCOPED_TRACE(static_cast<int>(type));
        setScreenType(type);
        UIDeviceZYRUIKit::resetCaches();
        auto root = std::make_shared<ui::View>(ui::Rect(0, 0, 1300, 700));
        showView(root);
        std::vector<std::shared_ptr<ui::View>> pages;
        double x = 10;
        for (const Page& p : kPages) {
            pages.push_back(panelWith(*root, x, p));
            x += 320;
        }
        step(0.5);
        layout();
        for (const auto& page : pages) {
            ASSERT_TRUE(page);
            EXPECT_GT(page->bounds().width(), 0);
            expectReadable(page, page);
        }
        root->removeFromSuperview();
        panels.clear();
    }
    UIDeviceZYRUIKit::resetCaches();
}

}  // namespace
