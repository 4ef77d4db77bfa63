/*
 * Cuts several clips out of one source and exports them. The library's answer is carried to the
 * main queue, where the section, player item, snapshot generator and thumbnails are set up;
 * startupResourceUUID_ is filled only then, and cutting and playing wait for it. A cut clip is a
 * mark on the timeline; selecting it swaps the mark for the range handle, whose drags are written
 * back into the clip. Player ticks read that same clip to loop it. Alert buttons and the end of an
 * export lead to exporting, staying or closing.
 */
#include "editor/ZYRVEClipSingleViewController.h"

#include <algorithm>
#include <utility>

#include "VEKernel/Film/VEVideoSegment.h"
#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "av/Asset.h"
#include "av/Composition.h"
#include "av/ImageGenerator.h"
#include "av/Player.h"
#include "dispatch/Dispatch.h"
#include "editor/ZYRVESingleThumbnail.h"
#include "editor/timeline/ZYRVETimeLineView.h"
#include "fnd/ThreadCheck.h"
#include "photos/PhotoLibrary.h"
#include "ui/Button.h"
#include "ui/ClassRegistry.h"
#include "ui/Label.h"
#include "ui/Strings.h"

namespace zyrveclipsingle {

constexpr std::int32_t kObserverTimescale = 1000;

// What the library said of the source: its length and its file, probed off
// the main thread.
struct LoadedSource {
    bool found = false;
    double duration = 0;
    // May be null although found is true; didLoadSource() then still puts the section on the
    // timeline, but without a player item or snapshots.
    std::shared_ptr<av::Asset> asset;
};

// The source's whole video (with its turn) and sound, as the player takes a file.
av::PlayerItem playerItemOf(const av::Asset& asset) {
    auto composition = std::make_shared<av::MutableComposition>();
    // Takes the first track of each kind. A missing kind is skipped, so a source without sound
    // still gives a picture, and a track that cannot be filled is removed again.
    for (auto type : {av::MediaType::Video, av::MediaType::Audio}) {
        const auto tracks = asset.tracksWithMediaType(type);
        if (tracks.empty()) continue;
        auto track = composition->addMutableTrack(type);
        if (!track->insertTimeRange(tracks.front().timeRange, tracks.front(), av::Time::zero()))
            composition->removeTrack(track);
        else if (type == av::MediaType::Video)
            composition->setNaturalSize(tracks.front().naturalSize);
    }
    return {composition, nullptr, nullptr};
}

void roundButton(ui::Button& button) {
    auto& layer = *button.layer();
    layer.setCornerRadius(ZYRVEClipSingleViewController::kButtonCornerRadius);
    layer.setBorderWidth(ZYRVEClipSingleViewController::kButtonBorderWidth);
    layer.setBorderColor(ui::Color(1, 1, 1, 0.3));
}

}  // namespace zyrveclipsingle

namespace clipsingle = ZYRVEClipSingleModel;
namespace clipsingletext = ZYRVEClipSingleText;

ZYRVEClipSingleViewController::ZYRVEClipSingleViewController(std::shared_ptr<ZYRVEInResource> resource,
                                                             ZYRVEClipExportView::SaveVideo saveVideo)
    : startupResource_(std::move(resource)), saveVideo_(std::move(saveVideo)) {
    // A null resource leaves the URL empty, which startWithURL() answers with the start-failed
    // alert.
    if (startupResource_) startupResourceUrl_ = startupResource_->veAccessUrl();
    ZYRVEPlaybackView::registerClass();
    auto& registry = ui::ClassRegistry::shared();
    // A registration made earlier under this name is kept.
    if (!registry.contains("ZYRVETimeLineView")) registry.registerClass<ZYRVETimeLineView>("ZYRVETimeLineView");
    initWithDefaultNib();
}

ZYRVEClipSingleViewController::~ZYRVEClipSingleViewController() = default;

// What the lookup, thumbnail and export callbacks capture, so that work still under way does not
// keep a closed screen alive.
std::weak_ptr<ZYRVEClipSingleViewController> ZYRVEClipSingleViewController::weakSelf() {
    return std::static_pointer_cast<ZYRVEClipSingleViewController>(self());
}

void ZYRVEClipSingleViewController::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("playbackView", playbackView_);
    outlets.outlet("timelineView", timelineView_);
    outlets.outlet("clipCollectionContainerView", clipCollectionContainerView_);
    outlets.outlet("currentMarkTimeLabel", currentMarkTimeLabel_);
    outlets.outlet("backBtn", backBtn_);
    outlets.outlet("playBtn", playBtn_);
    outlets.outlet("exportBtn", exportBtn_);
    outlets.outlet("clipBtn", clipBtn_);
    outlets.action("exitAction:", [this](ui::Control&, const ui::Event*) { exitAction(); });
    outlets.action("playButtonAction:", [this](ui::Control&, const ui::Event*) { playButtonAction(); });
    outlets.action("cutButtonAction:", [this](ui::Control&, const ui::Event*) { cutButtonAction(); });
    outlets.action("saveButtonAction:", [this](ui::Control&, const ui::Event*) { saveButtonAction(); });
}

void ZYRVEClipSingleViewController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    // The delegates, the collection view and the button states have to be in place before the
    // source arrives and uses them.
    setupUI();
    startWithURL(startupResourceUrl_);
}

// ---- Setting up

void ZYRVEClipSingleViewController::setupUI() {
    auto me = std::static_pointer_cast<ZYRVEClipSingleViewController>(self());
    if (auto playback = playbackView()) playback->setPlaybackDelegate(me);
    if (auto timeline = timelineView()) {
        timeline->setDefault_maintrack_ypos(float(timeline->frame().height() / 2 - timeline->default_track_hight() / 2));
        timeline->setDefault_timeline_scale(UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad ? kTimelineScalePad
                                                                                                   : kTimelineScale);
        timeline->setupUI();
        timeline->setTimelineDelegate(me);
        // The same bound that cutAt() keeps, so cutting and dragging share one shortest length.
        timeline->setDefault_rangeselect_min_duration(clipsingle::kShortestClipSeconds);
    }
    if (auto container = clipCollectionContainerView()) {
        // Built in code to fill the container and to resize with it, unlike the other views, which
        // come in as outlets.
        clipCollectionView_ = std::make_shared<ZYRVEClipCollectionView>(container->bounds());
        clipCollectionView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        clipCollectionView_->setCollectionDelegate(me);
        container->addSubview(clipCollectionView_);
        clipCollectionView_->setupUI();
        // New cells fly in from the timeline's top edge, outside the container, so the container
        // has to lie above its sibling views.
        view()->bringSubviewToFront(container.get());
    }
    if (auto b = backBtn()) b->setTitle(ui::localizedString(clipsingletext::kBackKey));
    if (auto b = clipBtn()) {
        b->setTitle(ui::localizedString(clipsingletext::kClipKey));
        zyrveclipsingle::roundButton(*b);
    }
    if (auto b = exportBtn()) {
        b->setTitle(ui::localizedString(clipsingletext::kExportButtonKey));
        // Disabled until there is a clip to export; from then on refreshExportButton() sets it
        // from the collection's count.
        b->setEnabled(false);
    }
    if (auto b = playBtn()) {
        // Both titles are given once, and startPlayer() and stopPlayer() switch between them by
        // changing the button's selected state alone.
        b->setTitle(ui::localizedString(clipsingletext::kPlayKey), ui::ControlStateNormal);
        b->setTitle(ui::localizedString(clipsingletext::kPauseKey), ui::ControlStateSelected);
        zyrveclipsingle::roundButton(*b);
    }
    if (auto label = currentMarkTimeLabel()) {
        // Begins fully transparent, since updateCurrentMarkLabelWithDuration() takes an alpha of 0
        // to mean hidden and fades the label in from there.
        label->setAlpha(0);
        label->setBackgroundColor(ui::Color(0, 0, 0, 0.4));
        label->layer()->setCornerRadius(kLabelCornerRadius);
        label->setClipsToBounds(true);
    }
}

// ---- Loading the source

void ZYRVEClipSingleViewController::startWithURL(const std::string& url) {
    auto weak = weakSelf();
    const auto library = photos::Library::shared();
    if (url.empty() || !library) {
        // Even a failure known at once goes through the main queue, so the alert is shown after
        // viewDidLoad() has returned and not from within it.
        dispatch::asyncMain([weak] {
            if (auto me = weak.lock()) me->showAlert(clipsingle::startFailedAlert(false));
        });
        return;
    }
    library->assetForURL(url, [weak](const std::optional<photos::Asset>& asset, const fnd::OptionalError& error) {
        zyrveclipsingle::LoadedSource source;
        // A lookup that found nothing is a failed one: no video to cut.
        source.found = asset && !error;
        if (source.found) {
            // The length is the library's, while the tracks come from the opened file. The two can
            // differ slightly, which attachPlayerTimeObserver() allows for.
            source.duration = asset->duration;
            source.asset = av::Asset::open(asset->path);
        }
        // The result is copied into the block, and the screen is touched only on the main queue. A
        // screen closed in the meantime drops the result without an alert.
        dispatch::asyncMain([weak, source] {
            auto me = weak.lock();
            if (!me) return;
            if (!source.found) {
                me->showAlert(clipsingle::startFailedAlert(false));
                return;
            }
            me->didLoadSource(source.asset, source.duration);
        });
    });
}

void ZYRVEClipSingleViewController::didLoadSource(const std::shared_ptr<av::Asset>& asset, double duration) {
    totalPlaybackDuration_ = duration;
    const std::string url = startupResourceUrl_;
    auto section = std::make_shared<VEVideoSegment>();
    section->setUuid(url);
    section->setURL(url);
    section->setType(VEVideoSegment::kTypeVideo);
    section->setStartTimeInTrack(av::Time::makeWithSeconds(0, ZYRVEMediaTime::kTimescale));
    section->setSplitTime(av::Time::makeWithSeconds(0, ZYRVEMediaTime::kTimescale));
    section->setDurationTime(av::Time::makeWithSeconds(duration, ZYRVEMediaTime::kTimescale));
    section->setMaxOfDurationTime(av::Time::makeWithSeconds(duration, ZYRVEMediaTime::kTimescale));
    // The length is tested as the section holds it, after conversion to the media timescale.
    // Exactly 1 s is accepted. A refused source leaves startupResourceUUID_ empty, so cutting and
    // playing stay without effect behind the alert.
    if (section->durationTime().seconds() < clipsingle::kShortestSourceSeconds) {
        showAlert(clipsingle::startFailedAlert(true));
        return;
    }
    // Marks the source as loaded: createClipAtTimelineCurrent() and playAction() return early
    // while this is empty.
    startupResourceUUID_ = url;
    auto timeline = timelineView();
    if (!timeline) return;
    timeline->addVideoSegment(section);
    timeline->rangeSelectOn(url, true);
    if (asset) {
        sourcePath_ = asset->path();
        if (auto playback = playbackView()) playback->setupPlayerItem(zyrveclipsingle::playerItemOf(*asset), nullptr);
        // Kept for single pictures asked for later by playbackSnapshot(), apart from the row of
        // thumbnails requested below. With the track's transform applied, a turned video gives an
        // upright picture.
        snapshotGenerator_ = std::make_shared<av::AssetImageGenerator>(asset);
        snapshotGenerator_->setMaximumSize({kSnapshotWidth, kSnapshotHeight});
        snapshotGenerator_->setAppliesPreferredTrackTransform(true);
    }
    auto weak = weakSelf();
    // Records come on the generator's thread; the screen takes them on the main queue.
    ZYRVESingleThumbnail::MockThumbnail(url, duration, kThumbnailSpacing,
                                        [weak, url](std::shared_ptr<ZYRVESingleThumbnail> record) {
                                            // The record gets the section's uuid, the URL, which
                                            // ties it to the section added above.
                                            record->setUuid(url);
                                            dispatch::asyncMain([weak, record] {
                                                auto me = weak.lock();
                                                if (!me) return;
                                                if (auto t = me->timelineView()) t->addThumbnail(record);
                                            });
                                        });
}

// ---- Cutting, selecting, adjusting, removing

void ZYRVEClipSingleViewController::createClipAtTimelineCurrent() {
    ZYR_ASSERT_MAIN_THREAD();
    auto timeline = timelineView();
    if (!timeline || !clipCollectionView_ || startupResourceUUID_.empty()) return;  // nothing loaded to cut
    const double t = timeline->currentTime();
    // With the cursor at 12.4 in a 60 s source the clip runs from 12.4 to 22.4. At 59.7 it is
    // pulled back to 59 to 60, while the snapshot is still taken at the cursor's 59.7.
    const clipsingle::Span span = clipsingle::cutAt(t, totalPlaybackDuration_);
    auto clip = std::make_shared<ZYRVEClipModel>();
    clip->setSourceObject(startupResource_);
    clip->setClipStartTime(span.start);
    clip->setClipEndTime(span.end);
    if (auto snapshot = playbackSnapshot(t)) clip->setThumbnails({snapshot});
    // The returned id is the clip's link to its mark; selectClip() and removeClip() hand it back
    // to take that mark off.
    clip->setTimelineID(timeline->addMarkAtObject(startupResourceUUID_, span.start, span.end));
    // The cell flies in from the cursor at the timeline's top edge.
    const ui::Point from{timeline->frame().x() + timeline->currentTimeLineCGPos(), timeline->frame().y()};
    // The starting point was worked out in the screen's view, so it is converted to the
    // collection's coordinates.
    clipCollectionView_->addClip(clip, true, clipCollectionView_->convertPointFrom(from, view().get()));
    // Comes after addClip(), because the button's state depends on the collection's count.
    refreshExportButton();
}

// Gives null when there is no generator or no picture could be made at that time. Both callers
// then leave the clip's thumbnails as they were and carry on.
std::shared_ptr<ZYRVESingleThumbnail> ZYRVEClipSingleViewController::playbackSnapshot(double seconds) {
    if (!snapshotGenerator_) return nullptr;
    av::Time actual;
    fnd::Error error;
    auto image = snapshotGenerator_->copyCGImageAtTime(av::Time::makeWithSeconds(seconds, ZYRVEMediaTime::kTimescale), &actual, &error);
    if (!image) return nullptr;
    auto record = std::make_shared<ZYRVESingleThumbnail>();
    record->setUuid(startupResourceUUID_);
    record->setIndex(0);
    // The size is read before the image pointer is moved into the record.
    record->setThumbnailSize(image->size());
    record->setImage(std::move(image));
    record->setTime(ZYRVEMediaTime::withSeconds(seconds, ZYRVEMediaTime::kTimescale));
    return record;
}

// Selecting a clip removed its mark, and a drag may have changed its span since, so a fresh mark
// is made from the present times and its new id replaces the old one in the clip.
void ZYRVEClipSingleViewController::putMarkBack(ZYRVEClipModel& clip) {
    if (auto timeline = timelineView())
        clip.setTimelineID(timeline->addMarkAtObject(startupResourceUUID_, clip.clipStartTime(), clip.clipEndTime()));
}

// Keeps one rule: the selected clip is shown by the range handle and has no mark, while the others
// have marks. A null clip deselects. Without a timeline nothing changes, not even selectedClip_.
void ZYRVEClipSingleViewController::selectClip(const std::shared_ptr<ZYRVEClipModel>& clip) {
    ZYR_ASSERT_MAIN_THREAD();
    auto timeline = timelineView();
    if (!timeline) return;
    if (clip) {
        // Going from one clip to another, the first gets its mark back and the range is cancelled
        // before the second takes the range over. Selecting the same clip again skips this swap.
        if (selectedClip_ && selectedClip_ != clip) {
            putMarkBack(*selectedClip_);
            timeline->rangeSelectCancel();
        }
        selectedClip_ = clip;
        const clipsingle::Span span{clip->clipStartTime(), clip->clipEndTime()};
        timeline->showRangeSelectAtObject(startupResourceUUID_, span.start, span.end - span.start);
        timeline->removeMarkAtObject(startupResourceUUID_, clip->timelineID());
        // A cursor inside the clip stays where it is: for a clip from 10 to 20, 15 and 20 stay
        // while 25 goes to 10. The player and the timeline are moved together so that they show
        // the same time.
        if (clipsingle::selectionSeeks(timeline->currentTime(), span)) {
            if (auto playback = playbackView()) playback->moveAccuratelyTo(span.start);
            timeline->setCurrentTimeForce(span.start);
        }
        return;
    }
    timeline->hideRangeSelectAtObject(startupResourceUUID_);
    // The mark is rebuilt from selectedClip_, which is why the selection is cleared last.
    if (selectedClip_) putMarkBack(*selectedClip_);
    timeline->rangeSelectCancel();
    selectedClip_.reset();
}

// Called while the handle is dragged: the clip, its cell and the length shown in the label follow
// the drag, while the new picture waits for objectEndRangleSelectBegin(). With nothing selected
// the call is ignored.
void ZYRVEClipSingleViewController::objectOnRangeSelectBegin(const std::string&, double begin, double duration) {
    if (!selectedClip_) return;
    selectedClip_->setClipStartTime(begin);
    selectedClip_->setClipEndTime(begin + duration);
    if (clipCollectionView_) clipCollectionView_->updateClip(selectedClip_);
    updateCurrentMarkLabelWithDuration(duration);
}

void ZYRVEClipSingleViewController::objectEndRangleSelectBegin(const std::string&, double begin, double duration) {
    if (!selectedClip_) return;
    selectedClip_->setClipStartTime(begin);
    selectedClip_->setClipEndTime(begin + duration);
    // The start may have moved, so the picture is taken again at the new start; if that fails the
    // earlier one stays.
    if (auto snapshot = playbackSnapshot(begin)) selectedClip_->setThumbnails({snapshot});
    if (clipCollectionView_) clipCollectionView_->updateClip(selectedClip_);
    hideCurrentMarkLabel();
}

void ZYRVEClipSingleViewController::removeClip(const std::shared_ptr<ZYRVEClipModel>& clip) {
    if (!clip) return;
    if (auto timeline = timelineView()) timeline->removeMarkAtObject(startupResourceUrl_, clip->timelineID());
    // Otherwise the ticks would go on looping over the span of a clip that has been removed. With
    // no selection, playback runs on to the source's end.
    if (selectedClip_ == clip) selectedClip_.reset();
    refreshExportButton();
}

void ZYRVEClipSingleViewController::refreshExportButton() {
    if (auto b = exportBtn()) b->setEnabled(clipCollectionView_ && clipCollectionView_->getCount() > 0);
}

// ---- The mark label

void ZYRVEClipSingleViewController::updateCurrentMarkLabelWithDuration(double seconds) {
    auto label = currentMarkTimeLabel();
    auto timeline = timelineView();
    if (!label || !timeline) return;
    label->setText(clipsingle::markLabelText(seconds));
    // The label is fitted to its new text first, since markLabelFrame() adds its margins to the
    // size the text needs.
    label->sizeToFit();
    label->setFrame(clipsingle::markLabelFrame(label->frame().size, timeline->frame(), timeline->currentTimeLineCGPos()));
    // Only a hidden label is faded in; later calls in the same drag find it visible and just move
    // it.
    if (label->alpha() <= 0) animateAlphaTo(*label, 1, float(kLabelFadeSeconds));
}

void ZYRVEClipSingleViewController::hideCurrentMarkLabel() {
    if (auto label = currentMarkTimeLabel()) animateAlphaTo(*label, 0, float(kLabelFadeSeconds));
}

// ---- Playing

bool ZYRVEClipSingleViewController::respondsToCall(ZYRVETimelineCall call) const {
    return call == ZYRVETimelineCall::moveTimeAccuratelyTo || call == ZYRVETimelineCall::objectOnRangeSelectBegin ||
           call == ZYRVETimelineCall::objectEndRangleSelectBegin;
}

bool ZYRVEClipSingleViewController::respondsToCall(ZYRVEPlaybackViewCall call) const {
    return call == ZYRVEPlaybackViewCall::didTapOnPlayback;
}

void ZYRVEClipSingleViewController::playButtonAction() {
    auto playback = playbackView();
    if (playback && playback->playing())
        pauseAction();
    else
        playAction();
}

void ZYRVEClipSingleViewController::playAction() {
    auto timeline = timelineView();
    auto playback = playbackView();
    if (!timeline || !playback || startupResourceUUID_.empty()) return;
    // Play is refused while the timeline is in any status but Idle, and a second call while
    // playing has no effect.
    if (timeline->timeLineStatus() != ZYRVETimeLineStatusIdle || playback->playing()) return;
    timeline->setTimeLineStatus(ZYRVETimeLineStatusPlaying);
    startPlayer();
}

// Does nothing unless the player is playing, so saveButtonAction(), beginTrim() and closeAction()
// can call it without asking first.
void ZYRVEClipSingleViewController::pauseAction() {
    auto playback = playbackView();
    if (!playback || !playback->playing()) return;
    stopPlayer();
    auto timeline = timelineView();
    if (timeline && timeline->timeLineStatus() == ZYRVETimeLineStatusPlaying)
        timeline->setTimeLineStatus(ZYRVETimeLineStatusIdle);
}

void ZYRVEClipSingleViewController::startPlayer() {
    auto playback = playbackView();
    if (!playback || playback->playing()) return;
    if (auto b = playBtn()) b->setSelected(true);
    attachPlayerTimeObserver();
    // Has to come before the first look below, since playerTimeDidChange() ignores times while the
    // player is not playing.
    playback->play();
    if (auto timeline = timelineView()) timeline->setTimeLineStatus(ZYRVETimeLineStatusPlaying);
    // The observer's first look, as when time starts: a player standing at
    // the source's end stops at once rather than seeming to play.
    if (const auto& player = playback->avPlayer()) playerTimeDidChange(player->currentTimeSeconds());
}

void ZYRVEClipSingleViewController::stopPlayer() {
    auto playback = playbackView();
    if (!playback || !playback->playing()) return;
    if (auto b = playBtn()) b->setSelected(false);
    playback->pause();
    // On Tick::Stop this is reached from within the observer's own block, which does nothing more
    // once playerTimeDidChange() has returned.
    removePlayerTimeObserver();
    if (auto timeline = timelineView()) timeline->setTimeLineStatus(ZYRVETimeLineStatusIdle);
}

void ZYRVEClipSingleViewController::attachPlayerTimeObserver() {
    auto playback = playbackView();
    if (!playback || !playback->avPlayer()) return;
    // The player holds the block through its observer, so a strong pointer in the block would make
    // the player keep itself alive.
    std::weak_ptr<av::Player> weakPlayer = playback->avPlayer();
    // The token is a member: the block's `this` lives as long as it.
    currentPlayerObserver_ = playback->avPlayer()->addPeriodicTimeObserver(
        av::Time::makeWithSeconds(kObserverSeconds, zyrveclipsingle::kObserverTimescale), [this, weakPlayer](av::Time time) {
            // With 20 s from the library and 19.96 s from the player, a tick at 19.96 is passed on
            // as 20. Left as it is, it would count as Follow and the end would never be noticed.
            double t = time.seconds();
            // A source whose pictures end before the length the library gave
            // ends there: the player has stopped at its own end.
            if (auto player = weakPlayer.lock(); player && player->duration().isValid() &&
                                                 t >= player->duration().seconds())
                t = std::max(t, totalPlaybackDuration_);
            playerTimeDidChange(t);
        });
}

void ZYRVEClipSingleViewController::removePlayerTimeObserver() { currentPlayerObserver_.reset(); }

void ZYRVEClipSingleViewController::playerTimeDidChange(double seconds) {
    auto playback = playbackView();
    // A tick that arrives after a pause is dropped here, so it cannot move the cursor or restart
    // playback.
    if (!playback || !playback->playing()) return;
    std::optional<clipsingle::Span> selected;
    // Built from the clip at each tick, so a drag during play changes the loop at once. For a clip
    // from 10 to 20, 9.95 follows, while 9.5 and 20 jump to 10.
    if (selectedClip_) selected = clipsingle::Span{selectedClip_->clipStartTime(), selectedClip_->clipEndTime()};
    switch (clipsingle::tick(seconds, selected, totalPlaybackDuration_)) {
        case clipsingle::Tick::Follow:
            syncTimeForTimeLine(seconds);
            return;
        case clipsingle::Tick::JumpToStart:
            // tick() returns JumpToStart only when it was given a span, so selected holds a value
            // here.
            moveTimeAccuratelyTo(selected->start);
            syncTimeForTimeLine(selected->start);
            // A player that stopped at the source's end plays on from the start.
            playback->play();
            return;
        case clipsingle::Tick::Stop:
            // The cursor first, while the timeline still follows playback.
            syncTimeForTimeLine(totalPlaybackDuration_);
            stopPlayer();
            return;
    }
}

void ZYRVEClipSingleViewController::syncTimeForTimeLine(double seconds) {
    if (auto timeline = timelineView()) timeline->setCurrentTime(seconds);
}

void ZYRVEClipSingleViewController::moveTimeTo(double time) {
    if (auto playback = playbackView()) playback->moveTo(time);
}

void ZYRVEClipSingleViewController::moveTimeAccuratelyTo(double time) {
    if (auto playback = playbackView()) playback->moveAccuratelyTo(time);
}

// ---- Exporting and leaving

void ZYRVEClipSingleViewController::saveButtonAction() {
    if (!clipCollectionView_ || clipCollectionView_->getCount() == 0) return;
    pauseAction();
    // Nothing is exported yet: the alert's second button leads through
    // alertViewClickedButtonAtIndex() to beginTrim().
    showAlert(clipsingle::exportAlert(int(clipCollectionView_->getCount())));
}

void ZYRVEClipSingleViewController::exitAction() {
    // Without clips there is nothing to lose, so the screen closes without asking.
    if (!clipCollectionView_ || clipCollectionView_->getCount() == 0) {
        closeAction();
        return;
    }
    // Playback is not paused for this question; choosing export or exit pauses it, and cancel
    // leaves it running.
    showAlert(clipsingle::exitSaveAlert());
}

void ZYRVEClipSingleViewController::beginTrim() {
    if (!clipCollectionView_) return;
    auto clips = clipCollectionView_->getClips();
    if (clips.empty()) return;
    pauseAction();
    // Counted before the clips are moved into the export view, because the alert for a failed
    // start still needs the number.
    const int total = int(clips.size());
    auto weak = weakSelf();
    // exportDidEnd() resets exportView_, so it is queued on the main queue and not called from
    // inside the export view's own callback. The weak pointer lets the screen go while an export
    // runs.
    exportView_ = ZYRVEClipExportView::initWithExportClips(
        std::move(clips),
        [weak](bool error, int count, int exported) {
            dispatch::asyncMain([weak, error, count, exported] {
                if (auto me = weak.lock()) me->exportDidEnd(error, count, exported);
            });
        },
        saveVideo_);
    // No export view means that no clip was written, hence 0 of the total.
    if (!exportView_) {
        showAlert(clipsingle::exportErrorAlert(0, total));
        return;
    }
    exportView_->show();
}

void ZYRVEClipSingleViewController::exportDidEnd(bool error, int total, int exported) {
    exportView_.reset();
    // Of 3 clips, 3 exported without an error closes the screen and 2 without an error, as after a
    // cancel, keeps it open. With an error the alert gives both numbers.
    switch (clipsingle::exportEnd(error, total, exported)) {
        case clipsingle::ExportEnd::ShowError:
            showAlert(clipsingle::exportErrorAlert(exported, total));
            return;
        case clipsingle::ExportEnd::Close:
            closeAction();
            return;
        case clipsingle::ExportEnd::Stay:
            return;
    }
}

void ZYRVEClipSingleViewController::closeAction() {
    pauseAction();
    // The exit button, an alert's button and a finished export can each lead here, and the flag
    // lets only the first of them dismiss the screen.
    if (closing_) return;
    closing_ = true;
    dismiss(true);
}

// ---- Alerts

void ZYRVEClipSingleViewController::showAlert(const clipsingle::Alert& alert) {
    std::vector<std::string> others;
    // Starts at 1 because the first key is the cancel button, passed separately. The order is
    // kept, so the index of a tapped button means the same to alertAction().
    for (std::size_t i = 1; i < alert.buttonKeys.size(); ++i) others.push_back(ui::localizedString(alert.buttonKeys[i]));
    const std::string cancel = alert.buttonKeys.empty() ? std::string() : ui::localizedString(alert.buttonKeys.front());
    // One alert is up at a time: the earlier one is dismissed before its pointer is replaced.
    if (alertView_) alertView_->dismiss();
    alertView_ = std::make_shared<ui::AlertView>(ui::localizedString(alert.titleKey), alert.message,
                                                 std::static_pointer_cast<ZYRVEClipSingleViewController>(self()),
                                                 cancel, std::move(others));
    // Set before the alert is shown, since the tag is what later tells which question a tapped
    // button answers.
    alertView_->setTag(alert.tag);
    alertTag_ = alert.tag;
    alertView_->show();
}

void ZYRVEClipSingleViewController::alertViewClickedButtonAtIndex(ui::AlertView& alertView, int buttonIndex) {
    // The tag is read from the alert that was tapped and not from alertTag_, so a button is judged
    // by its own alert. Export in the exit alert starts the export at once, without the count
    // being confirmed first.
    switch (clipsingle::alertAction(int(alertView.tag()), buttonIndex)) {
        case clipsingle::AlertAction::Close:
            closeAction();
            return;
        case clipsingle::AlertAction::Export:
            beginTrim();
            return;
        case clipsingle::AlertAction::Stay:
        case clipsingle::AlertAction::Ignore:
            return;
    }
}
