/*
 * Checks that a dictionary survives being archived and read back, in memory and through a file,
 * and that anything else reads as no value. The archive is a property list whose outer dictionary
 * names a format and a version and holds the content under root. The refusal tests build on that
 * by cutting good archives short and by serializing lists with a wrong wrapper. All files lie in
 * the caches folder of the fixture's home.
 */
#include <gtest/gtest.h>

#include "fnd/Files.h"
#include "fnd/KeyedArchive.h"
#include "fnd/PropertyList.h"
#include "fnd/testing/Testing.h"

using fnd::Array;
using fnd::Data;
using fnd::Date;
using fnd::Dictionary;
using fnd::Value;
namespace archive = fnd::archive;

namespace {

Dictionary poolInfo() {
    Array records;
    for (int i = 0; i < 3; ++i) {
        // The sizes alternate between 1 << 62 and 1 << 63. The second does not fit in a signed
        // 64-bit number, so it shows whether unsigned values keep their kind. The dates carry a
        // fraction of a second for a similar reason.
        records.push_back(Value(Dictionary{{"pool_filename", Value("pool_" + std::to_string(i) + ".h264")},
                                           {"file_size", Value(static_cast<unsigned long long>(1) << (62 + i % 2))},
                                           {"create_date", Value(Date(1433167509.120 + i))}}));
    }
    return Dictionary{{"poolInfo", Value(records)},
                      {"frameRate", Value(30)},
                      {"size", Value(Array{Value(1280.0f), Value(720.0f)})},
                      {"thumbnail", Value(Data::fromHex("89504e470d0a1a0a"))}};
}

class KeyedArchiveTest : public fnd::testing::AppTest {
protected:
    std::string path(const std::string& name) const { return fnd::files::join(fnd::files::join(home(), "Library/Caches"), name); }
};

}  // namespace

TEST_F(KeyedArchiveTest, RoundTripInMemoryAndOnDisk) {
    const Dictionary root = poolInfo();
    auto back = archive::unarchive(archive::archive(root).view());
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(*back == root);
    // Dictionary equality ignores order, so the order of the keys needs its own check.
    EXPECT_EQ(back->keys(), root.keys());
    EXPECT_EQ((*back)["poolInfo"][std::size_t{1}]["file_size"].type(), Value::Type::UInt);
    // The comparison is exact: 1433167509.120 plus 2, with the fraction kept and not rounded to
    // whole seconds.
    EXPECT_EQ((*back)["poolInfo"][std::size_t{2}]["create_date"].date().timeIntervalSince1970(), 1433167511.120);

    const std::string file = path("ZYRData.cah");
    ASSERT_TRUE(archive::writeFile(file, root));
    auto fromDisk = archive::readFile(file);
    ASSERT_TRUE(fromDisk.has_value());
    EXPECT_TRUE(*fromDisk == root);
    EXPECT_EQ(fnd::files::list(fnd::files::join(home(), "Library/Caches")), std::vector<std::string>{"ZYRData.cah"});

    // An archived empty dictionary is a valid result and differs from the missing value that
    // stands for a failed read.
    EXPECT_TRUE(archive::unarchive(archive::archive(Dictionary{}).view())->empty());
}

TEST_F(KeyedArchiveTest, MissingDamagedTruncatedOrForeignReadsAsNothing) {
    const Data good = archive::archive(poolInfo());
    EXPECT_FALSE(archive::readFile(path("missing.cah")).has_value());
    // Every seventh length from 0 up is tried, always shorter than the whole, so the cuts fall in
    // different parts of the data. Each must be refused, not read as a smaller dictionary.
    for (std::size_t n = 0; n < good.size(); n += 7) EXPECT_FALSE(archive::unarchive(good.subdata(0, n).view()).has_value()) << n;
    EXPECT_FALSE(archive::unarchive(Data::fromString("garbage that is not a plist").view()).has_value());

    // Plists that are not our archives.
    namespace plist = fnd::plist;
    // The last four rows each spoil one field of the wrapper. In the final one the version is the
    // text "1": toInt() would turn it into 1, so the reader has to check the kind as well as the
    // number.
    const Value foreign[] = {
        Value(poolInfo()),                                                                   // no marker
        Value(Array{Value(1)}),                                                              // not a dictionary
        Value(Dictionary{{"$format", Value("other")}, {"$version", Value(1)}, {"root", Value(Dictionary{})}}),
        Value(Dictionary{{"$format", Value("zyr.archive")}, {"$version", Value(2)}, {"root", Value(Dictionary{})}}),
        Value(Dictionary{{"$format", Value("zyr.archive")}, {"$version", Value(1)}, {"root", Value(3)}}),
        Value(Dictionary{{"$format", Value("zyr.archive")}, {"$version", Value("1")}, {"root", Value(Dictionary{})}}),
    };
    for (const auto& v : foreign)
        EXPECT_FALSE(archive::unarchive(plist::serialize(v, plist::Format::Binary).view()).has_value()) << v.description();

    // A damaged file on disk.
    Data damaged = good;
    // Losing just the last three bytes must be enough for a refusal, here through the file path
    // instead of memory.
    damaged.resize(good.size() - 3);
    ASSERT_TRUE(fnd::files::writeAtomically(path("short.cah"), damaged.view()));
    EXPECT_FALSE(archive::readFile(path("short.cah")).has_value());
    ASSERT_TRUE(fnd::files::writeAtomically(path("empty.cah"), Data().view()));
    EXPECT_FALSE(archive::readFile(path("empty.cah")).has_value());
}

TEST_F(KeyedArchiveTest, ARewriteReplacesTheWholeFile) {
    const std::string file = path("state.cah");
    ASSERT_TRUE(archive::writeFile(file, poolInfo()));
    // The second content is much shorter and shares no key with the first. Old bytes left at the
    // end or a merge of both would show in the keys below.
    ASSERT_TRUE(archive::writeFile(file, Dictionary{{"value", Value("short")}}));
    auto back = archive::readFile(file);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->keys(), std::vector<std::string>{"value"});
    // The folder is not created on the way, so the write reports false.
    EXPECT_FALSE(archive::writeFile(fnd::files::join(home(), "absent/x.cah"), poolInfo()));
}
