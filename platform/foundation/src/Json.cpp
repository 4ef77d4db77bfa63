#include <nlohmann/json.hpp>

#include "fnd/Base64.h"
#include "fnd/PropertyList.h"

namespace fnd::json {

namespace {

using Json = nlohmann::ordered_json;  // members in document order

constexpr int kMaxDepth = 512;

// Builds the Value tree straight from the parser's events: the library's
// ordered objects search every key on insert, which is quadratic in the
// member count.
class Builder : public nlohmann::json_sax<Json> {
public:
    std::optional<Value> result;

    bool null() override { return put(Value()); }
    bool boolean(bool b) override { return put(Value(b)); }
    bool number_integer(number_integer_t v) override { return put(Value(static_cast<long long>(v))); }
    bool number_unsigned(number_unsigned_t u) override {
        // The parser reads every non-negative integer as unsigned; only
        // those beyond the signed range stay unsigned.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return put(Value(static_cast<unsigned long long>(u)));
        return put(Value(static_cast<long long>(u)));
    }
    bool number_float(number_float_t d, const string_t&) override { return put(Value(d)); }
    bool string(string_t& s) override { return put(Value(std::move(s))); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(true); }
    bool key(string_t& k) override {
        stack_.back().key = std::move(k);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    struct Frame {
        bool object = false;
        Dictionary dict;
        Array array;
        std::string key;
    };

    bool open(bool object) {
        if (stack_.size() >= kMaxDepth) return false;
        stack_.emplace_back();
        stack_.back().object = object;
        return true;
    }

    bool close() {
        Frame f = std::move(stack_.back());
        stack_.pop_back();
        return put(f.object ? Value(std::move(f.dict)) : Value(std::move(f.array)));
    }

    bool put(Value v) {
        if (stack_.empty()) {
            result = std::move(v);
            return true;
        }
        Frame& top = stack_.back();
        if (top.object) top.dict.set(std::move(top.key), std::move(v));
        else top.array.push_back(std::move(v));
        return true;
    }

    std::vector<Frame> stack_;
};

Json toJson(const Value& v) {
    switch (v.type()) {
        case Value::Type::Null: return nullptr;
        case Value::Type::Bool: return v.toBool();
        case Value::Type::Int: return v.toInt();
        case Value::Type::UInt: return v.toUInt();
        case Value::Type::Real: return v.toDouble();  // NaN and infinities write as null
        case Value::Type::String: return v.string();
        // JSON has no bytes or dates: data as Base64 text, dates as seconds since 1970.
        case Value::Type::Data: return base64::encode(v.data().view());
        case Value::Type::Date: return v.date().timeIntervalSince1970();
        case Value::Type::Array: {
            Json a = Json::array();
            for (const Value& e : v.array()) a.push_back(toJson(e));
            return a;
        }
        case Value::Type::Dictionary: {
            Json o = Json::object();
            auto& members = *o.get_ptr<Json::object_t*>();
            for (const auto& [key, value] : v.dictionary()) members.emplace_back(key, toJson(value));  // keys are unique
            return o;
        }
    }
    return nullptr;
}

}  // namespace

std::optional<Value> parse(std::string_view text) {
    try {
        Builder builder;
        if (!Json::sax_parse(text.begin(), text.end(), &builder) || !builder.result) return std::nullopt;
        return std::move(builder.result);
    } catch (...) {
        return std::nullopt;
    }
}

std::string serialize(const Value& value, bool pretty) {
    try {
        // Invalid UTF-8 in a string is replaced rather than thrown over.
        return toJson(value).dump(pretty ? 2 : -1, ' ', false, Json::error_handler_t::replace);
    } catch (...) {
        return "null";
    }
}

}  // namespace fnd::json
