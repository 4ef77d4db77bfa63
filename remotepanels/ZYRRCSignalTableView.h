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
#include "flightkit/ZYRSettingsTable.h"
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
                             public ZYRSettingsTable,
                             public ui::AlertViewDelegate {
public:
    enum Section : int { SectionControl = 0, SectionFunction = 1, SectionList = 2 };

    using ZYRTableView::ZYRTableView;
    ~ZYRRCSignalTableView() override;
    std::string className() const override { return "ZYRRCSignalTableView"; }
    // The controller's connection and the product change.
    void didDecodeFromLayout() override;
    // The rows on the settings-table base (the keyboard lifts the table by
    // the screen's offset), then the logic's blocks.
    void setDefaults();

    std::shared_ptr<ZYRRCSignalTableViewDelegate> rcDelegate() const { return rcDelegate_.lock(); }
    void setRcDelegate(std::weak_ptr<ZYRRCSignalTableViewDelegate> d) { rcDelegate_ = std::move(d); }
    unsigned rcStateSelectedIndex() const { return rcStateSelectedIndex_; }

    // Keeps the name or password being typed across the reload.
    void reloadData();
    // The function row's choice: 0 off at once, 1 master and 2 slave after the alert.
    void chooseFunction(int index);
    void rcConnectedStateChanged(const fnd::Notification& note);

    // ui::TableViewDataSource: a master may remove a slave of the list.
    bool tableViewCanEditRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override;
    bool implementsCommitEditingStyle() const override { return true; }
    void tableViewCommitEditingStyle(ui::TableView& table, ui::TableViewCellEditingStyle style, const ui::IndexPath& ip) override;
    // ui::AlertViewDelegate: the tag-100 role confirmation.
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

private:
    std::weak_ptr<ZYRRCSignalTableView> weakSelf();
    std::vector<ZYRSettingsSection> sections();
    ZYRSettingsSection functionSection();
    // The list's rows: the masters found (a slave) or the linked slaves (a master).
    std::vector<ZYRSettingsRow> listRows();
    void bindLogic();
    void setFunctionSelection();
    void updateSearchRow();
    std::shared_ptr<ZYRRCTableInputCell> inputCell() const;

    std::weak_ptr<ZYRRCSignalTableViewDelegate> rcDelegate_;
    unsigned rcStateSelectedIndex_ = 0;
    std::vector<fnd::Observation> observations_;
};
