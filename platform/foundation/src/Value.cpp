/*
 * Implements a variant value and the insertion-ordered dictionary that nests such values. Scalars
 * and strings sit directly in v_, while data, arrays and dictionaries sit behind shared pointers,
 * so copying a Value shares its tree until mutableArray or mutableDictionary separates it. The
 * converting methods translate between kinds; the plain accessors return only what is stored, or
 * an empty object. Dictionary keeps its entries in entries_ and, once it outgrows kIndexThreshold,
 * adds index_, which maps a key to its position; set, erase and clear must keep the two in step.
 */
#include "fnd/Value.h"

#include "fnd/Format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace fnd {

namespace {
// Lookups that miss return a reference to this one object, which is built at first use and
// outlives the call.
const Value& nullValue() {
    static const Value v;
    return v;
}
const std::string& emptyString() {
    static const std::string s;
    return s;
}
const Data& emptyData() {
    static const Data d;
    return d;
}
const Array& emptyArray() {
    static const Array a;
    return a;
}
const Dictionary& emptyDictionary() {
    static const Dictionary d;
    return d;
}

// Tries growing precision until the text reads back as the same double. 0.1 stops at 6 digits as
// "0.1", while 1.0/3 needs 16; 17 digits are enough for every finite double, so the loop ends with
// an exact text.
std::string shortestDouble(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    char buf[32];
    for (int prec = 6; prec <= 17; ++prec) {
        std::snprintf(buf, sizeof buf, "%.*g", prec, d);
        if (std::strtod(buf, nullptr) == d) break;
    }
    return buf;
}
}  // namespace

// --- Dictionary ---

Dictionary::Dictionary(std::initializer_list<Entry> entries) {
    // Going through set means a repeated key keeps its first position and takes its last value.
    for (const auto& e : entries) set(e.first, e.second);
}

// Returns entries_.size() for a missing key, which callers must test before using the result. An
// empty index_ means the dictionary is still small, and the entries are scanned instead.
std::size_t Dictionary::indexOf(std::string_view key) const {
    if (!index_.empty()) {
        auto it = index_.find(std::string(key));
        return it == index_.end() ? entries_.size() : it->second;
    }
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].first == key) return i;
    return entries_.size();
}

// Leaves index_ empty at or below the threshold, which is what switches indexOf back to scanning
// after enough erasures.
void Dictionary::rebuildIndex() {
    index_.clear();
    if (entries_.size() <= kIndexThreshold) return;
    index_.reserve(entries_.size() * 2);
    for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first, i);
}

const Value* Dictionary::find(std::string_view key) const {
    std::size_t i = indexOf(key);
    return i < entries_.size() ? &entries_[i].second : nullptr;
}

Value* Dictionary::find(std::string_view key) {
    std::size_t i = indexOf(key);
    return i < entries_.size() ? &entries_[i].second : nullptr;
}

const Value& Dictionary::operator[](std::string_view key) const {
    const Value* v = find(key);
    return v ? *v : nullValue();
}

// A missing key is added with a null value, so merely reading through this overload can grow the
// dictionary; find does not.
Value& Dictionary::operator[](std::string_view key) {
    if (Value* v = find(key)) return *v;
    set(std::string(key), Value());
    // find has just failed, so set appended the entry and it is the last one.
    return entries_.back().second;
}

void Dictionary::set(std::string key, Value value) {
    if (Value* v = find(key)) {
        *v = std::move(value);
        return;
    }
    // This must come before the append: the next line moves key away, and the size before
    // appending is the new entry's position.
    if (!index_.empty()) index_.emplace(key, entries_.size());
    entries_.emplace_back(std::move(key), std::move(value));
    // Runs when the threshold is first crossed and indexes the earlier entries as well; after that
    // the line above adds one key at a time.
    if (index_.empty() && entries_.size() > kIndexThreshold) rebuildIndex();
}

bool Dictionary::erase(std::string_view key) {
    std::size_t i = indexOf(key);
    if (i == entries_.size()) return false;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    // Every entry behind the erased one has moved down by one, so the stored positions are stale
    // and the index is built anew. An erase therefore costs time in proportion to the size.
    rebuildIndex();
    return true;
}

void Dictionary::clear() {
    entries_.clear();
    index_.clear();
}

std::vector<std::string> Dictionary::keys() const {
    std::vector<std::string> k;
    k.reserve(entries_.size());
    for (const auto& e : entries_) k.push_back(e.first);
    return k;
}

// Equal dictionaries hold the same keys with equal values, in any order.
bool operator==(const Dictionary& a, const Dictionary& b) {
    // Keys are unique, so with equal sizes it is enough to find each key of a in b; b cannot hold
    // an extra one.
    if (a.size() != b.size()) return false;
    for (const auto& e : a.entries_) {
        const Value* v = b.find(e.first);
        if (!v || !(*v == e.second)) return false;
    }
    return true;
}

Dictionary::Dictionary(const Dictionary&) = default;
Dictionary::Dictionary(Dictionary&&) noexcept = default;
Dictionary& Dictionary::operator=(const Dictionary&) = default;
Dictionary& Dictionary::operator=(Dictionary&&) noexcept = default;
Dictionary::~Dictionary() = default;

// --- Value ---

Value::Value(const Value&) = default;
Value::Value(Value&&) noexcept = default;
Value& Value::operator=(const Value&) = default;
Value& Value::operator=(Value&&) noexcept = default;
Value::~Value() = default;

Value::Value(bool b) : v_(b) {}
Value::Value(int i) : v_(static_cast<std::int64_t>(i)) {}
Value::Value(long i) : v_(static_cast<std::int64_t>(i)) {}
Value::Value(long long i) : v_(static_cast<std::int64_t>(i)) {}
Value::Value(unsigned u) : v_(static_cast<std::uint64_t>(u)) {}
Value::Value(unsigned long u) : v_(static_cast<std::uint64_t>(u)) {}
Value::Value(unsigned long long u) : v_(static_cast<std::uint64_t>(u)) {}
Value::Value(double d) : v_(d) {}
Value::Value(float f) : v_(static_cast<double>(f)) {}
// s must point to a terminated string. Without this overload a literal would select the bool
// constructor, because pointer to bool is a standard conversion and wins over the one to
// std::string.
Value::Value(const char* s) : v_(std::string(s)) {}
Value::Value(std::string s) : v_(std::move(s)) {}
Value::Value(std::string_view s) : v_(std::string(s)) {}
Value::Value(Data d) : v_(std::make_shared<Data>(std::move(d))) {}
Value::Value(Date d) : v_(d) {}
Value::Value(Array a) : v_(std::make_shared<Array>(std::move(a))) {}
Value::Value(Dictionary d) : v_(std::make_shared<Dictionary>(std::move(d))) {}

bool Value::toBool(bool fallback) const {
    switch (type()) {
        case Type::Bool: return std::get<bool>(v_);
        case Type::Int: return std::get<std::int64_t>(v_) != 0;
        case Type::UInt: return std::get<std::uint64_t>(v_) != 0;
        case Type::Real: return std::get<double>(v_) != 0;
        // The first character other than a blank, tab, sign or zero decides: "007" and "yes" are
        // true, "0.5" stops at the point and is false. An empty string is false too and does not
        // use the fallback.
        case Type::String: {
            const auto& s = std::get<std::string>(v_);
            for (char c : s) {
                if (c == ' ' || c == '\t' || c == '+' || c == '-' || c == '0') continue;
                return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
            }
            return false;
        }
        default: return fallback;
    }
}

// The fallback serves only kinds without a conversion here, such as null, dates and arrays. A
// string without leading digits gives 0 and "12abc" gives 12.
std::int64_t Value::toInt(std::int64_t fallback) const {
    switch (type()) {
        case Type::Bool: return std::get<bool>(v_) ? 1 : 0;
        case Type::Int: return std::get<std::int64_t>(v_);
        case Type::UInt: return static_cast<std::int64_t>(std::get<std::uint64_t>(v_));
        case Type::Real: {
            double d = std::get<double>(v_);
            if (std::isnan(d)) return 0;
            // Converting a double outside the target range is undefined, so the limits are tested
            // before the cast. They lie slightly inside 2^63, hence 9.21e18 already gives
            // INT64_MAX.
            if (d >= 9.2e18) return INT64_MAX;
            if (d <= -9.2e18) return INT64_MIN;
            return static_cast<std::int64_t>(d);
        }
        case Type::String: return std::strtoll(std::get<std::string>(v_).c_str(), nullptr, 10);
        default: return fallback;
    }
}

std::uint64_t Value::toUInt(std::uint64_t fallback) const {
    switch (type()) {
        case Type::UInt: return std::get<std::uint64_t>(v_);
        case Type::Real: {
            double d = std::get<double>(v_);
            // NaN fails d <= -1 and gives 0, as does -0.5. -3.7 becomes -3 in the signed type and
            // then 2^64 - 3, the same wrap an Int of -3 gets.
            if (std::isnan(d) || d <= 0) return d <= -1 ? static_cast<std::uint64_t>(static_cast<std::int64_t>(d)) : 0;
            if (d >= 1.8e19) return UINT64_MAX;
            return static_cast<std::uint64_t>(d);
        }
        case Type::String: return std::strtoull(std::get<std::string>(v_).c_str(), nullptr, 10);
        case Type::Bool:
        case Type::Int: return static_cast<std::uint64_t>(toInt());
        default: return fallback;
    }
}

double Value::toDouble(double fallback) const {
    switch (type()) {
        case Type::Bool: return std::get<bool>(v_) ? 1 : 0;
        case Type::Int: return static_cast<double>(std::get<std::int64_t>(v_));
        case Type::UInt: return static_cast<double>(std::get<std::uint64_t>(v_));
        case Type::Real: return std::get<double>(v_);
        case Type::String: return fnd::doubleValue(std::get<std::string>(v_));
        // Dates convert to a number only here; toInt and toString return their fallback for them.
        case Type::Date: return std::get<Date>(v_).timeIntervalSince1970();
        default: return fallback;
    }
}

std::string Value::toString(std::string fallback) const {
    switch (type()) {
        case Type::String: return std::get<std::string>(v_);
        case Type::Bool: return std::get<bool>(v_) ? "1" : "0";
        case Type::Int: return std::to_string(std::get<std::int64_t>(v_));
        case Type::UInt: return std::to_string(std::get<std::uint64_t>(v_));
        case Type::Real: return shortestDouble(std::get<double>(v_));
        default: return fallback;
    }
}

// No conversion takes place: for an Int of 5 this is empty, while toString gives "5". The
// reference points into this Value, so it must not be used after the Value changes or ends.
const std::string& Value::string() const {
    return type() == Type::String ? std::get<std::string>(v_) : emptyString();
}
const Data& Value::data() const {
    return type() == Type::Data ? *std::get<std::shared_ptr<Data>>(v_) : emptyData();
}
Date Value::date() const { return type() == Type::Date ? std::get<Date>(v_) : Date(); }
const Array& Value::array() const {
    return type() == Type::Array ? *std::get<std::shared_ptr<Array>>(v_) : emptyArray();
}
const Dictionary& Value::dictionary() const {
    return type() == Type::Dictionary ? *std::get<std::shared_ptr<Dictionary>>(v_) : emptyDictionary();
}

// Copy-on-write: the tree may be shared between copies of a Value.
Array& Value::mutableArray() {
    // A value of another kind is dropped and replaced by an empty array.
    if (type() != Type::Array) v_ = std::make_shared<Array>();
    auto& p = std::get<std::shared_ptr<Array>>(v_);
    // Another Value holds the same array, so this one takes its own copy before handing out a
    // writable reference. Fetch the reference again after copying the Value: writes through an old
    // one would show in both copies.
    if (p.use_count() > 1) p = std::make_shared<Array>(*p);
    return *p;
}
Dictionary& Value::mutableDictionary() {
    if (type() != Type::Dictionary) v_ = std::make_shared<Dictionary>();
    auto& p = std::get<std::shared_ptr<Dictionary>>(v_);
    if (p.use_count() > 1) p = std::make_shared<Dictionary>(*p);
    return *p;
}

// A missing key, or a Value that is not a dictionary, gives the null value, so chained lookups
// need no check at each level.
const Value& Value::operator[](std::string_view key) const { return dictionary()[key]; }
const Value& Value::operator[](std::size_t index) const {
    const auto& a = array();
    return index < a.size() ? a[index] : nullValue();
}

// Recurses through containers: a dictionary with a = 1 and b = an array holding true prints as "{a
// = 1; b = (1)}". Strings are neither quoted nor escaped, so the text is for reading and cannot be
// parsed back reliably.
std::string Value::description() const {
    switch (type()) {
        case Type::Null: return "(null)";
        case Type::Data: return "<" + data().toHex() + ">";
        case Type::Date: return shortestDouble(date().timeIntervalSince1970());
        case Type::Array: {
            std::string s = "(";
            bool first = true;
            for (const auto& v : array()) {
                s += first ? "" : ", ";
                s += v.description();
                first = false;
            }
            return s + ")";
        }
        case Type::Dictionary: {
            std::string s = "{";
            bool first = true;
            for (const auto& [k, v] : dictionary()) {
                s += first ? "" : "; ";
                s += k + " = " + v.description();
                first = false;
            }
            return s + "}";
        }
        default: return toString();
    }
}

// Numbers compare by value across their kinds, as the platform's numbers do.
bool operator==(const Value& a, const Value& b) {
    if (a.isNumber() && b.isNumber()) {
        // With a Real on either side both are compared as doubles, so Int 1 equals Real 1.0, and
        // large integers are rounded first: 2^53 + 1 equals Real 2^53.
        if (a.type() == Value::Type::Real || b.type() == Value::Type::Real) return a.toDouble() == b.toDouble();
        bool aNeg = a.type() == Value::Type::Int && std::get<std::int64_t>(a.v_) < 0;
        bool bNeg = b.type() == Value::Type::Int && std::get<std::int64_t>(b.v_) < 0;
        // Int -1 and UInt 2^64 - 1 have the same bits, so toUInt alone would call them equal;
        // differing signs settle it first.
        if (aNeg != bNeg) return false;
        return aNeg ? a.toInt() == b.toInt() : a.toUInt() == b.toUInt();
    }
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case Value::Type::Null: return true;
        case Value::Type::String: return a.string() == b.string();
        case Value::Type::Data: return a.data() == b.data();
        case Value::Type::Date: return a.date() == b.date();
        case Value::Type::Array: return a.array() == b.array();
        case Value::Type::Dictionary: return a.dictionary() == b.dictionary();
        default: return false;
    }
}

}  // namespace fnd
