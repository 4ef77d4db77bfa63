// The thumbnail machine end to end, in-process, over the emulator card's
// files saved into the test's library: the two clips get their strips
// during the passes, an urgent request for the 4000 x 3000 photo makes its
// movie and thumbnail, and a film with the photo between the clips,
// exported through the movie context, shows the photo for its section.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "VEKernel/Film/FilmComposition/VEMovieContext.h"
#include "VEKernel/Film/VEFilmProject.h"
#include "VEKernel/Film/VEFilmSegmentManager.h"
#include "VEKernel/Film/VEVideoBuilder.h"
#include "VEKernel/Film/VEVideoManager.h"
#include "VEKernel/Film/VEVideoSegment.h"
#include "VEKernel/Helper/VEHelper.h"
#include "VEKernel/Messenger/IVEWatchExport.h"
#include "VEKernel/Messenger/VEExportMessenger.h"
#include "VEKernel/Thumbnail/VEThumbnailContext.h"
#include "VEKernel/tests/VEThumbnailStatesTestSupport.h"
#include "av/Asset.h"
#include "av/AssetExportSession.h"
#include "av/ImageGenerator.h"
#include "dispatch/Dispatch.h"
#include "fnd/Files.h"
#include "fnd/testing/Testing.h"
#include "gl/filters/ProcessingContext.h"
#include "photos/PhotoLibrary.h"
#include "tools/emulator/protocol/EmulatorCard.h"
#include "ui/Canvas.h"
#include "ui/Image.h"

namespace vethumbnailendtoendtest {

// The export's result, moved to the main queue.
class ExportWatch final : public IVEWatchExport, public std::enable_shared_from_this<ExportWatch> {
public:
    void willExport() override {}
    void exportProgress(float) override {}
    void didExport(std::int32_t s, const std::string& f) override {
        dispatch::asyncMain([self = shared_from_this(), s, f] {
            self->status = s;
            self->file = f;
            self->done = true;
        });
    }
    bool done = false;
    std::int32_t status = 0;
    std::string file;
};

using vethumbstates::alike;

// The picture's colour at a point given as fractions of its sides.
ui::Color at(const ui::Image& image, double fx, double fy) {
    return image.pixel(int(fx * (image.pixelWidth() - 1)), int(fy * (image.pixelHeight() - 1)));
}

class ThumbnailEndToEndTest : public fnd::testing::RealTimeAppTest {
protected:
    // Kept between runs in a folder of its own: making the card's large pictures is the slow part.
    static std::shared_ptr<emulator::EmulatorCard> card() {
        static const auto made = emulator::EmulatorCard::make(
            fnd::files::join(std::filesystem::temp_directory_path().string(),
                             "zyr-thumbnail-tests-" + std::to_string(getuid()) + "/card"));
        return made;
    }
    void SetUp() override {
        RealTimeAppTest::SetUp();
        ui::ImageContext warm(ui::Size{1, 1}, 1.0);  // Qt's application, on the main thread
    }
};

TEST_F(ThumbnailEndToEndTest, TheCardsClipsGetStripsAndItsPhotoAMovieThatTheFilmShowsForItsSection) {
    ASSERT_TRUE(card());
    if (!gl::ProcessingContext::shared()) GTEST_SKIP() << "no GLES 2 here";
    const auto library = photos::Library::shared();
    std::vector<photos::Asset> clips;
    std::optional<photos::Asset> photo;
    const auto files = card()->files();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const emulator::CardFile& f = files[i];
        fnd::OptionalError error;
        if (f.kind == emulator::CardFile::Kind::Video) {
            const auto saved = library->writeVideoAtPath(f.localPath, &error);
            ASSERT_TRUE(saved) << f.localPath;
            clips.push_back(*saved);
        } else if (f.kind == emulator::CardFile::Kind::Photo && f.width == 4000 && f.height == 3000 &&
                   f.orientation == 1 && !photo) {
            const fnd::Data bytes = card()->bytes(i);
            photo = library->writeImageData(std::vector<std::uint8_t>(bytes.bytes(), bytes.bytes() + bytes.size()),
                                            "JPG", &error);
            ASSERT_TRUE(photo) << f.localPath;
        }
    }
    ASSERT_EQ(clips.size(), 2u);
    ASSERT_TRUE(photo) << "the card's 4000 x 3000 photo";
    fnd::files::createDirectories(VEHelper::documentsDirectory());

    // The passes: both clips get their strips (and full rows).
    auto context = VEThumbnailContext::make({library, "", {}});
    context->setRequireThumbH(20);
    context->setRequireTotalW(100);
    context->setRequireScale(40);
    context->startMission();
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return context->isIdle(); }, 120));
    for (const auto& clip : clips) {
        const auto strip = ui::Image::fromFile(
            fnd::files::join(context->sampleThumbnailDirectory(), VEHelper::UUIDFromURL(clip.url) + ".jpeg"), 1);
        ASSERT_TRUE(strip) << clip.url;
        EXPECT_EQ(strip->pixelWidth(), int(std::floor(context->requireTotalW() * 5)));
        EXPECT_EQ(strip->pixelHeight(), 100);
    }

    // The urgent request for the photo: its movie and its thumbnail.
    const std::string UUID = VEHelper::UUIDFromURL(photo->url);
    const std::string movie = fnd::files::join(context->photoDirectory(), UUID + ".mov");
    context->startHighestMissionWithURLs({photo->url});
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return context->isIdle() && context->hasCacheEntryForUUID(UUID); }, 120));
    EXPECT_EQ(fnd::files::lastPathComponent(context->photoDirectory()), "videos_from_photos");
    ASSERT_TRUE(fnd::files::exists(movie));
    EXPECT_TRUE(fnd::files::exists(fnd::files::join(context->photoDirectory(), UUID + ".jpeg")));
    context.reset();

    // The film: clip, photo, clip, exported with the medium preset.
    auto project = std::make_shared<VEFilmProject>();
    VEVideoBuilder builder;
    builder.setProject(project);
    VEFilmSegmentManager::SegmentList sections;
    for (const photos::Asset* asset : {&clips[0], &*photo, &clips[1]}) {
        const auto section = builder.videoSegmentWithAsset(*asset);
        ASSERT_TRUE(section) << asset->url;
        sections.push_back(section);
    }
    auto video = std::make_shared<VEVideoManager>();
    video->addSegments(sections, av::Time::zero());
    auto messenger = std::make_shared<VEExportMessenger>();
    auto watch = std::make_shared<ExportWatch>();
    messenger->addObserver(watch);
    auto movieContext = VEMovieContext::make();
    movieContext->setVideoManager(video);
    movieContext->setTextManager(std::make_shared<VEFilmSegmentManager>());
    movieContext->setPIPManager(std::make_shared<VEFilmSegmentManager>());
    movieContext->setMusicManager(std::make_shared<VEFilmSegmentManager>());
    movieContext->setExporting(messenger);
    movieContext->exportWithName("thumbnail film", av::AVAssetExportPresetMediumQuality);
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return watch->done; }, 120));
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !movieContext->activeState(); }, 10));
    ASSERT_EQ(watch->status, 3);

    // The photo's section shows the photo from its start to its end; the clips around it do not.
    const auto stored = ui::Image::fromFile(photo->path, 1);
    ASSERT_TRUE(stored);
    const auto film = av::Asset::open(watch->file);
    ASSERT_TRUE(film) << watch->file;
    av::AssetImageGenerator frames(film);
    auto frameAt = [&](double t) {
        fnd::Error error;
        return frames.copyCGImageAtTime(av::Time::makeWithSeconds(t, 600), nullptr, &error);
    };
    const double start = sections[1]->startTimeInTrack().seconds(), length = sections[1]->durationTime().seconds();
    ASSERT_GT(length, 0.5);
    // The sky (its colour tells the card's pictures apart) and the ground,
    // away from the number, the sun and the marker, however the 4:3 photo
    // is fitted into the 16:9 film.
    const std::vector<std::pair<double, double>> points = {{0.2, 0.15}, {0.8, 0.15}, {0.3, 0.85}};
    for (const double t : {start + 0.1, start + length / 2, start + length - 0.1}) {
        const auto frame = frameAt(t);
        ASSERT_TRUE(frame) << t;
        for (const auto& [fx, fy] : points)
            EXPECT_TRUE(alike(at(*frame, fx, fy), at(*stored, fx, fy), 0.2)) << "at " << t << " s, " << fx << "," << fy;
    }
    const auto before = frameAt(start - 0.2);
    ASSERT_TRUE(before);
    EXPECT_FALSE(alike(at(*before, 0.2, 0.15), at(*stored, 0.2, 0.15), 0.2)) << "the clip's sky is not the photo's";
}

}  // namespace vethumbnailendtoendtest
