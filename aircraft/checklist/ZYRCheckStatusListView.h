/*
 * Declares a table page that acts as its own data source and delegate and holds no device data,
 * only a weak link to its table.
 */
#pragma once
// The module-check page: each device of the status model with its status
// ("normal" or "Error"). Laid out by "ZYRCheckStatusListView".

#include <memory>
#include <string>

#include "ZYRWidget/ZYRView.h"
#include "ui/TableView.h"

class ZYRDevice;

class ZYRCheckStatusListView : public ZYRView, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    using ZYRView::ZYRView;
    std::string className() const override { return "ZYRCheckStatusListView"; }
    void registerOutlets(ui::OutletRegistry& r) override;
    void awakeFromNib() override;
    // Both set-up paths meet in awakeFromNib, whose guard makes the second call harmless.
    void viewDidInit() override { awakeFromNib(); }

    std::shared_ptr<ui::TableView> listView() const { return listView_.lock(); }
    static ui::ImagePtr imageForDevice(const ZYRDevice& device);

    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;

private:
    // Turns true after the first complete set-up and is not reset, so the table is wired once.
    bool setUp_ = false;
    std::weak_ptr<ui::TableView> listView_;
};
