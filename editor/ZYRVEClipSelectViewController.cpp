/*
 * Edits one clip's start and end against its source. When the view loads, the timeline is
 * configured first, then the source is opened and put on both the timeline and the player under
 * one URL used as id. After that the copied clip is the shared state: range drags write its start
 * and end, and the player's ticks read them back, so a drag changes the loop while it plays.
 * Starting and stopping change the player, its two observers and the timeline's status together.
 * Leaving cancels the thumbnails and pauses before the dismissal.
 */
#include "editor/ZYRVEClipSelectViewController.h"
#include "editor/ZYRVEMediaURL.h"

#include "VEKernel/Film/VEVideoSegment.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "av/Asset.h"
#include "av/Composition.h"
#include "av/ImageGenerator.h"
#include "av/Player.h"
#include "dispatch/Dispatch.h"
#include "editor/ZYRVEClipModel.h"
#include "editor/ZYRVESingleThumbnail.h"
#include "editor/ZYRVETemplateSegment.h"
#include "editor/timeline/ZYRVETimeLineView.h"
#include "fnd/Console.h"
#include "fnd/ThreadCheck.h"
#include "photos/PhotoLibrary.h"
#include "ui/Button.h"
#include "ui/ClassRegistry.h"
#include "ui/Label.h"

namespace zyrve_clip_select {

// The source as it is: each picture and sound track over its whole length.
av::PlayerItem playerItemOf(const std::shared_ptr<av::Asset>& asset) {
    auto composition = std::make_shared<av::MutableComposition>();
    for (const auto& track : asset->tracks()) {
        if (track.mediaType != av::MediaType::Video && track.mediaType != av::MediaType::Audio) continue;
        auto into = composition->addMutableTrack(track.mediaType);
        // A track whose range cannot be inserted is taken out again, so the composition keeps no
        // empty track for it.
        if (!into->insertTimeRange(track.timeRange, track, av::Time::zero())) {
            composition->removeTrack(into);
            continue;
        }
        // The size is taken only while the composition still has no width, so with two video
        // tracks the first to go in with a positive width settles it, and the later one passes on
        // neither its size nor its turn.
        if (track.mediaType == av::MediaType::Video && composition->naturalSize().width <= 0) {
            into->setPreferredTransform(track.preferredTransform);
            composition->setNaturalSize(track.naturalSize);
        }
    }
    return {composition, nullptr, nullptr};
}

}  // namespace zyrve_clip_select

// Both pointers may be null: without a slot the limits are 0 and 0, and without a clip start()
// returns early and range changes are ignored. model_ reads target_slot_ because the parameter has
// been moved from by then, which relies on target_slot_ being declared before model_.
ZYRVEClipSelectViewController::ZYRVEClipSelectViewController(std::shared_ptr<ZYRVEClipModel> clip,
                                                             std::shared_ptr<ZYRVETemplateSegment> slot,
                                                             std::string uuid)
    : target_clip_(clip ? clip->copy() : nullptr),
      target_slot_(std::move(slot)),
      target_uuid_(std::move(uuid)),
      model_(target_slot_ ? target_slot_->duration() : 0) {
    // A nib refers to its custom views by class name, so both classes are registered before it is
    // set up.
    ZYRVEPlaybackView::registerClass();
    ui::ClassRegistry::shared().registerClass<ZYRVETimeLineView>("ZYRVETimeLineView");
    initWithDefaultNib();
}

// Covers a screen that goes without leave(); after leave() the generator is already reset and this
// does nothing.
ZYRVEClipSelectViewController::~ZYRVEClipSelectViewController() { cancelThumbnails(); }

void ZYRVEClipSelectViewController::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("playbackView", playbackView_);
    outlets.outlet("timelineView", timelineView_);
    outlets.outlet("currentMarkTimeLabel", currentMarkTimeLabel_);
    outlets.outlet("backBtn", backBtn_);
    outlets.outlet("doneBtn", doneBtn_);
    outlets.action("closeAction", [this](ui::Control&, const ui::Event*) { closeAction(); });
    outlets.action("doneAction:", [this](ui::Control&, const ui::Event*) { doneAction(); });
}

void ZYRVEClipSelectViewController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    // The timeline needs its scale, track position and delegate before start() puts the section
    // and the range on it.
    setupUI();
    start();
}

void ZYRVEClipSelectViewController::setupUI() {
    auto me = std::static_pointer_cast<ZYRVEClipSelectViewController>(self());
    if (auto timeline = timelineView()) {
        // Centres the main track: a timeline 200 high with a track 60 high gives a y of 70.
        timeline->setDefault_maintrack_ypos(
            float(timeline->bounds().size.height / 2 - timeline->default_track_hight() / 2));
        timeline->setDefault_timeline_scale(
            ZYRVEClipSelectModel::timelineScale(UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad));
        timeline->setupUI();
        timeline->setTimelineDelegate(std::static_pointer_cast<ZYRVETimelineDelegate>(me));
        // Just the minimum is set here; the maximum is offered through
        // rangeSelectMaxDurationForObject().
        timeline->setDefault_rangeselect_min_duration(model_.minDuration());
    }
    if (auto playback = playbackView())
        playback->setPlaybackDelegate(std::static_pointer_cast<ZYRVEPlaybackViewDelegate>(me));
}

void ZYRVEClipSelectViewController::start() {
    ZYR_ASSERT_MAIN_THREAD();
    auto timeline = timelineView();
    // Without a clip, a source or a timeline the screen stays up but empty, and playAction() later
    // finds no player item.
    if (!target_clip_ || !target_clip_->sourceObject() || !timeline) return;
    const std::string url = target_clip_->sourceObject()->veAccessUrl();
    auto asset = ZYRVEOpenMediaURL(url);
    if (!asset) {
        fnd::consoleLog("ZYRVEClipSelectViewController: no movie at %@", url);
        return;
    }
    // Set before the player gets its item: while it is 0, a tick at any time from 0 on counts as
    // past the source's end.
    totalPlaybackDuration_ = asset->duration().seconds();

    // The URL is the uuid of the section, of the range selection and of the thumbnails, which is
    // how the calls below all mean the same section. Its maximum length equals its length, as the
    // whole source is already in it.
    auto segment = std::make_shared<VEVideoSegment>();
    segment->setUuid(url);
    segment->setURL(url);
    segment->setStartTimeInTrack(av::Time::make(0, ZYRVEPlaybackView::kTimeScale));
    segment->setSplitTime(av::Time::make(0, ZYRVEPlaybackView::kTimeScale));
    segment->setDurationTime(asset->duration());
    segment->setMaxOfDurationTime(asset->duration());
    startupResourceUUID_ = url;
    timeline->addVideoSegment(segment);
    timeline->rangeSelectOn(url, true);
    if (auto playback = playbackView()) playback->setupPlayerItem(zyrve_clip_select::playerItemOf(asset), nullptr);

    // Records come on the generator's thread; the screen is looked up on the main queue.
    std::weak_ptr<ui::ViewController> weakSelf = self();
    // The screen owns the generator, so the callback holds the screen weakly; a strong pointer
    // could keep both alive in a cycle.
    generator_ = ZYRVESingleThumbnail::MockThumbnailForVideo(
        url, 0, totalPlaybackDuration_, ZYRVEClipSelectModel::kThumbnailSpacing,
        [weakSelf, url](std::shared_ptr<ZYRVESingleThumbnail> record) {
            record->setUuid(url);
            dispatch::asyncMain([weakSelf, record = std::move(record)] {
                // Locking here and not on the generator's thread keeps the screen's last
                // reference, and so its destructor, on the main thread.
                auto me = std::static_pointer_cast<ZYRVEClipSelectViewController>(weakSelf.lock());
                if (!me) return;
                if (auto t = me->timelineView()) t->addThumbnail(record);
            });
        });

    timeline->showRangeSelectAtObject(url, target_clip_->clipStartTime(), target_clip_->clipDuration());
    // The cursor is placed in the status the timeline has when ticks move it; Idle has to follow,
    // since playAction() refuses any other status.
    timeline->setTimeLineStatus(ZYRVETimeLineStatusPlaying);
    timeline->setCurrentTime(target_clip_->clipStartTime());
    timeline->setTimeLineStatus(ZYRVETimeLineStatusIdle);
}

// ---- Playing

void ZYRVEClipSelectViewController::playButtonAction() {
    auto playback = playbackView();
    if (playback && playback->playing())
        pauseAction();
    else
        playAction();
}

void ZYRVEClipSelectViewController::playAction() {
    auto timeline = timelineView();
    auto playback = playbackView();
    // Nothing to play when the source did not open.
    if (!timeline || !playback || !playback->avPlayer() || !playback->currentPlayerItem()) return;
    // A timeline that is not idle keeps its status and nothing starts; a second call while playing
    // does nothing either.
    if (timeline->timeLineStatus() != ZYRVETimeLineStatusIdle || playback->playing()) return;
    timeline->setTimeLineStatus(ZYRVETimeLineStatusPlaying);
    startPlayer();
}

void ZYRVEClipSelectViewController::pauseAction() {
    auto playback = playbackView();
    if (!playback || !playback->playing()) return;
    stopPlayer();
}

void ZYRVEClipSelectViewController::startPlayer() {
    auto playback = playbackView();
    if (!playback || playback->playing() || !playback->avPlayer() || !playback->currentPlayerItem()) return;
    // The observers are attached before playing begins, and their tokens are kept as members
    // because stopPlayer() ends the calls by resetting them.
    currentPlayerObserver_ = playback->avPlayer()->addPeriodicTimeObserver(
        av::Time::make(ZYRVEClipSelectModel::kObserverValue, ZYRVEClipSelectModel::kObserverTimescale),
        [this](av::Time t) { onPlayerTime(t.seconds()); });
    // The player's last time may fall short of the source's length by its
    // rounding, and a player at its end plays no more: its end is the end.
    currentPlayerEndObserver_ =
        playback->avPlayer()->observeDidPlayToEnd([this] { onPlayerTime(totalPlaybackDuration_); });
    // With a range of 4 to 9, a player at 2 or 9.5 starts from 4 and one at 6 plays on. At exactly
    // 9 it also plays on, and the next tick loops it.
    const double now = playback->avPlayer()->currentTimeSeconds();
    std::optional<double> from;
    if (target_clip_)
        from = ZYRVEClipSelectModel::playFrom(now, {target_clip_->clipStartTime(), target_clip_->clipEndTime()});
    if (from)
        playback->playAt(*from);
    else
        playback->play();
    if (auto timeline = timelineView()) timeline->setTimeLineStatus(ZYRVETimeLineStatusPlaying);
}

void ZYRVEClipSelectViewController::stopPlayer() {
    auto playback = playbackView();
    if (!playback || !playback->playing()) return;
    playback->pause();
    currentPlayerObserver_.reset();
    currentPlayerEndObserver_.reset();
    // Only Playing goes back to Idle, so a status the timeline has taken on for another reason is
    // left alone.
    if (auto timeline = timelineView(); timeline && timeline->timeLineStatus() == ZYRVETimeLineStatusPlaying)
        timeline->setTimeLineStatus(ZYRVETimeLineStatusIdle);
}

// Both observers end up here. The range is built from the clip on each call, so handles moved
// during play count from the next tick. With a clip there is a range, so Stop is reached only when
// target_clip_ is null.
void ZYRVEClipSelectViewController::onPlayerTime(double t) {
    auto timeline = timelineView();
    auto playback = playbackView();
    if (!timeline || !playback) return;
    std::optional<ZYRVEClipSelectModel::Range> range;
    if (target_clip_) range = ZYRVEClipSelectModel::Range{target_clip_->clipStartTime(), target_clip_->clipEndTime()};
    const auto tick = ZYRVEClipSelectModel::tick(t, range, totalPlaybackDuration_);
    switch (tick.action) {
        case ZYRVEClipSelectModel::TickAction::Follow:
            timeline->setCurrentTime(tick.cursor);
            break;
        case ZYRVEClipSelectModel::TickAction::Loop:
            // An exact seek that also plays on: a range that ends with the
            // source leaves the player stopped at its end.
            playback->playAt(tick.cursor);
            timeline->setCurrentTime(tick.cursor);
            break;
        case ZYRVEClipSelectModel::TickAction::Stop:
            // The cursor is put at the end before stopPlayer() takes the timeline out of its
            // playing status.
            timeline->setCurrentTime(tick.cursor);
            stopPlayer();
            break;
    }
}

// ---- The timeline's calls

bool ZYRVEClipSelectViewController::respondsToCall(ZYRVETimelineCall call) const {
    switch (call) {
        case ZYRVETimelineCall::moveTimeAccuratelyTo:
        case ZYRVETimelineCall::rangeSelectMinDurationForObject:
        case ZYRVETimelineCall::rangeSelectMaxDurationForObject:
        case ZYRVETimelineCall::objectOnRangeSelectBegin:
        case ZYRVETimelineCall::objectEndRangleSelectBegin:
            return true;
        default:
            return false;
    }
}

void ZYRVEClipSelectViewController::moveTimeTo(double time) {
    if (auto playback = playbackView()) playback->moveTo(time);
}

void ZYRVEClipSelectViewController::moveTimeAccuratelyTo(double time) {
    if (auto playback = playbackView()) playback->moveAccuratelyTo(time);
}

// There is one section on the timeline, so the uuid is not looked at. A slot of 3 s answers 3 here
// and 6 for the maximum.
double ZYRVEClipSelectViewController::rangeSelectMinDurationForObject(const std::string&) {
    return model_.minDuration();
}

double ZYRVEClipSelectViewController::rangeSelectMaxDurationForObject(const std::string&) {
    return model_.maxDuration();
}

// The timeline speaks of begin and duration, the clip of start and end: a begin of 2.5 with a
// duration of 4 is stored as 2.5 and 6.5.
void ZYRVEClipSelectViewController::objectOnRangeSelectBegin(const std::string&, double begin, double duration) {
    if (!target_clip_) return;
    target_clip_->setClipStartTime(begin);
    target_clip_->setClipEndTime(begin + duration);
}

void ZYRVEClipSelectViewController::objectEndRangleSelectBegin(const std::string& uuid, double begin,
                                                               double duration) {
    objectOnRangeSelectBegin(uuid, begin, duration);
}

// ---- The player's tap

bool ZYRVEClipSelectViewController::respondsToCall(ZYRVEPlaybackViewCall call) const {
    return call == ZYRVEPlaybackViewCall::didTapOnPlayback;
}

void ZYRVEClipSelectViewController::didTapOnPlayback() { playButtonAction(); }

// ---- Leaving

void ZYRVEClipSelectViewController::doneAction() { leave(true); }

void ZYRVEClipSelectViewController::closeAction() { leave(false); }

// Playback is paused while the views are still there, and the delegate is told from the
// dismissal's completion. If the screen or the delegate has gone by then, nothing is handed over.
void ZYRVEClipSelectViewController::leave(bool tellDelegate) {
    ZYR_ASSERT_MAIN_THREAD();
    cancelThumbnails();
    pauseAction();
    std::weak_ptr<ui::ViewController> weakSelf = self();
    dismiss(true, [weakSelf, tellDelegate] {
        auto me = std::static_pointer_cast<ZYRVEClipSelectViewController>(weakSelf.lock());
        if (!me || !tellDelegate || !me->target_clip_) return;
        auto delegate = me->selectDelegate_.lock();
        if (delegate && delegate->respondsToDidModifyClip())
            delegate->didModifyClip(me->target_clip_, me->target_uuid_);
    });
}

// Resetting the generator makes a second call do nothing, as when the destructor follows leave().
// Records already queued on the main queue can still reach the timeline while the screen lives.
void ZYRVEClipSelectViewController::cancelThumbnails() {
    if (!generator_) return;
    generator_->cancelAllCGImageGeneration();
    generator_.reset();
}
