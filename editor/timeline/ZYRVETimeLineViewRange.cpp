// The timeline's range gestures on a section object: selecting a range
// inside it with two handles and a draggable body, and trimming its in-point
// and out-point. Both keep the range within its limits, flash the handles
// when a limit is reached, preview the moving edge and scroll at the edges.

#include <algorithm>
#include <cmath>

#include "editor/timeline/ZYRVETimeLineView.h"
#include "fnd/RunLoop.h"

namespace {
// The object's offset of a time in double precision (the object's own answer is a float).
double offsetOf(const ZYRVETimeLineObject& object, double t) {
    // Offsets are relative to the object's left edge. An object 200 wide lasting 10 seconds puts
    // 2.5 seconds at 50. A zero duration gives 0 instead of a division by zero.
    double duration = object.playbackDurationSec();
    return duration == 0 ? 0 : object.frame().size.width * t / duration;
}

// The inverse of offsetOf: in the same object, 50 gives 2.5 seconds. Neither function clamps, so
// callers must limit x or t themselves.
double timeOf(const ZYRVETimeLineObject& object, double x) {
    double width = object.frame().size.width;
    return width > 0 ? object.playbackDurationSec() * x / width : 0;
}

bool isEnd(ui::GestureState state) { return state == ui::GestureState::Ended || state == ui::GestureState::Cancelled; }
}  // namespace

// ---- Range select

void ZYRVETimeLineView::rangeSelectHandleGestureType(RangeGestureType type, ui::LongPressGestureRecognizer& sender,
                                                     const std::shared_ptr<ui::View>& object) {
    auto fragment = std::dynamic_pointer_cast<ZYRVETimeLineFragmentObject>(object);
    if (!fragment) return;
    if (sender.state() == ui::GestureState::Began) {
        // Began is also accepted while a select is running, so a second finger can join with
        // another part of the range.
        if (timeLineStatus_ != ZYRVETimeLineStatusIdle && timeLineStatus_ != ZYRVETimeLineStatusRangeSelect) return;
        if (auto delegate = timelineDelegate()) delegate->pauseAction();
        rangeSelect_Target_ = fragment;
        // Set before the call, and it is what lets the later events of each held part through.
        timeLineStatus_ = ZYRVETimeLineStatusRangeSelect;
        inRangeSelect(sender, type);
    } else if (timeLineStatus_ == ZYRVETimeLineStatusRangeSelect) {
        inRangeSelect(sender, type);
    }
}

// Keeps one bit in rangeSelect_multiTouchFlag_ for each held part. Began records where the part
// was grabbed, Changed turns the finger into an edge position for rangeSelectMove, and the end
// clears everything.
void ZYRVETimeLineView::inRangeSelect(ui::LongPressGestureRecognizer& recognizer, RangeGestureType type) {
    auto target = rangeSelect_Target_;
    if (!target) return;
    auto state = recognizer.state();
    // A part not held in this select (one let go of an earlier one) is ignored.
    if (state != ui::GestureState::Began && !(rangeSelect_multiTouchFlag_ & std::int32_t(type))) return;
    double lx = recognizer.locationInView(target.get()).x;
    if (state == ui::GestureState::Began) {
        // Read anew whenever a part is grabbed, so a second finger measures from the range as it
        // stands then, not from where the select began.
        rangeSelect_startTime_ = target->selectStartTime();
        rangeSelect_endTime_ = rangeSelect_startTime_ + target->selectDuration();
        // The limits are fetched only for the first part held and stay fixed until the select
        // ends.
        if (rangeSelect_multiTouchFlag_ == 0) {
            rangeSelect_minDuration_ = default_rangeselect_min_duration_;
            rangeSelect_maxDuration_ = default_rangeselect_max_duration_;
            auto delegate = timelineDelegate();
            if (delegate && delegate->respondsToCall(ZYRVETimelineCall::rangeSelectMinDurationForObject))
                rangeSelect_minDuration_ = delegate->rangeSelectMinDurationForObject(target->uuid());
            if (delegate && delegate->respondsToCall(ZYRVETimelineCall::rangeSelectMaxDurationForObject))
                rangeSelect_maxDuration_ = delegate->rangeSelectMaxDurationForObject(target->uuid());
            // Keeps the limits from crossing: a minimum of 3 with a maximum of 2 becomes 3 and 3.
            rangeSelect_maxDuration_ = std::max(rangeSelect_maxDuration_, rangeSelect_minDuration_);
        }
        // The gap between finger and edge is kept so that the edge doesn't jump to the finger.
        // With the start edge at 50 and a grab at 56 the gap is 6, and a finger at 80 puts the
        // edge at 74.
        if (type & RangeGestureTypeLeft)
            rangeSelect_leftStartDeltaInObject_ = float(lx - offsetOf(*target, rangeSelect_startTime_));
        if (type & RangeGestureTypeCenter)
            rangeSelect_panStartDeltaInObject_ = float(lx - offsetOf(*target, rangeSelect_startTime_));
        if (type & RangeGestureTypeRight)
            rangeSelect_rightStartDeltaInObject_ = float(lx - offsetOf(*target, rangeSelect_endTime_));
        // The bit must be added before the test below, which reads the flags to tell whether the
        // right handle is held alone.
        rangeSelect_multiTouchFlag_ |= std::int32_t(type);
        // The finger that drives auto-scroll starts where it grabbed: a part
        // held still must not scroll from a point another gesture left.
        bool drives = (type & RangeGestureTypeCenter) ||
                      ((type & RangeGestureTypeLeft) && !(rangeSelect_multiTouchFlag_ & RangeGestureTypeCenter)) ||
                      rangeSelect_multiTouchFlag_ == RangeGestureTypeRight;
        if (drives) rangeSelect_gestureHotPoint_ = recognizer.locationInView(this);
    } else if (state == ui::GestureState::Changed) {
        auto finger = recognizer.locationInView(this);
        // The body has priority: while it is held, the moves of either handle are dropped.
        if (type & RangeGestureTypeCenter) {
            rangeSelect_gestureHotPoint_ = finger;
            rangeSelectMove(float(lx - rangeSelect_panStartDeltaInObject_), RangeGestureTypeCenter);
        } else if (!(rangeSelect_multiTouchFlag_ & RangeGestureTypeCenter)) {
            if (type & RangeGestureTypeLeft) {
                rangeSelect_gestureHotPoint_ = finger;
                rangeSelectMove(float(lx - rangeSelect_leftStartDeltaInObject_), RangeGestureTypeLeft);
            } else if (type & RangeGestureTypeRight) {
                // With both handles held the left finger drives the auto-scroll, and the right one
                // only moves its own edge.
                if (rangeSelect_multiTouchFlag_ == RangeGestureTypeRight) rangeSelect_gestureHotPoint_ = finger;
                rangeSelectMove(float(lx - rangeSelect_rightStartDeltaInObject_), RangeGestureTypeRight);
            }
        }
        startTimer(rangeSelect_moveTimer_, &ZYRVETimeLineView::onRangeSelectMoveTimer);
    } else if (isEnd(state)) {
        // The whole select ends with the first part let go.
        stopTimer(rangeSelect_moveTimer_);
        rangeSelect_handleStatus_ = 0;
        // Clearing the flags and the status makes the remaining events of other fingers have no
        // effect, until one of them begins again.
        rangeSelect_multiTouchFlag_ = 0;
        timeLineStatus_ = ZYRVETimeLineStatusIdle;
        std::weak_ptr<ZYRVETimeLineView> weak = std::static_pointer_cast<ZYRVETimeLineView>(shared_from_this());
        ui::View::animate(kGestureEndSeconds, [weak] {
            if (auto self = weak.lock()) self->manageTracksByCurrentTime();
        });
        if (delegateResponds(ZYRVETimelineCall::objectEndRangleSelectBegin))
            timelineDelegate()->objectEndRangleSelectBegin(target->uuid(), target->selectStartTime(),
                                                           target->selectDuration());
        rangeSelect_Target_.reset();
    }
}

// x is the wanted position of the edge, or of the range's start for the body, in the target's own
// coordinates and with the grab gap already removed. The clamping is done in widths and then
// turned back into times.
void ZYRVETimeLineView::rangeSelectMove(float x, RangeGestureType type) {
    auto target = rangeSelect_Target_;
    if (!target) return;
    double start = target->selectStartTime(), duration = target->selectDuration();
    double xs = offsetOf(*target, start), xe = offsetOf(*target, start + duration);
    // offsetOf is linear, so the difference leaves just the width of the minimum duration. An
    // object 200 wide lasting 10 seconds with limits of 1 and 6 seconds gives 20 here and 120 for
    // the maximum below.
    double minW = offsetOf(*target, rangeSelect_startTime_ + rangeSelect_minDuration_) -
                  offsetOf(*target, rangeSelect_startTime_);
    double maxW = offsetOf(*target, rangeSelect_startTime_ + rangeSelect_maxDuration_) -
                  offsetOf(*target, rangeSelect_startTime_);
    double width = target->frame().size.width;
    double newStart = start, newDuration = duration;
    std::optional<double> preview;
    double cursor = 0;
    if (type == RangeGestureTypeCenter) {
        // The body slides without changing length. The right bound is the object's width less the
        // range's width, so the range stops with its end on the object's edge.
        double v = std::max(std::min<double>(x, width - (xe - xs)), 0.0);
        newStart = timeOf(*target, v);
        cursor = v + target->frame().x();
        preview = newStart;
    } else if (type == RangeGestureTypeLeft) {
        // The end stays fixed. With a range from 2.5 to 5 seconds on that object, xs is 50 and xe
        // 100. A finger at 90 is held at 80, giving a start of 4 and a duration of 1. The maximum
        // length is applied last.
        double v = std::max(std::max(std::min<double>(x, xe - minW), 0.0), xe - maxW);
        newStart = timeOf(*target, v);
        newDuration = start + duration - newStart;
        cursor = v + target->frame().x();
        preview = newStart;
    } else if (type == RangeGestureTypeRight) {
        // The start stays fixed. For the same range a finger at 300 is held at 170, which is 50
        // plus the maximum width of 120, so the end becomes 8.5 seconds and the duration 6. The
        // object's own width is the final bound.
        double v = std::min(std::min(std::max<double>(x, xs + minW), xs + maxW), width);
        double newEnd = timeOf(*target, v);
        newDuration = newEnd - start;
        // When another part is held too, the preview and cursor are left to that part, so they
        // don't jump between two edges.
        if (rangeSelect_multiTouchFlag_ == RangeGestureTypeRight) {
            cursor = v + target->frame().x();
            preview = newEnd;
        }
    } else {
        return;
    }
    // A move of the body keeps the duration, so it can't reach a length limit and leaves the
    // status alone.
    if (type != RangeGestureTypeCenter) {
        // The flash marks the moment a limit is reached, not every move at it.
        bool atLimit = std::abs(newDuration - rangeSelect_minDuration_) < kTimeEpsilon ||
                       std::abs(newDuration - rangeSelect_maxDuration_) < kTimeEpsilon;
        if (atLimit) {
            if (rangeSelect_handleStatus_ == 0 && target->rangeSelectView())
                target->rangeSelectView()->flash(kRangeLimitFlash);
            rangeSelect_handleStatus_ = 4;
        } else {
            rangeSelect_handleStatus_ = 0;
        }
    }
    // The next move reads its range back from the target, not from a copy kept in this view.
    target->showRangeSelectBegin(newStart, newDuration);
    if (delegateResponds(ZYRVETimelineCall::objectOnRangeSelectBegin))
        timelineDelegate()->objectOnRangeSelectBegin(target->uuid(), newStart, newDuration);
    if (preview) {
        setCurrentTime(*preview);
        moveCurrentMarkUIinMainTrack(float(cursor));
    }
}

// The finger may be still while the strip slides, so the same point in this view now lies over
// another place in the object. Converting it again after the scroll and feeding it to
// rangeSelectMove makes the edge keep up with the finger. The order of the tests gives the body
// priority, then the left handle, then the right.
void ZYRVETimeLineView::onRangeSelectMoveTimer() {
    auto target = rangeSelect_Target_;
    if (!target || !isInAutoMoveZone(rangeSelect_gestureHotPoint_)) return;
    autoMoveScrollerByGestureHotPoint(rangeSelect_gestureHotPoint_);
    double lx = target->convertPointFrom(rangeSelect_gestureHotPoint_, this).x;
    if (rangeSelect_multiTouchFlag_ & RangeGestureTypeCenter)
        rangeSelectMove(float(lx - rangeSelect_panStartDeltaInObject_), RangeGestureTypeCenter);
    else if (rangeSelect_multiTouchFlag_ & RangeGestureTypeLeft)
        rangeSelectMove(float(lx - rangeSelect_leftStartDeltaInObject_), RangeGestureTypeLeft);
    else if (rangeSelect_multiTouchFlag_ == RangeGestureTypeRight)
        rangeSelectMove(float(lx - rangeSelect_rightStartDeltaInObject_), RangeGestureTypeRight);
    else
        rangeSelectMove(float(lx), RangeGestureTypeNone);
}

// ---- Range trim

void ZYRVETimeLineView::rangeTrimHandleGestureType(RangeGestureType type, ui::LongPressGestureRecognizer& sender,
                                                   const std::shared_ptr<ZYRVETimeLineFragmentObject>& object) {
    if (!object) return;
    if (sender.state() == ui::GestureState::Began) {
        if (timeLineStatus_ != ZYRVETimeLineStatusIdle && timeLineStatus_ != ZYRVETimeLineStatusRangeTrim) return;
        if (auto delegate = timelineDelegate()) delegate->pauseAction();
        rangeTrim_Target_ = object;
        timeLineStatus_ = ZYRVETimeLineStatusRangeTrim;
        inRangeTrim(sender, type);
    } else if (timeLineStatus_ == ZYRVETimeLineStatusRangeTrim) {
        inRangeTrim(sender, type);
    }
}

// Works like inRangeSelect but measures in mainTrackContainer_, because trimming changes the
// target's own frame and positions inside it would shift during the gesture.
void ZYRVETimeLineView::inRangeTrim(ui::LongPressGestureRecognizer& recognizer, RangeGestureType type) {
    auto target = rangeTrim_Target_;
    if (!target) return;
    auto state = recognizer.state();
    if (state != ui::GestureState::Began && !(rangeTrim_multiTouchFlag_ & std::int32_t(type))) return;
    double px = recognizer.locationInView(mainTrackContainer_.get()).x;
    if (state == ui::GestureState::Began) {
        // The origin values are taken once, with the first handle, and stay fixed.
        // rangeTrim_startTime_ and rangeTrim_durationTime_ start equal to them and then carry the
        // running result.
        if (rangeTrim_multiTouchFlag_ == 0) {
            rangeTrim_startTime_ = target->contentStartClipSec();
            rangeTrim_durationTime_ = target->playbackDurationSec();
            rangeTrim_origin_startTime_ = rangeTrim_startTime_;
            rangeTrim_origin_durationTime_ = rangeTrim_durationTime_;
            rangeTrim_origin_frame_ = target->frame();
            rangeTrim_lefthandle_status_ = 0;
            rangeTrim_righthandle_status_ = 0;
        }
        if (type & RangeGestureTypeLeft) {
            rangeTrim_leftStartInMainTrack_ = float(px);
            rangeTrim_multiTouchFlag_ |= RangeGestureTypeLeft;
        } else if (type & RangeGestureTypeRight) {
            rangeTrim_rightStartInMainTrack_ = float(px);
            rangeTrim_multiTouchFlag_ |= RangeGestureTypeRight;
        }
        // As in the range select: the driving finger starts where it grabbed.
        if ((type & RangeGestureTypeLeft) || rangeTrim_multiTouchFlag_ == RangeGestureTypeRight)
            rangeTrim_gestureHotPoint_ = recognizer.locationInView(this);
    } else if (state == ui::GestureState::Changed) {
        auto finger = recognizer.locationInView(this);
        if (type & RangeGestureTypeLeft) {
            rangeTrim_gestureHotPoint_ = finger;
            rangeTrimMove(float(px), RangeGestureTypeLeft);
        } else if (type & RangeGestureTypeRight) {
            if (rangeTrim_multiTouchFlag_ == RangeGestureTypeRight) rangeTrim_gestureHotPoint_ = finger;
            rangeTrimMove(float(px), RangeGestureTypeRight);
        }
        startTimer(rangeTrim_moveTimer_, &ZYRVETimeLineView::onRangeTrimMoveTimer);
    } else if (isEnd(state)) {
        stopTimer(rangeTrim_moveTimer_);
        // The cursor ends on the edge that was trimmed: the start when the left handle was held,
        // even along with the right, and the end when the right one was held alone.
        if (rangeTrim_multiTouchFlag_ & RangeGestureTypeLeft) {
            setCurrentTime(target->startTimeSec());
            curerntObjecttimeOffset_ = 0;
        } else if (rangeTrim_multiTouchFlag_ == RangeGestureTypeRight) {
            setCurrentTime(target->endTimeSec());
            curerntObjecttimeOffset_ = target->endTimeSec() - target->startTimeSec();
        }
        currentObject_ = target;
        rangeTrim_multiTouchFlag_ = 0;
        timeLineStatus_ = ZYRVETimeLineStatusIdle;
        std::weak_ptr<ZYRVETimeLineView> weak = std::static_pointer_cast<ZYRVETimeLineView>(shared_from_this());
        // The delegate gets the result only after the closing animation. The values are captured
        // by copy, so a new trim that starts meanwhile can't alter what is reported.
        animateThenReport(
            kGestureEndSeconds,
            [weak] {
                if (auto self = weak.lock()) self->manageTracksByCurrentTime();
            },
            [weak, uuid = target->uuid(), start = rangeTrim_startTime_, duration = rangeTrim_durationTime_] {
                auto self = weak.lock();
                if (self && self->delegateResponds(ZYRVETimelineCall::objectDidRangleTrimBegin))
                    self->timelineDelegate()->objectDidRangleTrimBegin(uuid, start, duration);
            });
        rangeTrim_Target_.reset();
    }
}

// Turns the finger's travel since the grab into seconds and derives the new in-point and duration
// from the origin values, so small errors don't add up from move to move. Called both for finger
// moves and for timer ticks.
void ZYRVETimeLineView::rangeTrimMove(float x, RangeGestureType type) {
    auto target = rangeTrim_Target_;
    if (!target) return;
    double in = rangeTrim_startTime_, duration = rangeTrim_durationTime_;
    double in0 = rangeTrim_origin_startTime_, duration0 = rangeTrim_origin_durationTime_;
    double minimum = default_rangeselect_min_duration_;
    double s = target->startTimeSec();
    std::optional<double> preview;
    // Flashes only on the change from free (0) to a limit, so a handle resting at its limit
    // doesn't flash again until it has left it.
    auto turn = [&](std::int32_t& status, std::int32_t now, RangeGestureType mask) {
        if (status == 0 && now != 0 && target->rangeTrimView()) target->rangeTrimView()->flash(mask);
        status = now;
    };
    if (type == RangeGestureTypeLeft) {
        // With a scale of 40, a drag of 60 is 1.5 seconds. From an in-point of 2, a duration of 5
        // and a minimum of 1, latest is 6, the in-point becomes 3.5 and the duration 3.5.
        double delta = (x - rangeTrim_leftStartInMainTrack_) / currentTimeSacle_;
        double latest = in0 + duration0 - minimum;
        double newIn = std::min(std::max(in0 + delta, 0.0), latest);
        // Status 1 is the low limit and 2 the high one. onRangeTrimMoveTimer reads them to decide
        // whether scrolling further makes sense.
        turn(rangeTrim_lefthandle_status_, newIn <= 0 ? 1 : (newIn >= latest ? 2 : 0), RangeGestureTypeLeft);
        // Stays within the section's original span. For a section starting at 10, the example
        // above previews 11.5, and an in-point pulled to before its origin previews 10.
        preview = std::min(std::max(s + (newIn - in0), s), s + duration0);
        // Subtracts the change since the last move, not since the origin, because duration is the
        // running value. This keeps the out-point where it is.
        duration -= newIn - in;
        in = newIn;
    } else if (type == RangeGestureTypeRight) {
        double delta = (x - rangeTrim_rightStartInMainTrack_) / currentTimeSacle_;
        // The content left after the in-point: 12 seconds of content with an in-point of 2 allows
        // 10. This bound is applied last, so it wins over the minimum when the two conflict.
        double longest = target->contentDurationSec() - in;
        double newDuration = std::min(std::max(duration0 + delta, minimum), longest);
        turn(rangeTrim_righthandle_status_, newDuration <= minimum ? 1 : (newDuration >= longest ? 2 : 0),
             RangeGestureTypeRight);
        // With both handles held the preview belongs to the left one, as in the range select.
        if (rangeTrim_multiTouchFlag_ == RangeGestureTypeRight)
            preview = std::min(std::max(s + (in - in0) + newDuration, s), s + duration0);
        duration = newDuration;
    } else {
        return;
    }
    rangeTrim_startTime_ = in;
    rangeTrim_durationTime_ = duration;
    target->setContentStartClip(av::Time::makeWithSeconds(in, 600));
    target->setPlaybackDuration(av::Time::makeWithSeconds(duration, 600));
    // Must run before the loop below. The shift is the whole distance since the trim began and is
    // added to the neighbours' frames, so without a fresh layout on each move it would pile up.
    manageMainTrackUI();
    // Right of the trimmed in-point everything stays; left of it everything follows the handle.
    double targetX = rangeTrim_origin_frame_.x() + (in - in0) * currentTimeSacle_;
    // With an original x of 100, an in-point moved by 1.5 seconds and a scale of 40, targetX is
    // 160 and the shift 60. The target has lost 60 of width, so the sections after it return to
    // their old places, and those before it move right by 60.
    double shift = targetX - rangeTrim_origin_frame_.x();
    for (const auto& object : mainTrack_) {
        auto f = object->frame();
        f.origin.x = object == target ? targetX : f.origin.x + shift;
        object->setFrame(f);
    }
    if (preview) {
        // Read after the loop, so the cursor lands on the edge's shifted position.
        double cursor = type == RangeGestureTypeLeft ? target->frame().x() : target->frame().maxX();
        setCurrentTime(*preview);
        moveCurrentMarkUIinMainTrack(float(cursor));
    }
}

// Scrolls one tick and repeats the trim with the finger's new place on the track, so a handle held
// near an edge keeps trimming.
void ZYRVETimeLineView::onRangeTrimMoveTimer() {
    if (!rangeTrim_Target_ || !isInAutoMoveZone(rangeTrim_gestureHotPoint_)) return;
    bool leftZone = rangeTrim_gestureHotPoint_.x <= default_segment_auto_move_region_;
    // Only scrolling that pushes further into a reached limit is stopped. A left handle at
    // in-point 0 stops it in the left zone, yet the right zone still scrolls and brings the handle
    // back.
    auto atLimit = [&](std::int32_t status) { return (leftZone && status == 1) || (!leftZone && status == 2); };
    RangeGestureType type = RangeGestureTypeNone;
    if (rangeTrim_multiTouchFlag_ & RangeGestureTypeLeft) {
        if (atLimit(rangeTrim_lefthandle_status_)) return;
        type = RangeGestureTypeLeft;
    } else if (rangeTrim_multiTouchFlag_ == RangeGestureTypeRight) {
        if (atLimit(rangeTrim_righthandle_status_)) return;
        type = RangeGestureTypeRight;
    }
    // Unbounded, because a trim can carry frames past the track's start: a first section at x 0
    // whose in-point goes back by 1 second at a scale of 40 ends up at -40. The returned step
    // isn't needed, as the position is worked out again from the finger.
    autoMoveScrollerByGestureHotPoint(rangeTrim_gestureHotPoint_, false);
    rangeTrimMove(float(mainTrackContainer_->convertPointFrom(rangeTrim_gestureHotPoint_, this).x), type);
}
