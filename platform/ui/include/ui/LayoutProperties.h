#pragma once
// The properties a layout file may set on a class: one table per class,
// built next to the class's code from typed setters. A table falls back to
// its base class's table, so a Button takes Control's and View's properties.
//
//   const LayoutPropertyTable& Label::layoutProperties() {
//       static const LayoutPropertyTable table = LayoutProperties<Label>(View::layoutProperties())
//           .text("text", &Label::setText)                       // also "textKey"
//           .add("textColor", &Label::setTextColor)              // decoded as a Color
//           .add("textAlignment", &Label::setTextAlignment, layout::textAlignments())
//           .add<double>("value", [](Slider& s, double d) { s.setValue(d); })
//           .table();
//       return table;
//   }
//
// ClassRegistry::registerClass<T>(name) keeps T::layoutProperties() beside
// T's factory: a class without a table of its own uses its base class's.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "fnd/Value.h"
#include "ui/Color.h"
#include "ui/Font.h"
#include "ui/Geometry.h"
#include "ui/Image.h"
#include "ui/Keyboard.h"

namespace ui {

class View;

template <class E>
using LayoutNames = std::map<std::string, E>;  // lower-case names

namespace layout {

// Decoders of layout values: the value, or nullopt with `why` saying what was expected.
template <class V>
std::optional<V> decode(const fnd::Value& v, std::string& why);
template <> std::optional<bool> decode<bool>(const fnd::Value&, std::string&);
template <> std::optional<int> decode<int>(const fnd::Value&, std::string&);
template <> std::optional<double> decode<double>(const fnd::Value&, std::string&);
template <> std::optional<std::string> decode<std::string>(const fnd::Value&, std::string&);  // any value as text
template <> std::optional<Color> decode<Color>(const fnd::Value&, std::string&);
template <> std::optional<Font> decode<Font>(const fnd::Value&, std::string&);
template <> std::optional<EdgeInsets> decode<EdgeInsets>(const fnd::Value&, std::string&);
template <> std::optional<Size> decode<Size>(const fnd::Value&, std::string&);
template <> std::optional<Point> decode<Point>(const fnd::Value&, std::string&);
template <> std::optional<Rect> decode<Rect>(const fnd::Value&, std::string&);
template <> std::optional<ImagePtr> decode<ImagePtr>(const fnd::Value&, std::string&);  // by name
template <> std::optional<std::vector<ImagePtr>> decode<std::vector<ImagePtr>>(const fnd::Value&, std::string&);

// An enumeration by name (case-insensitive) or by its number.
template <class E>
std::optional<E> decodeEnum(const fnd::Value& v, const LayoutNames<E>& names, std::string& why) {
    if (v.isInteger()) return static_cast<E>(v.toInt());
    if (v.isString()) {
        std::string s = v.string();
        for (auto& c : s) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        auto it = names.find(s);
        if (it != names.end()) return it->second;
    }
    why = "unknown value " + v.toString();
    return std::nullopt;
}

// A text; under a key ending in "Key" the value is a key of the string table.
std::string text(const std::string& key, const fnd::Value& v);

// Per-state values: a single value is the normal state's; a dictionary maps
// "normal", "highlighted", "selected", "disabled", "selected|highlighted" to values.
bool forEachState(const fnd::Value& v, const std::function<bool(unsigned state, const fnd::Value&)>& f,
                  std::string& why);

// Names shared by several classes.
const LayoutNames<TextAlignment>& textAlignments();
const LayoutNames<LineBreakMode>& lineBreakModes();
const LayoutNames<KeyboardType>& keyboardTypes();

template <class V>
struct Unwrapped {
    using type = V;
};
template <class V>
struct Unwrapped<std::optional<V>> {
    using type = V;
};
// The type a setter's parameter is decoded as (an optional's value type).
template <class V>
using DecodedType = typename Unwrapped<std::remove_cvref_t<V>>::type;

}  // namespace layout

class LayoutPropertyTable {
public:
    // Applies a value to a view of the table's class; false with `why` filled when it does not fit.
    using Apply = std::function<bool(View&, const std::string& key, const fnd::Value&, std::string& why)>;

    explicit LayoutPropertyTable(const LayoutPropertyTable* base = nullptr) : base_(base) {}
    // This class's entry for the key, else the nearest base class's; null when none has it.
    const Apply* find(const std::string& key) const;
    void add(const std::string& key, Apply apply) { entries_[key] = std::move(apply); }

private:
    const LayoutPropertyTable* base_;
    std::map<std::string, Apply> entries_;
};

// Builds the table of T; the one cast from View to T is here (the class
// registry only applies a table to objects of its class).
template <class T>
class LayoutProperties {
public:
    LayoutProperties() = default;  // a root class
    explicit LayoutProperties(const LayoutPropertyTable& base) : table_(&base) {}

    // Any entry: f(T&, key, value, why) → taken.
    template <class F>
    LayoutProperties& custom(const std::string& key, F f) {
        table_.add(key, [f](View& view, const std::string& k, const fnd::Value& v, std::string& why) {
            return f(static_cast<T&>(view), k, v, why);
        });
        return *this;
    }
    // A value decoded as V, given to f(T&, V).
    template <class V, class F>
    LayoutProperties& add(const std::string& key, F f) {
        return custom(key, [f](T& t, const std::string&, const fnd::Value& v, std::string& why) {
            auto d = layout::decode<V>(v, why);
            if (!d) return false;
            f(t, std::move(*d));
            return true;
        });
    }
    // A one-argument setter; the value is decoded as the setter's parameter type.
    template <class C, class V>
    LayoutProperties& add(const std::string& key, void (C::*setter)(V)) {
        static_assert(std::is_base_of_v<C, T>);
        return add<layout::DecodedType<V>>(key, [setter](T& t, layout::DecodedType<V> d) { (t.*setter)(std::move(d)); });
    }
    // An enumeration by name.
    template <class E, class F>
    LayoutProperties& add(const std::string& key, const LayoutNames<E>& names, F f) {
        return custom(key, [&names, f](T& t, const std::string&, const fnd::Value& v, std::string& why) {
            auto e = layout::decodeEnum(v, names, why);
            if (!e) return false;
            f(t, *e);
            return true;
        });
    }
    template <class C, class E>
    LayoutProperties& add(const std::string& key, void (C::*setter)(E), const LayoutNames<E>& names) {
        static_assert(std::is_base_of_v<C, T>);
        return add(key, names, [setter](T& t, E e) { (t.*setter)(e); });
    }
    // A text under `key` and, from the string table, under `key` + "Key".
    template <class F>
    LayoutProperties& text(const std::string& key, F f) {
        for (const std::string& k : {key, key + "Key"})
            custom(k, [f](T& t, const std::string& kk, const fnd::Value& v, std::string&) {
                f(t, layout::text(kk, v));
                return true;
            });
        return *this;
    }
    template <class C, class V>
    LayoutProperties& text(const std::string& key, void (C::*setter)(V)) {
        static_assert(std::is_base_of_v<C, T>);
        return text(key, [setter](T& t, std::string s) { (t.*setter)(std::move(s)); });
    }
    // Per-state values decoded as V, given to f(T&, V, state).
    template <class V, class F>
    LayoutProperties& perState(const std::string& key, F f) {
        return custom(key, [f](T& t, const std::string&, const fnd::Value& v, std::string& why) {
            return layout::forEachState(v, [&](unsigned state, const fnd::Value& x) {
                auto d = layout::decode<V>(x, why);
                if (!d) return false;
                f(t, std::move(*d), state);
                return true;
            }, why);
        });
    }

    LayoutPropertyTable table() { return std::move(table_); }

private:
    LayoutPropertyTable table_;
};

}  // namespace ui
