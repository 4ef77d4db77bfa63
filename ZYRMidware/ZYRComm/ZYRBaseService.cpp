/*
 * Holds what the link services share: a type, atomic status flags and a weakly held delegate.
 * Subclasses change the flags as their connection comes and goes, and pass events and received
 * bytes to the delegate through reportEvent() and reportBytes(). The start, close and write
 * defaults do nothing and succeed, so a subclass overrides those it needs.
 */
#include "ZYRMidware/ZYRComm/ZYRBaseService.h"

#include <cstdio>

#include "fnd/Console.h"

ZYRBaseService::ZYRBaseService() : serviceType_(0) {}
ZYRBaseService::ZYRBaseService(unsigned serviceType) : serviceType_(serviceType) {}
ZYRBaseService::~ZYRBaseService() = default;

std::shared_ptr<ZYRServiceDelegate> ZYRBaseService::delegate() const {
    std::lock_guard lock(delegateMutex_);
    // Returns a strong pointer, or null once the delegate is gone. Callers use it after the lock
    // is released, so a callback may itself call setDelegate().
    return delegate_.lock();
}

void ZYRBaseService::setDelegate(std::weak_ptr<ZYRServiceDelegate> delegate) {
    std::lock_guard lock(delegateMutex_);
    delegate_ = std::move(delegate);
}

bool ZYRBaseService::writeData(const fnd::Data&) { return true; }
bool ZYRBaseService::start() { return true; }
bool ZYRBaseService::close() { return true; }

// Only sets a flag, and only on a connected link; acting on it is left to the subclass's receiving
// code.
bool ZYRBaseService::pause() {
    if (!hasStatus(ZYRServiceStatusBit::isConnected)) return false;
    addStatus(ZYRServiceStatusBit::isPause);
    return true;
}

bool ZYRBaseService::resume() {
    if (!hasStatus(ZYRServiceStatusBit::isPause)) return false;
    removeStatus(ZYRServiceStatusBit::isPause);
    return true;
}

void ZYRBaseService::markConnected() {
    ZYRServiceStatus s = status_.load();
    // Keeps the kConnectKeep bits and sets the kConnectSet bits in one atomic step. If another
    // thread changes the status in between, the exchange fails, reloads s and computes again, so
    // that change is not lost.
    while (!status_.compare_exchange_weak(
        s, static_cast<ZYRServiceStatus>((s & ZYRServiceStatusBit::kConnectKeep) | ZYRServiceStatusBit::kConnectSet))) {
    }
}

std::string ZYRBaseService::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "<ZYRBaseService: " + std::string(address) + ">";
}

std::string ZYRBaseService::statusString() const {
    auto yn = [this](ZYRServiceStatus bit) { return hasStatus(bit) ? "YES" : "NO"; };
    // description() is virtual, so the text names the concrete service.
    return fnd::format("@==>%@: \n已连接?%@ 正在连接?%@ 暂停?%@ 正在关闭?%@", description(),
                       yn(ZYRServiceStatusBit::isConnected), yn(ZYRServiceStatusBit::isConnecting),
                       yn(ZYRServiceStatusBit::isPause), yn(ZYRServiceStatusBit::isClosing));
}

void ZYRBaseService::logStatus() const { fnd::consoleLog("%@", statusString()); }

std::string ZYRBaseService::eventName(unsigned event) {
    switch (event) {
        case ZYRServiceEventConnected: return "连接成功";
        case ZYRServiceEventBroken: return "连接被外部中断";
        case ZYRServiceEventFailed: return "连接失败";
        case ZYRServiceEventClosed: return "连接关闭";
        // An unknown event gives an empty name.
        default: return {};
    }
}

void ZYRBaseService::logEvent(unsigned event) const {
    fnd::consoleLog("@==>%@: %@", description(), eventName(event));
}

void ZYRBaseService::reportEvent(unsigned event) {
    if (auto d = delegate()) d->serviceDidReceiveEvent(*this, event);
}

void ZYRBaseService::reportBytes(const std::uint8_t* bytes, int length) {
    // Passes the caller's buffer on without copying it; with no delegate the bytes are dropped.
    if (auto d = delegate()) d->serviceDidReadBuffer(*this, bytes, length, nullptr);
}
