#pragma once
// The modules' parameters as the emulated devices keep them: the same list
// the application loads ("ParamList.plist"), with plausible values. Answers
// the get and set commands of each parameter, the flight controller's hash
// reads, writes, resets and group subscriptions (pushed on fnd::Clock timers
// at the subscribed rate), the encoder's and the radio's configuration
// commands, and the version queries by which the application chooses its
// product.
//
// Packet in, packet out: `answer` takes a request's command set, id,
// receiver and body and gives the reply's result and body (or nothing when
// the table does not serve that command); pushes leave through the push
// sink. `installOn` plugs it into an EmulatorProtocolDevice.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fnd/Data.h"
#include "fnd/RunLoop.h"

namespace emulator {

class EmulatorProtocolDevice;

class EmulatorParameterTable : public std::enable_shared_from_this<EmulatorParameterTable> {
public:
    struct Reply {
        std::uint8_t result = 0;
        fnd::Data body;
        // A parameter's own set command: its name and bytes before the write,
        // put back when the device's rules refuse or drop the reply.
        std::optional<std::pair<std::string, fnd::Data>> before;
    };
    // (sender type, command set, command id, body) of a push.
    using PushSink = std::function<void(std::uint8_t, std::uint8_t, std::uint8_t, const fnd::Data&)>;

    // Loads the bundle's "ParamList.plist".
    static std::shared_ptr<EmulatorParameterTable> create();
    EmulatorParameterTable();
    ~EmulatorParameterTable();
    bool load(const std::string& path);
    std::size_t size() const;

    void setRunLoop(std::shared_ptr<fnd::RunLoop> loop);
    void setPushSink(PushSink sink);

    std::optional<Reply> answer(std::uint8_t cmdSet, std::uint8_t cmdID, std::uint8_t receiverType,
                                const fnd::Data& body);

    // ---- values (full names, as the application spells them) -----------------
    std::optional<fnd::Data> value(const std::string& fullName) const;
    bool setValue(const std::string& fullName, const fnd::Data& bytes);
    // Every parameter of the command set back to its default; how many.
    std::size_t resetToDefaults(std::uint8_t cmdSet);
    // The flight controller's parameters of these u32 hashes (a reset-by-hash
    // body; unknown hashes and a short tail are skipped) back to their
    // defaults; their full names, in order.
    std::vector<std::string> resetHashesToDefaults(const fnd::Data& hashes);
    // The reset-by-hash requests (3,250) served, and the names the last one reset.
    std::size_t hashResetCount() const;
    std::vector<std::string> lastHashReset() const;
    // Writes of that parameter are refused with this result (0: accepted).
    void setWriteResult(const std::string& fullName, std::uint8_t result);
    // Byte 24 of the ground radio's version record: 1, 2 or 3 choose the product.
    void setGroundRadioProductCode(std::uint8_t code);
    std::uint8_t groundRadioProductCode() const;
    // The ground radio's 13-byte configuration (9,12): channel, automatic
    // flag and MCS are the "OFDM_" parameters, the other fields kept here.
    fnd::Data radioConf() const;

    // ---- subscriptions ------------------------------------------------------------
    std::size_t subscribedGroupCount() const;
    void stopSubscriptions();
    // One push of every subscribed group now.
    void pushSubscribedGroups();

    static std::uint32_t nameHash(const std::string& shortName);

private:
    struct Param {
        std::string name;  // full name
        std::string shortName;
        std::uint8_t cmdSet = 0;
        int getID = -1, setID = -1, pushID = -1;
        int length = 0;
        int type = 0;
        bool isParam = false;
        std::uint32_t hash = 0;
        fnd::Data bytes;
        fnd::Data defaults;  // the value it starts with and resets to
        std::uint8_t writeResult = 0;
    };
    struct Group {
        std::uint8_t index = 0;
        std::vector<std::uint32_t> hashes;
        std::shared_ptr<fnd::Timer> timer;
    };
    Param* byName(const std::string& name);
    const Param* byName(const std::string& name) const;
    Param* byCommand(std::uint8_t cmdSet, int id, bool set);
    fnd::Data recordOf(const Param& p) const;
    void subscribe(std::uint8_t group, std::uint8_t frequency, std::vector<std::uint32_t> hashes);
    void pushGroup(std::uint8_t group);
    std::optional<Reply> answerCommon(std::uint8_t cmdID, std::uint8_t receiverType, const fnd::Data& body);
    std::optional<Reply> answerMC(std::uint8_t cmdID, const fnd::Data& body);
    std::optional<Reply> answerDM368(std::uint8_t cmdID, const fnd::Data& body);
    std::optional<Reply> answerOFDM(std::uint8_t cmdID, const fnd::Data& body);
    fnd::Data radioConfLocked() const;

    mutable std::recursive_mutex mutex_;
    std::vector<Param> params_;
    std::map<std::uint32_t, std::size_t> byHash_;
    std::map<std::uint8_t, Group> groups_;
    std::shared_ptr<fnd::RunLoop> loop_;
    PushSink sink_;
    std::uint8_t productCode_ = 1;
    // Retransmission on, single video output, half the bandwidth for video.
    fnd::Data radioConf_{0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 50, 0};
    std::size_t hashResets_ = 0;
    std::vector<std::string> lastHashReset_;
};

// Lets the device answer what the table serves (the device still builds the
// frame, keeps its delay and drop rules; a parameter write whose reply a rule
// refuses or drops is undone) and sends the table's pushes. It
// takes the device's request handler. The device must outlive the table's
// pushes: stopSubscriptions() and setPushSink(nullptr) before it goes.
void installParameterTable(EmulatorProtocolDevice& device, const std::shared_ptr<EmulatorParameterTable>& table);

}  // namespace emulator
