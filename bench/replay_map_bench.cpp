// One replay tick on the replay map of a one-hour record: the real map view
// from its layout on the phone's 667 × 375-point screen at scale 2, its tiles
// in memory, the whole track (36,000 points) as its line, photo places, and
// the flown path already at 1,000 and at 36,000 points. A tick is what the
// player does every 12.5 ms: the home marker set again, the aircraft moved
// and turned, the path grown by one point, and the next frame drawn (only
// what changed). Goal (issue 45): median ≤ 1 ms of process CPU, flat with the
// path's length. Prints "name value unit" lines.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <stdlib.h>

#include "bench/MapBenchScene.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/RunLoop.h"
#include "fnd/UserDefaults.h"
#include "geo/MapMath.h"
#include "map/CrumbPath.h"
#include "map/GISCoordinateConverter.h"
#include "map/ZYRCustomsMapView.h"
#include "records/ZYRFlightRecordReaderBinary.h"
#include "recordscreens/ZYRFlightRecordMapView.h"
#include "ui/Compositor.h"
#include "ui/Window.h"

namespace {

constexpr int kHourSteps = 36000;
constexpr int kTicks = 3000, kWarmTicks = 200;
constexpr geo::Coordinate kReplayHome{22.5431, 113.9583};

// A wandering flight round home at 10 Hz, about 1.2 m a step, within some 1.5 km; the
// steps past the hour are where the measured ticks go on from a path of the whole hour.
std::vector<geo::Coordinate> hourTrack() {
    std::vector<geo::Coordinate> t;
    constexpr int kSteps = kHourSteps + kWarmTicks + kTicks;
    t.reserve(kSteps);
    const double perDegree = 111320.0, cosLat = std::cos(kReplayHome.latitude * 3.141592653589793 / 180);
    for (int i = 0; i < kSteps; ++i) {
        const double s = i / 10.0;  // seconds
        const double east = 700 * std::sin(s / 97.0) + 90 * std::sin(s / 13.0);
        const double north = 600 * std::sin(s / 131.0 + 0.7) + 80 * std::cos(s / 17.0);
        t.push_back({kReplayHome.latitude + north / perDegree, kReplayHome.longitude + east / (perDegree * cosLat)});
    }
    return t;
}

double processCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct ReplayScene {
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ZYRFlightRecordMapView> map;
    const std::vector<geo::Coordinate>& track;
    int next = 0;

    explicit ReplayScene(const std::vector<geo::Coordinate>& t) : track(t) {
        fnd::UserDefaults::standard().setBool(kMapCoordinateAdjustKey, false);
        window = std::make_shared<ui::Window>(ui::Rect{0, 0, 667, 375});
        window->makeKeyAndVisible();
        map = ZYRView::create<ZYRFlightRecordMapView>();
        map->mapView()->setTileProvider(std::make_shared<mapbench::CachedTiles>());
        map->setFrame({0, 0, 667, 375});
        window->addSubview(map);
        // What the replay screen does on opening a record.
        double minLat = 90, maxLat = -90, minLon = 180, maxLon = -180;
        for (const auto& c : track) {
            minLat = std::min(minLat, c.latitude), maxLat = std::max(maxLat, c.latitude);
            minLon = std::min(minLon, c.longitude), maxLon = std::max(maxLon, c.longitude);
        }
        map->setupDefaults({(minLat + maxLat) / 2, (minLon + maxLon) / 2, maxLat - minLat, maxLon - minLon});
        map->setupTraceLine(track.data(), kHourSteps, ui::Color::white().withAlpha(0.3), 4, false);
        for (int i = 500; i < kHourSteps; i += 1500) map->setupPhotoLocation(track[i]);
        map->updateAircraftLocation(track[0], 0, 0);
        map->setupHomeLocation(kReplayHome);
        settleFor(1.0);
    }

    void frame() {
        fnd::RunLoop::main().runUntilIdle();
        window->layoutIfNeeded();
        window->compositor().render(*window->layer(), 2);
    }
    void settleFor(double seconds) {
        const double end = fnd::Clock::current().now() / 1e6 + seconds;
        while (fnd::Clock::current().now() / 1e6 < end) frame();
        frame();
    }
    // The flown path up to `points` points, drawn once.
    void flyTo(int points) {
        map->clearAircraftLine();
        for (next = 0; next < points; ++next) map->addAircraftLineWithCoordinate(track[next]);
        settleFor(0.5);
    }
    // The map calls of a tick, then the frame that draws them.
    void calls() {
        const geo::Coordinate& p = track[static_cast<std::size_t>(next)];
        map->setupHomeLocation(kReplayHome);
        map->updateAircraftLocation(p, static_cast<float>(next % 360), -20);
        map->addAircraftLineWithCoordinate(p);
        ++next;
    }
    void tick() {
        calls();
        frame();
    }
    std::uint32_t pathPoints() const {
        map->aircraftLine()->lockForReading();
        const std::uint32_t n = map->aircraftLine()->pointCount();
        map->aircraftLine()->unlockForReading();
        return n;
    }
};

struct TickFigures {
    double medianMs, p99Ms, callsMedianMs, redrawnShare;
};

double median(std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

TickFigures measure(ReplayScene& s, int pathPoints) {
    s.flyTo(pathPoints);
    for (int i = 0; i < kWarmTicks; ++i) s.tick();
    s.flyTo(pathPoints);  // the measured ticks start from the path's length
    std::vector<double> ms, callsMs;
    ms.reserve(kTicks);
    callsMs.reserve(kTicks);
    double area = 0;
    for (int i = 0; i < kTicks; ++i) {
        const double t0 = processCpuMs();
        s.calls();
        const double t1 = processCpuMs();
        s.frame();
        ms.push_back(processCpuMs() - t0);
        callsMs.push_back(t1 - t0);
        area += s.window->compositor().lastStats().redrawnArea;
    }
    const double m = median(ms);
    return {m, ms[ms.size() * 99 / 100], median(callsMs), area / kTicks / (667.0 * 375.0)};
}

}  // namespace

// The benchmark's body: prints its figures (and whether the goal is met); 0 once it has run.
int runReplayMapBench() {
    fnd::RunLoop::main();
    fnd::setConsoleEnabled(false);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string home = (std::filesystem::temp_directory_path() / "zyrbench-XXXXXX").string();
    if (!mkdtemp(home.data())) return 1;
    fnd::container::setHome(home);
    const std::vector<geo::Coordinate> track = hourTrack();
    bool met = true;
    {
        ReplayScene scene(track);
        for (const int points : {1000, 36000}) {
            const TickFigures f = measure(scene, points);
            std::printf("replay_map.tick_median_path_%d %.3f ms\n", points, f.medianMs);
            std::printf("replay_map.tick_p99_path_%d %.3f ms\n", points, f.p99Ms);
            std::printf("replay_map.calls_median_path_%d %.3f ms\n", points, f.callsMedianMs);
            std::printf("replay_map.redrawn_share_path_%d %.4f share\n", points, f.redrawnShare);
            met = met && f.medianMs <= 1.0;
        }
        std::printf("replay_map.path_points_at_end %u points\n", scene.pathPoints());
    }
    std::printf("replay_map.goal_median_1ms %s\n", met ? "met" : "missed");
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return 0;
}

int main() { return runReplayMapBench(); }
