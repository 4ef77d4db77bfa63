#pragma once
// The my-aircraft page's detail panel, from its layout resource: the
// product's picture, its model name, the warranty, serial-code, active-time
// and flight-time labels (nothing fills those yet) and the firmware-update
// button, which logs its event and tells the delegate. Main thread.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRView.h"
#include "community/usercenter/ZYRMyAircraftDetailViewDelegate.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

inline constexpr const char* kZYRMyAircraftFirmwareUpdateEvent = "FPV_ZYRMyAircraftDetailView_firmwareUpdateAction";

class ZYRMyAircraftDetailView final : public ZYRView {
public:
    std::string className() const override { return "ZYRMyAircraftDetailView"; }
    static void registerClass();
    void registerOutlets(ui::OutletRegistry& registry) override;
    void viewDidInit() override;
    // customUISetting.
    void awakeFromNib() override;
    // The five labels in custom font 0 at 20 points.
    void customUISetting();
    // The event, then the delegate's firmware-update method.
    void firmwareUpdateAction();

    std::shared_ptr<ZYRMyAircraftDetailViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZYRMyAircraftDetailViewDelegate> d) { delegate_ = std::move(d); }

    // The panel's content from its layout.
    const std::shared_ptr<ui::View>& view() const { return view_; }
    std::shared_ptr<ui::ImageView> aircraftImageView() const { return aircraftImageView_.lock(); }
    std::shared_ptr<ui::Label> modeLabel() const { return modeLabel_.lock(); }
    std::shared_ptr<ui::Label> warrantyLabel() const { return warrantyLabel_.lock(); }
    std::shared_ptr<ui::Label> serialCodeLabel() const { return serialCodeLabel_.lock(); }
    std::shared_ptr<ui::Label> activeTimeLabel() const { return activeTimeLabel_.lock(); }
    std::shared_ptr<ui::Label> flightTimeLabel() const { return flightTimeLabel_.lock(); }

private:
    std::shared_ptr<ui::View> view_;
    std::weak_ptr<ui::ImageView> aircraftImageView_;
    std::weak_ptr<ui::Label> modeLabel_, warrantyLabel_, serialCodeLabel_, activeTimeLabel_, flightTimeLabel_;
    std::weak_ptr<ZYRMyAircraftDetailViewDelegate> delegate_;
};
