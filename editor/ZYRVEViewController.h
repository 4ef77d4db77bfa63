#pragma once
// The video editor's main screen: one engine project made fresh at every
// opening and filled with the items the album passed, the film played in
// the playback view, the sections (compose mode) or a template's slots
// (template mode) on the timeline, the section toolbar and the filter
// picker, further videos from the photo library, the template strip, and the
// film's export into the album "ZYR Import". The screen wires; the rules it
// follows are ZYRVEEditorModel's. Main thread only; the engine's export end,
// which comes on the export session's thread, and the library's answers are
// taken to the main queue.
//
// The album lies above the editor, so the album write is the opener's: a
// function of the shape of ZYRAlbumTransfer::writeVideo. A slot's clip is
// chosen on the clip selection screen, which answers didModifyClip (tests
// put their own screen in its place with `setClipSelectFactory`).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VEKernel/Film/FilmComposition/VEMovieContext.h"
#include "VEKernel/Messenger/IVEMovieChanging.h"
#include "VEKernel/Messenger/IVEWatchExport.h"
#include "VEKernel/Messenger/IVEWatchFilmMusic.h"
#include "VEKernel/Messenger/IVEWatchFilmSection.h"
#include "VEKernel/Messenger/IVEWatchFilmTransition.h"
#include "ZYRWidget/ZYRAlertView.h"
#include "ZYRWidget/ZYRViewController.h"
#include "editor/ZYRVEEditorModel.h"
#include "editor/ZYRVEClipSelectViewController.h"
#include "editor/ZYRVEFilterPickView.h"
#include "editor/ZYRVEInResource.h"
#include "editor/ZYRVEMultiAssetPickViewController.h"
#include "editor/ZYRVEPlaybackView.h"
#include "editor/ZYRVESegmentToolbar.h"
#include "editor/ZYRVETemplateSelectDelegate.h"
#include "editor/ZYRVETemplateSlotPickerViewController.h"
#include "editor/timeline/ZYRVETimelineDelegate.h"
#include "fnd/Error.h"
#include "fnd/Observation.h"
#include "photos/PhotoLibrary.h"

namespace av { class Asset; }
namespace ui {
class Button;
class Image;
class View;
}  // namespace ui
class VEFilmProject;
class VEMusicSegment;
class VEVideoSegment;
class ZYRVEClipModel;
class ZYRVEFilmExportView;
class ZYRVESingleThumbnail;
class ZYRVETemplateCoverFlowView;
class ZYRVETemplateModel;
class ZYRVETemplateSegment;
class ZYRVETemplateSlotObject;
class ZYRVETimeLineView;

// The view classes the editor screen's layout names.
void ZYRRegisterEditorScreenClasses();

class ZYRVEViewController : public ZYRViewController,
                            public IVEMovieChanging,
                            public IVEWatchFilmSection,
                            public IVEWatchFilmTransition,
                            public IVEMovieComposing,
                            public IVEWatchExport,
                            public IVEWatchFilmMusic,
                            public ZYRVEPlaybackViewDelegate,
                            public ZYRVETimelineDelegate,
                            public ZYRVETemplateSelectDelegate,
                            public ZYRAlertViewDelegate,
                            public ZYRVETemplateSlotPickerDelegate,
                            public ZYRVEMultiAssetPickDelegate,
                            public ZYRVESegmentToolbarDelegate,
                            public ZYRVEFilterPickDelegate,
                            public ZYRVEClipSelectDelegate {
public:
    using Resources = std::vector<std::shared_ptr<ZYRVEInResource>>;
    // (the asset URL, empty on failure; the error)
    using AlbumWriteCompletion = std::function<void(const std::string& result, const fnd::OptionalError& error)>;
    // (film path, album name, completion on the main queue)
    using AlbumWriter = std::function<void(const std::string& path, const std::string& album, AlbumWriteCompletion)>;
    // In place of the clip selection screen for a slot's clip, its segment
    // and its UUID (tests; null: nothing is presented).
    using ClipSelectFactory = std::function<std::shared_ptr<ui::ViewController>(
        const std::shared_ptr<ZYRVEClipModel>& clip, const std::shared_ptr<ZYRVETemplateSegment>& segment,
        const std::string& uuid)>;

    static constexpr double kToolbarSeconds = 0.2;
    static constexpr double kFadeSeconds = 0.3;
    static constexpr double kRoundRadius = 5;
    static constexpr double kRoundBorder = 1;
    static constexpr double kRoundBorderAlpha = 0.3;
    // The failure alert's tag.
    static constexpr int kFailureAlertTag = 4;

    // initVEWithResource:template: — the items and the template (or none);
    // the library defaults to the application's.
    ZYRVEViewController(Resources resources, std::shared_ptr<ZYRVETemplateModel> startupTemplate,
                        AlbumWriter albumWriter = {}, std::shared_ptr<photos::Library> library = nullptr);
    static std::shared_ptr<ZYRVEViewController> initVEWithResource(Resources resources,
                                                                  std::shared_ptr<ZYRVETemplateModel> startupTemplate,
                                                                  AlbumWriter albumWriter = {});
    ~ZYRVEViewController() override;
    std::string className() const override { return "ZYRVEViewController"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidLoad() override;

    void setClipSelectFactory(ClipSelectFactory factory) { clipSelectFactory_ = std::move(factory); }

    // ---- Actions
    void exitAction();
    void saveAction();
    void onPlayButton();
    void templateAction();
    void momentAddAction();
    void hideTap();

    // ---- Set-up and project
    void setupUI();
    void setupObjects();
    void createDefaultVEProjectWithArray(const Resources& items);
    void insertStartupAsserts();
    void privateShutdown();

    // ---- Playback
    void startPlayer();
    void stopPlayer();
    // The time observer's body (player time in seconds).
    void playerTimeDidChange(double seconds);

    // ---- Export
    void startExport();

    // ---- Toolbar and filters
    void showToolbar();
    void hideToolbar();
    void showFilterSelect();
    void hideFilterSelect();
    // The selected object's picture at the timeline's time (320 × 180 for a 0).
    std::shared_ptr<ui::Image> snapshotCurrentSegmentWithSize(double width, double height);

    // ---- Template slots (ZYRVEViewControllerSlots.cpp)
    void showTemplateSelect();
    void hideTemplateSelect();
    void syncKernelWithSlotList(const ZYRVESlotList& slots);
    void privateSlotContentUpdate(const std::shared_ptr<ZYRVETemplateSlotObject>& slot);
    void reloadThumbnailForSlot(const std::shared_ptr<ZYRVETemplateSlotObject>& slot);
    void tapOnSlotObject(const std::string& uuid);
    void editSlotContent(const std::string& uuid);
    std::shared_ptr<ZYRVEClipModel> defaultLogoClip() const;
    // The clip selection screen's answer.
    void didModifyClip(std::shared_ptr<ZYRVEClipModel> clip, const std::string& uuid) override;

    // ---- Engine events
    void movieChange(const std::shared_ptr<VEFilmProject>& project) override;
    void willCompose() override;
    void didCompose(const std::shared_ptr<av::PlayerItem>& item, const std::vector<std::shared_ptr<ui::Layer>>& textLayer,
                    const std::string& UUID) override;
    void filmSectionChangeByCreate(const IVEWatchFilmSection::SegmentPtr& segment) override;
    void filmSectionChangeByUpdate(const IVEWatchFilmSection::SegmentPtr& segment) override;
    void filmSectionChangeByRemove(const IVEWatchFilmSection::SegmentPtr& segment) override;
    void filmSectionChangeByRefresh(const IVEWatchFilmSection::SegmentPtr& segment) override;
    void filmSectionChangeBySplit(const IVEWatchFilmSection::SegmentPtr& segment,
                                  const IVEWatchFilmSection::SegmentPtr& newSegment) override;
    void filmSectionDidCreateAtTime(const av::Time&) override {}
    void filmTransitionDidCreate(const ItemPtr&) override {}
    void filmTransitionDidUpdate(const ItemPtr&) override {}
    void filmTransitionDidRemove(const ItemPtr&) override {}
    void filmTransitionDidRefresh(const ItemPtr&) override {}
    void filmTransitionDidChange() override {}
    void willExport() override {}
    // Both may come from any thread; they are handled on the main queue.
    void exportProgress(float progress) override;
    void didExport(std::int32_t status, const std::string& file) override;
    void filmMusicDidCreate(const IVEWatchFilmMusic::SegmentPtr& segment) override;
    void filmMusicDidUpdate(const IVEWatchFilmMusic::SegmentPtr& segment) override;
    void filmMusicDidRemove(const IVEWatchFilmMusic::SegmentPtr& segment) override;
    void filmMusicDidRefresh(const IVEWatchFilmMusic::SegmentPtr& segment) override;
    void filmMusicDidSplit(const IVEWatchFilmMusic::SegmentPtr&, const IVEWatchFilmMusic::SegmentPtr&) override {}

    // ---- Delegates
    bool respondsToCall(ZYRVEPlaybackViewCall) const override { return true; }
    void didTapOnPlayback() override { onPlayButton(); }
    bool respondsToCall(ZYRVETimelineCall call) const override;
    void playAction() override;
    void pauseAction() override;
    void moveTimeTo(double time) override;
    void moveTimeAccuratelyTo(double time) override;
    void moveSegment(const std::string& uuid, const std::optional<std::string>& before) override;
    void deleteSegment(const std::string& uuid) override;
    void didTapOnObject(const std::optional<std::string>& uuid) override;
    bool canSelectSegment(const std::optional<std::string>& uuid) override;
    void selectSegment(const std::string& uuid, bool selected) override;
    void selectSegmentDidChanged(const std::optional<std::string>& uuid) override;
    void objectDidRangleTrimBegin(const std::string& uuid, double begin, double duration) override;
    void slotNeedRemoveContent(const std::string& uuid) override;
    void didDropSlot(const std::string& from, const std::string& to) override;
    void templateDidSelectedTemplate(const std::shared_ptr<ZYRVETemplateModel>& model) override;
    void templateDidCanceled() override;
    void ZYR_alertViewClickedButtonAtIndex(ZYRAlertView& alertView, unsigned index) override;
    bool respondsToDidPickClip() const override { return true; }
    void didPickClip(const std::shared_ptr<ZYRVEClipModel>& clip,
                     const std::shared_ptr<ZYRVETemplateSlotObject>& slot) override;
    bool respondsToDidPickAssets() const override { return true; }
    void didPickAssets(const std::vector<photos::Asset>& assets) override;
    bool respondsToCall(ZYRVESegmentToolbarCall) const override { return true; }
    void veToolbarAction(ui::Button& control, unsigned action) override;
    void didPickFilter(std::int32_t filterType) override;

    // ---- State (tests and the script driver read it)
    bool started() const { return started_; }
    bool inComposing() const { return inComposing_; }
    bool filterPickerNeedShow() const { return filterPickerNeedShow_; }
    bool templatePickerNeedShow() const { return templatePickerNeedShow_; }
    bool shutDown() const { return shutDown_; }
    // Template mode: a template with segments in use.
    bool templateMode() const;
    const std::string& currentSelectedObject() const { return currentSelectedObject_; }
    const std::shared_ptr<VEFilmProject>& currentProject() const { return currentProject_; }
    const std::shared_ptr<VEMusicSegment>& currentMusicSegment() const { return currentMusicSegment_; }
    const std::shared_ptr<ZYRVETemplateModel>& currentTemplate() const { return currentTemplate_; }
    const std::map<std::string, std::shared_ptr<VEVideoSegment>>& videoSegmentList() const { return videoSegmentList_; }
    const ZYRVESlotList& currentSlotInfo() const { return slots_.slots(); }
    std::shared_ptr<ZYRVETemplateSlotObject> slotForUUID(const std::string& uuid) const { return slots_.slot(uuid); }
    const std::shared_ptr<av::Asset>& blankAsset() const { return blankAsset_; }
    const std::shared_ptr<av::Asset>& blackLogoAsset() const { return blackLogoAsset_; }
    const std::shared_ptr<ZYRVEFilmExportView>& exportView() const { return exportView_; }
    const std::shared_ptr<ZYRVETemplateCoverFlowView>& templateCoverFlow() const { return templateCoverFlow_; }
    const std::shared_ptr<ZYRVEPlaybackView>& playbackView() const { return playbackView_; }
    std::shared_ptr<ZYRVETimeLineView> timelineView() const { return timelineView_.lock(); }
    std::shared_ptr<ZYRVESegmentToolbar> segmentToolbar() const { return segmentToolbar_.lock(); }
    std::shared_ptr<ZYRVEFilterPickView> filterPickerView() const { return filterPickerView_.lock(); }
    std::shared_ptr<ui::View> templateContainer() const { return templateContainer_.lock(); }
    std::shared_ptr<ui::View> templateHideTap() const { return templateHideTap_.lock(); }
    std::shared_ptr<ui::View> timelineToolBar() const { return timelineToolBar_.lock(); }
    std::shared_ptr<ui::View> playerContainer() const { return playerContainer_.lock(); }
    std::shared_ptr<ui::Button> playBtn() const { return playBtn_.lock(); }
    std::shared_ptr<ui::Button> templateBtn() const { return templateBtn_.lock(); }
    std::shared_ptr<ui::Button> momentsBtn() const { return momentsBtn_.lock(); }
    std::shared_ptr<ui::Button> backBtn() const { return backBtn_.lock(); }
    std::shared_ptr<ui::Button> composeBtn() const { return composeBtn_.lock(); }
    const std::shared_ptr<ZYRVEMultiAssetPickViewController>& assetsPicker() const { return assetsPicker_; }
    const std::shared_ptr<ZYRVETemplateSlotPickerViewController>& emptySlotPicker() const { return emptySlotPicker_; }
    bool hasPlayerObserver() const { return currentPlayerObserver_.has_value(); }

private:
    std::shared_ptr<ZYRVEViewController> selfPtr();
    std::weak_ptr<ZYRVEViewController> weakSelf();
    double filmDuration() const;
    void setupButtonUI();
    void lookUpStartupAssets(const Resources& items);
    void startupAnswer(const std::optional<photos::Asset>& asset);
    // Sections on the timeline (compose mode).
    void privateSectionAdd(const std::shared_ptr<VEVideoSegment>& section);
    void privateSectionUpdate(const std::shared_ptr<VEVideoSegment>& section);
    void privateSectionDelete(const std::shared_ptr<VEVideoSegment>& section);
    void refreshTimelineSections();
    // Thumbnails from a generator's thread to the timeline object of `uuid`.
    std::function<void(std::shared_ptr<ZYRVESingleThumbnail>)> thumbnailOut(const std::string& uuid);
    void removePlayerObserver();
    // Export ends, on the main queue.
    void exportDidEnd(std::int32_t status, const std::string& file);
    void albumWriteDidEnd(bool ok);
    void showFailureAlert(const std::string& messageKey);
    void closeExportViewThenAlert(const std::string& messageKey);
    // Media by URL: library URLs through the library, files directly.
    std::optional<photos::Asset> libraryAsset(const std::string& url) const;
    std::shared_ptr<av::Asset> assetAtURL(const std::string& url) const;
    double lengthOfURL(const std::string& url) const;
    // The section of the source at `url` appended; its UUID or none.
    std::optional<std::string> appendSource(const std::string& url, double time, double duration, float height,
                                            double splitStart, double splitEnd);
    std::shared_ptr<ui::Image> snapshotAsset(const std::shared_ptr<av::Asset>& asset, double seconds,
                                             ui::Size size) const;
    std::int32_t filterTypeOfSection(const VEVideoSegment& section) const;
    std::string blankURL() const;
    // 14.105 steps.
    void privateSlotsAdd(const std::shared_ptr<ZYRVETemplateModel>& model);
    ZYRVESlotBook::LengthOf lengthOf() const;
    ZYRVESlotBook::LogoClip logoClip() const;

    bool templatePickerNeedShow_ = false;
    bool started_ = false;
    bool inComposing_ = false;
    bool filterPickerNeedShow_ = false;
    bool shutDown_ = false;
    std::shared_ptr<photos::Library> assetsLibrary_;
    std::shared_ptr<ZYRVEFilmExportView> exportView_;
    std::weak_ptr<ui::View> templateContainer_;
    std::weak_ptr<ui::View> templateHideTap_;
    std::shared_ptr<ZYRVETemplateCoverFlowView> templateCoverFlow_;
    std::weak_ptr<ui::View> timelineToolBar_;
    std::weak_ptr<ui::Button> playBtn_, templateBtn_, momentsBtn_, backBtn_, composeBtn_;
    std::weak_ptr<ZYRVETimeLineView> timelineView_;
    std::string currentSelectedObject_;
    std::weak_ptr<ZYRVESegmentToolbar> segmentToolbar_;
    std::weak_ptr<ui::View> playerContainer_;
    std::shared_ptr<ZYRVEPlaybackView> playbackView_;
    std::optional<fnd::Observation> currentPlayerObserver_;
    Resources startupList_;
    std::optional<ZYRVEStartupGather> startupGather_;
    // The start-up assets while the start-up template is applied.
    std::optional<std::vector<photos::Asset>> pendingStartupAssets_;
    std::shared_ptr<ZYRVETemplateModel> startupTemplate_;
    std::shared_ptr<VEFilmProject> currentProject_;
    std::map<std::string, std::shared_ptr<VEVideoSegment>> videoSegmentList_;
    std::shared_ptr<VEMusicSegment> currentMusicSegment_;
    std::shared_ptr<ZYRVEMultiAssetPickViewController> assetsPicker_;
    std::weak_ptr<ZYRVEFilterPickView> filterPickerView_;
    std::shared_ptr<ZYRVETemplateModel> currentTemplate_;
    ZYRVESlotBook slots_;
    std::shared_ptr<av::Asset> blankAsset_;
    std::shared_ptr<av::Asset> blackLogoAsset_;
    std::shared_ptr<ZYRVETemplateSlotPickerViewController> emptySlotPicker_;
    AlbumWriter albumWriter_;
    ClipSelectFactory clipSelectFactory_;
    ZYRVEExportRun exportRun_;
};
