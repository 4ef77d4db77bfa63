#pragma once
// The my-aircraft page: one product's picture and model name in the detail
// panel, and the support entries (user manual, forum, technical data,
// service), which only log their events for now. Back hides
// the page's own view with a push from the left, so it suits a page laid
// over another. Nothing opens it or gives it a product yet. Main thread.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRViewController.h"
#include "community/usercenter/ZYRMyAircraftDetailViewDelegate.h"
#include "community/usercenter/ZYRProductInfoModel.h"

namespace ui {
class Label;
}

class ZYRMyAircraftDetailView;

inline constexpr const char* kZYRMyAircraftUserManualEvent = "UserCenter_ZYRMyAircraftViewController_userManualButtonAction";
inline constexpr const char* kZYRMyAircraftBbsEvent = "UserCenter_ZYRMyAircraftViewController_bbsButtonAction";
inline constexpr const char* kZYRMyAircraftTechSpecEvent = "UserCenter_ZYRMyAircraftViewController_techSpecButtonAction";
inline constexpr const char* kZYRMyAircraftServiceEvent = "UserCenter_ZYRMyAircraftViewController_serviceButtonAction";
inline constexpr const char* kZYRMyAircraftBackEvent = "UserCenter_ZYRMyAircraftViewController_backButtonAction";
// The key of the back action's transition on the view's layer.
inline constexpr const char* kZYRMyAircraftPushInKey = "pushIn";
inline constexpr double kZYRMyAircraftPushInDuration = 0.5;

class ZYRMyAircraftViewController : public ZYRViewController, public ZYRMyAircraftDetailViewDelegate {
public:
    // Registers the view classes of its layouts.
    ZYRMyAircraftViewController();
    std::string className() const override { return "ZYRMyAircraftViewController"; }
    void registerOutlets(ui::OutletRegistry& registry) override;
    // setupUserInterface, then updateAircraftDetailViewData.
    void viewDidLoad() override;

    void setupUserInterface();
    // The panel's delegate, model label and picture from the product record.
    void updateAircraftDetailViewData();

    void userManualButtonAction();
    void bbsButtonAction();
    void techSpecButtonAction();
    void serviceButtonAction();
    // The event; the view hidden with the "pushIn" transition.
    void backButtonAction();
    // Nothing yet: where firmware updates of a listed product come from is open.
    void firmwareUpdateButtonActionInZYRMyAircraftDetailView(ZYRMyAircraftDetailView& view) override;

    const std::shared_ptr<ZYRProductInfoModel>& productInfoModel() const { return productInfoModel_; }
    void setProductInfoModel(std::shared_ptr<ZYRProductInfoModel> model) { productInfoModel_ = std::move(model); }

    std::shared_ptr<ZYRMyAircraftDetailView> myAircraftDetailView() const { return myAircraftDetailView_.lock(); }
    std::shared_ptr<ui::Label> supportLabel() const { return supportLabel_.lock(); }
    std::shared_ptr<ui::Label> userManualLabel() const { return userManualLabel_.lock(); }
    std::shared_ptr<ui::Label> bbsLabel() const { return bbsLabel_.lock(); }
    std::shared_ptr<ui::Label> techSpecLabel() const { return techSpecLabel_.lock(); }
    std::shared_ptr<ui::Label> serviceLabel() const { return serviceLabel_.lock(); }

private:
    std::shared_ptr<ZYRProductInfoModel> productInfoModel_;
    std::weak_ptr<ZYRMyAircraftDetailView> myAircraftDetailView_;
    std::weak_ptr<ui::Label> supportLabel_, userManualLabel_, bbsLabel_, techSpecLabel_, serviceLabel_;
};
