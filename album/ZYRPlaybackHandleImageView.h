#pragma once
// The cover of the single view: a snapshot of the live picture taken before
// zooming, placed and scaled as the pilot's fingers go until the camera's
// own picture catches up. Transparent to touches; starts invisible.

#include <memory>

#include "ZYRWidget/ZYRView.h"
#include "ui/ImageView.h"

class ZYRPlaybackHandleImageView : public ZYRView {
public:
    explicit ZYRPlaybackHandleImageView(const ui::Rect& frame = {});
    std::string className() const override { return "ZYRPlaybackHandleImageView"; }

    void setImage(ui::ImagePtr image);
    ui::ImagePtr getImage() const;
    // The camera file the image shows (-1: none).
    int currentImageIndex() const { return currentImageIndex_; }
    void setCurrentImageIndex(int index) { currentImageIndex_ = index; }
    const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }

    void setFrame(const ui::Rect& frame) override;

private:
    std::shared_ptr<ui::ImageView> imageView_;
    int currentImageIndex_ = -1;
};
