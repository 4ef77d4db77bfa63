// Labels, fonts and strings: what is measured is what is drawn.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "fnd/Container.h"
#include "fnd/PropertyList.h"
#include "ui/AppFonts.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Strings.h"
#include "ui/testing/ScreenTest.h"

namespace {

using namespace ui;

// Bounding box (points) of the pixels with any ink.
Rect inkBounds(const Image& img) {
    // The minimums start past the image and the maximums before it, so the first inked pixel
    // replaces all four. A maximum still at -1 means that no ink was found.
    int minX = img.pixelWidth(), minY = img.pixelHeight(), maxX = -1, maxY = -1;
    for (int y = 0; y < img.pixelHeight(); ++y)
        for (int x = 0; x < img.pixelWidth(); ++x)
            if (img.pixel(x, y).a > 0.1) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    // A blank image gives the null rectangle, which callers test for before they use the box;
    // without this the sizes would come out negative.
    if (maxX < 0) return Rect::null();
    double s = img.scale();
    // Pixels become points, and the 1 is added because both end pixels belong to the box. At scale
    // 2, ink in columns 4 to 11 starts at 2 and is (11 - 4 + 1) / 2 = 4 wide.
    return {minX / s, minY / s, (maxX - minX + 1) / s, (maxY - minY + 1) / s};
}

// Shared by all tests here, including those in the second namespace block. Most of them set a
// text, ask for its size or lines and compare the answer with the font's own measure or, through
// inkBounds, with the pixels of a snapshot. The string table tests change the process-wide
// language and resource path and have to put them back.
class LabelTest : public ui::testing::ScreenTest {};

TEST_F(LabelTest, BundledFontsRegisterUnderTheirNames) {
    // Registration comes first, since the lookups by name below depend on it.
    EXPECT_TRUE(registerApplicationFonts().empty());
    // The list of fonts is read from the bundle, so a font added to it is checked without touching
    // the test. A missing file reads as an empty text, which is not valid JSON, and the ASSERT
    // below stops the test.
    auto manifest = fnd::json::parse([] {
        std::ifstream in(fnd::bundle::resourcePath() + "/fonts/fonts.json");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }());
    ASSERT_TRUE(manifest && manifest->isDictionary());
    for (const auto& [name, file] : manifest->dictionary()) {
        Font f = Font::named(name, 13);
        EXPECT_FALSE(f.isNull()) << name;
        EXPECT_DOUBLE_EQ(f.pointSize(), 13) << name;
    }
    // The two application fonts differ (book and demi weights).
    Font book = applicationFont("AvantGardeCE-Book", 20), demi = applicationFont("AvantGardeCE-Demi", 20);
    // If both names had silently fallen back to the same font, these widths would be equal.
    EXPECT_NE(book.widthOfText("Shutter 1/250"), demi.widthOfText("Shutter 1/250"));
    // An unknown name never leaves a text without a font.
    EXPECT_FALSE(applicationFont("NoSuchFont-Bold", 12).isNull());
}

TEST_F(LabelTest, MeasuredSizeMatchesTheDrawnInk) {
    struct Case { const char* font; double size; const char* text; };
    for (Case c : {Case{"AvantGardeCE-Demi", 24, "Altitude 120 m"}, Case{"AvantGardeCE-Book", 13, "Wgjpqy"},
                   Case{"", 17, "System font text"}}) {
        auto label = std::make_shared<Label>();
        // A case without a font name uses the system font.
        label->setFont(*c.font ? applicationFont(c.font, c.size) : Font::systemFont(c.size));
        label->setText(c.text);
        label->setTextColor(Color::black());
        label->sizeToFit();
        Size measured = label->frame().size;
        Size exact = label->font().sizeOfText(c.text);
        EXPECT_GE(measured.width, exact.width);
        // The label rounds its size up, so it may exceed the exact width by less than one point
        // but never fall short of it, which would cut the text.
        EXPECT_LT(measured.width - exact.width, 1.0);
        // Two pixels per point give edges to half a point; inkBounds turns them back into points.
        auto img = label->snapshot(2);
        ASSERT_TRUE(img);
        Rect ink = inkBounds(*img);
        ASSERT_FALSE(ink.isNull()) << c.text;
        // All ink lies inside the measured box, and the text fills its width
        // but for the side bearings of the first and last glyphs.
        EXPECT_GE(ink.minX(), -0.01) << c.text;
        EXPECT_LE(ink.maxX(), measured.width + 0.01) << c.text;
        EXPECT_GE(ink.minY(), -0.01) << c.text;
        EXPECT_LE(ink.maxY(), measured.height + 0.01) << c.text;
        // A quarter of the font size is allowed for the bearings: 6 points at size 24.
        EXPECT_GT(ink.width(), measured.width - 0.25 * c.size) << c.text;
        // The glyphs reach from about the cap height to the baseline.
        EXPECT_GT(ink.height(), label->font().capHeight() * 0.9) << c.text;
    }
}

TEST_F(LabelTest, WrappedLinesTakeTheMeasuredHeight) {
    auto label = std::make_shared<Label>(Rect{0, 0, 120, 400});
    label->setFont(applicationFont("AvantGardeCE-Book", 14));
    // Zero means as many lines as the text needs.
    label->setNumberOfLines(0);
    label->setText("The aircraft returns home when the battery is low");
    // The zero height sets no limit here: the answer is expected to hold all the wrapped lines.
    Size fit = label->sizeThatFits({120, 0});
    EXPECT_LE(fit.width, 120);
    auto lines = label->font().layoutLines(label->text(), 120, LineBreakMode::WordWrap, 0);
    // More than two lines are needed, or the limit of two set further down would have nothing to
    // cut off.
    ASSERT_GT(lines.size(), 2u);
    EXPECT_NEAR(fit.height, std::ceil(lines.size() * label->font().lineHeight()), 1.0);
    // The label is cut to the measured height before it is drawn, so a measure that is too small
    // would show up as missing ink in the last line.
    label->setFrame({0, 0, 120, fit.height});
    auto img = label->snapshot(2);
    Rect ink = inkBounds(*img);
    ASSERT_FALSE(ink.isNull());
    EXPECT_LE(ink.maxY(), fit.height + 0.01);
    // The last line's ink is in the last line box.
    EXPECT_GT(ink.maxY(), fit.height - label->font().lineHeight());
    // Two lines at most: the rest is cut off with an ellipsis.
    label->setNumberOfLines(2);
    label->setLineBreakMode(LineBreakMode::TruncateTail);
    auto shown = label->displayedLines();
    ASSERT_EQ(shown.size(), 2u);
    // These three bytes are the ellipsis in UTF-8.
    EXPECT_NE(shown[1].find("\xE2\x80\xA6"), std::string::npos);
    EXPECT_NEAR(label->sizeThatFits({120, 0}).height, std::ceil(2 * label->font().lineHeight()), 1.0);
}

TEST_F(LabelTest, TruncationModesAndShrinking) {
    auto label = std::make_shared<Label>(Rect{0, 0, 60, 20});
    label->setFont(Font::systemFont(14));
    label->setText("Remote controller");
    label->setLineBreakMode(LineBreakMode::TruncateTail);
    auto tail = label->displayedLines();
    ASSERT_EQ(tail.size(), 1u);
    // The ellipsis takes three bytes, so the text must end with it when its last occurrence starts
    // three before the end.
    EXPECT_EQ(tail[0].rfind("\xE2\x80\xA6"), tail[0].size() - 3);
    label->setLineBreakMode(LineBreakMode::TruncateMiddle);
    auto middle = label->displayedLines();
    ASSERT_EQ(middle.size(), 1u);
    EXPECT_EQ(middle[0].substr(0, 2), "Re");
    // Cutting in the middle keeps both ends of "Remote controller", so the line begins with "Re"
    // and ends with "er".
    EXPECT_EQ(middle[0].substr(middle[0].size() - 2), "er");
    EXPECT_LE(label->font().widthOfText(middle[0]), 60.01);

    label->setLineBreakMode(LineBreakMode::Clip);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.3);
    Font f = label->effectiveFont();
    EXPECT_LT(f.pointSize(), 14);
    // The scale factor sets a floor of 14 * 0.3 = 4.2 points. The next check shows that the size
    // found above it really fits the 60 point width.
    EXPECT_GE(f.pointSize(), 14 * 0.3);
    EXPECT_LE(f.widthOfText(label->text()), 60.01);
    // A text that fits keeps its font.
    label->setText("OK");
    EXPECT_DOUBLE_EQ(label->effectiveFont().pointSize(), 14);
}

TEST_F(LabelTest, AttributedTextMeasuresItsRuns) {
    auto label = std::make_shared<Label>();
    Font big = applicationFont("AvantGardeCE-Demi", 30), small = applicationFont("AvantGardeCE-Demi", 12);
    AttributedString s;
    s.append("12.5", TextAttributes{big, Color::white()});
    // Appended without attributes, so this run is measured in the font handed to measure(), here
    // the label's own.
    s.append(" ");
    s.append("m", TextAttributes{small, Color::gray(0.5)});
    label->setAttributedText(s);
    EXPECT_EQ(label->text(), "12.5 m");
    label->sizeToFit();
    Size m = s.measure(label->font());
    EXPECT_NEAR(label->frame().size.width, std::ceil(m.width), 1.0);
    // The tallest run decides the height, even though the last one is much smaller.
    EXPECT_GE(label->frame().size.height, big.lineHeight() - 0.5);
    // Setting plain text drops the attributes.
    label->setText("plain");
    EXPECT_FALSE(label->attributedText().has_value());
}

TEST_F(LabelTest, StringTableFallsBackToTheKeyAndLaysLanguagesOver) {
    // Starts from fresh tables, whatever earlier tests have loaded or chosen.
    resetStringTables();
    setPreferredLanguage("en");
    EXPECT_EQ(localizedString("Cancel"), "Cancel");
    EXPECT_EQ(localizedString("no_such_key_here"), "no_such_key_here");
    EXPECT_EQ(localizedString("no_such_key_here", ""), "");
    setPreferredLanguage("zh");
    EXPECT_EQ(localizedString("Cancel"), "\xE5\x8F\x96\xE6\xB6\x88");
    // A key only the default table has still resolves.
    EXPECT_EQ(localizedString("None"), "None");
    // The language applies to the whole process, so it goes back to English for the tests that
    // follow.
    setPreferredLanguage("en");
    EXPECT_EQ(localizedStringFromTable("x", "NoSuchTable", "fallback"), "fallback");
}

TEST_F(LabelTest, DamagedStringTableIsIgnoredNotFatal) {
    fnd::testing::TempDir dir;
    std::string res = dir.path();
    std::filesystem::create_directories(res + "/strings/en");
    std::ofstream(res + "/strings/Localizable.json") << "{ \"a\": \"A\", ";  // cut short
    // Each temporary stream closes at the end of its statement, so both files are complete before
    // the first lookup.
    std::ofstream(res + "/strings/en/Localizable.json") << "{ \"b\": 5, \"c\": \"C\" }";
    // The path is global to the process; the old one is kept so that later tests find the real
    // resources.
    std::string old = fnd::bundle::resourcePath();
    fnd::bundle::setResourcePath(res);
    setPreferredLanguage("en");
    // The damaged default table contributes nothing, so the key itself comes back, as for any
    // unknown key.
    EXPECT_EQ(localizedString("a"), "a");
    EXPECT_EQ(localizedString("b"), "b");  // not a text
    // One entry of the wrong type does not cost the rest of its file: "c" is still found.
    EXPECT_EQ(localizedString("c"), "C");
    fnd::bundle::setResourcePath(old);
    // Comes after the path is restored, so that the tables of the temporary directory are dropped
    // and the next lookup uses the real ones.
    resetStringTables();
}

}  // namespace

#include "ui/AttributedFormat.h"
#include "ui/ImageView.h"

namespace {

TEST_F(LabelTest, AttributedFormatKeepsArgumentRunsAndLeavesTheFormatPlain) {
    Font big = ui::applicationFont("AvantGardeCE-Demi", 30), small = ui::applicationFont("AvantGardeCE-Demi", 12);
    ui::AttributedString value("12.5", ui::TextAttributes{big, ui::Color::white()});
    ui::AttributedString unit("m", ui::TextAttributes{small, ui::Color::red()});
    auto s = ui::attributedFormat("%@ %@", {value, unit});
    EXPECT_EQ(s.string(), "12.5 m");
    // One run for each argument and one for the space between them, which belongs to the format.
    ASSERT_EQ(s.runs().size(), 3u);
    EXPECT_EQ(s.runs()[0].attributes.font, big);
    EXPECT_EQ(s.runs()[1].text, " ");
    EXPECT_EQ(s.runs()[1].attributes, ui::TextAttributes{});
    EXPECT_EQ(s.runs()[2].attributes.color, ui::Color::red());
    // Plain arguments, a literal percent, missing and extra arguments.
    EXPECT_EQ(ui::attributedFormat("%@%% of %@ %@", {std::string("40"), std::string("tank")}).string(), "40% of tank ");
    // The second argument has no placeholder and is dropped. In the check before, the third
    // placeholder had no argument and left nothing behind, hence the space at the end.
    EXPECT_EQ(ui::attributedFormat("%@", {std::string("a"), std::string("b")}).string(), "a");
}

TEST_F(LabelTest, ImageViewCyclesAnimationImagesOnTheClock) {
    std::vector<ui::ImagePtr> frames;
    // Four separate images; the checks below compare pointers, so the shades themselves do not
    // matter.
    for (int i = 0; i < 4; ++i) frames.push_back(ui::Image::solid(ui::Color::gray(i / 4.0), {10, 10}));
    auto iv = std::make_shared<ui::ImageView>(ui::Image::solid(ui::Color::red(), {10, 10}));
    // The view takes its size from the image it is made with.
    EXPECT_EQ(iv->frame(), (ui::Rect{0, 0, 10, 10}));
    showView(iv);
    iv->setAnimationImages(frames);
    // The duration covers one whole pass, so each of the four images is shown for 0.1 s and two
    // passes take 0.8 s.
    iv->setAnimationDuration(0.4);
    iv->setAnimationRepeatCount(2);
    iv->startAnimating();
    EXPECT_EQ(iv->displayedImage(), frames[0]);
    // The extra millisecond puts every later reading just past a change and not on it: 0.101 s is
    // in the second image, 0.301 s in the fourth, and 0.801 s is past the end.
    step(0.1 + 0.001);
    EXPECT_EQ(iv->displayedImage(), frames[1]);
    step(0.2);
    EXPECT_EQ(iv->displayedImage(), frames[3]);
    step(0.5);  // two passes are over
    EXPECT_FALSE(iv->isAnimating());
    // When the repeats are used up, the view returns to its still image instead of holding the
    // last frame.
    EXPECT_EQ(iv->displayedImage(), iv->image());
    // Content modes place the image.
    iv->setFrame({0, 0, 40, 20});
    iv->setContentMode(ui::ContentMode::ScaleAspectFit);
    // The 10 by 10 image could grow 4 times in width but only 2 times in height; the smaller
    // factor wins, giving 20 by 20, centred with (40 - 20) / 2 = 10 on each side.
    EXPECT_EQ(iv->imageRect(), (ui::Rect{10, 0, 20, 20}));
    iv->setContentMode(ui::ContentMode::BottomRight);
    // This mode does not scale: the image keeps its 10 by 10 and is placed at 40 - 10 and 20 - 10.
    EXPECT_EQ(iv->imageRect(), (ui::Rect{30, 10, 10, 10}));
}

}  // namespace
