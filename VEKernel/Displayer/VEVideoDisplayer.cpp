#include "VEKernel/Displayer/VEVideoDisplayer.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <variant>
#include <vector>

#include "VEKernel/Displayer/VEOnMainThread.h"
#include "VEKernel/Film/VEVideoSegment.h"
#include "VEKernel/Helper/VEHelper.h"
#include "VEKernel/Messenger/VEThumbnailMessenger.h"
#include "VEKernel/Thumbnail/VEThumbnailContext.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "fnd/Format.h"

namespace vevideodisplayer {

av::TimeRange sourceRange(const VEFilmSegment& s) { return {s.splitTime(), s.durationTime()}; }
av::TimeRange trackRange(const VEFilmSegment& s) { return {s.startTimeInTrack(), s.durationTime()}; }

// The duration of what the ranges share; zero when they share nothing or one is unusable.
av::Time sharedDuration(std::initializer_list<av::TimeRange> ranges) {
    auto it = ranges.begin();
    av::TimeRange shared = *it;
    for (++it; it != ranges.end() && shared.isValid(); ++it) shared = shared.intersection(*it);
    return shared.isValid() ? shared.duration : av::Time::zero();
}

std::string describe(const av::TimeRange& r) {
    return fnd::format("{%@, %@}", r.start.seconds(), r.duration.seconds());
}

// A slot number from seconds / step; there is no slot before 0, and an
// absurd quotient is held within a long.
long slotIndex(double quotient) {
    if (!(quotient > 0)) return 0;
    return long(std::min(quotient, double(std::numeric_limits<int>::max())));
}

}  // namespace vevideodisplayer

VEVideoDisplayer::VEVideoDisplayer(const std::shared_ptr<VEFilmSegmentManager>& manager,
                                   const std::shared_ptr<VEVideoMessenger>& messenger)
    : VEDisplayer(manager, messenger) {}

VEVideoDisplayer::~VEVideoDisplayer() = default;

// ---- Splits.

void VEVideoDisplayer::didSplitSegment(const SegmentPtr& original, const SegmentPtr& newSegment) {
    if (!original || !newSegment) return;
    SegmentMap& shown = shownObjects();
    const auto published = shown.find(original->uuid());
    // A section not shown has nothing to shorten; the next pass shows the new one if it is in view.
    if (published == shown.end()) return;
    const av::TimeRange& window = displayTimeRange();
    // Before any window the displayer shows what it was given unclipped: no window to cut by.
    const bool hasWindow = window.isValid();

    // A fresh copy: the one published before may still be on its way to the main queue.
    const SegmentPtr origin = published->second->copy();
    const av::TimeRange originRange = vevideodisplayer::trackRange(*origin);
    const av::TimeRange originalRange = vevideodisplayer::trackRange(*original);
    origin->setDurationTime(hasWindow ? vevideodisplayer::sharedDuration({window, originRange, originalRange})
                                      : vevideodisplayer::sharedDuration({originRange, originalRange}));
    published->second = origin;

    const SegmentPtr clipped = newSegment->copy();
    if (hasWindow)
        clipped->setDurationTime(vevideodisplayer::sharedDuration({window, vevideodisplayer::trackRange(*clipped)}));

    splitObjectForMessenger(messenger(), origin, clipped);
    splitContextInDetailForSegment(clipped);
    // A copy, not the track's own section: the next pass compares against
    // the section as it was split, whatever the track does to it meanwhile.
    shown[newSegment->uuid()] = newSegment->copy();
}

void VEVideoDisplayer::splitObjectForMessenger(const std::shared_ptr<VEVideoMessenger>& messenger,
                                               const SegmentPtr& originSegment, const SegmentPtr& newSegment) {
    if (!messenger) return;
    VEOnMainThread([messenger, originSegment, newSegment] { messenger->didSplit(originSegment, newSegment); });
}

void VEVideoDisplayer::splitContextInDetailForSegment(const SegmentPtr& segment) {
    if (!segment) return;
    const av::TimeRange current = vevideodisplayer::sourceRange(*segment);
    latestTR_[segment->uuid()] = current;
    ZYRLog("<<< SPLIT %@", vevideodisplayer::describe(current));
    if (const auto thumbnails = thumbnailMessenger())
        thumbnails->layoutImagesWhenSmoothToLeftWithTime(segment->splitTime(), segment->uuid());
    displayImageWhenLeftSmoothForSegment(segment, current);
}

// ---- The hooks of the window passes.

void VEVideoDisplayer::refreshContextInDetailForSegment(const SegmentPtr& segment) {
    if (!segment) return;
    const av::TimeRange current = vevideodisplayer::sourceRange(*segment);
    const auto noted = latestTR_.find(segment->uuid());
    const av::TimeRange from =
        noted == latestTR_.end() ? av::TimeRange{av::Time::zero(), av::Time::zero()} : noted->second;
    latestTR_[segment->uuid()] = current;
    // A first showing from the source's start is a left slide without a notice.
    if (!publishMove(segment, from, current, false)) ZYRLog("??? no Change");
}

void VEVideoDisplayer::updateContextInDetailForSegment(const SegmentPtr& segment) {
    if (!segment) return;
    const auto noted = latestTR_.find(segment->uuid());
    if (noted == latestTR_.end()) return;
    const av::TimeRange from = noted->second;
    const av::TimeRange current = vevideodisplayer::sourceRange(*segment);
    noted->second = current;
    publishMove(segment, from, current, true);
}

void VEVideoDisplayer::removeContextInDetailForSegment(const SegmentPtr& segment) {
    if (!segment) return;
    const std::string& uuid = segment->uuid();
    indexesOfStart_.erase(uuid);
    indexesOfEnd_.erase(uuid);
    if (const auto thumbContext = context()) {
        const auto keys = thumbContext->removeAllKeysForUUID(uuid);
        if (const auto thumbnails = thumbnailMessenger())
            for (const auto& key : keys) thumbnails->removeImageForKey(key, uuid);
    }
    latestTR_.erase(uuid);
}

bool VEVideoDisplayer::publishMove(const SegmentPtr& segment, const av::TimeRange& from, const av::TimeRange& current,
                                   bool layoutBeforeLeftSlide) {
    const auto slide = orientationFromTimeRange(from, current);
    if (!slide) return false;
    const auto thumbnails = thumbnailMessenger();
    if (slide->orientation == VESlideAttributes::kOrientationRight) {
        if (thumbnails) thumbnails->layoutImagesWhenSmoothToRightWithTime(slide->slideTime, segment->uuid());
        displayImageWhenRightSmoothForSegment(segment, current);
    } else {
        if (thumbnails && layoutBeforeLeftSlide)
            thumbnails->layoutImagesWhenSmoothToLeftWithTime(slide->slideTime, segment->uuid());
        displayImageWhenLeftSmoothForSegment(segment, current);
    }
    return true;
}

// ---- Classifying a move.

std::optional<VESlideAttributes> VEVideoDisplayer::orientationFromTimeRange(const av::TimeRange& from,
                                                                           const av::TimeRange& to) {
    const av::Time zero = av::Time::zero();
    const av::Time& oS = from.start;
    const av::Time& oD = from.duration;
    const av::Time& nS = to.start;
    const av::Time& nD = to.duration;
    const av::Time oE = from.end(), nE = to.end();
    const bool oldEmpty = from.isValid() && oD == zero;
    const auto right = [](const av::Time& t) { return VESlideAttributes{VESlideAttributes::kOrientationRight, t}; };
    const auto left = [](const av::Time& t) { return VESlideAttributes{VESlideAttributes::kOrientationLeft, t}; };
    if (oldEmpty && zero < nS) return right(zero.subtract(nS));
    if (oS == nS && nE < oE) return right(zero);
    if (nS < oS && oE == nE) return right(nD.subtract(oD));
    if (nS < oS && nE < oE) return right(oS.subtract(nS));
    if (oldEmpty && nS == zero) return left(zero);
    if (oS == nS && oE < nE) return left(zero);
    if (oS < nS && oE == nE) return left(oD.subtract(nD));
    if (oS < nS && oE < nE) return left(nS.subtract(oS));
    return std::nullopt;
}

// ---- Publishing the slots.

void VEVideoDisplayer::displayImageWhenLeftSmoothForSegment(const SegmentPtr& segment, const av::TimeRange& current) {
    publishSlots(segment, current, Slide::Left);
}

void VEVideoDisplayer::displayImageWhenRightSmoothForSegment(const SegmentPtr& segment,
                                                             const av::TimeRange& current) {
    publishSlots(segment, current, Slide::Right);
}

void VEVideoDisplayer::publishSlots(const SegmentPtr& segment, const av::TimeRange& current, Slide slide) {
    const auto section = std::dynamic_pointer_cast<VEVideoSegment>(segment);
    if (!section) return;
    const bool isVideo = section->type() == VEVideoSegment::kTypeVideo;
    if (!isVideo && section->type() != VEVideoSegment::kTypePhoto) return;
    const auto thumbContext = context();
    const auto thumbnails = thumbnailMessenger();
    if (!thumbContext || !thumbnails) return;
    const std::string& uuid = section->uuid();

    // 1. The slots the range covers. Without a scale (the machine never set
    // up) or a width, a slot would be endless: the section has slot 0 only.
    const float step = section->thumbW() / thumbContext->requireScale();
    const bool oneSlot = !(step > 0) || !std::isfinite(step);
    const long first = oneSlot ? 0 : vevideodisplayer::slotIndex(std::trunc(current.start.seconds() / double(step)));
    long last = oneSlot ? 0 : vevideodisplayer::slotIndex(std::round(current.end().seconds() / double(step)));
    if (slide == Slide::Right && !oneSlot) ++last;

    // 2. Where the last publication stopped.
    long from = first, to = last;
    if (slide == Slide::Left) {
        const auto end = indexesOfEnd_.find(uuid);
        from = std::max(first, end == indexesOfEnd_.end() ? first : end->second);
    } else {
        const auto start = indexesOfStart_.find(uuid);
        to = std::min(last, start == indexesOfStart_.end() ? last : start->second);
    }

    // 3. The slots that left the view.
    for (const auto& key : thumbContext->deleteFromStart(int(first), int(last), uuid))
        thumbnails->removeImageForKey(key, uuid);

    // 4. The slots that came into view and have a picture.
    const auto entry = thumbContext->cacheEntryForUUID(VEHelper::UUIDFromURL(section->URL()));
    const auto* row = entry ? std::get_if<std::vector<VEThumbnailParametersPtr>>(&*entry) : nullptr;
    const auto* photo = entry ? std::get_if<VEThumbnailParametersPtr>(&*entry) : nullptr;
    const ui::Size size{section->thumbW(), section->thumbH()};
    for (long i = from; i <= to; ++i) {
        if (isVideo && (!row || i >= long(row->size()))) break;
        if (!isVideo && !(photo && *photo)) break;
        const std::string key = std::to_string(i);
        if (thumbContext->indexOfDisplayForUUID(uuid, key)) continue;
        VEThumbnailParametersPtr image;
        if (isVideo) {
            image = (*row)[std::size_t(i)];
        } else {
            // Every slot shows the photo's one picture under its own index; the cached record stays as it is.
            auto slotted = std::make_shared<VEThumbnailParameters>(**photo);
            slotted->index = int(i);
            image = std::move(slotted);
        }
        if (!image) continue;  // a frame that could not be made
        if (slide == Slide::Left)
            thumbnails->displayWhenSmoothToLeftForImage(image, size, uuid);
        else
            thumbnails->displayWhenSmoothToRightForImage(image, size, uuid);
        thumbContext->setKey(key, uuid);
    }

    // 5.
    indexesOfStart_[uuid] = first;
    indexesOfEnd_[uuid] = last;
}
