/*
 * Runs the video editing screen: it turns the picked assets and an optional template into a
 * project in the shared VEKernel and keeps the timeline, the player and the toolbar in step with
 * it. Edits go to the kernel, which reports section and music changes back through observer
 * callbacks that update the timeline, and hands over each composed film as a player item. The
 * selection in currentSelectedObject_ decides what the toolbar, the filters and the snapshots act
 * on, with template slots looked up before plain sections. Views must exist before observers are
 * registered, and observers before the project is created. privateShutdown ends the screen once.
 */
#include "editor/ZYRVEViewController.h"

#include <algorithm>
#include <utility>

#include "VEKernel/Film/FilmMusic/VEMusicSegment.h"
#include "VEKernel/Film/VEFilmFilter.h"
#include "VEKernel/Film/VEFilmProject.h"
#include "VEKernel/Film/VEVideoSegment.h"
#include "VEKernel/VEKernel.h"
#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "av/Asset.h"
#include "av/AssetExportSession.h"
#include "av/ImageGenerator.h"
#include "av/Player.h"
#include "av/PlayerItem.h"
#include "dispatch/Dispatch.h"
#include "editor/ZYRVEClipModel.h"
#include "editor/ZYRVEFilmExportView.h"
#include "editor/ZYRVESingleThumbnail.h"
#include "editor/ZYRVETemplateModel.h"
#include "editor/ZYRVETemplateSegment.h"
#include "editor/ZYRVETemplateSlotObject.h"
#include "editor/timeline/ZYRVETimeLineView.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/ClassRegistry.h"
#include "ui/Image.h"
#include "ui/Layer.h"
#include "ui/Strings.h"

namespace Rules = ZYRVEEditorRules;

namespace {

double secondsOf(const av::Time& t) { return t.seconds(); }

// Null when the bundle has no such movie, so whoever keeps the result must check it, as blankURL
// does.
std::shared_ptr<av::Asset> bundleMovie(const std::string& name) {
    const std::string path = fnd::bundle::pathForResource(name, "mov");
    return path.empty() ? nullptr : av::Asset::open(path);
}

}  // namespace

// The constructor calls this ahead of initWithDefaultNib, so these classes are registered by the
// time the nib is loaded.
void ZYRRegisterEditorScreenClasses() {
    auto& registry = ui::ClassRegistry::shared();
    registry.registerClass<ZYRVETimeLineView>("ZYRVETimeLineView");
    registry.registerClass<ZYRVEFilterPickView>("ZYRVEFilterPickView");
    ZYRVESegmentToolbar::registerClass();
    ZYRVEPlaybackView::registerClass();
}

// Nothing is looked up or inserted yet: the resources and the template are only kept until
// viewDidLoad and the start-up steps use them. The library may be null, in which case setupObjects
// puts in the shared one.
ZYRVEViewController::ZYRVEViewController(Resources resources, std::shared_ptr<ZYRVETemplateModel> startupTemplate,
                                         AlbumWriter albumWriter, std::shared_ptr<photos::Library> library)
    : assetsLibrary_(std::move(library)),
      startupList_(std::move(resources)),
      startupTemplate_(std::move(startupTemplate)),
      albumWriter_(std::move(albumWriter)) {
    ZYRRegisterEditorScreenClasses();
    initWithDefaultNib();
}

// The screen has to be owned by a shared_ptr, because weakSelf goes through shared_from_this,
// which throws for an object without such an owner.
std::shared_ptr<ZYRVEViewController> ZYRVEViewController::initVEWithResource(
    Resources resources, std::shared_ptr<ZYRVETemplateModel> startupTemplate, AlbumWriter albumWriter) {
    return std::make_shared<ZYRVEViewController>(std::move(resources), std::move(startupTemplate),
                                                 std::move(albumWriter));
}

ZYRVEViewController::~ZYRVEViewController() = default;

std::shared_ptr<ZYRVEViewController> ZYRVEViewController::selfPtr() {
    return std::static_pointer_cast<ZYRVEViewController>(self());
}

// For callbacks that may run after the screen is gone: they lock the pointer first and do nothing
// if that fails, and holding one does not keep the screen alive.
std::weak_ptr<ZYRVEViewController> ZYRVEViewController::weakSelf() {
    return std::static_pointer_cast<ZYRVEViewController>(shared_from_this());
}

// The strings are lookup keys and must be kept exactly as they are, including the colon that ends
// only two of the action names.
void ZYRVEViewController::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("templateContainer", templateContainer_);
    outlets.outlet("templateHideTap", templateHideTap_);
    outlets.outlet("timelineToolBar", timelineToolBar_);
    outlets.outlet("playBtn", playBtn_);
    outlets.outlet("templateBtn", templateBtn_);
    outlets.outlet("momentsBtn", momentsBtn_);
    outlets.outlet("backBtn", backBtn_);
    outlets.outlet("composeBtn", composeBtn_);
    outlets.outlet("timelineView", timelineView_);
    outlets.outlet("segmentToolbar", segmentToolbar_);
    outlets.outlet("playerContainer", playerContainer_);
    outlets.outlet("filterPickerView", filterPickerView_);
    outlets.action("exitAction", [this](ui::Control&, const ui::Event*) { exitAction(); });
    outlets.action("saveAction", [this](ui::Control&, const ui::Event*) { saveAction(); });
    outlets.action("onPlayButton", [this](ui::Control&, const ui::Event*) { onPlayButton(); });
    outlets.action("templateAction:", [this](ui::Control&, const ui::Event*) { templateAction(); });
    outlets.action("momentAddAction:", [this](ui::Control&, const ui::Event*) { momentAddAction(); });
    outlets.action("hideTap", [this](ui::Control&, const ui::Event*) { hideTap(); });
}

// The order matters: setupUI makes the playback view that setupObjects connects, and setupObjects
// registers the observers that must hear about the project made in the last step.
void ZYRVEViewController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    setupUI();
    setupObjects();
    createDefaultVEProjectWithArray(startupList_);
    // The lookups still under way hold only a weak pointer to the screen, not the list, so it can
    // be emptied here.
    startupList_.clear();
}

// ---- Set-up

void ZYRVEViewController::setupUI() {
    // Each outlet is tested before use, so a layout lacking one of these views still loads,
    // without that part.
    if (auto container = playerContainer()) {
        playbackView_ = std::make_shared<ZYRVEPlaybackView>(container->bounds());
        playbackView_->setFrame(container->bounds());
        playbackView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight | ui::FlexibleBottomMargin);
        playbackView_->setAccessibilityIdentifier("vePlaybackView");
        container->addSubview(playbackView_);
    }
    setupButtonUI();
    if (auto timeline = timelineView()) {
        timeline->setupUI();
        timeline->setCanMoveMainTrack(true);
        timeline->setCanSelectMainTrack(true);
    }
    if (auto toolbar = segmentToolbar()) {
        toolbar->setHidden(true);
        toolbar->setDelegate(std::static_pointer_cast<ZYRVESegmentToolbarDelegate>(selfPtr()));
    }
    if (auto picker = filterPickerView()) picker->setDelegate(std::static_pointer_cast<ZYRVEFilterPickDelegate>(selfPtr()));
    // Puts the bar just below the bottom edge and fades out the filter picker, the same state that
    // clearing a selection leads to.
    hideToolbar();
}

void ZYRVEViewController::setupButtonUI() {
    auto title = [](const std::shared_ptr<ui::Button>& b, const char* key) {
        if (b) b->setTitle(ui::localizedString(key), ui::ControlStateNormal);
    };
    title(composeBtn(), "ve_compose_compose_btn");
    title(templateBtn(), "ve_compose_template_btn");
    title(momentsBtn(), "ve_compose_moments_btn");
    title(backBtn(), "ve_quickclip_back_btn");
    // Both titles are set once here; startPlayer and stopPlayer then only switch the selected
    // state to change the text.
    if (auto play = playBtn()) {
        play->setTitle(ui::localizedString("ve_quickclip_play_btn"), ui::ControlStateNormal);
        play->setTitle(ui::localizedString("ve_quickclip_pause_btn"), ui::ControlStateSelected);
    }
    // The rounded outline comes from the layer, while clipping to bounds keeps the button's
    // content from showing outside the corners.
    for (const auto& b : {playBtn(), templateBtn(), momentsBtn()}) {
        if (!b) continue;
        b->layer()->setCornerRadius(kRoundRadius);
        b->setClipsToBounds(true);
        b->layer()->setBorderWidth(kRoundBorder);
        b->layer()->setBorderColor(ui::Color::white().withAlpha(kRoundBorderAlpha));
    }
}

// Needs playbackView_ from setupUI, since the delegate is set only if that view exists. The
// section, export and music registrations have their removals in privateShutdown.
void ZYRVEViewController::setupObjects() {
    auto kernel = VEKernel::defaultKernel();
    auto me = selfPtr();
    kernel->addObserverForSection(me);
    kernel->appendObserverForExport(me);
    kernel->registerMovieComposing(me);
    kernel->registerMovieChanging(me);
    kernel->addObserverForMusic(me);
    if (auto timeline = timelineView()) timeline->setTimelineDelegate(std::static_pointer_cast<ZYRVETimelineDelegate>(me));
    if (playbackView_) playbackView_->setPlaybackDelegate(std::static_pointer_cast<ZYRVEPlaybackViewDelegate>(me));
    // Must come before the start-up lookups, which use the library without testing it.
    if (!assetsLibrary_) assetsLibrary_ = photos::Library::shared();
    blankAsset_ = bundleMovie("blank");
    blackLogoAsset_ = bundleMovie("ve_zyr_logo_move");
}

// Starts from a clean slate: every project the kernel still holds is removed before the new one is
// made, so nothing from an earlier opening carries over unless it was exported.
void ZYRVEViewController::createDefaultVEProjectWithArray(const Resources& items) {
    auto kernel = VEKernel::defaultKernel();
    for (const auto& project : kernel->allOfProjects()) kernel->removeFilmProjectWithUUID(project->UUID());
    kernel->createFilmProjectWithProjectName(Rules::kProjectName);
    kernel->displayAllSegmentsFromStart(0, Rules::kCreateWindowEnd, 1.0f);
    // Created with the number of expected answers before the first lookup starts, because
    // startupAnswer ignores any answer that finds no gatherer.
    startupGather_.emplace(items.size());
    // Without items no answer would ever arrive to trigger the insertion, so it is done directly.
    if (items.empty()) {
        insertStartupAsserts();
        return;
    }
    lookUpStartupAssets(items);
}

// Starts one lookup per item without waiting for the previous one; the answers are collected on
// the main queue by startupAnswer, and the film is filled only once the gatherer reports that it
// is done.
void ZYRVEViewController::lookUpStartupAssets(const Resources& items) {
    auto weak = weakSelf();
    for (const auto& item : items) {
        // A null item is still looked up, with an empty URL, so that the number of answers matches
        // the count the gatherer was given.
        const std::string url = item ? item->veAccessUrl() : std::string();
        // Every answer counts, a failed one or one without an asset too, so
        // that one missing item does not keep the others out.
        assetsLibrary_->assetForURL(url, [weak](const std::optional<photos::Asset>& asset, const fnd::OptionalError& error) {
            // Copied into a value of its own because the main-queue block runs after this
            // callback's reference arguments may be gone. An error discards the asset even if one
            // was passed along.
            std::optional<photos::Asset> found = error ? std::nullopt : asset;
            dispatch::asyncMain([weak, found] {
                if (auto self = weak.lock()) self->startupAnswer(found);
            });
        });
    }
}

void ZYRVEViewController::startupAnswer(const std::optional<photos::Asset>& asset) {
    // Answers that come in after the screen was shut down are dropped, since the project has been
    // closed by then.
    if (!startupGather_ || shutDown_) return;
    if (startupGather_->answer(asset)) insertStartupAsserts();
}

// Fills the new film in one of two ways. With a template that has segments, the assets are parked
// for the template switch to place; otherwise they are appended directly as sections from time 0.
void ZYRVEViewController::insertStartupAsserts() {
    std::vector<photos::Asset> assets = startupGather_ ? startupGather_->assets() : std::vector<photos::Asset>{};
    if (Rules::hasSegments(startupTemplate_.get())) {
        // The template switch makes the slots once and fills them from the
        // assets, so the first opening's slots are numbered from the counter.
        pendingStartupAssets_ = std::move(assets);
    } else if (!assets.empty()) {
        VEKernel::defaultKernel()->appendFilmSectionsWithAsset(assets, 0, Rules::kImageHeight);
    }
    // Called on both routes, also when there is no start-up template or no asset was found.
    templateDidSelectedTemplate(startupTemplate_);
    // The parked assets are meant for that one call only, so a template chosen later by the user
    // does not find them again.
    pendingStartupAssets_.reset();
}

// ---- Actions

void ZYRVEViewController::exitAction() { privateShutdown(); }

void ZYRVEViewController::saveAction() { startExport(); }

// Goes by the player's real state rather than the button's, so the two cannot drift apart into a
// double start or stop.
void ZYRVEViewController::onPlayButton() {
    if (playbackView_ && playbackView_->playing()) stopPlayer();
    else startPlayer();
}

void ZYRVEViewController::templateAction() {
    if (templatePickerNeedShow_) hideTemplateSelect();
    else showTemplateSelect();
}

// Only closes the template picker; a tap while it is already closed does nothing, whereas
// templateAction would open it.
void ZYRVEViewController::hideTap() {
    if (templatePickerNeedShow_) hideTemplateSelect();
}

// The picker is held in assetsPicker_ so that didPickAssets can dismiss it and let it go.
void ZYRVEViewController::momentAddAction() {
    assetsPicker_ = ZYRVEMultiAssetPickViewController::create(assetsLibrary_);
    assetsPicker_->setPickDelegate(std::static_pointer_cast<ZYRVEMultiAssetPickDelegate>(selfPtr()));
    present(assetsPicker_, false);
}

void ZYRVEViewController::didPickAssets(const std::vector<photos::Asset>& assets) {
    if (assetsPicker_) assetsPicker_->dismiss(true);
    assetsPicker_.reset();
    auto timeline = timelineView();
    // With the timeline in slot mode the picker is still dismissed, but the assets are not
    // appended as sections.
    if (timeline && timeline->enableSlotMode()) return;
    auto kernel = VEKernel::defaultKernel();
    // New sections go behind the existing ones: with a film of 12 seconds they start at 12, and
    // without a project at 0.
    const double end = kernel->filmProject() ? kernel->filmProject()->duration() : 0.0;
    kernel->appendFilmSectionsWithAsset(assets, end, Rules::kImageHeight);
}

// Reached from the exit button, from a successful album write and from an export without a
// project; the flag makes every call after the first one do nothing.
void ZYRVEViewController::privateShutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    // Has to precede the release of the timeline, because stopPlayer also sets the timeline's
    // status back to idle.
    stopPlayer();
    if (auto timeline = timelineView()) timeline->removeFromSuperview();
    timelineView_.reset();
    auto kernel = VEKernel::defaultKernel();
    kernel->closeFilmProject();
    // This strong pointer keeps the screen alive until the end of the method, even if removing the
    // observers or dismissing drops the other owners.
    auto me = selfPtr();
    kernel->removeObserverForSection(me);
    kernel->removeObserverForExport(me);
    kernel->removeObserverForMusic(me);
    dismiss(true);
}

// ---- Engine events

void ZYRVEViewController::movieChange(const std::shared_ptr<VEFilmProject>& project) {
    // Only the first project reported is taken. It is the one whose length limits playback and
    // whose UUID is exported.
    if (started_) return;
    started_ = true;
    currentProject_ = project;
}

// From here until a new item arrives, seeks from the timeline are ignored, because the item in the
// player is about to be replaced.
void ZYRVEViewController::willCompose() {
    stopPlayer();
    inComposing_ = true;
}

void ZYRVEViewController::didCompose(const std::shared_ptr<av::PlayerItem>& item,
                                     const std::vector<std::shared_ptr<ui::Layer>>& textLayer, const std::string&) {
    // Without an item there is nothing to show, so the player keeps what it has and seeks stay
    // held back.
    if (!item) return;
    // Must be cleared before the seek at the end of this method, which moveTimeTo would otherwise
    // ignore.
    inComposing_ = false;
    // Playback may have been started again since willCompose; stopping also drops the time
    // observer before the new item is set up.
    stopPlayer();
    if (playbackView_) playbackView_->setupPlayerItem(*item, textLayer.empty() ? nullptr : textLayer.front());
    // Brings the new item to the time the timeline shows, so that an edit does not throw the user
    // back to the start.
    if (auto timeline = timelineView()) moveTimeTo(timeline->currentTime());
}

void ZYRVEViewController::filmSectionChangeByCreate(const IVEWatchFilmSection::SegmentPtr& segment) {
    // The cast filters the events: a segment that is not a VEVideoSegment gives null and is
    // skipped, here and in the other section callbacks.
    if (auto section = std::dynamic_pointer_cast<VEVideoSegment>(segment)) privateSectionAdd(section);
}

void ZYRVEViewController::filmSectionChangeByUpdate(const IVEWatchFilmSection::SegmentPtr& segment) {
    if (auto section = std::dynamic_pointer_cast<VEVideoSegment>(segment)) privateSectionUpdate(section);
}

void ZYRVEViewController::filmSectionChangeByRefresh(const IVEWatchFilmSection::SegmentPtr& segment) {
    if (auto section = std::dynamic_pointer_cast<VEVideoSegment>(segment)) privateSectionUpdate(section);
}

void ZYRVEViewController::filmSectionChangeByRemove(const IVEWatchFilmSection::SegmentPtr& segment) {
    if (auto section = std::dynamic_pointer_cast<VEVideoSegment>(segment)) privateSectionDelete(section);
}

void ZYRVEViewController::filmSectionChangeBySplit(const IVEWatchFilmSection::SegmentPtr& segment,
                                                   const IVEWatchFilmSection::SegmentPtr& newSegment) {
    // The original keeps its uuid and is updated in place; the part split off is treated like any
    // newly created section, with its own thumbnails.
    filmSectionChangeByUpdate(segment);
    filmSectionChangeByCreate(newSegment);
}

void ZYRVEViewController::filmMusicDidCreate(const IVEWatchFilmMusic::SegmentPtr& segment) {
    auto music = std::dynamic_pointer_cast<VEMusicSegment>(segment);
    // A segment that is being moved is not added, and it does not become the current music either.
    if (!music || music->isMoving()) return;
    currentMusicSegment_ = music;
    if (auto timeline = timelineView()) timeline->addMusicSegment(music);
}

void ZYRVEViewController::filmMusicDidUpdate(const IVEWatchFilmMusic::SegmentPtr& segment) {
    auto music = std::dynamic_pointer_cast<VEMusicSegment>(segment);
    if (auto timeline = timelineView(); timeline && music) timeline->updateMusicSegment(music);
}

void ZYRVEViewController::filmMusicDidRefresh(const IVEWatchFilmMusic::SegmentPtr& segment) { filmMusicDidUpdate(segment); }

void ZYRVEViewController::filmMusicDidRemove(const IVEWatchFilmMusic::SegmentPtr& segment) {
    auto music = std::dynamic_pointer_cast<VEMusicSegment>(segment);
    if (auto timeline = timelineView(); timeline && music) timeline->removeMusicSegment(music);
}

// ---- Sections on the timeline

void ZYRVEViewController::privateSectionAdd(const std::shared_ptr<VEVideoSegment>& section) {
    auto timeline = timelineView();
    // In slot mode the timeline is not fed with single sections, so creations and updates from the
    // engine are left out here and in privateSectionUpdate.
    if (!timeline || timeline->enableSlotMode()) return;
    const std::string uuid = section->uuid();
    videoSegmentList_[uuid] = section;
    timeline->addVideoSegment(section);
    timeline->rangeTrimOn(uuid, true);
    // Asks for thumbnails over the longest length the section can have, not just its trimmed part.
    // The section is on the timeline before the first thumbnail can be added to it.
    ZYRVESingleThumbnail::MockThumbnail(section->URL(), secondsOf(section->maxOfDurationTime()), Rules::kThumbnailSpacing,
                                        thumbnailOut(uuid));
}

// Builds the callback for the thumbnail generator. The uuid is captured by value, so that each
// thumbnail finds its section even if others are added while it is being made.
std::function<void(std::shared_ptr<ZYRVESingleThumbnail>)> ZYRVEViewController::thumbnailOut(const std::string& uuid) {
    auto weak = weakSelf();
    return [weak, uuid](std::shared_ptr<ZYRVESingleThumbnail> thumbnail) {
        if (!thumbnail) return;
        // On the generator's thread: the screen is looked at on the main queue only.
        dispatch::asyncMain([weak, uuid, thumbnail] {
            auto self = weak.lock();
            auto timeline = self ? self->timelineView() : nullptr;
            if (!timeline) return;
            // The generator was given a URL and no uuid, so the thumbnail is labelled here before
            // the timeline receives it.
            thumbnail->setUuid(uuid);
            timeline->addThumbnail(thumbnail);
        });
    };
}

void ZYRVEViewController::privateSectionUpdate(const std::shared_ptr<VEVideoSegment>& section) {
    auto timeline = timelineView();
    if (!timeline || timeline->enableSlotMode()) return;
    // Stores the section even if it was not listed before, so the filter and snapshot lookups work
    // with the latest object.
    videoSegmentList_[section->uuid()] = section;
    timeline->updateVideoSegment(section);
}

void ZYRVEViewController::privateSectionDelete(const std::shared_ptr<VEVideoSegment>& section) {
    // The displayer also reports sections that only left its window: those
    // stay on the timeline while the engine holds them.
    if (VEKernel::defaultKernel()->videoSegmentWithUUID(section->uuid())) return;
    if (auto timeline = timelineView()) timeline->removeVideoSegment(section);
    // The filters and snapshots look sections up in this list, so an entry left behind would let
    // them act on a section that no longer exists.
    videoSegmentList_.erase(section->uuid());
}

// Hands the timeline the engine's complete list, for edits such as a move or a removal that can
// affect more than one section.
void ZYRVEViewController::refreshTimelineSections() {
    if (auto timeline = timelineView()) timeline->updateVideoSegments(VEKernel::defaultKernel()->getAllVideoSegments());
}

// ---- Timeline requests

bool ZYRVEViewController::respondsToCall(ZYRVETimelineCall call) const {
    // The timeline's optional calls are answered by this list: one that gets a method here also
    // needs its case, or the screen goes on reporting that it does not respond to it.
    switch (call) {
        case ZYRVETimelineCall::moveTimeAccuratelyTo:
        case ZYRVETimelineCall::moveSegment:
        case ZYRVETimelineCall::deleteSegment:
        case ZYRVETimelineCall::didTapOnObject:
        case ZYRVETimelineCall::canSelectSegment:
        case ZYRVETimelineCall::selectSegment:
        case ZYRVETimelineCall::selectSegmentDidChanged:
        case ZYRVETimelineCall::objectDidRangleTrimBegin:
        case ZYRVETimelineCall::slotNeedRemoveContent:
        case ZYRVETimelineCall::didDropSlot:
            return true;
        default:
            return false;
    }
}

void ZYRVEViewController::playAction() {
    auto timeline = timelineView();
    // Starts only from an idle timeline, so a request that comes in during any other timeline
    // activity is ignored.
    if (!timeline || timeline->timeLineStatus() != ZYRVETimeLineStatusIdle) return;
    if (playbackView_ && playbackView_->playing()) return;
    startPlayer();
}

void ZYRVEViewController::pauseAction() {
    if (playbackView_ && playbackView_->playing()) stopPlayer();
}

void ZYRVEViewController::moveTimeTo(double time) {
    // Ignored during composing; didCompose makes up for it by seeking to the timeline's current
    // time.
    if (!inComposing_ && playbackView_) playbackView_->moveTo(time);
}

void ZYRVEViewController::moveTimeAccuratelyTo(double time) {
    if (!inComposing_ && playbackView_) playbackView_->moveAccuratelyTo(time);
}

// The engine's order is changed first, then the playback film is rebuilt and the change stored.
// The timeline comes last because it re-reads the engine's list and has to see the new order.
void ZYRVEViewController::moveSegment(const std::string& uuid, const std::optional<std::string>& before) {
    auto kernel = VEKernel::defaultKernel();
    kernel->moveSegmentNoCoreDataWithUUID(uuid, before.value_or(std::string()));
    kernel->buildMovieForPlaybackInEditing();
    kernel->moveFilmSectionStoreToCoreData();
    refreshTimelineSections();
}

void ZYRVEViewController::deleteSegment(const std::string& uuid) {
    auto kernel = VEKernel::defaultKernel();
    kernel->removeFilmSectionWithUUID(uuid);
    kernel->buildMovieForPlaybackInEditing();
    kernel->moveFilmSectionStoreToCoreData();
    refreshTimelineSections();
}

// Only shows or hides the trim handles; the selection itself is recorded in
// selectSegmentDidChanged.
void ZYRVEViewController::selectSegment(const std::string& uuid, bool selected) {
    auto timeline = timelineView();
    if (!timeline) return;
    if (selected) timeline->showRangeTrimAtObject(uuid);
    else timeline->hideRangeTrimAtObject(uuid);
}

void ZYRVEViewController::objectDidRangleTrimBegin(const std::string& uuid, double begin, double duration) {
    auto kernel = VEKernel::defaultKernel();
    kernel->changeFilmSectionNoCoreDataIsChangeStartTime(begin, duration, uuid);
    kernel->changeFilmSectionStoreToCoreData();
    kernel->displayAllSegmentsFromStart(0, Rules::kTrimWindowEnd, 1.0f);
}

// No uuid means that nothing is to be selected, which is allowed. A template slot can be selected
// only once it holds a clip, and anything that is not a slot can be selected freely.
bool ZYRVEViewController::canSelectSegment(const std::optional<std::string>& uuid) {
    if (!uuid) return true;
    if (auto slot = slots_.slot(*uuid)) return slot->clipInfo() != nullptr;
    return true;
}

void ZYRVEViewController::didTapOnObject(const std::optional<std::string>& uuid) {
    // Taps matter for template slots only; plain sections are handled through the selection calls.
    if (uuid && slots_.slot(*uuid)) tapOnSlotObject(*uuid);
}

void ZYRVEViewController::selectSegmentDidChanged(const std::optional<std::string>& uuid) {
    // An empty string stands for no selection. It is set before the bar is moved because the end
    // of the hiding animation checks it.
    currentSelectedObject_ = uuid.value_or(std::string());
    if (!currentSelectedObject_.empty()) showToolbar();
    else hideToolbar();
    // hideToolbar has already closed the picker and cleared the flag, so this takes effect when
    // the selection passes from one object to another with the picker open: its previews belong to
    // the old object.
    if (filterPickerNeedShow_) hideFilterSelect();
    // Editing applies to slot content, so the button is shown only while a template with segments
    // is in use.
    if (auto toolbar = segmentToolbar()) toolbar->hideButton(SegmentToolbarActionEdit, !templateMode());
}

bool ZYRVEViewController::templateMode() const { return Rules::hasSegments(currentTemplate_.get()); }

// ---- Toolbar and filters

void ZYRVEViewController::veToolbarAction(ui::Button& control, unsigned action) {
    switch (action) {
        case SegmentToolbarActionFilter:
            // The button's selected state is read as the wanted one: selected opens the picker,
            // unselected closes it.
            if (control.isSelected()) showFilterSelect();
            else hideFilterSelect();
            break;
        case SegmentToolbarActionEdit:
            if (templateMode()) editSlotContent(currentSelectedObject_);
            break;
        case SegmentToolbarActionDelete:
            // In a template the slot stays and only loses its content; without one the section
            // itself is taken out of the film.
            if (templateMode()) slotNeedRemoveContent(currentSelectedObject_);
            else deleteSegment(currentSelectedObject_);
            break;
        default:
            break;
    }
}

void ZYRVEViewController::showToolbar() {
    auto toolbar = segmentToolbar();
    if (!toolbar) return;
    // Made visible before the animation, otherwise the slide would not be seen.
    toolbar->setHidden(false);
    const ui::Rect bounds = view()->bounds();
    const double h = toolbar->frame().height();
    // Slides the bar up to rest on the bottom edge: in a view 600 points high, a bar of 50 ends at
    // y 550, while hideToolbar sends it to y 600, just out of sight.
    animateFrameTo(*toolbar, {0, bounds.height() - h, bounds.width(), h}, kToolbarSeconds);
}

void ZYRVEViewController::hideToolbar() {
    hideFilterSelect();
    auto toolbar = segmentToolbar();
    if (!toolbar) return;
    toolbar->unselectAllTab();
    const ui::Rect bounds = view()->bounds();
    const double h = toolbar->frame().height();
    std::weak_ptr<ZYRVESegmentToolbar> weakBar = toolbar;
    auto weak = weakSelf();
    // The bar is hidden when the slide has ended, not before it. Bar and screen are held weakly,
    // since either may be gone by then.
    animateFrameTo(*toolbar, {0, bounds.height(), bounds.width(), h}, kToolbarSeconds, [weak, weakBar](bool) {
        auto self = weak.lock();
        auto bar = weakBar.lock();
        // A selection made meanwhile keeps the bar.
        if (self && bar && self->currentSelectedObject_.empty()) bar->setHidden(true);
    });
}

void ZYRVEViewController::showFilterSelect() {
    auto picker = filterPickerView();
    if (!picker) return;
    // Set first because a fade-out that is still running checks this flag when it ends, and would
    // hide the picker that was just reopened.
    filterPickerNeedShow_ = true;
    picker->setHidden(false);
    animateAlphaTo(*picker, 1.0f, kFadeSeconds);
    // The previews use the frame at the timeline's current time. The image can be null, for
    // example for an object whose media cannot be opened.
    picker->renderFiltersByImage(snapshotCurrentSegmentWithSize(Rules::kSnapshotWidth, Rules::kSnapshotHeight));
    if (auto toolbar = segmentToolbar()) toolbar->hideRightButtons(true);
    // Marks the filter already in use, taken from the slot if the selection is one and otherwise
    // from the section's entry in the list.
    if (auto slot = slots_.slot(currentSelectedObject_)) picker->selectFilter(slot->filterType());
    else if (auto it = videoSegmentList_.find(currentSelectedObject_); it != videoSegmentList_.end())
        picker->selectFilter(filterTypeOfSection(*it->second));
}

void ZYRVEViewController::hideFilterSelect() {
    filterPickerNeedShow_ = false;
    if (auto toolbar = segmentToolbar()) {
        // Unselects the filter button as well, because the picker can be closed by something other
        // than that button, such as a change of selection.
        toolbar->setTab(SegmentToolbarActionFilter, false);
        toolbar->hideRightButtons(false);
    }
    auto picker = filterPickerView();
    if (!picker) return;
    std::weak_ptr<ZYRVEFilterPickView> weakPicker = picker;
    auto weak = weakSelf();
    animateAlphaTo(*picker, 0.0f, kFadeSeconds, [weak, weakPicker](bool) {
        auto self = weak.lock();
        auto p = weakPicker.lock();
        // The picker may have been opened again during the fade, in which case it has to stay
        // visible.
        if (self && p && !self->filterPickerNeedShow_) p->setHidden(true);
    });
}

// For a slot the choice is kept in the slot itself, and the kernel is then brought in line from
// the whole slot list. A plain section has no such object, so its filter is set in the kernel
// directly.
void ZYRVEViewController::didPickFilter(std::int32_t filterType) {
    if (auto slot = slots_.slot(currentSelectedObject_)) {
        slot->setFilterType(filterType);
        privateSlotContentUpdate(slot);
        syncKernelWithSlotList(slots_.slots());
        return;
    }
    // Negative types are raised to 0 before the cast, as converting -1 to unsigned would give a
    // huge index.
    if (videoSegmentList_.count(currentSelectedObject_))
        VEKernel::defaultKernel()->setFilter(static_cast<unsigned>(std::max(0, filterType)), currentSelectedObject_);
}

// Turns the filter's name back into its position in the kernel's class list: the second name gives
// 1. A section without a filter, or with a name not in the list, gives 0.
std::int32_t ZYRVEViewController::filterTypeOfSection(const VEVideoSegment& section) const {
    if (!section.filter()) return 0;
    const auto& names = VEFilmFilter::getFilterClassList();
    const auto it = std::find(names.begin(), names.end(), section.filter()->filterType());
    return it == names.end() ? 0 : static_cast<std::int32_t>(it - names.begin());
}

std::shared_ptr<ui::Image> ZYRVEViewController::snapshotCurrentSegmentWithSize(double width, double height) {
    // If either side is zero both are replaced, so 0 by 200 becomes the default size rather than a
    // mix of the two.
    if (width == 0 || height == 0) width = Rules::kSnapshotWidth, height = Rules::kSnapshotHeight;
    auto timeline = timelineView();
    const double t = timeline ? timeline->currentTime() : 0.0;
    if (auto slot = slots_.slot(currentSelectedObject_)) {
        const auto& clip = slot->clipInfo();
        const auto& segment = slot->templateSegment();
        // A slot that has not been filled has no picture to take, so the result is null.
        if (!clip || !clip->sourceObject() || !segment) return nullptr;
        // The timeline's time is not the time in the source movie: it is converted using the
        // slot's place in the template and the part of the clip that was chosen.
        const double at = Rules::slotSnapshotTime(t, segment->beginTime(), segment->duration(), clip->clipStartTime(),
                                                  clip->clipEndTime());
        return snapshotAsset(assetAtURL(clip->sourceObject()->veAccessUrl()), at, {width, height});
    }
    auto it = videoSegmentList_.find(currentSelectedObject_);
    if (it == videoSegmentList_.end()) return nullptr;
    const auto url = VEKernel::defaultKernel()->getFilmSectionAssetURL(currentSelectedObject_);
    if (!url || url->empty()) return nullptr;
    const auto& section = *it->second;
    // The same conversion for a plain section, from its start in the track, its length and the
    // point where its part of the source begins.
    const double at = Rules::sectionSnapshotTime(t, secondsOf(section.startTimeInTrack()), secondsOf(section.durationTime()),
                                                 secondsOf(section.splitTime()));
    return snapshotAsset(assetAtURL(*url), at, {width, height});
}

std::shared_ptr<ui::Image> ZYRVEViewController::snapshotAsset(const std::shared_ptr<av::Asset>& asset, double seconds,
                                                              ui::Size size) const {
    if (!asset) return nullptr;
    av::AssetImageGenerator generator(asset);
    generator.setMaximumSize(av::Size{size.width, size.height});
    // Applies the rotation stored in the track, so that footage filmed upright does not come out
    // lying on its side.
    generator.setAppliesPreferredTrackTransform(true);
    fnd::Error error;
    // A failure shows up as a null image, which callers have to expect; the error details are not
    // passed on.
    return generator.copyCGImageAtTime(av::Time::makeWithSeconds(seconds, ZYRVEPlaybackView::kTimeScale), nullptr, &error);
}

// ---- Playback

void ZYRVEViewController::startPlayer() {
    if (!playbackView_ || playbackView_->playing()) return;
    // The observer ticks every 5/1000 of a second, that is 0.005 s, so the timeline moves
    // smoothly. It is added only when none is held, so that pausing and resuming does not pile up
    // several.
    if (!currentPlayerObserver_ && playbackView_->avPlayer())
        currentPlayerObserver_ = playbackView_->avPlayer()->addPeriodicTimeObserver(
            av::Time::make(5, 1000), [this](av::Time t) { playerTimeDidChange(t.seconds()); });
    playbackView_->play();
    if (auto timeline = timelineView()) timeline->setTimeLineStatus(ZYRVETimeLineStatusPlaying);
    if (auto play = playBtn()) play->setSelected(true);
}

void ZYRVEViewController::stopPlayer() {
    // Does nothing unless the player is running, so other steps can call it freely without
    // disturbing a timeline that is in some other state.
    if (!playbackView_ || !playbackView_->playing()) return;
    playbackView_->pause();
    // Removed after the pause, so that no further tick moves the timeline, and cleared so that the
    // next start attaches to the player in use then.
    removePlayerObserver();
    if (auto timeline = timelineView()) timeline->setTimeLineStatus(ZYRVETimeLineStatusIdle);
    if (auto play = playBtn()) play->setSelected(false);
}

void ZYRVEViewController::removePlayerObserver() { currentPlayerObserver_.reset(); }

// Zero until movieChange has delivered the project.
double ZYRVEViewController::filmDuration() const { return currentProject_ ? currentProject_->duration() : 0.0; }

void ZYRVEViewController::playerTimeDidChange(double seconds) {
    const auto tick = Rules::playbackTick(seconds, filmDuration());
    // Stopping comes first, so the timeline is already idle when it is given its last position.
    if (tick.stop) stopPlayer();
    if (auto timeline = timelineView()) timeline->setCurrentTime(tick.timelineTime);
}

// ---- Export

void ZYRVEViewController::startExport() {
    stopPlayer();
    // With no project there is nothing to export, and saving then simply closes the editor.
    if (!currentProject_) {
        privateShutdown();
        return;
    }
    if (!exportView_) {
        exportView_ = ZYRVEFilmExportView::create();
        if (exportView_) {
            exportView_->setDelegate(std::static_pointer_cast<ZYRAlertViewDelegate>(selfPtr()));
            // ZYR_alertViewClickedButtonAtIndex recognises the export view by this tag.
            exportView_->setTag(ZYRVEFilmExportView::kTag);
            exportView_->updateUI();
        }
    }
    if (exportView_) exportView_->show();
    // Opens the run before the kernel is called; exportDidEnd accepts an end only if it belongs to
    // a run that is open.
    exportRun_.begin();
    VEKernel::defaultKernel()->exportWithName(Rules::kExportName, av::AVAssetExportPreset1280x720,
                                              currentProject_->UUID());
}

void ZYRVEViewController::exportProgress(float progress) {
    auto weak = weakSelf();
    dispatch::asyncMain([weak, progress] {
        auto self = weak.lock();
        // Progress can still arrive after the view has been closed or cancelled, and is then
        // dropped.
        if (!self || !self->exportView_) return;
        self->exportView_->setProgressValue(progress);
        self->exportView_->updateUI();
    });
}

void ZYRVEViewController::didExport(std::int32_t status, const std::string& file) {
    // The export session's completion thread: the end is handled on the main queue.
    auto weak = weakSelf();
    dispatch::asyncMain([weak, status, file] {
        if (auto self = weak.lock()) self->exportDidEnd(status, file);
    });
}

void ZYRVEViewController::exportDidEnd(std::int32_t status, const std::string& file) {
    // An end that matches no open run is ignored, so one export cannot be written to the album or
    // reported twice.
    if (!exportRun_.end()) return;
    if (status == Rules::kExportCompleted) {
        auto weak = weakSelf();
        auto done = [weak](const std::string& result, const fnd::OptionalError& error) {
            // The write counts as successful only without an error and with a result that is not
            // empty.
            if (auto self = weak.lock()) self->albumWriteDidEnd(!error && !result.empty());
        };
        if (albumWriter_) albumWriter_(file, Rules::kExportAlbum, std::move(done));
        else dispatch::asyncMain([done] { done({}, fnd::Error::app(0, "no album writer")); });
        if (exportView_) exportView_->close();
        exportView_.reset();
        return;
    }
    if (status == Rules::kExportFailed) {
        closeExportViewThenAlert("ve_compose_failed_msg");
        return;
    }
    // What is left is neither a success nor a failure, such as a cancelled export: the view closes
    // without a message and the editor stays open.
    if (exportView_) exportView_->close();
    exportView_.reset();
}

void ZYRVEViewController::albumWriteDidEnd(bool ok) {
    // Only a film that is in the album closes the editor: otherwise the
    // project, which the next opening deletes, is all that is left of it.
    if (ok) privateShutdown();
    else closeExportViewThenAlert("ve_compose_save_failed_msg");
}

void ZYRVEViewController::closeExportViewThenAlert(const std::string& messageKey) {
    // Taken out of the member at once, so that late progress no longer reaches a view that is
    // closing.
    auto view = std::exchange(exportView_, nullptr);
    if (!view) {
        showFailureAlert(messageKey);
        return;
    }
    auto weak = weakSelf();
    // The alert waits for the closing animation, so the two are not on screen together; with no
    // view to close it is shown straight away.
    view->closeWithPOPAnimation(nullptr, [weak, messageKey](bool) {
        if (auto self = weak.lock()) self->showFailureAlert(messageKey);
    });
}

void ZYRVEViewController::showFailureAlert(const std::string& messageKey) {
    // The alert has no delegate, since dismissing it leaves the editor as it is and the user can
    // try saving again.
    auto alert = std::make_shared<ui::AlertView>(ui::localizedString("ve_compose_failed_title"),
                                                 ui::localizedString(messageKey), std::weak_ptr<ui::AlertViewDelegate>(),
                                                 ui::localizedString("ve_compose_cancel"));
    alert->setTag(kFailureAlertTag);
    alert->show();
}

void ZYRVEViewController::ZYR_alertViewClickedButtonAtIndex(ZYRAlertView& alertView, unsigned) {
    // Clicks from any other alert view are ignored, so that they cannot cancel an export.
    if (alertView.tag() != ZYRVEFilmExportView::kTag) return;
    // The view closes itself; an export cancelled before it began writing
    // reports no end, so the screen lets the view go now.
    exportView_.reset();
    VEKernel::defaultKernel()->cancelFilmExport();
}

// ---- Media by URL

std::optional<photos::Asset> ZYRVEViewController::libraryAsset(const std::string& url) const {
    // Empty for URLs outside the photo library as well as for assets that are not found. This form
    // of the lookup returns its answer directly, unlike the one with a callback used at start-up.
    if (!assetsLibrary_ || !photos::isLibraryURL(url)) return std::nullopt;
    return assetsLibrary_->assetForURL(url);
}

// Opens the movie behind a URL. Library URLs must first be resolved to a path, and only videos
// qualify: a photo gives null, as does an empty URL. Other URLs are opened as they are.
std::shared_ptr<av::Asset> ZYRVEViewController::assetAtURL(const std::string& url) const {
    if (url.empty()) return nullptr;
    if (photos::isLibraryURL(url)) {
        const auto asset = libraryAsset(url);
        return asset && asset->type == photos::AssetType::Video ? av::Asset::open(asset->path) : nullptr;
    }
    return av::Asset::open(url);
}

// Zero also means that there is no movie to measure, as for a photo or a URL that cannot be
// opened.
double ZYRVEViewController::lengthOfURL(const std::string& url) const {
    const auto asset = assetAtURL(url);
    return asset ? asset->duration().seconds() : 0.0;
}

// Appends by URL, whichever kind it is. A library item is passed on as a library asset and not
// through assetAtURL, which would turn photos away. An empty result is returned without touching
// the film if the item cannot be found or opened.
std::optional<std::string> ZYRVEViewController::appendSource(const std::string& url, double time, double duration,
                                                             float height, double splitStart, double splitEnd) {
    auto kernel = VEKernel::defaultKernel();
    if (photos::isLibraryURL(url)) {
        const auto asset = libraryAsset(url);
        if (!asset) return std::nullopt;
        return kernel->appendFilmSectionWithAsset(*asset, time, duration, height, splitStart, splitEnd);
    }
    auto asset = av::Asset::open(url);
    if (!asset) return std::nullopt;
    return kernel->appendFilmSectionWithAsset(asset, time, duration, height, splitStart, splitEnd);
}

// Empty if the bundled blank movie was not found during set-up.
std::string ZYRVEViewController::blankURL() const { return blankAsset_ ? blankAsset_->path() : std::string(); }
