#pragma once
// What the record list's sync panel decides, without UI code: the run's state
// (syncFlag), the shown percentage and its stepping, the failure counters and
// their text, the mask's elements per state, the keep period (choice <->
// seconds, the stored "ZYRFlightRecordInfo" dictionary) and which records the
// keep period and the empty-cache actions remove from the phone.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fnd/Value.h"

class ZYRFlightHistoryModel;

inline constexpr const char* kFlightRecordInfoKey = "ZYRFlightRecordInfo";
inline constexpr const char* kFlightRecordSyncPeriodKey = "syncPeriod";
inline constexpr const char* kFlightRecordSyncEventName = "UserCenter_FlightRecord_TopBarView_Button_Upload/SyncRecord";

class ZYRFlightRecordSyncModel {
public:
    using Records = std::vector<std::shared_ptr<ZYRFlightHistoryModel>>;

    // ---- syncFlag
    static constexpr int kSyncRunning = 0;
    static constexpr int kSyncSucceeded = 1;
    static constexpr int kSyncFailed = 2;

    // ---- Keep period: segment 0 a month, 1 half a year, 2 all
    static constexpr int kKeepMonth = 0;
    static constexpr int kKeepHalfYear = 1;
    static constexpr int kKeepAll = 2;
    static constexpr long kMonthSeconds = 2592000;     // 30 days
    static constexpr long kHalfYearSeconds = 15552000;  // 180 days
    static constexpr long kNoLimit = -1;
    // generatePeriodTimeStamp: the seconds of a choice (-1 for any but 0 and 1).
    static long periodTimeStamp(int choice);
    // The choice stored in a "ZYRFlightRecordInfo" dictionary: "syncPeriod" as
    // the decimal text the panel writes; anything else (no dictionary, no
    // key, not a string, not a choice) gives "all", which removes nothing.
    static int storedChoice(const fnd::Dictionary& info);

    // loadFRInfoFromDisk / saveFRInfoToDisk (the standard user defaults).
    void loadFRInfoFromDisk();
    bool saveFRInfoToDisk();
    const fnd::Dictionary& currentFRDic() const { return currentFRDic_; }
    int syncSegmentCount() const { return syncSegmentCount_; }
    // changeRecordKeepPeriod: a segment outside 0..2 is ignored.
    void setSyncSegmentCount(int choice);
    long syncPeriodTimeStamp() const { return syncPeriodTimeStamp_; }
    void generatePeriodTimeStamp() { syncPeriodTimeStamp_ = periodTimeStamp(syncSegmentCount_); }

    // ---- A run
    int syncFlag() const { return syncFlag_; }
    int syncValue() const { return syncValue_; }
    // Shown percentage, counters and error text back to the start; running.
    void beginRun();
    // updateSyncValue: one point when the manager's percentage has reached
    // the shown one, never beyond 100. True when the value changed.
    bool updateSyncValue(int managerPercent);
    // One step of the run's end wait: adds a point while below 100; true
    // while the end must wait another second.
    bool endWaitStep();
    // A tap on the mask while running: the shown percentage jumps to 100.
    // True when the mask is to be hidden at once (it was already above 99).
    bool cancelRunning();
    // The end of the run: succeeded without failures, else failed.
    void finishRun();
    bool hasFailures() const { return synErrorDeleteNum_ + synErrorUploadNum_ + synErrorDownloadNum_ > 0; }

    enum class Failure { Delete, Upload, Download };
    void addFailure(Failure kind);
    int synErrorDeleteNum() const { return synErrorDeleteNum_; }
    int synErrorUploadNum() const { return synErrorUploadNum_; }
    int synErrorDownloadNum() const { return synErrorDownloadNum_; }
    // "%@ %d\n%@ %d\n%@ %d" with the three texts and counts; empty before the first failure of a run.
    const std::string& errorText() const { return errorText_; }
    // "%d%%" of the shown percentage, and the bar's fraction.
    std::string progressText() const;
    float progressFraction() const { return static_cast<float>(syncValue_) / 100.0f; }

    // ---- The mask's elements by syncFlag (updateSyncFlag); none for another value.
    struct MaskElements {
        bool cancelShown;
        bool retryShown;  // the retry button also enabled
        bool retryOkShown;
        bool successShown;
    };
    static std::optional<MaskElements> maskElements(int syncFlag);

    // ---- Files
    // The record file names handed to the manager: prefix + detailFileName + ".txt", in order.
    static std::vector<std::string> syncFileList(const Records& records);
    // getTimeStampFromModelFile: the name's local "yyyy-MM-dd_[HH-mm-ss]" in
    // seconds since 1970; 0 when it does not parse.
    static std::int64_t getTimeStampFromModelFile(const std::string& detailFileName);
    // The records the keep period removes after a run without failures:
    // non-favourites whose name time is `period` seconds old or older. None
    // with no limit (period <= 0); a name without a readable time is kept.
    static std::vector<std::string> expiredRecords(const Records& records, std::int64_t now, long period);
    // The records the empty-cache actions remove (every one, or every non-favourite).
    static std::vector<std::string> recordsToEmpty(const Records& records, bool keepFavourites);

    // ---- Text keys
    static constexpr const char* kDeleteErrorKey = "flightRecord_deleteErrorNumber";
    static constexpr const char* kUploadErrorKey = "flightRecord_uploadErrorNumber";
    static constexpr const char* kDownloadErrorKey = "flightRecord_downloadErrorNumber";
    static constexpr const char* kNoNetworkTitleKey = "flightRecord_syncNoNetwork_title";
    static constexpr const char* kNoNetworkContentKey = "flightRecord_syncNoNetwork_content";
    static constexpr const char* kOkKey = "ok";
    // Every key the panel shows (its layouts and its alert).
    static const std::vector<std::string>& textKeys();

private:
    void updateErrorText();

    int syncFlag_ = kSyncSucceeded;
    int syncValue_ = 0;
    int synErrorDeleteNum_ = 0, synErrorUploadNum_ = 0, synErrorDownloadNum_ = 0;
    std::string errorText_;
    int syncSegmentCount_ = kKeepAll;
    long syncPeriodTimeStamp_ = kNoLimit;
    fnd::Dictionary currentFRDic_;
};
