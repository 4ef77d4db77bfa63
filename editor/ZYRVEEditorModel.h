#pragma once
// What the editor screen decides without its views: the template slots'
// numbers, fills, drag and emptying rules, the timeline's scale limits in
// either mode, the playback tick's stop at the film's end, where a filter
// preview's picture is taken, the export's percentage and its single end,
// and the start-up items' gathering, in which every photo-library answer
// counts. Plain C++: no view, no engine.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "photos/PhotoLibrary.h"

class ZYRVEClipModel;
class ZYRVETemplateModel;
class ZYRVETemplateSegment;
class ZYRVETemplateSlotObject;

using ZYRVESlotList = std::vector<std::shared_ptr<ZYRVETemplateSlotObject>>;

namespace ZYRVEEditorRules {

// The image height of the sections the screen appends.
inline constexpr float kImageHeight = 87;
// The display window the project starts with, and the one after a trim.
inline constexpr float kCreateWindowEnd = 5000;
inline constexpr float kTrimWindowEnd = 1800;
// Playback tick and thumbnail spacing, seconds.
inline constexpr double kPlaybackTick = 0.005;
inline constexpr double kThumbnailSpacing = 0.5;
// A filter preview's picture when the caller gives no size.
inline constexpr double kSnapshotWidth = 320;
inline constexpr double kSnapshotHeight = 180;
inline constexpr const char* kProjectName = "default project";
inline constexpr const char* kExportName = "composed_out";
inline constexpr const char* kExportAlbum = "ZYR Import";
// The export session's statuses the screen tells apart.
inline constexpr std::int32_t kExportCompleted = 3;
inline constexpr std::int32_t kExportFailed = 4;
// The first slot number of the process.
inline constexpr std::int64_t kFirstSlotUUID = 4660;

// The next slot UUID of the process ("4660", "4661", …); never reset.
std::string nextSlotUUID();

// "ve_compose_percent" takes ⌊progress × 100⌋.
int percentOf(float progress);

struct ScaleLimits {
    float maxScale = 0;
    float minScale = 0;
};
// Template mode: the whole music across the timeline's width; none when the
// music has no length.
std::optional<ScaleLimits> templateScales(float trackHeight, float timelineWidth, double musicLength);
// Compose mode: 2 × and 0.3 × a base of 20 (30 on the pad).
ScaleLimits composeScales(bool pad);

// The playback tick at player time t: stop at the film's end and show
// exactly the end, else show t.
struct Tick {
    bool stop = false;
    double timelineTime = 0;
};
Tick playbackTick(double playerTime, double filmDuration);

// Where in its source a slot's or a section's filter preview is taken for
// the timeline time t.
double slotSnapshotTime(double t, double segmentBegin, double segmentDuration, double clipStart, double clipEnd);
double sectionSnapshotTime(double t, double startInTrack, double duration, double splitTime);

// A clip of source length f starting at s dropped on a segment of length m:
// its new start and end, or none (f < m: nothing happens).
struct Span {
    double start = 0;
    double end = 0;
};
std::optional<Span> dropSpan(double f, double s, double m);

// Whether a template has segments (template mode).
bool hasSegments(const ZYRVETemplateModel* model);
// The music clip's length (end minus start), 0 without one.
double musicLength(const ZYRVETemplateModel& model);
// The music's URL as a string, empty without one.
std::string musicURL(const ZYRVETemplateModel& model);

}  // namespace ZYRVEEditorRules

// The slots of the template in use and the rules that change them. The
// lengths of sources come from `LengthOf` (seconds of the movie at a URL, 0
// when it is none or not a movie), so the rules run without media.
class ZYRVESlotBook {
public:
    using LengthOf = std::function<double(const std::string& url)>;
    // The logo clip for a logo slot (none when the logo movie is missing).
    using LogoClip = std::function<std::shared_ptr<ZYRVEClipModel>()>;

    // One new slot per segment, in order, numbered by the process counter.
    void makeSlots(const ZYRVETemplateModel& model);
    void clear();
    const ZYRVESlotList& slots() const { return slots_; }
    std::shared_ptr<ZYRVETemplateSlotObject> slot(const std::string& uuid) const;

    // The i-th source into the i-th slot when it lasts at least the slot's
    // segment: a clip 0 … segment over a new library record (type 1,
    // location 2); a source that does not fit leaves its slot empty. Each
    // fill ends with the logo fill.
    // Library assets: photos never fill.
    void fillWithAssets(const std::vector<photos::Asset>& assets, const LengthOf& lengthOf, const LogoClip& logo);
    // URLs; an empty one consumes its slot.
    void fillWithURLs(const std::vector<std::string>& urls, const LengthOf& lengthOf, const LogoClip& logo);
    // The old slots' sources at the same positions, from 0 and without
    // their filters, when their length reaches the new segment.
    void fillWithSlots(const ZYRVESlotList& oldSlots, const LengthOf& lengthOf, const LogoClip& logo);
    // Every logo slot gets a fresh logo clip, whatever it held.
    void fillLogo(const LogoClip& logo);

    // The slot loses its clip and keeps its filter; false for no slot.
    bool empty(const std::string& uuid);
    // The drag rule: both different slots, the source's length at least the
    // target's segment; the target takes the clip (kept at s … s + m or moved
    // back to end at the source's end), the source is emptied. False when
    // nothing changed.
    bool drop(const std::string& from, const std::string& to);


private:
    void fillAt(std::size_t index, const std::string& url, double length);

    ZYRVESlotList slots_;
};

// The start-up items' photo-library answers: every answer counts (an asset,
// none, or a failed lookup), the assets kept in the order of the answers;
// complete once all have answered, reported once.
class ZYRVEStartupGather {
public:
    explicit ZYRVEStartupGather(std::size_t expected) : expected_(expected) {}
    // True when this answer completes the gathering.
    bool answer(const std::optional<photos::Asset>& asset);
    std::size_t answered() const { return answered_; }
    const std::vector<photos::Asset>& assets() const { return assets_; }
    bool complete() const { return answered_ >= expected_; }

private:
    std::size_t expected_ = 0;
    std::size_t answered_ = 0;
    std::vector<photos::Asset> assets_;
};

// One export at a time: its end handled once, whatever the engine repeats.
class ZYRVEExportRun {
public:
    void begin() { running_ = true; }
    // True the first time after begin.
    bool end() {
        const bool was = running_;
        running_ = false;
        return was;
    }
    bool running() const { return running_; }

private:
    bool running_ = false;
};
