#pragma once
// Ground video encoder parameters, read and written as lists of one-byte
// values addressed by parameter id. Both bodies vary in length.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "fnd/Data.h"
#include "fnd/Value.h"
#include "protocol/commands/ZYRCommandPack.h"
#include "protocol/commands/ZYRDM368Pack.h"

#pragma pack(push, 1)
// One entry of a set request or a get reply.
struct DM368ParamEntry {
    std::uint8_t paramID;
    std::uint8_t valueLength;   // always 1
    std::uint8_t value;
};
#pragma pack(pop)
static_assert(sizeof(DM368ParamEntry) == 3);

// n entries { id, 1, value }; no reply body.
class ZYRDM368SetGroundSideParamPack : public ZYRCommandPack<ZYRDM368Pack, ZYRNoBody, ZYRNoBody, ZYRCommandVariable> {
    ZYR_COMMAND(ZYRDM368SetGroundSideParamPack, ZYRDM368Pack, 1)
public:
    // One entry per pair, in order: the id's low byte, 1, and the value's low
    // byte (a number) or first byte (a byte string); 0 for any other value.
    static std::shared_ptr<ZYRDM368SetGroundSideParamPack> packWithParamValueDict(
        const std::vector<std::pair<std::uint32_t, fnd::Value>>& values);
    // FF 00: the first parameter id tells two writes apart.
    static fnd::Data maskData() { return fnd::Data{0xFF, 0x00}; }
};

// n parameter ids; the reply holds n entries { id, length, value }.
class ZYRDM368GetGroundSideParamPack : public ZYRCommandPack<ZYRDM368Pack, ZYRNoBody, ZYRNoBody, ZYRCommandVariable> {
    ZYR_COMMAND(ZYRDM368GetGroundSideParamPack, ZYRDM368Pack, 2)
public:
    static std::shared_ptr<ZYRDM368GetGroundSideParamPack> packWithParamIDArray(const std::vector<std::uint32_t>& ids);
    // Per whole 3-byte entry of the body: 2 bytes, the id and the value.
    std::vector<fnd::Data> paramValues() const;
};
