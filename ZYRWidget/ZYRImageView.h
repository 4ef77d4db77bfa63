#pragma once
// The kit's image view: nothing beyond the platform's.

#include <string>

#include "ui/ImageView.h"

class ZYRImageView : public ui::ImageView {
public:
    using ui::ImageView::ImageView;
    std::string className() const override { return "ZYRImageView"; }
};
