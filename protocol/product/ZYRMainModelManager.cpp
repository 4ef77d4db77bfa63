/*
 * Turns pushes and connection notifications into one indicator per watched module, and keeps the
 * list of module versions. The flight controller's connection creates the status list and starts a
 * one-second timer; its loss drops both. In between, heardFrom refills a module's countdown and
 * countDown runs it down, each posting a status change only when an indicator flips. The version
 * list is separate state under its own mutex, while the status side has no lock and relies on the
 * main thread.
 */
#include "protocol/product/ZYRMainModelManager.h"

#include <algorithm>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "fnd/Container.h"
#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"
#include "fnd/Singleton.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRCameraCaptureCommands.h"
#include "protocol/commands/ZYRCommonCommands.h"
#include "protocol/product/ZYRProductManager.h"

namespace {

// Watched modules, in the order of the home screen.
constexpr std::uint32_t kWatchedTypes[] = {1, 3, 6, 5, 9, 8, 13, 14, 4, 11};
// Module types the about page shows.
constexpr std::uint32_t kShownVersionTypes[] = {2, 1, 3, 4, 5, 11, 13, 14, 8, 9};
// Counted in timer ticks: a push sets 5, the next ticks leave 4, 3, 2 and 1, and the fifth reaches
// 0 and marks the module silent.
constexpr std::int32_t kSilenceSeconds = 5;
constexpr std::uint32_t kAppType = 2;

}  // namespace

std::shared_ptr<ZYRMainModelManager> ZYRMainModelManager::sharedInstance() {
    return fnd::SingletonRegistry::instance().getWith<ZYRMainModelManager>([] {
        // The constructor is private, so make_shared cannot be used. setUp has to wait until the
        // shared_ptr exists, because weak_from_this and shared_from_this need an owner.
        std::shared_ptr<ZYRMainModelManager> m(new ZYRMainModelManager());
        m->setUp();
        return m;
    });
}

ZYRMainModelManager::ZYRMainModelManager() = default;

ZYRMainModelManager::~ZYRMainModelManager() { stopCountDown(); }

void ZYRMainModelManager::setUp() {
    auto& nc = fnd::NotificationCenter::defaultCenter();
    std::weak_ptr<ZYRMainModelManager> weak = weak_from_this();
    // The observers hold a weak reference, so observations_, which the manager itself owns, does
    // not form a cycle that keeps it alive.
    observations_.push_back(nc.addObserver(ZYRServiceNotificationSuccess, [weak](const fnd::Notification&) {
        if (auto self = weak.lock()) self->connectSuccess();
    }, fnd::Delivery::MainQueue));
    observations_.push_back(nc.addObserver(ZYRServiceNotificationBroken, [weak](const fnd::Notification&) {
        if (auto self = weak.lock()) self->connectBroken();
    }, fnd::Delivery::MainQueue));
    observations_.push_back(nc.addObserver(kZYRDeviceConnectionNotification, [weak](const fnd::Notification& note) {
        if (auto self = weak.lock()) self->deviceReceiveConnection(note);
    }, fnd::Delivery::MainQueue));
    listenPushPack();
}

void ZYRMainModelManager::postStatusChange() {
    fnd::NotificationCenter::defaultCenter().post(kZYRMainStatusChangeNotification);
}

// ---- module states -------------------------------------------------------------

void ZYRMainModelManager::deviceReceiveConnection(const fnd::Notification& note) {
    const std::string* name = note.objectAs<std::string>();
    // Only the flight controller's connection opens or closes the status list; notifications from
    // other modules are ignored.
    if (!name || *name != "MC") return;
    if (note.userInfo["isConnected"].toBool()) {
        initStatus();
        startCountDown();
    } else {
        resetStatus();
        stopCountDown();
    }
}

void ZYRMainModelManager::initStatus() {
    StatusList entries;
    std::map<std::uint32_t, std::size_t> map;
    for (std::uint32_t type : kWatchedTypes) {
        // The size before the push is the index the new entry will get: type 1 maps to 0, type 3
        // to 1, type 6 to 2.
        map[type] = entries.size();
        auto s = std::make_shared<ZYRStatus>(ZYRStatus::statusWithType(type, 1));
        // Zero means no countdown is running, so countDown skips the entry until the module is
        // first heard.
        s->breakCountDown = 0;
        entries.push_back(std::move(s));
    }
    statusMapDict_ = std::move(map);
    status_ = std::move(entries);
    postStatusChange();
}

void ZYRMainModelManager::resetStatus() {
    status_.reset();
    postStatusChange();
}

void ZYRMainModelManager::startCountDown() {
    // A repeated connection notification keeps the running timer; a second one would run the
    // countdowns at double speed.
    if (countDownTimer_ && countDownTimer_->isValid()) return;
    std::weak_ptr<ZYRMainModelManager> weak = weak_from_this();
    countDownTimer_ = fnd::Timer::scheduled(1.0, true, [weak](fnd::Timer&) {
        if (auto self = weak.lock()) self->countDown();
    });
}

void ZYRMainModelManager::stopCountDown() {
    if (countDownTimer_) countDownTimer_->invalidate();
    countDownTimer_.reset();
}

void ZYRMainModelManager::countDown() {
    if (!status_) return;
    bool changed = false;
    for (auto& s : *status_) {
        if (s->breakCountDown > 0) {
            --s->breakCountDown;
            if (s->breakCountDown < 1) {
                // The flag gathers the changes of the whole pass, so several modules falling
                // silent in one tick cause a single notification.
                if (s->indicatorType != 1) changed = true;
                s->indicatorType = 1;
            }
        }
    }
    if (changed) postStatusChange();
}

void ZYRMainModelManager::heardFrom(std::uint32_t deviceType) {
    if (!status_) return;
    auto it = statusMapDict_.find(deviceType);
    // A type that is not watched has no map entry and is ignored.
    if (it == statusMapDict_.end() || it->second >= status_->size()) return;
    ZYRStatus& s = *(*status_)[it->second];
    s.breakCountDown = kSilenceSeconds;
    // Only the step from silent to heard is announced; later pushes just refill the countdown.
    if (s.indicatorType != 0) {
        s.indicatorType = 0;
        postStatusChange();
    }
}

void ZYRMainModelManager::listenPushPack() {
    auto pm = ZYRPackManager::sharedInstance();
    std::shared_ptr<void> target = shared_from_this();
    std::weak_ptr<ZYRMainModelManager> weak = weak_from_this();
    pm->addListenPackClass<ZYRCommonPushStatusPack>(target, [weak](const std::shared_ptr<ZYRCommonPushStatusPack>& p) {
        auto self = weak.lock();
        if (self && p) self->heardFrom(static_cast<std::uint32_t>(p->extHeader()->senderType()));
    });
    pm->addListenPackClass<ZYRCameraPushStatusInfoPack>(target, [weak](const std::shared_ptr<ZYRCameraPushStatusInfoPack>& p) {
        auto self = weak.lock();
        // The camera's own status push counts for type 1 without looking at the sender in its
        // header.
        if (self && p) self->heardFrom(1);
    });
}

// ---- versions --------------------------------------------------------------------

std::vector<std::shared_ptr<ZYRVersion>> ZYRMainModelManager::versions() const {
    std::lock_guard lock(versionsMutex_);
    // The vector is a copy and can be walked without the lock, but its ZYRVersion objects are
    // shared with the manager.
    return versions_ ? *versions_ : std::vector<std::shared_ptr<ZYRVersion>>{};
}

void ZYRMainModelManager::addVersionObject(const std::shared_ptr<ZYRVersion>& version) {
    if (!version) return;
    std::lock_guard lock(versionsMutex_);
    if (!versions_) versions_.emplace();
    auto& list = *versions_;
    // Type and subtype together identify an entry. A newer one replaces the old and goes to the
    // back: app, A, B becomes app, B, A when A is reported again.
    auto it = std::find_if(list.begin(), list.end(), [&](const std::shared_ptr<ZYRVersion>& v) {
        return v && v->type() == version->type() && v->subType() == version->subType();
    });
    if (it != list.end()) list.erase(it);
    list.push_back(version);
}

// The caller must hold versionsMutex_ and have created versions_. Locking again here would
// deadlock, since std::mutex is not recursive.
void ZYRMainModelManager::addAppInVersions() {
    auto app = std::make_shared<ZYRVersion>();
    app->setType(kAppType);
    app->setFirmwareVersion(fnd::bundle::infoValue("CFBundleVersion"));
    versions_->insert(versions_->begin(), app);
}

void ZYRMainModelManager::resetVersion() {
    std::lock_guard lock(versionsMutex_);
    if (!versions_) versions_.emplace();
    versions_->clear();
    addAppInVersions();
}

std::vector<std::shared_ptr<ZYRVersion>> ZYRMainModelManager::displayVersions() const {
    std::lock_guard lock(versionsMutex_);
    std::vector<std::shared_ptr<ZYRVersion>> shown;
    if (!versions_) return shown;
    for (const auto& v : *versions_) {
        if (!v) continue;
        // The table serves only as a filter; the result keeps the order of the stored list.
        if (std::find(std::begin(kShownVersionTypes), std::end(kShownVersionTypes), v->type()) !=
            std::end(kShownVersionTypes)) {
            shown.push_back(v);
        }
    }
    return shown;
}

void ZYRMainModelManager::reloadVersion() {
    // The view is held weakly, so nothing happens once it is gone or if none was set.
    if (auto view = versionTableView_.lock()) view->reloadData();
}
