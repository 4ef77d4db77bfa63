#pragma once
// Attributed text: runs of UTF-8 text with a font, colours and a stroke.

#include <optional>
#include <string>
#include <vector>

#include "ui/Color.h"
#include "ui/Font.h"

namespace ui {

struct TextAttributes {
    std::optional<Font> font;
    std::optional<Color> color;
    std::optional<Color> backgroundColor;
    std::optional<Color> strokeColor;
    // Points; negative: stroke and fill (the platform's sign convention), positive: stroke only.
    double strokeWidth = 0;
    double kern = 0;
    bool underline = false;
    bool operator==(const TextAttributes&) const = default;
};

struct TextRun {
    std::string text;
    TextAttributes attributes;
    bool operator==(const TextRun&) const = default;
};

class AttributedString {
public:
    AttributedString() = default;
    explicit AttributedString(std::string text, TextAttributes attributes = {}) {
        append(std::move(text), std::move(attributes));
    }
    void append(std::string text, TextAttributes attributes = {}) {
        if (!text.empty()) runs_.push_back({std::move(text), std::move(attributes)});
    }
    // Out of line (Canvas.cpp): the vector's range insert is instantiated once.
    void append(const AttributedString& other);
    const std::vector<TextRun>& runs() const { return runs_; }
    std::string string() const {
        std::string s;
        for (const auto& r : runs_) s += r.text;
        return s;
    }
    bool empty() const { return runs_.empty(); }
    std::size_t length() const { return string().size(); }
    bool operator==(const AttributedString&) const = default;

    // Size of the text on one line per '\n', with `fallback` where a run has no font.
    Size measure(const Font& fallback) const;

private:
    std::vector<TextRun> runs_;
};

}  // namespace ui
