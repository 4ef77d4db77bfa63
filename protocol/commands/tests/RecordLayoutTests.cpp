// Layouts of the payload records: field offsets as the wire gives them, and
// bit fields read from example bytes.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "fnd/Data.h"
#include "protocol/commands/ZYRCameraRecords.h"
#include "protocol/commands/ZYRCenterRecords.h"
#include "protocol/commands/ZYRCommonRecords.h"
#include "protocol/commands/ZYRGimbalRecords.h"
#include "protocol/commands/ZYRMCRecords.h"
#include "protocol/commands/ZYROFDMRecords.h"
#include "protocol/commands/ZYRRCRecords.h"
#include "protocol/commands/ZYRSimulatorRecords.h"
#include "protocol/commands/ZYRControlSetRecords.h"

namespace {

// One row of the layout table: the offset the compiler chose beside the one the wire requires. The
// field text only labels a failure.
struct Offset {
    const char* field;
    std::size_t actual;
    std::size_t expected;
};

// Stringizing the type and field ties the label to the member that offsetof measures, so the two
// cannot drift apart. The expected offset is typed by hand and must come from the wire layout, not
// be computed from the struct.
#define AT(Type, field, expected) Offset{#Type "." #field, offsetof(Type, field), expected}

// Builds a record from a few chosen bytes and leaves the rest zero, so a test names only the bytes
// it is about. Each offset must be below sizeof(T), since nothing checks it before the write. If
// an offset is listed twice, the later value wins.
template <class T>
T recordFrom(std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes) {
    std::uint8_t raw[sizeof(T)] = {};
    for (const auto& [at, b] : bytes) raw[at] = b;
    return zyrRecordFromBytes<T>(raw, sizeof raw);
}

}  // namespace

TEST(RecordLayout, FieldOffsetsMatchTheWire) {
    // Several fields sit where natural alignment would not put them: the RCGPSInfo latitude, a
    // 32-bit number, starts at 7, and the HomePointSetting latitude at 1. The records therefore
    // have to stay packed. Neighbouring rows also fix widths: stateWord at 32 and gpsNum at 36
    // leave four bytes for the state. Inserting or resizing a field moves every later one and
    // shows up here.
    const Offset offsets[] = {
        AT(ZYROsdStruct, barometerHeight, 16), AT(ZYROsdStruct, yaw, 28), AT(ZYROsdStruct, modeByte, 30),
        AT(ZYROsdStruct, stateWord, 32), AT(ZYROsdStruct, gpsNum, 36), AT(ZYROsdStruct, takeoffByte, 38),
        AT(ZYROsdStruct, powerPercentReserve, 40), AT(ZYROsdStruct, lastFlightTime, 42), AT(ZYROsdStruct, versionC, 47),
        AT(ZYROsdStruct, droneType, 48),
        AT(OsdHomeData, altitude, 16), AT(OsdHomeData, flags0, 20), AT(OsdHomeData, goHomeHeight, 22),
        AT(OsdHomeData, iocCourseLockAngle, 24),
        AT(PushedBatteryData, safeFlyRadius, 10), AT(PushedBatteryData, smartBatteryState, 18),
        AT(PushedBatteryData, cancelCount, 23), AT(PushedBatteryData, batteryVoltage, 24), AT(PushedBatteryData, powerPercent, 26),
        AT(HomePointSetting, latitude, 1), AT(HomePointSetting, flagByte, 17),
        AT(FlightLimitSetting, limitValue0, 16), AT(FlightLimitSetting, limitEnable, 24),
        AT(FlightLimitState, innerRadius, 16), AT(FlightLimitState, areaState, 21), AT(FlightLimitState, enable, 23),
        AT(ZYRCameraPushStatusInfoStruct, workMode, 4), AT(ZYRCameraPushStatusInfoStruct, sdCardTotalCapacity, 5),
        AT(ZYRCameraPushStatusInfoStruct, remainVideoTimer, 17), AT(ZYRCameraPushStatusInfoStruct, fileIndexMode, 21),
        AT(ZYRCameraPushStatusInfoStruct, quickView, 22), AT(ZYRCameraPushStatusInfoStruct, osdParam, 23),
        AT(ZYRCameraPushStatusInfoStruct, previewOSD, 25), AT(ZYRCameraPushStatusInfoStruct, recordTime, 29),
        AT(ZYRCameraPushStatusInfoStruct, histogramByte, 32), AT(ZYRCameraPushStatusInfoStruct, cameraType, 33),
        AT(CaptureParamInfo, shutterSpeed, 2), AT(CaptureParamInfo, iso, 5), AT(CaptureParamInfo, rcSelectedMenuValue, 7),
        AT(CaptureParamInfo, imageSize, 9), AT(CaptureParamInfo, videoFormat, 13), AT(CaptureParamInfo, exposureMode, 20),
        AT(CaptureParamInfo, whiteBalance, 23), AT(CaptureParamInfo, sharpe, 27), AT(CaptureParamInfo, tonal, 30),
        AT(CaptureParamInfo, timeLapse, 34), AT(CaptureParamInfo, realOsd, 38), AT(CaptureParamInfo, unusedShutter49, 49),
        AT(CaptureParamInfo, ntscPal, 55), AT(CaptureParamInfo, aeLock, 56),
        AT(PlaybackParamInfo, totalFileNum, 4), AT(PlaybackParamInfo, progress, 8), AT(PlaybackParamInfo, zoomRatio, 15),
        AT(PlaybackParamInfo, currentSizeWidth, 21), AT(PlaybackParamInfo, currentPositionX, 29),
        AT(PlaybackParamInfo, isSelectAll, 37), AT(PlaybackParamInfo, busyState, 38),
        AT(VersionInfo, hardwareVersion, 1), AT(VersionInfo, loaderVersion, 17), AT(VersionInfo, firmwareVersion, 21),
        AT(VersionInfo, flagsWord, 25),
        AT(RcParamData, GYRO, 8), AT(RcParamData, wheelByte, 10), AT(RcParamData, buttonByte, 12),
        AT(RCGPSInfo, latitude, 7), AT(RCGPSInfo, velocityY, 19), AT(RCGPSInfo, gpsState, 23),
        AT(RCGPSInfo, horizontalAccuracy, 24), AT(RCGPSInfo, gpsFix, 28),
        AT(RCHostIDPassword, rcPassword, 10), AT(RCSlaveInfo, controlRight, 11),
        AT(GimbalData, modeByte, 6), AT(GimbalData, gimbalRollAdjustRad, 7), AT(GimbalData, yawAngleOppositeDrone, 8),
        AT(GimbalData, stateByte, 10), AT(GimbalSpeedCommand, controlByte, 6),
        AT(ZYRCenterPushBatteryCommonInfoStruct, batteryLife, 7), AT(ZYRCenterPushBatteryCommonInfoStruct, state, 10),
        AT(ZYRCenterPushBatteryCommonInfoStruct, singleBatterys, 16), AT(ZYRCenterPushBatteryCommonInfoStruct, serialNum, 28),
        AT(ZYRCenterPushBatteryCommonInfoStruct, productDate, 30), AT(ZYRCenterPushBatteryCommonInfoStruct, connectState, 34),
        AT(RadioConf, mcs, 9), AT(RadioConf, videoSource, 12), AT(DeviceStatusEntry, deviceStatus, 1),
        AT(SimulatorFlightParams, startLongitude, 4), AT(SimulatorFlightParams, startValue, 20),
        AT(SimulatorFlightParams, statusSelection, 28),
        AT(ControllStatusData, gimbalCommand, 4), AT(ControllStatusData, cameraData, 7), AT(ControllStatusData, checksum, 9),
        AT(FileReceiveRequestHead, md5, 8),
    };
    // EXPECT rather than ASSERT, so one run reports every field that moved.
    for (const Offset& o : offsets) EXPECT_EQ(o.actual, o.expected) << o.field;
}

TEST(RecordLayout, OsdStructBitFields) {
    // mode 6 with failsafe; state: canIOCWork, groundOrSky 2, motors up,
    // vision used, battery warning 2, modeChannel 1, GPS valid, compass error.
    const std::uint32_t state = 0x1u | (2u << 1) | (1u << 3) | (1u << 8) | (2u << 9) | (1u << 13) | (1u << 15) | (1u << 16) | (5u << 17);
    // The state word is 0x000BA50D, stored low byte first as 0d a5 0b 00 at 32 to 35. The single
    // bytes join a number with a flag in bit 7: 0x86 is mode 6 with failsafe, 0x83 is reason 3
    // with takeoff failed, and 0x9E is warning level 30 enabled. 0x0F has no bit 7, so level 15
    // reads as disabled.
    const ZYROsdStruct osd = recordFrom<ZYROsdStruct>({{30, 0x86}, {32, std::uint8_t(state)}, {33, std::uint8_t(state >> 8)},
                                                       {34, std::uint8_t(state >> 16)}, {35, std::uint8_t(state >> 24)},
                                                       {38, 0x83}, {45, 0x9E}, {46, 0x0F}, {47, 4}, {48, 9}});
    EXPECT_EQ(osd.mode(), 6);
    EXPECT_TRUE(osd.failsafe());
    EXPECT_TRUE(osd.canIOCWork());
    EXPECT_EQ(osd.groundOrSky(), 2);
    EXPECT_TRUE(osd.isMotorUp());
    EXPECT_FALSE(osd.isUltrasonicUsed());
    EXPECT_TRUE(osd.isVisionUsed());
    EXPECT_EQ(osd.batteryWarning(), 2);
    EXPECT_EQ(osd.modeChannel(), 1);
    EXPECT_TRUE(osd.isGPSValid());
    EXPECT_TRUE(osd.isCompassError());
    EXPECT_EQ(osd.error(), 5u);
    EXPECT_EQ(osd.takeoffFailReason(), 3);
    EXPECT_TRUE(osd.isTakeoffFail());
    EXPECT_EQ(osd.batteryWarningValueReserve(), 30);
    EXPECT_TRUE(osd.isBatteryWarningEnableReserve());
    EXPECT_EQ(osd.seriousBatteryWarningValueReserve(), 15);
    EXPECT_FALSE(osd.isSeriousBatteryWarningEnableReserve());
    EXPECT_EQ(osd.versionC, 4);
    EXPECT_EQ(osd.droneType, 9);
}

TEST(RecordLayout, SmallRecordsFromExampleBytes) {
    // The three top bits of 0xE0 give work mode 3 and the reset flag. Despite its field name, the
    // roll adjustment is read in tenths of a degree: 0xFB is -5, hence -0.5. The two bits of 0x18
    // are the two calibration flags.
    const GimbalData gimbal = recordFrom<GimbalData>({{6, 0xE0}, {7, 0xFB}, {10, 0x18}});
    EXPECT_FLOAT_EQ(gimbal.rollAdjustDegrees(), -0.5f);
    EXPECT_EQ(gimbal.gimbalWorkMode(), 3);
    EXPECT_TRUE(gimbal.gimbalReset());
    EXPECT_TRUE(gimbal.isAutoCalibration());
    EXPECT_TRUE(gimbal.calibrationState());
    EXPECT_FALSE(gimbal.isPitchLimited());

    // In byte 21, 0x02 is compass state 2, and the four bits of 0x78 supply beginner mode, the
    // open IOC flag and IOC mode 3.
    const OsdHomeData home = recordFrom<OsdHomeData>({{20, 0x41}, {21, 0x78 | 0x02}});
    EXPECT_TRUE(home.recordCount());
    EXPECT_TRUE(home.isMultipleModeOpen());
    EXPECT_EQ(home.compassState(), 2);
    EXPECT_TRUE(home.isBeginnerMode());
    EXPECT_TRUE(home.isIOCOpen());
    EXPECT_EQ(home.IOCMode(), 3);

    // 0xC5 has four bits set: one for each of the three wheel flags, and one that makes the offset
    // 2. The three bits of 0x1A are the shutter and the two custom buttons, so focus must stay
    // false.
    const RcParamData rc = recordFrom<RcParamData>({{10, 0xC5}, {12, 0x1A}});
    EXPECT_TRUE(rc.wheelBtnDown());
    EXPECT_EQ(rc.wheelOffset(), 2);
    EXPECT_TRUE(rc.wheelPolarity());
    EXPECT_TRUE(rc.wheelChange());
    EXPECT_FALSE(rc.focusBtnDown());
    EXPECT_TRUE(rc.shutterBtnDown());
    EXPECT_TRUE(rc.customFunctionButton2Down());
    EXPECT_TRUE(rc.customFunctionButton1Down());

    ControlModeData mode{};
    // Type and reverse share one byte, with reverse in bit 7, so setting it must keep the type:
    // 0x45 | 0x80 = 0xC5. Channel 2 is byte 3 because the mode byte comes first.
    mode.channel[2].setType(0x45);
    mode.channel[2].setReverse(true);
    EXPECT_EQ(zyrRecordBytes(mode)[3], 0xC5);

    // 0x1A is binary 11010: bit 1 reports the card, and the bits from 2 up read 110, card state 6.
    // 0x85 is a time span of 5 with the enable flag in bit 7.
    const ZYRCameraPushStatusInfoStruct status = recordFrom<ZYRCameraPushStatusInfoStruct>(
        {{0, 0x48}, {1, 0x1A}, {22, 0x85}, {32, 0x03}});
    EXPECT_EQ(status.captureState(), 1);
    EXPECT_EQ(status.isVideoRecording(), 1);
    EXPECT_TRUE(status.hasSDCard());
    EXPECT_EQ(status.SDCardState(), 6);
    EXPECT_EQ(status.quickViewTimeSpan(), 5);
    EXPECT_TRUE(status.quickViewEnable());
    EXPECT_TRUE(status.histogramEnable());
    EXPECT_EQ(status.reservedState(), 1);

    // 0x0B is binary 1011: bit 0 is the protection flag, and the bits above it read 101, state 5.
    const TripodStateData tripod{0x0B};
    EXPECT_TRUE(tripod.isTripodProtectOn());
    EXPECT_EQ(tripod.tripodState(), 5);

    // The fraction flag is bit 15 of the 16-bit value, so 100 with the flag is 0x8064, sent as 64
    // 80, and the decimal byte follows.
    const ShutterSpeedValue speed = ShutterSpeedValue::make(100, true, 5);
    EXPECT_EQ(fnd::Data(&speed, 3).toHex(), "648005");
    // As one number and back.
    const ShutterSpeedValue v = shutterSpeedValue(16802821u);
    EXPECT_EQ(v.value(), 100);
    EXPECT_TRUE(v.isFraction());
    EXPECT_EQ(v.decimal, 5);
    EXPECT_EQ(numberWithShutterSpeed(v), 16802821u);
    EXPECT_EQ(numberWithShutterSpeed(speed), 16802821u);
}

TEST(RecordLayout, ControlRecordChecksum) {
    struct Case { const char* record; std::uint8_t checksum; };
    // The checksum is the XOR of the nine bytes before it. Equal bytes cancel, so the two 01 bytes
    // of the first record give 0, and a 06 added to them gives 06.
    const Case cases[] = {
        {"010000000001000000", 0x00},
        {"010000000601000000", 0x06},
        {"000000000001000000", 0x01},
        {"0a0b0c0d0e0f101112", 0x0A ^ 0x0B ^ 0x0C ^ 0x0D ^ 0x0E ^ 0x0F ^ 0x10 ^ 0x11 ^ 0x12},
    };
    for (const Case& c : cases) {
        fnd::Data bytes = fnd::Data::fromHex(c.record);
        // The old checksum must not enter the new one; if it did, each result would be off by an
        // XOR with 0x77.
        bytes.append(std::uint8_t(0x77));  // whatever the old checksum was
        ControllStatusData record = zyrRecordFromBytes<ControllStatusData>(bytes.bytes(), bytes.size());
        record.updateChecksum();
        EXPECT_EQ(record.checksum, c.checksum) << c.record;
    }
    const ControllStatusData idle = ControllStatusData::idle();
    EXPECT_EQ(idle.flightCommand, 1);
    // The flight command is the only nonzero contribution in the idle record, so the XOR equals
    // it.
    EXPECT_EQ(idle.computeChecksum(), 1);
}

TEST(RecordLayout, BatteryStateTests) {
    struct Case { std::uint32_t word; bool normal; };
    // Bits 13 to 17 leave the battery normal, while bits 0, 6, 10 and 12 do not. Normal here is
    // not the same as having no detail text: bit 17 passes this test but still prints a
    // SelfDischarge line in stringWithBatteryDetailInfo.
    const Case cases[] = {{0, true}, {1u << 17, true}, {7u << 13, true}, {1u << 10, false}, {1u << 0, false},
                          {1u << 6, false}, {1u << 12, false}, {1u << 16, true}};
    for (const Case& c : cases) EXPECT_EQ(batteryStateIsNormal(c.word), c.normal) << std::hex << c.word;
    EXPECT_TRUE(batteryStateEquals(5, 5));
    EXPECT_FALSE(batteryStateEquals(5, 4));
}

TEST(RecordLayout, SubscribeWordAndChannelFraction) {
    // The third byte, the group tag, is ten times the first argument: 2 gives 20, which is 0x14.
    // It is kept in one byte, so 30 gives 300 & 0xFF = 44, and different first arguments can share
    // a tag.
    const MCSubscribeWord word = MCSubscribeWord::make(2, 5, 2);
    EXPECT_EQ(fnd::Data(&word, 4).toHex(), "02051402");
    EXPECT_EQ(word.groupTag(), 20);
    EXPECT_EQ(MCSubscribeWord::make(30, 1, 0).groupTag(), 300 & 0xFF);

    // The range 364 to 1684 maps linearly to 0 to 1, and values outside it are clamped. The centre
    // checks out as (1024 - 364) / 1320 = 0.5.
    const std::pair<int, float> fractions[] = {{300, 0.0f}, {364, 0.0f}, {1024, 0.5f}, {1684, 1.0f}, {2000, 1.0f}};
    for (const auto& [raw, f] : fractions) EXPECT_FLOAT_EQ(rcChannelFraction(raw), f) << raw;
}

TEST(RecordLayout, Utf8PrefixNeverSplitsACharacter) {
    struct Case { const char* text; std::size_t limit; std::size_t length; };
    // The limit counts bytes, not characters. "ab" plus one 3-byte character takes 5, and the next
    // would end at 8, so 5 is the answer for limit 6. Two 3-byte characters fill 6 exactly and are
    // kept whole. A 4-byte character under limit 3 leaves nothing, and the shorter text after it
    // is not used to fill the gap.
    const Case cases[] = {
        {"abcdefghi", 6, 6}, {"abc", 6, 3}, {"ab\xE4\xB8\xAD\xE6\x96\x87", 6, 5},  // "ab" + two 3-byte characters
        {"\xE4\xB8\xAD\xE6\x96\x87", 6, 6}, {"abcde\xC3\xA9", 6, 5}, {"\xF0\x9F\x98\x80xyz", 3, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(zyrUtf8PrefixLength(c.text, c.limit), c.length) << c.text;
}
