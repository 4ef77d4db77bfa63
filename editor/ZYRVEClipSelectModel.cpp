/*
 * Pure decisions in seconds with no state kept between calls; the caller passes in the range and
 * carries out the result.
 */
#include "editor/ZYRVEClipSelectModel.h"

std::optional<double> ZYRVEClipSelectModel::playFrom(double t, const Range& range) {
    if (t < range.start || t > range.end) return range.start;
    return std::nullopt;
}

ZYRVEClipSelectModel::Tick ZYRVEClipSelectModel::tick(double t, const std::optional<Range>& range, double total) {
    if (!range) {
        if (t >= total) return {TickAction::Stop, total};
        return {TickAction::Follow, t};
    }
    // With a range of 4 to 9, 3.95 follows and 3.8 loops.
    if (t < range->start - kLoopLead || t >= range->end || t >= total) return {TickAction::Loop, range->start};
    return {TickAction::Follow, t};
}
