// An unchanged file opened again is not probed again, yet every open gives
// an asset of its own; a changed, just-written, broken or vanished file is
// probed (or fails) as before; the cache keeps at most its capacity.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "av/Asset.h"
#include "av/AssetProbeCache.h"
#include "av/AssetReader.h"
#include "fnd/Clock.h"
#include "fnd/Files.h"
#include "fnd/testing/Testing.h"
#include "platform/av/tests/TestMedia.h"

namespace assetprobecachetest {

// The file's newest time (of change or modification), in wall seconds.
double changedAt(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    const auto seconds = [](const timespec& t) { return double(t.tv_sec) + double(t.tv_nsec) / 1e9; };
    return std::max(seconds(st.st_mtim), seconds(st.st_ctim));
}

// Rewrites `to` in place (its inode kept) with the bytes of `from`.
bool copyInPlace(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    return in && out.good();
}

}  // namespace assetprobecachetest

class AssetProbeCacheTest : public fnd::testing::RealTimeAppTest {
protected:
    std::string path(const std::string& name) const { return fnd::files::join(home(), name); }
    // The clips are written on the steady clock; the opens then run on a
    // manual one whose wall time says how long ago the files were written.
    void openLater(double seconds, const std::string& file) {
        if (!clock_) clock_ = std::make_unique<fnd::ScopedManualClock>();
        (*clock_)->setWallNow(assetprobecachetest::changedAt(file) + seconds);
    }
    std::uint64_t probes() const { return av::AssetProbeCache::shared()->probes(); }
    std::uint64_t reuses() const { return av::AssetProbeCache::shared()->reuses(); }

    void TearDown() override {
        clock_.reset();
        fnd::testing::RealTimeAppTest::TearDown();
    }

private:
    std::unique_ptr<fnd::ScopedManualClock> clock_;
};

TEST_F(AssetProbeCacheTest, AnUnchangedFileIsProbedOnceAndEachOpenGetsItsOwnAsset) {
    const std::string clip = path("grey.mov");
    ASSERT_TRUE(avtest::writeGreyClip(clip, 15, 100, 64, 36));
    openLater(60, clip);
    const auto before = probes();
    const auto first = av::Asset::open(clip);
    ASSERT_TRUE(first);
    EXPECT_EQ(probes(), before + 1);
    const auto reused = reuses();
    fnd::Error error;
    const auto second = av::Asset::open("file://" + clip, &error);
    ASSERT_TRUE(second);
    EXPECT_EQ(probes(), before + 1) << "not probed again";
    EXPECT_EQ(reuses(), reused + 1);
    EXPECT_TRUE(error.domain.empty());

    EXPECT_NE(first, second);
    EXPECT_EQ(second->path(), clip);
    EXPECT_EQ(second->duration(), first->duration());
    EXPECT_EQ(second->duration(), av::Time::make(15, 30));
    ASSERT_EQ(second->tracks().size(), 1u);
    EXPECT_EQ(second->tracks()[0].naturalSize, (av::Size{64, 36}));
    EXPECT_TRUE(second->isComposable());
    // The copy's tracks are its own: a reader of it takes them, not the first asset's.
    EXPECT_EQ(second->tracks()[0].asset.lock(), second);
    const auto reader = av::AssetReader::make(second);
    EXPECT_TRUE(reader->canAddOutput(av::AssetReaderTrackOutput::make(second->tracks()[0])));
    EXPECT_FALSE(reader->canAddOutput(av::AssetReaderTrackOutput::make(first->tracks()[0])));
}

TEST_F(AssetProbeCacheTest, AChangedBrokenOrVanishedFileIsNotAnsweredFromTheCache) {
    const std::string clip = path("changing.mov"), longer = path("longer.mov");
    ASSERT_TRUE(avtest::writeGreyClip(clip, 15, 100, 64, 36));
    ASSERT_TRUE(avtest::writeGreyClip(longer, 45, 100, 64, 36));
    openLater(60, clip);
    ASSERT_EQ(av::Asset::open(clip)->duration(), av::Time::make(15, 30));
    ASSERT_TRUE(av::Asset::open(clip));
    auto before = probes();

    // Rewritten with another clip: probed again.
    ASSERT_TRUE(assetprobecachetest::copyInPlace(longer, clip));
    openLater(60, clip);
    const auto rewritten = av::Asset::open(clip);
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(rewritten->duration(), av::Time::make(45, 30));
    EXPECT_EQ(probes(), before + 1);

    // Broken: the probe's error, every time, and nothing is kept.
    {
        std::FILE* f = std::fopen(clip.c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs("not a movie at all", f);
        std::fclose(f);
    }
    openLater(60, clip);
    for (int i = 0; i < 2; ++i) {
        fnd::Error error;
        EXPECT_FALSE(av::Asset::open(clip, &error));
        EXPECT_EQ(error.code, av::kErrorFileFormatNotRecognized);
    }
    EXPECT_EQ(probes(), before + 3);

    // Gone after it was kept: not found.
    const std::string gone = path("gone.mov");
    ASSERT_TRUE(assetprobecachetest::copyInPlace(longer, gone));
    openLater(60, gone);
    ASSERT_TRUE(av::Asset::open(gone));
    ASSERT_EQ(::remove(gone.c_str()), 0);
    fnd::Error error;
    EXPECT_FALSE(av::Asset::open(gone, &error));
    EXPECT_EQ(error.code, av::kErrorFileNotFound);
}

TEST_F(AssetProbeCacheTest, AFileWrittenJustNowIsProbedEachTime) {
    // Two writes within one tick of the file system's clock leave the same
    // size and times, so a file that has not settled is not kept.
    const std::string clip = path("fresh.mov");
    ASSERT_TRUE(avtest::writeGreyClip(clip, 15, 100, 64, 36));
    openLater(av::AssetProbeCache::kSettleSeconds - 0.5, clip);
    const auto before = probes();
    ASSERT_TRUE(av::Asset::open(clip));
    ASSERT_TRUE(av::Asset::open(clip));
    EXPECT_EQ(probes(), before + 2);
    // A clock set back before the file's times: not kept either.
    openLater(-3600, clip);
    ASSERT_TRUE(av::Asset::open(clip));
    ASSERT_TRUE(av::Asset::open(clip));
    EXPECT_EQ(probes(), before + 4);
    // Once settled, kept.
    openLater(av::AssetProbeCache::kSettleSeconds + 0.5, clip);
    ASSERT_TRUE(av::Asset::open(clip));
    ASSERT_TRUE(av::Asset::open(clip));
    EXPECT_EQ(probes(), before + 5);
}

TEST_F(AssetProbeCacheTest, TheLeastRecentlyUsedFileGoesBeyondTheCapacity) {
    const auto cache = av::AssetProbeCache::shared();
    EXPECT_EQ(av::AssetProbeCache::kCapacity, 64u);
    cache->setCapacity(2);
    const std::string a = path("a.mov"), b = path("b.mov"), c = path("c.mov");
    ASSERT_TRUE(avtest::writeGreyClip(a, 3, 100, 64, 36));
    ASSERT_TRUE(assetprobecachetest::copyInPlace(a, b));
    ASSERT_TRUE(assetprobecachetest::copyInPlace(a, c));
    openLater(60, c);
    for (const auto& file : {a, b, a, c}) ASSERT_TRUE(av::Asset::open(file)) << file;  // b is the oldest used at c
    EXPECT_EQ(cache->size(), 2u);
    auto before = probes();
    ASSERT_TRUE(av::Asset::open(a));
    ASSERT_TRUE(av::Asset::open(c));
    EXPECT_EQ(probes(), before) << "a and c kept";
    ASSERT_TRUE(av::Asset::open(b));
    EXPECT_EQ(probes(), before + 1) << "b probed again";
    EXPECT_EQ(cache->size(), 2u);

    cache->setCapacity(0);
    EXPECT_EQ(cache->size(), 0u);
    before = probes();
    ASSERT_TRUE(av::Asset::open(a));
    ASSERT_TRUE(av::Asset::open(a));
    EXPECT_EQ(probes(), before + 2);
}
