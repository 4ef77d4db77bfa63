// The editor's filter picker with each look previewed on a 320 x 180
// picture of a landscape, the third look selected, over the editor's dark
// ground. Written to the build folder (filter-picker.png); with
// ZYR_FILTER_PICKER_OUT=<path> also there (docs/filter-picker.png).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "VEKernel/VEKernel.h"
#include "editor/ZYRVEFilterPickView.h"
#include "tools/pictures/PictureCanvas.h"
#include "ui/Image.h"

namespace {

// Paints a small landscape in memory, hands it to the filter picker and renders the strip of
// previews into one picture. The fixture opens a dark canvas and holds the kernel and the picker.
// The test puts both views on the canvas first, then has the previews rendered, waits for the
// render queue, selects a look and writes the image.
constexpr double kFilterSceneWidth = 700;
constexpr double kFilterSceneHeight = 300;
constexpr double kFilterSceneScale = 2;

// Sky, sun, two hills and a lake: colours every look changes in its own way.
std::shared_ptr<ui::Image> landscape() {
    constexpr int w = 320, h = 180;
    std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = rgba.data() + (std::size_t(y) * w + std::size_t(x)) * 4;
            const double t = double(y) / h;
            double r = 90 + 120 * t, g = 150 + 60 * t, b = 235 - 40 * t;
            // The shapes are painted back to front, a later test overriding an earlier one: sun,
            // far hill, near hill, lake. At x = 100, y = 160 both hills match, yet the pixel ends
            // as lake with b = 190 + 10 = 200.
            if (std::hypot(x - 240.0, y - 45.0) < 18) r = 255, g = 214, b = 120;
            const double far = 105 + 18 * std::sin(x / 37.0), near = 128 + 14 * std::sin(x / 23.0 + 1);
            if (y > far) r = 70, g = 120 + (y - far), b = 90;
            if (y > near) r = 40 + (x % 40), g = 150, b = 60;
            if (y > 150 && x > 60 && x < 200) r = 60, g = 110, b = 190 + (y - 150);
            p[0] = std::uint8_t(std::clamp(r, 0.0, 255.0));
            p[1] = std::uint8_t(std::clamp(g, 0.0, 255.0));
            p[2] = std::uint8_t(std::clamp(b, 0.0, 255.0));
            p[3] = 255;
        }
    return ui::Image::fromRGBA(rgba.data(), w, h);
}

class FilterPickGallery : public PictureCanvas {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        kernel = VEKernel::defaultKernel();
        openCanvas(kFilterSceneWidth, kFilterSceneHeight, kFilterSceneScale, ui::Color::rgb(28, 30, 34));
    }
    void TearDown() override {
        // The queue is emptied before the picker goes, and the picker goes before the kernel. The
        // check covers a test that stopped before the picker was made.
        if (picker) picker->renderQueue()->drain();
        step(0.01);
        picker.reset();
        kernel.reset();
        PictureCanvas::TearDown();
    }
    std::shared_ptr<VEKernel> kernel;
    std::shared_ptr<ZYRVEFilterPickView> picker;
};

TEST_F(FilterPickGallery, Picker) {
    const auto picture = landscape();
    auto shown = std::make_shared<ui::ImageView>(ui::Rect(16, 30, 320, 180));
    shown->setImage(picture);
    root->addSubview(shown);
    caption({16, 12, 320, 16}, "the current picture (320 x 180)");

    picker = ZYRVEFilterPickView::create({16, 222, 667, 74});
    ASSERT_TRUE(picker);
    root->addSubview(picker);
    caption({352, 30, 330, 16}, "the strip: each look previewed, the third selected");
    settle();
    picker->renderFiltersByImage(picture);
    // The previews are made on a queue, so the test waits for it before it selects a look and
    // checks the thumbnails.
    picker->renderQueue()->drain();
    step(0.01);
    // Counted from 0, so 2 is the third look.
    picker->selectFilter(2);
    settle();
    for (const auto& cell : picker->filterList()) ASSERT_TRUE(cell->thumbnailImage());

    auto image = render();
    ASSERT_TRUE(image);
    writeGalleryPicture(*image, "filter-picker.png", "ZYR_FILTER_PICKER_OUT");
}

}  // namespace
