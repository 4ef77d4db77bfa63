#pragma once
// What the record list's tests share: record files written with the real
// codec into the test's container, a reader over them, and a user centre
// that records what the list asks of it.

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRViewController.h"
#include "fnd/DateFormatter.h"
#include "fnd/Clock.h"
#include "records/FlightRecordFile.h"
#include "records/ZYRFlightRecordReaderBinary.h"
#include "records/ZYRFlightRecordUserCenter.h"
#include "records/tests/RecordTestSupport.h"
#include "ui/Image.h"
#include "ui/View.h"

namespace recordscreentest {

// The tests' "now": 2015-06-10 12:00:00 UTC.
inline constexpr std::int64_t kNow = 1433937600;
inline constexpr const char* kEmail = "pilot@zyr.example";
inline constexpr const char* kPilot = "Pilot";
inline constexpr const char* kBoardA = "AB12345678";
inline constexpr const char* kBoardB = "CD87654321";

// One record as the list sees it.
struct Flight {
    std::string name;  // "yyyy-MM-dd_[HH-mm-ss]"
    std::int64_t timeStamp = 1433152800;
    const char* aircraft = "Halvern";
    const char* board = kBoardA;
    float distance = 100;  // metres
    int flightTime = 600;  // 0.1 s
    int maxHeight = 500;   // 0.1 m
    int captureNum = 0;
    std::int64_t videoTime = 0;  // as stored (the reader divides by 10)
    std::uint8_t favourite = kDetailInfoNotFavourite;
    std::uint8_t isNew = kDetailInfoIsNew;
    std::uint8_t needUpload = kDetailInfoNeedUpload;
    const char* locality = "Shenzhen";
    int moments = 0;  // pictures (and crops) in the file, 0 to 4
};

// Local time is UTC and the wall clock reads kNow while it lasts.
class UtcNow {
public:
    explicit UtcNow(fnd::ManualClock& clock) {
        fnd::setTimeZoneForTesting("UTC");
        clock.setWallNow(double(kNow));
    }
    ~UtcNow() { fnd::setTimeZoneForTesting(""); }
    UtcNow(const UtcNow&) = delete;
    UtcNow& operator=(const UtcNow&) = delete;
};

// A small grey JPEG; `shade` tells pictures apart.
inline std::vector<std::uint8_t> jpeg(int w, int h, std::uint8_t shade = 120) {
    std::vector<std::uint8_t> rgba(std::size_t(w * h * 4), shade);
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return ui::Image::fromRGBA(rgba.data(), w, h)->jpegData(0.5);
}

// Writes the record file into the documents folder; returns its path.
inline std::string writeFlight(const Flight& f) {
    recordtest::RecordFile file;
    for (int i = 0; i < 4; ++i)
        file.telemetry(recordtest::osd(true, true, 22.5 + 0.001 * i, 113.9, std::int16_t(100 + i), 30, 40, 0,
                                       std::uint16_t(50 + 10 * i)));
    DetailInfo info = freshDetailInfo();
    info.recordLineCount = 4;
    info.recordTimeStamp = f.timeStamp;
    info.longitude = 113.9;
    info.latitude = 22.5;
    info.totalDistance = f.distance;
    info.flightTime = f.flightTime;
    info.maxHeight = f.maxHeight;
    info.captureNum = f.captureNum;
    info.videoTime = f.videoTime;
    info.isFavourite = f.favourite;
    info.isNew = f.isNew;
    info.needUpload = f.needUpload;
    setDetailInfoText(info.locality, sizeof info.locality, f.locality);
    setDetailInfoText(info.aircraftName, sizeof info.aircraftName, f.aircraft);
    std::memcpy(info.boardNum, f.board, std::min<std::size_t>(sizeof info.boardNum, std::strlen(f.board)));
    info.droneType = 3;
    std::vector<std::vector<std::uint8_t>> pictures, crops;
    for (int i = 0; i < f.moments; ++i) {
        pictures.push_back(jpeg(64 + 16 * i, 48, std::uint8_t(60 + 40 * i)));
        crops.push_back(jpeg(16, 12, std::uint8_t(60 + 40 * i)));
    }
    file.close(info, pictures, crops);
    return file.write(f.name);
}

// The trailer of a record file as it is on disk now.
inline DetailInfo readTrailer(const std::string& path) {
    const auto bytes = recordtest::readBytes(path);
    DetailInfo info{};
    const auto offset = recordtest::at<std::int64_t>(bytes, 0);
    if (offset > 0 && std::size_t(offset) + sizeof info <= bytes.size()) std::memcpy(&info, bytes.data() + offset, sizeof info);
    return info;
}

// A reader that never asks for place names.
inline std::shared_ptr<ZYRFlightRecordReaderBinary> makeReader() {
    return std::make_shared<ZYRFlightRecordReaderBinary>(std::string(kEmail), std::string(kPilot),
                                                         [](const geo::Coordinate&, auto) {});
}

// The user centre: a controller with a view to host the replay, counting calls.
class FakeUserCenter : public ZYRViewController, public ZYRFlightRecordUserCenter {
public:
    explicit FakeUserCenter(std::shared_ptr<ZYRFlightRecordReaderBinary> reader) : reader_(std::move(reader)) {}
    std::string className() const override { return "FakeUserCenter"; }
    std::shared_ptr<ZYRFlightRecordReaderBinary> userCenterflightRecordReader() const override { return reader_; }
    void updateNewFlightNotify() override { ++newFlightNotifies; }
    void backHomeMethod() override {
        ++backHomes;
        reader_.reset();
    }
    void hideBottomTabBarView(bool) override {}
    std::shared_ptr<ui::View> bottomBarView() const override { return nullptr; }
    std::shared_ptr<ui::View> userCenterView() override { return view(); }
    void checkAccountTokenValid() override { ++tokenChecks; }
    std::string accountDisplayName() const override { return {}; }
    ui::ImagePtr accountAvatar() const override { return nullptr; }

    int newFlightNotifies = 0, backHomes = 0, tokenChecks = 0;

private:
    std::shared_ptr<ZYRFlightRecordReaderBinary> reader_;
};

}  // namespace recordscreentest
