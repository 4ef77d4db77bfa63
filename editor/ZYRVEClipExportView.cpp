/*
 * Cuts each clip out of its source, exports it to a temporary file and has it saved, one clip at a
 * time. show starts loading the first source's keys, testAssset checks them, and exportCurrentClip
 * builds a composition for one clip and starts its session; exporterDidEnd hands the file to
 * saveVideo_, and exportNextClip moves on until closeExport ends the run. The steps share
 * currentExportIndex_, cancelExport_, errorOccers_ and closed_ without a lock, so callbacks hop to
 * the main queue before touching them.
 */
#include "editor/ZYRVEClipExportView.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "ZYRWidget/ZYRProgressView.h"
#include "av/Asset.h"
#include "av/AssetExportSession.h"
#include "av/Composition.h"
#include "av/URLAsset.h"
#include "dispatch/Dispatch.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/Format.h"
#include "fnd/RunLoop.h"
#include "fnd/ThreadCheck.h"
#include "photos/PhotoLibrary.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Strings.h"

namespace {

constexpr std::int32_t kClipExportTimescale = 600;
constexpr const char* kClipSourceLibraryScheme = "assets-library:";

const std::vector<std::string>& assetKeys() {
    static const std::vector<std::string> keys = {av::kAssetKeyPlayable, av::kAssetKeyComposable,
                                                  av::kAssetKeyTracks, av::kAssetKeyDuration};
    return keys;
}

// The file a clip's source names: a library URL is its asset's file.
std::string sourcePathOf(const std::shared_ptr<ZYRVEClipModel>& clip) {
    if (!clip || !clip->sourceObject()) return {};
    const std::string url = clip->sourceObject()->veAccessUrl();
    // rfind from position 0 is a prefix test. Other addresses pass through unchanged; a library
    // URL with no matching asset gives an empty path.
    if (url.rfind(kClipSourceLibraryScheme, 0) != 0) return url;
    const auto library = photos::Library::shared();
    const auto found = library ? library->assetForURL(url) : std::nullopt;
    return found ? found->path : std::string();
}

// What the track holds of the range: a source's tracks end a few
// milliseconds apart, and a clip cut to the source's end must not fail for
// that. None when the track holds nothing of it.
std::optional<av::TimeRange> rangeWithin(const av::TimeRange& range, const av::AssetTrack& track) {
    if (!range.isValid() || range.isEmpty()) return std::nullopt;
    // A clip from 8 to 10 s on a track ending at 9.97 s keeps 1.97 s.
    const av::TimeRange within = range.intersection(track.timeRange);
    if (!within.isValid() || within.isEmpty()) return std::nullopt;
    return within;
}

std::shared_ptr<av::AssetTrack> firstTrack(const std::vector<av::AssetTrack>& tracks) {
    return tracks.empty() ? nullptr : std::make_shared<av::AssetTrack>(tracks.front());
}

}  // namespace

std::shared_ptr<ZYRVEClipExportView> ZYRVEClipExportView::initWithExportClips(
    std::vector<std::shared_ptr<ZYRVEClipModel>> clips, Complete complete, SaveVideo saveVideo) {
    auto view = ZYRView::create<ZYRVEClipExportView>();
    if (!view) return nullptr;
    view->layer()->setCornerRadius(kCornerRadius);
    view->layer()->setMasksToBounds(true);
    view->exportClips_ = std::move(clips);
    view->completeBlock_ = std::move(complete);
    view->saveVideo_ = std::move(saveVideo);
    view->totalExportCount_ = static_cast<std::int32_t>(view->exportClips_.size());
    view->currentExportIndex_ = 0;
    if (auto b = view->cancelBtn()) b->setTitle(ui::localizedString("ve_quickclip_cancel"));
    return view;
}

void ZYRVEClipExportView::registerOutlets(ui::OutletRegistry& outlets) {
    ZYRAlertView::registerOutlets(outlets);
    outlets.outlet("exportLabel", exportLabel_);
    outlets.outlet("exportProcessBar", exportProcessBar_);
    outlets.outlet("cancelBtn", cancelBtn_);
    outlets.action("cancelAction", [this](ui::Control&, const ui::Event*) { cancelAction(); });
}

std::weak_ptr<ZYRVEClipExportView> ZYRVEClipExportView::weakSelf() {
    return std::static_pointer_cast<ZYRVEClipExportView>(self());
}

std::string ZYRVEClipExportView::clipPath(std::int32_t index) {
    // The index alone makes the name, clip_0.mp4 for the first, so runs reuse the same paths.
    return fnd::files::join(fnd::container::tmpPath(), fnd::format(kClipFileFormat, index));
}

float ZYRVEClipExportView::exportProgress(std::int32_t index, std::int32_t total, float sessionProgress) {
    if (total <= 0) return 0;
    // Index 1 of 4, half exported, gives 0.25 + 0.125 = 0.375.
    return float(double(index) / double(total) + double(sessionProgress) / double(total));
}

bool ZYRVEClipExportView::isVideoPortrait(const std::vector<av::AssetTrack>& videoTracks) {
    if (videoTracks.empty()) return false;
    const av::AffineTransform& t = videoTracks.front().preferredTransform;
    // Only exact quarter turns match; a scaled or mirrored matrix, such as b = c = 1, does not.
    return t.a == 0 && t.d == 0 && ((t.b == 1 && t.c == -1) || (t.b == -1 && t.c == 1));
}

bool ZYRVEClipExportView::isVideoPortrait(const av::URLAsset& asset) {
    return isVideoPortrait(asset.tracksWithMediaType(av::MediaType::Video));
}

void ZYRVEClipExportView::show() {
    ZYR_ASSERT_MAIN_THREAD();
    ZYRAlertView::show();
    // Must come before setupCompositon, which takes the first clip without asking.
    if (exportClips_.empty()) {
        closeExport();
        return;
    }
    if (!exportProgressBarTimer_) {
        auto weak = weakSelf();
        // The weak pointer keeps the repeating timer from holding the view.
        exportProgressBarTimer_ = fnd::Timer::scheduled(kProgressSeconds, true, [weak](fnd::Timer&) {
            if (auto view = weak.lock()) view->updateUI();
        });
    }
    updateUI();
    setupCompositon();
}

void ZYRVEClipExportView::cancelAction() {
    // The flag covers the time when no session runs, such as during a save; exportNextClip reads
    // it and closes. The session's own end comes back through exporterDidEnd.
    cancelExport_ = true;
    if (exportSession_) exportSession_->cancelExport();
}

void ZYRVEClipExportView::setupCompositon() {
    auto asset = av::URLAsset::make(sourcePathOf(exportClips_.front()));
    auto weak = weakSelf();
    asset->loadValuesAsynchronouslyForKeys(assetKeys(), [weak, asset] {
        dispatch::asyncMain([weak, asset] {
            if (auto view = weak.lock()) view->testAssset(asset, assetKeys());
        });
    });
}

void ZYRVEClipExportView::testAssset(const std::shared_ptr<av::URLAsset>& asset, const std::vector<std::string>& keys) {
    for (const auto& key : keys) {
        if (asset->statusOfValueForKey(key) == av::KeyValueStatus::Failed) {
            errorOccers_ = true;
            closeExport();
            return;
        }
    }
    if (!asset->isComposable()) {
        errorOccers_ = true;
        closeExport();
        return;
    }
    assetVideoTrack_ = firstTrack(asset->tracksWithMediaType(av::MediaType::Video));
    assetAudioTrack_ = firstTrack(asset->tracksWithMediaType(av::MediaType::Audio));
    exportCurrentClip();
}

void ZYRVEClipExportView::exportCurrentClip() {
    if (closed_) return;
    // An error ends the run here, so a clip that fails is the last one tried. The failure branches
    // below still go through goToNextClip, which raises the index and either comes back to this
    // test or closes.
    if (currentExportIndex_ >= totalExportCount_ || cancelExport_ || errorOccers_) {
        closeExport();
        return;
    }
    const auto clip = exportClips_[static_cast<std::size_t>(currentExportIndex_)];
    if (!clip) {
        errorOccers_ = true;
        goToNextClip();
        return;
    }
    // A source holding neither picture nor sound yields no film: that is an error, not a skip.
    if (!assetVideoTrack_ && !assetAudioTrack_) {
        errorOccers_ = true;
        goToNextClip();
        return;
    }
    auto composition = std::make_shared<av::MutableComposition>();
    const auto source = av::Asset::open(sourcePathOf(clip));
    assetVideoTrack_ = source ? firstTrack(source->tracksWithMediaType(av::MediaType::Video)) : nullptr;
    assetAudioTrack_ = source ? firstTrack(source->tracksWithMediaType(av::MediaType::Audio)) : nullptr;
    // The second value is a length, not an end: 2 to 5.5 s becomes a start of 1200 and a length of
    // 2100 at 600 units a second.
    const av::TimeRange range{av::Time::makeWithSeconds(clip->clipStartTime(), kClipExportTimescale),
                              av::Time::makeWithSeconds(clip->clipEndTime() - clip->clipStartTime(), kClipExportTimescale)};
    if (!assetVideoTrack_) {
        errorOccers_ = true;
        goToNextClip();
        return;
    }
    auto video = composition->addMutableTrack(av::MediaType::Video);
    const auto videoRange = rangeWithin(range, *assetVideoTrack_);
    // The && skips the insert when the track holds nothing of the range. Inserting at zero makes
    // the film begin with the clip.
    const bool videoInserted = videoRange && video->insertTimeRange(*videoRange, *assetVideoTrack_, av::Time::zero());
    // Carries the source's rotation over; without it a portrait recording would come out lying on
    // its side.
    video->setPreferredTransform(assetVideoTrack_->preferredTransform);
    if (!videoInserted) {
        errorOccers_ = true;
        goToNextClip();
        return;
    }
    // Sound is optional in the source, but once there is a track, failing to cut it is an error,
    // not a silent film.
    if (assetAudioTrack_) {
        auto audio = composition->addMutableTrack(av::MediaType::Audio);
        const auto audioRange = rangeWithin(range, *assetAudioTrack_);
        if (!audioRange || !audio->insertTimeRange(*audioRange, *assetAudioTrack_, av::Time::zero())) {
            errorOccers_ = true;
            goToNextClip();
            return;
        }
    }
    const std::string path = clipPath(currentExportIndex_);
    // The path may hold a file of an earlier run, and an export session does not overwrite.
    std::remove(path.c_str());  // a failure shows when the export writes
    auto session = av::AssetExportSession::make(composition->copy(), av::AVAssetExportPreset1280x720);
    if (!session) {
        errorOccers_ = true;
        goToNextClip();
        return;
    }
    session->setOutputURL(path);
    session->setOutputFileType(av::AVFileTypeQuickTimeMovie);
    exportSession_ = session;
    // The completion keeps the view until it has run.
    auto keep = std::static_pointer_cast<ZYRVEClipExportView>(self());
    session->exportAsynchronously([keep, session, path] {
        dispatch::asyncMain([keep, session, path] { keep->exporterDidEnd(session, path); });
    });
    // A session still Unknown after being started counts as not running, and the run is cancelled
    // as by the button.
    if (session->status() == av::AssetExportSessionStatus::Unknown) cancelAction();
}

void ZYRVEClipExportView::exporterDidEnd(const std::shared_ptr<av::AssetExportSession>& session,
                                         const std::string& path) {
    if (closed_) return;
    switch (session->status()) {
        case av::AssetExportSessionStatus::Failed:
            errorOccers_ = true;
            goToNextClip();
            return;
        case av::AssetExportSessionStatus::Completed: {
            if (!saveVideo_) {
                errorOccers_ = true;
                goToNextClip();
                return;
            }
            // The index moves on only after the save has answered, so clips are saved one at a
            // time.
            auto weak = weakSelf();
            saveVideo_(path, kAlbumName, [weak](const std::string& result, const fnd::OptionalError& error) {
                const bool saved = !error && !result.empty();
                dispatch::asyncMain([weak, saved] {
                    auto view = weak.lock();
                    if (!view || view->closed_) return;
                    if (saved)
                        ++view->successedExoportCount_;
                    else
                        view->errorOccers_ = true;
                    view->exportNextClip();
                });
            });
            return;
        }
        // A cancelled session lands here without raising the error flag; exportNextClip then sees
        // cancelExport_ and closes.
        default:
            goToNextClip();
            return;
    }
}

void ZYRVEClipExportView::goToNextClip() {
    auto weak = weakSelf();
    // Posting lets exportCurrentClip return first, so a clip that fails does not nest the next
    // step inside its own.
    dispatch::asyncMain([weak] {
        if (auto view = weak.lock()) view->exportNextClip();
    });
}

void ZYRVEClipExportView::exportNextClip() {
    if (closed_) return;
    ++currentExportIndex_;
    if (currentExportIndex_ < totalExportCount_ && !cancelExport_) {
        // Dropped before updateUI, or the finished session's progress would count for the new
        // clip: index 1 of 2 would show 0.5 + 0.5 = 1 instead of 0.5.
        exportSession_.reset();
        updateUI();
        exportCurrentClip();
        return;
    }
    closeExport();
}

void ZYRVEClipExportView::updateUI() {
    if (auto label = exportLabel()) {
        // The text counts from 1, and min keeps it within the total: index 3 of 3 shows 3, not 4.
        if (totalExportCount_ == 1)
            label->setText(ui::localizedString("ve_quickclip_on_exporting_one"));
        else
            label->setText(fnd::format(ui::localizedString("ve_quickclip_on_exporting"),
                                       std::min(currentExportIndex_, totalExportCount_ - 1) + 1, totalExportCount_));
    }
    if (auto bar = exportProcessBar())
        bar->setProgress(
            exportProgress(currentExportIndex_, totalExportCount_, exportSession_ ? exportSession_->progress() : 0),
            false);
}

void ZYRVEClipExportView::closeExport() {
    if (closed_) return;
    // Set before anything else, so a late callback or a second call finds the run over and the
    // completion is told once.
    closed_ = true;
    close();
    if (exportProgressBarTimer_) exportProgressBarTimer_->invalidate();
    exportProgressBarTimer_.reset();
    // Called last, with the alert closed and the timer gone. Moving it out frees what it captured
    // once it returns. A run cancelled without a failure reports no error, possibly with fewer
    // saved than the total.
    if (auto complete = std::move(completeBlock_)) complete(errorOccers_, totalExportCount_, successedExoportCount_);
}
