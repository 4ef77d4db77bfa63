#pragma once
// What the camera playback screen decides, without UI code: which overlay
// each playback mode and card state shows, the texts of the index, zoom,
// time and selection labels, the page indicators, the progress titles per
// download state, what a confirmed dialog does, when the back button works,
// when the watchdog returns the camera to playback, and the arithmetic of
// the single view (zoom steps, pan, the cover, the mask) and of clip marking.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "ui/Geometry.h"

class ZYRPlayBackModel {
public:
    // Roles of the remote controller.
    static constexpr int kRoleMaster = 0;
    static constexpr int kRoleSlave = 1;
    // Camera work modes of the status push.
    static constexpr int kWorkModePlayback = 2;
    static constexpr int kWorkModeDownload = 6;
    static constexpr unsigned kFilesPerPage = 8;
    static constexpr unsigned kFileTypeVideo = 2;

    // Dialog types.
    enum DialogType : int { DeleteSingle = 0, DeleteMultiple = 1, DownloadSingle = 2, DownloadMultiple = 3 };
    // Error types.
    enum ErrorType : int { ErrorNoCard = 0, ErrorCardBroken = 1, ErrorEmptyCard = 2 };

    // ---- the card
    // 1 no card, 2/10/12 a broken card; any other state is no error.
    static std::optional<int> errorTypeForSdcardState(int sdcardState);
    static std::optional<std::string> errorTextKey(int errorType);
    static std::optional<std::string> dialogTitleKey(int dialogType);

    // ---- the overlays of a playback push
    struct Overlays {
        bool singleVisible = false, multipleVisible = false, videoVisible = false, errorVisible = false;
        std::optional<int> errorType;          // set on the error view (the empty card)
        bool clearIndexLabel = false;
        bool hideDialog = false;
        std::optional<unsigned> singleType, multipleType, videoType;
        bool showSingleDownloadAndAlbum = false;
        bool askSelectionTutorial = false;      // the grid in selection mode
    };
    static Overlays overlaysFor(bool sdcardError, unsigned mode, unsigned fileType, unsigned fileCount);

    // ---- the progress view and the back button, by the controller's role
    struct ProcessDecision {
        enum class Form { Unchanged, Message, Progress };
        Form form = Form::Unchanged;
        std::optional<bool> hidden;              // show or hide it
        std::optional<std::string> message;      // the message form's text
        bool resetProgress = false;              // title "download_initizalize", progress 0
        bool hideDialog = false;
        bool clearSelfShowFlag = false;
        std::optional<bool> backEnabled;
        bool hideSingleAndGrid = false;
    };
    static ProcessDecision processFor(int role, bool remoteConnected, int workMode, bool processHidden,
                                      bool selfShowProcessFlag, bool isWaitingNormalVideo);

    // ---- the downloader's reports
    struct DownloadReport {
        std::optional<std::string> title;
        std::optional<float> progress;
        bool show = false, hide = false;
        bool dropDownloader = false;
        bool setSelfShowFlag = false;
        bool setWaitingNormalVideo = false;
    };
    static DownloadReport reportFor(std::uint32_t state, int hasCount, int needCount, float percent);
    // The title while files arrive: "%@ %d/%d %.1f%%" or the saving text.
    static std::string downloadingTitle(int hasCount, int needCount, float percent);

    // ---- the confirmation dialog
    enum class Confirm { DeleteSelected, DeleteShown, Download, Nothing };
    static Confirm confirmFor(int dialogType, unsigned mode);
    // Files to ask for: 1 for the shown file, the selection for the grid's.
    static int downloadCountFor(int dialogType, unsigned selectedCount);
    // A downloader that may be (re)started: idle, failed or finished.
    static bool downloaderStartable(std::uint32_t state);

    // ---- the grid's actions against the files on the page
    static bool gridOpenAllowed(unsigned index, unsigned filesOnPage) { return index < filesOnPage; }
    static bool gridDeleteActionAllowed(unsigned type, unsigned index, unsigned filesOnPage) {
        return !(type == 4 && index >= filesOnPage);
    }

    // ---- the watchdog: the camera in download mode with nothing downloading
    static bool watchdogResets(int role, int workMode, std::optional<std::uint32_t> downloaderState);

    // ---- texts and pages
    static std::string indexText(unsigned index, unsigned count);
    static std::string zoomText(unsigned zoom);
    static std::string clockText(unsigned seconds);  // hours, minutes, seconds
    static std::string videoTimeText(unsigned position, unsigned length);
    static std::string selectedText(unsigned selected);
    struct Pages {
        unsigned count = 0, current = 0;
        bool operator==(const Pages&) const = default;
    };
    static Pages singlePages(unsigned index, unsigned count);
    static Pages gridPages(unsigned index, unsigned count);

    // ---- the single view
    static std::uint16_t zoomInTarget(std::uint16_t currentScale) { return currentScale < 200 ? 200 : 300; }
    static std::uint16_t zoomOutTarget(std::uint16_t currentScale) { return currentScale <= 200 ? 100 : 200; }
    // The target point of a pan by (tx, ty) points over an interact view of `interact` size.
    static std::pair<std::uint32_t, std::uint32_t> panTarget(std::uint32_t startX, std::uint32_t startY, double tx,
                                                             double ty, ui::Size interact, std::uint16_t targetScale,
                                                             double photoWidth, double photoHeight);
    // Where the snapshot goes so that it shows what the camera will show at the target.
    static std::optional<ui::Rect> coverFrame(std::uint16_t targetScale, double photoWidth, double photoHeight,
                                              double targetX, double targetY, const ui::Rect& interactFrame);
    // The height of each black bar above and below the 16:9 picture, none when it fits.
    static std::optional<double> maskBarHeight(double width, double height);

    // ---- clip marking: 15 s from the slider's place, within the video
    static constexpr double kClipSeconds = 15;
    static std::optional<std::pair<double, double>> clipRange(double videoDuration, double sliderValue);

    // ---- the progress bar
    static float clampProcess(float value);
};
