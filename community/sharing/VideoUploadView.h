#pragma once
// A stand-alone upload progress card built in code, centred on the screen in
// the interface's orientation: its background, a "uploading" text, a slider
// and a cancel button (which does nothing by itself). No screen shows it yet.
// Main thread.

#include <memory>

#include "ui/View.h"

namespace ui {
class Button;
class Label;
class Slider;
}

class VideoUploadView final : public ui::View {
public:
    static constexpr const char* kBackgroundImage = "share_progress_bg";
    static constexpr const char* kCancelImage = "upload_cancel";
    static constexpr const char* kCancelSelectedImage = "upload_cancel_select";
    static constexpr double kWidth = 200, kHeight = 100;

    // The frame passed in is not used: the card places itself on the screen.
    explicit VideoUploadView(const ui::Rect& ignoredFrame = {});
    std::string className() const override { return "VideoUploadView"; }

    // Where the card stands on a screen of that interface size: centred by a 200 × 100 box.
    static ui::Point cardOrigin(ui::Size interfaceSize);

    // Moves the slider to the value, animated.
    void setProgress(float progress);

    const std::shared_ptr<ui::Slider>& progressView() const { return progressView_; }
    const std::shared_ptr<ui::Button>& cancelBtn() const { return cancelBtn_; }
    const std::shared_ptr<ui::Label>& uploadStatusLabel() const { return uploadStatusLabel_; }

private:
    std::shared_ptr<ui::Slider> progressView_;
    std::shared_ptr<ui::Button> cancelBtn_;
    std::shared_ptr<ui::Label> uploadStatusLabel_;
};
