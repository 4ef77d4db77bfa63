#pragma once
// The kit's base table and the shared table metrics (points).

#include <string>

#include "ui/TableView.h"

class ZYRTableView : public ui::TableView {
public:
    using ui::TableView::TableView;
    std::string className() const override { return "ZYRTableView"; }
    // 17 on an iPad, 14 elsewhere.
    static float headerViewFontSize();
    static float defaultTableCellHeight() { return 44.0f; }
    static float defaultTableHeaderHeight() { return 23.0f; }
    static float defaultTableFooterHeight() { return 25.0f; }
};
