/*
 * Shows one template slot on the timeline: a placeholder with the slot's length while it is empty,
 * a strip of thumbnails once it holds a clip. takeSlot copies the slot's values into the base
 * object, and updateUI then redraws from those values and the stored records. A new slot, a new
 * frame and a change in the records all end in updateUI. Selecting the slot fades in a range view
 * used purely as a frame, and setHighLight recolours the borders independently of that.
 */
#include "editor/timeline/ZYRVETimeLineSlotObject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ZYRWidget/ZYRPopAnimation.h"
#include "editor/ZYRVETemplateSlotObject.h"
#include "editor/timeline/ZYRVETimeLineThumbnailStrip.h"
#include "editor/timeline/ZYRVETimelineLook.h"

std::shared_ptr<ZYRVETimeLineSlotObjectContentView> ZYRVETimeLineSlotObjectContentView::create() {
    return ZYRView::create<ZYRVETimeLineSlotObjectContentView>();
}

void ZYRVETimeLineSlotObjectContentView::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("backgroundImageView", backgroundImageView_);
    outlets.outlet("timeLabel", timeLabel_);
}

std::shared_ptr<ZYRVETimeLineSlotObject> ZYRVETimeLineSlotObject::initWithSlotInfo(
    std::shared_ptr<ZYRVETemplateSlotObject> slot) {
    auto object = ZYRView::create<ZYRVETimeLineSlotObject>();
    if (!object) return nullptr;
    // Before updateUI, which reads the duration and the clip that takeSlot stores.
    object->takeSlot(std::move(slot));
    object->setMinDisplayWidth(kMinDisplayWidth);
    object->updateUI();
    return object;
}

void ZYRVETimeLineSlotObject::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("placeholderView", placeholderView_);
    outlets.outlet("placeholderLabel", placeholderLabel_);
    outlets.outlet("thumbnailView", thumbnailView_);
}

void ZYRVETimeLineSlotObject::viewDidInit() {
    selectView_ = ZYRVETimeLineObjectRangeSelectView::create();
    if (selectView_) {
        addSubview(selectView_);
        // Starts hidden and with both flags off, so it reacts to no press; setSelected brings it
        // in as a frame around the whole slot.
        selectView_->setHidden(true);
        selectView_->setCanRangePan(false);
        selectView_->setCanRangeSelect(false);
    }
    thumbnailImageViewArray_.clear();
    auto placeholder = placeholderView();
    auto label = placeholderLabel();
    if (placeholder) {
        placeholder->layer()->setBorderWidth(1);
        // The placeholder's border matches its label's text. setHighLight puts back this colour
        // and the white below, so a change here must be made there too.
        if (label) placeholder->layer()->setBorderColor(label->textColor());
    }
    setMaxDisplayWidth(std::numeric_limits<float>::max());
    if (auto thumbnails = thumbnailView()) {
        thumbnails->layer()->setBorderWidth(1);
        thumbnails->layer()->setBorderColor(ui::Color::white());
    }
    // The variant that does not redraw, as the slot's data has not been taken yet.
    resetThumbnailStore();
    // Kept for the layout's sake; the timeline's own press moves slot contents.
    moveGR_ = std::make_shared<ui::LongPressGestureRecognizer>();
    moveGR_->numberOfTouchesRequired = 1;
    moveGR_->minimumPressDuration = kMovePressSeconds;
    moveGR_->setEnabled(false);
    moveGR_->addTarget([](ui::GestureRecognizer&) {}, this);
    addGestureRecognizer(moveGR_);
}

void ZYRVETimeLineSlotObject::updateWithSlotInfo(std::shared_ptr<ZYRVETemplateSlotObject> slot) {
    // The stored thumbnail records are left as they are: a new slot does not empty the store, so
    // the strip is drawn from whatever records it holds.
    takeSlot(std::move(slot));
    updateUI();
}

// The segment gives the place and length on the track, the clip gives the part of the source
// shown. Whatever is missing counts as 0, so an empty slot keeps its place but has no content
// duration, and a null slot has neither.
void ZYRVETimeLineSlotObject::takeSlot(std::shared_ptr<ZYRVETemplateSlotObject> slot) {
    templateObject_ = std::move(slot);
    const ZYRVETemplateSegment* segment = templateObject_ ? templateObject_->templateSegment().get() : nullptr;
    const ZYRVEClipModel* clip = templateObject_ ? templateObject_->clipInfo().get() : nullptr;
    setStartTime(av::Time::makeWithSeconds(segment ? segment->beginTime() : 0));
    setPlaybackDuration(av::Time::makeWithSeconds(segment ? segment->duration() : 0));
    setContentStartClip(av::Time::makeWithSeconds(clip ? clip->clipStartTime() : 0));
    setContentDuration(av::Time::makeWithSeconds(clip ? clip->clipDuration() : 0));
    srcDuration_ = clip && clip->sourceObject() ? clip->sourceObject()->vePlaybackDuration() : 0;
    // A null slot leaves the earlier uuid, and with it the accessibility identifier, in place.
    if (templateObject_) setUuid(templateObject_->uuid());
}

// The single test for a filled slot; it chooses between strip and placeholder and decides whether
// getContentView returns anything.
bool ZYRVETimeLineSlotObject::hasContent() const { return templateObject_ && templateObject_->clipInfo(); }

void ZYRVETimeLineSlotObject::setHighLight(bool highLight) {
    if (highLight == highLight_) return;
    highLight_ = highLight;
    auto placeholder = placeholderView();
    auto thumbnails = thumbnailView();
    auto label = placeholderLabel();
    if (highLight) {
        if (placeholder) placeholder->layer()->setBorderColor(zyrveHighlightColor());
        if (thumbnails) thumbnails->layer()->setBorderColor(zyrveHighlightColor());
    } else {
        // Without a label there is no colour to go back to, so the placeholder keeps its
        // highlighted border.
        if (placeholder && label) placeholder->layer()->setBorderColor(label->textColor());
        if (thumbnails) thumbnails->layer()->setBorderColor(ui::Color::white());
    }
}

void ZYRVETimeLineSlotObject::setSelected(bool selected) {
    // Setting the same state again does nothing, so the delegate hears of real changes only and no
    // fade restarts.
    if (selected == this->selected()) return;
    ZYRVETimeLineObject::setSelected(selected);
    if (selected) {
        layer()->setCornerRadius(kCornerRadius);
        layer()->setMasksToBounds(true);
        if (selectView_) {
            // Only a hidden view starts from alpha 0. One still fading out keeps its present alpha
            // and turns back from there, without a jump.
            if (selectView_->isHidden()) {
                selectView_->setAlpha(0);
                selectView_->setHidden(false);
            }
            layer()->setBorderWidth(0);
            animateAlphaTo(*selectView_, 1, float(kSelectFadeSeconds), [](bool) {});
            manageSelectedRange();
        }
    } else {
        layer()->setCornerRadius(0);
        layer()->setMasksToBounds(false);
        if (selectView_ && !selectView_->isHidden()) {
            std::weak_ptr<ui::View> weakView = selectView_;
            std::weak_ptr<ui::Responder> host = weak_from_this();
            // The fade holds both objects weakly and so keeps neither alive. The view is hidden
            // only when the fade ran to its end; a fade that reports itself unfinished, as when
            // the slot is selected again halfway, must not hide the view.
            animateAlphaTo(*selectView_, 0, float(kSelectFadeSeconds), [weakView, host](bool finished) {
                auto view = weakView.lock();
                if (finished && view && !host.expired()) view->setHidden(true);
            });
        }
    }
    // Told last, when the flag is already stored, so a delegate that asks selected() gets the new
    // value.
    if (auto delegate = timelineDelegate().lock()) delegate->objectSelected(uuid(), selected);
}

void ZYRVETimeLineSlotObject::setFrame(const ui::Rect& frame) {
    // Compares position as well as size, so a pure move also redraws the slot.
    if (frame == this->frame()) return;
    ZYRVETimeLineObject::setFrame(frame);
    // After the base has stored the frame, because the strip and the range are laid out from it.
    updateUI();
}

void ZYRVETimeLineSlotObject::thumbnailUpdated() { updateUI(); }

void ZYRVETimeLineSlotObject::updateUI() {
    bool hasClip = hasContent();
    // The strip and the placeholder take opposite values, so one of them shows at a time.
    if (auto thumbnails = thumbnailView()) thumbnails->setHidden(!hasClip);
    if (auto placeholder = placeholderView()) placeholder->setHidden(hasClip);
    // Set even while the placeholder is hidden, because getContentView copies its text from this
    // label.
    if (auto label = placeholderLabel()) label->setText(durationToString(playbackDurationSec()));
    manageThumbnails();
    manageSelectedRange();
}

void ZYRVETimeLineSlotObject::manageThumbnails() {
    auto thumbnails = thumbnailView();
    if (!thumbnails) return;
    // The records arrive on generator threads: the strip reads the copy taken under the store's lock.
    zyrvetimeline::layoutThumbnailStrip(thumbnailArray(), thumbnailImageViewArray_, *thumbnails, frame().size,
                                        [this](double x) { return contentStartClipSec() + getContentTimeByUIOffset(float(x)); });
    // The first picture of the strip is named after the slot ("<id>.thumbnail"): scripts wait for it.
    if (!thumbnailImageViewArray_.empty())
        thumbnailImageViewArray_.front()->setAccessibilityIdentifier(uuid() + ".thumbnail");
}

void ZYRVETimeLineSlotObject::manageSelectedRange() {
    if (!selectView_) return;
    selectView_->setFrame(bounds());
    // The range spans the whole width, so the masks leave the slot uncovered but for their overlap
    // at each end. An unchanged width costs no new layout here.
    selectView_->selectStart(0, float(bounds().size.width));
}

// Builds a new view on each call, a separate small picture of the slot's content with its time;
// null for an empty slot or when the view cannot be made.
std::shared_ptr<ZYRVETimeLineSlotObjectContentView> ZYRVETimeLineSlotObject::getContentView() const {
    if (!hasContent()) return nullptr;
    auto view = ZYRVETimeLineSlotObjectContentView::create();
    if (!view) return nullptr;
    auto records = thumbnailArray();
    // Uses the first record in index order; before any record has arrived the view comes back
    // without a picture.
    if (auto image = view->backgroundImageView(); image && !records.empty()) image->setImage(records.front()->image());
    if (auto time = view->timeLabel()) {
        auto label = placeholderLabel();
        time->setText(label ? label->text() : std::string());
    }
    auto size = frame().size;
    // At most 16:9 and never wider than the slot: a height of 45 gives a width of 80, but a slot
    // 60 wide gives 60.
    view->setFrame({0, 0, std::min(size.width, size.height * 16 / 9), size.height});
    return view;
}

double ZYRVETimeLineSlotObject::getContentTimeByUIOffset(float x) const {
    double width = frame().size.width;
    // Spreads the clip's own duration over the width, not the slot's playback duration as
    // getTimeByUIoffset does, so the strip covers the whole clip even when the two differ. The
    // result counts from the clip's start.
    return width > 0 ? x / width * contentDurationSec() : 0;
}

std::string ZYRVETimeLineSlotObject::durationToString(double seconds) {
    // Rounded to the tenth shown before the minutes are taken, so 59.96 s reads 01:00.0.
    double tenths = std::round(seconds * 10) / 10;
    // 125.34 s is 125.3 by now: 2 minutes with 5.3 left, which reads 02:05.3. The seconds are
    // padded to four characters, point included.
    int minutes = int(std::floor(tenths / 60));
    double rest = tenths - 60.0 * minutes;
    char text[32];
    std::snprintf(text, sizeof text, minutes < 100 ? "%02d:%04.1f" : "%d:%04.1f", minutes, rest);
    return text;
}
