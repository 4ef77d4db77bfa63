/*
 * Builds an upload progress card whose whole layout is made in the constructor. It works out the
 * screen's size for the current orientation, centres the frame there, then stacks a background
 * picture, a status text, a slider and a cancel button. After that only setProgress changes
 * anything here, by moving the slider.
 */
#include "community/sharing/VideoUploadView.h"

#include "ZYRWidget/ZYRViewController.h"
#include "community/sharing/ZYRAlbumUploadView.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Screen.h"
#include "ui/Slider.h"
#include "ui/Strings.h"

// On a 320 by 480 interface this gives x = (320 - 200) / 2 = 60 and y = (480 - 100) / 2 = 190.
ui::Point VideoUploadView::cardOrigin(ui::Size s) { return {(s.width - kWidth) / 2, (s.height - kHeight) / 2}; }

VideoUploadView::VideoUploadView(const ui::Rect&) {
    // Older systems give the screen's bounds unrotated.
    const ui::Size screen = ZYRViewController::interfaceSize(
        ui::Screen::main().bounds().size, ui::Device::systemVersionNumber(), ui::Device::statusBarOrientation());
    auto background = ui::Image::named(kBackgroundImage);
    // Without the background picture the card falls back to 200 by 100; the picture view and the
    // status text below take their width from whichever size was used.
    const ui::Size size = background ? background->size() : ui::Size{kWidth, kHeight};
    setFrame({cardOrigin(screen), size});
    setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin | ui::FlexibleTopMargin |
                        ui::FlexibleBottomMargin);

    auto backgroundView = std::make_shared<ui::ImageView>(background);
    backgroundView->setFrame({0, 0, size.width, size.height});
    addSubview(backgroundView);

    uploadStatusLabel_ = std::make_shared<ui::Label>(ui::Rect{0, 10, size.width, 30});
    uploadStatusLabel_->setBackgroundColor(ui::Color::clear());
    uploadStatusLabel_->setTextAlignment(ui::TextAlignment::Center);
    uploadStatusLabel_->setTextColor(ui::Color::white());
    uploadStatusLabel_->setText(ui::localizedString("uploading"));
    addSubview(uploadStatusLabel_);

    progressView_ = std::make_shared<ui::Slider>(ui::Rect{10, 45, 170, 20});
    // The slider only displays progress, so touches must not drag it to another value.
    progressView_->setUserInteractionEnabled(false);
    ZYRAlbumUploadView::applySliderImages(*progressView_);
    addSubview(progressView_);

    auto cancel = ui::Image::named(kCancelImage);
    // Fallback size without the picture: from x = 11 a width of 178 ends at 189, inside a card 200
    // wide.
    const ui::Size buttonSize = cancel ? cancel->size() : ui::Size{178, 20};
    cancelBtn_ = std::make_shared<ui::Button>(ui::Rect{11, 75, buttonSize.width, buttonSize.height});
    cancelBtn_->setTitle(ui::localizedString("Cancel"));
    cancelBtn_->setBackgroundImage(cancel, ui::ControlStateNormal);
    auto selected = ui::Image::named(kCancelSelectedImage);
    cancelBtn_->setBackgroundImage(selected, ui::ControlStateHighlighted);
    cancelBtn_->setBackgroundImage(selected, ui::ControlStateSelected);
    addSubview(cancelBtn_);
}

void VideoUploadView::setProgress(float progress) { progressView_->setValue(progress, true); }
