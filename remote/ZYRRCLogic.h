#pragma once
// The remote-controller logic: role, linking, stick modes, custom buttons, GPS.
// So far the singleton that the start-up creates in its place in the order
// of the application's singletons, and the controller's last GPS record.

#include <memory>
#include <optional>
#include <vector>

#include "fnd/Observation.h"
#include "protocol/commands/ZYRRCRecords.h"
#include "protocol/product/ZYRLogic.h"

namespace fnd {
class SingletonRegistry;
}

class ZYRRCLogic : public ZYRLogic {
public:
    static std::shared_ptr<ZYRRCLogic> sharedInstance();
    ~ZYRRCLogic() override;

    // The last GPS record of the remote controller's push that passed the
    // GPS check, or null before the first such push since the link came up
    // (a record from before a link loss is not the controller's position
    // any more). Main thread.
    const RCGPSInfo* gpsInfo() const { return gpsInfo_ ? &*gpsInfo_ : nullptr; }

private:
    friend class fnd::SingletonRegistry;
    ZYRRCLogic();

    std::optional<RCGPSInfo> gpsInfo_;
    std::vector<fnd::Observation> observations_;
};
