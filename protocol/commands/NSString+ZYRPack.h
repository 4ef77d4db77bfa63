#pragma once
// Texts of camera values: shutter speeds, exposure compensation, video and
// photo formats, recording times and camera file names. No text is nullopt.

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/commands/ZYRCameraRecords.h"

// Picker text: the denominator ("500", "12.5") for a fraction, else the
// seconds with a double-quote sign ("2.5\"").
std::string stringWithShutterSpeed(const ShutterSpeedValue& speed);
// Top-bar text: "1/500", "1/12.5", or seconds with two single quotes ("2.5''").
std::string topbarStringWithShutterSpeed(const ShutterSpeedValue& speed);
// Code in thirds of a stop, 16 = "0": 15 "-0.3", 19 "+1.0".
std::string stringWithExposureCompensation(std::uint8_t code);
// "1080P 30"; nullopt for an unknown resolution or frame rate.
std::optional<std::string> stringForVideoFormat(std::uint8_t resolution, std::uint8_t rate);
// "RAW", "JPEG", "J+R".
std::optional<std::string> stringForCaptureFormat(std::uint8_t format);
// "hh:mm:ss" when there are hours, else "mm:ss".
std::string stringForTimeFormat(std::uint16_t hours, std::uint16_t minutes, std::uint16_t seconds);
// Camera path "FOLDER\NAME.EXT" -> "FOLDER_NAME".
std::optional<std::string> stringForVideoFileName(const char* path);
// Camera path "FOLDER\NAME_0012.EXT" -> "FOLDER_ZYR_0012".
std::optional<std::string> stringForPreviewVideoFileName(const char* path);
