/*
 * Lists the flight records in the documents folder, rebuilds missing trailers, totals the flights
 * by aircraft and decodes one record's frames for replay. A one-shot thread runs the scan: it
 * loads the stored totals, adds each file to the record and overview lists, then posts a
 * notification. Place names can arrive later through the geocoder, which updates the listed model
 * and patches its file. A replay read fills the caller's arrays, while the photo and tip nodes it
 * creates belong to the reader until the next replay read or the destructor.
 */
#include "records/ZYRFlightRecordReaderBinary.h"

#include <sys/stat.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <ctime>

#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "dispatch/Dispatch.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/NotificationCenter.h"
#include "fnd/UserDefaults.h"
#include "records/ZYRFileReaderBuffer.h"
#include "records/ZYRFlightRecordNotifications.h"
#include "records/ZYRFlightRecordReceiverBinary.h"
#include "records/ZYRFlightRecordWriterThread.h"
#include "ui/Strings.h"
#include "ui/TableView.h"

namespace {

// What one telemetry frame takes in the stream.
constexpr std::int64_t kRecordLineBytes = sizeof(ZYROsdStruct) + 3;
constexpr const char* kMapLoadingKey = "flightRecord_mapLoading";
constexpr const char* kNoGPSKey = "flightRecord_noGPS";


// localtime_r fills a local struct, so the scan thread shares no static buffer with other callers.
// The longest format used here gives 19 characters for a four-digit year, which fits the 40 bytes
// with its terminator.
std::string localTime(std::int64_t secondsSince1970, const char* format) {
    const std::time_t t = static_cast<std::time_t>(secondsSince1970);
    std::tm local{};
    localtime_r(&t, &local);
    char text[40];
    std::strftime(text, sizeof text, format, &local);
    return text;
}


// The serial as the reader shows it: ten ASCII bytes not below "0000000000".
bool boardNumValid(const char (&field)[10]) {
    for (char c : field)
        if (c < 0x21 || c > 0x7E) return false;
    // Compares byte by byte, not as a number: "/123456789" passes the loop above but fails here
    // because '/' sorts before '0', while a serial starting with a letter passes.
    return std::memcmp(field, kFlightRecordNoBoardNum, sizeof field) >= 0;
}

double toDegrees(double radians) { return radians * kFlightRecordDegreesPerRadian; }

// Copies the record out because a payload can start at any address in the block. The caller must
// have checked the frame type first: the copy takes sizeof(Record) bytes whatever length the frame
// has.
template <class Record>
Record payloadAs(const FlightRecordFrameRead& frame) {
    Record r;
    std::memcpy(&r, frame.payload, sizeof r);
    return r;
}

}  // namespace

ZYRFlightRecordReaderBinary::ZYRFlightRecordReaderBinary(std::optional<std::string> userEmail,
                                                         std::optional<std::string> userName, ReverseGeocoder geocoder)
    : detailFileNamePrefix_(ZYRFlightRecordReceiverBinary::getDetailFilePrefix()),
      userEmail_(std::move(userEmail)),
      userName_(std::move(userName)),
      geocoder_(std::move(geocoder)) {
    if (userEmail_ && !userEmail_->empty()) deletListFile_ = flightRecordDeleteListName(*userEmail_);
}

ZYRFlightRecordReaderBinary::~ZYRFlightRecordReaderBinary() {
    *alive_ = false;
    // The scan works on this object's members, so it has to end before they go. Destroying a
    // std::thread that is still joinable would also terminate the program.
    if (loadFlightRecordThread_.joinable()) loadFlightRecordThread_.join();
    freeDetailPhotoData();
    freeDetailTipsData();
}

void ZYRFlightRecordReaderBinary::runScanFileThread() {
    // One scan per reader: the status never returns to ScanCreated here, so a repeated call does
    // nothing.
    if (loadFlightRecordThreadStatus_ != ScanCreated) return;
    loadFlightRecordThreadStatus_ = ScanStarted;
    loadFlightRecordThread_ = std::thread([this] { loadFlightRecordFile(); });
}

void ZYRFlightRecordReaderBinary::loadFlightRecordFile() {
    scanFile();
    // Set before the post, so that a listener asking for the status already finds the scan
    // finished.
    loadFlightRecordThreadStatus_ = ScanFinished;
    fnd::NotificationCenter::defaultCenter().post(kFlightRecordLoadAccomplished);
}

// ---------------------------------------------------------------- scan

void ZYRFlightRecordReaderBinary::scanFile() {
    // The order counts: entry 0 goes in first because the serial lookup starts at index 1, and the
    // stored totals come before the files because each file is added onto the entry of its
    // aircraft.
    overviewModelArray_.clear();
    auto all = std::make_shared<ZYRFlightRecordOverviewModel>();
    all->aircraftName = userName_;
    overviewModelArray_.push_back(all);
    // loadOverviewFromDisk returns true when nothing is stored, so serverTotals_ means that stored
    // totals are in the list.
    serverTotals_ = !loadOverviewFromDisk();
    flightRecordNumber_ = 0;
    flightHistoryModelArray_.clear();

    const std::string documents = fnd::container::documentsPath();
    for (const std::string& name : fnd::files::list(documents)) {
        if (name.rfind(detailFileNamePrefix_, 0) != 0) continue;
        const std::string path = fnd::files::join(documents, name);
        struct stat st {};
        // Plain files only: a device or a folder under the name is no record.
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        scanOne(name, path);
    }
    // Entry 0 sums every aircraft; entries that never got a name go.
    for (std::size_t i = 1; i < overviewModelArray_.size(); ++i) {
        // Summed before the nameless entries are erased, so an aircraft known only from the stored
        // totals still counts in entry 0 although its own entry disappears.
        all->totalDistance += overviewModelArray_[i]->totalDistance;
        all->totalTime += overviewModelArray_[i]->totalTime;
        all->flightTimes += overviewModelArray_[i]->flightTimes;
    }
    std::erase_if(overviewModelArray_, [&](const auto& entry) { return entry != all && !entry->aircraftName; });
}

// True only when the record ends up in the list. False covers a file that cannot be opened, one
// that belongs to another account or has a picture block that does not add up, which all stay on
// disk, and one that cannot be rebuilt, which is deleted.
bool ZYRFlightRecordReaderBinary::scanOne(const std::string& name, const std::string& path) {
    // Opened for update because the scan itself may write: a rebuilt trailer with its prefix, or a
    // replaced serial.
    FlightRecordFileHandle file(std::fopen(path.c_str(), "r+b"));
    if (!file) return false;
    const std::int64_t size = flightRecordFileSize(file.get());
    DetailFilePrefix& prefix = detailFilePrefixStruct_;
    DetailInfo info;
    std::memset(&info, 0, sizeof info);
    prefix = {};
    const bool prefixRead = flightRecordReadAt(file.get(), 0, &prefix, sizeof prefix);
    // Each step depends on the one before: the offset means something only once the prefix is
    // read, and the trailer is read only where all 400 bytes fit. An offset of 0, as in a file
    // still being written, ends in the rebuild below.
    const bool trailerRead = prefixRead && flightRecordTrailerOffsetFits(prefix.detailInfoOffsetFromHead, size) &&
                             flightRecordReadAt(file.get(), prefix.detailInfoOffsetFromHead, &info, sizeof info);
    const std::string detailFileName = name.substr(detailFileNamePrefix_.size(), kDetailFileNameLength);
    if (!trailerRead || info.momentImageCheckSum != kMomentImageCheckSum) {
        // Without a usable trailer the start time has to come from the file name; a name that does
        // not parse gives 0.
        const auto stamp = flightRecordTimeStampFromDate(detailFileName);
        rebuildPath_ = path;
        if (!recoverFlightRecord(info, prefix, file.get(), stamp.value_or(0))) {
            // Reached with fewer than three telemetry frames or a failed seek. The handle is
            // closed before the file is removed.
            file.reset();
            fnd::files::remove(path);
            return false;
        }
    }
    if (info.appVersion[0] == 2 && prefix.detailInfoFormatVersion <= 2) return false;
    // A record with the no-owner tag is listed for every account, even without an e-mail. Another
    // tag must equal the one made from this account's e-mail, compared over exactly 16 bytes
    // because the field has no terminator.
    if (std::memcmp(info.ownerTag, kFlightRecordNoOwnerTag, sizeof info.ownerTag) != 0) {
        if (!userEmail_) return false;
        const std::string tag = flightRecordMd5(*userEmail_);
        if (std::memcmp(info.ownerTag, tag.data(), sizeof info.ownerTag) != 0) return false;
    }

    // The picture block: lengths that are negative or do not fit before the trailer leave it unlisted.
    const std::int64_t offset = prefix.detailInfoOffsetFromHead;
    // Summed in 64 bits: four lengths near the 32-bit maximum add up to about 8.6 billion.
    std::int64_t pictures = 0, crops = 0;
    for (int i = 0; i < 4; ++i) {
        if (info.momentPicImageBufferLen[i] < 0 || info.momentPicShrinkImageBufferLen[i] < 0) return false;
        pictures += info.momentPicImageBufferLen[i];
        crops += info.momentPicShrinkImageBufferLen[i];
    }
    // Located backwards from the trailer, since the stream before the block has no stored length:
    // offset 10000, crops of 600 and pictures of 3000 bytes give cropStart 9400, pictureStart 6400
    // and the marker at 6396.
    const std::int64_t cropStart = offset - crops;
    const std::int64_t pictureStart = cropStart - pictures;
    auto model = std::make_shared<ZYRFlightHistoryModel>();
    const bool anyPicture = pictures > 0 || crops > 0;
    readMomentImageCheckSum_ = 0;
    // The four marker bytes may not reach into the 12-byte prefix, so pictureStart is at least 16.
    const bool markerFits = pictureStart - 4 >= static_cast<std::int64_t>(sizeof prefix);
    if (anyPicture && !markerFits) return false;
    if (markerFits)
        flightRecordReadAt(file.get(), pictureStart - 4, &readMomentImageCheckSum_, sizeof readMomentImageCheckSum_);
    // A wrong marker rejects the record only when it claims pictures. Without any, the four bytes
    // before the trailer may belong to the stream, and nothing is read from them.
    if (readMomentImageCheckSum_ != kMomentImageCheckSum && anyPicture) return false;
    model->setLargeMomentOffsetFromHead(static_cast<int>(pictureStart));
    for (int i = 0; i < 4; ++i) model->setMomentLen(info.momentPicImageBufferLen[i], i);
    // One seek is enough: the crops are contiguous, and each one read leaves the file at the next.
    if (anyPicture) std::fseek(file.get(), static_cast<long>(cropStart), SEEK_SET);
    for (int i = 0; i < 4; ++i) model->setMomentPic(i, readMomentImageFromFile(file.get(), info.momentPicShrinkImageBufferLen[i]));
    model->setTimeStamp(static_cast<long>(info.recordTimeStamp));
    model->updateMomentIsNull();

    // The rebuild finds no aircraft name or serial in the stream, so all rebuilt records take the
    // same placeholder serial and are totalled in one overview entry.
    if (prefix.detailInfoFormatVersion == kDetailInfoFormatVersionRebuilt) {
        model->setAircraftName(kFlightRecordLowerVersionBoardNum);
        model->setAircraftSN(kFlightRecordLowerVersionBoardNum);
        model->setDroneType(0);
    } else {
        const std::string aircraft = detailInfoText(info.aircraftName, sizeof info.aircraftName);
        if (aircraft.empty()) {
            model->setAircraftName(kFlightRecordLowerVersionBoardNum);
            model->setAircraftSN(kFlightRecordLowerVersionBoardNum);
        } else {
            model->setAircraftName(aircraft);
            if (boardNumValid(info.boardNum)) {
                model->setAircraftSN(std::string(info.boardNum, sizeof info.boardNum));
            } else {
                model->setAircraftSN(kFlightRecordNoBoardNum);
                std::memcpy(info.boardNum, kFlightRecordNoBoardNum, sizeof info.boardNum);
                // Writes the replacement serial into the file too, at trailer offset 267: a
                // trailer at 5000 is patched at 5267. A failure is only logged and the record is
                // still listed.
                if (std::fseek(file.get(), static_cast<long>(offset + kDetailInfoBoardNumOffset), SEEK_SET) != 0 ||
                    std::fwrite(kFlightRecordNoBoardNum, 1, sizeof info.boardNum, file.get()) != sizeof info.boardNum ||
                    std::fflush(file.get()) != 0)
                    logFlightRecordWriteFailure(path, errno);
            }
        }
        model->setDroneType(info.droneType);
    }
    file.reset();

    model->setDateString(localTime(info.recordTimeStamp, "%d/%m/%Y"));
    model->setTimeString(localTime(info.recordTimeStamp, "%H:%M:%S"));
    model->setIsFavourite(info.isFavourite == 1);
    // Any value but 2 counts as new, while a favourite needs exactly 1, so a zero byte reads as
    // new and not favourite.
    model->setIsNew(info.isNew != kDetailInfoOpened);
    model->setProductName(kFlightRecordProductName);
    model->setFlightDistance(info.totalDistance);
    model->setMaxHeight(info.maxHeight);
    model->setMaxHorizontalSpeed(info.maxHorizontalSpeed);
    model->setMaxVerticalSpeed(info.maxVerticalSpeed);
    model->setFlightTime(info.flightTime);
    model->setDetailFileName(detailFileName);
    // The count drives the replay's allocation: no more than the stream can hold.
    const std::int64_t lines = std::max<std::int64_t>(0, (offset - static_cast<std::int64_t>(sizeof prefix)) / kRecordLineBytes);
    // A telemetry frame takes 52 bytes, so a trailer at 1052 leaves room for (1052 - 12) / 52 = 20
    // points: a stored count of 500 becomes 20, a negative one 0.
    model->setDetailFileLineNum(static_cast<int>(std::clamp<std::int64_t>(info.recordLineCount, 0, lines)));
    model->setNeedUpload(info.needUpload);
    model->setCaptureNum(info.captureNum);
    model->setVideoTime(info.videoTime / 10);
    model->setDetailInfoOffset(offset);

    // Runs after the setters above because it reads the serial, distance, time and upload state
    // back from the model.
    addToOverview(*model, info, serverTotals_);
    ++flightRecordNumber_;
    flightHistoryModelArray_.push_back(model);

    const std::string locality = detailInfoText(info.locality, sizeof info.locality);
    // "Map Loading" in the file means that no place name was ever stored, so the screen gets the
    // localized text and a lookup starts. The model's file name and trailer offset must be set by
    // now, as the lookup's answer uses both for its patch.
    if (locality != kFlightRecordMapLoading) {
        model->setFlightLocation(locality);
    } else {
        model->setFlightLocation(ui::localizedString(kMapLoadingKey));
        updateLocationInfo(model, info.longitude, info.latitude, false);
    }
    return true;
}

// Finds the aircraft by serial and either opens an entry or adds to the one found. A new entry
// counts the record whatever its upload state, because the stored totals hold nothing for that
// serial.
void ZYRFlightRecordReaderBinary::addToOverview(const ZYRFlightHistoryModel& model, const DetailInfo& info,
                                                bool serverTotals) {
    const int index = overviewModeArrayContains(model.aircraftSN());
    if (index < 0) {
        auto entry = std::make_shared<ZYRFlightRecordOverviewModel>();
        entry->aircraftName = model.aircraftName();
        entry->boardNum = model.aircraftSN();
        entry->droneType = model.droneType();
        entry->totalDistance = model.flightDistance();
        entry->totalTime = model.flightTime();
        entry->flightTimes = 1;
        entry->latitude = info.latitude;
        entry->longitude = info.longitude;
        overviewModelArray_.push_back(entry);
        return;
    }
    auto& entry = *overviewModelArray_[static_cast<std::size_t>(index)];
    // An entry from the stored totals has no name until a local record of its serial turns up.
    // Taking the name here also keeps the entry from being erased at the end of the scan.
    if (!entry.aircraftName) {
        entry.aircraftName = model.aircraftName();
        entry.boardNum = model.aircraftSN();
        entry.droneType = model.droneType();
    }
    // Records already uploaded are part of the server totals.
    if (!serverTotals || model.needUpload() == kDetailInfoNeedUpload) {
        // Values 0 and 2 both mean that the server knows the record. With a stored total of 900, a
        // never uploaded flight of 100 gives 1000, while an uploaded one leaves 900.
        entry.totalDistance += model.flightDistance();
        entry.totalTime += model.flightTime();
        entry.flightTimes += 1;
    }
}

int ZYRFlightRecordReaderBinary::overviewModeArrayContains(const std::string& serial) const {
    // Entry 0 is skipped because it sums all aircraft and has no serial of its own.
    for (std::size_t i = 1; i < overviewModelArray_.size(); ++i)
        if (overviewModelArray_[i]->boardNum == serial) return static_cast<int>(i);
    return -1;
}

// True means that there was no stored array, and then no entry is added. With an array, even an
// empty one, it returns false and the scan treats the totals as the server's.
bool ZYRFlightRecordReaderBinary::loadOverviewFromDisk() {
    const fnd::Value stored = fnd::UserDefaults::standard().objectForKey(kFlightRecordOverviewKey);
    if (!stored.isArray()) return true;
    overviewList_.clear();
    // A missing or non-string field becomes the sync-failed text, so the optional strings filled
    // from here always hold a value.
    auto text = [](const fnd::Dictionary& d, const char* key) -> std::string {
        const fnd::Value* v = d.find(key);
        return v && v->isString() ? v->toString() : kFlightRecordSyncDataFailed;
    };
    auto number = [](const fnd::Dictionary& d, const char* key) -> const fnd::Value {
        const fnd::Value* v = d.find(key);
        return v ? *v : fnd::Value();
    };
    for (const fnd::Value& item : stored.array()) {
        if (!item.isDictionary()) continue;
        const fnd::Dictionary& d = item.dictionary();
        overviewList_.push_back(fnd::Value(d));
        // The aircraft name stays unset on purpose of the scan's last step: it tells entries
        // without a local record from the others.
        auto entry = std::make_shared<ZYRFlightRecordOverviewModel>();
        entry->administrativeArea = text(d, "administrativearea");
        entry->locality = text(d, "locality");
        entry->subThoroughfare = text(d, "subThoroughfare");
        entry->thoroughfare = text(d, "thoroughfare");
        entry->boardNum = text(d, "boardnum");
        entry->longitude = number(d, "longitude").toDouble();
        entry->latitude = number(d, "latitude").toDouble();
        entry->totalTime = static_cast<long>(number(d, "totaltime").toInt());
        entry->totalDistance = static_cast<float>(number(d, "totaldistance").toDouble());
        entry->flightTimes = static_cast<int>(number(d, "totalflighttime").toInt());
        entry->lastTimeStamp = number(d, "timestamp").toInt();
        entry->version = static_cast<int>(number(d, "version").toInt());
        overviewModelArray_.push_back(entry);
    }
    return false;
}

// 600 tenths of a second make a minute, and the rest is dropped: 5999 gives 9.
long ZYRFlightRecordReaderBinary::getOverviewTotalTimeMin(std::size_t index) const {
    return index < overviewModelArray_.size() ? overviewModelArray_[index]->totalTime / 600 : 0;
}

float ZYRFlightRecordReaderBinary::getOverviewTotalDistanceM(std::size_t index) const {
    return index < overviewModelArray_.size() ? overviewModelArray_[index]->totalDistance : 0;
}

std::string ZYRFlightRecordReaderBinary::getOverviewLastDate(std::size_t index) const {
    if (index >= overviewModelArray_.size()) return {};
    return getDisplayDateFromTimeStamp(overviewModelArray_[index]->lastTimeStamp).substr(0, 10);
}

std::string ZYRFlightRecordReaderBinary::getOverviewFlightTimes(std::size_t index) const {
    return index < overviewModelArray_.size() ? std::to_string(overviewModelArray_[index]->flightTimes) : std::string();
}

std::string ZYRFlightRecordReaderBinary::getDisplayDateFromTimeStamp(std::int64_t secondsSince1970) {
    return localTime(secondsSince1970, "%d/%m/%Y_%H:%M:%S");
}

// ---------------------------------------------------------------- single files

bool ZYRFlightRecordReaderBinary::patchFile(const std::string& path, const void* bytes, std::size_t length,
                                            std::int64_t offset) {
    // "r+b" overwrites in place and creates nothing; a mode that truncates would destroy the
    // record. A file that no longer exists is reported by the result alone, without a log entry.
    FlightRecordFileHandle file(std::fopen(path.c_str(), "r+b"));
    if (!file) {
        if (errno != ENOENT) logFlightRecordWriteFailure(path, errno);
        return false;
    }
    // The flush brings a failed write to light here. Left to fclose it would go unnoticed, since
    // the handle's closer drops that result.
    if (std::fseek(file.get(), static_cast<long>(offset), SEEK_SET) != 0 ||
        std::fwrite(bytes, 1, length, file.get()) != length || std::fflush(file.get()) != 0) {
        logFlightRecordWriteFailure(path, errno);
        return false;
    }
    return true;
}

// The offset counts from the start of the file, so for a trailer field the caller adds the
// trailer's offset first.
bool ZYRFlightRecordReaderBinary::updateDetailFile(const std::string& detailFileName, const void* bytes,
                                                   std::size_t length, std::int64_t writeOffsetFromFileHead) {
    return patchFile(flightRecordPath(detailFileName), bytes, length, writeOffsetFromFileHead);
}

// Reads from the current file position, so the caller seeks first. The length comes from the file
// and is checked against the bytes left before anything is allocated: 2000000000 with 5000 bytes
// left gives no image.
ui::ImagePtr ZYRFlightRecordReaderBinary::readMomentImageFromFile(std::FILE* file, int length) {
    if (length <= 0 || !file) return nullptr;
    // No more than the file still holds.
    const std::int64_t position = std::ftell(file);
    if (position < 0 || length > flightRecordFileSize(file) - position) return nullptr;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) return nullptr;
    return ui::Image::fromData(bytes.data(), bytes.size());
}

ui::ImagePtr ZYRFlightRecordReaderBinary::getLargeMomentPic(const std::string& detailFileName, std::int64_t position,
                                                           int length) {
    FlightRecordFileHandle file(std::fopen(flightRecordPath(detailFileName).c_str(), "rb"));
    if (!file || position < 0 || std::fseek(file.get(), static_cast<long>(position), SEEK_SET) != 0) return nullptr;
    return readMomentImageFromFile(file.get(), length);
}

std::vector<ui::ImagePtr> ZYRFlightRecordReaderBinary::getALLLargeMomentPic(const std::string& detailFileName,
                                                                           std::int64_t position,
                                                                           const std::array<int, 4>& lengths) {
    std::vector<ui::ImagePtr> pictures;
    FlightRecordFileHandle file(std::fopen(flightRecordPath(detailFileName).c_str(), "rb"));
    if (!file || position < 0 || std::fseek(file.get(), static_cast<long>(position), SEEK_SET) != 0) return pictures;
    for (int length : lengths) {
        // Stops at the first empty slot, so the result can be shorter than four and its index
        // still equals the slot: lengths 100, 0, 50 give one picture.
        if (length <= 0) break;
        const std::int64_t at = std::ftell(file.get());
        // A picture that does not decode keeps its place as none.
        pictures.push_back(readMomentImageFromFile(file.get(), length));
        // Seeks from the remembered start, because a picture refused for its length was not read
        // and left the position where it was.
        std::fseek(file.get(), static_cast<long>(at + length), SEEK_SET);
    }
    return pictures;
}

// Removes the file only: the lists in memory, the totals and the delete list stay as they are.
bool ZYRFlightRecordReaderBinary::removeFlightRecordInDocumentFolder(const std::string& detailFileName) {
    return fnd::files::remove(flightRecordPath(detailFileName));
}

void ZYRFlightRecordReaderBinary::addDeleteFileToList(const std::string& detailFileName) {
    if (!deletListFile_) return;
    const std::string path = fnd::files::join(fnd::container::documentsPath(), *deletListFile_);
    // Each entry is the quoted file name with a comma after it, so entries can be appended without
    // reading what the list already holds.
    const std::string entry = "\"" + flightRecordFileName(detailFileName) + "\",";
    if (!fnd::files::append(path, fnd::ByteView(reinterpret_cast<const std::uint8_t*>(entry.data()), entry.size())))
        ZYRLogCenter::log("flight record delete list not written: " + path);
}

// ---------------------------------------------------------------- place names

void ZYRFlightRecordReaderBinary::updateLocationInfo(const std::shared_ptr<ZYRFlightHistoryModel>& model,
                                                     double longitude, double latitude, bool isOverview) {
    (void)isOverview;
    // Both coordinates at zero stand for a flight without a position. One alone may be zero, since
    // the equator and the prime meridian are real places. The tolerance of 1e-8 degrees is about a
    // millimetre.
    if (std::fabs(longitude) < 1e-8 && std::fabs(latitude) < 1e-8) {
        model->setFlightLocation(ui::localizedString(kNoGPSKey));
        return;
    }
    // NaN, infinity or values off the globe start no lookup, and the model keeps the text it has.
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::fabs(latitude) > 90 || std::fabs(longitude) > 180)
        return;
    if (!geocoder_) return;
    // The answer may come after the reader is gone, and the callback holds a bare this. The weak
    // pointer expires with alive_, so it is tested before any member is touched; the model is kept
    // alive by the captured shared pointer.
    std::weak_ptr<bool> alive = alive_;
    geocoder_({latitude, longitude}, [this, alive, model](const Placemarks& places, const std::optional<fnd::Error>& error) {
        // On failure the file keeps "Map Loading", so the next scan asks again.
        if (alive.expired() || error || places.empty() || places.front().locality.empty()) return;
        const geo::Placemark& place = places.front();
        char block[kDetailInfoPlaceBlockLength] = {};
        const std::string* names[] = {&place.subThoroughfare, &place.thoroughfare, &place.locality, &place.administrativeArea};
        for (int i = 0; i < 4; ++i) {
            // Each field has 20 bytes and the cut falls between characters: a name of three-byte
            // characters keeps six of them, 18 bytes. An empty part is stored as "Map Loading".
            const std::string& name = names[i]->empty() ? std::string(kFlightRecordMapLoading) : *names[i];
            setDetailInfoText(block + 20 * i, 20, cutUtf8(name, 20));
        }
        model->setFlightLocation(place.locality);
        if (auto table = flightHistoryTableView_.lock()) table->reloadData();
        // The four names are the trailer's first 80 bytes, so the trailer offset is itself the
        // write position, and the flags from byte 80 on are not touched.
        patchFile(flightRecordPath(model->detailFileName()), block, sizeof block, model->detailInfoOffset());
    });
}

// ---------------------------------------------------------------- rebuild

bool ZYRFlightRecordReaderBinary::recoverFlightRecord(DetailInfo& info, DetailFilePrefix& prefix, std::FILE* file,
                                                      std::int64_t timeStamp) {
    // Derives the trailer from the frames alone: a fresh trailer takes the time from the caller,
    // then one pass over the stream from byte 12 collects the position, track, photos and video
    // time.
    info = freshDetailInfo();
    std::memset(info.reserved0, 0xFF, sizeof info.reserved0);
    info.recordTimeStamp = timeStamp;
    if (std::fseek(file, static_cast<long>(sizeof prefix), SEEK_SET) != 0) return false;
    ZYRFileReaderBuffer buffer;
    FlightRecordFrameRead frame;
    FlightRecordTrack track;
    int lines = 0, captures = 0;
    int lastFlightTime = 0, videoStart = 0;
    std::int64_t videoTime = 0;
    for (;;) {
        readFlightRecordFrame(buffer, file, frame);
        if (frame.result == FlightRecordFrameRead::End) break;
        // A bad frame has already moved the reader past the next 0xFF, so going on always makes
        // progress and good frames after the damage still count.
        if (frame.result != FlightRecordFrameRead::Good) continue;
        if (frame.type == FrameTypeOsd) {
            const auto osd = payloadAs<ZYROsdStruct>(frame);
            if (lines == 0) {
                info.longitude = toDegrees(osd.longitude);
                info.latitude = toDegrees(osd.latitude);
            }
            track.add(osd);
            // Serves as the clock for the custom-info frames, whose video events are timed by the
            // telemetry before them.
            lastFlightTime = osd.lastFlightTime;
            ++lines;
        } else if (frame.type == FrameTypeCustomInfo) {
            const auto custom = payloadAs<CustomInfoData>(frame);
            if (custom.camereShoot == 1 && lines > 0) ++captures;
            if (custom.videoShoot == 1) videoStart = lastFlightTime;
            // A start at 120 and a stop at 420 add 300 tenths of a second. A video that never
            // stops adds nothing.
            if (custom.videoShoot == 2) videoTime += lastFlightTime - videoStart;
        }
    }
    buffer.clearBuffer();
    // With this result the scan deletes the file, so nothing has been written up to here.
    if (lines < 3) return false;
    info.recordLineCount = lines - 1;
    setDetailInfoTrack(info, track);
    info.flightTime = lastFlightTime;
    info.captureNum = captures;
    info.videoTime = videoTime;
    // A failed write keeps the file: it is listed from memory and rebuilt again next time.
    const bool atEnd = std::fseek(file, 0, SEEK_END) == 0;
    // The trailer goes behind everything already in the file, and its position becomes the offset:
    // a file of 5000 bytes gets its trailer at 5000 and grows to 5400.
    prefix = {atEnd ? std::ftell(file) : 0, kDetailInfoLength, kDetailInfoFormatVersionRebuilt};
    // The trailer is written before the prefix that points to it. If writing stops in between, the
    // prefix still holds its old offset and the next scan rebuilds again.
    if (!atEnd || std::fwrite(&info, 1, sizeof info, file) != sizeof info || std::fseek(file, 0, SEEK_SET) != 0 ||
        std::fwrite(&prefix, 1, sizeof prefix, file) != sizeof prefix || std::fflush(file) != 0)
        logFlightRecordWriteFailure(rebuildPath_, errno);
    return true;
}

// ---------------------------------------------------------------- replay

void ZYRFlightRecordReaderBinary::freeDetailPhotoData() {
    while (photoHead_) {
        PhotoRecordList* next = photoHead_->next;
        delete photoHead_;
        photoHead_ = next;
    }
    // Must follow the deletes, or the next append would write through a pointer to a freed node.
    photoTail_ = nullptr;
}

// The tips pointers in the points of an earlier replay lead to these nodes, so those points must
// not be used for their tips afterwards.
void ZYRFlightRecordReaderBinary::freeDetailTipsData() {
    while (tipsHead_) {
        TipsList* next = tipsHead_->next;
        delete[] tipsHead_->text;
        delete tipsHead_;
        tipsHead_ = next;
    }
    tipsTail_ = nullptr;
}

namespace {

// A coordinate as the compilers' vector of two lanes (on every target): one
// instruction for both bounds of a side, each lane as the scalar code.
using Double2 [[gnu::vector_size(16)]] = double;

// One field of a payload, loaded where it lies: the replay reads a few fields
// of each frame, and a copy of the whole record only to read them stalls the
// loads that follow it.
template <class Field>
Field fieldAt(const unsigned char* payload, std::size_t offset) {
    Field v;
    std::memcpy(&v, payload + offset, sizeof v);
    return v;
}

// A point's height, pitch, roll and yaw, and its speeds and gimbal yaw: the
// attitude in tenths (flightRecordTenths, which equals the float division),
// the speeds as floats, speedZ negated. Four lanes at a time where the target
// has them (SSE2 on every x86-64): one by one, these conversions were the
// larger part of a point's instructions.
static_assert(offsetof(RecordDetailData, pitch) == offsetof(RecordDetailData, height) + 4 &&
              offsetof(RecordDetailData, roll) == offsetof(RecordDetailData, height) + 8 &&
              offsetof(RecordDetailData, yaw) == offsetof(RecordDetailData, height) + 12 &&
              offsetof(RecordDetailData, speedY) == offsetof(RecordDetailData, speedX) + 4 &&
              offsetof(RecordDetailData, speedZ) == offsetof(RecordDetailData, speedX) + 8 &&
              offsetof(RecordDetailData, gimbalYaw) == offsetof(RecordDetailData, speedX) + 12);
// The 16-byte load below starts at barometerHeight and picks its fields by lane number. These
// checks pin the order of the seven fields used and keep the two extra bytes inside the record.
static_assert(offsetof(ZYROsdStruct, speedX) == offsetof(ZYROsdStruct, barometerHeight) + 2 &&
              offsetof(ZYROsdStruct, speedY) == offsetof(ZYROsdStruct, barometerHeight) + 4 &&
              offsetof(ZYROsdStruct, speedZ) == offsetof(ZYROsdStruct, barometerHeight) + 6 &&
              offsetof(ZYROsdStruct, pitch) == offsetof(ZYROsdStruct, barometerHeight) + 8 &&
              offsetof(ZYROsdStruct, roll) == offsetof(ZYROsdStruct, barometerHeight) + 10 &&
              offsetof(ZYROsdStruct, yaw) == offsetof(ZYROsdStruct, barometerHeight) + 12 &&
              offsetof(ZYROsdStruct, barometerHeight) + 16 <= sizeof(ZYROsdStruct));
// Writes eight neighbouring floats of the point with two stores. The height comes from the caller
// in whole metres, so the raw height loaded with the other fields is left unused.
[[gnu::always_inline]] inline void storeAttitudeAndSpeeds(RecordDetailData& point, const unsigned char* payload,
                                                          float height, float gimbalYaw) {
#if defined(__SSE2__)
    // The eight 16-bit fields from the height on (height, speeds x, y, z,
    // pitch, roll, yaw, one more), sign-extended: the low and the high halves
    // of each 32 bits, then back in order four by four.
    const __m128i fields =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(payload + offsetof(ZYROsdStruct, barometerHeight)));
    // Shifting right keeps the sign: in a 32-bit lane 0x0005FFF6 the low half becomes -10 and the
    // high half 5. Interleaving the two results restores the order of the fields.
    const __m128i lows = _mm_srai_epi32(_mm_slli_epi32(fields, 16), 16), highs = _mm_srai_epi32(fields, 16);
    const __m128 speeds = _mm_cvtepi32_ps(_mm_unpacklo_epi32(lows, highs));  // -, x, y, z
    // Pitch, roll, yaw and the spare field: -155 becomes -15.5.
    const __m128 tenths = _mm_div_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi32(lows, highs)), _mm_set1_ps(10.0f));
    // height, pitch, height, roll -> height, pitch, roll, yaw
    const __m128 heightPitch = _mm_unpacklo_ps(_mm_set1_ps(height), tenths);
    // _MM_SHUFFLE lists lanes from the highest down: lanes 0 and 1 come from heightPitch, then
    // lanes 1 and 2 of tenths supply roll and yaw.
    _mm_storeu_ps(&point.height, _mm_shuffle_ps(heightPitch, tenths, _MM_SHUFFLE(2, 1, 1, 0)));
    // z, z, gimbal yaw, gimbal yaw -> x, y, -z, gimbal yaw
    const __m128 zYaw = _mm_shuffle_ps(speeds, _mm_set1_ps(gimbalYaw), _MM_SHUFFLE(0, 0, 3, 3));
    // _mm_set_ps also starts with the highest lane, so -0.0f sits in lane 2, over speedZ. The xor
    // flips only its sign bit and leaves the other three lanes as they are.
    _mm_storeu_ps(&point.speedX, _mm_xor_ps(_mm_shuffle_ps(speeds, zYaw, _MM_SHUFFLE(2, 0, 2, 1)),
                                            _mm_set_ps(0.0f, -0.0f, 0.0f, 0.0f)));
#else
    // Has to give the same floats as the vector branch, down to a speedZ of 0 becoming -0.0.
    point.height = height;
    point.pitch = flightRecordTenths(fieldAt<std::int16_t>(payload, offsetof(ZYROsdStruct, pitch)));
    point.roll = flightRecordTenths(fieldAt<std::int16_t>(payload, offsetof(ZYROsdStruct, roll)));
    point.yaw = flightRecordTenths(fieldAt<std::int16_t>(payload, offsetof(ZYROsdStruct, yaw)));
    point.speedX = fieldAt<std::int16_t>(payload, offsetof(ZYROsdStruct, speedX));
    point.speedY = fieldAt<std::int16_t>(payload, offsetof(ZYROsdStruct, speedY));
    point.speedZ = -static_cast<float>(fieldAt<std::int16_t>(payload, offsetof(ZYROsdStruct, speedZ)));
    point.gimbalYaw = gimbalYaw;
#endif
}

// The running values of one replay read.
struct ReplayTrack {
    // The slots of the next point.
    RecordDetailData* nextPoint;
    geo::Coordinate* nextCoordinate;
    // (latitude, longitude) of the south-west and the north-east corner, degrees.
    Double2 lowest{}, highest{};
    // The heights in whole metres: their floats order as they do.
    int heightHighest = 0, heightLowest = 0;
    int filled = 0;
    int startTime = 0;
    float gimbalYaw = 0;
    std::int8_t powerPercent = -1;
    // Outside the ranges of latitude and longitude, so a point recorded before any home frame
    // cannot be taken for one with a real home.
    Double2 home{100, 200};  // (latitude, longitude), degrees
    float mileage = 0, hspeed = 0;

    // The tips of the point to come: the first text read since the last point.
    TipsList* pendingTips = nullptr;

    // Fills the next point from a telemetry payload (inlined in both reads: a
    // call would put the running values on the stack).
    [[gnu::always_inline]] void addPoint(const unsigned char* payload) {
        const Double2 c = Double2{fieldAt<double>(payload, offsetof(ZYROsdStruct, latitude)),
                                  fieldAt<double>(payload, offsetof(ZYROsdStruct, longitude))} *
                          kFlightRecordDegreesPerRadian;
        // The integer division drops the tenths toward zero before the value becomes a float: 157
        // gives 15 and -5 gives 0.
        const int height = fieldAt<std::int16_t>(payload, offsetof(ZYROsdStruct, barometerHeight)) / 10;
        const int lastFlightTime = fieldAt<std::uint16_t>(payload, offsetof(ZYROsdStruct, lastFlightTime));
        // The first point sets the bounds and the time origin. Home, battery, gimbal and
        // custom-info values read before it are discarded, so it carries the defaults.
        if (filled == 0) {
            lowest = highest = c;
            heightHighest = heightLowest = height;
            startTime = lastFlightTime;
            home = Double2{100, 200};
            powerPercent = -1;
            gimbalYaw = 0;
            mileage = hspeed = 0;
            pendingTips = nullptr;  // a text before the first point belongs to none
        } else {
            // As std::min and std::max lane by lane (a NaN coordinate never replaces a bound).
            lowest = c < lowest ? c : lowest;
            highest = highest < c ? c : highest;
            heightHighest = std::max(heightHighest, height);
            heightLowest = std::min(heightLowest, height);
        }
        RecordDetailData& point = *nextPoint++;
        storeAttitudeAndSpeeds(point, payload, static_cast<float>(height), gimbalYaw);
        point.mileage = mileage;
        point.horizontalSpeed = hspeed;
        // Counted from the first point: with a start at 30, a frame at 80 gets 50.
        point.time = lastFlightTime - startTime;
        point.powerPercent = powerPercent;
        point.homeLatitude = home[0];
        point.homeLongitude = home[1];
        point.tips = pendingTips;
        *nextCoordinate++ = geo::Coordinate{c[0], c[1]};
        ++filled;
        // Cleared after use, so a text belongs to one point and is not repeated on those that
        // follow.
        pendingTips = nullptr;
    }
    // A custom-info payload: the mileage and speed of the points to come.
    void addCustomInfo(const unsigned char* payload) {
        mileage = fieldAt<float>(payload, offsetof(CustomInfoData, Mileage));
        hspeed = fieldAt<float>(payload, offsetof(CustomInfoData, Hspeed));
    }
    // A custom-info payload that makes a photo node (of the last point).
    bool takesPhoto(const unsigned char* payload) const {
        return fieldAt<std::int8_t>(payload, offsetof(CustomInfoData, camereShoot)) == 1 && filled > 0;
    }
    void addHome(const unsigned char* payload) {
        home = Double2{fieldAt<double>(payload, offsetof(OsdHomeData, latitude)),
                       fieldAt<double>(payload, offsetof(OsdHomeData, longitude))} *
               kFlightRecordDegreesPerRadian;
    }
    void addGimbal(const unsigned char* payload) {
        // Divided as an integer, so only whole units reach the float: 1234 gives 123 and -19 gives
        // -1.
        gimbalYaw =
            static_cast<float>(fieldAt<std::int16_t>(payload, offsetof(GimbalData, yawAngleOppositeDrone)) / 10);
    }
    void addPushedBattery(const unsigned char* payload) {
        powerPercent =
            static_cast<std::int8_t>(fieldAt<std::uint8_t>(payload, offsetof(PushedBatteryData, powerPercent)));
    }
};

// Whether a frame of a type of one payload size (1 to 8) lies whole and good
// at `at`, as takeWholeFlightRecordFrame tells.
template <std::uint8_t Type>
bool wholeFrameOfType(const unsigned char* at, const unsigned char* end) {
    constexpr int length = flightRecordPayloadSize(Type);
    static_assert(length > 0);
    // The size test comes first because the other two read at[1] and the end byte. A home frame
    // has 26 payload bytes, so it needs 29 in all and its 0xFF stands at index 28.
    return end - at >= length + 3 && at[1] == length && at[length + 2] == kFlightRecordFrameEnd;
}
template <std::uint8_t Type>
constexpr int wholeFrameSize = flightRecordPayloadSize(Type) + 3;

// Reads the good frames lying whole in [at, end), up to the capacity, and
// returns where it stopped: at the end of the run, or before the first frame
// it leaves to the frame-by-frame read (a damaged one or one across the
// block's edge, a text, a photo's custom info: they allocate). Two things keep
// it short. The next frame's place is this one's plus its type's size, a
// constant once the type is known, rather than a sum waiting for the loaded
// length byte, so the frames do not form one chain of loads. And the running
// values live in a copy of their own in a function that makes no call (and is
// not inlined into the read, which does): they stay in registers.
[[gnu::noinline]] const unsigned char* readWholeFrames(ReplayTrack& track, const unsigned char* at,
                                                       const unsigned char* end, int capacity) {
    ReplayTrack t = track;
    while (t.filled < capacity && at < end) {
        const unsigned char* payload = at + 2;
        // A break inside the switch leads to the break behind it and ends the loop with at still
        // on that frame; continue goes on to the next one.
        switch (at[0]) {
            case FrameTypeOsd:
                if (!wholeFrameOfType<FrameTypeOsd>(at, end)) break;
                t.addPoint(payload);
                at += wholeFrameSize<FrameTypeOsd>;
                // The custom info that follows every telemetry frame, without a second dispatch.
                if (t.filled == capacity || at == end || at[0] != FrameTypeCustomInfo) continue;
                // The case below works on the frame at the new position. Should it refuse that
                // frame, at already stands past the telemetry, so the point is not added a second
                // time.
                payload = at + 2;
                [[fallthrough]];
            case FrameTypeCustomInfo:
                if (!wholeFrameOfType<FrameTypeCustomInfo>(at, end) || t.takesPhoto(payload)) break;
                t.addCustomInfo(payload);
                at += wholeFrameSize<FrameTypeCustomInfo>;
                continue;
            case FrameTypeHome:
                if (!wholeFrameOfType<FrameTypeHome>(at, end)) break;
                t.addHome(payload);
                at += wholeFrameSize<FrameTypeHome>;
                continue;
            case FrameTypeGimbal:
                if (!wholeFrameOfType<FrameTypeGimbal>(at, end)) break;
                t.addGimbal(payload);
                at += wholeFrameSize<FrameTypeGimbal>;
                continue;
            case FrameTypePushedBattery:
                if (!wholeFrameOfType<FrameTypePushedBattery>(at, end)) break;
                t.addPushedBattery(payload);
                at += wholeFrameSize<FrameTypePushedBattery>;
                continue;
            // Types that carry nothing for the replay.
            case FrameTypeRc:
                // Skipped frames are checked as well: stepping over a damaged one by its nominal
                // size could land in the middle of another frame.
                if (!wholeFrameOfType<FrameTypeRc>(at, end)) break;
                at += wholeFrameSize<FrameTypeRc>;
                continue;
            case FrameTypeTripod:
                if (!wholeFrameOfType<FrameTypeTripod>(at, end)) break;
                at += wholeFrameSize<FrameTypeTripod>;
                continue;
            case FrameTypeBattery:
                if (!wholeFrameOfType<FrameTypeBattery>(at, end)) break;
                at += wholeFrameSize<FrameTypeBattery>;
                continue;
            default: break;  // a text, or no frame's start
        }
        break;  // the frame at `at` is the caller's
    }
    track = t;
    return at;
}

}  // namespace

// On entry count is the room in both arrays, on return the number of points filled; a negative
// count is taken as 0. Nodes of an earlier replay are freed first. A file that cannot be opened
// gives count 0 and a region of -1 values.
RecordDetailRegion ZYRFlightRecordReaderBinary::recordDetailDataGenerate(int& count, RecordDetailData* data,
                                                                         geo::Coordinate* coordinates,
                                                                         const std::string& detailFileName) {
    freeDetailPhotoData();
    freeDetailTipsData();
    const int capacity = std::max(count, 0);
    FlightRecordFileHandle file(std::fopen(flightRecordPath(detailFileName).c_str(), "rb"));
    if (!file || std::fseek(file.get(), static_cast<long>(sizeof(DetailFilePrefix)), SEEK_SET) != 0) {
        count = 0;
        return {-1, -1, -1, -1};
    }
    ZYRFileReaderBuffer buffer;
    ReplayTrack track{data, coordinates};
    {
        // Hands the read position back to the buffer when it goes, before the buffer is cleared.
        FlightRecordFrameCursor frames(buffer, file.get());
        while (track.filled < capacity) {
            // The run of whole frames in the block first, then the frame it stopped at.
            frames.consumeTo(readWholeFrames(track, frames.unread(), frames.unreadEnd(), capacity));
            // Leaves before another frame is taken, since a telemetry frame read now would be
            // written past the end of both arrays.
            if (track.filled == capacity) break;
            const FlightRecordFrameRead frame = frames.next();
            if (frame.result == FlightRecordFrameRead::End) break;
            if (frame.result != FlightRecordFrameRead::Good) continue;
            switch (frame.type) {
                case FrameTypeOsd: track.addPoint(frame.payload); break;
                case FrameTypeCustomInfo:
                    if (track.takesPhoto(frame.payload)) {
                        // The photo is placed at the last point's coordinate; takesPhoto has made
                        // sure that there is one.
                        auto* node = new PhotoRecordList{coordinates[track.filled - 1], nullptr};
                        (photoTail_ ? photoTail_->next : photoHead_) = node;
                        photoTail_ = node;
                    }
                    track.addCustomInfo(frame.payload);
                    break;
                case FrameTypeHome: track.addHome(frame.payload); break;
                case FrameTypeGimbal: track.addGimbal(frame.payload); break;
                case FrameTypePushedBattery: track.addPushedBattery(frame.payload); break;
                case FrameTypeTips:
                case FrameTypeWarning: {
                    // track.filled is the index of the point to come, to which the text belongs.
                    // The array has at least one byte even for an empty text, and the bytes carry
                    // no terminator, so readers go by the length.
                    auto* node = new TipsList{track.filled, frame.type,
                                              new std::uint8_t[static_cast<std::size_t>(std::max(frame.length, 1))],
                                              frame.length, nullptr};
                    std::memcpy(node->text, frame.payload, static_cast<std::size_t>(frame.length));
                    (tipsTail_ ? tipsTail_->next : tipsHead_) = node;
                    tipsTail_ = node;
                    // Later texts before the same point are reached through the list, not through
                    // the point.
                    if (!track.pendingTips) track.pendingTips = node;
                    break;
                }
                default: break;
            }
        }
    }
    file.reset();
    buffer.clearBuffer();
    // The slot after the last point, when there is one, holds the texts read after it.
    if (track.filled < capacity) data[track.filled].tips = track.pendingTips;
    // A read that fills no point leaves the bounds as they were.
    if (track.filled > 0) {
        southMost_ = track.lowest[0];
        westMost_ = track.lowest[1];
        northMost_ = track.highest[0];
        eastMost_ = track.highest[1];
        altitudeHighest_ = static_cast<float>(track.heightHighest);
        altitudeLowest_ = static_cast<float>(track.heightLowest);
    }
    // Outside the check above, so a read without points still replaces these two with the last
    // custom info read.
    mileage_ = track.mileage;
    hspeed_ = track.hspeed;
    count = track.filled;
    // Centre and span of the track in degrees, with the span doubled to leave a margin: latitudes
    // 10 to 12 give centre 11 and span 4. Without a filled point the bounds of the previous read
    // are used.
    return {(southMost_ + northMost_) / 2, (eastMost_ + westMost_) / 2, (northMost_ - southMost_) * 2,
            (eastMost_ - westMost_) * 2};
}
