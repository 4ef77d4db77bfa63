#pragma once
// What the quick-clip screen decides, without UI code: the span a cut at the
// cursor gives, the mark label's text and place, what playback does at each
// tick of its observer, the four alerts (texts and what each button does)
// and what the end of an export leads to.

#include <optional>
#include <string>
#include <vector>

#include "ui/Geometry.h"

namespace ZYRVEClipSingleText {
inline constexpr const char* kBackKey = "ve_quickclip_back_btn";
inline constexpr const char* kClipKey = "ve_quickclip_clip_btn";
inline constexpr const char* kExportButtonKey = "ve_quickclip_export_btn";
inline constexpr const char* kPlayKey = "ve_quickclip_play_btn";
inline constexpr const char* kPauseKey = "ve_quickclip_pause_btn";
inline constexpr const char* kOkKey = "ve_quickclip_ok";
inline constexpr const char* kCancelKey = "ve_quickclip_cancel";
inline constexpr const char* kExportKey = "ve_quickclip_export";
inline constexpr const char* kExitKey = "ve_quickclip_exit";
inline constexpr const char* kStartFailedTitleKey = "ve_quickclip_start_failed_title";
inline constexpr const char* kLoadFailedKey = "ve_quickclip_load_asset_failed_msg";
inline constexpr const char* kSourceDurationKey = "ve_quickclip_sorce_duration_msg";
inline constexpr const char* kExitSaveTitleKey = "ve_quickclip_exit_save_title";
inline constexpr const char* kExitSaveKey = "ve_quickclip_exit_save_msg";
inline constexpr const char* kExportTitleKey = "ve_quickclip_export_title";
inline constexpr const char* kExportOneKey = "ve_quickclip_export_one_msg";
inline constexpr const char* kExportMoreKey = "ve_quickclip_export_more_msg";
inline constexpr const char* kExportErrorTitleKey = "ve_quickclip_export_error_title";
inline constexpr const char* kExportErrorKey = "ve_quickclip_export_error_msg";
}  // namespace ZYRVEClipSingleText

namespace ZYRVEClipSingleModel {

// Clips are cut this long, and never shorter than the shortest.
inline constexpr double kClipSeconds = 10;
inline constexpr double kShortestClipSeconds = 1;
// A source shorter than this is refused.
inline constexpr double kShortestSourceSeconds = 1;
// A selected clip plays on from this much before its start.
inline constexpr double kLoopLeadSeconds = 0.1;

struct Span {
    double start = 0;
    double end = 0;
    bool operator==(const Span&) const = default;
};

// A cut at `t` of a source `duration` long: to the lesser of t + 10 and the
// end; shorter than 1 s, the start is pulled back (not below 0).
Span cutAt(double t, double duration);

// "mm:ss.s" ("m:ss.s" from 100 minutes on), rounded to the tenth shown before
// the minutes are taken: 59.96 s reads 01:00.0.
std::string markLabelText(double seconds);

// The label's frame in the screen's view: 16 and 4 points larger than its
// text, 6 below the timeline's top, 20 right of the cursor, or 20 left of it
// when it would run past the timeline's width. `cursor` is the cursor's x in
// the timeline, `timeline` the timeline's frame in the screen's view.
ui::Rect markLabelFrame(ui::Size textSize, ui::Rect timeline, double cursor);

// What one tick of the playback observer does.
enum class Tick {
    Follow,       // the cursor to the player's time
    JumpToStart,  // back to the selected clip's start (the loop)
    Stop,         // stop at the source's end, the cursor there
};
// With a selected clip: back to its start when t < start − 0.1, t ≥ its end
// or t ≥ the source's end; without one, stop at the source's end.
Tick tick(double t, const std::optional<Span>& selected, double duration);

// Whether selecting a clip moves the cursor to its start: it lies outside it.
bool selectionSeeks(double cursor, const Span& clip);

// The alerts, by tag.
enum AlertTag : int {
    AlertStartFailed = 1,
    AlertExitSave = 2,
    AlertExport = 3,
    AlertExportError = 4,
};

struct Alert {
    int tag = 0;
    std::string titleKey;
    std::string message;  // the text itself
    std::vector<std::string> buttonKeys;  // by index; the first is the cancel button
};

// A failed lookup (or no video) and a source under 1 s.
Alert startFailedAlert(bool tooShort);
Alert exitSaveAlert();
// "ve_quickclip_export_one_msg" for one clip, else the count in "ve_quickclip_export_more_msg".
Alert exportAlert(int clips);
// The number exported and the total.
Alert exportErrorAlert(int exported, int total);

enum class AlertAction { Ignore, Stay, Export, Close };
// What the button at `index` of the alert with `tag` does (other tags: Ignore).
AlertAction alertAction(int tag, int index);

enum class ExportEnd { ShowError, Close, Stay };
// An error shows alert 4; every clip exported closes; anything else (a
// cancel) stays with the clips.
ExportEnd exportEnd(bool error, int total, int exported);

}  // namespace ZYRVEClipSingleModel
