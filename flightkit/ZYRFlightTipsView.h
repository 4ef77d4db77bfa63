#pragma once
// The banner of an automatic take-off (type 0), landing (1) or go-home (2):
// an icon by type, "height: 12.3M" (or the distance while going home) in the
// app's unit, and a cancel button reported to the delegate with the type.
// Starts hidden; show and close fade (0.3 s) and are idempotent.

#include <memory>
#include <string>

#include "ui/Image.h"
#include "ZYRWidget/ZYRButton.h"
#include "ZYRWidget/ZYRImageView.h"
#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRView.h"

class ZYRFlightTipsView;

inline constexpr int kZYRFlightTipsTypeTakeoff = 0;
inline constexpr int kZYRFlightTipsTypeLanding = 1;
inline constexpr int kZYRFlightTipsTypeGoHome = 2;

class ZYRFlightTipsViewDelegate {
public:
    virtual ~ZYRFlightTipsViewDelegate() = default;
    virtual void didFlightTipsViewCancelAction(ZYRFlightTipsView& view, int type) = 0;
};

class ZYRFlightTipsView : public ZYRView {
public:
    std::string className() const override { return "ZYRFlightTipsView"; }
    bool initWithDefaultNib(fnd::Error* error = nullptr) override;
    void registerOutlets(ui::OutletRegistry& r) override;
    static std::shared_ptr<ZYRFlightTipsView> create() { return ZYRView::create<ZYRFlightTipsView>(); }

    bool isShow() const { return isShow_; }
    int type() const { return type_; }
    // Unchanged: nothing. 0, 1, 2 set the icon; other values keep the icon. Never refreshes the text.
    void setType(int type);
    float distance() const { return distance_; }
    void setDistance(float metres);
    float height() const { return height_; }
    void setHeight(float metres);
    void setIcon(ui::ImagePtr image);
    void updateLabel();
    // "%@: %.1f%@" of the localised label, the converted value and the unit.
    static std::string tipsText(int type, float height, float distance);
    // The resource name of the icon shown (empty before any).
    const std::string& iconName() const { return iconName_; }

    void show();
    void close();
    void cancelAction();

    std::shared_ptr<ZYRLabel> tipsLabel() const { return tipsLabel_.lock(); }
    std::shared_ptr<ZYRImageView> iconView() const { return iconView_.lock(); }
    std::shared_ptr<ZYRButton> cancelButton() const { return cancelButton_.lock(); }
    std::shared_ptr<ZYRFlightTipsViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZYRFlightTipsViewDelegate> d) { delegate_ = std::move(d); }

private:
    bool isShow_ = false;
    int type_ = -1;
    float distance_ = 0;
    float height_ = 0;
    std::string iconName_;
    std::weak_ptr<ZYRLabel> tipsLabel_;
    std::weak_ptr<ZYRImageView> iconView_;
    std::weak_ptr<ZYRButton> cancelButton_;
    std::weak_ptr<ZYRFlightTipsViewDelegate> delegate_;
};
