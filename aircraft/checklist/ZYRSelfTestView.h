#pragma once
// The self-test page: every error text of the module status model and every
// firmware-upgrade message, one row each; a row with the need-upgrade text
// opens the upgrade alert. Laid out by "ZYRSelfTestView".

#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRView.h"
#include "ui/TableView.h"

class ZYRSelfTestView : public ZYRView, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    using ZYRView::ZYRView;
    std::string className() const override { return "ZYRSelfTestView"; }
    void registerOutlets(ui::OutletRegistry& r) override;
    void awakeFromNib() override;
    void viewDidInit() override { awakeFromNib(); }

    void updateViewWithDatas(std::vector<std::string> datas);
    const std::vector<std::string>& mDataSource() const { return mDataSource_; }
    std::shared_ptr<ui::TableView> tableView() const { return tableView_.lock(); }
    // Whether a text is a firmware-upgrade message (it holds the need-upgrade text).
    static bool isUpgradeText(const std::string& text);

    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    double tableViewHeightForHeaderInSection(ui::TableView& tv, int section) override;
    double tableViewHeightForFooterInSection(ui::TableView& tv, int section) override;
    void tableViewWillDisplayCell(ui::TableView& tv, ui::TableViewCell& cell, const ui::IndexPath& ip) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;

private:
    void setUpTable();
    bool setUp_ = false;
    std::weak_ptr<ui::TableView> tableView_;
    std::vector<std::string> mDataSource_;
};
