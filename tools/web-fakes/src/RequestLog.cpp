/*
 * Keeps a bounded, numbered list of the requests the services received, in a form fit to print.
 * add() turns a request into a dictionary, with long values cut and the values of secret
 * parameters replaced by a digest, and returns a number by which annotate() can add to that entry
 * later. last() reads the newest entries back. One mutex guards the list and the counter, so
 * handlers on several threads can log at once.
 */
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
    // Beyond the limit, `end` moves back over continuation bytes (10xxxxxx) to the start of a
    // character, so one that straddles the limit is dropped whole. The ellipsis comes on top, so a
    // result can be three bytes longer than the limit.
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
    // For a=1, a=2, a=3 the slot is first "1", then the array ["1", "2"], and the third value is
    // appended to that.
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

std::string percentDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto hex = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
        // An escape that is cut short or has no hex digits, such as "%4" at the end or "%zz",
        // stays as it is.
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += text[i] == '+' ? ' ' : text[i];
        }
    }
    return out;
}

// The path and query as sent, still encoded; a secret field's value as its digest.
std::string loggedTarget(const std::string& target) {
    const std::string relative = target.rfind('/', 0) == 0 ? target.substr(1) : target;
    const auto mark = relative.find('?');
    if (mark == std::string::npos) return cut(relative);
    std::string out = relative.substr(0, mark + 1);
    const std::string query = relative.substr(mark + 1);
    for (std::size_t start = 0;;) {
        const auto amp = query.find('&', start);
        // At the last pair `amp` is npos and the length is huge, which substr cuts to the rest of
        // the query.
        const std::string pair = query.substr(start, amp - start);
        const auto equals = pair.find('=');
        // The name is decoded for the test only, so "pass%77ord" is judged as "password" while the
        // log keeps the spelling that was sent. The digest is taken of the decoded value, so it
        // does not depend on how the value was encoded.
        const std::string name = percentDecoded(pair.substr(0, equals));
        if (equals != std::string::npos && net::isSecretParameterName(name))
            out += pair.substr(0, equals + 1) + secretDigest(percentDecoded(pair.substr(equals + 1)));
        else
            out += pair;
        if (amp == std::string::npos) break;
        out += '&';
        start = amp + 1;
    }
    return cut(out);
}

}  // namespace

// Only shortens; a secret needs secretDigest() instead.
std::string loggedText(const std::string& value) { return cut(value); }

// The first 8 hex digits of the MD5: equal values give equal digits, so requests can be compared
// without showing the value.
std::string secretDigest(const std::string& value) {
    const auto bytes = reinterpret_cast<const std::uint8_t*>(value.data());
    return crypto::toHex(crypto::md5(fnd::ByteView(bytes, value.size()))).substr(0, 8);
}

std::uint64_t RequestLog::add(const std::string& service, const net::testing::TestRequest& request) {
    std::vector<std::pair<std::string, std::string>> query(request.query.begin(), request.query.end());
    // The form body's fields: the decoded fields that are not the query's.
    std::multimap<std::string, std::string> rest(request.params.begin(), request.params.end());
    // Each query field takes out one equal pair, not all of them: with a=1 in the query and a=1,
    // b=2 in the body, one a=1 is erased and the form keeps a=1 and b=2. The multimap leaves the
    // form fields sorted by name.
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
            // Of a file only the name, type and size are logged, not its content.
            p.set("file", cut(part.fileName));
            p.set("type", cut(part.contentType));
            p.set("bytes", static_cast<unsigned long long>(part.content.size()));
        }
        parts.push_back(std::move(p));
    }
    const std::string path = request.path.rfind('/', 0) == 0 ? request.path.substr(1) : request.path;
    fnd::Dictionary entry{{"service", service}, {"method", request.method}, {"path", cut(path)},
                          {"target", loggedTarget(request.target)},
                          {"query", fields(query)}, {"form", fields(form)}, {"parts", std::move(parts)}};
    // The entry is built before locking, to hold the mutex briefly. Number and append belong under
    // one lock: they keep entries_ sorted by number, which the binary search in annotate() needs.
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
    // An entry already pushed out by the limit is ignored: with 5 to 9 left, a search for 3 lands
    // on 5 and does not match. The value is stored as given, neither cut nor digested.
    if (it != entries_.end() && it->first == entry) it->second.mutableDictionary().set(key, std::move(value));
}

fnd::Value RequestLog::last(std::size_t count) const {
    std::lock_guard lock(mutex_);
    // Asking for more than there is gives the whole log; the result runs from oldest to newest.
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
