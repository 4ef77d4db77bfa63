/*
 * Turns status pushes from the aircraft's modules into per-module states and tells one delegate
 * when a state changes. The constructor loads the device list and creates the states, then
 * registers three pack listeners. Each listener picks a state, hands it the new word or record
 * and, if that reports a change, calls dispatchCheckStateChanged, which moves to the main thread
 * when needed. statusOfSender joins the same states with the product's live devices to give the
 * row of one device.
 */
#include "aircraft/checklist/ZYRStatusModelManager.h"

#include <cstring>

#include "dispatch/Dispatch.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/PropertyList.h"
#include "fnd/RunLoop.h"
#include "fnd/Singleton.h"
#include "fnd/ThreadCheck.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRCameraCaptureCommands.h"
#include "protocol/commands/ZYRCommonCommands.h"
#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/product/ZYRDevice.h"
#include "protocol/product/ZYRProductManager.h"

namespace {
// Sender device types and the module each feeds, in module order.
constexpr std::uint8_t kSenderOfModule[kZYRCheckModuleCount] = {1, 3, 4, 11, 14, 5, 13};
// The sender byte carries the device type in its low five bits.
constexpr std::uint8_t kSenderTypeMask = 0x1F;
// Creation order of the module states.
constexpr int kModuleCreationOrder[kZYRCheckModuleCount] = {0, 1, 4, 3, 2, 5, 6};
}  // namespace

std::shared_ptr<ZYRStatusModelManager> ZYRStatusModelManager::shareInstance() {
    return fnd::singleton<ZYRStatusModelManager>();
}

ZYRStatusModelManager::ZYRStatusModelManager() {
    // The states must exist before the listeners do, because the blocks use them without a null
    // check.
    setupDefault();
    setupListen();
}

ZYRStatusModelManager::~ZYRStatusModelManager() = default;

void ZYRStatusModelManager::setupDefault() {
    const std::string path = fnd::bundle::pathForResource("deviceItems", "plist");
    const auto plist = path.empty() ? std::nullopt : fnd::plist::readFile(path);
    // A bad or absent resource leaves only the device list empty; the module states below are
    // still created.
    if (!plist || !plist->isArray()) {
        fnd::consoleLog("ZYRStatusModelManager: deviceItems.plist is %@; the module check lists no device",
                        path.empty() ? "missing" : "not a readable array");
    } else {
        for (const auto& entry : plist->array())
            if (entry.isDictionary())
                if (auto device = createDeviceWithDict(entry.dictionary())) deviceItems_.push_back(device);
    }
    // The order covers each type from 0 to 6 once. The map sorts by key, so whoever walks it sees
    // 0 to 6 whatever the creation order.
    for (int type : kModuleCreationOrder) mModuleDict_[type] = std::make_shared<ZYRModuleState>(type);
}

std::shared_ptr<ZYRDevice> ZYRStatusModelManager::createDeviceWithDict(const fnd::Dictionary& dict) {
    const fnd::Value& name = dict["name"];
    const fnd::Value& type = dict["deviceType"];
    // An entry without a string name or a numeric type gives null, which setupDefault skips, so
    // one bad entry does not cost the others.
    if (!name.isString() || !type.isNumber()) return nullptr;
    auto device = ZYRDevice::deviceWithName(name.string());
    device->setDeviceType(static_cast<std::uint32_t>(type.toUInt()));
    return device;
}

std::optional<int> ZYRStatusModelManager::moduleTypeOfSender(std::uint8_t deviceType) {
    // The table index is the module type: sender 11 sits at index 3, which is the battery.
    for (int m = 0; m < kZYRCheckModuleCount; ++m)
        if (kSenderOfModule[m] == deviceType) return m;
    return std::nullopt;
}

std::shared_ptr<ZYRModuleState> ZYRStatusModelManager::moduleStateOfType(int type) const {
    auto it = mModuleDict_.find(type);
    return it == mModuleDict_.end() ? nullptr : it->second;
}

void ZYRStatusModelManager::setupListen() {
    auto pm = ZYRPackManager::sharedInstance();
    // The blocks capture `this`: the tokens are members and end with it.
    listeners_.push_back(pm->listenPackClass<ZYRCommonPushStatusPack>([this](const std::shared_ptr<ZYRCommonPushStatusPack>& p) {
        // The upper three bits must go before the lookup: 0x2B & 0x1F is 0x0B, so this sender is
        // type 11, the battery.
        const auto sender = static_cast<std::uint8_t>(p->extHeader()->senderType() & kSenderTypeMask);
        const auto module = moduleTypeOfSender(sender);
        if (!module) return;
        // No body is the starting word; a short one reads zero-filled.
        const std::uint32_t word = p->bodyLength() > 0 ? p->u32At(0) : ZYRModuleState::kInitialModuleStatus;
        if (moduleStateOfType(*module)->updateModuleStatus(word)) dispatchCheckStateChanged();
    }));
    listeners_.push_back(pm->listenPackClass<ZYRCameraPushStatusInfoPack>([this](const std::shared_ptr<ZYRCameraPushStatusInfoPack>& p) {
        const auto status = p->bodyRecord<ZYRCameraPushStatusInfoStruct>();
        if (moduleStateOfType(ZYRCheckModuleCamera)->updateModuleCameraStatus(status)) dispatchCheckStateChanged();
    }));
    listeners_.push_back(pm->listenPackClass<ZYRMCPushElectricityDataPack>([this](const std::shared_ptr<ZYRMCPushElectricityDataPack>& p) {
        const auto data = p->bodyRecord<PushedBatteryData>();
        // This pack comes from the flight controller, but its battery word belongs to the
        // battery's state, which thus has two sources.
        if (moduleStateOfType(ZYRCheckModuleBattery)->updateModuleMCBatteryStatus(data.smartBatteryState))
            dispatchCheckStateChanged();
    }));
}

void ZYRStatusModelManager::dispatchCheckStateChanged() {
    if (!fnd::RunLoop::isMainThread()) {
        // The queued block holds the manager weakly, so it does nothing if the manager is gone by
        // then. It reads the states when it runs, so the delegate gets the current ones, not those
        // at the time of the push.
        std::weak_ptr<ZYRStatusModelManager> weak = weak_from_this();
        dispatch::asyncMain([weak] {
            if (auto self = weak.lock()) self->dispatchCheckStateChanged();
        });
        return;
    }
    if (auto d = delegate()) d->modelManagerDidCheckStateChanged(this, mModuleDict_);
}

void ZYRStatusModelManager::setDelegate(std::weak_ptr<ZYRStatusModelManagerDelegate> delegate) {
    ZYR_ASSERT_MAIN_THREAD();
    delegate_ = std::move(delegate);
    // The parameter hides the method of the same name, hence this->. An empty delegate just
    // detaches the old one.
    if (auto d = this->delegate()) d->modelManagerDidCheckStateChanged(this, mModuleDict_);
}

std::shared_ptr<ZYRDevice> ZYRStatusModelManager::deviceOfDeviceType(std::uint8_t deviceType) const {
    for (const auto& d : deviceItems_)
        if (d->deviceType() == deviceType) return d;
    return nullptr;
}

ZYRCheckStatusModel ZYRStatusModelManager::statusOfSender(std::uint8_t deviceType) const {
    ZYRCheckStatusModel model;
    model.device = deviceOfDeviceType(deviceType);
    auto live = ZYRProductManager::deviceByDeviceType(deviceType);
    model.isDisconnect = !live || !live->isConnected();
    const auto module = moduleTypeOfSender(deviceType);
    auto state = module ? moduleStateOfType(*module) : nullptr;
    // A sender that feeds no module has no state and is never OK, even when connected. Type 4 maps
    // to the gimbal's state and is OK once connected and without an error.
    model.isOK = !model.isDisconnect && state && !state->hasError();
    return model;
}
