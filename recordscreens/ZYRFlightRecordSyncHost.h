#pragma once
// What the record list's sync panel (ZYRFlightRecordSyncController) asks of
// the list screen that places it.

#include <memory>
#include <vector>

class ZYRFlightHistoryModel;
class ZYRFlightRecordReaderBinary;

class ZYRFlightRecordSyncHost {
public:
    virtual ~ZYRFlightRecordSyncHost() = default;
    // The shown list (the current page's records, in the shown order).
    virtual std::vector<std::shared_ptr<ZYRFlightHistoryModel>> syncShownRecords() const = 0;
    // The user centre's reader; none once the user centre has dropped it.
    virtual std::shared_ptr<ZYRFlightRecordReaderBinary> syncReader() const = 0;
    // Rescans the documents folder and refreshes the list, the overview and the header.
    virtual void syncReloadRecords() = 0;
    // Shows and starts (true) or stops and hides the list's loading indicator.
    virtual void syncShowLoading(bool shown) = 0;
    // Asks the community service to check the account's token (the user centre does it).
    virtual void syncCheckAccountToken() = 0;
};
