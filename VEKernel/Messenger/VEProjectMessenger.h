#pragma once
// Project events. The kernel registers no observer here, so its relays
// reach nobody.

#include <memory>
#include <string>

#include "VEKernel/Messenger/IVEProjectObserver.h"
#include "VEKernel/Messenger/VEObserverManager.h"

class VEProjectMessenger : public VEObserverManager {
public:
    void didUpdate(const std::shared_ptr<VEFilmProject>& project);
    void willCompose();
    void didcompose(const std::shared_ptr<av::PlayerItem>& playerItem, const std::shared_ptr<ui::Layer>& layer,
                    const std::string& UUID);
};
