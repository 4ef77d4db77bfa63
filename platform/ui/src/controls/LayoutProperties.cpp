// The decoders of layout values and the lookup through a class's tables.

#include "ui/LayoutProperties.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <vector>

#include "ui/AppFonts.h"
#include "ui/Control.h"
#include "ui/Strings.h"

namespace ui {

// Walks from this table along base_, so an entry of the class hides one of the same name further
// up. The result points into the table's own map and is good only as long as that entry is;
// nullptr means no table in the chain knows the key.
const LayoutPropertyTable::Apply* LayoutPropertyTable::find(const std::string& key) const {
    for (const LayoutPropertyTable* t = this; t; t = t->base_) {
        auto it = t->entries_.find(key);
        if (it != t->entries_.end()) return &it->second;
    }
    return nullptr;
}

namespace layout {

namespace {

std::string lower(std::string s) {
    // std::tolower is undefined for negative values, which a plain char can hold for bytes of
    // UTF-8 text, hence the cast.
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Demands exactly n numbers. If an element is not a number, out stays partly filled, so callers
// read it only after true. The clear lets one vector serve several attempts, as the colour decoder
// does with 3 and then 4.
bool numberArray(const fnd::Value& v, std::size_t n, std::vector<double>& out) {
    if (!v.isArray() || v.array().size() != n) return false;
    out.clear();
    for (const auto& e : v.array()) {
        if (!e.isNumber()) return false;
        out.push_back(e.toDouble());
    }
    return true;
}

// Gives the bits of the named states or-ed together. Case is ignored but blanks are not trimmed,
// so "selected | highlighted" is refused, and one unknown part voids the whole name. "normal" adds
// no bit: "normal|disabled" equals "disabled".
std::optional<unsigned> parseState(const std::string& text) {
    unsigned st = 0;
    std::stringstream ss(text);
    std::string part;
    while (std::getline(ss, part, '|')) {
        part = lower(part);
        if (part == "normal") continue;
        if (part == "highlighted") st |= ControlStateHighlighted;
        else if (part == "selected") st |= ControlStateSelected;
        else if (part == "disabled") st |= ControlStateDisabled;
        else return std::nullopt;
    }
    return st;
}

// Records the reason and yields the empty result in one statement. The caller has to name V, since
// no argument reveals it.
template <class V>
std::optional<V> fail(std::string& why, const char* what) {
    why = what;
    return std::nullopt;
}

}  // namespace

template <>
std::optional<bool> decode<bool>(const fnd::Value& v, std::string& why) {
    if (!v.isBool() && !v.isNumber()) return fail<bool>(why, "not a boolean");
    return v.toBool();
}

template <>
std::optional<double> decode<double>(const fnd::Value& v, std::string& why) {
    if (!v.isNumber()) return fail<double>(why, "not a number");
    return v.toDouble();
}

template <>
std::optional<int> decode<int>(const fnd::Value& v, std::string& why) {
    auto d = decode<double>(v, why);
    if (!d) return std::nullopt;
    // The cast drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
    return int(*d);
}

// Takes whatever toString makes of the value and reports no failure of its own, hence the unnamed
// reason.
template <>
std::optional<std::string> decode<std::string>(const fnd::Value& v, std::string&) {
    return v.toString();
}

template <>
std::optional<Color> decode<Color>(const fnd::Value& v, std::string& why) {
    if (v.isString()) {
        std::string s = lower(v.string());
        static const std::map<std::string, Color> named = {
            {"clear", Color::clear()}, {"black", Color::black()}, {"white", Color::white()}, {"red", Color::red()},
            {"green", Color::green()}, {"blue", Color::blue()}, {"yellow", Color::yellow()}, {"orange", Color::orange()},
            {"darkgray", Color::darkGray()}, {"lightgray", Color::lightGray()}, {"gray", Color::grayColor()}};
        auto it = named.find(s);
        if (it != named.end()) return it->second;
        if (!s.empty() && s[0] == '#') {
            std::string hex = s.substr(1);
            // Length and digits are checked before fromHexString gets the text. "#FF8000" has 6
            // digits and passes; "#F80" has 3 and ends as "not a colour".
            if ((hex.size() == 6 || hex.size() == 8) &&
                std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
                return Color::fromHexString(v.string());
        }
        return fail<Color>(why, "not a colour");
    }
    std::vector<double> a;
    if (numberArray(v, 3, a)) return Color::rgb(int(a[0]), int(a[1]), int(a[2]));
    // Only the colour components are divided: [255, 0, 0, 0.5] becomes 1.0, 0, 0 with alpha 0.5.
    // The form with three numbers cuts fractions instead, by its casts to int.
    if (numberArray(v, 4, a)) return Color(a[0] / 255.0, a[1] / 255.0, a[2] / 255.0, a[3]);
    return fail<Color>(why, "not a colour");
}

template <>
std::optional<Font> decode<Font>(const fnd::Value& v, std::string& why) {
    const char* what = "not a font (or the font is unknown)";
    if (!v.isDictionary()) return fail<Font>(why, what);
    const auto& d = v.dictionary();
    // "system" wins when "name" is given too. A weight outside the names tested here becomes
    // Regular without an error.
    if (d.contains("system")) {
        double size = d["system"].toDouble(17);
        std::string w = lower(d["weight"].toString("regular"));
        FontWeight weight = w == "bold" ? FontWeight::Bold : w == "light" ? FontWeight::Light
                          : w == "medium" ? FontWeight::Medium : w == "semibold" ? FontWeight::Semibold
                                                                                  : FontWeight::Regular;
        return Font::systemFont(size, weight);
    }
    if (d["name"].isString()) {
        // Registration comes before the lookup, so that the application's own fonts can be found
        // by name. A null font drops through to the failure at the end.
        registerApplicationFonts();
        Font f = Font::named(d["name"].string(), d["size"].toDouble(17));
        if (!f.isNull()) return f;
    }
    return fail<Font>(why, what);
}

template <>
std::optional<EdgeInsets> decode<EdgeInsets>(const fnd::Value& v, std::string& why) {
    std::vector<double> a;
    if (!numberArray(v, 4, a)) return fail<EdgeInsets>(why, "not [top, left, bottom, right]");
    // The members are filled by position, so the order in the file has to match the order of the
    // struct.
    return EdgeInsets{a[0], a[1], a[2], a[3]};
}

template <>
std::optional<Size> decode<Size>(const fnd::Value& v, std::string& why) {
    std::vector<double> a;
    if (!numberArray(v, 2, a)) return fail<Size>(why, "not [w, h]");
    return Size{a[0], a[1]};
}

template <>
std::optional<Point> decode<Point>(const fnd::Value& v, std::string& why) {
    std::vector<double> a;
    if (!numberArray(v, 2, a)) return fail<Point>(why, "not [x, y]");
    return Point{a[0], a[1]};
}

template <>
std::optional<Rect> decode<Rect>(const fnd::Value& v, std::string& why) {
    std::vector<double> a;
    if (!numberArray(v, 4, a)) return fail<Rect>(why, "not [x, y, width, height]");
    return Rect{a[0], a[1], a[2], a[3]};
}

template <>
std::optional<ImagePtr> decode<ImagePtr>(const fnd::Value& v, std::string& why) {
    if (!v.isString()) return fail<ImagePtr>(why, "not an image name");
    auto img = Image::named(v.string());
    if (!img) {
        why = "no image named '" + v.string() + "'";
        return std::nullopt;
    }
    return img;
}

template <>
std::optional<std::vector<ImagePtr>> decode<std::vector<ImagePtr>>(const fnd::Value& v, std::string& why) {
    if (!v.isArray()) return fail<std::vector<ImagePtr>>(why, "not a list of image names");
    std::vector<ImagePtr> imgs;
    // One missing image fails the whole list, and the reason names it. An empty array is accepted
    // and gives an empty list.
    for (const auto& e : v.array()) {
        auto img = Image::named(e.toString());
        if (!img) {
            why = "no image named '" + e.toString() + "'";
            return std::nullopt;
        }
        imgs.push_back(img);
    }
    return imgs;
}

std::string text(const std::string& key, const fnd::Value& v) {
    // "titleKey" is localized, "title" is not. The suffix needs something before it, so the key
    // "Key" counts as plain text.
    bool localized = key.size() > 3 && key.compare(key.size() - 3, 3, "Key") == 0;
    std::string s = v.toString();
    return localized ? localizedString(s) : s;
}

// A value that is not a dictionary is handed to f once, for the normal state. A dictionary calls f
// per entry and stops at the first bad name or refusal, with the states before it already applied.
// When f refuses, the reason is left to f.
bool forEachState(const fnd::Value& v, const std::function<bool(unsigned, const fnd::Value&)>& f, std::string& why) {
    if (!v.isDictionary()) return f(ControlStateNormal, v);
    for (const auto& [name, value] : v.dictionary()) {
        auto st = parseState(name);
        if (!st) {
            why = "unknown control state '" + name + "'";
            return false;
        }
        if (!f(*st, value)) return false;
    }
    return true;
}

// The keys of this and the next two tables are in lower case; a new name has to follow that.
const LayoutNames<TextAlignment>& textAlignments() {
    static const LayoutNames<TextAlignment> names = {
        {"left", TextAlignment::Left}, {"center", TextAlignment::Center}, {"right", TextAlignment::Right},
        {"justified", TextAlignment::Justified}, {"natural", TextAlignment::Natural}};
    return names;
}

const LayoutNames<LineBreakMode>& lineBreakModes() {
    static const LayoutNames<LineBreakMode> names = {
        {"wordwrap", LineBreakMode::WordWrap}, {"charwrap", LineBreakMode::CharWrap}, {"clip", LineBreakMode::Clip},
        {"truncatehead", LineBreakMode::TruncateHead}, {"truncatetail", LineBreakMode::TruncateTail},
        {"truncatemiddle", LineBreakMode::TruncateMiddle}};
    return names;
}

const LayoutNames<KeyboardType>& keyboardTypes() {
    static const LayoutNames<KeyboardType> names = {
        {"default", KeyboardType::Default}, {"asciicapable", KeyboardType::ASCIICapable},
        {"numbersandpunctuation", KeyboardType::NumbersAndPunctuation}, {"url", KeyboardType::URL},
        {"numberpad", KeyboardType::NumberPad}, {"phonepad", KeyboardType::PhonePad},
        {"namephonepad", KeyboardType::NamePhonePad}, {"emailaddress", KeyboardType::EmailAddress},
        {"decimalpad", KeyboardType::DecimalPad}};
    return names;
}

}  // namespace layout
}  // namespace ui
