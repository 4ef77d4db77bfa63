#pragma once
// The remote-controller logic: role, linking, stick modes, custom buttons, GPS.
// So far the role (0 master, 1 slave) and the master/slave function flag,
// read back at every link-up and reset at every link loss, with the top
// bar's two report blocks, the master's side of the gimbal-control right,
// and the controller's last GPS record. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fnd/Observation.h"
#include "geo/Location.h"
#include "protocol/commands/ZYRRCRecords.h"
#include "protocol/product/ZYRLogic.h"
#include "remote/ZYRRCModel.h"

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
    // The record's position (bytes 7 and 11, 1e-7 degrees), invalid without
    // a record; no other check: callers needing a fix check gpsInfo first.
    geo::Coordinate rcCoordinate() const;

    std::uint32_t rcType() const { return rcType_; }
    bool isSlaverFuncOpen() const { return isSlaverFuncOpen_; }
    // Store the value; only on a change, queue the registered block on the
    // main queue (the call passes the value current when it runs).
    void setRcType(std::uint32_t type);
    void setIsSlaverFuncOpen(bool open);

    // Store the block (a null block does nothing), then queue one call with
    // the current value; later changes call it again. A new block replaces the old.
    void syncTopBarIsSlaverFuncOpenBlock(std::function<void(bool)> block);
    void syncTopBarRcType(std::function<void(std::uint32_t)> block);

    // The master's side: a slave asks for the gimbal (RC 35). The handler
    // (a null one is ignored) gets the asking controller's name at once.
    void needResponseGimbalControlRight(std::function<void(const std::string&)> block);
    // Answers the last request: result 0 agree, 1 refuse, with the low 16
    // bits of the asking controller's id; not confirmed.
    void responseGimbalControlRight(bool agree);
    // The controller that last asked (kept after the answer).
    const std::optional<ZYRRCModel>& requestControlRC() const { return requestControlRC_; }

    // The connection handler: with the link up, reads the function flag and
    // the role (replies only); with it down, the reset values.
    void syncData();

private:
    friend class fnd::SingletonRegistry;
    ZYRRCLogic();
    void setDefaults();
    void queueCall(std::function<void(ZYRRCLogic&)> call);

    std::uint32_t rcType_ = 0;
    bool isSlaverFuncOpen_ = false;
    std::function<void(std::uint32_t)> topBarRCTypeBlock_;
    std::function<void(bool)> topBarIsSlaverFuncOpenBlock_;
    std::function<void(const std::string&)> needResponseGimbalControlRightBlock_;
    std::optional<ZYRRCModel> requestControlRC_;
    std::uint16_t requestControlSeqNum_ = 0;
    // Queued block calls hold this weakly: none runs after the logic is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::optional<RCGPSInfo> gpsInfo_;
    std::vector<fnd::Observation> observations_;
};
