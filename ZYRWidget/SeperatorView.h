#pragma once
// UIView(SeperatorView): a line along one edge of a view, laid out by
// constraints, reused per edge (tag 1000 + position).

#include "ui/Color.h"
#include "ui/View.h"

using ZYRBorderPosition = unsigned;
inline constexpr ZYRBorderPosition ZYRBorderPositionTop = 1;
inline constexpr ZYRBorderPosition ZYRBorderPositionBottom = 2;
inline constexpr ZYRBorderPosition ZYRBorderPositionLeft = 3;
inline constexpr ZYRBorderPosition ZYRBorderPositionRight = 4;

// One pixel thick.
void addBorderWithBorderPosition(ui::View& view, ZYRBorderPosition position, ui::Color color);
void addBorderWithBorderPosition(ui::View& view, ZYRBorderPosition position, ui::Color color, float width);
