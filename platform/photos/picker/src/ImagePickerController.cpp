/*
 * Turns the asset picker into a photo picker in which one tap finishes the job. The constructor
 * installs a private hooks object as the asset picker's delegate; its selection hook passes the
 * tapped asset to pickAsset, which decodes the picture, applies its orientation and hands it to
 * the image delegate. Cancel goes to that same delegate, and with none set both paths dismiss the
 * picker directly. A picture that does not decode raises an alert and leaves the picker up.
 */
#include "photos/picker/ImagePickerController.h"

#include "fnd/Console.h"
#include "fnd/ThreadCheck.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Strings.h"

namespace photos {

void ImagePickerControllerDelegate::imagePickerControllerDidCancel(ImagePickerController& picker) {
    picker.dismissPicker(true);
}

// The asset picker's hooks: the saved photos open first, a tap picks.
class ImagePickerController::Hooks : public AssetPickerControllerDelegate {
public:
    explicit Hooks(ImagePickerController& owner) : owner_(owner) {}
    void assetPickerControllerDidFinishPickingAssets(AssetPickerController&, const std::vector<Asset>& assets) override {
        // Just the first asset counts; an empty list leaves the picker up and the image delegate
        // untold.
        if (!assets.empty()) owner_.pickAsset(assets.front());
    }
    void assetPickerControllerDidCancel(AssetPickerController&) override {
        if (auto d = owner_.imageDelegate()) d->imagePickerControllerDidCancel(owner_);
        else owner_.dismissPicker(true);
    }
    bool assetPickerControllerIsDefaultAssetsGroup(AssetPickerController&, const Group& group) override {
        return (group.type & kGroupSavedPhotos) != 0;
    }
    bool assetPickerControllerShouldSelectAsset(AssetPickerController&, const Asset& asset) override {
        // Picked at once; the grid keeps no selection.
        const Asset picked = asset;
        // Working on the copy keeps the asset valid while the delegate runs, whatever becomes of
        // the reference passed in.
        owner_.pickAsset(picked);
        return false;
    }

private:
    ImagePickerController& owner_;
};

ImagePickerController::ImagePickerController(std::shared_ptr<Library> library)
    : AssetPickerController(std::move(library)), hooks_(std::make_shared<Hooks>(*this)) {
    setAssetsFilter(AssetFilter::Photos);
    setShowsCancelButton(true);
    setDelegate(hooks_);
}

ImagePickerController::~ImagePickerController() = default;

bool ImagePickerController::isSourceTypeAvailable(ImagePickerControllerSourceType type) {
    return type != ImagePickerControllerSourceType::Camera;
}

bool ImagePickerController::isCameraDeviceAvailable(ImagePickerControllerCameraDevice) { return false; }

void ImagePickerController::setSourceType(ImagePickerControllerSourceType type) {
    // A refused type leaves the earlier sourceType_ in place.
    if (!isSourceTypeAvailable(type)) {
        fnd::consoleWrite("ImagePickerController: source type " + std::to_string(int(type)) + " is not available");
        return;
    }
    sourceType_ = type;
}

void ImagePickerController::viewDidLoad() {
    AssetPickerController::viewDidLoad();
    // One tap picks: there is nothing to be done with a selection.
    if (auto& done = doneButton()) done->setHidden(true);
}

void ImagePickerController::pickAsset(const Asset& asset) {
    ZYR_ASSERT_MAIN_THREAD();
    // The decoder refuses pictures past its pixel budget, and files that are no picture.
    auto image = asset.type == AssetType::Photo ? library()->fullResolutionImage(asset) : nullptr;
    // An asset that is not a photo ends here too, its image being null without the library being
    // asked.
    if (!image) {
        fnd::consoleWrite("ImagePickerController: the picture " + asset.url + " does not decode");
        auto alert = std::make_shared<ui::AlertView>(ui::localizedString("imagePicker_picture_unreadable"), "",
                                                     std::weak_ptr<ui::AlertViewDelegate>(),
                                                     ui::localizedString("OK"));
        alert->show();
        return;
    }
    // Checked before the cast: 0, negative values and anything above 7 leave the image as decoded.
    if (asset.orientation > 0 && asset.orientation <= 7)
        image = image->withOrientation(static_cast<ui::ImageOrientation>(asset.orientation));
    fnd::Dictionary info;
    info.set(kReferenceURLKey, asset.url);
    info.set(kMediaTypeKey, std::string("public.image"));
    // Holds the picker until this method returns, since the delegate may let go of it inside the
    // callback.
    auto keep = self();
    if (auto d = imageDelegate()) d->imagePickerControllerDidFinishPickingImage(*this, image, info);
    else dismissPicker(true);
}

}  // namespace photos
