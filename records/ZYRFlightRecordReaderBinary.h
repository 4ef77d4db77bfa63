#pragma once
// Turns the record files of the documents folder into listed records and
// per-aircraft totals, once, on a scan thread of its own: rebuilds the
// trailer of files never closed, keeps the records of the signed-in account
// or of nobody, looks up missing place names and writes them back, and offers
// the single-file operations of the record screens and the replay read.
// Nothing in a file is trusted: every offset and length is checked against
// the file before it drives a seek or a copy.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fnd/Error.h"
#include "fnd/Value.h"
#include "geo/Geocoder.h"
#include "records/FlightRecordFile.h"
#include "records/ZYRFlightHistoryModel.h"
#include "records/ZYRFlightRecordOverviewModel.h"
#include "ui/Image.h"

namespace ui {
class TableView;
class Label;
}  // namespace ui
class ZYRFileReaderBuffer;

inline constexpr const char* kFlightRecordOverviewKey = "ZYRFlightRecordOverview";
inline constexpr const char* kFlightRecordSyncDataFailed = "Sync data Failed";
inline constexpr const char* kFlightRecordProductName = "Halvern 2 Quessa";

// One replay point (fields in this order).
struct RecordDetailData {
    float height, pitch, roll, yaw, spare;
    float speedX, speedY, speedZ;
    float gimbalYaw, mileage, horizontalSpeed;
    int time;
    std::int8_t powerPercent;
    double homeLatitude, homeLongitude;
    struct TipsList* tips;
};

struct TipsList {
    int recordIndex;  // the point that follows the text
    int frameType;    // 9 or 10
    std::uint8_t* text;
    int length;
    TipsList* next;
};

struct PhotoRecordList {
    geo::Coordinate coordinate;
    PhotoRecordList* next;
};

// Centre and span of the map region that shows a track (degrees).
struct RecordDetailRegion {
    double centerLatitude, centerLongitude, latitudeSpan, longitudeSpan;
};

class ZYRFlightRecordReaderBinary {
public:
    enum ScanStatus { ScanCreated = 1, ScanStarted = 0, ScanFinished = 3 };
    using Placemarks = std::vector<geo::Placemark>;
    using ReverseGeocoder = std::function<void(const geo::Coordinate&,
                                               std::function<void(const Placemarks&, const std::optional<fnd::Error>&)>)>;

    // The account's e-mail and display name (profile fields 4 and 0) when signed in.
    ZYRFlightRecordReaderBinary(std::optional<std::string> userEmail, std::optional<std::string> userName,
                                ReverseGeocoder geocoder = geo::reverseGeocode);
    ~ZYRFlightRecordReaderBinary();
    ZYRFlightRecordReaderBinary(const ZYRFlightRecordReaderBinary&) = delete;
    ZYRFlightRecordReaderBinary& operator=(const ZYRFlightRecordReaderBinary&) = delete;

    // Starts the scan thread (once); "kFlightRecordLoadAccomplished" is posted
    // from it when the lists are filled.
    void runScanFileThread();
    int loadFlightRecordThreadStatus() const { return loadFlightRecordThreadStatus_; }
    // The scan itself (the thread's body; tests call it directly).
    void scanFile();

    const std::string& detailFileNamePrefix() const { return detailFileNamePrefix_; }
    const std::optional<std::string>& userEmail() const { return userEmail_; }
    // None while nobody is signed in: without an account the sync cannot run.
    const std::optional<std::string>& deletListFile() const { return deletListFile_; }

    std::vector<std::shared_ptr<ZYRFlightHistoryModel>>& flightHistoryModelArray() { return flightHistoryModelArray_; }
    std::vector<std::shared_ptr<ZYRFlightRecordOverviewModel>>& overviewModelArray() { return overviewModelArray_; }
    fnd::Array& overviewList() { return overviewList_; }
    int getFlightRecordNumber() const { return flightRecordNumber_; }
    void setFlightRecordNumber(int n) { flightRecordNumber_ = n; }
    void setFlightHistoryTableView(std::weak_ptr<ui::TableView> table) { flightHistoryTableView_ = std::move(table); }
    void setLastLocationLabel(std::weak_ptr<ui::Label> label) { lastLocationLabel_ = std::move(label); }
    std::shared_ptr<ui::Label> lastLocationLabel() const { return lastLocationLabel_.lock(); }

    long getOverviewTotalTimeMin(std::size_t index) const;
    float getOverviewTotalDistanceM(std::size_t index) const;
    std::string getOverviewLastDate(std::size_t index) const;
    std::string getOverviewFlightTimes(std::size_t index) const;
    // Local "dd/MM/yyyy_HH:mm:ss".
    static std::string getDisplayDateFromTimeStamp(std::int64_t secondsSince1970);

    // Writes bytes at an offset of a record's file (the caller's thread); a
    // failed write is logged, a missing file is not.
    bool updateDetailFile(const std::string& detailFileName, const void* bytes, std::size_t length,
                          std::int64_t writeOffsetFromFileHead);
    // None for length 0 or bytes that are no picture.
    static ui::ImagePtr readMomentImageFromFile(std::FILE* file, int length);
    ui::ImagePtr getLargeMomentPic(const std::string& detailFileName, std::int64_t position, int length);
    std::vector<ui::ImagePtr> getALLLargeMomentPic(const std::string& detailFileName, std::int64_t position,
                                                   const std::array<int, 4>& lengths);
    bool removeFlightRecordInDocumentFolder(const std::string& detailFileName);
    // Appends "\"ZYRFlightRecord_<name>.txt\"," to the delete list.
    void addDeleteFileToList(const std::string& detailFileName);
    static std::string flightRecordMd5(const std::string& email) { return flightRecordOwnerTag(email); }
    void updateLocationInfo(const std::shared_ptr<ZYRFlightHistoryModel>& model, double longitude, double latitude,
                            bool isOverview);
    // Rebuilds the trailer of a file never closed; false (the file to delete)
    // with fewer than three telemetry frames.
    bool recoverFlightRecord(DetailInfo& info, DetailFilePrefix& prefix, std::FILE* file, std::int64_t timeStamp);
    int overviewModeArrayContains(const std::string& serial) const;
    // False when server totals were there.
    bool loadOverviewFromDisk();

    // ---- replay -------------------------------------------------------------
    // Fills at most `count` points and coordinates (the capacity of both
    // arrays) and sets `count` to the number filled.
    RecordDetailRegion recordDetailDataGenerate(int& count, RecordDetailData* recordDetailData,
                                                geo::Coordinate* recordDetailDataMapCoordinate,
                                                const std::string& detailFileName);
    void freeDetailPhotoData();
    void freeDetailTipsData();
    TipsList* getTipsList_head() const { return tipsHead_; }
    TipsList* getTipsList_tail() const { return tipsTail_; }
    PhotoRecordList* getPhotoRecordList_head() const { return photoHead_; }
    PhotoRecordList* getPhotoRecordList_tail() const { return photoTail_; }
    double getDetailSouthMost() const { return southMost_; }
    double getDetailNorthMost() const { return northMost_; }
    double getDetailEastMost() const { return eastMost_; }
    double getDetailWestMost() const { return westMost_; }
    float getDetailAltitudeHighest() const { return altitudeHighest_; }
    float getDetailAltitudeLowest() const { return altitudeLowest_; }
    float detailMileage() const { return mileage_; }
    float detailHspeed() const { return hspeed_; }

private:
    void loadFlightRecordFile();
    // One file of the scan; false when it is not listed.
    bool scanOne(const std::string& name, const std::string& path);
    void addToOverview(const ZYRFlightHistoryModel& model, const DetailInfo& info, bool serverTotals);
    bool patchFile(const std::string& path, const void* bytes, std::size_t length, std::int64_t offset);

    std::string detailFileNamePrefix_;
    std::optional<std::string> userEmail_, userName_;
    std::optional<std::string> deletListFile_;
    ReverseGeocoder geocoder_;
    std::vector<std::shared_ptr<ZYRFlightHistoryModel>> flightHistoryModelArray_;
    std::vector<std::shared_ptr<ZYRFlightRecordOverviewModel>> overviewModelArray_;
    fnd::Array overviewList_;
    int flightRecordNumber_ = 0;
    bool serverTotals_ = false;
    std::string rebuildPath_;  // for the log line of a failed rebuild
    DetailFilePrefix detailFilePrefixStruct_{};
    std::int32_t readMomentImageCheckSum_ = 0;
    std::thread loadFlightRecordThread_;
    std::atomic<int> loadFlightRecordThreadStatus_{ScanCreated};
    std::weak_ptr<ui::TableView> flightHistoryTableView_;
    std::weak_ptr<ui::Label> lastLocationLabel_;
    // Geocoder answers outlive nothing: they check this token.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    TipsList *tipsHead_ = nullptr, *tipsTail_ = nullptr;
    PhotoRecordList *photoHead_ = nullptr, *photoTail_ = nullptr;
    double southMost_ = 0, northMost_ = 0, eastMost_ = 0, westMost_ = 0;
    float altitudeHighest_ = 0, altitudeLowest_ = 0;
    float mileage_ = 0, hspeed_ = 0;
};
