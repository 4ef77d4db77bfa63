/*
 * Builds the encoder's set and get requests by appending bytes to a local vector that then becomes
 * the packet body, and cuts a get reply back into id and value pairs. An empty list gives a body
 * of length 0.
 */
#include "protocol/commands/ZYRDM368Commands.h"

std::shared_ptr<ZYRDM368SetGroundSideParamPack> ZYRDM368SetGroundSideParamPack::packWithParamValueDict(
    const std::vector<std::pair<std::uint32_t, fnd::Value>>& values) {
    auto p = ZYRBasePack::createRequest<ZYRDM368SetGroundSideParamPack>();
    std::vector<std::uint8_t> body;
    body.reserve(values.size() * sizeof(DM368ParamEntry));
    for (const auto& [id, value] : values) {
        std::uint8_t byte = 0;
        // A number is masked to its low byte, so 300 (0x12C) goes out as 0x2C.
        if (value.isNumber())
            byte = static_cast<std::uint8_t>(value.toUInt() & 0xFF);
        else if (value.isData() && !value.data().empty())
            byte = value.data()[0];
        body.push_back(static_cast<std::uint8_t>(id & 0xFF));
        body.push_back(1);
        body.push_back(byte);
    }
    p->setBody(body.data(), static_cast<int>(body.size()));
    return p;
}

std::shared_ptr<ZYRDM368GetGroundSideParamPack> ZYRDM368GetGroundSideParamPack::packWithParamIDArray(
    const std::vector<std::uint32_t>& ids) {
    auto p = ZYRBasePack::createRequest<ZYRDM368GetGroundSideParamPack>();
    std::vector<std::uint8_t> body;
    body.reserve(ids.size());
    // Ids go out as bare bytes, without the length and value of a set entry.
    for (std::uint32_t id : ids) body.push_back(static_cast<std::uint8_t>(id & 0xFF));
    p->setBody(body.data(), static_cast<int>(body.size()));
    return p;
}

std::vector<fnd::Data> ZYRDM368GetGroundSideParamPack::paramValues() const {
    std::vector<fnd::Data> values;
    // Integer division drops a trailing partial entry: 7 bytes give 2 entries.
    const int n = bodyLength() / static_cast<int>(sizeof(DM368ParamEntry));
    values.reserve(static_cast<std::size_t>(n > 0 ? n : 0));
    for (int i = 0; i < n; ++i) {
        const int at = i * static_cast<int>(sizeof(DM368ParamEntry));
        values.push_back(fnd::Data{u8At(at), u8At(at + 2)});
    }
    return values;
}
