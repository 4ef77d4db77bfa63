/*
 * Turns one recorded flight into tables and plays them back step by step. load fills the step,
 * coordinate and tip tables from the reader and resets the player, prepareMap draws the opening
 * state, and from then on mapUpdate shows the step at posIndex_ and decides when to move on.
 * selectSlider jumps to another step and then runs the same tick. The playing methods index the
 * tables within stepCount_, so before a load they find no steps and do nothing. Tips are handed
 * out as views into tips_ and hold until the next load.
 */
#include "recordscreens/ZYRFlightRecordReplayModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "flightkit/ZYRErrorTipsView.h"
#include "fnd/Files.h"
#include "preferences/ZYRAppSettings.h"
#include "records/FlightRecordFile.h"
#include "records/ZYRFlightHistoryModel.h"
#include "recordscreens/ZYRFlightRecordReplayMap.h"

namespace {

constexpr ui::Color kWholeTrackColor{1, 1, 1, 0.3};
constexpr float kTraceLineWidth = 4;

// snprintf cuts an overlong number to the buffer; the unit is joined as a string, so its length is
// not bound by the 64 bytes.
std::string printf1(const char* format, double value, const std::string& unit) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return std::string(buffer) + " " + unit;
}

}  // namespace

// ---------------------------------------------------------------- texts

std::string ZYRFlightRecordReplayModel::flightTimeText(int tenths) {
    const int t = std::max(tenths, 0);
    // 754 tenths give 1 minute and a rest of 154, shown as "01:15"; the last tenths are dropped,
    // not rounded. The limits 5999 and 99 below decide on the leading zero: 6000 tenths are ten
    // minutes, 100 are ten seconds.
    const int minutes = t / 600, rest = t % 600;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, t > 5999 ? "%d:" : "0%d:", minutes);
    std::string text = buffer;
    std::snprintf(buffer, sizeof buffer, rest > 99 ? "%d" : "0%d", rest / 10);
    return text + buffer;
}

std::string ZYRFlightRecordReplayModel::videoTimeText(std::int64_t seconds) {
    const long long s = std::max<std::int64_t>(seconds, 0);
    // 3665 seconds give 1 hour, 61 - 60 = 1 minute and a rest of 5, shown as "01:01:05". The hours
    // lose their leading zero from 36000 seconds, which is ten hours.
    const long long hours = s / 3600, minutes = s / 60 - hours * 60, rest = s % 60;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, s < 36000 ? "0%lld:" : "%lld:", hours);
    std::string text = buffer;
    std::snprintf(buffer, sizeof buffer, minutes < 10 ? "0%lld:" : "%lld:", minutes);
    text += buffer;
    std::snprintf(buffer, sizeof buffer, rest < 10 ? "0%lld" : "%lld", rest);
    return text + buffer;
}

std::string ZYRFlightRecordReplayModel::lengthText(float metres) {
    return printf1("%.1f", ZYRAppSettings::autoConvertMeter(metres), ZYRAppSettings::autoMeterUnit());
}

std::string ZYRFlightRecordReplayModel::maxHeightText(int decimetres) {
    // The division is done on integers, before any unit conversion: 129 decimetres become 12
    // metres, not 12.9.
    return lengthText(static_cast<float>(decimetres / 10));
}

std::optional<std::string> ZYRFlightRecordReplayModel::speedText(float tenthsPerSecond) {
    const float metresPerSecond = tenthsPerSecond / 10;
    // Checked before any conversion to int: a damaged file may hold anything.
    if (!std::isfinite(metresPerSecond)) return std::nullopt;
    // The limit is tested on the truncated speed, so 799 tenths (79.9 m/s) still give a text while
    // 800 give none.
    const float whole = std::trunc(metresPerSecond);
    if (whole < -kSpeedLimit || whole > kSpeedLimit) return std::nullopt;
    // A negated zero reads "0.0", not "-0.0".
    const float shown = ZYRAppSettings::autoConvertMS(metresPerSecond) + 0.0f;
    // A small negative speed such as -0.04 would also print as "-0.0", so whatever is under 0.05
    // in size is set to zero before formatting.
    return printf1("%.1f", std::fabs(shown) < 0.05f ? 0.0 : shown, ZYRAppSettings::autoMSUnit());
}

std::string ZYRFlightRecordReplayModel::zeroSpeedText() { return "0.0 " + ZYRAppSettings::autoMSUnit(); }
std::string ZYRFlightRecordReplayModel::zeroLengthText() { return "0.0 " + ZYRAppSettings::autoMeterUnit(); }

std::string ZYRFlightRecordReplayModel::powerText(int percent) {
    return percent < 1 ? kNotAvailable : std::to_string(percent) + "%";
}

std::optional<ZYRReplayTip> ZYRFlightRecordReplayModel::splitTip(int frameType, std::string_view text) {
    if (text.empty()) return std::nullopt;
    const bool warning = frameType == FrameTypeWarning;
    const std::string_view separator = warning ? ":" : "__";
    ZYRReplayTip tip{warning ? ZYRErrorTipsTypeError : ZYRErrorTipsTypeNotice, {}, std::nullopt};
    const auto at = text.find(separator);
    if (at == std::string_view::npos) {
        tip.title = std::string(text);
    } else {
        // The content keeps whatever follows the first separator.
        tip.title = std::string(text.substr(0, at));
        // A separator at the very end gives an empty content rather than none. In a warning
        // "a:b:c" the title is "a" and the content "b:c".
        tip.content = std::string(text.substr(at + separator.size()));
    }
    return tip;
}

// ---------------------------------------------------------------- speeds

int ZYRFlightRecordReplayModel::nextSpeedFreq(int speedFreq) {
    switch (speedFreq) {
        case 8: return 4;
        case 4: return 2;
        case 2: return 1;
        // 1 and unlisted values share this case, so the result is one that speedLabelIndex knows.
        default: return 8;
    }
}

int ZYRFlightRecordReplayModel::speedLabelIndex(int speedFreq) {
    switch (speedFreq) {
        case 8: return 0;
        case 4: return 1;
        case 2: return 2;
        case 1: return 3;
        default: return -1;
    }
}

// ---------------------------------------------------------------- opening

// A telemetry frame takes its type, length and end bytes besides its payload.
constexpr std::uint64_t kTelemetryFrameBytes = 3 + sizeof(ZYROsdStruct);

void ZYRFlightRecordReplayModel::load(ZYRFlightRecordReaderBinary* reader, const ZYRFlightHistoryModel& model) {
    int count = reader ? std::max(model.detailFileLineNum(), 0) : 0;
    // The tables never outgrow the frames the file can hold, whatever the line count says.
    const auto fileBytes = fnd::files::size(flightRecordPath(model.detailFileName())).value_or(0);
    // The sizes are unsigned: without this test a file shorter than its prefix would wrap round to
    // a huge frame count.
    const std::uint64_t fit = fileBytes > sizeof(DetailFilePrefix)
                                  ? (fileBytes - sizeof(DetailFilePrefix)) / kTelemetryFrameBytes
                                  : 0;
    // The smaller value is picked in 64 bits and cannot exceed the line count, so it fits an int
    // again even for a very large file.
    count = static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(count), fit));
    steps_.assign(static_cast<std::size_t>(count), RecordDetailData{});
    coordinates_.assign(static_cast<std::size_t>(count), geo::Coordinate{});
    originalRegion_ = {-1, -1, -1, -1};
    if (reader)
        originalRegion_ = reader->recordDetailDataGenerate(count, steps_.data(), coordinates_.data(), model.detailFileName());
    // Whatever count holds after the read, stepCount_ stays within the allocated tables. Both are
    // then cut to it, so an index below stepCount_ is valid in each.
    stepCount_ = std::clamp(count, 0, static_cast<int>(steps_.size()));
    steps_.resize(static_cast<std::size_t>(stepCount_));
    coordinates_.resize(static_cast<std::size_t>(stepCount_));
    // The steps point into the reader's list; the model keeps copies instead.
    for (auto& step : steps_) step.tips = nullptr;

    photos_.clear();
    for (const PhotoRecordList* node = reader ? reader->getPhotoRecordList_head() : nullptr; node; node = node->next)
        photos_.push_back(node->coordinate);

    // The tips of step i are the texts read between steps i - 1 and i: the
    // list's nodes whose record index is i, in recording order.
    tips_.clear();
    std::vector<std::pair<int, ZYRReplayTip>> indexed;
    for (const TipsList* node = reader ? reader->getTipsList_head() : nullptr; node; node = node->next) {
        // The index is used below to address tipsBegin_, so a node outside the steps has to be
        // dropped here.
        if (node->recordIndex < 0 || node->recordIndex >= stepCount_ || !node->text || node->length <= 0) continue;
        // The text ends by its stored length; no terminating zero is looked for.
        const std::string_view text(reinterpret_cast<const char*>(node->text), static_cast<std::size_t>(node->length));
        if (auto tip = splitTip(node->frameType, text)) indexed.emplace_back(node->recordIndex, std::move(*tip));
    }
    // The sort has to be stable, as tips of the same step must keep their recording order.
    std::stable_sort(indexed.begin(), indexed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    tipsBegin_.assign(static_cast<std::size_t>(stepCount_) + 1, 0);
    // Each tip is counted one slot late, and the running sum then turns the counts into start
    // offsets. With three steps and tips at 0, 2 and 2 the counts 0, 1, 0, 2 become 0, 1, 1, 3:
    // step 0 has one tip, step 1 none, step 2 the tips from 1 up to 3.
    for (const auto& [index, tip] : indexed) ++tipsBegin_[static_cast<std::size_t>(index) + 1];
    for (std::size_t i = 1; i < tipsBegin_.size(); ++i) tipsBegin_[i] += tipsBegin_[i - 1];
    tips_.reserve(indexed.size());
    for (auto& entry : indexed) tips_.push_back(std::move(entry.second));

    // speedFreq_ is not reset with the rest, so a chosen speed carries over to the next record.
    posIndex_ = 0;
    moveSpeed_ = 0;
    isPlay_ = false;
    texts_.verticalSpeed = texts_.horizontalSpeed = zeroSpeedText();
    texts_.height = texts_.distance = zeroLengthText();
    texts_.power = kNotAvailable;
    texts_.flightTime = flightTimeText(model.flightTime());
    texts_.flightDistance = lengthText(model.flightDistance());
}

void ZYRFlightRecordReplayModel::prepareMap(ZYRFlightRecordReplayMap* map) const {
    if (!map || stepCount_ <= 0) return;
    map->setupDefaults(originalRegion_);
    map->setupTraceLine(coordinates_.data(), coordinates_.size(), kWholeTrackColor, kTraceLineWidth, false);
    for (const auto& photo : photos_) map->setupPhotoLocation(photo);
    map->updateAircraftLocation(coordinates_[0], steps_[0].yaw, steps_[0].gimbalYaw);
    // The test is strict because the index itself must exist: step 15 needs at least 16 steps.
    if (stepCount_ > kHomeLookAhead) map->setupHomeLocation(homeOf(steps_[kHomeLookAhead]));
}

std::span<const ZYRReplayTip> ZYRFlightRecordReplayModel::tipsOfStep(int step) const {
    if (step < 0 || step >= stepCount_) return {};
    // The extra last offset lets the final step find its end like the others. Equal offsets give
    // an empty span.
    const auto begin = tipsBegin_[static_cast<std::size_t>(step)], end = tipsBegin_[static_cast<std::size_t>(step) + 1];
    return std::span<const ZYRReplayTip>(tips_.data() + begin, end - begin);
}

// ---------------------------------------------------------------- the player

bool ZYRFlightRecordReplayModel::setPlay(bool play) {
    if (play && !canPlay()) return false;
    isPlay_ = play;
    return true;
}

bool ZYRFlightRecordReplayModel::homeKnown(const RecordDetailData& step) {
    // Both values lie beyond any real coordinate, as latitude ends at 90 and longitude at 180. The
    // two must be exceeded together for the home to count as unknown.
    return !(step.homeLatitude > 95 && step.homeLongitude > 185);
}

// p must be a valid step index, which mapUpdate ensures by clamping. The later step's point is
// passed on without the homeKnown test; mapUpdate checks its validity before measuring a distance.
std::optional<geo::Coordinate> ZYRFlightRecordReplayModel::homeForStep(int p) const {
    if (homeKnown(steps_[static_cast<std::size_t>(p)])) return homeOf(steps_[static_cast<std::size_t>(p)]);
    if (p + kHomeLookAhead < stepCount_) return homeOf(steps_[static_cast<std::size_t>(p + kHomeLookAhead)]);
    return std::nullopt;
}

ZYRFlightRecordReplayModel::Tick ZYRFlightRecordReplayModel::mapUpdate(ZYRFlightRecordReplayMap* map) {
    Tick tick;
    if (stepCount_ <= 0) return tick;
    const int p = std::clamp(posIndex_, 0, stepCount_ - 1);
    const RecordDetailData& step = steps_[static_cast<std::size_t>(p)];
    const geo::Coordinate& position = coordinates_[static_cast<std::size_t>(p)];

    const auto home = homeForStep(p);
    bool homeOk = true;
    if (home) homeOk = map ? map->setupHomeLocation(*home) : geo::isValid(*home);
    const bool aircraftOk =
        map ? map->updateAircraftLocation(position, step.yaw, step.gimbalYaw) : geo::isValid(position);

    texts_.height = lengthText(step.height);
    // A rejected point makes the distance "N/A", whereas a step with no home point at all keeps
    // the previous text, because there is nothing to measure from.
    if (!homeOk || !aircraftOk) {
        texts_.distance = kNotAvailable;
    } else if (home) {
        const double metres = geo::distance(position, *home);
        texts_.distance = metres < 0 ? std::string(kNotAvailable) : lengthText(static_cast<float>(metres));
    }
    // A speed out of range gives no text, so the last good one stays on show.
    if (auto text = speedText(step.speedZ)) texts_.verticalSpeed = std::move(*text);
    if (auto text = speedText(step.horizontalSpeed)) texts_.horizontalSpeed = std::move(*text);
    texts_.power = powerText(step.powerPercent);

    if (p == 0 && map) {
        // A replay from the start begins with a clean map.
        map->removeTraceLine();
        map->clearAircraftLine();
    }
    // Step 0 leaves these two alone, so right after load the record's totals stay visible until
    // the replay moves on.
    if (p > 0) {
        texts_.flightTime = flightTimeText(step.time);
        if (std::isfinite(step.mileage)) texts_.flightDistance = lengthText(step.mileage);
    }
    // This has to follow the clearing above, or the first point of the new line would be wiped
    // with the old one.
    if (map) map->addAircraftLineWithCoordinate(position);

    // The step is redrawn on each tick but left only after speedFreq_ of them: at 8, the eighth
    // tick returns the tips and moves on, at 1 each tick does.
    if (++moveSpeed_ >= speedFreq_) {
        tick.tips = tipsOfStep(p);
        posIndex_ = p + 1;
        moveSpeed_ = 0;
    }
    if (posIndex_ >= stepCount_) {
        // Leaving step 9 of 10 makes posIndex_ 10, so it is set back to 9 to stay a valid index.
        // The player rests on the last step and does not rewind.
        posIndex_ = stepCount_ - 1;
        isPlay_ = false;
        tick.stopped = true;
    }
    return tick;
}

ZYRFlightRecordReplayModel::Tick ZYRFlightRecordReplayModel::selectSlider(double value,
                                                                          ZYRFlightRecordReplayMap* map) {
    if (stepCount_ <= 0) return {};
    // With 10 steps, 0.5 names step 5, while 1.0 gives 10 and is cut to 9 below. A value that is
    // no number counts as 0, since converting it to int would be undefined.
    const double scaled = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) * stepCount_ : 0.0;
    posIndex_ = std::min(static_cast<int>(scaled), stepCount_ - 1);
    if (map) {
        map->removeTraceLine();
        map->clearAircraftLine();
        if (posIndex_ > 1)
            map->setupTraceLine(coordinates_.data(), static_cast<std::size_t>(posIndex_ - 1), ui::Color::yellow(),
                                kTraceLineWidth, true);
    }
    // This is a full tick: at speed 1 it already leaves the chosen step, and on the last step it
    // can return stopped.
    return mapUpdate(map);
}

void ZYRFlightRecordReplayModel::changeSpeed() { setSpeedFreq(nextSpeedFreq(speedFreq_)); }

void ZYRFlightRecordReplayModel::setSpeedFreq(int speedFreq) {
    // An unknown value falls back to normal speed, which keeps speedFreq_ at 8, 4, 2 or 1.
    speedFreq_ = speedLabelIndex(speedFreq) < 0 ? kSpeedFreqX1 : speedFreq;
    // A count of 5 reached at speed 8 would already exceed a new limit of 2 and cut the current
    // step short.
    moveSpeed_ = 0;
}

double ZYRFlightRecordReplayModel::sliderValue() const {
    // One step would make the divisor below zero.
    if (stepCount_ < 2) return 0;
    return static_cast<double>(posIndex_) / (stepCount_ - 1);
}
