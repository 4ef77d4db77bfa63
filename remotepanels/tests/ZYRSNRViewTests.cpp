// The signal-to-noise chart as the flight screen builds and feeds it: the
// grid's rows and labels, bytes to bars (valid entries first, in order; the
// ones in use green; the mean of the five best; short samples zero-filled,
// long ones cut) and what it draws.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fnd/Data.h"
#include "fnd/PropertyList.h"
#include "remotepanels/ZYRSNRView.h"
#include "remote/radio/ZYRChannelConfig.h"
#include "ui/testing/ScreenTest.h"

namespace {

class SNRViewTest : public ui::testing::ScreenTest {
protected:
    // The flight screen's chart: 680 x 200, bars 12 wide, 5 rows, 32 columns.
    std::shared_ptr<ZYRSNRView> chart() {
        auto v = std::make_shared<ZYRSNRView>(ui::Rect(0, 0, 680, 200));
        v->setColumnWidth(12);
        v->setGridRows(5, 32);
        return v;
    }
    static std::vector<float> heights(const ZYRSNRView& v) {
        std::vector<float> h;
        for (const auto& c : v.snrScrollContainer()->snrColumns()) h.push_back(c->colHeight());
        return h;
    }
    static std::vector<std::string> footers(const ZYRSNRView& v) {
        std::vector<std::string> t;
        for (const auto& l : v.snrScrollContainer()->footerLabels()) t.push_back(l->text());
        return t;
    }
    static bool green(const ZYRSNRColumn& c) { return c.colColor() == ui::Color::green(); }
};

TEST_F(SNRViewTest, FiveRowsOfTwoHundredPointsAreFortyApartLabelledFromEightyDown) {
    auto v = chart();
    EXPECT_EQ(v->gridWidth(), 650);
    EXPECT_EQ(v->gridHeight(), 160);
    EXPECT_EQ(v->rows(), 5);
    EXPECT_EQ(v->rowHeight(), 40);
    ASSERT_EQ(v->valueLabels().size(), 4u);
    const char* texts[] = {"80", "60", "40", "20"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v->valueLabels()[i]->text(), texts[i]);
        EXPECT_EQ(v->valueLabels()[i]->frame(), ui::Rect(8, 20 + 40 * i - 6, 20, 12));
    }
    auto container = v->snrScrollContainer();
    EXPECT_EQ(container->frame(), ui::Rect(30, 0, 650, 200));
    EXPECT_EQ(container->snrColumnWidth(), 12);
    EXPECT_EQ(container->columnHeight(), 160);
    ASSERT_EQ(container->snrColumns().size(), 32u);
    EXPECT_EQ(container->snrColumns()[0]->frame(), ui::Rect(14, 20, 12, 160));
    EXPECT_EQ(container->contentSize(), ui::Size(660, 180));
    EXPECT_EQ(footers(*v).front(), "1");
    EXPECT_EQ(footers(*v).back(), "32");
    EXPECT_EQ(v->powerLabel()->text(), "SNR");
    EXPECT_EQ(v->channelLabel()->text(), "CH");

    v->setGridRows(9, 1000);  // out of range: the most the chart has
    EXPECT_EQ(v->rows(), 5);
    EXPECT_EQ(container->snrColumns().size(), 32u);
    EXPECT_EQ(v->valueLabels().size(), 4u) << "built again, not stacked";
    v->setGridRows(1, 32);
    EXPECT_EQ(v->rowHeight(), 160);
    EXPECT_TRUE(v->valueLabels().empty());
    v->setColumnWidth(40);
    EXPECT_EQ(container->snrColumnWidth(), 20) << "at most the column spacing";
}

TEST_F(SNRViewTest, BytesBecomeBarsValidOnesFirstInUseGreen) {
    auto v = chart();
    // 0x95: value 21 (the least with a signal), in use; 0x14: 20, no signal.
    std::vector<std::uint8_t> bytes(32, 0);
    bytes[0] = 0x95;
    bytes[1] = 0x14;
    bytes[2] = 40;
    bytes[5] = 0x80 | 80;
    bytes[6] = 81;  // above the chart's range: no bar
    v->updateSNRBytes(bytes.data(), bytes.size());
    auto h = heights(*v);
    EXPECT_FLOAT_EQ(h[0], 160 * 21 / 80.0f) << "position 0, column 0";
    EXPECT_FLOAT_EQ(h[1], 80) << "position 2 moves up to column 1";
    EXPECT_FLOAT_EQ(h[2], 160) << "position 5";
    EXPECT_FLOAT_EQ(h[3], 0) << "81 is outside 0..80: the column keeps its 0";
    EXPECT_FLOAT_EQ(h[4], 0) << "position 1 has no signal";
    auto f = footers(*v);
    EXPECT_EQ((std::vector<std::string>{f[0], f[1], f[2], f[3], f[4], f[5]}),
              (std::vector<std::string>{"1", "3", "6", "7", "2", "4"}));
    auto& columns = v->snrScrollContainer()->snrColumns();
    EXPECT_TRUE(green(*columns[0]));
    EXPECT_FALSE(green(*columns[1]));
    EXPECT_TRUE(green(*columns[2]));
    EXPECT_EQ(v->gpsLabel()->text(), "2");
    EXPECT_EQ(columns[1]->curValueLabel()->text(), "40");

    // A sample with nothing in use keeps the colours as they were.
    bytes.assign(32, 30);
    v->updateSNRBytes(fnd::Data(bytes));
    EXPECT_TRUE(green(*columns[0]));
    EXPECT_EQ(v->gpsLabel()->text(), "0");
}

TEST_F(SNRViewTest, TheMeanIsOfTheFiveBest) {
    auto v = chart();
    v->updateSNRBytes(fnd::Data{50, 40, 30, 30, 25, 60});
    EXPECT_EQ(v->avgLabel()->text(), "42.0") << "of 60, 50, 40, 30, 30";
    v->updateSNRBytes(fnd::Data{22, 0, 0x80 | 23});
    EXPECT_EQ(v->avgLabel()->text(), "22.5");
    v->updateSNRBytes(fnd::Data{});
    EXPECT_EQ(v->avgLabel()->text(), "0.0") << "no signal at all";
}

TEST_F(SNRViewTest, ShortSamplesAreZeroFilledAndLongOnesCut) {
    auto v = chart();
    std::vector<std::uint8_t> full(32, 0x80 | 40);
    v->updateSNRBytes(full.data(), full.size());
    // Three bytes: the other 29 entries have no signal.
    v->updateSNRBytes(fnd::Data{60, 60, 60});
    auto h = heights(*v);
    EXPECT_FLOAT_EQ(h[2], 120);
    EXPECT_FLOAT_EQ(h[3], 0);
    EXPECT_FLOAT_EQ(h[31], 0);
    // Forty bytes: the eight past the chart are not read.
    std::vector<std::uint8_t> longer(40, 0);
    for (int i = 32; i < 40; ++i) longer[i] = 70;
    v->updateSNRBytes(longer.data(), longer.size());
    EXPECT_EQ(heights(*v), std::vector<float>(32, 0.0f));
    EXPECT_EQ(v->avgLabel()->text(), "0.0");
    v->updateSNRBytes(nullptr, 32);  // nothing to read: no signal
    EXPECT_EQ(heights(*v), std::vector<float>(32, 0.0f));
}

TEST_F(SNRViewTest, OnlyTheConfiguredChannelRangeIsShownFromTheFirstColumn) {
    // The user's range 13..20, read when the chart is made.
    ASSERT_TRUE(fnd::plist::writeFile(
        ZYRChannelConfig::configPath(),
        fnd::Value(fnd::Dictionary{{"Channel", fnd::Value(fnd::Dictionary{{"start_channel_index", 13}, {"end_channel_index", 20}})}})));
    auto v = chart();
    std::vector<std::uint8_t> bytes(32, 0);
    for (int i = 0; i < 32; ++i) bytes[std::size_t(i)] = static_cast<std::uint8_t>(21 + i);
    v->updateSNRBytes(bytes.data(), bytes.size());
    auto h = heights(*v);
    EXPECT_FLOAT_EQ(h[0], 160 * 34 / 80.0f) << "channel 13 in column 0";
    EXPECT_FLOAT_EQ(h[7], 160 * 41 / 80.0f) << "channel 20 in column 7";
    EXPECT_FLOAT_EQ(h[8], 0) << "channel 21 is outside the range";
}

TEST_F(SNRViewTest, FrequenciesToChannelsByTheSharedStep) {
    ZYRSNRData::setSNRPropertyWithMaxFreq(2483.5f, 2400.0f, 2.5f);
    EXPECT_EQ(ZYRSNRData::ChannelForFrequency(2400.0f), 0);
    EXPECT_EQ(ZYRSNRData::ChannelForFrequency(2406.4f), 2) << "truncated";
    ZYRSNRData::setSNRPropertyWithMaxFreq(0, 2400.0f, 0);
    EXPECT_EQ(ZYRSNRData::ChannelForFrequency(2450.0f), 0) << "no step: no division by zero";
}

TEST_F(SNRViewTest, SamplesBeforeTheGridChangeNothing) {
    auto v = std::make_shared<ZYRSNRView>(ui::Rect(0, 0, 680, 200));
    v->updateSNRBytes(fnd::Data{50, 60});
    EXPECT_TRUE(v->snrScrollContainer()->snrColumns().empty());
    EXPECT_FALSE(v->avgLabel());
}

TEST_F(SNRViewTest, ItDrawsTheGridAndTheBars) {
    auto v = chart();
    v->setBackgroundColor(ui::Color::black());
    v->updateSNRBytes(fnd::Data{0x80 | 80, 40});
    showView(v);
    layout();
    auto picture = render();
    ASSERT_TRUE(picture);
    writeScreenshot("snr_chart");
    auto near = [&](ui::Point p, ui::Color c) { return colorDistance(pixelAt(p), c) < 0.25; };
    // The top grid line is white, the bottom (0) red; the axis at x 30.
    EXPECT_TRUE(near({400, 20}, ui::Color::white()));
    EXPECT_TRUE(near({400, 180}, ui::Color::red()));
    EXPECT_TRUE(near({30, 100}, ui::Color::red()));
    // Column 0 (x 30 + 20) full height in green; column 1 half height in red over black.
    EXPECT_TRUE(near({47, 40}, ui::Color::green()));
    const ui::Color red = ui::Color(0.6, 0, 0, 1);  // 60 % red over black
    EXPECT_TRUE(near({67, 150}, red));
    EXPECT_TRUE(near({67, 75}, ui::Color::black())) << "above the half-height bar";
}

}  // namespace
