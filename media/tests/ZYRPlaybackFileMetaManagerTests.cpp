// The download metadata store: the entries, the file, and the reload's
// check against the photo library.

#include <gtest/gtest.h>

#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/NotificationCenter.h"
#include "fnd/PropertyList.h"
#include "fnd/Singleton.h"
#include "fnd/testing/Testing.h"
#include "media/ZYRPlaybackFileMetaManager.h"
#include "photos/PhotoLibrary.h"

namespace metastoretest {

// Exercises the store of downloaded-file entries through the shared manager and through its
// property list in the documents folder. Tests either add entries by the manager and read the file
// back, or write the file first and look at what the manager makes of it. A reload that checks the
// photo library ends later, so such tests pump the main queue until the manager's reload counter
// has moved on. That counter also shows how many reloads a sequence of calls really caused.
class MetaStoreTest : public fnd::testing::AppTest {
protected:
    static std::string storeFile() {
        return fnd::files::join(fnd::container::documentsPath(), ZYRPlaybackFileMetaManager::kFileName);
    }
    // The count is absolute, so callers take reloadCount() first and pass that plus one. Both
    // conditions are needed: an idle manager may not have started the reload yet, and a count
    // already reached says nothing of one still running. Gives false when the scaled 5 s bound
    // runs out.
    static bool waitReloaded(const std::shared_ptr<ZYRPlaybackFileMetaManager>& m, std::uint64_t count) {
        return fnd::testing::pumpMainUntil([&] { return m->reloadCount() >= count && !m->isUpdating(); },
                                           fnd::testing::scaledBound(5.0));
    }
    // Sixteen bytes, the length of an MD5; different fills give digests that are easy to tell
    // apart.
    static fnd::Data md5Bytes(std::uint8_t fill) { return fnd::Data(std::vector<std::uint8_t>(16, fill)); }
};

TEST_F(MetaStoreTest, MediaTypeByExtensionInLowerCase) {
    // An unknown extension and a missing one both fall back to 0, the value JPG has too.
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"/DCIM/A.JPG", 0}, {"/DCIM/a.jpeg", 0}, {"/DCIM/A.MOV", 1}, {"/DCIM/a.mp4", 1},
        {"/DCIM/A.DNG", 2}, {"/DCIM/a.txt", 0},  {"/DCIM/noext", 0},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(ZYRPlayBackFileMetaData(path, 1).mediaType(), type) << path;
}

TEST_F(MetaStoreTest, EqualityIsPathAndLength) {
    const ZYRPlayBackFileMetaData a("/DCIM/A.JPG", 10, md5Bytes(1));
    EXPECT_EQ(a, ZYRPlayBackFileMetaData("/DCIM/A.JPG", 10, md5Bytes(2)));
    EXPECT_FALSE(a == ZYRPlayBackFileMetaData("/DCIM/A.JPG", 11, md5Bytes(1)));
    EXPECT_FALSE(a == ZYRPlayBackFileMetaData("/DCIM/B.JPG", 10, md5Bytes(1)));
    EXPECT_TRUE(a.hasMD5());
    EXPECT_FALSE(ZYRPlayBackFileMetaData("/DCIM/A.JPG", 10).hasMD5());
    // Three bytes are no valid digest, yet md5() still has its full 16 bytes.
    EXPECT_EQ(ZYRPlayBackFileMetaData("/DCIM/A.JPG", 10, fnd::Data{1, 2, 3}).md5().size(), 16u);
    EXPECT_EQ(a.description(),
              "filePath:/DCIM/A.JPG; fileLength: 10; md5: <01010101 01010101 01010101 01010101>; assetURL: (null);");
}

TEST_F(MetaStoreTest, AMissingFileGivesAnEmptyListAtOnce) {
    auto m = ZYRPlaybackFileMetaManager::defaultManager();
    // Checked without pumping the main queue: with no file, the list is ready when the manager is.
    EXPECT_FALSE(m->isUpdating());
    EXPECT_TRUE(m->downloadFileMetas().empty());
    EXPECT_EQ(m->filePath(), storeFile());
}

TEST_F(MetaStoreTest, AThreeGiBEntrySurvivesTheFileExactly) {
    // 3 × 2^30 is 3221225472, above the signed 32-bit maximum of 2147483647, so a length narrowed
    // to int anywhere on the way would come back wrong.
    const std::uint64_t big = 3ull << 30;
    {
        auto m = ZYRPlaybackFileMetaManager::defaultManager();
        ZYRPlayBackFileMetaData meta("/DCIM/ZYR_0100.MOV", big, md5Bytes(7));
        m->updateFileMetaSaved(meta);
        // The caller's own object is changed: saving marks it with state 1 as well as storing it.
        EXPECT_EQ(meta.fileState(), 1u);
    }
    auto root = fnd::plist::readFile(storeFile());
    ASSERT_TRUE(root && root->isArray());
    ASSERT_EQ(root->array().size(), 1u);
    EXPECT_EQ((*root)[std::size_t{0}]["fileSize"].toUInt(), big);
    EXPECT_EQ((*root)[std::size_t{0}]["md5"].data(), md5Bytes(7));

    // Without the reset, defaultManager() would hand back the instance that still has the entry in
    // memory, and the checks below would say nothing about reading the file.
    fnd::SingletonRegistry::instance().resetAll();  // a new start of the application
    auto m = ZYRPlaybackFileMetaManager::defaultManager();
    ASSERT_EQ(m->downloadFileMetas().size(), 1u);
    EXPECT_EQ(m->downloadFileMetas()[0].fileLength(), big);
    EXPECT_EQ(m->downloadFileMetas()[0].md5(), md5Bytes(7));
    EXPECT_TRUE(m->isFileExist(ZYRPlayBackFileMetaData("/DCIM/ZYR_0100.MOV", big)));
    EXPECT_FALSE(m->isFileExist(ZYRPlayBackFileMetaData("/DCIM/ZYR_0100.MOV", big - 1)));
}

TEST_F(MetaStoreTest, AddingAnEqualEntryChangesNothing) {
    auto m = ZYRPlaybackFileMetaManager::defaultManager();
    m->addFileMeta(ZYRPlayBackFileMetaData("/DCIM/A.JPG", 10));
    // With the file gone, a later write of the store would show as a new file.
    ASSERT_TRUE(fnd::files::remove(storeFile()));
    m->addFileMeta(ZYRPlayBackFileMetaData("/DCIM/A.JPG", 10, md5Bytes(3)));
    EXPECT_FALSE(fnd::files::exists(storeFile())) << "not rewritten";
    EXPECT_EQ(m->downloadFileMetas().size(), 1u);
    // An empty path is refused: the state stays 0 and the list keeps its one entry.
    ZYRPlayBackFileMetaData unnamed("", 10);
    m->updateFileMetaSaved(unnamed);
    EXPECT_EQ(unnamed.fileState(), 0u);
    EXPECT_EQ(m->downloadFileMetas().size(), 1u);
}

TEST_F(MetaStoreTest, DamagedEntriesAreSkippedOnReading) {
    fnd::Array entries;
    // The first three entries have an empty path, no path and the wrong type, and are dropped. The
    // fourth has a usable path and loses just its two-byte MD5.
    entries.emplace_back(fnd::Dictionary{{"filePath", fnd::Value("")}, {"fileSize", fnd::Value(1)}});
    entries.emplace_back(fnd::Dictionary{{"fileSize", fnd::Value(2)}});
    entries.emplace_back(fnd::Value("not a dictionary"));
    entries.emplace_back(fnd::Dictionary{{"filePath", fnd::Value("/DCIM/B.JPG")}, {"fileSize", fnd::Value(3)},
                                         {"md5", fnd::Value(fnd::Data{1, 2})}});
    // Written before the manager is first asked for, because it reads the file when it is created.
    ASSERT_TRUE(fnd::plist::writeFile(storeFile(), fnd::Value(std::move(entries))));
    auto m = ZYRPlaybackFileMetaManager::defaultManager();
    ASSERT_EQ(m->downloadFileMetas().size(), 1u);
    EXPECT_EQ(m->downloadFileMetas()[0].filePath(), "/DCIM/B.JPG");
    EXPECT_FALSE(m->downloadFileMetas()[0].hasMD5()) << "an MD5 not of 16 bytes stays zero";
}

TEST_F(MetaStoreTest, TheReloadDropsEntriesWhoseAssetIsGoneAndKeepsFailedLookups) {
    auto library = photos::Library::shared();
    fnd::OptionalError error;
    auto kept = library->writeImageData({1, 2, 3}, "JPG", &error);
    auto gone = library->writeImageData({4, 5, 6}, "JPG", &error);
    ASSERT_TRUE(kept && gone);
    auto m = ZYRPlaybackFileMetaManager::defaultManager();
    // Lets the manager's own first reload finish, so that it can't be counted among those measured
    // below.
    ASSERT_TRUE(waitReloaded(m, 1));
    ZYRPlayBackFileMetaData a("/DCIM/A.JPG", 3), b("/DCIM/B.JPG", 3), c("/DCIM/C.JPG", 3);
    a.setAssetURL(kept->url);
    b.setAssetURL(gone->url);
    m->addFileMeta(a);
    m->addFileMeta(b);
    m->addFileMeta(c);  // no asset: kept, not looked up

    // A failed lookup (access denied) keeps every entry.
    library->setAuthorizationStatus(photos::Denied);
    // Taken before the calls: exactly one more reload afterwards proves that the second request
    // was dropped and not queued.
    const auto before = m->reloadCount();
    m->updateFileMetas();
    m->updateFileMetas();  // ignored while the first runs
    ASSERT_TRUE(waitReloaded(m, before + 1));
    EXPECT_EQ(m->reloadCount(), before + 1);
    EXPECT_EQ(m->downloadFileMetas().size(), 3u);

    // The library's change of a removal reloads by itself.
    library->setAuthorizationStatus(photos::Authorized);
    // Read before the removal, since the removal itself sets off the reload.
    const auto beforeRemoval = m->reloadCount();
    ASSERT_TRUE(library->removeAsset(gone->id));
    fnd::testing::pumpMain();
    ASSERT_TRUE(waitReloaded(m, beforeRemoval + 1));
    auto metas = m->downloadFileMetas();
    // A stays because its asset still exists, C because it has no asset to look up; the order of
    // the remaining entries is kept.
    ASSERT_EQ(metas.size(), 2u);
    EXPECT_EQ(metas[0].filePath(), "/DCIM/A.JPG");
    EXPECT_EQ(metas[1].filePath(), "/DCIM/C.JPG");
    auto root = fnd::plist::readFile(storeFile());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->array().size(), 2u) << "the file follows";
    EXPECT_EQ((*root)[std::size_t{0}]["assetURL"].string(), kept->url);
}

TEST_F(MetaStoreTest, BecomingActiveReloadsFromTheFile) {
    auto m = ZYRPlaybackFileMetaManager::defaultManager();
    fnd::Array entries;
    entries.emplace_back(ZYRPlayBackFileMetaData("/DCIM/D.JPG", 5).toDictionary());
    ASSERT_TRUE(fnd::plist::writeFile(storeFile(), fnd::Value(std::move(entries))));
    // The manager existed before the file was written, so writing alone changes nothing in memory;
    // the notification is what brings the entry in.
    EXPECT_TRUE(m->downloadFileMetas().empty());
    fnd::NotificationCenter::defaultCenter().post(fnd::kApplicationDidBecomeActiveNotification);
    fnd::testing::pumpMain();
    ASSERT_EQ(m->downloadFileMetas().size(), 1u);
    EXPECT_EQ(m->downloadFileMetas()[0].filePath(), "/DCIM/D.JPG");
}

}  // namespace metastoretest
