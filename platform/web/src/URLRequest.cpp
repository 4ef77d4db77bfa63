/*
 * Takes addresses apart as text, normalizes them and resolves references against a base. split and
 * join are inverse steps around an edit of the parts, and both normalizedURL and resolvedURL work
 * that way. Nothing is percent-decoded or checked for validity.
 */
#include "web/URLRequest.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace web {

namespace {

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The length of "scheme" before its ':', or 0 when the text has none.
std::size_t schemeLength(const std::string& url) {
    // A scheme starts with a letter, so "1a:" has none. Text like "host:80" does count as having
    // the scheme "host".
    if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0]))) return 0;
    for (std::size_t i = 1; i < url.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (c == ':') return i;
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return 0;
    }
    return 0;
}

// The optional parts tell absent from empty, so that a bare "?" or "#" at the end survives split
// and join.
struct Parts {
    std::string scheme;                  // without ':'
    std::optional<std::string> authority;  // without "//"
    std::string path;
    std::optional<std::string> query;    // without '?'
    std::optional<std::string> fragment; // without '#'
};

Parts split(const std::string& url) {
    Parts p;
    // From here on i is the start of what is still unread; each part moves it to the character
    // that ended that part.
    std::size_t i = schemeLength(url);
    if (i) {
        p.scheme = url.substr(0, i);
        ++i;
    }
    if (url.compare(i, 2, "//") == 0) {
        const std::size_t end = url.find_first_of("/?#", i + 2);
        p.authority = url.substr(i + 2, end == std::string::npos ? std::string::npos : end - i - 2);
        i = end == std::string::npos ? url.size() : end;
    }
    // Stops at the first of '?' and '#', so a '?' after the '#' stays in the fragment. The min
    // turns "not found" into the end of the text.
    const std::size_t pathEnd = std::min(url.find_first_of("?#", i), url.size());
    p.path = url.substr(i, pathEnd - i);
    i = pathEnd;
    if (i < url.size() && url[i] == '?') {
        const std::size_t end = std::min(url.find('#', i), url.size());
        p.query = url.substr(i + 1, end - i - 1);
        i = end;
    }
    if (i < url.size() && url[i] == '#') p.fragment = url.substr(i + 1);
    return p;
}

std::string join(const Parts& p) {
    std::string out;
    if (!p.scheme.empty()) out += p.scheme + ":";
    if (p.authority) out += "//" + *p.authority;
    out += p.path;
    if (p.query) out += "?" + *p.query;
    if (p.fragment) out += "#" + *p.fragment;
    return out;
}

// Host in lower case; an empty or default port dropped.
std::string normalizedAuthority(const std::string& scheme, const std::string& authority) {
    const std::size_t at = authority.rfind('@');
    // User information keeps its '@' and its letter case; only the host is lowered.
    const std::string userinfo = at == std::string::npos ? std::string() : authority.substr(0, at + 1);
    std::string hostPort = at == std::string::npos ? authority : authority.substr(at + 1);
    // Colons inside a bracketed IPv6 host are not port separators. With https, "U@[::1]:443"
    // splits at the colon after the bracket and comes out as "U@[::1]".
    const std::size_t bracket = hostPort.rfind(']');
    const std::size_t colon = hostPort.rfind(':');
    std::string host = hostPort, port;
    bool hasPort = false;
    if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
        host = hostPort.substr(0, colon);
        port = hostPort.substr(colon + 1);
        hasPort = true;
    }
    // Expects the scheme in lower case already, as normalizedURL passes it.
    const bool defaultPort = (scheme == "http" && port == "80") || (scheme == "https" && port == "443");
    std::string out = userinfo + lower(host);
    if (hasPort && !port.empty() && !defaultPort) out += ":" + port;
    return out;
}

// RFC 3986 5.2.4.
std::string removeDotSegments(const std::string& path) {
    std::vector<std::string> out;
    std::size_t i = 0;
    const bool absolute = !path.empty() && path[0] == '/';
    if (absolute) i = 1;
    bool trailingSlash = false;
    // The bound is inclusive so that a final slash gives one last empty segment: "/a/" yields "a"
    // and "", joined again as "/a/".
    while (i <= path.size()) {
        const std::size_t end = std::min(path.find('/', i), path.size());
        const std::string segment = path.substr(i, end - i);
        trailingSlash = false;
        if (segment == ".") {
            trailingSlash = true;
        } else if (segment == "..") {
            // A ".." with nothing left to remove is ignored, so the path cannot climb above its
            // root.
            if (!out.empty()) out.pop_back();
            trailingSlash = true;
        } else {
            out.push_back(segment);
        }
        i = end + 1;
    }
    std::string joined = absolute ? "/" : "";
    for (std::size_t k = 0; k < out.size(); ++k) joined += (k ? "/" : "") + out[k];
    // A final "." or ".." names a directory: "/a/b/../c/." becomes "/a/c/". The check avoids a
    // second slash when only "/" is left.
    if (trailingSlash && (joined.empty() || joined.back() != '/')) joined += '/';
    return joined;
}

}  // namespace

std::string schemeOfURL(const std::string& url) {
    const std::size_t n = schemeLength(url);
    return n ? lower(url.substr(0, n)) : std::string();
}

std::string hostOfSetting(const std::string& hostOrAddress) {
    const std::size_t start = hostOrAddress.find("://");
    // Text without "://" is taken to be the host and returned unchanged. A port or user
    // information is kept in either case.
    if (start == std::string::npos) return hostOrAddress;
    const std::string rest = hostOrAddress.substr(start + 3);
    return rest.substr(0, rest.find_first_of("/?#"));
}

std::string normalizedURL(const std::string& url) {
    // Text without a scheme is returned as it is. For the rest, path, query and fragment are left
    // untouched.
    if (!schemeLength(url)) return url;
    Parts p = split(url);
    p.scheme = lower(p.scheme);
    if (p.authority) p.authority = normalizedAuthority(p.scheme, *p.authority);
    return join(p);
}

std::string resolvedURL(const std::string& base, const std::string& reference) {
    // A reference with its own scheme owes nothing to the base, and its dot segments are kept.
    if (schemeLength(reference)) return normalizedURL(reference);
    const Parts b = split(normalizedURL(base));
    const Parts r = split(reference);
    Parts t;
    t.scheme = b.scheme;
    if (r.authority) {
        t.authority = r.authority;
        t.path = removeDotSegments(r.path);
        t.query = r.query;
    } else {
        t.authority = b.authority;
        if (r.path.empty()) {
            t.path = b.path;
            // An empty path means the base document itself, so its query carries over unless the
            // reference brings one.
            t.query = r.query ? r.query : b.query;
        } else {
            if (r.path[0] == '/') {
                t.path = removeDotSegments(r.path);
            } else {
                // A relative path replaces what follows the last slash of the base: "/a/b" with
                // "../c" merges to "/a/../c" and ends as "/c". Without a slash, npos + 1 wraps to
                // 0 and nothing of the base path is kept.
                std::string merged;
                if (b.authority && b.path.empty()) merged = "/" + r.path;
                else merged = b.path.substr(0, b.path.rfind('/') + 1) + r.path;
                t.path = removeDotSegments(merged);
            }
            t.query = r.query;
        }
    }
    // The base's fragment is never inherited.
    t.fragment = r.fragment;
    return normalizedURL(join(t));
}

}  // namespace web
