#pragma once
// The flight-controller logic: telemetry copies, function commands, the motor lock.
// So far the bare singleton: the start-up creates it in its place in the
// order of the application's singletons; what it does comes later.

#include <memory>

#include "protocol/product/ZYRLogic.h"

namespace fnd {
class SingletonRegistry;
}

class ZYRMCLogic : public ZYRLogic {
public:
    static std::shared_ptr<ZYRMCLogic> sharedInstance();
    ~ZYRMCLogic() override;

private:
    friend class fnd::SingletonRegistry;
    ZYRMCLogic();
};
