/*
 * Turns touches off and on for the response lock, and puts the icon above the title by shifting
 * both with negative edge insets.
 */
#include "ZYRWidget/ZYRButton.h"

#include "ui/ImageView.h"
#include "ui/Label.h"

// No timer starts here, so the caller has to pair this with endRecordTime to get touches back.
void ZYRButton::startToRecordTime() {
    needCheckResponseTimeOut_ = true;
    setUserInteractionEnabled(false);
}

void ZYRButton::endRecordTime() {
    needCheckResponseTimeOut_ = false;
    setUserInteractionEnabled(true);
}

// A 24 by 24 icon, a 40 by 16 title and spacing 6 give title insets {0, -24, -30, 0} and image
// insets {-22, 0, 0, -40}. Call it again after the image, title or font changes.
void ZYRButton::centerIconAndTitleWithSpacing(double spacing) {
    double imageW = 0, imageH = 0, titleW = 0, titleH = 0;
    if (currentImage() && imageView()) {
        ui::Size s = imageView()->bounds().size;
        if (s.isEmpty()) s = currentImage()->size();
        imageW = s.width;
        imageH = s.height;
    }
    auto title = currentTitle();
    if (title && !title->empty() && titleLabel()) {
        ui::Size s = titleLabel()->font().sizeOfText(*title);
        titleW = s.width;
        titleH = s.height;
    }
    setTitleEdgeInsets({0, -imageW, -(imageH + spacing), 0});
    setImageEdgeInsets({-(titleH + spacing), 0, 0, -titleW});
}
