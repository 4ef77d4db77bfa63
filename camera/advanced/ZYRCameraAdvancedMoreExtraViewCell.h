#pragma once
// One value of an extra view's grid: a picture with its caption (type 0),
// a text (type 1) or a picture filling the cell under a dark gradient
// (type 2, digital filter), with a touch highlight and the current-value mark.

#include <memory>
#include <string>

#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ZYRWidget/ZYRView.h"

class ZYRCameraAdvancedMoreExtraViewCell;

class ZYRCameraAdvancedMoreExtraViewCellDelegate {
public:
    virtual ~ZYRCameraAdvancedMoreExtraViewCellDelegate() = default;
    virtual void buttonTouched(ZYRCameraAdvancedMoreExtraViewCell& cell) { (void)cell; }
};

inline constexpr unsigned kZYRMoreExtraCellTypeImage = 0;
inline constexpr unsigned kZYRMoreExtraCellTypeText = 1;
inline constexpr unsigned kZYRMoreExtraCellTypeFilter = 2;

class ZYRCameraAdvancedMoreExtraViewCell : public ZYRView {
public:
    std::string className() const override { return "ZYRCameraAdvancedMoreExtraViewCell"; }
    bool initWithDefaultNib(fnd::Error* error = nullptr) override;
    void registerOutlets(ui::OutletRegistry& r) override;

    // The cell size of the layout resource, loaded once and kept for the class.
    static ui::Size getCellSize();

    std::shared_ptr<ui::Button> button() const { return button_.lock(); }
    std::shared_ptr<ui::ImageView> icon() const { return icon_.lock(); }
    std::shared_ptr<ui::Label> intro() const { return intro_.lock(); }
    std::shared_ptr<ui::Label> title() const { return title_.lock(); }
    std::shared_ptr<ui::View> highlighted() const { return highlighted_.lock(); }
    std::shared_ptr<ui::View> select() const { return select_.lock(); }

    unsigned type() const { return type_; }
    void setType(unsigned type);

    std::shared_ptr<ZYRCameraAdvancedMoreExtraViewCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZYRCameraAdvancedMoreExtraViewCellDelegate> d) { delegate_ = std::move(d); }

    // The button's action.
    void onTouchedDown();

private:
    std::weak_ptr<ui::Button> button_;
    std::weak_ptr<ui::ImageView> icon_;
    std::weak_ptr<ui::Label> intro_;
    std::weak_ptr<ui::Label> title_;
    std::weak_ptr<ui::View> highlighted_;
    std::weak_ptr<ui::View> select_;
    std::weak_ptr<ZYRCameraAdvancedMoreExtraViewCellDelegate> delegate_;
    unsigned type_ = kZYRMoreExtraCellTypeImage;
    std::shared_ptr<ui::GradientLayer> gradient_;
};

using ZYRCameraAdvancedMoreExtraViewCellPtr = std::shared_ptr<ZYRCameraAdvancedMoreExtraViewCell>;
