#pragma once
// The service panel: an overlay the home screen adds over the root view
// (not a presented screen); its close button removes its view.

#include "ZYRWidget/ZYRViewController.h"

class ZYRServiceViewController : public ZYRViewController {
public:
    std::string className() const override { return "ZYRServiceViewController"; }
    void registerOutlets(ui::OutletRegistry& registry) override;
    void cancelButtonAction();
};
