#pragma once
// A horizontal progress bar that animates to its value (not clamped).

#include <memory>

#include "ui/View.h"

class ZYRProgressView : public ui::View {
public:
    ZYRProgressView() { initView(); }
    explicit ZYRProgressView(const ui::Rect& frame) : ui::View(frame) { initView(); }
    std::string className() const override { return "ZYRProgressView"; }
    void setProgressColor(ui::Color c);
    void setTrackColor(ui::Color c);
    float progress() const { return progress_; }
    void setProgress(float p) { setProgress(p, true); }
    void setProgress(float p, bool animated);
    const std::shared_ptr<ui::View>& progressView() const { return progressView_; }
    // The fill and the rounding follow the bar's height (a layout gives the frame after creation).
    void setFrame(const ui::Rect& frame) override;
    void setBounds(const ui::Rect& bounds) override;

private:
    void initView();
    void fitFill();
    std::shared_ptr<ui::View> progressView_;
    float progress_ = 0;
};
