// The replay screen: its model's texts and rules on their own, then the
// screen in a window on the manual clock (the player's timer on the main run
// loop) over record files written into the test's own container and read by
// the real reader, with a recording map in place of the real one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ZYRWidget/ZYRProgressView.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "analytics/Analytics.h"
#include "flightkit/ZYRErrorTipsGroupView.h"
#include "fnd/Files.h"
#include "preferences/ZYRAppSettings.h"
#include "protocol/commands/ZYRMCRecords.h"
#include "records/ZYRFlightHistoryModel.h"
#include "records/ZYRFlightRecordReaderBinary.h"
#include "records/ZYRFlightRecordUserCenter.h"
#include "recordscreens/ZYRFlightRecordDetailViewController.h"
#include "recordscreens/ZYRFlightRecordHitTestView.h"
#include "recordscreens/ZYRFlightRecordMapView.h"
#include "recordscreens/ZYRFlightRecordReplayMap.h"
#include "recordscreens/ZYRFlightRecordReplayModel.h"
#include "recordscreens/ZYRMyFlightDetailView.h"
#include "records/tests/RecordTestSupport.h"
#include "ui/Button.h"
#include "ui/ClassRegistry.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ScrollingLabel.h"
#include "ui/Slider.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

namespace {

using ReplayModel = ZYRFlightRecordReplayModel;
using ReplayController = ZYRFlightRecordDetailViewController;
using recordtest::RecordFile;

// writeTrack writes under this name and historyModel puts it into the model, so a screen opened
// from that model reads the track just written. The no-steps case removes the same file through
// flightRecordPath(kName).
constexpr const char* kName = "2015-06-01_[10-00-00]";

// Four decimals keep neighbouring track points apart, since they differ by 0.001 degrees, while
// the tiny rounding a coordinate picks up on its way through the record file does not reach the
// compared strings.
std::string coord(const geo::Coordinate& c) {
    char b[64];
    std::snprintf(b, sizeof b, "%.4f,%.4f", c.latitude, c.longitude);
    return b;
}

// Every call in order, as one line each; answers as the real map gives them
// unless a test says otherwise.
class FakeReplayMap : public ZYRFlightRecordReplayMap {
public:
    // Only the centre goes into the line, so a changed span would pass unnoticed by the tests that
    // compare calls.
    void setupDefaults(const RecordDetailRegion& r) override {
        calls.push_back("defaults " + coord({r.centerLatitude, r.centerLongitude}));
    }
    void setupTraceLine(const geo::Coordinate* c, std::size_t n, const ui::Color& color, float width,
                        bool removable) override {
        // The points are copied because the interface passes a bare pointer and a count, and the
        // tests look at them after the call has returned.
        traces.emplace_back(c, c + n);
        char b[96];
        // The colour is told by its blue part alone: zero blue reads as yellow, anything else as
        // white. A new trace colour would need its own case here.
        std::snprintf(b, sizeof b, "trace %zu %s alpha=%.1f width=%.0f%s", n, color.b == 0 ? "yellow" : "white",
                      color.a, width, removable ? " removable" : "");
        calls.push_back(b);
    }
    void removeTraceLine() override { calls.push_back("removeTraceLine"); }
    void setupPhotoLocation(const geo::Coordinate& c) override { calls.push_back("photo " + coord(c)); }
    // The call is logged before the answer is worked out, so a rejected home still shows in the
    // list. Tests swap homeAnswer to make the map refuse a coordinate that is valid in itself.
    bool setupHomeLocation(const geo::Coordinate& c) override {
        calls.push_back("home " + coord(c));
        return homeAnswer(c);
    }
    // Heading and gimbal are printed as whole numbers, so differences below half a degree do not
    // break a comparison.
    bool updateAircraftLocation(const geo::Coordinate& c, float heading, float gimbal) override {
        char b[64];
        std::snprintf(b, sizeof b, " yaw=%.0f gimbal=%.0f", heading, gimbal);
        calls.push_back("aircraft " + coord(c) + b);
        return aircraftAnswer(c);
    }
    void addAircraftLineWithCoordinate(const geo::Coordinate& c) override { calls.push_back("path " + coord(c)); }
    void clearAircraftLine() override { calls.push_back("clearAircraftLine"); }
    void setMapControlViewHidden(bool hidden) override { calls.push_back(hidden ? "controls hidden" : "controls shown"); }
    void showRegion(const RecordDetailRegion& r) override {
        calls.push_back("showRegion " + coord({r.centerLatitude, r.centerLongitude}));
    }

    // Hands over the lines gathered so far and leaves the list empty, so the next take() holds
    // just what happened in between. It does not touch traces; a test that counts traces per
    // action has to clear them itself.
    std::vector<std::string> take() { return std::exchange(calls, {}); }
    std::vector<std::string> calls;
    std::vector<std::vector<geo::Coordinate>> traces;
    std::function<bool(const geo::Coordinate&)> homeAnswer = [](const geo::Coordinate& c) { return geo::isValid(c); };
    std::function<bool(const geo::Coordinate&)> aircraftAnswer = [](const geo::Coordinate& c) {
        return geo::isValid(c);
    };
};

class ReplayUserCenter : public ZYRFlightRecordUserCenter {
public:
    std::shared_ptr<ZYRFlightRecordReaderBinary> userCenterflightRecordReader() const override { return nullptr; }
    void updateNewFlightNotify() override {}
    void backHomeMethod() override {}
    void hideBottomTabBarView(bool hide) override { bottomBarHidden.push_back(hide); }
    std::shared_ptr<ui::View> bottomBarView() const override { return nullptr; }
    std::shared_ptr<ui::View> userCenterView() override { return nullptr; }
    void checkAccountTokenValid() override {}
    std::string accountDisplayName() const override { return {}; }
    ui::ImagePtr accountAvatar() const override { return nullptr; }
    std::vector<bool> bottomBarHidden;
};

// Step i of a track: at (22.5 + 0.001 i, 113.9 + 0.001 i), 10 + i metres high,
// i seconds in, 10 i metres flown. `before(file, i)` adds frames ahead of the
// step's telemetry (home, battery, texts, a custom-info frame of its own).
geo::Coordinate trackPoint(int i) { return {22.5 + 0.001 * i, 113.9 + 0.001 * i}; }

// Each step is written as custom info, then whatever `before` adds, then the telemetry that closes
// the step. Step 3 for example lies at 22.503, 113.903 with a raw height of 130 tenths (13.0 m),
// 30 tenths of a second in and 30 m flown.
void writeTrack(int steps, const std::function<void(RecordFile&, int)>& before = {},
                const std::function<ZYROsdStruct(int)>& telemetry = {}) {
    RecordFile f;
    for (int i = 0; i < steps; ++i) {
        // Written ahead of `before`, so that a custom-info frame added there comes later in the
        // file and its values are the ones the step ends up with.
        CustomInfoData info{0, 0, 0.0f, 10.0f * i, 0};
        f.frame(FrameTypeCustomInfo, info);
        // Both callbacks default to an empty std::function, which tests as false; calling one
        // without this check would throw std::bad_function_call.
        if (before) before(f, i);
        const auto p = trackPoint(i);
        // Height and time are in tenths, hence the factor 10. A `telemetry` callback replaces the
        // whole struct, so it has to supply position, height and time as well as the one value it
        // wants to change.
        f.frame(FrameTypeOsd, telemetry ? telemetry(i)
                                        : recordtest::osd(true, true, p.latitude, p.longitude,
                                                          static_cast<std::int16_t>(100 + 10 * i), 0, 0, 0,
                                                          static_cast<std::uint16_t>(10 * i)));
    }
    f.write(kName);
}

// Callers give degrees, but the home frame stores radians, so both values are divided here. The
// rest of the struct stays zero.
void addHome(RecordFile& f, const geo::Coordinate& c) {
    OsdHomeData home{};
    home.latitude = c.latitude / kFlightRecordDegreesPerRadian;
    home.longitude = c.longitude / kFlightRecordDegreesPerRadian;
    f.frame(FrameTypeHome, home);
}

// The percentage is stored in one byte, so values above 255 would wrap.
void addBattery(RecordFile& f, int percent) {
    PushedBatteryData battery{};
    battery.powerPercent = static_cast<std::uint8_t>(percent);
    f.frame(FrameTypePushedBattery, battery);
}

// The bytes go in without a terminating zero and the frame's length comes from the string's size.
// The type decides whether the text is a tip or a warning, and with it which separator splits it
// later.
void addText(RecordFile& f, std::uint8_t type, const std::string& text) {
    f.frame(type, text.data(), static_cast<int>(text.size()));
}

// lineNum is the number of steps the model is asked to load and may differ from what the file
// holds. The other values are unlike anything writeTrack produces: a label reading 123:05 or
// 1234.5 M can only have come from this summary, not from a replayed step.
std::shared_ptr<ZYRFlightHistoryModel> historyModel(int lineNum) {
    auto m = std::make_shared<ZYRFlightHistoryModel>();
    m->setDetailFileName(kName);
    m->setDetailFileLineNum(lineNum);
    m->setFlightTime(73850);  // 123 min 5 s
    m->setFlightDistance(1234.5f);
    m->setMaxHeight(1234);
    m->setCaptureNum(3);
    m->setVideoTime(3725);
    m->setDateString("2015-06-01");
    m->setTimeString("10:00:00");
    m->setFlightLocation("Harbour Road, Quay District");
    return m;
}

// The callback does nothing with the coordinate it is handed, so no test waits for or depends on a
// result coming back through it.
std::unique_ptr<ZYRFlightRecordReaderBinary> makeReader() {
    return std::make_unique<ZYRFlightRecordReaderBinary>(
        std::string("pilot@zyr.example"), std::string("Pilot"), [](const geo::Coordinate&, auto) {});
}

// ---------------------------------------------------------------- the model's texts

TEST(ZYRFlightRecordReplayModel, SummaryTimesInTheirForms) {
    // Input is in tenths of a second and the fraction is cut off, not rounded: 123 gives 12 s and
    // 5999 gives 599 s, which is 09:59. Minutes run past 59 without an hours field, so 73850 is
    // 7385 s or 123:05. Negative times read as zero.
    const std::pair<int, const char*> flightTimes[] = {
        {0, "00:00"}, {5, "00:00"}, {123, "00:12"}, {5999, "09:59"}, {6000, "10:00"}, {73850, "123:05"}, {-40, "00:00"}};
    for (const auto& [tenths, text] : flightTimes) EXPECT_EQ(ReplayModel::flightTimeText(tenths), text) << tenths;
    // Video time is in whole seconds and does have an hours field: 3725 is 1 h, 2 min and 5 s.
    const std::pair<std::int64_t, const char*> videoTimes[] = {
        {0, "00:00:00"}, {65, "00:01:05"}, {3599, "00:59:59"}, {3725, "01:02:05"}, {36000, "10:00:00"}, {-1, "00:00:00"}};
    for (const auto& [seconds, text] : videoTimes) EXPECT_EQ(ReplayModel::videoTimeText(seconds), text) << seconds;
}

// The display unit sits in the shared ZYRAppSettings instance, so these tests run on the app
// fixture and set the unit before they check a text.
class ReplayModelUnits : public fnd::testing::AppTest {};

TEST_F(ReplayModelUnits, LengthsSpeedsAndPowerInTheDisplayUnit) {
    // Unit 1 gives metres and metres per second, unit 0 feet and miles per hour.
    ZYRAppSettings::instance()->setUnit(1);
    EXPECT_EQ(ReplayModel::lengthText(1234.5f), "1234.5 M");
    // The height comes in tenths: 1239 is 123.9 m, and the decimals are dropped before formatting
    // rather than rounded.
    EXPECT_EQ(ReplayModel::maxHeightText(1239), "123.0 M");  // whole metres kept
    EXPECT_EQ(ReplayModel::zeroSpeedText(), "0.0 M/S");
    // Speeds in tenths are shown strictly between -800 and 800. At the bounds, and for NaN,
    // infinity or huge values, the result is nullopt instead of a text; the live labels take that
    // as a sign to keep what they show.
    const std::pair<float, std::optional<std::string>> speeds[] = {
        {85, "8.5 M/S"},   {799, "79.9 M/S"},      {-799, "-79.9 M/S"}, {800, std::nullopt},
        {-800, std::nullopt}, {NAN, std::nullopt}, {INFINITY, std::nullopt}, {1e30f, std::nullopt}};
    for (const auto& [tenths, text] : speeds) EXPECT_EQ(ReplayModel::speedText(tenths), text) << tenths;
    // Zero counts as unknown along with negative values, so the lowest charge that can appear is
    // 1%.
    const std::pair<int, const char*> powers[] = {{-1, "N/A"}, {0, "N/A"}, {1, "1%"}, {100, "100%"}};
    for (const auto& [percent, text] : powers) EXPECT_EQ(ReplayModel::powerText(percent), text) << percent;

    // The inputs stay metric whatever the unit: 10 is metres and becomes 32.8 feet, while 100 is
    // tenths of a metre per second, so 10 m/s, and becomes 22.4 miles per hour.
    ZYRAppSettings::instance()->setUnit(0);
    EXPECT_EQ(ReplayModel::lengthText(10), "32.8 FT");
    EXPECT_EQ(ReplayModel::speedText(100), "22.4 MPH");
    EXPECT_EQ(ReplayModel::zeroLengthText(), "0.0 FT");
}

TEST(ZYRFlightRecordReplayModel, TipsSplitAtTheirOwnSeparator) {
    // Tips split at the first double underscore and warnings at the first colon; the other kind's
    // separator is plain text, as are later repeats of its own. A text without its separator has
    // no content (nullopt), one that ends in it has empty content ("IMU:"), and an empty text
    // gives no tip at all.
    const struct {
        int type;
        const char* text;
        std::optional<ZYRReplayTip> tip;
    } cases[] = {
        {FrameTypeTips, "Low battery__Land soon", ZYRReplayTip{ZYRErrorTipsTypeNotice, "Low battery", "Land soon"}},
        {FrameTypeTips, "a__b__c", ZYRReplayTip{ZYRErrorTipsTypeNotice, "a", "b__c"}},
        {FrameTypeTips, "Recording", ZYRReplayTip{ZYRErrorTipsTypeNotice, "Recording", std::nullopt}},
        {FrameTypeTips, "Gps:weak", ZYRReplayTip{ZYRErrorTipsTypeNotice, "Gps:weak", std::nullopt}},
        {FrameTypeWarning, "Compass:Interference: move away",
         ZYRReplayTip{ZYRErrorTipsTypeError, "Compass", "Interference: move away"}},
        {FrameTypeWarning, "Motor__stall", ZYRReplayTip{ZYRErrorTipsTypeError, "Motor__stall", std::nullopt}},
        {FrameTypeWarning, "IMU:", ZYRReplayTip{ZYRErrorTipsTypeError, "IMU", ""}},
        {FrameTypeTips, "", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ReplayModel::splitTip(c.type, c.text), c.tip) << c.text;
}

TEST(ZYRFlightRecordReplayModel, SpeedsCycleAndNameTheirLabel) {
    // The frequency is the number of timer ticks spent on a step, so a smaller number plays
    // faster: 8 is ×1, 4 is ×2, 2 is ×4 and 1 is ×8.
    int freq = ReplayModel::kSpeedFreqX1;
    const int expected[] = {4, 2, 1, 8};
    // The assignment inside the check feeds each result into the next round, so the loop walks the
    // whole cycle and its last entry proves that ×8 leads back to ×1.
    for (int next : expected) EXPECT_EQ(freq = ReplayModel::nextSpeedFreq(freq), next);
    // The index picks one of the four speed labels. Frequencies outside the cycle, such as 3 or 0,
    // give -1, which names no label.
    const std::pair<int, int> labels[] = {{8, 0}, {4, 1}, {2, 2}, {1, 3}, {3, -1}, {0, -1}};
    for (const auto& [f, index] : labels) EXPECT_EQ(ReplayModel::speedLabelIndex(f), index) << f;
}

// ---------------------------------------------------------------- the model over real records

class ReplayModelTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ZYRAppSettings::instance()->setUnit(1);
    }
    // May be called repeatedly on the same model; each load replaces the steps of the one before.
    void load(int lineNum) { model.load(reader.get(), *historyModel(lineNum)); }
    // Visits every step in order at ×8 (one tick each).
    std::vector<ZYRReplayLiveTexts> visitAll() {
        // With one tick a step, every mapUpdate draws the current step and moves on to the next.
        // The texts read right after it are those of the step just drawn, so out[i] belongs to
        // step i even though the position is already one further.
        model.setSpeedFreq(1);
        std::vector<ZYRReplayLiveTexts> out;
        for (int i = 0; i < model.stepCount(); ++i) {
            model.mapUpdate(&map);
            out.push_back(model.texts());
        }
        return out;
    }
    // Declared ahead of the model that is loaded from it, so it is destroyed after the model.
    std::unique_ptr<ZYRFlightRecordReaderBinary> reader = makeReader();
    FakeReplayMap map;
    ReplayModel model;
};

TEST_F(ReplayModelTest, LiveValuesFollowTheStepsAndKeepOutOfRangeSpeeds) {
    writeTrack(6, [](RecordFile& f, int i) {
        // This frame follows writeTrack's own for the same step and takes its place, so it has to
        // repeat the distance of 10 i metres. Left at zero, it would spoil the flown distance
        // checked at the end.
        CustomInfoData info{0, 0, 0.0f, 10.0f * i, 0};
        if (i == 2) info.Hspeed = 85;   // 8.5 m/s
        if (i == 3) info.Hspeed = 800;  // 80 m/s: not shown
        f.frame(FrameTypeCustomInfo, info);
        // A reading carries on until the next one: 55% holds for steps 2 and 3, then the zero at
        // step 4 turns the label to N/A for the rest.
        if (i == 2) addBattery(f, 55);
        if (i == 4) addBattery(f, 0);
    }, [](int i) {
        const auto p = trackPoint(i);
        // Step 1's -85 shows as 8.5 M/S. Step 2's -850 becomes 850, which is out of range, so 8.5
        // stays. Step 3's 799 shows as -79.9 M/S, just inside the limit.
        const std::int16_t sz[] = {0, -85, -850, 799, 0, 0};  // the reader negates it
        return recordtest::osd(true, true, p.latitude, p.longitude, std::int16_t(100 + 10 * i), 0, 0, sz[i],
                               std::uint16_t(10 * i));
    });
    load(6);
    ASSERT_EQ(model.stepCount(), 6);
    // Nothing has been drawn yet, so these are the opening texts set by the load.
    EXPECT_EQ(model.texts().power, "N/A");
    EXPECT_EQ(model.texts().distance, "0.0 M");
    const auto t = visitAll();
    const struct {
        const char* height;
        const char* vs;
        const char* hs;
        const char* power;
    } expected[] = {
        {"10.0 M", "0.0 M/S", "0.0 M/S", "N/A"},    {"11.0 M", "8.5 M/S", "0.0 M/S", "N/A"},
        {"12.0 M", "8.5 M/S", "8.5 M/S", "55%"},    {"13.0 M", "-79.9 M/S", "8.5 M/S", "55%"},
        {"14.0 M", "0.0 M/S", "0.0 M/S", "N/A"},    {"15.0 M", "0.0 M/S", "0.0 M/S", "N/A"},
    };
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(t[i].height, expected[i].height) << i;
        EXPECT_EQ(t[i].verticalSpeed, expected[i].vs) << i;
        EXPECT_EQ(t[i].horizontalSpeed, expected[i].hs) << i;
        EXPECT_EQ(t[i].power, expected[i].power) << i;
        // Without a home point anywhere the distance keeps its opening text.
        EXPECT_EQ(t[i].distance, "0.0 M") << i;
    }
    // The summary's time and distance follow the replay from step 1 on.
    EXPECT_EQ(t[0].flightTime, "123:05");
    // Step 5 is 50 tenths of a second in and 50 m flown, as writeTrack laid it out; step 0 above
    // still shows the summary's time.
    EXPECT_EQ(t[5].flightTime, "00:05");
    EXPECT_EQ(t[5].flightDistance, "50.0 M");
}

TEST_F(ReplayModelTest, HomeStandsInFromFifteenStepsOnAndRejectionsShowNA) {
    const geo::Coordinate home{22.4, 113.8};
    writeTrack(20, [&](RecordFile& f, int i) {
        // The home is known from step 10 on. Steps 0 to 9 lack one, and a step without a home
        // borrows that of the step 15 further along, if there is such a step.
        if (i == 10) addHome(f, home);
    });
    load(20);
    model.prepareMap(&map);
    EXPECT_EQ(map.take().back(), "home " + coord(home));  // step 15's at opening

    model.setSpeedFreq(1);
    model.mapUpdate(&map);  // step 0: unknown, step 15 stands in
    auto calls = map.take();
    // The home is passed on first within an update, before the aircraft.
    EXPECT_EQ(calls.at(0), "home " + coord(home));
    char metres[32];
    // The label holds the distance from the drawn step to the home in force, here from step 0 to
    // the borrowed point.
    std::snprintf(metres, sizeof metres, "%.1f M", geo::distance(trackPoint(0), home));
    EXPECT_EQ(model.texts().distance, metres);

    // The slider's value is multiplied by the step count, so 9/20 of 20 steps lands on step 9.
    model.selectSlider(9.0 / 20, &map);  // step 9: unknown, 24 is past the end: no call, label kept
    calls = map.take();
    // rfind with a start position of 0 can match only at the beginning, which makes this a prefix
    // test.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](auto& c) { return c.rfind("home", 0) == 0; }), 0);
    EXPECT_EQ(model.texts().distance, metres);

    map.homeAnswer = [](const geo::Coordinate&) { return false; };
    // The slider move already counted as step 9's single tick at this speed, which is why this
    // update is at step 10.
    model.mapUpdate(&map);  // step 10 knows its home, the map rejects it
    EXPECT_EQ(model.texts().distance, "N/A");
    map.homeAnswer = [](const geo::Coordinate&) { return true; };
    // Now the home is accepted but the aircraft is refused. A distance needs both ends, so either
    // refusal gives N/A.
    map.aircraftAnswer = [](const geo::Coordinate&) { return false; };
    model.mapUpdate(&map);
    EXPECT_EQ(model.texts().distance, "N/A");
}

TEST_F(ReplayModelTest, WithoutAMapTheCoordinatesStandForItsAnswers) {
    writeTrack(3, [](RecordFile& f, int i) {
        if (i == 1) addHome(f, {22.5, 113.9});
    });
    load(3);
    model.setSpeedFreq(1);
    // Passing no map is allowed: the model then judges each coordinate by its own validity instead
    // of asking for an answer.
    model.mapUpdate(nullptr);
    EXPECT_EQ(model.texts().distance, "0.0 M");  // no home yet, none 15 steps on
    model.mapUpdate(nullptr);
    // Step 1 has its own home at 22.5, 113.9 and lies 0.001 degrees off in both directions, so the
    // distance is a real one of roughly 150 m, neither refused nor the opening zero.
    EXPECT_NE(model.texts().distance, "N/A");
    EXPECT_NE(model.texts().distance, "0.0 M");
}

TEST_F(ReplayModelTest, TipsBelongToTheStepThatFollowsThem) {
    writeTrack(5, [](RecordFile& f, int i) {
        if (i == 0) addText(f, FrameTypeTips, "Before__anything");
        // Both kinds are mixed between the telemetry of step 2 and step 3. They must come back in
        // the order of the file, not grouped by kind.
        if (i == 3) {
            addText(f, FrameTypeTips, "Low battery__Land soon");
            addText(f, FrameTypeWarning, "Compass:Interference");
            addText(f, FrameTypeTips, "Recording");
            addText(f, FrameTypeTips, "GPS__weak");
        }
    });
    load(5);
    // The texts come after step 2's telemetry in the file, so they must not be credited to it.
    EXPECT_TRUE(model.tipsOfStep(2).empty());
    const std::vector<ZYRReplayTip> expected = {
        {ZYRErrorTipsTypeNotice, "Low battery", "Land soon"},
        {ZYRErrorTipsTypeError, "Compass", "Interference"},
        {ZYRErrorTipsTypeNotice, "Recording", std::nullopt},
        {ZYRErrorTipsTypeNotice, "GPS", "weak"},
    };
    const auto tips = model.tipsOfStep(3);
    // The result is copied into a vector so that it can be compared with the expected list in one
    // go.
    EXPECT_EQ(std::vector<ZYRReplayTip>(tips.begin(), tips.end()), expected);
    EXPECT_EQ(model.tipsOfStep(0).size(), 1u);  // the reader gives the first step the text read before it
    // Indexes past the end or below zero give an empty result, so callers need no range check of
    // their own.
    EXPECT_TRUE(model.tipsOfStep(5).empty());
    EXPECT_TRUE(model.tipsOfStep(-1).empty());
}

TEST_F(ReplayModelTest, ALineCountBeyondTheFramesKeepsTheFramesRead) {
    writeTrack(4);
    // The count comes from the history entry and is merely an upper limit. Tables have to be sized
    // by what the file really holds; reserving for the asked number would fail on the last value.
    for (int lineNum : {4, 400, 1 << 30}) {  // the last would be 77 GB of tables
        load(lineNum);
        EXPECT_EQ(model.stepCount(), 4) << lineNum;
        EXPECT_EQ(model.coordinates().size(), 4u);
        EXPECT_TRUE(model.canPlay());
    }
    // A count below the number of frames cuts the track short: 2 of the 4 steps are kept.
    load(2);
    EXPECT_EQ(model.stepCount(), 2);
}

// ---------------------------------------------------------------- the screen

class ReplayScreen : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The caches outlive a single test, and the layout tests switch screen types, so they are
        // emptied here to keep one test's type out of the next.
        UIDeviceZYRUIKit::resetCaches();
        ZYRAppSettings::instance()->setUnit(1);
        reader = makeReader();
        // The deleter does nothing: the screen gets the shared pointer it expects, while the
        // fixture's unique_ptr stays the owner. That lets a test inspect the reader after the
        // screen is gone.
        sharedReader = std::shared_ptr<ZYRFlightRecordReaderBinary>(reader.get(), [](auto*) {});
    }
    void TearDown() override {
        // The fixture lets go of the screen before the base class takes down what the screen was
        // shown in.
        vc.reset();
        ScreenTest::TearDown();
    }
    // The user centre, reader, account name and map are handed over before the screen is shown.
    // The history model follows afterwards and triggers the loading of its lineNum steps. With
    // withMap false the screen has to find a map by itself.
    std::shared_ptr<ReplayController> open(int lineNum, bool withMap = true) {
        vc = std::make_shared<ReplayController>();
        vc->setUserCenterController(userCenter);
        vc->setDetailFlightRecordReader(sharedReader);
        vc->setAccountDisplayName("Pilot Jo");
        if (withMap) vc->setReplayMap(map);
        show(vc);
        vc->updateMyFlightDetailViewInfoWithModel(historyModel(lineNum));
        layout();
        return vc;
    }
    // The clock moves one interval at a time, so a running player gets one tick per round and
    // stopping or changing speed takes effect between ticks.
    void ticks(int n) {
        for (int i = 0; i < n; ++i) step(ReplayModel::kTimerInterval);
    }
    void slideTo(double value) {
        // The value is set and the change event then sent by hand, which together stand for a
        // finger moving the slider.
        vc->playerSlider()->setValue(value);
        vc->playerSlider()->sendActionsForControlEvents(ui::ControlEventValueChanged);
    }
    // This is the picture used on the iPhone screen types; the iPad has its own, so do not compare
    // against it after switching to that type.
    ui::ImagePtr playImage() const { return ui::Image::named("my-flight_playerPlay_iPhone.png"); }

    std::unique_ptr<ZYRFlightRecordReaderBinary> reader;
    std::shared_ptr<ZYRFlightRecordReaderBinary> sharedReader;
    std::shared_ptr<FakeReplayMap> map = std::make_shared<FakeReplayMap>();
    std::shared_ptr<ReplayUserCenter> userCenter = std::make_shared<ReplayUserCenter>();
    // Declared last, so it is the first member destroyed, while the reader, map and user centre it
    // was given still exist.
    std::shared_ptr<ReplayController> vc;
};

TEST_F(ReplayScreen, OpeningFillsTheSummaryAndMakesTheMapCallsInOrder) {
    writeTrack(20, [](RecordFile& f, int i) {
        if (i == 2) {
            // It is written before step 2's telemetry, so the latest position in the file at that
            // moment is step 1's, and that is where the photo mark is expected.
            CustomInfoData photo{1, 0, 0.0f, 10.0f, 0};  // a photo at step 1's place
            f.frame(FrameTypeCustomInfo, photo);
        }
        if (i == 5) addHome(f, {22.4, 113.8});
    });
    open(20);
    const auto& region = vc->model().originalRegion();
    // The track lies under the marks, so region and trace come first, followed by the photo, the
    // aircraft at step 0 and the home. That home starts at step 5, so at step 0 it is the one
    // borrowed from step 15.
    const std::vector<std::string> expected = {
        "defaults " + coord({region.centerLatitude, region.centerLongitude}),
        "trace 20 white alpha=0.3 width=4",
        "photo " + coord(trackPoint(1)),
        "aircraft " + coord(trackPoint(0)) + " yaw=0 gimbal=0",
        "home " + coord({22.4, 113.8}),
    };
    EXPECT_EQ(map->take(), expected);
    EXPECT_EQ(map->traces.at(0).size(), 20u);
    // The centre is the middle of the track: steps 0 to 19 span 0.019 degrees, and half of that is
    // 0.0095.
    EXPECT_NEAR(region.centerLatitude, 22.5 + 0.0095, 1e-9);

    auto detail = vc->myFlightDetailView();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->flightTimeLabel()->text(), "123:05");
    EXPECT_EQ(detail->flightDistanceLabel()->text(), "1234.5 M");
    EXPECT_EQ(detail->maxHeightLabel()->text(), "123.0 M");
    EXPECT_EQ(detail->dateLabel()->text(), "2015-06-01");
    EXPECT_EQ(detail->timeLabel()->text(), "10:00:00");
    EXPECT_EQ(detail->locationLabel()->text(), "Harbour Road, Quay District");
    EXPECT_EQ(vc->captureNum()->text(), "3");
    EXPECT_EQ(vc->videoTime()->text(), "01:02:05");
    EXPECT_EQ(vc->realTimeVS()->text(), "0.0 M/S");
    EXPECT_EQ(vc->realTimeHS()->text(), "0.0 M/S");
    // Step 0 is 10 m high, so 0.0 M shows that opening places the aircraft on the map without
    // filling in live values.
    EXPECT_EQ(vc->realTimeHeight()->text(), "0.0 M");
    EXPECT_EQ(vc->realTimeDistance()->text(), "0.0 M");
    EXPECT_EQ(vc->realTimePower()->text(), "N/A");
    EXPECT_EQ(vc->realTimePower()->layer()->shadowOpacity(), 0.2);
    EXPECT_EQ(vc->playerSlider()->value(), 0.0);
    EXPECT_TRUE(vc->playerPlayButton()->isEnabled());
    EXPECT_TRUE(vc->emptyTrackLabel()->isHidden());
    EXPECT_EQ(userCenter->bottomBarHidden, std::vector<bool>{true});
    EXPECT_FALSE(vc->isTimerRunning());
}

// The map class once it is registered: made into the layout's slot.
class SlotMapView : public ui::View, public FakeReplayMap {};

TEST_F(ReplayScreen, WithoutAnInjectedMapTheSlotsMapIsUsedOrNone) {
    auto& registry = ui::ClassRegistry::shared();
    // With a null factory the registry cannot make a map, which is the situation this first half
    // needs.
    registry.registerClass(ReplayController::kMapViewClass, nullptr);  // other tests register the real one
    writeTrack(3);
    open(3, false);
    EXPECT_EQ(vc->replayMap(), nullptr);  // no map class yet: the screen still plays
    vc->selectPlayerPlayAction();
    ticks(8);
    // Eight ticks make one step at normal speed; the height below is still that of step 0, which
    // those ticks drew.
    EXPECT_EQ(vc->model().posIndex(), 1);
    EXPECT_EQ(vc->realTimeHeight()->text(), "10.0 M");

    registry.registerClass<SlotMapView>(ReplayController::kMapViewClass);
    open(3, false);
    // The registry is shared by all tests in the process, so the real class goes back at once.
    // Doing it before the assertions matters, because a failing ASSERT leaves the function and
    // would keep the slot class registered.
    registry.registerClass<ZYRFlightRecordMapView>(ReplayController::kMapViewClass);
    auto map = std::dynamic_pointer_cast<SlotMapView>(vc->replayMap());
    ASSERT_TRUE(map);
    EXPECT_EQ(map->superview(), vc->flightRecordMapView());
    EXPECT_EQ(map->frame(), vc->flightRecordMapView()->bounds());
    // This track has neither a photo nor a home, so those two calls are missing from the usual
    // opening.
    ASSERT_EQ(map->calls.size(), 3u);  // region, track, aircraft
    EXPECT_EQ(map->calls[1], "trace 3 white alpha=0.3 width=4");
}

TEST_F(ReplayScreen, NormalSpeedAdvancesEveryEightTicksAndX8EveryTick) {
    writeTrack(20);
    open(20);
    vc->selectPlayerPlayAction();
    EXPECT_TRUE(vc->isTimerRunning());
    // Seven ticks draw step 0 again and again without leaving it; the eighth moves on.
    ticks(7);
    EXPECT_EQ(vc->model().posIndex(), 0);
    ticks(1);
    EXPECT_EQ(vc->model().posIndex(), 1);
    ticks(8);
    EXPECT_EQ(vc->model().posIndex(), 2);
    EXPECT_EQ(vc->realTimeHeight()->text(), "11.0 M");  // the step the last tick drew

    for (int i = 0; i < 3; ++i) tap(*vc->playSpeedButton());  // ×2, ×4, ×8
    ASSERT_EQ(vc->model().speedFreq(), 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(vc->speedLabel(i)->isHidden(), i != 3) << i;
    // Read anew after the taps rather than assumed, so the check below does not depend on whether
    // tapping moves the clock.
    const int at = vc->model().posIndex();
    ticks(5);
    EXPECT_EQ(vc->model().posIndex(), at + 5);
    // The slider shows the position divided by the last index, not by the count, so the last step
    // of 20 stands at 19/19 = 1.0. From step 2, five ticks at ×8 lead to 7/19.
    EXPECT_NEAR(vc->playerSlider()->value(), (at + 5) / 19.0, 1e-9);
}

TEST_F(ReplayScreen, TheLastStepStopsThePlayerAndPlayAgainRunsOneStepLong) {
    writeTrack(3);
    open(3);
    vc->selectPlayerPlayAction();
    // Two lots of eight ticks lead from step 0 to step 2. The third lot is spent on the last step,
    // and only its end stops the player.
    ticks(8 * 3);
    EXPECT_EQ(vc->model().posIndex(), 2);
    EXPECT_FALSE(vc->isTimerRunning());
    EXPECT_FALSE(vc->model().isPlay());
    EXPECT_EQ(vc->playerPlayButton()->imageForState(ui::ControlStateNormal), playImage());
    EXPECT_EQ(vc->playerSlider()->value(), 1.0);

    // Play on the last step does not rewind. It gives that step its eight ticks once more and then
    // stops again.
    vc->selectPlayerPlayAction();
    ticks(7);
    EXPECT_TRUE(vc->isTimerRunning());
    ticks(1);
    EXPECT_FALSE(vc->isTimerRunning());
    EXPECT_EQ(vc->model().posIndex(), 2);
}

TEST_F(ReplayScreen, ASpeedChangeMidStepRestartsItsTickCount) {
    writeTrack(10);
    open(10);
    vc->selectPlayerPlayAction();
    ticks(5);
    EXPECT_EQ(vc->model().moveSpeed(), 5);
    vc->playSpeedAction();  // ×2: 4 ticks a step, counted from now
    // Five ticks are more than the four a step gets at ×2. If the count were kept, the step would
    // already be overdue; starting from zero gives it its full four.
    EXPECT_EQ(vc->model().moveSpeed(), 0);
    ticks(3);
    EXPECT_EQ(vc->model().posIndex(), 0);
    ticks(1);
    EXPECT_EQ(vc->model().posIndex(), 1);
}

TEST_F(ReplayScreen, SliderMovesDrawTheFlownTraceUpToTheirStep) {
    writeTrack(20);
    open(20);
    // Drops the calls made while opening, so the loop sees nothing but the slider's.
    map->take();
    const struct {
        double value;
        // The step is the value times 20, cut to a whole number and held to the last index: 0.999
        // gives 19.98 and so 19, while 1.0 gives 20 and is pulled back to 19. The trace has one
        // point fewer than the step's index, so step 5 gets points 0 to 3 and step 1 gets none.
        int posIndex;
        int traced;  // coordinates of the yellow trace, 0 for none
    } cases[] = {{0.0, 0, 0}, {1.0 / 20, 1, 0}, {5.0 / 20, 5, 4}, {1.0, 19, 18}, {0.999, 19, 18}};
    for (const auto& c : cases) {
        map->traces.clear();
        slideTo(c.value);
        EXPECT_EQ(vc->model().posIndex(), c.posIndex) << c.value;
        const auto calls = map->take();
        ASSERT_GE(calls.size(), 2u);
        // Both lines are removed before anything new is drawn; otherwise a move backwards would
        // leave the old trace running past the new step.
        EXPECT_EQ(calls[0], "removeTraceLine");
        EXPECT_EQ(calls[1], "clearAircraftLine");
        if (c.traced == 0) {
            EXPECT_TRUE(map->traces.empty()) << c.value;
            continue;
        }
        ASSERT_EQ(map->traces.size(), 1u) << c.value;
        EXPECT_EQ(calls[2], "trace " + std::to_string(c.traced) + " yellow alpha=1.0 width=4 removable");
        for (int i = 0; i < c.traced; ++i) EXPECT_EQ(coord(map->traces[0][i]), coord(trackPoint(i)));
    }
}

TEST_F(ReplayScreen, ATickDrawsTheStepAndAReplayFromTheStartCleansTheMap) {
    writeTrack(4);
    open(4);
    map->take();
    // Called directly, this is one tick without the timer. At normal speed it leaves the position
    // at step 0.
    vc->mapUpdate();
    const std::vector<std::string> first = {
        "aircraft " + coord(trackPoint(0)) + " yaw=0 gimbal=0", "removeTraceLine", "clearAircraftLine",
        "path " + coord(trackPoint(0))};
    EXPECT_EQ(map->take(), first);
    vc->playSpeedAction();
    vc->playSpeedAction();
    vc->playSpeedAction();  // ×8
    // Step 0 cleans the map whenever it is drawn, so its calls are dropped before looking at step
    // 1.
    vc->mapUpdate();        // step 0 again, then on to step 1
    map->take();
    vc->mapUpdate();
    // Later steps just move the aircraft and add a point. If they cleaned as step 0 does, the
    // flown path would vanish at each step.
    const std::vector<std::string> second = {"aircraft " + coord(trackPoint(1)) + " yaw=0 gimbal=0",
                                             "path " + coord(trackPoint(1))};
    EXPECT_EQ(map->take(), second);
}

TEST_F(ReplayScreen, TheTipsOfAStepShowTogetherWhenItIsLeft) {
    writeTrack(5, [](RecordFile& f, int i) {
        if (i == 2) {
            addText(f, FrameTypeTips, "Low battery__Land soon");
            addText(f, FrameTypeWarning, "Compass:Interference");
            addText(f, FrameTypeTips, "Recording");
        }
    });
    open(5);
    auto tips = vc->tipsGroupView();
    ASSERT_TRUE(tips);
    vc->selectPlayerPlayAction();
    // 23 ticks are two full steps plus seven on step 2, one short of leaving it. The next tick
    // completes the step and brings up all three cards at once.
    ticks(8 * 2 + 7);
    EXPECT_EQ(tips->tipsCount(), 0u);
    ticks(1);
    ASSERT_EQ(tips->tipsCount(), 3u);
    const struct {
        unsigned type;
        const char* title;
        const char* content;
    } expected[] = {{ZYRErrorTipsTypeNotice, "Low battery", "Land soon"},
                    {ZYRErrorTipsTypeError, "Compass", "Interference"},
                    {ZYRErrorTipsTypeNotice, "Recording", nullptr}};
    for (unsigned i = 0; i < 3; ++i) {
        auto card = tips->tipsAtIndex(i);
        EXPECT_EQ(card->type(), expected[i].type) << i;
        EXPECT_EQ(card->titleLabel()->text(), expected[i].title) << i;
        // A null here marks a text without a separator; for such a card only type and title are
        // checked.
        if (expected[i].content) {
            EXPECT_EQ(card->contentLabel()->text(), expected[i].content) << i;
        }
    }
}

TEST_F(ReplayScreen, OneStepShowsTheSliderAtZeroAndNoStepsPlayNothing) {
    writeTrack(1);
    open(1);
    // With a single step the last index is 0, so dividing the position by it would be 0/0. The
    // slider has to show zero instead, here and after playing.
    EXPECT_EQ(vc->playerSlider()->value(), 0.0);
    vc->selectPlayerPlayAction();
    ticks(8);
    EXPECT_EQ(vc->model().posIndex(), 0);
    EXPECT_EQ(vc->playerSlider()->value(), 0.0);
    EXPECT_FALSE(vc->isTimerRunning());

    for (int lineNum : {0, 5}) {  // no frames asked for; asked for, but the file is gone
        // In the round with lineNum 0 the file still exists and no lines are asked for; from the
        // second round on there is nothing to read.
        if (lineNum) fnd::files::remove(flightRecordPath(kName));
        // The window has to let go of the previous screen first, otherwise vc.reset() would not be
        // the end of it and its cleaning calls would land in the list checked below.
        show(std::make_shared<ui::ViewController>());
        vc.reset();  // the screen before cleans the map as it goes
        map->take();
        open(lineNum);
        EXPECT_EQ(vc->model().stepCount(), 0) << lineNum;
        EXPECT_TRUE(map->take().empty()) << lineNum;  // no aircraft, no track
        EXPECT_FALSE(vc->playerPlayButton()->isEnabled());
        EXPECT_FALSE(vc->playerSlider()->isEnabled());
        EXPECT_FALSE(vc->emptyTrackLabel()->isHidden());
        // The disabled controls are bypassed by calling the actions directly, so the actions
        // themselves must cope with having no steps: no timer, no map call, no index into an empty
        // table.
        vc->selectPlayerPlayAction();
        slideTo(0.5);
        vc->mapUpdate();
        ticks(16);
        EXPECT_FALSE(vc->isTimerRunning());
        EXPECT_TRUE(map->take().empty());
        EXPECT_EQ(vc->realTimePower()->text(), "N/A");
    }
}

TEST_F(ReplayScreen, ASingleTapOutsideThePlayerTogglesTheFullSizeMap) {
    writeTrack(3);
    open(3);
    map->take();
    const ui::Point onMap = centerOf(*vc->flightRecordMapView());
    tap(onMap);
    step(0.5);  // the single tap waits for the double tap to fail
    EXPECT_TRUE(vc->isMapFullSize());
    EXPECT_TRUE(vc->playerView()->isHidden());
    EXPECT_TRUE(vc->myFlightDetailView()->isHidden());
    EXPECT_EQ(map->take(), std::vector<std::string>{"controls hidden"});
    tap(onMap);
    step(0.5);
    EXPECT_FALSE(vc->isMapFullSize());
    EXPECT_FALSE(vc->playerView()->isHidden());

    ui::Point onPlayer = frameInWindow(*vc->playerView()).origin;
    // The point lies just inside the player's top edge, two points below it and 300 across. A tap
    // there belongs to the player and must leave the map's size alone.
    onPlayer.x += 300;
    onPlayer.y += 2;
    tap(onPlayer);
    step(0.5);
    EXPECT_FALSE(vc->isMapFullSize());
}

TEST_F(ReplayScreen, ActionsLogTheirEventsAndShareTheScreenshot) {
    writeTrack(3);
    // Created before the screen opens, so an event logged by opening would also appear in the list
    // and break the exact comparison.
    analytics::RecordingSink sink;
    std::string sharedText;
    ui::ImagePtr sharedImage;
    open(3);
    vc->setShareAction([&](const std::string& text, const ui::ImagePtr& image, ui::Rect) {
        sharedText = text;
        sharedImage = image;
    });
    map->take();
    vc->select3DAction();
    vc->selectMyPositionAction();
    vc->selectPlayerPlayAction();
    slideTo(0.5);
    vc->clickShareAction();
    std::vector<std::string> names;
    for (const auto& e : sink.events()) names.push_back(e.name);
    const std::vector<std::string> expected = {ReplayController::kSelect3DEvent, ReplayController::kSelectMyPositionEvent,
                                               ReplayController::kSelectPlayerPlayEvent, ReplayController::kSelectSliderEvent};
    EXPECT_EQ(names, expected);
    // The map was emptied after opening, so the first call comes from the actions above, and it
    // returns the map to a region.
    EXPECT_EQ(map->take().at(0).rfind("showRegion", 0), 0u);
    EXPECT_EQ(sharedText, "My Flight Record RoadMap");
    ASSERT_TRUE(sharedImage);
    EXPECT_GT(sharedImage->pixelWidth(), 0);
}

TEST_F(ReplayScreen, LeavingCleansTheMapAndFreesTheReadersLists) {
    writeTrack(3, [](RecordFile& f, int i) {
        if (i == 1) addText(f, FrameTypeTips, "A__b");
    });
    open(3);
    // Makes sure there is a list to free; without this, the null check at the end would also pass
    // if no tip had been read.
    ASSERT_NE(reader->getTipsList_head(), nullptr);
    vc->selectPlayerPlayAction();
    // Watches the screen without keeping it alive, which is what shows whether the running timer
    // or anything else still holds a reference.
    std::weak_ptr<ReplayController> weak = vc;
    show(std::make_shared<ui::ViewController>());
    // Whatever was drawn up to here is dropped, so the list compared below holds just the cleaning
    // done by the destructor.
    map->take();
    vc.reset();  // still playing: the timer goes with the screen
    EXPECT_TRUE(weak.expired());  // the timer does not keep it
    EXPECT_EQ(map->take(), (std::vector<std::string>{"removeTraceLine", "clearAircraftLine"}));
    EXPECT_EQ(reader->getTipsList_head(), nullptr);
    EXPECT_EQ(userCenter->bottomBarHidden, (std::vector<bool>{true, false}));
    ticks(16);  // a tick queued for the gone screen does nothing
}

TEST_F(ReplayScreen, LaysOutOnEachScreenTypeWithTouchTransparentOverlays) {
    writeTrack(20);
    for (auto type : {ui::ScreenType::IPhone4, ui::ScreenType::IPhone6, ui::ScreenType::IPad}) {
        setScreenType(type);
        // Has to follow setScreenType and come before open, so that the new screen is laid out
        // from values for the new type.
        UIDeviceZYRUIKit::resetCaches();
        open(20);
        const ui::Rect bounds = window().bounds();
        const std::vector<std::shared_ptr<ui::View>> placed = {vc->playerView(), vc->myFlightDetailView(),
                                                               vc->playerSlider(), vc->realTimePower(), vc->videoTime()};
        for (const auto& v : placed) {
            ASSERT_NE(v, nullptr) << int(type);
            const ui::Rect f = frameInWindow(*v);
            EXPECT_TRUE(bounds.contains(f)) << int(type) << " " << v->className();
        }
        // The live values must end above the player's top edge, so that neither covers the other.
        EXPECT_LE(frameInWindow(*vc->realTimePower()).maxY(), frameInWindow(*vc->playerView()).y());
        // Touches on the live values and the summary reach the map behind them.
        const std::vector<std::shared_ptr<ui::View>> covered = {vc->realTimeHeight(),
                                                                vc->myFlightDetailView()->flightTimeLabel()};
        for (const auto& v : covered) {
            // Asks the window which view a touch in the middle of the label would reach. It has to
            // be some view, but neither the overlay holding the live values nor the summary panel.
            auto hit = window().hitTest(centerOf(*v), nullptr);
            ASSERT_TRUE(hit) << int(type);
            EXPECT_EQ(dynamic_cast<ZYRFlightRecordHitTestView*>(hit.get()), nullptr);
            EXPECT_EQ(dynamic_cast<ZYRMyFlightDetailView*>(hit.get()), nullptr);
        }
        const auto bar = vc->myFlightDetailView()->levelProgressView();
        ASSERT_TRUE(bar);
        // Some types have no size of their own in levelBarSize; for those the bar is expected at
        // 93 by 5.
        const auto size = ZYRMyFlightDetailView::levelBarSize(type).value_or(ui::Size{93 * 1.0, 5});
        EXPECT_EQ(bar->frame().size, size) << int(type);
        EXPECT_EQ(vc->playerPlayButton()->imageForState(ui::ControlStateNormal),
                  ui::Image::named(type == ui::ScreenType::IPad ? "my-flight_playerPlay.png"
                                                                : "my-flight_playerPlay_iPhone.png"));
        EXPECT_TRUE(render());
    }
}

// ZYR_REPLAY_SCREENSHOT=PREFIX keeps pictures of the screen with a track, tips and
// live values, PREFIX-<screen type>.png, for a person to look at.
TEST_F(ReplayScreen, Screenshots) {
    writeTrack(40, [](RecordFile& f, int i) {
        if (i == 1) addHome(f, {22.499, 113.899});
        if (i == 3) addBattery(f, 76);
        if (i == 6) addText(f, FrameTypeWarning, "Compass:Strong interference, fly with care");
        if (i == 6) addText(f, FrameTypeTips, "Photo taken__IMG_0042");
    });
    for (auto type : {ui::ScreenType::IPhone4, ui::ScreenType::IPhone6, ui::ScreenType::IPad}) {
        setScreenType(type);
        UIDeviceZYRUIKit::resetCaches();
        open(40);
        vc->selectPlayerPlayAction();
        // 56 ticks complete steps 0 to 6, so step 6's two texts are up, and two more go into step
        // 7. The second play action then pauses the player before the picture is taken.
        ticks(8 * 7 + 2);
        vc->selectPlayerPlayAction();
        settle(1);
        render();
        const auto path = writeScreenshot("replay-" + std::to_string(int(type)));
        EXPECT_FALSE(path.empty());
        // Without the variable the test still checks that a picture was written; with it, the file
        // is also copied to the given prefix.
        if (const char* keep = std::getenv("ZYR_REPLAY_SCREENSHOT"))
            if (auto bytes = fnd::files::readAll(path))
                fnd::files::writeAtomically(std::string(keep) + "-" + std::to_string(int(type)) + ".png", bytes->view());
    }
}

// ---------------------------------------------------------------- the summary panel

class DetailViewDelegate : public ZYRMyFlightDetailViewDelegate {
public:
    // Keeps the address of the view it was called with, so the test can tell that the panel passed
    // itself and not just that some call came.
    void refreshButtonPressedInZYRMyFlightDetailView(ZYRMyFlightDetailView& view) override { pressed = &view; }
    ZYRMyFlightDetailView* pressed = nullptr;
};

TEST_F(ReplayScreen, TheSummaryPanelForwardsItsRefreshAndStylesItsBar) {
    analytics::RecordingSink sink;
    auto view = ZYRView::create<ZYRMyFlightDetailView>();
    ASSERT_TRUE(view);
    // Two presses in total, one without and one with a delegate, must leave two events: logging
    // does not depend on anyone listening.
    view->refreshButtonAction();  // no delegate: only the event
    auto delegate = std::make_shared<DetailViewDelegate>();
    view->setCustomDelegate(delegate);
    view->refreshButtonAction();
    EXPECT_EQ(delegate->pressed, view.get());
    ASSERT_EQ(sink.events().size(), 2u);
    EXPECT_EQ(sink.events()[0].name, ZYRMyFlightDetailView::kRefreshEvent);
    auto bar = view->levelProgressView();
    ASSERT_TRUE(bar);
    EXPECT_FLOAT_EQ(bar->progress(), 0.1f);
    // A fill of the right width but without height would be invisible, so both are checked; the
    // width is a tenth of the bar's, matching the progress of 0.1.
    EXPECT_EQ(bar->progressView()->frame().height(), bar->frame().height());  // the fill shows
    EXPECT_NEAR(bar->progressView()->frame().width(), 0.1 * bar->frame().width(), 1e-6);
    EXPECT_EQ(bar->superview().get(), view.get());
    view->hidePilotLevel();
    EXPECT_TRUE(bar->isHidden());
    view->showPilotLevel();
    EXPECT_FALSE(bar->isHidden());
    // A point on the panel's bare area hits nothing, which is how touches get through to the map
    // behind it.
    EXPECT_EQ(view->hitTest({5, 5}, nullptr), nullptr);
}

}  // namespace
