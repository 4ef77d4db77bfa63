#include "tools/web-fakes/src/RequestLog.h"

#include <algorithm>
#include <map>

#include "crypto/Md5.h"
#include "net/Redaction.h"
#include "net/testing/HttpTestServer.h"

namespace webfakes {

namespace {

// Cut at a character boundary of UTF-8.
std::string cut(const std::string& value) {
    if (value.size() <= kLoggedValueBytes) return value;
    std::size_t end = kLoggedValueBytes;
    while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) --end;
    return value.substr(0, end) + "\xE2\x80\xA6";
}

std::string logged(const std::string& name, const std::string& value) {
    return net::isSecretParameterName(name) ? secretDigest(value) : cut(value);
}

// Fields as an object in the order sent; a repeated name holds an array.
fnd::Value fields(const std::vector<std::pair<std::string, std::string>>& pairs) {
    fnd::Dictionary out;
    for (const auto& [name, value] : pairs) {
        fnd::Value text(logged(name, value));
        fnd::Value* slot = out.find(name);
        if (!slot) {
            out.set(name, std::move(text));
        } else if (slot->isArray()) {
            slot->mutableArray().push_back(std::move(text));
        } else {
            *slot = fnd::Array{*slot, std::move(text)};
        }
    }
    return out;
}

}  // namespace

std::string loggedText(const std::string& value) { return cut(value); }

std::string secretDigest(const std::string& value) {
    const auto bytes = reinterpret_cast<const std::uint8_t*>(value.data());
    return crypto::toHex(crypto::md5(fnd::ByteView(bytes, value.size()))).substr(0, 8);
}

std::uint64_t RequestLog::add(const std::string& service, const net::testing::TestRequest& request) {
    std::vector<std::pair<std::string, std::string>> query(request.query.begin(), request.query.end());
    // The form body's fields: the decoded fields that are not the query's.
    std::multimap<std::string, std::string> rest(request.params.begin(), request.params.end());
    for (const auto& field : request.query) {
        auto range = rest.equal_range(field.first);
        auto it = std::find_if(range.first, range.second, [&](const auto& e) { return e.second == field.second; });
        if (it != range.second) rest.erase(it);
    }
    std::vector<std::pair<std::string, std::string>> form(rest.begin(), rest.end());
    fnd::Array parts;
    for (const auto& part : request.parts) {
        fnd::Dictionary p{{"name", cut(part.name)}};
        if (part.fileName.empty()) {  // a text field
            p.set("value", logged(part.name, part.content));
        } else {
            p.set("file", cut(part.fileName));
            p.set("type", cut(part.contentType));
            p.set("bytes", static_cast<unsigned long long>(part.content.size()));
        }
        parts.push_back(std::move(p));
    }
    const std::string path = request.path.rfind('/', 0) == 0 ? request.path.substr(1) : request.path;
    fnd::Dictionary entry{{"service", service}, {"method", request.method}, {"path", cut(path)},
                          {"query", fields(query)}, {"form", fields(form)}, {"parts", std::move(parts)}};
    std::lock_guard lock(mutex_);
    const std::uint64_t number = next_++;
    entries_.emplace_back(number, std::move(entry));
    while (entries_.size() > kRequestLogLimit) entries_.pop_front();
    return number;
}

void RequestLog::annotate(std::uint64_t entry, const std::string& key, fnd::Value value) {
    std::lock_guard lock(mutex_);
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), entry,
                                     [](const auto& e, std::uint64_t number) { return e.first < number; });
    if (it != entries_.end() && it->first == entry) it->second.mutableDictionary().set(key, std::move(value));
}

fnd::Value RequestLog::last(std::size_t count) const {
    std::lock_guard lock(mutex_);
    const std::size_t n = std::min(count, entries_.size());
    fnd::Array out;
    for (auto it = entries_.end() - static_cast<std::ptrdiff_t>(n); it != entries_.end(); ++it) out.push_back(it->second);
    return out;
}

std::size_t RequestLog::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace webfakes
