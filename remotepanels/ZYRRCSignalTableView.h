#pragma once
// The remote-controller panel's first page: the entry to the control
// settings, the master/slave function (off, master, slave; a role chosen is
// confirmed with the tag-100 alert), the controller's name and password, the
// slave's control-request and search rows, and the list of controllers
// (masters found for a slave, linked slaves for a master; a master may
// remove a slave with a swipe). Mirrors ZYRRCLogic through its sync blocks.
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRTableView.h"
#include "fnd/Observation.h"
#include "ui/AlertView.h"
#include "ui/LayoutResource.h"
#include "ui/TableView.h"

namespace fnd {
struct Notification;
}
class ZYRRCSignalTableView;
class ZYRRCTableInputCell;

inline constexpr int kZYRRCSetRoleAlertTag = 100;

// Every method is optional.
class ZYRRCSignalTableViewDelegate {
public:
    virtual ~ZYRRCSignalTableViewDelegate() = default;
    virtual void channelViewBtnAction(ZYRRCSignalTableView&) {}
    virtual void applyToControlAction(ZYRRCSignalTableView&) {}
    virtual void didRCTableViewSelectIndex(ZYRRCSignalTableView&, int index) { (void)index; }
    virtual void needUpdateRCType(ZYRRCSignalTableView&) {}
};

class ZYRRCSignalTableView : public ZYRTableView,
                             public ui::LayoutConfigurable,
                             public ui::TableViewDataSource,
                             public ui::TableViewDelegate,
                             public ui::AlertViewDelegate {
public:
    enum Section : int { SectionControl = 0, SectionFunction = 1, SectionList = 2 };

    using ZYRTableView::ZYRTableView;
    ~ZYRRCSignalTableView() override;
    std::string className() const override { return "ZYRRCSignalTableView"; }
    // The keyboard, the controller's connection and the product change.
    void didDecodeFromLayout() override;
    // Cells, data source and delegate, then the logic's blocks.
    void setDefaults();

    std::shared_ptr<ZYRRCSignalTableViewDelegate> rcDelegate() const { return rcDelegate_.lock(); }
    void setRcDelegate(std::weak_ptr<ZYRRCSignalTableViewDelegate> d) { rcDelegate_ = std::move(d); }
    unsigned rcStateSelectedIndex() const { return rcStateSelectedIndex_; }

    // Keeps the name or password being typed across the reload.
    void reloadData();
    // The function row's choice: 0 off at once, 1 master and 2 slave after the alert.
    void chooseFunction(int index);
    void rcConnectedStateChanged(const fnd::Notification& note);

    // ui::TableViewDataSource
    int numberOfSectionsInTableView(ui::TableView& table) override;
    int tableViewNumberOfRowsInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override;
    bool tableViewCanEditRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override;
    bool implementsCommitEditingStyle() const override { return true; }
    void tableViewCommitEditingStyle(ui::TableView& table, ui::TableViewCellEditingStyle style, const ui::IndexPath& ip) override;
    // ui::TableViewDelegate
    double tableViewHeightForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override;
    double tableViewHeightForHeaderInSection(ui::TableView& table, int section) override;
    double tableViewHeightForFooterInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::View> tableViewViewForHeaderInSection(ui::TableView& table, int section) override;
    void tableViewWillDisplayCell(ui::TableView& table, ui::TableViewCell& cell, const ui::IndexPath& ip) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override;
    // ui::AlertViewDelegate: the tag-100 role confirmation.
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

private:
    std::weak_ptr<ZYRRCSignalTableView> weakSelf();
    void bindLogic();
    void setFunctionSelection();
    void updateSearchRow();
    std::shared_ptr<ZYRRCTableInputCell> inputCell() const;
    std::shared_ptr<ui::TableViewCell> listCell(const ui::IndexPath& ip);
    void keyboardWillShow(const fnd::Notification& note);
    void keyboardWillHide(const fnd::Notification& note);

    std::weak_ptr<ZYRRCSignalTableViewDelegate> rcDelegate_;
    unsigned rcStateSelectedIndex_ = 0;
    ui::Point previousContentOffset_{};
    bool keyboardLifted_ = false;
    std::vector<fnd::Observation> observations_;
};
