/*
 * Pins down how fnd::Value trees pass through the property list and JSON readers and writers: what
 * survives a round trip, and which input is refused. The property list tests write sample() as XML
 * and as binary, read it back and compare with expectSame, which is stricter than Value's own
 * comparison. Damaged or hostile input must come back as an empty optional, without a crash or
 * runaway work. Tests therefore check has_value() where failure is the question, and look inside
 * the value where success is.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fnd/Files.h"
#include "fnd/PropertyList.h"
#include "fnd/testing/Testing.h"

using fnd::Array;
using fnd::Data;
using fnd::Date;
using fnd::Dictionary;
using fnd::Value;
namespace plist = fnd::plist;

namespace {

// Equal in value and in kind, all the way down (Value's own == compares
// numbers across kinds).
void expectSame(const Value& a, const Value& b, const std::string& where = "root") {
    // Fatal, since the accessors below need both sides to be of this kind. It leaves only this
    // call: a caller higher up goes on with its next element.
    ASSERT_EQ(a.type(), b.type()) << where;
    switch (a.type()) {
        case Value::Type::Array:
            // Sizes are settled first so that the loop can index b by a's positions.
            ASSERT_EQ(a.array().size(), b.array().size()) << where;
            for (std::size_t i = 0; i < a.array().size(); ++i)
                expectSame(a.array()[i], b.array()[i], where + "[" + std::to_string(i) + "]");
            break;
        case Value::Type::Dictionary: {
            ASSERT_EQ(a.dictionary().keys(), b.dictionary().keys()) << where;  // order too
            // The path grows on the way down, so a failure names its place, as in
            // root.records[0].file_size.
            for (const auto& [k, v] : a.dictionary()) expectSame(v, b[k], where + "." + k);
            break;
        }
        case Value::Type::Real:
            // NaN never equals itself, so two NaNs need a case of their own to count as the same.
            if (std::isnan(a.toDouble())) EXPECT_TRUE(std::isnan(b.toDouble())) << where;
            else EXPECT_EQ(a.toDouble(), b.toDouble()) << where;
            break;
        case Value::Type::Date:
            // Exact equality with no tolerance: fractions of a second, such as the .12 in the
            // sample dates, must survive both forms.
            EXPECT_EQ(a.date().timeIntervalSince1970(), b.date().timeIntervalSince1970()) << where;
            break;
        default: EXPECT_TRUE(a == b) << where << ": " << a.description() << " vs " << b.description();
    }
}

// g++ 12 takes the strings inside the variants of this initializer list for
// uninitialised (a known false positive of its -Wmaybe-uninitialized).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
Value sample() {
    // 300 is more than one byte can count, so the binary form needs a two-byte length. The
    // contents wrap after 255, so byte 256 is 0 again.
    Data blob(300);
    for (std::size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<std::uint8_t>(i);
    Dictionary inner{{"pool_filename", Value("2015_06_01_14_05_09.mov")},
                     {"file_size", Value(18446744073709551615ull)},
                     {"create_date", Value(Date(1433167509.120))}};
    // A binary marker holds counts only up to 14, so 40 elements force the separate count field.
    // The values 0 to 39000 need one or two bytes each.
    Array many;
    for (int i = 0; i < 40; ++i) many.push_back(Value(i * 1000));
    // Keys are out of alphabetical order so that sorting would show. The integers cross the
    // storage widths: 200 fits one byte, 70000 needs four, 5000000000 needs eight, and unsignedBig
    // is one more than int64max. realWhole must come back as a real, not as the integer 2.
    return Value(Dictionary{
        {"zeta", Value("last key first")},
        {"alpha", Value(true)},
        {"off", Value(false)},
        {"negative", Value(-5)},
        {"int64min", Value(std::numeric_limits<long long>::min())},
        {"int64max", Value(std::numeric_limits<long long>::max())},
        {"small", Value(200)},
        {"medium", Value(70000)},
        {"large", Value(5000000000ll)},
        {"unsignedBig", Value(9223372036854775808ull)},
        {"real", Value(0.1)},
        {"realWhole", Value(2.0)},
        {"realNeg", Value(-1.5e-300)},
        {"text", Value("飞行记录 — ASCII & <xml> \"quotes\" 'apos' 😀")},
        {"empty", Value("")},
        {"data", Value(blob)},
        {"emptyData", Value(Data())},
        {"date", Value(Date(1433167509.120))},
        {"oldDate", Value(Date(-1000000000.25))},
        {"farDate", Value(Date::distantFuture())},
        {"pastDate", Value(Date::distantPast())},
        {"records", Value(Array{Value(inner), Value(inner)})},
        {"many", Value(many)},
        {"nested", Value(Dictionary{{"a", Value(Array{Value(Array{}), Value(Dictionary{})})}})},
    });
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace

TEST(PropertyList, RoundTripsInBothForms) {
    const Value v = sample();
    for (auto format : {plist::Format::Xml, plist::Format::Binary}) {
        const Data bytes = plist::serialize(v, format);
        auto back = plist::parse(bytes.view());
        // Must stay fatal: the next line dereferences the optional.
        ASSERT_TRUE(back.has_value()) << (format == plist::Format::Xml ? "xml" : "binary");
        expectSame(v, *back);
    }
}

TEST(PropertyList, TopLevelArraysAndScalars) {
    const Value list(Array{Value("ISO"), Value("Shutter"), Value("EV")});
    for (auto format : {plist::Format::Xml, plist::Format::Binary}) {
        expectSame(*plist::parse(plist::serialize(list, format).view()), list);
        // The top level need not be a container: a lone integer is a whole document.
        expectSame(*plist::parse(plist::serialize(Value(42), format).view()), Value(42));
    }
}

TEST(PropertyList, XmlIsTheStandardForm) {
    // No format is passed, so this also fixes XML as the default.
    const std::string xml = plist::serialize(Value(Dictionary{{"b", Value(1)}, {"a", Value("x&y")}})).toString();
    EXPECT_NE(xml.find("<plist version=\"1.0\">"), std::string::npos);
    // "b" was inserted first, so finding it first shows that keys are written in insertion order.
    EXPECT_LT(xml.find("<key>b</key>"), xml.find("<key>a</key>"));
    EXPECT_NE(xml.find("<string>x&amp;y</string>"), std::string::npos);
    EXPECT_EQ(plist::serialize(Value(1), plist::Format::Binary).toString().substr(0, 8), "bplist00");
}

TEST(PropertyList, ReadsHandWrittenXml) {
    const char* xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<!-- the parameter list -->
<dict>
    <key>Camera</key>
    <dict>
        <key>ISO</key>
        <dict>
            <key>type</key><integer> 3 </integer>
            <key>min</key><integer>-10</integer>
            <key>hex</key><integer>0x1F</integer>
            <key>name</key><string>&lt;ISO&gt; &#x4E2D;&#25991; <![CDATA[<raw>]]></string>
            <key>on</key><true/>
            <key>off</key><false></false>
            <key>blob</key><data>
                AAEC
                Aw==
            </data>
            <key>when</key><date>2015-06-01T14:05:09Z</date>
            <key>scale</key><real>-1.5e3</real>
            <key>nothing</key><string/>
            <key>list</key><array/>
        </dict>
    </dict>
</dict>
</plist>
)";
    auto v = plist::parse(Data::fromString(xml).view());
    ASSERT_TRUE(v.has_value());
    const Value& iso = (*v)["Camera"]["ISO"];
    EXPECT_EQ(iso["type"].toInt(), 3);
    EXPECT_EQ(iso["min"].toInt(), -10);
    // Hexadecimal is accepted in XML integers: 0x1F is 16 + 15 = 31.
    EXPECT_EQ(iso["hex"].toInt(), 31);
    // One string joins named entities, a hexadecimal reference, a decimal reference and a CDATA
    // section, whose angle brackets are kept as text.
    EXPECT_EQ(iso["name"].string(), "<ISO> 中文 <raw>");
    EXPECT_TRUE(iso["on"].isBool() && iso["on"].toBool());
    EXPECT_TRUE(iso["off"].isBool() && !iso["off"].toBool());
    // The base64 text is split over two indented lines. With the whitespace skipped it is
    // AAECAw==, the bytes 0 to 3.
    EXPECT_EQ(iso["blob"].data(), (Data{0, 1, 2, 3}));
    EXPECT_EQ(iso["when"].date().timeIntervalSince1970(), 1433167509.0);
    EXPECT_EQ(iso["scale"].toDouble(), -1500.0);
    // A self-closed element is an empty value of its kind, not a missing one.
    EXPECT_TRUE(iso["nothing"].isString());
    EXPECT_TRUE(iso["list"].isArray());
    EXPECT_EQ(iso.dictionary().keys().front(), "type");
}

TEST(PropertyList, DamagedXmlIsRejected) {
    // Each entry breaks one rule, among them number syntax, range, a month of 13, bad base64, an
    // unknown entity or element, a second root, and text after the end.
    const char* cases[] = {
        "",
        "not a plist",
        "<plist><dict><key>a</key></dict></plist>",                  // key without value
        "<plist><dict><key>a</key><integer>1</integer></plist>",     // unclosed dict
        "<plist><integer>12x</integer></plist>",
        "<plist><integer>99999999999999999999999</integer></plist>",  // beyond 64 bits
        "<plist><real>abc</real></plist>",
        "<plist><date>2015-13-01T00:00:00Z</date></plist>",
        "<plist><data>!!!</data></plist>",
        "<plist><string>&bogus;</string></plist>",
        "<plist><unknown/></plist>",
        "<plist><string>a</string><string>b</string></plist>",
        "<plist><true>yes</true></plist>",
        "<plist><array><string>open",
        "<plist><string>x</string></plist> trailing",
    };
    for (const char* c : cases) EXPECT_FALSE(plist::parse(Data::fromString(c).view()).has_value()) << c;
    // A long run of openings that never forms a tag must still end in a plain refusal.
    EXPECT_FALSE(plist::parse(Data::fromString(std::string(100000, '<')).view()).has_value());
}

TEST(PropertyList, DeepNestingIsRefusedNotOverflowed) {
    std::string xml = "<plist>";
    // The arrays are never closed, so the input is invalid anyway. The point is that the parser
    // returns instead of using up the stack.
    for (int i = 0; i < 100000; ++i) xml += "<array>";
    EXPECT_FALSE(plist::parse(Data::fromString(xml).view()).has_value());

    Value deep(Array{});
    // Unlike the XML above, this value is complete: 2001 arrays, one inside the other. Nesting
    // alone is the reason to refuse it.
    for (int i = 0; i < 2000; ++i) deep = Value(Array{deep});
    EXPECT_FALSE(plist::parse(plist::serialize(deep, plist::Format::Binary).view()).has_value());
}

TEST(PropertyList, EveryTruncationAndByteFlipOfABinaryPlistIsSafe) {
    const Data full = plist::serialize(sample(), plist::Format::Binary);
    // Runs from the empty input to one byte short. A binary plist is read from the trailer in its
    // last 32 bytes, so any cut moves that window onto other data.
    for (std::size_t n = 0; n < full.size(); ++n)
        EXPECT_FALSE(plist::parse(full.subdata(0, n).view()).has_value()) << "length " << n;
    // Flips must never crash; a flip inside text or numbers may still parse.
    for (std::size_t i = 0; i < full.size(); ++i) {
        // The masks change the lowest bit, the highest bit and all eight bits, which shifts counts
        // and references by a little or by a lot.
        for (std::uint8_t mask : {0x01, 0x80, 0xFF}) {
            // Starts from a fresh copy, so exactly one byte differs from the good file.
            Data bad = full;
            bad[i] ^= mask;
            (void)plist::parse(bad.view());
        }
    }
}

TEST(PropertyList, HostileBinaryStructures) {
    // Hand-made bplist: objects, offset table, trailer.
    auto build = [](std::vector<std::vector<std::uint8_t>> objects, std::uint8_t top) {
        Data d = Data::fromString("bplist00");
        std::vector<std::uint8_t> offsets;
        for (auto& o : objects) {
            // Offsets are stored in one byte, so the objects and the table's start must stay below
            // 256. The first object sits at 8, right after the header.
            offsets.push_back(static_cast<std::uint8_t>(d.size()));
            d.append(o.data(), o.size());
        }
        const std::uint8_t table = static_cast<std::uint8_t>(d.size());
        d.append(offsets.data(), offsets.size());
        std::uint8_t trailer[32] = {};
        // Bytes 6 and 7 give the width of a table offset and of an object reference, one byte each
        // here. The count, top object and table position that follow are eight-byte big-endian
        // numbers, so setting their last byte is enough.
        trailer[6] = 1;
        trailer[7] = 1;
        trailer[15] = static_cast<std::uint8_t>(objects.size());
        trailer[23] = top;
        trailer[31] = table;
        d.append(trailer, 32);
        return d;
    };
    // A sane one first, so the builder is known good.
    auto ok = plist::parse(build({{0xA1, 1}, {0x10, 7}}, 0).view());
    ASSERT_TRUE(ok.has_value());
    // Object 0 is an array of one element that refers to object 1, the one-byte integer 7.
    EXPECT_EQ((*ok)[std::size_t{0}].toInt(), 7);

    EXPECT_FALSE(plist::parse(build({{0xA1, 0}}, 0).view()).has_value());              // array holds itself
    // Object 0 refers to 1 and 1 back to 0, so comparing an object only with its direct parent
    // would miss the loop.
    EXPECT_FALSE(plist::parse(build({{0xA1, 1}, {0xA1, 0}}, 0).view()).has_value());   // two-step cycle
    EXPECT_FALSE(plist::parse(build({{0xA1, 5}}, 0).view()).has_value());              // reference past the end
    // A string whose length is given as an eight-byte integer with all bits set. Adding such a
    // length to an offset could wrap around and slip past a simple bounds check.
    EXPECT_FALSE(plist::parse(build({{0x5F, 0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}, 0).view()).has_value());
    // A dictionary with one pair whose key and value both refer to object 1, an integer.
    EXPECT_FALSE(plist::parse(build({{0xD1, 1, 1}, {0x10, 1}}, 0).view()).has_value());  // key is no string
    EXPECT_FALSE(plist::parse(build({{0x10, 1}}, 3).view()).has_value());                // top past the count
    EXPECT_FALSE(plist::parse(build({{0x70}}, 0).view()).has_value());                   // unknown marker
    // A tiny file whose references fan out without end must not expand.
    std::vector<std::vector<std::uint8_t>> bomb;
    // Each of the 40 arrays refers four times to the next object, so full expansion would give 4
    // to the power 40 leaves from a file of 283 bytes. The objects end at 8 + 40 * 5 + 2 = 210,
    // still within the builder's one-byte offsets.
    for (std::uint8_t i = 0; i < 40; ++i) bomb.push_back({0xA4, static_cast<std::uint8_t>(i + 1), static_cast<std::uint8_t>(i + 1),
                                                          static_cast<std::uint8_t>(i + 1), static_cast<std::uint8_t>(i + 1)});
    // The integer that the last array refers to, so that no reference is out of range and only the
    // fan-out is at fault.
    bomb.push_back({0x10, 1});
    EXPECT_FALSE(plist::parse(build(bomb, 0).view()).has_value());
}

class PropertyListFiles : public fnd::testing::AppTest {};

TEST_F(PropertyListFiles, WriteAndReadFiles) {
    const std::string path = fnd::files::join(home(), "Documents/config.dat");
    // A file that does not exist reads as no value, the same answer as a damaged one.
    EXPECT_FALSE(plist::readFile(path).has_value());
    ASSERT_TRUE(plist::writeFile(path, sample()));
    expectSame(*plist::readFile(path), sample());
    // Overwrites the XML file at the same path. readFile is not told the format, so it has to work
    // it out from the contents.
    ASSERT_TRUE(plist::writeFile(path, sample(), plist::Format::Binary));
    expectSame(*plist::readFile(path), sample());
    // The parent folders do not exist: the write reports failure and does not create them.
    EXPECT_FALSE(plist::writeFile(fnd::files::join(home(), "no/such/folder.plist"), sample()));
}

namespace json = fnd::json;

TEST(Json, MembersKeepDocumentOrderAndKinds) {
    auto v = json::parse(R"({"z": 1, "a": -2, "m": 1.0, "big": 18446744073709551615, "s": "中文",
                            "n": null, "t": true, "list": [3, "x", {"k": []}], "e": 2.5e-3})");
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->dictionary().keys(), (std::vector<std::string>{"z", "a", "m", "big", "s", "n", "t", "list", "e"}));
    // The spelling of a number decides its kind: 1 is Int, 1.0 is Real, and a value too large for
    // a signed 64-bit integer becomes UInt.
    EXPECT_EQ((*v)["z"].type(), Value::Type::Int);
    EXPECT_EQ((*v)["a"].type(), Value::Type::Int);
    EXPECT_EQ((*v)["m"].type(), Value::Type::Real);
    EXPECT_EQ((*v)["big"].type(), Value::Type::UInt);
    EXPECT_EQ((*v)["big"].toUInt(), 18446744073709551615ull);
    EXPECT_EQ((*v)["s"].string(), "中文");
    EXPECT_TRUE((*v)["n"].isNull());
    // The key itself is kept, so a member set to null is not dropped from the dictionary.
    EXPECT_TRUE(v->dictionary().contains("n"));
    EXPECT_TRUE((*v)["t"].isBool());
    EXPECT_EQ((*v)["list"][2]["k"].type(), Value::Type::Array);

    const std::string text = json::serialize(*v);
    // The text is compact and in document order. 1.0 keeps its fraction so that it reads back as
    // Real, while 2.5e-3 comes out as 0.0025.
    EXPECT_EQ(text, R"({"z":1,"a":-2,"m":1.0,"big":18446744073709551615,"s":"中文","n":null,"t":true,"list":[3,"x",{"k":[]}],"e":0.0025})");
    expectSame(*json::parse(text), *v);
    // The second argument must not change what is read back.
    expectSame(*json::parse(json::serialize(*v, true)), *v);
}

TEST(Json, ValuesWithoutAJsonForm) {
    const Value v(Dictionary{{"data", Value(Data{0xDE, 0xAD})},
                             {"date", Value(Date(1433167509.5))},
                             {"nan", Value(std::nan(""))},
                             {"bad", Value(std::string("\xff\xfe"))}});
    auto back = json::parse(json::serialize(v));
    ASSERT_TRUE(back.has_value());
    // Data is written as base64 text: the two bytes DE AD give three characters and one pad. It
    // reads back as a string, not as data.
    EXPECT_EQ((*back)["data"].string(), "3q0=");
    // A date becomes its seconds since 1970 and stays a plain number when read.
    EXPECT_EQ((*back)["date"].toDouble(), 1433167509.5);
    EXPECT_TRUE((*back)["nan"].isNull());
    EXPECT_TRUE((*back)["bad"].isString());  // invalid UTF-8 replaced, not thrown
    // A document that is just null parses successfully to a null value, which is different from
    // the empty optional that damage gives.
    EXPECT_TRUE(json::parse("null")->isNull());
}

TEST(Json, DamageGivesNothing) {
    // The reader is strict: trailing commas, single quotes, cut-off words, a second document and
    // leading zeros are all refused. So is invalid UTF-8, although the writer replaces it.
    const char* cases[] = {"", "{", "{\"a\":}", "[1,]", "{'a':1}", "tru", "[1] [2]", "\"\xff\"", "01", "{\"a\":1,}"};
    for (const char* c : cases) EXPECT_FALSE(json::parse(c).has_value()) << c;
    EXPECT_FALSE(json::parse(std::string(100000, '[')).has_value());
    std::string deep;
    // The brackets are balanced, unlike the unclosed run above, so only the depth of 5000 can
    // cause the refusal.
    for (int i = 0; i < 5000; ++i) deep += "[";
    for (int i = 0; i < 5000; ++i) deep += "]";
    EXPECT_FALSE(json::parse(deep).has_value());  // well formed, but deeper than we take
}
