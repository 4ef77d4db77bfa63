// The template chooser with the shipped templates: the list screen with a
// row selected and its music playing (docs/template-select.png) and the
// editor's strip with a card chosen a second into its music
// (docs/template-coverflow.png). scripts/pictures.

#include <gtest/gtest.h>

#include <memory>

#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRViewController.h"
#include "audio/Audio.h"
#include "editor/ZYRVETemplateCellContainer.h"
#include "editor/ZYRVETemplateCoverFlowView.h"
#include "editor/ZYRVETemplateLoader.h"
#include "editor/ZYRVETemplateSelectController.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/TableViewCell.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

namespace {

// Sets up what both pictures share: the null audio output, chosen before a tap starts any music,
// the phone's screen type with fresh caches, and the loaded templates. The templates are loaded
// before either test builds its view, so the list and the strip have rows and cards to show from
// the start.
class TemplateSelectGallery : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        audio::selectOutput("null");
        setScreenType(ui::ScreenType::IPhone6);
        UIDeviceZYRUIKit::resetCaches();
        ZYRVETemplateLoader::defaultLoader()->loadTempleteList();
    }
    void TearDown() override {
        ScreenTest::TearDown();
        UIDeviceZYRUIKit::resetCaches();
    }
};

TEST_F(TemplateSelectGallery, TheListWithARowPlaying) {
    auto host = std::make_shared<ZYRViewController>();
    show(host);
    auto list = std::make_shared<ZYRVETemplateSelectController>();
    host->present(list, false);
    settle();
    // Row 1 is the one tapped; a third row guarantees it a neighbour on both sides.
    ASSERT_GE(list->model().rowCount(), 3);
    auto table = list->templateTable();
    ASSERT_TRUE(table);
    tap(*table->cellForRowAtIndexPath(ui::IndexPath::forRow(1, 0)));
    // The row is selected first, and its play button is looked up only after that tap.
    auto play = list->buttonOfRow(1);
    ASSERT_TRUE(play);
    tap(*play);
    settle(1);
    writeGalleryPicture(*render(), "template-select.png", "ZYR_TEMPLATE_SELECT_OUT");
}

TEST_F(TemplateSelectGallery, TheStripASecondIntoACardsMusic) {
    auto host = std::make_shared<ZYRViewController>();
    show(host);
    host->view()->setBackgroundColor(ui::Color::rgb(58, 64, 72));
    auto strip = ZYRView::create<ZYRVETemplateCoverFlowView>();
    ASSERT_TRUE(strip) << ZYRView::lastLayoutError();
    const ui::Rect w = window().bounds();
    // Keeps the height the strip was created with and rests it on the window's bottom edge: a
    // 120-point strip in a 375-point window would start at y = 255.
    strip->setFrame({0, w.height() - strip->frame().height(), w.width(), strip->frame().height()});
    host->view()->addSubview(strip);
    strip->setupUI();
    // The cards need a layout pass after the setup; without it the lookup of item 2 below could
    // find no cell.
    layout();
    auto cell = strip->collectionView()->cellForItemAtIndexPath(ui::IndexPath::forItem(2, 0));
    ASSERT_TRUE(cell);
    tap(*cell);
    // Lets the music run on for 1.2 s after the tap, so the card is drawn partway through it.
    step(1.2);
    settle(1);
    writeGalleryPicture(*render(), "template-coverflow.png", "ZYR_TEMPLATE_COVERFLOW_OUT");
}

}  // namespace
