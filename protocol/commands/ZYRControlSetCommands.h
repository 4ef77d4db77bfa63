#pragma once
// The special command: the flight screen's control record, sent to the
// ground radio. It asks for a reply but is completed at once (retry type 2);
// the reply arrives as a packet of the same class, the acknowledgement.

#include <cstdint>

#include "protocol/commands/ZYRCommandPack.h"
#include "protocol/commands/ZYRControlSetPack.h"
#include "protocol/commands/ZYRControlSetRecords.h"

class ZYRSpecialControllPack : public ZYRCommandPack<ZYRSpecialPack, ControllStatusData> {
    ZYR_COMMAND_ID(ZYRSpecialControllPack, ZYRSpecialPack, 1)
public:
    ZYRSpecialControllPack() {
        extHeader()->cmdID = kCmdID;
        extHeader()->setReceiverType(14);
        setRetryType(RetryTypeNoWait);
    }
    // Copies the record into the body with a fresh checksum.
    void setControlRecord(ControllStatusData record) {
        record.updateChecksum();
        setRequestRecord(record);
    }
};
