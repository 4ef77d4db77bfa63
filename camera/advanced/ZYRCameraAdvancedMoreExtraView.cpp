/*
 * Shows a setting's values as a grid and marks the current one. Setting an object leads to
 * refreshCells, which rebuilds the cells, adds the dividers, fits the heights and then places the
 * mark. A touch goes the other way: buttonTouched finds the cell's index and askOwner hands it to
 * the delegate, changing neither value nor mark. initView has to come before the object, since it
 * records the content frame whose position and width applyGridHeight uses. The object is held
 * weakly, so the methods that need it lock it first and give up when it is gone.
 */
#include "camera/advanced/ZYRCameraAdvancedMoreExtraView.h"

#include <algorithm>
#include <cmath>

#include "protocol/params/ZYRParamNames.h"
#include "ui/Image.h"
#include "ui/Layer.h"
#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRUIKit.h"

namespace {

constexpr double kExtraCornerRadius = 5.0;
constexpr double kGridLineAlpha = 0.2;
constexpr double kGridLineWidth = 1.0;
constexpr double kVerticalLineCells = 12.5;
// From this many values the window shows three and a half rows and scrolls.
constexpr unsigned kScrollFromValues = 10;
constexpr double kVisibleRows = 3.5;
constexpr const char* kDigitalFilterName = kParam_Camera_DigitalFilter;

}  // namespace

void ZYRCameraAdvancedMoreExtraView::registerOutlets(ui::OutletRegistry& r) {
    ZYRView::registerOutlets(r);
    r.outlet("moreExtraViewContinerView", moreExtraViewContinerView_);
    r.outlet("moreExtraContentView", moreExtraContentView_);
}

void ZYRCameraAdvancedMoreExtraView::initView() {
    if (auto content = moreExtraContentView()) originFrame_ = frameByBounds(*content);
    layer()->setCornerRadius(kExtraCornerRadius);
    setClipsToBounds(true);
    if (auto container = moreExtraViewContinerView()) {
        container->setClipsToBounds(true);
        container->layer()->setMasksToBounds(true);
        container->layer()->setCornerRadius(kExtraCornerRadius);
    }
    if (auto content = moreExtraContentView()) {
        content->layer()->setMasksToBounds(true);
        content->layer()->setCornerRadius(kExtraCornerRadius);
    }
    selectedIndex_ = kZYRMoreExtraNoSelection;
}

void ZYRCameraAdvancedMoreExtraView::setSettingObject(const ZYRCameraSettingObjectPtr& object) {
    // The same object again rebuilds nothing, so after a change to its value list refreshCells has
    // to be called directly. Null in place of a live object empties the grid but leaves its
    // height.
    if (object == settingObject()) return;
    settingObject_ = object;
    refreshCells();
}

void ZYRCameraAdvancedMoreExtraView::rebuildCells(const std::function<ui::Rect(unsigned)>& frameOfIndex) {
    // The old cells and lines go before the checks below, so the grid is emptied even when there
    // is no object to fill it from.
    for (auto& cell : cellArray_) cell->removeFromSuperview();
    for (auto& line : lineArray_) line->removeFromSuperview();
    cellArray_.clear();
    lineArray_.clear();
    // The new cells carry no mark: the current value is marked afresh.
    selectedIndex_ = kZYRMoreExtraNoSelection;
    auto object = settingObject();
    auto content = moreExtraContentView();
    if (!object || !content) return;
    const bool filter = object->name() == kDigitalFilterName;
    if (filter) content->setBackgroundColor(ui::Color::clear());
    cellSize_ = ZYRCameraAdvancedMoreExtraViewCell::getCellSize();
    auto me = std::static_pointer_cast<ZYRCameraAdvancedMoreExtraView>(self());
    const auto& names = object->valueNames();
    const auto& intros = object->valueIntro();
    for (unsigned i = 0; i < object->valueNum(); ++i) {
        auto cell = ZYRView::create<ZYRCameraAdvancedMoreExtraViewCell>();
        // Stops with the cells made so far. cellArray_ can therefore be shorter than the value
        // list, and code that indexes it checks its size rather than valueNum.
        if (!cell) return;
        cellArray_.push_back(cell);
        content->addSubview(cell);
        cell->setDelegate(std::static_pointer_cast<ZYRCameraAdvancedMoreExtraViewCellDelegate>(me));
        cell->setFrame(frameOfIndex(i));
        if (object->isValueImage()) {
            cell->setType(filter ? kZYRMoreExtraCellTypeFilter : kZYRMoreExtraCellTypeImage);
            if (auto icon = cell->icon()) icon->setImage(ui::Image::named(names[i]));
            if (auto intro = cell->intro()) intro->setText(i < intros.size() ? intros[i] : std::string());
        } else {
            cell->setType(kZYRMoreExtraCellTypeText);
            if (auto title = cell->title()) title->setText(names[i]);
        }
        auto button = cell->button();
        auto highlighted = cell->highlighted();
        if (button && highlighted) bindHighlightedView(*button, *highlighted);
    }
}

void ZYRCameraAdvancedMoreExtraView::addLine(const ui::Rect& frame, const ui::Color& color) {
    auto content = moreExtraContentView();
    if (!content) return;
    auto line = std::make_shared<ui::View>(frame);
    line->setBackgroundColor(color);
    content->addSubview(line);
    lineArray_.push_back(line);
}

void ZYRCameraAdvancedMoreExtraView::refreshCells() {
    const ui::Size cell = ZYRCameraAdvancedMoreExtraViewCell::getCellSize();
    rebuildCells([cell](unsigned i) {
        // Index 5 lands right in the third row: column 5 % 2 = 1, row 5 / 2 = 2. Truncation puts
        // the origins on whole coordinates.
        return ui::Rect(std::trunc(cell.width * (i % 2)), std::trunc(cell.height * (i / 2)), cell.width, cell.height);
    });
    auto object = settingObject();
    auto content = moreExtraContentView();
    if (!object || !content) return;
    const unsigned n = object->valueNum();
    const double w = cellSize_.width, h = cellSize_.height;
    const ui::Color lineColor(1, 1, 1, kGridLineAlpha);
    // The length does not depend on the number of values; the content view clips whatever reaches
    // below its last row.
    addLine({std::trunc(content->bounds().width() / 2), 0, kGridLineWidth, kVerticalLineCells * h}, lineColor);
    // One line above each row but the first: i = 2 gives y = h, i = 4 gives 2h.
    for (unsigned i = 2; i < n; i += 2) addLine({0, std::trunc(h * i / 2), 2 * w, kGridLineWidth}, lineColor);
    // Five values need ceil(2.5) = 3 rows, so 3h - 1 without scrolling. Ten need 5h - 1, seen
    // through a window of 3.5h + 1.
    const double grid = h * std::ceil(n / 2.0) - 1;
    applyGridHeight(grid, n < kScrollFromValues ? grid : kVisibleRows * h + 1);
    // Comes last because rebuildCells has dropped the old mark and made new cells.
    updateHighlighted();
}

void ZYRCameraAdvancedMoreExtraView::applyGridHeight(float grid, float visible) {
    // No values: an empty window rather than a negative one.
    grid = std::max(grid, 0.0f);
    visible = std::max(visible, 0.0f);
    // Only the height is replaced; position and width remain those recorded by initView, so
    // repeated calls do not drift.
    originFrame_.size.height = grid;
    const ui::Rect& o = originFrame_;
    if (auto content = moreExtraContentView()) setFrameByBounds(*content, {o.x(), o.y(), o.width(), grid});
    auto container = moreExtraViewContinerView();
    if (container) {
        setFrameByBounds(*container, {o.x(), o.y(), o.width(), visible});
        container->setContentSize({o.width(), grid});
    }
    // The view keeps its place in the owner's container.
    setFrame({frame().x(), frame().y(), o.width(), visible});
    if (!container) return;
    if (grid <= visible) {
        container->setScrollEnabled(false);
        // Goes back to the top, since an offset left from a longer list could not be scrolled away
        // once scrolling is off.
        container->setContentOffset({0, 0});
    } else {
        container->setScrollEnabled(true);
        container->flashScrollIndicators();
    }
}

void ZYRCameraAdvancedMoreExtraView::updateHighlighted() {
    auto object = settingObject();
    if (!object) return;
    // The index is unsigned and may be larger than an int. Limiting it to one below the
    // no-selection number keeps the cast from going negative and keeps such an index from passing
    // for \"nothing selected\".
    const int current = object->curValue() < static_cast<unsigned>(kZYRMoreExtraNoSelection)
                            ? static_cast<int>(object->curValue())
                            : kZYRMoreExtraNoSelection - 1;
    if (selectedIndex_ == current) return;
    // The no-selection number fails the size check, so with no earlier mark there is nothing to
    // hide.
    if (selectedIndex_ >= 0 && static_cast<std::size_t>(selectedIndex_) < cellArray_.size()) {
        if (auto mark = cellArray_[static_cast<std::size_t>(selectedIndex_)]->select())
            ::setHidden(*mark, true, ZYRPopTransitionFade);
    }
    // Without a cell for the current index nothing is marked, so that the
    // mark comes back when the value returns to the old index.
    selectedIndex_ = kZYRMoreExtraNoSelection;
    if (current >= 0 && static_cast<std::size_t>(current) < cellArray_.size()) {
        selectedIndex_ = current;
        if (auto mark = cellArray_[static_cast<std::size_t>(current)]->select())
            ::setHidden(*mark, false, ZYRPopTransitionFade);
    }
}

int ZYRCameraAdvancedMoreExtraView::indexOfCell(const ZYRCameraAdvancedMoreExtraViewCell& cell) const {
    for (std::size_t i = 0; i < cellArray_.size(); ++i)
        if (cellArray_[i].get() == &cell) return static_cast<int>(i);
    // Also the answer for a cell that an earlier rebuild has taken out of the grid.
    return -1;
}

void ZYRCameraAdvancedMoreExtraView::askOwner(int index) {
    auto object = settingObject();
    if (!object || index < 0) return;
    const auto i = static_cast<unsigned>(index);
    // A touch on the current value asks for nothing, nor does an index past the end of the list.
    if (i == object->curValue() || i >= object->valueNum()) return;
    // Keeps this view alive through the callback, in which the owner may let go of it; the local
    // `object` does the same for the setting.
    auto keep = self();
    if (auto d = delegate()) d->advancedMoreExtraViewObject(*this, object, i);
}

void ZYRCameraAdvancedMoreExtraView::buttonTouched(ZYRCameraAdvancedMoreExtraViewCell& cell) {
    // A cell that is not in the grid gives -1, which askOwner drops.
    askOwner(indexOfCell(cell));
}
