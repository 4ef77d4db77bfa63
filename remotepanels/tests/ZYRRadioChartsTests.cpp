// The interference chart: RSSI to power and colour, the running average and
// its restart, the legal band's labels and frame; and one picture of the
// interference chart (whole range and band) and the signal-to-noise chart
// from fixed inputs, whose bar colours are checked at known columns. Written
// to the build folder (radio-charts.png); with ZYR_RADIO_CHARTS_OUT=<path>
// also there (a relative path such as docs/radio-charts.png is in the source tree).

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRViewController.h"
#include "fnd/Data.h"
#include "remotepanels/ZYRRadioSnrDrawView.h"
#include "remotepanels/ZYRRadioSnrView.h"
#include "remotepanels/ZYRRemotePanelClasses.h"
#include "remotepanels/ZYRSNRView.h"
#include "ui/Label.h"
#include "ui/Screen.h"
#include "ui/Strings.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

namespace {

using Draw = ZYRRadioSnrDrawView;

// The round parentheses choose the vector constructor that takes a count and a value, giving n
// equal readings, by default one per channel.
std::vector<std::int8_t> flat(std::int8_t dbm, int n = Draw::kChannelCount) { return std::vector<std::int8_t>(std::size_t(n), dbm); }

class RadioChartsTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ZYRRegisterRemotePanelClasses();
    }
};

TEST_F(RadioChartsTest, RSSIBecomesPowerAndColour) {
    struct Case {
        int rssi;
        float power;
        ui::Color colour;
    };
    // Power is (rssi + 100) * 2.5 after limiting rssi to -100 to -60: -91 gives 22.5 and -92 gives
    // exactly 20. Red begins strictly above 20, so those two lie on either side of the change.
    const Case cases[] = {
        {-50, 100, Draw::kRed},    // counts as -60
        {-60, 100, Draw::kRed},
        {-91, 22.5, Draw::kRed},
        {-92, 20, Draw::kGreen},   // not above 20
        {-93, 17.5, Draw::kGreen},
        {-100, 0, Draw::kGreen},
        {-120, 0, Draw::kGreen},   // counts as -100
    };
    auto draw = std::make_shared<Draw>(ui::Rect(0, 24, 800, 176));
    // The channel in use is blue, so it is put at the far end, where it cannot hide the colour
    // that bar 0 gets from its power.
    draw->setCurrentPoint(31);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rssi);
        EXPECT_FLOAT_EQ(Draw::powerForRSSI(c.rssi), c.power);
        auto rssi = flat(static_cast<std::int8_t>(c.rssi));
        // Starts a new run for the case, so nothing of the previous reading is carried over.
        draw->clearPoints();
        draw->updatePoints(rssi.data(), int(rssi.size()));
        EXPECT_FLOAT_EQ(draw->points()[0], c.power);
        EXPECT_EQ(draw->barColor(0), c.colour);
    }
    // The last case left the power at 0, which would be green on another channel.
    EXPECT_EQ(draw->barColor(31), Draw::kBlue) << "the channel in use, whatever its power";
}

TEST_F(RadioChartsTest, TheAverageRunsAndRestartsAfter1001Updates) {
    auto draw = std::make_shared<Draw>(ui::Rect(0, 24, 800, 176));
    auto high = flat(-60), low = flat(-100);
    draw->updatePoints(high.data(), int(high.size()));
    EXPECT_FLOAT_EQ(draw->averagePoints()[5], 100) << "the first update is its own average";
    draw->updatePoints(low.data(), int(low.size()));
    // The mean of 100 and 0, with both updates weighing the same.
    EXPECT_FLOAT_EQ(draw->averagePoints()[5], 50);
    // i is the number of the update being made. Two are done, so 999 more bring the count to 1001.
    // As a plain mean the average is then about 100 / 1001, or 0.1, and being above 0 it still
    // holds the first update.
    for (int i = 3; i <= 1001; ++i) draw->updatePoints(low.data(), int(low.size()));
    EXPECT_EQ(draw->averageCount(), 1001);
    EXPECT_GT(draw->averagePoints()[5], 0);
    draw->updatePoints(high.data(), int(high.size()));  // the 1002nd
    EXPECT_EQ(draw->averageCount(), 1);
    // Exactly 100, so none of the 1001 earlier updates is mixed into the new run.
    EXPECT_FLOAT_EQ(draw->averagePoints()[5], 100);

    draw->clearPoints();
    EXPECT_EQ(draw->averageCount(), 0);
    EXPECT_FLOAT_EQ(draw->points()[5], 0);
    EXPECT_FLOAT_EQ(draw->averagePoints()[5], 0);
    // Another channel count: new arrays, a new run.
    auto eight = flat(-80, 8);
    // Fills the arrays at the full channel count first, so the eight readings meet a run already
    // under way. -80 is a power of 50; had the old average been kept, the result would be 75.
    draw->updatePoints(high.data(), int(high.size()));
    draw->updatePoints(eight.data(), int(eight.size()));
    EXPECT_EQ(draw->count(), 8);
    EXPECT_EQ(draw->points().size(), 8u);
    EXPECT_EQ(draw->averageCount(), 1);
    EXPECT_FLOAT_EQ(draw->averagePoints()[0], 50);
    // The count of 8 matches the present arrays, so the null pointer alone must stop the update.
    // Had it been taken in, the average count would be 2.
    draw->updatePoints(nullptr, 8);  // nothing to read
    EXPECT_EQ(draw->averageCount(), 1);
}

TEST_F(RadioChartsTest, TheBandShowsChannels13To20InTheScrollViewsWidth) {
    auto chart = ZYRView::create<ZYRRadioSnrView>();
    ASSERT_TRUE(chart) << ZYRView::lastLayoutError();
    auto draw = chart->drawView();
    auto scroll = chart->scrollContainer();
    ASSERT_TRUE(draw && scroll && chart->introLabel());
    EXPECT_EQ(chart->introLabel()->text(), ui::localizedString("radio_snr"));
    // A missing translation would show the key itself, so the text must differ from it.
    EXPECT_NE(chart->introLabel()->text(), "radio_snr");
    EXPECT_NE(draw->ismChannelsLabel()->text(), "radio_ism_channel");
    EXPECT_EQ(chart->scaleYLabels().size(), 5u);
    ASSERT_EQ(draw->scaleXLabels().size(), 32u);
    EXPECT_EQ(draw->scaleXLabels()[31]->text(), "32");
    // The draw view knows the scroll view's frame because the band takes its width from there,
    // while the whole range keeps its own width and scrolls.
    EXPECT_EQ(draw->containerRect(), scroll->frame());
    EXPECT_EQ(scroll->contentSize(), draw->frame().size);
    const ui::Rect full = draw->frame();

    // Scrolled aside on purpose. The band is exactly as wide as the scroll view, so an offset left
    // over from the whole range would push bars out of sight.
    scroll->setContentOffset({100, 0});
    chart->setShowIllegalPoints(false);
    EXPECT_EQ(scroll->contentOffset(), ui::Point(0, 0));
    EXPECT_EQ(draw->frame().width(), scroll->frame().width());
    EXPECT_EQ(scroll->contentSize().width, scroll->frame().width());
    // Eight bars stand on nine equal steps, leaving one step free at either end. With a width of
    // 450 the step is 50 and the centres run from 50 to 400.
    const double a = scroll->frame().width() / 9;
    for (int i = 0; i < 32; ++i) {
        SCOPED_TRACE(i);
        const auto& l = draw->scaleXLabels()[std::size_t(i)];
        // The band reuses the first eight labels with new numbers, 13 for index 0 up to 20 for
        // index 7, and hides the other 24.
        EXPECT_EQ(l->isHidden(), i >= 8);
        if (i < 8) {
            EXPECT_EQ(l->text(), std::to_string(13 + i));
            EXPECT_DOUBLE_EQ(l->center().x, a * (i + 1));
        }
    }
    // Switching back must undo the renumbering, the hiding and the narrower frame; label 12 reads
    // 13 again by its own place.
    chart->setShowIllegalPoints(true);
    EXPECT_EQ(draw->frame(), full);
    EXPECT_EQ(draw->scaleXLabels()[12]->text(), "13");
    EXPECT_FALSE(draw->scaleXLabels()[31]->isHidden());
}

TEST_F(RadioChartsTest, TheChartFitsItsRowOnEveryScreenType) {
    for (ui::ScreenType type : {ui::ScreenType::IPhone4, ui::ScreenType::IPhone6, ui::ScreenType::IPad}) {
        SCOPED_TRACE(int(type));
        setScreenType(type);
        // Sizes worked out for the previous screen type are dropped before the chart is made, or
        // it would be laid out with them.
        UIDeviceZYRUIKit::resetCaches();
        auto chart = ZYRView::create<ZYRRadioSnrView>();
        ASSERT_TRUE(chart) << ZYRView::lastLayoutError();
        const ui::Rect bounds = chart->bounds();
        const ui::Rect scroll = chart->scrollContainer()->frame();
        EXPECT_LE(scroll.x() + scroll.width(), bounds.width());
        EXPECT_LE(scroll.y() + scroll.height(), bounds.height());
        const ui::Rect draw = chart->drawView()->frame();
        EXPECT_LE(draw.y() + draw.height(), scroll.height()) << "the channel numbers are not cut off";
        EXPECT_GE(draw.y(), 20) << "room for the caption above the bars";
        for (const auto& l : chart->scaleYLabels()) EXPECT_GE(l->frame().x(), chart->introLabel()->frame().x() + chart->introLabel()->frame().width()) << "clear of the axis caption";
        // The band is fitted to the scroll view again, so its width is checked on these screens
        // too.
        chart->setShowIllegalPoints(false);
        EXPECT_EQ(chart->drawView()->frame().width(), scroll.width());
    }
    UIDeviceZYRUIKit::resetCaches();
}

// ---------------------------------------------------------------- the picture

constexpr double kWidth = 1180, kHeight = 520;

class RadioChartsGallery : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ZYRRegisterRemotePanelClasses();
        ui::Screen::main().configure({kWidth, kHeight}, 1);
        setScreenType(ui::ScreenType::Unknown, true);
        // Set a second time because the change of screen type may have altered the size, and the
        // sample points below count on this one.
        ui::Screen::main().configure({kWidth, kHeight}, 1);
        window().setFrame({0, 0, kWidth, kHeight});
        UIDeviceZYRUIKit::resetCaches();
        auto host = std::make_shared<ZYRViewController>();
        show(host);
        root = host->view();
        root->setFrame({0, 0, kWidth, kHeight});
        root->setBackgroundColor(ui::Color::rgb(24, 26, 30));
    }
    void TearDown() override {
        ScreenTest::TearDown();
        // Dropped after the base class has finished, so sizes from the gallery's screen do not
        // reach the next test.
        UIDeviceZYRUIKit::resetCaches();
    }
    void caption(double x, double y, const std::string& t) {
        auto l = std::make_shared<ui::Label>(ui::Rect{x, y, 520, 16});
        l->setText(t);
        l->setTextColor(ui::Color(0.85, 0.88, 0.92));
        l->setFont(ui::Font::systemFont(13));
        root->addSubview(l);
    }
    // A point of a bar of the interference chart placed at `origin`: column
    // g (1-based step e), 3 points above the baseline.
    static ui::Point barFoot(const ZYRRadioSnrView& chart, ui::Point origin, int g) {
        // Adds up the chart's origin, the scroll view's frame and the draw view's frame. The
        // scroll offset is left out, so the chart must be unscrolled. The step divides the width
        // by bars plus one, 33 for 32 channels or 9 for the band, and bar g stands at step g + 1.
        const auto& d = *chart.drawView();
        const double e = d.bounds().width() / ((d.showIllegalPoints() ? d.count() : 8) + 1);
        const ui::Rect s = chart.scrollContainer()->frame();
        return {origin.x + s.x() + d.frame().x() + e * (g + 1),
                origin.y + s.y() + d.frame().y() + d.bounds().height() - d.scaleLabelOffset() - 3};
    }
    // The tolerance allows for blending at the sampled pixel while still telling red, green and
    // blue apart.
    bool near(ui::Point p, ui::Color c) { return colorDistance(pixelAt(p), c) < 0.12; }

    std::shared_ptr<ui::View> root;
};

TEST_F(RadioChartsGallery, TheInterferenceChartWholeAndBandAndTheSNRChart) {
    // One power push: channel 4 in use (index 3), interference on 1, 13 and 20.
    std::vector<std::int8_t> rssi = flat(-96);
    // Chosen around the colour limit: -92 is a power of exactly 20 and stays green, -50 is limited
    // to 100 and is red. Index 3 at -70 has 75 and would be red if it were not in use.
    rssi[0] = -50;
    rssi[1] = -92;
    rssi[2] = -93;
    rssi[3] = -70;
    rssi[12] = -65;
    rssi[13] = -95;
    rssi[19] = -62;
    // Repeats -75, -80, -85 and -90, powers of 62.5 down to 25, so the channels above the band are
    // red.
    for (int i = 20; i < 32; ++i) rssi[std::size_t(i)] = static_cast<std::int8_t>(-75 - (i % 4) * 5);

    const ui::Point whole{20, 40}, band{620, 40}, snr{20, 300};
    std::shared_ptr<ZYRRadioSnrView> charts[2];
    for (int k = 0; k < 2; ++k) {
        charts[k] = ZYRView::create<ZYRRadioSnrView>();
        ASSERT_TRUE(charts[k]) << ZYRView::lastLayoutError();
        const ui::Point o = k == 0 ? whole : band;
        // Moves the chart without changing the size it was created with.
        charts[k]->setFrame({o.x, o.y, charts[k]->frame().width(), charts[k]->frame().height()});
        charts[k]->drawView()->setCurrentPoint(3);
        // Two pushes: the dots show the average of both.
        auto quiet = flat(-100);
        // A push of zero power comes first, so the averages are half the bars' heights and the
        // dots stand apart from the tops: channel 1 has a bar of 100 and an average of 50.
        charts[k]->drawView()->updatePoints(quiet.data(), int(quiet.size()));
        charts[k]->drawView()->updatePoints(rssi.data(), int(rssi.size()));
        root->addSubview(charts[k]);
    }
    // Switched after the pushes, so the band has to draw from points that are already stored.
    charts[1]->setShowIllegalPoints(false);
    caption(whole.x, 8, "Interference, every channel (scrolls; legal band shaded)");
    caption(band.x, 8, "Interference, legal band 13..20");

    auto snrChart = std::make_shared<ZYRSNRView>(ui::Rect(snr.x, snr.y, 680, 200));
    snrChart->setColumnWidth(12);
    snrChart->setGridRows(5, 32);
    std::vector<std::uint8_t> bytes(32, 0);
    // The high bit marks a satellite in use and the low seven bits are its value. Three entries
    // carry the bit. The five best, 60, 52, 45, 38 and 30, add up to 225, a mean of 45, and 38 and
    // 30 count although they are not in use.
    const std::uint8_t values[] = {0x80 | 45, 38, 0x14, 0x80 | 60, 25, 0x80 | 52, 30, 22};
    for (std::size_t i = 0; i < std::size(values); ++i) bytes[i] = values[i];
    snrChart->updateSNRBytes(bytes.data(), bytes.size());
    root->addSubview(snrChart);
    caption(snr.x, snr.y - 26, "Signal-to-noise: in use green, the mean of the five best and the count in use");
    layout();

    auto picture = render();
    ASSERT_TRUE(picture);
    // Whole range: 1 red, 2 and 3 green, 4 blue (in use), 13 red.
    const struct {
        int column;
        ui::Color colour;
    } wholeBars[] = {{0, Draw::kRed}, {1, Draw::kGreen}, {2, Draw::kGreen}, {3, Draw::kBlue}, {12, Draw::kRed}};
    // barFoot() counts columns from 0, so column 12 is channel 13.
    for (const auto& b : wholeBars) EXPECT_TRUE(near(barFoot(*charts[0], whole, b.column), b.colour)) << b.column;
    // Band: its first bar is channel 13 (red), then 14 (green), ..., 20 (red).
    EXPECT_TRUE(near(barFoot(*charts[1], band, 0), Draw::kRed));
    // Columns 0, 1 and 7 of the band are indices 12, 13 and 19 of the readings: -65, -95 and -62,
    // or powers of 87.5, 12.5 and 95.
    EXPECT_TRUE(near(barFoot(*charts[1], band, 1), Draw::kGreen));
    EXPECT_TRUE(near(barFoot(*charts[1], band, 7), Draw::kRed));
    // SNR: column 0 (45, in use) green, column 1 (38) red at 60 %.
    EXPECT_EQ(snrChart->avgLabel()->text(), "45.0") << "of 60, 52, 45, 38, 30";
    EXPECT_EQ(snrChart->gpsLabel()->text(), "3");
    // Gives 70 across and 477 down in the picture. The next column is sampled 20 points further
    // right at the same height.
    const double columnX = snr.x + 30 + 20, foot = snr.y + 20 + 160 - 3;
    EXPECT_TRUE(near({columnX - 3, foot}, ui::Color::green()));
    EXPECT_FALSE(near({columnX + 20 - 3, foot}, ui::Color::green()));
    // The colour checks above are EXPECTs and do not end the test, so the picture is written even
    // when one of them fails and can be looked at.
    writeGalleryPicture(*picture, "radio-charts.png", "ZYR_RADIO_CHARTS_OUT");
}

}  // namespace
