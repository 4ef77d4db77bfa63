#pragma once
// What the composition readers share: opening a segment's source track and
// placing composition times in a track's segments.

#include <cstdint>
#include <string>
#include <vector>

#include "FFmpegHandles.h"
#include "av/Composition.h"
#include "fnd/Error.h"

namespace av::reading {

// Near enough to a frame's or sample's time to count as on it (rounding of
// seconds in doubles).
inline constexpr double kTimeSlack = 1e-6;

struct OpenStream {
    ffmpeg::Format format;
    ffmpeg::Codec codec;
    int index = -1;
    double startSeconds = 0;  // the stream's first time, taken as source time zero
};

// The asset track `trackID` of the file (numbered as av::Asset numbers them;
// 0 or a track of another type: the file's best track of `type`) with its
// decoder opened on `threads` threads.
bool openSourceStream(const std::string& path, std::int32_t trackID, AVMediaType type, int threads,
                      OpenStream& out, fnd::Error* error);

double streamSeconds(const OpenStream& s, std::int64_t pts);
std::int64_t streamTimestamp(const OpenStream& s, double seconds);

// Seconds of source time at composition time `t` of a non-empty segment.
double sourceSecondsAt(const CompositionTrackSegment& segment, const Time& t);

// The segment whose target holds `t`; -1 when none does.
std::ptrdiff_t segmentIndexAt(const std::vector<CompositionTrackSegment>& segments, const Time& t);

}  // namespace av::reading
