#pragma once
// The kit's screen-test fixture: a window of a chosen screen type with a
// ZYRViewController as root (the alerts' host), on the manual clock.

#include <gtest/gtest.h>

#include <memory>

#include "ui/Gestures.h"
#include "ui/LayoutResource.h"
#include "ui/testing/ScreenTest.h"
#include "ui/View.h"
#include "ui/ViewController.h"
#include "ui/Window.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRViewController.h"

class KitTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        UIDeviceZYRUIKit::resetCaches();
    }
    void TearDown() override {
        ui::LayoutResource::setSearchPaths({});
        ScreenTest::TearDown();
        UIDeviceZYRUIKit::resetCaches();
    }
    void useScreen(ui::ScreenType type) {
        setScreenType(type, true);
        UIDeviceZYRUIKit::resetCaches();
    }
    std::shared_ptr<ZYRViewController> showHost() {
        auto vc = std::make_shared<ZYRViewController>();
        show(vc);
        return vc;
    }
    std::shared_ptr<ui::View> hostView() { return window().rootViewController()->view(); }
    // Drives a view's pan handler as the recognizer would, with a translation.
    template <class F>
    static void pan(F&& handler, ui::GestureState state, ui::Point translation) {
        static std::shared_ptr<ui::PanGestureRecognizer> g;
        if (!g || state == ui::GestureState::Began) g = std::make_shared<ui::PanGestureRecognizer>();
        g->setTranslation(translation, nullptr);
        g->commitState(state);
        handler(*g);
    }
};
