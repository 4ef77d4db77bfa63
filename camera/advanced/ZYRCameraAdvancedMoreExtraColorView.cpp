/*
 * Lays out the digital filter by giving rebuildCells a frame per index, then draws the dividers,
 * sizes the window and sets the mark. The two wide rows count as four slots of the two-column
 * grid, so rows and the scrolling limit are reckoned in slots.
 */
#include "camera/advanced/ZYRCameraAdvancedMoreExtraColorView.h"

#include <cmath>

namespace {

// Values 0 and 1 take full rows; value i >= 2 takes slot i + 2 of the grid.
constexpr unsigned kFullRows = 2;
constexpr double kFilterVerticalLineCells = 13;
constexpr unsigned kFilterScrollFromSlots = 10;
constexpr double kFilterVisibleRows = 3.5;

}  // namespace

void ZYRCameraAdvancedMoreExtraColorView::refreshCells() {
    const ui::Size cell = ZYRCameraAdvancedMoreExtraViewCell::getCellSize();
    rebuildCells([cell](unsigned i) {
        if (i < kFullRows) return ui::Rect(0, cell.height * i, 2 * cell.width, cell.height);
        // Value 2 takes slot 4, left in the third row; value 5 takes slot 7, right in the fourth.
        const unsigned slot = i + kFullRows;
        return ui::Rect(std::trunc(cell.width * (slot % 2)), std::trunc(cell.height * (slot / 2)), cell.width,
                        cell.height);
    });
    auto object = settingObject();
    auto content = moreExtraContentView();
    if (!object || !content) return;
    const unsigned slots = object->valueNum() + kFullRows;
    const double w = cellSize_.width, h = cellSize_.height;
    const ui::Color white = ui::Color::white();
    addLine({std::trunc(content->bounds().width() / 2), kFullRows * h, 1, kFilterVerticalLineCells * h}, white);
    for (unsigned s = 2; s < slots; s += 2) addLine({0, std::trunc(h * s / 2), 2 * w, 1}, white);
    // Seven values make 9 slots, 5 rows and no scrolling; eight make 10 slots and scroll.
    const double grid = h * std::ceil(slots / 2.0) - 1;
    applyGridHeight(grid, slots < kFilterScrollFromSlots ? grid : kFilterVisibleRows * h + 1);
    updateHighlighted();
}
