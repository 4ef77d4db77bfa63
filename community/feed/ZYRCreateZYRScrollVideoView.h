#pragma once
// One page of the community's video pages: the video in an embedded player
// page shown by a web view, from its layout resource
// "ZYRCreateZYRScrollVideoView". The player page's source is always quoted
// and escaped: no address from the service can add markup or attributes.
// Main thread.

#include <memory>
#include <string>

#include "community/feed/ZYRCreateZYRVideoModel.h"
#include "ui/LayoutResource.h"
#include "ui/View.h"

namespace ui {
class ActivityIndicatorView;
}
namespace web {
class WebView;
}

// The setting naming the second video site's player host (a host, or an
// address whose host and port are taken), and its default.
inline constexpr const char* kZYRYoukuPlayerHostKey = "ZYRYoukuPlayerHost";
inline constexpr const char* kZYRYoukuPlayerHostDefault = "player.video2.example";

class ZYRCreateZYRScrollVideoView : public ui::View, public ui::LayoutOwner, public ui::LayoutConfigurable {
public:
    static constexpr const char* kLayoutName = "ZYRCreateZYRScrollVideoView";
    using ui::View::View;
    std::string className() const override { return "ZYRCreateZYRScrollVideoView"; }
    // The viewer's classes for its layout (once).
    static void registerClasses();
    // The first top-level object of its layout; none when it cannot be loaded.
    static std::shared_ptr<ZYRCreateZYRScrollVideoView> load();

    void registerOutlets(ui::OutletRegistry& registry) override;
    void awakeFromLayout() override { awakeFromNib(); }
    // The web view is made non-opaque.
    void awakeFromNib();

    // The player page of the record into the web view, without a base address.
    void loadVideoInWebView();
    // The player page for the web view's frame.
    std::string getPlayableVideoHTMLWithVideoModel(const ZYRCreateZYRVideoModel& model) const;
    // The same for a frame of width × height points.
    static std::string playableVideoHTML(const ZYRCreateZYRVideoModel& model, double width, double height);
    // Stops the web view, empties the application's shared URL cache and shows "about:blank".
    void clearCacheAndLoadDefaultURL();

    const std::shared_ptr<ZYRCreateZYRVideoModel>& videoModel() const { return videoModel_; }
    void setVideoModel(std::shared_ptr<ZYRCreateZYRVideoModel> model) { videoModel_ = std::move(model); }
    std::shared_ptr<web::WebView> videoWebView() const { return videoWebView_.lock(); }
    std::shared_ptr<ui::ActivityIndicatorView> loadingIndicatorView() const { return loadingIndicatorView_.lock(); }
    int index() const { return index_; }
    void setIndex(int index) { index_ = index; }

private:
    std::shared_ptr<ZYRCreateZYRVideoModel> videoModel_;
    std::weak_ptr<web::WebView> videoWebView_;
    std::weak_ptr<ui::ActivityIndicatorView> loadingIndicatorView_;
    int index_ = 0;
};
