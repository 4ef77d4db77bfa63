#pragma once
// The home screen's "CHECKING LIST" panel: one row per module that the main
// status model watches, a check mark while it is heard from and a question
// mark while it is silent. It only draws the model's list and reloads when
// the model posts "ZYRMainStatusChangeNotification" (observed from creation
// on, through a token that ends with the panel).

#include <memory>

#include "ZYRWidget/ZYRTableView.h"
#include "ZYRWidget/ZYRView.h"
#include "fnd/Observation.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/TableView.h"

class ZYRStatusView : public ZYRView, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    ZYRStatusView();
    explicit ZYRStatusView(const ui::Rect& frame);
    std::string className() const override { return "ZYRStatusView"; }
    void registerOutlets(ui::OutletRegistry& r) override;
    void viewDidInit() override;

    // Reloads the table on the main queue.
    void refreshStatus();
    static ui::ImagePtr indicatorImageForStatus(unsigned indicatorType);

    std::shared_ptr<ui::Label> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<ZYRTableView> tableView() const { return tableView_.lock(); }

    int numberOfSectionsInTableView(ui::TableView&) override { return 1; }
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& tv,
                                                                      const ui::IndexPath& ip) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;

private:
    void observeModel();
    std::weak_ptr<ui::Label> titleLabel_;
    std::weak_ptr<ZYRTableView> tableView_;
    fnd::Observation statusChanged_;
};
