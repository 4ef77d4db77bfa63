#pragma once
// The customer-service chat over HTTPS ("ZYRLiveChatHost", its base address;
// the application takes the host and port). "live800/chatClient/chatbox.jsp"
// is the chat page when its query is the application's (jid and companyID,
// each 1–32 letters or digits, prechatinfoexist=1 and the subject "手机APP",
// in that order), else a 400 page saying what is wrong; the page links
// "live800/chatClient/faq.jsp", a second page for the history. `state`
// counts the chat page's loads and the refused queries.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tools/web-fakes/src/HttpService.h"

namespace webfakes {

inline constexpr const char* kLiveChatHostKey = "ZYRLiveChatHost";

class ChatService final : public HttpService {
public:
    ChatService(const net::testing::TlsIdentity& tls, RequestLog& log);
    ~ChatService() override;

    std::map<std::string, std::string> settings() const override;

    // What is wrong with a chat page's query as sent (undecoded), or empty.
    static std::string queryProblem(const std::string& target);

private:
    std::vector<std::string> serviceCommand(const Words& words) override;
    std::vector<std::string> serviceUsage() const override;
    fnd::Dictionary serviceState() const override;

    mutable std::mutex mutex_;
    int loads_ = 0;
    int refused_ = 0;
    std::string lastJid_, lastCompanyID_;
};

}  // namespace webfakes
