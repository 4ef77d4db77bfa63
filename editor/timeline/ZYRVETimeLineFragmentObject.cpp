/*
 * Draws one video section on the timeline, with its thumbnails, a range selection, trim handles
 * and coloured mark bars. Times are copied from the segment, and the layout methods turn them into
 * offsets within the object's own bounds, so a change of size lays everything out again while a
 * move does not. The two range views are created when first shown and get the settings stored
 * until then. Trim gestures come back to this object, which passes them on to its trim delegate;
 * selection gestures go straight to the delegate set from outside.
 */
#include "editor/timeline/ZYRVETimeLineFragmentObject.h"

#include <atomic>

#include "VEKernel/Film/VEVideoSegment.h"
#include "ZYRWidget/ZYRPopAnimation.h"
#include "editor/timeline/ZYRVETimeLineThumbnailStrip.h"
#include "editor/timeline/ZYRVETimelineLook.h"

namespace {
// Mark ids are unique across every section object of the process.
std::atomic<std::int32_t> nextMarkId{0};
constexpr double kMarkCornerRadius = 2;
constexpr double kTrimCornerRadius = 5;
}  // namespace

std::shared_ptr<ZYRVETimeLineObjectTimeMark> ZYRVETimeLineObjectTimeMark::makeTimeMark(double start, double end) {
    auto mark = std::make_shared<ZYRVETimeLineObjectTimeMark>();
    mark->startTime_ = start;
    mark->endTime_ = end;
    return mark;
}

ZYRVETimeLineFragmentObject::ZYRVETimeLineFragmentObject(std::shared_ptr<VEVideoSegment> segment)
    : timeMarkColor_(zyrveHighlightColor(0.5)) {
    layer()->setBorderWidth(1);
    layer()->setBorderColor(ui::Color::white());
    // The mark bars lie below the bounds.
    setClipsToBounds(false);
    takeSegment(std::move(segment));
    setMinDisplayWidth(kMinDisplayWidth);
}

void ZYRVETimeLineFragmentObject::updateWithSegment(std::shared_ptr<VEVideoSegment> segment) {
    takeSegment(std::move(segment));
}

void ZYRVETimeLineFragmentObject::takeSegment(std::shared_ptr<VEVideoSegment> segment) {
    segment_ = std::move(segment);
    // Without a segment the four times drop to zero, but the uuid stays as it was.
    if (!segment_) {
        setStartTime(av::Time::zero());
        setPlaybackDuration(av::Time::zero());
        setContentDuration(av::Time::zero());
        setContentStartClip(av::Time::zero());
        return;
    }
    setStartTime(segment_->startTimeInTrack());
    setPlaybackDuration(segment_->durationTime());
    // The playback duration is the part in use, the content duration the segment's maximum, and
    // the start clip the in point. A section playing 2 s from 1.5 s into its clip has playback
    // duration 2 and start clip 1.5.
    setContentDuration(segment_->maxOfDurationTime());
    setContentStartClip(segment_->splitTime());
    setUuid(segment_->uuid());
}

void ZYRVETimeLineFragmentObject::setSelected(bool selected) {
    // Setting the same state again ends here, so the delegate hears of real changes only. The base
    // class is updated before the call, so a delegate that asks the object sees the new state.
    if (selected == this->selected()) return;
    ZYRVETimeLineObject::setSelected(selected);
    if (auto delegate = timelineDelegate().lock()) delegate->objectSelected(uuid(), selected);
}

void ZYRVETimeLineFragmentObject::setFrame(const ui::Rect& frame) {
    // The base class must take the frame first, because the layout methods below read frame() and
    // bounds().
    ZYRVETimeLineObject::setFrame(frame);
    if (frame == lastFrame_) return;
    if (frame.size != lastFrame_.size) {
        manageThumbnailArray();
        manageTimeMark();
        manageSelectedRange();
        manageTrimRange();
    }
    lastFrame_ = frame;
}

void ZYRVETimeLineFragmentObject::thumbnailUpdated() {
    manageThumbnailArray();
    // The range views are laid out after the thumbnails because that also brings them back to the
    // front; new image views could otherwise cover the handles. Marks do not depend on the
    // thumbnails and are left alone.
    manageSelectedRange();
    manageTrimRange();
}

void ZYRVETimeLineFragmentObject::manageThumbnailArray() {
    // The strip asks which moment of the clip belongs at x. With an in point of 1.5 s and an x
    // that stands for 0.5 s, the picture wanted is the one at 2 s.
    zyrvetimeline::layoutThumbnailStrip(thumbnailArray(), thumbnailImageViewArray_, *this, frame().size,
                                        [this](double x) { return contentStartClipSec() + getTimeByUIoffset(float(x)); });
}

// ---- Range selection

void ZYRVETimeLineFragmentObject::setRangeSelectDelegate(std::weak_ptr<ZYRVETimeLineRangeSelectDelegate> handler) {
    // Kept in a member as well, because the range view may not exist yet; showRangeSelectBegin()
    // passes the stored value on when it creates the view. The two switches below work the same
    // way.
    rangeSelectDelegate_ = std::move(handler);
    if (rangeSelectView_) rangeSelectView_->setHandlerDelegate(rangeSelectDelegate_);
}

void ZYRVETimeLineFragmentObject::setCanRangeSelect(bool can) {
    canRangeSelect_ = can;
    if (rangeSelectView_) rangeSelectView_->setCanRangeSelect(can);
}

void ZYRVETimeLineFragmentObject::setCanRangePan(bool can) {
    canRangePan_ = can;
    if (rangeSelectView_) rangeSelectView_->setCanRangePan(can);
}

namespace {
// Shows a range view that may be hidden and fades it in.
void fadeIn(ui::View& view) {
    // Only a hidden view starts from alpha 0. One caught in the middle of fading out keeps its
    // current alpha and brightens from there, without a jump.
    if (view.isHidden()) {
        view.setAlpha(0);
        view.setHidden(false);
    }
    animateAlphaTo(view, 1, float(ZYRVETimeLineFragmentObject::kRangeFadeSeconds), [](bool) {});
}

// Fades a shown range view out and hides it once the fade finished and its host is still there.
void fadeOut(const std::shared_ptr<ui::View>& view, std::weak_ptr<ui::Responder> host) {
    if (view->isHidden()) return;
    // The completion holds the view weakly, so a running fade does not keep it alive after its
    // owner has gone.
    std::weak_ptr<ui::View> weakView = view;
    animateAlphaTo(*view, 0, float(ZYRVETimeLineFragmentObject::kRangeFadeSeconds),
                   [weakView, host = std::move(host)](bool finished) {
                       // A fade that was broken off must not hide the view: fadeIn() may have
                       // taken over, and since it found the view not hidden, it would not show it
                       // again.
                       auto v = weakView.lock();
                       if (finished && v && !host.expired()) v->setHidden(true);
                   });
}
}  // namespace

void ZYRVETimeLineFragmentObject::showRangeSelectBegin(double begin, double duration) {
    // The range is stored before the view is created, since manageSelectedRange() reads it here
    // and again at each later change of size.
    selectStartTime_ = begin;
    selectDuration_ = duration;
    if (!rangeSelectView_) {
        rangeSelectView_ = ZYRVETimeLineObjectRangeSelectView::create();
        if (!rangeSelectView_) return;
        rangeSelectView_->setFrame(bounds());
        rangeSelectView_->setContainterObject(self());
        rangeSelectView_->setHandlerDelegate(rangeSelectDelegate_);
        rangeSelectView_->setCanRangeSelect(canRangeSelect_);
        rangeSelectView_->setCanRangePan(canRangePan_);
        addSubview(rangeSelectView_);
    }
    // The section's own border gives way while the range view is shown; hideRangeSelect() puts it
    // back.
    layer()->setBorderWidth(0);
    fadeIn(*rangeSelectView_);
    manageSelectedRange();
}

void ZYRVETimeLineFragmentObject::hideRangeSelect() {
    if (!rangeSelectView_) return;
    fadeOut(rangeSelectView_, weak_from_this());
    layer()->setBorderWidth(1);
}

void ZYRVETimeLineFragmentObject::cancelRangeSelect() {
    if (rangeSelectView_) rangeSelectView_->cancelGesture();
}

// ---- Trimming

void ZYRVETimeLineFragmentObject::setCanRangeTrim(bool can) {
    if (can == canRangeTrim_) return;
    canRangeTrim_ = can;
    if (rangeTrimView_) {
        // Trimming moves the edges only, so panning the whole range stays off whatever the caller
        // allows.
        rangeTrimView_->setCanRangePan(false);
        rangeTrimView_->setCanRangeSelect(can);
    }
}

void ZYRVETimeLineFragmentObject::showRangeTrim() {
    if (!rangeTrimView_) {
        rangeTrimView_ = ZYRVETimeLineObjectRangeSelectView::create();
        if (!rangeTrimView_) return;
        rangeTrimView_->setFrame(bounds());
        rangeTrimView_->setContainterObject(self());
        // The object is its own handler here, so trim gestures arrive in
        // rangeSelectHandleGestureType() and can be passed on together with the section they
        // belong to.
        rangeTrimView_->setHandlerDelegate(std::dynamic_pointer_cast<ZYRVETimeLineFragmentObject>(self()));
        rangeTrimView_->setCanRangeSelect(canRangeTrim_);
        rangeTrimView_->setCanRangePan(false);
        addSubview(rangeTrimView_);
    }
    fadeIn(*rangeTrimView_);
    layer()->setBorderWidth(0);
    layer()->setCornerRadius(kTrimCornerRadius);
    // Needed for the rounded corners to cut the thumbnails. It also clips the mark bars below the
    // bounds until hideRangeTrim() lifts it.
    layer()->setMasksToBounds(true);
    manageTrimRange();
}

void ZYRVETimeLineFragmentObject::hideRangeTrim() {
    // The look is restored before the view is checked, so this also works if trimming was never
    // shown.
    layer()->setCornerRadius(0);
    layer()->setBorderWidth(1);
    layer()->setMasksToBounds(false);
    if (rangeTrimView_) fadeOut(rangeTrimView_, weak_from_this());
}

void ZYRVETimeLineFragmentObject::cancelRangeTrim() {
    if (rangeTrimView_) rangeTrimView_->cancelGesture();
}

void ZYRVETimeLineFragmentObject::rangeSelectHandleGestureType(RangeGestureType type,
                                                               ui::LongPressGestureRecognizer& sender,
                                                               const std::shared_ptr<ui::View>&) {
    auto handler = rangeTrimDelegate_.lock();
    // The report is dropped if the delegate has gone or does not want it.
    if (!handler || !handler->respondsToRangeTrimReport()) return;
    handler->rangeTrimHandleGestureType(type, sender, std::dynamic_pointer_cast<ZYRVETimeLineFragmentObject>(self()));
}

void ZYRVETimeLineFragmentObject::manageSelectedRange() {
    if (!rangeSelectView_) return;
    rangeSelectView_->setFrame(bounds());
    float x0 = getUIoffsetByTime(selectStartTime_);
    // The end is converted as a time of its own and the width is the difference. At 50 points per
    // second, a range from 1 s lasting 2 s gives 50 and 150, so a width of 100.
    float x1 = getUIoffsetByTime(selectStartTime_ + selectDuration_);
    rangeSelectView_->selectStart(x0, x1 - x0);
    bringSubviewToFront(rangeSelectView_.get());
}

void ZYRVETimeLineFragmentObject::manageTrimRange() {
    if (!rangeTrimView_) return;
    rangeTrimView_->setFrame(bounds());
    // The trim range spans the full width, because the object itself is as wide as the part in
    // use.
    rangeTrimView_->selectStart(0, float(bounds().size.width));
    bringSubviewToFront(rangeTrimView_.get());
}

// ---- Marks

std::int32_t ZYRVETimeLineFragmentObject::addMarkAtTime(double start, double end) {
    // An empty or reversed span is refused. Ids count up from 0, which leaves -1 free for this
    // answer.
    if (end <= start) return -1;
    // The map is created with the first mark; the other mark methods take a null map to mean that
    // there are none.
    if (!timeMarkDic_) timeMarkDic_ = std::make_unique<std::map<std::int32_t, std::shared_ptr<ZYRVETimeLineObjectTimeMark>>>();
    auto mark = ZYRVETimeLineObjectTimeMark::makeTimeMark(start, end);
    auto bar = std::make_shared<ui::View>();
    bar->layer()->setCornerRadius(kMarkCornerRadius);
    bar->layer()->setMasksToBounds(true);
    // The bar is decoration only and must not take touches.
    bar->setUserInteractionEnabled(false);
    bar->setBackgroundColor(timeMarkColor_);
    mark->setTimemarkView(bar);
    addSubview(bar);
    auto id = nextMarkId.fetch_add(1);
    (*timeMarkDic_)[id] = std::move(mark);
    // The new bar has no frame yet; this pass places it along with the others.
    manageTimeMark();
    return id;
}

bool ZYRVETimeLineFragmentObject::isTimeMarked(double t) const {
    // A mark includes its start but not its end: one from 1 to 2 covers 1 and 1.99 but not 2, so
    // two adjoining marks never both claim the same moment.
    if (!timeMarkDic_) return false;
    for (const auto& [id, mark] : *timeMarkDic_)
        if (mark->startTime() <= t && t < mark->endTime()) return true;
    return false;
}

void ZYRVETimeLineFragmentObject::removeMark(std::int32_t markId) {
    if (!timeMarkDic_) return;
    auto it = timeMarkDic_->find(markId);
    if (it == timeMarkDic_->end()) return;
    // Erasing the mark alone would leave its bar on screen, as the view hierarchy holds it too.
    if (auto& bar = it->second->timemarkView()) bar->removeFromSuperview();
    timeMarkDic_->erase(it);
}

void ZYRVETimeLineFragmentObject::clearMark() {
    if (!timeMarkDic_) return;
    for (const auto& [id, mark] : *timeMarkDic_)
        if (auto& bar = mark->timemarkView()) bar->removeFromSuperview();
    timeMarkDic_->clear();
}

std::shared_ptr<ZYRVETimeLineObjectTimeMark> ZYRVETimeLineFragmentObject::timeMark(std::int32_t markId) const {
    if (!timeMarkDic_) return nullptr;
    auto it = timeMarkDic_->find(markId);
    return it == timeMarkDic_->end() ? nullptr : it->second;
}

void ZYRVETimeLineFragmentObject::manageTimeMark() {
    if (!timeMarkDic_) return;
    // Bars hang below the lower edge, so their position depends on the height as well as on the
    // time scale, and a change in either size calls for this pass.
    double height = frame().size.height;
    for (const auto& [id, mark] : *timeMarkDic_) {
        float x0 = getUIoffsetByTime(mark->startTime());
        float x1 = getUIoffsetByTime(mark->endTime());
        mark->timemarkView()->setFrame({x0, height + kTimeMarkGap, x1 - x0, timeMarkHeight_});
    }
}
