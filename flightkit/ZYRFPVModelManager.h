#pragma once
// The flight screen's record of the open panels: one top-bar panel, a bit
// set of camera-control elements, one expanded side element, and which child
// of the flight screen is on top. Plain data on the main thread; the panels
// keep it consistent (ZYRFPVMutexView) and announce every change.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "fnd/Observation.h"

// The key under which mainControllerTopControllerType is observed.
inline constexpr const char* kZYRFPVModelManagerTopControllerTypeKey = "mainControllerTopControllerType";

namespace fnd {
class SingletonRegistry;
}

class ZYRFPVModelManager {
public:
    static std::shared_ptr<ZYRFPVModelManager> sharedInstance();

    // Id of the top-bar panel shown; 0 none.
    uint32_t topbarElementIsShown() const { return topbarElementIsShown_; }
    void setTopbarElementIsShown(uint32_t v) { topbarElementIsShown_ = v; }
    // Bits of the camera-control elements shown (1 advanced, 2 control bar, 4 function panel).
    uint32_t cameraControlElementIsShown() const { return cameraControlElementIsShown_; }
    void setCameraControlElementIsShown(uint32_t v) { cameraControlElementIsShown_ = v; }
    // Id of the side element expanded; 0 none.
    uint32_t expandedElementIsShown() const { return expandedElementIsShown_; }
    void setExpandedElementIsShown(uint32_t v) { expandedElementIsShown_ = v; }
    // 0 live view on top, 1 ground station. Every set is announced to the
    // key's observers (as key-value observing does), after the store.
    uint32_t mainControllerTopControllerType() const { return mainControllerTopControllerType_; }
    void setMainControllerTopControllerType(uint32_t v);

    // Top bar 0, camera control 2, side element 0; posts nothing.
    static void resetAllFlag();

    // Key-value observing: `block(newValue, oldValue)` runs on the setter's
    // thread after each set of the key's property, for as long as the token
    // lives. Only "mainControllerTopControllerType" is observable; another
    // key gives an empty token.
    using ValueObserver = std::function<void(uint32_t newValue, uint32_t oldValue)>;
    [[nodiscard]] fnd::Observation observeValueForKey(const std::string& key, ValueObserver block);

private:
    friend class fnd::SingletonRegistry;
    ZYRFPVModelManager() = default;

    uint32_t topbarElementIsShown_ = 0;
    uint32_t cameraControlElementIsShown_ = 2;
    uint32_t expandedElementIsShown_ = 0;
    uint32_t mainControllerTopControllerType_ = 0;
    fnd::ObserverList<uint32_t, uint32_t> topControllerTypeObservers_;
};
