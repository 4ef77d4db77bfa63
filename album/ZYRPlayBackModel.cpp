/*
 * Decides what the playback screen shows and does, returning plain values that the caller applies.
 * Playback pushes go through overlaysFor, status through processFor, download changes through
 * reportFor, and an accepted dialog through confirmFor and downloadCountFor. The functions keep
 * nothing between calls: flags come in as arguments and go out as requests to set or clear them.
 * The remaining helpers turn counts, times and coordinates into labels, page numbers and frames.
 */
#include "album/ZYRPlayBackModel.h"

#include <algorithm>
#include <cmath>

#include "fnd/Format.h"
#include "media/ZYRPlayBackDownloader.h"
#include "ui/Strings.h"

std::optional<int> ZYRPlayBackModel::errorTypeForSdcardState(int sdcardState) {
    switch (sdcardState) {
        case 1: return ErrorNoCard;
        case 2:
        case 10:
        case 12: return ErrorCardBroken;
        // No value means no card error, so a new faulty state must be added above or it passes as
        // usable.
        default: return std::nullopt;
    }
}

std::optional<std::string> ZYRPlayBackModel::errorTextKey(int errorType) {
    switch (errorType) {
        case ErrorNoCard: return "playback_error_type_no_sdcard";
        case ErrorCardBroken: return "playback_error_type_sdcard_broken";
        case ErrorEmptyCard: return "playback_error_type_empty_sdcard";
        default: return std::nullopt;
    }
}

std::optional<std::string> ZYRPlayBackModel::dialogTitleKey(int dialogType) {
    switch (dialogType) {
        case DeleteSingle: return "playback_delete_single_title";
        case DeleteMultiple: return "playback_delete_multiple_title";
        case DownloadSingle: return "playback_download_singleFile_title";
        case DownloadMultiple: return "playback_download_multipleFile_title";
        default: return std::nullopt;
    }
}

ZYRPlayBackModel::Overlays ZYRPlayBackModel::overlaysFor(bool sdcardError, unsigned mode, unsigned fileType,
                                                         unsigned fileCount) {
    Overlays o;
    // Tested before the file count, so a missing or broken card is not reported as an empty one.
    // errorType is not set here; errorTypeForSdcardState supplies the card's own type.
    if (sdcardError) {
        o.errorVisible = true;
        o.hideDialog = true;
        return o;
    }
    if (fileCount == 0) {
        o.errorType = ErrorEmptyCard;
        o.clearIndexLabel = true;
        o.errorVisible = true;
        o.hideDialog = true;
        return o;
    }
    // A mode above 5 matches none of these, leaving all three overlays hidden without an error.
    o.singleVisible = mode == 0 || mode == 1;
    o.multipleVisible = mode == 4 || mode == 5;
    o.videoVisible = mode == 2 || mode == 3;
    o.askSelectionTutorial = mode == 4;
    switch (mode) {
        case 0:
            o.singleType = fileType == kFileTypeVideo ? 2u : 0u;
            o.showSingleDownloadAndAlbum = true;
            break;
        case 1: o.singleType = 1; break;
        case 2: o.videoType = 0; break;
        case 3: o.videoType = 1; break;
        case 4: o.multipleType = 1; break;
        case 5: o.multipleType = 0; break;
        default: break;
    }
    // Modes 0, 1 and 4 leave an open dialog alone; these three take it down with the view it was
    // asked from.
    o.hideDialog = mode == 2 || mode == 3 || mode == 5;
    return o;
}

ZYRPlayBackModel::ProcessDecision ZYRPlayBackModel::processFor(int role, bool remoteConnected, int workMode,
                                                               bool processHidden, bool selfShowProcessFlag,
                                                               bool isWaitingNormalVideo) {
    ProcessDecision d;
    using Form = ProcessDecision::Form;
    if (role == kRoleSlave) {
        // Without the remote, a slave gets the untouched default decision. The slave branch also
        // never writes the back button or the self-show flag.
        if (!remoteConnected) return d;
        if (workMode == kWorkModeDownload) {
            d.form = Form::Message;
            d.message = ui::localizedString("download_master_downloading");
            d.hidden = false;
        } else {
            d.form = Form::Progress;
            d.hidden = true;
        }
        return d;
    }
    if (role != kRoleMaster) return d;
    d.form = Form::Progress;
    if (workMode == kWorkModeDownload) {
        d.hideDialog = true;
        // A panel the pilot closed, or one that ended, keeps its last title:
        // it is only reset when it is about to be shown again.
        d.resetProgress = processHidden && !selfShowProcessFlag;
        // With the flag set, hidden is not written, so later pushes in download mode cannot reopen
        // a panel that ended or was closed.
        if (!selfShowProcessFlag) d.hidden = false;
    } else {
        d.clearSelfShowFlag = true;
    }
    // Written in both work modes, because the wait for normal video can outlast download mode.
    d.backEnabled = !isWaitingNormalVideo;
    d.hideSingleAndGrid = isWaitingNormalVideo;
    return d;
}

std::string ZYRPlayBackModel::downloadingTitle(int hasCount, int needCount, float percent) {
    // Equal counts mean every file has arrived and only saving is left, so no file number is
    // shown.
    if (hasCount == needCount) return ui::localizedString("download_saving_album");
    // The file in transit is one past those finished: 2 of 5 done at percent 0.375 gives "3/5
    // 37.5%". The minimum stops the number from passing the total.
    const int f = std::min(hasCount + 1, needCount);
    const std::string word = ui::localizedString(needCount > 1 ? "download_downloading_files" : "download_downloading_file");
    return fnd::format("%@ %d/%d %.1f%%", word, f, needCount, static_cast<double>(percent) * 100.0);
}

ZYRPlayBackModel::DownloadReport ZYRPlayBackModel::reportFor(std::uint32_t state, int hasCount, int needCount,
                                                             float percent) {
    DownloadReport r;
    switch (state) {
        case PlayBackDownloaderStateIdle: r.title = ui::localizedString("download_initizalize"); break;
        case PlayBackDownloaderStateWaitingMode:
            r.show = true;
            r.title = ui::localizedString("download_initizalize");
            r.progress = 0.0f;
            break;
        case PlayBackDownloaderStateReceiving:
            r.setWaitingNormalVideo = true;
            r.title = downloadingTitle(hasCount, needCount, percent);
            r.progress = percent;
            break;
        // Neither hide nor progress is set, so the failure title is not taken away by this report
        // and the bar stays where it stopped.
        case PlayBackDownloaderStateFailed:
            r.title = ui::localizedString("download_failed");
            r.dropDownloader = true;
            break;
        // Hiding alone would not last, since the camera may still be in download mode and the next
        // status would show the panel again; the self-show flag prevents that.
        case PlayBackDownloaderStateFinished:
            r.title = ui::localizedString("download_completed");
            r.progress = 1.0f;
            r.dropDownloader = true;
            r.setSelfShowFlag = true;
            r.hide = true;
            break;
        default: break;
    }
    return r;
}

ZYRPlayBackModel::Confirm ZYRPlayBackModel::confirmFor(int dialogType, unsigned mode) {
    // Deleting the selection needs a grid mode. If the mode has changed by the time the pilot
    // confirms, the later tests do not match either and nothing is deleted.
    if ((mode == 4 || mode == 5) && dialogType == DeleteMultiple) return Confirm::DeleteSelected;
    if (dialogType == DeleteSingle) return Confirm::DeleteShown;
    if (dialogType == DownloadSingle || dialogType == DownloadMultiple) return Confirm::Download;
    return Confirm::Nothing;
}

int ZYRPlayBackModel::downloadCountFor(int dialogType, unsigned selectedCount) {
    // An empty selection gives 0, while a single download is 1 whatever is selected.
    return dialogType == DownloadMultiple ? static_cast<int>(selectedCount) : 1;
}

bool ZYRPlayBackModel::downloaderStartable(std::uint32_t state) {
    // Waiting and receiving downloaders are refused, as is an unknown state, so a running transfer
    // is not started twice.
    return state == PlayBackDownloaderStateIdle || state == PlayBackDownloaderStateFailed ||
           state == PlayBackDownloaderStateFinished;
}

bool ZYRPlayBackModel::watchdogResets(int role, int workMode, std::optional<std::uint32_t> downloaderState) {
    if (role == kRoleSlave || workMode != kWorkModeDownload) return false;
    // A failed downloader still blocks the reset until it is dropped, which reportFor asks for.
    return !downloaderState || *downloaderState == PlayBackDownloaderStateFinished;
}

std::string ZYRPlayBackModel::indexText(unsigned index, unsigned count) {
    return fnd::format("%d/%d", static_cast<int>(count != 0 ? index : 0), static_cast<int>(count));
}

std::string ZYRPlayBackModel::zoomText(unsigned zoom) { return fnd::format("x%.2f", zoom / 100.0); }

std::string ZYRPlayBackModel::clockText(unsigned seconds) {
    // Hours are not wrapped into days: 3725 gives "01:02:05" and 360000 gives "100:00:00".
    return fnd::format("%02u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

std::string ZYRPlayBackModel::videoTimeText(unsigned position, unsigned length) {
    return clockText(position) + "/" + clockText(length);
}

std::string ZYRPlayBackModel::selectedText(unsigned selected) {
    return fnd::format("%d %@ %@", static_cast<int>(selected),
                       ui::localizedString(selected < 2 ? "playback_multiple_item" : "playback_multiple_items"),
                       ui::localizedString("playback_multiple_selected"));
}

ZYRPlayBackModel::Pages ZYRPlayBackModel::singlePages(unsigned index, unsigned count) {
    // Turns the one-based index into a zero-based page. Index 0 stays 0, because subtracting from
    // an unsigned zero would wrap to a huge page number.
    return {count, index == 0 ? 0 : index - 1};
}

ZYRPlayBackModel::Pages ZYRPlayBackModel::gridPages(unsigned index, unsigned count) {
    if (count == 0) return {0, 0};
    // Subtracting before dividing rounds up: exactly one full page of files gives 1 page, one file
    // more gives 2. The zero check above keeps count - 1 from wrapping.
    return {(count - 1) / kFilesPerPage + 1, index == 0 ? 0 : (index - 1) / kFilesPerPage};
}

std::pair<std::uint32_t, std::uint32_t> ZYRPlayBackModel::panTarget(std::uint32_t startX, std::uint32_t startY, double tx,
                                                                    double ty, ui::Size interact,
                                                                    std::uint16_t targetScale, double photoWidth,
                                                                    double photoHeight) {
    const double s = targetScale * 0.01;
    if (s <= 0 || interact.width <= 0 || interact.height <= 0) return {startX, startY};
    auto toUnsigned = [](double v) -> std::uint32_t {
        // The negated test also catches NaN. Converting a negative, NaN or too large double to an
        // unsigned integer is undefined, so both ends are cut first.
        if (!(v > 0)) return 0;
        if (v >= 4294967295.0) return 4294967295u;
        return static_cast<std::uint32_t>(v);
    };
    // Dragging right moves the target left, and less so at higher zoom. At scale 200, a 100-point
    // drag across a 400-point view of a 4000-pixel-wide photo moves startX from 1000 to 500.
    const double x = startX - photoWidth * (tx / interact.width / s);
    const double y = startY - photoHeight * (ty / interact.height / s);
    return {toUnsigned(x), toUnsigned(y)};
}

std::optional<ui::Rect> ZYRPlayBackModel::coverFrame(std::uint16_t targetScale, double photoWidth, double photoHeight,
                                                     double targetX, double targetY, const ui::Rect& interactFrame) {
    const double s = targetScale * 0.01;
    if (s <= 0 || photoWidth <= 0 || photoHeight <= 0 || interactFrame.width() <= 0) return std::nullopt;
    const double w = interactFrame.width(), h = interactFrame.height();
    const double cx = interactFrame.midX(), cy = interactFrame.midY();
    // Width of a 16:9 area as tall as the photo; a narrower photo sits in its middle with a bar on
    // each side.
    const double wide = photoHeight * 1280.0 / 720.0;
    // Photo pixels per point on screen. A 960x720 photo at scale 200 in a 640x360 frame at the
    // origin has wide 1280 and k 1; target (100, 50) then gives origin (60, 130) and size
    // 1280x720, with photo pixel (100, 50) at the frame's centre.
    const double k = wide / (s * w);
    return ui::Rect(cx + ((wide - photoWidth) * -0.5 - targetX) / k, cy - targetY / k, s * w, s * h);
}

std::optional<double> ZYRPlayBackModel::maskBarHeight(double width, double height) {
    // Only views taller than 16:9 get bars: 400x300 leaves 75 points over, so 37.5 each. Testing
    // the width first avoids dividing by zero.
    if (width <= 0 || height / width <= 0.5625) return std::nullopt;
    return (height - 0.5625 * width) / 2;
}

std::optional<std::pair<double, double>> ZYRPlayBackModel::clipRange(double videoDuration, double sliderValue) {
    // The slider is a percentage, so 25 on a 60-second video starts at 15. The clip is cut at the
    // video's end, and a slider at 100 leaves nothing, hence no range.
    const double start = videoDuration * sliderValue / 100.0;
    const double end = std::min(videoDuration, start + kClipSeconds);
    if (!(end - start > 0)) return std::nullopt;
    return std::make_pair(start, end);
}

float ZYRPlayBackModel::clampProcess(float value) {
    // Written as a negated test so that NaN also becomes 0; std::min would let it through.
    if (!(value > 0)) return 0;
    return std::min(value, 1.0f);
}
