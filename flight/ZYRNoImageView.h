#pragma once
// The no-signal notice over the live picture: a framed box with the
// localised "warning_no_signal". Made from "ZYRNoImageView.json".

#include <memory>
#include <string>

#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRView.h"

class ZYRNoImageView : public ZYRView {
public:
    using ZYRView::ZYRView;
    std::string className() const override { return "ZYRNoImageView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    // The text and the box's frame (rounded, thin translucent white border).
    void awakeFromNib() override;
    // The box fills the notice and the text its box but for a margin: the notice's width is set from
    // outside (narrower in the corner widget).
    void layoutSubviews() override;

    std::shared_ptr<ZYRView> warningView() const { return warningView_.lock(); }
    std::shared_ptr<ZYRLabel> warningLabel() const { return warningLabel_.lock(); }

private:
    std::weak_ptr<ZYRView> warningView_;
    std::weak_ptr<ZYRLabel> warningLabel_;
};
