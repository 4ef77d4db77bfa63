#pragma once
// One dynamic value tree for property lists, JSON, user defaults and
// notification payloads: null, bool, int64, uint64, double, string, data,
// date, array and dictionary. Dictionaries keep insertion (document) order.

#include <cstdint>
#include <unordered_map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "fnd/Data.h"
#include "fnd/Date.h"

namespace fnd {

class Value;
using Array = std::vector<Value>;

class Dictionary;

class Value {
public:
    enum class Type { Null, Bool, Int, UInt, Real, String, Data, Date, Array, Dictionary };

    Value() = default;
    Value(std::nullptr_t) {}
    // The constructors, copies and moves are out of line (Value.cpp): the
    // variant's converting and copying templates are then instantiated once,
    // not in each of the units that make or copy a value.
    Value(bool b);
    Value(int i);
    Value(long i);
    Value(long long i);
    Value(unsigned u);
    Value(unsigned long u);
    Value(unsigned long long u);
    Value(double d);
    Value(float f);
    Value(const char* s);
    Value(std::string s);
    Value(std::string_view s);
    Value(fnd::Data d);
    Value(fnd::Date d);
    Value(fnd::Array a);
    Value(fnd::Dictionary d);
    Value(const Value&);
    Value(Value&&) noexcept;
    Value& operator=(const Value&);
    Value& operator=(Value&&) noexcept;
    ~Value();

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isNumber() const { return type() == Type::Int || type() == Type::UInt || type() == Type::Real || type() == Type::Bool; }
    bool isInteger() const { return type() == Type::Int || type() == Type::UInt; }
    bool isString() const { return type() == Type::String; }
    bool isData() const { return type() == Type::Data; }
    bool isDate() const { return type() == Type::Date; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }

    // Conversions in the manner of the platform's numbers and strings:
    // numbers convert to each other, numeric strings parse (intValue rules),
    // anything else gives the fallback.
    bool toBool(bool fallback = false) const;
    std::int64_t toInt(std::int64_t fallback = 0) const;
    std::uint64_t toUInt(std::uint64_t fallback = 0) const;
    double toDouble(double fallback = 0) const;
    // Strings as they are; numbers in their shortest text; else the fallback.
    std::string toString(std::string fallback = {}) const;

    // Typed access; a value of another type gives a shared empty one.
    const std::string& string() const;
    const fnd::Data& data() const;
    fnd::Date date() const;
    const fnd::Array& array() const;
    const fnd::Dictionary& dictionary() const;
    // Mutable access converts a value of another type into an empty one.
    fnd::Array& mutableArray();
    fnd::Dictionary& mutableDictionary();

    // Dictionary lookup (null when not a dictionary or missing).
    const Value& operator[](std::string_view key) const;
    // Array element (null when out of range).
    const Value& operator[](std::size_t index) const;

    // Readable text for logs: "%@" of a value.
    std::string description() const;

    friend bool operator==(const Value& a, const Value& b);

private:
    std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string,
                 std::shared_ptr<fnd::Data>, fnd::Date, std::shared_ptr<fnd::Array>,
                 std::shared_ptr<fnd::Dictionary>>
        v_;
};

// Ordered string-keyed map; lookups are linear below a few dozen keys and
// indexed above, which is what plists and JSON objects need.
class Dictionary {
public:
    using Entry = std::pair<std::string, Value>;

    Dictionary() = default;
    Dictionary(std::initializer_list<Entry> entries);
    // Out of line, as Value's.
    Dictionary(const Dictionary&);
    Dictionary(Dictionary&&) noexcept;
    Dictionary& operator=(const Dictionary&);
    Dictionary& operator=(Dictionary&&) noexcept;
    ~Dictionary();

    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    // Value under the key, or a shared null value.
    const Value& operator[](std::string_view key) const;
    // Inserts a null value when the key is missing.
    Value& operator[](std::string_view key);
    void set(std::string key, Value value);
    bool erase(std::string_view key);
    void clear();

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    std::vector<std::string> keys() const;

    friend bool operator==(const Dictionary& a, const Dictionary& b);

private:
    static constexpr std::size_t kIndexThreshold = 24;
    std::size_t indexOf(std::string_view key) const;
    void rebuildIndex();

    std::vector<Entry> entries_;
    // Key -> position, kept only above kIndexThreshold entries.
    std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace fnd
