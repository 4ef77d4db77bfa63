#pragma once
// The notifications the flight-record writer hears from the layers above it
// (each defined once here): the camera logic's photo and video events, and
// the tips centre's texts (object: the text, "title:content" or "title__content").

inline constexpr const char* kPhotoShootNotification = "kPhotoShootNotification";
inline constexpr const char* kVideoStartNotification = "kVideoStartNotification";
inline constexpr const char* kVideoStopNotification = "kVideoStopNotification";
inline constexpr const char* kShowWarningNotification = "kShowWarningNotification";
inline constexpr const char* kShowTipsNotification = "kShowTipsNotification";
// Posted from the reader's scan thread once the lists are filled (object none).
inline constexpr const char* kFlightRecordLoadAccomplished = "kFlightRecordLoadAccomplished";
