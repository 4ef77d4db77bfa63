/*
 * Checks a video composition against a time range and, if given, a composition's tracks, and finds
 * the instruction that covers a time. The check walks the instructions in list order with a cursor
 * that marks how far the range is covered. Findings go to the delegate, which decides whether the
 * walk goes on; without one the walk goes on and just the verdict is returned.
 */
#include "av/VideoComposition.h"

#include "av/Composition.h"

namespace av {

std::shared_ptr<VideoCompositionCoreAnimationTool>
VideoCompositionCoreAnimationTool::videoCompositionCoreAnimationToolWithPostProcessingAsVideoLayer(
    std::shared_ptr<ui::Layer> videoLayer, std::shared_ptr<ui::Layer> parentLayer) {
    auto tool = std::make_shared<VideoCompositionCoreAnimationTool>();
    tool->videoLayer_ = std::move(videoLayer);
    tool->parentLayer_ = std::move(parentLayer);
    return tool;
}

bool MutableVideoComposition::isValidForAsset(const MutableComposition& asset, const TimeRange& range,
                                              VideoCompositionValidationHandling* delegate) const {
    return isValidForAsset(&asset, range, delegate);
}

bool MutableVideoComposition::isValidForAsset(const MutableComposition* asset, const TimeRange& range,
                                              VideoCompositionValidationHandling* delegate) const {
    bool valid = true;
    // Each finding: the walk stops when the delegate says so.
    auto found = [&](bool goOn) {
        // One finding settles the verdict, even when the delegate lets the walk go on.
        valid = false;
        return goOn;
    };
    if (!frameDuration_.isValid() || frameDuration_.value <= 0) {
        if (!found(!delegate || delegate->shouldContinueValidatingAfterFindingInvalidValueForKey(*this, "frameDuration")))
            return false;
    }
    // Written as negations so that a NaN side is refused as well.
    if (!(renderSize_.width > 0) || !(renderSize_.height > 0)) {
        if (!found(!delegate || delegate->shouldContinueValidatingAfterFindingInvalidValueForKey(*this, "renderSize")))
            return false;
    }
    // An invalid duration leaves the range open: gaps are not cut at its end and no tail is
    // checked.
    const bool openEnded = !range.duration.isValid();
    const Time rangeStart = range.start.isValid() ? range.start : Time::zero();
    auto emptyRange = [&](const Time& from, const Time& to) {
        // Only the part inside the checked range counts.
        const Time a = from < rangeStart ? rangeStart : from;
        Time b = to;
        // In a range of 0 to 10 s, a gap from 8 to 12 s is reported as 8 to 10 s.
        if (!openEnded && range.end() < b) b = range.end();
        if (!(a < b)) return true;
        const TimeRange gap{a, b.subtract(a)};
        return found(!delegate || delegate->shouldContinueValidatingAfterFindingEmptyTimeRange(*this, gap));
    };
    Time cursor = rangeStart;
    bool any = false;
    for (const auto& instruction : instructions_) {
        if (!instruction) continue;
        const TimeRange r = instruction->timeRange();
        // After an instruction for 0 to 5 s, one that starts at 3 s is refused and does not move
        // the cursor. The first one may start before the range.
        if (!r.isValid() || r.isEmpty() || (any && r.start < cursor)) {
            if (!found(!delegate ||
                       delegate->shouldContinueValidatingAfterFindingInvalidTimeRangeInInstruction(*this, *instruction)))
                return false;
            continue;
        }
        if (cursor < r.start && !emptyRange(cursor, r.start)) return false;
        if (asset) {
            std::vector<std::int32_t> ids = instruction->requiredSourceTrackIDs();
            // A passthrough ID of 0 means there is none.
            if (instruction->passthroughTrackID() != 0) ids.push_back(instruction->passthroughTrackID());
            for (std::int32_t id : ids) {
                auto track = asset->trackWithTrackID(id);
                if (track && track->mediaType() == MediaType::Video) continue;
                if (!found(!delegate || delegate->shouldContinueValidatingAfterFindingInvalidTrackIDInInstruction(
                                            *this, *instruction, *asset)))
                    return false;
                break;  // once per instruction
            }
        }
        // An instruction that ends before the range starts must not pull the cursor back.
        if (cursor < r.end()) cursor = r.end();
        any = true;
    }
    if (!any) {
        // Nothing covers the range: all of it is empty (an open range from its start).
        const TimeRange gap{rangeStart, openEnded ? Time::invalid() : range.duration};
        if (openEnded || !range.isEmpty())
            found(!delegate || delegate->shouldContinueValidatingAfterFindingEmptyTimeRange(*this, gap));
        return false;
    }
    if (!openEnded && cursor < range.end() && !emptyRange(cursor, range.end())) return false;
    return valid;
}

std::shared_ptr<const VideoCompositionInstruction> MutableVideoComposition::instructionAtTime(const Time& t) const {
    // Where instructions overlap, the first in the list wins.
    for (const auto& instruction : instructions_)
        if (instruction && instruction->timeRange().containsTime(t)) return instruction;
    return nullptr;
}

}  // namespace av
