#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fnd/testing/Testing.h"
#include "ui/AppFonts.h"
#include "ui/Image.h"
#include "ui/TextLayer.h"

using namespace ui;

namespace textlayertest {

class TextLayerTest : public fnd::testing::AppTest {
protected:
    static TextAttributes outlined(const Font& font, double strokeWidth) {
        TextAttributes a;
        a.font = font;
        a.color = Color::white();
        a.strokeColor = Color::black();
        a.strokeWidth = strokeWidth;
        return a;
    }
    static std::shared_ptr<TextLayer> layer(const AttributedString& s, Rect bounds) {
        auto l = TextLayer::make();
        l->setString(s);
        l->setBounds(bounds);
        return l;
    }
    // The pixels of one row at a scale of 1, left to right.
    static std::vector<Color> row(const Image& img, int y) {
        std::vector<Color> out;
        for (int x = 0; x < img.pixelWidth(); ++x) out.push_back(img.pixel(x, y));
        return out;
    }
};

// A capital I at 200 points: its stem is wide enough to see fill and outline apart.
TEST_F(TextLayerTest, NegativeStrokeFillsAndOutlinesPositiveOnlyOutlines) {
    const Font font = applicationFont("BankGothicBT-Light", 200);
    ASSERT_FALSE(font.isNull());
    for (double width : {-4.0, 4.0}) {
        SCOPED_TRACE(width);
        auto l = layer(AttributedString("I", outlined(font, width)), {0, 0, 200, 260});
        l->setAlignmentMode(TextAlignment::Center);
        auto img = l->renderToImage(1);
        ASSERT_TRUE(img);
        const auto lines = l->layoutLines();
        ASSERT_EQ(lines.size(), 1u);
        // Half way up the capital.
        const int y = int(lines[0].baseline - font.capHeight() / 2);
        const auto pixels = row(*img, y);
        int firstInk = -1, lastInk = -1;
        for (int x = 0; x < int(pixels.size()); ++x)
            if (pixels[std::size_t(x)].a > 0.9) {
                if (firstInk < 0) firstInk = x;
                lastInk = x;
            }
        ASSERT_GE(firstInk, 0);
        // The outline is black at both edges of the stem.
        for (int x : {firstInk + 1, lastInk - 1}) {
            const Color c = pixels[std::size_t(x)];
            EXPECT_GT(c.a, 0.9) << x;
            EXPECT_LT(c.r, 0.2) << x;
        }
        const Color centre = pixels[std::size_t((firstInk + lastInk) / 2)];
        if (width < 0) {
            EXPECT_GT(centre.a, 0.95);
            EXPECT_GT(centre.r, 0.95);  // the white fill
        } else {
            EXPECT_LT(centre.a, 0.05);  // outline only
        }
        // Centred in the bounds (within the stroke's half width and a pixel).
        EXPECT_NEAR((firstInk + lastInk + 1) / 2.0, 100, 2);
        // Nothing outside the glyph's ink on that row.
        EXPECT_LT(pixels[2].a, 0.05);
        EXPECT_LT(pixels[197].a, 0.05);
    }
}

TEST_F(TextLayerTest, RunsKeepTheirOwnColoursAndTheLayerFallsBackToItsOwn) {
    const Font font = applicationFont("BankGothicBT-Medium", 60);
    AttributedString s;
    TextAttributes red;
    red.color = Color::red();
    s.append("I", red);
    s.append("I");  // no attributes: the layer's font and foreground
    auto l = layer(s, {0, 0, 120, 80});
    l->setFont(font);
    l->setForegroundColor(Color::blue());
    auto img = l->renderToImage(1);
    const auto line = l->layoutLines().at(0);
    const auto pixels = row(*img, int(line.baseline - font.capHeight() / 2));
    bool sawRed = false, sawBlue = false;
    for (const Color& c : pixels) {
        if (c.a < 0.95) continue;
        if (c.r > 0.9 && c.b < 0.1) {
            EXPECT_FALSE(sawBlue) << "red comes first";
            sawRed = true;
        }
        if (c.b > 0.9 && c.r < 0.1) sawBlue = true;
    }
    EXPECT_TRUE(sawRed);
    EXPECT_TRUE(sawBlue);
}

TEST_F(TextLayerTest, LineBoundsComeFromTheFontsAndMatchTheInk) {
    const Font small = applicationFont("BankGothicBT-Light", 22.5);
    const Font large = applicationFont("BankGothicBT-Light", 45);
    // One run: exactly the font's own measures.
    auto one = typographicBounds(AttributedString("CAST\nNAME", outlined(small, -2)), small);
    EXPECT_DOUBLE_EQ(one.ascent, small.ascender());
    EXPECT_DOUBLE_EQ(one.descent, -small.descender());
    EXPECT_DOUBLE_EQ(one.leading, small.leading());
    EXPECT_NEAR(one.width, small.widthOfText("CASTNAME"), 1e-9);
    EXPECT_GT(one.ascent, 0);
    EXPECT_GT(one.descent, 0);
    // Two runs: the largest ascent and descent, the sum of the advances.
    AttributedString mixed("A", outlined(small, -2));
    mixed.append("B", outlined(large, -2));
    auto two = typographicBounds(mixed, small);
    EXPECT_DOUBLE_EQ(two.ascent, large.ascender());
    EXPECT_DOUBLE_EQ(two.descent, -large.descender());
    EXPECT_NEAR(two.width, small.widthOfText("A") + large.widthOfText("B"), 1e-9);
    // An empty text has the fallback's line.
    EXPECT_DOUBLE_EQ(typographicBounds(AttributedString(), large).ascent, large.ascender());

    // Laid out: lines follow each other by ascent + descent + leading, from the top.
    auto l = layer(AttributedString("H\nH\nH", outlined(large, -2)), {0, 0, 100, 300});
    const auto lines = l->layoutLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NEAR(lines[0].frame.y(), 0, 1e-9);
    EXPECT_NEAR(lines[0].baseline, large.ascender(), 0.01);
    EXPECT_NEAR(lines[1].baseline - lines[0].baseline, large.ascender() - large.descender() + large.leading(), 0.01);
    EXPECT_NEAR(lines[0].frame.height(), large.ascender() - large.descender(), 0.01);
    // The drawn capital stands on the baseline and reaches the cap height (at 2x).
    auto img = l->renderToImage(2);
    int top = -1, bottom = -1;
    for (int y = 0; y < int(2 * (lines[0].baseline + 4)); ++y) {
        bool ink = false;
        for (int x = 0; x < img->pixelWidth(); ++x) ink = ink || img->pixel(x, y).a > 0.5;
        if (ink && top < 0) top = y;
        if (ink) bottom = y;
    }
    const double strokeHalf = 0.02 * 45 / 2;
    EXPECT_NEAR((bottom + 1) / 2.0, lines[0].baseline + strokeHalf, 1.0);
    EXPECT_NEAR(top / 2.0, lines[0].baseline - large.capHeight() - strokeHalf, 1.0);
}

TEST_F(TextLayerTest, WrappingAlignmentAndTruncation) {
    const Font font = applicationFont("BankGothicBT-Light", 20);
    const std::string text = "one two three four five six seven";
    const double width = font.widthOfText("one two three") + 1;
    auto l = layer(AttributedString(text, outlined(font, -2)), {0, 0, width, 200});

    // Unwrapped: one line per paragraph, wider than the bounds.
    auto lines = l->layoutLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, text);
    EXPECT_GT(lines[0].frame.width(), width);

    // Wrapped at word boundaries within the width, nothing lost.
    l->setWrapped(true);
    lines = l->layoutLines();
    ASSERT_GE(lines.size(), 3u);
    std::string joined;
    for (const auto& line : lines) {
        EXPECT_LE(line.frame.width(), width + 1e-6) << line.text;
        joined += (joined.empty() ? "" : " ") + line.text;
    }
    EXPECT_EQ(lines[0].text, "one two three");
    EXPECT_EQ(joined, text);

    // Alignment places each line in the width.
    for (TextAlignment a : {TextAlignment::Left, TextAlignment::Center, TextAlignment::Right}) {
        l->setAlignmentMode(a);
        for (const auto& line : l->layoutLines()) {
            const double w = line.frame.width();
            const double want = a == TextAlignment::Left ? 0 : a == TextAlignment::Center ? (width - w) / 2 : width - w;
            EXPECT_NEAR(line.frame.x(), want, 0.02) << int(a) << " " << line.text;
        }
    }

    // Middle truncation of an unwrapped line that does not fit.
    l->setWrapped(false);
    l->setTruncationMode(TextTruncation::Middle);
    lines = l->layoutLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("\u2026"), std::string::npos);
    EXPECT_EQ(lines[0].text.substr(0, 3), "one");
    EXPECT_LE(lines[0].frame.width(), width + 0.01);
    // A line that fits keeps all its characters.
    l->setString(AttributedString("one two", outlined(font, -2)));
    EXPECT_EQ(l->layoutLines().at(0).text, "one two");
}

}  // namespace textlayertest
