#pragma once
// Observer of the album enumeration, told on the main thread.

#include <memory>
#include <vector>

#include "VEKernel/Messenger/IVEObserver.h"
#include "fnd/Error.h"
#include "photos/PhotoLibrary.h"

class IVEEnumerateAlbumObserver : public virtual IVEObserver {
public:
    using AssetList = std::vector<photos::Asset>;

    // The run completed: the shared video and photo lists.
    virtual void albumItemList(const std::shared_ptr<AssetList>& videos, const std::shared_ptr<AssetList>& photos) = 0;
    // The library refused or failed the enumeration.
    virtual void albumFailure(const fnd::Error& error) = 0;
};
