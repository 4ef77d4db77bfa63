#pragma once
// What the album grid decides, without UI code: browse or selection mode,
// the selection and the title, share and edit state it gives, the grid's
// spacing per screen type, the section a tapped item opens in the preview,
// and the recording conversion's dialogs, progress and error texts.
// Main thread.

#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fnd/Error.h"
#include "media/ZYRAlbumContentManager.h"
#include "media/ZYRAlbumModel.h"
#include "ui/Geometry.h"
#include "ui/Screen.h"

// What the selection holds (uploadArrayStatus).
enum ZYRAblumUploadQueueType : unsigned {
    ZYRAblumUploadQueueTypeNone = 0,
    ZYRAblumUploadQueueTypeOnePhoto = 1,
    ZYRAblumUploadQueueTypeOneVideo = 2,
    ZYRAblumUploadQueueTypePhotos = 3,
    ZYRAblumUploadQueueTypeVideos = 4,
    ZYRAblumUploadQueueTypeItems = 5,
};

// The top bar for a selection.
struct ZYRAlbumSelectionState {
    unsigned status = ZYRAblumUploadQueueTypeNone;
    std::string title;  // localised
    bool shareEnabled = false;
    bool editEnabled = false;
};

// Usage events.
inline constexpr const char* kZYRAlbumSelectEvent = "UserCenter_AlbumView_TopBarView_Button_Select";
inline constexpr const char* kZYRAlbumCancelEvent = "UserCenter_AlbumView_TopBarView_Button_Cancel";
inline constexpr const char* kZYRAlbumShareEvent = "UserCenter_AlbumView_TopBarView_Button_Share";
inline constexpr const char* kZYRAlbumSelectPhotoEvent = "UserCenter_AlbumView_Button_SelectPhoto";
inline constexpr const char* kZYRAlbumSelectVideoEvent = "UserCenter_AlbumView_Button_SelectVideo";

class ZYRAlbumGridModel {
public:
    // ---- Selection
    bool editMode() const { return editMode_; }
    // Entering or leaving selection mode starts with an empty selection;
    // the items that were selected are returned (their marks go).
    std::vector<ZYRAlbumModelPtr> setEditMode(bool on);
    // Flips the item in or out of the selection; true when it is now selected.
    bool toggleSelection(const ZYRAlbumModelPtr& item);
    // Empties the selection; the items that were in it.
    std::vector<ZYRAlbumModelPtr> cleanupSelection();
    const std::vector<ZYRAlbumModelPtr>& uploadMediaModelArray() const { return selection_; }
    // The title, share and edit state (updatedUploadModelArray).
    ZYRAlbumSelectionState selectionState() const;
    static ZYRAlbumSelectionState selectionStateFor(bool editMode, int photos, int videos);
    // The video sites' activities are offered for exactly one selected video.
    bool offersSiteActivities() const;
    enum class EditAction { None, QuickClip, TemplateSelect };
    EditAction editAction() const;

    // ---- The grid
    static ui::EdgeInsets contentInset(ui::ScreenType type);
    static double itemSpacing(ui::ScreenType type);
    static ui::EdgeInsets sectionInset(ui::ScreenType type);
    // The section whose groupUUID is the item's group id, or none.
    static std::optional<std::size_t> sectionIndexOf(const std::vector<ZYRAlbumContentGroupPtr>& sections,
                                                     const ZYRAlbumModel& item);
    // The content manager's notification object: whether it says 1.
    static bool isContentChange(const std::any& object);

    // ---- Recording conversion
    static constexpr int kConvertOrDeleteTag = 1;
    static constexpr int kDeleteOnlyTag = 2;
    static constexpr int kConvertButton = 1;
    static constexpr std::int64_t kCancelledCode = -1000;
    // Refreshes the content manager is asked for.
    static constexpr int kDeleteRefreshFlag = ZYRAlbumGroupTypeVideoPools;
    static constexpr int kConvertedRefreshFlag = ZYRAlbumGroupTypeVideoPools | ZYRAlbumGroupTypeImport;

    enum class RecordingTap {
        CancelConversion,  // the recording being converted: cancel silently
        DeleteOnly,        // another conversion runs
        ConvertOrDelete,
    };
    // What a tap on a recording does; remembers it as the chosen one unless it cancels.
    RecordingTap tapOnVideoPoolModel(const ZYRAlbumModelPtr& recording);
    // "video_pool_choose_msg" followed by the recording's date text.
    static std::string recordingMessage(const ZYRAlbumModel& recording);
    const ZYRAlbumModelPtr& choosedVideoPool() const { return choosedVideoPool_; }
    void forgetChoosedVideoPool() { choosedVideoPool_.reset(); }

    enum class DialogAction { None, Convert, Delete };
    // The dialog's result (its tag and button index); Convert and Delete need a chosen recording.
    DialogAction dialogResult(int tag, int buttonIndex) const;

    bool isConverting() const { return convertingURL_.has_value(); }
    const std::optional<std::string>& convertingURL() const { return convertingURL_; }
    void conversionStarted(const std::string& url) { convertingURL_ = url; }
    void conversionEnded() { convertingURL_.reset(); }

    // What one report of the converter asks of the screen.
    struct ProgressOutcome {
        std::optional<float> progress;  // for the converting view; -1 hides it
        bool ended = false;     // forget the view and the task
        bool showError = false;
        int refreshFlag = 0;    // 0: none
    };
    static ProgressOutcome progressReport(std::int32_t state, float progress, const fnd::OptionalError& error);
    // The conversion error alert's message.
    static std::string convertErrorMessage(const fnd::OptionalError& error);
    static const char* convertErrorMessageKey(std::optional<std::int64_t> code);

private:
    bool editMode_ = false;
    std::vector<ZYRAlbumModelPtr> selection_;
    ZYRAlbumModelPtr choosedVideoPool_;
    std::optional<std::string> convertingURL_;
};
