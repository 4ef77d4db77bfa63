/*
 * Does arithmetic on times held as a value over a timescale; an invalid operand gives an invalid
 * result. Sums across different timescales go through double and are rounded to the larger scale,
 * while comparison stays exact.
 */
#include "av/Time.h"

#include <cmath>

namespace av {

namespace {
__extension__ using Wide = __int128;  // exact cross-multiplication
}

Time Time::makeWithSeconds(double seconds, std::int32_t timescale) {
    if (timescale <= 0 || !std::isfinite(seconds)) return {};
    return make(std::llround(seconds * timescale), timescale);
}

int Time::compare(const Time& o) const {
    const bool a = isValid(), b = o.isValid();
    // Two invalid times are equal, and an invalid one sorts before a valid one.
    if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
    // 1/3 against 333/1000 compares 1000 with 999, with no rounding.
    const Wide l = Wide(value) * o.timescale, r = Wide(o.value) * timescale;
    return l < r ? -1 : (l > r ? 1 : 0);
}

Time Time::add(const Time& o) const {
    if (!isValid() || !o.isValid()) return {};
    if (timescale == o.timescale) return make(value + o.value, timescale);
    const std::int32_t scale = timescale > o.timescale ? timescale : o.timescale;
    return make(std::llround(seconds() * scale + o.seconds() * scale), scale);
}

Time Time::subtract(const Time& o) const {
    if (!isValid() || !o.isValid()) return {};
    Time neg = o;
    neg.value = -neg.value;
    return add(neg);
}

TimeRange TimeRange::intersection(const TimeRange& other) const {
    if (!isValid() || !other.isValid()) return {};
    const Time from = start < other.start ? other.start : start;
    const Time a = end(), b = other.end();
    const Time to = a < b ? a : b;
    // Ranges that only touch or lie apart give an empty range at the later start.
    if (!(from < to)) return {from, Time::make(0, from.timescale)};
    return {from, to.subtract(from)};
}

}  // namespace av
