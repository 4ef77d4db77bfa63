#pragma once
// The remote-controller logic: role, linking, stick modes, custom buttons, GPS.
// So far the bare singleton: the start-up creates it in its place in the
// order of the application's singletons; what it does comes later.

#include <memory>

#include "protocol/product/ZYRLogic.h"

namespace fnd {
class SingletonRegistry;
}

class ZYRRCLogic : public ZYRLogic {
public:
    static std::shared_ptr<ZYRRCLogic> sharedInstance();
    ~ZYRRCLogic() override;

private:
    friend class fnd::SingletonRegistry;
    ZYRRCLogic();
};
