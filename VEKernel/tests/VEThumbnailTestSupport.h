#pragma once
// What the thumbnail machine's tests share: a library in the test's
// container with short clips and JPEG photos, a context whose slots may
// hold recording states of the test's own, and the main queue pumped while
// the machine's worker threads run.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "VEKernel/Thumbnail/VEThumbnailContext.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/testing/Testing.h"
#include "photos/PhotoLibrary.h"
#include "platform/av/tests/TestMedia.h"
#include "platform/photos/tests/PhotoTestFiles.h"

namespace vethumbtest {

using Slot = VEThumbnailContext::Slot;

// A gate a step waits at until the test opens it.
class Gate {
public:
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// A state that stands in for one of another slot: it counts its steps, runs
// the test's body (which may set `nextState`), and follows the given slot
// when the body chose nothing.
class RecordingState : public VEThumbState {
public:
    using Body = std::function<void(VEThumbnailContext&, RecordingState&)>;
    RecordingState(const std::shared_ptr<VEThumbnailContext>& context, const char* name, NextRule rule)
        : VEThumbState(context, name, rule) {}

    std::atomic<int> steps{0};
    Body body;
    std::optional<Slot> following;  // none: the machine ends after it
    // When set, the first step waits here after signalling `entered`.
    std::shared_ptr<Gate> holdFirstStep;
    dispatch::Semaphore entered;

    void choose(const IVEThumbStatePtr& state) {
        setNextState(state);
        chosen_ = true;
    }

protected:
    void background(VEThumbnailContext& context) override {
        const int step = steps++;
        if (step == 0 && holdFirstStep) {
            entered.signal();
            holdFirstStep->wait();
        }
        chosen_ = false;
        if (body) body(context, *this);
        if (!chosen_) setNextState(following ? IVEThumbStatePtr(context.state(*following)) : nullptr);
    }

private:
    bool chosen_ = false;
};

// The real state of a slot with its steps counted; the test's hook runs
// before each step.
template <class State>
class Counted : public State {
public:
    using State::State;
    std::atomic<int> steps{0};
    std::function<void(VEThumbnailContext&, int step)> before, after;

protected:
    void background(VEThumbnailContext& context) override {
        const int step = steps++;
        if (before) before(context, step);
        State::background(context);
        if (after) after(context, step);
    }
};

inline const char* slotName(Slot slot) {
    switch (slot) {
    case Slot::Prepare: return "VEThumbReadyState";
    case Slot::SampleEnumerate: return "VESampleEnumerateState";
    case Slot::SampleCompose: return "VESampleComposeState";
    case Slot::FullEnumerate: return "VEFullEnumerateState";
    case Slot::FullRead: return "VEFullReadState";
    case Slot::Judge: return "VEJudgeState";
    case Slot::AppendToCache: return "VEAppendToCacheState";
    case Slot::WriteFile: return "VEWriteFileState";
    case Slot::CopyVideoThumbnail: return "VECopyVideoThumbnailState";
    case Slot::CopyPhotoThumbnail: return "VECopyPhotoThumbnailState";
    case Slot::ConvertPhoto: return "VEConvertPhotoState";
    }
    return "";
}

// The seven slots built elsewhere, with their rules and where they go by default.
inline bool isStandIn(Slot slot) {
    return slot == Slot::Prepare || slot == Slot::SampleCompose || slot == Slot::AppendToCache ||
           slot == Slot::WriteFile || slot == Slot::CopyVideoThumbnail || slot == Slot::CopyPhotoThumbnail ||
           slot == Slot::ConvertPhoto;
}

inline VEThumbState::NextRule standInRule(Slot slot) {
    switch (slot) {
    case Slot::AppendToCache:
    case Slot::WriteFile:
    case Slot::CopyVideoThumbnail:
    case Slot::CopyPhotoThumbnail: return VEThumbState::NextRule::Cache;
    case Slot::SampleCompose: return VEThumbState::NextRule::Pass;
    default: return VEThumbState::NextRule::Plain;
    }
}

inline std::optional<Slot> standInFollowing(Slot slot) {
    switch (slot) {
    case Slot::Prepare: return Slot::SampleEnumerate;
    case Slot::SampleCompose: return Slot::SampleEnumerate;
    case Slot::ConvertPhoto: return Slot::CopyPhotoThumbnail;
    default: return Slot::Judge;
    }
}

// The test's machine: a context on the container's library with recording
// states in the seven slots built elsewhere (and what `extra` puts in the
// others), and the main queue pumped while it runs.
class ThumbnailTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ZYRLogCenter::defaultCenter()->setIsLogToConsole(false);
        library = photos::Library::shared();
        fnd::files::createDirectories(fnd::container::tmpPath());
    }

    void makeContext(std::function<std::shared_ptr<VEThumbState>(Slot, const std::shared_ptr<VEThumbnailContext>&)>
                         extra = nullptr) {
        VEThumbnailContext::Options options;
        options.library = library;
        options.stateFactory = [this, extra](Slot slot, const std::shared_ptr<VEThumbnailContext>& c)
            -> std::shared_ptr<VEThumbState> {
            if (extra)
                if (auto state = extra(slot, c)) return state;
            if (!isStandIn(slot)) return nullptr;
            auto state = std::make_shared<RecordingState>(c, slotName(slot), standInRule(slot));
            state->following = standInFollowing(slot);
            standIns[slot] = state;
            return state;
        };
        context = VEThumbnailContext::make(options);
        context->setRequireThumbH(45);
        context->setRequireTotalW(320);
        context->setRequireScale(32);
    }

    RecordingState& standIn(Slot slot) { return *standIns.at(slot); }

    // Pumps the main queue until the machine is at rest.
    bool runUntilIdle(double realSeconds = 30) {
        return fnd::testing::pumpMainUntil([&] { return context->isIdle(); }, realSeconds);
    }

    // A grey clip of `seconds` at 64 x 36, saved into the library.
    photos::Asset clip(double seconds, int width = 64, int height = 36) {
        const std::string path = fnd::files::join(fnd::container::tmpPath(), "clip.mov");
        EXPECT_TRUE(avtest::writeGreyClip(path, int(seconds * 30), [](int i) { return std::uint8_t(30 + i % 180); },
                                          width, height));
        fnd::OptionalError error;
        auto asset = library->writeVideoAtPath(path, &error);
        EXPECT_TRUE(asset);
        return asset ? *asset : photos::Asset{};
    }
    // A JPEG photo of width x height stored with an EXIF orientation.
    photos::Asset photo(int width, int height, std::uint8_t exifOrientation) {
        fnd::OptionalError error;
        auto asset = library->writeImageData(photostest::jpeg(width, height, exifOrientation), "JPG", &error);
        EXPECT_TRUE(asset);
        return asset ? *asset : photos::Asset{};
    }
    // The asset's record in the catalogue, as the preparation puts it.
    VEALAssetParametersPtr catalogue(const photos::Asset& asset) {
        auto record = context->generatePropertyWithAsset(asset);
        if (record) context->allProperties[record->URL] = record;
        return record;
    }

    std::vector<std::string> filesIn(const std::string& folder) { return fnd::files::list(folder); }
    bool isComplete(const std::string& UUID) {
        return fnd::files::isDirectory(fnd::files::join(context->fullCompleteDirectory(), UUID));
    }

    std::shared_ptr<photos::Library> library;
    std::shared_ptr<VEThumbnailContext> context;
    std::map<Slot, std::shared_ptr<RecordingState>> standIns;
};

// What the log centre took in while `body` ran.
inline std::string logOf(const std::function<void()>& body) {
    ZYRLogCenter::defaultCenter()->reloadLogString();
    body();
    return ZYRLogCenter::defaultCenter()->logContent();
}

inline int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

}  // namespace vethumbtest
