/*
 * Edits the list that relay walks: a null observer is not added, and removal matches by object
 * address.
 */
#include "VEKernel/Messenger/VEObserverManager.h"

#include <algorithm>

void VEObserverManager::addObserver(ObserverPtr observer) {
    if (observer) observers_.push_back(std::move(observer));
}

void VEObserverManager::removeObserverFromList(const ObserverPtr& observer) {
    std::erase_if(observers_, [&](const ObserverPtr& o) { return o.get() == observer.get(); });
}
