// The flight records' costs. (1) One telemetry packet through the writer's
// listener while a record is open (copy, compare, two queue pushes; the
// writer thread drains the queue meanwhile): goal <= 2 us median. (2) The
// replay read of a one-hour record (36,000 telemetry frames with their
// custom-info, home, gimbal and battery frames) against a plain 32 KiB block
// read of the same file in the same run: goal <= 4x the plain read and under
// 50 ms. (3) A scan of 500 closed records: goal under 0.5 s. (4) The shown
// list's full reload with 1,000 records (scanned from real files) on the
// phone's 667x375 screen at 2x: the shown list rebuilt and sorted, the table
// reloaded, the layout pass with the visible rows' fill, one render of the
// window: goal under 20 ms median (process CPU).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FlightBenchScene.h"
#include "ZYRWidget/ZYRViewController.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "protocol/commands/ZYRGimbalRecords.h"
#include "protocol/commands/ZYROFDMCommands.h"
#include "records/ZYRFlightRecordReaderBinary.h"
#include "records/ZYRFlightRecordReceiverBinary.h"
#include "records/ZYRFlightRecordUserCenter.h"
#include "recordscreens/ZYRFlightRecordViewController.h"
#include "ui/Compositor.h"
#include "ui/Image.h"
#include "ui/TableView.h"
#include "ui/Window.h"

namespace {

using flightbench::MedianReporter;

constexpr int kHourFrames = 36000;
constexpr int kScanRecords = 500;
constexpr int kListRecords = 1000;
constexpr const char* kHourName = "2015-06-01_[10-00-00]";

ZYROsdStruct telemetry(int i, bool motorUp) {
    ZYROsdStruct o{};
    o.latitude = (22.5 + 1e-5 * i) / kFlightRecordDegreesPerRadian;
    o.longitude = (113.9 + 1e-5 * i) / kFlightRecordDegreesPerRadian;
    o.barometerHeight = static_cast<std::int16_t>(i % 1200);
    o.speedX = static_cast<std::int16_t>(i % 50);
    o.speedY = 20;
    o.lastFlightTime = static_cast<std::uint16_t>(i);
    o.setIsMotorUp(motorUp);
    o.setGroundOrSky(2);
    return o;
}

void append(std::vector<std::uint8_t>& out, std::uint8_t type, const void* payload, int length) {
    const fnd::Data f = encodeFlightRecordFrame(type, payload, length);
    out.insert(out.end(), f.bytes(), f.bytes() + f.size());
}

// The moments' marker after the frames (the pictures, if any, follow it).
void appendMomentMarker(std::vector<std::uint8_t>& out) {
    const auto* m = reinterpret_cast<const std::uint8_t*>(&kMomentImageCheckSum);
    out.insert(out.end(), m, m + sizeof kMomentImageCheckSum);
}

// The trailer at the end, the prefix pointing at it: the record is closed.
void closeRecord(std::vector<std::uint8_t>& out, const DetailInfo& info) {
    const DetailFilePrefix prefix{static_cast<std::int64_t>(out.size()), kDetailInfoLength, kDetailInfoFormatVersionWriter};
    std::memcpy(out.data(), &prefix, sizeof prefix);
    const auto* t = reinterpret_cast<const std::uint8_t*>(&info);
    out.insert(out.end(), t, t + sizeof info);
}

// One hour at 10 Hz, closed, with the frames the writer writes beside the telemetry.
std::vector<std::uint8_t> hourRecord() {
    std::vector<std::uint8_t> out(sizeof(DetailFilePrefix));
    for (int i = 0; i < kHourFrames; ++i) {
        const ZYROsdStruct o = telemetry(i, true);
        append(out, FrameTypeOsd, &o, sizeof o);
        CustomInfoData c{};
        c.Mileage = static_cast<float>(i);
        append(out, FrameTypeCustomInfo, &c, sizeof c);
        if (i % 10 == 0) {
            OsdHomeData h{};
            h.latitude = o.latitude;
            append(out, FrameTypeHome, &h, sizeof h);
            GimbalData g{};
            g.yawAngleOppositeDrone = static_cast<std::int16_t>(i % 900);
            append(out, FrameTypeGimbal, &g, sizeof g);
            PushedBatteryData b{};
            b.powerPercent = static_cast<std::uint8_t>(100 - i / 400);
            append(out, FrameTypePushedBattery, &b, sizeof b);
        }
    }
    appendMomentMarker(out);
    DetailInfo info = freshDetailInfo();
    info.recordLineCount = kHourFrames;
    setDetailInfoText(info.locality, sizeof info.locality, "Shenzhen");
    closeRecord(out, info);
    return out;
}

void BM_ListenOsdWhileRecording(benchmark::State& state) {
    auto writer = ZYRFlightRecordReceiverBinary::sharedInstance();
    ZYROFDMPushOsdPack pack;
    ZYROsdStruct o = telemetry(0, true);
    pack.setRequestRecord(o);
    writer->listenOSDpacket(pack);  // the record starts at the first run and stays open for the others
    if (!writer->detailFileOpen()) state.SkipWithError("no record open");
    int i = 0;
    for (auto _ : state) {
        o.lastFlightTime = static_cast<std::uint16_t>(++i);
        pack.setRequestRecord(o);
        writer->listenOSDpacket(pack);
    }
}
BENCHMARK(BM_ListenOsdWhileRecording)->Repetitions(5)->ReportAggregatesOnly(true);

void writeHourRecord() {
    static bool written = false;
    if (written) return;
    const auto bytes = hourRecord();
    fnd::files::writeAtomically(flightRecordPath(kHourName), fnd::ByteView(bytes.data(), bytes.size()));
    written = true;
}

void BM_ReplayReadOneHour(benchmark::State& state) {
    writeHourRecord();
    ZYRFlightRecordReaderBinary reader(std::nullopt, std::nullopt, nullptr);
    std::vector<RecordDetailData> points(kHourFrames);
    std::vector<geo::Coordinate> coords(kHourFrames);
    for (auto _ : state) {
        int count = kHourFrames;
        benchmark::DoNotOptimize(reader.recordDetailDataGenerate(count, points.data(), coords.data(), kHourName));
        if (count != kHourFrames) state.SkipWithError("short replay");
    }
}
BENCHMARK(BM_ReplayReadOneHour)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PlainBlockReadOneHour(benchmark::State& state) {
    writeHourRecord();
    std::vector<std::uint8_t> block(32768);
    for (auto _ : state) {
        std::FILE* f = std::fopen(flightRecordPath(kHourName).c_str(), "rb");
        std::size_t total = 0, n = 0;
        while ((n = std::fread(block.data(), 1, block.size(), f)) > 0) total += n;
        std::fclose(f);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_PlainBlockReadOneHour)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ScanFiveHundredRecords(benchmark::State& state) {
    std::vector<std::uint8_t> record(sizeof(DetailFilePrefix));
    for (int i = 0; i < 100; ++i) {
        const ZYROsdStruct o = telemetry(i, true);
        append(record, FrameTypeOsd, &o, sizeof o);
    }
    appendMomentMarker(record);
    DetailInfo info = freshDetailInfo();
    setDetailInfoText(info.locality, sizeof info.locality, "Shenzhen");
    setDetailInfoText(info.aircraftName, sizeof info.aircraftName, "Halvern");
    std::memcpy(info.boardNum, "AB12345678", 10);
    closeRecord(record, info);
    // Only these: the records of the other cases go.
    for (const auto& name : fnd::files::list(fnd::container::documentsPath()))
        if (name.rfind(kFlightRecordFilePrefix, 0) == 0) fnd::files::remove(fnd::files::join(fnd::container::documentsPath(), name));
    for (int i = 0; i < kScanRecords; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "2016-01-01_[%02d-%02d-%02d]", i / 3600, (i / 60) % 60, i % 60);
        // Not synced: the scan reads them back from the page cache either way.
        fnd::files::writeAtomically(flightRecordPath(name), fnd::ByteView(record.data(), record.size()), false);
    }
    for (auto _ : state) {
        ZYRFlightRecordReaderBinary reader(std::nullopt, std::nullopt, nullptr);
        reader.scanFile();
        if (reader.getFlightRecordNumber() != kScanRecords) state.SkipWithError("not all listed");
    }
}
BENCHMARK(BM_ScanFiveHundredRecords)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// ---------------------------------------------------------------- the list's reload

// The user centre the list is a tab of: its view hosts the list, its reader is the list's.
class BenchUserCenter final : public ZYRViewController, public ZYRFlightRecordUserCenter {
public:
    explicit BenchUserCenter(std::shared_ptr<ZYRFlightRecordReaderBinary> reader) : reader_(std::move(reader)) {}
    std::string className() const override { return "BenchUserCenter"; }
    std::shared_ptr<ZYRFlightRecordReaderBinary> userCenterflightRecordReader() const override { return reader_; }
    void updateNewFlightNotify() override {}
    void backHomeMethod() override { reader_.reset(); }
    void hideBottomTabBarView(bool) override {}
    std::shared_ptr<ui::View> bottomBarView() const override { return nullptr; }
    std::shared_ptr<ui::View> userCenterView() override { return view(); }
    void checkAccountTokenValid() override {}
    std::string accountDisplayName() const override { return {}; }
    ui::ImagePtr accountAvatar() const override { return nullptr; }

private:
    std::shared_ptr<ZYRFlightRecordReaderBinary> reader_;
};

std::vector<std::uint8_t> smallJpeg(int w, int h, std::uint8_t shade) {
    std::vector<std::uint8_t> rgba(std::size_t(w * h * 4), shade);
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return ui::Image::fromRGBA(rgba.data(), w, h)->jpegData(0.5);
}

// Record `i` of the list: a short closed flight of one of three aircraft,
// its time out of step with the others' (the scan's order is the folder's,
// the sort has work), every fourth with two moments.
std::vector<std::uint8_t> listRecord(int i, const std::vector<std::uint8_t>& picture, const std::vector<std::uint8_t>& crop,
                                     std::string& name) {
    static const char* const kAircraft[] = {"Halvern A", "Orivane B", "Tessel C"};
    static const char* const kBoards[] = {"AB12345678", "CD87654321", "EF11223344"};
    std::vector<std::uint8_t> out(sizeof(DetailFilePrefix));
    for (int k = 0; k < 8; ++k) {
        const ZYROsdStruct o = telemetry(i * 8 + k, true);
        append(out, FrameTypeOsd, &o, sizeof o);
    }
    appendMomentMarker(out);
    DetailInfo info = freshDetailInfo();
    info.recordLineCount = 8;
    info.recordTimeStamp = 1433152800 - std::int64_t((i * 389) % kListRecords) * 5400;
    info.latitude = 22.5;
    info.longitude = 113.9;
    info.totalDistance = float(100 + (i * 37) % 9000);
    info.flightTime = 300 + (i * 53) % 20000;
    info.maxHeight = 100 + (i * 11) % 1200;
    info.captureNum = i % 7;
    info.videoTime = (i % 5) * 600;
    info.isFavourite = i % 9 == 0 ? 1 : kDetailInfoNotFavourite;
    info.isNew = i % 50 == 0 ? kDetailInfoIsNew : kDetailInfoOpened;
    info.needUpload = i % 3 == 0 ? kDetailInfoNeedUpload : 0;
    info.droneType = 3;
    setDetailInfoText(info.locality, sizeof info.locality, i % 2 ? "Shenzhen" : "Nanshan District, Shenzhen");
    setDetailInfoText(info.aircraftName, sizeof info.aircraftName, kAircraft[i % 3]);
    std::memcpy(info.boardNum, kBoards[i % 3], 10);
    if (i % 4 == 0) {
        for (int m = 0; m < 2; ++m) {
            out.insert(out.end(), picture.begin(), picture.end());
            info.momentPicImageBufferLen[m] = static_cast<std::int32_t>(picture.size());
        }
        for (int m = 0; m < 2; ++m) {
            out.insert(out.end(), crop.begin(), crop.end());
            info.momentPicShrinkImageBufferLen[m] = static_cast<std::int32_t>(crop.size());
        }
    }
    closeRecord(out, info);
    name = flightRecordDateString(info.recordTimeStamp);
    return out;
}

// The documents folder holds the list's 1,000 records and no other: written
// once, and what other cases (or a writer closing) left there goes.
void keepListRecords() {
    static std::set<std::string> files;
    if (files.empty()) {
        const auto picture = smallJpeg(160, 90, 90), crop = smallJpeg(40, 30, 150);
        std::string name;
        for (int i = 0; i < kListRecords; ++i) {
            const auto bytes = listRecord(i, picture, crop, name);
            fnd::files::writeAtomically(flightRecordPath(name), fnd::ByteView(bytes.data(), bytes.size()), false);
            files.insert(fnd::files::lastPathComponent(flightRecordPath(name)));
        }
    }
    for (const auto& name : fnd::files::list(fnd::container::documentsPath()))
        if (name.rfind(kFlightRecordFilePrefix, 0) == 0 && !files.count(name))
            fnd::files::remove(fnd::files::join(fnd::container::documentsPath(), name));
}

// The list as the user centre's tab in the phone's window on the manual clock;
// its first appearance scans the records in place.
struct ListScene {
    fnd::ScopedManualClock clock;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ZYRFlightRecordReaderBinary> reader;
    std::shared_ptr<BenchUserCenter> center;
    std::shared_ptr<ZYRFlightRecordViewController> list;

    ListScene() {
        keepListRecords();
        window = flightbench::benchWindow();
        // Every place name is in the files: none is asked for.
        reader = std::make_shared<ZYRFlightRecordReaderBinary>(std::string("pilot@zyr.example"), std::string("Pilot"),
                                                               [](const geo::Coordinate&, auto) {});
        center = std::make_shared<BenchUserCenter>(reader);
        list = ZYRViewController::create<ZYRFlightRecordViewController>();
        center->loadViewIfNeeded();
        center->addChild(list);
        list->setUserCenterController(center);
        auto& v = list->view();
        v->setFrame(center->view()->bounds());
        v->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        center->view()->addSubview(v);
        list->didMoveToParent(center.get());
        window->setRootViewController(center);
        window->layoutAndDisplay();
        fnd::RunLoop::main().runUntilIdle();
        reload();
    }
    ~ListScene() {
        if (window) window->setRootViewController(nullptr);
        list.reset();
        center.reset();
        reader.reset();
        window.reset();
        flightbench::endBenchScene();
    }
    std::size_t shownRows() const { return list->model().shown().size(); }
    int visibleCells() const {
        auto table = list->flightHistoryTableView();
        return table ? int(table->visibleCells().size()) : 0;
    }
    // What a reload costs: the shown list rebuilt and sorted and the table
    // reloaded, the layout pass (the visible rows' cells filled), one frame.
    void reload() {
        list->setValueAccordingToReader();
        window->layoutAndDisplay();
        window->compositor().render(*window->layer(), 2);
        fnd::RunLoop::main().runUntilIdle();
    }
};

void BM_ListReloadThousandRecords(benchmark::State& state) {
    ListScene scene;
    if (scene.shownRows() != std::size_t(kListRecords)) {
        state.SkipWithError("not all records shown");
        return;
    }
    if (scene.visibleCells() == 0) {
        state.SkipWithError("no row on screen");
        return;
    }
    for (auto _ : state) scene.reload();
    state.counters["visible_rows"] = scene.visibleCells();
}
BENCHMARK(BM_ListReloadThousandRecords)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    return flightbench::runBenchmarks(argc, argv, [](const MedianReporter& r) {
        const auto listen = r.value("BM_ListenOsdWhileRecording", 1);
        const auto replay = r.value("BM_ReplayReadOneHour", 1);
        const auto plain = r.value("BM_PlainBlockReadOneHour", 1);
        const auto scan = r.value("BM_ScanFiveHundredRecords", 1);
        const auto reload = r.value("BM_ListReloadThousandRecords", 1);
        std::printf("records: telemetry packet while recording %.2f us median (goal <= 2 us)\n", listen.real / 1000);
        std::printf("records: replay read of one hour %.2f ms, plain 32 KiB read %.2f ms, ratio %.2f (goal <= 4, under 50 ms)\n",
                    replay.real, plain.real, plain.real > 0 ? replay.real / plain.real : -1);
        std::printf("records: scan of %d closed records %.1f ms (goal under 500 ms)\n", kScanRecords, scan.real);
        std::printf("records: list reload of %d records %.2f ms process CPU, %.2f ms wall (goal under 20 ms)\n", kListRecords,
                    reload.cpu, reload.real);
    });
}
