#pragma once
// The academy screen, presented modally from the home screen: a titled
// screen with a close button for now.

#include "ZYRWidget/ZYRViewController.h"

class ZYRCollegeController : public ZYRViewController {
public:
    std::string className() const override { return "ZYRCollegeController"; }
    void registerOutlets(ui::OutletRegistry& registry) override;
    // The home button: leaves the academy.
    void homeAction();
};
