/*
 * Resolves font names to Qt fonts and measures, elides and wraps text with them. A process-wide
 * registry maps registered names to families and caches the built fonts, so equal requests share
 * one immutable Impl. Changing the registrations or the system family empties the cache, while a
 * Font already handed out keeps its Impl. Measuring and line breaking use the same reference
 * device, so their widths agree. A Font without an Impl is valid: it measures as zero.
 */
#include "ui/Font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "FontImpl.h"
#include "ui/AppFonts.h"
#include "QtSupport.h"

namespace ui {

const QImage& referenceDevice() {
    // Never freed, so it outlasts any static object that still measures text. The resolution works
    // out at 72 / 0.0254 = 2834.6, set as 2835 dots per metre.
    static QImage* img = [] {
        auto* i = new QImage(4, 4, QImage::Format_ARGB32_Premultiplied);
        i->setDotsPerMeterX(int(std::lround(kDotsPerMeter72)));
        i->setDotsPerMeterY(int(std::lround(kDotsPerMeter72)));
        return i;
    }();
    return *img;
}

namespace {

// The maps families, weights and italics share their keys: registerFontFile fills all three for a
// name.
struct Registry {
    std::map<std::string, std::string> families;  // registered name -> family
    std::map<std::string, FontWeight> weights;
    std::map<std::string, bool> italics;
    std::string systemFamily = "DejaVu Sans";
    bool appFontsTried = false;
    // Font cache: key "family|size|weight|italic".
    std::map<std::string, std::shared_ptr<const Font::Impl>> cache;
};
Registry& registry() {
    static Registry r;
    return r;
}

QFont::Weight qtWeight(FontWeight w) {
    switch (w) {
        case FontWeight::Light: return QFont::Light;
        case FontWeight::Regular: return QFont::Normal;
        case FontWeight::Medium: return QFont::Medium;
        case FontWeight::Semibold: return QFont::DemiBold;
        case FontWeight::Bold: return QFont::Bold;
    }
    return QFont::Normal;
}

std::shared_ptr<const Font::Impl> makeImpl(const std::string& name, const std::string& family, double size,
                                           FontWeight weight, bool italic) {
    qt::ensureGui();
    // Written as a negation so that NaN is caught too; zero, negative and infinite sizes also
    // become 17.
    if (!(size > 0) || !std::isfinite(size)) size = 17;
    size = std::min(size, 2000.0);
    // The name is part of the key because Impl carries it: two names for one family must not share
    // an entry. Sizes are written with six decimals, so 12 and 12.0000001 give the same key.
    std::string key = family + "|" + std::to_string(size) + "|" + std::to_string(int(weight)) + "|" +
                      (italic ? "i" : "") + "|" + name;
    auto& reg = registry();
    auto it = reg.cache.find(key);
    if (it != reg.cache.end()) return it->second;
    QFont f(qt::toQt(family));
    f.setPointSizeF(size);
    f.setWeight(qtWeight(weight));
    f.setItalic(italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setKerning(true);
    auto impl = std::make_shared<const Font::Impl>(name, family, size, weight, italic, f);
    // The whole cache is dropped when it grows past 512 entries; fonts in use live on through
    // their own shared pointers.
    if (reg.cache.size() > 512) reg.cache.clear();
    reg.cache.emplace(key, impl);
    return impl;
}

// Qt quietly substitutes another font for an unknown family, so named has to check that the family
// is there first.
bool familyExists(const std::string& family) {
    qt::ensureGui();
    QString q = qt::toQt(family);
    for (const QString& fam : QFontDatabase::families())
        if (fam.compare(q, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// "DejaVuSans-Bold" -> ("DejaVu Sans", Bold)
bool parseStyledName(const std::string& name, std::string& family, FontWeight& weight, bool& italic) {
    std::string base = name, style;
    // Splits at the last dash: "Foo-Bar-Bold" gives "Foo-Bar" and "Bold".
    auto dash = name.rfind('-');
    if (dash != std::string::npos) { base = name.substr(0, dash); style = name.substr(dash + 1); }
    // Weight and slant are set before the family search, since registerFontFile uses them even
    // when no family is found.
    weight = FontWeight::Regular;
    italic = false;
    if (!style.empty()) {
        std::string s = style;
        std::transform(s.begin(), s.end(), s.begin(), ::tolower);
        if (s.find("bold") != std::string::npos) weight = FontWeight::Bold;
        else if (s.find("demi") != std::string::npos || s.find("semibold") != std::string::npos) weight = FontWeight::Semibold;
        else if (s.find("medium") != std::string::npos) weight = FontWeight::Medium;
        else if (s.find("light") != std::string::npos) weight = FontWeight::Light;
        if (s.find("italic") != std::string::npos || s.find("oblique") != std::string::npos) italic = true;
    }
    qt::ensureGui();
    // Spaces are taken out on both sides, so "DejaVuSans" finds "DejaVu Sans"; the caller gets the
    // installed spelling.
    QString wanted = qt::toQt(base).remove(' ');
    for (const QString& fam : QFontDatabase::families()) {
        QString f = fam;
        f.remove(' ');
        if (f.compare(wanted, Qt::CaseInsensitive) == 0) {
            family = qt::fromQt(fam);
            return true;
        }
    }
    return false;
}

}  // namespace

Font::Font() = default;

Font Font::systemFont(double pointSize, FontWeight weight) {
    return Font(makeImpl(".System", registry().systemFamily, pointSize, weight, false));
}

Font Font::italicSystemFont(double pointSize) {
    return Font(makeImpl(".System-Italic", registry().systemFamily, pointSize, FontWeight::Regular, true));
}

// Tries registered names, then an installed family of exactly this name, then a family with a
// style suffix. If all fail the Font is empty, which callers can tell by its zero metrics.
Font Font::named(const std::string& name, double pointSize) {
    auto& reg = registry();
    auto it = reg.families.find(name);
    if (it == reg.families.end() && !reg.appFontsTried) {
        // The bundled application fonts register on first need.
        reg.appFontsTried = true;
        // The flag is already set, so a call of named from inside the registration cannot start it
        // again. The lookup is then repeated, as the map may have grown.
        registerApplicationFonts();
        it = reg.families.find(name);
    }
    if (it != reg.families.end())
        return Font(makeImpl(name, it->second, pointSize, reg.weights[name], reg.italics[name]));
    if (name.empty()) return Font();
    if (familyExists(name)) return Font(makeImpl(name, name, pointSize, FontWeight::Regular, false));
    std::string family;
    FontWeight w;
    bool italic;
    if (parseStyledName(name, family, w, italic)) return Font(makeImpl(name, family, pointSize, w, italic));
    return Font();
}

bool Font::registerFontFile(const std::string& path, const std::string& name) {
    qt::ensureGui();
    int id = QFontDatabase::addApplicationFont(qt::toQt(path));
    // Qt returns -1 for a file it cannot load; nothing has been registered at this point.
    if (id < 0) return false;
    QStringList fams = QFontDatabase::applicationFontFamilies(id);
    if (fams.isEmpty()) return false;
    auto& reg = registry();
    reg.families[name] = qt::fromQt(fams.front());
    // The face's own weight: a "-Demi"/"-Bold" name of a family with several faces.
    std::string fam;
    FontWeight w = FontWeight::Regular;
    bool italic = false;
    // Weight and slant come from the registered name, not from the file: a name ending in "-Demi"
    // gives Semibold. The family found here is not used.
    parseStyledName(name, fam, w, italic);
    QString style = QFontDatabase::styleString(QFont(fams.front()));
    (void)style;
    reg.weights[name] = w;
    reg.italics[name] = italic;
    // Cached fonts may have been resolved without the new file, so they must be built again.
    reg.cache.clear();
    return true;
}

// Looks only at what is registered so far; unlike named, it does not bring in the bundled fonts.
bool Font::isRegistered(const std::string& name) { return registry().families.count(name) > 0; }

void Font::setSystemFamily(const std::string& family) {
    registry().systemFamily = family;
    registry().cache.clear();
}

std::vector<std::string> Font::registeredNames() {
    std::vector<std::string> out;
    for (auto& [k, v] : registry().families) out.push_back(k);
    return out;
}

// Lets name and familyName return a lasting reference when there is no Impl.
static const std::string kEmpty;

const std::string& Font::name() const { return impl_ ? impl_->name : kEmpty; }
const std::string& Font::familyName() const { return impl_ ? impl_->family : kEmpty; }
double Font::pointSize() const { return impl_ ? impl_->size : 0; }
FontWeight Font::weight() const { return impl_ ? impl_->weight : FontWeight::Regular; }
bool Font::italic() const { return impl_ && impl_->italic; }

Font Font::withSize(double pointSize) const {
    // An empty Font has no family to keep, so it becomes the system font of that size.
    if (!impl_) return Font::systemFont(pointSize);
    return Font(makeImpl(impl_->name, impl_->family, pointSize, impl_->weight, impl_->italic));
}

// The name is left out: two names for the same family, size, weight and slant compare equal. Two
// empty fonts are equal as well.
bool Font::operator==(const Font& o) const {
    if (impl_ == o.impl_) return true;
    if (!impl_ || !o.impl_) return false;
    return impl_->family == o.impl_->family && impl_->size == o.impl_->size && impl_->weight == o.impl_->weight &&
           impl_->italic == o.impl_->italic;
}

double Font::ascender() const { return impl_ ? impl_->metrics.ascent() : 0; }
// Negative, as it lies below the baseline, which is why lineHeight subtracts it: ascent 12,
// descent 4 and leading 1 give 12 + 4 + 1 = 17.
double Font::descender() const { return impl_ ? -impl_->metrics.descent() : 0; }
double Font::leading() const { return impl_ ? std::max(0.0, impl_->metrics.leading()) : 0; }
double Font::lineHeight() const { return impl_ ? ascender() - descender() + leading() : 0; }
double Font::capHeight() const { return impl_ ? impl_->metrics.capHeight() : 0; }
double Font::xHeight() const { return impl_ ? impl_->metrics.xHeight() : 0; }

double Font::widthOfText(const std::string& utf8) const {
    if (!impl_) return 0;
    return impl_->metrics.horizontalAdvance(qt::toQt(utf8));
}

LineBounds Font::typographicBounds(const std::string& utf8) const {
    if (!impl_) return {};
    QString s = qt::toQt(utf8);
    // The text is measured as a single line, so line breaks must not add to its width.
    s.remove('\n');
    return {impl_->metrics.horizontalAdvance(s), ascender(), -descender(), leading()};
}

Size Font::sizeOfText(const std::string& utf8) const {
    if (!impl_) return {};
    double w = 0;
    int lines = 0;
    // Splitting keeps empty parts: an empty text is one line high and "ab\n" two.
    for (const QString& line : qt::toQt(utf8).split('\n')) {
        w = std::max(w, impl_->metrics.horizontalAdvance(line));
        ++lines;
    }
    // Rounded up to a thousandth, so 10.0001 becomes 10.001 and the result is not below the
    // measured width.
    return {std::ceil(w * 1000) / 1000, lines * lineHeight()};
}

std::string Font::elidedText(const std::string& utf8, double width, LineBreakMode mode) const {
    if (!impl_) return utf8;
    Qt::TextElideMode m = Qt::ElideNone;
    if (mode == LineBreakMode::TruncateHead) m = Qt::ElideLeft;
    else if (mode == LineBreakMode::TruncateMiddle) m = Qt::ElideMiddle;
    else if (mode == LineBreakMode::TruncateTail) m = Qt::ElideRight;
    // Clip and the wrapping modes have no ellipsis, so the text comes back whole.
    if (m == Qt::ElideNone) return utf8;
    QString s = qt::toQt(utf8);
    // Small tolerance: a text that measures exactly the width is not elided.
    if (impl_->metrics.horizontalAdvance(s) <= width + 0.01) return utf8;
    return qt::fromQt(impl_->metrics.elidedText(s, m, width));
}

// Breaks text into at most maxLines lines, or without limit when that is zero or less. Each
// paragraph is wrapped by itself; a width that is not positive leaves paragraphs unwrapped. If
// text is left over in a truncating mode, the last line is rebuilt with an ellipsis.
std::vector<std::string> Font::layoutLines(const std::string& utf8, double width, LineBreakMode mode,
                                           int maxLines) const {
    std::vector<std::string> out;
    if (!impl_) return out;
    QString all = qt::toQt(utf8);
    bool truncating = mode == LineBreakMode::TruncateHead || mode == LineBreakMode::TruncateMiddle ||
                      mode == LineBreakMode::TruncateTail || mode == LineBreakMode::Clip;
    bool unbounded = !(width > 0);
    if (maxLines == 1 && truncating) {
        // Only the first paragraph is used, and nothing marks the loss of the others.
        QString first = all.section('\n', 0, 0);
        std::string line = qt::fromQt(first);
        if (!unbounded) line = elidedText(line, width, mode);
        out.push_back(line);
        return out;
    }
    QTextOption opt;
    // Word wrapping still splits a word that is too long for a line of its own.
    opt.setWrapMode(mode == LineBreakMode::CharWrap ? QTextOption::WrapAnywhere
                                                    : QTextOption::WrapAtWordBoundaryOrAnywhere);
    bool more = false;
    QString restForLast;
    for (const QString& para : all.split('\n')) {
        if (maxLines > 0 && int(out.size()) >= maxLines) { more = true; break; }
        if (unbounded || para.isEmpty()) {
            // An empty paragraph must still take a line, or blank lines in the text would vanish.
            out.push_back(qt::fromQt(para));
            continue;
        }
        QTextLayout layout(para, impl_->font, const_cast<QImage*>(&referenceDevice()));
        layout.setTextOption(opt);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(width);
            // Tested after createLine has produced a line, so text that exactly fills maxLines is
            // not taken as cut off.
            if (maxLines > 0 && int(out.size()) >= maxLines) {
                more = true;
                break;
            }
            QString text = para.mid(line.textStart(), line.textLength());
            // Keeps the untrimmed remainder of the paragraph, so the ellipsis can fall inside text
            // that would have wrapped.
            if (maxLines > 0 && int(out.size()) == maxLines - 1) restForLast = para.mid(line.textStart());
            while (text.endsWith(' ') && text.size() > 1) text.chop(1);
            out.push_back(qt::fromQt(text));
        }
        layout.endLayout();
    }
    if (more && !out.empty() && mode != LineBreakMode::Clip && mode != LineBreakMode::WordWrap &&
        mode != LineBreakMode::CharWrap) {
        // The last line carries the rest of the text, truncated.
        QString rest = restForLast.isEmpty() ? qt::toQt(out.back()) : restForLast;
        rest.replace('\n', ' ');
        Qt::TextElideMode m = mode == LineBreakMode::TruncateHead ? Qt::ElideLeft
                              : mode == LineBreakMode::TruncateMiddle ? Qt::ElideMiddle : Qt::ElideRight;
        // The added ellipsis marks a cut even when the rest fits: "a\nb\nc" in two lines with tail
        // truncation gives "a" and "b…".
        QString elided = impl_->metrics.elidedText(rest + QChar(0x2026), m, width);
        out.back() = qt::fromQt(elided);
    }
    return out;
}

// A constraint of zero or less means no limit. Limiting the height does not drop lines, and
// rounding comes last, so a width limit of 40.5 can give 41.
Size Font::boundingSize(const std::string& utf8, Size constraint, LineBreakMode mode, int maxLines) const {
    if (!impl_) return {};
    auto lines = layoutLines(utf8, constraint.width, mode, maxLines);
    double w = 0;
    for (auto& l : lines) w = std::max(w, widthOfText(l));
    if (constraint.width > 0) w = std::min(w, constraint.width);
    double h = lines.size() * lineHeight();
    if (constraint.height > 0) h = std::min(h, constraint.height);
    return {std::ceil(w), std::ceil(h)};
}

const QFont& qt::toQt(const Font& f) {
    // Static because a reference is returned; it stands in for a Font without an Impl.
    static QFont fallback;
    if (f.impl()) return f.impl()->font;
    return fallback;
}

}  // namespace ui
