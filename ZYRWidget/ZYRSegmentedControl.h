#pragma once
// A segmented control that reports a tap on the segment already selected:
// every completed tap ends in exactly one value-changed event.

#include "ui/SegmentedControl.h"

class ZYRSegmentedControl : public ui::SegmentedControl {
public:
    using ui::SegmentedControl::SegmentedControl;
    std::string className() const override { return "ZYRSegmentedControl"; }
    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    int current() const { return current_; }
    void setCurrent(int c) { current_ = c; }

private:
    int current_ = -1;
};
