// The gpsd provider: a worker thread speaks to gpsd through libgps (whose
// header stays in this file), reconnects at most every 5 s and publishes at
// most one fix a second, both on fnd::Clock.
#include <gps.h>

#include <pthread.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "fnd/Clock.h"
#include "fnd/Console.h"
#include "geo/GpsdProvider.h"

namespace geo {

namespace {

constexpr fnd::Micros kReconnectInterval = 5 * fnd::kMicrosPerSecond;
constexpr fnd::Micros kFixInterval = 1 * fnd::kMicrosPerSecond;
constexpr int kPollMicros = 50'000;  // how soon a stop is noticed while connected

// The worker thread alone talks to gpsd; other threads see its progress through the atomics.
// worker_ itself has no lock, so startLocation and stopLocation must not run at the same time.
class GpsdProvider final : public LocationProvider, public GpsdStatus {
public:
    GpsdProvider(std::string host, int port) : host_(std::move(host)), port_(std::to_string(port)) {}
    ~GpsdProvider() override { stopLocation(); }

    void startLocation() override {
        // A running worker is joined first, since assigning to a std::thread that is still
        // joinable ends the program.
        stopLocation();
        stopping_ = false;
        worker_ = std::thread([this] { run(); });
    }
    void stopLocation() override {
        if (!worker_.joinable()) return;
        {
            // The flag is atomic but still set under the mutex. Otherwise the worker could read
            // false, miss the notify that follows and then sleep until its next attempt is due.
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        cv_.notify_all();
        worker_.join();
    }

    int connectionAttempts() const override { return attempts_.load(); }
    bool isConnected() const override { return connected_.load(); }
    int reportsRead() const override { return reports_.load(); }

private:
    void run() {
        pthread_setname_np(pthread_self(), "ZYRGpsd");
        fnd::Micros nextAttempt = fnd::Clock::current().now();
        while (!stopping_.load()) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // The condition is tested again after each wake-up, which may be spurious. The
                // first pass does not wait, because nextAttempt starts at the current time.
                while (!stopping_ && fnd::Clock::current().now() < nextAttempt)
                    fnd::Clock::current().waitUntil(lock, cv_, nextAttempt);
                if (stopping_) break;
            }
            // The interval runs from the start of an attempt. A refused connection at 0 s is
            // retried at 5 s, while a session that drops after 20 s is followed by a new attempt
            // at once.
            nextAttempt = fnd::Clock::current().now() + kReconnectInterval;
            ++attempts_;
            session();
        }
    }

    // One connection: open, watch, read fixes until it drops or we stop.
    void session() {
        gps_data_t data{};
        if (gps_open(host_.c_str(), port_.c_str(), &data) != 0) {
            publishFailure(fnd::Error{kErrorDomain, kErrorLocationUnknown, "gpsd is not answering"});
            return;
        }
        connected_ = true;
        gps_stream(&data, WATCH_ENABLE | WATCH_JSON, nullptr);
        while (!stopping_.load()) {
            // A timeout without data goes back to the loop condition, which is how a quiet
            // connection still notices a stop.
            if (!gps_waiting(&data, kPollMicros)) continue;
            data.set = 0;  // what this report sets, not what earlier ones did
            if (gps_read(&data, nullptr, 0) < 0) break;  // closed or broken
            if (!(data.set & LATLON_SET) || data.fix.mode < MODE_2D) continue;
            // The destructor counts on each path out of this pass, so invalid and throttled
            // positions are included. Reports without a position left the pass earlier and are
            // not.
            struct Counted {
                std::atomic<int>& n;
                ~Counted() { ++n; }  // after the fix is published or dropped
            } counted{reports_};
            Location l;
            l.coordinate = {data.fix.latitude, data.fix.longitude};
            if (!isValid(l.coordinate)) continue;
            auto now = fnd::Clock::current().now();
            // The value -1 means no fix so far. After a fix at 10.0 s, one at 10.4 s is dropped
            // and one at 11.0 s passes; the limit also holds across a reconnect.
            if (lastFix_ >= 0 && now - lastFix_ < kFixInterval) continue;
            lastFix_ = now;
            // Values that are not finite are skipped here and below, so the field keeps the
            // default of Location.
            if (data.fix.mode >= MODE_3D && std::isfinite(data.fix.altHAE)) l.altitude = data.fix.altHAE;
            if (std::isfinite(data.fix.eph)) l.horizontalAccuracy = data.fix.eph;
            if (std::isfinite(data.fix.epv)) l.verticalAccuracy = data.fix.epv;
            if (std::isfinite(data.fix.track)) l.course = data.fix.track;
            if (std::isfinite(data.fix.speed)) l.speed = data.fix.speed;
            // The report's own time is used only if this report set it: 100 s and 500,000,000 ns
            // give 100.5. Otherwise the wall clock stands in.
            l.timestamp = (data.set & TIME_SET) && data.fix.time.tv_sec > 0
                              ? double(data.fix.time.tv_sec) + data.fix.time.tv_nsec / 1e9
                              : fnd::Clock::current().wallNow();
            publishLocations({l});
        }
        connected_ = false;
        gps_close(&data);
    }

    std::string host_, port_;
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> connected_{false};
    std::atomic<int> attempts_{0};
    std::atomic<int> reports_{0};
    fnd::Micros lastFix_ = -1;  // worker thread only
};

}  // namespace

std::shared_ptr<LocationProvider> makeGpsdProvider(std::string host, int port) {
    return std::make_shared<GpsdProvider>(std::move(host), port);
}

// Gives null for a provider of another kind. The pointer does not own the provider and is valid
// only while that lives.
const GpsdStatus* gpsdStatus(const LocationProvider& provider) { return dynamic_cast<const GpsdStatus*>(&provider); }

}  // namespace geo
