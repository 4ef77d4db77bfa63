// The flight records' costs. (1) One telemetry packet through the writer's
// listener while a record is open (copy, compare, two queue pushes; the
// writer thread drains the queue meanwhile): goal <= 2 us median. (2) The
// replay read of a one-hour record (36,000 telemetry frames with their
// custom-info, home, gimbal and battery frames) against a plain 32 KiB block
// read of the same file in the same run: goal <= 4x the plain read and under
// 50 ms. (3) A scan of 500 closed records: goal under 0.5 s.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "FlightBenchScene.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "protocol/commands/ZYRGimbalRecords.h"
#include "protocol/commands/ZYROFDMCommands.h"
#include "records/ZYRFlightRecordReaderBinary.h"
#include "records/ZYRFlightRecordReceiverBinary.h"

namespace {

using flightbench::MedianReporter;

constexpr int kHourFrames = 36000;
constexpr int kScanRecords = 500;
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
    out.insert(out.end(), reinterpret_cast<const std::uint8_t*>(&kMomentImageCheckSum),
               reinterpret_cast<const std::uint8_t*>(&kMomentImageCheckSum) + 4);
    DetailInfo info = freshDetailInfo();
    info.recordLineCount = kHourFrames;
    setDetailInfoText(info.locality, sizeof info.locality, "Shenzhen");
    const DetailFilePrefix prefix{static_cast<std::int64_t>(out.size()), kDetailInfoLength, kDetailInfoFormatVersionWriter};
    std::memcpy(out.data(), &prefix, sizeof prefix);
    const auto* t = reinterpret_cast<const std::uint8_t*>(&info);
    out.insert(out.end(), t, t + sizeof info);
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
    record.insert(record.end(), reinterpret_cast<const std::uint8_t*>(&kMomentImageCheckSum),
                  reinterpret_cast<const std::uint8_t*>(&kMomentImageCheckSum) + 4);
    DetailInfo info = freshDetailInfo();
    setDetailInfoText(info.locality, sizeof info.locality, "Shenzhen");
    setDetailInfoText(info.aircraftName, sizeof info.aircraftName, "Halvern");
    std::memcpy(info.boardNum, "AB12345678", 10);
    const DetailFilePrefix prefix{static_cast<std::int64_t>(record.size()), kDetailInfoLength, kDetailInfoFormatVersionWriter};
    std::memcpy(record.data(), &prefix, sizeof prefix);
    const auto* t = reinterpret_cast<const std::uint8_t*>(&info);
    record.insert(record.end(), t, t + sizeof info);
    // Only these: the records of the other cases go.
    for (const auto& name : fnd::files::list(fnd::container::documentsPath()))
        if (name.rfind(kFlightRecordFilePrefix, 0) == 0) fnd::files::remove(fnd::files::join(fnd::container::documentsPath(), name));
    for (int i = 0; i < kScanRecords; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "2016-01-01_[%02d-%02d-%02d]", i / 3600, (i / 60) % 60, i % 60);
        fnd::files::writeAtomically(flightRecordPath(name), fnd::ByteView(record.data(), record.size()));
    }
    for (auto _ : state) {
        ZYRFlightRecordReaderBinary reader(std::nullopt, std::nullopt, nullptr);
        reader.scanFile();
        if (reader.getFlightRecordNumber() != kScanRecords) state.SkipWithError("not all listed");
    }
}
BENCHMARK(BM_ScanFiveHundredRecords)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    return flightbench::runBenchmarks(argc, argv, [](const MedianReporter& r) {
        const auto listen = r.value("BM_ListenOsdWhileRecording", 1);
        const auto replay = r.value("BM_ReplayReadOneHour", 1);
        const auto plain = r.value("BM_PlainBlockReadOneHour", 1);
        const auto scan = r.value("BM_ScanFiveHundredRecords", 1);
        std::printf("records: telemetry packet while recording %.2f us median (goal <= 2 us)\n", listen.real / 1000);
        std::printf("records: replay read of one hour %.2f ms, plain 32 KiB read %.2f ms, ratio %.2f (goal <= 4, under 50 ms)\n",
                    replay.real, plain.real, plain.real > 0 ? replay.real / plain.real : -1);
        std::printf("records: scan of %d closed records %.1f ms (goal under 500 ms)\n", kScanRecords, scan.real);
    });
}
