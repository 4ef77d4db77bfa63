#pragma once
// The UI benchmark's busy screen: ~100 views with text, images, rounded and
// shadowed layers at 1334x750 pixels (667x375 points at 2x). Shared by the UI
// benchmark and the start-up benchmark, which prints its full redraw beside.

#include <memory>
#include <string>
#include <vector>

#include "ui/Canvas.h"
#include "ui/Compositor.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/Screen.h"
#include "ui/View.h"
#include "ui/Window.h"

struct UiBenchScene {
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::View> root;
    std::vector<std::shared_ptr<ui::View>> tiles;

    UiBenchScene() {
        ui::Screen::main().configure(ui::ScreenType::IPhone6, true);
        window = std::make_shared<ui::Window>(ui::Screen::main().bounds());
        window->makeKeyAndVisible();
        root = std::make_shared<ui::View>(window->bounds());
        root->setBackgroundColor(ui::Color::gray(0.12));
        window->addSubview(root);
        // A small icon drawn once, shared by the image views.
        ui::ImageContext ctx({24, 24}, 2);
        ctx.canvas().setFillColor(ui::Color::orange());
        ctx.canvas().fillEllipse({2, 2, 20, 20});
        ctx.canvas().setFillColor(ui::Color::white());
        ctx.canvas().fillRect({10, 6, 4, 12});
        auto icon = ctx.makeImage();
        // 25 cards, each with a label, an icon and a badge: 100 views.
        for (int i = 0; i < 25; ++i) {
            double x = 8 + (i % 5) * 131, y = 8 + (i / 5) * 73;
            auto card = std::make_shared<ui::View>(ui::Rect{x, y, 123, 65});
            card->setBackgroundColor(ui::Color::hsb(i / 25.0, 0.5, 0.35));
            card->layer()->setCornerRadius(8);
            card->layer()->setShadowOpacity(0.37);
            card->layer()->setShadowOffset({0, 5});
            card->layer()->setShadowRadius(5);
            auto label = std::make_shared<ui::Label>(ui::Rect{8, 6, 107, 20});
            label->setText("Altitude " + std::to_string(10 + i) + " m");
            label->setFont(ui::Font::systemFont(13));
            label->setTextColor(ui::Color::white());
            auto image = std::make_shared<ui::View>(ui::Rect{8, 34, 24, 24});
            image->layer()->setContents(icon);
            auto badge = std::make_shared<ui::View>(ui::Rect{90, 36, 24, 20});
            badge->setBackgroundColor(ui::Color::red());
            badge->layer()->setCornerRadius(10);
            badge->layer()->setMasksToBounds(true);
            badge->layer()->setBorderWidth(1);
            badge->layer()->setBorderColor(ui::Color::white());
            card->addSubview(label);
            card->addSubview(image);
            card->addSubview(badge);
            root->addSubview(card);
            tiles.push_back(badge);
        }
        window->render(2);
    }

    // One frame in which one badge changes colour (the partial-redraw reference).
    void oneBadgeFrame(int i) {
        tiles[std::size_t(i % 25)]->setBackgroundColor(i % 2 ? ui::Color::red() : ui::Color::blue());
        window->compositor().render(*window->layer(), 2);
    }
};
