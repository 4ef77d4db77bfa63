// A photo's one-second movie: the upright picture over the blank movie,
// exported by the convert state and cut for the photo's thumbnail.

#include <gtest/gtest.h>

#include <variant>

#include "VEKernel/Helper/VEHelper.h"
#include "VEKernel/Thumbnail/VEConvertPhotoState.h"
#include "VEKernel/tests/VEThumbnailStatesTestSupport.h"
#include "av/Asset.h"
#include "av/ImageGenerator.h"

using namespace vethumbstates;

class PhotoMovieTest : public ThumbnailTest {
protected:
    // The photo saved into the library and set up as the judge does for a photo without a movie.
    photos::Asset convertable(const ui::Image& picture, std::uint8_t exifOrientation) {
        fnd::OptionalError error;
        auto asset = library->writeImageData(jpegWithOrientation(picture, exifOrientation), "JPG", &error);
        EXPECT_TRUE(asset.has_value());
        if (!asset) return {};
        fnd::files::createDirectories(context->photoDirectory());
        context->photoProperty = record(*asset);
        context->photoURL = fnd::files::join(context->photoDirectory(), VEHelper::UUIDFromURL(asset->url) + ".mov");
        context->photoAsset = std::make_shared<photos::Asset>(*asset);
        context->withMission([](VEThumbnailMission& m) { m.countOfRemainingRequest = 1; });
        return *asset;
    }

    // The movie's picture at `seconds`.
    static std::shared_ptr<ui::Image> frameAt(const std::string& movie, double seconds) {
        auto asset = av::Asset::open(movie);
        if (!asset) return nullptr;
        av::AssetImageGenerator generator(asset);
        fnd::Error error;
        return generator.copyCGImageAtTime(av::Time::makeWithSeconds(seconds, 600), nullptr, &error);
    }

    // The movie's frames show `upright` (sampled at the middle of each quarter).
    static void expectShows(const ui::Image& frame, const ui::Image& upright) {
        ASSERT_EQ(frame.pixelWidth(), upright.pixelWidth());
        ASSERT_EQ(frame.pixelHeight(), upright.pixelHeight());
        for (const double fx : {0.25, 0.75})
            for (const double fy : {0.25, 0.75}) {
                const int x = int(fx * frame.pixelWidth()), y = int(fy * frame.pixelHeight());
                EXPECT_TRUE(alike(frame.pixel(x, y), upright.pixel(x, y))) << x << "," << y;
            }
    }
};

TEST_F(PhotoMovieTest, TheMovieLastsOneSecondAt24FramesOfThePictureAtTheRepresentationsSize) {
    makeContext({Slot::CopyPhotoThumbnail});
    const auto picture = quarters(400, 300);
    convertable(*picture, 1);
    const std::string movie = context->photoURL;
    run(Slot::ConvertPhoto);

    EXPECT_EQ(stepsOf(Slot::CopyPhotoThumbnail), 1);  // always on to the thumbnail
    const auto asset = av::Asset::open(movie);
    ASSERT_TRUE(asset);
    const auto videos = asset->tracksWithMediaType(av::MediaType::Video);
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_TRUE(asset->tracksWithMediaType(av::MediaType::Audio).empty());
    EXPECT_EQ(videos[0].naturalSize.width, 400);
    EXPECT_EQ(videos[0].naturalSize.height, 300);
    EXPECT_NEAR(asset->duration().seconds(), 1.0, 1e-3);
    EXPECT_NEAR(videos[0].nominalFrameRate, 24, 0.1);
    for (const double t : {0.0, 0.5, 0.95}) {
        SCOPED_TRACE(t);
        const auto frame = frameAt(movie, t);
        ASSERT_TRUE(frame);
        expectShows(*frame, *picture);
    }
}

TEST_F(PhotoMovieTest, APhotoStoredTurnedIsDrawnUprightAndItsThumbnailComesFromTheMovie) {
    makeContext({Slot::Judge});
    const auto stored = quarters(96, 64);
    const auto asset = convertable(*stored, 6);  // the library's orientation 3
    ASSERT_EQ(asset.orientation, 3);
    const auto property = context->photoProperty;
    const std::string movie = context->photoURL;
    run(Slot::ConvertPhoto);  // and the thumbnail step after it

    const auto upright = context->fixImageOrientation(*stored, 3);
    ASSERT_TRUE(upright);
    ASSERT_EQ(upright->pixelWidth(), 64);
    const auto frame = frameAt(movie, 0.5);
    ASSERT_TRUE(frame);
    expectShows(*frame, *upright);
    // The thumbnail: one record at index 0, the movie's first frame at the record's size.
    const auto entry = context->cacheEntryForUUID(property->UUID);
    ASSERT_TRUE(entry && std::holds_alternative<VEThumbnailParametersPtr>(*entry));
    const auto& one = std::get<VEThumbnailParametersPtr>(*entry);
    EXPECT_EQ(one->index, 0);
    const auto thumbnail = ui::Image::fromData(one->originData.data(), one->originData.size());
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->pixelHeight(), int(property->increaseSize.height));
    EXPECT_TRUE(fnd::files::exists(fnd::files::join(context->photoDirectory(), property->UUID + ".jpeg")));
    EXPECT_EQ(stepsOf(Slot::Judge), 1);
    EXPECT_EQ(context->countOfRemainingRequest(), 0);
}

TEST_F(PhotoMovieTest, AFailedExportLeavesNoMovieAndTheThumbnailStepCachesNoPicture) {
    makeContext({Slot::Judge});
    convertable(*quarters(64, 48), 1);
    // Its folder is gone: the export cannot write.
    fnd::files::remove(context->photoDirectory());
    const std::string movie = context->photoURL;
    const auto property = context->photoProperty;
    const std::string log = logOf([&] { run(Slot::ConvertPhoto); });
    EXPECT_FALSE(fnd::files::exists(movie));
    EXPECT_NE(log.find("was not made"), std::string::npos) << log;
    const auto entry = context->cacheEntryForUUID(property->UUID);
    ASSERT_TRUE(entry && std::holds_alternative<VEThumbnailParametersPtr>(*entry));
    EXPECT_TRUE(std::get<VEThumbnailParametersPtr>(*entry)->originData.empty());
    // No ".jpeg" either: the photo is converted again when next asked for.
    EXPECT_FALSE(fnd::files::exists(fnd::files::join(context->photoDirectory(), property->UUID + ".jpeg")));
    EXPECT_EQ(stepsOf(Slot::Judge), 1);
}
