/*
 * Fills the two video tracks and their sound, one segment per run, and closes the movie with a
 * blank stretch if something else lasts longer. Each insertion that succeeds adds an instruction
 * telling the compositor which track to show in which time range, and moves `videoEndTime` on.
 * When the segments are used up, the filler is placed from that end time and the context's final
 * state follows.
 */
#include "VEKernel/Film/FilmComposition/VEVideoComposeState.h"

#include <algorithm>

#include "VEKernel/Film/FilmComposition/CustomComposition/VEDefaultInstruction.h"
#include "VEKernel/Film/FilmComposition/VEMovieContext.h"
#include "VEKernel/Film/VEVideoSegment.h"
#include "VEKernel/Helper/VEHelper.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "av/Asset.h"

namespace vevideocompose {

// An invalid time counts as zero, so an unset split end means no end was chosen.
bool isZero(const av::Time& t) { return !t.isValid() || t.value == 0; }

// Returns a reference to one of its arguments, so the result must not outlive them.
const av::Time& latest(const av::Time& a, const av::Time& b) { return a < b ? b : a; }

}  // namespace vevideocompose

void VEVideoComposeState::background() {
    auto c = context();
    if (!c) return;
    if (c->indexOfVideo < c->countOfVideo && static_cast<std::size_t>(c->indexOfVideo) < c->videoSegments.size()) {
        // The slot, not `this`: the context's step is the successor.
        setNextState(c->stateOfComposeVideo);
        // Neighbours land on different tracks: segments 0, 1, 2 go to tracks 0, 1, 0. A segment
        // that cannot be placed still uses up its index, so the later ones keep their tracks.
        const std::size_t k = static_cast<std::size_t>(c->indexOfVideo++);
        if (const auto segment = std::dynamic_pointer_cast<VEVideoSegment>(c->videoSegments[k]))
            insertAssetWithSegment(*c, *segment, k % 2);
        return;
    }
    insertBlankAssetInTrack(*c);
    setNextState(c->finalState());
}

void VEVideoComposeState::insertAssetWithSegment(VEMovieContext& c, const VEVideoSegment& s, std::size_t t) {
    if (t >= c.videoTracks.size()) return;
    const av::TimeRange R{s.startTimeInTrack(), s.durationTime()};
    auto& V = *c.videoTracks[t];
    auto instruction = std::make_shared<VEDefaultInstruction>();
    instruction->setTimeRange(R);
    instruction->setRequiredTrack(V.trackID());

    if (s.type() == VEDefaultInstruction::kTypeVideo) {
        const auto asset = c.assetForURL(s.URL());
        const auto videos = asset ? asset->tracksWithMediaType(av::MediaType::Video) : std::vector<av::AssetTrack>{};
        if (videos.empty()) {
            ZYRLog("videoOfAsset == nil");
            return;
        }
        const av::AssetTrack& video = videos.front();
        // A split from 2 s to 6 s asks for 4 s of media; without a split end the segment's own
        // duration is asked for.
        const av::Time wanted =
            vevideocompose::isZero(s.splitEndTime()) ? s.durationTime() : s.splitEndTime().subtract(s.splitTime());
        // The media's duration, bounded by its picture's own end (its sound may run on).
        const av::Time available = std::min(asset->duration(), video.timeRange.end()).subtract(s.splitTime());
        // Never more than the media holds: a picture ending at 9.8 s and split at 7 s leaves 2.8
        // s, even if 4 s are wanted.
        const av::TimeRange S{s.splitTime(), std::min(wanted, available)};
        instruction->setOrientation(VEHelper::orientationWithTrack(&video));
        instruction->setTypeOfAsset(VEDefaultInstruction::kTypeVideo);
        instruction->setTrackFilter(s.filter());
        fnd::Error error;
        if (!V.insertTimeRange(S, video, R.start, &error)) {
            ZYRLog("%@", error.description());
            return;
        }
        // Stretches or squeezes the inserted picture to its place in the track: 2.8 s of media in
        // a 4 s place play slower, and the next segment's start still fits.
        if (!(S.duration == R.duration)) V.scaleTimeRange({R.start, S.duration}, R.duration);
        // Added only after the insertion, so a failed segment leaves no instruction for a range
        // without picture.
        c.instructions.push_back(instruction);
        c.videoEndTime = R.end();
        if (s.isSilent() || t >= c.audioTracks.size() || t >= c.audioInputs.size()) return;
        const auto sounds = asset->tracksWithMediaType(av::MediaType::Audio);
        // The sound keeps its own length; a failed insertion is not reported.
        if (!sounds.empty() && c.audioTracks[t]->insertTimeRange(S, sounds.front(), R.start))
            c.audioInputs[t].setVolumeRamp(0.0f, 0.0f, {s.startTimeInTrack(), av::Time::make(3, 600)});
    } else if (s.type() == VEDefaultInstruction::kTypePhoto) {
        // A photo is placed as a movie named after the UUID in its URL; without a readable one the
        // segment is skipped.
        const std::string movie = c.photoDirectory + "/" + VEHelper::UUIDFromURL(s.URL()) + ".mov";
        const auto asset = av::Asset::open(movie);
        const auto videos = asset ? asset->tracksWithMediaType(av::MediaType::Video) : std::vector<av::AssetTrack>{};
        if (videos.empty()) return;
        instruction->setTypeOfAsset(VEDefaultInstruction::kTypePhoto);
        // The track's own length, so the range lies inside it.
        const av::Time length = videos.front().timeRange.duration;
        if (!V.insertTimeRange({av::Time::zero(), length}, videos.front(), s.startTimeInTrack())) return;
        // A photo movie of 1 s in a 5 s place is stretched to 5 s.
        V.scaleTimeRange({s.startTimeInTrack(), length}, s.durationTime());
        c.instructions.push_back(instruction);
        c.videoEndTime = R.end();
    }
}

void VEVideoComposeState::insertBlankAssetInTrack(VEMovieContext& c) {
    if (c.videoTracks.size() < 2) return;
    // The track after the last segment's: three segments end on track 0, so the filler goes to
    // track 1.
    auto& V = *c.videoTracks[static_cast<std::size_t>(c.countOfVideo) % 2];
    const av::Time E = vevideocompose::latest(vevideocompose::latest(c.textEndTime, c.musicEndTime), c.PIPEndTime);
    if (!(c.videoEndTime < E)) return;
    // With video up to 8 s, text to 10 s and music to 12 s the gap starts at 8 s and lasts 4 s.
    const av::TimeRange gap{c.videoEndTime, E.subtract(c.videoEndTime)};
    VEHelper::insertBlankTimeRange(gap, V);
    auto instruction = std::make_shared<VEDefaultInstruction>();
    instruction->setRequiredTrack(V.trackID());
    instruction->setTimeRange(gap);
    instruction->setTypeOfAsset(VEDefaultInstruction::kTypeVideo);
    c.instructions.push_back(instruction);
}
