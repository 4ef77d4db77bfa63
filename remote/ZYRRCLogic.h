#pragma once
// The remote-controller logic: the application's one model of the remote
// controller the phone is cabled to. Keeps its state as the controller
// reports it (role, master/slave function, search mode, name, password,
// linked controllers, custom buttons, GPS fix), re-reads it at every
// link-up and resets it at every link loss, turns the channel push into
// custom-button notifications, sets the controller's clock and offers the
// commands of the settings screens. Changes are reported through the sync
// blocks: one call on the main queue at registration, then one after every
// real change, each passing the value current when it runs. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZYRMidware/ZYRDataMembers.h"
#include "fnd/Observation.h"
#include "geo/Location.h"
#include "protocol/commands/ZYRRCRecords.h"
#include "protocol/product/ZYRLogic.h"
#include "remote/ZYRRCModel.h"

class ZYRData;

namespace fnd {
class SingletonRegistry;
class Timer;
}  // namespace fnd

class ZYRRCLogic : public ZYRLogic {
public:
    using RCList = std::optional<std::vector<ZYRRCModel>>;
    static constexpr double kSearchSeconds = 6.0;
    static constexpr double kRefreshRCListInterval = 1.0;
    static constexpr double kRTCRetryInterval = 1.0;
    static constexpr unsigned kRTCRetryTime = 3;
    // What a gimbal-control request that got no reply reports.
    static constexpr int kGimbalControlRightNoReply = 2;

    static std::shared_ptr<ZYRRCLogic> sharedInstance();
    ~ZYRRCLogic() override;

    // ---- state ------------------------------------------------------------
    // The last GPS record of the controller's push that passed the GPS
    // check, or null before the first one since the link came up.
    const RCGPSInfo* gpsInfo() const { return gpsInfo_ ? &*gpsInfo_ : nullptr; }
    // The record's position (bytes 7 and 11, 1e-7 degrees), invalid without
    // a record; no other check: callers needing a fix check gpsInfo first.
    geo::Coordinate rcCoordinate() const;

    std::uint32_t rcType() const { return rcType_; }  // 0 master, 1 slave
    bool isSlaverFuncOpen() const { return isSlaverFuncOpen_; }
    bool isSearching() const { return isSearching_; }
    const std::optional<std::string>& rcName() const { return rcName_; }
    const std::optional<std::string>& rcPassword() const { return rcPassword_; }
    // The master the pilot picked to link to (set by the settings panel).
    const std::optional<ZYRRCModel>& readyConnectRC() const { return readyConnectRC_; }
    void setReadyConnectRC(std::optional<ZYRRCModel> model) { readyConnectRC_ = std::move(model); }
    const std::optional<ZYRRCModel>& connectedRC() const { return connectedRC_; }
    // The controller that last asked for the gimbal (kept after the answer).
    const std::optional<ZYRRCModel>& requestControlRC() const { return requestControlRC_; }
    const RCList& masterRCList() const { return masterRCList_; }
    const RCList& slaverRCList() const { return slaverRCList_; }
    // The master's stick mode (5-byte ControlModeData) and the wheel's gimbal
    // speeds (3-byte RCGimbalSpeed), read and written through their packets.
    const std::shared_ptr<ZYRData>& controlMode() const { return controlMode_; }
    const std::shared_ptr<ZYRData>& gimbalChannelContrlSpeed() const { return gimbalChannelContrlSpeed_; }
    std::uint8_t customFunctionIndexOfButton1() const { return customFunctionIndexOfButton1_; }
    std::uint8_t customFunctionIndexOfButton2() const { return customFunctionIndexOfButton2_; }
    const RcParamData& preChannelParamsStruct() const { return preChannelParamsStruct_; }
    bool isRefreshingRCList() const { return refreshRCTimer_ != nullptr; }

    // Store the value; only on a real change, queue the registered blocks.
    // Setting the role also reloads the custom-function table for it.
    void setRcType(std::uint32_t type);
    void setIsSlaverFuncOpen(bool open);
    void setIsSearching(bool searching);
    void setRcName(std::optional<std::string> name);
    void setRcPassword(std::optional<std::string> password);
    // Always stored; reported when the new or the old list exists.
    void setMasterRCList(RCList list);
    // Neither stored nor reported when equal element by element.
    void setSlaverRCList(RCList list);

    // ---- change reporting (a null block does nothing) -------------------------
    void syncTopBarRcType(std::function<void(std::uint32_t)> block);
    void syncTopBarIsSlaverFuncOpenBlock(std::function<void(bool)> block);
    void syncRCType(std::function<void(std::uint32_t)> block);
    void syncIsSlaverFuncOpen(std::function<void(bool)> block);
    void syncMasterRCList(std::function<void(const RCList&)> block);
    void syncSlaverRCList(std::function<void(const RCList&)> block);
    void syncRCName(std::function<void(const std::optional<std::string>&)> block);
    void syncRCPassword(std::function<void(const std::optional<std::string>&)> block);
    void syncSearchMode(std::function<void(bool)> block);
    void syncCustomFunctionOfButton1(std::function<void(std::uint8_t)> block);
    void syncCustomFunctionOfButton2(std::function<void(std::uint8_t)> block);
    // The master's side of the gimbal-control right: stored only, called at
    // once with the asking controller's name on each request.
    void needResponseGimbalControlRight(std::function<void(const std::string&)> block);

    // ---- role, function, buttons, stick modes, clock ------------------------
    // Not confirmed: the new value shows at once.
    void setupRCType(std::uint32_t type);
    // Optimistic; an error reply puts the other value back.
    void setupFuncOpen(bool open);
    void setupCustomFunctionOfButton1(std::uint8_t index);
    void setupCustomFunctionOfButton2(std::uint8_t index);
    // Written through the parameter store; a failed write reads the value back.
    void setupMasterMode(const ControlModeData& mode);
    void setupSlaverMode(const ControlModeData& mode);
    void requestMasterMode();
    void requestSlaverMode();
    // The physical channel (0-3) carrying a stick function (1-4) in the
    // master's stick mode; USA mode while the mode is not known.
    int channelForType(int type) const;
    // Command 49 with the phone's local time.
    void syncMobileTimeToRC();
    // Posts (and logs) the notification of the function in the current
    // table; nothing for "not set" or an index the table lacks.
    void postNotificationOfFunctionIndex(std::uint8_t index);
    // A master toggles "RC_GimbalControlMode" between 2 and 0; a slave does nothing.
    void switchWheelGimbalControl();

    // ---- master and slave controllers -----------------------------------------
    // Written when different; stored on the reply (the name as the
    // controller keeps it: at most 6 bytes of whole characters).
    void setupName(const std::string& name);
    void setupPassword(const std::string& password);
    void setupSearchMode(bool search);
    // One 6-second search; nothing while searching.
    void startSearchMode();
    void startRefreshRCList();
    void stopRefreshRCList();
    void refreshRCList();
    // Links this controller, as a slave, to a master: exactly one of the
    // three blocks runs.
    void requestToMonitor(std::uint32_t masterID, const std::string& name, const std::string& password,
                          std::function<void()> success, std::function<void()> failed, std::function<void()> timeout);
    // The slave's side: the reply's result, or 2 without a reply in 6.0 s.
    void requestGimbalControlRight(std::function<void(int)> block);
    // Answers the last request: result 0 agree, 1 refuse; not confirmed.
    void responseGimbalControlRight(bool agree);
    // Command 23; the slave's model takes the byte in place (not reported).
    void setupSlaver(std::uint32_t slaverID, std::uint8_t rights);

    // The connection handler: re-reads everything with the link up, resets without it.
    void syncData();

private:
    friend class fnd::SingletonRegistry;
    ZYRRCLogic();
    void setDefaults();
    void listenPacks();
    void receiveChannelParams(const RcParamData& params);
    void queueCall(std::function<void(ZYRRCLogic&)> call);
    void reportButtons();

    std::uint32_t rcType_ = 0;
    bool isSlaverFuncOpen_ = false;
    bool isSearching_ = false;
    std::optional<std::string> rcName_;
    std::optional<std::string> rcPassword_;
    std::optional<ZYRRCModel> readyConnectRC_;
    std::optional<ZYRRCModel> connectedRC_;
    std::optional<ZYRRCModel> requestControlRC_;
    std::uint16_t requestControlSeqNum_ = 0;
    RCList masterRCList_;
    RCList slaverRCList_;
    std::shared_ptr<ZYRData> controlMode_;
    std::shared_ptr<ZYRData> gimbalChannelContrlSpeed_;
    ZYRDataMembers members_{"ZYRRCLogic"};
    std::optional<RCGPSInfo> gpsInfo_;
    std::uint8_t customFunctionIndexOfButton1_ = 255;
    std::uint8_t customFunctionIndexOfButton2_ = 255;
    RcParamData preChannelParamsStruct_{};
    std::shared_ptr<fnd::Timer> refreshRCTimer_;
    unsigned searchPeriod_ = 0;  // the 6 s end of an older search does not end a newer one

    std::function<void(std::uint32_t)> topBarRCTypeBlock_;
    std::function<void(bool)> topBarIsSlaverFuncOpenBlock_;
    std::function<void(std::uint32_t)> syncRCTypeBlock_;
    std::function<void(bool)> syncIsSlaverFuncOpenBlock_;
    std::function<void(const RCList&)> syncMasterListBlock_;
    std::function<void(const RCList&)> syncSlaverListBlock_;
    std::function<void(const std::optional<std::string>&)> syncRCNameBlock_;
    std::function<void(const std::optional<std::string>&)> syncRCPasswordBlock_;
    std::function<void(bool)> syncSearchModeBlock_;
    std::function<void(std::uint8_t)> syncCustomFunctionOfButton1Block_;
    std::function<void(std::uint8_t)> syncCustomFunctionOfButton2Block_;
    std::function<void(const std::string&)> needResponseGimbalControlRightBlock_;

    // Queued calls and completions hold this weakly: none runs after the
    // logic is gone. Also the parameter store's target.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::vector<fnd::Observation> observations_;
};
