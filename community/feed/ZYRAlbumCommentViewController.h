#pragma once
// A controller with one table outlet and no behaviour of its own; nothing
// creates it (the album preview's panel is a ZYRCommentViewController).

#include <memory>
#include <string>

#include "ui/ViewController.h"

namespace ui {
class TableView;
}

class ZYRAlbumCommentViewController : public ui::ViewController {
public:
    std::string className() const override { return "ZYRAlbumCommentViewController"; }
    void registerOutlets(ui::OutletRegistry& registry) override;
    std::shared_ptr<ui::TableView> commentTableView() const { return commentTableView_.lock(); }

private:
    std::weak_ptr<ui::TableView> commentTableView_;
};
