#pragma once
// The gimbal logic: speed steering from a normalised offset, the attitude copy.
// So far the bare singleton: the start-up creates it in its place in the
// order of the application's singletons; what it does comes later.

#include <memory>

#include "protocol/product/ZYRLogic.h"

namespace fnd {
class SingletonRegistry;
}

class ZYRGimbalLogic : public ZYRLogic {
public:
    static std::shared_ptr<ZYRGimbalLogic> sharedInstance();
    ~ZYRGimbalLogic() override;

private:
    friend class fnd::SingletonRegistry;
    ZYRGimbalLogic();
};
