/*
 * Times how long a displayer takes to react when its visible time range shifts slightly. A segment
 * manager is filled with back-to-back video sections and a context with a cached thumbnail row for
 * each, then both are joined to a displayer whose two messengers report to one counting observer.
 * An untimed first display brings the whole window up, and after it the counters are cleared. The
 * timed loop then slides the window back and forth, and the printed line gives the median time
 * beside the average calls per move.
 */
#pragma once
// A video displayer's window moved by 10 points over a track of 200
// sections whose thumbnails are all cached: the differences, the display
// keys and the messenger calls of one move. Run on the main thread (the
// section events are then made at once) with the container's home set.
// Goal: the median move within 200 µs.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "VEKernel/Displayer/VEVideoDisplayer.h"
#include "VEKernel/Film/VEFilmSegmentManager.h"
#include "VEKernel/Film/VEVideoSegment.h"
#include "VEKernel/Helper/VEHelper.h"
#include "VEKernel/Messenger/IVEThumbnailObserver.h"
#include "VEKernel/Messenger/IVEWatchFilmSection.h"
#include "VEKernel/Messenger/VEThumbnailMessenger.h"
#include "VEKernel/Messenger/VEVideoMessenger.h"
#include "VEKernel/Thumbnail/VEThumbnailContext.h"
#include "fnd/Format.h"

namespace videodisplayerbench {

// Counts what a timeline would be told.
class CountingObserver : public IVEWatchFilmSection, public IVEThumbnailObserver {
public:
    void filmSectionChangeByCreate(const SegmentPtr&) override { ++sectionCalls; }
    void filmSectionChangeByUpdate(const SegmentPtr&) override { ++sectionCalls; }
    void filmSectionChangeByRemove(const SegmentPtr&) override { ++sectionCalls; }
    void filmSectionChangeByRefresh(const SegmentPtr&) override { ++sectionCalls; }
    void filmSectionChangeBySplit(const SegmentPtr&, const SegmentPtr&) override { ++sectionCalls; }
    void filmSectionDidCreateAtTime(const av::Time&) override { ++sectionCalls; }
    void displayWhenSmoothToLeftForImage(const VEThumbnailParametersPtr&, const ui::Size&,
                                         const std::string&) override {
        ++thumbnailCalls;
    }
    void displayWhenSmoothToRightForImage(const VEThumbnailParametersPtr&, const ui::Size&,
                                          const std::string&) override {
        ++thumbnailCalls;
    }
    void didDisplayForUUID(const std::string&) override { ++thumbnailCalls; }
    void layoutImagesWhenSmoothToRightWithTime(const av::Time&, const std::string&) override { ++thumbnailCalls; }
    void layoutImagesWhenSmoothToLeftWithTime(const av::Time&, const std::string&) override { ++thumbnailCalls; }
    void didRemoveImageForKey(const std::string&, const std::string&) override { ++thumbnailCalls; }
    // Plain longs without locking, so the callbacks must arrive on the thread that later reads the
    // totals.
    long sectionCalls = 0, thumbnailCalls = 0;
};

}  // namespace videodisplayerbench

// Prints the median move in µs and its ratio to the goal; returns the median.
inline double runVideoDisplayerWindowMoveCase() {
    using namespace videodisplayerbench;
    constexpr int kSections = 200;
    constexpr double kSectionSeconds = 5;
    constexpr float kScale = 40;  // points a second: a 2 s slot for an 80-point thumbnail
    constexpr double kGoalMicros = 200;
    // At 600 ticks a second the values used here are whole: a 5 s section is 3000 ticks and a
    // 10-point move, 0.25 s, is 150.
    const auto seconds = [](double s) { return av::Time::makeWithSeconds(s, 600); };

    auto context = VEThumbnailContext::make();
    context->setRequireScale(kScale);
    auto manager = std::make_shared<VEFilmSegmentManager>();
    VEFilmSegmentManager::SegmentList sections;
    for (int i = 0; i < kSections; ++i) {
        // One string per section, used both as the id in its URL and as its cache key below; the
        // two must stay equal for the thumbnails to be found. Section 7 gets 10000007 as its first
        // group, so no two sections share a row.
        const std::string asset = fnd::format("%@-0000-0000-0000-000000000000", 10000000 + i);
        auto s = std::make_shared<VEVideoSegment>();
        s->setUuid(VEHelper::createUUID());
        s->setURL("assets-library://asset/asset.MOV?id=" + asset + "&ext=MOV");
        s->setType(VEVideoSegment::kTypeVideo);
        s->setRenderSize({1920, 1080});
        s->setThumbH(45);
        // Sections lie end to end without gaps: section 3 starts at 15 s, and the last, 199, at
        // 995 s.
        s->setStartTimeInTrack(seconds(i * kSectionSeconds));
        s->setDurationTime(seconds(kSectionSeconds));
        s->setMaxOfDurationTime(seconds(kSectionSeconds));
        sections.push_back(s);
        // Every slot the section can show (0 to 3), cached.
        std::vector<VEThumbnailParametersPtr> row;
        for (int slot = 0; slot < 4; ++slot) {
            auto p = std::make_shared<VEThumbnailParameters>();
            // The index matches the entry's position in the row.
            p->index = slot;
            p->originData.assign(2048, std::uint8_t(slot));
            row.push_back(std::move(p));
        }
        context->setCacheEntry(asset, std::move(row));
    }
    manager->addSegments(sections);

    // One observer is registered with both messengers, so a single object collects the section and
    // the thumbnail counts.
    auto observer = std::make_shared<CountingObserver>();
    auto messenger = std::make_shared<VEVideoMessenger>();
    auto thumbnails = std::make_shared<VEThumbnailMessenger>();
    messenger->addObserver(observer);
    thumbnails->addObserver(observer);
    VEVideoDisplayer displayer(manager, messenger);
    displayer.setContext(context);
    displayer.setThumbnailMessenger(thumbnails);

    // A window over nearly the whole film, its start sweeping 0 → 200 points and back by 10.
    const float filmPoints = float(kSections * kSectionSeconds) * kScale;
    // The film is 1000 s, or 40000 points, so the window is 39800 wide. At 0 it ends at 995 s,
    // where the last section starts; at 200 it starts at 5 s, where the first one ends. The sweep
    // thus takes sections in and out at both ends without leaving the film.
    const float width = filmPoints - 200;
    const auto show = [&](float from) {
        const av::Time start = av::Time::makeWithSeconds(double(from / kScale), 600);
        const av::Time end = av::Time::makeWithSeconds(double((from + width) / kScale), 600);
        // The range is a start and a duration, not a start and an end.
        displayer.displayWithTimeRange({start, end.subtract(start)});
    };
    show(0);
    // The first display covers nearly every section at once; its calls must not enter the per-move
    // averages.
    observer->sectionCalls = observer->thumbnailCalls = 0;

    constexpr int kMoves = 4000;
    std::vector<double> micros;
    micros.reserve(kMoves);
    float from = 0, stepPoints = 10;
    for (int i = 0; i < kMoves; ++i) {
        // Turns before stepping, so the start stays within 0 to 200: at 200 the next step would
        // give 210, so it becomes -10 and the start goes to 190. A full cycle is 40 moves, and
        // 4000 moves make 100 of them.
        if (from + stepPoints > 200 || from + stepPoints < 0) stepPoints = -stepPoints;
        from += stepPoints;
        const auto t0 = std::chrono::steady_clock::now();
        show(from);
        const auto t1 = std::chrono::steady_clock::now();
        micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    // Only the middle element has to be in place, so a partial ordering is enough; with 4000
    // samples index 2000 is the upper of the two middle values.
    std::nth_element(micros.begin(), micros.begin() + kMoves / 2, micros.end());
    const double median = micros[kMoves / 2];
    std::printf("video displayer window move by 10 pt over %d sections, full cache: median %.1f us "
                "(goal <= %.0f us, ratio %.2f); per move %.2f section and %.2f thumbnail calls\n",
                kSections, median, kGoalMicros, median / kGoalMicros, double(observer->sectionCalls) / kMoves,
                double(observer->thumbnailCalls) / kMoves);
    return median;
}
