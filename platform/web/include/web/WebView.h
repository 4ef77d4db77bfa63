#pragma once
// A web view of our own: http(s) pages fetched through the net layer (no
// redirect followed unasked: each one is a navigation of type other the
// delegate may refuse), "about:blank" as an empty page, any other scheme
// offered to the delegate and never loaded. Pages are drawn from the rich-text
// subset of HTML (headings, paragraphs, lists, tables, links, emphasis,
// pictures through the image-view loader); scripts and styles are ignored,
// forms are not sent, a frame is a box showing its address whose tap loads it.
// No JavaScript runs. A page over kMaxPageBytes, more than kMaxPagePictures
// pictures or a picture over the loader's pixel budget fails the load.
// Main thread only; the delegate is called on it.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fnd/Error.h"
#include "net/Http.h"
#include "ui/View.h"
#include "web/ImageLoader.h"
#include "web/URLRequest.h"

namespace ui {
class ImageView;
class ScrollView;
class ScrollViewDelegate;
}  // namespace ui

namespace web {

enum class NavigationType { LinkClicked = 0, FormSubmitted = 1, BackForward = 2, Reload = 3, FormResubmitted = 4,
                            Other = 5 };

inline constexpr std::size_t kMaxPageBytes = 4u << 20;
inline constexpr std::size_t kMaxPagePictures = 64;
inline constexpr int kMaxRedirects = 10;

// Errors of the web view (domain kErrorDomain); the net layer's pass as they come.
inline constexpr int kErrorTooManyRedirects = -1007;
inline constexpr int kErrorCannotShowContent = -1008;  // neither a page, a text nor a picture
inline constexpr int kErrorTooManyPictures = -3;
inline constexpr int kErrorFrameLoadInterrupted = 102;  // the delegate refused a redirect

class WebView;

class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    virtual bool webViewShouldStartLoadWithRequest(WebView&, const URLRequest&, NavigationType) { return true; }
    virtual void webViewDidStartLoad(WebView&) {}
    virtual void webViewDidFinishLoad(WebView&) {}
    virtual void webViewDidFailLoadWithError(WebView&, const fnd::Error&) {}
};

// A frame of the page as drawn: its source address and its size in points.
struct WebFrameBox {
    std::string src;
    double width = 0;
    double height = 0;
};

class WebView : public ui::View {
public:
    WebView();
    explicit WebView(const ui::Rect& frame);
    ~WebView() override;
    std::string className() const override { return "WebView"; }
    // "WebView" (and "UIWebView") for layout resources; once is enough.
    static void registerClass();

    void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }

    void loadRequest(const URLRequest& request);
    // The page from a string; relative addresses against `baseURL` (empty: none).
    void loadHTMLString(const std::string& html, const std::string& baseURL = {});
    // Ends the running load (and its pictures); neither finish nor failure is reported.
    void stopLoading();
    void reload();
    void goBack();
    void goForward();
    bool canGoBack() const;
    bool canGoForward() const;
    bool isLoading() const { return loading_; }
    // The request of the page shown (empty before the first).
    const URLRequest& request() const { return request_; }
    // The address of the load under way, else of the page shown (normalised;
    // what a dump shows as the view's "text").
    std::string currentAddress() const;
    // The dump shows the address as the view's text.
    std::optional<std::string> dumpedText() const override { return currentAddress(); }

    // Plain http only to loopback addresses for every load of this view.
    void setSecureOnly(bool secureOnly) { secureOnly_ = secureOnly; }
    bool secureOnly() const { return secureOnly_; }

    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }

    // No script engine: answers "" and keeps the script (tests read them).
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);
    const std::vector<std::string>& evaluatedScripts() const { return scripts_; }

    // The page holds what this view does not run (scripts, style sheets,
    // forms, frames, plugins): the screen may offer "Open in browser".
    bool pageNeedsBrowser() const { return needsBrowser_; }
    // Hands the address shown to the user's browser (the desktop's opener).
    void openInBrowser() const;

    // What the page shows (tests, tools): its text, its frames, the pictures
    // it holds and how many arrived, and where a link's text lies in this
    // view's coordinates (nullopt: no such link, or not laid out).
    std::string pageText() const;
    std::vector<WebFrameBox> frameBoxes() const;
    std::size_t pictureCount() const;
    std::size_t loadedPictureCount() const { return picturesLoaded_; }
    std::optional<ui::Rect> rectOfLink(const std::string& href) const;
    // Tiles drawn since the last page was laid out (a scroll step draws only what it uncovers).
    std::size_t tilesDrawn() const { return tilesDrawn_; }

    void layoutSubviews() override;

    struct Document;  // the laid-out page (src/)

private:
    struct Entry {
        URLRequest request;
        std::optional<std::string> html;  // a page from a string
        std::string baseURL;
    };
    struct Load;

    void setUp();
    void navigate(const URLRequest& request, NavigationType type, std::optional<std::size_t> historyIndex,
                  std::optional<Entry> page = std::nullopt);
    bool ask(const URLRequest& request, NavigationType type);
    void send(const std::shared_ptr<Load>& load);
    void received(const std::shared_ptr<Load>& load, const net::Response& response,
                  const std::optional<fnd::Error>& error);
    void commit(const std::shared_ptr<Load>& load, const std::string& finalURL);
    void show(const std::string& html, const std::string& baseURL, bool isText);
    void showBody(const std::shared_ptr<Load>& load, const net::Response& response);
    void startPictures(const std::shared_ptr<Load>& load);
    void pictureEnded(const std::shared_ptr<Load>& load, const std::optional<fnd::Error>& capBroken);
    void finish(const std::shared_ptr<Load>& load);
    void fail(const std::shared_ptr<Load>& load, const fnd::Error& error);
    void cancelRunning();
    void relayout();
    void completeLayout();
    void updateTiles();
    void drawTile(long index);
    void tapped(ui::Point contentPoint);

    std::weak_ptr<WebViewDelegate> delegate_;
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<ui::View> contentView_;
    std::shared_ptr<ui::ScrollViewDelegate> scrollWatcher_;
    std::map<long, std::shared_ptr<ui::ImageView>> tiles_;
    std::unique_ptr<Document> document_;
    double laidOutWidth_ = -1;
    bool relayoutQueued_ = false;
    bool tilesAheadQueued_ = false;
    std::uint64_t layoutGeneration_ = 0;
    bool layoutPending_ = false;  // the page's full layout is queued
    std::size_t tilesDrawn_ = 0;

    std::shared_ptr<Load> load_;
    bool loading_ = false;
    bool secureOnly_ = false;
    URLRequest request_;
    std::string address_;
    std::vector<Entry> history_;
    std::optional<std::size_t> index_;

    std::vector<std::shared_ptr<ui::ImageView>> pictureViews_;
    std::size_t picturesLoaded_ = 0;
    bool needsBrowser_ = false;
    std::vector<std::string> scripts_;
};

}  // namespace web
