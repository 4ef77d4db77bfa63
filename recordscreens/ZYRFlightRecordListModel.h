#pragma once
// What the flight-record list decides, without views: the shown list of the
// current page, its order, the page moves, the header's and the rows' texts,
// what a deletion takes off the totals and what a flag edit writes into the
// record's trailer. The record and overview lists are the reader's own; the
// model reaches them through the reader and keeps only its shown list.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fnd/Date.h"

class ZYRFlightHistoryModel;
class ZYRFlightRecordReaderBinary;
struct ZYRFlightRecordOverviewModel;

inline constexpr const char* kFlightRecordSortTimeStamp = "timeStamp";
inline constexpr const char* kFlightRecordSortFlightDistance = "flightDistance";
inline constexpr const char* kFlightRecordSortFlightTime = "flightTime";
inline constexpr const char* kFlightRecordSortIsFavourite = "isFavourite";
inline constexpr const char* kFlightRecordNoRecordsKey = "flightRecord_noRecords";
inline constexpr const char* kFlightRecordDataLoadingKey = "flightRecord_dataLoading";
// The fixed word of a record of yesterday (not a string-table key).
inline constexpr const char* kFlightRecordYesterday = "Yesterday";
// The list's follow-ups of a motion (seconds).
inline constexpr double kFlightRecordListMotionDuration = 0.5;

class ZYRFlightRecordListModel {
public:
    using Record = std::shared_ptr<ZYRFlightHistoryModel>;
    using Records = std::vector<Record>;

    // The five texts of the overview header.
    struct OverviewTexts {
        std::string totalTime, totalDistance, flightTimes, lastFlight, lastLocation;
        bool lastIsKey = false;  // lastFlight and lastLocation are the no-records key
    };
    // One row's texts.
    enum class DateKind { Today, Yesterday, Older };
    struct CellTexts {
        DateKind dateKind = DateKind::Older;
        std::string date, distance, flightTime, maxHeight, captureNum, videoTime;
        bool showsUploadedIcon = false;
    };
    struct ItemUpDown {
        bool upEnabled = false, downEnabled = false;
    };
    enum class Motion { None, Up, Down };

    // The reader is the user centre's; the model never keeps it alive.
    void setReader(std::weak_ptr<ZYRFlightRecordReaderBinary> reader) { reader_ = std::move(reader); }
    std::shared_ptr<ZYRFlightRecordReaderBinary> reader() const { return reader_.lock(); }

    // Today's and yesterday's dates ("dd/MM/yyyy"), once at load.
    void setDates(fnd::Date now);
    const std::string& todayDate() const { return todayDate_; }
    const std::string& yesterdayDate() const { return yesterdayDate_; }

    // ---- the lists
    // Takes the reader's lists after a scan: a page past the overview list
    // falls back to page 0, the shown list is rebuilt and sorted newest
    // first. False without a reader (nothing changes).
    bool setValueAccordingToReader();
    // The shown list: page 0 all records, page k those of entry k's board
    // number; the page's entry takes the newest shown record's time and place.
    void setflightHistoryModelArray();
    void sortArrayDataWithKey(const std::string& key, bool ascending);
    const Records& shown() const { return shown_; }
    std::size_t allCount() const;
    bool allEmpty() const { return allCount() == 0; }
    std::size_t overviewCount() const;
    std::shared_ptr<ZYRFlightRecordOverviewModel> overviewEntry(std::size_t index) const;
    std::shared_ptr<ZYRFlightRecordOverviewModel> pageEntry() const { return overviewEntry(aircraftModeIndex_); }
    Record record(int row) const;

    // ---- pages
    int aircraftModeIndex() const { return aircraftModeIndex_; }
    const std::optional<std::string>& filterSN() const { return filterSN_; }
    const std::string& cacheSortKey() const { return cacheSortKey_; }
    bool cacheSortValue() const { return cacheSortValue_; }
    // -1 or +1: false when there is no such page (nothing changes).
    bool movePage(int delta);
    bool leftEnabled() const { return aircraftModeIndex_ != 0; }
    bool rightEnabled() const { return overviewCount() != std::size_t(aircraftModeIndex_) + 1; }

    // ---- texts
    OverviewTexts overviewTexts() const;
    static std::string totalTimeText(long minutes);
    // The distance in the display unit, whole, grouped by thousands, then the unit.
    static std::string totalDistanceText(float metres);
    static std::string groupedNumber(long long value);
    CellTexts cellTexts(const ZYRFlightHistoryModel& r) const;
    static std::string videoTimeText(std::int64_t seconds);
    static std::string momentCountText(int position, int count) { return std::to_string(position) + "/" + std::to_string(count); }
    static ItemUpDown itemUpDownState(int index, int count);

    // ---- edits
    // Deletes the shown row: the totals, the stored server overview (an
    // uploaded record only), the lists, the file, the delete list. The
    // page's entry then takes the newest remaining shown record's time and
    // place. False for a row outside the shown list.
    bool deleteFlightRecord(int row);
    // Flips the row's favourite mark and patches the file.
    bool toggleFavourite(int row);
    // Clears the row's new mark in the model and the file; false when it was not new.
    bool clearNewMark(int row);

    // ---- the list's motion (scroll position as a fraction of its height)
    Motion scrollMotion(bool tableIsUp, double fraction);
    double fractionalPage() const { return fractionalPage_; }

private:
    Records* allRecords() const;
    // Patches one trailer byte of the record's file.
    void writeFlag(const ZYRFlightHistoryModel& r, int offset, std::uint8_t value) const;
    // A synced record that changed goes up again at the next sync.
    void markChanged(ZYRFlightHistoryModel& r) const;
    void takeNewestShown();
    void reduceStoredOverview(const ZYRFlightHistoryModel& r) const;

    std::weak_ptr<ZYRFlightRecordReaderBinary> reader_;
    Records shown_;
    int aircraftModeIndex_ = 0;
    std::optional<std::string> filterSN_;
    std::string cacheSortKey_ = kFlightRecordSortTimeStamp;
    bool cacheSortValue_ = false;
    std::string todayDate_, yesterdayDate_;
    double fractionalPage_ = 0;
};
