/*
 * Keeps one product object per aircraft type, decides which is current and tracks the connection
 * of its modules. Pushes refill a module's countdown and mark it connected; a one-second timer
 * runs the countdown down and resets the module when it reaches 0. A cable link marks the ground
 * modules connected directly and asks the ground radio for its version, whose product byte may
 * switch the product. Switching carries the device state over and stores the type for the next
 * start. Changes are announced by notifications queued to the main thread.
 */
#include "protocol/product/ZYRProductManager.h"

#include <mutex>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "dispatch/Dispatch.h"
#include "fnd/Console.h"
#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"
#include "fnd/Singleton.h"
#include "fnd/UserDefaults.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRCameraCaptureCommands.h"
#include "protocol/commands/ZYRCommonCommands.h"
#include "protocol/commands/ZYROFDMCommands.h"
#include "protocol/product/ZYRHalvern3C.h"
#include "protocol/product/ZYRHalvern3S.h"
#include "protocol/product/ZYRHalvern3X.h"
#include "protocol/product/ZYRMC.h"
#include "protocol/product/ZYROrivane1.h"

namespace {

constexpr std::uint32_t kProductOrivane1 = 1;
constexpr std::uint32_t kProductHalvern3X = 2;
constexpr std::uint32_t kProductHalvern3S = 3;
constexpr std::uint32_t kProductHalvern3C = 4;
// A push sets 3, the following ticks leave 2 and 1, and the third reaches 0 and reports the loss.
constexpr std::uint32_t kBrokenTicks = 3;
constexpr double kBrokenTimerInterval = 1.0;
// The last byte of the firmware version in the version record.
constexpr int kVersionProductByte = 24;

// A function-local static is built on first use, so the order in which static objects of different
// sources are initialised does not matter.
std::mutex& providerMutex() {
    static std::mutex m;
    return m;
}
// Read or replace the returned function only while holding providerMutex.
ZYRProductManager::ServiceTypeProvider& provider() {
    static ZYRProductManager::ServiceTypeProvider p;
    return p;
}

bool isCableLink(unsigned serviceType) {
    // Either bit is enough, and a service type of 0 is no cable link.
    return (serviceType & (ZYRServiceTypeUSB | ZYRServiceTypeMFI)) != 0;
}

// The post is queued even when called on the main thread, so observers run after the caller's
// current work and may already see later state. The strings and the dictionary are moved into the
// closure because the caller's own are gone by then.
void postOnMain(std::string name, std::string object, fnd::Dictionary userInfo = {}) {
    dispatch::asyncMain([name = std::move(name), object = std::move(object), userInfo = std::move(userInfo)] {
        if (object.empty()) {
            fnd::NotificationCenter::defaultCenter().post(name, {}, userInfo);
        } else {
            fnd::NotificationCenter::defaultCenter().post(name, std::any(object), userInfo);
        }
    });
}

}  // namespace

std::shared_ptr<ZYRProductManager> ZYRProductManager::sharedInstance() {
    return fnd::SingletonRegistry::instance().getWith<ZYRProductManager>([] {
        std::shared_ptr<ZYRProductManager> m(new ZYRProductManager());
        // setUp runs here and not in the constructor, because its timer and listeners need
        // weak_from_this and shared_from_this, which work only once a shared_ptr owns the manager.
        m->setUp();
        return m;
    });
}

ZYRProductManager::ZYRProductManager() = default;

ZYRProductManager::~ZYRProductManager() { stopBrokenTimer(); }

void ZYRProductManager::setUp() {
    forceProductType_ = 0;
    // The products must be in the map before loadLastProduct searches it. They live as long as the
    // manager, so switching back and forth reuses the same objects.
    productDict_[kProductOrivane1] = std::make_shared<ZYROrivane1>();
    productDict_[kProductHalvern3X] = std::make_shared<ZYRHalvern3X>();
    productDict_[kProductHalvern3S] = std::make_shared<ZYRHalvern3S>();
    productDict_[kProductHalvern3C] = std::make_shared<ZYRHalvern3C>();
    loadLastProduct();
    startBrokenTimer();
    listenPack();
}

// ---- class operations ---------------------------------------------------------

std::shared_ptr<ZYRProduct> ZYRProductManager::currentProduct() { return sharedInstance()->current(); }

std::shared_ptr<ZYRDevice> ZYRProductManager::deviceByName(const std::string& name) {
    auto p = currentProduct();
    return p ? p->deviceByName(name) : nullptr;
}

int ZYRProductManager::flightControllerHideVersion() {
    auto mc = std::dynamic_pointer_cast<ZYRMC>(deviceByName(ZYRMC::typeName()));
    // The value is -1 when there is no current product, when it has no flight controller, and also
    // while the controller has not yet reported a level.
    return mc ? mc->hideVersion() : -1;
}

std::shared_ptr<ZYRDevice> ZYRProductManager::deviceByDeviceType(std::uint32_t type) {
    auto p = currentProduct();
    return p ? p->deviceByDeviceType(type) : nullptr;
}

bool ZYRProductManager::isConnectedDevice(const std::string& name) {
    auto d = deviceByName(name);
    return d && d->isConnected();
}

void ZYRProductManager::setServiceTypeProvider(ServiceTypeProvider p) {
    std::lock_guard lock(providerMutex());
    provider() = std::move(p);
}

unsigned ZYRProductManager::activeServiceType() {
    // The provider is copied under the lock and called outside it, so a slow provider blocks
    // nobody and one that calls setServiceTypeProvider does not deadlock.
    ServiceTypeProvider p;
    {
        std::lock_guard lock(providerMutex());
        p = provider();
    }
    if (p) return p();
    // Never creates the service manager: without one there is no link.
    if (!fnd::SingletonRegistry::instance().exists<ZYRServiceManager>()) return 0;
    return ZYRServiceManager::sharedInstance()->serviceType();
}

// ---- products -------------------------------------------------------------------

std::uint32_t ZYRProductManager::currentProductType() const {
    auto c = current();
    for (const auto& [type, product] : productDict_) {
        // Products are matched by object identity, not by content; 0 means that none is current.
        if (product == c) return type;
    }
    return 0;
}

void ZYRProductManager::loadLastProduct() {
    auto& defaults = fnd::UserDefaults::standard();
    std::int64_t last = 1;
    if (defaults.objectForKey(kZYRLastProductKey).isNull()) {
        defaults.setInteger(kZYRLastProductKey, 1);
    } else {
        last = defaults.integerForKey(kZYRLastProductKey);
    }
    auto it = productDict_.find(static_cast<std::uint32_t>(last));
    // A stored type without a product leaves no current product, which is why the methods here
    // test current() for null.
    currentProduct_ = it == productDict_.end() ? std::shared_ptr<ZYRProduct>() : it->second;
}

void ZYRProductManager::changeToProduct(std::uint32_t type) {
    auto it = productDict_.find(type);
    if (it == productDict_.end()) return;
    // Zero means no product is forced. With 3 forced, a request for 2 is dropped and one for 3
    // goes through.
    if (forceProductType_ != 0 && forceProductType_ != type) return;
    setCurrentProduct(it->second);
}

void ZYRProductManager::setCurrentProduct(const std::shared_ptr<ZYRProduct>& product) {
    auto c = current();
    // Choosing the product that is already current does nothing, so repeated version replies
    // neither reset devices nor post a change.
    if (!product || product == c) return;
    if (c) {
        // The state moves before the new product becomes current, so modules that both aircraft
        // share keep their connection and no loss is posted for them.
        product->transferDevicesFromProduct(*c);
        c->resetAllDevicesState();
    }
    currentProduct_ = product;
    for (const auto& [type, p] : productDict_) {
        // loadLastProduct reads this key at the next start.
        if (p == product) fnd::UserDefaults::standard().setInteger(kZYRLastProductKey, type);
    }
    postOnMain(kZYRProductChangeNotification, {});
}

// ---- notifications ------------------------------------------------------------------

void ZYRProductManager::callbackConnectionBy(const std::string& name, bool isConnected) {
    fnd::Dictionary info;
    info.set("isConnected", fnd::Value(isConnected));
    postOnMain(kZYRDeviceConnectionNotification, name, std::move(info));
}

void ZYRProductManager::callbackStateChangeBy(const std::string& name) {
    postOnMain(kZYRDeviceStateChangeNotification, name);
}

void ZYRProductManager::callbackVersionFetchBy(const std::string& name) {
    postOnMain(kZYRDeviceVersionFetchNotification, name);
}

// ---- link-loss timer ------------------------------------------------------------------

void ZYRProductManager::startBrokenTimer() {
    if (brokenTimer_ && brokenTimer_->isValid()) return;
    std::weak_ptr<ZYRProductManager> weak = weak_from_this();
    // The timer sits on the main run loop whichever thread first asked for the manager, so ticks
    // and device state stay on one thread.
    brokenTimer_ = fnd::Timer::scheduledOn(fnd::RunLoop::main(), kBrokenTimerInterval, true, [weak](fnd::Timer&) {
        if (auto self = weak.lock()) self->brokenTimerAction();
    });
}

void ZYRProductManager::stopBrokenTimer() {
    if (brokenTimer_) brokenTimer_->invalidate();
    brokenTimer_.reset();
}

void ZYRProductManager::brokenTimerAction() {
    // The local shared_ptr keeps the product, and with it the list being walked, alive through the
    // loop.
    auto product = current();
    if (!product) return;
    const bool cable = isCableLink(activeServiceType());
    for (const auto& [name, slot] : product->devices()) {
        if (!slot.device) return;  // an array ends this tick
        const auto& d = slot.device;
        if (!d->isConnected()) continue;
        const auto t = d->deviceType();
        // While a cable link is up the ground-side modules never time out.
        if (cable && (t == 6 || t == 13 || t == 14)) continue;
        // The field is unsigned, so the test keeps 0 from wrapping round to a huge count.
        if (d->remainBrokenTime() > 0) d->setRemainBrokenTime(d->remainBrokenTime() - 1);
        if (d->remainBrokenTime() == 0) {
            // The reset comes before the posts, so observers find the module's state already
            // cleared.
            d->resetDeviceState();
            callbackConnectionBy(d->name(), false);
            callbackStateChangeBy(d->name());
        }
    }
}

void ZYRProductManager::resetAllDeviceState() {
    auto product = current();
    if (!product) return;
    for (const auto& [name, slot] : product->devices()) {
        if (slot.device) {
            slot.device->resetDeviceState();
        } else {
            for (const auto& d : slot.array) {
                if (d) d->resetDeviceState();
            }
        }
        // Both notifications go out for each slot, even if its module was not connected; an array
        // gets one pair under its slot name.
        callbackConnectionBy(name, false);
        callbackStateChangeBy(name);
    }
}

// ---- pushes ------------------------------------------------------------------------

void ZYRProductManager::handleStatusWord(const std::shared_ptr<ZYRDevice>& device, std::uint32_t word) {
    if (!device) return;
    // The refill comes first and happens on each push, since an unchanged word still proves that
    // the module is alive.
    device->setRemainBrokenTime(kBrokenTicks);
    if (!device->isConnected()) {
        device->setIsConnected(true);
        callbackConnectionBy(device->name(), true);
    }
    // Only a different word is announced. If the stored state is 0 and the first word is 0 too,
    // the connection is posted but no state change.
    if (device->state() != word) {
        device->setState(word);
        callbackStateChangeBy(device->name());
    }
}

void ZYRProductManager::listenPack() {
    auto pm = ZYRPackManager::sharedInstance();
    std::shared_ptr<void> target = shared_from_this();
    std::weak_ptr<ZYRProductManager> weak = weak_from_this();
    pm->addListenPackClass<ZYRCommonPushStatusPack>(target, [weak](const std::shared_ptr<ZYRCommonPushStatusPack>& p) {
        auto self = weak.lock();
        if (!self || !p) return;
        auto product = self->current();
        if (!product) return;
        const auto type = static_cast<std::uint32_t>(p->extHeader()->senderType());
        // The sender's device type picks the module. A type the current product lacks yields null,
        // which handleStatusWord ignores.
        self->handleStatusWord(product->deviceByDeviceType(type), p->u32At(0));
    });
    pm->addListenPackClass<ZYRCameraPushStatusInfoPack>(target, [weak](const std::shared_ptr<ZYRCameraPushStatusInfoPack>& p) {
        auto self = weak.lock();
        if (!self || !p) return;
        auto product = self->current();
        if (!product) return;
        self->handleStatusWord(product->deviceByName("Camera"), p->u32At(0));
    });
    // The untyped form: the flight controller's own OSD push (which a cable
    // link to an aircraft without the radio's copy carries) counts too.
    pm->addListenPackClass(ZYROFDMPushOsdPack::staticPackClass(), target, [weak](const ZYRPackPtr& p) {
        auto self = weak.lock();
        if (!self || !p) return;
        auto product = self->current();
        if (!product) return;
        const ZYROsdStruct osd = p->bodyRecord<ZYROsdStruct>();
        auto device = product->deviceByName("MC");
        if (!device) return;
        device->setRemainBrokenTime(kBrokenTicks);
        if (!device->isConnected()) {
            device->setIsConnected(true);
            self->callbackConnectionBy(device->name(), true);
        }
        // Only the first display record after a reset supplies the level; once it is no longer -1,
        // later records leave it alone and post nothing.
        if (auto mc = std::dynamic_pointer_cast<ZYRMC>(device); mc && mc->hideVersion() == -1) {
            mc->setHideVersion(osd.versionC);
            self->callbackVersionFetchBy(device->name());
        }
    });
}

// ---- the link ------------------------------------------------------------------------

// The service manager calls both on the main thread; a call from another
// thread is queued there, since the devices' state belongs to the main thread.
void ZYRProductManager::onCommConnectSuccessed() {
    onMain([](ZYRProductManager& self) {
        // Success counts only over a cable link; over another link the modules become connected
        // through their pushes.
        if (self.current() && isCableLink(activeServiceType())) self.handleConnectSuccessed();
    });
}

void ZYRProductManager::onCommConnectBroken() {
    onMain([](ZYRProductManager& self) { self.handleConnectBroken(); });
}

// Work asked for on the main thread has finished when this returns, while from another thread it
// is only queued. The queued closure holds a weak reference and does nothing if the manager has
// gone by then.
void ZYRProductManager::onMain(std::function<void(ZYRProductManager&)> work) {
    if (fnd::RunLoop::isMainThread()) {
        work(*this);
        return;
    }
    dispatch::asyncMain([weak = weak_from_this(), work = std::move(work)] {
        if (auto self = weak.lock()) work(*self);
    });
}

void ZYRProductManager::handleConnectSuccessed() {
    if (!current()) return;
    // The C product has no ground radio to mark as connected or to ask for a version, so it gives
    // way to X first.
    if (currentProductType() == kProductHalvern3C) changeToProduct(kProductHalvern3X);
    // Fetched again because the line above may have replaced the current product.
    auto product = current();
    for (const char* name : {"RC", "DM368", "OFDM"}) {
        auto d = product->deviceByName(name);
        // Modules the product does not have are skipped.
        if (!d) continue;
        d->setIsConnected(true);
        // A full count lets these modules last three ticks if the cable exemption in
        // brokenTimerAction stops applying before their first push.
        d->setRemainBrokenTime(kBrokenTicks);
        callbackConnectionBy(d->name(), true);
    }
    fetchRCType();
}

void ZYRProductManager::handleConnectBroken() { resetAllDeviceState(); }

void ZYRProductManager::fetchRCType(int attempt) {
    auto pack = ZYRCommonGetVersionPack::versionPackFor_GroundOFDM();
    pack->setRetryInterval(0.5);
    pack->setRetryTime(3);
    std::weak_ptr<ZYRProductManager> weak = weak_from_this();
    ZYRPackManager::sharedInstance()->sendPack(pack, [weak, attempt](const ZYRPackPtr& reply, unsigned state) {
        auto self = weak.lock();
        if (!self) return;
        // The version check empties the waiting requests when the flight
        // controller connects; if that came first, the product was never
        // corrected. Asked again while the link is up.
        if (state == PackStateCancelled && attempt < kRCTypeAttempts && isConnectedDevice("OFDM")) {
            self->fetchRCType(attempt + 1);
            return;
        }
        if (state != PackStateReplied || !reply) return;
        // A record too short to hold the byte cannot be read: no change.
        if (reply->bodyLength() <= kVersionProductByte) return;
        self->handleVersionByte(reply->u8At(kVersionProductByte));
    });
}

// Maps the product byte to a product type; the two number series differ, as code 3 means product
// type 4. Unknown codes change nothing.
void ZYRProductManager::handleVersionByte(std::uint8_t code) {
    switch (code) {
        case 1:
            changeToProduct(kProductOrivane1);
            break;
        case 2: {
            const auto t = currentProductType();
            // Code 2 does not tell X from S. It corrects types 1 and 4 to 2, while a current 3
            // stays 3.
            if (t == kProductOrivane1 || t == kProductHalvern3C) changeToProduct(kProductHalvern3X);
            break;
        }
        case 3:
            changeToProduct(kProductHalvern3C);
            break;
        default:
            break;
    }
}
