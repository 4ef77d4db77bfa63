/*
 * Lays out styled text inside a layer and paints it as filled and stroked glyph outlines. The
 * attributed string is resolved into one flat text with style ranges, split at newlines into
 * paragraphs, truncated if asked, and broken into lines by Qt. layoutLines and drawInCanvas share
 * that path, so reported and painted lines agree. Layout is redone from the current properties on
 * each call. The pieces to paint point at style ranges that the caller holds and must keep until
 * painting is over.
 */
#include "ui/TextLayer.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "CanvasImpl.h"
#include "FontImpl.h"
#include "QtSupport.h"

namespace ui {

namespace {

// A run resolved against the layer's font and colour, over UTF-16 offsets of the whole text.
struct Style {
    // Counted in QString units, so a character outside the 16-bit range takes two.
    int start = 0, length = 0;
    Font font;
    QColor fill;
    QColor stroke;
    double strokeWidth = 0;  // the platform's sign: negative fills and outlines
};

// The styles follow the text in order and without gaps, one for each run.
struct Resolved {
    QString text;
    std::vector<Style> styles;
};

Resolved resolve(const AttributedString& s, const Font& font, Color foreground) {
    Resolved r;
    for (const auto& run : s.runs()) {
        Style st;
        // The text built so far gives the start: runs "Hi " and "you" become start 0, length 3 and
        // start 3, length 3.
        st.start = int(r.text.size());
        QString part = qt::toQt(run.text);
        st.length = int(part.size());
        st.font = run.attributes.font.value_or(font);
        st.fill = qt::toQt(run.attributes.color.value_or(foreground));
        // Without a stroke colour of its own, a run is outlined in its fill colour.
        st.stroke = run.attributes.strokeColor ? qt::toQt(*run.attributes.strokeColor) : st.fill;
        st.strokeWidth = run.attributes.strokeWidth;
        r.text += part;
        r.styles.push_back(std::move(st));
    }
    return r;
}

const Style* styleAt(const Resolved& r, int pos) {
    for (const auto& st : r.styles)
        if (pos >= st.start && pos < st.start + st.length) return &st;
    // A position at or past the end takes the last style, as happens for the empty paragraph after
    // a final newline. Null comes back just when there are no runs.
    return r.styles.empty() ? nullptr : &r.styles.back();
}

// The style pointer refers into the caller's paragraph styles and does not own them.
struct Piece {
    QPainterPath path;
    const Style* style = nullptr;
};

struct LaidLine {
    TextLayer::Line line;
    std::vector<Piece> pieces;
};

QTextCharFormat formatOf(const Style& st) {
    QTextCharFormat f;
    f.setFont(qt::toQt(st.font));
    return f;
}

// Glyph positions are relative to the layout's origin, not to the line, so the paths come out
// already placed and need no further shift per line.
QPainterPath glyphPath(const QTextLine& line, int from, int length) {
    QPainterPath path;
    for (const QGlyphRun& run : line.glyphRuns(from, length)) {
        const QRawFont raw = run.rawFont();
        const auto glyphs = run.glyphIndexes();
        const auto positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
            path.addPath(raw.pathForGlyph(glyphs[i]).translated(positions[i]));
    }
    return path;
}

// One paragraph (no '\n') laid out from `y` down; `styles` cover its own offsets.
void layParagraph(const QString& text, const std::vector<Style>& styles, const Font& baseFont, double width,
                  bool wrap, TextAlignment alignment, bool withPaths, double& y, std::vector<LaidLine>& out) {
    // An empty paragraph gets no line from Qt's loop below, so its height is taken from the font.
    // This keeps blank lines visible as space; there are no pieces to paint.
    if (text.isEmpty()) {
        const Font& f = baseFont;
        LaidLine l;
        l.line.frame = {0, y, 0, f.ascender() - f.descender()};
        l.line.baseline = y + f.ascender();
        y += f.ascender() - f.descender() + f.leading();
        out.push_back(std::move(l));
        return;
    }
    // The image serves for measuring only; the cast is there because Qt takes a non-const device.
    QTextLayout layout(text, qt::toQt(baseFont), const_cast<QImage*>(&referenceDevice()));
    QTextOption opt;
    opt.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    // Qt always aligns left and the shift is worked out by hand below: unwrapped lines are given a
    // huge width, and aligning inside that would push them far off.
    opt.setAlignment(Qt::AlignLeft);
    layout.setTextOption(opt);
    QList<QTextLayout::FormatRange> formats;
    for (const auto& st : styles) formats.push_back({st.start, st.length, formatOf(st)});
    layout.setFormats(formats);
    layout.beginLayout();
    std::vector<QTextLine> lines;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(wrap && width > 0 ? width : 1e7);
        double w = line.naturalTextWidth(), x = 0;
        // In a box 200 wide, a line of 120 starts at 40 when centred and at 80 when right-aligned.
        // A line wider than the box gets a negative x and sticks out.
        if (alignment == TextAlignment::Center) x = (width - w) / 2;
        else if (alignment == TextAlignment::Right) x = width - w;
        line.setPosition(QPointF(x, y));
        // Negative leading is ignored so that lines do not move closer than ascent plus descent.
        y += line.ascent() + line.descent() + std::max(0.0, line.leading());
        lines.push_back(line);
    }
    layout.endLayout();
    for (const QTextLine& line : lines) {
        LaidLine l;
        QString lineText = text.mid(line.textStart(), line.textLength());
        while (lineText.endsWith(' ')) lineText.chop(1);
        // The spaces are cut from the reported text alone; the painted range below still covers
        // the whole line.
        l.line.text = qt::fromQt(lineText);
        l.line.frame = {line.x(), line.y(), line.naturalTextWidth(), line.ascent() + line.descent()};
        l.line.baseline = line.y() + line.ascent();
        if (withPaths) {
            const int a = line.textStart(), b = a + line.textLength();
            for (const auto& st : styles) {
                // The part of the style that lies on this line: for a line over 10 to 20 and a
                // style over 15 to 30, five units from 15. Styles that miss the line give nothing.
                const int from = std::max(a, st.start), to = std::min(b, st.start + st.length);
                if (to > from) l.pieces.push_back({glyphPath(line, from, to - from), &st});
            }
        }
        out.push_back(std::move(l));
    }
}

Qt::TextElideMode elideMode(TextTruncation t) {
    switch (t) {
        case TextTruncation::Start: return Qt::ElideLeft;
        case TextTruncation::Middle: return Qt::ElideMiddle;
        case TextTruncation::End: return Qt::ElideRight;
        case TextTruncation::None: break;
    }
    return Qt::ElideNone;
}

// Every line of the text in a box of `width`; a paragraph's styles are its
// runs' pieces, and a truncated line is drawn in the style of its first character.
std::vector<LaidLine> layOut(const Resolved& r, std::vector<std::vector<Style>>& keep, const Font& font, double width,
                             bool wrap, TextAlignment alignment, TextTruncation truncation, bool withPaths) {
    std::vector<LaidLine> out;
    double y = 0;
    int start = 0;
    const int n = int(r.text.size());
    keep.clear();
    // One entry per paragraph, which is the number of newlines plus one. The returned pieces point
    // into these lists, so clearing or destroying keep makes them unusable.
    keep.reserve(std::size_t(r.text.count('\n')) + 1);
    for (;;) {
        int end = int(r.text.indexOf('\n', start));
        if (end < 0) end = n;
        QString para = r.text.mid(start, end - start);
        std::vector<Style>& styles = keep.emplace_back();
        for (const auto& st : r.styles) {
            // Cuts each run to the paragraph and makes it relative to it: a run over 2 to 10 in a
            // paragraph over 5 to 8 becomes start 0, length 3.
            const int from = std::max(start, st.start), to = std::min(end, st.start + st.length);
            if (to <= from) continue;
            Style s = st;
            s.start = from - start;
            s.length = to - from;
            styles.push_back(std::move(s));
        }
        // The base font is that of the paragraph's first character; for an empty paragraph it is
        // the font of the run holding its newline.
        const Style* first = styleAt(r, start);
        Font base = first ? first->font : font;
        if (!wrap && truncation != TextTruncation::None && width > 0 && !styles.empty()) {
            QFontMetricsF m(qt::toQt(base), &referenceDevice());
            // Small tolerance: a text that measures exactly the width keeps its characters.
            if (m.horizontalAdvance(para) > width + 0.01) {
                para = m.elidedText(para, elideMode(truncation), width);
                Style s = styles.front();
                s.start = 0;
                s.length = int(para.size());
                // The shortened text no longer matches the old offsets, so one style is stretched
                // over all of it.
                styles.assign(1, s);
            }
        }
        layParagraph(para, styles, base, width, wrap, alignment, withPaths, y, out);
        // The test is on the paragraph's end, so a trailing newline still yields a last empty
        // line: "a\n" gives two lines.
        if (end >= n) break;
        start = end + 1;
    }
    return out;
}

}  // namespace

// Measures the runs side by side as one line: widths add up, while the heights are the largest
// found.
LineBounds typographicBounds(const AttributedString& text, const Font& fallback) {
    LineBounds b;
    bool any = false;
    for (const auto& run : text.runs()) {
        const Font f = run.attributes.font.value_or(fallback);
        LineBounds r = f.typographicBounds(run.text);
        b.width += r.width + run.attributes.kern * double(run.text.size());
        b.ascent = std::max(b.ascent, r.ascent);
        b.descent = std::max(b.descent, r.descent);
        b.leading = std::max(b.leading, r.leading);
        any = true;
    }
    // Text without runs still reports the fallback font's heights, with width 0, so an empty line
    // keeps its size.
    if (!any) {
        LineBounds r = fallback.typographicBounds("");
        b.ascent = r.ascent, b.descent = r.descent, b.leading = r.leading;
    }
    return b;
}

TextLayer::TextLayer() : font_(Font::systemFont(36)) {}

// Called by every setter after storing its value, since each of these properties alters the
// picture.
void TextLayer::changed() {
    setNeedsDisplay();
    setNeedsComposite();
}

void TextLayer::setString(AttributedString text) {
    string_ = std::move(text);
    changed();
}
void TextLayer::setFont(Font font) {
    font_ = std::move(font);
    changed();
}
void TextLayer::setForegroundColor(Color c) {
    foreground_ = c;
    changed();
}
void TextLayer::setAlignmentMode(TextAlignment a) {
    alignment_ = a;
    changed();
}
void TextLayer::setWrapped(bool w) {
    wrapped_ = w;
    changed();
}
void TextLayer::setTruncationMode(TextTruncation t) {
    truncation_ = t;
    changed();
}

bool TextLayer::drawsContent() const { return !string_.empty() || Layer::drawsContent(); }

// Runs the layout without outlines. Frames are relative to the bounds' origin, which is not added
// in.
std::vector<TextLayer::Line> TextLayer::layoutLines() const {
    qt::ensureGui();
    std::vector<Line> out;
    if (string_.empty()) return out;
    Resolved r = resolve(string_, font_, foreground_);
    std::vector<std::vector<Style>> keep;
    for (auto& l : layOut(r, keep, font_, bounds().width(), wrapped_, alignment_, truncation_, false))
        out.push_back(std::move(l.line));
    return out;
}

void TextLayer::drawInCanvas(Canvas& canvas) {
    // The base layer's content goes first, so the text lies on top of it.
    Layer::drawInCanvas(canvas);
    if (string_.empty()) return;
    qt::ensureGui();
    Resolved r = resolve(string_, font_, foreground_);
    // Declared before the lines and alive through the painting loop, because the pieces point into
    // it.
    std::vector<std::vector<Style>> keep;
    auto lines = layOut(r, keep, font_, bounds().width(), wrapped_, alignment_, truncation_, true);
    QPainter& p = *canvas.impl().painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // Line positions start at zero, so the bounds' origin is added here.
    p.translate(bounds().x(), bounds().y());
    for (const auto& l : lines) {
        for (const auto& piece : l.pieces) {
            const Style& st = *piece.style;
            // Zero fills only, a positive width outlines only, and a negative one does both, with
            // the outline over the fill.
            if (st.strokeWidth <= 0) p.fillPath(piece.path, st.fill);
            if (st.strokeWidth != 0) {
                // The width is a percentage of the font size, centred on the glyph's edge.
                QPen pen(st.stroke, std::abs(st.strokeWidth) * st.font.pointSize() / 100.0);
                pen.setJoinStyle(Qt::RoundJoin);
                p.strokePath(piece.path, pen);
            }
        }
    }
    p.restore();
}

}  // namespace ui
