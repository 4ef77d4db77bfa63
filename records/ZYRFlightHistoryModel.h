/*
 * Carries one record's trailer values from the reader's scan to the screens through plain setters
 * and getters, with no link back to the file. The crops sit in memory as images, while the
 * full-size pictures stay on disk and are found from the first one's offset plus the four lengths.
 * The null flags are a snapshot taken by updateMomentIsNull, so that call must follow the setting
 * of the crops.
 */
#pragma once
// One listed flight record as the record screens show it. The truth stays in
// the file: a screen that changes a flag also patches the file.

#include <array>
#include <cstdint>
#include <string>

#include "ui/Image.h"

class ZYRFlightHistoryModel {
public:
    bool isFavourite() const { return isFavourite_; }
    void setIsFavourite(bool v) { isFavourite_ = v; }
    bool isNew() const { return isNew_; }
    void setIsNew(bool v) { isNew_ = v; }
    // Trailer byte 82 as stored: 1 never uploaded, 0 uploaded, 2 changed since.
    std::uint8_t needUpload() const { return needUpload_; }
    void setNeedUpload(std::uint8_t v) { needUpload_ = v; }
    const std::string& dateString() const { return dateString_; }
    void setDateString(std::string v) { dateString_ = std::move(v); }
    const std::string& timeString() const { return timeString_; }
    void setTimeString(std::string v) { timeString_ = std::move(v); }
    // Seconds since 1970 as the reader sets it. The date and time strings are made from the same
    // value but stored apart, so setting one leaves the others as they were.
    long timeStamp() const { return timeStamp_; }
    void setTimeStamp(long v) { timeStamp_ = v; }
    const std::string& flightLocation() const { return flightLocation_; }
    void setFlightLocation(std::string v) { flightLocation_ = std::move(v); }
    float flightDistance() const { return flightDistance_; }
    void setFlightDistance(float v) { flightDistance_ = v; }
    // In tenths of a second, as the reader copies it from the trailer: 600 is one minute.
    int flightTime() const { return flightTime_; }
    void setFlightTime(int v) { flightTime_ = v; }
    int maxHeight() const { return maxHeight_; }
    void setMaxHeight(int v) { maxHeight_ = v; }
    float maxHorizontalSpeed() const { return maxHorizontalSpeed_; }
    void setMaxHorizontalSpeed(float v) { maxHorizontalSpeed_ = v; }
    float maxVerticalSpeed() const { return maxVerticalSpeed_; }
    void setMaxVerticalSpeed(float v) { maxVerticalSpeed_ = v; }
    const std::string& productName() const { return productName_; }
    void setProductName(std::string v) { productName_ = std::move(v); }
    const std::string& detailFileName() const { return detailFileName_; }
    void setDetailFileName(std::string v) { detailFileName_ = std::move(v); }
    // The trailer's telemetry count, already clamped by the reader to what the stream can hold.
    int detailFileLineNum() const { return detailFileLineNum_; }
    void setDetailFileLineNum(int v) { detailFileLineNum_ = v; }
    int captureNum() const { return captureNum_; }
    void setCaptureNum(int v) { captureNum_ = v; }
    // Whole seconds, unlike flightTime: the reader divides the trailer's tenths by 10.
    std::int64_t videoTime() const { return videoTime_; }
    void setVideoTime(std::int64_t v) { videoTime_ = v; }
    // Where the trailer begins in the file. A patch of one trailer field adds the field's own
    // offset to it, such as 80 for the favourite flag.
    std::int64_t detailInfoOffset() const { return detailInfoOffset_; }
    void setDetailInfoOffset(std::int64_t v) { detailInfoOffset_ = v; }
    const ui::ImagePtr& momentPic0() const { return momentPic_[0]; }
    const ui::ImagePtr& momentPic1() const { return momentPic_[1]; }
    const ui::ImagePtr& momentPic2() const { return momentPic_[2]; }
    const ui::ImagePtr& momentPic3() const { return momentPic_[3]; }
    // The slot's crop, none for a slot outside 0 to 3.
    ui::ImagePtr momentPic(int slot) const;
    void setMomentPic(int slot, ui::ImagePtr image);
    const std::string& aircraftName() const { return aircraftName_; }
    void setAircraftName(std::string v) { aircraftName_ = std::move(v); }
    // Key of the aircraft's overview entry. It can be a placeholder text, so aircraft without a
    // readable serial share one key.
    const std::string& aircraftSN() const { return aircraftSN_; }
    void setAircraftSN(std::string v) { aircraftSN_ = std::move(v); }
    std::int8_t droneType() const { return droneType_; }
    void setDroneType(std::int8_t v) { droneType_ = v; }

    void setLargeMomentOffsetFromHead(int offset) { largeMomentOffsetFromHead_ = offset; }
    int getLargeMomentOffsetFromHead() const { return largeMomentOffsetFromHead_; }
    // A slot outside 0 to 3 is ignored; its length reads -1.
    void setMomentLen(int length, int slot);
    int getMomentLen(int slot) const;
    const std::array<int, 4>& getAllMomentLen() const { return largeMomentLen_; }
    // The file offset of the n-th full-size picture; -1 for n outside 0 to 3.
    std::int64_t getIndexedMomentPostion(int n) const;
    // Each slot is null when its crop is none.
    void updateMomentIsNull();
    // False for a slot outside 0 to 3, and for each slot before the first updateMomentIsNull.
    bool getMomentIsNull(int slot) const;

private:
    bool isFavourite_ = false, isNew_ = false;
    std::uint8_t needUpload_ = 0;
    std::string dateString_, timeString_;
    long timeStamp_ = 0;
    std::string flightLocation_;
    float flightDistance_ = 0;
    int flightTime_ = 0, maxHeight_ = 0;
    float maxHorizontalSpeed_ = 0, maxVerticalSpeed_ = 0;
    std::string productName_, detailFileName_;
    int detailFileLineNum_ = 0, captureNum_ = 0;
    std::int64_t videoTime_ = 0, detailInfoOffset_ = 0;
    std::array<ui::ImagePtr, 4> momentPic_;
    std::string aircraftName_, aircraftSN_;
    std::int8_t droneType_ = 0;
    int largeMomentOffsetFromHead_ = 0;
    // Bytes of each full-size picture, in file order; 0 for an empty slot.
    std::array<int, 4> largeMomentLen_{};
    std::array<bool, 4> momentIsNull_{};
};
