/*
 * Plays the Youku site for an OAuth sign-in and an upload in slices. The sign-in page's Allow
 * issues a code, token() trades it for an access and a refresh token, create() opens an upload,
 * slice() appends to it in order, and commit() compares size and MD5 before the film is kept.
 * Requests must carry their names in one exact order. Codes, tokens, open uploads and the answers
 * chosen by commands are shared between handlers and commands under mutex_; the helpers that touch
 * them expect it to be held.
 */
#include "tools/web-fakes/src/YoukuService.h"

#include <algorithm>
#include <charconv>

#include "crypto/Md5.h"
#include "fnd/Files.h"
#include "fnd/PropertyList.h"
#include "net/Http.h"

namespace webfakes {

using net::testing::TestRequest;
using net::testing::TestResponse;

namespace {

constexpr const char* kFormType = "application/x-www-form-urlencoded";
constexpr const char* kSliceType = "application/octet-stream";

// The code in the body tells the cause; the HTTP status is 400 unless the caller says otherwise,
// as with 500 for failures on the service's side and 413 for a slice that is too large.
TestResponse error(int code, const std::string& description, int status = 400) {
    const fnd::Dictionary body{{"error", fnd::Dictionary{{"code", code}, {"description", description}}}};
    return TestResponse::json(fnd::json::serialize(body), status);
}

TestResponse reply(const fnd::Dictionary& body) { return TestResponse::json(fnd::json::serialize(body)); }

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& name : names) out += (out.empty() ? "" : ", ") + name;
    return out;
}

// Takes the names and leaves the values out, so a client secret or token in a form does not reach
// the log this way. Names come from the client too, hence the cut to the logged length.
fnd::Array namesArray(const OrderedPairs& pairs) {
    fnd::Array out;
    for (const auto& pair : pairs) out.push_back(loggedText(pair.first));
    return out;
}

// Same names, same order, same count: "offset, upload_token" fails where "upload_token, offset" is
// expected, and so does a repeated name. The sizes are compared first because std::equal walks
// names for as long as pairs lasts.
bool hasNames(const OrderedPairs& pairs, const std::vector<std::string>& names) {
    return pairs.size() == names.size() &&
           std::equal(pairs.begin(), pairs.end(), names.begin(), [](const auto& p, const std::string& n) { return p.first == n; });
}

bool isFormType(const std::string& type) {
    // Without a ";" find gives npos and substr keeps the whole text, so the type passes with or
    // without a charset parameter.
    const std::string plain = type.substr(0, type.find(';'));
    return plain == kFormType;
}

// Upper case is refused: commit() compares the client's file_md5 with the computed one as plain
// text.
bool isLowerHex(const std::string& text, std::size_t digits) {
    return text.size() == digits && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

bool remembered(const std::deque<std::string>& list, const std::string& value) {
    // valueOf gives an empty string for a missing field, so empty is refused before the list is
    // searched.
    return !value.empty() && std::find(list.begin(), list.end(), value) != list.end();
}

void remember(std::deque<std::string>& list, std::string value, std::size_t most) {
    // The oldest value goes first once there are more than most; a code or token pushed out is
    // from then on treated as never issued.
    list.push_back(std::move(value));
    while (list.size() > most) list.pop_front();
}

// A query carried into a link's address.
std::string htmlEscaped(const std::string& text) {
    std::string out;
    // "?a=1&b=2" becomes "?a=1&amp;b=2" in the href. The browser turns it back when the link is
    // followed, so the query arrives as it came.
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '"') out += "&quot;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

}  // namespace

// The client id, secret and redirect address are read once, here. A missing one stays empty, and
// the handlers that need it then refuse instead of matching an empty field. Making uploads_
// removes the "youku-" files of an earlier run.
YoukuService::YoukuService(const net::testing::TlsIdentity& tls, RequestLog& log, const std::string& uploadsFolder)
    : HttpService("youku", tls, log),
      uploads_(uploadsFolder, "youku"),
      clientId_(appConfigText(kYoukuClientIDKey)),
      clientSecret_(appConfigText(kYoukuClientSecretKey)),
      redirectURL_(appConfigText(kYoukuRedirectURLKey)) {
    route("GET", "v2/oauth2/authorize", [this](const TestRequest& r) { return authorize(r); });
    route("GET", "v2/oauth2/authorize/allow", [this](const TestRequest& r) { return authorizePage(r, "allow"); });
    route("GET", "v2/oauth2/authorize/deny", [this](const TestRequest& r) { return authorizePage(r, "deny"); });
    route("POST", "v2/oauth2/token", [this](const TestRequest& r) { return token(r); });
    route("POST", "v2/uploads/create.json", [this](const TestRequest& r) { return create(r); });
    // Streamed, unlike the other routes: slice() pulls the body through the reader and applies the
    // size limit as the bytes arrive.
    routeStreamed("POST", "upload/slice", [this](const TestRequest& r, const net::testing::BodyReader& body) {
        return slice(r, body);
    }, false, kYoukuSliceBytes);
    route("POST", "v2/uploads/commit.json", [this](const TestRequest& r) { return commit(r); });
}

// The handlers use the lists and open files of this class, so the server is stopped before those
// are destroyed.
YoukuService::~YoukuService() { stop(); }

std::map<std::string, std::string> YoukuService::settings() const { return {{kYoukuAPIBaseURLKey, baseURL()}}; }

// Needs mutex_ held. `token any` lifts the check against the issued tokens, but an empty token is
// still refused.
bool YoukuService::acceptsAccessToken(const std::string& token) const {
    return !token.empty() && (anyAccessToken_ || remembered(accessTokens_, token));
}

// Needs mutex_ held, and the pointer is good only until uploadsOpen_ changes: create() may drop
// the oldest entry and commit() erases one.
YoukuService::Upload* YoukuService::uploadOf(const std::string& uploadToken) {
    auto it = std::find_if(uploadsOpen_.begin(), uploadsOpen_.end(), [&](const Upload& u) { return u.uploadToken == uploadToken; });
    return it == uploadsOpen_.end() ? nullptr : &*it;
}

// erase reports whether the step was there, so asking and clearing are one act and a planned
// failure happens once. Needs mutex_ held.
bool YoukuService::takeFailure(const std::string& step) { return failAt_.erase(step) > 0; }

// The checks create() and commit() share; nullopt means go on. The caller holds mutex_. The names
// are noted first, so the log has them for refused requests as well, and a planned failure comes
// before the form is judged, so even a malformed form uses it up.
std::optional<TestResponse> YoukuService::checkForm(const std::string& step, const OrderedPairs& form,
                                                    const std::vector<std::string>& expected) {
    note("order", namesArray(form));
    if (takeFailure(step)) {
        note("answer", "fail-at " + step);
        return error(kYoukuErrorService, "failed by web-fakes (youku fail-at " + step + ")", 500);
    }
    if (!hasNames(form, expected))
        return error(kYoukuErrorParameters, "the form is " + namesOf(form) + "; the site takes " + joined(expected));
    if (clientId_.empty()) return error(kYoukuErrorClient, "no ZYRYoukuClientID in the application's ZYRConfig.plist");
    if (valueOf(form, "client_id") != clientId_) return error(kYoukuErrorClient, "client_id is not the application's");
    return std::nullopt;
}

TestResponse YoukuService::authorize(const TestRequest& request) {
    return authorizePage(request, "page");
}

// Serves the page and both its links, with choice "page", "allow" or "deny". All three run the
// same checks, so a link asked for directly is judged like one followed from the page. The result
// is a 400 page, the sign-in page, or a 302 to the application.
TestResponse YoukuService::authorizePage(const TestRequest& request, const std::string& choice) {
    // The sign-in page writes the query as it stands: read in that order.
    const OrderedPairs query = queryOfTarget(request.target);
    note("order", namesArray(query));
    const auto page = [](int status, const std::string& body) {
        TestResponse out = TestResponse::text("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Sign in</title></head>"
                                              "<body>" + body + "</body></html>\n", status);
        out.contentType = "text/html; charset=utf-8";
        return out;
    };
    const auto text = [&](int status, const std::string& line) { return page(status, "<p>" + line + "</p>"); };
    // Query checks run from the names to the values, and a failed one ends in a 400 page in the
    // browser; the application is not called back, not even for a missing state.
    static const std::vector<std::string> kNames{"response_type", "client_id", "state", "redirect_uri"};
    if (!hasNames(query, kNames)) return text(400, "The query is not response_type, client_id, state, redirect_uri.");
    if (valueOf(query, "response_type") != "code") return text(400, "response_type is not code.");
    if (clientId_.empty() || valueOf(query, "client_id") != clientId_) return text(400, "Unknown client_id.");
    if (redirectURL_.empty() || valueOf(query, "redirect_uri") != redirectURL_) return text(400, "redirect_uri is not the application's.");
    const std::string state = valueOf(query, "state");
    if (state.empty()) return text(400, "No state.");
    if (choice == "page") {
        // The pilot's choice: each link carries the query on.
        const auto mark = request.target.find('?');
        // The raw text from the "?" on, neither decoded nor sorted, so the link's request passes
        // the same check of names and order.
        const std::string rest = mark == std::string::npos ? std::string() : request.target.substr(mark);
        note("answer", "the sign-in page");
        return page(200, "<h1>Sign in to the video site</h1><p>ZYR Pilot asks to upload videos for you.</p>"
                         "<p><a href=\"/v2/oauth2/authorize/allow" + htmlEscaped(rest) + "\">Allow</a></p>"
                         "<p><a href=\"/v2/oauth2/authorize/deny" + htmlEscaped(rest) + "\">Deny</a></p>");
    }
    AuthorizeAnswer answer;
    {
        std::lock_guard lock(mutex_);
        // The Deny link always denies; `youku authorize` changes what Allow does. A copy is taken,
        // so the rest runs without the lock.
        answer = choice == "deny" ? AuthorizeAnswer::Deny : authorizeAnswer_;
    }
    std::string location = redirectURL_ + "?";
    switch (answer) {
        case AuthorizeAnswer::Deny:
            // The state was decoded when the query was read, so it is encoded again; otherwise an
            // "&" in it would start a new field.
            location += "error=access_denied&state=" + net::percentEncode(state);
            break;
        case AuthorizeAnswer::NoCode:
            location += "state=" + net::percentEncode(state);
            break;
        case AuthorizeAnswer::Allow:
        case AuthorizeAnswer::WrongState: {
            const std::string code = randomHex(32);
            {
                std::lock_guard lock(mutex_);
                // Stored before the redirect is sent, because the application may come to token()
                // with it at once.
                remember(codes_, code, kMostYoukuCodes);
            }
            // For wrong-state the code is a real one that token() would accept. The state is the
            // only thing amiss, so the case shows whether the application compares it.
            const std::string sent = answer == AuthorizeAnswer::WrongState ? "forged" + randomHex(8) : state;
            location += "code=" + code + "&state=" + net::percentEncode(sent);
            break;
        }
    }
    // Indexed by the enum's value, so it has to follow the order of AuthorizeAnswer, as does the
    // like table in serviceState().
    static const char* const kAnswers[] = {"allow", "deny", "wrong-state", "no-code"};
    TestResponse out = text(302, "Back to the application.");
    out.headers.emplace_back("Location", location);
    note("answer", std::string("302 to the redirect address: ") + kAnswers[static_cast<int>(answer)]);
    return out;
}

// Trades a code or a refresh token for an access token. A code works once, while a refresh token
// stays valid and is sent back unchanged. The refusals run from the form's shape, through the
// client, to the grant itself, so an error about the code means that the rest was in order.
TestResponse YoukuService::token(const TestRequest& request) {
    if (!isFormType(request.header("Content-Type")))
        return error(kYoukuErrorParameters, std::string("the body is not ") + kFormType);
    const OrderedPairs form = orderedPairs(request.body);
    const std::string grant = valueOf(form, "grant_type");
    // Held to the end: looking up a code, erasing it and storing the new tokens must be one step,
    // or two requests could spend the same code.
    std::lock_guard lock(mutex_);
    note("order", namesArray(form));
    // Comes before the form is judged. Unlike fail-at, it stays in force until another token-reply
    // command.
    if (tokenReply_ == TokenReply::Fail) {
        note("answer", "token-reply fail");
        return error(kYoukuErrorService, "failed by web-fakes (youku token-reply fail)", 500);
    }
    static const std::vector<std::string> kCode{"client_id", "client_secret", "grant_type", "code", "redirect_uri"};
    static const std::vector<std::string> kRefresh{"client_id", "client_secret", "grant_type", "refresh_token"};
    // The form of a client that went on after a redirect without a code (`authorize no-code`) gets
    // an answer of its own, ahead of the general list of names.
    if (grant == "authorization_code" && hasNames(form, {"client_id", "client_secret", "grant_type"}))
        return error(kYoukuErrorParameters, "no code");
    if (grant != "authorization_code" && grant != "refresh_token")
        return error(kYoukuErrorParameters, "grant_type is neither authorization_code nor refresh_token");
    const auto& expected = grant == "refresh_token" ? kRefresh : kCode;
    if (!hasNames(form, expected))
        return error(kYoukuErrorParameters, "the form is " + namesOf(form) + "; the site takes " + joined(expected));
    if (clientId_.empty() || clientSecret_.empty())
        return error(kYoukuErrorClient, "no ZYRYoukuClientID or ZYRYoukuClientSecret in the application's ZYRConfig.plist");
    if (valueOf(form, "client_id") != clientId_ || valueOf(form, "client_secret") != clientSecret_)
        return error(kYoukuErrorClient, "client_id or client_secret is not the application's");
    std::string refresh;
    if (grant == "authorization_code") {
        // The redirect address is asked again in the trade and must be the configured one, as it
        // was on the sign-in page.
        if (valueOf(form, "redirect_uri") != redirectURL_)
            return error(kYoukuErrorParameters, "redirect_uri is not the application's");
        const std::string code = valueOf(form, "code");
        auto it = std::find(codes_.begin(), codes_.end(), code);
        if (code.empty() || it == codes_.end()) return error(kYoukuErrorGrant, "a code it did not issue, or one already used");
        // Removed at once, so a second trade of the same code finds nothing and is refused.
        codes_.erase(it);
        refresh = randomHex(32);
        remember(refreshTokens_, refresh, kMostYoukuTokens);
    } else {
        refresh = valueOf(form, "refresh_token");
        if (!remembered(refreshTokens_, refresh)) return error(kYoukuErrorGrant, "a refresh token it did not issue");
    }
    // Put together without the access token, so that no-token can send it as it stands. By then a
    // code is already spent and the refresh token remembered, so the client may still refresh
    // later.
    fnd::Dictionary body{{"expires_in", 3600}, {"refresh_token", refresh}, {"token_type", "bearer"}};
    if (tokenReply_ == TokenReply::NoToken) {
        note("answer", "token-reply no-token");
        return reply(body);
    }
    const std::string access = randomHex(32);
    // Remembered before the answer goes out, so create() and commit() know it when it comes back.
    remember(accessTokens_, access, kMostYoukuTokens);
    fnd::Dictionary full{{"access_token", access}};
    for (const auto& [key, value] : body) full.set(key, value);
    note("answer", "a token");
    return reply(full);
}

// Opens an upload: checks the form, the token and the film's data, makes the part file, and
// answers the token that slice() and commit() will ask for.
TestResponse YoukuService::create(const TestRequest& request) {
    if (!isFormType(request.header("Content-Type")))
        return error(kYoukuErrorParameters, std::string("the body is not ") + kFormType);
    const OrderedPairs form = orderedPairs(request.body);
    std::vector<std::string> expected{"client_id", "access_token", "title", "tags", "description", "file_name",
                                      "file_size", "file_md5"};
    // public_type is optional but has its place at the end. Nine pairs make it expected and eight
    // do not; any other count fails in checkForm.
    if (form.size() == expected.size() + 1) expected.push_back("public_type");
    std::lock_guard lock(mutex_);
    if (auto refusal = checkForm("create", form, expected)) return *refusal;
    // Cleared as it is used: the next create with the same token goes through. It comes after
    // checkForm, so a refused form does not use it up.
    if (refuseToken_) {
        refuseToken_ = false;
        note("answer", "refuse-token");
        return error(kYoukuErrorTokenRefused, "the access token is refused (youku refuse-token): sign in again");
    }
    if (!acceptsAccessToken(valueOf(form, "access_token")))
        return error(kYoukuErrorTokenRefused, "the access token is not one it issued: sign in again");
    const std::string title = valueOf(form, "title");
    const std::string fileName = valueOf(form, "file_name");
    const auto size = parseCount(valueOf(form, "file_size"));
    const std::string md5 = valueOf(form, "file_md5");
    if (title.empty()) return error(kYoukuErrorParameters, "an empty title");
    // The name the client sent is kept for the state line; the name on disk is made from it by
    // newPath(), which replaces unusual characters.
    if (fileName.empty() || fileName.find('/') != std::string::npos || fileName == "." || fileName == "..")
        return error(kYoukuErrorParameters, "file_name is not a base name");
    // An empty optional is a parse failure, which is not the same as a size of 0.
    if (!size) return error(kYoukuErrorParameters, "file_size is not a count of bytes");
    // The limit itself passes: 512 << 20 is 536870912 bytes, and one byte more is refused.
    if (*size > kMostUploadBytes) return error(kYoukuErrorTooLarge, "a film over 512 MiB");
    if (!isLowerHex(md5, 32)) return error(kYoukuErrorParameters, "file_md5 is not 32 lower-case hex digits");
    if (expected.size() == 9) {
        const std::string type = valueOf(form, "public_type");
        if (type != "all" && type != "friend") return error(kYoukuErrorParameters, "public_type is neither all nor friend");
    }
    Upload upload;
    upload.uploadToken = randomHex(32);
    upload.fileName = fileName;
    upload.title = title;
    upload.md5 = md5;
    upload.size = *size;
    upload.file = std::make_unique<UploadFile>();
    // An upload joins uploadsOpen_ only with its file open, so slice() and commit() need not test
    // for one. newPath() takes the folder's own lock inside mutex_; the other calls into uploads_
    // keep that order.
    if (!upload.file->open(uploads_.newPath(fileName))) return error(kYoukuErrorService, "cannot write a file", 500);
    // Copied for the answer, since upload is moved from on the next line.
    const std::string uploadToken = upload.uploadToken;
    // Past kMostYoukuUploads the oldest entry is dropped. Its UploadFile removes the part file as
    // it is destroyed, and later requests with its token are told that it is unknown.
    uploadsOpen_.push_back(std::move(upload));
    while (uploadsOpen_.size() > kMostYoukuUploads) uploadsOpen_.pop_front();
    std::string server = baseURL();
    // Without the closing slash, so a client can append "/upload/slice" and not get two.
    if (!server.empty() && server.back() == '/') server.pop_back();
    note("answer", "an upload token");
    return reply({{"upload_token", uploadToken}, {"upload_server_uri", server}});
}

// Takes one slice: reads the body whole into memory without the lock, then checks it against its
// upload and appends it under the lock. A slow client therefore does not hold up other requests,
// and a refused slice leaves the film as it was.
TestResponse YoukuService::slice(const TestRequest& request, const net::testing::BodyReader& body) {
    const OrderedPairs query = queryOfTarget(request.target);
    note("order", namesArray(query));
    {
        std::lock_guard lock(mutex_);
        // The lock ends with this block, before the body is read.
        if (takeFailure("slice")) {
            note("answer", "fail-at slice");
            return error(kYoukuErrorService, "failed by web-fakes (youku fail-at slice)", 500);
        }
    }
    if (!hasNames(query, {"upload_token", "offset"}))
        return error(kYoukuErrorParameters, "the query is " + namesOf(query) + "; the site takes upload_token, offset");
    // Compared whole: a parameter after the type, which isFormType would overlook, makes this
    // fail.
    if (request.header("Content-Type") != kSliceType)
        return error(kYoukuErrorParameters, std::string("a slice's Content-Type is not ") + kSliceType);
    const auto offset = parseCount(valueOf(query, "offset"));
    if (!offset) return error(kYoukuErrorParameters, "offset is not a count of bytes");
    // At most 1 MiB, held while it comes: checked whole before a byte is kept.
    std::string bytes;
    bool tooLarge = false;
    const bool whole = body([&](const char* data, std::size_t length) {
        // Tested before appending, so bytes cannot grow past the limit. tooLarge records why the
        // reading was stopped, because a body cut short by the client has to be told apart from
        // it.
        if (bytes.size() + length > kYoukuSliceBytes) {
            tooLarge = true;
            return false;
        }
        bytes.append(data, length);
        return true;
    });
    const auto digest = crypto::toHex(crypto::md5(fnd::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));
    // Noted ahead of the refusals below, so the log shows refused slices too. For one that is too
    // large, size and MD5 cover just the part held so far.
    note("slice", fnd::Dictionary{{"offset", static_cast<unsigned long long>(*offset)},
                                  {"bytes", static_cast<unsigned long long>(bytes.size())},
                                  {"md5", digest}});
    // Asked before whole, since a reading stopped for size would otherwise be answered as one that
    // ended early.
    if (tooLarge) return error(kYoukuErrorTooLarge, "a slice over 1 MiB", 413);
    if (!whole) return error(kYoukuErrorParameters, "the slice ended early");
    std::lock_guard lock(mutex_);
    // Looked up only now, after the reading: while the lock was free the upload may have been
    // committed or pushed out.
    Upload* upload = uploadOf(valueOf(query, "upload_token"));
    if (!upload) return error(kYoukuErrorUploadToken, "an upload token it does not know (or forgot)");
    const std::uint64_t at = upload->file->bytes();
    // The offset must be exactly the bytes stored so far, so a repeated slice and a gap are both
    // refused. The message gives the true position, from which a client can go on.
    if (*offset != at) return error(kYoukuErrorOffset, "offset " + std::to_string(*offset) + "; the upload stands at " + std::to_string(at));
    if (bytes.empty()) return error(kYoukuErrorParameters, "an empty slice");
    if (at + bytes.size() > upload->size) return error(kYoukuErrorParameters, "past file_size");
    // Full slices except for the last. A film of 2500000 bytes comes as 1048576, 1048576 and
    // 402848; the last passes because 2097152 + 402848 is the size, while a slice of 1000 in its
    // place would be refused.
    if (bytes.size() < kYoukuSliceBytes && at + bytes.size() != upload->size)
        return error(kYoukuErrorParameters, "a slice under 1 MiB that is not the last");
    if (!upload->file->write(bytes.data(), bytes.size())) return error(kYoukuErrorService, "cannot write the slice", 500);
    // The new total, which is the offset the next slice must give.
    return reply({{"offset", static_cast<unsigned long long>(upload->file->bytes())}});
}

// Ends an upload. Too few bytes leave it open; once the count is right the entry is removed
// whatever comes of it, and the film is kept only if its MD5 is the one announced in create().
TestResponse YoukuService::commit(const TestRequest& request) {
    if (!isFormType(request.header("Content-Type")))
        return error(kYoukuErrorParameters, std::string("the body is not ") + kFormType);
    const OrderedPairs form = orderedPairs(request.body);
    std::lock_guard lock(mutex_);
    if (auto refusal = checkForm("commit", form, {"client_id", "access_token", "upload_token"})) return *refusal;
    if (!acceptsAccessToken(valueOf(form, "access_token")))
        return error(kYoukuErrorTokenRefused, "the access token is not one it issued: sign in again");
    const std::string uploadToken = valueOf(form, "upload_token");
    Upload* upload = uploadOf(uploadToken);
    if (!upload) return error(kYoukuErrorUploadToken, "an upload token it does not know (or forgot)");
    const std::uint64_t bytes = upload->file->bytes();
    // Nothing has changed yet, so the client may send the remaining slices and commit again.
    if (bytes != upload->size)
        return error(kYoukuErrorIncomplete, std::to_string(bytes) + " of " + std::to_string(upload->size) + " bytes received");
    // Can be asked once, which is why the upload does not stay open after this, not even when the
    // MD5 differs.
    const std::string md5 = upload->file->finishMd5();
    const std::string path = upload->file->path();
    fnd::Dictionary logged{{"bytes", static_cast<unsigned long long>(bytes)}, {"md5", md5}, {"file_md5", upload->md5}};
    const bool same = md5 == upload->md5;
    // With another MD5 keep() is not called, and the part file goes when the entry is erased
    // below.
    const bool kept = same && upload->file->keep();
    // After a successful rename only: a path that was not kept must not push out an older film.
    if (kept) uploads_.prune(path);
    // From here upload points at nothing, which is why the size, MD5 and path were copied above. A
    // kept film is untouched by this, as keep() has let go of its file.
    uploadsOpen_.erase(std::find_if(uploadsOpen_.begin(), uploadsOpen_.end(), [&](const Upload& u) { return u.uploadToken == uploadToken; }));
    if (!same) {
        logged.set("outcome", "refused: another MD5");
        note("upload", logged);
        return error(kYoukuErrorIncomplete, "the bytes' MD5 is " + md5 + ", not file_md5");
    }
    if (!kept) {
        logged.set("outcome", "not kept (disk)");
        note("upload", logged);
        return error(kYoukuErrorService, "cannot keep the film", 500);
    }
    ++committed_;
    // The name alone; the folder it is in can be read from the state line.
    logged.set("file", fnd::files::lastPathComponent(path));
    logged.set("outcome", "kept");
    note("upload", logged);
    // 16 characters, made for this answer and not stored.
    return reply({{"video_id", "X" + randomHex(15)}});
}

// Changes how the handlers answer. The choices for token-reply, authorize and token last until
// changed, while refuse-token and fail-at are used up by the request they hit. An unknown value is
// refused before anything is set.
std::vector<std::string> YoukuService::serviceCommand(const Words& words) {
    if (words.empty()) return badCommand(words, "a command after \"youku\"");
    const std::string& verb = words[0];
    std::lock_guard lock(mutex_);
    if (verb == "token-reply" && words.size() == 2) {
        if (words[1] == "full") tokenReply_ = TokenReply::Full;
        else if (words[1] == "no-token") tokenReply_ = TokenReply::NoToken;
        else if (words[1] == "fail") tokenReply_ = TokenReply::Fail;
        else return badCommand(words, "token-reply full|no-token|fail");
        return {outputLine("ok youku token-reply " + words[1])};
    }
    if (verb == "authorize" && words.size() == 2) {
        // Read when a link is followed, so it also applies to a sign-in page already open in the
        // browser.
        if (words[1] == "allow") authorizeAnswer_ = AuthorizeAnswer::Allow;
        else if (words[1] == "deny") authorizeAnswer_ = AuthorizeAnswer::Deny;
        else if (words[1] == "wrong-state") authorizeAnswer_ = AuthorizeAnswer::WrongState;
        else if (words[1] == "no-code") authorizeAnswer_ = AuthorizeAnswer::NoCode;
        else return badCommand(words, "authorize allow|deny|wrong-state|no-code");
        return {outputLine("ok youku authorize " + words[1] + " (what the page's Allow answers)")};
    }
    if (verb == "refuse-token" && words.size() == 1) {
        refuseToken_ = true;
        return {outputLine("ok youku refuse-token (the next create answers 1009)")};
    }
    if (verb == "fail-at" && words.size() == 2) {
        if (words[1] == "off") {
            // Drops the failures planned for all three steps, and leaves refuse-token and
            // token-reply alone.
            failAt_.clear();
            return {outputLine("ok youku fail-at off")};
        }
        if (words[1] != "create" && words[1] != "slice" && words[1] != "commit")
            return badCommand(words, "fail-at create|slice|commit|off");
        // Several steps can be planned side by side, each for its next request. Naming a step
        // again before it has failed still gives one failure.
        failAt_.insert(words[1]);
        return {outputLine("ok youku fail-at " + words[1] + " (the next one)")};
    }
    if (verb == "token" && words.size() == 2 && (words[1] == "issued" || words[1] == "any")) {
        // The issued tokens are still remembered under "any", so going back to "issued" accepts
        // them again.
        anyAccessToken_ = words[1] == "any";
        return {outputLine("ok youku token " + words[1])};
    }
    return badCommand(words, "not a youku command");
}

std::vector<std::string> YoukuService::serviceUsage() const {
    return {"authorize allow|deny|wrong-state|no-code (what the sign-in page's Allow answers: the code and the state (the start), "
            "error=access_denied, a code with another state, the state without a code)",
            "token-reply full|no-token|fail (the token endpoint's answers: as it should (the start), without access_token, an error)",
            "refuse-token (the next create answers 1009)",
            "fail-at create|slice|commit|off (the next such request answers an error)",
            "token issued|any (the access tokens taken: those issued (the start), any non-empty one)"};
}

// A picture of the service under one lock, so its counts fit together. Codes and access tokens
// appear as numbers and not as values, and names that came from a client are cut to the logged
// length.
fnd::Dictionary YoukuService::serviceState() const {
    std::lock_guard lock(mutex_);
    fnd::Array open;
    for (const auto& u : uploadsOpen_)
        open.push_back(fnd::Dictionary{{"file_name", loggedText(u.fileName)}, {"title", loggedText(u.title)},
                                       {"file_size", static_cast<unsigned long long>(u.size)},
                                       {"received", static_cast<unsigned long long>(u.file->bytes())}});
    fnd::Array kept;
    for (const auto& name : uploads_.kept()) kept.push_back(name);
    fnd::Array failAt;
    for (const auto& step : failAt_) failAt.push_back(step);
    const char* reply = tokenReply_ == TokenReply::Full ? "full" : tokenReply_ == TokenReply::NoToken ? "no-token" : "fail";
    // All three are needed for a whole sign-in, so one missing value is enough to report the
    // client as missing.
    const bool configured = !clientId_.empty() && !clientSecret_.empty() && !redirectURL_.empty();
    static const char* const kAuthorize[] = {"allow", "deny", "wrong-state", "no-code"};
    return {{"authorize", kAuthorize[static_cast<int>(authorizeAnswer_)]},
            {"token-reply", reply},
            {"token", anyAccessToken_ ? "any" : "issued"},
            {"refuse-token", refuseToken_},
            {"fail-at", std::move(failAt)},
            {"codes", static_cast<unsigned long long>(codes_.size())},
            {"access-tokens", static_cast<unsigned long long>(accessTokens_.size())},
            {"uploads-open", std::move(open)},
            {"uploads", std::move(kept)},
            {"committed", committed_},
            {"folder", uploads_.path()},
            {"client", configured ? "from ZYRConfig.plist" : "missing from ZYRConfig.plist"}};
}

}  // namespace webfakes
