#pragma once
// The live chat's one web view for the whole run, made on first use at the
// key window's size. The chat page ("https://" + "ZYRLiveChatHost" +
// "/live800/chatClient/chatbox.jsp?jid=…&companyID=…") is loaded once,
// ignoring the cache, with a time-out of 60 s; opening the chat again shows
// the conversation as it was, only a new chat reloads it. Plain http only to
// this machine (the fakes). Main thread.

#include <memory>
#include <string>

#include "ui/Geometry.h"
#include "web/WebView.h"

namespace ui {
class View;
}

inline constexpr const char* kZYRLiveChatHostKey = "ZYRLiveChatHost";
inline constexpr const char* kZYRLiveChatJidKey = "ZYRLiveChatJid";
inline constexpr const char* kZYRLiveChatCompanyIDKey = "ZYRLiveChatCompanyID";

class ZYRLive800Manager : public web::WebViewDelegate, public std::enable_shared_from_this<ZYRLive800Manager> {
public:
    static constexpr double kPageTimeout = 60;
    // The pad's web view reaches this far below its container.
    static constexpr double kPadExtraHeight = 7;

    static std::shared_ptr<ZYRLive800Manager> sharedClient();

    // The chat page's address from the settings (the ids percent-encoded).
    static std::string chatAddress();

    // Places the web view in `container` below its bar (leaving any earlier
    // container) and loads the page the first time.
    void showLive800WebViewWithSuperView(ui::View& container, const ui::Rect& topBarFrame);
    // A new conversation: the page again.
    void startNewLive800Chat();
    // Each only when the history goes that way.
    void goForward();
    void goBackward();
    void loadContentInWebView();

    const std::shared_ptr<web::WebView>& live800Webview();
    bool hasLoadedRequest() const { return hasLoadedRequest_; }

private:
    std::shared_ptr<web::WebView> webView_;
    bool hasLoadedRequest_ = false;
};
