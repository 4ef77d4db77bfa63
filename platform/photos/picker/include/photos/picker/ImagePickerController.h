#pragma once
// The image picker on the asset picker: the photo-library and saved-photos
// sources open the library's pictures (photos only, the saved-photos group)
// as a grid; a tap decodes the picture, upright, within the decoder's pixel
// budget and hands it to the delegate's didFinishPickingImage (a picture
// that does not decode keeps the picker open with an alert); Cancel goes to
// imagePickerControllerDidCancel, whose default dismisses the picker. There
// is no camera here: isSourceTypeAvailable(Camera) is false and the camera
// source cannot be chosen.

#include <memory>
#include <string>

#include "fnd/Value.h"
#include "photos/picker/AssetPickerController.h"

namespace ui {
class Image;
}

namespace photos {

class ImagePickerController;

// The platform's values.
enum class ImagePickerControllerSourceType { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };
enum class ImagePickerControllerCameraDevice { Rear = 0, Front = 1 };

class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate() = default;
    // editingInfo: "UIImagePickerControllerReferenceURL" (the asset's URL) and
    // "UIImagePickerControllerMediaType" ("public.image").
    virtual void imagePickerControllerDidFinishPickingImage(ImagePickerController& picker,
                                                           std::shared_ptr<ui::Image> image,
                                                           const fnd::Dictionary& editingInfo) = 0;
    // Default: the picker is dismissed.
    virtual void imagePickerControllerDidCancel(ImagePickerController& picker);
};

class ImagePickerController : public AssetPickerController {
public:
    static constexpr const char* kReferenceURLKey = "UIImagePickerControllerReferenceURL";
    static constexpr const char* kMediaTypeKey = "UIImagePickerControllerMediaType";

    explicit ImagePickerController(std::shared_ptr<Library> library = nullptr);
    ~ImagePickerController() override;
    std::string className() const override { return "ImagePickerController"; }

    static bool isSourceTypeAvailable(ImagePickerControllerSourceType type);
    static bool isCameraDeviceAvailable(ImagePickerControllerCameraDevice device);

    ImagePickerControllerSourceType sourceType() const { return sourceType_; }
    // An unavailable source is refused (logged; the source stays).
    void setSourceType(ImagePickerControllerSourceType type);
    ImagePickerControllerCameraDevice cameraDevice() const { return cameraDevice_; }
    void setCameraDevice(ImagePickerControllerCameraDevice device) { cameraDevice_ = device; }

    std::shared_ptr<ImagePickerControllerDelegate> imageDelegate() const { return imageDelegate_.lock(); }
    void setImageDelegate(std::weak_ptr<ImagePickerControllerDelegate> d) { imageDelegate_ = std::move(d); }

    // What a tap on a picture does (tests call it with the asset).
    void pickAsset(const Asset& asset);

    void viewDidLoad() override;

private:
    class Hooks;
    std::shared_ptr<Hooks> hooks_;
    std::weak_ptr<ImagePickerControllerDelegate> imageDelegate_;
    ImagePickerControllerSourceType sourceType_ = ImagePickerControllerSourceType::PhotoLibrary;
    ImagePickerControllerCameraDevice cameraDevice_ = ImagePickerControllerCameraDevice::Rear;
};

}  // namespace photos
