// Documents from files of every kind, their pages and crop boxes, and pages
// drawn into images: placed, flipped and centred as the cover maker asks.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "fnd/RunLoop.h"
#include "fnd/testing/Testing.h"
#include "pdf/Document.h"
#include "pdf/testing/PdfWriter.h"
#include "ui/Color.h"

namespace pdf_document_test {

using pdf::testing::Page;

// The temporary stream is destroyed at the end of the statement, so the file is flushed and closed
// before a test opens it.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Compares alpha too, so a clear pixel is not taken for opaque black. The tolerance leaves room
// for rounding in 8-bit channels.
bool near(ui::Color a, ui::Color b) {
    return std::abs(a.r - b.r) < 0.05 && std::abs(a.g - b.g) < 0.05 && std::abs(a.b - b.b) < 0.05 && std::abs(a.a - b.a) < 0.05;
}

std::string describe(ui::Color c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " + std::to_string(c.a) + ")";
}

constexpr ui::Color kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1}, kGreen{0, 1, 0, 1}, kClear{0, 0, 0, 0};

// A landscape page of 200 x 100 points, red above blue, inside a green media box.
Page twoColourPage() {
    Page p;
    p.cropBox = {100, 50, 200, 100};
    p.mediaBox = ui::Rect{0, 0, 400, 300};
    return p;
}

// Gives each test its own folder and a helper that writes a PDF into it and returns the path.
class PdfDocumentTest : public ::testing::Test {
protected:
    std::string file(const std::string& name, const std::vector<Page>& pages) {
        const std::string path = dir.path() + "/" + name;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a string.
        EXPECT_TRUE(pdf::testing::writePdf(path, pages));
        return path;
    }
    fnd::testing::TempDir dir;
};

TEST_F(PdfDocumentTest, FilesThatAreNoReadableDocumentOpenAsNone) {
    const std::string whole = pdf::testing::pdfBytes(pdf::testing::a4Pages("Manual", 2));
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"text", "this is no PDF at all\n"},
        {"only the header", "%PDF-1.4\n"},
        {"a header and garbage", "%PDF-1.7\n" + std::string(4096, '\x7f')},
    };
    for (const Case& c : cases) {
        // The same file is overwritten for each case, so what names the failing one in the
        // message.
        writeBytes(dir.path() + "/x.pdf", c.bytes);
        EXPECT_FALSE(pdf::Document::open(dir.path() + "/x.pdf")) << c.what;
    }
    EXPECT_FALSE(pdf::Document::open(dir.path() + "/missing.pdf"));
    EXPECT_FALSE(pdf::Document::open(dir.path()));  // a folder
    EXPECT_FALSE(pdf::Document::open(""));

    // Cut anywhere, a file opens as none or as a document whose every call answers.
    for (std::size_t cut = 0; cut < whole.size(); cut += 37) {
        // Cuts after 0, 37, 74 and so on bytes, which ends the file inside headers, objects,
        // streams and the offset table in turn.
        writeBytes(dir.path() + "/cut.pdf", whole.substr(0, cut));
        auto doc = pdf::Document::open(dir.path() + "/cut.pdf");
        // Either outcome is accepted here, since poppler can often rebuild a document whose offset
        // table is missing.
        if (!doc) continue;
        // Runs from -1 up to and including pageCount, so an index just outside each end is tried
        // as well.
        for (int page = -1; page <= doc->pageCount(); ++page) {
            const ui::Rect box = doc->cropBox(page);
            (void)doc->renderPage(page, {40, 40}, 0.1, {});
            // Only boxes outside the range have a known answer; a page of a cut file may have any
            // box, and its render merely has to return.
            if (page < 0 || page >= doc->pageCount()) {
                EXPECT_TRUE(box.isEmpty()) << cut;
            }
        }
    }
}

// Opening succeeds, so callers can tell a locked file from an unreadable one; page calls then
// answer as for an index out of range.
TEST_F(PdfDocumentTest, ALockedDocumentOpensLockedWithoutPages) {
    auto doc = pdf::Document::open(pdf::testing::lockedFixturePath());
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->isLocked());
    EXPECT_EQ(doc->pageCount(), 0);
    EXPECT_TRUE(doc->cropBox(0).isEmpty());
    EXPECT_FALSE(doc->renderPage(0, {100, 100}, 1, {}));
}

TEST_F(PdfDocumentTest, PagesAndCropBoxesInPoints) {
    Page given = twoColourPage();
    Page turned = twoColourPage();
    turned.rotate = 90;
    Page flat;
    // A page without height, to reach the case of a page that exists but has no usable crop box.
    flat.cropBox = {0, 0, 300, 0};
    // Page 0 is plain A4, 1 the cropped landscape page, 2 the same turned by 90 degrees, 3 the
    // flat one.
    auto doc = pdf::Document::open(file("m.pdf", {Page{}, given, turned, flat}));
    ASSERT_TRUE(doc);
    EXPECT_FALSE(doc->isLocked());
    ASSERT_EQ(doc->pageCount(), 4);
    EXPECT_EQ(doc->cropBox(0), (ui::Rect{0, 0, 595, 842}));
    EXPECT_EQ(doc->cropBox(1), (ui::Rect{100, 50, 200, 100}));
    EXPECT_EQ(doc->cropBox(2).size, (ui::Size{100, 200}));  // as shown: a quarter turn
    // An existing page with a flat box and the missing pages 4 and -1 give the same empty answer.
    EXPECT_TRUE(doc->cropBox(3).isEmpty());
    EXPECT_TRUE(doc->cropBox(4).isEmpty());
    EXPECT_TRUE(doc->cropBox(-1).isEmpty());
    for (int n = 1; n <= 3; ++n) {
        auto many = pdf::Document::open(file("n.pdf", pdf::testing::a4Pages("Manual", n)));
        ASSERT_TRUE(many);
        EXPECT_EQ(many->pageCount(), n);
    }
    // A file without pages is still a document, unlike the unreadable files above.
    auto none = pdf::Document::open(file("none.pdf", {}));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->pageCount(), 0);
}

// The cover maker's two ways: filled (cropped) and fitted, both flipped to
// image rows and centred; the crop box's outside never shows.
TEST_F(PdfDocumentTest, APageOfTwoColoursLandsFlippedAndCentred) {
    auto doc = pdf::Document::open(file("c.pdf", {twoColourPage()}));
    ASSERT_TRUE(doc);
    const pdf::PixelSize size{100, 100};
    struct Probe {
        int x, y;
        ui::Color colour;
    };
    struct Case {
        const char* what;
        bool fill;
        std::vector<Probe> probes;
    };
    // The probes keep at least two pixels from each edge, where colours may blend: 23 and 27 lie
    // around the start of the page at row 25, 48 and 52 around the colour change at 50, 72 and 77
    // around its end at 75.
    const Case cases[] = {
        // Scale 1: the middle 100 of the 200 points, red rows over blue rows.
        {"fill", true, {{50, 2, kRed}, {2, 48, kRed}, {97, 52, kBlue}, {50, 97, kBlue}}},
        // Scale 0.5: 100 x 50 pixels from row 25, clear above and below.
        {"fit", false, {{50, 2, kClear}, {50, 23, kClear}, {50, 27, kRed}, {2, 48, kRed}, {97, 52, kBlue},
                        {50, 72, kBlue}, {50, 77, kClear}, {50, 97, kClear}}},
    };
    for (const Case& c : cases) {
        // The 200 x 100 box goes into 100 x 100 pixels. Filling takes the larger of 100/200 and
        // 100/100, fitting the smaller, hence 1 and 0.5.
        const pdf::Placement place = pdf::centredPlacement(doc->cropBox(0).size, size, c.fill);
        EXPECT_DOUBLE_EQ(place.scale, c.fill ? 1.0 : 0.5) << c.what;
        auto image = doc->renderPage(0, size, place.scale, place.offset);
        ASSERT_TRUE(image) << c.what;
        EXPECT_EQ(image->pixelWidth(), 100);
        EXPECT_EQ(image->pixelHeight(), 100);
        for (const Probe& p : c.probes)
            EXPECT_TRUE(near(image->pixel(p.x, p.y), p.colour))
                << c.what << " at " << p.x << "," << p.y << ": " << describe(image->pixel(p.x, p.y));
        // Looks at every third pixel each way for green, the colour painted outside the crop box,
        // and stops at the first one found.
        for (int y = 0; y < 100; y += 3)
            for (int x = 0; x < 100; x += 3) ASSERT_FALSE(near(image->pixel(x, y), kGreen)) << c.what << " " << x << "," << y;
    }
    // A cover of an A4 page at 116 x 165 points, scale 2, fitted: the page's halves top and bottom.
    auto a4 = pdf::Document::open(file("a4.pdf", {Page{}}));
    ASSERT_TRUE(a4);
    // 116 x 165 points at scale 2. The width limits the fit, 232/595 = 0.390 against 330/842 =
    // 0.392, so the page is about 328 pixels high and its halves meet near row 165.
    const pdf::PixelSize cover{232, 330};
    const pdf::Placement fit = pdf::centredPlacement(a4->cropBox(0).size, cover, false);
    auto image = a4->renderPage(0, cover, fit.scale, fit.offset);
    ASSERT_TRUE(image);
    EXPECT_TRUE(near(image->pixel(116, 100), kRed)) << describe(image->pixel(116, 100));
    EXPECT_TRUE(near(image->pixel(116, 250), kBlue)) << describe(image->pixel(116, 250));
    EXPECT_EQ(image->withScale(2)->size(), (ui::Size{116, 165}));
}

TEST_F(PdfDocumentTest, RenderingRefusesWhatItCannotDraw) {
    auto doc = pdf::Document::open(file("r.pdf", {twoColourPage()}));
    ASSERT_TRUE(doc);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        int page;
        pdf::PixelSize size;
        double scale;
        ui::Point offset;
    };
    // Every row differs from a drawable request in one respect, so a failure points to a single
    // check. 16000 x 16000 makes 256 million pixels, which tests the total and not only the sides.
    const Case cases[] = {
        {"no such page", 1, {10, 10}, 1, {}},
        {"a negative page", -1, {10, 10}, 1, {}},
        {"no pixels", 0, {0, 10}, 1, {}},
        {"too wide", 0, {pdf::kMaxRenderSide + 1, 1}, 1, {}},
        {"too many pixels", 0, {16000, 16000}, 1, {}},
        {"no scale", 0, {10, 10}, 0, {}},
        {"a scale that is no number", 0, {10, 10}, nan, {}},
        {"an offset that is no number", 0, {10, 10}, 1, {nan, 0}},
    };
    for (const Case& c : cases) EXPECT_FALSE(doc->renderPage(c.page, c.size, c.scale, c.offset)) << c.what;
    // A page placed wholly outside the image: a clear image.
    auto away = doc->renderPage(0, {10, 10}, 1, {-500, 0});
    ASSERT_TRUE(away);
    EXPECT_TRUE(near(away->pixel(5, 5), kClear));
    // An empty box or an empty target gives scale 0, which renderPage refuses as in the case
    // above.
    EXPECT_EQ(pdf::centredPlacement({0, 10}, {10, 10}, true).scale, 0);
    EXPECT_EQ(pdf::centredPlacement({10, 10}, {0, 10}, false).scale, 0);
}

TEST_F(PdfDocumentTest, AsynchronousRenderingDeliversOnTheMainQueue) {
    auto doc = pdf::Document::open(file("a.pdf", {twoColourPage()}));
    ASSERT_TRUE(doc);
    ui::ImagePtr image;
    bool called = false, onMain = false;
    // The lambda writes to locals by reference, so the test has to wait for the call before it
    // returns. The offset -50 is (100 - 200) / 2, which centres the page.
    doc->renderPageAsync(0, {100, 100}, 1, {-50, 0}, [&](ui::ImagePtr i) {
        called = true;
        // Noted inside the callback, as the thread can only be told there.
        onMain = fnd::RunLoop::isMainThread();
        image = std::move(i);
    });
    doc.reset();  // the render keeps what it needs
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return called; }));
    EXPECT_TRUE(onMain);
    ASSERT_TRUE(image);
    // Rows 10 and 90 lie well inside the two halves, which meet at row 50.
    EXPECT_TRUE(near(image->pixel(50, 10), kRed));
    EXPECT_TRUE(near(image->pixel(50, 90), kBlue));
}

}  // namespace pdf_document_test
