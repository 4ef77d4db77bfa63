#pragma once
// The settings panels' row classes: registers the thirteen cell classes (and
// the kit's) under their class names in the layout loader's class registry
// (idempotent). Panels call it before they load a layout naming a cell or
// register cells with a table (reuse identifier = class name).

#include <memory>
#include <string>

namespace ui {
class View;
}

void ZYRRegisterOsdTopBarCellClasses();

// The settings tables' section header: a clear strip `width` wide and
// kZYROsdTopBarSectionHeaderHeight high, the title in grey at (21, 4).
inline constexpr double kZYROsdTopBarSectionHeaderHeight = 23;
std::shared_ptr<ui::View> ZYROsdTopBarSectionHeaderView(double width, const std::string& title);
