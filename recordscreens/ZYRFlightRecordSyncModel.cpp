/*
 * Keeps a sync run's percentage, failure counts and outcome together with the stored keep period,
 * and picks the record names to send or remove. beginRun() clears the counters that addFailure()
 * raises and finishRun() judges; updateSyncValue(), endWaitStep() and cancelRunning() move the one
 * shown percentage. The keep period is held as a segment, which generatePeriodTimeStamp() turns
 * into the seconds that expiredRecords() takes. The list functions are static and only give back
 * names, so sending and removing are left to the caller.
 */
#include "recordscreens/ZYRFlightRecordSyncModel.h"

#include <charconv>

#include "fnd/Format.h"
#include "fnd/UserDefaults.h"
#include "records/FlightRecordFile.h"
#include "records/ZYRFlightHistoryModel.h"
#include "ui/Strings.h"

long ZYRFlightRecordSyncModel::periodTimeStamp(int choice) {
    if (choice == kKeepMonth) return kMonthSeconds;
    if (choice == kKeepHalfYear) return kHalfYearSeconds;
    return kNoLimit;
}

int ZYRFlightRecordSyncModel::storedChoice(const fnd::Dictionary& info) {
    const fnd::Value& stored = info[kFlightRecordSyncPeriodKey];
    if (!stored.isString()) return kKeepAll;
    // Only what saving writes: a stray text ("abc" reads 0 as a number) must
    // not turn into the month that removes records.
    std::string_view text = stored.string();
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // from_chars() does not skip spaces, hence the trimming above, and it may stop early, hence
    // the test that it reached the end of the text. " 1 " gives 1; "1x" stops at the x and "7" is
    // no segment, so both give kKeepAll.
    int choice = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), choice);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return kKeepAll;
    return choice >= kKeepMonth && choice <= kKeepAll ? choice : kKeepAll;
}

void ZYRFlightRecordSyncModel::loadFRInfoFromDisk() {
    // The whole dictionary is kept, not just the period, so that saveFRInfoToDisk() writes its
    // other keys back unchanged.
    const fnd::Value stored = fnd::UserDefaults::standard().objectForKey(kFlightRecordInfoKey);
    currentFRDic_ = stored.isDictionary() ? stored.dictionary() : fnd::Dictionary();
    syncSegmentCount_ = storedChoice(currentFRDic_);
}

bool ZYRFlightRecordSyncModel::saveFRInfoToDisk() {
    currentFRDic_.set(kFlightRecordSyncPeriodKey, fnd::format("%d", syncSegmentCount_));
    auto& defaults = fnd::UserDefaults::standard();
    defaults.setObject(kFlightRecordInfoKey, currentFRDic_);
    return defaults.synchronize();
}

// Changes the choice in memory only: saveFRInfoToDisk() stores it, and syncPeriodTimeStamp() keeps
// the old seconds until generatePeriodTimeStamp() runs.
void ZYRFlightRecordSyncModel::setSyncSegmentCount(int choice) {
    if (choice < kKeepMonth || choice > kKeepAll) return;
    syncSegmentCount_ = choice;
}

void ZYRFlightRecordSyncModel::beginRun() {
    syncValue_ = 0;
    synErrorDeleteNum_ = synErrorUploadNum_ = synErrorDownloadNum_ = 0;
    errorText_.clear();
    syncFlag_ = kSyncRunning;
}

bool ZYRFlightRecordSyncModel::updateSyncValue(int managerPercent) {
    // Equal counts as reached, so the shown value can lead by one: at 40 with the manager at 40 it
    // becomes 41, then waits until the manager reports 41.
    if (managerPercent < syncValue_ || syncValue_ >= 100) return false;
    ++syncValue_;
    return true;
}

bool ZYRFlightRecordSyncModel::endWaitStep() {
    if (syncValue_ >= 100) return false;
    ++syncValue_;
    return true;
}

// The jump to 100 also ends the stepping, as updateSyncValue() and endWaitStep() both stop there.
// A tap at 40 gives false; a second tap finds 100 and gives true.
bool ZYRFlightRecordSyncModel::cancelRunning() {
    const bool hideNow = syncValue_ > 99;
    syncValue_ = 100;
    return hideNow;
}

// Reads the counters as they stand, so a run's failures must be counted before this call.
void ZYRFlightRecordSyncModel::finishRun() { syncFlag_ = hasFailures() ? kSyncFailed : kSyncSucceeded; }

void ZYRFlightRecordSyncModel::addFailure(Failure kind) {
    switch (kind) {
        case Failure::Delete: ++synErrorDeleteNum_; break;
        case Failure::Upload: ++synErrorUploadNum_; break;
        case Failure::Download: ++synErrorDownloadNum_; break;
    }
    updateErrorText();
}

void ZYRFlightRecordSyncModel::updateErrorText() {
    errorText_ = fnd::format("%@ %d\n%@ %d\n%@ %d", ui::localizedString(kDeleteErrorKey), synErrorDeleteNum_,
                             ui::localizedString(kUploadErrorKey), synErrorUploadNum_,
                             ui::localizedString(kDownloadErrorKey), synErrorDownloadNum_);
}

std::string ZYRFlightRecordSyncModel::progressText() const { return fnd::format("%d%%", syncValue_); }

std::optional<ZYRFlightRecordSyncModel::MaskElements> ZYRFlightRecordSyncModel::maskElements(int syncFlag) {
    switch (syncFlag) {
        case kSyncRunning: return MaskElements{true, false, false, false};
        case kSyncSucceeded: return MaskElements{false, false, false, true};
        case kSyncFailed: return MaskElements{false, true, true, false};
        default: return std::nullopt;
    }
}

std::vector<std::string> ZYRFlightRecordSyncModel::syncFileList(const Records& records) {
    std::vector<std::string> files;
    files.reserve(records.size());
    for (const auto& r : records)
        if (r) files.push_back(flightRecordFileName(r->detailFileName()));
    return files;
}

std::int64_t ZYRFlightRecordSyncModel::getTimeStampFromModelFile(const std::string& detailFileName) {
    return flightRecordTimeStampFromDate(detailFileName).value_or(0);
}

std::vector<std::string> ZYRFlightRecordSyncModel::expiredRecords(const Records& records, std::int64_t now,
                                                                  long period) {
    std::vector<std::string> names;
    if (period <= 0) return names;
    for (const auto& r : records) {
        if (!r || r->isFavourite()) continue;
        // An unreadable name would count as 1970 and go: its age is unknown, so it stays.
        const std::int64_t t = getTimeStampFromModelFile(r->detailFileName());
        if (t == 0) continue;
        // With a month of 2592000 seconds, a record exactly that old goes and one a second younger
        // stays; a time later than now gives a negative age and stays.
        if (now - t >= period) names.push_back(r->detailFileName());
    }
    return names;
}

std::vector<std::string> ZYRFlightRecordSyncModel::recordsToEmpty(const Records& records, bool keepFavourites) {
    std::vector<std::string> names;
    for (const auto& r : records)
        if (r && !(keepFavourites && r->isFavourite())) names.push_back(r->detailFileName());
    return names;
}

const std::vector<std::string>& ZYRFlightRecordSyncModel::textKeys() {
    static const std::vector<std::string> keys = {
        "flightRecord_withinMonth", "flightRecord_withinHalfYear", "flightRecord_All", "flightRecord_syncSetting",
        "flightRecord_emptyCache", "flightRecord_emptyEspectFavourite", "flightRecord_emptyAll",
        "flightRecord_syncCancel", "flightRecord_syncRetry", "flightRecord_syncOK", "flightRecord_syncSuccess",
        kDeleteErrorKey, kUploadErrorKey, kDownloadErrorKey, kNoNetworkTitleKey, kNoNetworkContentKey, kOkKey,
        "flightRecord_syncing"};
    return keys;
}
