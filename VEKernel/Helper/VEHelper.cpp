/*
 * Holds independent static helpers that share little state: the playback size, render size and
 * scale live in the user defaults, written and read through one pair of float functions, and
 * createUUID keeps a random generator per thread. The track functions classify a preferred
 * transform by exact comparison of its terms. The blank filler and the picture turn leave the
 * actual work to the av and ui libraries.
 */
#include "VEKernel/Helper/VEHelper.h"

#include <array>
#include <random>

#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "av/Composition.h"
#include "fnd/Container.h"
#include "fnd/UserDefaults.h"
#include "ui/Animation.h"
#include "ui/Image.h"
#include "ui/Layer.h"

namespace vehelper {

constexpr double kFadeSeconds = 0.25;

// Narrowed to float before storing, so floatFor reads back exactly the float that was set: 0.1 is
// kept as about 0.1000000015.
void setFloat(const char* key, double value) { fnd::UserDefaults::standard().setDouble(key, double(float(value))); }
float floatFor(const char* key) { return fnd::UserDefaults::standard().floatForKey(key); }

std::shared_ptr<ui::BasicAnimation> opacityAnimation(double from, double to, double beginTime, ui::FillMode fill) {
    auto animation = ui::BasicAnimation::make("opacity", from, to, kFadeSeconds, ui::TimingFunction::linear());
    animation->beginTime = beginTime;
    // The animation has to stay on the layer after it ends, or a forwards fill would have nothing
    // left to hold and the layer would return to its own opacity.
    animation->removedOnCompletion = false;
    animation->fillMode = fill;
    animation->autoreverses = false;
    return animation;
}

}  // namespace vehelper

std::string VEHelper::createUUID() {
    // One generator per thread, seeded on that thread's first call, so concurrent callers need no
    // lock.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
        const std::uint64_t word = generator();
        for (std::size_t j = 0; j < 8; ++j) bytes[i + j] = std::uint8_t(word >> (8 * j));
    }
    // Only the high half of the byte is replaced: 0xA7 becomes 0x47, so the third group starts
    // with 4.
    bytes[6] = std::uint8_t((bytes[6] & 0x0F) | 0x40);  // version 4
    // Keeps the low six bits: 0xFF becomes 0xBF, so the fourth group starts with 8, 9, A or B.
    bytes[8] = std::uint8_t((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0x0F];
    }
    return text;
}

std::string VEHelper::UUIDFromURL(const std::string& url) {
    // The leftmost 8-4-4-4-12 run of word characters ([A-Za-z0-9_]), as a
    // regular expression search would find it, without the regex machinery
    // (it runs once per thumbnail request).
    static constexpr std::size_t kGroups[] = {8, 4, 4, 4, 12};
    static constexpr std::size_t kLength = 36;
    const auto word = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    };
    // This bound keeps every url[at++] below in range, since an attempt reads at most 36
    // characters; a shorter text is never read and gives the empty string.
    for (std::size_t start = 0; start + kLength <= url.size(); ++start) {
        std::size_t at = start;
        bool matches = true;
        for (std::size_t g = 0; g < std::size(kGroups) && matches; ++g) {
            if (g > 0 && url[at++] != '-') matches = false;
            for (std::size_t i = 0; i < kGroups[g] && matches; ++i) matches = word(url[at++]);
        }
        if (matches) return url.substr(start, kLength);
    }
    return std::string();
}

float VEHelper::maxForNumbers(const std::vector<double>& numbers) {
    if (numbers.empty()) return 0;
    // Starts from the first number rather than 0, so a list of negatives works: {-3, -1} gives -1.
    double largest = float(numbers.front());
    for (std::size_t i = 1; i < numbers.size(); ++i)
        if (numbers[i] > largest) largest = numbers[i];
    return float(largest);
}

// With start 2 s and duration 3 s the layer is held at 0 until 2, rises to 1 by 2.25, then falls
// from 5 to 5.25 and is held at 0. The fade-out therefore runs past the end of the title's own
// range.
void VEHelper::generateFadeAnimationForLayer(ui::Layer& layer, const av::Time& start, const av::Time& duration) {
    const double s = start.seconds();
    if (float(s) != 0.0f)
        layer.addAnimation(vehelper::opacityAnimation(0, 1, s, ui::FillMode::Backwards), "fadeIn");
    else
        layer.setOpacity(1);
    layer.addAnimation(vehelper::opacityAnimation(1, 0, s + duration.seconds(), ui::FillMode::Forwards), "fadeOut");
}

void VEHelper::setPlaybackSize(const ui::Size& size) {
    vehelper::setFloat(kPlaybackWidthKey, size.width);
    vehelper::setFloat(kPlaybackHeightKey, size.height);
}

ui::Size VEHelper::playbackSize() {
    return {vehelper::floatFor(kPlaybackWidthKey), vehelper::floatFor(kPlaybackHeightKey)};
}

void VEHelper::setRenderSize(const ui::Size& size) {
    vehelper::setFloat(kRenderWidthKey, size.width);
    vehelper::setFloat(kRenderHeightKey, size.height);
}

ui::Size VEHelper::renderSize() { return {vehelper::floatFor(kRenderWidthKey), vehelper::floatFor(kRenderHeightKey)}; }

void VEHelper::setScale(float scale) { vehelper::setFloat(kScaleWidthKey, scale); }

float VEHelper::scale() { return vehelper::floatFor(kScaleWidthKey); }

std::string VEHelper::documentsDirectory() { return fnd::container::documentsPath(); }

// Also accepts the mirrored quarter turns, where b and c have the same sign; orientationWithTrack
// reports those as up.
bool VEHelper::portraitWithTrack(const av::AssetTrack* track) {
    if (!track) return false;
    const av::AffineTransform& t = track->preferredTransform;
    return t.a == 0 && t.d == 0 && (t.b == 1 || t.b == -1) && (t.c == 1 || t.c == -1);
}

// Any transform other than the three exact turns, including a mirrored or scaled one, falls
// through to up. VEAssetParser::checkVideo swaps the track's sides for left and right.
int VEHelper::orientationWithTrack(const av::AssetTrack* track) {
    if (!track) return kOrientationUp;
    const av::AffineTransform& t = track->preferredTransform;
    if (t.a == 0 && t.b == 1 && t.c == -1 && t.d == 0) return kOrientationRight;
    if (t.a == 0 && t.b == -1 && t.c == 1 && t.d == 0) return kOrientationLeft;
    if (t.a == -1 && t.b == 0 && t.c == 0 && t.d == -1) return kOrientationDown;
    return kOrientationUp;
}

bool VEHelper::insertBlankTimeRange(const av::TimeRange& range, av::CompositionTrack& track) {
    const std::string path = fnd::bundle::pathForResource("blank", "mov");
    if (path.empty()) return false;
    fnd::Error error;
    const auto blank = av::Asset::open(path, &error);
    const auto videoTracks = blank ? blank->tracksWithMediaType(av::MediaType::Video) : std::vector<av::AssetTrack>{};
    av::Time blankDuration = av::Time::zero();
    bool inserted = false;
    if (!videoTracks.empty()) {
        // The video track's own length, so the range lies inside it.
        blankDuration = videoTracks.front().timeRange.duration;
        // The clip goes in whole at its own length, and the scaling below stretches that span to
        // the wanted one: a 2 s clip filling 10 s would run at a fifth of its speed.
        inserted = track.insertTimeRange({av::Time::zero(), blankDuration}, videoTracks.front(), range.start, nullptr);
    }
    ZYRLog("insert blank %@", inserted ? "succeeded" : "failed");
    track.scaleTimeRange({range.start, blankDuration}, range.duration);
    return true;
}

std::shared_ptr<ui::Image> VEHelper::fixImageOrientation(const ui::Image& image, int orientation, bool* portrait) {
    if (orientation < 0 || orientation > 7) {
        // From a photo's metadata: drawn as it is stored rather than refused.
        ZYRLog("fix image orientation: invalid orientation %@, taken as up", orientation);
        orientation = 0;
    }
    // Must follow the range check, so that an orientation of 9 counts as 0 and answers false.
    // VEAssetParser::checkAsset swaps the sides for the same four values without redrawing, so the
    // two lists have to agree.
    if (portrait) *portrait = orientation == 2 || orientation == 3 || orientation == 6 || orientation == 7;
    // The platform's picture turns map each stored pixel as the redraw does:
    // 1 a half turn, 2 a quarter turn anticlockwise, 3 clockwise, 4 mirrored
    // left to right, 5 top to bottom, 6 across the main diagonal, 7 across the other.
    return image.withOrientation(static_cast<ui::ImageOrientation>(orientation));
}
