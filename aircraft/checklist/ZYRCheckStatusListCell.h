#pragma once
// The module-check page's plain row class.

#include <string>

#include "ui/TableViewCell.h"

class ZYRCheckStatusListCell : public ui::TableViewCell {
public:
    using ui::TableViewCell::TableViewCell;
    std::string className() const override { return "ZYRCheckStatusListCell"; }
};
