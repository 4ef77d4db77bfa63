/*
 * Builds list entries from the three wire records, and compares and prints them. The signal and
 * slave factories start from the identity one and add their own fields, so name decoding sits in
 * one place; a field the record lacks keeps its default of 0.
 */
#include "remote/ZYRRCModel.h"

#include <cstring>

#include "fnd/Format.h"
#include "protocol/commands/ZYRRecordBits.h"

ZYRRCModel ZYRRCModel::modelWithIDName(const RCIdentity& record) {
    // strnlen stops at the field's size, because a name that fills all its bytes has no
    // terminating zero.
    const std::size_t n = strnlen(record.rcName, sizeof record.rcName);
    return ZYRRCModel(record.rcID, zyrLenientUtf8(record.rcName, n), std::nullopt);
}

ZYRRCModel ZYRRCModel::modelWithSignalIDName(const RCHostInfo& record) {
    ZYRRCModel model = modelWithIDName(record.identity);
    model.signal = record.signal;
    return model;
}

ZYRRCModel ZYRRCModel::modelWithSlaver(const RCSlaveInfo& record) {
    ZYRRCModel model = modelWithIDName(record.identity);
    model.signal = record.signal;
    model.right = record.controlRight;
    return model;
}

bool ZYRRCModel::isEqual(const ZYRRCModel& other) const {
    if (!name || !other.name || *name != *other.name) return false;
    if (password != other.password) return false;
    return ID == other.ID && signal == other.signal && isControlRight(right, other.right);
}

std::string ZYRRCModel::description() const {
    return fnd::format("name: %@, password: %@, id: %d, signal: %d, right: %d", name ? *name : std::string("(null)"),
                       password ? "****" : "(null)", static_cast<long long>(ID), static_cast<int>(signal),
                       static_cast<int>(right));
}
