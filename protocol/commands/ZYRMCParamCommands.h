#pragma once
// Flight-controller parameters by index (241-244) and by name hash
// (247-252), and the two fly-limit packets (84, 85). The parameter packets
// carry bytes only; which parameters exist and how long their values are
// belongs to the parameter store.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fnd/Data.h"
#include "fnd/Value.h"
#include "protocol/commands/ZYRCommandPack.h"
#include "protocol/commands/ZYRMCPack.h"
#include "protocol/commands/ZYRMCRecords.h"

// Value length of a parameter by its hash, nullopt for an unknown hash.
using ZYRMCParamLengthByHash = std::function<std::optional<std::size_t>(std::uint32_t hash)>;
// Hash of a parameter by its name, nullopt for an unknown name.
using ZYRMCParamHashByName = std::function<std::optional<std::uint32_t>(const std::string& name)>;

// MCHashParamRecord entries from `offset` of a body; reading ends at an
// unknown hash or where the rest is shorter than the named parameter's value.
std::vector<MCHashParamRecord> zyrReadHashRecords(const ZYRBasePack& pack, int offset, const ZYRMCParamLengthByHash& lengthOf);

class ZYRMCReadParamsPack : public ZYRVariableLengthPack<ZYRMCPack> {
    ZYR_COMMAND(ZYRMCReadParamsPack, ZYRMCPack, 241)
public:
    // One u16 parameter index per parameter (the init forms build the same).
    static std::shared_ptr<ZYRMCReadParamsPack> packetWithParamIndex(std::uint16_t index);
    static std::shared_ptr<ZYRMCReadParamsPack> packetwithparamIndexes(const std::vector<std::uint16_t>& indexes);
};

class ZYRMCWriteParamsPack : public ZYRCommandPack<ZYRMCPack, ZYRNoBody, ZYRNoBody, ZYRCommandVariable> {
    ZYR_COMMAND(ZYRMCWriteParamsPack, ZYRMCPack, 242)
public:
    // A u16 parameter index, then the value, as the caller gives them.
    static std::shared_ptr<ZYRMCWriteParamsPack> packetWithBytes(const void* bytes, int length) {
        return zyrPackWithBytes<ZYRMCWriteParamsPack>(bytes, length);
    }
};

// Empty body: every parameter back to its default.
class ZYRMCResetParamsPack : public ZYRCommandPack<ZYRMCPack, ZYRNoBody, ZYRNoBody, ZYRCommandVariable> {
    ZYR_COMMAND(ZYRMCResetParamsPack, ZYRMCPack, 243)
};

class ZYRMCPushParamsPack : public ZYRCommandPack<ZYRMCPack, ZYRNoBody, ZYRNoBody, ZYRCommandVariable> {
    ZYR_COMMAND(ZYRMCPushParamsPack, ZYRMCPack, 244)
};

class ZYRMCRequestHashParamsPack : public ZYRCommandPack<ZYRMCPack, ZYRNoBody, ZYRNoBody, ZYRCommandVariable> {
    ZYR_COMMAND(ZYRMCRequestHashParamsPack, ZYRMCPack, 247)
};

class ZYRMCReadHashParamsPack : public ZYRCommandPack<ZYRMCPack, ZYRNoBody, ZYRNoBody, ZYRCommandVariable> {
    ZYR_COMMAND(ZYRMCReadHashParamsPack, ZYRMCPack, 248)
public:
    // One u32 per element that is a number, in order; null for a value that
    // is not an array; an empty body when no element is a number.
    static std::shared_ptr<ZYRMCReadHashParamsPack> packWithHashArray(const fnd::Value& array);
    static std::shared_ptr<ZYRMCReadHashParamsPack> packWithHashValue(std::uint32_t hash);
    // The records of a reply (after its result byte).
    std::vector<MCHashParamRecord> hashRecords(const ZYRMCParamLengthByHash& lengthOf) const {
        return zyrReadHashRecords(*this, 0, lengthOf);
    }
};

class ZYRMCWriteHashParamsPack : public ZYRCommandPack<ZYRMCPack, ZYRNoBody, ZYRNoBody, ZYRCommandVariable> {
    ZYR_COMMAND(ZYRMCWriteHashParamsPack, ZYRMCPack, 249)
public:
    // The hash, then the value bytes; null when the bytes are missing.
    static std::shared_ptr<ZYRMCWriteHashParamsPack> packWithHashValue(std::uint32_t hash, const void* bytes, int length);
    // FF FF FF FF then zeros, `length` bytes; nullopt below 5.
    static std::optional<fnd::Data> maskOneParamByLength(int length);
};

class ZYRMCResetHashParamsPack : public ZYRCommandPack<ZYRMCPack, ZYRNoBody, ZYRNoBody, ZYRCommandVariable> {
    ZYR_COMMAND(ZYRMCResetHashParamsPack, ZYRMCPack, 250)
public:
    // The hash of each element that is a text naming a known parameter, in
    // order; unknown names and other elements are skipped.
    static std::shared_ptr<ZYRMCResetHashParamsPack> packWithParams(const fnd::Array& names, const ZYRMCParamHashByName& hashOf);
};

// One byte (the subscription group), then MCHashParamRecord entries.
class ZYRMCPushHashParamsPack : public ZYRCommandPack<ZYRMCPack, ZYRNoBody, ZYRNoBody, ZYRCommandVariable> {
    ZYR_COMMAND(ZYRMCPushHashParamsPack, ZYRMCPack, 251)
public:
    std::uint8_t groupIndex() const { return u8At(0); }
    std::vector<MCHashParamRecord> hashRecords(const ZYRMCParamLengthByHash& lengthOf) const {
        return zyrReadHashRecords(*this, 1, lengthOf);
    }
};

class ZYRMCSubscribeParamsPack : public ZYRCommandPack<ZYRMCPack, ZYRNoBody, ZYRNoBody, ZYRCommandVariable> {
    ZYR_COMMAND(ZYRMCSubscribeParamsPack, ZYRMCPack, 252)
public:
    // The word, then each hash; null when the count differs from hashCount
    // or an element is not a number (hashCount 0 takes an empty or null array).
    static std::shared_ptr<ZYRMCSubscribeParamsPack> packWithSubscribeParam(MCSubscribeWord word, const fnd::Value& hashes);
    // FF: a new request cancels a waiting one of the same group.
    static fnd::Data maskData() { return fnd::Data{0xFF}; }
};

class ZYRMCSetFlightLimitPack : public ZYRCommandPack<ZYRMCPack, FlightLimitSetting, FlightLimitReply> {
    ZYR_COMMAND(ZYRMCSetFlightLimitPack, ZYRMCPack, 84)
};

class ZYRMCPushFlightLimitStatePack : public ZYRCommandPack<ZYRMCPack, FlightLimitState> {
    ZYR_COMMAND(ZYRMCPushFlightLimitStatePack, ZYRMCPack, 85)
};
