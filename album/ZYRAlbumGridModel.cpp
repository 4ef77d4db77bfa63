/*
 * Holds the album grid's state and turns it into decisions that the screen carries out. Selected
 * items are counted by type, and from the counts follow the top bar's title, its buttons and the
 * edit action. A tap on a recording picks a dialog and remembers the recording, and the dialog's
 * result is then read against that choice. The URL of a running conversion changes what such a tap
 * may do, so it has to be set and cleared as conversions start and end.
 */
#include "album/ZYRAlbumGridModel.h"

#include <algorithm>

#include "fnd/Format.h"
#include "fnd/Value.h"
#include "media/ZYRAlbumTransfer.h"
#include "ui/Strings.h"

std::vector<ZYRAlbumModelPtr> ZYRAlbumGridModel::setEditMode(bool on) {
    editMode_ = on;
    // This also runs when the mode stays the same, so a repeated call still empties the selection.
    return cleanupSelection();
}

bool ZYRAlbumGridModel::toggleSelection(const ZYRAlbumModelPtr& item) {
    if (!item) return false;
    // Pointers are compared here, not contents: a second model object for the same file would
    // count as another item.
    auto it = std::find(selection_.begin(), selection_.end(), item);
    if (it != selection_.end()) {
        selection_.erase(it);
        return false;
    }
    selection_.push_back(item);
    return true;
}

std::vector<ZYRAlbumModelPtr> ZYRAlbumGridModel::cleanupSelection() {
    std::vector<ZYRAlbumModelPtr> was;
    // The swap empties the selection and keeps the old items alive for the caller, who still has
    // to clear their marks.
    was.swap(selection_);
    return was;
}

ZYRAlbumSelectionState ZYRAlbumGridModel::selectionState() const {
    int photos = 0, videos = 0;
    for (const auto& item : selection_) {
        // An item of another type is counted in neither number, so a selection of such items alone
        // gets the title and status of an empty one.
        if (item->contentTypeEnum() == ZYRAlbumContentTypePhoto) ++photos;
        else if (item->contentTypeEnum() == ZYRAlbumContentTypeVideo) ++videos;
    }
    return selectionStateFor(editMode_, photos, videos);
}

ZYRAlbumSelectionState ZYRAlbumGridModel::selectionStateFor(bool editMode, int photos, int videos) {
    ZYRAlbumSelectionState s;
    // Outside selection mode the counts are ignored and the struct's defaults stand: no status,
    // share and edit off.
    if (!editMode) {
        s.title = ui::localizedString("ablum_title_preview");
        return s;
    }
    s.shareEnabled = true;
    const int total = photos + videos;
    if (total == 0) {
        s.status = ZYRAblumUploadQueueTypeNone;
        s.shareEnabled = false;
        s.title = ui::localizedString("ablum_title_on_ZYRAblumUploadQueueType_none");
    } else if (videos == 0) {
        s.status = photos == 1 ? ZYRAblumUploadQueueTypeOnePhoto : ZYRAblumUploadQueueTypePhotos;
        s.title = photos == 1 ? ui::localizedString("ablum_title_on_ZYRAblumUploadQueueType_one_photo")
                              : fnd::format(ui::localizedString("ablum_title_on_ZYRAblumUploadQueueType_photos"), photos);
    } else if (photos == 0) {
        s.status = videos == 1 ? ZYRAblumUploadQueueTypeOneVideo : ZYRAblumUploadQueueTypeVideos;
        s.editEnabled = true;
        s.title = videos == 1 ? ui::localizedString("ablum_title_on_ZYRAblumUploadQueueType_one_video")
                              : fnd::format(ui::localizedString("ablum_title_on_ZYRAblumUploadQueueType_videos"), videos);
    } else {
        // Mixed selections can be shared but not edited: 2 photos and 1 video reach this branch
        // with a total of 3, which goes into the title.
        s.status = ZYRAblumUploadQueueTypeItems;
        s.title = fnd::format(ui::localizedString("ablum_title_on_ZYRAblumUploadQueueType_items"), total);
    }
    return s;
}

bool ZYRAlbumGridModel::offersSiteActivities() const {
    // The size is tested first, because front() on an empty vector is undefined.
    return selection_.size() == 1 && selection_.front()->contentTypeEnum() == ZYRAlbumContentTypeVideo;
}

ZYRAlbumGridModel::EditAction ZYRAlbumGridModel::editAction() const {
    // Going through the state means that outside selection mode the answer is None, whatever is
    // selected.
    switch (selectionState().status) {
        case ZYRAblumUploadQueueTypeOneVideo: return EditAction::QuickClip;
        case ZYRAblumUploadQueueTypeVideos: return EditAction::TemplateSelect;
        default: return EditAction::None;
    }
}

ui::EdgeInsets ZYRAlbumGridModel::contentInset(ui::ScreenType type) {
    return type == ui::ScreenType::IPad ? ui::EdgeInsets{76, 0, 52, 0} : ui::EdgeInsets{36, 0, 44, 0};
}

double ZYRAlbumGridModel::itemSpacing(ui::ScreenType type) { return type == ui::ScreenType::IPad ? 10 : 1; }

ui::EdgeInsets ZYRAlbumGridModel::sectionInset(ui::ScreenType type) {
    switch (type) {
        case ui::ScreenType::IPad: return {10, 10, 10, 10};
        case ui::ScreenType::IPhone5:
        case ui::ScreenType::IPhone6: return {0, 3, 0, 3};
        case ui::ScreenType::IPhone6Plus: return {0, 5, 0, 5};
        default: return {0, 0, 0, 0};
    }
}

std::optional<std::size_t> ZYRAlbumGridModel::sectionIndexOf(const std::vector<ZYRAlbumContentGroupPtr>& sections,
                                                             const ZYRAlbumModel& item) {
    for (std::size_t i = 0; i < sections.size(); ++i)
        if (sections[i] && sections[i]->groupUUID() == item.groupPropertyPersistentID()) return i;
    return std::nullopt;
}

bool ZYRAlbumGridModel::isContentChange(const std::any& object) {
    // any_cast matches the exact stored type, so each integer type is tried in turn. An empty
    // object, or a type not listed here such as bool, gives false.
    if (const auto* i = std::any_cast<int>(&object)) return *i == 1;
    if (const auto* l = std::any_cast<long>(&object)) return *l == 1;
    if (const auto* ll = std::any_cast<long long>(&object)) return *ll == 1;
    if (const auto* u = std::any_cast<unsigned>(&object)) return *u == 1;
    if (const auto* v = std::any_cast<fnd::Value>(&object)) return v->isNumber() && v->toInt() == 1;
    return false;
}

ZYRAlbumGridModel::RecordingTap ZYRAlbumGridModel::tapOnVideoPoolModel(const ZYRAlbumModelPtr& recording) {
    // While "a.mov" converts, a tap on it cancels and leaves the chosen recording as it was; a tap
    // on "b.mov" makes that the chosen one and offers deletion only.
    if (convertingURL_ && recording && *convertingURL_ == recording->contentUrl()) return RecordingTap::CancelConversion;
    choosedVideoPool_ = recording;
    return convertingURL_ ? RecordingTap::DeleteOnly : RecordingTap::ConvertOrDelete;
}

std::string ZYRAlbumGridModel::recordingMessage(const ZYRAlbumModel& recording) {
    return ui::localizedString("video_pool_choose_msg") + recording.dateString();
}

ZYRAlbumGridModel::DialogAction ZYRAlbumGridModel::dialogResult(int tag, int buttonIndex) const {
    if (!choosedVideoPool_) return DialogAction::None;
    if (tag == kConvertOrDeleteTag && buttonIndex == kConvertButton) return DialogAction::Convert;
    // Delete moves with the dialog: it is button 2 where Convert takes button 1, and button 1 in
    // the dialog without Convert.
    if ((tag == kConvertOrDeleteTag && buttonIndex == 2) || (tag == kDeleteOnlyTag && buttonIndex == 1))
        return DialogAction::Delete;
    return DialogAction::None;
}

ZYRAlbumGridModel::ProgressOutcome ZYRAlbumGridModel::progressReport(std::int32_t state, float progress,
                                                                     const fnd::OptionalError& error) {
    ProgressOutcome o;
    // State 0 passes the progress on, 1 ends with a failure and 2 ends with success. Other states
    // return the defaults, which ask nothing of the screen.
    switch (state) {
        case 0: o.progress = progress; break;
        case 1:
            // A failure without an error object still shows the alert; the cancel code alone keeps
            // it silent.
            o.showError = !(error && error->code == kCancelledCode);
            o.progress = -1;
            o.ended = true;
            break;
        case 2:
            o.progress = -1;
            o.ended = true;
            o.refreshFlag = kConvertedRefreshFlag;
            break;
        default: break;
    }
    return o;
}

const char* ZYRAlbumGridModel::convertErrorMessageKey(std::optional<std::int64_t> code) {
    // An empty optional equals none of these codes, so a missing code falls through to the general
    // text.
    if (code == ZYRAlbumTransfer::kErrorNoFile) return "album_convert_error_file_not_found";
    if (code == ZYRAlbumTransfer::kErrorIncompatible) return "album_convert_error_file_can_not_play";
    if (code == ZYRAlbumTransfer::kErrorAlbumNotFound) return "album_convert_error_album_can_not_create";
    if (code == ZYRAlbumTransfer::kErrorNothingWritten) return "album_convert_error_no_disk_space";
    return "album_convert_error_content";
}

std::string ZYRAlbumGridModel::convertErrorMessage(const fnd::OptionalError& error) {
    if (!error) return ui::localizedString(convertErrorMessageKey(std::nullopt));
    // The album writers' own errors carry console diagnostics, not texts for the pilot.
    const bool writerError = error->domain == ZYRAlbumErrorDomain || error->domain == ZYRAlbumCreateErrorDomain;
    // A foreign error with a text shows that text; one without falls back to the key for its code.
    if (!writerError && !error->message.empty()) return error->message;
    return ui::localizedString(convertErrorMessageKey(error->code));
}
