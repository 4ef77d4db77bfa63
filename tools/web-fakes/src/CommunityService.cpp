/*
 * Keeps accounts, tokens and avatars in memory and answers the community's requests from them,
 * mostly as JSON envelopes. The constructor adds the first account and ties each path to a
 * handler; a handler takes mutex_, turns the token into an account and then reads or changes it.
 * Commands change the same state from the other side: they pick the current account, decide which
 * tokens count and make writes fail. Photo and video requests are only split into words here and
 * passed to works_, which has its own lock; where both locks are held, mutex_ is taken first.
 */
#include "tools/web-fakes/src/CommunityService.h"

#include <algorithm>
#include <random>

#include "fnd/PropertyList.h"
#include "ui/Image.h"

namespace webfakes {

using net::testing::TestRequest;
using net::testing::TestResponse;

namespace {

constexpr const char* kPilotEmail = "pilot@zyr.example";
constexpr const char* kPilotPassword = "secret12";
// These numbers travel in the "status" member of the JSON body, apart from the HTTP status. There
// 0 means success, so kStatusBadEmail is a failure although it is 200.
constexpr int kStatusWrongLogin = 305;
constexpr int kStatusKnownEmail = 306;
constexpr int kStatusBadEmail = 200;
constexpr int kStatusBadToken = 401;
constexpr int kStatusRefused = 1;

// The payload's members are set beside status and status_msg at the top level, not nested, so a
// payload should not use either of those two names.
TestResponse envelope(int status, const std::string& message, fnd::Dictionary payload = {}) {
    fnd::Dictionary body{{"status", status}, {"status_msg", message}};
    for (const auto& [key, value] : payload) body.set(key, value);
    return TestResponse::json(fnd::json::serialize(body));
}

TestResponse badToken() { return envelope(kStatusBadToken, "invalid token"); }

// The made-up profile of the account present at start.
fnd::Dictionary pilotFields() {
    // Used both for the first account at start and when the account command resets it, so a reset
    // brings back exactly these values.
    return {{"username", "zyrpilot"},     {"region", "Europe"},        {"gender", "male"},
            {"birthday", "1990-04-12"},   {"email", kPilotEmail},      {"first_name", "Alex"},
            {"last_name", "Berger"},      {"state", "Bavaria"},        {"city", "Munich"},
            {"country_code", "DE"},       {"show_name", "Alex B."}};
}

fnd::Dictionary newFields(const std::string& email) {
    fnd::Dictionary out;
    for (const auto& field : CommunityService::profileFields()) out.set(field, "");
    out.set("email", email);
    out.set("username", email.substr(0, email.find('@')));
    return out;
}

// A made-up avatar: a figure on a blue disc, drawn pixel by pixel (no
// drawing context: no GUI object in the process, none of its messages).
std::string drawAvatar() {
    constexpr int kSide = 256;
    std::vector<std::uint8_t> rgba(kSide * kSide * 4);
    // Ellipse test: the offset from the centre is divided by the radius on each axis, and the
    // point is inside when the squares add up to at most 1.
    const auto inside = [](double x, double y, double cx, double cy, double rx, double ry) {
        const double dx = (x - cx) / rx, dy = (y - cy) / ry;
        return dx * dx + dy * dy <= 1;
    };
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // Samples the middle of the pixel, so the shapes lie evenly about the centre at 128 of
            // the 256-pixel side.
            const double px = x + 0.5, py = y + 0.5;
            ui::Color c = ui::Color::rgb(236, 240, 244);
            if (inside(px, py, 128, 128, 120, 120)) {
                c = ui::Color::rgb(52, 120, 200);
                // The head is a circle of radius 40 and the shoulders an ellipse reaching down to
                // y = 260, beyond the image. Testing them only within the disc cuts the shoulders
                // off at its edge.
                if (inside(px, py, 128, 88, 40, 40) || inside(px, py, 128, 200, 80, 60)) c = ui::Color::rgb(250, 250, 250);
            }
            std::uint8_t* p = &rgba[static_cast<std::size_t>(y * kSide + x) * 4];
            // The colour parts are fractions of 1; adding 0.5 before the cast rounds to the
            // nearest byte, where a plain cast could turn 52 into 51.
            p[0] = static_cast<std::uint8_t>(c.r * 255 + 0.5);
            p[1] = static_cast<std::uint8_t>(c.g * 255 + 0.5);
            p[2] = static_cast<std::uint8_t>(c.b * 255 + 0.5);
            p[3] = 255;
        }
    }
    const auto png = ui::Image::fromRGBA(rgba.data(), kSide, kSide)->pngData();
    return {png.begin(), png.end()};
}

// Looks only at the eight signature bytes at the start and does not decode the image, so a file
// cut short after them still passes. rfind with position 0 tests the prefix without searching
// further.
bool isPng(const std::string& bytes) { return bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0; }

// An upload may carry its token as a form part, which wins over the request parameter. A part with
// a file name is a file and is not taken for the token.
std::string tokenOf(const TestRequest& request) {
    for (const auto& part : request.parts)
        if (part.name == "token" && part.fileName.empty()) return part.content;
    return request.param("token");
}

constexpr const char* kForgotPasswordPage =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Reset your password</title></head>\n"
    "<body><h1>Reset your password</h1>\n"
    "<p>Enter the e-mail address of your account and we will send you a link to choose a new password.</p>\n"
    "<form method=\"post\"><input type=\"email\" name=\"email\"><button>Send</button></form>\n"
    "</body></html>\n";

}  // namespace

// This list is also the filter for writes: writeProfile skips a name that is not in it, and the
// profile command refuses one. A new field must be added here to become writable.
const std::vector<std::string>& CommunityService::profileFields() {
    static const std::vector<std::string> fields{"username", "region",    "gender", "birthday", "email",    "first_name",
                                                 "last_name", "state",    "city",   "country_code", "show_name"};
    return fields;
}

// The base is built first, so baseURL() can be handed to works_. The callback lets works_ hold a
// reply through this service and tells it, by true, that holdRequest returned Held::Done.
CommunityService::CommunityService(const net::testing::TlsIdentity& tls, RequestLog& log)
    : HttpService("community", tls, log),
      drawnAvatar_(drawAvatar()),
      works_(baseURL(), [this](double seconds) { return holdRequest(seconds) == Held::Done; }) {
    addAccount(kPilotEmail, kPilotPassword).fields = pilotFields();
    route("POST", "api/sign_in", [this](const TestRequest& r) { return signIn(r); });
    route("POST", "api/sign_up", [this](const TestRequest& r) { return signUp(r); });
    route("GET", "api/token_info", [this](const TestRequest& r) { return tokenInfo(r); });
    route("GET", "api/profiles/my", [this](const TestRequest& r) { return readProfile(r); });
    route("PUT", "api/profiles/my", [this](const TestRequest& r) { return writeProfile(r); });
    route("POST", "api/profiles/my/avatar", [this](const TestRequest& r) { return uploadAvatar(r); });
    route("GET", "avatar/", [this](const TestRequest& r) { return avatarImage(r); }, true);
    // The handlers capture kind by value, because the loop's own string is gone long before a
    // request arrives.
    for (const std::string kind : {"photos", "videos"}) {
        for (const char* method : {"GET", "POST", "DELETE"})
            route(method, "api/" + kind + "/", [this, kind](const TestRequest& r) { return works(kind, r); }, true);
        route("GET", "api/search/" + kind, [this, kind](const TestRequest& r) { return works_.search(kind, r); });
    }
    route("GET", "pictures/", [this](const TestRequest& r) {
        return works_.picture(r.path.substr(std::string_view("/pictures/").size()));
    }, true);
    route("GET", "forget_password", [](const TestRequest&) {
        TestResponse out = TestResponse::text(kForgotPasswordPage);
        out.contentType = "text/html; charset=utf-8";
        return out;
    });
    // The videos' pages and their players (a video's "reference_url" and "embed_url").
    route("GET", "videos/", [](const TestRequest& r) { return videoPage(r.path); }, true);
}

// Handlers use this, the accounts and works_, so serving must end before those members are
// destroyed.
CommunityService::~CommunityService() { stop(); }

TestResponse CommunityService::videoPage(const std::string& path) {
    // "/videos/ID" or "/videos/ID/embed", ID 1-9999.
    const std::string rest = path.substr(std::string_view("/videos/").size());
    // For "7/embed" the digits are "7" and the tail is "/embed"; for "7" the tail stays empty.
    // "7/" has the tail "/" and gets the 404.
    const std::size_t slash = rest.find('/');
    const std::string digits = rest.substr(0, slash);
    const std::string tail = slash == std::string::npos ? std::string() : rest.substr(slash);
    const bool number = !digits.empty() && digits.size() <= 4 &&
                        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!number || (tail != "" && tail != "/embed")) return TestResponse::text("web-fakes community: no such video\n", 404);
    // At most four digits get this far, so stoi cannot overflow. The round trip drops leading
    // zeros: "0042" is shown as video 42.
    const std::string id = std::to_string(std::stoi(digits));
    TestResponse out = TestResponse::text(
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Video " + id + "</title></head>\n<body><h1>Video " +
        id + "</h1>\n<p>" + (tail.empty() ? "The community's page of video " : "The community's player of video ") + id +
        ".</p>\n</body></html>\n");
    out.contentType = "text/html; charset=utf-8";
    return out;
}

std::map<std::string, std::string> CommunityService::settings() const { return {{kCommunityBaseURLKey, baseURL()}}; }

// Matches the exact text, case included. The pointer points into accounts_ and holds only until an
// account is added, since the vector may then move its elements.
CommunityService::Account* CommunityService::accountOfEmail(const std::string& email) {
    auto it = std::find_if(accounts_.begin(), accounts_.end(), [&](const Account& a) { return a.email == email; });
    return it == accounts_.end() ? nullptr : &*it;
}

CommunityService::Account* CommunityService::accountOfId(int id) {
    // Ids start at 1 and accounts are never removed, so id 3 is at index 2. An id of 0, used for
    // "none", gives null.
    return id >= 1 && static_cast<std::size_t>(id) <= accounts_.size() ? &accounts_[static_cast<std::size_t>(id - 1)] : nullptr;
}

// An empty token fails in every mode. A token still in the list leads to its own account even when
// all tokens are forced valid; only an unknown one falls back to the current account.
CommunityService::Account* CommunityService::accountOfToken(const std::string& token) {
    if (token.empty() || tokenMode_ == TokenMode::Invalid) return nullptr;
    for (const auto& [issued, id] : tokens_)
        if (issued == token) return accountOfId(id);
    // Forced valid: a token the service never issued stands for the current account.
    return tokenMode_ == TokenMode::Valid ? accountOfId(current_) : nullptr;
}

// The id is the size before the insertion plus 1, which keeps it equal to the position plus 1. The
// caller holds mutex_ and checks kMostAccounts itself; pointers to accounts fetched earlier may
// dangle afterwards.
CommunityService::Account& CommunityService::addAccount(const std::string& email, const std::string& password) {
    Account account;
    account.id = static_cast<int>(accounts_.size()) + 1;
    account.email = email;
    account.password = password;
    account.fields = newFields(email);
    accounts_.push_back(std::move(account));
    return accounts_.back();
}

std::string CommunityService::issueToken(int accountId) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device random;
    std::string token;
    // The low four bits of each random number pick one hex digit, so 32 digits carry 128 bits.
    for (int i = 0; i < 32; ++i) token += kHex[random() & 15];
    tokens_.emplace_back(token, accountId);
    while (tokens_.size() > kMostTokens) tokens_.pop_front();
    return token;
}

std::string CommunityService::avatarAddress(int accountId) const {
    return baseURL() + "avatar/" + std::to_string(accountId);
}

TestResponse CommunityService::signIn(const TestRequest& request) {
    std::lock_guard lock(mutex_);
    Account* account = accountOfEmail(request.param("email"));
    if (!account) return envelope(kStatusWrongLogin, "no account with this e-mail", {{"message", "unknown e-mail"}});
    if (request.param("password") != account->password)
        return envelope(kStatusWrongLogin, "wrong password", {{"message", "the password does not match"}});
    // Signing in moves both marks: current_ for the profile command and for tokens forced valid,
    // signedInLast_ for the avatar under "x256". The account command moves only current_.
    current_ = signedInLast_ = account->id;
    return envelope(0, "ok", {{"message", "signed in"}, {"token", issueToken(account->id)}, {"avatar", avatarAddress(account->id)}});
}

TestResponse CommunityService::signUp(const TestRequest& request) {
    const std::string email = request.param("email");
    std::lock_guard lock(mutex_);
    // A known address is reported before its form is looked at, so an account added by command
    // under a name without @ still answers as registered.
    if (accountOfEmail(email)) return envelope(kStatusKnownEmail, "e-mail already registered");
    if (email.find('@') == std::string::npos) return envelope(kStatusBadEmail, "not an e-mail address");
    if (accounts_.size() >= kMostAccounts) return envelope(kStatusRefused, "too many accounts");
    addAccount(email, request.param("password"));
    return envelope(0, "ok", {{"message", "account created"}});
}

TestResponse CommunityService::tokenInfo(const TestRequest& request) {
    std::lock_guard lock(mutex_);
    if (!accountOfToken(request.param("token"))) return badToken();
    return envelope(0, "ok");
}

TestResponse CommunityService::readProfile(const TestRequest& request) {
    std::lock_guard lock(mutex_);
    Account* account = accountOfToken(request.param("token"));
    if (!account) return badToken();
    // Works on a copy, so the id goes into the reply without becoming a stored profile field.
    fnd::Dictionary payload = account->fields;
    payload.set("id", account->id);
    return envelope(0, "ok", std::move(payload));
}

TestResponse CommunityService::writeProfile(const TestRequest& request) {
    std::lock_guard lock(mutex_);
    Account* account = accountOfToken(request.param("token"));
    if (!account) return badToken();
    if (refuseWrites_) return envelope(kStatusRefused, "refused");
    // "account[first_name]" names the field; the country code travels as "country".
    static constexpr std::string_view kPrefix = "account[";
    const auto& fields = profileFields();
    for (const auto& [name, value] : request.params) {
        // Skips names without the prefix or the closing bracket, and the nine-character
        // "account[]", whose field name is empty. For "account[first_name]", 19 characters long,
        // the next line takes 19 - 8 - 1 = 10 characters from position 8: "first_name".
        if (name.size() <= kPrefix.size() + 1 || name.rfind(kPrefix, 0) != 0 || name.back() != ']') continue;
        std::string field = name.substr(kPrefix.size(), name.size() - kPrefix.size() - 1);
        if (field == "country") field = "country_code";
        // Unknown fields are passed over without an error. Writing "email" changes the profile
        // text only; sign-in goes on matching Account::email.
        if (std::find(fields.begin(), fields.end(), field) != fields.end()) account->fields.set(field, value);
    }
    fnd::Dictionary payload = account->fields;
    payload.set("id", account->id);
    return envelope(0, "ok", std::move(payload));
}

TestResponse CommunityService::uploadAvatar(const TestRequest& request) {
    std::lock_guard lock(mutex_);
    // The token is judged before the refuse-writes switch and the file, so a bad token answers the
    // same whatever else the request holds.
    Account* account = accountOfToken(tokenOf(request));
    if (!account) return badToken();
    if (refuseWrites_) return envelope(kStatusRefused, "refused");
    auto part = std::find_if(request.parts.begin(), request.parts.end(),
                             [](const net::testing::TestPart& p) { return p.name == "avatar" && !p.fileName.empty(); });
    if (part == request.parts.end()) return envelope(kStatusRefused, "no file part \"avatar\"");
    if (!isPng(part->content)) return envelope(kStatusRefused, "the avatar is not a PNG");
    account->avatarPng = part->content;
    return envelope(0, "ok", {{"avatar", avatarAddress(account->id)}});
}

TestResponse CommunityService::avatarImage(const TestRequest& request) {
    const std::string name = request.path.substr(std::string_view("/avatar/").size());
    std::lock_guard lock(mutex_);
    const Account* account = nullptr;
    if (name == "x256") {
        // Before the first sign-in signedInLast_ is 0, so account is null here and the drawn
        // picture is sent. An unknown number in the path gets a 404 instead.
        account = accountOfId(signedInLast_);
    } else if (!name.empty() && name.size() < 10 && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        account = accountOfId(std::stoi(name));
        if (!account) return TestResponse::text("no such avatar\n", 404);
    } else {
        return TestResponse::text("no such avatar\n", 404);
    }
    TestResponse out = TestResponse::text(account && !account->avatarPng.empty() ? account->avatarPng : drawnAvatar_);
    out.contentType = "image/png";
    return out;
}

TestResponse CommunityService::works(const std::string& kind, const TestRequest& request) {
    // The words after "/api/<kind>/": CATEGORY, or ID "comments", or ID likes|favorites add|remove.
    std::vector<std::string> words;
    const std::string rest = request.path.substr(("/api/" + kind + "/").size());
    // "/api/photos/12/likes/add" leaves "12/likes/add" and gives three words, while
    // "/api/photos/popular" gives one. The loop always adds at least one word, which may be empty.
    for (std::size_t start = 0;;) {
        const auto slash = rest.find('/', start);
        words.push_back(rest.substr(start, slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    if (request.method == "GET" && words.size() == 1) return works_.feed(kind, words[0], request);
    if (request.method == "GET" && words.size() == 2 && words[1] == "comments") return works_.comments(kind, words[0]);
    const bool add = request.method == "POST";
    // The last word has to agree with the method: a POST must end in "add". A POST ending in
    // "remove" goes on to the answer below.
    if (words.size() == 3 && words[2] == (add ? "add" : "remove")) {
        // Only the id leaves the locked block, because a pointer into accounts_ would not be
        // protected after it. Id 0 tells works_ that the token stands for no account.
        int accountId = 0;
        {
            std::lock_guard lock(mutex_);
            if (const Account* account = accountOfToken(request.param("token"))) accountId = account->id;
        }
        return works_.mark(kind, words[0], words[1], add, accountId);
    }
    return envelope(404, "no such request", {});
}

std::vector<std::string> CommunityService::serviceUsage() const {
    std::vector<std::string> out{"account EMAIL PASSWORD (adds one, or resets its password, profile and avatar)",
            "token valid|invalid|issued (every token valid, none, or those issued)",
            "profile FIELD VALUE (a field of the current account; \"\" for empty)",
            "refuse-writes on|off (profile and avatar writes answer status 1)",
            "delay PATH S (the replies of PATH, api/photos/popular say, wait S seconds, 0 to 120; 0 ends it)"};
    for (auto& line : works_.usage()) out.push_back(std::move(line));
    return out;
}

std::vector<std::string> CommunityService::serviceCommand(const Words& words) {
    const std::string what = words.empty() ? std::string() : words[0];
    const std::string line = [&] {
        std::string out = name();
        for (const auto& w : words) out += " " + w;
        return out;
    }();
    // works_ sees each command first, and no value means that the command is not its own. An
    // answer whose first line is empty marks a failure, with the reason in its last line.
    if (auto answer = works_.command(words)) {
        if (!answer->empty() && answer->front().empty()) return badCommand(words, answer->back());
        return *answer;
    }
    if (what == "account" && words.size() == 3) {
        const std::string& email = words[1];
        std::lock_guard lock(mutex_);
        Account* account = accountOfEmail(email);
        if (!account) {
            if (accounts_.size() >= kMostAccounts) return badCommand(words, "too many accounts");
            account = &addAccount(email, words[2]);
        } else {
            account->password = words[2];
            // An existing account goes back to its starting profile and drawn avatar, but keeps
            // its id and its issued tokens.
            account->fields = email == kPilotEmail ? pilotFields() : newFields(email);
            account->avatarPng.clear();
        }
        current_ = account->id;
        return {outputLine("ok community account " + echoed(email) + " (id " + std::to_string(account->id) + ")")};
    }
    if (what == "token" && words.size() == 2 && (words[1] == "valid" || words[1] == "invalid" || words[1] == "issued")) {
        std::lock_guard lock(mutex_);
        tokenMode_ = words[1] == "valid" ? TokenMode::Valid : words[1] == "invalid" ? TokenMode::Invalid : TokenMode::Issued;
        return {outputLine("ok " + line)};
    }
    if (what == "profile" && words.size() >= 3) {
        const auto& fields = profileFields();
        if (std::find(fields.begin(), fields.end(), words[1]) == fields.end()) {
            std::string list;
            for (const auto& f : fields) list += (list.empty() ? "" : " ") + f;
            return badCommand(words, "FIELD one of " + list);
        }
        std::string value;
        // Words were split at spaces, so they are joined again with single ones: "profile city New
        // York" stores "New York". Two quote marks alone stand for an empty value, which could not
        // be typed as a word.
        for (std::size_t i = 2; i < words.size(); ++i) value += (i > 2 ? " " : "") + words[i];
        if (value == "\"\"") value.clear();
        std::lock_guard lock(mutex_);
        // Cannot be null: current_ starts at 1, the account added in the constructor, and later
        // takes only ids of accounts in the list, which never shrinks.
        Account* account = accountOfId(current_);
        account->fields.set(words[1], value);
        return {outputLine("ok community profile " + words[1] + " of " + echoed(account->email))};
    }
    // The feeds' paging tests hold a page's reply: "fail PATH delay S" by another name.
    if (what == "delay") {
        if (words.size() != 3) return badCommand(words, "delay PATH S");
        // Only the exact text "0" ends a delay; other values are handed on as written. mutex_ is
        // not held during this call.
        if (words[2] == "0") return command(Words{"fail", words[1], "off"});
        return command(Words{"fail", words[1], "delay", words[2]});
    }
    if (what == "refuse-writes" && words.size() == 2 && (words[1] == "on" || words[1] == "off")) {
        std::lock_guard lock(mutex_);
        refuseWrites_ = words[1] == "on";
        return {outputLine("ok " + line)};
    }
    return badCommand(words, what.empty() ? "what of it?" : "not understood");
}

fnd::Dictionary CommunityService::serviceState() const {
    std::lock_guard lock(mutex_);
    fnd::Dictionary accounts;
    for (const auto& a : accounts_) {
        // Counts the tokens still in the list, so those dropped beyond kMostTokens no longer show.
        const auto tokens = std::count_if(tokens_.begin(), tokens_.end(), [&](const auto& t) { return t.second == a.id; });
        accounts.set(a.email, fnd::Dictionary{{"id", a.id},
                                              {"fields", a.fields},
                                              {"avatarBytes", static_cast<unsigned long long>(a.avatarPng.size())},
                                              {"tokens", static_cast<long long>(tokens)}});
    }
    // Gives null for an id without an account, as signedInLast_ is until the first sign-in.
    const auto emailOf = [this](int id) -> fnd::Value {
        if (id < 1 || static_cast<std::size_t>(id) > accounts_.size()) return nullptr;
        return accounts_[static_cast<std::size_t>(id - 1)].email;
    };
    // works_.state() is called with mutex_ held, so code in works_ must not call back into
    // something that takes mutex_ while it holds its own lock.
    return {{"accounts", std::move(accounts)},
            {"current", emailOf(current_)},
            {"signedInLast", emailOf(signedInLast_)},
            {"token", tokenMode_ == TokenMode::Valid ? "valid" : tokenMode_ == TokenMode::Invalid ? "invalid" : "issued"},
            {"refuseWrites", refuseWrites_},
            {"works", works_.state()}};
}

}  // namespace webfakes
