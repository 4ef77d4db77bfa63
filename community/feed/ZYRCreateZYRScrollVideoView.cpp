/*
 * Shows one video page by writing a small iframe page for the record and giving it to the web
 * view. load() builds the page from its layout, setVideoModel supplies the record, and
 * loadVideoInWebView needs both the record and the web view or it does nothing.
 * clearCacheAndLoadDefaultURL is the way back: it replaces the player with a blank page.
 */
#include "community/feed/ZYRCreateZYRScrollVideoView.h"

#include <cmath>

#include "fnd/UserDefaults.h"
#include "net/Http.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/ClassRegistry.h"
#include "web/URLCache.h"
#include "web/Html.h"
#include "web/WebView.h"

namespace {

std::string playerHost() {
    // An unset or unusable setting that yields no host falls back to the default, so the address
    // built from it has a host.
    std::string host = web::hostOfSetting(fnd::UserDefaults::standard().stringForKey(kZYRYoukuPlayerHostKey));
    return host.empty() ? std::string(kZYRYoukuPlayerHostDefault) : host;
}

}  // namespace

void ZYRCreateZYRScrollVideoView::registerClasses() {
    web::WebView::registerClass();
    auto& r = ui::ClassRegistry::shared();
    if (!r.contains("ZYRCreateZYRScrollVideoView"))
        r.registerClass<ZYRCreateZYRScrollVideoView>("ZYRCreateZYRScrollVideoView");
}

std::shared_ptr<ZYRCreateZYRScrollVideoView> ZYRCreateZYRScrollVideoView::load() {
    registerClasses();
    auto loaded = ui::LayoutResource::loadForView(kLayoutName);
    return std::dynamic_pointer_cast<ZYRCreateZYRScrollVideoView>(loaded.contentView());
}

void ZYRCreateZYRScrollVideoView::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("videoWebView", videoWebView_);
    r.outlet("loadingIndicatorView", loadingIndicatorView_);
}

void ZYRCreateZYRScrollVideoView::awakeFromNib() {
    if (auto webView = videoWebView()) webView->setOpaque(false);
}

std::string ZYRCreateZYRScrollVideoView::playableVideoHTML(const ZYRCreateZYRVideoModel& model, double width,
                                                           double height) {
    const std::string embed = model.embed_url.toString();
    std::string source;
    // Only the last three characters count, in lower case: "a/v.swf" gets a player address built
    // from resource_id, while "a/v.swf?x=1" or "a/v.SWF" is used as it stands.
    if (embed.size() >= 3 && embed.compare(embed.size() - 3, 3, "swf") == 0) {
        // The resource id is one path segment: percent-encoded, it cannot end the path or the attribute.
        source = "http://" + playerHost() + "/embed/" + net::percentEncode(model.resource_id.toString());
    } else {
        source = embed;
    }
    // The fraction is dropped before the 16 points are taken off: a frame of 320.7 × 240 gives an
    // iframe of 304 × 224.
    const int w = static_cast<int>(std::trunc(width)) - 16;
    const int h = static_cast<int>(std::trunc(height)) - 16;
    return "<iframe width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" src=\"" +
           web::htmlEscaped(source) + "\" frameborder=\"0\" allowfullscreen></iframe>";
}

std::string ZYRCreateZYRScrollVideoView::getPlayableVideoHTMLWithVideoModel(const ZYRCreateZYRVideoModel& model) const {
    auto webView = videoWebView();
    // The frame is read at the time of the call, so a later resize does not change a page already
    // loaded.
    const ui::Size size = webView ? webView->frame().size : ui::Size{};
    return playableVideoHTML(model, size.width, size.height);
}

void ZYRCreateZYRScrollVideoView::loadVideoInWebView() {
    auto webView = videoWebView();
    if (!webView || !videoModel_) return;
    webView->loadHTMLString(getPlayableVideoHTMLWithVideoModel(*videoModel_), {});
}

void ZYRCreateZYRScrollVideoView::clearCacheAndLoadDefaultURL() {
    auto webView = videoWebView();
    if (!webView) return;
    // The running load is stopped before the cache is emptied and the blank page requested. The
    // cache is shared, so other users of it lose their entries too.
    webView->stopLoading();
    web::URLCache::shared().removeAllCachedResponses();
    webView->loadRequest(web::URLRequest("about:blank"));
}
