#pragma once
// The base class of the system's screen controllers. The kit's alerts show
// only over one of these (the top-most presented controller) and use its view
// as their host.

#include <string>

#include "ui/ViewController.h"

class ZYRViewController : public ui::ViewController {
public:
    std::string className() const override { return "ZYRViewController"; }
};
