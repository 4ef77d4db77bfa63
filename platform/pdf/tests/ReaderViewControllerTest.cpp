// The reader screen: its factory's refusals, pages one under another, at
// most three page images while scrolling, and the close button.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "pdf/ReaderViewController.h"
#include "pdf/testing/PdfWriter.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"
#include "ui/Strings.h"
#include "ui/testing/ScreenTest.h"

namespace pdf_reader_test {

// Records how often and by which reader it was called; the pointer is only compared, never
// followed.
struct Closes : pdf::ReaderViewControllerDelegate {
    int count = 0;
    pdf::ReaderViewController* reader = nullptr;
    void readerDidClose(pdf::ReaderViewController& r) override {
        ++count;
        reader = &r;
    }
};

// Adds a temporary folder, manuals of a chosen length and a way to wait for page images to the
// screen test.
class PdfReaderTest : public ui::testing::ScreenTest {
protected:
    std::string manual(int pages) {
        // The page count in the name keeps manuals of different lengths apart within one test.
        const std::string path = dir.path() + "/manual" + std::to_string(pages) + ".pdf";
        EXPECT_TRUE(pdf::testing::writePdf(path, pdf::testing::a4Pages("Manual", pages)));
        return path;
    }
    // Runs the main queue until the held pages are those wanted.
    bool imagesSettle(const pdf::ReaderViewController& reader) {
        // heldPages counts a page only once its image is set, so the lists become equal when all
        // renders asked for have arrived.
        return fnd::testing::pumpMainUntil([&] { return reader.heldPages() == reader.wantedPages(); });
    }
    fnd::testing::TempDir dir;
};

TEST_F(PdfReaderTest, NoReaderForALockedUnreadableOrEmptyDocument) {
    const std::string broken = dir.path() + "/broken.pdf";
    std::ofstream(broken) << "<html>not a manual</html>";
    const std::string empty = dir.path() + "/empty.pdf";
    ASSERT_TRUE(pdf::testing::writePdf(empty, {}));
    // Four refusals by path: locked, not a PDF, without pages, and not there at all.
    for (const std::string& path : {pdf::testing::lockedFixturePath(), broken, empty, dir.path() + "/missing.pdf"})
        EXPECT_FALSE(pdf::ReaderViewController::create(path, "Manual")) << path;
    EXPECT_FALSE(pdf::ReaderViewController::create(pdf::DocumentPtr{}, "Manual"));
    // Shows that the refusals above come from the documents and not from a factory that always
    // fails.
    EXPECT_TRUE(pdf::ReaderViewController::create(manual(1), "Manual"));
}

TEST_F(PdfReaderTest, PagesOneUnderAnotherWithTheTitle) {
    auto reader = pdf::ReaderViewController::create(manual(3), "Phantom manual");
    ASSERT_TRUE(reader);
    // The page views are made in loadView and get their frames in layout, so the reader has to be
    // on screen before either is read.
    show(reader);
    EXPECT_EQ(reader->titleLabel()->text(), "Phantom manual");
    EXPECT_EQ(reader->closeButton()->currentTitle(), ui::localizedString("common_close"));
    const auto& pages = reader->pageViews();
    ASSERT_EQ(pages.size(), 3u);
    const double width = reader->scrollView()->bounds().size.width;
    // Follows the sum in layoutPages: one gap, then each height and another gap. The final y must
    // therefore equal the content height.
    double y = pdf::ReaderViewController::kPageSpacing;
    for (const auto& page : pages) {
        const ui::Rect f = page->frame();
        EXPECT_EQ(f.origin.x, pdf::ReaderViewController::kPageSpacing);
        EXPECT_EQ(f.origin.y, y);
        EXPECT_EQ(f.size.width, width - 2 * pdf::ReaderViewController::kPageSpacing);
        // Within one point, since heights are rounded to whole points.
        EXPECT_NEAR(f.size.height, f.size.width * 842 / 595, 1);
        y += f.size.height + pdf::ReaderViewController::kPageSpacing;
    }
    EXPECT_EQ(reader->scrollView()->contentSize().height, y);

    // The first page drawn at the screen's scale: red above blue.
    ASSERT_TRUE(imagesSettle(*reader));
    EXPECT_EQ(reader->heldPages(), (std::vector<int>{0, 1}));  // in view and the next
    layout();
    const ui::Rect first = frameInWindow(*pages[0]);
    // A quarter of the way down is inside the red half and well below the title near the top edge.
    const ui::Point top{first.center().x, first.origin.y + first.size.height * 0.25};
    EXPECT_LT(colorDistance(pixelAt(top), ui::Color(1, 0, 0, 1)), 0.1);
    auto image = pages[0]->image();
    ASSERT_TRUE(image);
    // Equal sizes in points show that the image was given the screen's scale and is not stretched
    // by the view.
    EXPECT_EQ(image->size(), first.size);
    // Three quarters down lies in the blue half, so the image is upright.
    EXPECT_LT(colorDistance(image->pixel(image->pixelWidth() / 2, image->pixelHeight() * 3 / 4), ui::Color(0, 0, 1, 1)), 0.1);
}

TEST_F(PdfReaderTest, AtMostThreePageImagesWhileScrolling) {
    auto reader = pdf::ReaderViewController::create(manual(8), "Manual");
    ASSERT_TRUE(reader);
    show(reader);
    auto scroll = reader->scrollView();
    const double end = scroll->maximumContentOffset().y;
    ASSERT_GT(end, 0);
    std::vector<int> seen;
    for (double y = 0; y <= end + 1; y += 173) {
        scroll->setContentOffset({0, std::min(y, end)});
        // Checked before the main queue runs: the scroll itself has to drop images, not the
        // arrival of new ones.
        EXPECT_LE(reader->heldPages().size(), pdf::ReaderViewController::kMaxHeldPages) << y;
        ASSERT_TRUE(imagesSettle(*reader)) << y;
        const std::vector<int> held = reader->heldPages();
        EXPECT_LE(held.size(), pdf::ReaderViewController::kMaxHeldPages);
        ASSERT_FALSE(held.empty());
        EXPECT_TRUE(std::is_sorted(held.begin(), held.end()));
        // For sorted pages without gaps last - first + 1 equals the count: 2, 3, 4 gives 3.
        EXPECT_EQ(held.back() - held.front() + 1, static_cast<int>(held.size())) << "not in a row at " << y;
        // Compares heldPages with the views themselves, so an image left behind on a page no
        // longer held would show up.
        for (std::size_t i = 0; i < reader->pageViews().size(); ++i) {
            const bool has = reader->pageViews()[i]->image() != nullptr;
            EXPECT_EQ(has, std::find(held.begin(), held.end(), static_cast<int>(i)) != held.end()) << i << " at " << y;
        }
        seen.insert(seen.end(), held.begin(), held.end());
    }
    // Eight pages, so index 7 is the last.
    EXPECT_EQ(*std::max_element(seen.begin(), seen.end()), 7);  // the last page came into view
    EXPECT_EQ(reader->heldPages().back(), 7);
    // Back to the top quickly: the far pages go before their images come back.
    scroll->setContentOffset({0, 0});
    EXPECT_LE(reader->heldPages().size(), pdf::ReaderViewController::kMaxHeldPages);
    ASSERT_TRUE(imagesSettle(*reader));
    EXPECT_EQ(reader->heldPages(), (std::vector<int>{0, 1}));
}

TEST_F(PdfReaderTest, CloseTellsTheDelegate) {
    auto reader = pdf::ReaderViewController::create(manual(1), "Manual");
    ASSERT_TRUE(reader);
    // The test holds the shared pointer itself, so it decides how long the delegate lives.
    auto closes = std::make_shared<Closes>();
    reader->setDelegate(closes);
    show(reader);
    tap(*reader->closeButton());
    EXPECT_EQ(closes->count, 1);
    EXPECT_EQ(closes->reader, reader.get());
    // Works only while the reader does not keep its delegate alive; the next tap must then find
    // none.
    closes.reset();
    tap(*reader->closeButton());  // no delegate: nothing
}

}  // namespace pdf_reader_test
