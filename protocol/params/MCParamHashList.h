#pragma once
// The flight controller's parameters by name hash: a table of (hash, index)
// entries kept sorted by hash, with the name hash both sides of the link use.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

// h = (h * 256 + byte) mod 4294967291 over the name's bytes, in 64 bits.
std::uint32_t MCParamNameHash(const std::uint8_t* bytes, std::size_t length);
inline std::uint32_t MCParamNameHash(std::string_view name) {
    return MCParamNameHash(reinterpret_cast<const std::uint8_t*>(name.data()), name.size());
}

struct MCParamHashEntry {
    std::uint32_t hashValue;
    std::uint16_t index;
};

class MCParamHashList {
public:
    static constexpr std::uint32_t kHashModulus = 4294967291u;
    // Given to a parameter whose name collided with another's.
    static constexpr std::uint32_t kConflictHash = 0xFFFFFFFEu;
    static constexpr std::uint16_t kNotFound = 0xFFFF;

    using HashMethod = std::uint32_t (*)(const std::uint8_t* bytes, std::size_t length);

    MCParamHashList();

    // Frees the array, zeroes the counts and sets the hash function.
    void clear();
    // The parameter's hash, or kConflictHash when its name collided (the
    // table then holds the next free hash for it).
    std::uint32_t insert(const std::uint8_t* name, std::size_t length, std::uint16_t index);
    std::uint32_t insert(std::string_view name, std::uint16_t index) {
        return insert(reinterpret_cast<const std::uint8_t*>(name.data()), name.size(), index);
    }
    // The index of the entry with that hash, or kNotFound.
    std::uint16_t find(std::uint32_t hash) const;

    const MCParamHashEntry* list() const { return list_.get(); }
    std::uint32_t listNum() const { return listNum_; }
    std::uint32_t listCapacity() const { return listCapacity_; }
    HashMethod hashMethod() const { return hashMethod_; }

private:
    bool contains(std::uint32_t hash, std::uint16_t* index) const;

    std::unique_ptr<MCParamHashEntry[]> list_;
    std::uint32_t listNum_ = 0;
    std::uint32_t listCapacity_ = 0;
    HashMethod hashMethod_ = &MCParamNameHash;
};
