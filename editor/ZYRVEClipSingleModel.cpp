/*
 * Stateless rules: each function takes plain times, counts or tags and returns a span, text, frame
 * or enum for the controller to act on. The alert builders and alertAction() belong together,
 * since the tag and button order set by the former decide what an index means to the latter.
 */
#include "editor/ZYRVEClipSingleModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "fnd/Format.h"
#include "ui/Strings.h"

namespace ZYRVEClipSingleModel {

namespace markLabel {
constexpr double kLabelPadWidth = 16;
constexpr double kLabelPadHeight = 4;
constexpr double kLabelTop = 6;
constexpr double kLabelGap = 20;
}  // namespace markLabel
using namespace markLabel;

Span cutAt(double t, double duration) {
    Span span{t, std::min(t + kClipSeconds, duration)};
    // A cut near the end grows backwards: in a 30 s source, 29.6 first gives 29.6 to 30 and then
    // 29 to 30. In a source under 1 s the start stops at 0.
    if (span.end - span.start < kShortestClipSeconds) span.start = std::max(span.end - kShortestClipSeconds, 0.0);
    return span;
}

std::string markLabelText(double seconds) {
    // Rounded to the tenth shown before the minutes are taken, so 59.96 s
    // reads 01:00.0 and not 00:60.0.
    const double tenths = std::round(std::max(seconds, 0.0) * 10) / 10;
    // 125.34 s has become 125.3, so minutes is 2, rest 5.3 and the text 02:05.3. Negative input
    // counts as 0.
    const int minutes = int(std::floor(tenths / 60));
    const double rest = std::max(tenths - 60.0 * minutes, 0.0);
    char text[32];
    std::snprintf(text, sizeof text, minutes < 100 ? "%02d:%04.1f" : "%d:%04.1f", minutes, rest);
    return text;
}

ui::Rect markLabelFrame(ui::Size textSize, ui::Rect timeline, double cursor) {
    const double w = textSize.width + kLabelPadWidth;
    const double h = textSize.height + kLabelPadHeight;
    double left = cursor + kLabelGap;
    // In a timeline 375 wide, a label 76 wide at cursor 300 would need 396, so it goes to 204; at
    // cursor 200 it stays on the right, at 220.
    if (cursor + w + kLabelGap > timeline.width()) left = cursor - w - kLabelGap;
    return {timeline.x() + left, timeline.y() + kLabelTop, w, h};
}

Tick tick(double t, const std::optional<Span>& selected, double duration) {
    if (selected) {
        if (t < selected->start - kLoopLeadSeconds || t >= selected->end || t >= duration) return Tick::JumpToStart;
        return Tick::Follow;
    }
    return t >= duration ? Tick::Stop : Tick::Follow;
}

bool selectionSeeks(double cursor, const Span& clip) { return cursor < clip.start || cursor > clip.end; }

Alert startFailedAlert(bool tooShort) {
    using namespace ZYRVEClipSingleText;
    return {AlertStartFailed, kStartFailedTitleKey, ui::localizedString(tooShort ? kSourceDurationKey : kLoadFailedKey),
            {kOkKey}};
}

Alert exitSaveAlert() {
    using namespace ZYRVEClipSingleText;
    return {AlertExitSave, kExitSaveTitleKey, ui::localizedString(kExitSaveKey), {kCancelKey, kExportKey, kExitKey}};
}

Alert exportAlert(int clips) {
    using namespace ZYRVEClipSingleText;
    std::string message = clips == 1 ? ui::localizedString(kExportOneKey)
                                     : fnd::format(ui::localizedString(kExportMoreKey), clips);
    return {AlertExport, kExportTitleKey, std::move(message), {kCancelKey, kExportKey}};
}

Alert exportErrorAlert(int exported, int total) {
    using namespace ZYRVEClipSingleText;
    return {AlertExportError, kExportErrorTitleKey,
            fnd::format(ui::localizedString(kExportErrorKey), exported, total), {kOkKey}};
}

// The index follows the alert's buttonKeys, so reordering those means changing this too: for the
// exit alert 0 is cancel, 1 export and 2 exit.
AlertAction alertAction(int tag, int index) {
    switch (tag) {
        case AlertStartFailed:
        case AlertExportError:
            return AlertAction::Close;
        case AlertExitSave:
            if (index == 1) return AlertAction::Export;
            if (index == 2) return AlertAction::Close;
            return AlertAction::Stay;
        case AlertExport:
            return index == 0 ? AlertAction::Stay : AlertAction::Export;
        default:
            return AlertAction::Ignore;
    }
}

ExportEnd exportEnd(bool error, int total, int exported) {
    // Tested first, so an error is shown even when the exported count has reached the total.
    if (error) return ExportEnd::ShowError;
    if (exported >= total) return ExportEnd::Close;
    return ExportEnd::Stay;
}

}  // namespace ZYRVEClipSingleModel
