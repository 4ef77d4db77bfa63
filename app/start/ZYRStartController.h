#pragma once
// The start screen, shown until the home screen arrives: the application's
// name and version and the real state of the link to the remote controller.
// The controller only wires: its views come from the layout resource
// "ZYRStartController", its texts from ZYRStartModel, the link state from the
// service manager's notifications on the main queue.

#include <memory>

#include "ZYRWidget/ZYRViewController.h"
#include "app/start/ZYRStartModel.h"
#include "fnd/NotificationCenter.h"

namespace ui {
class ActivityIndicatorView;
class Label;
}  // namespace ui

class ZYRStartController : public ZYRViewController {
public:
    ZYRStartController();
    std::string className() const override { return "ZYRStartController"; }

    void loadView() override;
    void viewDidLoad() override;

private:
    void linkChanged(ZYRStartModel::LinkState state);
    void render();

    ZYRStartModel model_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> versionLabel_;
    std::shared_ptr<ui::Label> linkLabel_;
    std::shared_ptr<ui::ActivityIndicatorView> activityIndicator_;
    // TODO(lead): the owned observation token type of the observe branch.
    fnd::Observation connectedToken_;
    fnd::Observation brokenToken_;
};
