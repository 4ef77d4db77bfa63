#pragma once
// The application's shared response cache for web views: GET replies of
// loads with the default policy, in memory, at most kURLCacheCapacity bytes,
// the oldest dropped first. Main thread only.

#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>

#include "net/Http.h"

namespace web {

inline constexpr std::size_t kURLCacheCapacity = 16u << 20;

class URLCache {
public:
    static URLCache& shared();

    explicit URLCache(std::size_t capacity = kURLCacheCapacity) : capacity_(capacity) {}

    // The reply kept for this normalised address, if any.
    std::optional<net::Response> cachedResponse(const std::string& url) const;
    // Keeps the reply (replacing one for the same address); one larger than
    // the capacity is not kept.
    void storeCachedResponse(const std::string& url, const net::Response& response);
    void removeAllCachedResponses();

    std::size_t currentMemoryUsage() const { return used_; }
    std::size_t count() const { return entries_.size(); }

private:
    struct Entry {
        std::string url;
        net::Response response;
        std::size_t cost = 0;
    };
    void drop(std::list<Entry>::iterator it);

    std::size_t capacity_;
    std::size_t used_ = 0;
    std::list<Entry> entries_;  // oldest first
    std::unordered_map<std::string, std::list<Entry>::iterator> byURL_;
};

}  // namespace web
