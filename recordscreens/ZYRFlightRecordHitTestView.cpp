/*
 * Answers no view for any point, so touches pass through.
 */
#include "recordscreens/ZYRFlightRecordHitTestView.h"

std::shared_ptr<ui::View> ZYRFlightRecordHitTestView::hitTest(ui::Point, const ui::Event*) { return nullptr; }
