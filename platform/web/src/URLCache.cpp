/*
 * Keeps responses in memory by URL within a byte budget, dropping the ones stored longest ago to
 * make room. A list holds them in storing order, a map finds them, and used_ is the sum of their
 * costs; reading does not change the order.
 */
#include "web/URLCache.h"

#include "fnd/Singleton.h"

namespace web {

namespace {

std::size_t costOf(const std::string& url, const net::Response& r) {
    std::size_t cost = url.size() + r.body.size() + r.contentType.size() + r.url.size();
    for (const auto& [name, value] : r.headers) cost += name.size() + value.size();
    return cost;
}

}  // namespace

URLCache& URLCache::shared() { return *fnd::singleton<URLCache>(); }

std::optional<net::Response> URLCache::cachedResponse(const std::string& url) const {
    auto it = byURL_.find(url);
    if (it == byURL_.end()) return std::nullopt;
    return it->second->response;
}

void URLCache::storeCachedResponse(const std::string& url, const net::Response& response) {
    // The old response goes even if the new one turns out too large to keep.
    if (auto it = byURL_.find(url); it != byURL_.end()) drop(it->second);
    const std::size_t cost = costOf(url, response);
    if (cost > capacity_) return;
    while (used_ + cost > capacity_ && !entries_.empty()) drop(entries_.begin());
    entries_.push_back(Entry{url, response, cost});
    byURL_[url] = std::prev(entries_.end());
    used_ += cost;
}

void URLCache::removeAllCachedResponses() {
    entries_.clear();
    byURL_.clear();
    used_ = 0;
}

void URLCache::drop(std::list<Entry>::iterator it) {
    used_ -= it->cost;
    // Before the list erase, because the key is read from the entry itself.
    byURL_.erase(it->url);
    entries_.erase(it);
}

}  // namespace web
