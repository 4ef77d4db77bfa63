// Layout resources.
//
// File format (resources/layouts/<Name>.json; see resources/layouts/README.md):
//
//   {
//     "format": 1,
//     "objects": [ <node>, ... ]          top-level objects; the first is the content view
//   }
//
//   <node> = {
//     "class": "Label",                   a name of the ClassRegistry (required)
//     "id": "title",                      names the node for "outletOf", "target" and constraints
//     "frame": [x, y, width, height],
//     "tag": 3,
//     "autoresizingMask": 18 | ["flexibleWidth", "flexibleHeight", ...],
//     "outlet": "titleLabel" | ["a", "b"],     outlets of the owner that get this view
//     "outletCollection": "buttons" | [...],   appended to the owner's collections
//     "outletOf": "cell",                 whose outlets these are (default: the owner given to
//                                         the loader, else the first top-level object)
//     "properties": { "text": "…", ... }, see applyProperty below
//     "actions": [ { "event": "touchUpInside" | 64 | ["touchDown", ...],
//                    "action": "pressed", "target": "id" (default: as for outlets) } ],
//     "constraints": [ { "first": "self" | "<id>" | "superview", "attribute": "width",
//                        "second": "self" | "<id>" | "superview" | null, "secondAttribute": "width",
//                        "multiplier": 1, "constant": 0 } ],
//     "subviews": [ <node>, ... ]
//   }
//
// Values: colours "#RRGGBB", "#RRGGBBAA", a name ("clear", "white", "black", "red", ...),
// [r, g, b] or [r, g, b, alpha] with components 0..255 and alpha 0..1; fonts
// {"name": "AvantGardeCE-Demi", "size": 13} or {"system": 15, "weight": "bold"};
// images by name; insets [top, left, bottom, right]; sizes [w, h]; points [x, y];
// per-state values {"normal": …, "highlighted": …, "selected": …, "disabled": …,
// "selected|highlighted": …}. Texts under a key ending in "Key" ("textKey", "titleKey",
// "placeholderKey") are looked up in the string table.
//
// Loading never throws: a missing file, damaged JSON, an unknown class or
// property, or an outlet the owner does not have gives a LayoutLoadResult
// whose error names the resource and the culprit.

#include "ui/LayoutResource.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>

#include "fnd/Container.h"
#include "fnd/PropertyList.h"
#include "fnd/Singleton.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/AppFonts.h"
#include "ui/Button.h"
#include "ui/ClassRegistry.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/LayoutConstraint.h"
#include "ui/PageControl.h"
#include "ui/ProgressView.h"
#include "ui/Screen.h"
#include "ui/ScrollView.h"
#include "ui/SegmentedControl.h"
#include "ui/Slider.h"
#include "ui/Strings.h"
#include "ui/Switch.h"
#include "ui/TableView.h"
#include "ui/TextField.h"
#include "ui/TextView.h"

namespace ui {

namespace {

constexpr const char* kDomain = "ui.LayoutResource";

struct LoaderState {
    std::vector<std::string> searchPaths;
    std::optional<int> screenOverride;
    std::map<std::string, fnd::Value> cache;  // parsed files by path
};

LoaderState& state() {
    static LoaderState s;
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        // A fresh application (tests) starts from the bundle alone.
        fnd::SingletonRegistry::instance().addResetHook([] { s = LoaderState{}; });
    }
    return s;
}

fnd::Error makeError(std::int64_t code, std::string message) { return fnd::Error{kDomain, code, std::move(message)}; }

// ---- Value parsing

std::string lower(std::string s) {
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool numberArray(const fnd::Value& v, std::size_t n, std::vector<double>& out) {
    if (!v.isArray() || v.array().size() != n) return false;
    out.clear();
    for (const auto& e : v.array()) {
        if (!e.isNumber()) return false;
        out.push_back(e.toDouble());
    }
    return true;
}

std::optional<Color> parseColor(const fnd::Value& v) {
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
            if ((hex.size() == 6 || hex.size() == 8) &&
                std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
                return Color::fromHexString(v.string());
        }
        return std::nullopt;
    }
    std::vector<double> a;
    if (numberArray(v, 3, a)) return Color::rgb(int(a[0]), int(a[1]), int(a[2]));
    if (numberArray(v, 4, a)) return Color(a[0] / 255.0, a[1] / 255.0, a[2] / 255.0, a[3]);
    return std::nullopt;
}

std::optional<Font> parseFont(const fnd::Value& v) {
    if (!v.isDictionary()) return std::nullopt;
    const auto& d = v.dictionary();
    if (d.contains("system")) {
        double size = d["system"].toDouble(17);
        std::string w = lower(d["weight"].toString("regular"));
        FontWeight weight = w == "bold" ? FontWeight::Bold : w == "light" ? FontWeight::Light
                          : w == "medium" ? FontWeight::Medium : w == "semibold" ? FontWeight::Semibold
                                                                                  : FontWeight::Regular;
        return Font::systemFont(size, weight);
    }
    if (d["name"].isString()) {
        registerApplicationFonts();
        Font f = Font::named(d["name"].string(), d["size"].toDouble(17));
        if (f.isNull()) return std::nullopt;
        return f;
    }
    return std::nullopt;
}

std::optional<EdgeInsets> parseInsets(const fnd::Value& v) {
    std::vector<double> a;
    if (!numberArray(v, 4, a)) return std::nullopt;
    return EdgeInsets{a[0], a[1], a[2], a[3]};
}

std::optional<Size> parseSize(const fnd::Value& v) {
    std::vector<double> a;
    if (!numberArray(v, 2, a)) return std::nullopt;
    return Size{a[0], a[1]};
}

std::optional<Rect> parseRect(const fnd::Value& v) {
    std::vector<double> a;
    if (!numberArray(v, 4, a)) return std::nullopt;
    return Rect{a[0], a[1], a[2], a[3]};
}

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

std::optional<unsigned> parseEvents(const fnd::Value& v) {
    if (v.isInteger()) return unsigned(v.toUInt());
    static const std::map<std::string, unsigned> names = {
        {"touchdown", ControlEventTouchDown}, {"touchdownrepeat", ControlEventTouchDownRepeat},
        {"touchdraginside", ControlEventTouchDragInside}, {"touchdragoutside", ControlEventTouchDragOutside},
        {"touchdragenter", ControlEventTouchDragEnter}, {"touchdragexit", ControlEventTouchDragExit},
        {"touchupinside", ControlEventTouchUpInside}, {"touchupoutside", ControlEventTouchUpOutside},
        {"touchcancel", ControlEventTouchCancel}, {"valuechanged", ControlEventValueChanged},
        {"editingdidbegin", ControlEventEditingDidBegin}, {"editingchanged", ControlEventEditingChanged},
        {"editingdidend", ControlEventEditingDidEnd}, {"editingdidendonexit", ControlEventEditingDidEndOnExit},
        {"alltouchevents", ControlEventAllTouchEvents}, {"alleditingevents", ControlEventAllEditingEvents}};
    auto one = [&](const fnd::Value& e) -> std::optional<unsigned> {
        if (e.isInteger()) return unsigned(e.toUInt());
        if (!e.isString()) return std::nullopt;
        auto it = names.find(lower(e.string()));
        if (it == names.end()) return std::nullopt;
        return it->second;
    };
    if (v.isArray()) {
        unsigned all = 0;
        for (const auto& e : v.array()) {
            auto x = one(e);
            if (!x) return std::nullopt;
            all |= *x;
        }
        return all;
    }
    return one(v);
}

std::optional<unsigned> parseMask(const fnd::Value& v) {
    if (v.isInteger()) return unsigned(v.toUInt());
    if (!v.isArray()) return std::nullopt;
    static const std::map<std::string, unsigned> names = {
        {"flexibleleftmargin", FlexibleLeftMargin}, {"flexiblewidth", FlexibleWidth},
        {"flexiblerightmargin", FlexibleRightMargin}, {"flexibletopmargin", FlexibleTopMargin},
        {"flexibleheight", FlexibleHeight}, {"flexiblebottommargin", FlexibleBottomMargin}};
    unsigned m = 0;
    for (const auto& e : v.array()) {
        auto it = names.find(lower(e.toString()));
        if (it == names.end()) return std::nullopt;
        m |= it->second;
    }
    return m;
}

template <class E>
std::optional<E> parseEnum(const fnd::Value& v, const std::map<std::string, E>& names) {
    if (v.isInteger()) return static_cast<E>(v.toInt());
    if (!v.isString()) return std::nullopt;
    auto it = names.find(lower(v.string()));
    if (it == names.end()) return std::nullopt;
    return it->second;
}

const std::map<std::string, TextAlignment> kAlignments = {
    {"left", TextAlignment::Left}, {"center", TextAlignment::Center}, {"right", TextAlignment::Right},
    {"justified", TextAlignment::Justified}, {"natural", TextAlignment::Natural}};
const std::map<std::string, LineBreakMode> kLineBreaks = {
    {"wordwrap", LineBreakMode::WordWrap}, {"charwrap", LineBreakMode::CharWrap}, {"clip", LineBreakMode::Clip},
    {"truncatehead", LineBreakMode::TruncateHead}, {"truncatetail", LineBreakMode::TruncateTail},
    {"truncatemiddle", LineBreakMode::TruncateMiddle}};
const std::map<std::string, ContentMode> kContentModes = {
    {"scaletofill", ContentMode::ScaleToFill}, {"scaleaspectfit", ContentMode::ScaleAspectFit},
    {"scaleaspectfill", ContentMode::ScaleAspectFill}, {"redraw", ContentMode::Redraw}, {"center", ContentMode::Center},
    {"top", ContentMode::Top}, {"bottom", ContentMode::Bottom}, {"left", ContentMode::Left}, {"right", ContentMode::Right},
    {"topleft", ContentMode::TopLeft}, {"topright", ContentMode::TopRight}, {"bottomleft", ContentMode::BottomLeft},
    {"bottomright", ContentMode::BottomRight}};
const std::map<std::string, KeyboardType> kKeyboards = {
    {"default", KeyboardType::Default}, {"asciicapable", KeyboardType::ASCIICapable},
    {"numbersandpunctuation", KeyboardType::NumbersAndPunctuation}, {"url", KeyboardType::URL},
    {"numberpad", KeyboardType::NumberPad}, {"phonepad", KeyboardType::PhonePad},
    {"namephonepad", KeyboardType::NamePhonePad}, {"emailaddress", KeyboardType::EmailAddress},
    {"decimalpad", KeyboardType::DecimalPad}};
const std::map<std::string, ReturnKeyType> kReturnKeys = {
    {"default", ReturnKeyType::Default}, {"go", ReturnKeyType::Go}, {"next", ReturnKeyType::Next},
    {"search", ReturnKeyType::Search}, {"send", ReturnKeyType::Send}, {"done", ReturnKeyType::Done},
    {"join", ReturnKeyType::Join}, {"route", ReturnKeyType::Route}};
const std::map<std::string, TextBorderStyle> kBorders = {
    {"none", TextBorderStyle::None}, {"line", TextBorderStyle::Line}, {"bezel", TextBorderStyle::Bezel},
    {"roundedrect", TextBorderStyle::RoundedRect}};
const std::map<std::string, TextFieldViewMode> kViewModes = {
    {"never", TextFieldViewMode::Never}, {"whileediting", TextFieldViewMode::WhileEditing},
    {"unlessediting", TextFieldViewMode::UnlessEditing}, {"always", TextFieldViewMode::Always}};
const std::map<std::string, ControlContentHorizontalAlignment> kHAligns = {
    {"center", ControlContentHorizontalAlignment::Center}, {"left", ControlContentHorizontalAlignment::Left},
    {"right", ControlContentHorizontalAlignment::Right}, {"fill", ControlContentHorizontalAlignment::Fill}};
const std::map<std::string, ControlContentVerticalAlignment> kVAligns = {
    {"center", ControlContentVerticalAlignment::Center}, {"top", ControlContentVerticalAlignment::Top},
    {"bottom", ControlContentVerticalAlignment::Bottom}, {"fill", ControlContentVerticalAlignment::Fill}};
const std::map<std::string, LayoutAttribute> kAttributes = {
    {"left", LayoutAttribute::Left}, {"right", LayoutAttribute::Right}, {"top", LayoutAttribute::Top},
    {"bottom", LayoutAttribute::Bottom}, {"leading", LayoutAttribute::Leading}, {"trailing", LayoutAttribute::Trailing},
    {"width", LayoutAttribute::Width}, {"height", LayoutAttribute::Height}, {"centerx", LayoutAttribute::CenterX},
    {"centery", LayoutAttribute::CenterY}, {"notanattribute", LayoutAttribute::NotAnAttribute}};

// A text, or a key of the string table under "<name>Key".
std::string textValue(const std::string& key, const fnd::Value& v) {
    bool localized = key.size() > 3 && key.compare(key.size() - 3, 3, "Key") == 0;
    std::string s = v.toString();
    return localized ? localizedString(s) : s;
}

bool isTextKey(const std::string& key, const char* name) {
    return key == name || key == std::string(name) + "Key";
}

// Per-state values: a single value is the normal state's.
template <class F>
bool forEachState(const fnd::Value& v, F&& f, std::string* error, const std::string& key) {
    if (!v.isDictionary()) return f(ControlStateNormal, v);
    for (const auto& [name, value] : v.dictionary()) {
        auto st = parseState(name);
        if (!st) {
            if (error) *error = "unknown control state '" + name + "' in '" + key + "'";
            return false;
        }
        if (!f(*st, value)) return false;
    }
    return true;
}

}  // namespace

// ---- OutletRegistry

bool OutletRegistry::isCollection(const std::string& name) const {
    auto it = outlets_.find(name);
    return it != outlets_.end() && it->second.collection;
}

bool OutletRegistry::connect(const std::string& name, const std::shared_ptr<View>& view) const {
    auto it = outlets_.find(name);
    if (it == outlets_.end()) return false;
    return it->second.set(view);
}

const Control::Action* OutletRegistry::findAction(const std::string& name) const {
    auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : &it->second;
}

// ---- Names

std::string LayoutResource::suffixForScreenType(int screenType) {
    switch (screenType) {
        case 1: return "_iPhone4";
        case 2: return "_iPhone5";
        case 3: return "_iPhone6";
        case 4: return "_iPhone6+";
        case 5: return "_iPad";
        default: return "_iPhone5";
    }
}

std::string LayoutResource::variantName(const std::string& name, int screenType) {
    return name + suffixForScreenType(screenType);
}

int LayoutResource::currentScreenType() {
    if (state().screenOverride) return *state().screenOverride;
    return static_cast<int>(Screen::typeForSize(Screen::main().size()));
}

void LayoutResource::setScreenTypeOverride(std::optional<int> type) { state().screenOverride = type; }

void LayoutResource::setSearchPaths(std::vector<std::string> folders) {
    state().searchPaths = std::move(folders);
    state().cache.clear();
}

std::string LayoutResource::pathForName(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) return {};
    std::vector<std::string> dirs = state().searchPaths;
    dirs.push_back(fnd::bundle::resourcePath() + "/layouts");
    for (const auto& d : dirs) {
        std::string p = d + "/" + name + ".json";
        std::ifstream in(p);
        if (in.good()) return p;
    }
    return {};
}

std::vector<std::string> LayoutResource::viewCandidates(const std::string& name, int screenType) {
    return {variantName(name, screenType), name, name + "_iPhone5"};
}

std::vector<std::string> LayoutResource::cellCandidates(const std::string& name, int screenType) {
    return {variantName(name, screenType), name + "_iPhone5", name};
}

std::optional<std::string> LayoutResource::resolve(const std::string& className, const std::vector<std::string>& candidates,
                                                   fnd::Error* error) {
    std::vector<std::string> tried;
    for (const auto& c : candidates) {
        if (std::find(tried.begin(), tried.end(), c) != tried.end()) continue;
        if (exists(c)) return c;
        tried.push_back(c);
    }
    if (error) {
        std::string list;
        for (const auto& t : tried) list += (list.empty() ? "" : ", ") + t;
        *error = makeError(kErrorMissing, "no layout resource for class " + className + ": tried " + list + " in " +
                                              fnd::bundle::resourcePath() + "/layouts");
    }
    return std::nullopt;
}

// ---- Properties

bool LayoutResource::applyProperty(View& view, const std::string& key, const fnd::Value& v, std::string* error) {
    auto bad = [&](const std::string& what) {
        if (error) *error = "property '" + key + "' of " + view.className() + ": " + what;
        return false;
    };
    auto color = [&](auto setter) {
        auto c = parseColor(v);
        if (!c) return bad("not a colour");
        setter(*c);
        return true;
    };
    auto number = [&](auto setter) {
        if (!v.isNumber()) return bad("not a number");
        setter(v.toDouble());
        return true;
    };
    auto flag = [&](auto setter) {
        if (!v.isBool() && !v.isNumber()) return bad("not a boolean");
        setter(v.toBool());
        return true;
    };
    auto font = [&](auto setter) {
        auto f = parseFont(v);
        if (!f) return bad("not a font (or the font is unknown)");
        setter(*f);
        return true;
    };
    auto image = [&](auto setter) {
        if (!v.isString()) return bad("not an image name");
        auto img = Image::named(v.string());
        if (!img) return bad("no image named '" + v.string() + "'");
        setter(img);
        return true;
    };
    auto insets = [&](auto setter) {
        auto i = parseInsets(v);
        if (!i) return bad("not [top, left, bottom, right]");
        setter(*i);
        return true;
    };
    auto enumValue = [&](const auto& names, auto setter) {
        auto e = parseEnum(v, names);
        if (!e) return bad("unknown value " + v.toString());
        setter(*e);
        return true;
    };

    // ---- Label
    if (auto* l = dynamic_cast<Label*>(&view)) {
        if (isTextKey(key, "text")) { l->setText(textValue(key, v)); return true; }
        if (key == "font") return font([&](const Font& f) { l->setFont(f); });
        if (key == "textColor") return color([&](Color c) { l->setTextColor(c); });
        if (key == "highlightedTextColor") return color([&](Color c) { l->setHighlightedTextColor(c); });
        if (key == "textAlignment") return enumValue(kAlignments, [&](TextAlignment a) { l->setTextAlignment(a); });
        if (key == "lineBreakMode") return enumValue(kLineBreaks, [&](LineBreakMode m) { l->setLineBreakMode(m); });
        if (key == "numberOfLines") return number([&](double n) { l->setNumberOfLines(int(n)); });
        if (key == "adjustsFontSizeToFitWidth") return flag([&](bool b) { l->setAdjustsFontSizeToFitWidth(b); });
        if (key == "minimumScaleFactor") return number([&](double n) { l->setMinimumScaleFactor(n); });
        if (key == "shadowColor") return color([&](Color c) { l->setShadowColor(c); });
        if (key == "shadowOffset") {
            auto s = parseSize(v);
            if (!s) return bad("not [w, h]");
            l->setShadowOffset(*s);
            return true;
        }
        if (key == "enabled") return flag([&](bool b) { l->setEnabled(b); });
        if (key == "highlighted") return flag([&](bool b) { l->setHighlighted(b); });
        if (key == "preferredMaxLayoutWidth") return number([&](double n) { l->setPreferredMaxLayoutWidth(n); });
    }
    // ---- Button
    if (auto* b = dynamic_cast<Button*>(&view)) {
        if (isTextKey(key, "title") || isTextKey(key, "titles")) {
            return forEachState(v, [&](unsigned st, const fnd::Value& x) {
                b->setTitle(textValue(key, x), st);
                return true;
            }, error, key);
        }
        if (key == "titleColor" || key == "titleColors") {
            return forEachState(v, [&](unsigned st, const fnd::Value& x) {
                auto c = parseColor(x);
                if (!c) return bad("not a colour");
                b->setTitleColor(*c, st);
                return true;
            }, error, key);
        }
        if (key == "image" || key == "images" || key == "backgroundImage" || key == "backgroundImages") {
            bool bg = key.rfind("background", 0) == 0;
            return forEachState(v, [&](unsigned st, const fnd::Value& x) {
                if (!x.isString()) return bad("not an image name");
                auto img = Image::named(x.string());
                if (!img) return bad("no image named '" + x.string() + "'");
                if (bg) b->setBackgroundImage(img, st); else b->setImage(img, st);
                return true;
            }, error, key);
        }
        if (key == "font") return font([&](const Font& f) { b->titleLabel()->setFont(f); });
        if (key == "contentEdgeInsets") return insets([&](EdgeInsets i) { b->setContentEdgeInsets(i); });
        if (key == "titleEdgeInsets") return insets([&](EdgeInsets i) { b->setTitleEdgeInsets(i); });
        if (key == "imageEdgeInsets") return insets([&](EdgeInsets i) { b->setImageEdgeInsets(i); });
        if (key == "adjustsImageWhenHighlighted") return flag([&](bool x) { b->setAdjustsImageWhenHighlighted(x); });
        if (key == "adjustsImageWhenDisabled") return flag([&](bool x) { b->setAdjustsImageWhenDisabled(x); });
        if (key == "lineBreakMode") return enumValue(kLineBreaks, [&](LineBreakMode m) { b->titleLabel()->setLineBreakMode(m); });
    }
    // ---- ImageView
    if (auto* iv = dynamic_cast<ImageView*>(&view)) {
        if (key == "image") return image([&](ImagePtr i) { iv->setImage(i); });
        if (key == "highlightedImage") return image([&](ImagePtr i) { iv->setHighlightedImage(i); });
        if (key == "highlighted") return flag([&](bool x) { iv->setHighlighted(x); });
        if (key == "animationImages") {
            if (!v.isArray()) return bad("not a list of image names");
            std::vector<ImagePtr> imgs;
            for (const auto& e : v.array()) {
                auto img = Image::named(e.toString());
                if (!img) return bad("no image named '" + e.toString() + "'");
                imgs.push_back(img);
            }
            iv->setAnimationImages(std::move(imgs));
            return true;
        }
        if (key == "animationDuration") return number([&](double d) { iv->setAnimationDuration(d); });
    }
    // ---- TextField
    if (auto* tf = dynamic_cast<TextField*>(&view)) {
        if (isTextKey(key, "text")) { tf->setText(textValue(key, v)); return true; }
        if (isTextKey(key, "placeholder")) { tf->setPlaceholder(textValue(key, v)); return true; }
        if (key == "font") return font([&](const Font& f) { tf->setFont(f); });
        if (key == "textColor") return color([&](Color c) { tf->setTextColor(c); });
        if (key == "placeholderColor") return color([&](Color c) { tf->setPlaceholderColor(c); });
        if (key == "textAlignment") return enumValue(kAlignments, [&](TextAlignment a) { tf->setTextAlignment(a); });
        if (key == "borderStyle") return enumValue(kBorders, [&](TextBorderStyle s) { tf->setBorderStyle(s); });
        if (key == "keyboardType") return enumValue(kKeyboards, [&](KeyboardType k) { tf->setKeyboardType(k); });
        if (key == "returnKeyType") return enumValue(kReturnKeys, [&](ReturnKeyType k) { tf->setReturnKeyType(k); });
        if (key == "secureTextEntry") return flag([&](bool x) { tf->setSecureTextEntry(x); });
        if (key == "clearButtonMode") return enumValue(kViewModes, [&](TextFieldViewMode m) { tf->setClearButtonMode(m); });
        if (key == "clearsOnBeginEditing") return flag([&](bool x) { tf->setClearsOnBeginEditing(x); });
        if (key == "background") return image([&](ImagePtr i) { tf->setBackground(i); });
    }
    // ---- TextView
    if (auto* tv = dynamic_cast<TextView*>(&view)) {
        if (isTextKey(key, "text")) { tv->setText(textValue(key, v)); return true; }
        if (key == "font") return font([&](const Font& f) { tv->setFont(f); });
        if (key == "textColor") return color([&](Color c) { tv->setTextColor(c); });
        if (key == "textAlignment") return enumValue(kAlignments, [&](TextAlignment a) { tv->setTextAlignment(a); });
        if (key == "editable") return flag([&](bool x) { tv->setEditable(x); });
        if (key == "selectable") return flag([&](bool x) { tv->setSelectable(x); });
        if (key == "keyboardType") return enumValue(kKeyboards, [&](KeyboardType k) { tv->setKeyboardType(k); });
        if (key == "textContainerInset") return insets([&](EdgeInsets i) { tv->setTextContainerInset(i); });
    }
    // ---- Slider, Switch, SegmentedControl, ProgressView, PageControl, ActivityIndicatorView
    if (auto* s = dynamic_cast<Slider*>(&view)) {
        if (key == "minimumValue") return number([&](double d) { s->setMinimumValue(d); });
        if (key == "maximumValue") return number([&](double d) { s->setMaximumValue(d); });
        if (key == "value") return number([&](double d) { s->setValue(d); });
        if (key == "continuous") return flag([&](bool x) { s->setContinuous(x); });
        if (key == "minimumTrackTintColor") return color([&](Color c) { s->setMinimumTrackTintColor(c); });
        if (key == "maximumTrackTintColor") return color([&](Color c) { s->setMaximumTrackTintColor(c); });
        if (key == "thumbTintColor") return color([&](Color c) { s->setThumbTintColor(c); });
        if (key == "thumbImage") return image([&](ImagePtr i) { s->setThumbImage(i); });
        if (key == "minimumTrackImage") return image([&](ImagePtr i) { s->setMinimumTrackImage(i); });
        if (key == "maximumTrackImage") return image([&](ImagePtr i) { s->setMaximumTrackImage(i); });
    }
    if (auto* sw = dynamic_cast<Switch*>(&view)) {
        if (key == "on") return flag([&](bool x) { sw->setOn(x); });
        if (key == "onTintColor") return color([&](Color c) { sw->setOnTintColor(c); });
        if (key == "thumbTintColor") return color([&](Color c) { sw->setThumbTintColor(c); });
    }
    if (auto* sc = dynamic_cast<SegmentedControl*>(&view)) {
        if (key == "segments") {
            if (!v.isArray()) return bad("not a list of segments");
            sc->removeAllSegments();
            for (const auto& e : v.array()) {
                if (e.isDictionary() && e["image"].isString()) {
                    auto img = Image::named(e["image"].string());
                    if (!img) return bad("no image named '" + e["image"].string() + "'");
                    sc->insertSegmentWithImage(img, sc->numberOfSegments());
                } else if (e.isDictionary() && (e["titleKey"].isString() || e["title"].isString())) {
                    std::string t = e["titleKey"].isString() ? localizedString(e["titleKey"].string()) : e["title"].string();
                    sc->insertSegmentWithTitle(t, sc->numberOfSegments());
                } else if (e.isString()) {
                    sc->insertSegmentWithTitle(e.string(), sc->numberOfSegments());
                } else {
                    return bad("a segment is neither a title nor an image");
                }
            }
            return true;
        }
        if (key == "selectedSegmentIndex") return number([&](double d) { sc->setSelectedSegmentIndex(int(d)); });
        if (key == "momentary") return flag([&](bool x) { sc->setMomentary(x); });
    }
    if (auto* pv = dynamic_cast<ProgressView*>(&view)) {
        if (key == "progress") return number([&](double d) { pv->setProgress(d); });
        if (key == "progressTintColor") return color([&](Color c) { pv->setProgressTintColor(c); });
        if (key == "trackTintColor") return color([&](Color c) { pv->setTrackTintColor(c); });
    }
    if (auto* pc = dynamic_cast<PageControl*>(&view)) {
        if (key == "numberOfPages") return number([&](double d) { pc->setNumberOfPages(int(d)); });
        if (key == "currentPage") return number([&](double d) { pc->setCurrentPage(int(d)); });
        if (key == "hidesForSinglePage") return flag([&](bool x) { pc->setHidesForSinglePage(x); });
        if (key == "pageIndicatorTintColor") return color([&](Color c) { pc->setPageIndicatorTintColor(c); });
        if (key == "currentPageIndicatorTintColor") return color([&](Color c) { pc->setCurrentPageIndicatorTintColor(c); });
    }
    if (auto* ai = dynamic_cast<ActivityIndicatorView*>(&view)) {
        if (key == "style") {
            return enumValue(std::map<std::string, ActivityIndicatorViewStyle>{
                                 {"whitelarge", ActivityIndicatorViewStyle::WhiteLarge},
                                 {"white", ActivityIndicatorViewStyle::White},
                                 {"gray", ActivityIndicatorViewStyle::Gray}},
                             [&](ActivityIndicatorViewStyle s) { ai->setStyle(s); });
        }
        if (key == "color") return color([&](Color c) { ai->setColor(c); });
        if (key == "hidesWhenStopped") return flag([&](bool x) { ai->setHidesWhenStopped(x); });
        if (key == "animating") return flag([&](bool x) { if (x) ai->startAnimating(); else ai->stopAnimating(); });
    }
    // ---- Tables and scroll views
    if (auto* t = dynamic_cast<TableView*>(&view)) {
        if (key == "style") {
            return enumValue(std::map<std::string, TableViewStyle>{{"plain", TableViewStyle::Plain}, {"grouped", TableViewStyle::Grouped}},
                             [&](TableViewStyle s) { t->setStyle(s); });
        }
        if (key == "rowHeight") return number([&](double d) { t->setRowHeight(d); });
        if (key == "sectionHeaderHeight") return number([&](double d) { t->setSectionHeaderHeight(d); });
        if (key == "sectionFooterHeight") return number([&](double d) { t->setSectionFooterHeight(d); });
        if (key == "separatorColor") return color([&](Color c) { t->setSeparatorColor(c); });
        if (key == "separatorStyle") {
            return enumValue(std::map<std::string, TableViewCellSeparatorStyle>{
                                 {"none", TableViewCellSeparatorStyle::None}, {"singleline", TableViewCellSeparatorStyle::SingleLine}},
                             [&](TableViewCellSeparatorStyle s) { t->setSeparatorStyle(s); });
        }
        if (key == "allowsSelection") return flag([&](bool x) { t->setAllowsSelection(x); });
        if (key == "allowsMultipleSelection") return flag([&](bool x) { t->setAllowsMultipleSelection(x); });
    }
    if (auto* tc = dynamic_cast<TableViewCell*>(&view)) {
        if (key == "selectionStyle") {
            return enumValue(std::map<std::string, TableViewCellSelectionStyle>{
                                 {"none", TableViewCellSelectionStyle::None}, {"blue", TableViewCellSelectionStyle::Blue},
                                 {"gray", TableViewCellSelectionStyle::Gray}, {"default", TableViewCellSelectionStyle::Default}},
                             [&](TableViewCellSelectionStyle s) { tc->setSelectionStyle(s); });
        }
        if (key == "accessoryType") {
            return enumValue(std::map<std::string, TableViewCellAccessoryType>{
                                 {"none", TableViewCellAccessoryType::None},
                                 {"disclosureindicator", TableViewCellAccessoryType::DisclosureIndicator},
                                 {"checkmark", TableViewCellAccessoryType::Checkmark},
                                 {"detailbutton", TableViewCellAccessoryType::DetailButton}},
                             [&](TableViewCellAccessoryType a) { tc->setAccessoryType(a); });
        }
    }
    if (auto* sv = dynamic_cast<ScrollView*>(&view)) {
        if (key == "contentSize") {
            auto s = parseSize(v);
            if (!s) return bad("not [w, h]");
            sv->setContentSize(*s);
            return true;
        }
        if (key == "contentInset") return insets([&](EdgeInsets i) { sv->setContentInset(i); });
        if (key == "pagingEnabled") return flag([&](bool x) { sv->setPagingEnabled(x); });
        if (key == "bounces") return flag([&](bool x) { sv->setBounces(x); });
        if (key == "scrollEnabled") return flag([&](bool x) { sv->setScrollEnabled(x); });
        if (key == "showsHorizontalScrollIndicator") return flag([&](bool x) { sv->setShowsHorizontalScrollIndicator(x); });
        if (key == "showsVerticalScrollIndicator") return flag([&](bool x) { sv->setShowsVerticalScrollIndicator(x); });
        if (key == "alwaysBounceVertical") return flag([&](bool x) { sv->setAlwaysBounceVertical(x); });
        if (key == "alwaysBounceHorizontal") return flag([&](bool x) { sv->setAlwaysBounceHorizontal(x); });
        if (key == "delaysContentTouches") return flag([&](bool x) { sv->setDelaysContentTouches(x); });
        if (key == "minimumZoomScale") return number([&](double d) { sv->setMinimumZoomScale(d); });
        if (key == "maximumZoomScale") return number([&](double d) { sv->setMaximumZoomScale(d); });
        if (key == "indicatorStyle") {
            return enumValue(std::map<std::string, ScrollViewIndicatorStyle>{
                                 {"default", ScrollViewIndicatorStyle::Default}, {"black", ScrollViewIndicatorStyle::Black},
                                 {"white", ScrollViewIndicatorStyle::White}},
                             [&](ScrollViewIndicatorStyle s) { sv->setIndicatorStyle(s); });
        }
    }
    // ---- Controls
    if (auto* c = dynamic_cast<Control*>(&view)) {
        if (key == "enabled") return flag([&](bool x) { c->setEnabled(x); });
        if (key == "selected") return flag([&](bool x) { c->setSelected(x); });
        if (key == "highlighted") return flag([&](bool x) { c->setHighlighted(x); });
        if (key == "contentHorizontalAlignment") return enumValue(kHAligns, [&](ControlContentHorizontalAlignment a) { c->setContentHorizontalAlignment(a); });
        if (key == "contentVerticalAlignment") return enumValue(kVAligns, [&](ControlContentVerticalAlignment a) { c->setContentVerticalAlignment(a); });
    }
    // ---- Any view
    if (key == "backgroundColor") return color([&](Color c) { view.setBackgroundColor(c); });
    if (key == "tintColor") return color([&](Color c) { view.setTintColor(c); });
    if (key == "alpha") return number([&](double d) { view.setAlpha(d); });
    if (key == "hidden") return flag([&](bool x) { view.setHidden(x); });
    if (key == "clipsToBounds") return flag([&](bool x) { view.setClipsToBounds(x); });
    if (key == "userInteractionEnabled") return flag([&](bool x) { view.setUserInteractionEnabled(x); });
    if (key == "exclusiveTouch") return flag([&](bool x) { view.setExclusiveTouch(x); });
    if (key == "multipleTouchEnabled") return flag([&](bool x) { view.setMultipleTouchEnabled(x); });
    if (key == "opaque") return flag([&](bool x) { view.setOpaque(x); });
    if (key == "contentMode") return enumValue(kContentModes, [&](ContentMode m) { view.setContentMode(m); });
    if (key == "tag") return number([&](double d) { view.setTag(int(d)); });
    if (key == "accessibilityIdentifier") { view.setAccessibilityIdentifier(v.toString()); return true; }
    if (key == "cornerRadius") return number([&](double d) { view.layer()->setCornerRadius(d); });
    if (key == "borderWidth") return number([&](double d) { view.layer()->setBorderWidth(d); });
    if (key == "borderColor") return color([&](Color c) { view.layer()->setBorderColor(c); });
    if (key == "autoresizesSubviews") return flag([&](bool x) { view.setAutoresizesSubviews(x); });
    if (key == "translatesAutoresizingMaskIntoConstraints") return flag([&](bool x) { view.setTranslatesAutoresizingMaskIntoConstraints(x); });
    if (key == "autoresizingMask") {
        auto m = parseMask(v);
        if (!m) return bad("not an autoresizing mask");
        view.setAutoresizingMask(*m);
        return true;
    }
    if (auto* conf = dynamic_cast<LayoutConfigurable*>(&view)) {
        if (conf->applyLayoutProperty(key, v)) return true;
    }
    return bad("unknown property");
}

// ---- Loading

namespace {

struct Pending {
    std::shared_ptr<View> view;
    std::string name;
    bool collection;
    std::string targetId;
};

struct PendingAction {
    std::shared_ptr<View> view;
    std::string action;
    unsigned events;
    std::string targetId;
};

struct PendingConstraint {
    std::shared_ptr<View> owner;
    fnd::Value definition;
};

class Builder {
public:
    static constexpr int kMaxDepth = 64;
    Builder(std::string name, OutletRegistry* outlets) : name_(std::move(name)), outlets_(outlets) {}

    LayoutLoadResult run(const fnd::Value& root) {
        LayoutLoadResult result;
        result.resourceName = name_;
        const fnd::Value* objects = nullptr;
        if (root.isDictionary()) {
            if (root["format"].isNumber() && root["format"].toInt() != 1)
                return fail(result, LayoutResource::kErrorInvalid, "format " + root["format"].toString() + " is not supported");
            objects = root.dictionary().find("objects");
        } else if (root.isArray()) {
            objects = &root;
        }
        if (!objects || !objects->isArray() || objects->array().empty())
            return fail(result, LayoutResource::kErrorInvalid, "it has no top-level objects");
        for (const auto& node : objects->array()) {
            auto v = build(node, nullptr);
            if (!v) return fail(result, LayoutResource::kErrorInvalid, error_);
            top_.push_back(v);
        }
        if (!connect()) return fail(result, LayoutResource::kErrorInvalid, error_);
        for (auto& v : all_)
            if (auto* c = dynamic_cast<LayoutConfigurable*>(v.get())) c->awakeFromLayout();
        result.topLevelObjects = top_;
        return result;
    }

private:
    LayoutLoadResult fail(LayoutLoadResult& r, std::int64_t code, const std::string& why) {
        r.topLevelObjects.clear();
        r.error = makeError(code, "layout " + name_ + ": " + why);
        return r;
    }

    std::shared_ptr<View> build(const fnd::Value& node, View* parent, int depth = 0) {
        // View trees are shallow; a runaway nesting is a damaged file, not a stack to exhaust.
        if (depth > kMaxDepth) {
            error_ = "views nested deeper than " + std::to_string(kMaxDepth) + " levels";
            return nullptr;
        }
        if (!node.isDictionary()) {
            error_ = "a node is not an object";
            return nullptr;
        }
        const auto& d = node.dictionary();
        std::string cls = d["class"].toString();
        if (cls.empty()) {
            error_ = "a node has no class";
            return nullptr;
        }
        auto view = ClassRegistry::shared().create(cls);
        if (!view) {
            error_ = "unknown class '" + cls + "' (not in the class registry)";
            return nullptr;
        }
        all_.push_back(view);
        std::string id = d["id"].toString();
        if (!id.empty()) {
            if (ids_.count(id)) {
                error_ = "the id '" + id + "' is used twice";
                return nullptr;
            }
            ids_[id] = view;
        }
        for (const auto& [key, value] : d) {
            if (key == "class" || key == "id" || key == "properties" || key == "subviews" || key == "outlet" ||
                key == "outletCollection" || key == "outletOf" || key == "actions" || key == "constraints" ||
                key == "comment")
                continue;
            if (key == "frame") {
                auto r = parseRect(value);
                if (!r) {
                    error_ = cls + ": frame is not [x, y, width, height]";
                    return nullptr;
                }
                view->setFrame(*r);
                continue;
            }
            std::string err;
            if (!LayoutResource::applyProperty(*view, key, value, &err)) {
                error_ = cls + (id.empty() ? "" : " '" + id + "'") + ": " + err;
                return nullptr;
            }
        }
        if (d["properties"].isDictionary()) {
            for (const auto& [key, value] : d["properties"].dictionary()) {
                std::string err;
                if (!LayoutResource::applyProperty(*view, key, value, &err)) {
                    error_ = cls + (id.empty() ? "" : " '" + id + "'") + ": " + err;
                    return nullptr;
                }
            }
        }
        std::string target = d["outletOf"].toString();
        for (const char* k : {"outlet", "outletCollection"}) {
            const fnd::Value& o = d[k];
            bool coll = std::string(k) == "outletCollection";
            if (o.isString()) pending_.push_back({view, o.string(), coll, target});
            else if (o.isArray())
                for (const auto& e : o.array()) pending_.push_back({view, e.toString(), coll, target});
        }
        if (d["actions"].isArray()) {
            for (const auto& a : d["actions"].array()) {
                auto ev = parseEvents(a["event"]);
                std::string act = a["action"].toString();
                if (!ev || act.empty()) {
                    error_ = cls + ": an action needs an event and an action name";
                    return nullptr;
                }
                actions_.push_back({view, act, *ev, a["target"].toString(target)});
            }
        }
        if (d["constraints"].isArray())
            for (const auto& c : d["constraints"].array()) constraints_.push_back({view, c});
        if (d["subviews"].isArray()) {
            for (const auto& child : d["subviews"].array()) {
                auto cv = build(child, view.get(), depth + 1);
                if (!cv) return nullptr;
                parents_[cv.get()] = view;
                view->addSubview(cv);
            }
        }
        (void)parent;
        if (auto* c = dynamic_cast<LayoutConfigurable*>(view.get())) c->didDecodeFromLayout();
        return view;
    }

    // The outlet registry of a target: the loader's owner, or an object of the file.
    const OutletRegistry* registryFor(const std::string& targetId) {
        if (targetId.empty() || targetId == "owner") {
            if (outlets_) return outlets_;
            if (!top_.empty()) return registryFor("#top");
            return nullptr;
        }
        auto it = regs_.find(targetId);
        if (it != regs_.end()) return it->second.get();
        std::shared_ptr<View> obj = targetId == "#top" ? (top_.empty() ? nullptr : top_.front()) : nullptr;
        if (!obj) {
            auto f = ids_.find(targetId);
            if (f != ids_.end()) obj = f->second;
        }
        auto* owner = dynamic_cast<LayoutOwner*>(obj.get());
        if (!owner) return nullptr;
        auto reg = std::make_unique<OutletRegistry>(obj.get(), obj->className());
        owner->registerOutlets(*reg);
        auto* raw = reg.get();
        regs_[targetId] = std::move(reg);
        return raw;
    }

    std::shared_ptr<View> item(const std::string& ref, const std::shared_ptr<View>& self) {
        if (ref.empty() || ref == "self") return self;
        if (ref == "superview") {
            auto p = parents_.find(self.get());
            return p == parents_.end() ? nullptr : p->second;
        }
        auto it = ids_.find(ref);
        return it == ids_.end() ? nullptr : it->second;
    }

    bool connect() {
        for (const auto& p : pending_) {
            const OutletRegistry* reg = registryFor(p.targetId);
            std::string who = p.targetId.empty() ? (outlets_ ? outlets_->ownerName() : "the first object") : "'" + p.targetId + "'";
            if (!reg) {
                error_ = "outlet '" + p.name + "' has no owner to connect to (" + who + " offers no outlets)";
                return false;
            }
            if (!reg->hasOutlet(p.name)) {
                error_ = "outlet '" + p.name + "' is not an outlet of " + (reg->ownerName().empty() ? who : reg->ownerName());
                return false;
            }
            if (reg->isCollection(p.name) != p.collection) {
                error_ = "outlet '" + p.name + "' of " + reg->ownerName() + (p.collection ? " is not a collection" : " is a collection");
                return false;
            }
            if (!reg->connect(p.name, p.view)) {
                error_ = "outlet '" + p.name + "' of " + reg->ownerName() + " does not take a " + p.view->className();
                return false;
            }
        }
        for (const auto& a : actions_) {
            auto control = std::dynamic_pointer_cast<Control>(a.view);
            if (!control) {
                error_ = "action '" + a.action + "' is set on a " + a.view->className() + ", which is not a control";
                return false;
            }
            const OutletRegistry* reg = registryFor(a.targetId);
            const Control::Action* fn = reg ? reg->findAction(a.action) : nullptr;
            if (!fn) {
                error_ = "action '" + a.action + "' is not an action of " + (reg ? reg->ownerName() : "any owner");
                return false;
            }
            control->addTarget(reg->owner(), a.action, *fn, a.events);
        }
        for (const auto& c : constraints_) {
            auto first = item(c.definition["first"].toString("self"), c.owner);
            std::string secondRef = c.definition["second"].toString();
            auto second = c.definition["second"].isNull() ? nullptr : item(secondRef, c.owner);
            auto a1 = parseEnum(c.definition["attribute"], kAttributes);
            auto a2 = c.definition["secondAttribute"].isNull() ? std::optional<LayoutAttribute>(LayoutAttribute::NotAnAttribute)
                                                         : parseEnum(c.definition["secondAttribute"], kAttributes);
            if (!first || !a1 || !a2 || (!c.definition["second"].isNull() && !second)) {
                error_ = "a constraint of " + c.owner->className() + " names an unknown item or attribute";
                return false;
            }
            c.owner->addConstraint(LayoutConstraint::make(first, *a1, second, *a2, c.definition["multiplier"].toDouble(1),
                                                          c.definition["constant"].toDouble(0)));
        }
        return true;
    }

    std::string name_;
    OutletRegistry* outlets_;
    std::string error_;
    std::vector<std::shared_ptr<View>> top_, all_;
    std::map<std::string, std::shared_ptr<View>> ids_;
    std::map<View*, std::shared_ptr<View>> parents_;
    std::vector<Pending> pending_;
    std::vector<PendingAction> actions_;
    std::vector<PendingConstraint> constraints_;
    std::map<std::string, std::unique_ptr<OutletRegistry>> regs_;
};

}  // namespace

LayoutLoadResult LayoutResource::loadFromValue(const fnd::Value& root, const std::string& name, OutletRegistry* outlets) {
    Builder b(name, outlets);
    return b.run(root);
}

LayoutLoadResult LayoutResource::loadFromString(const std::string& json, const std::string& name, OutletRegistry* outlets) {
    auto v = fnd::json::parse(json);
    if (!v) {
        LayoutLoadResult r;
        r.resourceName = name;
        r.error = makeError(kErrorUnreadable, "layout " + name + ": not valid JSON");
        return r;
    }
    return loadFromValue(*v, name, outlets);
}

LayoutLoadResult LayoutResource::load(const std::string& resourceName, OutletRegistry* outlets) {
    std::string path = pathForName(resourceName);
    if (path.empty()) {
        LayoutLoadResult r;
        r.resourceName = resourceName;
        r.error = makeError(kErrorMissing, "no layout resource named " + resourceName + " in " +
                                               fnd::bundle::resourcePath() + "/layouts");
        return r;
    }
    auto& cache = state().cache;
    auto it = cache.find(path);
    if (it == cache.end()) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        auto v = fnd::json::parse(s.str());
        if (!v) {
            LayoutLoadResult r;
            r.resourceName = resourceName;
            r.error = makeError(kErrorUnreadable, "layout " + resourceName + " (" + path + "): not valid JSON");
            return r;
        }
        it = cache.emplace(path, std::move(*v)).first;
    }
    return loadFromValue(it->second, resourceName, outlets);
}

LayoutLoadResult LayoutResource::loadForView(const std::string& className, OutletRegistry* outlets, int screenType) {
    if (screenType < 0) screenType = currentScreenType();
    fnd::Error err;
    auto name = resolve(className, viewCandidates(className, screenType), &err);
    if (!name) {
        LayoutLoadResult r;
        r.error = err;
        return r;
    }
    return load(*name, outlets);
}

LayoutLoadResult LayoutResource::loadForCell(const std::string& name, OutletRegistry* outlets, int screenType) {
    if (screenType < 0) screenType = currentScreenType();
    fnd::Error err;
    auto resolved = resolve(name, cellCandidates(name, screenType), &err);
    if (!resolved) {
        LayoutLoadResult r;
        r.error = err;
        return r;
    }
    return load(*resolved, outlets);
}

}  // namespace ui
