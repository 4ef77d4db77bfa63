// The image generator on the real decoder: clips written here with libx264
// whose pictures tell their index by their grey, asked at times between,
// on, before and after pictures, in rows and backwards, fitted to boxes,
// turned by a display matrix, in asynchronous batches and cancelled; files
// that do not decode give an error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "av/Asset.h"
#include "av/ImageGenerator.h"
#include "dispatch/Dispatch.h"
#include "fnd/testing/Testing.h"
#include "platform/av/tests/TaggedClipFiles.h"
#include "platform/av/tests/TestMedia.h"
#include "ui/Image.h"

namespace image_generator_tests {

using Generator = av::AssetImageGenerator;

// Three seconds at 30 a second (the writer puts a key frame every two
// seconds, and B-frames between); picture i is a flat grey of luma 30 + 2 i.
constexpr int kFrames = 90;
constexpr int kWidth = 160, kHeight = 90;

int lumaOf(const ui::Image& image, int x, int y) {
    return int(std::lround(image.pixel(x, y).r * 255 * 219.0 / 255.0 + 16));  // limited-range BT.601 grey
}

int pictureIndex(const std::shared_ptr<ui::Image>& image) {
    if (!image) return -1;
    return int(std::lround((lumaOf(*image, image->pixelWidth() / 2, image->pixelHeight() / 2) - 30) / 2.0));
}

std::vector<std::uint8_t> bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The suite's clips, written once (their folder goes at exit).
const fnd::testing::TempDir& folder() {
    static fnd::testing::TempDir dir;
    return dir;
}
const std::string& clip() {
    static const std::string path = [] {
        std::string p = folder().path() + "/grey row.mov";
        EXPECT_TRUE(avtest::writeGreyClip(p, kFrames, [](int i) { return std::uint8_t(30 + 2 * i); }, kWidth, kHeight));
        return p;
    }();
    return path;
}

std::shared_ptr<Generator> generatorOf(const std::string& path, av::Size box = {}, bool turns = false) {
    fnd::Error error;
    auto asset = av::Asset::open(path, &error);
    EXPECT_TRUE(asset) << path << ": " << error.description();
    auto generator = std::make_shared<Generator>(std::move(asset));
    generator->setMaximumSize(box);
    generator->setAppliesPreferredTrackTransform(turns);
    return generator;
}

struct Answer {
    std::shared_ptr<ui::Image> image;
    av::Time actual;
    fnd::Error error;
};
Answer ask(Generator& generator, const av::Time& t) {
    Answer a;
    a.image = generator.copyCGImageAtTime(t, &a.actual, &a.error);
    return a;
}

TEST(ImageGeneratorTest, ThePictureShownAtATime) {
    const struct {
        av::Time at;
        int picture;
    } cases[] = {
        {av::Time::make(510, 1000), 15},   // between pictures: the one before
        {av::Time::make(600, 600), 30},    // on a picture
        {av::Time::make(1199, 600), 59},   // just before a key frame, whose decoding starts earlier
        {av::Time::make(2, 1), 60},        // on the key frame
        {av::Time::make(-1, 1), 0},        // before the first
        {av::Time::make(0, 1), 0},
        {av::Time::make(10, 1), kFrames - 1},  // past the end
    };
    for (const auto& c : cases) {
        auto generator = generatorOf(clip());
        const Answer a = ask(*generator, c.at);
        ASSERT_TRUE(a.image) << c.at.seconds() << ": " << a.error.description();
        EXPECT_EQ(pictureIndex(a.image), c.picture) << c.at.seconds();
        EXPECT_EQ(a.actual, av::Time::make(c.picture, 30)) << c.at.seconds() << " gave " << a.actual.seconds();
        EXPECT_EQ(a.image->pixelWidth(), kWidth);
        EXPECT_EQ(a.image->scale(), 1.0);
    }
}

// One generator asked in a row (decoding on, seeking past a key frame, from
// the end backwards) gives what fresh generators give one by one.
TEST(ImageGeneratorTest, ARowAndBackwardsGiveWhatFreshGeneratorsGive) {
    std::vector<av::Time> times;
    for (int k = 0; k <= 14; ++k) times.push_back(av::Time::make(k * 250, 1000));  // 0 to 3.5 s
    for (double s : {2.5, 0.4, 0.0, 1.98, 1.0}) times.push_back(av::Time::makeWithSeconds(s));
    auto row = generatorOf(clip(), {80, 80});
    int previous = -1;
    for (const av::Time& t : times) {
        const Answer kept = ask(*row, t);
        const Answer fresh = ask(*generatorOf(clip(), {80, 80}), t);
        ASSERT_TRUE(kept.image && fresh.image) << t.seconds();
        EXPECT_EQ(kept.image->rgbaBytes(), fresh.image->rgbaBytes()) << t.seconds();
        EXPECT_EQ(kept.actual, fresh.actual) << t.seconds();
        const int index = pictureIndex(kept.image);
        EXPECT_EQ(index, std::min(kFrames - 1, int(std::floor(t.seconds() * 30 + 1e-9)))) << t.seconds();
        EXPECT_NE(index, -1);
        previous = index;
    }
    EXPECT_EQ(previous, 30);
}

TEST(ImageGeneratorTest, FitsTheBoxKeepingTheAspectAndNeverEnlarges) {
    const struct {
        av::Size box;
        int width, height;
    } cases[] = {
        {{80, 80}, 80, 45},     {{100, 30}, 53, 30},  {{0, 0}, kWidth, kHeight}, {{400, 400}, kWidth, kHeight},
        {{0, 45}, 80, 45},      {{1, 1}, 1, 1},       {{320, 87}, 155, 87},
    };
    auto generator = generatorOf(clip());
    for (const auto& c : cases) {
        generator->setMaximumSize(c.box);
        const Answer a = ask(*generator, av::Time::make(1, 1));
        ASSERT_TRUE(a.image) << c.box.width << "x" << c.box.height;
        EXPECT_EQ(a.image->pixelWidth(), c.width) << c.box.width << "x" << c.box.height;
        EXPECT_EQ(a.image->pixelHeight(), c.height) << c.box.width << "x" << c.box.height;
        EXPECT_EQ(pictureIndex(a.image), 30);
    }
}

// A 320 × 180 clip whose upper quarter is a ramp from dark (left) to bright
// (right), turned by its display matrix: as written (a quarter turn
// anticlockwise), and with the matrix in the file changed to a quarter turn
// clockwise and a half turn. The box holds the turned picture.
TEST(ImageGeneratorTest, TurnedTracksGiveTurnedPictures) {
    const std::string written = folder().path() + "/turned.mov";
    ASSERT_TRUE(avtaggedclips::writeRoadClip(written, {320, 180, 0, true, false, true}));
    const auto bytes = bytesOf(written);
    // The track header's matrix as the muxer writes it: a, b, u, c, d (16.16 and 2.30, big-endian).
    const std::vector<std::uint8_t> anticlockwise = {0, 0, 0, 0, 0xff, 0xff, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
    const auto at = std::search(bytes.begin(), bytes.end(), anticlockwise.begin(), anticlockwise.end());
    ASSERT_NE(at, bytes.end());
    auto withMatrix = [&](const std::string& name, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
        auto changed = bytes;
        auto put = [&](std::size_t offset, std::int32_t v) {
            const auto u = std::uint32_t(v) * 65536u;
            for (int k = 0; k < 4; ++k) changed[std::size_t(at - bytes.begin()) + offset + std::size_t(k)] = std::uint8_t(u >> (24 - 8 * k));
        };
        put(0, a);
        put(4, b);
        put(12, c);
        put(16, d);
        writeBytes(folder().path() + "/" + name, changed);
        return folder().path() + "/" + name;
    };
    // Where the ramp's dark and bright ends (the source's top corners) land.
    enum Corner { TopLeft, TopRight, BottomLeft, BottomRight };
    const struct {
        std::string path;
        av::AffineTransform transform;
        int width, height;
        Corner dark, bright;
    } cases[] = {
        {written, {0, -1, 1, 0, 0, 0}, 90, 160, BottomLeft, TopLeft},
        {withMatrix("clockwise.mov", 0, 1, -1, 0), {0, 1, -1, 0, 0, 0}, 90, 160, TopRight, BottomRight},
        {withMatrix("half.mov", -1, 0, 0, -1), {-1, 0, 0, -1, 0, 0}, 90, 51, BottomRight, BottomLeft},
    };
    const int dark = avtaggedclips::rampLuma(0), bright = avtaggedclips::rampLuma(avtaggedclips::kRampBands - 1);
    for (const auto& c : cases) {
        auto asset = av::Asset::open(c.path);
        ASSERT_TRUE(asset) << c.path;
        auto transform = asset->tracksWithMediaType(av::MediaType::Video).at(0).preferredTransform;
        transform.tx = transform.ty = 0;
        EXPECT_EQ(transform, c.transform) << c.path;
        auto generator = generatorOf(c.path, {90, 320}, true);
        const Answer turned = ask(*generator, av::Time::zero());
        ASSERT_TRUE(turned.image) << turned.error.description();
        const int w = turned.image->pixelWidth(), h = turned.image->pixelHeight();
        EXPECT_EQ(w, c.width) << c.path;
        EXPECT_EQ(h, c.height) << c.path;
        auto lumaAt = [&](Corner corner) {
            return lumaOf(*turned.image, corner == TopLeft || corner == BottomLeft ? 2 : w - 3,
                          corner == TopLeft || corner == TopRight ? 2 : h - 3);
        };
        EXPECT_NEAR(lumaAt(c.dark), dark, 4) << c.path;
        EXPECT_NEAR(lumaAt(c.bright), bright, 4) << c.path;

        generator->setAppliesPreferredTrackTransform(false);
        const Answer plain = ask(*generator, av::Time::zero());
        ASSERT_TRUE(plain.image);
        EXPECT_EQ(plain.image->pixelWidth(), 90);
        EXPECT_EQ(plain.image->pixelHeight(), 51);
        EXPECT_NEAR(lumaOf(*plain.image, 2, 2), dark, 4);
    }
}

TEST(ImageGeneratorTest, FilesThatDoNotDecodeGiveAnError) {
    const std::string& dir = folder().path();
    ASSERT_TRUE(avtest::writeToneWav(dir + "/tone.wav", 0.2));
    auto bytes = bytesOf(clip());
    // Scribble over every picture's data (the file begins with its data, the index comes last).
    const std::string mdat = "mdat", moov = "moov";
    const auto data = std::search(bytes.begin(), bytes.end(), mdat.begin(), mdat.end());
    const auto index = std::search(bytes.begin(), bytes.end(), moov.begin(), moov.end());
    ASSERT_TRUE(data < index && index != bytes.end());
    for (auto i = data + 4; i < index - 4; ++i) *i = std::uint8_t((i - bytes.begin()) * 7919 >> 3);
    writeBytes(dir + "/scribbled.mov", bytes);
    writeBytes(dir + "/gone.mov", bytesOf(clip()));
    auto gone = av::Asset::open(dir + "/gone.mov");
    std::remove((dir + "/gone.mov").c_str());

    const struct {
        std::shared_ptr<const av::Asset> asset;
        std::int64_t code;
    } cases[] = {
        {nullptr, av::kErrorNoVideoTrack},
        {av::Asset::open(dir + "/tone.wav"), av::kErrorNoVideoTrack},
        {av::Asset::open(dir + "/scribbled.mov"), av::kErrorDecodeFailed},
        {gone, av::kErrorDecodeFailed},
    };
    for (const auto& c : cases) {
        Generator generator(c.asset);
        for (const av::Time& t : {av::Time::zero(), av::Time::make(2, 1), av::Time::make(1, 1)}) {
            const Answer a = ask(generator, t);
            EXPECT_FALSE(a.image) << (c.asset ? c.asset->path() : "none");
            EXPECT_EQ(a.error.domain, av::kAVErrorDomain);
            EXPECT_EQ(a.error.code, c.code) << (c.asset ? c.asset->path() : "none") << ": " << a.error.description();
        }
    }
}

// Answers in order on the generator's thread; the first answer holds the
// worker while the test asks a picture of its own and cancels the rest.
TEST(ImageGeneratorTest, BatchesAnswerInOrderAndCancelledTimesAnswerCancelled) {
    auto generator = generatorOf(clip(), {80, 80});
    std::mutex mutex;
    std::vector<std::pair<double, Generator::Result>> answers;
    std::vector<int> pictures;
    dispatch::Semaphore first, release, done;
    auto handler = [&](const av::Time& requested, const std::shared_ptr<ui::Image>& image, const av::Time& actual,
                       Generator::Result result, const fnd::Error& error) {
        std::size_t count;
        {
            std::lock_guard lock(mutex);
            answers.emplace_back(requested.seconds(), result);
            pictures.push_back(pictureIndex(image));
            count = answers.size();
            if (result == Generator::Result::Cancelled) {
                EXPECT_EQ(error.code, av::kErrorOperationCancelled);
                EXPECT_FALSE(image);
            } else {
                EXPECT_EQ(actual, av::Time::make(pictureIndex(image), 30));
            }
        }
        if (count == 1) {
            first.signal();
            release.wait(10);
        }
        if (count == 5) done.signal();
    };
    generator->generateCGImagesAsynchronouslyForTimes(
        {av::Time::make(1, 1), av::Time::make(2, 1), av::Time::make(1, 2), av::Time::make(5, 2)}, handler);
    ASSERT_TRUE(first.wait(10));
    const Answer own = ask(*generator, av::Time::make(3, 2));  // from another thread while a batch runs
    EXPECT_EQ(pictureIndex(own.image), 45);
    generator->cancelAllCGImageGeneration();
    generator->generateCGImagesAsynchronouslyForTimes({av::Time::make(1, 10)}, handler);
    release.signal();
    ASSERT_TRUE(done.wait(10));
    std::lock_guard lock(mutex);
    using R = Generator::Result;
    EXPECT_EQ(answers, (std::vector<std::pair<double, R>>{
                           {1, R::Succeeded}, {2, R::Cancelled}, {0.5, R::Cancelled}, {2.5, R::Cancelled}, {0.1, R::Succeeded}}));
    EXPECT_EQ(pictures, (std::vector<int>{30, -1, -1, -1, 3}));
}

// A generator dropped while its worker answers still answers every time
// (the ones left Cancelled once it goes); one dropped by its own handler
// ends without waiting for itself and answers the rest Cancelled.
TEST(ImageGeneratorTest, ADroppedGeneratorAnswersEveryTime) {
    std::mutex mutex;
    std::vector<Generator::Result> results;
    auto record = [&](Generator::Result result) {
        std::lock_guard lock(mutex);
        results.push_back(result);
        return results.size();
    };
    auto generator = generatorOf(clip());
    dispatch::Semaphore first, release, all;
    generator->generateCGImagesAsynchronouslyForTimes(
        {av::Time::make(1, 1), av::Time::make(2, 1), av::Time::make(3, 1)},
        [&](const av::Time&, const std::shared_ptr<ui::Image>&, const av::Time&, Generator::Result result,
            const fnd::Error&) {
            const std::size_t count = record(result);
            if (count == 1) {
                first.signal();
                release.wait(10);
            }
            if (count == 3) all.signal();
        });
    ASSERT_TRUE(first.wait(10));
    std::thread dropper([&] { generator.reset(); });  // joins the worker, held in the first answer
    release.signal();
    dropper.join();
    ASSERT_TRUE(all.wait(0));
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(results.size(), 3u);
        EXPECT_EQ(results[0], Generator::Result::Succeeded);
        results.clear();
    }

    auto self = generatorOf(clip());
    Generator* raw = self.get();
    dispatch::Semaphore answered;
    raw->generateCGImagesAsynchronouslyForTimes(
        {av::Time::zero(), av::Time::make(1, 1)},
        [&, keep = std::move(self)](const av::Time&, const std::shared_ptr<ui::Image>&, const av::Time&,
                                    Generator::Result result, const fnd::Error&) mutable {
            record(result);
            keep.reset();
            answered.signal();
        });
    ASSERT_TRUE(answered.wait(10));
    ASSERT_TRUE(answered.wait(10));
    std::lock_guard lock(mutex);
    EXPECT_EQ(results, (std::vector<Generator::Result>{Generator::Result::Succeeded, Generator::Result::Cancelled}));
}

// A lazy batch asks its source for the next time only once the last one is
// answered; times past the file's last picture fail unread; a cancel leaves
// the source unasked.
TEST(ImageGeneratorTest, ALazyBatchTakesItsTimesOneAtATime) {
    auto generator = generatorOf(clip(), {80, 80});
    const std::vector<av::Time> times = {av::Time::make(1, 2), av::Time::make(3, 1), av::Time::make(1, 1),
                                         av::Time::makeWithSeconds(1e9), av::Time::make(2, 1)};
    std::mutex mutex;
    std::size_t asked = 0;
    struct Got {
        double requested;
        Generator::Result result;
        std::int64_t code;
        int picture;
        std::size_t askedThen;
    };
    std::vector<Got> got;
    dispatch::Semaphore done, firstOfSecond, release;
    generator->generateCGImagesAsynchronously(
        [&]() -> std::optional<av::Time> {
            std::lock_guard lock(mutex);
            if (asked == times.size()) {
                done.signal();
                return std::nullopt;
            }
            return times[asked++];
        },
        [&](const av::Time& requested, const std::shared_ptr<ui::Image>& image, const av::Time&,
            Generator::Result result, const fnd::Error& error) {
            std::lock_guard lock(mutex);
            got.push_back({requested.seconds(), result, error.code, pictureIndex(image), asked});
        });
    ASSERT_TRUE(done.wait(10));
    {
        std::lock_guard lock(mutex);
        using R = Generator::Result;
        ASSERT_EQ(got.size(), times.size());
        const int pictures[] = {15, -1, 30, -1, 60};
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].askedThen, i + 1) << "one time asked per answer";
            EXPECT_EQ(got[i].picture, pictures[i]) << got[i].requested;
            const bool past = got[i].requested >= 3;
            EXPECT_EQ(got[i].result, past ? R::Failed : R::Succeeded) << got[i].requested;
            if (past) {
                EXPECT_EQ(got[i].code, av::kErrorTimePastEnd);
            }
        }
    }

    // Cancelled while its first answer holds the worker: never asked again.
    std::size_t secondAsked = 0, secondAnswers = 0;
    generator->generateCGImagesAsynchronously(
        [&]() -> std::optional<av::Time> {
            std::lock_guard lock(mutex);
            return av::Time::make(std::int64_t(++secondAsked), 10);
        },
        [&](const av::Time&, const std::shared_ptr<ui::Image>&, const av::Time&, Generator::Result,
            const fnd::Error&) {
            {
                std::lock_guard lock(mutex);
                ++secondAnswers;
            }
            if (secondAnswers == 1) {
                firstOfSecond.signal();
                release.wait(10);
            }
        });
    ASSERT_TRUE(firstOfSecond.wait(10));
    generator->cancelAllCGImageGeneration();
    dispatch::Semaphore after;
    generator->generateCGImagesAsynchronouslyForTimes(
        {av::Time::zero()}, [&](const av::Time&, const std::shared_ptr<ui::Image>&, const av::Time&,
                                Generator::Result result, const fnd::Error&) {
            EXPECT_EQ(result, Generator::Result::Succeeded) << "a batch after the cancel runs";
            after.signal();
        });
    release.signal();
    ASSERT_TRUE(after.wait(10));
    std::lock_guard lock(mutex);
    EXPECT_EQ(secondAsked, 1u);
    EXPECT_EQ(secondAnswers, 1u);
}

}  // namespace image_generator_tests
