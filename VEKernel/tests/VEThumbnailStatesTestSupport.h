#pragma once
// What the thumbnail state tests share: a context over the test's own
// library and Documents folder, states that only count their steps in the
// slots a test does not drive, a hook around a real state's step, small
// clips saved into the library, and the wait for the machine to rest while
// the main queue is pumped (the preparation waits on it).

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "VEKernel/Thumbnail/VEThumbState.h"
#include "VEKernel/Thumbnail/VEThumbnailContext.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/testing/Testing.h"
#include "photos/PhotoLibrary.h"
#include "platform/av/tests/TestMedia.h"
#include "ui/Canvas.h"
#include "ui/Image.h"

namespace vethumbstates {

using Slot = VEThumbnailContext::Slot;

// A slot's stand-in: counts its steps and ends the machine (as the judge,
// it takes the interrupt, as the real one does).
class CountingState final : public VEThumbState {
public:
    CountingState(const std::shared_ptr<VEThumbnailContext>& context, const char* name)
        : VEThumbState(context, name, NextRule::Plain) {}
    int steps() const { return steps_.load(); }

protected:
    void background(VEThumbnailContext& context) override {
        ++steps_;
        if (context.stateOfJudge().get() == this)
            context.withMission([](VEThumbnailMission& m) { m.channelOfInterrupt.reset(); });
    }

private:
    std::atomic<int> steps_{0};
};

// A real state with a look at the context before and after each step.
template <class State>
class Observed final : public State {
public:
    using Hook = std::function<void(VEThumbnailContext&)>;
    Observed(const std::shared_ptr<VEThumbnailContext>& context, Hook before, Hook after = {})
        : State(context), before_(std::move(before)), after_(std::move(after)) {}

protected:
    void background(VEThumbnailContext& context) override {
        if (before_) before_(context);
        State::background(context);
        if (after_) after_(context);
    }

private:
    Hook before_, after_;
};

// Records the observer calls.
class Observer final : public IVEThumbnailExporting {
public:
    void didInitial() override { ++initials; }
    void loadingProgress(int loaded, int total) override {
        std::lock_guard lock(mutex);
        progress.emplace_back(loaded, total);
    }
    void displaySampleThumbnail(const std::shared_ptr<ui::Image>& image, const ui::IndexPath& indexPath,
                                const std::string& UUID) override {
        std::lock_guard lock(mutex);
        strips.push_back({image, indexPath, UUID});
    }
    struct Strip {
        std::shared_ptr<ui::Image> image;
        ui::IndexPath indexPath;
        std::string UUID;
    };
    std::atomic<int> initials{0};
    std::mutex mutex;
    std::vector<std::pair<int, int>> progress;
    std::vector<Strip> strips;
};

class ThumbnailTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // Qt's application is made here, on the main thread, before any step draws.
        ui::ImageContext warm(ui::Size{1, 1}, 1.0);
        documents = fnd::files::join(home(), "Documents");
        fnd::files::createDirectories(documents);
        library = photos::Library::shared();
        library->setAuthorizationStatus(photos::Authorized);
    }
    void TearDown() override {
        if (context) waitUntilIdle();
        context.reset();
        AppTest::TearDown();
    }

    // The context; `replaced` slots get counting stand-ins, `hooks` wrap real states.
    void makeContext(const std::set<Slot>& replaced,
                     std::function<std::shared_ptr<VEThumbState>(Slot, const std::shared_ptr<VEThumbnailContext>&)>
                         real = {}) {
        VEThumbnailContext::Options options;
        options.library = library;
        options.documentsDirectory = documents;
        options.stateFactory = [this, replaced, real](Slot slot, const std::shared_ptr<VEThumbnailContext>& c)
            -> std::shared_ptr<VEThumbState> {
            if (replaced.count(slot)) {
                auto state = std::make_shared<CountingState>(c, "CountingState");
                counting[slot] = state;
                return state;
            }
            return real ? real(slot, c) : nullptr;
        };
        context = VEThumbnailContext::make(options);
        context->setRequireThumbH(8);
        context->setRequireTotalW(64);
        context->setRequireScale(8);
        context->setDelegateOfSample(observer);
    }

    int stepsOf(Slot slot) { return counting.count(slot) ? counting[slot]->steps() : -1; }

    // Pumps the main queue until no state is current and no step runs.
    void waitUntilIdle() {
        ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return context->isIdle(); }, 60)) << "the machine did not rest";
        fnd::testing::pumpMain();
    }

    // Starts `slot`'s state as the current one (as a hand-over would) and waits for the machine to rest.
    void run(Slot slot) {
        context->changeState(context->state(slot));
        waitUntilIdle();
    }

    // A clip of `frames` pictures (30 a second) of luma `levelOf(i)`, saved into the library.
    photos::Asset addVideo(const std::string& name, int frames, const std::function<std::uint8_t(int)>& levelOf,
                           int width = 64, int height = 36) {
        const std::string path = fnd::files::join(fnd::container::tmpPath(), name);
        EXPECT_TRUE(avtest::writeGreyClip(path, frames, levelOf, width, height));
        fnd::OptionalError error;
        auto asset = library->writeVideoAtPath(path, &error);
        EXPECT_TRUE(asset.has_value());
        return asset.value_or(photos::Asset{});
    }

    // A record as the judge or the enumerations make it.
    VEALAssetParametersPtr record(const photos::Asset& asset) { return context->generatePropertyWithAsset(asset); }

    // What the log centre took in while `body` ran.
    static std::string logOf(const std::function<void()>& body) {
        ZYRLogCenter::defaultCenter()->reloadLogString();
        body();
        return ZYRLogCenter::defaultCenter()->logContent();
    }

    static int occurrences(const std::string& text, const std::string& part) {
        int n = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
        return n;
    }

    std::string documents;
    std::shared_ptr<photos::Library> library;
    std::shared_ptr<Observer> observer = std::make_shared<Observer>();
    std::shared_ptr<VEThumbnailContext> context;
    std::map<Slot, std::shared_ptr<CountingState>> counting;
};

// JPEG bytes of `picture` whose EXIF says `exifOrientation` (1-8).
inline std::vector<std::uint8_t> jpegWithOrientation(const ui::Image& picture, std::uint8_t exifOrientation,
                                                     double quality = 0.9) {
    std::vector<std::uint8_t> encoded = picture.jpegData(quality);
    const std::vector<std::uint8_t> tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                                            0x12, 0x01, 3, 0, 1, 0, 0, 0, exifOrientation, 0, 0, 0,
                                            0, 0, 0, 0};
    std::vector<std::uint8_t> app1 = {0xFF, 0xE1, 0, std::uint8_t(tiff.size() + 8), 'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    encoded.insert(encoded.begin() + 2, app1.begin(), app1.end());
    return encoded;
}

// A picture of four coloured quarters (red, green / blue, white), so turns and flips show.
inline std::shared_ptr<ui::Image> quarters(int width, int height) {
    ui::ImageContext c(ui::Size{double(width), double(height)}, 1.0);
    const double w = width / 2.0, h = height / 2.0;
    c.canvas().fillRect({0, 0, w, h}, ui::Color(1, 0, 0, 1));
    c.canvas().fillRect({w, 0, w, h}, ui::Color(0, 1, 0, 1));
    c.canvas().fillRect({0, h, w, h}, ui::Color(0, 0, 1, 1));
    c.canvas().fillRect({w, h, w, h}, ui::Color(1, 1, 1, 1));
    return c.takeImage();
}

// Whether two colours are alike after the JPEG and H.264 round trips.
inline bool alike(const ui::Color& a, const ui::Color& b, double tolerance = 0.15) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Luma of a picture's pixel (straight RGB, grey pictures).
inline int grey(const ui::Image& image, int x, int y) {
    const ui::Color c = image.pixel(x, y);
    return int(c.g * 255 + 0.5);
}

}  // namespace vethumbstates
