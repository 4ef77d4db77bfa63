// The firmware container: its layout, the reader's checks of every field it
// trusts (magic number, check value, image bounds, image MD5) and the pack
// that reads through it. Real files in the test's own container.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "app/upgrade/ZYRFirmwareContainerWriter.h"
#include "app/upgrade/ZYRFirmwareParser.h"
#include "app/upgrade/ZYRFirmwarePack.h"
#include "crypto/Md5.h"
#include "fnd/Files.h"
#include "fnd/testing/Testing.h"
#include "protocol/frame/PackFrame.h"

namespace {

// Builds firmware containers in memory with the writer, damages them at chosen places and checks
// what the parser still gives. Reading has two stages: the list, which depends on the magic
// number, the table's size and the check value, and the bytes of one image, which depend on its
// bounds and MD5. A test that is after another check seals its changed header with a new check
// value, since the old one would get the file refused first. The damaged files start from the same
// two-entry container of 139 bytes.
fnd::Data bytesOf(std::initializer_list<std::uint8_t> bytes) { return fnd::Data(bytes); }

// The two images of the layout case: 10 and 8 bytes.
std::vector<ZYRFirmwareContainerEntry> twoImages() {
    ZYRFirmwareContainerEntry a;
    a.moduleId = 3;
    a.typeFlag = 0x11;
    a.priority = 2;
    a.version = {1, 2, 3, 4};
    a.image = bytesOf({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    ZYRFirmwareContainerEntry b;
    b.moduleId = 0x21;
    b.typeFlag = 0x21;
    b.version = {10, 0, 255, 7};
    b.image = bytesOf({0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7});
    // Differs from the image's 8 bytes on purpose: the reader must give back 99, while the first
    // entry, which sets no original length, comes back with its image size of 10.
    b.originLength = 99;
    return {a, b};
}

class FirmwareContainer : public fnd::testing::AppTest {
protected:
    // Without a name each call replaces the same `pack.bin`. A parser opens its path anew for each
    // operation, so one made earlier would then read the new bytes.
    std::string write(const fnd::Data& bytes, const std::string& name = "pack.bin") {
        const std::string path = fnd::files::join(home(), name);
        EXPECT_TRUE(fnd::files::writeAtomically(path, bytes.view()));
        return path;
    }
    // The container with one entry field changed and the check value made again,
    // so that only that field is wrong.
    static fnd::Data withEntry(fnd::Data container, std::size_t index,
                               const std::function<void(ZYRFirmwareEntry&)>& change) {
        // Works on a copy, because the entry's place in the byte buffer need not suit the
        // alignment of the struct.
        ZYRFirmwareEntry entry;
        std::uint8_t* at = container.mutableBytes() + kZYRFirmwareFileHeaderSize + index * kZYRFirmwareEntrySize;
        std::memcpy(&entry, at, sizeof entry);
        change(entry);
        std::memcpy(at, &entry, sizeof entry);
        return resealed(std::move(container));
    }
    // Takes the count from bytes 44 and 45, low byte first, and writes the check value right after
    // the table: two entries give a length of 119 and a value in bytes 119 and 120. The buffer
    // must really hold that many entries, or the writes would land past its end. Images lie
    // outside the sealed range.
    static fnd::Data resealed(fnd::Data container) {
        const std::size_t count = container[44] | (container[45] << 8);
        const std::size_t length = ZYRFirmwareHeaderLength(count);
        const std::uint16_t crc = packet_crc16(container.bytes(), length, 0x3692);
        container[length] = static_cast<std::uint8_t>(crc & 0xFF);
        container[length + 1] = static_cast<std::uint8_t>(crc >> 8);
        return container;
    }
};

TEST_F(FirmwareContainer, TwoEntriesAreAHeaderATableAndTheCheckValueAt119) {
    const fnd::Data container = ZYRWriteFirmwareContainer(twoImages());
    // 119 bytes of header and table, 2 of check value, then images of 10 and 8 bytes. The first
    // image therefore starts at 121 and the second at 131, as the offsets below confirm.
    ASSERT_EQ(container.size(), 119u + 2 + 10 + 8);
    EXPECT_EQ(container.subdata(0, 4), bytesOf({255, 0, 0, 0}));
    EXPECT_EQ(container[44] | (container[45] << 8), 2);
    const std::uint16_t stored = static_cast<std::uint16_t>(container[119] | (container[120] << 8));
    EXPECT_EQ(stored, packet_crc16_bitwise(container.bytes(), 119, 0x3692));
    EXPECT_EQ(stored, ZYRFirmwareParser::makeCRC(container.subdata(0, 119)));

    ZYRFirmwareParser parser(write(container));
    const auto list = parser.getSplitedFirmwareList();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    const ZYRFirmware& a = *(*list)[0];
    const ZYRFirmware& b = *(*list)[1];
    EXPECT_EQ(a.moduleId(), 3);
    EXPECT_EQ(a.priority(), 2);
    EXPECT_EQ(a.firmwareVersion(), "1.2.3.4");
    EXPECT_EQ(a.offset(), 121u);
    EXPECT_EQ(a.firmwareSize(), 10u);
    EXPECT_EQ(a.originLength(), 10u);
    EXPECT_EQ(a.md5(), crypto::md5(twoImages()[0].image.view()));
    EXPECT_EQ(a.firmwareType(), 0);
    // The list only describes the images; `dataOfFirmware` fetches their bytes.
    EXPECT_TRUE(a.data().empty());
    EXPECT_EQ(b.moduleId(), 0x21);
    EXPECT_EQ(b.firmwareVersion(), "10.0.255.7");
    EXPECT_EQ(b.offset(), 131u);
    EXPECT_EQ(b.firmwareSize(), 8u);
    EXPECT_EQ(b.originLength(), 99u);

    EXPECT_EQ(parser.dataOfFirmware(a), twoImages()[0].image);
    EXPECT_EQ(parser.dataOfFirmware(b), twoImages()[1].image);
    // The parser opens the file for each operation: it reads again after both.
    EXPECT_EQ(parser.getSplitedFirmwareList()->size(), 2u);

    // A container without entries is still valid: it gives a list of size 0, which callers must
    // tell apart from no list.
    EXPECT_EQ(ZYRFirmwareParser(write(ZYRWriteFirmwareContainer({}), "empty.bin")).getSplitedFirmwareList()->size(), 0u);
}

TEST_F(FirmwareContainer, TheMagicNumberIsLittleEndian255) {
    // The second is 255 with its bytes reversed. The last has the right first byte but reads as
    // 16777471, so comparing one byte would not be enough.
    const std::pair<fnd::Data, bool> cases[] = {
        {bytesOf({255, 0, 0, 0}), true},
        {bytesOf({0, 0, 0, 255}), false},
        {bytesOf({254, 0, 0, 0}), false},
        {bytesOf({255, 0, 0, 1}), false},
    };
    for (const auto& [magic, passes] : cases) {
        fnd::Data container = ZYRWriteFirmwareContainer(twoImages());
        container.replace(0, 4, magic.bytes(), 4);
        const auto list = ZYRFirmwareParser(write(resealed(container))).getSplitedFirmwareList();
        EXPECT_EQ(list.has_value(), passes) << magic.toHex(true);
    }
}

TEST_F(FirmwareContainer, TypeFlagNibbles) {
    struct Case {
        std::uint8_t flag, encryption, compression;
    };
    // The high nibble gives the encryption and the low one the compression, and of the values
    // tried only 1 counts as set: 0x21 gives 0 and 1, while 0xFF gives 0 and 0.
    for (const Case c : {Case{0x11, 1, 1}, Case{0x21, 0, 1}, Case{0x12, 1, 0}, Case{0x00, 0, 0}, Case{0xFF, 0, 0}}) {
        auto entries = twoImages();
        entries[0].typeFlag = c.flag;
        const auto list = ZYRFirmwareParser(write(ZYRWriteFirmwareContainer(entries))).getSplitedFirmwareList();
        ASSERT_TRUE(list);
        EXPECT_EQ((*list)[0]->encryptionType(), c.encryption) << int(c.flag);
        EXPECT_EQ((*list)[0]->compressionType(), c.compression) << int(c.flag);
    }
}

TEST_F(FirmwareContainer, DamagedOrShortHeadersGiveNoList) {
    const fnd::Data good = ZYRWriteFirmwareContainer(twoImages());
    fnd::Data flippedEntry = good;
    flippedEntry[50] ^= 0x01;
    fnd::Data flippedCRC = good;
    flippedCRC[120] ^= 0x80;
    // Left unsealed: `resealed` would take 65535 as the count and write far past the end. The
    // reader has to compare the table's size with the file's before it reads the table.
    fnd::Data manyEntries = good;  // N = 65535 in a file of 139 bytes
    manyEntries[44] = 0xFF;
    manyEntries[45] = 0xFF;
    fnd::Data zeroCRC = good;      // a stored 0 no longer passes as it once did
    zeroCRC[119] = zeroCRC[120] = 0;
    const std::pair<const char*, fnd::Data> cases[] = {
        {"empty file", fnd::Data()},
        {"46 header bytes", good.subdata(0, 46)},
        {"table cut short", good.subdata(0, 100)},
        {"no check value", good.subdata(0, 119)},
        {"one byte of the check value", good.subdata(0, 120)},
        {"an entry byte changed", flippedEntry},
        {"check value changed", flippedCRC},
        {"check value 0", zeroCRC},
        {"more entries than the file holds", manyEntries},
    };
    for (const auto& [what, bytes] : cases)
        EXPECT_FALSE(ZYRFirmwareParser(write(bytes)).getSplitedFirmwareList()) << what;
    EXPECT_FALSE(ZYRFirmwareParser(fnd::files::join(home(), "missing.bin")).getSplitedFirmwareList());
    EXPECT_FALSE(ZYRFirmwareParser(home()).getSplitedFirmwareList()) << "a folder";
}

TEST_F(FirmwareContainer, ImagesOutsideTheFileOrNotMatchingTheirMD5GiveNoBytes) {
    const fnd::Data good = ZYRWriteFirmwareContainer(twoImages());
    fnd::Data damagedImage = good;
    // Byte 125 is the fifth of the first image, which starts at 121. The check value does not
    // cover it, so the list is still given and the MD5 finds the change.
    damagedImage[125] ^= 0x01;
    // The second image ends exactly at 139, so a length of 9 is one byte too many. In 32 bits
    // 0xFFFFFFF8 + 0x10 wraps to 8, which would look like a place inside the file; the bounds
    // check must not rely on such a sum.
    const std::pair<const char*, fnd::Data> cases[] = {
        {"one byte past the end", withEntry(good, 1, [](ZYRFirmwareEntry& e) { e.mDataLength = 9; })},
        {"starting past the end", withEntry(good, 1, [](ZYRFirmwareEntry& e) { e.mDataOffset = 140; })},
        {"offset and length wrapping 32 bits",
         withEntry(good, 1, [](ZYRFirmwareEntry& e) { e.mDataOffset = 0xFFFFFFF8; e.mDataLength = 0x10; })},
        {"zero length", withEntry(good, 1, [](ZYRFirmwareEntry& e) { e.mDataLength = 0; })},
        {"a length of 4 GiB", withEntry(good, 1, [](ZYRFirmwareEntry& e) { e.mDataLength = 0xFFFFFFFF; })},
        {"the MD5 of other bytes", withEntry(good, 1, [](ZYRFirmwareEntry& e) { e.mMD5[0] ^= 1; })},
        {"an image byte changed", damagedImage},
    };
    const bool measurable = fnd::testing::residentSizeIsMeasurable();
    for (const auto& [what, bytes] : cases) {
        ZYRFirmwareParser parser(write(bytes));
        const auto list = parser.getSplitedFirmwareList();
        ASSERT_TRUE(list) << what;
        // Entry 1 carries the changed fields, but byte 125 belongs to entry 0. `what` is a plain C
        // string, so `std::string` makes this compare text and not pointers.
        const ZYRFirmware& image = *(*list)[what == std::string("an image byte changed") ? 0 : 1];
        const long before = fnd::testing::residentBytes();
        EXPECT_FALSE(parser.dataOfFirmware(image)) << what;
        // Refused before any buffer is made: no 4 GiB allocation to find out.
        if (measurable) {
            EXPECT_LT(fnd::testing::residentBytes() - before, fnd::testing::scaledBound(16L << 20)) << what;
        }
    }
    ZYRFirmwareParser good2(write(good));
    const auto list = good2.getSplitedFirmwareList();
    fnd::files::remove(good2.filePath());
    EXPECT_FALSE(good2.dataOfFirmware(*(*list)[0])) << "the file gone";
}

TEST_F(FirmwareContainer, APackReadsThroughItsPath) {
    ZYRFirmwarePack pack;
    const auto entries = twoImages();
    EXPECT_FALSE(pack.getSplitedFirmwareList());
    // Before a path is set the pack has neither list nor bytes. The item is a bare entry of the
    // right size, enough to make the object that the call needs.
    EXPECT_FALSE(pack.dataOfFirmware(*ZYRFirmware::initWithFirmwareItem(fnd::Data(kZYRFirmwareEntrySize).view())));
    pack.setFirmwarePackURL(write(ZYRWriteFirmwareContainer(entries)));
    const auto list = pack.getSplitedFirmwareList();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ(pack.dataOfFirmware(*(*list)[1]), entries[1].image);
    EXPECT_FALSE(ZYRFirmware::initWithFirmwareItem(fnd::Data(35).view()));
}

TEST_F(FirmwareContainer, TheWriterRefusesWhatTheFormatCannotHold) {
    // The count field has two bytes and ends at 65535; 65536 would be stored as 0. The writer
    // answers with empty data, the file version with false and no file.
    EXPECT_TRUE(ZYRWriteFirmwareContainer(std::vector<ZYRFirmwareContainerEntry>(65536)).empty());
    EXPECT_FALSE(ZYRWriteFirmwareContainerFile(fnd::files::join(home(), "big.bin"),
                                               std::vector<ZYRFirmwareContainerEntry>(65536)));
    EXPECT_FALSE(fnd::files::exists(fnd::files::join(home(), "big.bin")));
}

}  // namespace
