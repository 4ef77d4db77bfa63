#pragma once
// The flight-record tab of the user centre: the records of all aircraft or of
// one at a time under their totals, sorted, edited, synced, opened in replay.

#include "ZYRWidget/ZYRTabBarViewController.h"

class ZYRFlightRecordViewController : public ZYRTabBarViewController {
public:
    std::string className() const override { return "ZYRFlightRecordViewController"; }
};
