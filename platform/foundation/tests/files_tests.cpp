/*
 * Exercises file and folder helpers on a real file system, and path helpers that work on text
 * alone. The file tests build their paths under the fixture's home folder. Failures come back as
 * false or an empty optional, and the tests check these results as closely as the successes. One
 * test runs a reader thread against a writer to show that replacing a file is atomic.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <optional>
#include <thread>

#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/testing/Testing.h"

namespace files = fnd::files;
using fnd::Data;

class FilesTest : public fnd::testing::AppTest {
protected:
    // Documents, Library/Caches and tmp under this home are written to below without being created
    // first, so the tests rely on the fixture's set-up for them.
    std::string path(const std::string& name) const { return files::join(home(), name); }
};

TEST_F(FilesTest, FoldersAndListing) {
    const std::string deep = path("a/b/c");
    EXPECT_TRUE(files::createDirectories(deep));
    EXPECT_TRUE(files::createDirectories(deep));  // already there
    EXPECT_TRUE(files::isDirectory(deep));
    ASSERT_TRUE(files::writeAtomically(files::join(deep, "x.bin"), Data{1, 2, 3}.view()));
    ASSERT_TRUE(files::writeAtomically(path("a/b/z.txt"), Data::fromString("z").view()));
    // The listing gives bare names of files and folders directly inside. It does not descend, so
    // x.bin within c is absent.
    EXPECT_EQ(files::list(path("a/b")), (std::vector<std::string>{"c", "z.txt"}));
    EXPECT_TRUE(files::list(path("missing")).empty());
    EXPECT_FALSE(files::createDirectories(path("a/b/z.txt/sub")));  // a file in the way

    EXPECT_TRUE(files::remove(path("a")));  // folder with content
    EXPECT_FALSE(files::exists(path("a")));
    // True means that something was removed, so a second call on the same path reports false.
    EXPECT_FALSE(files::remove(path("a")));  // nothing left to remove
}

TEST_F(FilesTest, ReadWriteAppendAndSize) {
    const std::string f = path("Documents/log.txt");
    // A missing file gives no value, while an existing empty file gives an empty one, as checked
    // further down. Callers can tell the two apart.
    EXPECT_FALSE(files::readAll(f).has_value());
    EXPECT_FALSE(files::size(f).has_value());
    // Appending creates the file when it is not there; the second call then adds to its end.
    ASSERT_TRUE(files::append(f, Data::fromString("ab").view()));
    ASSERT_TRUE(files::append(f, Data::fromString("cd").view()));
    EXPECT_EQ(files::readAll(f)->toString(), "abcd");
    EXPECT_EQ(files::size(f), 4u);
    ASSERT_TRUE(files::writeAtomically(f, Data::fromString("new").view()));
    EXPECT_EQ(files::readAll(f)->toString(), "new");
    ASSERT_TRUE(files::writeAtomically(f, Data().view()));
    EXPECT_EQ(files::size(f), 0u);
    EXPECT_TRUE(files::readAll(f)->empty());

    // 3 * 65536 + 17 is 196625 bytes, several full blocks of 64 KiB and a short tail. Data of this
    // size shows whether loops over partial reads and writes put the pieces together correctly.
    Data big(3 * 65536 + 17);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 31);
    ASSERT_TRUE(files::writeAtomically(f, big.view()));
    EXPECT_EQ(*files::readAll(f), big);
    // In parts, one after the other (an empty one among them).
    ASSERT_TRUE(files::writeAtomically(f, {Data::fromString("head").view(), Data().view(), big.view()}, false));
    Data joined = Data::fromString("head");
    joined.append(big.view());
    EXPECT_EQ(*files::readAll(f), joined);

    EXPECT_FALSE(files::readAll(path("Documents")).has_value());  // a folder is no file
    EXPECT_FALSE(files::size(path("Documents")).has_value());
    // None of the three ways of writing creates a missing parent folder. The caller has to make it
    // first and learns of the failure from the result.
    EXPECT_FALSE(files::writeAtomically(path("nofolder/x"), big.view()));
    EXPECT_FALSE(files::writeAtomically(path("nofolder/x"), {big.view(), big.view()}, true));
    EXPECT_FALSE(files::append(path("nofolder/x"), big.view()));
}

// Only a regular file, read no further than the cap: a FIFO without a writer
// and a device are refused at once, however their size reads.
TEST_F(FilesTest, ReadRegularFileRefusesWhatIsNotAFileAndStopsAtTheCap) {
    ASSERT_TRUE(files::writeAtomically(path("four"), Data::fromString("abcd").view()));
    ASSERT_TRUE(files::createDirectories(path("folder")));
    // Nothing opens the other end of this FIFO. An ordinary blocking open for reading would wait
    // for a writer and hang the test.
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::size_t cap;
        std::optional<files::ReadFailure> failure;
    };
    // The cap is inclusive: four bytes pass with a cap of 4. With a cap of 3 the read fails as
    // tooLarge and does not return a shortened text.
    const Case cases[] = {
        {path("four"), 4, std::nullopt},
        {path("four"), 3, files::ReadFailure::tooLarge},
        {"/dev/zero", 1u << 20, files::ReadFailure::notRegular},
        {path("fifo"), 1u << 20, files::ReadFailure::notRegular},
        {path("folder"), 1u << 20, files::ReadFailure::notRegular},
        {path("missing"), 1u << 20, files::ReadFailure::cannotOpen},
        {"", 1u << 20, files::ReadFailure::cannotOpen},
    };
    for (const Case& c : cases) {
        // The reason is compared only in rows that expect a failure, so its value after a success
        // is left open.
        files::ReadFailure failure{};
        const auto data = files::readRegularFile(c.path, c.cap, &failure);
        EXPECT_EQ(data.has_value(), !c.failure) << c.path << " cap " << c.cap;
        if (c.failure) EXPECT_EQ(failure, *c.failure) << c.path << " cap " << c.cap;
        else EXPECT_EQ(data->toString(), "abcd");
    }
}

TEST_F(FilesTest, AtomicWriteLeavesNoTemporaryFiles) {
    const std::string f = path("Library/Caches/state.dat");
    // The last argument alternates between false and true, so both ways of writing are covered. A
    // temporary file left by either would show up in the listing below.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(files::writeAtomically(f, Data::fromString(std::to_string(i)).view(), i % 2));
    EXPECT_EQ(files::list(path("Library/Caches")), std::vector<std::string>{"state.dat"});
    EXPECT_EQ(files::readAll(f)->toString(), "19");
}

TEST_F(FilesTest, ReadersSeeWholeVersionsOnly) {
    const std::string f = path("tmp/shared.dat");
    // The two versions differ in length and in every byte, so a mixture or a partial read equals
    // neither of them.
    const Data a(std::vector<std::uint8_t>(100000, 'a'));
    const Data b(std::vector<std::uint8_t>(50000, 'b'));
    ASSERT_TRUE(files::writeAtomically(f, a.view()));
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!stop) {
            auto d = files::readAll(f);
            // A failed read counts as torn too. The file exists before the thread starts, so a
            // replacement that removed it even briefly would be noticed.
            if (!d || !(*d == a || *d == b)) ++torn;
        }
    });
    for (int i = 0; i < 200; ++i) files::writeAtomically(f, (i % 2 ? a : b).view(), false);
    stop = true;
    // The join comes before the check, so the count is final when it is compared.
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}

TEST_F(FilesTest, MoveAndFreeSpace) {
    const std::string from = path("Documents/a.txt");
    const std::string to = path("tmp/b.txt");
    ASSERT_TRUE(files::writeAtomically(from, Data::fromString("x").view()));
    EXPECT_TRUE(files::move(from, to));
    EXPECT_FALSE(files::exists(from));
    EXPECT_EQ(files::readAll(to)->toString(), "x");
    EXPECT_FALSE(files::move(from, to));

    const auto free = files::freeSpace(home());
    ASSERT_TRUE(free.has_value());
    EXPECT_GT(*free, 0u);
    // The path does not exist, yet a value comes back, so a caller can ask before creating its
    // folder.
    EXPECT_EQ(files::freeSpace(path("not/yet/made")).has_value(), true);  // measured on the nearest folder
}

TEST(PathComponents, LikeThePlatformsPaths) {
    struct Case {
        const char* path;
        const char* last;
        const char* deletingLast;
        const char* extension;
        const char* deletingExtension;
    };
    // A trailing slash does not count as a component, and the root stays the root. Only the last
    // extension is taken, so b.tar.gz gives gz and leaves b.tar. The leading dot of .bashrc starts
    // no extension, and neither does a dot in a folder's name, as in dir.d/file. A single relative
    // name has an empty parent.
    const Case cases[] = {
        {"/tmp/scratch.tiff", "scratch.tiff", "/tmp", "tiff", "/tmp/scratch"},
        {"/tmp/lock/", "lock", "/tmp", "", "/tmp/lock"},
        {"/tmp/", "tmp", "/", "", "/tmp"},
        {"/", "/", "/", "", "/"},
        {"scratch.tiff", "scratch.tiff", "", "tiff", "scratch"},
        {"a/b.tar.gz", "b.tar.gz", "a", "gz", "a/b.tar"},
        {"/home/.bashrc", ".bashrc", "/home", "", "/home/.bashrc"},
        {"dir.d/file", "file", "dir.d", "", "dir.d/file"},
        {"", "", "", "", ""},
        {"飞行/记录.txt", "记录.txt", "飞行", "txt", "飞行/记录"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(files::lastPathComponent(c.path), c.last) << c.path;
        EXPECT_EQ(files::deletingLastPathComponent(c.path), c.deletingLast) << c.path;
        EXPECT_EQ(files::pathExtension(c.path), c.extension) << c.path;
        EXPECT_EQ(files::deletingPathExtension(c.path), c.deletingExtension) << c.path;
    }
    // Joining leaves one slash between the parts, whether both bring one or neither does. An empty
    // part adds no slash.
    EXPECT_EQ(files::join("/a/", "/b"), "/a/b");
    EXPECT_EQ(files::join("/a", "b/c"), "/a/b/c");
    EXPECT_EQ(files::join("", "b"), "b");
    EXPECT_EQ(files::join("/a", ""), "/a");
}
