/*
 * Takes one URL per step from the front of the mission's requests and decides where its thumbnails
 * come from: the cache, files on disk, the generator the full pass is using, or a new one.
 * generation_ remembers which mission the request came from, so a step overtaken by a newer
 * mission leaves that mission's counts and collecting fields alone. The video and photo branches
 * fill the context's fields first and then name the state that uses them. When no request is left,
 * the interrupted state is resumed.
 */
#include "VEKernel/Thumbnail/VEJudgeState.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "VEKernel/Helper/VEHelper.h"
#include "VEKernel/Thumbnail/VEThumbnailContext.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "av/ImageGenerator.h"
#include "fnd/Files.h"
#include "photos/PhotoLibrary.h"

namespace {

// A photo's thumbnail file is small; anything past this is not one.
constexpr std::size_t kMaxThumbnailBytes = 16u << 20;

// The slots "<n>.jpeg" a folder holds: one past the highest (a missing file
// in between is read as a slot without a picture); other entries do not count.
int slotCountInFolder(const std::string& folder) {
    // The listing has no order, so the highest number is searched for: 0.jpeg and 4.jpeg give 5,
    // and a folder without slots gives 0.
    int count = 0;
    for (const std::string& name : fnd::files::listUnsorted(folder)) {
        constexpr std::string_view kExtension = ".jpeg";
        // At most nine characters may stand before the extension, so the highest slot is 999999999
        // and slot + 1 still fits an int. A bare ".jpeg" is refused as well.
        if (name.size() <= kExtension.size() || name.size() > kExtension.size() + 9 ||
            name.compare(name.size() - kExtension.size(), kExtension.size(), kExtension) != 0)
            continue;
        int slot = 0;
        const char* end = name.data() + name.size() - kExtension.size();
        const auto [at, error] = std::from_chars(name.data(), end, slot);
        // The number must fill the whole stem: "12.jpeg" counts, while "12a.jpeg" stops the parse
        // before the end and is ignored.
        if (error == std::errc() && at == end) count = std::max(count, slot + 1);
    }
    return count;
}

}  // namespace

// The Plain rule makes next ignore a pending interrupt, so the judge is not diverted by the very
// request that brought it here.
VEJudgeState::VEJudgeState(const std::shared_ptr<VEThumbnailContext>& context)
    : VEThumbState(context, "VEJudgeState", NextRule::Plain) {}

void VEJudgeState::countDown(VEThumbnailContext& context) {
    const std::uint64_t generation = generation_;
    context.withMission([&](VEThumbnailMission& m) {
        // The generation is compared under the same lock as the decrement, so a late step cannot
        // lower a newer mission's count; the second test keeps the count from going below zero.
        if (m.generation == generation && m.countOfRemainingRequest > 0) --m.countOfRemainingRequest;
        return 0;
    });
}

void VEJudgeState::background(VEThumbnailContext& context) {
    struct Taken {
        bool over = false;
        IVEThumbStatePtr restore;
        std::string URL;
        int loaded = 0, total = 0;
    };
    const auto self = shared_from_this();
    // The request, its generation and the counts are read in one locked call, so they belong to
    // the same mission. The result is copied out so that the slow work below runs without the
    // lock.
    const Taken taken = context.withMission([&](VEThumbnailMission& m) {
        Taken t;
        // The interrupt has been answered once the judge runs. If it stayed set, the Pass and
        // Cache states would keep coming back here instead of going on.
        m.channelOfInterrupt.reset();
        if (m.requestURLs.empty()) {
            t.over = true;
            t.restore = m.channelOfRestore;
            m.channelOfRestore.reset();
            m.countOfRemainingRequest = 0;
            m.underWay = false;
            // The restore state is current from here, so a mission asked
            // before the hand-over keeps it as its own restore state.
            m.currentState = t.restore;
            return t;
        }
        // Set from the list before the request is removed, so the one being judged still counts:
        // with three URLs left it becomes 3, and countDown lowers it to 2, which matches the next
        // step's list.
        m.countOfRemainingRequest = int(m.requestURLs.size());
        t.loaded = m.indexOfCache;
        t.total = m.countOfCache;
        t.URL = m.requestURLs.front();
        m.requestURLs.erase(m.requestURLs.begin());
        generation_ = m.generation;
        return t;
    });
    if (taken.over) {
        setNextState(taken.restore);
        return;
    }
    // The judge follows itself unless a branch names another state, so the paths that only count
    // down go straight to the next request.
    setNextState(self);
    context.showProgress(taken.loaded, taken.total);

    const std::string UUID = VEHelper::UUIDFromURL(taken.URL);
    if (context.hasCacheEntryForUUID(UUID)) {
        countDown(context);
        return;
    }

    // Asked on this step's thread: the library's lookup is thread-safe, and
    // a hop to its queue and back would cost more than the lookup.
    std::optional<photos::Asset> delivered;
    if (const auto library = context.library()) {
        fnd::OptionalError error;
        delivered = library->assetForURL(taken.URL, &error);
        if (error) ZYRLog("failure.");
    }
    // A video complete on disk is loaded from its files: its movie is not opened.
    if (delivered && delivered->type == photos::AssetType::Video &&
        fnd::files::isDirectory(fnd::files::join(context.fullCompleteDirectory(), UUID))) {
        // This short record leaves out the size and other movie details. That is enough because
        // the video branch finds the same completion directory first and returns before it needs
        // them.
        auto record = std::make_shared<VEALAssetParameters>();
        record->URL = delivered->url;
        record->UUID = UUID;
        record->type = delivered->typeString();
        record->date = delivered->createdAt;
        record->path = delivered->path;
        performVideoBranchWithParams(context, record);
        return;
    }
    const auto record = delivered ? context.generatePropertyWithAsset(*delivered) : nullptr;
    if (record && record->type == photos::kAssetTypeVideo) {
        performVideoBranchWithParams(context, record);
    } else if (record && record->type == photos::kAssetTypePhoto) {
        performPhotoBranchWithParams(context, record, *delivered);
    } else {
        countDown(context);
    }
}

void VEJudgeState::performVideoBranchWithParams(VEThumbnailContext& context, const VEALAssetParametersPtr& params) {
    const std::string UUID = params->UUID;
    const std::string folder = fnd::files::join(context.fullDirectory(), UUID);
    // A copy for the lambda, to be compared with the mission's generation when the collecting
    // fields are written.
    const std::uint64_t generation = generation_;
    // The collecting fields for the cache state, unless a newer mission reset them meanwhile.
    const auto collect = [&](const IVEThumbStatePtr& state, double step, int count,
                             std::shared_ptr<av::AssetImageGenerator> generator) {
        // The fields are replaced together under the lock, so the next state cannot meet one
        // video's generator with another's folder or count.
        const bool current = context.withMission([&](VEThumbnailMission& m) {
            if (m.generation != generation) return false;
            m.cacheStepSeconds = step;
            m.indexOfCache = 0;
            m.countOfCache = count;
            m.arrayOfCache.clear();
            m.cacheGenerator = std::move(generator);
            m.cacheURL = folder;
            m.UUIDOfCache = UUID;
            return true;
        });
        // When a newer mission has begun nothing was written, and judging again takes up that
        // mission's first request.
        setNextState(current ? state : shared_from_this());
    };

    if (fnd::files::isDirectory(fnd::files::join(context.fullCompleteDirectory(), UUID))) {
        // The pictures already exist as files, so there is no generator and the step is 0; the
        // count comes from the highest slot in the folder.
        collect(context.stateOfAppendToCache(), 0, slotCountInFolder(folder), nullptr);
        return;
    }
    const auto known = context.allProperties.find(params->URL);
    if (known == context.allProperties.end() || !known->second) {
        countDown(context);
        return;
    }
    // Every branch collects from slot 0: the cache's element i is slot i.
    if (fnd::files::isDirectory(folder) && context.fullProperty && context.fullProperty->UUID == UUID) {
        // The full pass is partway through this video. Using its step, count and generator keeps
        // the slot numbers in line with the files it has already written.
        collect(context.stateOfCopyVideoThumbnail(), context.fullStepSeconds, context.countOfFull,
                context.fullGenerator);
        return;
    }
    fnd::files::createDirectories(folder);
    const VEALAssetParameters& record = *known->second;
    auto generator = context.generatorForProperty(record);
    // Seconds covered by one thumbnail, its width divided by the scale: width 80 at scale 20 gives
    // 4 seconds, so a video of 30 seconds needs ceil(7.5) = 8 slots.
    const double step = record.originSize.width / double(context.requireScale());
    const double duration = generator && generator->asset() ? generator->asset()->duration().seconds() : 0;
    const double slots = std::ceil(duration / step);
    // The comparisons are negated so that NaN is refused too. A zero scale or a huge duration
    // stops here, before the conversion to int, which is undefined for values out of range. A
    // duration of 0 passes with no slots.
    if (!generator || !(step > 0) || !std::isfinite(step) || !(slots >= 0) ||
        slots > double(std::numeric_limits<int>::max())) {
        ZYRLog("thumbnail: cannot collect %@ (slot %@ s, %@ s long)", record.URL, step, duration);
        countDown(context);
        return;
    }
    collect(context.stateOfCopyVideoThumbnail(), step, int(slots), std::move(generator));
}

void VEJudgeState::performPhotoBranchWithParams(VEThumbnailContext& context, const VEALAssetParametersPtr& params,
                                                const photos::Asset& asset) {
    const std::string UUID = params->UUID;
    const std::string thumbnail = fnd::files::join(context.photoDirectory(), UUID + ".jpeg");
    if (fnd::files::exists(thumbnail)) {
        // The read is bounded by kMaxThumbnailBytes; when it yields nothing, control falls through
        // and the photo is handled as if it had no thumbnail.
        if (auto bytes = fnd::files::readRegularFile(thumbnail, kMaxThumbnailBytes)) {
            auto entry = std::make_shared<VEThumbnailParameters>();
            entry->index = 0;
            entry->originData.assign(bytes->bytes(), bytes->bytes() + bytes->size());
            context.setCacheEntry(UUID, VEThumbnailParametersPtr(std::move(entry)));
            countDown(context);
            context.showProgress(1, 1);
            setNextState(shared_from_this());
            return;
        }
        // Not readable as a thumbnail: made again from the movie.
        ZYRLog("thumbnail: cannot read %@, made again", thumbnail);
    }
    // Checked before the photo fields are touched, so a request from an older mission does not
    // start a conversion.
    const bool current = context.withMission([&](VEThumbnailMission& m) { return m.generation == generation_; });
    if (!current) {
        setNextState(shared_from_this());
        return;
    }
    context.photoProperty = params;
    context.photoURL = fnd::files::join(context.photoDirectory(), UUID + ".mov");
    if (fnd::files::exists(context.photoURL)) {
        setNextState(context.stateOfCopyPhotoThumbnail());
    } else {
        // The asset is copied because the original lives in the judge's step, which ends before
        // the conversion starts.
        context.photoAsset = std::make_shared<photos::Asset>(asset);
        setNextState(context.stateOfConvertPhoto());
    }
}
