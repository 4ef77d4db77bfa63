#pragma once
// A picture maker's canvas: the main screen and the window at the picture's
// size and scale, a ZYRViewController whose view (root) holds the scene, and
// captions under what it shows.

#include <memory>
#include <string>

#include "ui/Label.h"
#include "ui/Screen.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRUIKitText.h"
#include "ZYRWidget/ZYRViewController.h"

class PictureCanvas : public ui::testing::ScreenTest {
protected:
    // The grey that stands for the live picture behind the views.
    static ui::Color liveGrey() { return ui::Color::rgb(58, 64, 72); }
    static ui::Color captionGrey() { return ui::Color(0.85, 0.88, 0.92); }

    // After ScreenTest::SetUp and the scene's class registrations.
    void openCanvas(double width, double height, double scale, ui::Color background) {
        ui::Screen::main().configure({width, height}, scale);
        setScreenType(ui::ScreenType::Unknown, true);
        ui::Screen::main().configure({width, height}, scale);
        window().setFrame({0, 0, width, height});
        UIDeviceZYRUIKit::resetCaches();
        auto host = std::make_shared<ZYRViewController>();
        show(host);
        root = host->view();
        root->setFrame({0, 0, width, height});
        root->setBackgroundColor(background);
    }
    void TearDown() override {
        ScreenTest::TearDown();
        UIDeviceZYRUIKit::resetCaches();
    }
    std::shared_ptr<ui::Label> caption(const ui::Rect& r, const std::string& text, ui::Color color = captionGrey(),
                                       float size = 11) {
        auto l = std::make_shared<ui::Label>(r);
        l->setText(text);
        l->setTextColor(color);
        l->setFont(UIFontZYRUIKit::fontWithCustom(ZYRCustomFontDemi, size));
        root->addSubview(l);
        return l;
    }

    std::shared_ptr<ui::View> root;
};
