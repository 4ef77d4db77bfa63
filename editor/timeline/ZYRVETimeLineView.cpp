/*
 * Lays out clips, template slots and music bars on a scrolling strip and keeps media time and
 * scroll offset in step under a cursor. Content changes edit a table keyed by uuid and two tracks,
 * then pass through manageTracksByContentChange, which sorts and anchors, to manageTracksUI, which
 * sets frames and scrolls. A scroll in idle status becomes a time in manageCurrentTimeByScroller
 * and goes to the delegate; during playback a new time becomes a scroll in
 * manageTracksByCurrentTime. The current object and the offset into it are the shared anchor for
 * relayout. viewDidInit must run before setupUI, which needs the containers made there.
 */
#include "editor/timeline/ZYRVETimeLineView.h"

#include <algorithm>
#include <cmath>

#include "VEKernel/Film/FilmMusic/VEMusicSegment.h"
#include "VEKernel/Film/VEVideoSegment.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "dispatch/Dispatch.h"
#include "editor/ZYRVESingleThumbnail.h"
#include "editor/ZYRVETemplateSlotObject.h"
#include "fnd/Clock.h"
#include "fnd/RunLoop.h"
#include "fnd/ThreadCheck.h"

namespace {
// Lookups compare media times at the object's start time scale; a start made
// at a coarse scale (zero is 0/1) would round every time to whole seconds.
constexpr std::int32_t kLookupTimescale = 600;

// Builds t at the finer of the object's own scale and 600: a start at scale 30 is compared at 600,
// one at 44100 keeps 44100.
av::Time lookupTime(double t, const ZYRVETimeLineObject& object) {
    return av::Time::makeWithSeconds(t, std::max(object.startTime().timescale, kLookupTimescale));
}

// The object's range [start, start + duration) holds t.
bool holdsTime(const ZYRVETimeLineObject& object, double t) {
    // The end is excluded, so where one object ends at 4 s and the next starts there, 4 s belongs
    // to the later one.
    auto time = lookupTime(t, object);
    return !(time < object.startTime()) && time < object.endTime();
}

bool startsAtOrAfter(const ZYRVETimeLineObject& object, double t) {
    return !(object.startTime() < lookupTime(t, object));
}

double rightEdge(const ZYRVETimeLineObject& object) { return object.frame().maxX(); }
}  // namespace

std::shared_ptr<ZYRVETimeLineView> ZYRVETimeLineView::create() { return ZYRView::create<ZYRVETimeLineView>(); }

// The gesture targets hold a raw pointer to this view, so they have to be taken off before the
// members go.
ZYRVETimeLineView::~ZYRVETimeLineView() {
    // A press still held may outlive the view in the window's gesture arena.
    for (ui::GestureRecognizer* recognizer :
         {static_cast<ui::GestureRecognizer*>(timelinePinchGR_.get()),
          static_cast<ui::GestureRecognizer*>(longPressGR_.get()), static_cast<ui::GestureRecognizer*>(tapGR_.get())})
        if (recognizer) recognizer->removeTarget(this);
    stopTimer(moveSegment_moveTimer_);
    stopTimer(slogDrag_moveTimer_);
    stopTimer(rangeSelect_moveTimer_);
    stopTimer(rangeTrim_moveTimer_);
    timelineObjects_.clear();
    mainTrack_.clear();
}

// Gives this view as a weak delegate pointer of interface I, so the view's own gestures and
// objects do not keep it alive. It needs a shared_ptr that already owns the view, so it cannot be
// used in the constructor or the destructor.
template <class I>
std::weak_ptr<I> ZYRVETimeLineView::selfAs() {
    return std::static_pointer_cast<ZYRVETimeLineView>(shared_from_this());
}

void ZYRVETimeLineView::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("content", content_);
    outlets.outlet("currentMarkView", currentMarkView_);
    outlets.outlet("editScroller", editScroller_);
}

void ZYRVETimeLineView::viewDidInit() {
    auto size = bounds().size;
    default_timelinemark_xpos_ = float(size.width / 3);
    default_timeline_scale_ = kDefaultScale;
    default_timeline_max_sacle_ = kDefaultMaxScale;
    default_timeline_min_scale_ = kDefaultMinScale;
    default_timeline_inset_ = kDefaultInset;
    default_track_hight_ = UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad ? kTrackHeightPad : kTrackHeight;
    default_audio_track_hight_ = kAudioTrackHeight;
    // Uses both track heights, so they must be set first. With a frame height of 200 and tracks of
    // 60 and 30, the main track starts at (200 - 60 - 30) * 0.5 - 8 = 47 and the audio track at 47
    // + 60 + 5 = 112.
    default_maintrack_ypos_ = float((frame().size.height - default_track_hight_ - default_audio_track_hight_) * 0.5 - 8);
    default_audio_track_ypos_ = default_maintrack_ypos_ + default_track_hight_ + 5;
    default_segment_auto_move_region_ = kAutoMoveRegion;
    default_rangeselect_min_duration_ = kRangeSelectMinDuration;
    default_rangeselect_max_duration_ = kRangeSelectMaxDuration;
    mainTrack_.clear();
    audioTrack_.clear();
    timelineObjects_.clear();
    // The containers exist from here on but join the scroller in setupUI; objects can be added and
    // laid out before that.
    mainTrackContainer_ = std::make_shared<ZYRView>(ui::Rect{});
    audioTrackContainer_ = std::make_shared<ZYRView>(ui::Rect{});
    initGestures();
    adaptAutoLayout();
}

void ZYRVETimeLineView::adaptAutoLayout() {
    if (auto background = content()) background->setFrame(bounds());
}

void ZYRVETimeLineView::initGestures() {
    timelinePinchGR_ = std::make_shared<ui::PinchGestureRecognizer>();
    // The second argument is the key under which the destructor removes this target again.
    timelinePinchGR_->addTarget(
        [this](ui::GestureRecognizer& r) { scaleTimeline(static_cast<ui::PinchGestureRecognizer&>(r)); }, this);
    // As the delegate, this view is asked in gestureRecognizerShouldRecognizeSimultaneously
    // whether the pinch may run beside the strip's pan.
    timelinePinchGR_->setDelegate(selfAs<ui::GestureRecognizerDelegate>());
    addGestureRecognizer(timelinePinchGR_);
    longPressGR_ = std::make_shared<ui::LongPressGestureRecognizer>();
    longPressGR_->minimumPressDuration = kLongPressSeconds;
    longPressGR_->numberOfTouchesRequired = 1;
    longPressGR_->addTarget(
        [this](ui::GestureRecognizer& r) { longPressTimeline(static_cast<ui::LongPressGestureRecognizer&>(r)); },
        this);
    addGestureRecognizer(longPressGR_);
    tapGR_ = std::make_shared<ui::TapGestureRecognizer>();
    tapGR_->numberOfTapsRequired = 1;
    tapGR_->numberOfTouchesRequired = 1;
    tapGR_->addTarget([this](ui::GestureRecognizer& r) { tapTimeline(static_cast<ui::TapGestureRecognizer&>(r)); },
                      this);
    addGestureRecognizer(tapGR_);
}

// Resets the scale to its default and attaches the containers. Without a scroller it stops after
// the cursor, scale and colours, and no layout is done.
void ZYRVETimeLineView::setupUI() {
    ZYR_ASSERT_MAIN_THREAD();
    if (auto cursor = currentMarkView()) {
        auto f = cursor->frame();
        f.origin.x = default_timelinemark_xpos_;
        cursor->setFrame(f);
    }
    currentTimeSacle_ = default_timeline_scale_;
    zoomScale_ = 1;
    mainTrackContainer_->setBackgroundColor(ui::Color::clear());
    audioTrackContainer_->setBackgroundColor(ui::Color::clear());
    auto scroller = editScroller();
    if (!scroller) return;
    scroller->addSubview(mainTrackContainer_);
    scroller->addSubview(audioTrackContainer_);
    scroller->setBounces(true);
    scroller->setAlwaysBounceVertical(false);
    scroller->setAlwaysBounceHorizontal(true);
    scroller->setShowsHorizontalScrollIndicator(false);
    scroller->setShowsVerticalScrollIndicator(false);
    // The strip zooms by the timeline's own pinch; the scroller's would take the fingers first.
    if (auto pinch = scroller->pinchGestureRecognizer()) pinch->setEnabled(false);
    scroller->setContentOffset({0, 0});
    resetScrollerInsets();
    // Set after the first offset and insets, so that on the first call those changes do not come
    // back through scrollViewDidScroll as a time.
    scroller->setDelegate(selfAs<ui::ScrollViewDelegate>());
    // An empty strip rests with its start under the cursor from the first.
    manageTracksByContentChange();
}

// The insets let both ends of the content reach the cursor. With a width of 390 the cursor stands
// at 130, the left inset is 130 and the right one 260, so the offset runs from -130 (start under
// the cursor) to the content width minus 130 (end under the cursor).
void ZYRVETimeLineView::resetScrollerInsets() {
    if (auto scroller = editScroller())
        scroller->setContentInset({0, default_timelinemark_xpos_, 0, bounds().size.width - default_timelinemark_xpos_});
}

// Keeps the cursor at a third of the new width and fits the insets to it. The objects' frames
// depend on scale and time, not on this width, so they are not laid out here.
void ZYRVETimeLineView::setFrame(const ui::Rect& frame) {
    ZYRView::setFrame(frame);
    default_timelinemark_xpos_ = float(bounds().size.width / 3);
    if (auto cursor = currentMarkView()) {
        auto f = cursor->frame();
        f.origin.x = default_timelinemark_xpos_;
        cursor->setFrame(f);
    }
    resetScrollerInsets();
}

float ZYRVETimeLineView::currentTimeLineCGPos() const {
    auto cursor = currentMarkView();
    return cursor ? float(cursor->frame().x()) : 0;
}

// Lowering the limit below the scale in use pulls the scale down and lays the tracks out again; a
// limit at or above it changes nothing on screen. The setter for the lower limit mirrors this.
void ZYRVETimeLineView::setDefault_timeline_max_sacle(float scale) {
    default_timeline_max_sacle_ = scale;
    if (scale < currentTimeSacle_) {
        currentTimeSacle_ = scale;
        manageTracksByContentChange();
    }
}

void ZYRVETimeLineView::setDefault_timeline_min_scale(float scale) {
    default_timeline_min_scale_ = scale;
    if (scale > currentTimeSacle_) {
        currentTimeSacle_ = scale;
        manageTracksByContentChange();
    }
}

// ---- Content

ZYRVETimeLineObjectPtr ZYRVETimeLineView::objectForUuid(const std::string& uuid) const {
    auto it = timelineObjects_.find(uuid);
    return it == timelineObjects_.end() ? nullptr : it->second;
}

// Gives null for an unknown uuid and also for one that names a slot or a music bar, since the
// table holds objects of both tracks. The mark and range methods rely on this to skip objects that
// are not fragments.
std::shared_ptr<ZYRVETimeLineFragmentObject> ZYRVETimeLineView::fragmentForUuid(const std::string& uuid) const {
    return std::dynamic_pointer_cast<ZYRVETimeLineFragmentObject>(objectForUuid(uuid));
}

// An entry under the same uuid would be replaced while its object stayed in the track, so the add
// methods check for the uuid first.
void ZYRVETimeLineView::registerObject(const ZYRVETimeLineObjectPtr& object) {
    timelineObjects_[object->uuid()] = object;
}

// A segment whose uuid is already in the table is ignored. The object is appended at the end of
// the track; its place on the strip comes from the sort by start time in
// manageTracksByContentChange, so segments may be added in any order.
void ZYRVETimeLineView::addVideoSegment(const std::shared_ptr<VEVideoSegment>& segment) {
    ZYR_ASSERT_MAIN_THREAD();
    if (!segment || objectForUuid(segment->uuid())) return;
    auto object = std::make_shared<ZYRVETimeLineFragmentObject>(segment);
    object->setRangeSelectDelegate(selfAs<ZYRVETimeLineRangeSelectDelegate>());
    object->setRangeTrimDelegate(selfAs<ZYRVETimeLineRangeTrimDelegate>());
    object->setTimelineDelegate(selfAs<ZYRVETimeLineObjectDelegate>());
    registerObject(object);
    mainTrack_.push_back(object);
    mainTrackContainer_->addSubview(object);
    manageTracksByContentChange();
}

void ZYRVETimeLineView::updateVideoSegment(const std::shared_ptr<VEVideoSegment>& segment) {
    ZYR_ASSERT_MAIN_THREAD();
    if (!segment) return;
    if (auto object = fragmentForUuid(segment->uuid())) object->updateWithSegment(segment);
    manageTracksByContentChange();
}

// Takes all new segment data at once, then does a single animated layout in a later turn of the
// main queue. The block holds the view weakly, so a view that goes away meanwhile is not laid out.
void ZYRVETimeLineView::updateVideoSegments(const std::vector<std::shared_ptr<VEVideoSegment>>& segments) {
    ZYR_ASSERT_MAIN_THREAD();
    for (const auto& segment : segments)
        if (segment)
            if (auto object = fragmentForUuid(segment->uuid())) object->updateWithSegment(segment);
    std::weak_ptr<ZYRVETimeLineView> weak = std::static_pointer_cast<ZYRVETimeLineView>(shared_from_this());
    dispatch::asyncMain([weak] {
        if (auto self = weak.lock())
            ui::View::animate(kUpdateSegmentsSeconds, [self] { self->manageTracksByContentChange(); });
    });
}

// Ends the selection while the object is still in the table and the track, so a delegate told of
// the change can still look it up. The caller must pass a pointer of its own, not an element of
// mainTrack_, because the erase would move the elements under the reference. The caller also does
// the layout; there manageTracksByContentChange finds that a removed current object is no longer
// registered and picks another.
void ZYRVETimeLineView::removeMainTrackObject(const ZYRVETimeLineObjectPtr& object) {
    if (currentSelectedObject_ == object) setCurrentSelectedObject(nullptr);
    object->setSelected(false);
    timelineObjects_.erase(object->uuid());
    std::erase(mainTrack_, object);
    object->removeFromSuperview();
}

void ZYRVETimeLineView::removeVideoSegment(const std::shared_ptr<VEVideoSegment>& segment) {
    ZYR_ASSERT_MAIN_THREAD();
    if (!segment) return;
    auto object = objectForUuid(segment->uuid());
    // The table also holds music objects, so the search in mainTrack_ keeps a uuid of the audio
    // track from being removed here.
    if (!object || std::find(mainTrack_.begin(), mainTrack_.end(), object) == mainTrack_.end()) return;
    removeMainTrackObject(object);
    manageTracksByContentChange();
}

// Clears slot objects too, since they share the main track with the fragments. Entries are erased
// one by one because the music objects in the same table must stay.
void ZYRVETimeLineView::removeAllVideoSegments() {
    ZYR_ASSERT_MAIN_THREAD();
    setCurrentSelectedObject(nullptr);
    for (const auto& object : mainTrack_) {
        timelineObjects_.erase(object->uuid());
        object->removeFromSuperview();
    }
    mainTrack_.clear();
    manageTracksByContentChange();
}

void ZYRVETimeLineView::setSelectSegment(const std::string& uuid, bool state) {
    ZYR_ASSERT_MAIN_THREAD();
    auto object = objectForUuid(uuid);
    if (!object) return;
    setCurrentSelectedObject(state ? object : nullptr);
    object->setSelected(state);
}

// Does nothing outside slot mode, for a uuid already in use, or when the slot's layout resource
// does not load.
void ZYRVETimeLineView::addTemplateSlot(const std::shared_ptr<ZYRVETemplateSlotObject>& slot) {
    ZYR_ASSERT_MAIN_THREAD();
    if (!enableSlotMode_ || !slot || objectForUuid(slot->uuid())) return;
    auto object = ZYRVETimeLineSlotObject::initWithSlotInfo(slot);
    if (!object) return;
    object->setTimelineDelegate(selfAs<ZYRVETimeLineObjectDelegate>());
    registerObject(object);
    mainTrack_.push_back(object);
    mainTrackContainer_->addSubview(object);
    manageTracksByContentChange();
}

void ZYRVETimeLineView::updateTemplateSlot(const std::shared_ptr<ZYRVETemplateSlotObject>& slot) {
    ZYR_ASSERT_MAIN_THREAD();
    if (!enableSlotMode_ || !slot) return;
    if (auto object = std::dynamic_pointer_cast<ZYRVETimeLineSlotObject>(objectForUuid(slot->uuid())))
        object->updateWithSlotInfo(slot);
}

// Music shares the uuid table with clips and slots, so a uuid used on either track blocks the add.
void ZYRVETimeLineView::addMusicSegment(const std::shared_ptr<VEMusicSegment>& segment) {
    ZYR_ASSERT_MAIN_THREAD();
    if (!segment || objectForUuid(segment->uuid())) return;
    auto object = std::make_shared<ZYRVETimeLineAudioObject>(segment);
    registerObject(object);
    audioTrack_.push_back(object);
    audioTrackContainer_->addSubview(object);
    manageTracksByContentChange();
}

void ZYRVETimeLineView::updateMusicSegment(const std::shared_ptr<VEMusicSegment>& segment) {
    ZYR_ASSERT_MAIN_THREAD();
    if (!segment) return;
    if (auto object = std::dynamic_pointer_cast<ZYRVETimeLineAudioObject>(objectForUuid(segment->uuid())))
        object->updateWithMusicSegment(segment);
    manageTracksByContentChange();
}

void ZYRVETimeLineView::removeMusicSegment(const std::shared_ptr<VEMusicSegment>& segment) {
    ZYR_ASSERT_MAIN_THREAD();
    if (!segment) return;
    auto object = std::dynamic_pointer_cast<ZYRVETimeLineAudioObject>(objectForUuid(segment->uuid()));
    if (!object) return;
    timelineObjects_.erase(object->uuid());
    std::erase(audioTrack_, object);
    object->removeFromSuperview();
    manageTracksByContentChange();
}

void ZYRVETimeLineView::addThumbnail(std::shared_ptr<ZYRVESingleThumbnail> thumbnail) {
    if (!thumbnail) return;
    // Called on generator threads: the table belongs to the main thread, so
    // the lookup waits for it there; the object stores the record under its own lock.
    std::weak_ptr<ZYRVETimeLineView> weak = std::static_pointer_cast<ZYRVETimeLineView>(shared_from_this());
    dispatch::asyncMain([weak, thumbnail = std::move(thumbnail)]() mutable {
        auto self = weak.lock();
        if (!self) return;
        // The lookup happens when the block runs, so a thumbnail for an object removed in the
        // meantime is dropped.
        if (auto object = self->objectForUuid(thumbnail->uuid())) object->addThumbnail(std::move(thumbnail));
    });
}

void ZYRVETimeLineView::removeThumbnail(const std::string& uuid, std::int32_t index) {
    ZYR_ASSERT_MAIN_THREAD();
    if (auto object = objectForUuid(uuid)) object->removeThumbail(index);
}

void ZYRVETimeLineView::removeAllThumbnail(const std::string& uuid) {
    ZYR_ASSERT_MAIN_THREAD();
    if (auto object = objectForUuid(uuid)) object->removeAllThumbnail();
}

// An empty optional means that no object has this uuid, which a caller can tell apart from an
// object without thumbnails in the range.
std::optional<ZYRVETimeLineObject::Thumbnails> ZYRVETimeLineView::getThumbnails(const std::string& uuid, double start,
                                                                                double duration) const {
    auto object = objectForUuid(uuid);
    if (!object) return std::nullopt;
    return object->getThumbnails(start, duration);
}

// Returns -1 when the uuid names no fragment.
std::int32_t ZYRVETimeLineView::addMarkAtObject(const std::string& uuid, double time, double end) {
    auto object = fragmentForUuid(uuid);
    return object ? object->addMarkAtTime(time, end) : -1;
}

void ZYRVETimeLineView::removeMarkAtObject(const std::string& uuid, std::int32_t index) {
    if (auto object = fragmentForUuid(uuid)) object->removeMark(index);
}

void ZYRVETimeLineView::clearMarkAtObject(const std::string& uuid) {
    if (auto object = fragmentForUuid(uuid)) object->clearMark();
}

bool ZYRVETimeLineView::isObjectMarked(const std::string& uuid, double time) const {
    auto object = objectForUuid(uuid);
    return object && object->isTimeMarked(time);
}

void ZYRVETimeLineView::rangeSelectOn(const std::string& uuid, bool) {
    if (auto object = fragmentForUuid(uuid)) {
        object->setCanRangeSelect(true);
        object->setCanRangePan(true);
    }
}

void ZYRVETimeLineView::rangePanOn(const std::string& uuid, bool) {
    if (auto object = fragmentForUuid(uuid)) object->setCanRangePan(true);
}

void ZYRVETimeLineView::rangeTrimOn(const std::string& uuid, bool) {
    if (auto object = fragmentForUuid(uuid)) {
        object->setCanRangeTrim(true);
        object->setRangeTrimDelegate(selfAs<ZYRVETimeLineRangeTrimDelegate>());
    }
}

// Makes this view the delegate of the range view's three gestures, so that two of them can be held
// at the same time. It is called after the range view is shown, because a null view is skipped.
void ZYRVETimeLineView::allowTwoFingers(const std::shared_ptr<ZYRVETimeLineObjectRangeSelectView>& view) {
    if (!view) return;
    for (const auto* recognizer : {&view->leftGR(), &view->rightGR(), &view->centerGR()})
        if (*recognizer) (*recognizer)->setDelegate(selfAs<ui::GestureRecognizerDelegate>());
}

void ZYRVETimeLineView::showRangeSelectAtObject(const std::string& uuid, double begin, double duration) {
    if (auto object = fragmentForUuid(uuid)) {
        object->showRangeSelectBegin(begin, duration);
        allowTwoFingers(object->rangeSelectView());
    }
}

void ZYRVETimeLineView::hideRangeSelectAtObject(const std::string& uuid) {
    if (auto object = fragmentForUuid(uuid)) object->hideRangeSelect();
}

void ZYRVETimeLineView::showRangeTrimAtObject(const std::string& uuid) {
    if (auto object = fragmentForUuid(uuid)) {
        object->showRangeTrim();
        allowTwoFingers(object->rangeTrimView());
    }
}

void ZYRVETimeLineView::hideRangeTrimAtObject(const std::string& uuid) {
    if (auto object = fragmentForUuid(uuid)) object->hideRangeTrim();
}

void ZYRVETimeLineView::rangeSelectCancel() {
    if (rangeSelect_Target_) rangeSelect_Target_->cancelRangeSelect();
}

// ---- Layout

void ZYRVETimeLineView::manageMainTrackUI() {
    // Places the objects side by side in track order. The lower width limit is applied last and
    // wins over the upper one. At scale 50 with an inset of 2 and a minimum of 70, objects of 4 s
    // and 1 s get 0 to 200 and 202 to 272, and the container is 274 wide. Through the limits and
    // insets x is no longer time times scale, which is why the mappings go through the objects.
    double x = 0;
    for (const auto& object : mainTrack_) {
        double w = currentTimeSacle_ * object->playbackDurationSec();
        w = std::min<double>(w, object->maxDisplayWidth());
        w = std::max<double>(w, object->minDisplayWidth());
        object->setFrame({x, 0, w, default_track_hight_});
        x += w + default_timeline_inset_;
    }
    auto f = mainTrackContainer_->frame();
    mainTrackContainer_->setFrame({f.origin.x, f.origin.y, x, default_track_hight_});
    updateVisibleObjects();
}

// Reads the frames of the main track, so manageMainTrackUI has to run first. A bar's ends are put
// where the main track shows its start and end times, so it lines up with the clips even where
// their widths were limited. With an empty main track a bar starts at 0 with its plain width.
void ZYRVETimeLineView::manageAudioTrackUI() {
    double audioWidth = 0;
    for (const auto& music : audioTrack_) {
        double w = currentTimeSacle_ * music->playbackDurationSec();
        w = std::min<double>(w, music->maxDisplayWidth());
        w = std::max<double>(w, music->minDisplayWidth());
        double x = 0;
        if (auto s = findMainTrackObjectAtTime(music->startTimeSec()))
            x = s->frame().x() + s->getUIoffsetByTime(music->startTimeSec() - s->startTimeSec());
        double width = w;
        if (auto e = findMainTrackObjectAtTime(music->endTimeSec())) {
            double r = e->frame().x() + e->getUIoffsetByTime(music->endTimeSec() - e->startTimeSec());
            width = r - x;
            // Past the film's end the bar runs on at the plain scale.
            if (e == mainTrack_.back() && r >= rightEdge(*e))
                width = rightEdge(*e) + (music->endTimeSec() - e->endTimeSec()) * currentTimeSacle_ - x;
        }
        music->setFrame({x, 0, width, default_audio_track_hight_});
        audioWidth = std::max(audioWidth, x + width);
    }
    // The origin is set to zero here; manageTracksUI puts the container at its vertical position
    // afterwards.
    audioTrackContainer_->setFrame({0, 0, audioWidth, default_audio_track_hight_});
    updateVisibleObjects();
}

// Hides objects more than one scroller width outside the visible part. With a width of 390 and an
// offset of 1000, frames touching 610 to 1780 stay shown. Object frames can be compared with the
// offset directly because both containers lie at x = 0 in the scroller.
void ZYRVETimeLineView::updateVisibleObjects() {
    auto scroller = editScroller();
    if (!scroller) return;
    const double width = scroller->bounds().size.width;
    const double from = scroller->contentOffset().x - width, to = scroller->contentOffset().x + 2 * width;
    auto place = [from, to](const ZYRVETimeLineObjectPtr& object) {
        const auto f = object->frame();
        const bool near = f.maxX() >= from && f.minX() <= to;
        // The two flags are equal just when the hidden state is wrong, so setHidden is called on a
        // change alone; this runs on every scroll step.
        if (object->isHidden() == near) object->setHidden(!near);
    };
    for (const auto& object : mainTrack_) place(object);
    for (const auto& music : audioTrack_) place(music);
}

void ZYRVETimeLineView::setContentOffsetX(double x) {
    if (auto scroller = editScroller()) scroller->setContentOffset({x, 0});
}

// Lays out both tracks, then scrolls so that the same moment of the current object is under the
// cursor again. It neither sorts nor picks a new current object, which is enough when the scale
// alone has changed.
void ZYRVETimeLineView::manageTracksUI() {
    manageMainTrackUI();
    manageAudioTrackUI();
    auto main = mainTrackContainer_->frame();
    mainTrackContainer_->setFrame({0, default_maintrack_ypos_, main.size.width, main.size.height});
    auto audio = audioTrackContainer_->frame();
    audioTrackContainer_->setFrame({0, default_audio_track_ypos_, audio.size.width, audio.size.height});
    auto scroller = editScroller();
    if (!scroller) return;
    // The wider track sets the size, so music that outlasts the film can still be scrolled to.
    scroller->setContentSize(
        {std::max(main.size.width, audio.size.width), scroller->frame().size.height});
    if (currentObject_) {
        bool was = scrollWithoutTimeChange_;
        // The flag keeps scrollViewDidScroll from reading this offset back as a new time, which
        // would report a move nobody made. The old value is put back afterwards, so a caller that
        // had already set the flag keeps it.
        scrollWithoutTimeChange_ = true;
        setContentOffsetX(currentObject_->frame().x() + currentObject_->getUIoffsetByTime(curerntObjecttimeOffset_) -
                          default_timelinemark_xpos_);
        scrollWithoutTimeChange_ = was;
        moveCurrentMarkUItoDefault();
    } else {
        setContentOffsetX(-default_timelinemark_xpos_);
    }
}

// To be called after a change to a track's objects or their times. The lookups and mappings take
// the first and last elements as the ends of the track, so the sort has to come before them;
// objects with equal starts keep their order.
void ZYRVETimeLineView::manageTracksByContentChange() {
    auto byStart = [](const ZYRVETimeLineObjectPtr& a, const ZYRVETimeLineObjectPtr& b) {
        return a->startTime() < b->startTime();
    };
    std::stable_sort(mainTrack_.begin(), mainTrack_.end(), byStart);
    std::stable_sort(audioTrack_.begin(), audioTrack_.end(), byStart);
    // The pointer is compared as well as the uuid, so an object that was removed and replaced by a
    // new one under the same uuid does not stay the anchor.
    if (currentObject_ && objectForUuid(currentObject_->uuid()) == currentObject_) {
        manageTracksUI();
        return;
    }
    currentObject_ = findMainTrackObjectAtTime(currentTime_);
    // Written directly, so the delegate is not told from here. If the last object now spans 4 to
    // 10 s and the time was 12, the time becomes 10 and the offset 6. The inner max keeps the
    // upper bound from falling below the lower one, which std::clamp requires.
    if (currentObject_)
        currentTime_ = std::clamp(currentTime_, currentObject_->startTimeSec(),
                                  std::max(currentObject_->startTimeSec(), currentObject_->endTimeSec()));
    else
        currentTime_ = 0;
    curerntObjecttimeOffset_ = currentObject_ ? currentTime_ - currentObject_->startTimeSec() : 0;
    manageTracksUI();
}

// ---- Lookups

ZYRVETimeLineObjectPtr ZYRVETimeLineView::findObjectAtTime(double t,
                                                           const std::vector<ZYRVETimeLineObjectPtr>& track) const {
    // Needs a track sorted by start. A time outside the track gives the first or last object, a
    // time in a gap the object after it: with objects from 0 to 4 and 5 to 9 s, 4.5 gives the
    // second, and so does 20. An empty track gives null.
    if (track.empty()) return nullptr;
    if (startsAtOrAfter(*track.front(), t)) return track.front();
    if (!(lookupTime(t, *track.back()) < track.back()->endTime())) return track.back();
    for (const auto& object : track)
        if (startsAtOrAfter(*object, t) || holdsTime(*object, t)) return object;
    return nullptr;
}

ZYRVETimeLineObjectPtr ZYRVETimeLineView::findObjectAt(double x, const std::vector<ZYRVETimeLineObjectPtr>& track) const {
    // Positions beyond the ends give the first or last object, but unlike the lookup by time a
    // position in a gap gives null. Both edges count as inside, so an edge shared by two objects
    // goes to the earlier one.
    if (track.empty()) return nullptr;
    if (x <= track.front()->frame().x()) return track.front();
    if (x >= rightEdge(*track.back())) return track.back();
    for (const auto& object : track)
        if (object->frame().x() <= x && x <= rightEdge(*object)) return object;
    return nullptr;
}

// Copies the audio track into base pointers, the element type that the shared lookups take.
std::vector<ZYRVETimeLineObjectPtr> ZYRVETimeLineView::audioObjects() const {
    return {audioTrack_.begin(), audioTrack_.end()};
}

ZYRVETimeLineObjectPtr ZYRVETimeLineView::findMainTrackObjectAtTime(double t) const {
    return findObjectAtTime(t, mainTrack_);
}

ZYRVETimeLineObjectPtr ZYRVETimeLineView::findAudioTrackOjectAtTime(double t) const {
    return findObjectAtTime(t, audioObjects());
}

ZYRVETimeLineObjectPtr ZYRVETimeLineView::findAudioTrackObjectAtPos(double x) const {
    return findObjectAt(x, audioObjects());
}

// Converts the point from this view's coordinates into those of each main track object, so the
// scroll offset is accounted for. Music bars are not tested.
ZYRVETimeLineObjectPtr ZYRVETimeLineView::objectHitTest(ui::Point p) const {
    for (const auto& object : mainTrack_)
        if (object->pointInside(object->convertPointFrom(p, this), nullptr)) return object;
    return nullptr;
}

// ---- Mapping

void ZYRVETimeLineView::manageTracksByCurrentTime() {
    // Turns the current time into a content position p and scrolls it under the cursor;
    // manageCurrentTimeByScroller is the way back. Times before the first object map to its left
    // edge.
    double t = currentTime_;
    if (mainTrack_.empty()) {
        if (scrollWithoutTimeChange_) setContentOffsetX(-default_timelinemark_xpos_);
        return;
    }
    const auto& first = mainTrack_.front();
    const auto& last = mainTrack_.back();
    double p = 0;
    if (t <= first->startTimeSec()) {
        p = first->frame().x();
    } else if (t >= last->endTimeSec()) {
        // Past the film's end the position follows a music bar that ends later than the last
        // object. The max below keeps the strip from moving back behind the film's right edge.
        ZYRVETimeLineObjectPtr f = last;
        if (auto a = findAudioTrackOjectAtTime(t); a && a->endTime().compare(last->endTime()) > 0) f = a;
        p = t <= f->endTimeSec() ? f->frame().x() + f->getUIoffsetByTime(t - f->startTimeSec()) : rightEdge(*f);
        p = std::max(p, rightEdge(*last));
    } else {
        for (const auto& object : mainTrack_) {
            if (holdsTime(*object, t)) {
                p = object->frame().x() + object->getUIoffsetByTime(t - object->startTimeSec());
                break;
            }
            // A time in the gap after an object maps to its right edge.
            if (!(lookupTime(t, *object) < object->endTime())) p = rightEdge(*object);
        }
    }
    moveCurrentMarkUItoDefault();
    // A position of 300 with the cursor at 130 needs an offset of 170.
    setContentOffsetX(p - default_timelinemark_xpos_);
}

void ZYRVETimeLineView::manageCurrentTimeByScroller() {
    if (mainTrack_.empty()) {
        setCurrentTime(0);
        return;
    }
    auto scroller = editScroller();
    // The content position under the cursor: an offset of -130 with the cursor at 130 gives 0, the
    // start of the strip.
    double p = (scroller ? scroller->contentOffset().x : 0) + default_timelinemark_xpos_;
    const auto& first = mainTrack_.front();
    const auto& last = mainTrack_.back();
    double t = 0;
    if (p <= first->frame().x()) {
        t = first->startTimeSec();
    } else if (p >= rightEdge(*last)) {
        auto a = findAudioTrackObjectAtPos(p);
        // The lookup gives the last bar for a position beyond it too, so the edge test sorts that
        // case out and the time stops at the film's end.
        if (a && p <= rightEdge(*a))
            t = a->startTimeSec() + a->getTimeByUIoffset(float(p - a->frame().x()));
        else
            t = last->endTimeSec();
    } else {
        for (const auto& object : mainTrack_) {
            double left = object->frame().x(), right = rightEdge(*object);
            if (left <= p && p <= right) {
                t = object->startTimeSec() + object->getTimeByUIoffset(float(p - left));
                break;
            }
            // A position in the inset gap maps to the end of the object before it.
            if (right <= p) t = object->endTimeSec();
        }
    }
    setCurrentTime(t);
}

// ---- Time

bool ZYRVETimeLineView::delegateResponds(ZYRVETimelineCall call) const {
    // True implies a delegate, so callers may use timelineDelegate() right after it without a null
    // check.
    auto delegate = timelineDelegate();
    return delegate && delegate->respondsToCall(call);
}

// Time from a scroll or an edit goes to the delegate and leaves the offset alone; time from
// playback moves the strip and is not reported. The epsilon test stops the loop in which a scroll
// gives a time that is the current one but for rounding.
void ZYRVETimeLineView::setCurrentTime(double t) {
    ZYR_ASSERT_MAIN_THREAD();
    if (std::abs(t - currentTime_) < kTimeEpsilon) return;
    // Time, object and offset are set before the delegate is called, so a layout it triggers is
    // anchored at the new time.
    currentTime_ = t;
    currentObject_ = findMainTrackObjectAtTime(t);
    curerntObjecttimeOffset_ = currentObject_ ? t - currentObject_->startTimeSec() : 0;
    // The comparison depends on the order of the enum: a status placed up to
    // ZYRVETimeLineStatusRangeTrim has its times reported to the delegate.
    if (timeLineStatus_ <= ZYRVETimeLineStatusRangeTrim) {
        auto delegate = timelineDelegate();
        if (!delegate) return;
        // Points per second divided by points per media second gives media seconds per second: 300
        // points per second at scale 60 is 5. Below the limit the exact move is used, if the
        // delegate offers it.
        if (delegate->respondsToCall(ZYRVETimelineCall::moveTimeAccuratelyTo) &&
            scrollSpeed_ / currentTimeSacle_ < kAccurateSecondsPerSecond)
            delegate->moveTimeAccuratelyTo(t);
        else
            delegate->moveTimeTo(t);
    } else if (timeLineStatus_ == ZYRVETimeLineStatusPlaying) {
        manageTracksByCurrentTime();
    }
}

// Moves the strip to t in any status and makes no delegate call itself. In idle status the scroll
// comes back through scrollViewDidScroll as a time, and setCurrentTime ignores it when it differs
// by less than kTimeEpsilon.
void ZYRVETimeLineView::setCurrentTimeForce(double t) {
    ZYR_ASSERT_MAIN_THREAD();
    if (std::abs(t - currentTime_) < kTimeEpsilon) return;
    currentTime_ = t;
    currentObject_ = findMainTrackObjectAtTime(t);
    curerntObjecttimeOffset_ = currentObject_ ? t - currentObject_->startTimeSec() : 0;
    manageTracksByCurrentTime();
}

// ---- Scrolling

void ZYRVETimeLineView::scrollSpeedCheck() {
    auto scroller = editScroller();
    if (!scroller) return;
    double now = fnd::microsToSeconds(fnd::Clock::monotonicNow());
    double elapsed = now - lastScrollViewCaptureTime_;
    // Short intervals are left to add up, and until then the last speed stays in force. 30 points
    // in 0.1 s give 300 points per second. The first sample after a rest includes the rest and so
    // comes out low.
    if (elapsed > kScrollSpeedSampleSeconds) {
        auto offset = scroller->contentOffset();
        scrollSpeed_ = float(std::abs(offset.x - lastScrollViewContentOffset_.x) / elapsed);
        lastScrollViewContentOffset_ = offset;
        lastScrollViewCaptureTime_ = now;
    }
}

void ZYRVETimeLineView::scrollViewDidScroll(ui::ScrollView&) {
    updateVisibleObjects();
    // Sampled before the mapping below, because setCurrentTime reads the speed to choose between
    // the two kinds of move.
    scrollSpeedCheck();
    if (timeLineStatus_ == ZYRVETimeLineStatusIdle && !scrollWithoutTimeChange_) manageCurrentTimeByScroller();
}

// While playing, setCurrentTime keeps scrolling the strip and would pull against the finger, so
// the delegate is asked to pause.
void ZYRVETimeLineView::scrollViewWillBeginDragging(ui::ScrollView&) {
    if (timeLineStatus_ != ZYRVETimeLineStatusPlaying) return;
    if (auto delegate = timelineDelegate()) delegate->pauseAction();
}

// ---- Zoom and selection

void ZYRVETimeLineView::scaleTimeline(ui::PinchGestureRecognizer& recognizer) {
    switch (recognizer.state()) {
        case ui::GestureState::Began:
            // Two fingers that moved unevenly started the strip's pan first: it stops here.
            if (auto scroller = editScroller(); scroller && scroller->panGestureRecognizer()->isEnabled()) {
                // Switching the pan off and on ends its current drag and leaves it ready for the
                // next one. The check above leaves a pan that was already disabled as it is.
                scroller->panGestureRecognizer()->setEnabled(false);
                scroller->panGestureRecognizer()->setEnabled(true);
            }
            // The recognizer's scale counts from the start of the pinch, so it is applied to the
            // scale kept here. From 50, readings of 1.2 and then 1.5 give 60 and 75; applied to
            // the running scale, the second would give 90.
            pinchStartScale_ = currentTimeSacle_;
            timeLineStatus_ = ZYRVETimeLineStatusIdle;
            if (auto delegate = timelineDelegate()) delegate->pauseAction();
            break;
        case ui::GestureState::Changed:
            zoomScale_ = float(recognizer.scale());
            // The lower limit is applied last, so it wins if the two limits cross.
            currentTimeSacle_ = std::max(std::min(zoomScale_ * pinchStartScale_, default_timeline_max_sacle_),
                                         default_timeline_min_scale_);
            manageTracksUI();
            break;
        default:
            break;
    }
}

// The pinch may run beside the scroller's pan and nothing else. For other gestures it climbs from
// the first one's view to the enclosing range view and then checks that the second one's view lies
// in that same range view.
bool ZYRVETimeLineView::gestureRecognizerShouldRecognizeSimultaneously(ui::GestureRecognizer& a,
                                                                       ui::GestureRecognizer& b) {
    auto scroller = editScroller();
    if (&a == timelinePinchGR_.get()) return scroller && &b == scroller->panGestureRecognizer().get();
    // Two parts of one range view may be held at once.
    auto* view = a.view() ? a.view()->superviewPtr() : nullptr;
    while (view && !dynamic_cast<ZYRVETimeLineObjectRangeSelectView*>(view)) view = view->superviewPtr();
    auto* other = b.view();
    while (other && other != view) other = other->superviewPtr();
    // The test of view is needed because without a range view both climbs end at null and would
    // compare equal.
    return view && other == view;
}

void ZYRVETimeLineView::tapTimeline(ui::TapGestureRecognizer& recognizer) {
    if (!canSelectMainTrack_) return;
    auto hit = objectHitTest(recognizer.locationInView(this));
    std::optional<std::string> uuid;
    if (hit) uuid = hit->uuid();
    auto delegate = timelineDelegate();
    // Called for every tap, with an empty optional for one beside the objects, and before the
    // selection is decided. A refusal in canSelectSegment therefore does not hold it back.
    if (delegate && delegate->respondsToCall(ZYRVETimelineCall::didTapOnObject)) delegate->didTapOnObject(uuid);
    bool allowed = true;
    if (delegate && delegate->respondsToCall(ZYRVETimelineCall::canSelectSegment))
        allowed = delegate->canSelectSegment(uuid);
    // A copy, because selecting an object may lead to a callback that changes mainTrack_ in the
    // middle of the loop.
    auto objects = mainTrack_;
    // The tapped object toggles and the others are deselected, so a second tap on it, a tap beside
    // the objects or a refused tap leaves nothing selected.
    for (const auto& object : objects) object->setSelected(object == hit && allowed && !object->selected());
    setCurrentSelectedObject(hit && hit->selected() ? hit : nullptr);
}

// Records the selection and reports it, but does not touch the objects' own selected flags;
// callers set those. Setting the same object again reports nothing, and an empty optional tells
// the delegate that the selection is gone.
void ZYRVETimeLineView::setCurrentSelectedObject(ZYRVETimeLineObjectPtr object) {
    if (object == currentSelectedObject_) return;
    currentSelectedObject_ = std::move(object);
    if (!delegateResponds(ZYRVETimelineCall::selectSegmentDidChanged)) return;
    std::optional<std::string> uuid;
    if (currentSelectedObject_) uuid = currentSelectedObject_->uuid();
    timelineDelegate()->selectSegmentDidChanged(uuid);
}

void ZYRVETimeLineView::objectSelected(const std::string& uuid, bool selected) {
    if (delegateResponds(ZYRVETimelineCall::selectSegment)) timelineDelegate()->selectSegment(uuid, selected);
}

// ---- Cursor

float ZYRVETimeLineView::getCurrentMarkUIinMainTrack() const {
    // The cursor's position in the main track's coordinates, which changes as the strip scrolls
    // under a resting cursor. moveCurrentMarkUIinMainTrack converts the other way.
    return float(convertPointTo({currentTimeLineCGPos(), 0}, mainTrackContainer_.get()).x);
}

void ZYRVETimeLineView::moveCurrentMarkUIinMainTrack(float x) {
    auto cursor = currentMarkView();
    if (!cursor) return;
    auto f = cursor->frame();
    f.origin.x = mainTrackContainer_->convertPointTo({x, 0}, this).x;
    cursor->setFrame(f);
}

// The mappings between time and offset count from this place, so a cursor moved along the track
// has to return here before the strip is scrolled to a time.
void ZYRVETimeLineView::moveCurrentMarkUItoDefault() {
    auto cursor = currentMarkView();
    if (!cursor) return;
    auto f = cursor->frame();
    f.origin.x = default_timelinemark_xpos_;
    cursor->setFrame(f);
}

// ---- Timers

void ZYRVETimeLineView::startTimer(std::shared_ptr<fnd::Timer>& timer, void (ZYRVETimeLineView::*tick)()) {
    // A timer still running is kept, and the tick passed in is then ignored. The timer holds the
    // view weakly, so repeating does not keep the view alive.
    if (timer && timer->isValid()) return;
    std::weak_ptr<ZYRVETimeLineView> weak = std::static_pointer_cast<ZYRVETimeLineView>(shared_from_this());
    timer = fnd::Timer::scheduled(kAutoMoveTick, true, [weak, tick](fnd::Timer&) {
        if (auto self = weak.lock()) ((*self).*tick)();
    });
}

// Accepts a null timer. Clearing the pointer lets startTimer set up a new one.
void ZYRVETimeLineView::stopTimer(std::shared_ptr<fnd::Timer>& timer) {
    if (timer) timer->invalidate();
    timer.reset();
}

// Runs the report no earlier than duration after the start, even when the animation completes
// sooner: with 0.3 s asked and completion after 0.1 s, a timer waits the remaining 0.2 s. The
// report is dropped if the view is gone by then.
void ZYRVETimeLineView::animateThenReport(double duration, std::function<void()> body, std::function<void()> report) {
    std::weak_ptr<ZYRVETimeLineView> weak = std::static_pointer_cast<ZYRVETimeLineView>(shared_from_this());
    auto started = fnd::Clock::monotonicNow();
    ui::View::animate(duration, std::move(body), [weak, started, duration, report = std::move(report)](bool) {
        if (weak.expired()) return;
        double left = duration - fnd::microsToSeconds(fnd::Clock::monotonicNow() - started);
        // A remainder of up to a millisecond counts as done, which saves a timer for rounding in
        // the clock.
        if (left <= 0.001) {
            report();
            return;
        }
        fnd::Timer::scheduled(left, false, [weak, report](fnd::Timer&) {
            if (!weak.expired()) report();
        });
    });
}

// A timer that is set but no longer valid does not count as running.
bool ZYRVETimeLineView::autoMoveTimerRunning() const {
    for (const auto* timer : {&moveSegment_moveTimer_, &slogDrag_moveTimer_, &rangeSelect_moveTimer_, &rangeTrim_moveTimer_})
        if (*timer && (*timer)->isValid()) return true;
    return false;
}
