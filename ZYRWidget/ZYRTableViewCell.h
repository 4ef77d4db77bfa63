#pragma once
// The kit's base cell; cells of the screens derive from it and are made
// from their layout resources (registered by class name). The layout's views
// go into the cell's content view, which the cell otherwise lays over them,
// so that they get their touches and move with the content when the table
// shifts it.

#include <string>

#include "ui/TableViewCell.h"

class ZYRTableViewCell : public ui::TableViewCell {
public:
    using ui::TableViewCell::TableViewCell;
    std::string className() const override { return "ZYRTableViewCell"; }
    // Does nothing; subclasses set themselves up here.
    virtual void awakeFromNib() {}
    void awakeFromLayout() override { awakeFromNib(); }
    void didDecodeFromLayout() override;
};
