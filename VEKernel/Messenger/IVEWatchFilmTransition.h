#pragma once
// Observer of the transition items.

#include <memory>

#include "VEKernel/Messenger/IVEObserver.h"

class VETransitionItem;

class IVEWatchFilmTransition : public virtual IVEObserver {
public:
    using ItemPtr = std::shared_ptr<VETransitionItem>;

    virtual void filmTransitionDidCreate(const ItemPtr& item) = 0;
    virtual void filmTransitionDidUpdate(const ItemPtr& item) = 0;
    virtual void filmTransitionDidRemove(const ItemPtr& item) = 0;
    virtual void filmTransitionDidRefresh(const ItemPtr& item) = 0;
    // Once after a batch of created or published items.
    virtual void filmTransitionDidChange() = 0;
};
