#pragma once
// One album item's view in the grid: its thumbnail, the duration badge of
// videos and recordings, the selection mark and a recording's conversion
// progress. The grid keeps one per item for its own life and moves it into
// whichever cell shows the item, so marks and progress outlive cell reuse.
// Main thread.

#include <memory>

#include "ZYRWidget/ZYRView.h"
#include "media/ZYRAlbumModel.h"

namespace ui {
class ActivityIndicatorView;
class Button;
class CircularProgressView;
class ImageView;
class Label;
}  // namespace ui

class ZYRAlbumStyleView;

class ZYRAlbumStyleViewDelegate {
public:
    virtual ~ZYRAlbumStyleViewDelegate() = default;
    virtual void touchDownOnZYRAlbumStyleView(ZYRAlbumStyleView& view) = 0;
};

class ZYRAlbumStyleView : public ZYRView {
public:
    static constexpr const char* kSelectedImageName = "usercenter_album_item_selected.png";
    static constexpr double kProgressSide = 40;
    // The selection button's background while selected.
    static constexpr ui::Color kSelectedColor{0, 0.847, 1.0, 0.4};

    std::string className() const override { return "ZYRAlbumStyleView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidInit() override { initContent(); }
    void awakeFromNib() override { initContent(); }

    const ZYRAlbumModelPtr& contentModel() const { return contentModel_; }
    void setContentModel(ZYRAlbumModelPtr item);
    // 1 selected (the mark), anything else not.
    unsigned selectedState() const { return selectedState_; }
    void setSelectedState(unsigned state);
    // 0..1 shows the cover with the ring; any other value (-1) hides it.
    float progress() const { return progress_; }
    void setProgress(float p);
    void setDelegate(std::weak_ptr<ZYRAlbumStyleViewDelegate> d) { delegate_ = std::move(d); }
    void selectContentButtonAction();

    std::shared_ptr<ui::ImageView> photoImageView() const { return photoImageView_.lock(); }
    std::shared_ptr<ui::Label> videoTimeLabel() const { return videoTimeLabel_.lock(); }
    std::shared_ptr<ui::View> videoDurationView() const { return videoDurationView_.lock(); }
    std::shared_ptr<ui::Button> selectContentButton() const { return selectContentButton_.lock(); }
    std::shared_ptr<ui::ActivityIndicatorView> loadingIndicatorView() const { return loadingIndicatorView_.lock(); }
    std::shared_ptr<ui::View> processCover() const { return processCover_.lock(); }
    const std::shared_ptr<ui::CircularProgressView>& progressView() const { return progressView_; }
    const std::shared_ptr<ui::View>& contentView() const { return contentView_; }

private:
    void initContent();

    ZYRAlbumModelPtr contentModel_;
    unsigned selectedState_ = 0;
    float progress_ = 0;
    std::weak_ptr<ZYRAlbumStyleViewDelegate> delegate_;
    std::shared_ptr<ui::CircularProgressView> progressView_;
    std::shared_ptr<ui::View> contentView_;
    std::weak_ptr<ui::ImageView> photoImageView_;
    std::weak_ptr<ui::Label> videoTimeLabel_;
    std::weak_ptr<ui::View> videoDurationView_;
    std::weak_ptr<ui::Button> selectContentButton_;
    std::weak_ptr<ui::ActivityIndicatorView> loadingIndicatorView_;
    std::weak_ptr<ui::View> processCover_;
};

using ZYRAlbumStyleViewPtr = std::shared_ptr<ZYRAlbumStyleView>;
