// The editor's asset pickers on a library made here: the list of groups with
// their counts, and the slot picker's grid of "ZYR Moments" for a 4 s slot
// (a short video greyed out, one not yet downloaded) beside the multi
// picker's with two videos selected. Written to the build folder
// (asset-picker.png); scripts/pictures puts it into docs/.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "av/MovieWriter.h"
#include "dispatch/Dispatch.h"
#include "editor/ZYRVEMultiAssetPickViewController.h"
#include "editor/ZYRVETemplateSegment.h"
#include "editor/ZYRVETemplateSlotObject.h"
#include "editor/ZYRVETemplateSlotPickerViewController.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "photos/PhotoLibrary.h"
#include "ui/Canvas.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/Screen.h"
#include "platform/av/tests/TestMedia.h"
#include "ui/testing/ScreenTest.h"
#include "vt/PixelBuffer.h"

namespace {

// A clip of flat pictures of one colour (Y, Cb, Cr), 30 a second.
bool writeColourClip(const std::string& path, int frames, std::uint8_t y, std::uint8_t cb, std::uint8_t cr) {
    // The callback ignores its second argument, since all pictures of a clip are alike.
    return avtest::writeClip(path, frames, 96, 64, [&](vt::PixelBuffer& picture, int) {
        picture.lockBaseAddress();
        const std::uint8_t levels[3] = {y, cb, cr};
        // Expects three separate planes, one level for each. The size is bytes per row times
        // height, so any padding at the row ends is filled too.
        for (std::size_t p = 0; p < 3; ++p)
            std::memset(picture.baseAddressOfPlane(p), levels[p],
                        picture.bytesPerRowOfPlane(p) * std::size_t(picture.heightOfPlane(p)));
        picture.unlockBaseAddress();
    });
}

// Builds a small video library and photographs pickers that show it. The test must set library and
// moments before the first addClip, which uses both.
class AssetPickerGallery : public ui::testing::ScreenTest {
protected:
    // Writes a clip to the temporary folder, brings it into the library and files it under
    // moments. The name becomes the file name, so two clips must not share one.
    photos::Asset addClip(const std::string& name, int frames, std::uint8_t y, std::uint8_t cb, std::uint8_t cr) {
        const std::string path = fnd::files::join(fnd::container::tmpPath(), name + ".mov");
        EXPECT_TRUE(writeColourClip(path, frames, y, cb, cr));
        fnd::OptionalError error;
        auto asset = library->writeVideoAtPath(path, &error);
        EXPECT_TRUE(asset);
        // EXPECT followed by a return does the work of ASSERT, which cannot be used in a function
        // that returns a value.
        if (!asset) return {};
        library->addAsset(asset->id, moments.id, &error);
        library->thumbnail(*asset);  // made now, so a removed file still shows one
        return *asset;
    }
    // Shows a picker, waits for its thumbnails, taps the wanted assets and renders the screen. An
    // empty select leaves the picker as it first appears.
    std::shared_ptr<ui::Image> shoot(const std::shared_ptr<photos::AssetPickerController>& picker,
                                     const std::vector<photos::Asset>& select) {
        show(picker);
        step(0.01);
        layout();
        // Without this wait the picture would depend on how fast the thumbnails arrive. A picker
        // with no assets passes at once.
        fnd::testing::pumpMainUntil([&] {
            for (const auto& a : picker->assets())
                if (!picker->cachedThumbnail(a.id)) return false;
            return true;
        });
        // Taps go by index, so each wanted asset is looked up by id in the picker's own order,
        // which need not be that of the clips. One that the picker does not list is passed over
        // without an error.
        for (const auto& asset : select)
            for (std::size_t i = 0; i < picker->assets().size(); ++i)
                if (picker->assets()[i].id == asset.id) picker->tapAsset(i);
        step(0.01);
        settle();
        return render();
    }

    std::shared_ptr<photos::Library> library;
    photos::Album moments;
};

TEST_F(AssetPickerGallery, Phone) {
    setScreenType(ui::ScreenType::IPhone6, true);
    library = photos::Library::shared();
    fnd::OptionalError error;
    moments = *library->createAlbum("ZYR Moments", &error);
    library->createAlbum("Holiday", &error);
    // The second value is the number of frames, at 30 a second: 150 make 5 s and 125 make about
    // 4.2 s, while 15 make 0.5 s, the one clip too short for the 4 s slot. Braces evaluate from
    // left to right, so the clips enter the library in this order.
    const std::vector<photos::Asset> clips{
        addClip("sky", 150, 150, 170, 110),    addClip("field", 180, 120, 90, 110),
        addClip("short", 15, 90, 110, 180),    addClip("sunset", 240, 140, 80, 190),
        addClip("lake", 135, 110, 160, 100),   addClip("gone", 200, 160, 100, 140),
        addClip("forest", 300, 80, 110, 100),  addClip("dusk", 125, 70, 150, 150),
    };
    // Index 5 is "gone". Its file is removed only now, after addClip has had its thumbnail made,
    // so the grid can still picture a video whose file is absent.
    ASSERT_TRUE(fnd::files::remove(clips[5].path));

    auto list = ZYRVEMultiAssetPickViewController::create();
    // This first picture is replaced below; the call serves to show the picker and wait for its
    // thumbnails before it turns to the groups.
    auto groups = shoot(list, {});
    list->showGroups();
    layout();
    groups = render();

    auto slot = std::make_shared<ZYRVETemplateSlotObject>();
    slot->setTemplateSegment(std::make_shared<ZYRVETemplateSegment>(0, 0, 4));
    auto slotGrid = shoot(ZYRVETemplateSlotPickerViewController::initWithTargetSlot(slot), {});
    auto multiGrid = shoot(ZYRVEMultiAssetPickViewController::create(), {clips[0], clips[3]});

    const double w = groups->size().width, h = groups->size().height, gap = 24, label = 20;
    // Two columns and two rows with gaps around them, and a caption strip above each row; the
    // fourth cell stays empty. Panels of 375 by 667 would give 822 by 1446.
    ui::ImageContext ctx({2 * w + 3 * gap, 2 * h + 2 * (gap + label) + gap}, 2);
    auto& c = ctx.canvas();
    c.setFillColor(ui::Color::rgb(28, 28, 32));
    c.fillRect({0, 0, 2 * w + 3 * gap, 2 * h + 2 * (gap + label) + gap});
    const auto font = ui::Font::systemFont(13);
    const ui::Color caption(0.85, 0.88, 0.92);
    struct Panel {
        std::shared_ptr<ui::Image> image;
        ui::Point at;
        const char* text;
    };
    for (const Panel& p : {Panel{groups, {gap, gap + label}, "the groups with their counts (videos only)"},
                           Panel{slotGrid, {2 * gap + w, gap + label},
                                 "slot picker, 4 s slot: a 0.5 s video greyed out, one not yet downloaded"},
                           Panel{multiGrid, {gap, 2 * (gap + label) + h}, "multi picker: two videos selected"}}) {
        c.drawText(p.text, {p.at.x, p.at.y - label}, font, caption);
        c.drawImage(*p.image, ui::Rect{p.at.x, p.at.y, w, h});
    }
    writeGalleryPicture(*ctx.makeImage(), "asset-picker.png", "ZYR_ASSET_PICKER_OUT");
}

}  // namespace
