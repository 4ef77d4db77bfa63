#pragma once
// The settings rows' common base: the layout's views go into the cell's
// content view, which the cell otherwise lays over them, so that they get
// their touches and move with the content when the table shifts it.

#include "ZYRWidget/ZYRTableViewCell.h"

class ZYROsdTopBarCell : public ZYRTableViewCell {
public:
    using ZYRTableViewCell::ZYRTableViewCell;
    void didDecodeFromLayout() override;
};
