#pragma once
// Named notifications. An observation ends when its token (fnd::Observation)
// or its owner (held weakly) is gone. Posts deliver on the posting thread,
// outside the centre's lock, or on the main run loop for observers that ask
// for it (Delivery::MainQueue: what every main-thread object observing a
// link notification asks for).

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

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

enum class Delivery { PostingThread, MainQueue };

class NotificationCenter {
public:
    using Block = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // Observation lives as long as the returned token.
    [[nodiscard]] Observation addObserver(std::string name, Block block,
                                       Delivery delivery = Delivery::PostingThread,
                                       const void* senderFilter = nullptr);
    // Observation lives as long as `owner` (held weakly).
    void addObserver(const std::shared_ptr<const void>& owner, std::string name, Block block,
                     Delivery delivery = Delivery::PostingThread, const void* senderFilter = nullptr);
    // Removes the owner's observations (of one name, or all when empty).
    void removeObserver(const void* owner, std::string_view name = {});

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
