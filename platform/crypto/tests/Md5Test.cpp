/*
 * Checks MD5 against known digests, over whole, split and file input, and checks the hex
 * conversion both ways. The file tests use the in-memory digest as their reference, which the
 * vector test has compared with published values.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "crypto/Md5.h"
#include "fnd/testing/Testing.h"

namespace {

fnd::ByteView bytesOf(std::string_view s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

void writeFile(const std::string& path, const std::string& bytes) {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it gets hashed.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

TEST(Md5Test, Rfc1321VectorsWholeAndInPieces) {
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, hex] : vectors) {
        EXPECT_EQ(crypto::toHex(crypto::md5(bytesOf(text))), hex) << '"' << text << '"';
        crypto::Md5 pieces;  // byte by byte gives the same digest
        // For the empty text this loop does not run, so finish() is also tested without a
        // preceding update().
        for (char c : text) pieces.update(bytesOf(std::string_view(&c, 1)));
        EXPECT_EQ(crypto::toHex(pieces.finish()), hex) << '"' << text << '"';
        // After finish() the object starts a new digest.
        pieces.update(bytesOf(text));
        EXPECT_EQ(crypto::toHex(pieces.finish()), hex);
    }
}

TEST(Md5Test, FileDigestEqualsTheBytesAcrossSeveralSteps) {
    fnd::testing::TempDir dir;
    std::string big((5u << 20) / 2 + 7, '\0');  // 2.5 MiB + 7: three reads, the last one short
    // The multiplication comes before the shift. It makes the bytes vary with their position, so
    // steps hashed twice or in the wrong order would change the digest.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 2654435761u >> 13);
    // The sizes are chosen around the 1 MiB step: nothing, less than one step, exactly one step,
    // where the next read finds the end, and more than two.
    for (const std::string& content : {std::string(), std::string("abc"), std::string(1u << 20, 'z'), big}) {
        // The same path serves all rounds, since opening the stream for output empties the earlier
        // file.
        const std::string path = dir.path() + "/f.bin";
        writeFile(path, content);
        const auto digest = crypto::md5OfFile(path);
        ASSERT_TRUE(digest) << content.size();
        EXPECT_EQ(*digest, crypto::md5(bytesOf(content))) << content.size();
    }
}

TEST(Md5Test, UnreadableFilesGiveNothing) {
    fnd::testing::TempDir dir;
    EXPECT_FALSE(crypto::md5OfFile(dir.path() + "/missing"));
    EXPECT_FALSE(crypto::md5OfFile(dir.path()));  // a folder opens but does not read
    EXPECT_FALSE(crypto::md5OfFile(""));
}

TEST(Md5Test, HexRoundTripAndRefusals) {
    const auto digest = crypto::md5(bytesOf("abc"));
    EXPECT_EQ(crypto::fromHex(crypto::toHex(digest)), digest);
    EXPECT_EQ(crypto::fromHex("900150983CD24FB0D6963F7D28E17F72"), digest);  // upper case reads too
    // In turn: empty, 31 digits, 33 digits, a letter past f in the last place, and a leading space
    // that keeps the length at 32.
    for (const char* bad : {"", "900150983cd24fb0d6963f7d28e17f7", "900150983cd24fb0d6963f7d28e17f722",
                            "900150983cd24fb0d6963f7d28e17f7g", " 00150983cd24fb0d6963f7d28e17f72"})
        EXPECT_FALSE(crypto::fromHex(bad)) << '"' << bad << '"';
}
