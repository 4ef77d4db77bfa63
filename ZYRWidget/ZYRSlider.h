/*
 * Holds the state of two controls and passes it between the layout, the callers and the drawing
 * code. The first binds two views by outlet name and keeps them weakly, so something else must own
 * them. The second keeps a count, an index, a direction, a range and a callback; its inline
 * setters store what they are given without comparing one value with another or touching a view.
 */
#pragma once
// Sliders laid out entirely in their layouts: ZYRSlider (a background and
// an icon, a value) and ZYRSliderSwitch (an image switch of up to
// maxSwitchNum positions that only stores its index).

#include <functional>
#include <memory>

#include "ui/Image.h"
#include "ZYRWidget/ZYRImageView.h"
#include "ZYRWidget/ZYRView.h"

class ZYRSlider : public ZYRView {
public:
    using ZYRView::ZYRView;
    std::string className() const override { return "ZYRSlider"; }
    void registerOutlets(ui::OutletRegistry& r) override {
        r.outlet("sliderBg", sliderBg_);
        r.outlet("sliderIcon", sliderIcon_);
    }
    // Null until the outlet is bound, and null again once the bound view is destroyed, so test the
    // result.
    std::shared_ptr<ZYRView> sliderBg() const { return sliderBg_.lock(); }
    std::shared_ptr<ZYRView> sliderIcon() const { return sliderIcon_.lock(); }
    float value() const { return value_; }
    void setValue(float v) { value_ = v; }

private:
    std::weak_ptr<ZYRView> sliderBg_, sliderIcon_;
    float value_ = 0;
};

struct ZYRSwitchRange {
    unsigned location = 0;
    unsigned length = 0;
};

class ZYRSliderSwitch : public ZYRView {
public:
    ZYRSliderSwitch() = default;
    explicit ZYRSliderSwitch(const ui::Rect& frame) : ZYRView(frame) {}
    std::string className() const override { return "ZYRSliderSwitch"; }

    void setBg(ui::ImagePtr bg, ui::ImagePtr switchIcon);
    unsigned selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(unsigned i) { selectedIndex_ = i; }
    // The index is stored at once whatever animated says, and selectCompletion_ is not called.
    void setSelectedIndex(unsigned i, bool animated) { (void)animated; selectedIndex_ = i; }
    unsigned maxSwitchNum() const { return maxSwitchNum_; }
    void setMaxSwitchNum(unsigned n) { maxSwitchNum_ = n; }
    bool isHorizontal() const { return isHorizontal_; }
    void setIsHorizontal(bool h) { isHorizontal_ = h; }
    ZYRSwitchRange switchRange() const { return switchRange_; }
    void setSwitchRange(ZYRSwitchRange r) { switchRange_ = r; }
    // Returns a copy, which is empty until a callback is set; calling an empty std::function
    // throws, so test it first.
    std::function<void(unsigned)> selectCompletion() const { return selectCompletion_; }
    void setSelectCompletion(std::function<void(unsigned)> c) { selectCompletion_ = std::move(c); }
    const std::shared_ptr<ZYRImageView>& bgView() const { return bgView_; }
    const std::shared_ptr<ZYRImageView>& switchIcon() const { return switchIcon_; }

private:
    std::shared_ptr<ZYRImageView> bgView_, switchIcon_;
    unsigned maxSwitchNum_ = 2;
    unsigned selectedIndex_ = 0;
    bool isHorizontal_ = false;
    ZYRSwitchRange switchRange_;
    std::function<void(unsigned)> selectCompletion_;
};
