/*
 * Shows one song on the timeline as a bar with a text label. takeSegment() copies the segment's
 * start, duration, uuid and song name into the bar, both at construction and on updates. Colour
 * and label layout are applied separately, on a size change or when thumbnailUpdated() is called.
 */
#include "editor/timeline/ZYRVETimeLineAudioObject.h"

#include "VEKernel/Film/FilmMusic/VEMusicSegment.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRUIKitText.h"

namespace {
// The label sits this far from the bar's left edge.
constexpr double kLabelInset = 4;
}  // namespace

ZYRVETimeLineAudioObject::ZYRVETimeLineAudioObject(std::shared_ptr<VEMusicSegment> segment)
    : songNameLabel_(std::make_shared<ui::Label>()) {
    songNameLabel_->setTextColor(ui::Color::white());
    songNameLabel_->setBackgroundColor(ui::Color::clear());
    songNameLabel_->setFont(songNameLabel_->font().withSize(15));
    // The name is set in 15 points on an iPad and in 12 on other devices.
    if (UIDeviceZYRUIKit::currentScreen() != ZYRScreenTypeIPad)
        songNameLabel_->setFont(songNameLabel_->font().withSize(12));
    addSubview(songNameLabel_);
    setBackgroundColor(ui::Color::black());
    setMinDisplayWidth(0);
    takeSegment(std::move(segment));
}

void ZYRVETimeLineAudioObject::updateWithMusicSegment(std::shared_ptr<VEMusicSegment> segment) {
    takeSegment(std::move(segment));
}

void ZYRVETimeLineAudioObject::takeSegment(std::shared_ptr<VEMusicSegment> segment) {
    segment_ = std::move(segment);
    // A null segment is stored, but the bar keeps its former times, uuid and name.
    if (!segment_) return;
    setStartTime(segment_->startTimeInTrack());
    setPlaybackDuration(segment_->durationTime());
    setUuid(segment_->uuid());
    songNameLabel_->setText(segment_->songName());
}

void ZYRVETimeLineAudioObject::setFrame(const ui::Rect& frame) {
    ZYRVETimeLineObject::setFrame(frame);
    if (frame == lastFrame_) return;
    // The bar reads no records, so its redraw needs no lock.
    if (frame.size != lastFrame_.size) manageThumbnailArray();
    lastFrame_ = frame;
}

void ZYRVETimeLineAudioObject::thumbnailUpdated() { manageThumbnailArray(); }

void ZYRVETimeLineAudioObject::manageThumbnailArray() {
    setBackgroundColor(UIColorZYRUIKit::colorWithR(2, 109, 181, 0.5));
    // The label's width comes from its text, so it must be fitted before that width is read for
    // the frame.
    songNameLabel_->sizeToFit();
    songNameLabel_->setFrame({kLabelInset, 0, songNameLabel_->frame().size.width, frame().size.height});
}
