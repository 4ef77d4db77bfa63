// The editor's timeline with 200 sections (thumbnails on each) and 10 music
// bars at 1334 × 750: (a) a scroll step (position to time, the object found,
// the preview call), goal ≤ 30 µs; (b) the playback tick of every 5 ms (time
// to position, the offset set), ≤ 30 µs; (c) a relayout by content, ≤ 1 ms;
// (d) a pinch step (the scale, the tracks laid out, the redraw) against the
// UI benchmark's full redraw of 100 views in the same run, ≤ 1.5×; (e) an
// auto-scroll tick during a section move, ≤ 50 µs. The timers and the long
// press run on the manual clock; the figures are wall time.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "VEKernel/Film/FilmMusic/VEMusicSegment.h"
#include "VEKernel/Film/VEVideoSegment.h"
#include "bench/BenchTiming.h"
#include "bench/UiBenchScene.h"
#include "editor/ZYRVESingleThumbnail.h"
#include "editor/timeline/ZYRVETimeLineView.h"
#include "fnd/Clock.h"
#include "fnd/RunLoop.h"
#include "ui/Animation.h"

namespace {

constexpr int kSections = 200;
constexpr double kSectionSeconds = 3;
constexpr int kRecordsPerSection = 4;
constexpr int kMusicBars = 10;

// The editor screen's answers: every preview is taken, nothing else matters here.
class PreviewCounter : public ZYRVETimelineDelegate {
public:
    int previews = 0;
    bool respondsToCall(ZYRVETimelineCall call) const override {
        return call == ZYRVETimelineCall::moveTimeAccuratelyTo;
    }
    void playAction() override {}
    void pauseAction() override {}
    void moveTimeTo(double) override { ++previews; }
    void moveTimeAccuratelyTo(double) override { ++previews; }
};

std::shared_ptr<VEVideoSegment> section(int i, double duration = kSectionSeconds) {
    auto s = std::make_shared<VEVideoSegment>();
    s->setUuid("S" + std::to_string(i));
    s->setStartTimeInTrack(av::Time::makeWithSeconds(i * kSectionSeconds, 600));
    s->setDurationTime(av::Time::makeWithSeconds(duration, 600));
    s->setMaxOfDurationTime(av::Time::makeWithSeconds(2 * kSectionSeconds, 600));
    s->setSplitTime(av::Time::zero());
    return s;
}

std::shared_ptr<ZYRVESingleThumbnail> frameRecord(const std::string& uuid, int index, double t,
                                                  const ui::ImagePtr& image) {
    auto r = std::make_shared<ZYRVESingleThumbnail>();
    r->setUuid(uuid);
    r->setIndex(index);
    r->setTime(ZYRVEMediaTime::withSeconds(t, ZYRVEMediaTime::kTimescale));
    r->setImage(image);
    r->setThumbnailSize({160, 90});
    return r;
}

struct Clocked {
    fnd::ManualClock& clock;
    void step(double seconds) {
        clock.advanceSeconds(seconds);
        ui::Animator::tick();
        fnd::RunLoop::main().runUntilIdle();
    }
};

}  // namespace

int main() {
    fnd::ScopedManualClock manual;
    Clocked time{manual.clock()};
    UiBenchScene scene;  // the reference screen, and the main screen at 1334 × 750
    auto& reference = scene.window->compositor();

    // The timeline in a window of its own, across the bottom of the screen.
    auto window = std::make_shared<ui::Window>(ui::Screen::main().bounds());
    window->setHidden(false);
    auto timeline = ZYRVETimeLineView::create();
    if (!timeline) {
        std::fprintf(stderr, "the timeline's layout resource did not load\n");
        return 1;
    }
    double width = window->bounds().size.width, height = window->bounds().size.height;
    timeline->setFrame({0, height - 150, width, 150});
    timeline->setDefault_maintrack_ypos(30);
    timeline->setDefault_audio_track_ypos(30 + timeline->default_track_hight() + 5);
    auto delegate = std::make_shared<PreviewCounter>();
    timeline->setTimelineDelegate(delegate);
    timeline->setupUI();
    window->addSubview(timeline);
    std::vector<ui::ImagePtr> images;
    for (int i = 0; i < 8; ++i) images.push_back(ui::Image::solid(ui::Color::hsb(i / 8.0, 0.5, 0.7), {160, 90}, 2));
    for (int i = 0; i < kSections; ++i) timeline->addVideoSegment(section(i));
    for (int i = 0; i < kSections; ++i) {
        auto object = timeline->objectForUuid("S" + std::to_string(i));
        for (int k = 0; k < kRecordsPerSection; ++k)
            object->addThumbnail(frameRecord(object->uuid(), k, k * kSectionSeconds / kRecordsPerSection,
                                             images[std::size_t(i + k) % images.size()]));
    }
    double film = kSections * kSectionSeconds;
    for (int i = 0; i < kMusicBars; ++i) {
        auto m = std::make_shared<VEMusicSegment>();
        m->setUuid("M" + std::to_string(i));
        m->setSongName("Song " + std::to_string(i));
        m->setStartTimeInTrack(av::Time::makeWithSeconds(i * film / kMusicBars, 600));
        m->setDurationTime(av::Time::makeWithSeconds(film / kMusicBars, 600));
        timeline->addMusicSegment(m);
    }
    time.step(0.05);
    window->render(2);
    auto scroller = timeline->editScroller();
    double end = timeline->mainTrackContainer()->frame().size.width;
    double cursor = timeline->default_timelinemark_xpos();

    // (a) Scroll steps of 7 points across the whole strip, as a finger's pan sets them.
    std::vector<double> scrolls;
    int previewsBefore = delegate->previews;
    for (int round = 0; round < 4; ++round)
        for (double p = 0; p < end; p += 7)
            scrolls.push_back(bench::millisecondsOf([&] { scroller->setContentOffset({p - cursor, 0}); }));
    double scroll = bench::median(scrolls) * 1000;
    std::printf("(a) scroll step across %d sections: median %.2f us, %d previews for %zu steps (goal <= 30 us: %s)\n",
                kSections, scroll, delegate->previews - previewsBefore, scrolls.size(),
                scroll <= 30 ? "met" : "NOT met");

    // (b) Playback ticks of 5 ms over the whole film.
    timeline->setTimeLineStatus(ZYRVETimeLineStatusPlaying);
    std::vector<double> ticks;
    for (double t = 0; t < film; t += 0.005)
        ticks.push_back(bench::millisecondsOf([&] { timeline->setCurrentTime(t); }));
    timeline->setTimeLineStatus(ZYRVETimeLineStatusIdle);
    double tick = bench::median(ticks) * 1000;
    std::printf("(b) playback tick (time to position, the offset set): median %.2f us over %zu ticks, %.2f %% of the "
                "main thread at 200 a second (goal <= 30 us: %s)\n",
                tick, ticks.size(), tick * 200 / 1e4, tick <= 30 ? "met" : "NOT met");

    // (c) The relayout after the first section changed length (every object behind it moves).
    auto first = timeline->objectForUuid("S0");
    std::vector<double> relayouts;
    for (int i = 0; i < 400; ++i) {
        std::dynamic_pointer_cast<ZYRVETimeLineFragmentObject>(first)->updateWithSegment(
            section(0, i % 2 ? kSectionSeconds : kSectionSeconds + 0.5));
        relayouts.push_back(bench::millisecondsOf([&] { timeline->manageTracksByContentChange(); }));
    }
    double relayout = bench::median(relayouts);
    std::printf("(c) relayout by content of %d sections and %d bars: median %.3f ms (goal <= 1 ms: %s)\n", kSections,
                kMusicBars, relayout, relayout <= 1 ? "met" : "NOT met");
    window->render(2);

    // (d) Pinch steps of two level fingers in the strip, each with its redraw, beside full redraws of the 100
    // views. A frame's touch event moves one finger: one scale change and one layout of the tracks a step.
    double y = timeline->convertPointTo({0, 30 + timeline->default_track_hight() / 2}, nullptr).y;
    double mid = width / 2;
    double fingers[2] = {mid - 50, mid + 50};
    window->touchDown(0, {fingers[0], y});
    window->touchDown(1, {fingers[1], y});
    // Half the change of the spread on one side of the middle.
    auto moveFinger = [&](int finger, double spread) {
        fingers[finger] = mid + (finger == 0 ? -spread : spread) / 2;
        window->touchMove(finger, {fingers[finger], y});
    };
    for (double s = 100; s <= 120; s += 4) {
        moveFinger(0, s);
        moveFinger(1, s);
        time.step(1.0 / 60);
    }
    window->render(2);
    std::vector<double> pinches, layouts, redraws, fullRedraws;
    float lowest = 1e9f, highest = 0;
    for (int i = 0; i < 120; ++i) {
        // From 0.8 × to 1.6 × and back: scales 24 … 48 around the start's 30.
        double phase = (i % 40) / 20.0;
        double spread = 80 + 80 * (phase <= 1 ? phase : 2 - phase);
        double layout = bench::millisecondsOf([&] { moveFinger(i % 2, spread); });
        double redraw = bench::millisecondsOf([&] { window->render(2); });
        layouts.push_back(layout);
        redraws.push_back(redraw);
        pinches.push_back(layout + redraw);
        lowest = std::min(lowest, timeline->currentTimeSacle());
        highest = std::max(highest, timeline->currentTimeSacle());
        fullRedraws.push_back(bench::millisecondsOf([&] {
            reference.invalidate();
            reference.render(*scene.window->layer(), 2);
        }));
    }
    window->touchUp(0, {fingers[0], y});
    window->touchUp(1, {fingers[1], y});
    time.step(0.05);
    bench::ratioLine("(d) pinch step vs full redraw of 100 views", bench::median(pinches), "ms",
                     bench::median(fullRedraws), 1.5);
    std::printf("    of it: the scale and the tracks' layout %.3f ms, the redraw %.3f ms (scales %.0f-%.0f)\n",
                bench::median(layouts), bench::median(redraws), double(lowest), double(highest));

    // (e) Auto-scroll ticks of a section move held in the right zone.
    timeline->setCanMoveMainTrack(true);
    timeline->setCurrentTimeForce(kSectionSeconds * 10.5);
    time.step(0.05);
    window->render(2);
    auto press = timeline->convertPointTo({cursor + 20, 30 + timeline->default_track_hight() / 2}, nullptr);
    window->touchDown(0, press);
    time.step(0.45);
    if (timeline->timeLineStatus() != ZYRVETimeLineStatusMoveSegment) {
        std::fprintf(stderr, "the long press did not start a section move\n");
        return 1;
    }
    ui::Point hold{width - 30, press.y};
    window->touchMove(0, hold);
    for (int i = 0; i < 30; ++i) time.step(1.0 / 60);  // the gap closes (0.4 s)
    std::vector<double> autoTicks;
    int moved = 0;
    for (int i = 0; i < 400; ++i) {
        double before = scroller->contentOffset().x;
        autoTicks.push_back(bench::millisecondsOf([&] { manual->advanceSeconds(ZYRVETimeLineView::kAutoMoveTick); }));
        if (scroller->contentOffset().x != before) ++moved;
    }
    window->touchUp(0, hold);
    time.step(0.5);
    double autoTick = bench::median(autoTicks) * 1000;
    std::printf("(e) auto-scroll tick during a section move: median %.2f us, %d of %zu ticks scrolled (goal <= 50 us: "
                "%s)\n",
                autoTick, moved, autoTicks.size(), autoTick <= 50 ? "met" : "NOT met");
    return 0;
}
