/*
 * Fixes the byte layout of the camera messages, so that a record can be copied to or from a body
 * as a block. The small setting records are reused inside the capture-parameter and status pushes,
 * where their sizes decide the offset of each later field. Packing is therefore essential, and a
 * size assertion after each record stops the build if a change alters its length. Values narrower
 * than a byte, or sharing a word, are reached through accessors built on zyrGetBits and
 * zyrSetBits. Two functions at the end convert a shutter record to a single number and back.
 */
#pragma once
// Payload records of the camera command set: settings values, the status
// and capture-parameter pushes and the playback state. Packed, little-endian;
// bit fields through accessors.

#include <cstdint>
#include <cstring>

#include "protocol/commands/ZYRRecordBits.h"
#include "protocol/frame/NSNumberZYRPack.h"

#pragma pack(push, 1)

// Shutter speed: bits 0-14 of the word the value, bit 15 the fraction flag,
// then the decimal part.
struct ShutterSpeedValue {
    // Holds two fields, so do not compare it directly with a speed: value 60 with the fraction
    // flag is 0x803C, or 32828.
    std::uint16_t valueWord;
    // Counts toward hasValue, so a record with value 0 and decimal 5 still carries a speed.
    std::uint8_t decimal;

    std::uint16_t value() const { return zyrGetBits<std::uint16_t>(valueWord, 0, 15); }
    // Replaces bits 0 to 14 only, leaving the fraction flag as it was; the largest value is 32767.
    void setValue(std::uint16_t v) { valueWord = zyrSetBits<std::uint16_t>(valueWord, 0, 15, v); }
    bool isFraction() const { return zyrGetBits<std::uint16_t>(valueWord, 15, 1) != 0; }
    void setIsFraction(bool f) { valueWord = zyrSetBits<std::uint16_t>(valueWord, 15, 1, f ? 1 : 0); }
    // The record carries a speed when its value or its decimal part is not zero.
    bool hasValue() const { return value() != 0 || decimal != 0; }

    static ShutterSpeedValue make(std::uint16_t value, bool fraction, std::uint8_t decimal) {
        // The word starts at zero so that both setters work on known bits. make(60, true, 0) ends
        // with 0x803C, stored as bytes 3C 80 00.
        ShutterSpeedValue s{0, decimal};
        s.setValue(value);
        s.setIsFraction(fraction);
        return s;
    }
};
// Without packing the 16-bit member would normally pad the record to 4 bytes and shift everything
// behind it in the pushes.
static_assert(sizeof(ShutterSpeedValue) == 3);

// Shutter-speed setting body: a value flag, then the record.
struct CameraShutterSpeedSetting {
    // Must agree with speed.hasValue(). A plain field does not enforce that, so fill it as
    // packWithShutterSpeed and shutterSpeedSetting do.
    std::uint8_t hasValue;
    ShutterSpeedValue speed;
};
static_assert(sizeof(CameraShutterSpeedSetting) == 4);

// Image size: size code and proportion.
struct CameraImageSize {
    // First in the body, hence the low byte when the record is built from a number.
    std::uint8_t size;
    std::uint8_t proportion;
};
static_assert(sizeof(CameraImageSize) == 2);

// Video format: resolution, frame rate, three further bytes carried as they are.
struct CameraVideoFormat {
    std::uint8_t resolution;
    std::uint8_t frameRate;
    // Nothing here interprets these bytes; they only need to survive a copy from a reply or push
    // into a new setting.
    std::uint8_t extra[3];
};
static_assert(sizeof(CameraVideoFormat) == 5);

struct CameraExposureMode {
    std::uint8_t exposureMode;
    std::uint8_t sceneMode;
};
static_assert(sizeof(CameraExposureMode) == 2);

// White balance: mode, colour temperature of the custom mode in 100 K (20-100).
struct CameraWhiteBalance {
    std::uint8_t mode;
    // In steps of 100 K, so 55 is 5500 K; the range 20 to 100 covers 2000 K to 10000 K.
    std::uint8_t colorTemperature;
};
static_assert(sizeof(CameraWhiteBalance) == 2);

struct CameraTimeLapse {
    std::uint8_t param0;
    std::uint8_t param1;
    // Little-endian at offset 2: a value of 300 (0x012C) is stored as 2C 01.
    std::uint16_t param2;
};
static_assert(sizeof(CameraTimeLapse) == 4);

// 3-byte replies of the focus-area and spot-metering-area queries.
struct CameraAreaReply {
    std::uint8_t bytes[3];
};
static_assert(sizeof(CameraAreaReply) == 3);

// Quick view: bits 0-6 the time span, bit 7 enabled.
struct CameraQuickView {
    std::uint8_t bits;

    // Ignores the enable bit, so 0x03 yields 3 here while seconds() yields 0.
    std::uint8_t quickViewTimeSpan() const { return zyrGetBits<std::uint8_t>(bits, 0, 7); }
    void setQuickViewTimeSpan(std::uint8_t v) { bits = zyrSetBits<std::uint8_t>(bits, 0, 7, v); }
    bool quickViewEnable() const { return zyrGetBits<std::uint8_t>(bits, 7, 1) != 0; }
    void setQuickViewEnable(bool on) { bits = zyrSetBits<std::uint8_t>(bits, 7, 1, on ? 1 : 0); }
    // Seconds shown; a value without the enable bit counts as 0.
    std::uint8_t seconds() const { return quickViewEnable() ? quickViewTimeSpan() : 0; }
    // Starts from a zero byte, so 0 leaves both fields clear. Three seconds becomes 3 with bit 7
    // set, 0x83. The span has seven bits, so pass at most 127.
    static CameraQuickView forSeconds(std::uint8_t seconds) {
        CameraQuickView q{0};
        if (seconds) {
            q.setQuickViewTimeSpan(seconds);
            q.setQuickViewEnable(true);
        }
        return q;
    }
};
static_assert(sizeof(CameraQuickView) == 1);

// Recording display flags.
struct OSDParamStruct {
    std::uint8_t flags;
    // Pads the flags to two bytes; the status push relies on this for the offset of previewOSD.
    std::uint8_t reserved;

    // The bit number must be 0 to 7, as the flags are a single byte.
    bool flag(unsigned bit) const { return zyrGetBits<std::uint8_t>(flags, bit, 1) != 0; }
    void setFlag(unsigned bit, bool on) { flags = zyrSetBits<std::uint8_t>(flags, bit, 1, on ? 1 : 0); }
    bool isDisplayDate() const { return flag(0); }
    bool isDisplayApertureValue() const { return flag(1); }
    bool isDisplayShutterSpeed() const { return flag(2); }
    bool isDisplayISO() const { return flag(3); }
    bool isDisplayExposureCompensation() const { return flag(4); }
    bool isDisplaySharpness() const { return flag(5); }
    bool isDisplayContrast() const { return flag(6); }
    bool isDisplaySaturation() const { return flag(7); }
};
static_assert(sizeof(OSDParamStruct) == 2);

// Preview display flags: bits 0-15 one flag each, bits 16-31 reserved.
struct previewOSDStruct {
    // The order is not that of OSDParamStruct: exposure compensation is bit 7 here and bit 4
    // there. Convert flag by flag instead of copying the bits.
    std::uint32_t flags;

    bool flag(unsigned bit) const { return zyrGetBits<std::uint32_t>(flags, bit, 1) != 0; }
    void setFlag(unsigned bit, bool on) { flags = zyrSetBits<std::uint32_t>(flags, bit, 1, on ? 1 : 0); }
    bool isDisplayDate() const { return flag(0); }
    bool isDisplayApertureValue() const { return flag(1); }
    bool isDisplayShutterSpeed() const { return flag(2); }
    bool isDisplayISO() const { return flag(3); }
    bool isDisplayMeteringMode() const { return flag(4); }
    bool isDisplayFlashMode() const { return flag(5); }
    bool isDisplayWB() const { return flag(6); }
    bool isDisplayExposureCompensation() const { return flag(7); }
    bool isDisplaySharpness() const { return flag(8); }
    bool isDisplayContrast() const { return flag(9); }
    bool isDisplaySaturation() const { return flag(10); }
    bool captureMode() const { return flag(11); }
    bool imageSize() const { return flag(12); }
    bool imageVideoQuality() const { return flag(13); }
    bool isDisplayHistogram() const { return flag(14); }
    bool isDisplayBatteryLevel() const { return flag(15); }
    // Returns the upper half moved down to bit 0, so the result always fits 16 bits.
    std::uint16_t reserved() const { return static_cast<std::uint16_t>(zyrGetBits<std::uint32_t>(flags, 16, 16)); }
};
static_assert(sizeof(previewOSDStruct) == 4);

// Date and time setting: year, month, day, hour, minute, second.
struct CameraDateParam {
    // The full year in two bytes: 2024 (0x07E8) is stored as E8 07. It does not fit the single
    // byte used for the other fields.
    std::uint16_t year;
    std::uint8_t month;
    std::uint8_t day;
    std::uint8_t hour;
    std::uint8_t minute;
    std::uint8_t second;
};
static_assert(sizeof(CameraDateParam) == 7);

// Date reply: five single bytes and a two-byte array; no field is read.
struct CameraDateReply {
    std::uint8_t field0;
    std::uint8_t field1;
    std::uint8_t field2;
    std::uint8_t field3;
    std::uint8_t field4;
    // The two-byte member comes last here but first in CameraDateParam, so equal lengths do not
    // make the records interchangeable.
    std::uint8_t field5[2];
};
static_assert(sizeof(CameraDateReply) == 7);

struct CameraGPSCoordinate {
    std::uint8_t param0;
    std::uint8_t param1;
};
static_assert(sizeof(CameraGPSCoordinate) == 2);

struct CameraAEBContinuous {
    std::uint8_t param0;
    std::uint8_t param1;
};
static_assert(sizeof(CameraAEBContinuous) == 2);

// Zoom setting: bit 0 and bits 1-7; the reply uses bits 0-1.
struct CameraZoomParam {
    std::uint8_t bits;
    std::uint8_t bit0() const { return zyrGetBits<std::uint8_t>(bits, 0, 1); }
    std::uint8_t bits1to7() const { return zyrGetBits<std::uint8_t>(bits, 1, 7); }
    // Overlaps both setting fields: a byte of 3 reads as 1 and 1 through bit0 and bits1to7, but as
    // 3 here.
    std::uint8_t replyBits() const { return zyrGetBits<std::uint8_t>(bits, 0, 2); }
};
static_assert(sizeof(CameraZoomParam) == 1);

// Reconnect state: bit 0, bits 1-2, bits 3-7.
struct CameraReconnectState {
    // For example 0x0D gives 1 for bit 0, 2 for bits 1 to 2 and 1 for bits 3 to 7.
    std::uint8_t bits;
    std::uint8_t bit0() const { return zyrGetBits<std::uint8_t>(bits, 0, 1); }
    std::uint8_t bits1to2() const { return zyrGetBits<std::uint8_t>(bits, 1, 2); }
    std::uint8_t bits3to7() const { return zyrGetBits<std::uint8_t>(bits, 3, 5); }
};
static_assert(sizeof(CameraReconnectState) == 1);

// Video caption: bits 0-4 one flag each, bits 5-6, bit 7 caption on.
struct CameraVideoCaption {
    std::uint8_t bits;
    bool flag(unsigned bit) const { return zyrGetBits<std::uint8_t>(bits, bit, 1) != 0; }
    std::uint8_t bits5to6() const { return zyrGetBits<std::uint8_t>(bits, 5, 2); }
    // Tests the bit that packWithCaptionOn sets with 128; the other flags do not affect the
    // result.
    bool captionOn() const { return flag(7); }
};
static_assert(sizeof(CameraVideoCaption) == 1);

// System-state reply (5 bytes): a 32-bit word of fields and one byte.
struct CameraSystemState {
    std::uint32_t word;
    std::uint8_t extra;
    // The field must lie inside the word: shift plus width may not exceed 32. The fifth byte is
    // outside its reach.
    std::uint32_t field(unsigned shift, unsigned width) const { return zyrGetBits<std::uint32_t>(word, shift, width); }
};
static_assert(sizeof(CameraSystemState) == 5);

// Card-parameter reply (3 bytes of fields).
struct CameraSDCardParam {
    std::uint8_t bytes[3];
    // Joins the bytes with the lowest first, so 01 02 03 becomes 0x030201. There is no 24-bit
    // integer type to map onto the reply, hence the byte array.
    std::uint32_t word() const { return bytes[0] | (bytes[1] << 8) | (static_cast<std::uint32_t>(bytes[2]) << 16); }
    // Only 24 bits hold data; a field reaching past bit 23 picks up zeros.
    std::uint32_t field(unsigned shift, unsigned width) const { return zyrGetBits<std::uint32_t>(word(), shift, width); }
};
static_assert(sizeof(CameraSDCardParam) == 3);

struct CameraPowerInfo {
    std::uint8_t param0;
    std::uint8_t param1;
};
static_assert(sizeof(CameraPowerInfo) == 2);

// The camera's status push (command 128).
struct ZYRCameraPushStatusInfoStruct {
    // Packs the flags and small state numbers together; read it through the named accessors below,
    // which hold the bit positions.
    std::uint32_t stateWord;
    std::uint8_t workMode;
    // Lies at byte 5, off its natural alignment. Read the member by value; a plain pointer to it
    // may fault on some processors.
    std::uint32_t sdCardTotalCapacity;
    std::uint32_t sdCardRemainCapacity;
    std::uint32_t remainPhotoNum;
    std::uint32_t remainVideoTimer;
    std::uint8_t fileIndexMode;
    // One byte holding both span and enable bit, the same record as the quick-view command uses.
    CameraQuickView quickView;
    OSDParamStruct osdParam;
    previewOSDStruct previewOSD;
    std::uint16_t recordTime;
    std::uint8_t maxCaptureNum;
    std::uint8_t histogramByte;
    std::uint8_t cameraType;

    std::uint32_t stateBits(unsigned shift, unsigned width) const { return zyrGetBits<std::uint32_t>(stateWord, shift, width); }
    // Changes only the chosen bits, so the other states in the word are kept. The value must fit
    // the given width.
    void setStateBits(unsigned shift, unsigned width, std::uint32_t v) { stateWord = zyrSetBits<std::uint32_t>(stateWord, shift, width, v); }
    bool isConnect() const { return stateBits(0, 1); }
    bool isUSBConnect() const { return stateBits(1, 1); }
    bool timerSyncState() const { return stateBits(2, 1); }
    std::uint8_t captureState() const { return static_cast<std::uint8_t>(stateBits(3, 3)); }
    // Two bits wide and returned as a number from 0 to 3, so comparing it with true or 1 misses
    // the values 2 and 3.
    std::uint8_t isVideoRecording() const { return static_cast<std::uint8_t>(stateBits(6, 2)); }
    bool isSensorError() const { return stateBits(8, 1); }
    bool hasSDCard() const { return stateBits(9, 1); }
    void setHasSDCard(bool on) { setStateBits(9, 1, on ? 1 : 0); }
    // Four bits, 0 to 15, separate from the presence bit below them; setting one does not update
    // the other.
    std::uint8_t SDCardState() const { return static_cast<std::uint8_t>(stateBits(10, 4)); }
    void setSDCardState(std::uint8_t s) { setStateBits(10, 4, s); }
    bool isUpgrading() const { return stateBits(14, 1); }
    std::uint8_t upgradeError() const { return static_cast<std::uint8_t>(stateBits(15, 2)); }
    bool isHeat() const { return stateBits(17, 1); }
    bool isCaptureDisable() const { return stateBits(18, 1); }
    bool isDDRStoring() const { return stateBits(19, 1); }
    bool contiCapture() const { return stateBits(20, 1); }
    std::uint16_t reserved() const { return static_cast<std::uint16_t>(stateBits(21, 11)); }
    // Gives the stored span even when quick view is off; check quickViewEnable as well, or call
    // quickView.seconds().
    std::uint8_t quickViewTimeSpan() const { return quickView.quickViewTimeSpan(); }
    bool quickViewEnable() const { return quickView.quickViewEnable(); }
    bool histogramEnable() const { return zyrGetBits<std::uint8_t>(histogramByte, 0, 1) != 0; }
    std::uint8_t reservedState() const { return zyrGetBits<std::uint8_t>(histogramByte, 1, 7); }
};
static_assert(sizeof(ZYRCameraPushStatusInfoStruct) == 34);

// Real-time values inside the capture-parameter push (bytes 38-47).
struct CaptureRealOsd {
    std::uint16_t aperture;
    ShutterSpeedValue shutterSpeed;
    // Four bytes wide, unlike the one-byte iso code in CaptureParamInfo, so the two fields must
    // not be copied into each other.
    std::uint32_t iso;
    std::uint8_t exposureCompensation;
};
static_assert(sizeof(CaptureRealOsd) == 10);

// The camera's capture-parameter push (command 129).
struct CaptureParamInfo {
    std::uint16_t aperture;
    ShutterSpeedValue shutterSpeed;
    std::uint8_t iso;
    std::uint8_t exposureCompensation;
    std::uint8_t rcSelectedMenuValue;
    // Keeps byte 8 occupied so that imageSize starts at byte 9. The numbers in the unused names
    // are byte offsets; removing such a field would move all that follow.
    std::uint8_t unused8;
    CameraImageSize imageSize;
    std::uint8_t imageQuality;
    std::uint8_t imageFormat;
    CameraVideoFormat videoFormat;
    std::uint8_t videoQuality;
    std::uint8_t videoStoreFormat;
    CameraExposureMode exposureMode;
    std::uint8_t metering;
    CameraWhiteBalance whiteBalance;
    // Covers bytes 25 and 26, which places the signed steps at 27 to 30.
    std::uint16_t unused25;
    std::int8_t sharpe;
    std::int8_t contrast;
    std::int8_t saturation;
    std::int8_t tonal;
    std::uint8_t digitalFilter;
    std::uint8_t antiFlicker;
    std::uint8_t continuous;
    CameraTimeLapse timeLapse;
    // Starts at byte 38, after the four-byte time-lapse record at 34 to 37.
    CaptureRealOsd realOsd;
    std::uint8_t unused48;
    ShutterSpeedValue unusedShutter49;
    ShutterSpeedValue unusedShutter52;
    std::uint8_t ntscPal;
    std::uint8_t aeLock;

    // The 4-byte shutter-speed parameter: value flag, then the record.
    CameraShutterSpeedSetting shutterSpeedSetting() const {
        // Applies the same flag rule as packWithShutterSpeed, so a pushed speed can be sent back
        // as a setting unchanged. An all-zero record gets flag 0.
        return CameraShutterSpeedSetting{static_cast<std::uint8_t>(shutterSpeed.hasValue() ? 1 : 0), shutterSpeed};
    }
};
static_assert(sizeof(CaptureParamInfo) == 57);

// The camera's playback-state push (command 130).
struct PlaybackParamInfo {
    std::uint8_t modeType;
    // Already misaligned at byte 1, after the single mode byte; the layout depends on the packing
    // in force here.
    std::uint16_t fileType;
    std::uint8_t filesOnPage;  // files on the current grid page
    std::uint16_t totalFileNum;
    std::uint16_t currentFileIndex;
    std::uint8_t progress;
    std::uint16_t totalLifeTime;
    std::uint16_t currentTime;
    std::uint16_t selectedNum;
    // A 16-bit field at bytes 15 and 16, the same width as the body of the playback zoom command.
    std::uint16_t zoomRatio;
    std::uint16_t photoNum;
    std::uint16_t videoNum;
    std::uint32_t currentSizeWidth;
    std::uint32_t currentSizeHeight;
    std::uint32_t currentPositionX;
    std::uint32_t currentPositionY;
    std::uint8_t isSelectAll;
    std::uint8_t busyState;
    // Holds byte 39 so that downloadedMark stays the last byte, 40.
    std::uint8_t unused39;
    std::uint8_t downloadedMark;  // non-zero: the current file was downloaded before
};
static_assert(sizeof(PlaybackParamInfo) == 41);

struct CameraTwoBytes {
    std::uint8_t param0;
    std::uint8_t param1;
};
static_assert(sizeof(CameraTwoBytes) == 2);

#pragma pack(pop)

// The shutter record as one number (protocol/frame/NSNumberZYRPack.h) and back.
inline std::uint32_t numberWithShutterSpeed(const ShutterSpeedValue& record) {
    std::uint8_t b[3];
    // Copying the bytes avoids reading the packed record through a pointer of another type.
    std::memcpy(b, &record, 3);
    // Bytes 3C 80 00 join to 0x00803C. The uint32_t argument selects the overload from
    // NSNumberZYRPack.h, so this is not a recursive call.
    return numberWithShutterSpeed(static_cast<std::uint32_t>(b[0] | (b[1] << 8) | (b[2] << 16)));
}
inline ShutterSpeedValue shutterSpeedValue(std::uint32_t number) {
    // Goes back from the number to the record's raw 24 bits before they are split.
    const std::uint32_t bits = shutterSpeedBits(number);
    // Low byte first, matching the record layout; bits 24 to 31 are dropped because the record has
    // no room for them.
    const std::uint8_t b[3] = {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                               static_cast<std::uint8_t>(bits >> 16)};
    ShutterSpeedValue r;
    std::memcpy(&r, b, 3);
    return r;
}
