#pragma once
// The check list's card row: the free space with the format button beside
// it, or the card's state in red while it warns. On the pad the status area
// is built in code, sized to the free-space text.

#include <functional>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRImageView.h"
#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRTableViewCell.h"
#include "ui/Button.h"
#include "ui/Font.h"

inline constexpr const char kZYRCheckListSDCardCell[] = "ZYRCheckListSDCardCell";

class ZYRCheckListSDCardCell : public ZYRTableViewCell {
public:
    using ZYRTableViewCell::ZYRTableViewCell;
    std::string className() const override { return kZYRCheckListSDCardCell; }
    void registerOutlets(ui::OutletRegistry& r) override;
    void awakeFromNib() override;

    void formatSDCardButtonAction();
    void setFormatSDCardBlock(std::function<void()> b) { formatSDCardBlock_ = std::move(b); }
    // An empty text hides the format button; a text shows beside it.
    void updateNormalStatusViewWithText(const std::string& text);
    static ui::Size sizeOfString(const std::string& text, const ui::Font& font);

    std::shared_ptr<ZYRImageView> iconImageView() const { return iconImageView_.lock(); }
    std::shared_ptr<ZYRLabel> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<ui::View> seperatorLineView() const { return seperatorLineView_.lock(); }
    std::shared_ptr<ui::Label> sdStatusLabel() const { return sdStatusLabel_.lock(); }
    std::shared_ptr<ui::Label> sdCardCapacity() const { return sdCardCapacity_.lock(); }
    std::shared_ptr<ui::Button> formatButton() const { return formatButton_.lock(); }
    std::shared_ptr<ui::View> normalStatusView() const { return normalStatusView_.lock(); }
    std::shared_ptr<ui::View> rightPaddingView() const { return rightPaddingView_.lock(); }

private:
    void buildPadStatusArea();

    std::weak_ptr<ZYRImageView> iconImageView_;
    std::weak_ptr<ZYRLabel> titleLabel_;
    std::weak_ptr<ui::View> seperatorLineView_, normalStatusView_, rightPaddingView_;
    std::weak_ptr<ui::Label> sdStatusLabel_, sdCardCapacity_;
    std::weak_ptr<ui::Button> formatButton_;
    // The pad's code-built area (the cell owns it through its subviews).
    bool padLayout_ = false;
    std::function<void()> formatSDCardBlock_;
};
