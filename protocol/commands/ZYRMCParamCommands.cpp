/*
 * Builds the bodies of parameter requests and parses hash-keyed records out of received packets.
 * The builders gather bytes in a vector, low byte first, and packWithBody turns them into a
 * request. Parsing needs a length lookup from the caller, since a record carries its hash but not
 * the size of its value.
 */
#include "protocol/commands/ZYRMCParamCommands.h"

#include <vector>

namespace {

void appendU32(std::vector<std::uint8_t>& body, std::uint32_t v) {
    // Lowest byte first: 0x01020304 is appended as 04 03 02 01.
    for (int i = 0; i < 4; ++i) body.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

template <class T>
std::shared_ptr<T> packWithBody(const std::vector<std::uint8_t>& body) {
    auto p = ZYRBasePack::createRequest<T>();
    p->setBody(body.data(), static_cast<int>(body.size()));
    return p;
}

}  // namespace

std::vector<MCHashParamRecord> zyrReadHashRecords(const ZYRBasePack& pack, int offset, const ZYRMCParamLengthByHash& lengthOf) {
    std::vector<MCHashParamRecord> records;
    const std::uint8_t* body = pack.body();
    const int length = pack.bodyLength();
    // A negative offset has to be refused before the cast below, which would turn it into a huge
    // position.
    if (!body || !lengthOf || offset < 0) return records;
    std::size_t at = static_cast<std::size_t>(offset);
    const std::size_t end = static_cast<std::size_t>(length > 0 ? length : 0);
    // hashAt does no bounds check, so four bytes must remain; an offset beyond the body simply
    // yields no records.
    while (at + MCHashParamRecord::kHashSize <= end) {
        const std::uint32_t hash = MCHashParamRecord::hashAt(body + at);
        const std::optional<std::size_t> valueLength = lengthOf(hash);
        // Without a length the start of the next record can't be found, so parsing stops and keeps
        // what it has.
        if (!valueLength) break;
        MCHashParamRecord record;
        if (!MCHashParamRecord::read(body + at, end - at, *valueLength, record)) break;
        // A two-byte value moves the position on by 6.
        at += MCHashParamRecord::kHashSize + *valueLength;
        records.push_back(std::move(record));
    }
    return records;
}

std::shared_ptr<ZYRMCReadParamsPack> ZYRMCReadParamsPack::packetWithParamIndex(std::uint16_t index) {
    return packetwithparamIndexes({index});
}

std::shared_ptr<ZYRMCReadParamsPack> ZYRMCReadParamsPack::packetwithparamIndexes(const std::vector<std::uint16_t>& indexes) {
    std::vector<std::uint8_t> body;
    for (std::uint16_t i : indexes) {
        body.push_back(static_cast<std::uint8_t>(i & 0xFF));
        body.push_back(static_cast<std::uint8_t>(i >> 8));
    }
    return packWithBody<ZYRMCReadParamsPack>(body);
}

std::shared_ptr<ZYRMCReadHashParamsPack> ZYRMCReadHashParamsPack::packWithHashArray(const fnd::Value& array) {
    if (!array.isArray()) return nullptr;
    std::vector<std::uint8_t> body;
    for (const fnd::Value& v : array.array())
        if (v.isNumber()) appendU32(body, static_cast<std::uint32_t>(v.toUInt()));
    return packWithBody<ZYRMCReadHashParamsPack>(body);
}

std::shared_ptr<ZYRMCReadHashParamsPack> ZYRMCReadHashParamsPack::packWithHashValue(std::uint32_t hash) {
    std::vector<std::uint8_t> body;
    appendU32(body, hash);
    return packWithBody<ZYRMCReadHashParamsPack>(body);
}

std::shared_ptr<ZYRMCWriteHashParamsPack> ZYRMCWriteHashParamsPack::packWithHashValue(std::uint32_t hash, const void* bytes,
                                                                                      int length) {
    if (!bytes || length < 0) return nullptr;
    std::vector<std::uint8_t> body;
    appendU32(body, hash);
    const auto* b = static_cast<const std::uint8_t*>(bytes);
    body.insert(body.end(), b, b + length);
    return packWithBody<ZYRMCWriteHashParamsPack>(body);
}

std::optional<fnd::Data> ZYRMCWriteHashParamsPack::maskOneParamByLength(int length) {
    // Five bytes is the shortest body with a hash and some value; length 6 gives FF FF FF FF 00
    // 00, covering only the hash.
    if (length < 5) return std::nullopt;
    fnd::Data mask(static_cast<std::size_t>(length));
    for (int i = 0; i < 4; ++i) mask[static_cast<std::size_t>(i)] = 0xFF;
    return mask;
}

std::shared_ptr<ZYRMCResetHashParamsPack> ZYRMCResetHashParamsPack::packWithParams(const fnd::Array& names,
                                                                                   const ZYRMCParamHashByName& hashOf) {
    std::vector<std::uint8_t> body;
    for (const fnd::Value& v : names) {
        // Calling an empty std::function throws, so a missing lookup skips every name and leaves
        // the body empty.
        if (!v.isString() || !hashOf) continue;
        if (const std::optional<std::uint32_t> hash = hashOf(v.string())) appendU32(body, *hash);
    }
    return packWithBody<ZYRMCResetHashParamsPack>(body);
}

std::shared_ptr<ZYRMCSubscribeParamsPack> ZYRMCSubscribeParamsPack::packWithSubscribeParam(MCSubscribeWord word,
                                                                                           const fnd::Value& hashes) {
    const std::size_t count = word.hashCount();
    if (!hashes.isNull() && !hashes.isArray()) return nullptr;
    const fnd::Array& list = hashes.array();
    // The count is the word's top byte: 0x020A0A01 needs exactly two hashes, giving a 12-byte
    // body.
    if (list.size() != count) return nullptr;
    std::vector<std::uint8_t> body;
    appendU32(body, word.word);
    for (const fnd::Value& v : list) {
        // Skipping the element, as packWithHashArray does, would leave fewer hashes than the word
        // announces, so the whole request is refused.
        if (!v.isNumber()) return nullptr;
        appendU32(body, static_cast<std::uint32_t>(v.toUInt()));
    }
    return packWithBody<ZYRMCSubscribeParamsPack>(body);
}
