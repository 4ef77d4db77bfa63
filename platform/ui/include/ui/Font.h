#pragma once
// Fonts: the system font and named fonts (files registered under a name),
// with the measurements labels rely on; what is measured is what is drawn.

#include <memory>
#include <string>
#include <vector>

#include "ui/Geometry.h"

namespace ui {

enum class FontWeight { Light, Regular, Medium, Semibold, Bold };

enum class LineBreakMode {
    WordWrap = 0,
    CharWrap = 1,
    Clip = 2,
    TruncateHead = 3,
    TruncateTail = 4,
    TruncateMiddle = 5,
};

enum class TextAlignment { Left = 0, Center = 1, Right = 2, Justified = 3, Natural = 4 };

// The typographic bounds of a text set as one line, in points.
struct LineBounds {
    double width = 0;    // the advance of the whole text
    double ascent = 0;   // above the baseline
    double descent = 0;  // below the baseline, positive
    double leading = 0;
};

class Font {
public:
    // The system font (DejaVu Sans unless the host sets another family).
    static Font systemFont(double pointSize, FontWeight weight = FontWeight::Regular);
    static Font boldSystemFont(double pointSize) { return systemFont(pointSize, FontWeight::Bold); }
    static Font italicSystemFont(double pointSize);
    // A font by name: a registered name, a family known to fontconfig, or a
    // "Family-Style" name ("DejaVuSans-Bold"). Null font when unknown.
    static Font named(const std::string& name, double pointSize);
    // Registers a font file under `name` (the application fonts); false when
    // the file is not a readable font.
    static bool registerFontFile(const std::string& path, const std::string& name);
    static bool isRegistered(const std::string& name);
    // Family of the system font (tests and the host may change it).
    static void setSystemFamily(const std::string& family);
    static std::vector<std::string> registeredNames();

    Font();  // null
    bool isNull() const { return !impl_; }
    explicit operator bool() const { return !isNull(); }

    const std::string& name() const;
    const std::string& familyName() const;
    double pointSize() const;
    FontWeight weight() const;
    bool italic() const;
    Font withSize(double pointSize) const;
    bool operator==(const Font& o) const;

    // Metrics in points.
    double ascender() const;
    double descender() const;   // negative: below the baseline
    double lineHeight() const;  // ascender - descender + leading
    double leading() const;
    double capHeight() const;
    double xHeight() const;

    // Width of one line of text (no wrapping).
    double widthOfText(const std::string& utf8) const;
    // The text set as one line (line breaks take no room).
    LineBounds typographicBounds(const std::string& utf8) const;
    Size sizeOfText(const std::string& utf8) const;
    // Size of text laid out within `constraint` (width 0 or less: unbounded),
    // wrapped by `mode`, at most `maxLines` lines (0: no limit).
    Size boundingSize(const std::string& utf8, Size constraint, LineBreakMode mode = LineBreakMode::WordWrap,
                      int maxLines = 0) const;
    // The lines the text breaks into at that width, truncated as drawing does.
    std::vector<std::string> layoutLines(const std::string& utf8, double width, LineBreakMode mode,
                                         int maxLines) const;
    // A one-line text truncated (head, middle or tail) with an ellipsis to fit `width`.
    std::string elidedText(const std::string& utf8, double width, LineBreakMode mode) const;

    struct Impl;
    const std::shared_ptr<const Impl>& impl() const { return impl_; }

private:
    explicit Font(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
    std::shared_ptr<const Impl> impl_;
};

}  // namespace ui
