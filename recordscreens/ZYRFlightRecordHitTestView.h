#pragma once
// A view that takes no touches, nor do its subviews: its hit test answers no
// view, so a touch reaches what lies behind it (the replay screen's live
// values and the share anchor over the map).

#include <memory>
#include <string>

#include "ui/View.h"

class ZYRFlightRecordHitTestView : public ui::View {
public:
    using ui::View::View;
    std::string className() const override { return "ZYRFlightRecordHitTestView"; }
    std::shared_ptr<ui::View> hitTest(ui::Point p, const ui::Event* event) override;
};
