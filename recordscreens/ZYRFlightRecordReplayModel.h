#pragma once
// What the replay screen decides, without views: the replay tables of one
// record (one step per telemetry frame), the player's state and tick, the
// slider and speed rules, the live-value and summary texts in the current
// unit, and the tips of each step split into title and content. The map is
// driven through ZYRFlightRecordReplayMap; without one the same rules run
// with the coordinates' own validity standing in for the map's answers.
// Main thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "geo/Location.h"
#include "records/ZYRFlightRecordReaderBinary.h"

class ZYRFlightHistoryModel;
class ZYRFlightRecordReplayMap;

// One recorded tip as the tips overlay shows it.
struct ZYRReplayTip {
    unsigned type;  // ZYRErrorTipsTypeNotice for a tips text, ZYRErrorTipsTypeError for a warning
    std::string title;
    std::optional<std::string> content;
    bool operator==(const ZYRReplayTip&) const = default;
};

// The texts the player keeps up to date; a rule that does not apply leaves
// its text as it was.
struct ZYRReplayLiveTexts {
    std::string height, distance, verticalSpeed, horizontalSpeed, power;
    std::string flightTime, flightDistance;  // the summary's, replaced while replaying
};

class ZYRFlightRecordReplayModel {
public:
    static constexpr double kTimerInterval = 0.0125;
    static constexpr int kSpeedFreqX1 = 8;
    // A step whose home point is unknown takes the one this many steps later.
    static constexpr int kHomeLookAhead = 15;
    static constexpr int kSpeedLimit = 79;  // m/s, either way
    static constexpr const char* kNotAvailable = "N/A";
    static constexpr const char* kShareText = "My Flight Record RoadMap";

    // ---- Texts
    // Tenths of a second as minutes and seconds ("0%d:" below ten minutes, "123:05").
    static std::string flightTimeText(int tenths);
    // Seconds as h:mm:ss ("00:01:05").
    static std::string videoTimeText(std::int64_t seconds);
    // Metres in the display unit: "12.3 M".
    static std::string lengthText(float metres);
    // Decimetres, whole metres kept: "12.0 M".
    static std::string maxHeightText(int decimetres);
    // A speed in 0.1 m/s in the display unit, none when its whole m/s lie outside ±79 (or it is no number).
    static std::optional<std::string> speedText(float tenthsPerSecond);
    static std::string zeroSpeedText();
    static std::string zeroLengthText();
    // "N/A" below 1.
    static std::string powerText(int percent);
    // A tips text splits at its first "__", a warning at its first ":"; a
    // text without its separator is a title alone. None for an empty text.
    static std::optional<ZYRReplayTip> splitTip(int frameType, std::string_view text);

    // ---- Speeds
    // 8 → 4 → 2 → 1 → 8 ticks per step.
    static int nextSpeedFreq(int speedFreq);
    // 0 for ×1 (8 ticks), 1 ×2, 2 ×4, 3 ×8; -1 for anything else.
    static int speedLabelIndex(int speedFreq);

    // ---- Opening a record
    // Reads the record's track through the reader (the tables sized by the
    // model's line count), copies its photo places and tips, and resets the
    // player and the live texts. Without a reader the record has no steps.
    void load(ZYRFlightRecordReaderBinary* reader, const ZYRFlightHistoryModel& model);
    // The map calls of opening: region, whole track, photos, aircraft at step
    // 0, home at step 15 (with at least 16 steps). Nothing without steps.
    void prepareMap(ZYRFlightRecordReplayMap* map) const;

    int stepCount() const { return stepCount_; }
    bool canPlay() const { return stepCount_ > 0; }
    const RecordDetailRegion& originalRegion() const { return originalRegion_; }
    const std::vector<RecordDetailData>& steps() const { return steps_; }
    const std::vector<geo::Coordinate>& coordinates() const { return coordinates_; }
    const std::vector<geo::Coordinate>& photoLocations() const { return photos_; }
    // The tips shown when `step` is left, in recording order.
    std::span<const ZYRReplayTip> tipsOfStep(int step) const;

    // ---- The player
    int posIndex() const { return posIndex_; }
    int moveSpeed() const { return moveSpeed_; }
    int speedFreq() const { return speedFreq_; }
    bool isPlay() const { return isPlay_; }
    // False (and nothing changes) when there is nothing to play.
    bool setPlay(bool play);

    struct Tick {
        std::span<const ZYRReplayTip> tips;  // the step just left: show these
        bool stopped = false;                // the last step was reached: stop the player
    };
    // One timer tick at the current step: map, live texts, advance.
    Tick mapUpdate(ZYRFlightRecordReplayMap* map);
    // The slider moved to `value` (0..1): the step it names, the trace up to
    // it, then one tick.
    Tick selectSlider(double value, ZYRFlightRecordReplayMap* map);
    // The next speed; the current step's tick count starts again.
    void changeSpeed();
    void setSpeedFreq(int speedFreq);
    // posIndex / (step count - 1); 0 with fewer than two steps.
    double sliderValue() const;

    const ZYRReplayLiveTexts& texts() const { return texts_; }

private:
    static bool homeKnown(const RecordDetailData& step);
    static geo::Coordinate homeOf(const RecordDetailData& step) { return {step.homeLatitude, step.homeLongitude}; }
    // The home point step p uses: its own, else the one 15 steps on; none when neither applies.
    std::optional<geo::Coordinate> homeForStep(int p) const;

    std::vector<RecordDetailData> steps_;
    std::vector<geo::Coordinate> coordinates_;
    std::vector<geo::Coordinate> photos_;
    std::vector<ZYRReplayTip> tips_;       // in step order
    std::vector<std::uint32_t> tipsBegin_;  // stepCount_ + 1 offsets into tips_
    int stepCount_ = 0;
    RecordDetailRegion originalRegion_{-1, -1, -1, -1};

    int posIndex_ = 0;
    int moveSpeed_ = 0;
    int speedFreq_ = kSpeedFreqX1;
    bool isPlay_ = false;
    ZYRReplayLiveTexts texts_;
};
