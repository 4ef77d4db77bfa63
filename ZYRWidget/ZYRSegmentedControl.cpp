/*
 * Compares the selected segment before and after a touch and sends the value-changed event itself
 * when they match.
 */
#include "ZYRWidget/ZYRSegmentedControl.h"

void ZYRSegmentedControl::touchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
    // Read before the base class can change the selection.
    current_ = selectedSegmentIndex();
    ui::SegmentedControl::touchesBegan(touches, event);
}

void ZYRSegmentedControl::touchesEnded(const ui::TouchSet& touches, const ui::Event& event) {
    ui::SegmentedControl::touchesEnded(touches, event);
    if (current_ == selectedSegmentIndex()) sendActionsForControlEvents(ui::ControlEventValueChanged, &event);
}
