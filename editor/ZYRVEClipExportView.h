#pragma once
// The modal alert that exports clips one after another, each cut out of its
// source as a film of its own at the 1280 × 720 preset and saved into the
// album "ZYR Moments": a progress text, a bar and a cancel button. It tells
// its completion once, when it closes: (error flag, clips, clips saved).
// The saving is given by the screen that makes it (the album's transfer
// lies above the editor). Main thread; the exports run on threads of `av`
// and every step comes back to the main queue.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRAlertView.h"
#include "editor/ZYRVEClipModel.h"
#include "fnd/Error.h"

namespace av {
class AssetExportSession;
class URLAsset;
struct AssetTrack;
}  // namespace av
namespace fnd {
class Timer;
}
namespace ui {
class Button;
class Label;
}  // namespace ui
class ZYRProgressView;

class ZYRVEClipExportView : public ZYRAlertView {
public:
    // (error flag, clips, clips saved)
    using Complete = std::function<void(bool errorOccers, int totalExportCount, int successedExoportCount)>;
    // (the saved asset's URL, empty on failure; the error, if any)
    using SaveCompletion = std::function<void(const std::string& result, const fnd::OptionalError& error)>;
    // Saves the file at the path into the album of that name; ZYRAlbumTransfer::writeVideo fits.
    using SaveVideo = std::function<void(const std::string& path, const std::string& album, SaveCompletion completion)>;

    static constexpr const char* kAlbumName = "ZYR Moments";
    static constexpr const char* kClipFileFormat = "clip_%d.mp4";
    static constexpr double kProgressSeconds = 0.05;
    static constexpr double kCornerRadius = 5;

    // initWithExportClips:complete: (the caller passes at least one clip); none when the layout is missing.
    static std::shared_ptr<ZYRVEClipExportView> initWithExportClips(std::vector<std::shared_ptr<ZYRVEClipModel>> clips,
                                                                    Complete complete, SaveVideo saveVideo);
    std::string className() const override { return "ZYRVEClipExportView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;

    // Shows the alert and starts the run (with no clips it closes at once).
    void show() override;
    // Ends the run at its next step, cancelling the running export.
    void cancelAction();

    // The first video track turned a quarter either way.
    static bool isVideoPortrait(const std::vector<av::AssetTrack>& videoTracks);
    static bool isVideoPortrait(const av::URLAsset& asset);
    // The bar: the clips done and the running one's share.
    static float exportProgress(std::int32_t index, std::int32_t total, float sessionProgress);
    // The file of the clip at `index` in the temporary folder.
    static std::string clipPath(std::int32_t index);

    bool errorOccers() const { return errorOccers_; }
    bool cancelExport() const { return cancelExport_; }
    std::int32_t currentExportIndex() const { return currentExportIndex_; }
    std::int32_t totalExportCount() const { return totalExportCount_; }
    std::int32_t successedExoportCount() const { return successedExoportCount_; }
    const std::shared_ptr<av::AssetExportSession>& exportSession() const { return exportSession_; }
    std::shared_ptr<ui::Label> exportLabel() const { return exportLabel_.lock(); }
    std::shared_ptr<ZYRProgressView> exportProcessBar() const { return exportProcessBar_.lock(); }
    std::shared_ptr<ui::Button> cancelBtn() const { return cancelBtn_.lock(); }
    bool hasTimer() const { return exportProgressBarTimer_ != nullptr; }

private:
    std::weak_ptr<ZYRVEClipExportView> weakSelf();
    void setupCompositon();
    void testAssset(const std::shared_ptr<av::URLAsset>& asset, const std::vector<std::string>& keys);
    void exportCurrentClip();
    void exporterDidEnd(const std::shared_ptr<av::AssetExportSession>& session, const std::string& path);
    // exportNextClip, through the main queue.
    void goToNextClip();
    void exportNextClip();
    void updateUI();
    void closeExport();

    bool errorOccers_ = false;
    bool cancelExport_ = false;
    std::weak_ptr<ui::Label> exportLabel_;
    std::weak_ptr<ZYRProgressView> exportProcessBar_;
    std::weak_ptr<ui::Button> cancelBtn_;
    std::vector<std::shared_ptr<ZYRVEClipModel>> exportClips_;
    std::int32_t currentExportIndex_ = 0;
    std::int32_t totalExportCount_ = 0;
    std::int32_t successedExoportCount_ = 0;
    Complete completeBlock_;
    std::shared_ptr<fnd::Timer> exportProgressBarTimer_;
    std::shared_ptr<av::AssetTrack> assetVideoTrack_;
    std::shared_ptr<av::AssetTrack> assetAudioTrack_;
    std::shared_ptr<av::AssetExportSession> exportSession_;
    SaveVideo saveVideo_;
    bool closed_ = false;
};
