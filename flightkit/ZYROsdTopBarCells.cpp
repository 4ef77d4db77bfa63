/*
 * Makes the settings rows known by name to the layout loader and builds the plain header view for
 * their sections. Registration has to come before a layout or table asks for a cell by name; the
 * header builder depends on none of it and returns a new view on each call.
 */
#include "flightkit/ZYROsdTopBarCells.h"

#include "flightkit/ZYROsdTopBarButtonCell.h"
#include "flightkit/ZYROsdTopBarCustomButtonCell.h"
#include "flightkit/ZYROsdTopBarEnterCell.h"
#include "flightkit/ZYROsdTopBarInfoCell.h"
#include "flightkit/ZYROsdTopBarContactCell.h"
#include "flightkit/ZYROsdTopBarVersionCell.h"
#include "flightkit/ZYROsdTopBarSwitchCell.h"
#include "flightkit/ZYROsdTopBarSelectCell.h"
#include "flightkit/ZYROsdTopBarSegmentCell.h"
#include "flightkit/ZYROsdTopBarPickupCell.h"
#include "flightkit/ZYROsdTopBarSliderCell.h"
#include "flightkit/ZYROsdTopBarInputCell.h"
#include "flightkit/ZYROsdTopBarSelectInputCell.h"
#include "ui/ClassRegistry.h"
#include "ui/Label.h"
#include "ZYRWidget/ZYRWidgetClasses.h"

void ZYRRegisterOsdTopBarCellClasses() {
    static bool done = false;
    if (done) return;
    // Set before the work, so a nested call returns at once. It is a plain flag without a lock, so
    // callers must keep to one thread.
    done = true;
    registerZYRWidgetClasses();  // the cells' layouts name the kit's classes
    auto& r = ui::ClassRegistry::shared();
    // The key is the same constant that the cell's className() returns, so the two names cannot
    // drift apart.
    r.registerClass<ZYROsdTopBarButtonCell>(kZYROsdTopBarButtonCell);
    r.registerClass<ZYROsdTopBarCustomButtonCell>(kZYROsdTopBarCustomButtonCell);
    r.registerClass<ZYROsdTopBarEnterCell>(kZYROsdTopBarEnterCell);
    r.registerClass<ZYROsdTopBarInfoCell>(kZYROsdTopBarInfoCell);
    r.registerClass<ZYROsdTopBarContactCell>(kZYROsdTopBarContactCell);
    r.registerClass<ZYROsdTopBarVersionCell>(kZYROsdTopBarVersionCell);
    r.registerClass<ZYROsdTopBarSwitchCell>(kZYROsdTopBarSwitchCell);
    r.registerClass<ZYROsdTopBarSelectCell>(kZYROsdTopBarSelectCell);
    r.registerClass<ZYROsdTopBarSegmentCell>(kZYROsdTopBarSegmentCell);
    r.registerClass<ZYROsdTopBarPickupCell>(kZYROsdTopBarPickupCell);
    r.registerClass<ZYROsdTopBarSliderCell>(kZYROsdTopBarSliderCell);
    r.registerClass<ZYROsdTopBarInputCell>(kZYROsdTopBarInputCell);
    r.registerClass<ZYROsdTopBarSelectInputCell>(kZYROsdTopBarSelectInputCell);
}

std::shared_ptr<ui::View> ZYROsdTopBarSectionHeaderView(double width, const std::string& title) {
    const ui::Rect r(0, 0, width, kZYROsdTopBarSectionHeaderHeight);
    auto header = std::make_shared<ui::View>(r);
    header->setBackgroundColor(ui::Color::clear());
    auto inner = std::make_shared<ui::View>(r);
    inner->setBackgroundColor(ui::Color::clear());
    // The alpha is on inner alone. The label is added to header, not to inner, so the title is not
    // dimmed with it.
    inner->setAlpha(0.3);
    header->addSubview(inner);
    // The frame is fixed whatever width is: it spans x 21 to 221 and ends at y 18, 5 points above
    // the bottom of the 23-point strip.
    auto label = std::make_shared<ui::Label>(ui::Rect(21, 4, 200, 14));
    label->setFont(ui::Font::systemFont(14));
    label->setTextColor(ui::Color(0.761, 0.761, 0.761, 0.9));
    label->setBackgroundColor(ui::Color::clear());
    label->setText(title);
    header->addSubview(label);
    return header;
}
