#pragma once
// The stick-sensitivity page of the remote-controller panel: one row with
// the throttle and yaw EXP curves of the flight controller. The pilot's
// choice is written in whole hundredths (a typed 0.53 is 53); the curves and
// fields follow what the parameter store reports. The curves mark where the
// throttle and yaw sticks are, on the channels the stick mode gives them.
// Rereads the values whenever the flight controller connects. Main thread.

#include <cstdint>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRTableView.h"
#include "ZYRWidget/ZYRTextField.h"
#include "flightkit/ZYRSettingsTable.h"
#include "fnd/Observation.h"
#include "ui/TableView.h"

class ZYRRCExpSettingCell;

class ZYRRCExpSettingView : public ZYRTableView, public ZYRSettingsTable {
public:
    ZYRRCExpSettingView();
    ~ZYRRCExpSettingView() override;
    std::string className() const override { return "ZYRRCExpSettingView"; }
    // A page set up and ready to be pushed (what the class registry makes).
    static std::shared_ptr<ZYRRCExpSettingView> create();

    // Table, observers, subscriptions and the channel listener; once.
    void setDefaults();
    // Both values from the flight controller in one batch.
    void fetchAllData();
    void setThrottleExpValue(std::int16_t value);
    void setYawExpValue(std::int16_t value);
    void setThrottleCurrentPoint(float point);
    void setYawCurrentPoint(float point);

    void receiveDeviceConnection(const fnd::Notification& note);

    std::int16_t throttleExpValue() const { return throttleExpValue_; }
    std::int16_t yawExpValue() const { return yawExpValue_; }
    float throttleCurrentPoint() const { return throttleCurrentPoint_; }
    float yawCurrentPoint() const { return yawCurrentPoint_; }
    // The field being typed in, while it is.
    std::shared_ptr<ZYRTextField> activityTextField() const;
    // The row, when it is on screen.
    std::shared_ptr<ZYRRCExpSettingCell> visibleCell() const;

private:
    // The row's curves, fields and blocks.
    void configureRow(ZYRRCExpSettingCell& cell);
    void write(const char* param, float value);

    bool setUp_ = false;
    std::int16_t throttleExpValue_ = 0, yawExpValue_ = 0;
    float throttleCurrentPoint_ = 0.5f, yawCurrentPoint_ = 0.5f;
    fnd::Observation connectionObserver_;
    fnd::Observation throttleRefresh_, yawRefresh_, channelListener_;
    // The batch read (no completion: the subscriptions hear the values).
    fnd::Observation expRead_;
    // The target of the store's writes.
    std::shared_ptr<int> paramTarget_ = std::make_shared<int>(0);
};
