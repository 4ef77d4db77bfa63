// The engine's road from clips to an exported film, on the main run loop
// with the real compositor and export session: a project, three clips
// appended, the player item, a move and the new order in the new item, an
// export, and an export cancelled; the film at 1280×720 against the
// composition at 1920×1080 scaled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "VEKernel/Film/FilmComposition/VEMovieContext.h"
#include "VEKernel/Film/FilmComposition/VEMovieExportState.h"
#include "VEKernel/Film/VEFilmProject.h"
#include "VEKernel/Film/VEVideoManager.h"
#include "VEKernel/Film/VEVideoSegment.h"
#include "VEKernel/VEKernel.h"
#include "VEKernel/tests/VEMovieTestSupport.h"
#include "av/Asset.h"
#include "av/AssetExportSession.h"
#include "av/PlayerItem.h"
#include "av/VideoCompositionRenderer.h"
#include "fnd/Container.h"
#include "fnd/Singleton.h"
#include "fnd/testing/Testing.h"
#include "gl/filters/ProcessingContext.h"
#include "photos/PhotoLibrary.h"
#include "platform/av/tests/TaggedClipFiles.h"
#include "vt/PixelBuffer.h"

namespace veengineroadtest {

using namespace avtaggedclips;

struct RoadClips {
    std::string wide;    // 1920 x 1080, the ramp, BT.709
    std::string turned;  // 1280 x 720 a quarter turned
    std::string sound;   // 1280 x 720 with sound
};

// Made once per process.
const RoadClips& roadClips() {
    static fnd::testing::TempDir* dir = new fnd::testing::TempDir();  // kept for the process
    static const RoadClips made = [] {
        RoadClips c{dir->path() + "/wide.mov", dir->path() + "/turned.mov", dir->path() + "/sound.mov"};
        EXPECT_TRUE(writeRoadClip(c.wide, {1920, 1080, 0, false, false, true}));
        EXPECT_TRUE(writeRoadClip(c.turned, {1280, 720, 1, true, false, false}));
        EXPECT_TRUE(writeRoadClip(c.sound, {1280, 720, 2, false, true, false}));
        return c;
    }();
    return made;
}

// The video-range luma a BGRA pixel shows (grey: the green channel).
double lumaOfGrey(const vt::PixelBufferRef& frame, int x, int y) {
    frame->lockBaseAddress();
    const std::uint8_t* p = frame->baseAddressOfPlane(0) + std::size_t(y) * frame->bytesPerRowOfPlane(0) +
                            std::size_t(x) * 4;
    const double g = p[1];
    frame->unlockBaseAddress();
    return 16 + g * 219 / 255;
}

// The clip and picture a composed frame's counters name; -1 for none.
std::pair<int, int> countersOf(const vt::PixelBufferRef& frame) {
    const double clipGrey = lumaOfGrey(frame, frame->width() / 2, frame->height() * 9 / 10);
    const double pictureGrey = lumaOfGrey(frame, frame->width() / 2, frame->height() / 2);
    int clip = -1;
    for (int c = 0; c < 3; ++c)
        if (std::fabs(clipGrey - clipLuma(c)) < 20) clip = c;
    const double picture = (pictureGrey - pictureLuma(0)) / 12;
    return {clip, picture > -0.5 && picture < kFrames - 0.5 ? int(std::lround(picture)) : -1};
}


class VEEngineRoadTest : public fnd::testing::RealTimeAppTest {
protected:
    static void SetUpTestSuite() { roadClips(); }

    void TearDown() override {
        if (auto k = fnd::SingletonRegistry::instance().existing<VEKernel>()) k->cancelFilmExport();
        fnd::testing::pumpMain();
        fnd::testing::RealTimeAppTest::TearDown();
    }

    // The clip saved to the library and appended at the track's end by the
    // kernel (which lays it, sets the render size and the duration, writes the
    // step and recomposes); its section's UUID.
    static std::string appendClip(VEKernel& kernel, const std::string& path) {
        fnd::OptionalError error;
        const auto asset = photos::Library::shared()->writeVideoAtPath(path, &error);
        if (!asset) return "";
        kernel.appendFilmSectionsWithAsset({*asset}, kernel.videoManager()->endTime(), 40);
        const auto& sections = kernel.videoManager()->segments();
        return sections.empty() ? "" : sections.back()->uuid();
    }

    // The next player item after `count` of them, on the main queue.
    static std::shared_ptr<av::PlayerItem> nextItem(vemovietest::ComposingObserver& composing, std::size_t count) {
        if (!fnd::testing::pumpMainUntil([&] { return composing.items.size() > count; }, 60)) return nullptr;
        return composing.items.back();
    }
};

TEST_F(VEEngineRoadTest, FromThreeClipsToAFilmAndACancelledExport) {
    if (!gl::ProcessingContext::shared()) GTEST_SKIP() << "no GLES 2 here";
    const RoadClips& clips = roadClips();
    const auto kernel = VEKernel::defaultKernel();
    auto composing = std::make_shared<vemovietest::ComposingObserver>();
    kernel->registerMovieComposing(composing);
    auto exports = std::make_shared<vemovietest::ExportObserver>(std::this_thread::get_id());
    kernel->appendObserverForExport(exports);

    kernel->createFilmProjectWithProjectName("road");
    ASSERT_NE(kernel->filmProject(), nullptr);
    std::vector<std::string> uuids;
    for (const std::string* clip : {&clips.wide, &clips.turned, &clips.sound}) {
        // Each append recomposes; the item of the last one holds all three.
        const std::size_t before = composing->items.size();
        uuids.push_back(appendClip(*kernel, *clip));
        ASSERT_FALSE(uuids.back().empty()) << *clip;
        ASSERT_TRUE(nextItem(*composing, before)) << *clip;
    }
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !kernel->contextOfMovie()->activeState(); }, 30));
    const auto item = composing->items.back();
    ASSERT_TRUE(item && item->asset && item->videoComposition);
    double sum = 0, sources = 0;
    for (const auto& s : kernel->videoManager()->segments()) sum += s->durationTime().seconds();
    for (const std::string* clip : {&clips.wide, &clips.turned, &clips.sound})
        sources += av::Asset::open(*clip)->duration().seconds();
    EXPECT_NEAR(sum, sources, 0.001);
    EXPECT_NEAR(item->asset->duration().seconds(), sum, 0.04);
    EXPECT_EQ(item->videoComposition->renderSize(), (av::Size{1920, 1080}));
    EXPECT_EQ(kernel->filmProject()->renderSize(), (ui::Size{1920, 1080}));
    EXPECT_FALSE(item->asset->tracksWithMediaType(av::MediaType::Audio).empty()) << "the third clip's sound";

    // The widest clip to the end: the new item shows the counters of 1, 2, 0.
    const std::size_t before = composing->items.size();
    kernel->moveSegmentToLatestWithUUID(uuids[0]);
    const auto moved = nextItem(*composing, before);
    ASSERT_TRUE(moved);
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !kernel->contextOfMovie()->activeState(); }, 30));
    EXPECT_EQ(kernel->videoManager()->segments().back()->uuid(), uuids[0]);
    fnd::Error error;
    auto reader = av::PlayerItemFrameReader::make(*moved, &error);
    ASSERT_TRUE(reader) << error.description();
    const int order[] = {1, 2, 0};
    const auto& sections = kernel->videoManager()->segments();
    ASSERT_EQ(sections.size(), 3u);
    for (std::size_t position = 0; position < 3; ++position) {
        const double start = sections[position]->startTimeInTrack().seconds();
        const int pictures = int(sections[position]->durationTime().seconds() * 30 + 0.01);
        for (int picture : {1, pictures / 2, pictures - 2}) {
            const double t = start + (picture + 0.5) / 30;
            const auto frame = reader->frameAtTime(av::Time::makeWithSeconds(t, 600), &error);
            ASSERT_TRUE(frame) << t << " " << error.description();
            EXPECT_EQ(countersOf(frame), std::make_pair(order[position], picture)) << "at " << t << " s";
        }
    }

    // The export: status 3 and the file; the ramp keeps its levels.
    const std::string film = fnd::container::tmpPath() + "/road_test.mov";
    kernel->exportWithName("road test", av::AVAssetExportPreset1920x1080, kernel->filmProject()->UUID());
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return exports->resultCount() == 1; }, 120));
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !kernel->contextOfMovie()->activeState(); }, 30));
    EXPECT_EQ(exports->results[0], (std::pair<std::int32_t, std::string>{3, film}));
    ASSERT_TRUE(std::filesystem::exists(film));
    const auto ramps = rampsInFilm(film, sections.back()->startTimeInTrack().seconds() + 1.0 / 30);
    ASSERT_GE(ramps.size(), std::size_t(kFrames - 3));
    for (const auto& bands : ramps)
        for (int b = 0; b < kRampBands; ++b) EXPECT_NEAR(bands[std::size_t(b)], rampLuma(b), 2) << "band " << b;

    // A second export, cancelled while its session writes: status 5, no file.
    const std::string second = fnd::container::tmpPath() + "/road_test_again.mov";
    kernel->exportWithName("road test again", av::AVAssetExportPreset1920x1080, kernel->filmProject()->UUID());
    ASSERT_TRUE(fnd::testing::pumpMainUntil(
        [&] {
            const auto state = std::dynamic_pointer_cast<VEMovieExportState>(kernel->contextOfMovie()->activeState());
            const auto session = state ? state->exportSession() : nullptr;
            return session && session->status() == av::AssetExportSessionStatus::Exporting;
        },
        60));
    kernel->cancelFilmExport();
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return exports->resultCount() == 2; }, 30));
    EXPECT_EQ(exports->results[1], (std::pair<std::int32_t, std::string>{5, ""}));
    fnd::testing::pumpMain();
    EXPECT_FALSE(std::filesystem::exists(second));
}

// A wide clip handed on as decoded and scaled by the encoder, a turned one
// drawn by the chain at the output size: the film at 1280×720 shows what the
// composition at 1920×1080 shows, scaled. Compared by the means of 12×12
// blocks of the 1080p picture (8×8 of the film's), where the block is flat.
TEST_F(VEEngineRoadTest, TheFilmAt1280x720IsTheComposedFilmScaled) {
    if (!gl::ProcessingContext::shared()) GTEST_SKIP() << "no GLES 2 here";
    const RoadClips& clips = roadClips();
    const auto kernel = VEKernel::defaultKernel();
    auto composing = std::make_shared<vemovietest::ComposingObserver>();
    kernel->registerMovieComposing(composing);
    auto exports = std::make_shared<vemovietest::ExportObserver>(std::this_thread::get_id());
    kernel->appendObserverForExport(exports);
    kernel->createFilmProjectWithProjectName("scaled");
    ASSERT_NE(kernel->filmProject(), nullptr);
    for (const std::string* clip : {&clips.wide, &clips.turned}) {
        const std::size_t before = composing->items.size();
        ASSERT_FALSE(appendClip(*kernel, *clip).empty()) << *clip;
        ASSERT_TRUE(nextItem(*composing, before)) << *clip;
    }
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !kernel->contextOfMovie()->activeState(); }, 30));
    const auto item = composing->items.back();
    ASSERT_TRUE(item && item->videoComposition);

    const std::string film = fnd::container::tmpPath() + "/scaled.mov";
    kernel->exportWithName("scaled", av::AVAssetExportPreset1280x720, kernel->filmProject()->UUID());
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return exports->resultCount() == 1; }, 120));
    ASSERT_EQ(exports->results[0], (std::pair<std::int32_t, std::string>{3, film}));

    // The reference: the playback item's composition at scale 1, drawn as a player would take it.
    auto full = std::make_shared<av::MutableVideoComposition>(*item->videoComposition);
    full->setRenderScale(1.0);
    fnd::Error error;
    auto reader = av::PlayerItemFrameReader::make({item->asset, full, item->audioMix}, &error);
    ASSERT_TRUE(reader) << error.description();
    const auto& sections = kernel->videoManager()->segments();
    ASSERT_EQ(sections.size(), 2u);
    std::vector<int> wanted;  // frame indices: the start, middle and end of each section
    for (const auto& s : sections) {
        const int first = int(std::lround(s->startTimeInTrack().seconds() * 30));
        const int count = int(s->durationTime().seconds() * 30 + 0.01);
        for (int k : {1, count / 2, count - 2}) wanted.push_back(first + k);
    }
    int compared = 0, flatBlocks = 0;
    forEachPictureInFilm(film, [&](const AVFrame& picture, double t) {
        const int index = int(std::lround(t * 30));
        if (std::find(wanted.begin(), wanted.end(), index) == wanted.end()) return;
        ASSERT_EQ(picture.width, 1280);
        ASSERT_EQ(picture.height, 720);
        const auto frame = reader->frameAtTime(av::Time::make(index, 30), &error);
        ASSERT_TRUE(frame) << error.description();
        ASSERT_EQ(frame->width(), 1920);
        ++compared;
        frame->lockBaseAddress(true);
        const std::uint8_t* bgra = frame->baseAddressOfPlane(0);
        const std::size_t stride = frame->bytesPerRowOfPlane(0);
        // The video-range luma of a grey pixel (its green).
        auto luma = [&](int x, int y) { return 16 + bgra[std::size_t(y) * stride + std::size_t(x) * 4 + 1] * 219.0 / 255; };
        int worst = 0;
        for (int by = 0; by < 90; ++by)
            for (int bx = 0; bx < 160; ++bx) {
                double low = 255, high = 0, reference = 0, got = 0;
                for (int y = 0; y < 12; ++y)
                    for (int x = 0; x < 12; ++x) {
                        const double l = luma(bx * 12 + x, by * 12 + y);
                        low = std::min(low, l);
                        high = std::max(high, l);
                        reference += l / 144;
                    }
                if (high - low > 2) continue;  // an edge: the scalers' filters differ there
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x)
                        got += picture.data[0][std::size_t(by * 8 + y) * std::size_t(picture.linesize[0]) +
                                               std::size_t(bx * 8 + x)] / 64.0;
                ++flatBlocks;
                worst = std::max(worst, int(std::lround(std::fabs(got - reference))));
            }
        frame->unlockBaseAddress(true);
        EXPECT_LE(worst, 3) << "the picture at frame " << index;
    });
    EXPECT_EQ(compared, int(wanted.size()));
    EXPECT_GT(flatBlocks, compared * 160 * 90 / 2) << "most of each picture is flat";
}

}  // namespace veengineroadtest
