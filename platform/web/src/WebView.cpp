/*
 * Loads pages into a view and shows them as drawn tiles inside a scroll view. A navigation first
 * asks the delegate, then becomes the Load held in load_; it is answered from a string, the URL
 * cache or the network, follows redirects hop by hop, is written to the history, laid out, and
 * ends once its pictures have ended. Callbacks that come later compare their own load with load_
 * and drop out when another has taken its place. Layout has two passes: the part in sight at once,
 * the whole page on a later turn, and a successful load finishes only after the second.
 */
#include "web/WebView.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "WebDocument.h"
#include "dispatch/Dispatch.h"
#include "ui/Application.h"
#include "ui/ClassRegistry.h"
#include "ui/Gestures.h"
#include "ui/ImageView.h"
#include "ui/ScrollView.h"
#include "ui/ViewTreeDump.h"
#include "web/Html.h"
#include "web/URLCache.h"

namespace web {

namespace {

// In points. A page 600 high has three tiles: two of 256 and a last one of 88.
constexpr double kTileHeight = 256;
// Stands for the empty page, and is also the address of a string page given without a base.
constexpr const char* kBlank = "about:blank";

fnd::Error viewError(int code, std::string message) { return fnd::Error{kErrorDomain, code, std::move(message)}; }

// Decides what is fetched at all: pages, redirects, pictures and the address handed to the browser
// pass through here. The comparison is exact, so it relies on the scheme coming back in lower
// case.
bool isHttp(const std::string& url) {
    const std::string scheme = schemeOfURL(url);
    return scheme == "http" || scheme == "https";
}

// Reduces a Content-Type to its bare lower-case type: "Text/HTML; charset=utf-8" gives
// "text/html". Without a semicolon the whole string is taken, and an empty one stays empty, which
// showBody treats as HTML.
std::string mediaType(const std::string& contentType) {
    std::string t = contentType.substr(0, contentType.find(';'));
    // The character functions are undefined for negative values, so each byte passes through
    // unsigned char first.
    t.erase(std::remove_if(t.begin(), t.end(), [](unsigned char c) { return std::isspace(c); }), t.end());
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
}

// The scroll view's moves uncover tiles.
class ScrollWatcher : public ui::ScrollViewDelegate {
public:
    explicit ScrollWatcher(std::function<void()> moved) : moved_(std::move(moved)) {}
    void scrollViewDidScroll(ui::ScrollView&) override { moved_(); }

private:
    std::function<void()> moved_;
};

}  // namespace

// One navigation from the delegate's consent to its end. Callbacks share ownership, so a Load can
// outlive its time in load_; comparing the pointers is what tells a stale one.
struct WebView::Load {
    URLRequest request;  // as asked (its policy and time-out hold for every hop)
    std::string url;     // the hop under way, normalised
    NavigationType type = NavigationType::Other;
    // Set by back, forward and reload: commit then overwrites that entry instead of adding one.
    std::optional<std::size_t> historyIndex;
    std::optional<Entry> page;  // a page from a string
    int redirects = 0;
    // True while the hop's answer came from URLCache, so that it is not stored there again.
    bool fromCache = false;
    bool cancelled = false;
    std::shared_ptr<net::Task> task;
    // One for each picture to fetch, plus one held by startPictures until all of them are started.
    std::size_t picturesPending = 0;
    // The first broken limit among the pictures; it is reported only when the last picture has
    // ended.
    std::optional<fnd::Error> pictureError;
    // The pictures ended while the layout was still pending, so completeLayout has to finish the
    // load.
    bool finishAfterLayout = false;
};

WebView::WebView() { setUp(); }
WebView::WebView(const ui::Rect& frame) : ui::View(frame) { setUp(); }

// Ends the page transfer and the picture requests without a word to the delegate.
WebView::~WebView() { cancelRunning(); }

void WebView::setUp() {
    setBackgroundColor(ui::Color::white());
    setClipsToBounds(true);
    document_ = std::make_unique<Document>();
    scrollView_ = std::make_shared<ui::ScrollView>(bounds());
    scrollView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    addSubview(scrollView_);
    contentView_ = std::make_shared<ui::View>(ui::Rect{0, 0, bounds().size.width, 1});
    scrollView_->addSubview(contentView_);
    // The callback holds a plain pointer: shared_from_this cannot be used during construction, and
    // a strong reference would let the view keep itself alive through its own member. It is set
    // after contentView_ exists because updateTiles reads that view's frame.
    scrollWatcher_ = std::make_shared<ScrollWatcher>([this] { updateTiles(); });
    scrollView_->setDelegate(scrollWatcher_);
    // Located in the content view, a tap is already in the document's coordinates whatever the
    // scroll offset, which is what anchorAt takes.
    contentView_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer& g) {
        if (g.state() == ui::GestureState::Ended) tapped(g.locationInView(contentView_.get()));
    }));
}

void WebView::registerClass() {
    auto& registry = ui::ClassRegistry::shared();
    // Both names are registered together, so finding the first is enough to make a repeated call
    // harmless.
    if (registry.contains("WebView")) return;
    registry.registerClass<WebView>("WebView");
    registry.registerClass<WebView>("UIWebView");
}

// ---------------------------------------------------------------- navigation

bool WebView::ask(const URLRequest& request, NavigationType type) {
    // Without a delegate every load is allowed. The delegate may start or stop a load inside this
    // call, which is why received looks at load_ again afterwards.
    auto d = delegate();
    return !d || d->webViewShouldStartLoadWithRequest(*this, request, type);
}

void WebView::loadRequest(const URLRequest& request) { navigate(request, NavigationType::Other, std::nullopt); }

// The markup travels as an Entry, which commit copies into the history, so reload and back can
// show the page again without the network.
void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
    Entry page;
    page.request = URLRequest(baseURL.empty() ? std::string(kBlank) : normalizedURL(baseURL));
    page.html = html;
    page.baseURL = baseURL.empty() ? std::string() : normalizedURL(baseURL);
    const URLRequest request = page.request;  // the page is moved before navigate reads it
    navigate(request, NavigationType::Other, std::nullopt, std::move(page));
}

// The way in for every load. The delegate is asked before anything is cancelled, so a refused
// request leaves a running load and the shown page as they were.
void WebView::navigate(const URLRequest& asked, NavigationType type, std::optional<std::size_t> historyIndex,
                       std::optional<Entry> page) {
    URLRequest request = asked;
    request.url = normalizedURL(asked.url);
    if (!ask(request, type)) return;
    // Any other scheme was offered and goes no further.
    if (!page && request.url != kBlank && !isHttp(request.url)) return;
    cancelRunning();
    auto load = std::make_shared<Load>();
    load->request = request;
    load->url = request.url;
    load->type = type;
    load->historyIndex = historyIndex;
    load->page = std::move(page);
    // Set before the delegate is told, so that a stopLoading or a new load from inside
    // webViewDidStartLoad finds this one and cancels it.
    load_ = load;
    loading_ = true;
    if (auto d = delegate()) d->webViewDidStartLoad(*this);
    if (load_ != load) return;  // the delegate started another or stopped
    if (load->page || load->url == kBlank) {
        // Needs the view to be owned by a shared_ptr. The weak copy lets the view go away before
        // the queued turn runs.
        std::weak_ptr<WebView> weak = std::static_pointer_cast<WebView>(shared_from_this());
        dispatch::asyncMain([weak, load] {
            auto me = weak.lock();
            if (!me || load->cancelled || me->load_ != load) return;
            // The order counts: startPictures reads the address and the picture names that commit
            // and show have set.
            me->commit(load, load->url);
            if (load->page) me->show(*load->page->html, load->page->baseURL, false);
            else me->show({}, {}, false);
            me->startPictures(load);
        });
        return;
    }
    send(load);
}

// Fetches one hop, the one in load->url; received calls it again for each redirect it follows.
void WebView::send(const std::shared_ptr<Load>& load) {
    std::weak_ptr<WebView> weak = std::static_pointer_cast<WebView>(shared_from_this());
    const bool useCache = load->request.cachePolicy == URLRequestCachePolicy::UseProtocolCachePolicy &&
                          load->type != NavigationType::Reload;
    if (useCache) {
        if (auto cached = URLCache::shared().cachedResponse(load->url)) {
            load->fromCache = true;
            // Delivered on a later turn although it is at hand, so a cached page takes the same
            // path as a network reply and does not finish inside navigate.
            dispatch::asyncMain([weak, load, response = std::move(*cached)] {
                if (auto me = weak.lock()) me->received(load, response, std::nullopt);
            });
            return;
        }
    }
    // An earlier hop may have come from the cache; left set, the flag would keep this hop's reply
    // from being stored.
    load->fromCache = false;
    net::Request r;
    r.url = load->url;
    r.timeout = load->request.timeoutInterval;
    // Redirects are followed in received instead, where the delegate is asked about each one and
    // the hops are counted.
    r.followRedirects = false;
    r.maxBodyBytes = kMaxPageBytes;
    r.secureOnly = secureOnly_;
    r.headers = {{"Accept", "text/html,application/xhtml+xml,text/plain;q=0.9,image/*;q=0.8,*/*;q=0.5"}};
    load->task = net::send(std::move(r), [weak, load](const net::Response& response,
                                                      const std::optional<fnd::Error>& error) {
        load->task.reset();  // the task holds this completion, which holds the load
        if (auto me = weak.lock()) me->received(load, response, error);
    });
}

// Handles the answer to one hop: an error ends the load, a redirect with a Location starts the
// next hop, and anything else goes to showBody, error statuses and a 3xx without a Location
// included.
void WebView::received(const std::shared_ptr<Load>& load, const net::Response& response,
                       const std::optional<fnd::Error>& error) {
    if (load->cancelled || load_ != load) return;
    if (error) {
        fail(load, *error);
        return;
    }
    const std::string location = response.header("Location");
    if (response.status >= 300 && response.status < 400 && !location.empty()) {
        // Counted before the comparison, so with a limit of 2 the third redirect fails.
        if (++load->redirects > kMaxRedirects) {
            fail(load, viewError(kErrorTooManyRedirects, "too many redirects"));
            return;
        }
        // The original request is copied so that its cache policy and time-out hold for the next
        // hop too; only the address changes, resolved against the hop that sent it.
        URLRequest next = load->request;
        next.url = resolvedURL(load->url, location);
        if (!ask(next, NavigationType::Other)) {
            // Unlike a refusal in navigate, which is silent, this one is reported, because the
            // delegate has already been told of the start.
            if (load_ == load) fail(load, viewError(kErrorFrameLoadInterrupted, "the redirect was refused"));
            return;
        }
        // The delegate may have said yes and still have started another load or stopped this one.
        if (load_ != load) return;
        if (!isHttp(next.url)) {
            fail(load, viewError(kErrorUnsupportedURL, "a redirect to an address this view does not load"));
            return;
        }
        load->url = next.url;
        send(load);
        return;
    }
    // Stored under the address of the hop that answered, so a redirected page is kept under its
    // last address, not the one first asked for. Requests with another cache policy, such as those
    // of reload, are not stored.
    if (!load->fromCache && response.status == 200 &&
        load->request.cachePolicy == URLRequestCachePolicy::UseProtocolCachePolicy)
        URLCache::shared().storeCachedResponse(load->url, response);
    showBody(load, response);
}

// Chooses how to show the body by its media type. History and address change only in the branches
// that show something, so an unsupported type fails with the former page still in place.
void WebView::showBody(const std::shared_ptr<Load>& load, const net::Response& response) {
    const std::string type = mediaType(response.contentType);
    const std::string body(reinterpret_cast<const char*>(response.body.bytes()), response.body.size());
    if (type.empty() || type == "text/html" || type == "application/xhtml+xml") {
        commit(load, load->url);
        show(body, load->url, false);
    } else if (type.rfind("text/", 0) == 0) {
        commit(load, load->url);
        show(body, load->url, true);
    } else if (type.rfind("image/", 0) == 0) {
        commit(load, load->url);
        // The picture becomes a page with a single image, which startPictures then gets through
        // the image loader; the body just received is not used. Escaping keeps an ampersand or a
        // quote in the address from breaking the attribute.
        show("<img src=\"" + htmlEscaped(load->url) + "\">", load->url, false);
    } else {
        fail(load, viewError(kErrorCannotShowContent, "not a page this view shows"));
        return;
    }
    startPictures(load);
}

// Writes the load into the history under the address it ended at, and makes that the current
// address. An entry keeps the markup of a string page, and none for a page from the network.
void WebView::commit(const std::shared_ptr<Load>& load, const std::string& finalURL) {
    Entry entry;
    entry.request = URLRequest(finalURL, load->request.cachePolicy, load->request.timeoutInterval);
    if (load->page) {
        entry.html = load->page->html;
        entry.baseURL = load->page->baseURL;
    }
    if (!load->page && finalURL == kBlank) {
        // The empty page forgets the history.
        history_.clear();
        // With no index there is nothing to reload and nowhere to go back or forward to.
        index_.reset();
    } else if (load->historyIndex && *load->historyIndex < history_.size()) {
        index_ = load->historyIndex;
        // The entry is rewritten because a redirect may have led to a different address this time.
        // The entries after it stay, so forward still works.
        history_[*index_] = entry;
    } else if (load->type == NavigationType::Reload && index_) {
        history_[*index_].request.url = finalURL;
    } else {
        // A new page drops what lay ahead: with four entries and index 1, two are kept, the new
        // one is added and the index becomes 2.
        if (index_) history_.resize(*index_ + 1);
        else history_.clear();
        history_.push_back(entry);
        index_ = history_.size() - 1;
    }
    request_ = entry.request;
    address_ = finalURL;
}

void WebView::show(const std::string& html, const std::string& baseURL, bool isText) {
    // Laid out once, at this width, with the pictures the loader's memory cache holds.
    document_->setWidth(bounds().size.width);
    if (isText) {
        document_->setPlainText(html);
    } else if (html.empty()) {
        document_->clear();
    } else {
        // Addresses are resolved as in startPictures, so both look for a picture under the same
        // one.
        document_->setPage(html, baseURL, [&baseURL](const std::string& name) -> ui::ImagePtr {
            const std::string url = baseURL.empty() ? normalizedURL(name) : resolvedURL(baseURL, name);
            return isHttp(url) ? imageMemoryCache().object(url) : nullptr;
        });
    }
    needsBrowser_ = document_->needsBrowser();
    picturesLoaded_ = 0;
    // No real width equals -1. Until relayout sets the width again, updateTiles returns early, so
    // moving the offset below cannot draw tiles from a document not yet laid out for this page.
    laidOutWidth_ = -1;
    scrollView_->setContentOffset({0, 0});
    contentView_->setFrame({0, 0, bounds().size.width, 1});  // the new page's height is its own
    relayout();
}

void WebView::startPictures(const std::shared_ptr<Load>& load) {
    const auto names = document_->pictureNames();
    // Checked before any picture is requested. The page itself is already shown and stays, but the
    // load ends as failed.
    if (names.size() > kMaxPagePictures) {
        fail(load, viewError(kErrorTooManyPictures, "more pictures than a page may hold"));
        return;
    }
    const std::string base = load->page ? load->page->baseURL : address_;
    std::vector<std::pair<std::string, std::string>> wanted;  // name, address
    for (const auto& name : names) {
        // These came from the memory cache before the layout and count as loaded without a
        // request.
        if (document_->hasPicture(name)) {
            ++picturesLoaded_;
            continue;
        }
        const std::string url = base.empty() ? normalizedURL(name) : resolvedURL(base, name);
        // Pictures with other schemes are passed over: they are neither waited for nor reported.
        if (isHttp(url)) wanted.emplace_back(name, url);
    }
    // With three pictures to fetch this is 4. Those answered from memory inside setImage can bring
    // it down to 1 at most, so the load cannot end in the middle of the loop.
    load->picturesPending = wanted.size() + 1;  // held until every one is started
    std::weak_ptr<WebView> weak = std::static_pointer_cast<WebView>(shared_from_this());
    for (const auto& [name, url] : wanted) {
        if (load_ != load) return;
        auto view = std::make_shared<ui::ImageView>();
        // The view is never shown; it only carries the request. It has to be kept here because a
        // request ends without its handlers once its view is gone, and cancelRunning needs it to
        // cancel.
        pictureViews_.push_back(view);
        net::Request r;
        r.url = url;
        r.timeout = load->request.timeoutInterval;
        r.secureOnly = secureOnly_;
        setImage(
            view, r, nullptr,
            [weak, load, name = name](const net::Request&, const net::Response&, const ui::ImagePtr& image) {
                auto me = weak.lock();
                if (!me || me->load_ != load) return;
                if (image) {
                    me->document_->setPicture(name, *image);
                    ++me->picturesLoaded_;
                    // Pictures that arrive before the queued turn runs share one relayout.
                    if (!me->relayoutQueued_) {
                        me->relayoutQueued_ = true;
                        std::weak_ptr<WebView> again = me;
                        dispatch::asyncMain([again] {
                            // pictureEnded may have done the relayout already and cleared the
                            // flag; then nothing is left to do here.
                            if (auto shown = again.lock(); shown && shown->relayoutQueued_) {
                                shown->relayoutQueued_ = false;
                                shown->laidOutWidth_ = -1;
                                shown->relayout();
                            }
                        });
                    }
                }
                // Comes after the relayout is queued, since the last picture's end looks at that
                // flag.
                me->pictureEnded(load, std::nullopt);
            },
            [weak, load](const net::Request&, const net::Response&, const fnd::Error& error) {
                auto me = weak.lock();
                if (!me || me->load_ != load) return;
                // Only a broken size limit fails the page. A picture that is missing or cannot be
                // decoded leaves a gap, and the load still finishes.
                const bool cap = (error.domain == kErrorDomain && error.code == kErrorTooManyPixels) ||
                                 (error.domain == net::kErrorDomain && error.code == net::kErrorTooLarge);
                me->pictureEnded(load, cap ? std::optional<fnd::Error>(error) : std::nullopt);
            });
    }
    // Gives back the extra count. A page with no pictures to fetch ends its wait here.
    if (load_ == load) pictureEnded(load, std::nullopt);
}

void WebView::pictureEnded(const std::shared_ptr<Load>& load, const std::optional<fnd::Error>& capBroken) {
    if (load_ != load) return;
    if (capBroken && !load->pictureError) load->pictureError = capBroken;
    // The test for zero keeps the unsigned counter from wrapping round; after that, only the call
    // that brings it to zero goes on.
    if (load->picturesPending == 0 || --load->picturesPending > 0) return;
    // The finish comes with every picture laid out.
    if (relayoutQueued_) {
        relayoutQueued_ = false;
        laidOutWidth_ = -1;
        relayout();
    }
    // Reported only now, so the other pictures have had their chance to reach the page.
    if (load->pictureError) fail(load, *load->pictureError);
    else if (layoutPending_) load->finishAfterLayout = true;  // the finish comes with the whole page laid out
    else finish(load);
}

void WebView::finish(const std::shared_ptr<Load>& load) {
    if (load_ != load) return;
    // completeLayout passes load_ itself by reference, so after this line the parameter may be
    // empty and must not be used. The state is cleared before the delegate hears of it, so it may
    // start a new load from its callback.
    load_.reset();
    pictureViews_.clear();
    loading_ = false;
    if (auto d = delegate()) d->webViewDidFinishLoad(*this);
}

// Whatever still runs is cancelled before the delegate hears of the error. The page on show is not
// touched.
void WebView::fail(const std::shared_ptr<Load>& load, const fnd::Error& error) {
    if (load_ != load) return;
    cancelRunning();
    if (auto d = delegate()) d->webViewDidFailLoadWithError(*this, error);
}

void WebView::cancelRunning() {
    for (const auto& view : pictureViews_) cancelImageRequest(*view);
    pictureViews_.clear();
    if (load_) {
        // Marked before the task is cancelled, so a completion that still arrives is dropped in
        // received.
        load_->cancelled = true;
        if (load_->task) load_->task->cancel();
        load_.reset();
    }
    loading_ = false;
}

// The delegate is not told. A layout already queued still completes.
void WebView::stopLoading() { cancelRunning(); }

// Does nothing before a first page is in the history. A string page is shown again from its kept
// markup; any other goes to the network past the cache.
void WebView::reload() {
    if (!index_) return;
    const Entry entry = history_[*index_];
    URLRequest request = entry.request;
    request.cachePolicy = URLRequestCachePolicy::ReloadIgnoringLocalCacheData;
    navigate(request, NavigationType::Reload, index_, entry.html ? std::optional<Entry>(entry) : std::nullopt);
}

bool WebView::canGoBack() const { return index_ && *index_ > 0; }
// Adding to the index avoids subtracting from an unsigned size. With three entries, index 1 can go
// forward and index 2 cannot.
bool WebView::canGoForward() const { return index_ && *index_ + 1 < history_.size(); }

// The index does not move here but in commit, so a load that is refused or fails before that
// leaves the place in the history as it was.
void WebView::goBack() {
    if (!canGoBack()) return;
    const std::size_t target = *index_ - 1;
    const Entry entry = history_[target];
    URLRequest request = entry.request;
    // An entry last written by a reload carries the policy that ignores the cache; setting it back
    // lets a stored page answer.
    request.cachePolicy = URLRequestCachePolicy::UseProtocolCachePolicy;
    navigate(request, NavigationType::BackForward, target, entry.html ? std::optional<Entry>(entry) : std::nullopt);
}

void WebView::goForward() {
    if (!canGoForward()) return;
    const std::size_t target = *index_ + 1;
    const Entry entry = history_[target];
    URLRequest request = entry.request;
    request.cachePolicy = URLRequestCachePolicy::UseProtocolCachePolicy;
    navigate(request, NavigationType::BackForward, target, entry.html ? std::optional<Entry>(entry) : std::nullopt);
}

// While a load runs this is the hop under way, so it changes with each redirect; afterwards it is
// the address last committed.
std::string WebView::currentAddress() const { return load_ ? load_->url : address_; }

std::string WebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    scripts_.push_back(script);
    return {};
}

void WebView::openInBrowser() const {
    const std::string address = currentAddress();
    // A string page without a base has a blank address, so nothing opens.
    if (isHttp(address)) ui::Application::openURL(address);
}

// ---------------------------------------------------------------- what the page shows

std::string WebView::pageText() const { return document_->plainText(); }
std::vector<WebFrameBox> WebView::frameBoxes() const { return document_->frames(); }
std::size_t WebView::pictureCount() const { return document_->pictureNames().size(); }

std::optional<ui::Rect> WebView::rectOfLink(const std::string& href) const {
    auto r = document_->rectOfLink(href);
    if (!r) return std::nullopt;
    // Given in this view's coordinates, so the result moves as the page scrolls and holds only for
    // the current offset.
    return contentView_->convertRectTo(*r, this);
}

void WebView::tapped(ui::Point contentPoint) {
    const std::string href = document_->anchorAt(contentPoint);
    // A tap beside any link, or on a link to a place within the page, loads nothing.
    if (href.empty() || href[0] == '#') return;
    // A string page resolves its links against the base it was given, any other against its
    // committed address.
    const std::string base = index_ && history_[*index_].html ? history_[*index_].baseURL : address_;
    const std::string url = base.empty() || base == kBlank ? normalizedURL(href) : resolvedURL(base, href);
    // Going through navigate means the delegate is offered every link, even one with a scheme that
    // is not loaded here.
    navigate(URLRequest(url), NavigationType::LinkClicked, std::nullopt);
}

// ---------------------------------------------------------------- layout and tiles

void WebView::layoutSubviews() {
    ui::View::layoutSubviews();
    scrollView_->setFrame(bounds());
    // Only a new width breaks the lines anew; a new height just uncovers or hides tiles. A width
    // of -1 forces the layout.
    if (bounds().size.width != laidOutWidth_) relayout();
    else updateTiles();
}

// First pass: throws away the tiles of the former layout, draws what is in sight at a provisional
// height, and queues completeLayout for the rest.
void WebView::relayout() {
    const double width = bounds().size.width;
    laidOutWidth_ = width;
    document_->setWidth(width);
    for (auto& [index, tile] : tiles_) tile->removeFromSuperview();
    tiles_.clear();
    tilesDrawn_ = 0;
    // What is in sight first (the document lays out only as far as it draws),
    // the rest of the page on the next turn.
    const double top = scrollView_->contentOffset().y;
    // The lower edge of the last tile in sight: at offset 300 with a view 480 high, 780 falls in
    // tile 3, so this is 1024.
    const double inSight = (std::floor((top + bounds().size.height) / kTileHeight) + 1) * kTileHeight;
    // The present height is kept if greater, so a relayout for a late picture does not shorten the
    // page under a reader who has scrolled down.
    const double provisional = std::max(contentView_->frame().size.height, inSight);
    contentView_->setFrame({0, 0, width, provisional});
    scrollView_->setContentSize({width, provisional});
    updateTiles();
    // Several relayouts in a row each queue a completion, but only the one with the newest number
    // runs.
    const std::uint64_t generation = ++layoutGeneration_;
    layoutPending_ = true;
    std::weak_ptr<WebView> weak = std::static_pointer_cast<WebView>(shared_from_this());
    dispatch::asyncMain([weak, generation] {
        if (auto me = weak.lock(); me && me->layoutGeneration_ == generation) me->completeLayout();
    });
}

void WebView::completeLayout() {
    ++layoutGeneration_;  // done: a queued completion has nothing left to do
    layoutPending_ = false;
    const double width = laidOutWidth_;
    // Asking for the size takes in the whole page, the costly part that relayout puts off.
    const double height = std::ceil(document_->size().height);
    contentView_->setFrame({0, 0, width, std::max(height, 1.0)});
    scrollView_->setContentSize({width, height});
    updateTiles();
    // Last, so the delegate finds the final height and the visible tiles in place.
    if (load_ && load_->finishAfterLayout) finish(load_);
}

void WebView::updateTiles() {
    const double width = laidOutWidth_;
    const double height = contentView_->frame().size.height;
    // Nothing is laid out yet, or the view has no height to show anything in.
    if (width <= 0 || bounds().size.height <= 0) return;
    const double top = scrollView_->contentOffset().y;
    // A page 600 high has three tiles; at offset 300 in a view 200 high, first and last are both
    // 1, as 500 still lies within the second tile.
    const long count = long(std::ceil(height / kTileHeight));
    const long first = std::max(0L, long(std::floor(top / kTileHeight)));
    const long last = std::min(count - 1, long(std::floor((top + bounds().size.height) / kTileHeight)));
    // Tiles well out of sight go; those in sight stay as they were drawn.
    for (auto it = tiles_.begin(); it != tiles_.end();) {
        // With tiles 5 to 7 in sight, 2 to 10 are kept, so a short scroll back needs no new
        // drawing while memory stays bounded.
        if (it->first < first - 3 || it->first > last + 3) {
            it->second->removeFromSuperview();
            it = tiles_.erase(it);
        } else {
            ++it;
        }
    }
    for (long i = first; i <= last; ++i) drawTile(i);
    // One tile either side ahead of the scroll, on a later turn: the first
    // showing draws only what is in sight.
    const bool ahead = (first > 0 && !tiles_.count(first - 1)) || (last + 1 < count && !tiles_.count(last + 1));
    // One queued turn is enough, however many scroll moves come before it.
    if (!ahead || tilesAheadQueued_) return;
    tilesAheadQueued_ = true;
    std::weak_ptr<WebView> weak = std::static_pointer_cast<WebView>(shared_from_this());
    dispatch::asyncMain([weak] {
        auto me = weak.lock();
        if (!me) return;
        me->tilesAheadQueued_ = false;
        // Read anew, as the view may have scrolled since the turn was queued.
        const double y = me->scrollView_->contentOffset().y;
        const long from = long(std::floor(y / kTileHeight)) - 1;
        const long to = long(std::floor((y + me->bounds().size.height) / kTileHeight)) + 1;
        // Either index may lie outside the page; drawTile turns those away.
        me->drawTile(from);
        me->drawTile(to);
    });
}

// Draws one tile unless it is there already, so callers may ask for the same index again and
// again.
void WebView::drawTile(long index) {
    const double width = laidOutWidth_;
    const double height = contentView_->frame().size.height;
    if (index < 0 || width <= 0 || tiles_.count(index)) return;
    const double y = double(index) * kTileHeight;
    // The last tile is cut to the page: at height 600, tile 2 starts at 512 and is 88 high. Past
    // the end the height is zero or less, and no tile is made.
    const ui::Rect rect{0, y, width, std::min(kTileHeight, height - y)};
    if (rect.size.height <= 0) return;
    auto tile = std::make_shared<ui::ImageView>(rect);
    // Tiles cover the content view, whose recogniser has to get the taps.
    tile->setUserInteractionEnabled(false);
    tile->setImage(document_->render(rect, contentScaleFactor()));
    contentView_->addSubview(tile);
    tiles_[index] = tile;
    ++tilesDrawn_;
}

}  // namespace web
