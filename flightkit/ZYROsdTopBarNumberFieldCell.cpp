/*
 * Styles the number field once the layout is loaded and passes its entries and events on to the
 * cell's owner. awakeFromNib sets the look and input type, then initObject installs two blocks on
 * the field that call the owner's blocks if they are set.
 */
#include "flightkit/ZYROsdTopBarNumberFieldCell.h"

#include "ui/View.h"
#include "ZYRWidget/ZYRUIKitText.h"

void ZYROsdTopBarNumberFieldCell::registerFieldOutlets(ui::OutletRegistry& r) {
    r.outlet("inputIntroLabel", inputIntroLabel_);
    r.outlet("inputField", inputField_);
}

void ZYROsdTopBarNumberFieldCell::awakeFromNib() {
    ZYROsdTopBarCell::awakeFromNib();
    if (auto field = inputField()) {
        auto& layer = *field->layer();
        layer.setBorderColor(ui::Color::white());
        layer.setBorderWidth(1.0);
        layer.setCornerRadius(5.0);
        layer.setMasksToBounds(true);
        setFontByCustom(*field, ZYRCustomFontDemi);
        field->setInputType(ZYRTextFieldInputUnsignedInt);
    }
    initObject();
}

void ZYROsdTopBarNumberFieldCell::initObject() {
    auto field = inputField();
    if (!field) return;
    auto self = std::dynamic_pointer_cast<ZYROsdTopBarNumberFieldCell>(weak_from_this().lock());
    // Without a shared_ptr owning the cell there is nothing to hold weakly, so no blocks are
    // installed.
    if (!self) return;
    // A strong pointer here would tie the cell and its own field into a cycle.
    std::weak_ptr<ZYROsdTopBarNumberFieldCell> weak = self;
    field->setInputString([weak](ZYRTextField&, const std::string& text) {
        auto cell = weak.lock();
        // Looked up at each entry, so the owner may set or replace its block after loading.
        if (cell && cell->inputString_) cell->inputString_(text);
    });
    field->setNotifyEvent([weak](ZYRTextField& f, ZYRTextFieldEvent event) {
        auto cell = weak.lock();
        if (!cell) return;
        // Blue while editing; white again however the editing ended.
        ui::Color border = event == ZYRTextFieldEventBegin ? UIColorZYRUIKit::zyrBrilliantBlueColor()
                                                           : ui::Color::white();
        auto layer = f.layer();
        ui::View::animate(0.3, [layer, border] { layer->setBorderColor(border); });
        if (cell->notifyEvent_) cell->notifyEvent_(*cell, static_cast<unsigned>(event));
    });
}
