#pragma once
// Remote-controller commands: channels, GPS and clock, name and password,
// master and slave controllers, the gimbal-control right, calibration, stick
// modes, custom buttons and pairing. Classes marked "no result byte" take
// their reply body straight after the extended header.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fnd/Date.h"
#include "protocol/commands/ZYRCommandPack.h"
#include "protocol/commands/ZYRRCPack.h"
#include "protocol/commands/ZYRRCRecords.h"

// A position as the remote controller's GPS push gives it.
struct ZYRRCLocation {
    double latitude = 0;            // degrees
    double longitude = 0;           // degrees
    double altitude = 0;
    double horizontalAccuracy = 0;
    double verticalAccuracy = 0;
    double course = 0;
    double speed = 0;               // m/s
    fnd::Date timestamp;
};

class ZYRRCGetLogicChannelParamsPack : public ZYRCommandPack<ZYRRCPack, ZYRNoBody, RCLogicChannelParams> {
    ZYR_COMMAND(ZYRRCGetLogicChannelParamsPack, ZYRRCPack, 1)
};

// 0 ask the state, 1 record the centres, 2 record the limits, 3 leave calibration.
class ZYRRCCalibrateChannelsPack : public ZYRCommandPack<ZYRRCPack, std::uint8_t, std::uint8_t> {
    ZYR_COMMAND(ZYRRCCalibrateChannelsPack, ZYRRCPack, 3)
public:
    static std::shared_ptr<ZYRRCCalibrateChannelsPack> packWithCalibrateState(std::uint8_t state) {
        return zyrPackWithValue<ZYRRCCalibrateChannelsPack>(state);
    }
};

class ZYRRCPushChannelParamsPack : public ZYRCommandPack<ZYRRCPack, RcParamData> {
    ZYR_COMMAND(ZYRRCPushChannelParamsPack, ZYRRCPack, 5)
};

class ZYRRCSetHostSlavePack : public ZYRCommandPack<ZYRRCPack, RCHostSlaveRole> {
    ZYR_COMMAND(ZYRRCSetHostSlavePack, ZYRRCPack, 6)
public:
    // The role in bits 6-7 of the body byte.
    static std::shared_ptr<ZYRRCSetHostSlavePack> packWithType(std::uint8_t role) {
        return zyrPackWithRecord<ZYRRCSetHostSlavePack>(RCHostSlaveRole::make(role));
    }
};

class ZYRRCGetHostSlavePack : public ZYRCommandPack<ZYRRCPack, ZYRNoBody, RCHostSlaveRole, ZYRCommandNoResult> {
    ZYR_COMMAND(ZYRRCGetHostSlavePack, ZYRRCPack, 7)
public:
    static std::shared_ptr<ZYRRCGetHostSlavePack> packForRequest() { return ZYRBasePack::createRequest<ZYRRCGetHostSlavePack>(); }
    std::uint8_t mode() const { return responseRecord().role(); }
};

class ZYRRCSetRCNamePack : public ZYRCommandPack<ZYRRCPack, RCName> {
    ZYR_COMMAND(ZYRRCSetRCNamePack, ZYRRCPack, 8)
public:
    static std::shared_ptr<ZYRRCSetRCNamePack> packWithType(const RCName& name) { return zyrPackWithRecord<ZYRRCSetRCNamePack>(name); }
    // At most 6 bytes of the name's UTF-8 form, cut at a whole character,
    // zero-filled; null for no name.
    static std::shared_ptr<ZYRRCSetRCNamePack> packWithRCName(const std::optional<std::string>& name);
};

class ZYRRCGetRCNamePack : public ZYRCommandPack<ZYRRCPack, ZYRNoBody, RCName, ZYRCommandNoResult> {
    ZYR_COMMAND(ZYRRCGetRCNamePack, ZYRRCPack, 9)
public:
    static std::shared_ptr<ZYRRCGetRCNamePack> packForRequest() { return ZYRBasePack::createRequest<ZYRRCGetRCNamePack>(); }
    // The 6 bytes up to the first zero; nullopt for a missing or short body.
    std::optional<std::string> rcName() const;
};

class ZYRRCSetRCPasswordPack : public ZYRCommandPack<ZYRRCPack, ZYRU16Body> {
    ZYR_COMMAND(ZYRRCSetRCPasswordPack, ZYRRCPack, 10)
public:
    static std::shared_ptr<ZYRRCSetRCPasswordPack> packWithType(std::uint16_t password) { return zyrPackWithValue<ZYRRCSetRCPasswordPack>(password); }
    // The text's integer value; null for a value outside 0 ... 65535.
    static std::shared_ptr<ZYRRCSetRCPasswordPack> packWithPassword(const std::string& password);
};

class ZYRRCGetRCPasswordPack : public ZYRCommandPack<ZYRRCPack, ZYRNoBody, ZYRU16Body, ZYRCommandNoResult> {
    ZYR_COMMAND(ZYRRCGetRCPasswordPack, ZYRRCPack, 11)
public:
    static std::shared_ptr<ZYRRCGetRCPasswordPack> packForRequest() { return ZYRBasePack::createRequest<ZYRRCGetRCPasswordPack>(); }
    // "%04u", or "0000" above 9999; nullopt without a body.
    std::optional<std::string> rcPassword() const;
};

class ZYRRCSetHostIDPasswordPack : public ZYRCommandPack<ZYRRCPack, RCHostIDPassword> {
    ZYR_COMMAND(ZYRRCSetHostIDPasswordPack, ZYRRCPack, 12)
public:
    static std::shared_ptr<ZYRRCSetHostIDPasswordPack> packWithType(const RCHostIDPassword& value) {
        return zyrPackWithRecord<ZYRRCSetHostIDPasswordPack>(value);
    }
    // The id, at most 6 bytes of the name (whole characters, zero-filled), the password, 0.
    static std::shared_ptr<ZYRRCSetHostIDPasswordPack> packWithRC(std::uint32_t rcID, const std::string& name,
                                                                  std::uint16_t passwordValue);
    // The same with the password text's value; null outside 0 ... 65535.
    static std::shared_ptr<ZYRRCSetHostIDPasswordPack> packWithRC(std::uint32_t rcID, const std::string& name,
                                                                  const std::string& password);
};

class ZYRRCGetHostIDPasswordPack : public ZYRCommandPack<ZYRRCPack, ZYRNoBody, RCHostIDPassword, ZYRCommandNoResult> {
    ZYR_COMMAND(ZYRRCGetHostIDPasswordPack, ZYRRCPack, 13)
public:
    static std::shared_ptr<ZYRRCGetHostIDPasswordPack> packForRequest() { return ZYRBasePack::createRequest<ZYRRCGetHostIDPasswordPack>(); }
    std::uint32_t hostID() const { return u32At(0); }
    // The 6 name bytes up to the first zero or after the sixth byte.
    std::optional<std::string> hostName() const;
    std::uint16_t hostPassword() const { return u16At(10); }
};

class ZYRRCGetAvailableHostsPack : public ZYRCommandPack<ZYRRCPack, ZYRNoBody, ZYRNoBody, ZYRCommandNoResult | ZYRCommandVariable> {
    ZYR_COMMAND(ZYRRCGetAvailableHostsPack, ZYRRCPack, 14)
public:
    // Whole 11-byte entries of the reply, set when a body is handled.
    const std::optional<std::vector<RCHostInfo>>& hosts() const { return hosts_; }
    void handleBody(const std::uint8_t* body, int length) override;

private:
    std::optional<std::vector<RCHostInfo>> hosts_;
};

// 1 starts searching for masters.
class ZYRRCSetSearchModePack : public ZYRCommandPack<ZYRRCPack, std::uint8_t> {
    ZYR_COMMAND(ZYRRCSetSearchModePack, ZYRRCPack, 15)
public:
    static std::shared_ptr<ZYRRCSetSearchModePack> packWithSearchMode(std::uint8_t mode) { return zyrPackWithValue<ZYRRCSetSearchModePack>(mode); }
};

class ZYRRCGetSearchModePack : public ZYRCommandPack<ZYRRCPack, ZYRNoBody, std::uint8_t, ZYRCommandNoResult> {
    ZYR_COMMAND(ZYRRCGetSearchModePack, ZYRRCPack, 16)
public:
    std::uint8_t isOpen() const { return u8At(0); }
};

class ZYRRCSetSlaverFuncOpenPack : public ZYRCommandPack<ZYRRCPack, std::uint8_t> {
    ZYR_COMMAND(ZYRRCSetSlaverFuncOpenPack, ZYRRCPack, 17)
public:
    static std::shared_ptr<ZYRRCSetSlaverFuncOpenPack> packForRequest(std::uint8_t open) { return zyrPackWithValue<ZYRRCSetSlaverFuncOpenPack>(open); }
};

class ZYRRCGetSlaverFuncOpenPack : public ZYRCommandPack<ZYRRCPack, ZYRNoBody, std::uint8_t, ZYRCommandNoResult> {
    ZYR_COMMAND(ZYRRCGetSlaverFuncOpenPack, ZYRRCPack, 18)
public:
    static std::shared_ptr<ZYRRCGetSlaverFuncOpenPack> packForRequest() { return ZYRBasePack::createRequest<ZYRRCGetSlaverFuncOpenPack>(); }
    std::uint8_t isOpen() const { return u8At(0); }
};

// From the device: a slave asks to join.
class ZYRRCSlaverRequestPack : public ZYRCommandPack<ZYRRCPack, RCIdentity, std::uint8_t, ZYRCommandNoResult> {
    ZYR_COMMAND(ZYRRCSlaverRequestPack, ZYRRCPack, 19)
public:
    std::uint32_t slaverIDFromRequest() const { return u32At(0); }
    std::optional<std::string> slaverNameFromRequest() const { return std::nullopt; }
};

class ZYRRCGetSlaversListPack : public ZYRCommandPack<ZYRRCPack, ZYRNoBody, ZYRNoBody, ZYRCommandNoResult | ZYRCommandVariable> {
    ZYR_COMMAND(ZYRRCGetSlaversListPack, ZYRRCPack, 20)
public:
    static std::shared_ptr<ZYRRCGetSlaversListPack> packForRequest() { return ZYRBasePack::createRequest<ZYRRCGetSlaversListPack>(); }
    // Whole 12-byte entries; nullopt for a missing or shorter body.
    std::optional<std::vector<RCSlaveInfo>> slaversList() const;
};

class ZYRRCDeleteSlaverPack : public ZYRCommandPack<ZYRRCPack, ZYRU32Body> {
    ZYR_COMMAND(ZYRRCDeleteSlaverPack, ZYRRCPack, 21)
public:
    static std::shared_ptr<ZYRRCDeleteSlaverPack> packetForSlaverID(std::uint32_t slaverID) { return zyrPackWithValue<ZYRRCDeleteSlaverPack>(slaverID); }
};

class ZYRRCDeleteMasterPack : public ZYRCommandPack<ZYRRCPack, ZYRU32Body> {
    ZYR_COMMAND(ZYRRCDeleteMasterPack, ZYRRCPack, 22)
};

class ZYRRCSetSlaverControlRightPack : public ZYRCommandPack<ZYRRCPack, RCSlaverControlRight> {
    ZYR_COMMAND(ZYRRCSetSlaverControlRightPack, ZYRRCPack, 23)
public:
    static std::shared_ptr<ZYRRCSetSlaverControlRightPack> packWithSlaverID(std::uint32_t slaverID, std::uint8_t rights) {
        return zyrPackWithRecord<ZYRRCSetSlaverControlRightPack>(RCSlaverControlRight{slaverID, rights});
    }
};

class ZYRRCGetSlaverControlRightPack : public ZYRCommandPack<ZYRRCPack, ZYRNoBody, ZYRNoBody, ZYRCommandNoResult | ZYRCommandVariable> {
    ZYR_COMMAND(ZYRRCGetSlaverControlRightPack, ZYRRCPack, 24)
public:
    std::optional<std::vector<RCSlaveInfo>> slaverRightsList() const;
};

class ZYRRCSetControlModePack : public ZYRCommandPack<ZYRRCPack, ControlModeData> {
    ZYR_COMMAND(ZYRRCSetControlModePack, ZYRRCPack, 25)
};

class ZYRRCGetControlModePack : public ZYRCommandPack<ZYRRCPack, ZYRNoBody, ControlModeData> {
    ZYR_COMMAND(ZYRRCGetControlModePack, ZYRRCPack, 26)
};

// The body is what the remote controller sent; readers copy 30 bytes.
class ZYRRCPushGPSInfoPack : public ZYRCommandPack<ZYRRCPack, ZYRNoBody, ZYRNoBody, ZYRCommandVariable> {
    ZYR_COMMAND(ZYRRCPushGPSInfoPack, ZYRRCPack, 27)
public:
    RCGPSInfo gpsInfo() const { return bodyRecord<RCGPSInfo>(); }
    // nullopt unless the record passes checkGPSInfo.
    std::optional<ZYRRCLocation> currentLocation() const;
};

// The body is what the remote controller sent; byte 4 is the charge.
class ZYRRCPushBatteryPack : public ZYRCommandPack<ZYRRCPack, ZYRNoBody, ZYRNoBody, ZYRCommandVariable> {
    ZYR_COMMAND(ZYRRCPushBatteryPack, ZYRRCPack, 30)
public:
    std::uint8_t batteryPercent() const { return bodyRecord<RCBatteryPush>().percent; }
};

// A slave asks the master for the gimbal.
class ZYRRCRequestGimbalControlRightPack : public ZYRCommandPack<ZYRRCPack> {
    ZYR_COMMAND(ZYRRCRequestGimbalControlRightPack, ZYRRCPack, 34)
public:
    // Retry interval 6.0 s, no retry: the master's pilot has time to answer.
    static std::shared_ptr<ZYRRCRequestGimbalControlRightPack> packForRequest();
};

// From the device: the asking slave; the master answers with the low 16
// bits of its id and result 0 (yes) or 1 (no).
class ZYRRCResponseGimbalControlRightPack : public ZYRCommandPack<ZYRRCPack, RCIdentity, ZYRU16Body> {
    ZYR_COMMAND(ZYRRCResponseGimbalControlRightPack, ZYRRCPack, 35)
public:
    static std::shared_ptr<ZYRRCResponseGimbalControlRightPack> responseForOk(bool ok, std::uint16_t slaverID);
};

class ZYRRCSetSlaverControlModePack : public ZYRCommandPack<ZYRRCPack, ControlModeData> {
    ZYR_COMMAND(ZYRRCSetSlaverControlModePack, ZYRRCPack, 41)
public:
    static std::shared_ptr<ZYRRCSetSlaverControlModePack> packWithControlMode(const ControlModeData& mode) {
        return zyrPackWithRecord<ZYRRCSetSlaverControlModePack>(mode);
    }
};

class ZYRRCGetSlaverControlModePack : public ZYRCommandPack<ZYRRCPack, ZYRNoBody, ControlModeData> {
    ZYR_COMMAND(ZYRRCGetSlaverControlModePack, ZYRRCPack, 42)
};

class ZYRRCSetGimbalControlSpeedPack : public ZYRCommandPack<ZYRRCPack, RCGimbalSpeed> {
    ZYR_COMMAND(ZYRRCSetGimbalControlSpeedPack, ZYRRCPack, 43)
};

class ZYRRCGetGimbalControlSpeedPack : public ZYRCommandPack<ZYRRCPack, ZYRNoBody, RCGimbalSpeed> {
    ZYR_COMMAND(ZYRRCGetGimbalControlSpeedPack, ZYRRCPack, 44)
};

class ZYRRCSetCustomFunctionsPack : public ZYRCommandPack<ZYRRCPack, RCCustomFunctions> {
    ZYR_COMMAND(ZYRRCSetCustomFunctionsPack, ZYRRCPack, 45)
public:
    static std::shared_ptr<ZYRRCSetCustomFunctionsPack> packWithFunction1Index(std::uint8_t function1, std::uint8_t function2) {
        return zyrPackWithRecord<ZYRRCSetCustomFunctionsPack>(RCCustomFunctions{function1, function2});
    }
};

class ZYRRCGetCustomFunctionsPack : public ZYRCommandPack<ZYRRCPack, ZYRNoBody, RCCustomFunctions> {
    ZYR_COMMAND(ZYRRCGetCustomFunctionsPack, ZYRRCPack, 46)
};

// 0 ask the pairing state, 1 start pairing, 2 cancel; the reply is the state.
class ZYRRCRequestPairFrequencyPack : public ZYRCommandPack<ZYRRCPack, std::uint8_t, std::uint8_t> {
    ZYR_COMMAND(ZYRRCRequestPairFrequencyPack, ZYRRCPack, 47)
public:
    static std::shared_ptr<ZYRRCRequestPairFrequencyPack> pairFrequencyPackWithCode(std::uint8_t code) {
        return zyrPackWithValue<ZYRRCRequestPairFrequencyPack>(code);
    }
};

class ZYRRCRequestSNRPack : public ZYRCommandPack<ZYRRCPack, ZYRNoBody, RCSNRData> {
    ZYR_COMMAND(ZYRRCRequestSNRPack, ZYRRCPack, 48)
};

class ZYRRCSetRTCTimePack : public ZYRCommandPack<ZYRRCPack, RCTimeData> {
    ZYR_COMMAND(ZYRRCSetRTCTimePack, ZYRRCPack, 49)
};

class ZYRRCGetRTCTimePack : public ZYRCommandPack<ZYRRCPack, ZYRNoBody, RCTimeData> {
    ZYR_COMMAND(ZYRRCGetRTCTimePack, ZYRRCPack, 50)
};

class ZYRRCSetGimbalControlGainPack : public ZYRCommandPack<ZYRRCPack, std::uint8_t> {
    ZYR_COMMAND(ZYRRCSetGimbalControlGainPack, ZYRRCPack, 51)
};

class ZYRRCGetGimbalControlGainPack : public ZYRCommandPack<ZYRRCPack, ZYRNoBody, std::uint8_t> {
    ZYR_COMMAND(ZYRRCGetGimbalControlGainPack, ZYRRCPack, 52)
};

class ZYRRCSetGimbalControlModePack : public ZYRCommandPack<ZYRRCPack, std::uint8_t> {
    ZYR_COMMAND(ZYRRCSetGimbalControlModePack, ZYRRCPack, 53)
};

class ZYRRCGetGimbalControlModePack : public ZYRCommandPack<ZYRRCPack, ZYRNoBody, std::uint8_t> {
    ZYR_COMMAND(ZYRRCGetGimbalControlModePack, ZYRRCPack, 54)
};
