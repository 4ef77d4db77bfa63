/*
 * Keeps the objects the replay screen is handed. The user centre and the history model are held
 * through shared pointers and so stay alive with the screen; the record reader is held weakly and
 * must be owned elsewhere.
 */
#include "records/screens/ZYRFlightRecordDetailViewController.h"

// Placeholder until the replay screen lands.
ZYRFlightRecordDetailViewController::ZYRFlightRecordDetailViewController() = default;
ZYRFlightRecordDetailViewController::~ZYRFlightRecordDetailViewController() = default;
void ZYRFlightRecordDetailViewController::setUserCenterController(std::shared_ptr<ZYRFlightRecordUserCenter> c) {
    userCenterController_ = std::move(c);
}
void ZYRFlightRecordDetailViewController::setDetailFlightRecordReader(std::weak_ptr<ZYRFlightRecordReaderBinary> r) {
    detailFlightRecordReader_ = std::move(r);
}
void ZYRFlightRecordDetailViewController::updateMyFlightDetailViewInfoWithModel(
    const std::shared_ptr<ZYRFlightHistoryModel>& model) {
    flightHistoryModel_ = model;
}
void ZYRFlightRecordDetailViewController::stopAnimation() {}
