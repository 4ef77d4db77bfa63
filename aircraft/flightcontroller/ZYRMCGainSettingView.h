#pragma once
// The gain page of the flight-controller settings panel: two sections of
// three whole-percentage gains, each written to its named flight-controller
// parameter as soon as the pilot confirms a valid entry with return. Shows
// the last value read or written; a write the aircraft did not take shows
// that value again. Rereads on every reconnection of the flight controller.
// Main thread only.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRTableView.h"
#include "ZYRWidget/ZYRTextField.h"
#include "flightkit/ZYRSettingsTable.h"
#include "fnd/Observation.h"
#include "ui/TableView.h"

class ZYRMCGainSettingView : public ZYRTableView, public ZYRSettingsTable {
public:
    ZYRMCGainSettingView();
    ~ZYRMCGainSettingView() override;
    std::string className() const override { return "ZYRMCGainSettingView"; }
    // A page set up and ready to be pushed (what the class registry makes).
    static std::shared_ptr<ZYRMCGainSettingView> create();

    // The rows on the settings-table base, the first read and the connection
    // observer.
    void setDefaults();
    // Reads the six gains in two batches.
    void syncData();

    int basicPitchValue() const { return basicPitchValue_; }
    int basicRollValue() const { return basicRollValue_; }
    int basicYawValue() const { return basicYawValue_; }
    int attiPitchValue() const { return attiPitchValue_; }
    int attiRollValue() const { return attiRollValue_; }
    int attiYawValue() const { return attiYawValue_; }
    // The gain being typed, while it is.
    std::shared_ptr<ZYRTextField> activityTextField() const;

    void receiveDeviceConnection(const fnd::Notification& note);

    // A row's accepted limits (the fixed ones or the parameter's).
    struct Range {
        int min = 0, max = 0;
    };
    static Range rangeOfRow(int section, int row);

private:
    std::vector<ZYRSettingsSection> sections();
    int* fieldOfRow(int section, int row);
    void writeEntry(int section, int row, const std::string& text);

    int basicPitchValue_ = 0, basicRollValue_ = 0, basicYawValue_ = 0;
    int attiPitchValue_ = 0, attiRollValue_ = 0, attiYawValue_ = 0;
    fnd::Observation connectionObserver_;
    // The two batches' reads; their completions use `this`.
    std::array<fnd::Observation, 2> gainReads_;
    // The target of the store's writes (their completions use `this`).
    std::shared_ptr<int> paramTarget_ = std::make_shared<int>(0);
};
