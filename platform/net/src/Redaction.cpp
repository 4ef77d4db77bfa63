#include "net/Redaction.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "net/Http.h"

namespace net {

namespace {

constexpr std::string_view kMask = "***";

// "k=v&k2=v2" with the secret values masked; pairs without "=" are kept.
// `separators`: where a pair ends ("&"; a fragment also "?", for "#/route?token=x").
std::string redactedPairs(std::string_view text, std::string_view separators = "&") {
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (;;) {
        const std::size_t amp = text.find_first_of(separators, start);
        const std::string_view pair = text.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
        const std::size_t eq = pair.find('=');
        if (eq != std::string_view::npos && isSecretParameterName(formDecode(pair.substr(0, eq)))) {
            out += pair.substr(0, eq + 1);
            out += kMask;
        } else {
            out += pair;
        }
        if (amp == std::string_view::npos) break;
        out += text[amp];
        start = amp + 1;
    }
    return out;
}

// The password of "scheme://user:password@host" masked.
std::string redactedUserInfo(std::string_view head) {
    const std::size_t scheme = head.find("://");
    if (scheme == std::string_view::npos) return std::string(head);
    const std::size_t authority = scheme + 3;
    const std::size_t end = std::min(head.find('/', authority), head.size());
    const std::size_t at = head.rfind('@', end);
    if (at == std::string_view::npos || at < authority) return std::string(head);
    const std::size_t colon = head.find(':', authority);
    if (colon == std::string_view::npos || colon > at) return std::string(head);
    return std::string(head.substr(0, colon + 1)) + std::string(kMask) + std::string(head.substr(at));
}

}  // namespace

bool isSecretParameterName(const std::string& decodedName) {
    static constexpr std::array<std::string_view, 6> kSecrets = {"token",    "access_token",  "refresh_token",
                                                                 "password", "client_secret", "code"};
    for (const std::string_view s : kSecrets)
        if (decodedName == s) return true;
    return false;
}

std::string redactedURL(const std::string& url) {
    const std::string_view whole(url);
    const std::size_t hash = whole.find('#');
    const std::string_view beforeFragment = whole.substr(0, hash);
    const std::size_t question = beforeFragment.find('?');
    std::string out = redactedUserInfo(beforeFragment.substr(0, question));
    if (question != std::string_view::npos) {
        out += '?';
        out += redactedPairs(beforeFragment.substr(question + 1));
    }
    if (hash != std::string_view::npos) {
        out += '#';
        out += redactedPairs(whole.substr(hash + 1), "&?");
    }
    return out;
}

std::string redactedFormBody(const std::string& body) { return redactedPairs(body); }

std::string redactedForm(const Pairs& pairs) { return redactedPairs(formEncode(pairs)); }

}  // namespace net
