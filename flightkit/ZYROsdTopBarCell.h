#pragma once
// The settings rows' common base (the kit's cell puts the layout's views
// into the content view).

#include "ZYRWidget/ZYRTableViewCell.h"

class ZYROsdTopBarCell : public ZYRTableViewCell {
public:
    using ZYRTableViewCell::ZYRTableViewCell;
};
