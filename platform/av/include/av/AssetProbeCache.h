#pragma once
// The descriptions Asset::open probed, kept by path with what the file system
// said of the file, so a source opened again (the editor rebuilds its track
// on every change) is not probed again: the probe decodes a picture. A file
// that changed in any way (its size, times or inode) is probed again, and
// one changed less than kSettleSeconds ago is never kept, since two writes
// within one tick of the file system's clock leave the same times. Failures
// are never kept. At most `capacity` files, the least recently used go
// first; thread-safe.

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace fnd {
class SingletonRegistry;
}

namespace av {

class Asset;

class AssetProbeCache {
public:
    static constexpr std::size_t kCapacity = 64;
    static constexpr double kSettleSeconds = 2;

    // What stat(2) says of a file; nanoseconds since 1970 for the times.
    struct Signature {
        std::uint64_t device = 0, inode = 0;
        std::int64_t size = 0, modified = 0, changed = 0;
        friend bool operator==(const Signature&, const Signature&) = default;
    };

    static std::shared_ptr<AssetProbeCache> shared();

    // The kept description of `path` when the file still has `signature`;
    // none counts as a probe.
    std::shared_ptr<const Asset> find(const std::string& path, const Signature& signature);
    // Kept when the file has settled (by the current clock's wall time).
    void keep(const std::string& path, const Signature& signature, std::shared_ptr<const Asset> asset);
    void forget(const std::string& path);

    void setCapacity(std::size_t capacity);
    std::size_t size() const;
    // Since the cache was made: the lookups that found nothing (a probe
    // followed) and those answered from it.
    std::uint64_t probes() const;
    std::uint64_t reuses() const;

private:
    friend class fnd::SingletonRegistry;
    AssetProbeCache() = default;
    struct Entry {
        std::string path;
        Signature signature;
        std::shared_ptr<const Asset> asset;
    };
    void trimLocked();

    mutable std::mutex mutex_;
    std::list<Entry> entries_;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> byPath_;
    std::size_t capacity_ = kCapacity;
    std::uint64_t probes_ = 0, reuses_ = 0;
};

}  // namespace av
