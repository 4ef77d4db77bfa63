/*
 * Keeps the list of connected accessories in step with the runtime folder and posts a notification
 * for each difference. A repeating timer on the main run loop calls rescan(), which reads the
 * folder into Found records, compares them with entries_ and announces what left and what came.
 * Entering the background can suspend this, closing the sessions and emptying the list until the
 * foreground looks again. mutex_ guards the state and is not recursive, so methods release it
 * before calling others that take it; scanMutex_ keeps two looks from overlapping.
 */
#include "accessory/AccessoryManager.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "accessory/Session.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/Singleton.h"
#include "fnd/UserDefaults.h"

namespace accessory {

namespace {

// The suffix alone does not count: the string must be longer, so the name left after cutting the
// suffix is never empty.
bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() > suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// One accessory folder as a single look saw it. rescan() matches it by key and protocols, and
// turns it into an Accessory only when it is new.
struct Found {
    std::string key;
    std::string name;
    std::string folder;
    std::vector<std::string> protocols;
};

// What one look takes in at most: a folder filled by a peer costs no more.
constexpr std::size_t kMaxAccessories = 32;
constexpr std::size_t kMaxProtocols = 32;

std::vector<Found> scanFolder(const std::string& folder) {
    std::vector<Found> found;
    DIR* dir = ::opendir(folder.c_str());
    // A folder that is missing or cannot be opened reads as empty, so rescan() then treats the
    // known accessories as gone.
    if (!dir) return found;
    while (dirent* e = ::readdir(dir)) {
        // Counts accepted folders, not entries read. Past the limit, directory order decides which
        // ones are kept, as sorting comes later.
        if (found.size() >= kMaxAccessories) break;
        std::string entry = e->d_name;
        if (entry.empty() || entry[0] == '.' || !endsWith(entry, kAccessoryFolderSuffix)) continue;
        std::string path = folder + "/" + entry;
        // Links are not followed: they could lead out of the folder.
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        Found f;
        // Name, inode and change time: a folder withdrawn and published again
        // between two looks is a new accessory even when its inode is reused.
        f.key = entry + ":" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
                std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
        // "Lamp.accessory" has 14 characters and the suffix 10, which leaves "Lamp".
        f.name = entry.substr(0, entry.size() - std::string(kAccessoryFolderSuffix).size());
        f.folder = path;
        if (DIR* sub = ::opendir(path.c_str())) {
            while (dirent* s = ::readdir(sub)) {
                if (f.protocols.size() >= kMaxProtocols) break;
                std::string proto = s->d_name;
                if (proto.empty() || proto[0] == '.') continue;
                struct stat ss {};
                if (::lstat((path + "/" + proto).c_str(), &ss) == 0 && S_ISSOCK(ss.st_mode)) f.protocols.push_back(proto);
            }
            ::closedir(sub);
        }
        // readdir promises no order, and rescan() compares this list with ==; unsorted, an
        // unchanged accessory could look like a different one.
        std::sort(f.protocols.begin(), f.protocols.end());
        // A folder without a socket offers nothing to connect to and is left out; a later look
        // takes it in once a socket is there.
        if (!f.protocols.empty()) found.push_back(std::move(f));
    }
    ::closedir(dir);
    // The key begins with the folder name, so new accessories found in one look get their
    // connection ids in a repeatable order.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.key < b.key; });
    return found;
}

void postAccessory(const char* name, const AccessoryPtr& accessory) {
    fnd::Dictionary info;
    info.set(kAccessoryConnectionIDKey, fnd::Value(static_cast<unsigned long long>(accessory->connectionID())));
    fnd::NotificationCenter::defaultCenter().post(name, accessory, std::move(info));
}

}  // namespace

std::shared_ptr<AccessoryManager> AccessoryManager::shared() { return fnd::singleton<AccessoryManager>(); }

AccessoryManager::AccessoryManager() = default;

AccessoryManager::~AccessoryManager() {
    if (timer_) timer_->invalidate();
}

// The folder set in code wins over the user default, which wins over the container's path. Callers
// must not hold mutex_, which is taken here.
std::string AccessoryManager::runtimeFolder() const {
    {
        std::lock_guard lock(mutex_);
        if (!folder_.empty()) return folder_;
    }
    std::string configured = fnd::UserDefaults::standard().stringForKey(kRuntimeFolderDefaultsKey);
    if (!configured.empty()) return configured;
    return fnd::container::accessoryRuntimePath();
}

void AccessoryManager::setRuntimeFolder(std::string folder) {
    {
        std::lock_guard lock(mutex_);
        folder_ = std::move(folder);
    }
    // Looks at once instead of waiting for the timer: accessories of the former folder leave and
    // those of the new one arrive in the same look.
    rescan();
}

void AccessoryManager::setScanInterval(double seconds) {
    bool restart;
    {
        std::lock_guard lock(mutex_);
        // Zero or a negative interval falls back to 0.2 seconds.
        scanInterval_ = seconds > 0 ? seconds : 0.2;
        // While suspended the timer stays stopped; enterForeground() starts it later with the
        // interval stored here.
        restart = registered_ && !suspended_;
    }
    if (restart) startTimer();
}

void AccessoryManager::setClosesSessionsInBackground(bool closes) {
    std::lock_guard lock(mutex_);
    closesInBackground_ = closes;
}

void AccessoryManager::registerForLocalNotifications() {
    {
        std::lock_guard lock(mutex_);
        // A second call changes nothing, so there is one pair of observers and one timer.
        if (registered_) return;
        registered_ = true;
    }
    // The callbacks hold the manager weakly, so neither the notification center nor the timer
    // keeps it alive. This needs a manager owned by a shared_ptr; otherwise the lock fails and the
    // callbacks do nothing.
    std::weak_ptr<AccessoryManager> weak = weak_from_this();
    auto& center = fnd::NotificationCenter::defaultCenter();
    backgroundToken_ = center.addObserver(fnd::kApplicationDidEnterBackgroundNotification, [weak](const fnd::Notification&) {
        if (auto self = weak.lock()) self->enterBackground();
    });
    foregroundToken_ = center.addObserver(fnd::kApplicationWillEnterForegroundNotification, [weak](const fnd::Notification&) {
        if (auto self = weak.lock()) self->enterForeground();
    });
    startTimer();
}

// Stops the watching but leaves entries_ alone: accessories already known stay listed, and nothing
// is announced as gone.
void AccessoryManager::unregisterForLocalNotifications() {
    {
        std::lock_guard lock(mutex_);
        registered_ = false;
    }
    backgroundToken_.reset();
    foregroundToken_.reset();
    stopTimer();
}

void AccessoryManager::startTimer() {
    double interval;
    {
        std::lock_guard lock(mutex_);
        interval = scanInterval_;
    }
    std::weak_ptr<AccessoryManager> weak = weak_from_this();
    auto timer = fnd::Timer::scheduledOn(fnd::RunLoop::main(), interval, true, [weak](fnd::Timer&) {
        if (auto self = weak.lock()) self->rescan();
    });
    std::shared_ptr<fnd::Timer> old;
    {
        std::lock_guard lock(mutex_);
        // The new timer takes the old one's place under the lock, and the old one is invalidated
        // after it is released, so a restart never leaves two timers running.
        old = std::move(timer_);
        timer_ = std::move(timer);
    }
    if (old) old->invalidate();
}

void AccessoryManager::stopTimer() {
    std::shared_ptr<fnd::Timer> old;
    {
        std::lock_guard lock(mutex_);
        old = std::move(timer_);
    }
    if (old) old->invalidate();
}

std::vector<AccessoryPtr> AccessoryManager::connectedAccessories() {
    bool scanned;
    {
        std::lock_guard lock(mutex_);
        scanned = scannedOnce_;
    }
    // Makes the first look on demand, so the list is right even before registration. That look is
    // the silent one, and whatever appears later is announced.
    if (!scanned) rescan();
    std::lock_guard lock(mutex_);
    std::vector<AccessoryPtr> list;
    if (suspended_) return list;
    for (const auto& e : entries_) list.push_back(e.accessory);
    return list;
}

void AccessoryManager::sessionOpened(const std::shared_ptr<Session>& session) {
    std::lock_guard lock(mutex_);
    // The sessions are held weakly, so the caller decides how long they live. Expired ones are
    // dropped at each addition, which keeps the list from growing with every session ever opened.
    sessions_.erase(std::remove_if(sessions_.begin(), sessions_.end(), [](const auto& w) { return w.expired(); }),
                    sessions_.end());
    sessions_.push_back(session);
}

void AccessoryManager::rescan() {
    // The look is serialised; the posts happen after it, with no lock held.
    std::unique_lock scanLock(scanMutex_);
    {
        std::lock_guard lock(mutex_);
        if (suspended_) return;
    }
    const std::string folder = runtimeFolder();
    // Stays empty when the folder is refused, so accessories known from before are then dropped
    // and announced like withdrawn ones.
    std::vector<Found> found;
    const std::string refusal = runtimeFolderRefusal(folder);
    if (refusal.empty()) {
        found = scanFolder(folder);
    } else {
        bool told;
        {
            std::lock_guard lock(mutex_);
            told = refusedFolder_ == folder;
            refusedFolder_ = folder;
        }
        // Told once per folder, not at every look.
        if (!told)
            fnd::consoleLog("accessory: runtime folder %@ refused (%@): no accessory is looked for there",
                            fnd::printable(folder), refusal);
    }
    if (refusal.empty()) {
        std::lock_guard lock(mutex_);
        refusedFolder_.clear();
    }
    std::vector<AccessoryPtr> gone, arrived;
    bool announce;
    {
        std::lock_guard lock(mutex_);
        // What is there at the first look was connected before we looked.
        announce = scannedOnce_;
        scannedOnce_ = true;
        // An entry survives if both its key and its protocols are unchanged. One whose protocols
        // differ is removed here and, its key no longer being known, added again below under a new
        // connection id.
        for (auto it = entries_.begin(); it != entries_.end();) {
            auto match = std::find_if(found.begin(), found.end(), [&](const Found& f) {
                return f.key == it->key && f.protocols == it->accessory->protocolStrings();
            });
            if (match == found.end()) {
                it->accessory->setConnected(false);
                gone.push_back(it->accessory);
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& f : found) {
            bool known = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == f.key; });
            if (known) continue;
            auto acc = std::make_shared<Accessory>(nextConnectionID_++, f.name, f.folder, f.protocols);
            entries_.push_back(Entry{f.key, acc});
            arrived.push_back(acc);
        }
    }
    // Released before posting, so another thread can look at the folder while observers run, and
    // an observer may call back into the manager.
    scanLock.unlock();
    if (!announce) return;
    // Departures go first, so an accessory that was replaced reads as a disconnect followed by a
    // connect.
    for (const auto& a : gone) postAccessory(kAccessoryDidDisconnectNotification, a);
    for (const auto& a : arrived) postAccessory(kAccessoryDidConnectNotification, a);
}

void AccessoryManager::enterBackground() {
    std::vector<std::shared_ptr<Session>> open;
    std::vector<AccessoryPtr> gone;
    {
        std::lock_guard lock(mutex_);
        if (!closesInBackground_ || suspended_) return;
        // Set under the same lock that empties the list, so a look that begins later returns at
        // once and connectedAccessories() answers with an empty list.
        suspended_ = true;
        // Takes strong references so the sessions outlive the lock; they are closed further down,
        // once mutex_ is free.
        for (auto& w : sessions_)
            if (auto s = w.lock()) open.push_back(s);
        sessions_.clear();
        for (auto& e : entries_) {
            e.accessory->setConnected(false);
            gone.push_back(e.accessory);
        }
        // With the entries forgotten, the foreground look finds the accessories as new ones with
        // new connection ids. As scannedOnce_ stays true, they are announced.
        entries_.clear();
    }
    stopTimer();
    // Sessions close before the notifications go out, so observers told of a disconnect find the
    // streams already closed.
    for (auto& s : open) s->close();
    for (const auto& a : gone) postAccessory(kAccessoryDidDisconnectNotification, a);
}

void AccessoryManager::enterForeground() {
    bool resume;
    {
        std::lock_guard lock(mutex_);
        resume = suspended_;
        suspended_ = false;
    }
    // If nothing was suspended, the timer never stopped and the list is still current.
    if (!resume) return;
    // suspended_ has to be false by now, or this look would return without doing anything. It runs
    // ahead of the timer so that the accessories are back without waiting an interval.
    rescan();
    startTimer();
}

}  // namespace accessory
