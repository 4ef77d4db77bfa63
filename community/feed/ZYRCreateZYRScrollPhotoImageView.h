#pragma once
// The photo viewer's image view: it tells its owner each time its image is
// set through it (the viewer's observation of the "image" key).

#include <functional>

#include "ui/ImageView.h"

class ZYRCreateZYRScrollPhotoImageView : public ui::ImageView {
public:
    using ui::ImageView::ImageView;
    std::string className() const override { return "ZYRCreateZYRScrollPhotoImageView"; }

    // Sets the image, then runs the observer (setting the same image again runs it again).
    void setImage(ui::ImagePtr image);
    void setImageObserver(std::function<void()> observer) { observer_ = std::move(observer); }

private:
    std::function<void()> observer_;
};
