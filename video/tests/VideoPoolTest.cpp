/*
 * Tests how frames become pool files: the ring inside one file with its info archive, the capsule
 * that caches frames in memory, and the writer that records pools and keeps their list. Frames
 * reach a file through flushToFile, either directly by writeBatch or by way of the writer's queue,
 * and LoadWithFile reads them back with the archive stored beside the pool. Queued work must be
 * drained before its results are checked. A writer reads the list file in its constructor, so
 * tests imitate a restart by making another writer on the same folder.
 */
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/KeyedArchive.h"
#include "fnd/NotificationCenter.h"
#include "fnd/testing/Testing.h"
#include "video/VideoPoolRecord.h"
#include "video/VideoPoolWriter.h"
#include "video/VideoPoolWriterContext.h"
#include "video/VideoTimeCapsule.h"
#include "video/tests/VideoTestSupport.h"

using namespace videotest;

namespace {

// Fills the whole frame with one value, so that reading a single byte back tells which frame it
// was.
_VideoCacheFrame frameOf(std::size_t size, std::uint8_t fill, std::uint32_t tag = 0) {
    _VideoCacheFrame f;
    f.size = std::int32_t(size);
    f.timeTag = tag;
    f.data = fnd::Data(std::vector<std::uint8_t>(size, fill));
    return f;
}

std::string poolPath(const std::string& name) { return fnd::files::join(VideoPoolWriterContext::VideoCachePath(), name); }

// Mode wb would empty an existing pool, so it is used only to create the file; r+b needs the file
// to exist and keeps the earlier frames. The frames are taken by value to give flushToFile a
// mutable array. The folder must already be there, which SetUp ensures.
void writeBatch(VideoPoolWriterContext& ctx, std::vector<_VideoCacheFrame> frames) {
    if (!fnd::files::exists(ctx.poolFilePath())) {
        std::FILE* f = std::fopen(ctx.poolFilePath().c_str(), "wb");
        std::fclose(f);
    }
    std::FILE* f = std::fopen(ctx.poolFilePath().c_str(), "r+b");
    ctx.flushToFile(f, int(frames.size()), frames.data());
    std::fclose(f);
}

}  // namespace

class VideoPoolTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        fnd::files::createDirectories(VideoPoolWriterContext::VideoCachePath());
    }
    // Waits for the shared writer only. A test that makes its own writer has to drain that one's
    // queue itself.
    void drainWriter() { VideoPoolWriter::instance()->queue()->drain(); }
};

TEST_F(VideoPoolTest, RingWrapsDropsTheOldestAndReadsBack) {
    auto ctx = VideoPoolWriterContext::initWithNewFile(poolPath("ring.cache"), nullptr, 1000);
    ctx->setPlaybackFps(30);
    // Three frames of 300 bytes end at 900, still inside the ring of 1000, so nothing is dropped
    // yet.
    for (int i = 0; i < 3; ++i) writeBatch(*ctx, {frameOf(300, std::uint8_t(i + 1))});
    EXPECT_EQ(ctx->tailOffset(), 900u);
    EXPECT_EQ(ctx->frameCount(), 3u);
    // 900 + 300 is past the ring: the oldest go, writing wraps once the
    // tail has passed the ring size.
    writeBatch(*ctx, {frameOf(300, 4)});
    writeBatch(*ctx, {frameOf(300, 5)});
    EXPECT_LT(ctx->tailOffset(), 1000u);
    EXPECT_EQ(ctx->headOffset(), ctx->framelist().front().offset);
    // The ring size is not a hard limit on the file: the fourth frame starts at 900 and ends at
    // 1200, and only the fifth goes back to the start. The file keeps its longest extent although
    // the tail is now below 1000.
    EXPECT_EQ(ctx->currentFileSize(), 1200u);
    const std::uint32_t n = ctx->frameCount();
    ASSERT_GE(n, 2u);
    std::uint32_t size = 0;
    const std::uint8_t* last = ctx->readFrameAt(n - 1, &size);
    ASSERT_TRUE(last);
    EXPECT_EQ(size, 300u);
    EXPECT_EQ(last[0], 5);
    // The info archive describes the last batch; the pool loads.
    auto loaded = VideoPoolWriterContext::LoadWithFile(poolPath("ring.cache"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->frameCount(), n);
    std::vector<int> fills;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint8_t* p = loaded->readFrameAt(i, &size);
        ASSERT_TRUE(p) << i;
        fills.push_back(p[0]);
    }
    EXPECT_EQ(fills.back(), 5);
    // Valid indexes end at n - 1. One past them gives null and also sets the size to 0, so a stale
    // size cannot be mistaken for a frame.
    EXPECT_FALSE(loaded->readFrameAt(n, &size));
    EXPECT_EQ(size, 0u);
}

TEST_F(VideoPoolTest, OversizedBatchesAndClosedPoolsWriteNothing) {
    auto ctx = VideoPoolWriterContext::initWithNewFile(poolPath("small.cache"), nullptr, 1000);
    writeBatch(*ctx, {frameOf(400, 1)});
    writeBatch(*ctx, {frameOf(800, 2), frameOf(800, 3)});  // more than the whole ring
    // The two frames need 1600 bytes against a ring of 1000. The batch is refused and the ring is
    // reset as well, so the frame of 400 bytes written before is gone too.
    EXPECT_EQ(ctx->frameCount(), 0u);
    EXPECT_EQ(ctx->headOffset(), 0u);
    EXPECT_EQ(ctx->tailOffset(), 0u);
    EXPECT_EQ(ctx->currentFileSize(), 0u);
    ctx->closeFile();
    // Ten bytes would fit easily; it is the closed state that keeps them out.
    writeBatch(*ctx, {frameOf(10, 1)});
    EXPECT_EQ(ctx->frameCount(), 0u);
}

TEST_F(VideoPoolTest, InfoArchiveDefaultsAndDamage) {
    const std::string path = poolPath("2015_06_01_14_05_09.cache");
    fnd::files::writeAtomically(path, fnd::Data(std::vector<std::uint8_t>(20, 7)).view());
    // A record takes 16 bytes, so 40 bytes hold two records and 8 bytes left over, which loading
    // must ignore and not read as a third frame.
    fnd::Data list(40);  // two and a half records
    // The numbers have to agree: frames at 0 and 10, 10 bytes each, end at 20, which is the tail
    // offset, the archived file size and the real length of the file.
    _VideoPoolFrame{0, 10, 1, 0}.write(list.mutableBytes());
    _VideoPoolFrame{10, 10, 2, 0}.write(list.mutableBytes() + 16);
    fnd::Dictionary info{{"work_mode", 0}, {"maxium_file_size", 1000}, {"current_file_size", 20},
                         {"head_offset", 0},  {"tail_offset", 20},         {"playback_fps", 30},
                         {"frame_list", list}};
    ASSERT_TRUE(fnd::archive::writeFile(path + ".info", info));
    auto ctx = VideoPoolWriterContext::LoadWithFile(path);
    ASSERT_TRUE(ctx);
    EXPECT_EQ(ctx->frameCount(), 2u);
    // The archive above has no resolution entry, so this is the default.
    EXPECT_EQ(ctx->frameResolution(), (VideoSize{1280, 720}));
    ASSERT_TRUE(ctx->createDate());  // from the file name
    EXPECT_EQ(VideoPoolRecord::stringFromDate(*ctx->createDate()), "2015_06_01_14_05_09");
    // One byte more than the archive says: it does not load.
    fnd::files::append(path, fnd::Data{1}.view());
    EXPECT_FALSE(VideoPoolWriterContext::LoadWithFile(path));
    // A damaged archive does not load either.
    fnd::files::writeAtomically(path + ".info", fnd::Data::fromString("garbage").view());
    EXPECT_FALSE(VideoPoolWriterContext::LoadWithFile(path));
    EXPECT_FALSE(VideoPoolWriterContext::LoadWithFile(poolPath("missing.cache")));
}

TEST_F(VideoPoolTest, CapsuleNotifiesCachesAndHandsOver) {
    std::mutex m;
    std::vector<int> ready;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        kVideoCapsuleReadyNotification, [&](const fnd::Notification& n) {
            std::lock_guard<std::mutex> l(m);
            ready.push_back(int(n.objectAs<fnd::Value>()->toInt()));
        });
    VideoTimeCapsule capsule;
    fnd::Data a(std::vector<std::uint8_t>(100, 1));
    // pushFrame takes the bytes out of the caller's object when it returns true, and leaves them
    // there when it returns false, as the last push below shows.
    EXPECT_TRUE(capsule.pushFrame(a));
    EXPECT_TRUE(a.empty());  // taken
    fnd::Data b(std::vector<std::uint8_t>(100, 2));
    EXPECT_TRUE(capsule.pushFrame(b));
    EXPECT_EQ(ready, (std::vector<int>{0, 1}));
    capsule.clear();
    EXPECT_EQ(capsule.frameCount(), 0u);
    // Clearing posts 0, so an observer learns that the frames it was told about are gone.
    EXPECT_EQ(ready, (std::vector<int>{0, 1, 0}));
    // never more than 2048 frames
    for (int i = 0; i < 2049; ++i) {
        fnd::Data f(std::vector<std::uint8_t>(10, std::uint8_t(i)));
        capsule.pushFrame(f);
    }
    // Of 2049 frames one had to go. The 2048 left hold 10 bytes each, which makes 20480.
    EXPECT_EQ(capsule.frameCount(), 2048u);
    EXPECT_EQ(capsule.videoCacheSize(), 20480);
    // above 5 MiB everything is handed to the (idle) writer
    fnd::Data big(std::vector<std::uint8_t>(5242880, 3));
    EXPECT_TRUE(capsule.pushFrame(big));
    EXPECT_EQ(capsule.frameCount(), 0u);
    EXPECT_EQ(capsule.videoCacheSize(), 0);
    // a frame above the byte limit is taken and dropped at once
    fnd::Data huge(std::vector<std::uint8_t>(20971521, 4));
    EXPECT_TRUE(capsule.pushFrame(huge));
    EXPECT_EQ(capsule.frameCount(), 0u);
    // With a limit of 0 frames are refused, not taken and dropped, so the caller keeps its data.
    capsule.setVideoCacheLimit(0);
    fnd::Data kept(std::vector<std::uint8_t>(5, 5));
    EXPECT_FALSE(capsule.pushFrame(kept));
    EXPECT_EQ(kept.size(), 5u);
    // Lets the writer finish with the frames handed over above before the fixture is torn down.
    drainWriter();
}

TEST_F(VideoPoolTest, PoolsBegunInOneSecondGetTheirOwnNames) {
    auto writer = VideoPoolWriter::instance();
    writer->beginVideoPoolWithThumbnail(nullptr);
    drainWriter();
    writer->writeAsync({frameOf(100, 1), frameOf(100, 2)});
    drainWriter();
    // Beginning a pool while another is open ends the open one, which is listed with its 200 bytes
    // without a call to endVideoPool.
    writer->beginVideoPoolWithThumbnail(nullptr);  // same second of the test clock
    drainWriter();
    writer->writeAsync({frameOf(50, 3)});
    drainWriter();
    writer->endVideoPool();
    drainWriter();
    auto records = writer->records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_NE(records[0].poolFileName, records[1].poolFileName);
    EXPECT_EQ(records[0].fileSize, 200u);
    EXPECT_EQ(records[1].fileSize, 50u);
    ASSERT_TRUE(records[1].createDate);
    // The dates agree to the second, so a name made from the date alone would have been the same
    // for both pools and the second would have written over the first.
    EXPECT_EQ(VideoPoolRecord::stringFromDate(*records[0].createDate),
              VideoPoolRecord::stringFromDate(*records[1].createDate));
    auto pools = writer->getVideoPools();
    ASSERT_EQ(pools.size(), 2u);
    EXPECT_EQ(pools[0]->frameCount(), 2u);
    EXPECT_EQ(pools[1]->frameCount(), 1u);
}

TEST_F(VideoPoolTest, TheListFileStaysTrueAcrossRemoveAndRestart) {
    auto writer = VideoPoolWriter::instance();
    for (int p = 0; p < 3; ++p) {
        writer->beginVideoPoolWithThumbnail(nullptr);
        drainWriter();
        writer->writeAsync({frameOf(1000, std::uint8_t(p))});
        drainWriter();
    }
    writer->endVideoPool();
    drainWriter();
    auto records = writer->records();
    ASSERT_EQ(records.size(), 3u);
    // Removal must rewrite the list file at once: the writer made below learns of it only from
    // disk.
    writer->removeVideoPoolFile(records[0].poolFileName);
    EXPECT_FALSE(fnd::files::exists(poolPath(records[0].poolFileName)));
    // A writer started afresh reads the list file: the removed pool is gone.
    auto restarted = std::make_shared<VideoPoolWriter>();
    auto again = restarted->records();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].poolFileName, records[1].poolFileName);
    // Pruning keeps the file true as well.
    restarted->setPoolFileMaxSize(1500);
    restarted->beginVideoPoolWithThumbnail(nullptr);
    restarted->queue()->drain();
    restarted->writeAsync({frameOf(10, 9)});
    restarted->queue()->drain();
    // The pool begun by restarted is still open and not in the list yet, so a new reader finds one
    // record and not two.
    VideoPoolWriter third;
    EXPECT_EQ(third.records().size(), 1u);
    EXPECT_EQ(third.records()[0].poolFileName, records[2].poolFileName);
}

TEST_F(VideoPoolTest, LowSpaceEndsThePoolAndSettersCheckTheirInput) {
    auto writer = VideoPoolWriter::instance();
    // Frame rates of 0 and 101 are ignored rather than clamped, so the default of 30 stays.
    writer->setPlaybackFps(0);
    writer->setPlaybackFps(101);
    EXPECT_EQ(writer->playbackFps(), 30);
    writer->setPlaybackFps(25);
    EXPECT_EQ(writer->playbackFps(), 25);
    // One bad side rejects the pair: the width of 1920 is not taken over either.
    writer->setResolution({1920, 0});
    EXPECT_EQ(writer->resolution(), (VideoSize{1280, 720}));
    writer->writeAsync({frameOf(10, 1)});  // no pool: released
    writer->clipVideoPoolWithThumbnail(nullptr);  // no pool: nothing
    drainWriter();
    EXPECT_TRUE(writer->records().empty());
    writer->beginVideoPoolWithThumbnail(nullptr);
    drainWriter();
    writer->writeAsync({frameOf(10, 1)});
    drainWriter();
    // Exactly 200 MiB free already counts as too little. The next write then ends the pool instead
    // of adding its frame, so the listed size stays at 10 bytes.
    writer->setFreeDiskspaceProviderForTesting([] { return std::uint64_t(209715200); });
    writer->writeAsync({frameOf(10, 2)});
    drainWriter();
    EXPECT_FALSE(writer->currentContext());
    ASSERT_EQ(writer->records().size(), 1u);
    EXPECT_EQ(writer->records()[0].fileSize, 10u);
}

TEST_F(VideoPoolTest, ThumbnailsTravelThroughTheInfoArchive) {
    auto writer = VideoPoolWriter::instance();
    auto thumb = std::make_shared<gl::Image>(4, 2);
    // One marked pixel away from the corner; it has to come back with the exact value, so the
    // stored thumbnail must be lossless.
    thumb->pixel(1, 1)[0] = 200;
    writer->setResolution({640, 360});
    writer->beginVideoPoolWithThumbnail(thumb);
    drainWriter();
    writer->writeAsync({frameOf(64, 1)});
    // No drain is needed between the write and the end, because the frame was queued first.
    writer->endVideoPool();
    drainWriter();
    auto pools = writer->getVideoPools();
    ASSERT_EQ(pools.size(), 1u);
    ASSERT_TRUE(pools[0]->thumbnail());
    EXPECT_EQ(pools[0]->thumbnail()->pixel(1, 1)[0], 200);
    EXPECT_EQ(pools[0]->frameResolution(), (VideoSize{640, 360}));
}

TEST(VideoPoolRecordTest, OnlyPlainFileNamesArePoolNames) {
    // Neither the extension nor the date form is required, and a single leading dot is allowed.
    for (const char* good : {"2015_06_01_14_05_09.cache", "2015_06_01_14_05_09_2.cache", "x", ".hidden.cache"})
        EXPECT_TRUE(VideoPoolRecord::isPlainPoolName(good)) << good;
    // The length is given because a plain C string would stop at the zero byte: 7 characters, the
    // zero and 5 more make 13. A file call would likewise see only a.cache, so a name with a zero
    // byte is refused.
    const std::string withNul("a.cache\0/../x", 13);
    // Two dots in a row are refused anywhere in a name, even in a..cache, where they would not
    // leave the folder.
    for (const std::string& bad : {std::string(), std::string("."), std::string(".."), std::string("../../../x"),
                                   std::string("a/b.cache"), std::string("/etc/passwd"), std::string("a..cache"),
                                   std::string("videoCache/.."), withNul})
        EXPECT_FALSE(VideoPoolRecord::isPlainPoolName(bad)) << bad;
}

// A "poolInfo" written by someone else names files outside the pool folder
// with sizes that make the start-up pruning remove them at once.
TEST_F(VideoPoolTest, HostilePoolNamesStayInsideThePoolFolder) {
    const std::string root = fnd::container::home();
    const std::string settings = fnd::files::join(fnd::container::preferencesPath(), "com.zyr.pilot.json");
    // x.info is guarded along with x because a pool has an archive of that form beside it, and
    // removing the pool concerns both files.
    for (const std::string& victim : {fnd::files::join(root, "x"), fnd::files::join(root, "x.info"), settings})
        ASSERT_TRUE(fnd::files::writeAtomically(victim, fnd::Data::fromString("keep").view()));
    const std::string good = "2015_06_01_14_05_09.cache";
    auto ctx = VideoPoolWriterContext::initWithNewFile(poolPath(good), nullptr, 1000);
    writeBatch(*ctx, {frameOf(100, 1)});
    // 2 to the power of 40 bytes each, so counting even one of the bad records would push the
    // total far up and could prune the good pool.
    const unsigned long long huge = 1ull << 40;
    fnd::Array list;
    for (const char* name : {"../../x", "../../Library/Preferences/com.zyr.pilot.json", "..", ".", "", "sub/\x1b[2Jy.cache"})
        list.push_back(fnd::Dictionary{{"pool_filename", name}, {"file_size", fnd::Value(huge)}});
    list.push_back(fnd::Dictionary{{"pool_filename", good}, {"file_size", fnd::Value(100ull)}});
    ASSERT_TRUE(fnd::archive::writeFile(poolPath("poolInfo"), fnd::Dictionary{{"root", list}}));

    std::shared_ptr<VideoPoolWriter> writer;
    const std::string console = fnd::testing::consoleOutputOf([&] {
        // The constructor reads the list and prunes, so it has to run inside the capture; the
        // pointer lives outside for the checks below.
        writer = std::make_shared<VideoPoolWriter>();
        writer->removeVideoPoolFile("..");
        writer->removeVideoPoolFile("");
    });

    for (const std::string& victim : {fnd::files::join(root, "x"), fnd::files::join(root, "x.info"), settings})
        EXPECT_TRUE(fnd::files::exists(victim)) << victim;
    // An empty name or a single dot, joined to the folder path, means the folder itself.
    EXPECT_TRUE(fnd::files::isDirectory(VideoPoolWriterContext::VideoCachePath()));
    const auto records = writer->records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].poolFileName, good);
    EXPECT_EQ(writer->totlePoolSize(), 100u);
    EXPECT_TRUE(fnd::files::exists(poolPath(good)));
    // One line per skipped record, the control byte escaped.
    std::size_t lines = 0;
    // Moving one character on after a match keeps find from returning the same place for ever.
    for (std::size_t at = 0; (at = console.find("poolInfo: skipped", at)) != std::string::npos; ++at) ++lines;
    // One line for each of the six bad names in the list. The two calls to removeVideoPoolFile
    // must not add lines of this kind.
    EXPECT_EQ(lines, 6u) << console;
    EXPECT_NE(console.find("\"sub/\\x1b[2Jy.cache\""), std::string::npos) << console;

    // A damaged list still starts an empty one.
    ASSERT_TRUE(fnd::files::writeAtomically(poolPath("poolInfo"), fnd::Data::fromString("garbage").view()));
    EXPECT_TRUE(std::make_shared<VideoPoolWriter>()->records().empty());
}

// Pools the list does not know are deleted at start-up, in one line that
// names them and says why: the list missing, damaged, or without them.
TEST_F(VideoPoolTest, PoolsLeftOutOfTheListAreDeletedWithOneLine) {
    const struct {
        const char* list;  // nullptr: none
        const char* why;
    } cases[] = {{nullptr, "poolInfo is missing"}, {"garbage", "poolInfo is damaged"}};
    for (const auto& c : cases) {
        for (const char* name : {"2015_06_01_14_05_09.cache", "2015_06_01_14_06_00.cache"}) {
            auto ctx = VideoPoolWriterContext::initWithNewFile(poolPath(name), nullptr, 1000);
            writeBatch(*ctx, {frameOf(100, 1)});
        }
        // The writer of the round before may have left a list, so it is removed first; otherwise
        // the case without a list would not test that.
        fnd::files::remove(poolPath("poolInfo"));
        if (c.list) {
            ASSERT_TRUE(fnd::files::writeAtomically(poolPath("poolInfo"), fnd::Data::fromString(c.list).view()));
        }
        // The writer is dropped at once, as the clean-up under test happens while it is
        // constructed.
        const std::string console = fnd::testing::consoleOutputOf([] { std::make_shared<VideoPoolWriter>(); });
        EXPECT_FALSE(fnd::files::exists(poolPath("2015_06_01_14_05_09.cache"))) << c.why;
        const std::size_t line = console.find(std::string("VideoPoolWriter: deleted 2 pool(s) (") + c.why + "): ");
        ASSERT_NE(line, std::string::npos) << console;
        // Cut at the line end, so both names must stand in the same line as the reason.
        const std::string named = console.substr(line, console.find('\n', line) - line);
        for (const char* name : {"2015_06_01_14_05_09.cache", "2015_06_01_14_06_00.cache"}) {
            EXPECT_NE(named.find(name), std::string::npos) << named;
        }
    }
    // Nothing to delete, nothing said.
    EXPECT_EQ(fnd::testing::consoleOutputOf([] { std::make_shared<VideoPoolWriter>(); }).find("deleted"), std::string::npos);
}

// A full disk: the pool file is /dev/full, where every write fails with
// ENOSPC. The writer says so once, ends the pool and lists no empty pool.
TEST_F(VideoPoolTest, HostileFullDiskIsLoggedOnceAndEndsThePool) {
    if (!fnd::files::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    auto writer = VideoPoolWriter::instance();
    // Reports plenty of space, so that the low-space check does not end the pool before the write
    // fails.
    writer->setFreeDiskspaceProviderForTesting([] { return std::uint64_t(1) << 40; });
    writer->beginVideoPoolWithThumbnail(nullptr);
    drainWriter();
    ASSERT_TRUE(writer->currentContext());
    const std::string path = writer->currentContext()->poolFilePath();
    // Beginning a pool does not create its file yet, so the link can take the name first. symlink
    // fails if the name exists, and the assertion would show that.
    ASSERT_EQ(::symlink("/dev/full", path.c_str()), 0);

    const std::string console = fnd::testing::consoleOutputOf([&] {
        // A short frame could wait in the stdio buffer and fail only at the flush, so a frame of
        // 70000 bytes goes with it.
        writer->writeAsync({frameOf(100, 1), frameOf(70000, 2)});
        drainWriter();
        // By now the pool has ended. This batch must be dropped in silence, or the comparison of
        // the whole console text below fails.
        writer->writeAsync({frameOf(100, 3)});
        drainWriter();
    });

    const std::string line = "VideoPoolWriter: writing the pool " + fnd::files::lastPathComponent(path) + " failed (" +
                             std::strerror(ENOSPC) + "); the pool ends there\n";
    EXPECT_EQ(console, line);
    EXPECT_FALSE(writer->currentContext());
    EXPECT_TRUE(writer->records().empty());
    // The link's target exists, so this holds only if the link itself was removed.
    EXPECT_FALSE(fnd::files::exists(path));
}

// A disk that fills during a pool (a 64 KiB tmpfs, where one can be
// mounted): what reached the disk before stays a pool that loads.
TEST_F(VideoPoolTest, HostileDiskFullMidPoolKeepsWhatWasWritten) {
    const std::string folder = VideoPoolWriterContext::VideoCachePath();
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    // Unmounts on every way out, also when an assertion returns early. It is declared before the
    // writer and the loaded pool and so destroyed after them, and MNT_DETACH lets the unmount
    // succeed even if a file is still open.
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{folder};
    auto writer = VideoPoolWriter::instance();
    writer->setFreeDiskspaceProviderForTesting([] { return std::uint64_t(1) << 40; });
    writer->beginVideoPoolWithThumbnail(nullptr);
    drainWriter();
    const std::string console = fnd::testing::consoleOutputOf([&] {
        // These 16000 bytes fit into the 65536 of the mount. The drain makes them a finished batch
        // of their own, apart from the 100000 bytes that cannot fit.
        writer->writeAsync({frameOf(8000, 1), frameOf(8000, 2)});
        drainWriter();
        writer->writeAsync({frameOf(100000, 3)});
        drainWriter();
    });
    EXPECT_NE(console.find("failed (" + std::string(std::strerror(ENOSPC)) + ")"), std::string::npos) << console;
    EXPECT_FALSE(writer->currentContext());
    const auto records = writer->records();
    ASSERT_EQ(records.size(), 1u);
    // Only the first batch counts: whatever part of the third frame reached the disk must not show
    // in the size or in the frame list.
    EXPECT_EQ(records[0].fileSize, 16000u);
    auto pool = VideoPoolWriterContext::LoadWithFile(fnd::files::join(folder, records[0].poolFileName));
    ASSERT_TRUE(pool);
    EXPECT_EQ(pool->frameCount(), 2u);
    std::uint32_t size = 0;
    const std::uint8_t* second = pool->readFrameAt(1, &size);
    ASSERT_TRUE(second);
    EXPECT_EQ(size, 8000u);
    EXPECT_EQ(second[0], 2);
}
