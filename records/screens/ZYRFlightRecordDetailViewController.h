#pragma once
// The replay screen of one flight record: its summary, the whole track on the
// map with photo places, home and aircraft, and a player that replays it step
// by step with live values and the tips recorded in flight.

#include <memory>

#include "ZYRWidget/ZYRViewController.h"

class ZYRFlightHistoryModel;
class ZYRFlightRecordReaderBinary;
class ZYRFlightRecordUserCenter;

class ZYRFlightRecordDetailViewController : public ZYRViewController {
public:
    ZYRFlightRecordDetailViewController();
    ~ZYRFlightRecordDetailViewController() override;
    std::string className() const override { return "ZYRFlightRecordDetailViewController"; }

    void setUserCenterController(std::shared_ptr<ZYRFlightRecordUserCenter> userCenter);
    void setDetailFlightRecordReader(std::weak_ptr<ZYRFlightRecordReaderBinary> reader);
    // Fills the summary, reads the record's track and prepares the map.
    void updateMyFlightDetailViewInfoWithModel(const std::shared_ptr<ZYRFlightHistoryModel>& model);
    // Stops the player (the list screen, on leaving).
    void stopAnimation();

private:
    std::shared_ptr<ZYRFlightRecordUserCenter> userCenterController_;
    std::weak_ptr<ZYRFlightRecordReaderBinary> detailFlightRecordReader_;
    std::shared_ptr<ZYRFlightHistoryModel> flightHistoryModel_;
};
