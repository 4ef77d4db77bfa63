#pragma once
// The failsafe page of the flight-controller settings panel: the fixed
// go-home altitude, written as soon as the pilot confirms a valid entry, and
// below it a picture and a text about what the aircraft does when it loses
// its link. Follows the parameter through a subscription; after every write
// shows the value the flight controller kept. Main thread only.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRTableView.h"
#include "flightkit/ZYRSettingsTable.h"
#include "fnd/Observation.h"
#include "ui/TableView.h"

class ZYRMCFailsafeSettingView : public ZYRTableView, public ZYRSettingsTable {
public:
    ZYRMCFailsafeSettingView();
    std::string className() const override { return "ZYRMCFailsafeSettingView"; }
    // A page set up and ready to be pushed (what the class registry makes).
    static std::shared_ptr<ZYRMCFailsafeSettingView> create();

    // The row on the settings-table base, the subscription and the
    // connection observer.
    void setDefaults();
    void bindData();
    void receiveDeviceConnection(bool connected);

    unsigned goHomeAltitude() const { return goHomeAltitude_; }

private:
    ZYRSettingsSection section();
    void writeAltitude(const std::string& text);

    unsigned goHomeAltitude_ = 0;
    fnd::Observation connectionObserver_, altitudeRefresh_;
    // The target of the store's writes.
    std::shared_ptr<int> paramTarget_ = std::make_shared<int>(0);
};
