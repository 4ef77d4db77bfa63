/*
 * Decides whether outdated module firmware should lock the main controller, by holding each
 * module's reported version against a published list of releases. A main controller connection
 * clears the earlier results and asks the modules; each answer passes through
 * onModuleVersionLoaded, which sets lock flags, notes expired module groups and tells the
 * delegate. The list comes from a file at creation and from a background fetch when the network is
 * reachable, and its arrival runs the check for modules that answered before it. The list is
 * shared with that background job under listMutex_ and must stay sorted newest first, since both
 * the lock rule and the expiry check rely on that order.
 */
#include "app/ZYRVersionLogic.h"

#include <algorithm>
#include <cmath>

#include "app/ZYRAppConfig.h"
#include "app/ZYRAppDelegate.h"
#include "app/upgrade/ZYRUpgradeTransport.h"
#include "dispatch/Dispatch.h"
#include "fnd/Clock.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/Format.h"
#include "fnd/KeyedArchive.h"
#include "fnd/NotificationCenter.h"
#include "fnd/PropertyList.h"
#include "fnd/Singleton.h"
#include "fnd/UserDefaults.h"
#include "net/Http.h"
#include "net/Reachability.h"
#include "aircraft/flightcontroller/ZYRMCLogic.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/product/VersionCompare.h"
#include "protocol/product/ZYRDevice.h"
#include "protocol/product/ZYRMainModelManager.h"
#include "protocol/product/ZYRProductManager.h"
#include "ui/AlertView.h"
#include "ui/Strings.h"

namespace {

constexpr double kForceUpgradeGraceDays = 3;
constexpr double kSecondsPerDay = 86400;
// More releases than this behind, unforced, still locks.
constexpr std::size_t kVersionListLockLength = 30;
constexpr double kUpgradeServiceTimeout = 30;
constexpr std::size_t kUpgradeServiceMaxBody = 1u << 20;
constexpr const char* kBatteryCheckFloor = "03.00.00.11";
constexpr const char* kESCLoaderCheckFloor = "00.00.00.09";
constexpr const char* kMCLoaderKey = "m0305";
constexpr const char* kMCFirmwareKey = "m0306";

// Types whose bit must be set in mCheckFlag_ before the check counts as complete. Together with
// four ESC bits and two vision bits these 13 make 19, as many as versionRequests asks for.
constexpr std::uint32_t kExpectedTypes[] = {1, 3, 4, 5, 8, 9, 11, 13, 14, 15, 16, 19, 20};
// One bit per sub type: 0x0F stands for ESCs 0 to 3, and the vision mask 0x03 for sub types 0 and
// 1.
constexpr std::uint8_t kExpectedESCMask = 0x0F;
constexpr std::uint8_t kExpectedVisionMask = 0x03;
constexpr std::uint32_t kESCType = 12;
constexpr std::uint32_t kVisionType = 17;
constexpr std::uint32_t kBatteryType = 11;

// A list value: the release's version before the first "&", the forced
// flag (its boolean value) after it. No "&": a release that is not forced.
struct VersionListValue {
    std::string version;
    bool forced = false;
};

std::optional<VersionListValue> versionListValue(const fnd::Dictionary& entry, const std::string& key) {
    // A missing or non-text value gives nullopt, which callers treat as "this release does not
    // mention the module", not as an old version.
    const fnd::Value& v = entry[key];
    if (!v.isString()) return std::nullopt;
    const std::string& text = v.string();
    const auto amp = text.find('&');
    VersionListValue out;
    out.version = text.substr(0, amp);
    if (amp != std::string::npos) {
        const auto next = text.find('&', amp + 1);
        out.forced = fnd::Value(text.substr(amp + 1, next == std::string::npos ? std::string::npos : next - amp - 1))
                         .toBool();
    }
    return out;
}

bool isOlder(const std::optional<std::string>& text, const std::string& than) {
    // A compareToVersion result of 1 is read as "the second version is newer". An unknown version
    // is not older than anything, so missing data neither locks nor expires.
    return text && compareToVersion(*text, than) == 1;
}

// "date" of an entry that the list keeps (an integer).
std::int64_t versionEntryDate(const fnd::Dictionary& entry) { return entry["date"].toInt(); }

void postLockState(bool lock) {
    fnd::NotificationCenter::defaultCenter().post(kVersionCheckDidMCLockStateChanged, fnd::Value(lock));
}

// ---- the upgrade service ----------------------------------------------------------

// The JSON object of a GET under the upgrade service's address, or nullopt.
std::optional<fnd::Dictionary> upgradeServiceGet(const char* path) {
    // Trailing slashes are stripped because the paths bring their own: a base ending in "//"
    // joined with "/getday" still has a single slash between them.
    std::string base = fnd::UserDefaults::standard().stringForKey(kZYRUpgradeServiceURLKey);
    while (!base.empty() && base.back() == '/') base.pop_back();
    if (base.empty()) {
        fnd::consoleLog("ZYRVersionLogic: no upgrade service is set (%@)", kZYRUpgradeServiceURLKey);
        return std::nullopt;
    }
    net::Request request;
    request.url = base + path;
    ZYRApplyUpgradeTransport(request);
    request.timeout = kUpgradeServiceTimeout;
    // The cap is 1048576 bytes, set because the whole body is held in memory and parsed at once.
    request.maxBodyBytes = kUpgradeServiceMaxBody;
    // This blocks the calling thread until the request ends, so callers belong on a background
    // queue, as in checkLatestVersionFromInternet.
    auto [response, error] = net::sendBlocking(std::move(request));
    if (error) {
        fnd::consoleLog("ZYRVersionLogic: %@ failed: %@", path, error->description());
        return std::nullopt;
    }
    auto json = fnd::json::parse(std::string_view(reinterpret_cast<const char*>(response.body.bytes()),
                                                  response.body.size()));
    if (!json || !json->isDictionary()) return std::nullopt;
    return json->dictionary();
}

// "/getday": the "data" value (a number or a numeric text), or nullopt.
std::optional<fnd::Value> publishedDate() {
    auto json = upgradeServiceGet(kVersionPublishedDatePath);
    if (!json || !json->contains("data")) return std::nullopt;
    // Numbers pass through as they are and text is converted, so 20 and "20" give the same date; a
    // boolean or an empty text counts as no date.
    const fnd::Value& data = (*json)["data"];
    if (data.isNumber() && !data.isBool()) return data;
    if (data.isString() && !data.string().empty()) return fnd::Value(fnd::longLongValue(data.string()));
    return std::nullopt;
}

// "/redirect/links/vroel": the list sorted newest first, or nullopt; stores
// the minimum app version and posts the announcement on the way.
std::optional<ZYRVersionLogic::VersionList> publishedList() {
    auto json = upgradeServiceGet(kVersionPublishedListPath);
    if (!json) return std::nullopt;
    const fnd::Value& application = (*json)["application"];
    // The minimum app version and the announcement are handled before the release list is looked
    // at, so they take effect even when the list turns out unusable.
    if (application.isDictionary() && application.dictionary().contains("ios")) {
        auto& defaults = fnd::UserDefaults::standard();
        defaults.setObject(kZYRMinAppVersionKey, application["ios"]);
        defaults.synchronize();
    }
    const fnd::Value& announcement = (*json)["announcement"];
    if (announcement.isDictionary() && !announcement.dictionary().empty()) {
        // The screen that shows it lives on the main thread.
        dispatch::asyncMain([texts = announcement.dictionary()] {
            fnd::NotificationCenter::defaultCenter().post(kFetchAnnouncementNotification, fnd::Value(texts), texts);
        });
    }
    const fnd::Value& versions = (*json)["versionlist"];
    if (!versions.isArray()) return std::nullopt;
    ZYRVersionLogic::VersionList list;
    for (const auto& entry : versions.array()) {
        // The list can lock the motors: only objects with an integer date count.
        if (!entry.isDictionary() || !entry["date"].isInteger()) continue;
        list.push_back(entry.dictionary());
    }
    // An empty result is reported as no list, so a reply without usable entries cannot replace a
    // good list with nothing.
    if (list.empty()) return std::nullopt;
    // Dates 10, 30, 20 come out as 30, 20, 10. The stable sort keeps releases with equal dates in
    // the order they were served.
    std::stable_sort(list.begin(), list.end(), [](const fnd::Dictionary& a, const fnd::Dictionary& b) {
        return versionEntryDate(a) > versionEntryDate(b);
    });
    return list;
}

}  // namespace

// ---- creation ------------------------------------------------------------------------

std::shared_ptr<ZYRVersionLogic> ZYRVersionLogic::sharedInstance() {
    return fnd::SingletonRegistry::instance().getWith<ZYRVersionLogic>([] {
        std::shared_ptr<ZYRVersionLogic> logic(new ZYRVersionLogic());
        // setUp calls weak_from_this, which gives a usable pointer only once a shared_ptr owns the
        // object, so this work cannot move into the constructor.
        logic->setUp();
        ZYRVersionCheckSource::setShared(logic);
        return logic;
    });
}

ZYRVersionLogic::ZYRVersionLogic() = default;

ZYRVersionLogic::~ZYRVersionLogic() = default;

void ZYRVersionLogic::setUp() {
    // The saved list lets modules be checked before, or without, a network; with no usable file
    // the list stays empty and checks wait for the fetch.
    if (auto list = loadHistoryVersionFromFile()) mServerVersionList_ = std::move(*list);
    auto& nc = fnd::NotificationCenter::defaultCenter();
    // The observers hold the logic weakly, so a notice that arrives after its end does nothing.
    std::weak_ptr<ZYRVersionLogic> weak = weak_from_this();
    observations_.push_back(nc.addObserver(
        net::kReachabilityChangedNotification,
        [weak](const fnd::Notification& n) {
            if (auto self = weak.lock()) self->onNetworkConnectionStatusChanged(n);
        },
        fnd::Delivery::MainQueue));
    observations_.push_back(nc.addObserver(
        kZYRDeviceConnectionNotification,
        [weak](const fnd::Notification& n) {
            if (auto self = weak.lock()) self->receiveDeviceConnection(n);
        },
        fnd::Delivery::MainQueue));
    needReloadVersionInfo_ = true;
}

void ZYRVersionLogic::setDelegate(std::weak_ptr<ZYRVersionLogicDelegate> delegate) {
    delegate_ = std::move(delegate);
    // The new delegate is called at once, so one that is set after the modules were checked still
    // gets to read the results.
    if (auto d = delegate_.lock()) d->versionLogicDidCheckVersionCompleted();
}

ZYRVersionLogic::VersionList ZYRVersionLogic::serverVersionList() const {
    // Returns a copy made under the lock; callers can walk it while the background job swaps in a
    // new list.
    std::lock_guard lock(listMutex_);
    return mServerVersionList_;
}

void ZYRVersionLogic::setServerVersionList(VersionList list) {
    std::lock_guard lock(listMutex_);
    mServerVersionList_ = std::move(list);
}

// ---- asking the modules -------------------------------------------------------------

std::vector<std::shared_ptr<ZYRCommonGetVersionPack>> ZYRVersionLogic::versionRequests() {
    using P = ZYRCommonGetVersionPack;
    return {P::versionPackFor_Camera(),         P::versionPackFor_MC(),
            P::versionPackFor_Gimbal(),         P::versionPackFor_Center(),
            P::versionPackFor_Air368(),         P::versionPackFor_AIROFDM(),
            P::versionPackFor_BATTERY(),        P::versionPackFor_ElectricallyControll0(),
            P::versionPackFor_ElectricallyControll1(), P::versionPackFor_ElectricallyControll2(),
            P::versionPackFor_ElectricallyControll3(), P::versionPackFor_Ground368(),
            P::versionPackFor_GroundOFDM(),     P::versionPackFor_AirConvert(),
            P::versionPackFor_GroundConvert(),  P::versionPackFor_SingleVision0(),
            P::versionPackFor_SingleVision1(),  P::versionPackFor_AirFPGA(),
            P::versionPackFor_GroundFPGA()};
}

void ZYRVersionLogic::resetForConnection() {
    // fetchVersionWithCompletion does nothing unless this is set, so the reset has to come before
    // the fetch.
    needReloadVersionInfo_ = true;
    firmwareVersionExpired_ = false;
    mForceUpgradeNotifyed_ = false;
    mIsCameraLock_ = mIsGimbalLock_ = mIsBatteryLock_ = mIsMainControllerLock_ = mIsRemoteControllerLock_ = false;
    // Clearing the masks lets every module be checked again; results and masks must be reset
    // together, or a cleared lock flag would never be worked out anew.
    mCheckFlag_ = 0;
    mECCheckFlag_ = 0;
    mSVCheckFlag_ = 0;
    mVersionCompareErrorDict_.clear();
}

void ZYRVersionLogic::receiveDeviceConnection(const fnd::Notification& note) {
    const std::string* name = note.objectAs<std::string>();
    // Only the "MC" device's connecting starts a round; its disconnecting, and notices about other
    // devices, leave the present results alone.
    if (!name || *name != "MC" || !note.userInfo["isConnected"].toBool()) return;
    resetForConnection();
    fetchVersionWithCompletion([](const std::shared_ptr<ZYRVersion>&) {
        ZYRMainModelManager::sharedInstance()->reloadVersion();
    });
}

void ZYRVersionLogic::fetchVersionWithCompletion(VersionCompletion completion) {
    // Until the next connection a second call returns here without running its completion, so
    // callers must not wait for it.
    if (!needReloadVersionInfo_) return;
    ZYRPackManager::sharedInstance()->clearAllPackInSyncQueue();
    ZYRMainModelManager::sharedInstance()->resetVersion();
    // The same completion goes with each of the 19 requests, so it reports single modules and not
    // the end of the round.
    for (const auto& pack : versionRequests()) requestVersion(pack, completion);
    needReloadVersionInfo_ = false;
}

void ZYRVersionLogic::requestVersion(const std::shared_ptr<ZYRCommonGetVersionPack>& pack,
                                     VersionCompletion completion) {
    std::weak_ptr<ZYRVersionLogic> weak = weak_from_this();
    ZYRPackManager::sharedInstance()->sendPack(pack, [weak, completion](const ZYRPackPtr& reply, unsigned state) {
        auto self = weak.lock();
        // The cast leaves a null answer for a reply of another kind, so that case, a failed
        // request and a logic already gone all end in one completion with null.
        auto answer = state == PackStateReplied ? std::dynamic_pointer_cast<ZYRCommonGetVersionPack>(reply) : nullptr;
        if (!self || !answer) {
            if (completion) completion(nullptr);
            return;
        }
        auto version = std::make_shared<ZYRVersion>();
        version->setHardwareVersion(answer->getHardwareVersion());
        version->setFirmwareVersion(answer->getFirmwareVersion());
        version->setLoaderVersion(answer->getLoaderVersion());
        version->setFirmwareBuildVersion(answer->getFirmwareBuildVersion());
        version->setLoaderBuildVersion(answer->getLoaderBuildVersion());
        // Type and sub type come from the header of the reply, so the version is filed under the
        // module that actually answered.
        version->setType(static_cast<std::uint32_t>(answer->extHeader()->senderType()));
        version->setSubType(static_cast<std::uint8_t>(answer->extHeader()->senderSeq()));
        auto model = ZYRMainModelManager::sharedInstance();
        if (model->versions().empty()) model->resetVersion();
        model->addVersionObject(version);
        // The version is complete and already in the model at this point, because the check reads
        // its type, sub type and full versions.
        self->onModuleVersionLoaded(version);
        if (completion) completion(version);
        if (auto device = ZYRProductManager::deviceByDeviceType(version->type()))
            device->setFirmwareVersion(version->firmwareVersion());
    });
}

// ---- checking one module ----------------------------------------------------------------

void ZYRVersionLogic::onModuleVersionLoaded(const std::shared_ptr<ZYRVersion>& version) {
    // With no list the method returns before marking the module as checked; that is what lets
    // onServerVersionsUpdated bring it back once a list arrives.
    if (!version || !version->takesPartInCheck() || serverVersionList().empty()) return;
    const std::uint32_t type = version->type();
    const std::uint8_t sub = version->subType();
    // Once per module and connection.
    if (type == kESCType || type == kVisionType) {
        // ESCs and vision modules share one type each, so they are told apart by sub type in masks
        // of their own: ESC 2 sets bit value 4 in mECCheckFlag_.
        std::uint8_t& mask = type == kESCType ? mECCheckFlag_ : mSVCheckFlag_;
        // The mask has eight bits; a higher sub type has no place in it and is ignored.
        if (sub >= 8 || (mask & (1u << sub))) return;
        mask = static_cast<std::uint8_t>(mask | (1u << sub));
    } else {
        // Shifting a 32-bit value by 32 or more is undefined, so the range test must stand before
        // the shift.
        if (type >= 32 || (mCheckFlag_ & (1u << type))) return;
        mCheckFlag_ |= 1u << type;
    }
    const std::string key = version->moduleKey();
    const std::string full = *version->fullFirmwareVersion();
    switch (type) {
        case ZYRVersion::kFlightControllerType:
            mMainControllerFirmwareVersion_ = full;
            mMainControllerLoaderVersion_ = version->fullLoaderVersion();
            // The flag is only ever raised here; it falls again in resetForConnection.
            if (checkMainControllerVersion()) mIsMainControllerLock_ = true;
            break;
        case 4: mIsGimbalLock_ = checkVersion(full, key); break;
        case 1: mIsCameraLock_ = checkVersion(full, key); break;
        case kBatteryType: mIsBatteryLock_ = checkVersion(full, key); break;
        case 13:
        case 14:
        case 16:
        case 20:
            // Four types share this flag, so a module that passes must not clear a lock that an
            // earlier one set. A plain assignment, as for the camera, would do just that.
            if (checkVersion(full, key)) mIsRemoteControllerLock_ = true;
            break;
        default: break;
    }
    // Expiry is worked out before the notice, so the delegate finds firmwareVersionExpired_ and
    // the messages up to date.
    checkVersionExpire(*version);
    notifyCheckVersionCompleted();
}

// Walks the releases from the newest back and locks at the first forced one that the module lacks.
// Take releases 5, 4 and 3 with only 4 forced: a module at 3 passes over 5, meets 4 and locks; a
// module at 4 passes over 5, finds 4 not newer and stays unlocked.
bool ZYRVersionLogic::walkLockRule(
    const std::function<std::optional<EntryVerdict>(const fnd::Dictionary&)>& verdict) const {
    const VersionList list = serverVersionList();
    if (list.empty()) return false;
    for (const auto& entry : list) {
        const auto v = verdict(entry);
        // Either the module has caught up with this release or the release does not name it; both
        // end the walk without a lock, and older entries are not looked at.
        if (!v || !v->newer) return false;
        if (v->forced) return true;
    }
    // Reached only when every listed release is newer and none is forced: 31 entries lock, 30 do
    // not.
    return list.size() > kVersionListLockLength;
}

bool ZYRVersionLogic::checkVersion(const std::string& version, const std::string& key) {
    return walkLockRule([&](const fnd::Dictionary& entry) -> std::optional<EntryVerdict> {
        const auto value = versionListValue(entry, key);
        if (!value) return std::nullopt;
        // The verdict covers a single release; how far back to look is left to walkLockRule.
        return EntryVerdict{compareToVersion(version, value->version) == 1, value->forced};
    });
}

bool ZYRVersionLogic::checkMainControllerVersion() {
    // Both versions must be known. Until then the main controller raises no lock.
    if (!mMainControllerFirmwareVersion_ || !mMainControllerLoaderVersion_) return false;
    return walkLockRule([&](const fnd::Dictionary& entry) -> std::optional<EntryVerdict> {
        const auto loader = versionListValue(entry, kMCLoaderKey);
        const auto firmware = versionListValue(entry, kMCFirmwareKey);
        // An entry may name just one of the two parts; only one that names neither ends the walk.
        if (!loader && !firmware) return std::nullopt;
        // One part being behind is enough: with the loader up to date and the firmware older, the
        // release still counts as newer.
        const bool newer = (loader && isOlder(mMainControllerLoaderVersion_, loader->version)) ||
                           (firmware && isOlder(mMainControllerFirmwareVersion_, firmware->version));
        return EntryVerdict{newer, (loader && loader->forced) || (firmware && firmware->forced)};
    });
}

// ---- expiry ---------------------------------------------------------------------------------

void ZYRVersionLogic::checkVersionExpire(const ZYRVersion& version) {
    if (!version.takesPartInCheck() || serverVersionList().empty()) return;
    const auto full = version.fullFirmwareVersion();
    if (version.type() == ZYRVersion::kFlightControllerType) {
        // The main controller has two keys in the list, one for its loader and one for its
        // firmware, and either can mark the group as expired.
        checkModule(kMCLoaderKey, version.fullLoaderVersion());
        checkModule(kMCFirmwareKey, full);
        return;
    }
    // Batteries below this floor are left out of the expiry notice only; the lock rule has already
    // been applied to them in onModuleVersionLoaded.
    if (version.type() == kBatteryType && isOlder(full, kBatteryCheckFloor)) return;
    // The ESC's loader decides whether its firmware is compared at all; an unknown loader version
    // does not hold the comparison back.
    if (version.type() == kESCType && isOlder(version.fullLoaderVersion(), kESCLoaderCheckFloor)) return;
    checkModule(version.moduleKey(), full);
}

void ZYRVersionLogic::checkModule(const std::string& key, const std::optional<std::string>& version) {
    const VersionList list = serverVersionList();
    if (list.empty()) return;
    // Only the newest release matters for expiry, forced or not, while the lock rule walks the
    // whole list.
    const auto newest = versionListValue(list.front(), key);
    if (!version || !newest || !isOlder(version, newest->version)) return;
    // The first outdated part writes its group's message and later parts of that group leave it:
    // "m0305" and "m0306" together give one "MC" line.
    if (const auto group = bigModuleKeyWithKey(key); group && !mVersionCompareErrorDict_.count(*group)) {
        static const std::map<std::string, const char*> kDeviceNames = {
            {"Camera", "ZYRDevice_Camera"}, {"RC", "ZYRDevice_RC"}, {"Battery", "ZYRDevice_Battery"}, {"MC", "aircraft"}};
        mVersionCompareErrorDict_[*group] = fnd::format("%@ %@", ui::localizedString(kDeviceNames.at(*group)),
                                                        ui::localizedString("check_module_need_upgrade"));
    }
    // Set even for a key that belongs to no group, so expiry can be reported without a message in
    // the dictionary.
    firmwareVersionExpired_ = true;
}

std::optional<std::string> ZYRVersionLogic::bigModuleKeyWithKey(const std::string& key) {
    static const std::pair<const char*, std::vector<const char*>> kGroups[] = {
        {"Camera", {"0100", "0400"}},
        {"Battery", {"1100"}},
        {"RC", {"1300", "1400", "1600", "2000"}},
        {"MC", {"0305", "0306", "0500", "0800", "0900", "1200", "1201", "1202", "1203", "1500", "1700", "1701", "1900"}},
    };
    // A part is searched for anywhere in the key, so "m1201" is found by "1201" and falls under
    // "MC". Every group name returned here needs an entry in kDeviceNames, because checkModule
    // looks it up with at(), which throws on a missing key.
    for (const auto& [group, parts] : kGroups)
        for (const char* part : parts)
            if (key.find(part) != std::string::npos) return std::string(group);
    return std::nullopt;
}

// ---- results and the lock -------------------------------------------------------------------

bool ZYRVersionLogic::shouldLockMainController() const {
    return mIsCameraLock_ || mIsGimbalLock_ || mIsBatteryLock_ || mIsMainControllerLock_ || mIsRemoteControllerLock_;
}

bool ZYRVersionLogic::isAllVersionChecked() const {
    for (std::uint32_t type : kExpectedTypes)
        if (!(mCheckFlag_ & (1u << type))) return false;
    // Both masks are compared in full, so three ESC answers (0x07) are not enough; bits outside
    // the expected ones do no harm.
    return (mECCheckFlag_ & kExpectedESCMask) == kExpectedESCMask &&
           (mSVCheckFlag_ & kExpectedVisionMask) == kExpectedVisionMask;
}

void ZYRVersionLogic::showAlert(const std::string& message) {
    auto alert = std::make_shared<ui::AlertView>("", message, std::weak_ptr<ui::AlertViewDelegate>(),
                                                 ui::localizedString("iknow"));
    // Alerts gone from the screen are let go.
    std::erase_if(alerts_, [](const auto& a) { return !a->isVisible() && !a->superview(); });
    // alerts_ keeps a reference to the alert after this method returns; entries are dropped at a
    // later call, once they are off the screen.
    alerts_.push_back(alert);
    alert->show();
}

void ZYRVersionLogic::notifyCheckVersionCompleted() {
    if (auto d = delegate_.lock()) d->versionLogicDidCheckVersionCompleted();
    auto& defaults = fnd::UserDefaults::standard();
    if (shouldLockMainController()) {
        // The answers come in one by one and each ends up here, so this latch keeps the user to
        // one alert or lock notice per connection.
        if (mForceUpgradeNotifyed_) return;
        mForceUpgradeNotifyed_ = true;
        const double now = fnd::Clock::current().wallNow();
        const fnd::Value stored = defaults.objectForKey(kForceUpgradeTimestampKey);
        float remaining = static_cast<float>(kForceUpgradeGraceDays);
        if (stored.isNumber() && !stored.isBool()) {
            // A stamp 129600 seconds old is 1.5 days, which leaves 1.5 of the 3 days; after 3 full
            // days the result is 0 and the lock is posted.
            remaining = static_cast<float>(kForceUpgradeGraceDays - (now - stored.toDouble()) / kSecondsPerDay);
            if (remaining <= 0) {
                postLockState(true);
                return;
            }
        } else {
            // The first finding starts the grace period. The stamp lives in user defaults, so the
            // days go on counting across launches and connections.
            defaults.setDouble(kForceUpgradeTimestampKey, now);
            defaults.synchronize();
        }
        // Rounded up so the last part of a day still counts as one: 1.5 days left is shown as 2.
        showAlert(fnd::format(ui::localizedString("check_upgrade_remain_time_tips"),
                              static_cast<int>(std::ceil(remaining))));
        return;
    }
    // A module that has not answered yet might still call for a lock, so the lock is lifted only
    // when all expected modules have been checked.
    if (isAllVersionChecked()) {
        // Dropping the stamp gives a later forced release its own full three days.
        defaults.removeObject(kForceUpgradeTimestampKey);
        defaults.synchronize();
        postLockState(false);
    }
}

void ZYRVersionLogic::onServerVersionsUpdated() {
    // Modules already marked as checked are passed over, so this reaches those that answered while
    // no list was there.
    for (const auto& version : ZYRMainModelManager::sharedInstance()->versions()) onModuleVersionLoaded(version);
}

// ---- the published list ------------------------------------------------------------------------

void ZYRVersionLogic::onNetworkConnectionStatusChanged(const fnd::Notification& note) {
    // A notice without a status value falls back on asking the shared reachability object.
    const fnd::Value* status = note.objectAs<fnd::Value>();
    const bool reachable = status ? status->toInt() != static_cast<int>(net::NetworkStatus::NotReachable)
                                  : net::Reachability::shared().isReachable();
    if (reachable) checkLatestVersionFromInternet();
}

bool ZYRVersionLogic::checkLatestVersionFromInternet() {
    bool idle = false;
    // The exchange tests and sets the flag in one step, so two callers cannot both start a job.
    // False means that one is already running, true only that a job was queued.
    if (!mCheckingVersion_.compare_exchange_strong(idle, true)) return false;
    std::weak_ptr<ZYRVersionLogic> weak = weak_from_this();
    dispatch::globalQueue(dispatch::Priority::Background)->async([weak] {
        runFetchJob(weak);
        // Cleared here and not inside runFetchJob, so its early returns also make room for the
        // next fetch.
        if (auto self = weak.lock()) self->mCheckingVersion_.store(false);
    });
    return true;
}

void ZYRVersionLogic::runFetchJob(const std::weak_ptr<ZYRVersionLogic>& weak) {
    auto& defaults = fnd::UserDefaults::standard();
    std::uint64_t stamp = 0;
    if (defaults.hasKey(kLastFetchDataTimeKey)) {
        const auto stored = static_cast<std::uint32_t>(defaults.objectForKey(kLastFetchDataTimeKey).toUInt());
        // If the date cannot be had, the job goes on and fetches the list anyway; only a date
        // equal to the stored one saves that request.
        if (auto date = publishedDate()) {
            const auto served = static_cast<std::uint64_t>(date->toInt());
            // Both sides are cut to 32 bits for the comparison, so a served 4294967301 is compared
            // as 5.
            if (static_cast<std::uint32_t>(served) == stored) return;
            stamp = served;
        }
    }
    auto list = publishedList();
    if (!list || list->empty()) return;
    // The logic is locked only after the blocking requests, so a slow network does not keep it
    // alive.
    auto self = weak.lock();
    if (!self) return;
    // Written only with a list in hand; after a failed fetch the old date stands and the next job
    // tries again.
    defaults.setObject(kLastFetchDataTimeKey, fnd::Value(static_cast<unsigned long long>(stamp)));
    defaults.synchronize();
    bool newFirmware = false;
    {
        std::lock_guard lock(self->listMutex_);
        // Compared before the move below replaces the old list. With no earlier list there is
        // nothing to be newer than, so the first one raises no alert.
        newFirmware = !self->mServerVersionList_.empty() &&
                      versionEntryDate(self->mServerVersionList_.front()) < versionEntryDate(list->front());
        self->mServerVersionList_ = std::move(*list);
    }
    // The save takes listMutex_ again through serverVersionList, so the guard's block has to end
    // before this call.
    self->saveHistoryVersionToFile();
    // Were this the last reference, the logic's end (its alerts are views) belongs on the main thread.
    dispatch::asyncMain([last = std::move(self)] {});
    // self was moved away above and is empty now, so this block takes its own reference through
    // weak. Alerts and module checks run here, on the main thread.
    dispatch::asyncMain([weak, newFirmware] {
        auto logic = weak.lock();
        if (!logic) return;
        if (newFirmware) logic->showAlert(ui::localizedString("check_new_firmware_for_upgrade"));
        logic->onServerVersionsUpdated();
    });
}

std::optional<fnd::Value> ZYRVersionLogic::getLatestVersionPublishedDateFromServer() {
    return publishedDate();
}

std::optional<ZYRVersionLogic::VersionList> ZYRVersionLogic::getAllVersionPublishedListFromServer() {
    return publishedList();
}

std::string ZYRVersionLogic::historyVersionFilePath() {
    return fnd::container::documentsPath() + "/" + kHistoryVersionFileName;
}

void ZYRVersionLogic::saveHistoryVersionToFile() {
    const VersionList list = serverVersionList();
    // An empty list leaves the last saved file in place.
    if (list.empty()) return;
    fnd::Array array;
    for (const auto& entry : list) array.emplace_back(entry);
    if (!fnd::plist::writeFile(historyVersionFilePath(), fnd::Value(std::move(array))))
        fnd::consoleLog("ZYRVersionLogic: %@ could not be written", kHistoryVersionFileName);
}

std::optional<ZYRVersionLogic::VersionList> ZYRVersionLogic::loadHistoryVersionFromFile() {
    const auto value = fnd::plist::readFile(historyVersionFilePath());
    if (!value || !value->isArray()) return std::nullopt;
    VersionList list;
    // The same filter as for a served list, since versionEntryDate counts on an integer date. The
    // order is taken from the file, which was written newest first.
    for (const auto& entry : value->array())
        if (entry.isDictionary() && entry["date"].isInteger()) list.push_back(entry.dictionary());
    if (list.empty()) return std::nullopt;
    return list;
}

// ---- the package summary ------------------------------------------------------------------------

void ZYRVersionLogic::saveTotalPackageInfoToLocal() {
    if (!totalPackage_) return;
    fnd::Dictionary root;
    // The summary is archived under "root"; loadTotalPackageInfoFromLocal looks for that same key,
    // so the two must change together.
    root.set("root", fnd::Value(totalPackage_->encodeWithCoder()));
    auto& defaults = fnd::UserDefaults::standard();
    defaults.setObject(kTotalPackageKey, fnd::Value(fnd::archive::archive(root)));
    defaults.synchronize();
}

void ZYRVersionLogic::loadTotalPackageInfoFromLocal() {
    auto& defaults = fnd::UserDefaults::standard();
    if (!defaults.hasKey(kTotalPackageKey)) return;
    const fnd::Data bytes = defaults.dataForKey(kTotalPackageKey);
    const auto root = fnd::archive::unarchive(bytes.view());
    if (!root) return;
    // Missing, unreadable or wrongly shaped data leaves the present totalPackage_ as it was.
    if (auto p = ZYRTotalPackage::initWithCoder((*root)["root"])) totalPackage_ = p;
}
