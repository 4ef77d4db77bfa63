#pragma once
// One page of the album preview: a zooming scroll view showing one item's
// picture fitted to the page, a spinner while the picture loads, and for a
// video a play button in the middle that asks the action delegate to play.
// Main thread.

#include <memory>

#include "imagecache/ImageCache.h"
#include "media/ZYRAlbumModel.h"
#include "ui/ScrollView.h"

namespace ui {
class ActivityIndicatorView;
class Button;
class ImageView;
}  // namespace ui

class ZYRAlbumScrollPhotoView;

class ZYRAlbumScrollPhotoViewDelegate {
public:
    virtual ~ZYRAlbumScrollPhotoViewDelegate() = default;
    virtual void videoPlayButtonAction(ZYRAlbumScrollPhotoView& page) { (void)page; }
};

class ZYRAlbumScrollPhotoView : public ui::ScrollView {
public:
    // The play button's side in points.
    static constexpr double kVideoButtonSize = 109;
    static constexpr const char* kVideoButtonImage = "fpv_playback_play_btn.png";

    explicit ZYRAlbumScrollPhotoView(const ui::Rect& frame = {});
    ~ZYRAlbumScrollPhotoView() override;
    std::string className() const override { return "ZYRAlbumScrollPhotoView"; }

    const ZYRAlbumModelPtr& photoModel() const { return photoModel_; }
    void setPhotoModel(ZYRAlbumModelPtr model) { photoModel_ = std::move(model); }
    int index() const { return index_; }
    void setIndex(int index) { index_ = index; }

    const ui::ImagePtr& image() const { return image_; }
    // Fits the picture and sets its zoom range; none resets the page.
    void setImage(ui::ImagePtr image);
    bool loading() const { return loading_; }
    // While loading the spinner turns and the page ignores touches.
    void setLoading(bool loading);
    bool isVideo() const { return isVideo_; }
    // A video shows the play button and cannot zoom.
    void setIsVideo(bool isVideo);

    // The pending picture load (cancelled when the page is recycled).
    const imagecache::OperationPtr& loadingProcess() const { return loadingProcess_; }
    void setLoadingProcess(imagecache::OperationPtr op) { loadingProcess_ = std::move(op); }

    void setActionDelegate(std::weak_ptr<ZYRAlbumScrollPhotoViewDelegate> d) { actionDelegate_ = std::move(d); }

    double imageMinZoomScale() const { return imageMinZoomScale_; }
    double imageMaxZoomScale() const { return imageMaxZoomScale_; }

    const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<ui::ActivityIndicatorView>& loadingIndicator() const { return loadingIndicator_; }
    // Made when the page first shows a video.
    const std::shared_ptr<ui::Button>& videoButton() const { return videoButton_; }

    // A picture smaller than the page sits in its middle.
    void centerContent();
    void videoPlayButton();

    void setFrame(const ui::Rect& frame) override;

private:
    class ZoomDelegate;
    void resetZoom();

    std::shared_ptr<ZoomDelegate> zoomDelegate_;
    ZYRAlbumModelPtr photoModel_;
    int index_ = 0;
    ui::ImagePtr image_;
    bool loading_ = false;
    bool isVideo_ = false;
    imagecache::OperationPtr loadingProcess_;
    std::weak_ptr<ZYRAlbumScrollPhotoViewDelegate> actionDelegate_;
    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<ui::ActivityIndicatorView> loadingIndicator_;
    std::shared_ptr<ui::Button> videoButton_;
    double imageMinZoomScale_ = 1;
    double imageMaxZoomScale_ = 1;
};

using ZYRAlbumScrollPhotoViewPtr = std::shared_ptr<ZYRAlbumScrollPhotoView>;
