/*
 * Reads and writes Value trees as property lists, in binary or XML form. Parsing picks a reader by
 * the leading bytes and yields nothing on malformed input; writing uses either a two-pass binary
 * writer, which first numbers all objects and then encodes them, or a recursive XML writer. Reader
 * and writer objects hold the state of a single run and are created afresh for each call. Date
 * values count seconds from 1970 while the binary form counts from 2001, so the difference is
 * added or taken off where binary dates are read or written.
 */
#include "fnd/PropertyList.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "Utf8.h"
#include "fnd/Base64.h"
#include "fnd/Files.h"

// Our own codec for both plist forms: it keeps signed and unsigned 64-bit
// integers apart, dates to the sub-second and in any year, and checks every
// offset and count of its input.

namespace fnd::plist {

namespace {

constexpr double kSince2001 = 978307200.0;  // seconds from 1970 to 2001
// Limits the recursion of both readers, since deeply nested input would otherwise exhaust the
// stack. The root is depth 0, so depths 0 to 512 are accepted.
constexpr int kMaxDepth = 512;

// --- calendar (proleptic Gregorian, UTC) ---

long long daysFromCivil(long long y, int m, int d) {
    // Years are counted from 1 March, which puts the leap day at the very end; January and
    // February therefore belong to the year before.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. Integer division rounds toward zero, so negative years
    // are shifted first: -1 gives -400 / 400 = -1 and not 0, which keeps yoe within 0 to 399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    // With months numbered from March as 0, (153 * m + 2) / 5 is the number of days before month
    // m: April is 1 and gives 155 / 5 = 31, the length of March.
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Makes 1970-01-01 day 0. That date has year 1969 after the shift, so era 4, yoe 369, doy 306
    // and doe 135080, and 4 * 146097 + 135080 = 719468.
    return era * 146097 + doe - 719468;
}

// The inverse of daysFromCivil, with the same March-based year. Day 0 gives era 4, doe 135080, yoe
// 369, doy 306 and mp 10, which is day 1 of month 1; the last line then moves January and February
// back into the next calendar year, 1970.
void civilFromDays(long long z, long long& y, int& m, int& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    // The terms take out the leap days so that dividing by 365 gives the year. The last one
    // matters only on the final day of an era: doe 146096 gives 145999 / 365 = 399, where without
    // it 146000 / 365 would give 400, a year too many.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = yoe + era * 400;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y += (m <= 2);
}

// Formats seconds since 1970 as a UTC date and time, with a fraction only when there is one. NaN
// and infinities come out as the start of 1970.
std::string isoDate(double t) {
    if (!std::isfinite(t)) t = 0;
    // The clamp keeps the conversion to long long within range, as converting a larger double
    // would be undefined.
    if (t > 1e15) t = 1e15;
    if (t < -1e15) t = -1e15;
    // Rounding down, not toward zero, keeps the fraction positive before 1970: -0.25 splits into
    // -1 and 0.75, written as 23:59:59.75 on 31 December 1969.
    const double whole = std::floor(t);
    const long long secs = static_cast<long long>(whole);
    long long days = secs / 86400;
    long long rem = secs % 86400;
    // The remainder takes the sign of the dividend. For -1 second, days is 0 and rem is -1; this
    // turns them into day -1 and 86399, the last second of that day.
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    long long y;
    int m, d;
    civilFromDays(days, y, m, d);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04lld-%02d-%02dT%02lld:%02lld:%02lld", y, m, d, rem / 3600, (rem / 60) % 60,
                  rem % 60);
    std::string out = buf;
    const double frac = t - whole;
    if (frac > 0) {
        // As few digits as give the same moment back.
        for (int digits = 1; digits <= 15; ++digits) {
            char f[32];
            std::snprintf(f, sizeof f, "%.*f", digits, frac);
            if (f[0] != '0') continue;  // rounded up to 1
            double back = 0;
            std::from_chars(f, f + std::strlen(f), back);
            // The sum is compared, not the fraction alone, because a large t has few bits left for
            // its fraction and then needs fewer digits. For 0.75, one digit prints 0.8 and fails,
            // two print 0.75 and match.
            if (whole + back == t || digits == 15) {
                // Drops the leading zero. Trimming stops at one digit after the point, since
                // parseIsoDate refuses a point with nothing behind it.
                std::string s = f + 1;  // ".xxx"
                while (s.size() > 2 && s.back() == '0') s.pop_back();
                out += s;
                break;
            }
        }
    }
    return out + "Z";
}

// Accepts a date alone or a date with a time, an optional fraction and an optional final Z.
// Characters left over are an error, so a zone offset such as +01:00 is refused and not silently
// read as UTC.
std::optional<double> parseIsoDate(std::string_view s) {
    std::size_t i = 0;
    // Takes at most maxDigits digits and leaves any further ones in place, where the next expect()
    // fails on them. The position moves even on failure, which is harmless because the callers
    // then give up.
    auto number = [&](int minDigits, int maxDigits, long long& out) {
        const std::size_t start = i;
        out = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9' && static_cast<int>(i - start) < maxDigits)
            out = out * 10 + (s[i++] - '0');
        return static_cast<int>(i - start) >= minDigits;
    };
    auto expect = [&](char c) {
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    };
    bool negativeYear = expect('-');
    long long y, mo, d, h = 0, mi = 0, se = 0;
    if (!number(4, 12, y) || !expect('-') || !number(2, 2, mo) || !expect('-') || !number(2, 2, d)) return std::nullopt;
    if (negativeYear) y = -y;
    double frac = 0;
    if (expect('T')) {
        if (!number(2, 2, h) || !expect(':') || !number(2, 2, mi) || !expect(':') || !number(2, 2, se))
            return std::nullopt;
        if (i < s.size() && s[i] == '.') {
            const std::size_t start = i;
            ++i;
            while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
            if (i == start + 1) return std::nullopt;
            // The range starts at the point, so ".25" is read directly as 0.25.
            std::from_chars(s.data() + start, s.data() + i, frac);
        }
    }
    expect('Z');
    if (i != s.size()) return std::nullopt;
    // A second of 60 is let through for leap seconds and counts on into the next minute: 23:59:60
    // is the same moment as 00:00:00 of the following day.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 60) return std::nullopt;
    const long long days = daysFromCivil(y, static_cast<int>(mo), static_cast<int>(d));
    return static_cast<double>(days * 86400 + h * 3600 + mi * 60 + se) + frac;
}

// Tries 1 to 17 significant digits and keeps the first text that reads back as the same double; 17
// are enough for any. 0.1 needs one digit, a third needs 16. The words for NaN and the infinities
// are ones that XmlReader::real() accepts.
std::string shortestReal(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "+infinity" : "-infinity";
    char buf[40];
    for (int prec = 1; prec <= 17; ++prec) {
        std::snprintf(buf, sizeof buf, "%.*g", prec, d);
        double back = 0;
        std::from_chars(buf, buf + std::strlen(buf), back);
        if (back == d) break;
    }
    return buf;
}

// --- binary writer ---

class BinaryWriter {
public:
    // Lays out the header, the objects, the table of their offsets and a 32-byte trailer. All
    // objects must be numbered before the first is encoded, because the width of a reference
    // depends on their final count: with 300 objects the highest index is 299, so each reference
    // takes two bytes. The lists are not cleared, so a writer serves one call.
    Data write(const Value& root) {
        const std::uint64_t top = flatten(root);
        const std::uint64_t count = objects_.size();
        refSize_ = bytesFor(count == 0 ? 0 : count - 1);
        Data out;
        out.append("bplist00", 8);
        std::vector<std::uint64_t> offsets;
        offsets.reserve(objects_.size());
        for (const Object& o : objects_) {
            offsets.push_back(out.size());
            encode(out, o);
        }
        const std::uint64_t tableOffset = out.size();
        // Each object starts before the table, so a width that holds the table's own offset holds
        // every entry.
        const int offsetSize = bytesFor(tableOffset);
        for (std::uint64_t off : offsets) putBE(out, off, offsetSize);
        // Only the first 8 bytes of this array are used; the three 8-byte numbers appended after
        // them bring the trailer to 32.
        std::uint8_t trailer[32] = {};
        trailer[6] = static_cast<std::uint8_t>(offsetSize);
        trailer[7] = static_cast<std::uint8_t>(refSize_);
        Data t;
        t.append(trailer, 8);
        putBE(t, count, 8);
        putBE(t, top, 8);
        putBE(t, tableOffset, 8);
        out.append(t.view());
        return out;
    }

private:
    // One entry of the numbered list; its position in objects_ is the number others refer to it
    // by. It points into the tree given to write(), which must stay alive and unchanged until
    // encoding is done.
    struct Object {
        const Value* value = nullptr;     // null for a dictionary key
        std::string_view key;             // the key's text
        std::vector<std::uint64_t> refs;  // arrays: elements; dictionaries: keys then values
    };

    // Rounds up to a power of two, so 70000 takes 4 bytes and not 3. Integer markers store the
    // exponent of the width and could not express 3.
    static int bytesFor(std::uint64_t v) {
        if (v <= 0xFF) return 1;
        if (v <= 0xFFFF) return 2;
        if (v <= 0xFFFFFFFFull) return 4;
        return 8;
    }

    // The most significant byte goes first: 0x0102 in two bytes is 01, then 02.
    static void putBE(Data& out, std::uint64_t v, int n) {
        for (int k = n - 1; k >= 0; --k) out.append(static_cast<std::uint8_t>(v >> (8 * k)));
    }

    // Equal texts share one object, whether they occur as keys or as values. If a key came first,
    // the entry has no value pointer, but encode() writes both kinds the same way.
    std::uint64_t stringObject(std::string_view text, const Value* value) {
        auto it = strings_.find(text);
        if (it != strings_.end()) return it->second;
        objects_.push_back(Object{value, text, {}});
        const std::uint64_t index = objects_.size() - 1;
        strings_.emplace(text, index);
        return index;
    }

    // Appends v and everything below it to objects_ and returns the number of v. A container is
    // added before its children, so the root gets number 0.
    std::uint64_t flatten(const Value& v) {
        switch (v.type()) {
            case Value::Type::String: return stringObject(v.string(), &v);
            case Value::Type::Array: {
                objects_.push_back(Object{&v, {}, {}});
                // Kept as an index because the recursion below appends to objects_ and may move
                // its elements, which would leave a reference dangling. The refs are collected in
                // a local vector for the same reason.
                const std::uint64_t index = objects_.size() - 1;
                std::vector<std::uint64_t> refs;
                refs.reserve(v.array().size());
                for (const Value& e : v.array()) refs.push_back(flatten(e));
                objects_[index].refs = std::move(refs);
                return index;
            }
            case Value::Type::Dictionary: {
                objects_.push_back(Object{&v, {}, {}});
                const std::uint64_t index = objects_.size() - 1;
                const Dictionary& dict = v.dictionary();
                // Keys fill the first half and values the second, so two members give key, key,
                // value, value. Both loops must visit the dictionary in the same order, as
                // position alone pairs a key with its value.
                std::vector<std::uint64_t> refs(dict.size() * 2);
                std::size_t k = 0;
                for (const auto& [key, value] : dict) refs[k++] = stringObject(key, nullptr);
                k = dict.size();
                for (const auto& [key, value] : dict) refs[k++] = flatten(value);
                objects_[index].refs = std::move(refs);
                return index;
            }
            default:
                objects_.push_back(Object{&v, {}, {}});
                return objects_.size() - 1;
        }
    }

    // Counts up to 14 fit in the low half of the marker byte. Larger ones set it to 15 and follow
    // as an integer with its own marker: 20 bytes of data begin with 4F 10 14.
    void marker(Data& out, std::uint8_t type, std::uint64_t count) {
        if (count < 15) {
            out.append(static_cast<std::uint8_t>(type | count));
        } else {
            out.append(static_cast<std::uint8_t>(type | 0x0F));
            const int n = bytesFor(count);
            out.append(static_cast<std::uint8_t>(0x10 | (n == 1 ? 0 : n == 2 ? 1 : n == 4 ? 2 : 3)));
            putBE(out, count, n);
        }
    }

    void putDouble(Data& out, std::uint8_t markerByte, double d) {
        std::uint64_t bits;
        std::memcpy(&bits, &d, 8);
        out.append(markerByte);
        putBE(out, bits, 8);
    }

    // Pure ASCII is stored with one byte per character. A single character beyond it switches the
    // whole string to UTF-16, since one marker covers the entire text.
    void encodeString(Data& out, std::string_view s) {
        bool ascii = true;
        for (char c : s)
            if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
        if (ascii) {
            marker(out, 0x50, s.size());
            out.append(s.data(), s.size());
            return;
        }
        std::vector<std::uint16_t> units;
        for (std::size_t i = 0; i < s.size();) {
            char32_t cp = utf8::next(s, i);
            if (cp >= 0x10000) {
                // Splits the character into a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
                // whose upper bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
                cp -= 0x10000;
                units.push_back(static_cast<std::uint16_t>(0xD800 | (cp >> 10)));
                units.push_back(static_cast<std::uint16_t>(0xDC00 | (cp & 0x3FF)));
            } else {
                units.push_back(static_cast<std::uint16_t>(cp));
            }
        }
        // The count is in 16-bit units, not bytes or characters, so a surrogate pair counts as
        // two.
        marker(out, 0x60, units.size());
        for (std::uint16_t u : units) putBE(out, u, 2);
    }

    void encode(Data& out, const Object& o) {
        if (!o.value) {
            encodeString(out, o.key);
            return;
        }
        const Value& v = *o.value;
        switch (v.type()) {
            case Value::Type::Null: out.append(std::uint8_t{0x00}); break;
            case Value::Type::Bool: out.append(static_cast<std::uint8_t>(v.toBool() ? 0x09 : 0x08)); break;
            case Value::Type::Int:
            case Value::Type::UInt: {
                const bool negative = v.type() == Value::Type::Int && v.toInt() < 0;
                // A negative number keeps its two's complement bits.
                const std::uint64_t u = negative ? static_cast<std::uint64_t>(v.toInt()) : v.toUInt();
                if (negative) {
                    // Shorter integers are read back as unsigned, so even -1 takes all eight
                    // bytes.
                    out.append(std::uint8_t{0x13});
                    putBE(out, u, 8);
                } else if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                    // Beyond the signed range: the 16-byte form, high half zero.
                    out.append(std::uint8_t{0x14});
                    putBE(out, 0, 8);
                    putBE(out, u, 8);
                } else {
                    const int n = u <= 0xFF ? 1 : u <= 0xFFFF ? 2 : u <= 0xFFFFFFFFull ? 4 : 8;
                    out.append(static_cast<std::uint8_t>(0x10 | (n == 1 ? 0 : n == 2 ? 1 : n == 4 ? 2 : 3)));
                    putBE(out, u, n);
                }
                break;
            }
            case Value::Type::Real: putDouble(out, 0x23, v.toDouble()); break;
            case Value::Type::Date: putDouble(out, 0x33, v.date().timeIntervalSince1970() - kSince2001); break;
            case Value::Type::Data:
                marker(out, 0x40, v.data().size());
                out.append(v.data().view());
                break;
            case Value::Type::String: encodeString(out, v.string()); break;
            case Value::Type::Array:
                marker(out, 0xA0, o.refs.size());
                for (std::uint64_t r : o.refs) putBE(out, r, refSize_);
                break;
            case Value::Type::Dictionary:
                // refs holds keys and values together, while the format counts pairs.
                marker(out, 0xD0, o.refs.size() / 2);
                for (std::uint64_t r : o.refs) putBE(out, r, refSize_);
                break;
        }
    }

    std::vector<Object> objects_;
    // Maps a text to its object number. The keys are views into the tree being written, not
    // copies.
    std::unordered_map<std::string_view, std::uint64_t> strings_;
    int refSize_ = 1;
};

// --- binary reader ---

class BinaryReader {
public:
    explicit BinaryReader(ByteView b) : b_(b) {}

    // Checks the trailer before following any offset, so that object() can rely on the table lying
    // fully inside the input.
    std::optional<Value> read() {
        // Demands at least the header, one object byte and the trailer, which also keeps the
        // subtraction below from wrapping around.
        if (b_.size() < 8 + 1 + 32 || std::memcmp(b_.data(), "bplist00", 8) != 0) return std::nullopt;
        const std::size_t t = b_.size() - 32;
        offsetSize_ = b_[t + 6];
        refSize_ = b_[t + 7];
        const std::uint64_t count = be(t + 8, 8);
        const std::uint64_t top = be(t + 16, 8);
        tableOffset_ = be(t + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return std::nullopt;
        // An offset of 9 or more leaves room for at least one object byte after the header, and
        // the upper limit keeps the table in front of the trailer.
        if (count == 0 || top >= count || tableOffset_ < 9 || tableOffset_ > t) return std::nullopt;
        // Written as a division because count comes from the file and count * offsetSize_ could
        // overflow and pass.
        if (count > (t - tableOffset_) / offsetSize_) return std::nullopt;
        count_ = count;
        onPath_.assign(static_cast<std::size_t>(count), false);
        // A tree written by any writer expands to about one node per reference
        // in the file; shared objects beyond that are a decompression bomb.
        nodeBudget_ = b_.size() + 16;
        // Limits the decoded string and data bytes to 64 times the input plus 1 MiB. The node
        // budget alone would not do, since many references may point to the same long string.
        byteBudget_ = 64 * b_.size() + (1u << 20);
        return object(top, 0);
    }

private:
    // Reads n bytes, most significant first, with no bounds check; callers must have checked the
    // range.
    std::uint64_t be(std::size_t at, int n) const {
        std::uint64_t v = 0;
        for (int k = 0; k < n; ++k) v = (v << 8) | b_[at + static_cast<std::size_t>(k)];
        return v;
    }

    // Bytes [at, at+n) lie inside the object area.
    bool inObjects(std::uint64_t at, std::uint64_t n) const { return at <= tableOffset_ && n <= tableOffset_ - at; }

    // Gets the length that belongs to marker m, the reverse of the writer's marker(). After 4F,
    // the bytes 10 14 give n = 20 and move pos on by two, so on success pos is at the payload.
    bool count(std::uint8_t m, std::uint64_t& pos, std::uint64_t& n) const {
        n = m & 0x0F;
        if (n != 0x0F) return true;
        if (!inObjects(pos, 1)) return false;
        const std::uint8_t im = b_[pos];
        // The length must itself be an integer object of 1, 2, 4 or 8 bytes.
        if ((im & 0xF0) != 0x10 || (im & 0x0F) > 3) return false;
        const int size = 1 << (im & 0x0F);
        if (!inObjects(pos + 1, static_cast<std::uint64_t>(size))) return false;
        n = be(pos + 1, size);
        pos += 1 + static_cast<std::uint64_t>(size);
        return true;
    }

    // Decodes object number index and, by recursion, all that it refers to. A failure at any level
    // fails the whole parse, so no partial tree is returned.
    std::optional<Value> object(std::uint64_t index, int depth) {
        if (index >= count_ || depth > kMaxDepth || nodeBudget_ == 0) return std::nullopt;
        --nodeBudget_;
        const std::uint64_t off = be(static_cast<std::size_t>(tableOffset_ + index * offsetSize_), offsetSize_);
        // Objects live between the 8-byte header and the table; an offset outside that area is
        // refused before its marker byte is read.
        if (off < 8 || off >= tableOffset_) return std::nullopt;
        const std::uint8_t m = b_[off];
        std::uint64_t pos = off + 1;
        const std::uint8_t kind = m >> 4;
        switch (kind) {
            case 0x0:
                if (m == 0x08) return Value(false);
                if (m == 0x09) return Value(true);
                if (m == 0x00 || m == 0x0F) return Value();
                return std::nullopt;
            case 0x1: {
                const int n = 1 << (m & 0x0F);
                // The low half of the marker is the exponent of the width, so 4, meaning 16 bytes,
                // is the largest accepted.
                if ((m & 0x0F) > 4 || !inObjects(pos, static_cast<std::uint64_t>(n))) return std::nullopt;
                if (n == 16) {
                    const std::uint64_t high = be(pos, 8), low = be(pos + 8, 8);
                    if (high == 0) {
                        if (low > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                            return Value(static_cast<unsigned long long>(low));
                        return Value(static_cast<long long>(low));
                    }
                    // A high half of all ones with the top bit of the low half set is the sign
                    // extension of a negative number that fits in 64 bits.
                    if (high == ~0ull && (low >> 63)) return Value(static_cast<long long>(low));
                    return std::nullopt;  // beyond 64 bits
                }
                const std::uint64_t v = be(pos, n);
                if (n == 8) return Value(static_cast<long long>(v));  // 8 bytes are signed
                // Values of 1, 2 or 4 bytes are unsigned, so a single byte FF is 255, not -1.
                return Value(static_cast<long long>(v));
            }
            case 0x2: {
                if (m == 0x22 && inObjects(pos, 4)) {
                    const std::uint32_t bits = static_cast<std::uint32_t>(be(pos, 4));
                    float f;
                    std::memcpy(&f, &bits, 4);
                    return Value(static_cast<double>(f));
                }
                if (m == 0x23 && inObjects(pos, 8)) return Value(bitsToDouble(be(pos, 8)));
                return std::nullopt;
            }
            case 0x3:
                if (m == 0x33 && inObjects(pos, 8)) return Value(Date(bitsToDouble(be(pos, 8)) + kSince2001));
                return std::nullopt;
            case 0x4: {
                std::uint64_t n;
                if (!count(m, pos, n) || !inObjects(pos, n) || !spend(n)) return std::nullopt;
                return Value(Data(b_.data() + pos, static_cast<std::size_t>(n)));
            }
            case 0x5: {
                std::uint64_t n;
                if (!count(m, pos, n) || !inObjects(pos, n) || !spend(n)) return std::nullopt;
                std::string s;
                s.reserve(static_cast<std::size_t>(n));
                for (std::uint64_t k = 0; k < n; ++k) {
                    const std::uint8_t c = b_[pos + k];
                    if (c < 0x80) s += static_cast<char>(c);
                    else utf8::append(s, c);  // bytes above ASCII read as Latin-1
                }
                return Value(std::move(s));
            }
            case 0x6: {
                std::uint64_t n;
                // Testing n against the table offset first keeps 2 * n and 3 * n from overflowing.
                // Three is the most UTF-8 bytes that one 16-bit unit can need.
                if (!count(m, pos, n) || n > tableOffset_ || !inObjects(pos, 2 * n) || !spend(3 * n))
                    return std::nullopt;
                std::string s;
                for (std::uint64_t k = 0; k < n; ++k) {
                    char32_t u = static_cast<char32_t>(be(pos + 2 * k, 2));
                    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < n) {
                        const char32_t lo = static_cast<char32_t>(be(pos + 2 * (k + 1), 2));
                        if (lo >= 0xDC00 && lo <= 0xDFFF) {
                            // Joins a surrogate pair: D83D and DE00 give 0x10000 + (0x3D << 10) +
                            // 0x200 = 0x1F600. The extra step of k skips the second half.
                            u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                            ++k;
                        }
                    }
                    utf8::append(s, u);  // lone surrogates become U+FFFD
                }
                return Value(std::move(s));
            }
            case 0x8: {
                // Here the low half of the marker is the byte count less one. These are the
                // format's UIDs, which become plain unsigned integers.
                const int n = (m & 0x0F) + 1;
                if (n > 8 || !inObjects(pos, static_cast<std::uint64_t>(n))) return std::nullopt;
                return Value(static_cast<unsigned long long>(be(pos, n)));
            }
            case 0xA:
            // Sets, marked 0xC, are read as arrays.
            case 0xC: {
                std::uint64_t n;
                if (!count(m, pos, n) || n > tableOffset_ || !inObjects(pos, n * refSize_)) return std::nullopt;
                // The mark covers only containers still open above this point, so an array used
                // twice side by side is fine and only one that contains itself is refused. It is
                // taken off after the loop; on failure it stays, as the parse ends there.
                if (onPath_[index]) return std::nullopt;  // a cycle
                onPath_[index] = true;
                Array array;
                // The range check above bounds n by the size of the input, so a made-up count
                // cannot cause a huge reservation.
                array.reserve(static_cast<std::size_t>(n));
                for (std::uint64_t k = 0; k < n; ++k) {
                    auto e = object(be(pos + k * refSize_, refSize_), depth + 1);
                    if (!e) return std::nullopt;
                    array.push_back(std::move(*e));
                }
                onPath_[index] = false;
                return Value(std::move(array));
            }
            case 0xD: {
                std::uint64_t n;
                if (!count(m, pos, n) || n > tableOffset_ || !inObjects(pos, 2 * n * refSize_)) return std::nullopt;
                if (onPath_[index]) return std::nullopt;
                onPath_[index] = true;
                Dictionary dict;
                for (std::uint64_t k = 0; k < n; ++k) {
                    auto key = object(be(pos + k * refSize_, refSize_), depth + 1);
                    if (!key || !key->isString()) return std::nullopt;
                    // The values come after all n keys: with three members, reference 0 is the key
                    // for the value at reference 3.
                    auto value = object(be(pos + (n + k) * refSize_, refSize_), depth + 1);
                    if (!value) return std::nullopt;
                    dict.set(key->string(), std::move(*value));
                }
                onPath_[index] = false;
                return Value(std::move(dict));
            }
            default: return std::nullopt;
        }
    }

    static double bitsToDouble(std::uint64_t bits) {
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }

    // Called before the bytes are copied, so a string or data object over the limit is refused
    // without allocating for it.
    bool spend(std::uint64_t bytes) {
        if (bytes > byteBudget_) return false;
        byteBudget_ -= bytes;
        return true;
    }

    ByteView b_;
    int offsetSize_ = 0;
    std::uint64_t refSize_ = 0;
    std::uint64_t count_ = 0;
    std::uint64_t tableOffset_ = 0;
    // One mark per object number, set while that container is being decoded.
    std::vector<bool> onPath_;
    std::uint64_t nodeBudget_ = 0;
    std::uint64_t byteBudget_ = 0;
};

// --- XML writer ---

void escapeXml(std::string& out, std::string_view s) {
    // Quotes need no escape because the text is written only between tags, never inside an
    // attribute.
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c; break;
        }
    }
}

// Appends v as one element, indented by depth tabs and ended by a newline. Containers call it
// again for their children with depth + 1.
void writeXml(std::string& out, const Value& v, int depth) {
    const std::string indent(static_cast<std::size_t>(depth), '\t');
    out += indent;
    switch (v.type()) {
        case Value::Type::Null:  // no null in plists; an empty string holds its place in arrays
            out += "<string></string>\n";
            break;
        case Value::Type::Bool: out += v.toBool() ? "<true/>\n" : "<false/>\n"; break;
        case Value::Type::Int: out += "<integer>" + std::to_string(v.toInt()) + "</integer>\n"; break;
        case Value::Type::UInt: out += "<integer>" + std::to_string(v.toUInt()) + "</integer>\n"; break;
        case Value::Type::Real: out += "<real>" + shortestReal(v.toDouble()) + "</real>\n"; break;
        case Value::Type::Date: out += "<date>" + isoDate(v.date().timeIntervalSince1970()) + "</date>\n"; break;
        case Value::Type::Data: out += "<data>" + base64::encode(v.data().view()) + "</data>\n"; break;
        case Value::Type::String:
            out += "<string>";
            escapeXml(out, v.string());
            out += "</string>\n";
            break;
        case Value::Type::Array:
            if (v.array().empty()) {
                out += "<array/>\n";
                break;
            }
            out += "<array>\n";
            for (const Value& e : v.array()) writeXml(out, e, depth + 1);
            out += indent + "</array>\n";
            break;
        case Value::Type::Dictionary: {
            std::size_t members = 0;
            // Members that hold null are left out below, so a dictionary with nothing else is
            // written in the short empty form.
            for (const auto& [key, value] : v.dictionary()) members += value.isNull() ? 0 : 1;
            if (members == 0) {
                out += "<dict/>\n";
                break;
            }
            out += "<dict>\n";
            for (const auto& [key, value] : v.dictionary()) {
                if (value.isNull()) continue;  // an absent key reads as null anyway
                out += indent + "\t<key>";
                escapeXml(out, key);
                out += "</key>\n";
                writeXml(out, value, depth + 1);
            }
            out += indent + "</dict>\n";
            break;
        }
    }
}

// --- XML reader ---

class XmlReader {
public:
    explicit XmlReader(std::string_view s) : s_(s) {}

    // Accepts a value wrapped in a plist element as well as a bare one. The wrapper must hold
    // exactly one value, and only blanks, comments and the like may follow the end.
    std::optional<Value> read() {
        // Steps over a UTF-8 byte order mark, which would otherwise stand where the first tag is
        // expected.
        if (s_.substr(0, 3) == "\xEF\xBB\xBF") i_ = 3;
        if (!skipMisc()) return std::nullopt;
        Tag tag;
        if (!readTag(tag) || tag.closing) return std::nullopt;
        std::optional<Value> result;
        if (tag.name == "plist") {
            if (tag.selfClosing || !skipMisc()) return std::nullopt;
            Tag inner;
            if (!readTag(inner) || inner.closing) return std::nullopt;
            result = value(inner, 0);
            if (!result || !skipMisc()) return std::nullopt;
            Tag end;
            if (!readTag(end) || !end.closing || end.name != "plist") return std::nullopt;
        } else {
            result = value(tag, 0);
            if (!result) return std::nullopt;
        }
        if (!skipMisc() || i_ != s_.size()) return std::nullopt;
        return result;
    }

private:
    // The name is a view into the source text, so it stays valid while the parse moves on.
    struct Tag {
        std::string_view name;
        bool closing = false;
        bool selfClosing = false;
    };

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    // substr() throws when the position is past the end, so i_ must not exceed the size. At the
    // end itself it gives an empty view and the test fails.
    bool startsWith(std::string_view p) const { return s_.substr(i_, p.size()) == p; }

    // Leaves the position unchanged when the end mark is not found.
    bool skipPast(std::string_view end) {
        const std::size_t p = s_.find(end, i_);
        if (p == std::string_view::npos) return false;
        i_ = p + end.size();
        return true;
    }

    // Blanks, comments, processing instructions and the document type.
    bool skipMisc() {
        for (;;) {
            while (i_ < s_.size() && isSpace(s_[i_])) ++i_;
            if (startsWith("<!--")) {
                if (!skipPast("-->")) return false;
            } else if (startsWith("<?")) {
                if (!skipPast("?>")) return false;
            } else if (startsWith("<!DOCTYPE")) {
                // A document type can carry declarations in square brackets, each ended by its own
                // closing angle bracket; only one outside the brackets ends the whole.
                int brackets = 0;
                for (; i_ < s_.size(); ++i_) {
                    if (s_[i_] == '[') ++brackets;
                    else if (s_[i_] == ']') --brackets;
                    else if (s_[i_] == '>' && brackets <= 0) break;
                }
                if (i_ >= s_.size()) return false;
                ++i_;
            } else {
                return true;
            }
        }
    }

    // Reads one opening, closing or self-closing tag. The position must be at its opening angle
    // bracket and on success ends just after the closing one.
    bool readTag(Tag& tag) {
        if (i_ >= s_.size() || s_[i_] != '<') return false;
        ++i_;
        tag = Tag{};
        if (i_ < s_.size() && s_[i_] == '/') {
            tag.closing = true;
            ++i_;
        }
        const std::size_t start = i_;
        while (i_ < s_.size() && !isSpace(s_[i_]) && s_[i_] != '>' && s_[i_] != '/') ++i_;
        tag.name = s_.substr(start, i_ - start);
        if (tag.name.empty()) return false;
        char quote = 0;  // attributes are skipped
        // Quotes are tracked because an attribute value may contain a closing angle bracket, which
        // must not end the tag.
        for (; i_ < s_.size(); ++i_) {
            const char c = s_[i_];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                tag.selfClosing = i_ > start && s_[i_ - 1] == '/';
                ++i_;
                return !(tag.closing && tag.selfClosing);
            }
        }
        return false;
    }

    // Character data up to the closing tag of `name`, entities decoded.
    std::optional<std::string> text(std::string_view name) {
        std::string out;
        for (;;) {
            if (i_ >= s_.size()) return std::nullopt;
            const char c = s_[i_];
            if (c == '&') {
                if (!entity(out)) return std::nullopt;
            } else if (c == '<') {
                if (startsWith("<![CDATA[")) {
                    // Skips the 9 characters of the section's opening. The content is copied as it
                    // stands, so an ampersand in it is not decoded.
                    const std::size_t start = i_ + 9;
                    const std::size_t end = s_.find("]]>", start);
                    if (end == std::string_view::npos) return std::nullopt;
                    out.append(s_.substr(start, end - start));
                    i_ = end + 3;
                } else if (startsWith("<!--")) {
                    // The comment is dropped, and the text before and after it is joined.
                    if (!skipPast("-->")) return std::nullopt;
                } else {
                    Tag end;
                    // Any tag other than the matching closing one is an error here, so a leaf
                    // cannot contain child elements.
                    if (!readTag(end) || !end.closing || end.name != name) return std::nullopt;
                    return out;
                }
            } else {
                out += c;
                ++i_;
            }
        }
    }

    bool entity(std::string& out) {
        const std::size_t semi = s_.find(';', i_);
        // The limit keeps a stray ampersand from pairing with a distant semicolon. The longest
        // plain form, #x10FFFF, ends 9 characters after the ampersand and fits.
        if (semi == std::string_view::npos || semi - i_ > 12) return false;
        const std::string_view e = s_.substr(i_ + 1, semi - i_ - 1);
        i_ = semi + 1;
        if (e == "lt") out += '<';
        else if (e == "gt") out += '>';
        else if (e == "amp") out += '&';
        else if (e == "quot") out += '"';
        else if (e == "apos") out += '\'';
        else if (e.size() > 1 && e[0] == '#') {
            unsigned long cp = 0;
            const bool hex = e[1] == 'x' || e[1] == 'X';
            // For "#x41" the digits are "41" in base 16, which gives 65, the letter A. The checks
            // below refuse missing digits, trailing characters, zero and values beyond Unicode.
            const std::string_view digits = e.substr(hex ? 2 : 1);
            const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
            if (digits.empty() || r.ec != std::errc() || r.ptr != digits.data() + digits.size() || cp == 0 ||
                cp > 0x10FFFF)
                return false;
            utf8::append(out, static_cast<char32_t>(cp));
        } else {
            return false;
        }
        return true;
    }

    static std::string_view trim(std::string_view s) {
        while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
        while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
        return s;
    }

    std::optional<std::string> leafText(const Tag& tag) {
        // A self-closing tag has no closing tag of its own, so calling text() would run on into
        // the following element.
        if (tag.selfClosing) return std::string();
        return text(tag.name);
    }

    // The sign and the 0x prefix are taken off by hand because from_chars accepts neither for an
    // unsigned type; "-0x10" gives -16.
    static std::optional<Value> integer(std::string_view t) {
        bool negative = false;
        if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
            negative = t[0] == '-';
            t.remove_prefix(1);
        }
        int base = 10;
        if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
            base = 16;
            t.remove_prefix(2);
        }
        std::uint64_t u = 0;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), u, base);
        if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
        if (negative) {
            // A negative number may have a magnitude one above the signed maximum, since the
            // smallest 64-bit value is -9223372036854775808.
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) return std::nullopt;
            // Negates in unsigned arithmetic, where wrapping is defined even for that smallest
            // value: 5 becomes 2^64 - 5, which converts to -5.
            return Value(static_cast<long long>(0 - u));
        }
        // Only values above the signed maximum become unsigned, as in the binary reader, so a
        // number gets the same type from either form.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return Value(static_cast<unsigned long long>(u));
        return Value(static_cast<long long>(u));
    }

    static std::optional<Value> real(std::string_view t) {
        if (t == "nan" || t == "NaN") return Value(std::numeric_limits<double>::quiet_NaN());
        if (t == "+infinity" || t == "infinity" || t == "inf" || t == "+inf")
            return Value(std::numeric_limits<double>::infinity());
        if (t == "-infinity" || t == "-inf") return Value(-std::numeric_limits<double>::infinity());
        // from_chars does not accept a leading plus sign.
        if (!t.empty() && t[0] == '+') t.remove_prefix(1);
        double d = 0;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), d);
        if (t.empty() || r.ptr != t.data() + t.size()) return std::nullopt;
        if (r.ec == std::errc::result_out_of_range) return std::nullopt;
        if (r.ec != std::errc()) return std::nullopt;
        return Value(d);
    }

    // Takes an opening tag that has already been read and consumes everything through its closing
    // tag. Containers call it again for their members with depth + 1.
    std::optional<Value> value(const Tag& tag, int depth) {
        if (tag.closing || depth > kMaxDepth) return std::nullopt;
        const std::string_view n = tag.name;
        if (n == "dict") {
            Dictionary dict;
            if (tag.selfClosing) return Value(std::move(dict));
            // Keys and values must alternate. The closing tag is accepted only where a key could
            // stand; after a key it reaches value(), which refuses it.
            for (;;) {
                if (!skipMisc()) return std::nullopt;
                Tag keyTag;
                if (!readTag(keyTag)) return std::nullopt;
                if (keyTag.closing) {
                    if (keyTag.name != "dict") return std::nullopt;
                    return Value(std::move(dict));
                }
                if (keyTag.name != "key") return std::nullopt;
                auto key = leafText(keyTag);
                if (!key || !skipMisc()) return std::nullopt;
                Tag valueTag;
                if (!readTag(valueTag)) return std::nullopt;
                auto v = value(valueTag, depth + 1);
                if (!v) return std::nullopt;
                dict.set(std::move(*key), std::move(*v));
            }
        }
        if (n == "array") {
            Array array;
            if (tag.selfClosing) return Value(std::move(array));
            for (;;) {
                if (!skipMisc()) return std::nullopt;
                Tag itemTag;
                if (!readTag(itemTag)) return std::nullopt;
                if (itemTag.closing) {
                    if (itemTag.name != "array") return std::nullopt;
                    return Value(std::move(array));
                }
                auto v = value(itemTag, depth + 1);
                if (!v) return std::nullopt;
                array.push_back(std::move(*v));
            }
        }
        if (n == "true" || n == "false") {
            // The long form, with separate opening and closing tags, is accepted if nothing but
            // blanks lies between them.
            if (!tag.selfClosing) {
                auto t = text(n);
                if (!t || !trim(*t).empty()) return std::nullopt;
            }
            return Value(n == "true");
        }
        auto t = leafText(tag);
        if (!t) return std::nullopt;
        // Blanks are part of a string and are kept; numbers and dates are trimmed first.
        if (n == "string") return Value(std::move(*t));
        if (n == "integer") return integer(trim(*t));
        if (n == "real") return real(trim(*t));
        if (n == "date") {
            auto d = parseIsoDate(trim(*t));
            if (!d) return std::nullopt;
            return Value(Date(*d));
        }
        if (n == "data") {
            auto d = base64::decode(*t);
            if (!d) return std::nullopt;
            return Value(std::move(*d));
        }
        return std::nullopt;
    }

    std::string_view s_;
    // The next character to read. All the helpers move this one position, so the order of their
    // calls is the grammar.
    std::size_t i_ = 0;
};

}  // namespace

std::optional<Value> parse(ByteView bytes) {
    try {
        // Only six of the header's eight bytes are tested here. Input with another version after
        // "bplist" thus goes to the binary reader, which refuses it, and is not tried as XML.
        if (bytes.size() >= 8 && std::memcmp(bytes.data(), "bplist", 6) == 0) return BinaryReader(bytes).read();
        return XmlReader(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())).read();
    } catch (...) {
        return std::nullopt;  // allocation failure on hostile input
    }
}

// A file that cannot be read and one that does not parse give the same empty result.
std::optional<Value> readFile(const std::string& path) {
    auto data = files::readAll(path);
    if (!data) return std::nullopt;
    return parse(data->view());
}

Data serialize(const Value& value, Format format) {
    if (format == Format::Binary) return BinaryWriter().write(value);
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    writeXml(out, value, 0);
    out += "</plist>\n";
    return Data::fromString(out);
}

bool writeFile(const std::string& path, const Value& value, Format format) {
    // The whole output is built in memory before any writing starts.
    const Data bytes = serialize(value, format);
    return files::writeAtomically(path, bytes.view());
}

}  // namespace fnd::plist
