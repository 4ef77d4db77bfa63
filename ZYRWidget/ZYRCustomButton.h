#pragma once
// A composite button laid out in its own layout: normal, selected and
// highlighted faces over a transparent button that takes the touches.

#include <memory>

#include "ui/Label.h"
#include "ZYRWidget/ZYRButton.h"
#include "ZYRWidget/ZYRView.h"

class ZYRCustomButton : public ZYRView {
public:
    std::string className() const override { return "ZYRCustomButton"; }
    void registerOutlets(ui::OutletRegistry& r) override;
    // initWithCoder: after the layout, when buttonView is connected.
    void didDecodeFromLayout() override;
    bool initWithDefaultNib(fnd::Error* error = nullptr) override;

    bool selected() const { return selected_; }
    void setSelected(bool s);

    std::shared_ptr<ui::View> highlightView() const { return highlightView_.lock(); }
    std::shared_ptr<ui::View> normalView() const { return normalView_.lock(); }
    std::shared_ptr<ui::View> selectedView() const { return selectedView_.lock(); }
    std::shared_ptr<ZYRButton> buttonView() const { return buttonView_.lock(); }
    std::shared_ptr<ui::Label> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<ui::Label> introLabel() const { return introLabel_.lock(); }

private:
    void finishSetUp();
    std::weak_ptr<ui::View> highlightView_, normalView_, selectedView_;
    std::weak_ptr<ZYRButton> buttonView_;
    std::weak_ptr<ui::Label> titleLabel_, introLabel_;
    bool selected_ = false;
};
