#pragma once
// One page of the community's photo pages: the photo at full size with a
// loading indicator, from its layout resource "ZYRCreateZYRScrollPhotoView".
// "FinishLoadingImage" (object none) is posted each time the image view is
// given an image; clearing it posts nothing. Main thread.

#include <memory>
#include <string>

#include "community/feed/ZYRCreateZYRPhotoModel.h"
#include "ui/LayoutResource.h"
#include "ui/View.h"

namespace ui {
class ActivityIndicatorView;
}
class ZYRCreateZYRScrollPhotoImageView;

inline constexpr const char* kZYRFinishLoadingImageNotification = "FinishLoadingImage";

class ZYRCreateZYRScrollPhotoView : public ui::View, public ui::LayoutOwner, public ui::LayoutConfigurable {
public:
    static constexpr const char* kLayoutName = "ZYRCreateZYRScrollPhotoView";
    using ui::View::View;
    ~ZYRCreateZYRScrollPhotoView() override;
    std::string className() const override { return "ZYRCreateZYRScrollPhotoView"; }
    // The viewer's classes for its layout (once).
    static void registerClasses();
    // The first top-level object of its layout; none when it cannot be loaded.
    static std::shared_ptr<ZYRCreateZYRScrollPhotoView> load();

    void registerOutlets(ui::OutletRegistry& registry) override;
    void awakeFromLayout() override { awakeFromNib(); }
    // Starts observing the image view's image.
    void awakeFromNib();

    // Shows the indicator and loads the record's full picture (size 0) with
    // no placeholder; the indicator hides at the picture or the failure.
    void loadImageInImageView();
    bool checkIfImageViewHasImage() const;

    const std::shared_ptr<ZYRCreateZYRPhotoModel>& photoModel() const { return photoModel_; }
    void setPhotoModel(std::shared_ptr<ZYRCreateZYRPhotoModel> model) { photoModel_ = std::move(model); }
    std::shared_ptr<ZYRCreateZYRScrollPhotoImageView> photoImageView() const { return photoImageView_.lock(); }
    std::shared_ptr<ui::ActivityIndicatorView> loadingIndicatorView() const { return loadingIndicatorView_.lock(); }
    int index() const { return index_; }
    void setIndex(int index) { index_ = index; }

private:
    void imageDidChange();

    std::shared_ptr<ZYRCreateZYRPhotoModel> photoModel_;
    std::weak_ptr<ZYRCreateZYRScrollPhotoImageView> photoImageView_;
    std::weak_ptr<ui::ActivityIndicatorView> loadingIndicatorView_;
    int index_ = 0;
};
