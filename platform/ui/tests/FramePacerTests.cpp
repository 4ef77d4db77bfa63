#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fnd/RunLoop.h"
#include "ui/ExternalContentLayer.h"
#include "ui/FramePacer.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/View.h"
#include "ui/testing/ScreenTest.h"

namespace {

// A picture of one colour, new each frame as a decoder hands them over.
std::shared_ptr<ui::Image> picture(std::uint8_t shade) {
    std::vector<std::uint8_t> rgba(64 * 36 * 4, shade);
    return ui::Image::fromRGBA(rgba.data(), 64, 36, 0, 1);
}

class FramePacerTest : public ui::testing::ScreenTest {};

// The host's renders under what changes on a flight screen: a live picture
// (small here: its size changes no render), a read-out and a small view changing at their own rates
// (out of phase with the picture). Renders follow the damage, at most once a
// display interval, and while a picture plays at most once a picture.
TEST_F(FramePacerTest, RendersFollowTheDamagePacedToTheDisplayOrTheLivePicture) {
    struct Case {
        std::string what;
        double pictureFps, readoutHz, viewHz;
        double minPerSecond, maxPerSecond;
    };
    const std::vector<Case> cases{
        {"nothing changes", 0, 0, 0, 0, 0},
        {"a view damaged at 30 Hz", 0, 0, 30, 29, 31},
        {"a view damaged at 100 Hz", 0, 0, 100, 55, 61},
        {"a 30 fps picture", 30, 0, 0, 29, 31},
        {"a 30 fps picture and a read-out at 10 Hz", 30, 10, 0, 29, 31},
        {"a 30 fps picture, a read-out at 10 Hz and a view at 100 Hz", 30, 10, 100, 29, 31},
        {"a 60 fps picture and a read-out at 10 Hz", 60, 10, 0, 55, 61},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setScreenType(ui::ScreenType::IPhone6, true);
        auto root = std::make_shared<ui::View>(window().bounds());
        auto live = ui::ExternalContentLayer::make();
        auto liveView = std::make_shared<ui::View>(live);
        liveView->setFrame({200, 100, 160, 90});
        root->addSubview(liveView);
        auto readout = std::make_shared<ui::Label>(ui::Rect{20, 20, 120, 24});
        root->addSubview(readout);
        auto badge = std::make_shared<ui::View>(ui::Rect{300, 20, 16, 16});
        root->addSubview(badge);
        showView(root);
        runHost(0.5);  // the first frame

        std::vector<std::shared_ptr<fnd::Timer>> timers;
        int shade = 0, value = 0;
        bool on = false;
        if (c.pictureFps > 0)
            timers.push_back(fnd::Timer::scheduled(1 / c.pictureFps, true,
                                                   [&](fnd::Timer&) { live->submitFrame(picture(std::uint8_t(++shade))); }));
        spend(0.007);
        if (c.readoutHz > 0)
            timers.push_back(fnd::Timer::scheduled(1 / c.readoutHz, true,
                                                   [&](fnd::Timer&) { readout->setText(std::to_string(++value) + " m"); }));
        spend(0.003);
        if (c.viewHz > 0)
            timers.push_back(fnd::Timer::scheduled(1 / c.viewHz, true, [&](fnd::Timer&) {
                on = !on;
                badge->setBackgroundColor(on ? ui::Color::white() : ui::Color::black());
            }));
        runHost(0.5);  // the picture's rate settles
        const auto run = runHost(5.0);
        EXPECT_GE(double(run.renders) / 5, c.minPerSecond);
        EXPECT_LE(double(run.renders) / 5, c.maxPerSecond);
        for (auto& t : timers) t->invalidate();
        // Once nothing changes, nothing is rendered.
        runHost(0.2);
        EXPECT_EQ(runHost(2.0).renders, 0u);
    }
}

}  // namespace
