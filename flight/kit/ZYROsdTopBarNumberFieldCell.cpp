/*
 * Connects the number row's intro label and input field to the views its layout names.
 */
#include "flight/kit/ZYROsdTopBarNumberFieldCell.h"

void ZYROsdTopBarNumberFieldCell::awakeFromNib() {}
void ZYROsdTopBarNumberFieldCell::registerFieldOutlets(ui::OutletRegistry& r) {
    r.outlet("inputIntroLabel", inputIntroLabel_);
    r.outlet("inputField", inputField_);
}
void ZYROsdTopBarNumberFieldCell::initObject() {}
