#pragma once
// The module status model behind the check list's self-test row: one
// ZYRModuleState per module, fed by every module's common status push (by
// the sender's device type), the camera's status push and the flight
// controller's electricity push. Its one delegate hears every change on the
// main thread, and at once when it attaches. Created on first use; listens
// for the rest of the run. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "aircraft/checklist/ZYRCheckStatusModel.h"
#include "aircraft/checklist/ZYRModuleState.h"
#include "fnd/Observation.h"
#include "fnd/Value.h"

class ZYRDevice;
class ZYRStatusModelManager;
namespace fnd {
class SingletonRegistry;
}

using ZYRModuleStateDictionary = std::map<int, std::shared_ptr<ZYRModuleState>>;

class ZYRStatusModelManagerDelegate {
public:
    virtual ~ZYRStatusModelManagerDelegate() = default;
    // The manager is null when a caller re-runs the summary itself.
    virtual void modelManagerDidCheckStateChanged(ZYRStatusModelManager* manager, const ZYRModuleStateDictionary& states) = 0;
};

class ZYRStatusModelManager : public std::enable_shared_from_this<ZYRStatusModelManager> {
public:
    static std::shared_ptr<ZYRStatusModelManager> shareInstance();
    ~ZYRStatusModelManager();

    std::shared_ptr<ZYRStatusModelManagerDelegate> delegate() const { return delegate_.lock(); }
    // Tells the new delegate the current states at once.
    void setDelegate(std::weak_ptr<ZYRStatusModelManagerDelegate> delegate);
    const ZYRModuleStateDictionary& moduleState() const { return mModuleDict_; }
    std::shared_ptr<ZYRModuleState> moduleStateOfType(int type) const;
    // The devices of the module-check page, in resource order.
    const std::vector<std::shared_ptr<ZYRDevice>>& deviceItems() const { return deviceItems_; }

    // The row of one device: connected from the product's device of that
    // type, OK when connected and its module reports no error.
    ZYRCheckStatusModel statusOfSender(std::uint8_t deviceType) const;
    std::shared_ptr<ZYRDevice> deviceOfDeviceType(std::uint8_t deviceType) const;
    static std::shared_ptr<ZYRDevice> createDeviceWithDict(const fnd::Dictionary& dict);
    // The module fed by a sender's device type, or nullopt for any other sender.
    static std::optional<int> moduleTypeOfSender(std::uint8_t deviceType);

    void dispatchCheckStateChanged();

private:
    friend class fnd::SingletonRegistry;
    ZYRStatusModelManager();
    void setupDefault();
    void setupListen();

    ZYRModuleStateDictionary mModuleDict_;
    std::vector<std::shared_ptr<ZYRDevice>> deviceItems_;
    std::weak_ptr<ZYRStatusModelManagerDelegate> delegate_;
    std::vector<fnd::Observation> listeners_;
};
