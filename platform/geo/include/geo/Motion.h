#pragma once
// Device motion: attitude samples from an installed provider (tests, later
// the emulator); none installed = no device motion.

#include <functional>
#include <memory>

namespace geo {

struct Attitude {
    double roll = 0, pitch = 0, yaw = 0;  // radians
};
struct DeviceMotion {
    Attitude attitude;
    double timestamp = 0;
};

class MotionProvider : public std::enable_shared_from_this<MotionProvider> {
public:
    virtual ~MotionProvider() = default;
    virtual void start(double /*intervalSeconds*/) {}
    virtual void stop() {}

protected:
    // Any thread; delivered to the active managers on the main queue.
    void publish(const DeviceMotion& motion);
};

void installMotionProvider(std::shared_ptr<MotionProvider> provider);  // nullptr: no device motion
std::shared_ptr<MotionProvider> installedMotionProvider();

class MotionManager {  // main thread
public:
    MotionManager();
    ~MotionManager();
    MotionManager(const MotionManager&) = delete;
    MotionManager& operator=(const MotionManager&) = delete;

    bool isDeviceMotionAvailable() const;  // a provider is installed
    bool isDeviceMotionActive() const { return active_; }
    void setDeviceMotionUpdateInterval(double seconds) { interval_ = seconds; }
    double deviceMotionUpdateInterval() const { return interval_; }
    // Does nothing without a provider.
    void startDeviceMotionUpdates(std::function<void(const DeviceMotion&)> handler);  // main queue
    void stopDeviceMotionUpdates();

private:
    friend struct MotionAccess;
    bool active_ = false;
    double interval_ = 0.01;
    std::function<void(const DeviceMotion&)> handler_;
};

class ManualMotionProvider : public MotionProvider {
public:
    void deliver(const DeviceMotion& motion) { publish(motion); }
    void start(double intervalSeconds) override { ++starts; lastInterval = intervalSeconds; }
    void stop() override { ++stops; }
    int starts = 0, stops = 0;
    double lastInterval = 0;
};
std::shared_ptr<ManualMotionProvider> makeManualMotionProvider();

}  // namespace geo
