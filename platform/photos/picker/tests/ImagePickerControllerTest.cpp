// The image picker on a library in the test's container: no camera, the
// saved photos' pictures in a grid, a tap hands the picture decoded, one past
// the decoder's budget is refused with an alert, and cancel.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fnd/Value.h"
#include "photos/PhotoLibrary.h"
#include "photos/picker/AssetPickerCell.h"
#include "photos/picker/ImagePickerController.h"
#include "platform/photos/tests/PhotoTestFiles.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ViewController.h"
#include "ui/testing/ScreenTest.h"

namespace imagepickertest {

// A PNG header of 20000 x 20000 pixels: past the decoder's budget.
std::vector<std::uint8_t> oversizedPng() {
    // The CRC-32 that PNG asks for at the end of a chunk, worked bit by bit. The mask 0u - (crc &
    // 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is mixed in
    // without a branch.
    auto crc32 = [](const std::string& bytes) {
        std::uint32_t crc = 0xFFFFFFFFu;
        for (unsigned char b : bytes) {
            crc ^= b;
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    // Big-endian, as PNG stores its numbers: 20000 is 0x4E20 and comes out as the bytes 00 00 4E
    // 20.
    auto be32 = [](std::uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    // The length counts the data alone, while the checksum covers the type and the data. An empty
    // chunk such as IEND therefore still has four type bytes under its checksum.
    auto chunk = [&](const std::string& type, const std::string& data) {
        return be32(static_cast<std::uint32_t>(data.size())) + type + data + be32(crc32(type + data));
    };
    // Width, height, then eight bits a channel and colour type 6, which is RGBA. At four bytes a
    // pixel the picture would decode to 1.6 billion bytes, though the file itself is under 200
    // bytes.
    const std::string header = be32(20000) + be32(20000) + std::string{8, 6, 0, 0, 0};
    std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) +
                      chunk("IDAT", std::string(64, '\0')) + chunk("IEND", "");
    return {png.begin(), png.end()};
}

// Records what the picker reports so that a test can read it after the tap. A finished pick does
// not call the base class, so the picker stays presented; a cancel does, and that is what
// dismisses it.
struct Picks : photos::ImagePickerControllerDelegate {
    std::vector<std::shared_ptr<ui::Image>> images;
    std::vector<std::string> urls;
    int cancels = 0;
    void imagePickerControllerDidFinishPickingImage(photos::ImagePickerController&, std::shared_ptr<ui::Image> image,
                                                   const fnd::Dictionary& info) override {
        images.push_back(image);
        if (auto* url = info.find(photos::ImagePickerController::kReferenceURLKey)) urls.push_back(url->string());
    }
    void imagePickerControllerDidCancel(photos::ImagePickerController& picker) override {
        ++cancels;
        ImagePickerControllerDelegate::imagePickerControllerDidCancel(picker);
    }
};

// Each test starts with one photo, one oversized picture and one movie already in the library and
// the picker presented. The assets are written before the picker is made, so its first look at the
// library can find all three.
class ImagePickerTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        library = photos::Library::shared();
        fnd::OptionalError error;
        // 40 x 30 stored with EXIF orientation 6: upright it is 30 x 40.
        photo = *library->writeImageData(photostest::jpeg(40, 30, 6), "JPG", &error);
        // The library stores the bytes without decoding them, and readJpegInfo turns a PNG away at
        // its first two bytes, so the write succeeds and the refusal is left to the picker.
        auto png = oversizedPng();
        huge = *library->writeImageData(png, "PNG", &error);
        movie = *library->writeVideoAtPath(photostest::movie("clip.mov"), &error);
        picks = std::make_shared<Picks>();
        root = std::make_shared<ui::ViewController>();
        show(root);
        picker = std::make_shared<photos::ImagePickerController>();
        picker->setImageDelegate(picks);
        root->present(picker, false);
        step(0.01);  // the groups arrive on the main queue
        layout();
    }
    // Looks the asset up by id, so the tests do not depend on the grid's order. A missing asset
    // fails the test but still returns 0, because the caller needs an index to go on with.
    std::size_t indexOf(const photos::Asset& asset) const {
        for (std::size_t i = 0; i < picker->assets().size(); ++i)
            if (picker->assets()[i].id == asset.id) return i;
        ADD_FAILURE() << asset.id << " not in the grid";
        return 0;
    }
    void tapAsset(const photos::Asset& asset) {
        auto cell = picker->cellForAsset(indexOf(asset));
        ASSERT_TRUE(cell);
        tap(*cell);
        step(0.01);
    }
    std::shared_ptr<photos::Library> library;
    photos::Asset photo, huge, movie;
    std::shared_ptr<Picks> picks;
    std::shared_ptr<ui::ViewController> root;
    std::shared_ptr<photos::ImagePickerController> picker;
};

TEST_F(ImagePickerTest, ThereIsNoCamera) {
    using Source = photos::ImagePickerControllerSourceType;
    EXPECT_FALSE(photos::ImagePickerController::isSourceTypeAvailable(Source::Camera));
    EXPECT_TRUE(photos::ImagePickerController::isSourceTypeAvailable(Source::PhotoLibrary));
    EXPECT_TRUE(photos::ImagePickerController::isSourceTypeAvailable(Source::SavedPhotosAlbum));
    EXPECT_FALSE(photos::ImagePickerController::isCameraDeviceAvailable(photos::ImagePickerControllerCameraDevice::Front));
    picker->setSourceType(Source::Camera);
    EXPECT_EQ(picker->sourceType(), Source::PhotoLibrary);
}

TEST_F(ImagePickerTest, TheSavedPhotosOpenAsAGridOfPicturesOnly) {
    ASSERT_TRUE(picker->openGroup());
    EXPECT_EQ(picker->openGroup()->persistentId, photos::kSavedPhotosGroupId);
    ASSERT_EQ(picker->assets().size(), 2u);  // the movie is left out
    for (const auto& a : picker->assets()) EXPECT_EQ(a.type, photos::AssetType::Photo);
    EXPECT_TRUE(picker->doneButton()->isHidden());
    EXPECT_FALSE(picker->cancelButton()->isHidden());
}

TEST_F(ImagePickerTest, ATapHandsThePictureDecodedAndUpright) {
    tapAsset(photo);
    ASSERT_EQ(picks->images.size(), 1u);
    ASSERT_TRUE(picks->images[0]);
    // The file holds 40 x 30; the swapped sides prove that the orientation has been applied to the
    // picture.
    EXPECT_EQ(picks->images[0]->pixelWidth(), 30);
    EXPECT_EQ(picks->images[0]->pixelHeight(), 40);
    EXPECT_EQ(picks->urls, (std::vector<std::string>{photo.url}));
    EXPECT_TRUE(picker->selectedAssets().empty());
    EXPECT_EQ(root->presentedViewController(), picker);  // closing is the delegate's business
}

TEST_F(ImagePickerTest, APicturePastTheBudgetIsRefusedWithAnAlert) {
    tapAsset(huge);
    EXPECT_TRUE(picks->images.empty());
    auto alert = ui::AlertView::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "This picture cannot be opened.");
    tap(*alert->buttons()[0]);
    EXPECT_EQ(root->presentedViewController(), picker);
    // A second pick shows that the refusal leaves the picker usable, and the count of one that the
    // refused picture was not handed over.
    tapAsset(photo);
    EXPECT_EQ(picks->images.size(), 1u);
}

TEST_F(ImagePickerTest, CancelTellsTheDelegateWhichDismisses) {
    tap(*picker->cancelButton());
    settle();
    EXPECT_EQ(picks->cancels, 1);
    EXPECT_FALSE(root->presentedViewController());
}

}  // namespace imagepickertest
