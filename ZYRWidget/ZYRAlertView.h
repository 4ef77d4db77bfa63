#pragma once
// The kit's alert: a view from its layout, shown centred over the top-most
// screen controller (a ZYRViewController) behind one shared dimming mask,
// with a spring-and-fade entrance and exit. At most one alert is visible;
// showing another closes it. The mask stays while any alert is visible.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fnd/Value.h"
#include "ui/Animation.h"
#include "ui/Button.h"
#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRView.h"

class ZYRImageView;

inline constexpr const char* kZYRAlertViewWillAppearNotification = "ZYRAlertViewWillAppearNotification";
inline constexpr const char* kZYRAlertViewWillDismissNotification = "ZYRAlertViewWillDismissNotification";

class ZYRAlertView;

class ZYRAlertViewDelegate {
public:
    virtual ~ZYRAlertViewDelegate() = default;
    virtual void ZYR_alertViewClickedButtonAtIndex(ZYRAlertView& alertView, unsigned index) = 0;
    // Whether the tap closes the alert (not implemented: yes).
    virtual bool ZYR_alertViewNeedCloseWhenClickButtonAtIndex(ZYRAlertView& alertView, unsigned index) {
        (void)alertView; (void)index;
        return true;
    }
};

class ZYRAlertView : public ZYRView {
public:
    using Completion = std::function<void(bool finished)>;

    ZYRAlertView() = default;
    explicit ZYRAlertView(const ui::Rect& frame) : ZYRView(frame) {}
    std::string className() const override { return "ZYRAlertView"; }

    // The alert on screen, or null.
    static std::shared_ptr<ZYRAlertView> visibleAlertView();
    // The shared mask (null until the first show).
    static std::shared_ptr<ZYRView> maskView();

    bool initWithDefaultNib(fnd::Error* error = nullptr) override;
    void registerOutlets(ui::OutletRegistry& registry) override;

    std::shared_ptr<ZYRAlertViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZYRAlertViewDelegate> d) { delegate_ = std::move(d); }
    const std::vector<std::shared_ptr<ui::Button>>& buttons() const { return buttons_; }
    std::shared_ptr<ZYRLabel> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<ZYRLabel> messageLabel() const { return messageLabel_.lock(); }

    // Empty: as a nil first title (every button removed).
    void setButtonTitles(const std::vector<std::string>& titles);
    // nullopt removes every button; a non-string title is logged and leaves its button.
    void setButtonTitlesArray(const std::optional<fnd::Array>& titles);
    void setButtonsTitleColor(ui::Color c);
    void setButtonsColor(ui::Color c);
    void setButtonsBorderColor(ui::Color c);
    void removeAllButtons();

    virtual void show();
    void showWithPOPAnimation(const std::shared_ptr<ui::PropertyAnimation>& animation, Completion completion = {});
    virtual void close();
    void closeWithPOPAnimation(const std::shared_ptr<ui::PropertyAnimation>& animation, Completion completion = {});
    void buttonsAction(ui::Control& button);

protected:
    // What the icon alerts' initialisers set after their own parts.
    void setMessageDelegateAndButtons(const std::string& message, std::weak_ptr<ZYRAlertViewDelegate> delegate,
                                      const std::vector<std::string>& titles);
    // An icon at its own size, centred across the alert.
    void placeIcon(const std::shared_ptr<ZYRImageView>& view, ui::ImagePtr icon) const;

    std::vector<std::shared_ptr<ui::Button>> buttons_;
    std::weak_ptr<ZYRLabel> titleLabel_;
    std::weak_ptr<ZYRLabel> messageLabel_;

private:
    void wireButton(ui::Button& b);
    std::weak_ptr<ZYRAlertViewDelegate> delegate_;
};
