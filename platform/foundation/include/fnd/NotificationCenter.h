#pragma once
// Named notifications. An observation ends when its token (fnd::Observation)
// is gone. Posts deliver outside the centre's
// lock: by default on the main thread to observers registered there (at
// once for a post on the main thread, queued to the main run loop for a
// post from a link or decode thread) and on the posting thread to observers
// registered elsewhere; an observer may ask for either (fnd::Delivery).

#include <any>
#include <functional>
#include <memory>
#include <string>

#include "fnd/Observation.h"
#include "fnd/Value.h"

namespace fnd {

struct Notification {
    std::string name;
    std::any object;        // the post's object: a value or the sender
    Dictionary userInfo;
    const void* sender = nullptr;  // identity used by object filters

    template <class T>
    const T* objectAs() const { return std::any_cast<T>(&object); }
};

class NotificationCenter {
public:
    using Block = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // Observation lives as long as the returned token.
    [[nodiscard]] Observation addObserver(std::string name, Block block,
                                       Delivery delivery = Delivery::Default,
                                       const void* senderFilter = nullptr);

    void post(const std::string& name, std::any object = {}, Dictionary userInfo = {},
              const void* sender = nullptr);
    void post(const Notification& note);

    // Drops every observer (test reset).
    void removeAll();

    NotificationCenter();
    ~NotificationCenter();

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

// Life-cycle notifications of the application host (tests post them too).
inline constexpr const char* kApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* kApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* kApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* kApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* kApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
inline constexpr const char* kApplicationDidReceiveMemoryWarningNotification = "UIApplicationDidReceiveMemoryWarningNotification";

}  // namespace fnd
