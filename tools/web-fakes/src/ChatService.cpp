/*
 * Answers the chat page and the questions page it links to, checking the raw query of each chat
 * page load field by field. A request reaches the lambda set up in the constructor, which asks
 * queryProblem for the first fault. A fault gives a 400 page and counts as refused; an accepted
 * query counts as a load and leaves its two ids behind. Request handlers and serviceState share
 * the counters and ids, so both take mutex_.
 */
#include "tools/web-fakes/src/ChatService.h"

#include "web/Html.h"

namespace webfakes {

using net::testing::TestRequest;
using net::testing::TestResponse;

// Named: the unity build joins this file with the other services'.
namespace chat_fake {

constexpr std::size_t kMostIdLength = 32;
// "手机APP" percent-encoded, as the application sends it.
constexpr const char* kSubject = "%E6%89%8B%E6%9C%BAAPP";

TestResponse html(const std::string& title, const std::string& body, int status = 200) {
    TestResponse out;
    out.status = status;
    out.contentType = "text/html; charset=utf-8";
    out.body = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title + "</title></head>\n<body>" +
               body + "</body></html>\n";
    return out;
}

// Compares ASCII ranges by hand, so the result does not depend on the locale and a percent-encoded
// value such as "A%31" fails.
bool isId(const std::string& text) {
    if (text.empty() || text.size() > kMostIdLength) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

// Splits at each & and then at the first =, without decoding, so that values are compared as sent.
// Empty pieces are kept: "a=1&" gives (a, 1) and an empty pair, and an empty query gives one empty
// pair. After the last piece, at becomes size + 1, which ends the loop.
std::vector<std::pair<std::string, std::string>> fields(const std::string& query) {
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t at = 0;
    while (at <= query.size()) {
        const std::size_t end = std::min(query.find('&', at), query.size());
        const std::string field = query.substr(at, end - at);
        const std::size_t eq = field.find('=');
        out.emplace_back(field.substr(0, eq), eq == std::string::npos ? std::string() : field.substr(eq + 1));
        at = end + 1;
    }
    return out;
}

}  // namespace chat_fake

std::string ChatService::queryProblem(const std::string& target) {
    const std::size_t q = target.find('?');
    if (q == std::string::npos) return "no query";
    const auto fields = chat_fake::fields(target.substr(q + 1));
    const char* names[] = {"jid", "companyID", "prechatinfoexist", "subject"};
    // The count comes first because the lines below index fields 0 to 3. A query with only jid and
    // companyID ends here with "the query has 2 fields, not 4".
    if (fields.size() != 4) return "the query has " + std::to_string(fields.size()) + " fields, not 4";
    for (std::size_t i = 0; i < 4; ++i)
        if (fields[i].first != names[i]) return std::string("field ") + std::to_string(i + 1) + " is not " + names[i];
    if (!chat_fake::isId(fields[0].second)) return "jid is not 1-32 letters or digits";
    if (!chat_fake::isId(fields[1].second)) return "companyID is not 1-32 letters or digits";
    if (fields[2].second != "1") return "prechatinfoexist is not 1";
    if (fields[3].second != chat_fake::kSubject) return "the subject is not the application's";
    return {};
}

ChatService::ChatService(const net::testing::TlsIdentity& tls, RequestLog& log) : HttpService("chat", tls, log) {
    setDefaultFailPath("live800/chatClient/chatbox.jsp");
    route("GET", "live800/chatClient/chatbox.jsp", [this](const TestRequest& r) {
        // Uses r.target because the check needs the query undecoded. The check and the note come
        // before mutex_ is taken, which guards the counters and the last ids.
        const std::string problem = queryProblem(r.target);
        if (!problem.empty()) note("refused", fnd::Value(problem));
        std::lock_guard lock(mutex_);
        if (!problem.empty()) {
            ++refused_;
            return chat_fake::html("Chat refused", "<h1>Chat refused</h1>\n<p>" + web::htmlEscaped(problem) + "</p>\n",
                                   400);
        }
        ++loads_;
        lastJid_ = r.param("jid");
        lastCompanyID_ = r.param("companyID");
        return chat_fake::html(
            "Live chat",
            "<h1>Live chat</h1>\n<p>You are connected to the service desk (conversation " + std::to_string(loads_) +
                ").</p>\n<p>Agent: Hello, how can we help you with your aircraft today?</p>\n"
                "<p><a href=\"faq.jsp\">Frequent questions</a></p>\n");
    });
    route("GET", "live800/chatClient/faq.jsp", [](const TestRequest&) {
        return chat_fake::html("Frequent questions",
                               "<h1>Frequent questions</h1>\n<ul>\n<li>How do I pair the remote controller?</li>\n"
                               "<li>Where is the serial number?</li>\n</ul>\n");
    });
}

// The handlers capture this, so serving has to stop while the members they use still exist; they
// are gone by the time the base destructor runs.
ChatService::~ChatService() { stop(); }

std::map<std::string, std::string> ChatService::settings() const { return {{kLiveChatHostKey, baseURL()}}; }

std::vector<std::string> ChatService::serviceCommand(const Words& words) {
    return badCommand(words, "not a chat command");
}

std::vector<std::string> ChatService::serviceUsage() const { return {}; }

fnd::Dictionary ChatService::serviceState() const {
    std::lock_guard lock(mutex_);
    return fnd::Dictionary{{"loads", fnd::Value(loads_)},
                           {"refused", fnd::Value(refused_)},
                           {"jid", fnd::Value(lastJid_)},
                           {"companyID", fnd::Value(lastCompanyID_)}};
}

}  // namespace webfakes
