/*
 * Guards the four picture slots by index: a slot outside 0 to 3 reads as no image, -1 or false,
 * and a write to it is dropped. Crops are held as images, full-size pictures only as lengths.
 */
#include "records/ZYRFlightHistoryModel.h"

namespace {
bool inSlots(int slot) { return slot >= 0 && slot < 4; }
}  // namespace

ui::ImagePtr ZYRFlightHistoryModel::momentPic(int slot) const {
    return inSlots(slot) ? momentPic_[static_cast<std::size_t>(slot)] : nullptr;
}

void ZYRFlightHistoryModel::setMomentPic(int slot, ui::ImagePtr image) {
    if (inSlots(slot)) momentPic_[static_cast<std::size_t>(slot)] = std::move(image);
}

void ZYRFlightHistoryModel::setMomentLen(int length, int slot) {
    if (inSlots(slot)) largeMomentLen_[static_cast<std::size_t>(slot)] = length;
}

int ZYRFlightHistoryModel::getMomentLen(int slot) const {
    return inSlots(slot) ? largeMomentLen_[static_cast<std::size_t>(slot)] : -1;
}

std::int64_t ZYRFlightHistoryModel::getIndexedMomentPostion(int n) const {
    if (!inSlots(n)) return -1;
    std::int64_t position = largeMomentOffsetFromHead_;
    // The pictures lie back to back, so the lengths before n add up: offset 1000 with lengths 50,
    // 60 and 70 puts picture 2 at 1110.
    for (int i = 0; i < n; ++i) position += largeMomentLen_[static_cast<std::size_t>(i)];
    return position;
}

void ZYRFlightHistoryModel::updateMomentIsNull() {
    for (std::size_t i = 0; i < 4; ++i) momentIsNull_[i] = momentPic_[i] == nullptr;
}

bool ZYRFlightHistoryModel::getMomentIsNull(int slot) const {
    return inSlots(slot) && momentIsNull_[static_cast<std::size_t>(slot)];
}
