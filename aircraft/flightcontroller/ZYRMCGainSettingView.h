#pragma once
// The gain page of the flight-controller settings panel: two sections of
// three whole-percentage gains, each written to its named flight-controller
// parameter as soon as the pilot confirms a valid entry with return. Shows
// the last value read or written; a write the aircraft did not take shows
// that value again. Rereads on every reconnection of the flight controller.
// Main thread only.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRTableView.h"
#include "ZYRWidget/ZYRTextField.h"
#include "fnd/Observation.h"
#include "ui/TableView.h"

class ZYRMCGainSettingView : public ZYRTableView, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    ZYRMCGainSettingView();
    ~ZYRMCGainSettingView() override;
    std::string className() const override { return "ZYRMCGainSettingView"; }
    // A page set up and ready to be pushed (what the class registry makes).
    static std::shared_ptr<ZYRMCGainSettingView> create();

    // Own data source and delegate, the input cell, the first read, and the
    // connection and keyboard observers.
    void setDefaults();
    // Reads the six gains in two batches.
    void syncData();

    int basicPitchValue() const { return basicPitchValue_; }
    int basicRollValue() const { return basicRollValue_; }
    int basicYawValue() const { return basicYawValue_; }
    int attiPitchValue() const { return attiPitchValue_; }
    int attiRollValue() const { return attiRollValue_; }
    int attiYawValue() const { return attiYawValue_; }
    std::shared_ptr<ZYRTextField> activityTextField() const { return activityTextField_.lock(); }

    void keyboardWillShow(const fnd::Notification& note);
    void keyboardWillHide(const fnd::Notification& note);
    void receiveDeviceConnection(const fnd::Notification& note);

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

    // A row's accepted limits (the fixed ones or the parameter's).
    struct Range {
        int min = 0, max = 0;
    };
    static Range rangeOfRow(int section, int row);

private:
    int* fieldOfRow(int section, int row);
    void writeEntry(int section, int row, const std::string& text);

    int basicPitchValue_ = 0, basicRollValue_ = 0, basicYawValue_ = 0;
    int attiPitchValue_ = 0, attiRollValue_ = 0, attiYawValue_ = 0;
    std::weak_ptr<ZYRTextField> activityTextField_;
    fnd::Observation connectionObserver_, keyboardShowObserver_, keyboardHideObserver_;
    // The target of the store's reads and writes (their completions use `this`).
    std::shared_ptr<int> paramTarget_ = std::make_shared<int>(0);
};
