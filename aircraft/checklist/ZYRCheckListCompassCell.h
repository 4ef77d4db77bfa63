#pragma once
// The check list's compass row: the state, an error mark while the compass
// reports an error, the calibrate button and the help button.

#include <functional>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRImageView.h"
#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRTableViewCell.h"
#include "ui/Button.h"

inline constexpr const char kZYRCheckListCompassCell[] = "ZYRCheckListCompassCell";

class ZYRCheckListCompassCell : public ZYRTableViewCell {
public:
    using ZYRTableViewCell::ZYRTableViewCell;
    std::string className() const override { return kZYRCheckListCompassCell; }
    void registerOutlets(ui::OutletRegistry& r) override;
    // Titles the calibrate button.
    void awakeFromNib() override;

    // Each runs its block when one is set.
    void calibrateButtonAction();
    void questionMarkButtonAction();
    void setCalibrateBlock(std::function<void()> b) { calibrateBlock_ = std::move(b); }
    void setQuestionMarkBlock(std::function<void()> b) { questionMarkBlock_ = std::move(b); }

    std::shared_ptr<ZYRImageView> iconImageView() const { return iconImageView_.lock(); }
    std::shared_ptr<ZYRLabel> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<ZYRLabel> dataLabel() const { return dataLabel_.lock(); }
    std::shared_ptr<ui::View> seperatorLineView() const { return seperatorLineView_.lock(); }
    std::shared_ptr<ui::View> errorView() const { return errorView_.lock(); }
    std::shared_ptr<ui::Label> statusLabel() const { return statusLabel_.lock(); }
    std::shared_ptr<ui::Button> calibrateButton() const { return calibrateButton_.lock(); }
    // The status label is widened once for the longer Japanese texts, not on every reuse.
    bool isJapaneseWidened() const { return japaneseWidened_; }
    void setJapaneseWidened(bool w) { japaneseWidened_ = w; }

private:
    std::weak_ptr<ZYRImageView> iconImageView_;
    std::weak_ptr<ZYRLabel> titleLabel_, dataLabel_;
    std::weak_ptr<ui::View> seperatorLineView_, errorView_;
    std::weak_ptr<ui::Label> statusLabel_;
    std::weak_ptr<ui::Button> calibrateButton_;
    std::function<void()> calibrateBlock_, questionMarkBlock_;
    bool japaneseWidened_ = false;
};
