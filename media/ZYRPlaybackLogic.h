#pragma once
// The camera's playback steering and its reported playback state.
// So far the bare singleton: the start-up creates it in its place in the
// order of the application's singletons; what it does comes later.

#include <memory>

#include "protocol/product/ZYRLogic.h"

namespace fnd {
class SingletonRegistry;
}

class ZYRPlaybackLogic : public ZYRLogic {
public:
    static std::shared_ptr<ZYRPlaybackLogic> sharedInstance();
    ~ZYRPlaybackLogic() override;

private:
    friend class fnd::SingletonRegistry;
    ZYRPlaybackLogic();
};
