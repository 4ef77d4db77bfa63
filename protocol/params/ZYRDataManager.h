#pragma once
// The application-wide store of named device parameters ("Camera_ISO",
// "MC_g_config.device.is_locked_0"). Screens read, write and subscribe by
// full name; the store picks each parameter's command, sends it through the
// pack manager, turns the packet's completion into a ParamState, fills
// parameters from the modules' pushes and forgets values when the link or
// the owning module is lost.
//
// Public operations are called on the main thread (checked in debug builds);
// every completion runs on the main queue. Every reader is completed exactly
// once: with the value or with the failure; every write ends in exactly one
// completion.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ZYRMidware/ZYRComm/ZYRCommStatusListener.h"
#include "fnd/Data.h"
#include "fnd/Observation.h"
#include "fnd/Value.h"
#include "protocol/frame/ZYRBasePack.h"
#include "protocol/params/MCParamHashList.h"
#include "protocol/params/ZYRParamValue.h"

namespace fnd {
class SingletonRegistry;
struct Notification;
}

class ZYRDataManager : public ZYRCommStatusListener, public std::enable_shared_from_this<ZYRDataManager> {
public:
    using ValuePtr = std::shared_ptr<ZYRParamValue>;
    using Target = std::shared_ptr<void>;

    static std::shared_ptr<ZYRDataManager> sharedInstance();
    ~ZYRDataManager() override;

    // ---- public operations (main thread) ----------------------------------
    static ValuePtr paramValueByName(const std::string& name);
    // Reads once. The completion runs only while the returned observation
    // lasts (keep it as a member).
    [[nodiscard]] static fnd::Observation readByName(const std::string& name, ZYRParamCompletion completion);
    [[nodiscard]] static fnd::Observation readByNameArray(const std::vector<std::string>& names,
                                                          ZYRParamCompletion completion);
    // Reads a value into the store; nobody is told (subscribers hear of a change).
    static void fetchByName(const std::string& name);
    // Subscribes to a parameter for as long as the returned observation
    // lasts. Completions run on the main queue.
    [[nodiscard]] static fnd::Observation autoRefreshByName(const std::string& name, ZYRParamCompletion completion);
    // Subscribes to flight-controller parameters by hash: the number of
    // hashes requested (at most 10), or -1, goes to `requested` when given.
    [[nodiscard]] static fnd::Observation autoRefreshByParamNames(const std::vector<std::string>& names,
                                                                  std::uint32_t frequency, std::uint32_t groupIndex,
                                                                  ZYRParamCompletion completion,
                                                                  int* requested = nullptr);
    static void writeByName(const std::string& name, const fnd::Value& number, const Target& target,
                            ZYRParamCompletion completion);
    static void writeByName(const std::string& name, const void* bytes, int length, const Target& target,
                            ZYRParamCompletion completion);
    // The success completion on success; otherwise the failure completion
    // with the value the device holds after a read-back (state 1), or with
    // the read-back's failure. Exactly one of the two runs.
    static void writeByName(const std::string& name, const fnd::Value& number, const Target& target,
                            ZYRParamCompletion completionSuccess, ZYRParamCompletion orCompletionFailed);
    static void resetCacheByDevice(const std::string& setName);
    static void fetchMCHashParamBytes(const std::uint8_t* bytes, int length);
    // The hash of a flight-controller parameter by full name (for the reset
    // packet of the settings screens).
    static std::optional<std::uint32_t> hashByName(const std::string& name);

    // ---- instance operations -----------------------------------------------
    void initCacheByPlist(const std::string& name);
    void initCmdListToBeRunOnceStart();
    void resetCache();
    void resetCacheByDeviceName(const std::string& setName);
    void runCmdToLoadControlStateData();
    void sendCmdReadParam(const ValuePtr& value);
    void sendCmdWriteParam(const ValuePtr& value);
    void sendMCCmdReadHashParam(const ValuePtr& value);
    void sendMCCmdReadHashParams(const std::vector<ValuePtr>& values);
    void sendMCCmdWriteHashParam(const ValuePtr& value);
    int sendCommandForAutoRefreshHashParamValues(const std::vector<ValuePtr>& values, std::uint32_t groupIndex,
                                                 std::uint32_t frequency);
    // Hands every record of a body to its parameter; returns those delivered.
    std::set<ZYRParamValue*> deliverHashRecords(const std::uint8_t* bytes, int length);
    void receiveDeviceNotification(const fnd::Notification& note);

    // ---- the push bridge -------------------------------------------------------
    void listenPushPack();
    void checkPushCaptureParamPack(const ZYRPackPtr& pack);
    void fetchRadioConf();
    void writeVoltageWarning(const std::uint8_t* bytes, int length, const ValuePtr& value);
    void writeSeriousVoltageWarning(const std::uint8_t* bytes, int length, const ValuePtr& value);
    void writePictureStyle(std::uint32_t style, const ValuePtr& value);
    void writeIOCOpen(const fnd::Value& number, const ValuePtr& value);
    void writeOFDMIsAuto(const fnd::Value& number, const ValuePtr& value);
    void writeOFDMChannel(const fnd::Value& number, const ValuePtr& value);
    void writeOFDMMCS(const fnd::Value& number, const ValuePtr& value);

    // ---- ZYRCommStatusListener -------------------------------------------------
    void onCommConnectSuccessed() override {}
    void onCommConnectBroken() override { resetCache(); }

    // ---- inspection ----------------------------------------------------------
    const MCParamHashList& mcParamHashList() const { return mcParamHashList_; }
    const std::vector<std::string>& controlStateCommands() const { return controlStateCommands_; }
    const std::map<std::string, ValuePtr>& paramCache() const { return paramCache_; }
    const std::map<std::string, std::map<std::string, ValuePtr>>& devicesParamCache() const { return devicesParamCache_; }
    const std::map<std::uint16_t, ValuePtr>& indexCache() const { return indexCache_; }
    const std::map<std::uint32_t, ValuePtr>& hashCache() const { return hashCache_; }
    ValuePtr valueNamed(const std::string& name) const;

private:
    friend class fnd::SingletonRegistry;
    ZYRDataManager();
    void setUp();
    void deliver(const char* name, const void* bytes, int length);
    void deliverByte(const char* name, std::uint8_t byte) { deliver(name, &byte, 1); }
    bool writeDedicated(const std::string& name, const fnd::Value& number, const ValuePtr& value);
    void sendDedicated(const ZYRPackPtr& pack, const ValuePtr& value, const std::optional<fnd::Data>& mask);
    std::int32_t hideVersion() const;
    // The work of the public reads and subscriptions (both forms).
    void readInstance(const std::string& name, const Target& target, ZYRParamCompletion completion);
    void readArrayInstance(const std::vector<std::string>& names, const Target& target, ZYRParamCompletion completion);
    void autoRefreshInstance(const std::string& name, const Target& target, ZYRParamCompletion completion);
    int autoRefreshGroupInstance(const std::vector<std::string>& names, std::uint32_t frequency,
                                 std::uint32_t groupIndex, const Target& target, ZYRParamCompletion completion);
    void writeNumberInstance(const std::string& name, const fnd::Value& number, const Target& target,
                             ZYRParamCompletion completion);
    void writeBytesInstance(const std::string& name, const void* bytes, int length, const Target& target,
                            ZYRParamCompletion completion);

    MCParamHashList mcParamHashList_;
    std::vector<std::string> controlStateCommands_;
    std::map<std::string, ValuePtr> paramCache_;
    std::map<std::string, std::map<std::string, ValuePtr>> devicesParamCache_;
    std::map<std::uint16_t, ValuePtr> indexCache_;
    std::map<std::uint32_t, ValuePtr> hashCache_;
    // Read requests in flight per value (main thread): a request cancelled
    // by a newer one leaves its readers to the newer one's reply.
    std::map<const ZYRParamValue*, int> pendingReads_;
    fnd::Observation deviceConnection_;
};
