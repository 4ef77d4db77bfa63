/*
 * Lays out and draws HTML pages with Qt's text document, without running scripts or fetching
 * anything. preparePage rewrites the markup first: scripts and styles go, frames become boxes
 * drawn as pictures, and the page is marked when it holds things a real browser is needed for. The
 * document then takes the result together with the pictures already known; later ones are added by
 * name and cause a new layout. Drawing, link lookup and text all read from that one Qt document,
 * in points of the page.
 */
#include "WebDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextLayout>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <set>

#include "ui/Font.h"
#include "web/Html.h"

namespace web {

namespace {

// The document lays out on a 96-dots-per-inch device, so that a CSS pixel of
// the page is one point of ours; every bitmap it draws on has the same
// resolution (fonts are resolved for the device they are laid out on).
constexpr int kDotsPerMeter96 = 3780;
// 15 points of text: 11.25 typographic points at 96 dots per inch.
constexpr double kBodyFontPoints = 11.25;
constexpr double kDefaultFrameWidth = 300, kDefaultFrameHeight = 150, kLargestFrameSide = 2048;
// Frames drawn as boxes; further ones are plain links (a box is a picture of its size).
constexpr std::size_t kMostFrameBoxes = 16;

void ensureGui() {
    // The UI layer makes the process' application on its first font.
    if (!QGuiApplication::instance()) (void)ui::Font::systemFont(12);
}

const QImage& referenceDevice() {
    // Static, because the layouts keep a pointer to the device without owning it; it has to
    // outlive each document.
    static QImage image = [] {
        QImage i(1, 1, QImage::Format_ARGB32_Premultiplied);
        i.setDotsPerMeterX(kDotsPerMeter96);
        i.setDotsPerMeterY(kDotsPerMeter96);
        return i;
    }();
    return image;
}

QString toQt(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// A prefix test: the word must be in lower case, and what follows it in s is not looked at.
bool startsWithWordNoCase(const std::string& s, std::size_t at, const char* word) {
    for (std::size_t i = 0; word[i]; ++i)
        if (at + i >= s.size() || std::tolower(static_cast<unsigned char>(s[at + i])) != word[i]) return false;
    return true;
}

// The end of the tag opened at `lt` (the index past its '>'), quotes honoured.
std::size_t tagEnd(const std::string& s, std::size_t lt) {
    // Holds the quote mark now open, or 0. A '>' inside title="a>b" therefore does not end the
    // tag, and a tag that is never closed runs to the end of the text.
    char quote = 0;
    for (std::size_t i = lt + 1; i < s.size(); ++i) {
        const char c = s[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return s.size();
}

std::string tagName(const std::string& s, std::size_t lt) {
    // Stays empty for closing tags and declarations, since '/' and '!' are not alphanumeric;
    // preparePage then copies such a tag unchanged.
    std::string name;
    for (std::size_t i = lt + 1; i < s.size() && std::isalnum(static_cast<unsigned char>(s[i])); ++i)
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
    return name;
}

// Past the element's closing tag ("</name ...>"), or the end.
std::size_t pastClosing(const std::string& s, std::size_t from, const std::string& name) {
    // The element's content is not parsed: each '<' is merely tried as the start of the closing
    // tag.
    for (std::size_t i = s.find('<', from); i != std::string::npos; i = s.find('<', i + 1)) {
        if (i + 1 < s.size() && s[i + 1] == '/' && startsWithWordNoCase(s, i + 2, name.c_str())) return tagEnd(s, i);
    }
    return s.size();
}

// Decodes in a single pass, so "&amp;lt;" gives "&lt;" and is not decoded again.
std::string decodeEntities(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        const std::size_t semi = s.find(';', i);
        // With no ';' within 10 characters this is taken for a bare ampersand, as in an address
        // with several parameters.
        if (semi == std::string::npos || semi - i > 10) {
            out += s[i];
            continue;
        }
        const std::string name = s.substr(i + 1, semi - i - 1);
        std::string value;
        if (name == "amp") value = "&";
        else if (name == "quot") value = "\"";
        else if (name == "lt") value = "<";
        else if (name == "gt") value = ">";
        else if (name == "apos" || name == "#39") value = "'";
        else if (name.size() > 1 && name[0] == '#') {
            const long code = name[1] == 'x' || name[1] == 'X' ? std::strtol(name.c_str() + 2, nullptr, 16)
                                                                 : std::strtol(name.c_str() + 1, nullptr, 10);
            // Only ASCII codes are decoded: "&#65;" gives "A", while higher ones stay as written.
            if (code > 0 && code < 128) value = std::string(1, static_cast<char>(code));
        }
        // An unknown entity is kept: the '&' goes out here and the following rounds copy the rest.
        if (value.empty()) {
            out += s[i];
            continue;
        }
        out += value;
        i = semi;
    }
    return out;
}

}  // namespace

namespace {

// The attributes of the tag s[lt, end): names in lower case, values decoded.
std::vector<std::pair<std::string, std::string>> attributesOf(const std::string& s, std::size_t lt, std::size_t end) {
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t i = lt + 1;
    while (i < end && std::isalnum(static_cast<unsigned char>(s[i]))) ++i;
    // Leaves out the closing '>', which is missing when the tag runs to the end of the text.
    const std::size_t stop = end > lt && s[end - 1] == '>' ? end - 1 : end;
    while (i < stop) {
        while (i < stop && (std::isspace(static_cast<unsigned char>(s[i])) || s[i] == '/')) ++i;
        std::string name;
        // A slash ends a name but not an unquoted value, so src=a/b gives "a/b".
        while (i < stop && !std::isspace(static_cast<unsigned char>(s[i])) && s[i] != '=' && s[i] != '/')
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(s[i++])));
        while (i < stop && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        std::string value;
        if (i < stop && s[i] == '=') {
            ++i;
            while (i < stop && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
            if (i < stop && (s[i] == '"' || s[i] == '\'')) {
                const char q = s[i++];
                // A quote that is never closed takes the rest of the tag; i then passes stop and
                // the loop ends.
                const std::size_t close = std::min(s.find(q, i), stop);
                value = s.substr(i, close - i);
                i = close + 1;
            } else {
                while (i < stop && !std::isspace(static_cast<unsigned char>(s[i]))) value += s[i++];
            }
        }
        // An attribute without a value is listed with an empty one, and repeated names are all
        // kept in their order.
        if (!name.empty()) out.emplace_back(std::move(name), decodeEntities(value));
    }
    return out;
}

// Reads the leading number of the first attribute with this name: "640.7px" gives 640 and "5000"
// is cut to 2048. Text without a number, values below 1 and infinities give the fallback.
double frameSide(const std::vector<std::pair<std::string, std::string>>& attributes, const char* name,
                 double fallback) {
    for (const auto& [n, v] : attributes) {
        if (n != name) continue;
        char* end = nullptr;
        const double d = std::strtod(v.c_str(), &end);
        if (end == v.c_str() || !std::isfinite(d) || d < 1) return fallback;
        return std::min(std::floor(d), kLargestFrameSide);
    }
    return fallback;
}

QImage frameImage(const WebFrameBox& box) {
    // Sharp at the screen's scale, but a large box at one pixel a point (at most 16 MiB).
    const double scale = box.width * box.height > 1024.0 * 1024.0 ? 1 : 2;
    QImage image(int(box.width * scale), int(box.height * scale), QImage::Format_ARGB32_Premultiplied);
    // From here the painter counts in points, so the box is drawn with the same numbers at either
    // scale.
    image.setDevicePixelRatio(scale);
    image.fill(QColor(236, 238, 241));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 126, 134), 1));
    // The half-point inset keeps the one-point outline wholly inside the picture.
    p.drawRect(QRectF(0.5, 0.5, box.width - 1, box.height - 1));
    QFont font = QGuiApplication::font();
    font.setPixelSize(12);
    p.setFont(font);
    p.setPen(QColor(40, 90, 170));
    // Boxes narrower or lower than the two margins get an empty text area rather than a negative
    // one.
    const QRectF inner(8, 8, std::max(0.0, box.width - 16), std::max(0.0, box.height - 16));
    p.drawText(inner, Qt::AlignCenter | Qt::TextWrapAnywhere, toQt(box.src));
    return image;
}

// Never reads a file or the network: pictures come only from addResource.
class PageDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

}  // namespace

// Copies the text through from one '<' to the next and decides tag by tag what to keep; i marks
// the first character not yet handled.
PreparedPage preparePage(const std::string& html) {
    PreparedPage page;
    std::string& out = page.html;
    out.reserve(html.size());
    std::size_t i = 0;
    while (i < html.size()) {
        const std::size_t lt = html.find('<', i);
        if (lt == std::string::npos) {
            out.append(html, i, std::string::npos);
            break;
        }
        out.append(html, i, lt - i);
        // Comments are left out, so tags inside them do not count. One that is never closed
        // swallows the rest of the page.
        if (html.compare(lt, 4, "<!--") == 0) {
            const std::size_t close = html.find("-->", lt + 4);
            i = close == std::string::npos ? html.size() : close + 3;
            continue;
        }
        const std::size_t end = tagEnd(html, lt);
        const std::string name = tagName(html, lt);
        // Dropped together with their content, which would otherwise be handled as page text.
        if (name == "script" || name == "style") {
            page.needsBrowser = true;
            i = pastClosing(html, end, name);
            continue;
        }
        // These only raise the flag; the tags themselves are copied like the others.
        if (name == "form" || name == "object" || name == "embed" || name == "applet") page.needsBrowser = true;
        if (name == "link" && html.substr(lt, end - lt).find("stylesheet") != std::string::npos)
            page.needsBrowser = true;
        if (name == "iframe" || name == "frame") {
            page.needsBrowser = true;
            const auto attributes = attributesOf(html, lt, end);
            WebFrameBox box;
            for (const auto& [n, v] : attributes)
                if (n == "src") box.src = v;
            // Past the limit a frame becomes a link to its address, or nothing when it has none.
            // It gets no entry in page.frames.
            if (page.frames.size() >= kMostFrameBoxes) {
                if (!box.src.empty())
                    out += "<p><a href=\"" + htmlEscaped(box.src) + "\">" + htmlEscaped(box.src) +
                           "</a></p>";
                // What stands inside an iframe is replaced by the box and skipped. A frame element
                // has no closing tag, so reading goes on right after it.
                i = name == "iframe" ? pastClosing(html, end, name) : end;
                continue;
            }
            box.width = frameSide(attributes, "width", kDefaultFrameWidth);
            box.height = frameSide(attributes, "height", kDefaultFrameHeight);
            // The index becomes part of the picture's name, and setPage registers the drawn box
            // under that same name; the order of page.frames must not change in between.
            const std::size_t index = page.frames.size();
            page.frames.push_back(box);
            const std::string picture = "<img src=\"" + std::string(kFrameResourceScheme) + std::to_string(index) +
                                        "\" width=\"" + std::to_string(int(box.width)) + "\" height=\"" +
                                        std::to_string(int(box.height)) + "\">";
            // The address was decoded when the attributes were read, so it has to be escaped again
            // before it goes back into markup.
            out += box.src.empty() ? picture : "<a href=\"" + htmlEscaped(box.src) + "\">" + picture + "</a>";
            i = name == "iframe" ? pastClosing(html, end, name) : end;
            continue;
        }
        // Names are listed as often as they occur; setPage skips those it has already added.
        if (name == "img")
            for (const auto& [n, v] : attributesOf(html, lt, end))
                if (n == "src" && !v.empty()) page.pictures.push_back(v);
        out.append(html, lt, end - lt);
        i = end;
    }
    return page;
}

struct WebView::Document::Impl {
    PageDocument document;
    Impl() {
        ensureGui();
        // Set before there is any content, so that text is measured at the fixed resolution and
        // not at the screen's. Qt takes a non-const pointer here.
        document.documentLayout()->setPaintDevice(const_cast<QImage*>(&referenceDevice()));
        QFont font = QGuiApplication::font();
        font.setPointSizeF(kBodyFontPoints);
        document.setDefaultFont(font);
        document.setDocumentMargin(8);
        // Pages are replaced and not edited, so no undo history is kept.
        document.setUndoRedoEnabled(false);
    }
};

WebView::Document::Document() : impl(std::make_unique<Impl>()) {}
// Defined here because the unique_ptr needs the complete Impl to delete it.
WebView::Document::~Document() = default;

// The order counts: clearing removes the previous page's resources, the base address must be in
// place before setPicture resolves names against it, and the pictures go in before the HTML so
// that the layout finds them and their sizes.
void WebView::Document::setPage(const std::string& html, const std::string& baseURL,
                                const std::function<ui::ImagePtr(const std::string&)>& knownPicture) {
    PreparedPage page = preparePage(html);
    frames_ = std::move(page.frames);
    needsBrowser_ = page.needsBrowser;
    pictures_.clear();
    auto& doc = impl->document;
    doc.clear();
    doc.setBaseUrl(QUrl(toQt(baseURL)));
    // Pictures the caller already has go in without a layout of their own, as the content only
    // follows below. A null result leaves the name missing, so hasPicture says no.
    if (knownPicture)
        for (const auto& name : page.pictures)
            if (!pictures_.count(name))
                if (auto picture = knownPicture(name)) setPicture(name, *picture, false);
    for (std::size_t i = 0; i < frames_.size(); ++i)
        doc.addResource(QTextDocument::ImageResource, QUrl(toQt(kFrameResourceScheme + std::to_string(i))),
                        frameImage(frames_[i]));
    doc.setHtml(toQt(page.html));
}

void WebView::Document::setPlainText(const std::string& text) {
    frames_.clear();
    pictures_.clear();
    needsBrowser_ = false;
    impl->document.clear();
    impl->document.setPlainText(toQt(text));
}

void WebView::Document::clear() {
    frames_.clear();
    pictures_.clear();
    needsBrowser_ = false;
    impl->document.clear();
}

// Qt takes a negative text width to mean that lines are not wrapped, so the width is kept at 1 or
// more.
void WebView::Document::setWidth(double width) { impl->document.setTextWidth(std::max(1.0, width)); }

ui::Size WebView::Document::size() const {
    // Asking for the size makes Qt lay out the whole document, which can be slow for a long page.
    const QSizeF s = impl->document.size();
    return {s.width(), s.height()};
}

// Collects the names from the document as Qt parsed it, in reading order and each once. The drawn
// frame boxes are left out, because nobody has to fetch them.
std::vector<std::string> WebView::Document::pictureNames() const {
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (QTextBlock b = impl->document.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat()) continue;
            const std::string name = f.toImageFormat().name().toStdString();
            if (name.empty() || name.rfind(kFrameResourceScheme, 0) == 0 || !seen.insert(name).second) continue;
            names.push_back(name);
        }
    }
    return names;
}

bool WebView::Document::hasPicture(const std::string& name) const { return pictures_.count(name) != 0; }

void WebView::Document::setPicture(const std::string& name, const ui::Image& image, bool layout) {
    const int w = image.pixelWidth(), h = image.pixelHeight();
    // An empty picture is ignored and its name does not count as present.
    if (w <= 0 || h <= 0) return;
    const std::vector<std::uint8_t> rgba = image.rgbaBytes();
    // This QImage only wraps the bytes of rgba, so the vector must stay alive until the conversion
    // below has made its own copy.
    QImage q(rgba.data(), w, h, w * 4, QImage::Format_RGBA8888);
    QImage copy = q.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A picture 200 pixels wide with scale 2 takes up 100 points in the page.
    copy.setDevicePixelRatio(image.scale());
    // The document looks a picture up by its name read against the base address.
    const QUrl url = impl->document.baseUrl().resolved(QUrl(toQt(name)));
    impl->document.addResource(QTextDocument::ImageResource, url, copy);
    // Kept under the name as written in the page, which is what hasPicture is asked for, and not
    // under the resolved address.
    pictures_.insert(name);
    // The new picture can change line heights and widths, so the whole text is marked for layout
    // again.
    if (layout) impl->document.markContentsDirty(0, impl->document.characterCount());
}

ui::ImagePtr WebView::Document::render(const ui::Rect& rect, double scale) const {
    // Rounded up so that a partly covered last pixel is kept: 10.2 points at scale 2 give 21
    // pixels. An empty rect still gives 1 x 1, since a QImage without area is null.
    const int pw = std::max(1, int(std::ceil(rect.size.width * scale)));
    const int ph = std::max(1, int(std::ceil(rect.size.height * scale)));
    QImage image(pw, ph, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(kDotsPerMeter96);
    image.setDotsPerMeterY(kDotsPerMeter96);
    image.fill(Qt::transparent);
    {
        // The painter has its own block so that it has finished before the image's pixels are
        // read.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.scale(scale, scale);
        // The shift is in page points because the scale was set first: with an origin at y 50 and
        // scale 2, page position 60 lands on pixel row 20.
        p.translate(-rect.origin.x, -rect.origin.y);
        QAbstractTextDocumentLayout::PaintContext context;
        // Lets the layout pass over blocks outside the rect; the painter's own clip then cuts what
        // reaches across its edge.
        context.clip = QRectF(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
        context.palette.setColor(QPalette::Text, QColor(20, 20, 20));
        context.palette.setColor(QPalette::Link, QColor(20, 90, 200));
        p.setClipRect(context.clip);
        impl->document.documentLayout()->draw(&p, context);
    }
    return ui::Image::fromARGB32Premultiplied(reinterpret_cast<const std::uint32_t*>(image.constBits()), pw, ph,
                                              int(image.bytesPerLine()), scale);
}

std::string WebView::Document::anchorAt(ui::Point point) const {
    // Empty when there is no link at the point.
    return impl->document.documentLayout()->anchorAt(QPointF(point.x, point.y)).toStdString();
}

// Gives the place of the first piece of text with this link, for an href equal to the one in the
// page. Of a link that wraps, only the part on its first line is covered.
std::optional<ui::Rect> WebView::Document::rectOfLink(const std::string& href) const {
    auto* layout = impl->document.documentLayout();
    for (QTextBlock b = impl->document.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat f = fragment.charFormat();
            if (!f.isAnchor() || f.anchorHref().toStdString() != href) continue;
            QTextLayout* text = b.layout();
            if (!text) continue;
            // Fragments are positioned in the document but lines within their block, hence the
            // difference.
            const int at = fragment.position() - b.position();
            const QTextLine line = text->lineForTextPosition(at);
            if (!line.isValid()) continue;
            // Cut at the end of the line: a fragment of 30 characters starting at 70 on a line
            // that ends at 80 is measured from 70 to 80.
            const int last = std::min(at + fragment.length(), line.textStart() + line.textLength());
            const double x0 = line.cursorToX(at), x1 = line.cursorToX(last);
            const QPointF origin = layout->blockBoundingRect(b).topLeft();
            // In right-to-left text the end lies left of the start, so the smaller x is the left
            // edge. The width is at least 1, even for a link without visible extent.
            return ui::Rect{origin.x() + std::min(x0, x1), origin.y() + line.y(), std::max(1.0, std::abs(x1 - x0)),
                            line.height()};
        }
    }
    return std::nullopt;
}

std::string WebView::Document::plainText() const { return impl->document.toPlainText().toStdString(); }

// Draws with a plain QTextDocument and the same device, font and margin, but gives it the HTML as
// it is, without preparePage. The result is the number of pixels drawn on, not the picture.
std::size_t drawWithDocumentOnly(const std::string& html, const std::string& baseURL,
                                 const std::vector<std::pair<std::string, ui::ImagePtr>>& pictures, double width,
                                 double height, double scale, bool wholeLayout) {
    ensureGui();
    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(const_cast<QImage*>(&referenceDevice()));
    QFont font = QGuiApplication::font();
    font.setPointSizeF(kBodyFontPoints);
    doc.setDefaultFont(font);
    doc.setDocumentMargin(8);
    doc.setBaseUrl(QUrl(toQt(baseURL)));
    // Added before setHtml for the same reason as in setPage; null pictures are skipped.
    for (const auto& [name, picture] : pictures) {
        if (!picture) continue;
        const std::vector<std::uint8_t> rgba = picture->rgbaBytes();
        QImage q(rgba.data(), picture->pixelWidth(), picture->pixelHeight(), picture->pixelWidth() * 4,
                 QImage::Format_RGBA8888);
        doc.addResource(QTextDocument::ImageResource, doc.baseUrl().resolved(QUrl(toQt(name))),
                        q.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    doc.setHtml(toQt(html));
    doc.setTextWidth(width);
    // Forces the layout of the whole text; otherwise Qt may lay out only as far as the drawing
    // below needs.
    if (wholeLayout) (void)doc.size();
    QImage image(int(width * scale), int(height * scale), QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(kDotsPerMeter96);
    image.setDotsPerMeterY(kDotsPerMeter96);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.scale(scale, scale);
    doc.drawContents(&p, QRectF(0, 0, width, height));
    // Widened before multiplying, so that a large image does not overflow an int.
    return std::size_t(image.width()) * std::size_t(image.height());
}

}  // namespace web
