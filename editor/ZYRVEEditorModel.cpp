/*
 * Does the arithmetic and bookkeeping for filling a template's segments with video clips. The free
 * functions work out scales, playback ticks, snapshot times and clip spans from plain numbers. The
 * slot book makes one slot per segment, and its fill methods then match sources to slots by
 * position, so slots must be made before they are filled. Every bulk fill ends by setting the logo
 * slots. The gather collects asset answers until all have arrived.
 */
#include "editor/ZYRVEEditorModel.h"

#include <algorithm>
#include <cmath>

#include "editor/ZYRVEClipModel.h"
#include "editor/ZYRVEModel.h"
#include "editor/ZYRVETemplateModel.h"
#include "editor/ZYRVETemplateSegment.h"
#include "editor/ZYRVETemplateSlotObject.h"

namespace ZYRVEEditorRules {

// The counter runs on for the life of the process, so slots made after a clear() never reuse an
// earlier id.
std::string nextSlotUUID() {
    static std::int64_t counter = kFirstSlotUUID;  // main thread only
    return std::to_string(counter++);
}

// Truncates instead of rounding: 0.999 gives 99, so 100 does not show early. NaN and infinity give
// 0, as casting them to int is undefined.
int percentOf(float progress) {
    if (!std::isfinite(progress)) return 0;
    return static_cast<int>(std::trunc(static_cast<double>(progress) * 100.0));
}

std::optional<ScaleLimits> templateScales(float trackHeight, float timelineWidth, double length) {
    // Written as a negated test so that a NaN length is refused along with zero and negative ones.
    if (!(length > 0)) return std::nullopt;
    return ScaleLimits{trackHeight * 16.0f / 9.0f, static_cast<float>(timelineWidth / length)};
}

ScaleLimits composeScales(bool pad) {
    const float base = pad ? 30.0f : 20.0f;
    return {2.0f * base, 0.3f * base};
}

Tick playbackTick(double playerTime, double filmDuration) {
    // A tick at or past the end is pinned to the film's length: 12.02 of 12 gives true and 12.
    if (playerTime >= filmDuration) return {true, filmDuration};
    return {false, playerTime};
}

double slotSnapshotTime(double t, double segmentBegin, double segmentDuration, double clipStart, double clipEnd) {
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires. With t
    // 7, a segment at 5 lasting 3 and a clip running 2 to 5, the offset is 2 and the result 4.
    const double offset = std::clamp(t - segmentBegin, 0.0, std::max(0.0, segmentDuration));
    return std::min(clipStart + offset, clipEnd);
}

double sectionSnapshotTime(double t, double startInTrack, double duration, double splitTime) {
    return splitTime + std::clamp(t - startInTrack, 0.0, std::max(0.0, duration));
}

// Fits a span of m seconds into a source of f seconds, keeping the start s if enough remains after
// it. With f 12 and m 5, s 4 gives 4 to 9, while s 9 leaves only 3 and slides back to 7 to 12.
std::optional<Span> dropSpan(double f, double s, double m) {
    if (f < m) return std::nullopt;
    if (f - s >= m) return Span{s, s + m};
    return Span{f - m, f};
}

bool hasSegments(const ZYRVETemplateModel* model) {
    return model && model->segments() && !model->segments()->empty();
}

double musicLength(const ZYRVETemplateModel& model) {
    const auto& clip = model.sorceClip();
    return clip ? clip->clipEndTime() - clip->clipStartTime() : 0.0;
}

std::string musicURL(const ZYRVETemplateModel& model) {
    const auto& clip = model.sorceClip();
    return clip && clip->sourceObject() ? clip->sourceObject()->veAccessUrl() : std::string();
}

}  // namespace ZYRVEEditorRules

namespace {

std::shared_ptr<ZYRVEClipModel> clipOver(const std::string& url, double length, double segmentDuration) {
    auto clip = std::make_shared<ZYRVEClipModel>();
    clip->setSourceObject(std::make_shared<ZYRVEModel>(ZYRVELocationTypeLocal, ZYRVEResourceTypeVideo, url, length));
    clip->setClipStartTime(0);
    clip->setClipEndTime(segmentDuration);
    return clip;
}

double segmentDuration(const ZYRVETemplateSlotObject& slot) {
    return slot.templateSegment() ? slot.templateSegment()->duration() : 0.0;
}

}  // namespace

// Appends to the slots already held; call clear() first when switching templates, or positions
// would still count from the old ones.
void ZYRVESlotBook::makeSlots(const ZYRVETemplateModel& model) {
    if (!model.segments()) return;
    for (const auto& segment : *model.segments()) {
        auto slot = std::make_shared<ZYRVETemplateSlotObject>();
        slot->setTemplateSegment(segment);
        slot->setUuid(ZYRVEEditorRules::nextSlotUUID());
        slots_.push_back(std::move(slot));
    }
}

void ZYRVESlotBook::clear() { slots_.clear(); }

std::shared_ptr<ZYRVETemplateSlotObject> ZYRVESlotBook::slot(const std::string& uuid) const {
    for (const auto& s : slots_)
        if (s->uuid() == uuid) return s;
    return nullptr;
}

void ZYRVESlotBook::fillAt(std::size_t index, const std::string& url, double length) {
    if (index >= slots_.size() || url.empty()) return;
    auto& slot = *slots_[index];
    const double m = segmentDuration(slot);
    // A source shorter than the segment leaves the slot as it was; a longer one is cut to its
    // first m seconds.
    if (length >= m) slot.setClipInfo(clipOver(url, length, m));
}

void ZYRVESlotBook::fillWithAssets(const std::vector<photos::Asset>& assets, const LengthOf& lengthOf,
                                   const LogoClip& logo) {
    for (std::size_t i = 0; i < assets.size() && i < slots_.size(); ++i) {
        const auto& asset = assets[i];
        const double length = asset.type == photos::AssetType::Video && lengthOf ? lengthOf(asset.url) : 0.0;
        // A photo still uses up its position, so later videos do not shift forward.
        if (asset.type == photos::AssetType::Video) fillAt(i, asset.url, length);
    }
    fillLogo(logo);
}

void ZYRVESlotBook::fillWithURLs(const std::vector<std::string>& urls, const LengthOf& lengthOf, const LogoClip& logo) {
    for (std::size_t i = 0; i < urls.size() && i < slots_.size(); ++i)
        if (!urls[i].empty()) fillAt(i, urls[i], lengthOf ? lengthOf(urls[i]) : 0.0);
    fillLogo(logo);
}

void ZYRVESlotBook::fillWithSlots(const ZYRVESlotList& oldSlots, const LengthOf& lengthOf, const LogoClip& logo) {
    for (std::size_t i = 0; i < oldSlots.size() && i < slots_.size(); ++i) {
        const auto& old = oldSlots[i];
        const auto& clip = old ? old->clipInfo() : nullptr;
        const auto& source = clip ? clip->sourceObject() : nullptr;
        if (!source) continue;
        const double m = segmentDuration(*slots_[i]);
        if (source->vePlaybackDuration() < m) continue;
        const std::string url = source->veAccessUrl();
        // Builds a fresh clip starting at 0, so the old slot's trim is not carried over and the
        // two slots share no clip object.
        slots_[i]->setClipInfo(clipOver(url, lengthOf ? lengthOf(url) : source->vePlaybackDuration(), m));
    }
    fillLogo(logo);
}

// Runs after the other fills so that it replaces any source whose position fell on a logo slot;
// without a logo callback that slot is emptied.
void ZYRVESlotBook::fillLogo(const LogoClip& logo) {
    for (const auto& slot : slots_)
        if (slot->templateSegment() && slot->templateSegment()->isLogo()) slot->setClipInfo(logo ? logo() : nullptr);
}

bool ZYRVESlotBook::empty(const std::string& uuid) {
    auto s = slot(uuid);
    if (!s) return false;
    s->setClipInfo(nullptr);
    return true;
}

// Moves the clip object itself, replacing whatever the target held. All checks come before the
// first change, so a refused drop leaves both slots untouched.
bool ZYRVESlotBook::drop(const std::string& from, const std::string& to) {
    if (from == to) return false;
    auto source = slot(from), target = slot(to);
    if (!source || !target) return false;
    auto clip = source->clipInfo();
    if (!clip || !clip->sourceObject()) return false;
    const auto span = ZYRVEEditorRules::dropSpan(clip->sourceObject()->vePlaybackDuration(), clip->clipStartTime(),
                                                 segmentDuration(*target));
    if (!span) return false;
    clip->setClipStartTime(span->start);
    clip->setClipEndTime(span->end);
    target->setClipInfo(clip);
    source->setClipInfo(nullptr);
    return true;
}


// An empty answer counts but adds no asset. Returns true on the answer that completes the set;
// later ones are ignored. Assets are kept in order of arrival.
bool ZYRVEStartupGather::answer(const std::optional<photos::Asset>& asset) {
    if (complete()) return false;
    ++answered_;
    if (asset) assets_.push_back(*asset);
    return complete();
}
