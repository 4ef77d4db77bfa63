/*
 * Holds what the application knows about one module and gives it a name and a type number, the two
 * keys ZYRProduct looks it up by. The fields are plain storage: ZYRProductManager writes
 * connection, status word and remaining ticks as pushes arrive or stop, and posts the
 * notifications itself. There is no locking here, so this state belongs to the main thread.
 */
#pragma once
// One module of a product: its type, whether it talks to the application,
// its last status word and the link-loss ticks it has left.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "fnd/Value.h"
#include "protocol/product/ZYRActionPerformer.h"
#include "protocol/product/ZYRParamOwner.h"

class ZYRDevice : public ZYRParamOwner, public ZYRActionPerformer {
public:
    ZYRDevice();  // no name, type 0, then resetDeviceState
    explicit ZYRDevice(std::string name);
    ~ZYRDevice() override = default;

    // A new device named by the class's typeName.
    template <class T>
    static std::shared_ptr<T> device() {
        // typeName is static, so T picks it at compile time and a subclass without its own
        // inherits its parent's. ZYRHalvern3Gimbal is therefore stored as "Gimbal", and a lookup
        // by that name works for each family.
        auto d = std::make_shared<T>();
        d->name_ = T::typeName();
        return d;
    }
    static std::shared_ptr<ZYRDevice> deviceWithName(const std::string& name) {
        return std::make_shared<ZYRDevice>(name);
    }
    static std::string typeName() { return ""; }

    // A virtual call made in the base constructor does not reach a subclass override, so a
    // subclass with extra state must also set it in its own constructor, as ZYRMC does. An
    // override calls this one first.
    virtual void resetDeviceState();
    // Copies connection, state, firmware version, hardware id, number and
    // remainBrokenTime.
    virtual void copyStateFromDevice(const ZYRDevice& other);

    const std::string& name() const { return name_; }
    const std::optional<std::string>& hardwareID() const { return hardwareID_; }
    void setHardwareID(std::optional<std::string> v) { hardwareID_ = std::move(v); }
    const std::optional<std::string>& firmwareVersion() const { return firmwareVersion_; }
    void setFirmwareVersion(std::optional<std::string> v) { firmwareVersion_ = std::move(v); }
    const std::optional<std::string>& matchVersion() const { return matchVersion_; }
    void setMatchVersion(std::optional<std::string> v) { matchVersion_ = std::move(v); }
    std::uint32_t deviceType() const { return deviceType_; }
    // Set this before the product's first lookup by type, because ZYRProduct builds its type map
    // once.
    void setDeviceType(std::uint32_t t) { deviceType_ = t; }
    std::uint32_t remainBrokenTime() const { return remainBrokenTime_; }
    void setRemainBrokenTime(std::uint32_t t) { remainBrokenTime_ = t; }
    std::uint32_t number() const { return number_; }
    void setNumber(std::uint32_t n) { number_ = n; }
    const fnd::Dictionary& confDict() const { return confDict_; }
    void setConfDict(fnd::Dictionary d) { confDict_ = std::move(d); }
    std::uint32_t state() const { return state_; }
    void setState(std::uint32_t s) { state_ = s; }
    const fnd::Dictionary& actionDict() const { return actionDict_; }
    const fnd::Dictionary& paramDict() const { return paramDict_; }
    bool isConnected() const { return isConnected_; }
    void setIsConnected(bool c) { isConnected_ = c; }

protected:
    std::string name_;
    std::optional<std::string> hardwareID_;
    std::optional<std::string> firmwareVersion_;
    std::optional<std::string> matchVersion_;
    std::uint32_t deviceType_ = 0;
    // Refilled to 3 by a push and lowered once a second while connected; reaching 0 means the
    // module is lost.
    std::uint32_t remainBrokenTime_ = 0;
    std::uint32_t number_ = 0;
    fnd::Dictionary confDict_;
    std::uint32_t state_ = 0;
    fnd::Dictionary actionDict_;
    fnd::Dictionary paramDict_;
    bool isConnected_ = false;
};
