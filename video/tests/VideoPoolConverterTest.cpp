/*
 * Converts recorded pools to movies and checks what the callback reports and what is left on disk,
 * in the photo library and in the writer's list. Callbacks arrive on the main thread, so a test
 * starts a conversion and then pumps the main run loop until a report with a non-zero state comes
 * in. The album writer is a static setting of VideoPoolConverter: without it a conversion fails,
 * so the fixture installs it before and clears it after a test.
 */
#include <gtest/gtest.h>

#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/RunLoop.h"
#include "fnd/testing/Testing.h"
#include "media/ZYRAlbumTransfer.h"
#include "photos/PhotoLibrary.h"
#include "video/VideoPoolConverter.h"
#include "video/VideoPoolWriter.h"
#include "video/tests/VideoPoolTestSupport.h"

using namespace videotest;

namespace {
// One callback, copied. State 0 carries progress, 1 an error, and 2 ends the conversion with the
// asset URL in result.
struct Report {
    int state;
    float progress;
    fnd::OptionalError error;
    std::string result;
};
}  // namespace

class VideoPoolConverterTest : public fnd::testing::AppTest {
protected:
    std::vector<Report> reports;
    std::shared_ptr<VideoPoolWriter> writer;

    void SetUp() override {
        AppTest::SetUp();
        VideoPoolConverter::setAlbumWriter(ZYRAlbumTransfer::writeVideo);
        writer = VideoPoolWriter::instance();
    }
    // Clears the static album writer so that it does not carry over into the next test.
    void TearDown() override {
        writer.reset();
        VideoPoolConverter::setAlbumWriter(nullptr);
        AppTest::TearDown();
    }
    std::string recordPool(std::size_t units) { return videotest::recordPool(units); }
    // The block holds a bare this, so the fixture must outlive the conversion. It appends without
    // a lock, which is sound only while callbacks stay on the main thread.
    VideoPoolWriter::ProgressBlock collect() {
        return [this](std::int32_t state, float progress, const fnd::OptionalError& e, const std::string& r) {
            EXPECT_TRUE(fnd::RunLoop::isMainThread());
            reports.push_back({state, progress, e, r});
        };
    }
    bool ended() const { return !reports.empty() && reports.back().state != 0; }
};

TEST_F(VideoPoolConverterTest, SessionRoadMakesAFilmInTheImportAlbum) {
    const std::string name = recordPool(90);
    auto converter = writer->convertVideoPoolFile(name, collect());
    ASSERT_TRUE(converter);
    // Read before pumping; the film at this path must be gone once the asset is in the library.
    const std::string movie = converter->outputPath();
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return ended(); }, 60));
    ASSERT_EQ(reports.back().state, 2) << (reports.back().error ? reports.back().error->description() : "");
    EXPECT_FLOAT_EQ(reports.back().progress, 1.0f);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(reports.back().result.rfind("assets-library://asset/asset.MOV?id=", 0), 0u);
    // progress rises in steps of more than 1 %, and stays below 1 before the end
    ASSERT_GE(reports.size(), 3u);
    float last = 0;
    // The bound leaves out the last report, which is the completion with progress 1.
    for (std::size_t i = 0; i + 1 < reports.size(); ++i) {
        EXPECT_EQ(reports[i].state, 0);
        EXPECT_GT(reports[i].progress - last, 0.01f);
        EXPECT_LT(reports[i].progress, 1.0f);
        last = reports[i].progress;
    }
    EXPECT_FALSE(fnd::files::exists(movie));
    auto lib = photos::Library::shared();
    auto album = lib->albumNamed("ZYR Import");
    ASSERT_TRUE(album);
    ASSERT_EQ(album->count, 1);
    auto asset = lib->assetsInAlbum(album->id)[0];
    EXPECT_EQ(asset.url, reports.back().result);
    EXPECT_GT(asset.size, 1000u);
    // the converted pool is gone from the list and the folder
    EXPECT_TRUE(writer->records().empty());
    EXPECT_FALSE(fnd::files::exists(fnd::files::join(VideoPoolWriterContext::VideoCachePath(), name)));
}

TEST_F(VideoPoolConverterTest, SoftwareRoadBelowSystemVersionEight) {
    const std::string name = recordPool(60);
    auto pools = writer->getVideoPools();
    ASSERT_EQ(pools.size(), 1u);
    auto converter = VideoPoolConverter::initWithPool(pools[0]);
    // The version has to be set before the start, so the converter is built by hand here;
    // convertVideoPoolFile takes the block along with the name.
    converter->setSystemVersionForTesting(7.1);
    converter->startWithBlock(collect());
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return ended(); }, 60));
    EXPECT_EQ(reports.back().state, 2) << (reports.back().error ? reports.back().error->description() : "");
}

TEST_F(VideoPoolConverterTest, CancelGivesOneFailureAndNoCompletion) {
    const std::string name = recordPool(90);
    auto converter = writer->convertVideoPoolFile(name, collect());
    ASSERT_TRUE(converter);
    converter->cancel();
    // The predicate never holds, so the pump runs its full time and a late completion would still
    // be counted.
    fnd::testing::pumpMainUntil([&] { return false; }, 1.5);  // let the work queue run on
    ASSERT_FALSE(reports.empty());
    int failures = 0, completions = 0;
    for (const auto& r : reports) {
        failures += r.state == 1;
        completions += r.state == 2;
    }
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(reports.back().state, 1);
    ASSERT_TRUE(reports.back().error);
    EXPECT_EQ(reports.back().error->domain, "VideoPoolConverter");
    EXPECT_EQ(reports.back().error->code, -1000);
    // the pool is still listed and can be converted again
    ASSERT_EQ(writer->records().size(), 1u);
    EXPECT_FALSE(writer->records()[0].onConvert);
    EXPECT_FALSE(fnd::files::exists(converter->outputPath()));
}

TEST_F(VideoPoolConverterTest, MissingPoolFileFailsAtOnce) {
    const std::string name = recordPool(10);
    auto pools = writer->getVideoPools();
    ASSERT_EQ(pools.size(), 1u);
    // Removed only after getVideoPools has loaded the pool, so the failure comes from the start of
    // the conversion and not from the listing.
    fnd::files::remove(pools[0]->poolFilePath());
    auto converter = VideoPoolConverter::initWithPool(pools[0]);
    converter->startWithBlock(collect());
    fnd::testing::pumpMain();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].state, 1);
    EXPECT_EQ(reports[0].error->code, -1000);
    EXPECT_FALSE(VideoPoolConverter::initWithPool(nullptr));
    EXPECT_FALSE(writer->convertVideoPoolFile("no_such.cache", collect()));
}

TEST_F(VideoPoolConverterTest, WithoutAnAlbumFailsAtOnceAndKeepsThePool) {
    // Undoes what SetUp installed. The converter is still returned, and the failure comes through
    // the block with the same code as a cancel.
    VideoPoolConverter::setAlbumWriter(nullptr);
    const std::string name = recordPool(10);
    auto converter = writer->convertVideoPoolFile(name, collect());
    ASSERT_TRUE(converter);
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return ended(); }, 10));
    EXPECT_EQ(reports.back().state, 1);
    ASSERT_TRUE(reports.back().error);
    EXPECT_EQ(reports.back().error->code, -1000);
    ASSERT_EQ(writer->records().size(), 1u);
    EXPECT_FALSE(writer->records()[0].onConvert);
}
