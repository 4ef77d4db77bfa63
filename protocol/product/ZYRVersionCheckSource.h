#pragma once
// What screens below the app shell read of the firmware version check: the
// app shell's version logic is the one source (it registers itself when it
// is made), and its delegate hears every checked module.

#include <map>
#include <memory>
#include <string>

class ZYRVersionLogicDelegate {
public:
    virtual ~ZYRVersionLogicDelegate() = default;
    // Main thread, after every checked module.
    virtual void versionLogicDidCheckVersionCompleted() {}
};

class ZYRVersionCheckSource {
public:
    virtual ~ZYRVersionCheckSource() = default;
    virtual bool isAllVersionChecked() const = 0;
    virtual bool firmwareVersionExpired() const = 0;
    // Module group key to its need-upgrade message.
    virtual const std::map<std::string, std::string>& versionCompareResult() const = 0;
    // Calls versionLogicDidCheckVersionCompleted at once.
    virtual void setDelegate(std::weak_ptr<ZYRVersionLogicDelegate> delegate) = 0;

    // The registered source, or null (held weakly: it goes with its singleton).
    static std::shared_ptr<ZYRVersionCheckSource> shared() { return slot().lock(); }
    static void setShared(std::weak_ptr<ZYRVersionCheckSource> source) { slot() = std::move(source); }

private:
    static std::weak_ptr<ZYRVersionCheckSource>& slot() {
        static std::weak_ptr<ZYRVersionCheckSource> source;
        return source;
    }
};
