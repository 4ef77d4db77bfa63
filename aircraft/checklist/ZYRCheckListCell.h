/*
 * A passive table row: it offers its labels and images through getters, and the code that owns the
 * row writes texts and pictures into them. The views are bound by name in registerOutlets, so
 * until then the getters have nothing to return.
 */
#pragma once
// A check row with a tips text and a detail background (the calibration
// pages' family); filled by its owner.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRImageView.h"
#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRTableViewCell.h"

inline constexpr const char kZYRCheckListCell[] = "ZYRCheckListCell";

class ZYRCheckListCell : public ZYRTableViewCell {
public:
    using ZYRTableViewCell::ZYRTableViewCell;
    std::string className() const override { return kZYRCheckListCell; }
    void registerOutlets(ui::OutletRegistry& r) override;

    // Each getter locks a weak pointer, so the result is null when the view was not bound or is
    // already destroyed; check it before use.
    std::shared_ptr<ZYRImageView> iconImageView() const { return iconImageView_.lock(); }
    std::shared_ptr<ZYRLabel> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<ZYRLabel> tipsLabel() const { return tipsLabel_.lock(); }
    std::shared_ptr<ZYRLabel> dataLabel() const { return dataLabel_.lock(); }
    std::shared_ptr<ui::View> seperatorLineView() const { return seperatorLineView_.lock(); }
    std::shared_ptr<ZYRImageView> accessoryImageView() const { return accessoryImageView_.lock(); }
    std::shared_ptr<ZYRImageView> detailBackgroundImageView() const { return detailBackgroundImageView_.lock(); }

private:
    std::weak_ptr<ZYRImageView> iconImageView_, accessoryImageView_, detailBackgroundImageView_;
    std::weak_ptr<ZYRLabel> titleLabel_, tipsLabel_, dataLabel_;
    std::weak_ptr<ui::View> seperatorLineView_;
};
