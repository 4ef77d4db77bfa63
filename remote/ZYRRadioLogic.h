#pragma once
// The ground radio's configuration and its per-channel power pushes.
// So far the bare singleton: the start-up creates it in its place in the
// order of the application's singletons; what it does comes later.

#include <memory>

#include "protocol/product/ZYRLogic.h"

namespace fnd {
class SingletonRegistry;
}

class ZYRRadioLogic : public ZYRLogic {
public:
    static std::shared_ptr<ZYRRadioLogic> sharedInstance();
    ~ZYRRadioLogic() override;

private:
    friend class fnd::SingletonRegistry;
    ZYRRadioLogic();
};
