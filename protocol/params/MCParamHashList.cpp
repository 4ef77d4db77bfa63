/*
 * Maps name hashes to parameter indexes through one array kept in ascending hash order, so a
 * lookup halves the range instead of scanning. Insertion hashes the name, uses the same lookup to
 * step past hashes already taken, then moves the new entry to its sorted place. Both depend on
 * that order and on each hash occurring once.
 */
#include "protocol/params/MCParamHashList.h"

#include <cstring>
#include <utility>

#include "fnd/Console.h"

std::uint32_t MCParamNameHash(const std::uint8_t* bytes, std::size_t length) {
    std::uint64_t h = 0;
    // The remainder stays below 2^32, so h * 256 plus a byte fits in 64 bits. The name "AB" gives
    // 65 * 256 + 66 = 16706.
    for (std::size_t i = 0; i < length; ++i) h = ((h * 256u) + bytes[i]) % MCParamHashList::kHashModulus;
    return static_cast<std::uint32_t>(h);
}

MCParamHashList::MCParamHashList() { clear(); }

void MCParamHashList::clear() {
    list_.reset();
    listNum_ = 0;
    listCapacity_ = 0;
    hashMethod_ = &MCParamNameHash;
}

bool MCParamHashList::contains(std::uint32_t hash, std::uint16_t* index) const {
    std::uint32_t lo = 0, hi = listNum_;
    while (lo < hi) {
        const std::uint32_t mid = (lo + hi) / 2;
        const std::uint32_t h = list_[mid].hashValue;
        if (h == hash) {
            if (index) *index = list_[mid].index;
            return true;
        }
        if (h < hash) lo = mid + 1;
        else hi = mid;
    }
    return false;
}

std::uint16_t MCParamHashList::find(std::uint32_t hash) const {
    std::uint16_t index = kNotFound;
    return contains(hash, &index) ? index : kNotFound;
}

std::uint32_t MCParamHashList::insert(const std::uint8_t* name, std::size_t length, std::uint16_t index) {
    if (!list_) {
        list_ = std::make_unique<MCParamHashEntry[]>(256);
        listCapacity_ = 256;
        listNum_ = 0;
    } else if (listNum_ == listCapacity_) {
        // Room has to be made before the append below, which writes at index listNum_.
        auto grown = std::make_unique<MCParamHashEntry[]>(static_cast<std::size_t>(listCapacity_) * 2);
        std::memcpy(grown.get(), list_.get(), sizeof(MCParamHashEntry) * listNum_);
        list_ = std::move(grown);
        listCapacity_ *= 2;
    }
    std::uint32_t h = hashMethod_(name, length);
    bool conflict = false;
    std::uint16_t existing = 0;
    while (contains(h, &existing)) {
        const std::uint32_t next = static_cast<std::uint32_t>((static_cast<std::uint64_t>(h) + 1) % kHashModulus);
        fnd::consoleLog("Found Conflict between index %u and %u hashValue:%u", static_cast<unsigned>(existing),
                        static_cast<unsigned>(index), static_cast<unsigned>(next));
        h = next;
        conflict = true;
    }
    // Append, then bubble into place: every entry not below the one at the
    // end changes places with it.
    const std::uint32_t last = listNum_;
    list_[last] = MCParamHashEntry{h, index};
    // With 10, 30, 40 and a new 20: 10 stays, 30 changes places with 20, then 40 with 30, which
    // leaves 10, 20, 30, 40.
    for (std::uint32_t j = 0; j < last; ++j) {
        if (!(list_[j].hashValue < list_[last].hashValue)) std::swap(list_[j], list_[last]);
    }
    ++listNum_;
    return conflict ? kConflictHash : h;
}
