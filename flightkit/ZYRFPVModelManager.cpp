/*
 * Stores which panels are open; of these values only the top controller type has observers, which
 * its setter calls with the new and the old value.
 */
#include "flightkit/ZYRFPVModelManager.h"

#include "fnd/Singleton.h"

std::shared_ptr<ZYRFPVModelManager> ZYRFPVModelManager::sharedInstance() { return fnd::singleton<ZYRFPVModelManager>(); }

void ZYRFPVModelManager::setMainControllerTopControllerType(uint32_t v) {
    const uint32_t old = mainControllerTopControllerType_;
    mainControllerTopControllerType_ = v;
    topControllerTypeObservers_.notify(v, old);
}

// Leaves the top controller type as it is, so its observers stay in step.
void ZYRFPVModelManager::resetAllFlag() {
    auto m = sharedInstance();
    m->topbarElementIsShown_ = 0;
    m->cameraControlElementIsShown_ = 2;
    m->expandedElementIsShown_ = 0;
}

fnd::Observation ZYRFPVModelManager::observeValueForKey(const std::string& key, ValueObserver block) {
    if (key != kZYRFPVModelManagerTopControllerTypeKey) return {};
    return topControllerTypeObservers_.add(std::move(block));
}
