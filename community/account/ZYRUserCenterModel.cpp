/*
 * Reads typed fields out of a reply's dictionary. The field readers share one path:
 * valueForKeyPath finds the value, getNotNullStringWithString turns a missing or null one into the
 * empty string, and a converter or a type check makes the result. Missing, null and empty text
 * therefore look the same to a converter and cannot be told apart afterwards. The functions are
 * static and keep no state.
 */
#include "community/account/ZYRUserCenterModel.h"

#include <climits>
#include <cmath>

#include "fnd/Format.h"

fnd::Value ZYRUserCenterModel::getNotNullStringWithString(const fnd::Value* value) {
    if (!value || value->type() == fnd::Value::Type::Null) return fnd::Value(std::string());
    return *value;
}

int ZYRUserCenterModel::int32Value(const fnd::Value& value) {
    switch (value.type()) {
        case fnd::Value::Type::Bool: return value.toBool() ? 1 : 0;
        case fnd::Value::Type::Int: {
            const std::int64_t i = value.toInt();
            // Held at the limits instead of cut to 32 bits: 3000000000 gives 2147483647, where a
            // plain cast would commonly wrap to -1294967296.
            return i > INT_MAX ? INT_MAX : i < INT_MIN ? INT_MIN : static_cast<int>(i);
        }
        case fnd::Value::Type::UInt: {
            const std::uint64_t u = value.toUInt();
            return u > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(u);
        }
        case fnd::Value::Type::Real: {
            const double d = value.toDouble();
            // NaN compares false with both limits below and would reach the cast, which is
            // undefined for it. The limits are tested before the cast for the same reason.
            if (std::isnan(d)) return 0;
            if (d >= static_cast<double>(INT_MAX)) return INT_MAX;
            if (d <= static_cast<double>(INT_MIN)) return INT_MIN;
            return static_cast<int>(d);  // toward zero
        }
        case fnd::Value::Type::String: return fnd::intValue(value.string());
        default: return 0;
    }
}

float ZYRUserCenterModel::floatValue(const fnd::Value& value) {
    if (value.isNumber()) return static_cast<float>(value.toDouble());
    if (value.isString()) return fnd::floatValue(value.string());
    return 0;
}

bool ZYRUserCenterModel::boolValue(const fnd::Value& value) {
    if (value.isBool()) return value.toBool();
    if (value.isInteger()) return value.toUInt() != 0;
    if (value.isNumber()) return value.toDouble() != 0;
    if (!value.isString()) return false;
    const std::string& s = value.string();
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' || s[i] == '\f' || s[i] == '\v')) ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    while (i < s.size() && s[i] == '0') ++i;
    // Reached by "", "000" and "-0", which have nothing after the zeros. " +007" stops at the 7
    // and is true; "0.5" stops at the point and is false.
    if (i == s.size()) return false;
    const char c = s[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// Walks one segment per turn: "a.b" looks up a, then b inside it. The result points into
// `attributes` and is valid just as long as that dictionary lives unchanged.
const fnd::Value* ZYRUserCenterModel::valueForKeyPath(const fnd::Dictionary& attributes, const std::string& keyPath) {
    const fnd::Dictionary* level = &attributes;
    std::string::size_type start = 0;
    for (;;) {
        const auto dot = keyPath.find('.', start);
        // On the last segment dot is npos; npos - start is still far beyond the text, and substr
        // cuts it to what remains.
        const fnd::Value* value = level->find(std::string_view(keyPath).substr(start, dot - start));
        if (dot == std::string::npos || !value) return value;
        // A path that goes on below a text or a number finds nothing, and dictionary() is not
        // asked of such a value.
        if (!value->isDictionary()) return nullptr;
        level = &value->dictionary();
        start = dot + 1;
    }
}

fnd::Value ZYRUserCenterModel::valueField(const fnd::Dictionary& attributes, const std::string& keyPath) {
    return getNotNullStringWithString(valueForKeyPath(attributes, keyPath));
}

int ZYRUserCenterModel::int32Field(const fnd::Dictionary& attributes, const std::string& keyPath) {
    return int32Value(valueField(attributes, keyPath));
}

float ZYRUserCenterModel::floatField(const fnd::Dictionary& attributes, const std::string& keyPath) {
    return floatValue(valueField(attributes, keyPath));
}

bool ZYRUserCenterModel::boolField(const fnd::Dictionary& attributes, const std::string& keyPath) {
    return boolValue(valueField(attributes, keyPath));
}

// Widening comes after the 32-bit limits were applied, so the result never leaves the range of
// int.
long long ZYRUserCenterModel::integerField(const fnd::Dictionary& attributes, const std::string& keyPath) {
    return int32Field(attributes, keyPath);
}

// A JSON number 7 gives the empty string here, not "7".
std::string ZYRUserCenterModel::stringField(const fnd::Dictionary& attributes, const std::string& keyPath) {
    const fnd::Value value = valueField(attributes, keyPath);
    return value.isString() ? value.string() : std::string();
}
