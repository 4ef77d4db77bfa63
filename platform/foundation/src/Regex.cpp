#include "fnd/Regex.h"

#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <unordered_map>

#include "Utf8.h"

namespace fnd {

namespace {

// Matching runs on code points (wchar_t is 32 bits here), so "." and
// counted repeats see characters, not UTF-8 bytes.
std::wstring wide(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) out += static_cast<wchar_t>(utf8::next(text, i));
    return out;
}

class Cache {
public:
    // Null for a pattern that does not compile.
    std::shared_ptr<const std::wregex> get(std::string_view pattern) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = entries_.find(std::string(pattern));
        if (it != entries_.end()) return it->second;
        std::shared_ptr<const std::wregex> re;
        try {
            re = std::make_shared<const std::wregex>(wide(pattern), std::regex::ECMAScript);
        } catch (...) {
            re = nullptr;
        }
        // Patterns come from code and settings; a bound keeps typed ones from growing it.
        if (entries_.size() >= kMaxEntries) entries_.clear();
        entries_.emplace(std::string(pattern), re);
        return re;
    }

private:
    static constexpr std::size_t kMaxEntries = 256;
    std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<const std::wregex>> entries_;
};

Cache& cache() {
    static Cache* c = new Cache();  // outlives every thread that may still match at exit
    return *c;
}

// The library's matcher recurses per character for repeats; texts longer
// than this could exhaust the stack, so they do not match.
constexpr std::size_t kMaxTextLength = 2048;

}  // namespace

bool matchesWholeString(std::string_view text, std::string_view pattern) {
    const auto re = cache().get(pattern);
    if (!re) return false;
    const std::wstring w = wide(text);
    if (w.size() > kMaxTextLength) return false;
    try {
        return std::regex_match(w, *re);
    } catch (...) {
        return false;
    }
}

}  // namespace fnd
