/*
 * Exercises the store of secrets through its public calls and then looks at the file behind it:
 * items are addressed by service and account together, and the file has to stay private,
 * replaceable when damaged and whole when a write fails. The fixture's helpers find the folder
 * from the store's own path and read permissions directly from the system. The failing write runs
 * in a forked child, so its file-size limit cannot reach the test process.
 */
#include "fnd/SecureStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/testing/Testing.h"

namespace {

class SecureStoreTest : public fnd::testing::AppTest {
protected:
    // Keeps only the permission bits, dropping the file type that st_mode also holds. A path that
    // cannot be examined gives 0, which equals none of the expected modes and so fails the check.
    static unsigned modeOf(const std::string& path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return 0;
        return st.st_mode & 0777;
    }
    static std::string folder() { return fnd::files::deletingLastPathComponent(fnd::SecureStore::path()); }
    static std::vector<std::string> folderNames() { return fnd::files::list(folder()); }
};

TEST_F(SecureStoreTest, ItemsRoundTripAcrossAFreshRead) {
    EXPECT_FALSE(fnd::SecureStore::get("ZYRLoginInfo", "Token"));
    // The explicit length is needed because a string built from the bare literal would end at the
    // NUL.
    const std::string awkward("p\xC3\xA4ss\n\"\\\0word", 12);  // not text-safe: quotes, a line end, a NUL
    ASSERT_TRUE(fnd::SecureStore::set("ZYRLoginInfo", "Token", "t-1"));
    ASSERT_TRUE(fnd::SecureStore::set("ZYRAppSettings", "LoginPassword", awkward));
    ASSERT_TRUE(fnd::SecureStore::set("ZYRLoginInfo", "Token", "t-2"));  // replaces

    // The file alone carries the items (nothing is cached in memory).
    fnd::testing::resetApplication();
    EXPECT_EQ(fnd::SecureStore::get("ZYRLoginInfo", "Token"), "t-2");
    EXPECT_EQ(fnd::SecureStore::get("ZYRAppSettings", "LoginPassword"), awkward);
    EXPECT_FALSE(fnd::SecureStore::get("ZYRLoginInfo", "LoginPassword"));  // service and account both count

    EXPECT_TRUE(fnd::SecureStore::remove("ZYRLoginInfo", "Token"));
    // A second removal finds nothing and says so by returning false.
    EXPECT_FALSE(fnd::SecureStore::remove("ZYRLoginInfo", "Token"));
    EXPECT_FALSE(fnd::SecureStore::get("ZYRLoginInfo", "Token"));
    EXPECT_EQ(fnd::SecureStore::get("ZYRAppSettings", "LoginPassword"), awkward);

    // The secret is not in the file as plain text.
    const auto bytes = fnd::files::readAll(fnd::SecureStore::path());
    ASSERT_TRUE(bytes);
    const std::string text(reinterpret_cast<const char*>(bytes->bytes()), bytes->size());
    EXPECT_EQ(text.find("t-2"), std::string::npos);
}

TEST_F(SecureStoreTest, FolderAndFileAreTheUsersAlone) {
    // A folder left open by someone else is closed again at the next write.
    fnd::files::createDirectories(folder());
    ::chmod(folder().c_str(), 0777);
    ASSERT_TRUE(fnd::SecureStore::set("s", "a", "secret"));
    EXPECT_EQ(modeOf(folder()), 0700u);
    EXPECT_EQ(modeOf(fnd::SecureStore::path()), 0600u);
    EXPECT_EQ(fnd::files::lastPathComponent(folder()), "Keychains");
    EXPECT_EQ(fnd::SecureStore::path(),
              fnd::files::join(fnd::container::home(), "Library/Keychains/items.json"));
}

TEST_F(SecureStoreTest, ADamagedFileReadsEmptyAndIsReplaced) {
    // Four kinds of damage: JSON cut off midway, text that is no JSON, sound JSON with another
    // format name, and an empty file.
    for (const char* damage : {"{\"format\": \"zyr.securestore\", \"items\": [", "not json at all",
                               "{\"format\": \"other\", \"items\": []}", ""}) {
        fnd::files::createDirectories(folder());
        const std::string text(damage);
        ASSERT_TRUE(fnd::files::writeAtomically(fnd::SecureStore::path(), fnd::Data::fromString(text)));
        // A new capture for each kind of damage, so the count of one line below starts again from
        // zero.
        fnd::testing::ConsoleCapture console;
        EXPECT_FALSE(fnd::SecureStore::get("s", "a")) << damage;
        EXPECT_FALSE(fnd::SecureStore::get("s", "a")) << damage;
        EXPECT_EQ(console.linesWith("is damaged"), 1) << console.text();  // said once, not at every read
        ASSERT_TRUE(fnd::SecureStore::set("s", "a", "fresh")) << damage;
        EXPECT_EQ(fnd::SecureStore::get("s", "a"), "fresh") << damage;
        const auto bytes = fnd::files::readAll(fnd::SecureStore::path());
        const std::string now(reinterpret_cast<const char*>(bytes->bytes()), bytes->size());
        // An empty text is found in every string, so the empty-file case has to skip the search.
        EXPECT_TRUE(text.empty() || now.find(text) == std::string::npos) << "appended to: " << damage;
        EXPECT_EQ(modeOf(fnd::SecureStore::path()), 0600u);
        fnd::files::remove(fnd::SecureStore::path());
    }
}

// A write cut short (the file-size limit) leaves the old file whole and no
// temporary file behind.
TEST_F(SecureStoreTest, AFailedWriteLeavesTheOldFileWhole) {
    ASSERT_TRUE(fnd::SecureStore::set("s", "a", "old"));
    const auto before = fnd::files::readAll(fnd::SecureStore::path());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the
    // child. The exit code carries the result back: 0 when set() reported the failure, 1 when it
    // claimed success.
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // The value alone is 4096 bytes, so the new file cannot fit in 64.
        limit.rlim_cur = 64;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const bool written = fnd::SecureStore::set("s", "b", std::string(4096, 'x'));
        ::_exit(written ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Tells a normal exit from death by a signal; the exit code means something only in the first
    // case.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the cut-short write was reported as done";
    EXPECT_EQ(fnd::files::readAll(fnd::SecureStore::path())->size(), before->size());
    EXPECT_EQ(fnd::SecureStore::get("s", "a"), "old");
    EXPECT_FALSE(fnd::SecureStore::get("s", "b"));
    // The exact listing is what shows that no temporary file stayed behind.
    EXPECT_EQ(folderNames(), std::vector<std::string>{"items.json"});
}

}  // namespace
