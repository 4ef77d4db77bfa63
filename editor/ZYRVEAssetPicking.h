#pragma once
// What both editor pickers share: the length rule of the videos they enable
// and the alert they show when the asset to be selected is not on the
// device ("Attention" with one "OK" button; the texts stand as they are,
// not looked up in the string table).

#include <memory>

namespace ui {
class AlertView;
}

inline constexpr const char* kZYRVEAssetPickerAlertTitle = "Attention";
inline constexpr const char* kZYRVEAssetPickerAlertMessage = "Your asset has not yet been downloaded to your device";
inline constexpr const char* kZYRVEAssetPickerAlertButton = "OK";

// Whether a video of `duration` seconds lasts at least `required` seconds,
// both taken at the editor's time scale of 600: a segment length made by
// subtracting two boundaries may lie a rounding step above the video's.
bool ZYRVEVideoLastsAtLeast(double duration, double required);

// Shows the alert over the key window; returns it.
std::shared_ptr<ui::AlertView> ZYRVEShowAssetNotDownloadedAlert();
