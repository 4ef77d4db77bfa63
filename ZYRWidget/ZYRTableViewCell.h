#pragma once
// The kit's base cell; cells of the screens derive from it and are made
// from their layout resources (registered by class name).

#include <string>

#include "ui/TableViewCell.h"

class ZYRTableViewCell : public ui::TableViewCell {
public:
    using ui::TableViewCell::TableViewCell;
    std::string className() const override { return "ZYRTableViewCell"; }
    // Does nothing; subclasses set themselves up here.
    virtual void awakeFromNib() {}
    void awakeFromLayout() override { awakeFromNib(); }
};
