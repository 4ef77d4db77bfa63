#pragma once
// The quick-clip screen: one video of the album in the playback view, its
// thumbnails on the timeline with a range handle, and a strip of the clips
// cut so far. The pilot cuts 10 s clips at the cursor, adjusts the selected
// clip with the handle while it plays in a loop, drops clips off the strip
// and exports each clip as a film of its own into "ZYR Moments". It works on
// the source's file directly, not through the editor's engine; the clips
// live only in the screen. The album presents it modally; it dismisses
// itself. Main thread only; the library, thumbnail and export answers come
// back through the main queue and do nothing once the screen is gone.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ZYRWidget/ZYRViewController.h"
#include "editor/ZYRVEClipCollectionView.h"
#include "editor/ZYRVEClipExportView.h"
#include "editor/ZYRVEClipModel.h"
#include "editor/ZYRVEClipSingleModel.h"
#include "editor/ZYRVEInResource.h"
#include "editor/ZYRVEPlaybackView.h"
#include "editor/timeline/ZYRVETimelineDelegate.h"
#include "fnd/Observation.h"
#include "ui/AlertView.h"

namespace av {
class Asset;
class AssetImageGenerator;
}  // namespace av
namespace ui {
class Button;
class Label;
}  // namespace ui
class ZYRVESingleThumbnail;
class ZYRVETimeLineView;

class ZYRVEClipSingleViewController : public ZYRViewController,
                                      public ZYRVETimelineDelegate,
                                      public ZYRVEClipCollectionViewDelegate,
                                      public ZYRVEPlaybackViewDelegate,
                                      public ui::AlertViewDelegate {
public:
    static constexpr float kTimelineScale = 35;
    static constexpr float kTimelineScalePad = 50;
    static constexpr double kThumbnailSpacing = 0.5;
    static constexpr double kObserverSeconds = 0.005;
    static constexpr double kSnapshotWidth = 320;
    static constexpr double kSnapshotHeight = 180;
    static constexpr double kButtonCornerRadius = 5;
    static constexpr double kButtonBorderWidth = 1;
    static constexpr double kLabelCornerRadius = 5;
    static constexpr double kLabelFadeSeconds = 0.2;

    // initWithResource: the item (none leaves the screen with nothing to
    // load) and how a film is saved into an album (the album passes
    // ZYRAlbumTransfer::writeVideo).
    ZYRVEClipSingleViewController(std::shared_ptr<ZYRVEInResource> resource, ZYRVEClipExportView::SaveVideo saveVideo);
    ~ZYRVEClipSingleViewController() override;
    std::string className() const override { return "ZYRVEClipSingleViewController"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidLoad() override;

    // The buttons.
    void exitAction();
    void playButtonAction();
    void cutButtonAction() { createClipAtTimelineCurrent(); }
    void saveButtonAction();

    void createClipAtTimelineCurrent();
    // Starts the export of the strip's clips (in their order).
    void beginTrim();
    // Pauses, then dismisses the screen.
    void closeAction();

    // ZYRVETimelineDelegate.
    bool respondsToCall(ZYRVETimelineCall call) const override;
    void playAction() override;
    void pauseAction() override;
    void moveTimeTo(double time) override;
    void moveTimeAccuratelyTo(double time) override;
    void objectOnRangeSelectBegin(const std::string& uuid, double begin, double duration) override;
    void objectEndRangleSelectBegin(const std::string& uuid, double begin, double duration) override;
    // ZYRVEClipCollectionViewDelegate.
    bool respondsToCall(ZYRVEClipCollectionViewCall) const override { return true; }
    void selectClip(const std::shared_ptr<ZYRVEClipModel>& clip) override;
    void removeClip(const std::shared_ptr<ZYRVEClipModel>& clip) override;
    // ZYRVEPlaybackViewDelegate: a tap acts as the play button.
    bool respondsToCall(ZYRVEPlaybackViewCall call) const override;
    void didTapOnPlayback() override { playButtonAction(); }
    // ui::AlertViewDelegate.
    void alertViewClickedButtonAtIndex(ui::AlertView& alertView, int buttonIndex) override;

    // One tick of the playback observer at the player's time.
    void playerTimeDidChange(double seconds);

    // What tests and the picture maker read.
    std::shared_ptr<ZYRVEPlaybackView> playbackView() const { return playbackView_.lock(); }
    std::shared_ptr<ZYRVETimeLineView> timelineView() const { return timelineView_.lock(); }
    std::shared_ptr<ui::View> clipCollectionContainerView() const { return clipCollectionContainerView_.lock(); }
    std::shared_ptr<ui::Label> currentMarkTimeLabel() const { return currentMarkTimeLabel_.lock(); }
    std::shared_ptr<ui::Button> backBtn() const { return backBtn_.lock(); }
    std::shared_ptr<ui::Button> playBtn() const { return playBtn_.lock(); }
    std::shared_ptr<ui::Button> exportBtn() const { return exportBtn_.lock(); }
    std::shared_ptr<ui::Button> clipBtn() const { return clipBtn_.lock(); }
    const std::shared_ptr<ZYRVEClipCollectionView>& clipCollectionView() const { return clipCollectionView_; }
    const std::shared_ptr<ZYRVEClipModel>& selectedClip() const { return selectedClip_; }
    const std::string& startupResourceUUID() const { return startupResourceUUID_; }
    double totalPlaybackDuration() const { return totalPlaybackDuration_; }
    bool playerObserverAttached() const { return bool(currentPlayerObserver_); }
    // The alert on screen or last shown, and its tag (0: none yet).
    const std::shared_ptr<ui::AlertView>& alertView() const { return alertView_; }
    int alertTag() const { return alertTag_; }
    const std::shared_ptr<ZYRVEClipExportView>& exportView() const { return exportView_; }
    // The source's file, once the library answered.
    const std::string& sourcePath() const { return sourcePath_; }

private:
    std::weak_ptr<ZYRVEClipSingleViewController> weakSelf();
    void setupUI();
    void startWithURL(const std::string& url);
    // The library's answer, on the main queue.
    void didLoadSource(const std::shared_ptr<av::Asset>& asset, double duration);
    void startPlayer();
    void stopPlayer();
    void attachPlayerTimeObserver();
    void removePlayerTimeObserver();
    void syncTimeForTimeLine(double seconds);
    std::shared_ptr<ZYRVESingleThumbnail> playbackSnapshot(double seconds);
    void updateCurrentMarkLabelWithDuration(double seconds);
    void hideCurrentMarkLabel();
    void showAlert(const ZYRVEClipSingleModel::Alert& alert);
    void exportDidEnd(bool error, int total, int exported);
    void putMarkBack(ZYRVEClipModel& clip);
    void refreshExportButton();

    std::weak_ptr<ZYRVEPlaybackView> playbackView_;
    std::weak_ptr<ZYRVETimeLineView> timelineView_;
    std::weak_ptr<ui::View> clipCollectionContainerView_;
    std::weak_ptr<ui::Label> currentMarkTimeLabel_;
    std::weak_ptr<ui::Button> backBtn_, playBtn_, exportBtn_, clipBtn_;
    std::shared_ptr<ZYRVEInResource> startupResource_;
    std::string startupResourceUrl_;
    std::string startupResourceUUID_;
    fnd::Observation currentPlayerObserver_;
    std::shared_ptr<ZYRVEClipCollectionView> clipCollectionView_;
    std::shared_ptr<ZYRVEClipModel> selectedClip_;
    double totalPlaybackDuration_ = 0;

    ZYRVEClipExportView::SaveVideo saveVideo_;
    std::string sourcePath_;
    std::shared_ptr<av::AssetImageGenerator> snapshotGenerator_;
    std::shared_ptr<ui::AlertView> alertView_;
    int alertTag_ = 0;
    std::shared_ptr<ZYRVEClipExportView> exportView_;
    bool closing_ = false;
};
