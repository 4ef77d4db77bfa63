/*
 * Plays a video site for the application's upload library: a sign-in with codes and tokens, a
 * document of categories, and an upload in two requests. The entry POST checks headers and an Atom
 * entry, then opens a session and names its address in Location; the PUT to that address finds the
 * session by its id and stores the film. Commands set modes and one-shot failures that the request
 * handlers look up, and serviceState reports them together with the sessions and grants. All of
 * this shared state lies under mutex_, which a handler holds for short steps and lets go before a
 * delay or a film's body.
 */
#include "tools/web-fakes/src/YoutubeService.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <map>

#include "fnd/Files.h"
#include "net/Http.h"

namespace webfakes {

using net::testing::TestRequest;
using net::testing::TestResponse;

namespace {

// Compared as a whole, ignoring case, so a header with other spacing or without the charset is
// refused.
constexpr const char* kEntryContentType = "application/atom+xml; charset=UTF-8";
// Serves both the route and the Location handed out. It has no leading slash because it is joined
// straight to baseURL(); receiveFilm adds one for the slash that starts a request's path.
constexpr const char* kUploadPrefix = "upload/";

// Just enough XML for an Atom entry: elements, attributes, text, the five
// entities and character references, comments and a declaration; no DOCTYPE.
struct XmlElement {
    std::string name;  // local name, the prefix dropped
    // Two attributes that differ only in their prefix share a key here, and the later one wins.
    // Namespace declarations are left out.
    std::map<std::string, std::string> attributes;  // local names
    // The element's own text, the pieces around its children joined: a<b/>c gives "ac". Blanks are
    // kept, so callers trim where they matter.
    std::string text;
    std::vector<XmlElement> children;
};

// A recursive descent over one cursor, at_, which never passes the end of the text. The reading
// methods return false on failure and leave the reason in why_, so a reader is good for one
// document.
class XmlReader {
public:
    // Keeps a reference, not a copy: the text has to outlive the reader. The tree that document
    // returns owns its strings and may outlive both.
    explicit XmlReader(const std::string& text) : s_(text) {}

    // Takes exactly one root element, with blanks, comments and declarations allowed around it. On
    // failure the answer is empty and `why` holds the reason; on success `why` is left as it was.
    std::optional<XmlElement> document(std::string& why) {
        skipMisc();
        XmlElement root;
        if (!element(root, 0)) {
            why = why_.empty() ? "not XML" : why_;
            return std::nullopt;
        }
        skipMisc();
        if (at_ != s_.size()) {
            why = "text after the root element";
            return std::nullopt;
        }
        return root;
    }

private:
    // "media:group" becomes "group". The prefix is not looked up in the namespace declarations, so
    // an entry may bind any prefix it likes and still match by local name.
    static std::string localName(const std::string& name) {
        const auto colon = name.find(':');
        return colon == std::string::npos ? name : name.substr(colon + 1);
    }
    // The first reason stays. An outer caller may fail again with a vaguer one, as when a bad
    // entity also ends an attribute, and the byte offset should still point at the entity. Returns
    // false so that callers can return it directly.
    bool fail(const std::string& why) {
        if (why_.empty()) why_ = why + " at byte " + std::to_string(at_);
        return false;
    }
    // compare throws when at_ is beyond the size, so every move of the cursor must stop at the end
    // at the latest. At the end itself this is simply false.
    bool startsWith(std::string_view what) const { return s_.compare(at_, what.size(), what) == 0; }
    void skipSpace() {
        while (at_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[at_]))) ++at_;
    }
    // An unended comment or declaration takes the rest of the text; before the root, element then
    // finds nothing and reports it.
    void skipMisc() {
        for (;;) {
            skipSpace();
            if (startsWith("<?")) {
                const auto end = s_.find("?>", at_);
                at_ = end == std::string::npos ? s_.size() : end + 2;
            } else if (startsWith("<!--")) {
                const auto end = s_.find("-->", at_);
                at_ = end == std::string::npos ? s_.size() : end + 3;
            } else {
                return;
            }
        }
    }
    // Bytes from 0x80 up count as name characters, so UTF-8 names pass undecoded. With no name at
    // the cursor it returns an empty string and does not move; callers treat that as an error.
    std::string name() {
        const std::size_t start = at_;
        while (at_ < s_.size()) {
            const unsigned char c = static_cast<unsigned char>(s_[at_]);
            if (std::isalnum(c) || c == ':' || c == '_' || c == '-' || c == '.' || c >= 0x80) ++at_;
            else break;
        }
        return s_.substr(start, at_ - start);
    }
    // Text up to `stop`, entities decoded.
    bool characters(char stop, std::string& out) {
        // Ends in front of `stop` without taking it, or at the end of the text, and returns true
        // for both. Callers therefore have to check at_ afterwards to tell a closed value from a
        // cut one.
        while (at_ < s_.size() && s_[at_] != stop) {
            const char c = s_[at_];
            if (c == '<' && stop != '<') return fail("a raw '<' in a value");
            if (c != '&') {
                out += c;
                ++at_;
                continue;
            }
            const auto end = s_.find(';', at_);
            // The limit keeps a stray '&' from pairing with a ';' far away. The longest plain
            // reference fits: in &#x10FFFF; the ';' is 9 bytes after the '&'.
            if (end == std::string::npos || end - at_ > 12) return fail("a raw '&'");
            const std::string entity = s_.substr(at_ + 1, end - at_ - 1);
            static const std::map<std::string, char> kNamed{{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
            if (auto it = kNamed.find(entity); it != kNamed.end()) {
                out += it->second;
            } else if (entity.size() > 1 && entity[0] == '#') {
                // Hex needs a small x. With a capital X the text is read as decimal, stops at the
                // X and is refused.
                const bool hex = entity[1] == 'x';
                unsigned code = 0;
                const char* first = entity.data() + (hex ? 2 : 1);
                // The whole of the entity has to be digits, so p must reach its end: "#65a" stops
                // at the 'a' and fails, and a number too large for `code` comes back as an error.
                // "#x20AC" gives 0x20AC.
                const auto [p, ec] = std::from_chars(first, entity.data() + entity.size(), code, hex ? 16 : 10);
                if (ec != std::errc() || p != entity.data() + entity.size() || p == first || code == 0 || code > 0x10FFFF)
                    return fail("a bad character reference");
                appendUtf8(code, out);
            } else {
                return fail("an unknown entity &" + entity + ";");
            }
            at_ = end + 1;
        }
        return true;
    }
    // Writes one to four bytes by the size of the code, which the caller has limited to 0x10FFFF.
    // U+20AC takes the third branch: 0xE0|2, 0x80|2, 0x80|0x2C, which is E2 82 AC.
    static void appendUtf8(unsigned code, std::string& out) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    // Reads one element from its '<' to the end of its end tag and leaves the cursor just after
    // it. On failure `out` may be half filled, and the callers drop it.
    bool element(XmlElement& out, int depth) {
        // The root is at depth 0, so 17 levels pass. The bound keeps the recursion shallow
        // whatever body a client sends.
        if (depth > 16) return fail("elements nested too deep");
        // Comments never get here: skipMisc takes those before the root, and the content loop
        // below takes those inside an element before it calls this.
        if (startsWith("<!")) return fail("a DOCTYPE or CDATA (not taken)");
        if (!startsWith("<")) return fail("no element");
        ++at_;
        const std::string qualified = name();
        if (qualified.empty()) return fail("an element without a name");
        out.name = localName(qualified);
        for (;;) {
            skipSpace();
            if (startsWith("/>")) {
                at_ += 2;
                return true;
            }
            if (startsWith(">")) {
                ++at_;
                break;
            }
            const std::string attribute = name();
            if (attribute.empty()) return fail("a bad attribute in <" + qualified + ">");
            skipSpace();
            if (!startsWith("=")) return fail("an attribute without a value");
            ++at_;
            skipSpace();
            if (at_ >= s_.size() || (s_[at_] != '"' && s_[at_] != '\'')) return fail("an unquoted attribute");
            const char quote = s_[at_++];
            std::string value;
            // characters also succeeds when the text runs out before the closing quote, which the
            // second condition catches. If characters itself failed, its own reason stands.
            if (!characters(quote, value) || at_ >= s_.size()) return fail("an unended attribute");
            ++at_;
            // Without this test a declaration such as xmlns:yt would be stored as an attribute
            // named "yt".
            if (attribute.rfind("xmlns", 0) != 0) out.attributes[localName(attribute)] = value;
        }
        // Text, comments and children may alternate. Each round adds text up to the next '<' and
        // then decides by what follows it; the way out with success is the end tag.
        for (;;) {
            if (!characters('<', out.text)) return false;
            if (at_ >= s_.size()) return fail("<" + qualified + "> not closed");
            if (startsWith("<!--")) {
                const auto end = s_.find("-->", at_);
                if (end == std::string::npos) return fail("an unended comment");
                at_ = end + 3;
            } else if (startsWith("</")) {
                at_ += 2;
                // Compares the names with their prefixes, so <media:title> closed by </title> is
                // an error although both have the same local name.
                if (name() != qualified) return fail("</...> does not close <" + qualified + ">");
                skipSpace();
                if (!startsWith(">")) return fail("a bad end tag");
                ++at_;
                return true;
            } else {
                XmlElement child;
                if (!element(child, depth + 1)) return false;
                out.children.push_back(std::move(child));
            }
        }
    }

    const std::string& s_;
    std::size_t at_ = 0;
    std::string why_;
};

// Text of nothing but blanks gives an empty string; " Film\n" gives "Film".
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The sizes are compared first because std::equal reads as many characters from b as a has. The
// unsigned char parameters keep std::tolower defined for bytes from 0x80 up.
bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// Chooses the film's type in insertEntry. The size test comes first because substr would throw on
// a name shorter than four characters.
bool endsWithMov(const std::string& name) {
    return name.size() >= 4 && equalsIgnoringCase(name.substr(name.size() - 4), ".mov");
}

// The plain-text refusal of the feed, category and upload handlers. The sign-in side answers with
// htmlPage for the browser and jsonError for the library.
TestResponse refused(int status, const std::string& why) {
    return TestResponse::text("web-fakes youtube: " + why + "\n", status);
}

// Escapes both kinds of quotes, so the result fits in element text as well as in the single-quoted
// attributes of categoriesDocument.
std::string xmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\'': out += "&apos;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// The one child of that name; why when there are none or more.
const XmlElement* onlyChild(const XmlElement& parent, const std::string& name, std::string& why) {
    // Points into parent.children, so the result holds as long as the parsed entry does. `why` is
    // written only when the result is null.
    const XmlElement* found = nullptr;
    for (const auto& child : parent.children) {
        if (child.name != name) continue;
        if (found) {
            why = "more than one <" + name + "> in <" + parent.name + ">";
            return nullptr;
        }
        found = &child;
    }
    if (!found) why = "no <" + name + "> in <" + parent.name + ">";
    return found;
}

// One row of the categories document. insertEntry does not look terms up here: an entry may name
// any term that is not empty, also one beyond the count now served.
struct Category {
    const char* term;
    const char* label;  // none: the node has no label
    bool assignable;
};
// Document order; the third has no label, the sixth is not assignable.
constexpr Category kCategories[kYouTubeCategoryCount] = {
    {"Film", "Film & Animation", true}, {"Autos", "Autos & Vehicles", true}, {"Music", nullptr, true},
    {"Animals", "Pets & Animals", true}, {"Sports", "Sports", true},      {"Movies", "Movies", false},
    {"Travel", "Travel & Events", true}, {"Games", "Gaming", true},       {"People", "People & Blogs", true},
    {"Comedy", "Comedy", true},          {"Entertainment", "Entertainment", true},
    {"Education", "Education", true},    {"Tech", "Science & Technology", true}};

// Lists the first `count` rows, at most the whole table; 0 gives a root without categories. The
// scheme is the same address that insertEntry later demands of an entry, so the two must be built
// alike. Labels need escaping: "Film & Animation" has a raw '&'.
std::string categoriesDocument(std::size_t count, const std::string& scheme) {
    std::string xml = "<?xml version='1.0' encoding='UTF-8'?>\n"
                      "<app:categories xmlns:app='http://www.w3.org/2007/app' xmlns:atom='http://www.w3.org/2005/Atom' "
                      "xmlns:yt='" + std::string(kYouTubeSchemaNamespace) + "' fixed='yes' scheme='" + scheme + "'>\n";
    for (std::size_t i = 0; i < count && i < kYouTubeCategoryCount; ++i) {
        const auto& c = kCategories[i];
        xml += std::string("  <atom:category term='") + c.term + "'";
        if (c.label) xml += " label='" + xmlEscaped(c.label) + "'";
        xml += " xml:lang='en-US'>";
        xml += c.assignable ? "<yt:assignable/>" : "<yt:deprecated/>";
        xml += "</atom:category>\n";
    }
    return xml + "</app:categories>\n";
}

// The body goes in as it is. The callers pass fixed text and ids made here; text from a request
// would have to be escaped first.
TestResponse htmlPage(int status, const std::string& body) {
    TestResponse out = TestResponse::text("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Sign in</title></head>"
                                          "<body>" + body + "</body></html>\n", status);
    out.contentType = "text/html; charset=utf-8";
    return out;
}

// The shape OAuth 2 clients expect from a token endpoint: a short code in "error" for the program,
// and a sentence in "error_description" for people.
TestResponse jsonError(int status, const std::string& error, const std::string& why) {
    return TestResponse::json(fnd::json::serialize(fnd::Dictionary{{"error", error}, {"error_description", why}}), status);
}

template <class T>
void remember(std::deque<T>& list, T item) {
    // Adds first and then drops from the front, so the newest item stays and the oldest goes. Age
    // counts from the adding, not from the last use: a code, page or token pushed out this way is
    // refused like an unknown one.
    list.push_back(std::move(item));
    while (list.size() > kMostYouTubeGrants) list.pop_front();
}

bool holds(const std::deque<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Statuses under 200 are interim in HTTP and cannot stand as the final answer, so fail-at does not
// take them.
std::optional<int> httpStatus(const std::string& text) {
    const auto n = parseCount(text);
    if (!n || *n < 200 || *n > 599) return std::nullopt;
    return static_cast<int>(*n);
}

}  // namespace

// The application's own values are read once, here. A missing developer key, client id or redirect
// address does not stop the service; the handlers that need it refuse each request and say so.
YoutubeService::YoutubeService(const net::testing::TlsIdentity& tls, RequestLog& log, const std::string& uploadsFolder)
    : HttpService("youtube", tls, log),
      uploads_(uploadsFolder, "youtube"),
      developerKey_(appConfigText(kYouTubeDeveloperKeyKey)),
      clientId_(appConfigText(kYouTubeClientIDKey)),
      clientSecret_(appConfigText(kYouTubeClientSecretKey)),
      redirectURL_(appConfigText(kYouTubeRedirectURLKey)) {
    // The handlers capture `this`, so no request may still run when the members go; the destructor
    // calls stop() for that reason.
    route("GET", kYouTubeAuthPath, [this](const TestRequest& r) { return authorizePage(r); });
    route("GET", kYouTubeApprovePath, [this](const TestRequest& r) { return approve(r); });
    route("POST", kYouTubeTokenPath, [this](const TestRequest& r) { return token(r); });
    route("GET", kYouTubeUserInfoPath, [this](const TestRequest& r) { return userInfo(r); });
    route("POST", kYouTubeRevokePath, [this](const TestRequest& r) { return revoke(r); });
    route("GET", kYouTubeCategorySchemePath, [this](const TestRequest& r) { return categories(r); });
    route("POST", kYouTubeFeedPath, [this](const TestRequest& r) { return insertEntry(r); });
    // Another user than "default": said, not a bare 404.
    route("POST", "resumable/feeds/api/users/", [](const TestRequest& r) {
        return refused(404, "no feed " + r.path + " (the feed is /" + kYouTubeFeedPath + ")");
    }, true);
    // The film comes through a BodyReader, piece by piece, which lets receiveFilm slow it, cut it
    // off and write it without having it all in memory.
    routeStreamed("PUT", kUploadPrefix, [this](const TestRequest& r, const net::testing::BodyReader& body) {
        return receiveFilm(r, body);
    }, true, kMostUploadBytes);
}

YoutubeService::~YoutubeService() {
    {
        // The flag is set under the lock so that a PUT in pace cannot test it, miss the change and
        // then sleep through the notification. Flag and notification come before stop(), so a
        // slowed film ends at once instead of at its next due time.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    stop();
}

// The addresses that lead the application here. Base and path are joined with no slash between
// them, so this counts on baseURL() ending in one and the path constants starting without.
std::map<std::string, std::string> YoutubeService::settings() const {
    return {{kYouTubeUploadURLKey, baseURL()},
            {kYouTubeDataFeedURLKey, baseURL()},
            {kYouTubeAuthURLKey, baseURL() + kYouTubeAuthPath},
            {kYouTubeTokenURLKey, baseURL() + kYouTubeTokenPath},
            {kYouTubeUserInfoURLKey, baseURL() + kYouTubeUserInfoPath},
            {kYouTubeRevokeURLKey, baseURL() + kYouTubeRevokePath}};
}

// ---------------------------------------------------------------- the sign-in

TestResponse YoutubeService::authorizePage(const TestRequest& request) {
    // A request that does not fit gets a 400 page and no redirect, so the mistake shows in the
    // browser and the application hears nothing. Client id, redirect address and scope must match
    // exactly.
    const OrderedPairs query = queryOfTarget(request.target);
    // Logs the names of the parameters in the order they came, without values. The order is
    // recorded, not checked.
    note("order", [&] {
        fnd::Array names;
        for (const auto& [name, value] : query) names.push_back(name);
        return names;
    }());
    if (valueOf(query, "response_type") != "code") return htmlPage(400, "<p>response_type is not code.</p>");
    // Without the first condition, a client id that is not configured would match an empty one in
    // the request. The redirect address below is guarded the same way.
    if (clientId_.empty() || valueOf(query, "client_id") != clientId_) return htmlPage(400, "<p>Unknown client_id.</p>");
    if (redirectURL_.empty() || valueOf(query, "redirect_uri") != redirectURL_)
        return htmlPage(400, "<p>redirect_uri is not the application's.</p>");
    if (valueOf(query, "scope") != baseURL() + "feeds/") return htmlPage(400, "<p>The scope is not the data feeds'.</p>");
    const std::string state = valueOf(query, "state");
    if (state.empty()) return htmlPage(400, "<p>No state.</p>");
    Grant grant{state, redirectURL_};
    std::lock_guard lock(mutex_);
    // A preset answer is good for one sign-in: it goes back to Page before answering, so the next
    // request shows the links again. A request refused above does not use it up.
    if (authorize_ != Authorize::Page) {
        const bool allow = authorize_ == Authorize::Allow;
        authorize_ = Authorize::Page;
        return answerSignIn(grant, allow);
    }
    // The links carry only this id. The state and redirect address stay here under it, so approve
    // need not take them from the browser again.
    const std::string id = randomHex(16);
    remember(pages_, std::make_pair(id, grant));
    note("answer", "the sign-in page");
    const std::string approve = "/" + std::string(kYouTubeApprovePath) + "?page=" + id + "&decision=";
    return htmlPage(200, "<h1>Sign in</h1><p>ZYR Pilot would like to upload films to your channel as " +
                             std::string(kYouTubePilotEmail) + ".</p><p><a href=\"" + approve + "allow\">Allow</a></p>"
                             "<p><a href=\"" + approve + "deny\">Deny</a></p>");
}

// The common end of both ways to an answer, the preset one and the page's links. A redirect
// address that has a query already gets "&" instead of "?". The state goes back percent-encoded,
// so an '&' in it cannot split the query.
TestResponse YoutubeService::answerSignIn(const Grant& grant, bool allow) {
    // Called with the lock held.
    std::string location = grant.redirect + (grant.redirect.find('?') == std::string::npos ? "?" : "&");
    if (allow) {
        const std::string code = randomHex(32);
        // The redirect address is kept with the code because token demands the same one at the
        // exchange.
        remember(codes_, std::make_pair(code, grant.redirect));
        location += "code=" + code + "&state=" + net::percentEncode(grant.state);
        note("answer", "302 to the redirect address with a code");
    } else {
        location += "error=access_denied&state=" + net::percentEncode(grant.state);
        note("answer", "302 to the redirect address with error=access_denied");
    }
    TestResponse out = htmlPage(302, allow ? "<p>Allowed.</p>" : "<p>Denied.</p>");
    out.headers.emplace_back("Location", location);
    return out;
}

// A wrong decision is refused before the page is erased, so its links still work afterwards. An id
// not found has been answered, pushed out by newer pages or never existed.
TestResponse YoutubeService::approve(const TestRequest& request) {
    const std::string id = request.param("page");
    const std::string decision = request.param("decision");
    std::lock_guard lock(mutex_);
    auto it = std::find_if(pages_.begin(), pages_.end(), [&](const auto& p) { return p.first == id; });
    if (it == pages_.end()) return htmlPage(404, "<p>This sign-in page has expired.</p>");
    if (decision != "allow" && decision != "deny") return htmlPage(400, "<p>decision is allow or deny.</p>");
    // A copy, since the erase below destroys the element that `it` points to.
    const Grant grant = it->second;
    pages_.erase(it);  // each page answers once
    return answerSignIn(grant, decision == "allow");
}

TestResponse YoutubeService::token(const TestRequest& request) {
    const OrderedPairs form = orderedPairs(request.body);
    note("order", [&] {
        fnd::Array names;
        for (const auto& [name, value] : form) names.push_back(name);
        return names;
    }());
    if (clientId_.empty() || valueOf(form, "client_id") != clientId_ || valueOf(form, "client_secret") != clientSecret_)
        return jsonError(401, "invalid_client", "client_id or client_secret is not the application's");
    const std::string grant = valueOf(form, "grant_type");
    // Held from the search for the code to its removal, so of two exchanges of the same code at
    // once only one succeeds.
    std::lock_guard lock(mutex_);
    if (grant == "authorization_code") {
        const std::string code = valueOf(form, "code");
        auto it = std::find_if(codes_.begin(), codes_.end(), [&](const auto& c) { return c.first == code; });
        if (code.empty() || it == codes_.end()) return jsonError(400, "invalid_grant", "unknown or used code");
        // Returns before the code is erased: an exchange with the wrong redirect address fails but
        // leaves the code usable.
        if (valueOf(form, "redirect_uri") != it->second)
            return jsonError(400, "invalid_grant", "redirect_uri is not the sign-in's");
        codes_.erase(it);  // a code is taken once
    } else if (grant == "refresh_token") {
        // A refresh token is not used up and may come again until it is revoked or pushed out by
        // newer ones.
        if (!holds(refreshTokens_, valueOf(form, "refresh_token")))
            return jsonError(400, "invalid_grant", "unknown refresh token");
    } else {
        return jsonError(400, "unsupported_grant_type", "grant_type is authorization_code or refresh_token");
    }
    // An access token is remembered even when it is handed out as expired. The expiry is just the
    // number in the reply; no handler here enforces it.
    const std::string access = "ya29-" + randomHex(32);
    remember(accessTokens_, access);
    fnd::Dictionary reply{{"access_token", access}, {"token_type", "Bearer"},
                          {"expires_in", expireNextToken_ ? 0 : 3600}};
    // Reset by whichever grant succeeds first. Refused requests have returned above and leave it
    // set.
    expireNextToken_ = false;
    // Only the exchange of a code brings a refresh token. A refresh answers without one, so the
    // application has to go on with the one it has.
    if (grant == "authorization_code") {
        const std::string refresh = "1/" + randomHex(32);
        remember(refreshTokens_, refresh);
        reply.set("refresh_token", refresh);
    }
    // Tokens go into the log as digests, which can be compared without giving the token away.
    note("answer", fnd::Dictionary{{"grant_type", grant}, {"access_token", secretDigest(access)},
                                   {"expires_in", reply["expires_in"]}});
    return TestResponse::json(fnd::json::serialize(fnd::Value(std::move(reply))));
}

// Takes only access tokens that token handed out and that are still remembered. The bearer mode
// set by the token command does not count here, unlike in insertEntry.
TestResponse YoutubeService::userInfo(const TestRequest& request) {
    const std::string authorization = request.header("Authorization");
    const std::string token = authorization.rfind("Bearer ", 0) == 0 ? authorization.substr(7) : std::string();
    std::lock_guard lock(mutex_);
    if (token.empty() || !holds(accessTokens_, token))
        return jsonError(401, "invalid_token", "no \"Authorization: Bearer <token>\" the sign-in handed out");
    return TestResponse::json(fnd::json::serialize(fnd::Dictionary{{"email", kYouTubePilotEmail}, {"verified_email", true}}));
}

// Takes an access or a refresh token and removes just that one: revoking a refresh token leaves
// the access tokens made with it. The digest is logged even for an unknown token, so a failed try
// can be seen as well.
TestResponse YoutubeService::revoke(const TestRequest& request) {
    const std::string token = request.param("token");
    std::lock_guard lock(mutex_);
    const bool known = holds(accessTokens_, token) || holds(refreshTokens_, token);
    note("revoked", token.empty() ? std::string() : secretDigest(token));
    if (!known) return jsonError(400, "invalid_token", "not a token the sign-in handed out");
    std::erase(accessTokens_, token);
    std::erase(refreshTokens_, token);
    remember(revoked_, secretDigest(token));
    return TestResponse::json("{}");
}

TestResponse YoutubeService::categories(const TestRequest&) {
    Categories mode;
    std::size_t count;
    double delay;
    {
        // Copies the settings and lets the lock go, because the delay can last up to two minutes
        // and other requests and commands would wait with it.
        std::lock_guard lock(mutex_);
        mode = categories_;
        count = categoryCount_;
        delay = categoriesDelay_;
    }
    // The delay comes before the mode is looked at, so it holds back a failing or broken answer
    // just as much as a good one.
    if (delay > 0 && holdRequest(delay) != Held::Done) return refused(503, "busy or stopping");
    if (mode == Categories::Fail) {
        note("answer", "categories fail");
        return refused(500, "failed by web-fakes (youtube categories fail)");
    }
    std::string doc = categoriesDocument(count, baseURL() + kYouTubeCategorySchemePath);
    // Half the bytes leave the root element unclosed, so a parser has to reject the document
    // although the status is 200.
    if (mode == Categories::Broken) doc = doc.substr(0, doc.size() / 2);
    note("answer", mode == Categories::Broken ? "categories broken" : "categories " + std::to_string(count));
    TestResponse out = TestResponse::text(doc);
    out.contentType = "application/atomcat+xml; charset=UTF-8";
    return out;
}

// An empty result means the command is not one of these and serviceCommand goes on. A known verb
// with a bad argument returns the lines of badCommand instead. words must not be empty, which
// serviceCommand checks first.
std::vector<std::string> YoutubeService::signInCommand(const Words& words) {
    // Called with the lock held.
    const std::string& verb = words[0];
    if (verb == "authorize" && words.size() == 2 && (words[1] == "allow" || words[1] == "deny")) {
        authorize_ = words[1] == "allow" ? Authorize::Allow : Authorize::Deny;
        return {outputLine("ok youtube authorize " + words[1] + " (the next sign-in page answers at once)")};
    }
    if (verb == "categories" && words.size() == 2) {
        if (words[1] == "fail" || words[1] == "broken") {
            categories_ = words[1] == "fail" ? Categories::Fail : Categories::Broken;
            return {outputLine("ok youtube categories " + words[1])};
        }
        const auto n = parseCount(words[1]);
        if (!n || *n > kYouTubeCategoryCount)
            return badCommand(words, "categories N|fail|broken|delay S: N a count of at most 13");
        // A count also ends the fail and broken modes. The delay is separate and stays until it is
        // set again; "categories delay 0" turns it off.
        categories_ = Categories::Count;
        categoryCount_ = static_cast<std::size_t>(*n);
        return {outputLine("ok youtube categories " + std::to_string(*n))};
    }
    if (verb == "categories" && words.size() == 3 && words[1] == "delay") {
        const auto seconds = parseCount(words[2]);
        if (!seconds || static_cast<double>(*seconds) > kMostDelaySeconds)
            return badCommand(words, "categories delay S: whole seconds, at most 120");
        categoriesDelay_ = static_cast<double>(*seconds);
        return {outputLine("ok youtube categories delay " + std::to_string(*seconds))};
    }
    // Caught here, before serviceCommand reads the word after "token" as a mode or a token;
    // otherwise "expire" would become the one bearer token accepted.
    if (verb == "token" && words.size() == 2 && words[1] == "expire") {
        expireNextToken_ = true;
        return {outputLine("ok youtube token expire (the next token handed out has expired already)")};
    }
    return {};
}

// Takes the film's description and opens a session for it. The checks go from the headers to the
// body and the first failure answers; a session exists only once all have passed.
TestResponse YoutubeService::insertEntry(const TestRequest& request) {
    const std::string authorization = request.header("Authorization");
    const std::string developer = request.header("X-GData-Key");
    const std::string slug = request.header("Slug");
    const std::string type = request.header("Content-Type");
    const std::string token = authorization.rfind("Bearer ", 0) == 0 ? authorization.substr(7) : std::string();
    // Logged ahead of the checks, so refused requests show their headers too. Token and developer
    // key appear as digests.
    note("headers", fnd::Dictionary{
                        {"Authorization", token.empty() ? (authorization.empty() ? "" : "(not Bearer)") : "Bearer " + secretDigest(token)},
                        {"X-GData-Key", developer.empty() ? "" : secretDigest(developer)},
                        {"Slug", loggedText(slug)},
                        {"Content-Type", loggedText(type)}});
    {
        std::lock_guard lock(mutex_);
        // Consumed before anything is checked, so a request that would have been refused anyway
        // uses it up as well.
        if (failMeta_) {
            const int status = *failMeta_;
            failMeta_.reset();
            note("answer", "fail-at meta " + std::to_string(status));
            return refused(status, "failed by web-fakes (youtube fail-at meta)");
        }
    }
    if (token.empty()) return refused(401, "no \"Authorization: Bearer <token>\"");
    {
        std::lock_guard lock(mutex_);
        // Looks at the mode alone and not at the tokens handed out: in the Any mode, every bearer
        // token that is not empty passes. The application can so upload with a token from
        // elsewhere.
        if (tokenMode_ == TokenMode::None || (tokenMode_ == TokenMode::One && token != acceptedToken_))
            return refused(401, "the bearer token is not accepted (youtube token)");
    }
    if (developerKey_.empty()) return refused(403, "no ZYRYouTubeDeveloperKey in the application's ZYRConfig.plist");
    if (developer != "key=" + developerKey_) return refused(403, "\"X-GData-Key: key=<developer key>\" missing or not the application's");
    if (!equalsIgnoringCase(type, kEntryContentType))
        return refused(400, std::string("Content-Type is not \"") + kEntryContentType + "\"");
    if (slug.empty()) return refused(400, "no \"Slug: <file name>\"");
    // The slug goes on to name the stored film, so a slash must not get into it. The unsigned char
    // matters: as a signed char, the bytes of a UTF-8 name would be below 0x20 and refused.
    if (std::any_of(slug.begin(), slug.end(), [](unsigned char c) { return c < 0x20 || c == '/'; }))
        return refused(400, "the slug is not a file name");
    if (request.body.size() > kMostEntryBytes) return refused(413, "an entry over 64 KiB");

    std::string why;
    const auto entry = XmlReader(request.body).document(why);
    if (!entry) return refused(400, "the entry is not XML: " + why);
    if (entry->name != "entry") return refused(400, "the root element is <" + entry->name + ">, not <entry>");
    const XmlElement* group = nullptr;
    const XmlElement* access = nullptr;
    // Matches by local name, in any order. A second group or access control falls through to the
    // refusal like an unknown element.
    for (const auto& child : entry->children) {
        if (child.name == "group" && !group) group = &child;
        else if (child.name == "accessControl" && !access) access = &child;
        else return refused(400, "<" + child.name + "> in the entry (it takes one media:group and at most one yt:accessControl)");
    }
    if (!group) return refused(400, "no <media:group> in the entry");
    // Each lookup runs only if the one before found its element. So `why` keeps the first failure,
    // and testing keywords alone covers all four.
    const XmlElement* title = onlyChild(*group, "title", why);
    const XmlElement* description = title ? onlyChild(*group, "description", why) : nullptr;
    const XmlElement* category = description ? onlyChild(*group, "category", why) : nullptr;
    const XmlElement* keywords = category ? onlyChild(*group, "keywords", why) : nullptr;
    if (!keywords) return refused(400, why);
    bool isPrivate = false;
    for (const auto& child : group->children) {
        // Taken once and only empty. A second one, or one with content, fails this test and is
        // then refused below as a name not on the list.
        if (child.name == "private" && !isPrivate && child.children.empty() && trimmed(child.text).empty()) isPrivate = true;
        else if (child.name != "title" && child.name != "description" && child.name != "category" && child.name != "keywords")
            return refused(400, "<" + child.name + "> in the media group (it takes title, description, category, keywords, private)");
    }
    // Tested untrimmed, so a title of blanks passes. Description and keywords must be present but
    // may be empty.
    if (title->text.empty()) return refused(400, "an empty title");
    const std::string scheme = category->attributes.count("scheme") ? category->attributes.at("scheme") : "";
    const std::string term = trimmed(category->text);
    const std::string expectedScheme = baseURL() + kYouTubeCategorySchemePath;
    fnd::Dictionary logged{{"title", loggedText(title->text)},
                           {"description", loggedText(description->text)},
                           {"category", fnd::Dictionary{{"term", loggedText(term)}, {"scheme", loggedText(scheme)}}},
                           {"keywords", loggedText(keywords->text)},
                           {"private", isPrivate}};
    if (access) {
        const auto attribute = [&](const char* name) {
            auto it = access->attributes.find(name);
            return it == access->attributes.end() ? std::string() : it->second;
        };
        logged.set("accessControl", fnd::Dictionary{{"action", loggedText(attribute("action"))},
                                                    {"permission", loggedText(attribute("permission"))}});
        if (attribute("action") != "list" || attribute("permission") != "denied")
            return refused(400, "the access control is not action \"list\", permission \"denied\"");
    } else {
        // A null in the log tells an entry without access control from one with empty attributes.
        logged.set("accessControl", fnd::Value());
    }
    // Comes before the checks of scheme and term, so an entry refused by those is still in the log
    // with the values it had.
    note("entry", logged);
    if (scheme != expectedScheme) return refused(400, "the category scheme is not " + expectedScheme);
    if (term.empty()) return refused(400, "an empty category term");

    Session session;
    // The random id is both the key of the session and the last part of the upload address, so the
    // PUT needs no other link to this entry.
    session.id = randomHex(32);
    session.slug = slug;
    session.title = title->text;
    // Fixes the Content-Type the PUT must bring: "a.MOV" gives video/quicktime, any other name
    // video/mp4.
    session.type = endsWithMov(slug) ? "video/quicktime" : "video/mp4";
    const std::string location = baseURL() + kUploadPrefix + session.id;
    {
        std::lock_guard lock(mutex_);
        sessions_.push_back(session);
        while (sessions_.size() > kMostYouTubeSessions) sessions_.pop_front();
    }
    TestResponse out = TestResponse::text("");
    out.headers.emplace_back("Location", location);
    note("answer", "200, Location: " + location);
    return out;
}

// Sleeps until the given time and returns true, or returns false as soon as the service stops. The
// wait gives the lock up meanwhile, and a time already past returns at once.
bool YoutubeService::pace(std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(mutex_);
    return !stopped_.wait_until(lock, until, [this] { return stopping_; });
}

// Works in three steps: claim the session under the lock, receive the film without it, then settle
// the session through finish. A try that fails leaves the address open for another; a film that is
// kept closes it.
TestResponse YoutubeService::receiveFilm(const TestRequest& request, const net::testing::BodyReader& body) {
    // Cuts the slash and the prefix: "/upload/ab12" loses 8 characters and leaves "ab12".
    const std::string id = request.path.substr(1 + std::string(kUploadPrefix).size());
    const std::string type = request.header("Content-Type");
    note("headers", fnd::Dictionary{{"Content-Type", loggedText(type)},
                                    {"Content-Length", loggedText(request.header("Content-Length"))}});
    Session session;
    std::optional<int> failStatus;
    std::uint64_t rate = 0;
    std::optional<std::uint64_t> dropAfter;
    // Made under the lock but answered after it, since reading off the client's body can take
    // long.
    std::optional<TestResponse> refusal;
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(sessions_.begin(), sessions_.end(), [&](const Session& s) { return s.id == id; });
        if (it == sessions_.end()) refusal = refused(404, "no upload address " + loggedText(id) + " (handed out by the feed's POST)");
        else if (it->done) refusal = refused(409, "this address has its film already");
        else if (it->receiving) refusal = refused(409, "this address is receiving a film now");
        else if (type != it->type)
            refusal = refused(400, "Content-Type \"" + loggedText(type) + "\" for the slug \"" + loggedText(it->slug) + "\": " + it->type + " expected");
        if (!refusal) {
            // Keeps a second PUT to the same address out while this one runs without the lock.
            it->receiving = true;
            // The settings are copied along with the session, so a command given during a film
            // acts from the next one on. Pace and drop limit stay set; the put failure is taken
            // here, so it is used up even if this film then fails in another way.
            session = *it;
            failStatus = failPut_;
            failPut_.reset();
            rate = bytesPerSecond_;
            dropAfter = dropAfter_;
        }
    }
    if (refusal) {
        // Read (and drop) what the client sends first: a refusal sent while it still
        // sends can reach it as a reset connection instead of the answer.
        body([](const char*, std::size_t) { return true; });
        return *refusal;
    }
    // Has to run once on every path after the claim, or the address would answer 409 from then on.
    // It searches again by id because newer entries may have pushed the session out meanwhile; a
    // kept film is counted even then.
    const auto finish = [&](bool done) {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(sessions_.begin(), sessions_.end(), [&](const Session& s) { return s.id == id; });
        if (it != sessions_.end()) {
            it->receiving = false;
            it->done = done;
        }
        if (done) ++uploadsDone_;
    };

    UploadFile file;
    const std::string path = uploads_.newPath(session.slug);
    if (!file.open(path)) {
        finish(false);
        return refused(500, "cannot write " + path);
    }
    const auto start = std::chrono::steady_clock::now();
    bool tooLarge = false, dropped = false, stopped = false, writeFailed = false;
    const bool whole = body([&](const char* data, std::size_t length) {
        // With a limit of 1000, 900 bytes written and 300 arriving, 100 more are written and
        // reading stops. Earlier calls end below the limit, so the subtraction cannot go under
        // zero. A film of exactly the limit is dropped too; a shorter one goes through.
        if (dropAfter && file.bytes() + length >= *dropAfter) {
            file.write(data, static_cast<std::size_t>(*dropAfter - file.bytes()));
            dropped = true;
            return false;
        }
        // Tested before writing, so the file never grows over the limit. A film of exactly the
        // limit passes.
        if (file.bytes() + length > kMostUploadBytes) {
            tooLarge = true;
            return false;
        }
        if (!file.write(data, length)) {
            writeFailed = true;
            return false;
        }
        if (rate > 0) {
            // Counted from the start and not from the last piece, so delays do not add up:
            // 1,048,576 bytes at 524,288 a second are due 2 seconds after the start, however they
            // were cut.
            const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                         std::chrono::duration<double>(static_cast<double>(file.bytes()) / rate));
            if (!pace(due)) {
                stopped = true;
                return false;
            }
        }
        return true;
    });
    // Size and MD5 are taken before the file is discarded or kept, so the log has them for failed
    // films as well.
    const std::uint64_t bytes = file.bytes();
    const std::string md5 = file.finishMd5();
    fnd::Dictionary upload{{"bytes", static_cast<unsigned long long>(bytes)}, {"md5", md5}, {"type", type}};
    // Logs how the film ended, once for each PUT that got as far as receiving. finish is called
    // first on these paths, so the session is settled by the time the outcome can be read.
    const auto ended = [&](const std::string& outcome) {
        upload.set("outcome", outcome);
        note("upload", upload);
    };
    // Comes before the test of `whole`: the callback stopped the reading itself, and that must not
    // be logged as a body that ended early.
    if (dropped) {
        file.discard();
        finish(false);
        ended("dropped after " + std::to_string(bytes) + " bytes (youtube drop-after)");
        TestResponse out;
        out.dropAfter = 0;
        return out;
    }
    if (tooLarge || writeFailed || stopped || !whole) {
        file.discard();
        finish(false);
        if (tooLarge) {
            ended("refused: over 512 MiB");
            return refused(413, "a film over 512 MiB");
        }
        ended(writeFailed ? "not written (disk)" : stopped ? "stopped" : "incomplete: the body ended early");
        // 503 for what went wrong on this side, the disk or a stop; 400 for a body the client did
        // not finish.
        return refused(writeFailed || stopped ? 503 : 400, "the film was not received whole");
    }
    if (bytes == 0) {
        file.discard();
        finish(false);
        ended("refused: no bytes");
        return refused(400, "an empty film");
    }
    // Answered after the whole film has come, then throws it away: the client sees the failure at
    // the end of its sending.
    if (failStatus) {
        file.discard();
        finish(false);
        ended("fail-at put " + std::to_string(*failStatus));
        return refused(*failStatus, "failed by web-fakes (youtube fail-at put)");
    }
    if (!file.keep()) {
        finish(false);
        ended("not kept (disk)");
        return refused(500, "cannot keep " + path);
    }
    // Reached only for a film that was kept; the failed ones have returned above.
    uploads_.prune(path);
    finish(true);
    upload.set("file", fnd::files::lastPathComponent(path));
    ended("kept");
    TestResponse out;
    out.status = 201;
    out.contentType = "application/atom+xml; charset=UTF-8";
    // The title comes from the client's entry with its entities decoded, so it is escaped again.
    // The id is hex and needs nothing.
    out.body = "<?xml version='1.0' encoding='UTF-8'?><entry xmlns='http://www.w3.org/2005/Atom'><id>" + session.id +
               "</id><title>" + xmlEscaped(session.title) + "</title></entry>";
    return out;
}

std::vector<std::string> YoutubeService::serviceCommand(const Words& words) {
    if (words.empty()) return badCommand(words, "a command after \"youtube\"");
    const std::string& verb = words[0];
    // Held to the end, as signInCommand counts on it and the branches below write what the request
    // handlers read.
    std::lock_guard lock(mutex_);
    // First in line, so its verbs win. It must stay ahead of the "token" branch because of "token
    // expire".
    if (auto lines = signInCommand(words); !lines.empty()) return lines;
    if (verb == "fail-at" && words.size() == 2 && words[1] == "off") {
        failMeta_.reset();
        failPut_.reset();
        return {outputLine("ok youtube fail-at off")};
    }
    // One pending failure for each step: a new status replaces one not used yet, and the request
    // that meets it clears it.
    if (verb == "fail-at" && words.size() == 3 && (words[1] == "meta" || words[1] == "put")) {
        const auto status = httpStatus(words[2]);
        if (!status) return badCommand(words, "fail-at meta|put STATUS: STATUS an HTTP status from 200 to 599");
        (words[1] == "meta" ? failMeta_ : failPut_) = *status;
        return {outputLine("ok youtube fail-at " + words[1] + " " + std::to_string(*status) + " (the next one)")};
    }
    if (verb == "slow" && words.size() == 2) {
        if (words[1] == "off") {
            bytesPerSecond_ = 0;
            return {outputLine("ok youtube slow off")};
        }
        const auto rate = parseCount(words[1]);
        // 0 stands for "not slowed" in bytesPerSecond_, so it is refused here and "off" is the
        // word for it.
        if (!rate || *rate == 0) return badCommand(words, "slow BYTES-PER-SECOND|off: a count above 0");
        bytesPerSecond_ = *rate;
        return {outputLine("ok youtube slow " + std::to_string(*rate))};
    }
    if (verb == "drop-after" && words.size() == 2) {
        if (words[1] == "off") {
            dropAfter_.reset();
            return {outputLine("ok youtube drop-after off")};
        }
        // 0 is a real limit, dropping a film at its first bytes; "off" is the empty optional and
        // not a number.
        const auto bytes = parseCount(words[1]);
        if (!bytes) return badCommand(words, "drop-after BYTES|off: a count");
        dropAfter_ = *bytes;
        return {outputLine("ok youtube drop-after " + std::to_string(*bytes))};
    }
    // Any word other than "any" and "none" counts as the token to accept, so a misspelt mode makes
    // every other token fail. The reply shows the digest in that case.
    if (verb == "token" && words.size() == 2) {
        if (words[1] == "any") tokenMode_ = TokenMode::Any;
        else if (words[1] == "none") tokenMode_ = TokenMode::None;
        else {
            tokenMode_ = TokenMode::One;
            acceptedToken_ = words[1];
        }
        return {outputLine("ok youtube token " + (tokenMode_ == TokenMode::One ? "only " + secretDigest(acceptedToken_) : words[1]))};
    }
    return badCommand(words, "not a youtube command");
}

// Written by hand beside the parsers: a command changed in serviceCommand or signInCommand has to
// be changed here too.
std::vector<std::string> YoutubeService::serviceUsage() const {
    return {"fail-at meta|put STATUS|off (the next entry POST or film PUT answers STATUS)",
            "slow BYTES-PER-SECOND|off (each film PUT's body read at that pace)",
            "drop-after BYTES|off (each film PUT's connection closed after that many body bytes)",
            "token any|none|TOKEN (the bearer tokens taken: any non-empty one (the start), none, only TOKEN)",
            "token expire (the next token the sign-in hands out has expired already: the application refreshes it)",
            "authorize allow|deny (the next sign-in page answers at once, as its link would)",
            "categories N|fail|broken|delay S (the categories document: its first N of 13, a 500, cut in half, or late)"};
}

// One lock for the whole report, so its parts belong to the same moment. Codes and tokens appear
// as counts, the accepted and revoked tokens as digests, but page ids in full, enough to open the
// approve address. A drop limit that is off is null, since 0 is a limit.
fnd::Dictionary YoutubeService::serviceState() const {
    std::lock_guard lock(mutex_);
    fnd::Array sessions;
    for (const auto& s : sessions_)
        sessions.push_back(fnd::Dictionary{{"slug", loggedText(s.slug)}, {"title", loggedText(s.title)}, {"type", s.type},
                                           {"state", s.done ? "received" : s.receiving ? "receiving" : "waiting"}});
    fnd::Array kept;
    for (const auto& name : uploads_.kept()) kept.push_back(name);
    fnd::Dictionary failAt;
    // Holds only failures still to come; a used one is gone from the report.
    if (failMeta_) failAt.set("meta", *failMeta_);
    if (failPut_) failAt.set("put", *failPut_);
    const std::string token = tokenMode_ == TokenMode::Any ? "any" : tokenMode_ == TokenMode::None ? "none" : "only " + secretDigest(acceptedToken_);
    fnd::Array revoked, pages;
    for (const auto& r : revoked_) revoked.push_back(r);
    for (const auto& p : pages_) pages.push_back(p.first);
    const std::string categories = categories_ == Categories::Fail ? "fail"
                                   : categories_ == Categories::Broken ? "broken"
                                                                       : std::to_string(categoryCount_);
    return {{"token", token},
            {"sign-in", fnd::Dictionary{{"configured", !clientId_.empty() && !clientSecret_.empty() && !redirectURL_.empty()},
                                        {"authorize", authorize_ == Authorize::Page ? "page" : authorize_ == Authorize::Allow ? "allow" : "deny"},
                                        {"pages", std::move(pages)},
                                        {"codes", static_cast<int>(codes_.size())},
                                        {"tokens", static_cast<int>(accessTokens_.size())},
                                        {"expire-next", expireNextToken_},
                                        {"revoked", std::move(revoked)}}},
            {"categories", categories},
            {"categories-delay", categoriesDelay_},
            {"fail-at", std::move(failAt)},
            {"slow", static_cast<unsigned long long>(bytesPerSecond_)},
            {"drop-after", dropAfter_ ? fnd::Value(static_cast<unsigned long long>(*dropAfter_)) : fnd::Value()},
            {"sessions", std::move(sessions)},
            {"uploads", std::move(kept)},
            {"uploaded", uploadsDone_},
            {"folder", uploads_.path()},
            {"developer-key", developerKey_.empty() ? "missing from ZYRConfig.plist" : "from ZYRConfig.plist"}};
}

}  // namespace webfakes
