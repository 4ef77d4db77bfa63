// The timeline's long-press gestures: moving a section (or dragging it off
// the timeline to delete it) and dragging a template slot's contents onto
// another slot (or off the timeline to empty it), with the auto-scroll rule
// every timeline gesture uses.

#include <algorithm>
#include <cmath>

#include "ZYRWidget/ZYRPopAnimation.h"
#include "editor/timeline/ZYRVETimeLineView.h"
#include "fnd/RunLoop.h"

// ---- Auto-scroll

float ZYRVETimeLineView::getAutoMovementSpeedByUIOffset(float x) const {
    // The speed grows linearly with depth. With a region of 50, a depth of 10 gives a fifth of
    // kAutoMoveMaxSpeed and a depth of 50 gives all of it. Nothing caps the result, so a finger
    // beyond the view's edge scrolls faster still. The test on the next line keeps the division
    // from running with a zero region.
    float region = default_segment_auto_move_region_;
    if (region <= 0) return float(kAutoMoveSpeedWithoutRegion);
    return float(std::abs(x) / region * kAutoMoveMaxSpeed);
}

// Looks at x alone and includes both borders, matching the comparisons in
// autoMoveScrollerByGestureHotPoint. A point outside the view to the left or right counts as
// inside the zone.
bool ZYRVETimeLineView::isInAutoMoveZone(ui::Point p) const {
    double region = default_segment_auto_move_region_;
    return p.x <= region || p.x >= bounds().size.width - region;
}

// Moves the strip by one timer tick and returns the signed distance: positive when the content
// offset shrinks (left zone), negative when it grows (right zone), 0 when the finger is in neither
// zone or there is no scroller. Callers use the value to hold things still under the finger. The
// left zone is tested first, so it wins where the two zones overlap in a narrow view.
float ZYRVETimeLineView::autoMoveScrollerByGestureHotPoint(ui::Point p, bool bounded) {
    double region = default_segment_auto_move_region_;
    double width = bounds().size.width;
    double depth = 0;
    double sign = 1;
    if (p.x <= region) {
        depth = region - p.x;
    } else if (p.x >= width - region) {
        depth = p.x + region - width;
        sign = -1;
    } else {
        return 0;
    }
    auto scroller = editScroller();
    if (!scroller) return 0;
    double step = sign * getAutoMovementSpeedByUIOffset(float(depth)) * kAutoMoveTick;
    double from = scroller->contentOffset().x;
    double to = from - step;
    // Unbounded callers get the full step back, even when it carries the strip past either end of
    // the track.
    if (!bounded) {
        setContentOffsetX(to);
        return float(step);
    }
    // Neither the track's start nor its end passes the cursor.
    to = std::max<double>(to, -default_timelinemark_xpos_);
    // With the mark at 100 and a track 400 wide, the offset stays within -100 to 300. From -95 a
    // step of 10 would reach -105, so it stops at -100 and the method returns 5.
    to = std::min<double>(to, mainTrackContainer_->frame().size.width - default_timelinemark_xpos_);
    setContentOffsetX(to);
    // The step taken: at a bound the strip stops, and what follows the finger stops with it.
    return float(from - to);
}

// ---- Long press

void ZYRVETimeLineView::longPressTimeline(ui::LongPressGestureRecognizer& recognizer) {
    // A press that is turned down leaves the status Idle, so the later events of the same press
    // match neither branch at the bottom and do nothing.
    if (recognizer.state() == ui::GestureState::Began) {
        auto hit = objectHitTest(recognizer.locationInView(this));
        if (!hit || !canMoveMainTrack_ || timeLineStatus_ != ZYRVETimeLineStatusIdle) return;
        if (std::dynamic_pointer_cast<ZYRVETimeLineFragmentObject>(hit)) {
            // A lone section can't be picked up, so it can be neither reordered nor dragged off to
            // delete it.
            if (mainTrack_.size() < 2) return;
            if (auto delegate = timelineDelegate()) delegate->pauseAction();
            hit->setSelected(false);
            if (currentSelectedObject_ == hit) setCurrentSelectedObject(nullptr);
            moveSegment_Target_ = hit;
            // The status must be set before the handler is called, because inMoveVideoSegment
            // returns at once under any other status. The slot branch has the same order for the
            // same reason.
            timeLineStatus_ = ZYRVETimeLineStatusMoveSegment;
            inMoveVideoSegment(recognizer);
        } else if (auto slot = std::dynamic_pointer_cast<ZYRVETimeLineSlotObject>(hit); slot && slot->hasContent()) {
            slotDrag_Target_ = slot;
            timeLineStatus_ = ZYRVETimeLineStatusSlotDrag;
            inSlotDrag(recognizer);
        }
        return;
    }
    // Later events are routed by status, not by a new hit test, so the gesture that began keeps
    // the finger wherever it goes.
    if (timeLineStatus_ == ZYRVETimeLineStatusMoveSegment)
        inMoveVideoSegment(recognizer);
    else if (timeLineStatus_ == ZYRVETimeLineStatusSlotDrag)
        inSlotDrag(recognizer);
}

// ---- Moving a section

void ZYRVETimeLineView::inMoveVideoSegment(ui::LongPressGestureRecognizer& recognizer) {
    auto target = moveSegment_Target_.lock();
    if (timeLineStatus_ != ZYRVETimeLineStatusMoveSegment || !target) return;
    // Two coordinate systems are in play. The point in this view feeds the auto-scroll and the
    // final hit test, while the point in mainTrackContainer_ places the section, with its left
    // edge at the finger and its bottom edge level with it.
    auto follow = [&] {
        moveSegment_currentDragPoint_ = recognizer.locationInView(this);
        auto p = recognizer.locationInView(mainTrackContainer_.get());
        target->setFrame({p.x, p.y - default_track_hight_, target->minDisplayWidth(), default_track_hight_});
        mainTrackContainer_->bringSubviewToFront(target.get());
        videoSegmentMoveAt(float(p.x));
    };
    switch (recognizer.state()) {
        case ui::GestureState::Began:
            moveSegment_InsertBeforeObject_.reset();
            tempRemoveSegmentFromMainTrack(target);
            follow();
            break;
        case ui::GestureState::Changed:
            follow();
            // The timer is started from Changed, so auto-scroll begins only after the finger has
            // moved at least once.
            startTimer(moveSegment_moveTimer_, &ZYRVETimeLineView::timerSegmentMove);
            break;
        case ui::GestureState::Ended:
        // A cancelled press takes the same path as a finished one, so it also commits the move or
        // deletion. The timer stops first so that no tick shifts the section during the hand-over.
        case ui::GestureState::Cancelled: {
            stopTimer(moveSegment_moveTimer_);
            auto f = target->frame();
            f.origin.y += kMoveAwayDistance;
            target->setFrame(f);
            timeLineStatus_ = ZYRVETimeLineStatusIdle;
            auto delegate = timelineDelegate();
            // The test uses the point saved by the last follow. A null hit means that the section
            // was let go off the timeline, which is what turns the drop into a deletion.
            bool over = hitTest(moveSegment_currentDragPoint_, nullptr) != nullptr;
            if (over && delegate && delegate->respondsToCall(ZYRVETimelineCall::moveSegment)) {
                // Stays empty when the finger was past the right edge of the last other section,
                // so there is no section to insert before.
                std::optional<std::string> before;
                if (auto object = moveSegment_InsertBeforeObject_.lock()) before = object->uuid();
                delegate->moveSegment(target->uuid(), before);
            } else if (!over && delegate && delegate->respondsToCall(ZYRVETimelineCall::deleteSegment)) {
                delegate->deleteSegment(target->uuid());
            } else {
                // Nobody takes the move or the deletion: everything goes back.
                updateVideoSegments({});
            }
            // Read after the delegate call, so a start time which that call changes is the one
            // used here.
            currentTime_ = target->startTimeSec();
            currentObject_ = target;
            curerntObjecttimeOffset_ = 0;
            break;
        }
        default:
            break;
    }
}

// Closes the gap by frames only: mainTrack_ keeps the target and its order. With widths 100, 80
// and 60, an inset of 2 and the middle one dragged, the others land at 0 and 102 and the container
// becomes 164 wide, trailing inset included.
void ZYRVETimeLineView::tempRemoveSegmentFromMainTrack(const ZYRVETimeLineObjectPtr& target) {
    ui::View::animate(kCloseGapSeconds, [this, target] {
        double x = 0;
        for (const auto& object : mainTrack_) {
            if (object == target) continue;
            auto f = object->frame();
            object->setFrame({x, f.y(), f.width(), f.height()});
            x += f.width() + default_timeline_inset_;
        }
        auto container = mainTrackContainer_->frame();
        container.size.width = x;
        mainTrackContainer_->setFrame(container);
        if (auto scroller = editScroller())
            scroller->scrollRectToVisible(
                mainTrackContainer_->convertRectTo({target->frame().origin, {1, 1}}, scroller.get()), false);
    });
}

// Picks the first other section whose right edge is at or beyond x, so a gap belongs to the
// section after it. With frames 0 to 100 and 102 to 162, x = 50 gives the first, 101 the second
// and 170 none.
void ZYRVETimeLineView::videoSegmentMoveAt(float x) {
    auto target = moveSegment_Target_.lock();
    ZYRVETimeLineObjectPtr before;
    for (const auto& object : mainTrack_)
        if (object != target && object->frame().maxX() >= x) {
            before = object;
            break;
        }
    moveSegment_InsertBeforeObject_ = before;
    if (before) {
        setCurrentTime(before->startTimeSec() + kMovePreviewSeconds);
        moveCurrentMarkUIinMainTrack(float(before->frame().x()));
        return;
    }
    if (mainTrack_.empty()) return;
    auto last = mainTrack_.back();
    // The dragged section's frame follows the finger, so when it is last in the track the end is
    // taken from its neighbour.
    if (last == target && mainTrack_.size() >= 2) last = mainTrack_[mainTrack_.size() - 2];
    setCurrentTime(last->endTimeSec());
    moveCurrentMarkUIinMainTrack(float(last->frame().maxX()));
}

void ZYRVETimeLineView::timerSegmentMove() {
    auto target = moveSegment_Target_.lock();
    if (!target || !isInAutoMoveZone(moveSegment_currentDragPoint_)) return;
    // The mark's place on the track is read before scrolling and put back afterwards, so it stays
    // at the same spot of the track while the strip moves.
    float mark = getCurrentMarkUIinMainTrack();
    float step = autoMoveScrollerByGestureHotPoint(moveSegment_currentDragPoint_);
    if (step == 0) return;
    // The section stays under the finger while the strip slides.
    auto f = target->frame();
    // A positive step slides the content to the right on screen, so the section's position in the
    // container must drop by the same amount.
    f.origin.x -= step;
    target->setFrame(f);
    moveCurrentMarkUIinMainTrack(mark);
}

// ---- Dragging slot contents

void ZYRVETimeLineView::inSlotDrag(ui::LongPressGestureRecognizer& recognizer) {
    if (timeLineStatus_ != ZYRVETimeLineStatusSlotDrag || !slotDrag_Target_) return;
    auto placePicture = [&] {
        // Saved even when there is no picture, because the timer and the lift test at the end
        // depend on it.
        slotDrag_gestureHotPoint_ = recognizer.locationInView(this);
        if (!slotDrag_TargetView_) return;
        auto size = slotDrag_TargetView_->frame().size;
        slotDrag_TargetView_->setFrame({slotDrag_gestureHotPoint_.x - size.width / 2,
                                        slotDrag_gestureHotPoint_.y - size.height - kSlotPictureLift, size.width,
                                        size.height});
    };
    switch (recognizer.state()) {
        case ui::GestureState::Began:
            // Starting with the slot itself means that a release without any movement counts as a
            // drop on its own slot.
            slotDrag_dropTarget_ = slotDrag_Target_;
            if (slotDrag_TargetView_) slotDrag_TargetView_->removeFromSuperview();
            slotDrag_TargetView_ = slotDrag_Target_->getContentView();
            if (slotDrag_TargetView_) addSubview(slotDrag_TargetView_);
            placePicture();
            if (auto cursor = currentMarkView()) animateAlphaTo(*cursor, 0, float(kCursorFadeSeconds));
            break;
        case ui::GestureState::Changed:
            placePicture();
            slotMoveAtMainTrack(float(recognizer.locationInView(mainTrackContainer_.get()).x));
            startTimer(slogDrag_moveTimer_, &ZYRVETimeLineView::onSlotDragMoveTimer);
            break;
        case ui::GestureState::Ended:
        case ui::GestureState::Cancelled: {
            stopTimer(slogDrag_moveTimer_);
            // The members are emptied here, and the local copies and the animation blocks keep the
            // picture and slots alive until they are done with them.
            auto picture = std::move(slotDrag_TargetView_);
            auto dragged = slotDrag_Target_;
            auto drop = slotDrag_dropTarget_ ? slotDrag_dropTarget_ : dragged;
            timeLineStatus_ = ZYRVETimeLineStatusIdle;
            currentTime_ = drop->startTimeSec();
            if (auto cursor = currentMarkView()) {
                // The fade-out from Began may still be running, so it is stopped before the alpha
                // is restored.
                stopAllAnimations(*cursor);
                cursor->setAlpha(1);
            }
            // Only a point above the top edge empties the slot. The cursor then returns to the
            // dragged slot, overriding the drop target's time set above.
            bool lifted = slotDrag_gestureHotPoint_.y < 0;
            if (lifted) currentTime_ = dragged->startTimeSec();
            std::weak_ptr<ZYRVETimeLineView> weak = std::static_pointer_cast<ZYRVETimeLineView>(shared_from_this());
            // The picture shrinks into its centre while the cursor goes back.
            auto body = [weak, picture] {
                if (picture) {
                    auto f = picture->frame();
                    picture->setFrame({f.midX(), f.midY(), 1, 1});
                }
                if (auto self = weak.lock()) {
                    self->moveCurrentMarkUItoDefault();
                    self->manageTracksByCurrentTime();
                }
            };
            // The delegate hears of the drop only after the picture has gone. Uuids are captured
            // because both slot members are reset below. A drop on the same slot is still
            // reported, with from equal to to.
            animateThenReport(kGestureEndSeconds, body,
                              [weak, picture, lifted, from = dragged->uuid(), to = drop->uuid()] {
                                  if (picture) picture->removeFromSuperview();
                                  auto self = weak.lock();
                                  if (!self) return;
                                  if (lifted && self->delegateResponds(ZYRVETimelineCall::slotNeedRemoveContent))
                                      self->timelineDelegate()->slotNeedRemoveContent(from);
                                  if (!lifted && self->delegateResponds(ZYRVETimelineCall::didDropSlot))
                                      self->timelineDelegate()->didDropSlot(from, to);
                              });
            drop->setHighLight(false);
            slotDrag_dropTarget_.reset();
            slotDrag_Target_.reset();
            break;
        }
        default:
            break;
    }
}

// Finds the slot under x by the same right-edge rule as videoSegmentMoveAt. A 5-second slot
// refuses contents with a 3-second source, and the dragged slot takes its place.
void ZYRVETimeLineView::slotMoveAtMainTrack(float x) {
    auto dragged = slotDrag_Target_;
    if (!dragged) return;
    ZYRVETimeLineObjectPtr candidate;
    for (const auto& object : mainTrack_)
        if (object->frame().maxX() >= x) {
            candidate = object;
            break;
        }
    // A longer slot cannot take contents whose source is shorter.
    if (candidate && candidate->playbackDurationSec() > dragged->srcDuration()) candidate = dragged;
    auto slot = std::dynamic_pointer_cast<ZYRVETimeLineSlotObject>(candidate);
    // Over an object that is not a slot the drop falls back to the dragged slot, but candidate is
    // kept, so the preview and cursor still show the object under the finger.
    if (candidate && !slot) slot = dragged;
    if (slotDrag_dropTarget_ && slotDrag_dropTarget_ != slot) slotDrag_dropTarget_->setHighLight(false);
    slotDrag_dropTarget_ = slot ? slot : dragged;
    slotDrag_dropTarget_->setHighLight(true);
    if (candidate) {
        setCurrentTime(candidate->startTimeSec() + kMovePreviewSeconds);
        moveCurrentMarkUIinMainTrack(float(candidate->frame().x()));
    } else if (!mainTrack_.empty()) {
        setCurrentTime(mainTrack_.back()->endTimeSec());
        moveCurrentMarkUIinMainTrack(float(mainTrack_.back()->frame().maxX()));
    }
}

// No zone test is needed, since the scroll returns 0 outside the zones. The picture is a subview
// of this view, not of the strip, so unlike a moved section it needs no correction.
void ZYRVETimeLineView::onSlotDragMoveTimer() {
    float mark = getCurrentMarkUIinMainTrack();
    if (autoMoveScrollerByGestureHotPoint(slotDrag_gestureHotPoint_) != 0) moveCurrentMarkUIinMainTrack(mark);
}
