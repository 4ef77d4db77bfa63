#pragma once
// The laid-out page of a web view (Qt's rich-text document, kept inside this
// layer's sources). Main thread only.

#include <functional>
#include <memory>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "ui/Geometry.h"
#include "ui/Image.h"
#include "web/DocumentBaseline.h"
#include "web/WebView.h"

namespace web {

// The page as given, made fit for the document: scripts and styles removed,
// each frame a linked picture box named by kFrameResourceScheme.
struct PreparedPage {
    std::string html;
    std::vector<WebFrameBox> frames;
    std::vector<std::string> pictures;  // the sources of its <img> tags as written (decoded)
    bool needsBrowser = false;
};
inline constexpr const char* kFrameResourceScheme = "zyr-frame:";
PreparedPage preparePage(const std::string& html);

struct WebView::Document {
    Document();
    ~Document();

    // Replaces the content (prepared first); relative addresses against
    // `baseURL`. `knownPicture` gives the pictures at hand before the layout
    // (source as written → picture or null), so that they cost no second one.
    void setPage(const std::string& html, const std::string& baseURL,
                 const std::function<ui::ImagePtr(const std::string&)>& knownPicture = {});
    void setPlainText(const std::string& text);
    void clear();
    void setWidth(double width);
    ui::Size size() const;

    // The pictures' sources as written in the page, each once (frames left out).
    std::vector<std::string> pictureNames() const;
    // Relays the page out unless `layout` is false (the picture comes before the layout).
    void setPicture(const std::string& name, const ui::Image& image, bool layout = true);
    bool hasPicture(const std::string& name) const;

    // The part `rect` (points) drawn at `scale`, transparent where nothing is.
    ui::ImagePtr render(const ui::Rect& rect, double scale) const;
    std::string anchorAt(ui::Point point) const;
    std::optional<ui::Rect> rectOfLink(const std::string& href) const;
    std::string plainText() const;
    const std::vector<WebFrameBox>& frames() const { return frames_; }
    bool needsBrowser() const { return needsBrowser_; }

    struct Impl;
    std::unique_ptr<Impl> impl;
    std::vector<WebFrameBox> frames_;
    std::set<std::string> pictures_;  // those set
    bool needsBrowser_ = false;
};


}  // namespace web
