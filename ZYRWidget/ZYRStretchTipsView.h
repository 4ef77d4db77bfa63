#pragma once
// The one-line hint bubble: fades in, stays 2 s, fades out by itself.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRImageView.h"
#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRView.h"

class ZYRStretchTipsView : public ZYRView {
public:
    ZYRStretchTipsView() = default;
    explicit ZYRStretchTipsView(const ui::Rect& frame) : ZYRView(frame) {}
    static std::shared_ptr<ZYRStretchTipsView> create(const ui::Rect& frame = {});
    // Builds the subviews (create() and the layout loader call it).
    void commonInit();
    std::string className() const override { return "ZYRStretchTipsView"; }
    // The text of a string-table key; keeps the bottom edge.
    void setContent(const std::string& key);
    void show();
    const std::shared_ptr<ZYRImageView>& backgroundImageView() const { return backgroundImageView_; }
    const std::shared_ptr<ZYRLabel>& tipsLabel() const { return tipsLabel_; }

private:
    std::shared_ptr<ZYRImageView> backgroundImageView_;
    std::shared_ptr<ZYRLabel> tipsLabel_;
};
