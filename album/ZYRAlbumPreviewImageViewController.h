#pragma once
// The album preview: the items of one album section full screen, one page
// per item, swiping sideways; photos at full resolution with pinch zoom,
// videos with a play button that opens the movie player. A top bar (back,
// share, photo info, comments, clip, download, the item's name), a bottom
// bar for items that are not local files, and three side panels, one open
// at a time. The album grid makes one and reuses it. Main thread.

#include <memory>
#include <vector>

#include "ZYRWidget/ZYRViewController.h"
#include "media/ZYRAlbumModel.h"

class ZYRAlbumViewController;
class ZYRAlbumScrollPhotoView;

class ZYRAlbumPreviewImageViewController : public ZYRViewController {
public:
    ZYRAlbumPreviewImageViewController();
    ~ZYRAlbumPreviewImageViewController() override;
    std::string className() const override { return "ZYRAlbumPreviewImageViewController"; }

    // The items, in page order.
    void updateScrollViewDataSourceWithArray(std::vector<ZYRAlbumModelPtr> items);
    // Shows that item's page at once (an item of the array).
    void switchToSpecificPagePhotoModel(const ZYRAlbumModelPtr& item);
    void showBarViewsWhenEnter() {}
    // The user centre that shows the preview (presents the movie player), or none.
    void setUserCenterController(std::weak_ptr<ui::ViewController> controller) { userCenterController_ = std::move(controller); }
    // The grid: its collection view reloads when the preview closes.
    void setAlbumVC(std::weak_ptr<ZYRAlbumViewController> album) { albumVC_ = std::move(album); }

    const std::vector<ZYRAlbumModelPtr>& scrollViewPhotoModelArray() const { return items_; }

private:
    std::vector<ZYRAlbumModelPtr> items_;
    std::weak_ptr<ui::ViewController> userCenterController_;
    std::weak_ptr<ZYRAlbumViewController> albumVC_;
};
