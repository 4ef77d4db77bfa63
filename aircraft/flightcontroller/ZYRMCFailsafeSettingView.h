#pragma once
// The failsafe page of the flight-controller settings panel: the fixed
// go-home altitude, written as soon as the pilot confirms a valid entry, and
// below it a picture and a text about what the aircraft does when it loses
// its link. Follows the parameter through a subscription; after every write
// shows the value the flight controller kept. Main thread only.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRTableView.h"
#include "fnd/Observation.h"
#include "ui/TableView.h"

class ZYRMCFailsafeSettingView : public ZYRTableView, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    ZYRMCFailsafeSettingView();
    ~ZYRMCFailsafeSettingView() override;
    std::string className() const override { return "ZYRMCFailsafeSettingView"; }
    // A page set up and ready to be pushed (what the class registry makes).
    static std::shared_ptr<ZYRMCFailsafeSettingView> create();

    // Own data source and delegate, the cell, the subscription and the
    // connection observer.
    void setDefaults();
    void bindData();
    void receiveDeviceConnection(bool connected);

    unsigned goHomeAltitude() const { return goHomeAltitude_; }

    // ui::TableViewDataSource
    int numberOfSectionsInTableView(ui::TableView& table) override;
    int tableViewNumberOfRowsInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                      const ui::IndexPath& ip) override;
    // ui::TableViewDelegate
    double tableViewHeightForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override;
    double tableViewHeightForHeaderInSection(ui::TableView& table, int section) override;
    double tableViewHeightForFooterInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::View> tableViewViewForHeaderInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::View> tableViewViewForFooterInSection(ui::TableView& table, int section) override;
    void tableViewWillDisplayCell(ui::TableView& table, ui::TableViewCell& cell, const ui::IndexPath& ip) override;

private:
    void writeAltitude(const std::string& text);

    unsigned goHomeAltitude_ = 0;
    fnd::Observation connectionObserver_;
    std::shared_ptr<int> paramTarget_ = std::make_shared<int>(0);
};
