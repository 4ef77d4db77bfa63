/*
 * Turns the reader's flight records into the rows and texts of a list with one page per overview
 * entry, and carries edits back. The reader is held weakly and keeps the full record list; shown_
 * is the current page's selection from it, rebuilt by filtering and then sorting whenever the page
 * or the reader's data changes. Edits go to the record in memory and, through the reader, to its
 * file. Call setDates before cellTexts, which compares against the stored days, and
 * setValueAccordingToReader before asking for rows.
 */
#include "recordscreens/ZYRFlightRecordListModel.h"

#include <algorithm>
#include <cstdio>

#include "fnd/DateFormatter.h"
#include "fnd/UserDefaults.h"
#include "fnd/Value.h"
#include "preferences/ZYRAppSettings.h"
#include "records/FlightRecordFile.h"
#include "records/ZYRFlightHistoryModel.h"
#include "records/ZYRFlightRecordOverviewModel.h"
#include "records/ZYRFlightRecordReaderBinary.h"

namespace {

// Sort keys as record properties; an unknown key keeps the order.
bool lessBy(const std::string& key, const ZYRFlightHistoryModel& a, const ZYRFlightHistoryModel& b) {
    if (key == kFlightRecordSortTimeStamp) return a.timeStamp() < b.timeStamp();
    if (key == kFlightRecordSortFlightDistance) return a.flightDistance() < b.flightDistance();
    if (key == kFlightRecordSortFlightTime) return a.flightTime() < b.flightTime();
    // False sorts before true, so a descending sort puts favourites first.
    if (key == kFlightRecordSortIsFavourite) return a.isFavourite() < b.isFavourite();
    return false;
}

std::string padded(std::int64_t v, bool wide) {
    // "0%d" below the bound, "%d" from it.
    return (wide ? "" : "0") + std::to_string(v);
}

}  // namespace

// The days are kept as text because cellTexts compares them with a record's dateString for
// equality; the format here must match that string. They stay as computed until the next call.
void ZYRFlightRecordListModel::setDates(fnd::Date now) {
    const fnd::DateComponents c = fnd::localComponents(now);
    const fnd::DateFormatter f("dd/MM/yyyy");
    todayDate_ = f.format(fnd::Date::fromLocal(c.year, c.month, c.day, 0, 0, 0, 0));
    yesterdayDate_ = f.format(fnd::Date::fromLocal(c.year, c.month, c.day - 1, 0, 0, 0, 0));
}

// The pointer outlasts the local lock, so it is good only while another owner keeps the reader
// alive.
ZYRFlightRecordListModel::Records* ZYRFlightRecordListModel::allRecords() const {
    auto r = reader_.lock();
    return r ? &r->flightHistoryModelArray() : nullptr;
}

std::size_t ZYRFlightRecordListModel::allCount() const {
    auto* all = allRecords();
    return all ? all->size() : 0;
}

std::size_t ZYRFlightRecordListModel::overviewCount() const {
    auto r = reader_.lock();
    return r ? r->overviewModelArray().size() : 0;
}

std::shared_ptr<ZYRFlightRecordOverviewModel> ZYRFlightRecordListModel::overviewEntry(std::size_t index) const {
    auto r = reader_.lock();
    if (!r || index >= r->overviewModelArray().size()) return nullptr;
    return r->overviewModelArray()[index];
}

// Gives null for a row outside the shown records, which the edit methods take as their signal to
// refuse.
ZYRFlightRecordListModel::Record ZYRFlightRecordListModel::record(int row) const {
    return row >= 0 && std::size_t(row) < shown_.size() ? shown_[std::size_t(row)] : nullptr;
}

bool ZYRFlightRecordListModel::setValueAccordingToReader() {
    if (!reader_.lock()) return false;
    // A rescan may have dropped the page's aircraft: back to all aircraft.
    if (std::size_t(aircraftModeIndex_) >= overviewCount()) {
        aircraftModeIndex_ = 0;
        filterSN_.reset();
    }
    setflightHistoryModelArray();
    // Newest first, so front() below is the latest flight. This also overwrites the cached sort,
    // so later page moves sort by time until another key is chosen.
    sortArrayDataWithKey(kFlightRecordSortTimeStamp, false);
    if (auto entry = pageEntry(); entry && !shown_.empty()) {
        entry->lastTimeStamp = shown_.front()->timeStamp();
        entry->locality = shown_.front()->flightLocation();
    }
    return true;
}

// Page 0 takes every record; other pages need a serial number match, and an unset filter leaves
// them empty. The result is in the reader's order, so callers sort afterwards.
void ZYRFlightRecordListModel::setflightHistoryModelArray() {
    shown_.clear();
    if (auto* all = allRecords())
        for (const auto& r : *all)
            if (aircraftModeIndex_ == 0 || (filterSN_ && r->aircraftSN() == *filterSN_)) shown_.push_back(r);
    takeNewestShown();
}

void ZYRFlightRecordListModel::takeNewestShown() {
    auto entry = pageEntry();
    if (!entry) return;
    // Searches instead of taking the front, because shown_ may be unsorted or sorted by another
    // key at this point.
    const auto newest = std::max_element(shown_.begin(), shown_.end(), [](const Record& a, const Record& b) {
        return a->timeStamp() < b->timeStamp();
    });
    if (newest == shown_.end()) {
        // Zero is the mark overviewTexts reads as "no records".
        entry->lastTimeStamp = 0;
        entry->locality.reset();
        return;
    }
    entry->lastTimeStamp = (*newest)->timeStamp();
    entry->locality = (*newest)->flightLocation();
}

void ZYRFlightRecordListModel::sortArrayDataWithKey(const std::string& key, bool ascending) {
    // Descending swaps the arguments instead of negating the result: equal records then still
    // compare as not less, which stable_sort requires and which keeps their order.
    std::stable_sort(shown_.begin(), shown_.end(), [&](const Record& a, const Record& b) {
        return ascending ? lessBy(key, *a, *b) : lessBy(key, *b, *a);
    });
    cacheSortKey_ = key;
    cacheSortValue_ = ascending;
}

bool ZYRFlightRecordListModel::movePage(int delta) {
    const int next = aircraftModeIndex_ + delta;
    // A move past either end changes nothing: with 3 entries on page 2, a delta of 1 gives 3 and
    // is refused. The check also has to precede the unchecked use of pageEntry() below.
    if (next < 0 || std::size_t(next) >= overviewCount()) return false;
    aircraftModeIndex_ = next;
    filterSN_ = pageEntry()->boardNum;
    setflightHistoryModelArray();
    sortArrayDataWithKey(cacheSortKey_, cacheSortValue_);
    return true;
}

// ---------------------------------------------------------------- texts

std::string ZYRFlightRecordListModel::totalTimeText(long minutes) {
    // 59 gives "59 Min", 60 gives "1 hr 0 min" and 125 gives "2 hr 5 min".
    if (minutes < 60) return std::to_string(minutes) + " Min";
    return std::to_string(minutes / 60) + " hr " + std::to_string(minutes % 60) + " min";
}

std::string ZYRFlightRecordListModel::groupedNumber(long long value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    // Works from the right so that positions still to come do not shift: 1234567 gets a comma at
    // 4, then at 1, giving 1,234,567. Stopping at 0 keeps 123456 from starting with a comma; the
    // sign is left out of the digits for the same reason.
    for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(std::size_t(i), ",");
    return value < 0 ? "-" + digits : digits;
}

std::string ZYRFlightRecordListModel::totalDistanceText(float metres) {
    // The cast drops the fraction after conversion, so a converted 1999.9 shows as 1,999.
    return groupedNumber(static_cast<long long>(ZYRAppSettings::autoConvertMeter(metres))) +
           ZYRAppSettings::autoMeterUnit();
}

ZYRFlightRecordListModel::OverviewTexts ZYRFlightRecordListModel::overviewTexts() const {
    OverviewTexts t;
    auto r = reader_.lock();
    auto entry = pageEntry();
    if (!r || !entry) {
        t.totalTime = totalTimeText(0);
        t.totalDistance = totalDistanceText(0);
    } else {
        t.totalTime = totalTimeText(r->getOverviewTotalTimeMin(std::size_t(aircraftModeIndex_)));
        t.totalDistance = totalDistanceText(r->getOverviewTotalDistanceM(std::size_t(aircraftModeIndex_)));
    }
    // An entry without a last flight shows "0" whatever its flightTimes holds. lastIsKey tells the
    // caller that the two last-flight fields carry a key instead of finished text.
    if (entry && entry->lastTimeStamp != 0) {
        t.flightTimes = std::to_string(entry->flightTimes);
        t.lastFlight = r->getOverviewLastDate(std::size_t(aircraftModeIndex_));
        t.lastLocation = entry->locality.value_or(std::string());
    } else {
        t.flightTimes = "0";
        t.lastFlight = t.lastLocation = kFlightRecordNoRecordsKey;
        t.lastIsKey = true;
    }
    return t;
}

std::string ZYRFlightRecordListModel::videoTimeText(std::int64_t s) {
    // 3725 seconds gives 1, 2 and 5, shown as 01:02:05. Hours do not wrap, so 360000 seconds shows
    // as 100:00:00.
    const std::int64_t h = s / 3600, m = (s / 60) % 60, sec = s % 60;
    return padded(h, s >= 36000) + ":" + padded(m, m >= 10) + ":" + padded(sec, sec >= 10);
}

ZYRFlightRecordListModel::CellTexts ZYRFlightRecordListModel::cellTexts(const ZYRFlightHistoryModel& r) const {
    CellTexts t;
    if (r.dateString() == todayDate_) {
        t.dateKind = DateKind::Today;
        // Today's flights show the first five characters of the time, so 14:05:33 becomes 14:05.
        t.date = r.timeString().substr(0, 5);
    } else if (r.dateString() == yesterdayDate_) {
        t.dateKind = DateKind::Yesterday;
        t.date = kFlightRecordYesterday;
    } else {
        t.date = r.dateString();
    }
    const std::string unit = ZYRAppSettings::autoMeterUnit();
    t.distance = std::to_string(int(ZYRAppSettings::autoConvertMeter(r.flightDistance()))) + " " + unit;
    // By the divisors used here, flightTime counts 600 to the minute and maxHeight ten to the
    // metre, while flightDistance is converted as it stands.
    t.flightTime = std::to_string(r.flightTime() / 600) + " Min";
    t.maxHeight = std::to_string(int(ZYRAppSettings::autoConvertMeter(float(r.maxHeight() / 10)))) + " " + unit;
    t.captureNum = std::to_string(r.captureNum());
    t.videoTime = videoTimeText(r.videoTime());
    // A record changed since its upload still shows the icon; just the state of waiting for a
    // first upload hides it.
    t.showsUploadedIcon = r.needUpload() != kDetailInfoNeedUpload;
    return t;
}

ZYRFlightRecordListModel::ItemUpDown ZYRFlightRecordListModel::itemUpDownState(int index, int count) {
    // A single item has no neighbours. Of three items, index 0 gives false/true, 1 gives true/true
    // and 2 gives true/false.
    if (count <= 1) return {false, false};
    if (index <= 0) return {false, true};
    return {true, index != count - 1};
}

// ---------------------------------------------------------------- edits

void ZYRFlightRecordListModel::writeFlag(const ZYRFlightHistoryModel& r, int offset, std::uint8_t value) const {
    // Overwrites one byte at the record's own offset in the file plus the field's offset. Without
    // a reader nothing is written, though the caller's change in memory stands.
    if (auto reader = reader_.lock())
        reader->updateDetailFile(r.detailFileName(), &value, 1, r.detailInfoOffset() + offset);
}

void ZYRFlightRecordListModel::markChanged(ZYRFlightHistoryModel& r) const {
    // Only an in-sync record moves to changed. One still waiting for its first upload must keep
    // that state, since the icon and deleteFlightRecord tell the two apart.
    if (r.needUpload() != kDetailInfoUploadInSync) return;
    r.setNeedUpload(kDetailInfoUploadChanged);
    writeFlag(r, kDetailInfoNeedUploadOffset, kDetailInfoUploadChanged);
}

bool ZYRFlightRecordListModel::toggleFavourite(int row) {
    const Record r = record(row);
    if (!r) return false;
    r->setIsFavourite(!r->isFavourite());
    // Reads the flag after the flip, so the file gets the new state. The rows are not sorted again
    // here, even when favourites are the sort key.
    writeFlag(*r, kDetailInfoIsFavouriteOffset, r->isFavourite() ? kDetailInfoFavourite : kDetailInfoNotFavourite);
    markChanged(*r);
    return true;
}

bool ZYRFlightRecordListModel::clearNewMark(int row) {
    const Record r = record(row);
    // An already opened record returns false, so repeated calls cause no further writes or upload
    // changes.
    if (!r || !r->isNew()) return false;
    writeFlag(*r, kDetailInfoIsNewOffset, kDetailInfoOpened);
    r->setIsNew(false);
    markChanged(*r);
    return true;
}

void ZYRFlightRecordListModel::reduceStoredOverview(const ZYRFlightHistoryModel& r) const {
    auto reader = reader_.lock();
    if (!reader) return;
    auto& defaults = fnd::UserDefaults::standard();
    for (fnd::Value& item : reader->overviewList()) {
        // Entries that are not dictionaries, or lack a text board number equal to the record's
        // serial number, are left alone.
        if (!item.isDictionary()) continue;
        fnd::Dictionary& d = item.mutableDictionary();
        const fnd::Value* board = d.find("boardnum");
        if (!board || !board->isString() || board->string() != r.aircraftSN()) continue;
        d.set("totaldistance", fnd::Value(d["totaldistance"].toDouble() - double(r.flightDistance())));
        d.set("totaltime", fnd::Value(static_cast<long long>(d["totaltime"].toInt() - r.flightTime())));
        d.set("totalflighttime", fnd::Value(static_cast<long long>(d["totalflighttime"].toInt() - 1)));
        // Saves the list read again from the reader, so the edits above must have been made in
        // that same list and not in a copy.
        defaults.setObject(kFlightRecordOverviewKey, fnd::Value(reader->overviewList()));
        defaults.synchronize();
    }
}

bool ZYRFlightRecordListModel::deleteFlightRecord(int row) {
    const Record r = record(row);
    auto reader = reader_.lock();
    if (!r || !reader) return false;
    auto reduce = [&r](ZYRFlightRecordOverviewModel& o) {
        o.flightTimes -= 1;
        o.totalTime -= r->flightTime();
        o.totalDistance -= r->flightDistance();
    };
    if (auto page = pageEntry()) reduce(*page);
    // Each flight counts in two entries, its aircraft's and entry 0 for all aircraft. The page's
    // own entry is already reduced, so this finds the other: from page 0 by serial number, from an
    // aircraft page entry 0.
    if (aircraftModeIndex_ == 0) {
        for (std::size_t i = 1; i < overviewCount(); ++i)
            if (auto e = overviewEntry(i); e->boardNum == r->aircraftSN()) {
                reduce(*e);
                break;
            }
    } else if (auto all = overviewEntry(0)) {
        reduce(*all);
    }
    reader->setFlightRecordNumber(reader->getFlightRecordNumber() - 1);
    // The stored totals are reduced only for a record that is not waiting for its first upload.
    if (r->needUpload() != kDetailInfoNeedUpload) reduceStoredOverview(*r);
    auto& all = reader->flightHistoryModelArray();
    // The local r keeps the record usable after both lists drop it, as its file name is needed
    // below.
    all.erase(std::remove(all.begin(), all.end(), r), all.end());
    shown_.erase(shown_.begin() + row);
    reader->removeFlightRecordInDocumentFolder(r->detailFileName());
    reader->addDeleteFileToList(r->detailFileName());
    // The header must not say "no records" above the records that remain.
    takeNewestShown();
    return true;
}

// ---------------------------------------------------------------- motion

ZYRFlightRecordListModel::Motion ZYRFlightRecordListModel::scrollMotion(bool tableIsUp, double f) {
    // p is the position from the previous call, and the thresholds test it, not the new one. With
    // the table down, positions 0.9, 1.05, 1.2 give Up only at 1.2, when p is 1.05. The gap
    // between 0.1 and 1.0 keeps small movements from flipping the table back and forth.
    const double p = fractionalPage_;
    Motion m = Motion::None;
    if (!tableIsUp && f - p > 0 && p > 1.0) m = Motion::Up;
    else if (tableIsUp && f - p < 0 && p < 0.1) m = Motion::Down;
    // Stored even when nothing moves, so the next call compares with the latest position.
    fractionalPage_ = f;
    return m;
}
