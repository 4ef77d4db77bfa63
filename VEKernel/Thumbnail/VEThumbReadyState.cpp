/*
 * Prepares the catalogue in a single long step: it waits until access to the library is decided,
 * gathers the videos, sorts them and makes the first strips at once. Library callbacks deliver the
 * assets while the step blocks, so it must run off the main queue. indexOfProperties is left at
 * the first video not handled here, which is where the sample enumeration goes on.
 */
#include "VEKernel/Thumbnail/VEThumbReadyState.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "VEKernel/Thumbnail/VEThumbnailContext.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "av/ImageGenerator.h"
#include "fnd/Clock.h"
#include "fnd/Files.h"
#include "photos/PhotoLibrary.h"
#include "ui/Canvas.h"
#include "ui/Image.h"

namespace {

// A monotonic clock, so the logged costs are not distorted when the wall clock is set.
double stripClockSeconds() { return fnd::microsToSeconds(fnd::Clock::monotonicNow()); }

}  // namespace

VEThumbReadyState::VEThumbReadyState(const std::shared_ptr<VEThumbnailContext>& context)
    : VEThumbState(context, "VEThumbReadyState", NextRule::Pass) {}

void VEThumbReadyState::stop() {
    // Never blocks: the step may wait for the main queue, which may be the caller.
    ZYRLog("%@ stop", name());
}

// Replaces the base rule, so a pending interrupt is not followed from here; it stays set for a
// later state to pick up.
IVEThumbStatePtr VEThumbReadyState::next() {
    const auto c = context();
    return c ? c->stateOfSampleEnumerate() : nullptr;
}

bool VEThumbReadyState::waitForAuthorization(VEThumbnailContext& context) {
    const auto& library = context.library();
    if (!library) return false;
    // Only a library not yet decided is waited for; restricted or denied stays so.
    std::mutex mutex;
    // Nobody notifies this variable; it only serves as a timed sleep on the current clock.
    std::condition_variable never;
    while (library->authorizationStatus() == photos::NotDetermined) {
        ZYRLog("This application is not authorized to access photo data.");
        std::unique_lock lock(mutex);
        // The deadline is fixed once per look, and the inner loop waits again after a spurious
        // wake-up, so the status is polled every half second and not faster.
        const fnd::Micros deadline =
            fnd::Clock::current().now() + fnd::secondsToMicros(kAuthorizationPollSeconds);
        while (fnd::Clock::current().now() < deadline)
            fnd::Clock::current().waitUntil(lock, never, deadline);
    }
    if (library->authorizationStatus() == photos::Authorized) return true;
    ZYRLog("This application is not authorized to access photo data.");
    return false;
}

void VEThumbReadyState::collectVideos(VEThumbnailContext& context) {
    const auto library = context.library();
    // Filled on the main queue, read here once the end (or a failure) is signalled.
    struct Collected {
        // Guards done and assets, which the callbacks write and this step reads.
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        std::vector<photos::Asset> assets;
    };
    // Shared with the callbacks, so the state they write to lives as long as they do, even beyond
    // this function.
    auto collected = std::make_shared<Collected>();
    auto finish = [collected] {
        {
            std::lock_guard lock(collected->mutex);
            collected->done = true;
        }
        collected->ended.notify_all();
    };
    // A null group signals the end of the enumeration, and the failure callback signals it too.
    // One of them has to call finish, or the wait below does not return.
    library->enumerateGroups(
        photos::kGroupAll,
        [library, collected, finish](const photos::Group* group, bool*) {
            if (!group) return finish();
            // The group arrives as const, so the video filter is set on a copy.
            photos::Group videos = *group;
            videos.filter = photos::AssetFilter::Videos;
            // Gathered in a local list first, so the lock is held only while the group's assets
            // are appended.
            std::vector<photos::Asset> found;
            library->enumerateAssets(videos, 0, [&](const photos::Asset* asset, std::size_t, bool*) {
                if (asset) found.push_back(*asset);
            });
            std::lock_guard lock(collected->mutex);
            collected->assets.insert(collected->assets.end(), found.begin(), found.end());
        },
        [finish](const fnd::Error& error) {
            ZYRLog("&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&& error");
            ZYRLog("thumbnail: the library's groups failed: %@", error.description());
            finish();  // the preparation goes on with what it found
        });
    std::vector<photos::Asset> assets;
    {
        std::unique_lock lock(collected->mutex);
        // The predicate covers an end signalled before the wait began, which would otherwise be
        // missed.
        collected->ended.wait(lock, [&] { return collected->done; });
        assets = std::move(collected->assets);
    }
    // The records are made here, off the main queue: each opens its file.
    for (const auto& asset : assets) {
        // Keyed by URL, so a video that appears in several groups ends up with one record. An
        // asset without a record also removes an older entry, which keeps null records out of the
        // sort below.
        if (auto record = context.generatePropertyWithAsset(asset))
            context.allProperties[asset.url] = std::move(record);
        else
            context.allProperties.erase(asset.url);
    }
}

void VEThumbReadyState::background(VEThumbnailContext& context) {
    const bool allowed = waitForAuthorization(context);
    const bool made = fnd::files::createDirectories(context.sampleThumbnailDirectory());
    ZYRLog("+++++ 创建%@%@", context.sampleThumbnailDirectory(), made ? "成功+" : "失败!");
    fnd::files::createDirectories(context.photoDirectory());
    // Without access the step still goes on, with whatever the catalogue already holds.
    if (allowed) collectVideos(context);

    context.sortedProperties.clear();
    for (const auto& [url, record] : context.allProperties) context.sortedProperties.push_back(record);
    // Newest first; the stable sort keeps videos of equal date in the catalogue's order.
    std::stable_sort(context.sortedProperties.begin(), context.sortedProperties.end(),
                     [](const auto& a, const auto& b) { return a->date > b->date; });
    const int total = int(context.sortedProperties.size());
    // Temporarily limits the count to the strips made here: of 25 videos the first 10 are handled,
    // of 4 all 4.
    context.countOfProperties = std::min(total, kPreparedStrips);
    for (; context.indexOfProperties < context.countOfProperties; ++context.indexOfProperties) {
        ZYRLog("composition starting");
        const double began = stripClockSeconds();
        composeMultiThumbnailsWithProperty(context, *context.sortedProperties[std::size_t(context.indexOfProperties)]);
        ZYRLog("composition cost:%f", stripClockSeconds() - began);
    }
    // The full count is put back, so with 25 videos the sample enumeration continues at index 10
    // and runs to 24.
    context.countOfProperties = total;
    context.setPrepareComplete(1.0f);
    context.didPrepare();
}

// Draws the whole strip on a local canvas and leaves the context's sample fields untouched. The
// layout matches that of VESampleComposeState, so strips from either path look alike.
void VEThumbReadyState::composeMultiThumbnailsWithProperty(VEThumbnailContext& context,
                                                           const VEALAssetParameters& property) {
    const std::string file = fnd::files::join(context.sampleThumbnailDirectory(), property.UUID + ".jpeg");
    if (fnd::files::exists(file)) return;
    const double began = stripClockSeconds();
    const double width = std::floor(double(context.requireTotalW()) * double(context.scaleFactor()));
    const double height = std::floor(property.increaseSize.height);
    const auto generator = context.generatorForProperty(property);
    bool written = false;
    if (generator && property.originSize.width > 0 && width >= 1 && height >= 1) {
        // The loop includes n, so n + 1 frames are cut: 375 / 100 rounds to 4 and gives five, at k
        // / 5 of the duration for k from 0 to 4. The last one lies before the end of the video.
        const long n = std::max(0L, std::lround(double(context.requireTotalW()) / property.originSize.width));
        const double duration = generator->asset() ? generator->asset()->duration().seconds() : 0;
        ui::ImageContext strip(ui::Size{width, height}, 1.0);
        for (long k = 0; k <= n; ++k) {
            fnd::Error error;
            const auto frame = generator->copyCGImageAtTime(
                av::Time::makeWithSeconds(double(k) * duration / double(n + 1), 1000), nullptr, &error);
            if (!frame) continue;  // its place stays empty
            // The place follows from k and not from a running offset, so a missing frame does not
            // shift the others; each overlaps the one before by a pixel.
            strip.canvas().drawImage(*frame, ui::Rect{double(k) * (property.increaseSize.width - 1), 0,
                                                      property.increaseSize.width, property.increaseSize.height});
        }
        const auto image = strip.takeImage();
        written = image && VEThumbnailContext::writeJPEG(file, image->jpegData(VEThumbnailContext::kJPEGQuality));
    }
    // A strip not written is made again when its video comes round (the file is missing).
    ZYRLog("%@ %@ cost:%f", file, written ? "succeeded" : "failed", stripClockSeconds() - began);
}
