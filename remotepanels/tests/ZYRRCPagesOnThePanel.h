#pragma once
// The remote-controller panel's calibration, stick-sensitivity, wheel gain
// and gimbal speed pages, each pushed on a panel as the flight screen shows
// it, and the check that a page is readable (no label cut off, no raw key).

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ZYRWidget/ZYRUIKit.h"
#include "remotepanels/ZYRRCSignalView.h"
#include "remotepanels/tests/ZYRRCPageTestFixture.h"
#include "ui/ClassRegistry.h"
#include "ui/Label.h"
#include "ui/Strings.h"

namespace rcpages {

class RCPagesOnThePanelTest : public RCPageTest {
protected:
    struct Page {
        const char* className;
        const char* titleKey;
    };
    static constexpr Page kPages[] = {
        {"ZYRRCCalibrateView", "rc_calibrate"},
        {"ZYRRCExpSettingView", "rc_stick_sensitivity"},
        {"ZYRRCWheelControlGainSettingView", "rc_wheel_control_gain"},
        {"ZYRRCSignalGimbalSpeedView", "rc_slaver_gimbalSpeed"},
    };

    // A panel at a place of the root with the page pushed on it.
    std::shared_ptr<ui::View> panelWith(ui::View& root, double x, const Page& p) {
        auto card = ZYRView::create<ZYRRCSignalView>();
        EXPECT_TRUE(card);
        if (!card) return nullptr;
        card->setFrame(ui::Rect(x, 10, 300, 260));
        root.addSubview(card);
        card->setIsShow(true, false);
        auto page = ui::ClassRegistry::shared().create(p.className);
        EXPECT_TRUE(page) << p.className;
        if (!page) return nullptr;
        if (auto container = card->viewContainer()) page->setFrame(container->bounds());
        card->pushView(page, text(p.titleKey));
        panels.push_back(card);
        return page;
    }
    // Labels with text inside the page (horizontally) and none showing a raw key.
    static void expectReadable(const std::shared_ptr<ui::View>& page, const std::shared_ptr<ui::View>& v) {
        if (auto label = std::dynamic_pointer_cast<ui::Label>(v); label && !label->isHidden() && !label->text().empty()) {
            const ui::Rect f = page->convertRectFrom(label->bounds(), label.get());
            EXPECT_GE(f.minX(), -0.5) << label->text();
            EXPECT_LE(f.maxX(), page->bounds().width() + 0.5) << label->text();
            EXPECT_EQ(ui::localizedString(label->text(), ""), "") << "raw key on screen: " << label->text();
        }
        for (const auto& s : v->subviews()) expectReadable(page, s);
    }
    std::vector<std::shared_ptr<ui::View>> panels;
};

}  // namespace rcpages
