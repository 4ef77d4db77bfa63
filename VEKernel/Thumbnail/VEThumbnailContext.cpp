/*
 * Owns the thumbnail machine's shared data and moves it from one state to the next. `make` builds
 * the states and makes the prepare state current; `startMission` starts it, and from then on
 * `changeState` stops one state and starts the following one. An urgent request does not break
 * into a running step: it fills the mission's fields and sets an interrupt channel, which
 * `changeState` reads when the chain would otherwise stop. Results reach readers through the cache
 * and the display book, which have their own lock, while observer calls go through a weakly held
 * delegate.
 */
#include "VEKernel/Thumbnail/VEThumbnailContext.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "VEKernel/Helper/VEHelper.h"
#include "VEKernel/Thumbnail/VEAppendToCacheState.h"
#include "VEKernel/Thumbnail/VEConvertPhotoState.h"
#include "VEKernel/Thumbnail/VECopyPhotoThumbnailState.h"
#include "VEKernel/Thumbnail/VECopyVideoThumbnailState.h"
#include "VEKernel/Thumbnail/VEFullEnumerateState.h"
#include "VEKernel/Thumbnail/VEFullReadState.h"
#include "VEKernel/Thumbnail/VEJudgeState.h"
#include "VEKernel/Thumbnail/VESampleComposeState.h"
#include "VEKernel/Thumbnail/VESampleEnumerateState.h"
#include "VEKernel/Thumbnail/VEThumbReadyState.h"
#include "VEKernel/Thumbnail/VEWriteFileState.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "av/Asset.h"
#include "av/ImageGenerator.h"
#include "fnd/Clock.h"
#include "fnd/Files.h"
#include "photos/PhotoLibrary.h"
#include "ui/Canvas.h"
#include "ui/Image.h"

namespace {

double nowSeconds() { return fnd::microsToSeconds(fnd::Clock::monotonicNow()); }

// The thumbnail's size in points for a picture of w × h at height H.
void fillSizes(VEALAssetParameters& p, double w, double h, float H) {
    // The height is fixed and the width follows the aspect ratio: a 1080 × 1920 picture at H = 50
    // gives 28.125 × 50, and `increaseSize` is five times that, 140.625 × 250. A height of zero or
    // less gives width 0 instead of a division by zero.
    const double width = h > 0 ? H * w / h : 0;
    p.originSize = ui::Size{width, H};
    p.increaseSize = ui::Size{VEThumbnailContext::kScaleFactor * width, VEThumbnailContext::kScaleFactor * double(H)};
}

}  // namespace

std::shared_ptr<VEThumbnailContext> VEThumbnailContext::make(Options options) {
    // The factory is taken out before the rest of `options` is moved into the constructor; read
    // afterwards it would be a moved-from function.
    StateFactory factory = std::move(options.stateFactory);
    std::shared_ptr<VEThumbnailContext> context(new VEThumbnailContext(std::move(options)));
    // The states are made after construction because `makeStates` calls `shared_from_this`, which
    // works only once a shared_ptr owns the context.
    context->makeStates(factory);
    return context;
}

VEThumbnailContext::VEThumbnailContext(Options options)
    : library_(options.library ? std::move(options.library) : photos::Library::shared()) {
    // An empty directory means the container's documents folder. The four paths are only composed
    // here, so whoever writes into them has to create the folder first.
    const std::string documents =
        options.documentsDirectory.empty() ? VEHelper::documentsDirectory() : options.documentsDirectory;
    sampleThumbnailDirectory_ = fnd::files::join(documents, kSampleFolderName);
    fullDirectory_ = fnd::files::join(documents, kFullFolderName);
    fullCompleteDirectory_ = fnd::files::join(documents, kFullCompleteFolderName);
    photoDirectory_ = fnd::files::join(documents, kPhotoFolderName);
}

VEThumbnailContext::~VEThumbnailContext() {
    // Each state's queue is joined as the state goes; the states point at each other weakly.
    states_.clear();
}

void VEThumbnailContext::makeStates(const StateFactory& factory) {
    const auto self = shared_from_this();
    const auto make = [&](Slot slot) -> std::shared_ptr<VEThumbState> {
        // A factory may replace just some slots: when it returns null for a slot, the real state
        // is made.
        if (factory)
            if (auto state = factory(slot, self)) return state;
        switch (slot) {
        case Slot::Prepare: return std::make_shared<VEThumbReadyState>(self);
        case Slot::SampleEnumerate: return std::make_shared<VESampleEnumerateState>(self);
        case Slot::SampleCompose: return std::make_shared<VESampleComposeState>(self);
        case Slot::FullEnumerate: return std::make_shared<VEFullEnumerateState>(self);
        case Slot::FullRead: return std::make_shared<VEFullReadState>(self);
        case Slot::Judge: return std::make_shared<VEJudgeState>(self);
        case Slot::AppendToCache: return std::make_shared<VEAppendToCacheState>(self);
        case Slot::WriteFile: return std::make_shared<VEWriteFileState>(self);
        case Slot::CopyVideoThumbnail: return std::make_shared<VECopyVideoThumbnailState>(self);
        case Slot::CopyPhotoThumbnail: return std::make_shared<VECopyPhotoThumbnailState>(self);
        case Slot::ConvertPhoto: return std::make_shared<VEConvertPhotoState>(self);
        }
        return nullptr;
    };
    // Made in this order: a state may read the ones made before it (the pass
    // states take the sample compose state as their first `nextState`).
    states_.assign(kSlotCount, nullptr);
    states_[int(Slot::Prepare)] = make(Slot::Prepare);
    for (const Slot slot : {Slot::SampleEnumerate, Slot::SampleCompose, Slot::FullEnumerate, Slot::FullRead,
                            Slot::Judge, Slot::AppendToCache, Slot::WriteFile, Slot::CopyVideoThumbnail,
                            Slot::CopyPhotoThumbnail, Slot::ConvertPhoto})
        states_[int(slot)] = make(slot);
    std::lock_guard lock(missionMutex_);
    // The prepare state becomes current while `running_` stays false; that pair of values is what
    // lets the first `startMission` start it.
    mission_.currentState = prepareState();
}

// ---- The kernel's calls.

void VEThumbnailContext::startMission() {
    // The cost date moves on every call, even when the machine is already running or has stopped
    // and nothing gets started below.
    costDate_ = nowSeconds();
    IVEThumbStatePtr toStart;
    {
        std::lock_guard lock(missionMutex_);
        // A state that has just ended its step may not be started beside the
        // one it hands over to.
        if (!running_ && mission_.currentState) {
            // The flag is claimed under the same lock as the test, so of two callers arriving
            // together only one starts the state. The start itself waits until the lock is
            // released, because a state that calls back into the context would lock this
            // non-recursive mutex again.
            running_ = true;
            toStart = mission_.currentState;
        }
    }
    if (toStart) toStart->start();
}

void VEThumbnailContext::startHighestMissionWithURLs(const std::vector<std::string>& URLs) {
    const auto judge = stateOfJudge();
    IVEThumbStatePtr current;
    bool startJudge = false;
    {
        std::lock_guard lock(missionMutex_);
        VEThumbnailMission& m = mission_;
        m.requestURLs = URLs;
        // Only the first of several overlapping missions records where to return to. A later one
        // would find a mission state current, and recording that would lose the interrupted pass.
        // If the machine had already stopped, the recorded state is null and there is no pass to
        // go back to.
        if (!m.underWay) {
            m.channelOfRestore = m.currentState;
            m.underWay = true;
        }
        m.channelOfInterrupt = judge;
        // Whatever the previous mission had half collected is dropped, so the new one starts from
        // slot 0 of its first asset. Rows already queued in `arrayOfCacheForStore` are kept, and
        // with `indexOfStore` at 0 the front row is written again from its first file.
        m.indexOfCache = m.countOfCache = m.indexOfStore = 0;
        m.cacheStepSeconds = 0;
        m.arrayOfCache.clear();
        m.UUIDOfCache.clear();
        m.cacheGenerator.reset();
        // A cancel aimed at the previous mission must not end this one.
        m.immediateRestore = false;
        // A step still working on the earlier mission's fields can compare this number with the
        // one it read and see that its result is out of date.
        ++m.generation;
        current = m.currentState;
        // An idle machine runs the judge at once (it becomes current when its
        // step hands over); one that is handing over to none finds the
        // interrupt in `changeState`.
        startJudge = !current && !running_ && judge;
        // Claimed before the lock is released, so a second request arriving now cannot start the
        // judge twice.
        if (startJudge) running_ = true;
    }
    if (startJudge) judge->start();
    ZYRLog("%@ 进入独占模式", current ? current->name() : "(null)");
}

void VEThumbnailContext::cancelHighestMission() {
    std::lock_guard lock(missionMutex_);
    // This only raises a flag; no step is stopped here, and the request list and collected data
    // stay as they are.
    mission_.immediateRestore = true;
}

int VEThumbnailContext::countOfRemainingRequest() const {
    std::lock_guard lock(missionMutex_);
    return mission_.countOfRemainingRequest;
}

void VEThumbnailContext::setDelegateOfSample(const std::shared_ptr<IVEThumbnailExporting>& observer) {
    std::lock_guard lock(delegateMutex_);
    // Held weakly, so the caller must keep the observer alive; once it is gone `delegateOfSample`
    // returns null and notifications are skipped.
    delegateOfSample_ = observer;
}

std::shared_ptr<IVEThumbnailExporting> VEThumbnailContext::delegateOfSample() const {
    std::lock_guard lock(delegateMutex_);
    return delegateOfSample_.lock();
}

void VEThumbnailContext::appendIndexPath(const ui::IndexPath& indexPath, const std::string& UUID) {
    std::lock_guard lock(cacheMutex_);
    displayOfSample_[UUID] = indexPath;
}

void VEThumbnailContext::removeIndexPathWithUUID(const std::string& UUID) {
    std::lock_guard lock(cacheMutex_);
    displayOfSample_.erase(UUID);
}

void VEThumbnailContext::cleanup() {
    std::lock_guard lock(cacheMutex_);
    // Readers that already copied an entry keep its pictures, since the rows hold shared pointers.
    // The waiting index paths in `displayOfSample_` are left alone.
    cacheThumbnails_.clear();
    indexesOfDisplay_.clear();
}

// ---- The machine.

void VEThumbnailContext::changeState(const IVEThumbStatePtr& state) {
    // `previous` and `following` are copied out so that `stop` and `start` run without the lock. A
    // state may name itself as the next one; it is then stopped and started again, which is how a
    // state that does one item per step loops.
    IVEThumbStatePtr previous, following = state;
    {
        std::lock_guard lock(missionMutex_);
        previous = mission_.currentState;
        // A mission asked while the last step decided to stop: the judge takes it.
        if (!following && mission_.channelOfInterrupt) following = mission_.channelOfInterrupt;
        mission_.currentState = following;
        // The flag stays true across a handover, so `startMission` cannot slip in a second start
        // between the stop and the start below. It falls only when there is nothing to follow.
        running_ = following != nullptr;
    }
    if (previous) previous->stop();
    if (following) following->start();
}

IVEThumbStatePtr VEThumbnailContext::currentState() const {
    std::lock_guard lock(missionMutex_);
    return mission_.currentState;
}

// Before the first `startMission` the cost date is 0, so this returns the raw monotonic clock
// reading, not an elapsed time.
double VEThumbnailContext::secondsSinceCostDate() const { return nowSeconds() - costDate_; }

bool VEThumbnailContext::isIdle() const {
    {
        std::lock_guard lock(missionMutex_);
        if (mission_.currentState || running_) return false;
    }
    // Having no current state is not enough, as the step that ended the chain may still be
    // finishing on its queue; each state is therefore asked as well.
    return std::none_of(states_.begin(), states_.end(), [](const auto& s) { return s && s->isExecuting(); });
}

// ---- Assets and pictures.

VEALAssetParametersPtr VEThumbnailContext::generatePropertyWithAsset(const photos::Asset& asset) const {
    auto p = std::make_shared<VEALAssetParameters>();
    p->date = asset.createdAt;
    p->URL = asset.url;
    p->type = asset.typeString();
    p->path = asset.path;
    // The height is read once so both sizes of the record use the same value, even if the kernel
    // sets a new one meanwhile.
    const float H = requireThumbH();
    if (asset.type == photos::AssetType::Video) {
        const auto opened = av::Asset::open(asset.path);
        const auto tracks = opened ? opened->tracksWithMediaType(av::MediaType::Video) : std::vector<av::AssetTrack>{};
        // A file that does not open and a file without a video track both end up as an empty list
        // here, so callers must expect null for either.
        if (tracks.empty()) return nullptr;
        const av::AssetTrack& track = tracks.front();
        double w = track.naturalSize.width, h = track.naturalSize.height;
        // The natural size is the stored one, before rotation. For a portrait track the sides are
        // swapped, so a stored 1920 × 1080 is measured as 1080 × 1920.
        if (VEHelper::portraitWithTrack(&track)) std::swap(w, h);
        fillSizes(*p, w, h, H);
    } else if (asset.type == photos::AssetType::Photo) {
        // The upright picture's size: the stored one, sides swapped for the
        // quarter turns; decoded only when the library does not know it.
        double w = 0, h = 0;
        if (const auto rep = library_ ? library_->defaultRepresentation(asset) : std::nullopt) {
            w = rep->width;
            h = rep->height;
        }
        int orientation = asset.orientation;
        // An orientation outside 0-7 counts as 0, which leaves the sides unswapped.
        if (orientation < 0 || orientation > 7) orientation = 0;
        if (w <= 0 || h <= 0) {
            const auto image = library_ ? library_->fullResolutionImage(asset) : nullptr;
            if (image) w = image->pixelWidth(), h = image->pixelHeight();
        }
        // A stored 4032 × 3024 with orientation 3 becomes 3024 × 4032, so at H = 50 the thumbnail
        // is 37.5 wide instead of about 66.7.
        if (orientation == 2 || orientation == 3 || orientation == 6 || orientation == 7) std::swap(w, h);
        fillSizes(*p, w, h, H);
    } else {
        // An asset of another type still gets a record with its URL, type and UUID, but its sizes
        // are never filled in.
        ZYRLog("???????????????? unknown-asset ????????????????");
    }
    p->UUID = VEHelper::UUIDFromURL(p->URL);
    return p;
}

std::shared_ptr<av::AssetImageGenerator> VEThumbnailContext::generatorForProperty(
    const VEALAssetParameters& property) const {
    std::string path = property.path;
    // A record without a path is looked up by its URL. If that finds nothing, the path stays empty
    // and the log says so instead of giving an open error.
    if (path.empty() && library_)
        if (const auto asset = library_->assetForURL(property.URL)) path = asset->path;
    fnd::Error error;
    auto opened = path.empty() ? nullptr : av::Asset::open(path, &error);
    if (!opened) {
        ZYRLog("thumbnail: cannot open %@: %@", property.URL, path.empty() ? std::string("not in the library") : error.description());
        return nullptr;
    }
    auto generator = std::make_shared<av::AssetImageGenerator>(std::move(opened));
    generator->setMaximumSize(av::Size{property.increaseSize.width, property.increaseSize.height});
    generator->setAppliesPreferredTrackTransform(true);
    return generator;
}

std::shared_ptr<ui::Image> VEThumbnailContext::fixImageOrientation(const ui::Image& image, int orientation) const {
    return VEHelper::fixImageOrientation(image, orientation);
}

bool VEThumbnailContext::writeJPEG(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // A device in the file's place (a link to one) is written in place, as
    // the export session does: a rename would only replace the link.
    struct stat st {};
    if (!bytes.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        // `fclose` stands first in the condition so the file is closed even after a short write,
        // and its result counts because buffered bytes may fail only when flushed.
        if (f) ok = std::fclose(f) == 0 && ok;
        if (ok) return true;
    } else if (!bytes.empty() && fnd::files::writeAtomically(path, fnd::ByteView(bytes))) {
        return true;
    }
    ZYRLog("thumbnail: cannot write %@: %@", path, bytes.empty() ? std::string("no picture") : std::string(std::strerror(errno)));
    return false;
}

void VEThumbnailContext::didPrepare() {
    ZYRLog("prepare state 任务完成.");
    if (const auto observer = delegateOfSample())
        if (observer->respondsToCall(VEThumbnailExportingCall::didInitial)) observer->didInitial();
}

void VEThumbnailContext::showProgress(int loaded, int total) {
    if (const auto observer = delegateOfSample())
        if (observer->respondsToCall(VEThumbnailExportingCall::loadingProgress))
            observer->loadingProgress(loaded, total);
}

// ---- The cache and the display book.

std::optional<VEThumbnailCacheEntry> VEThumbnailContext::cacheEntryForUUID(const std::string& UUID) const {
    std::lock_guard lock(cacheMutex_);
    const auto it = cacheThumbnails_.find(UUID);
    if (it == cacheThumbnails_.end()) return std::nullopt;
    return it->second;
}

bool VEThumbnailContext::hasCacheEntryForUUID(const std::string& UUID) const {
    std::lock_guard lock(cacheMutex_);
    return cacheThumbnails_.count(UUID) > 0;
}

void VEThumbnailContext::setCacheEntry(const std::string& UUID, VEThumbnailCacheEntry entry) {
    std::lock_guard lock(cacheMutex_);
    cacheThumbnails_[UUID] = std::move(entry);
}

std::map<std::string, VEThumbnailCacheEntry> VEThumbnailContext::cacheThumbnails() const {
    std::lock_guard lock(cacheMutex_);
    return cacheThumbnails_;
}

std::size_t VEThumbnailContext::countOfCacheThumbnials() const {
    std::lock_guard lock(cacheMutex_);
    std::size_t count = 0;
    for (const auto& [uuid, entry] : cacheThumbnails_) {
        // A video adds the length of its row, so one video with 12 slots and one photo give 13.
        // Slots whose picture could not be made are counted too, as they still have an element.
        if (const auto* row = std::get_if<std::vector<VEThumbnailParametersPtr>>(&entry))
            count += row->size();
        else
            ++count;
    }
    return count;
}

void VEThumbnailContext::setKey(const std::string& key, const std::string& sectionUUID) {
    std::lock_guard lock(cacheMutex_);
    // The first key creates the section's book; a key that is already there changes nothing.
    indexesOfDisplay_[sectionUUID].insert(key);
}

bool VEThumbnailContext::indexOfDisplayForUUID(const std::string& sectionUUID, const std::string& key) const {
    std::lock_guard lock(cacheMutex_);
    const auto it = indexesOfDisplay_.find(sectionUUID);
    return it != indexesOfDisplay_.end() && it->second.count(key) > 0;
}

std::vector<std::string> VEThumbnailContext::deleteFromStart(int start, int end, const std::string& sectionUUID) {
    std::vector<std::string> removed;
    std::lock_guard lock(cacheMutex_);
    const auto it = indexesOfDisplay_.find(sectionUUID);
    if (it == indexesOfDisplay_.end()) return removed;
    for (auto key = it->second.begin(); key != it->second.end();) {
        // Keys are stored as text and compared as numbers: with `start` 3 and `end` 6, "2" and
        // "10" go while "3" and "6" stay. The set is in text order, so the returned list has "10"
        // before "2".
        const long value = std::strtol(key->c_str(), nullptr, 10);
        if (value < start || value > end) {
            removed.push_back(*key);
            // `erase` returns the next valid iterator; advancing the erased one would be
            // undefined.
            key = it->second.erase(key);
        } else {
            ++key;
        }
    }
    return removed;
}

std::vector<std::string> VEThumbnailContext::removeAllKeysForUUID(const std::string& sectionUUID) {
    std::lock_guard lock(cacheMutex_);
    const auto it = indexesOfDisplay_.find(sectionUUID);
    if (it == indexesOfDisplay_.end()) return {};
    std::vector<std::string> removed(it->second.begin(), it->second.end());
    // The set is emptied, not erased, so `keysForUUID` afterwards gives an empty set for this
    // section rather than none.
    it->second.clear();
    return removed;
}

std::optional<std::set<std::string>> VEThumbnailContext::keysForUUID(const std::string& sectionUUID) const {
    std::lock_guard lock(cacheMutex_);
    const auto it = indexesOfDisplay_.find(sectionUUID);
    if (it == indexesOfDisplay_.end()) return std::nullopt;
    return it->second;
}

std::optional<ui::IndexPath> VEThumbnailContext::indexPathForUUID(const std::string& UUID) const {
    std::lock_guard lock(cacheMutex_);
    const auto it = displayOfSample_.find(UUID);
    if (it == displayOfSample_.end()) return std::nullopt;
    return it->second;
}

std::optional<ui::IndexPath> VEThumbnailContext::takeIndexPathForUUID(const std::string& UUID) {
    std::lock_guard lock(cacheMutex_);
    const auto it = displayOfSample_.find(UUID);
    if (it == displayOfSample_.end()) return std::nullopt;
    ui::IndexPath path = it->second;
    // Lookup and removal happen under one lock, so two callers asking for the same UUID cannot
    // both receive the path.
    displayOfSample_.erase(it);
    return path;
}
