#pragma once
// The engine's stateless helpers: identifiers, the engine-wide sizes in the
// user defaults, the documents folder, track and picture orientation, the
// title fade and the blank filler.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "av/Asset.h"
#include "av/Time.h"
#include "ui/Geometry.h"

namespace av { class CompositionTrack; }
namespace ui { class Image; class Layer; }

class VEHelper {
public:
    VEHelper() = delete;

    static constexpr const char* kPlaybackWidthKey = "playback.width";
    static constexpr const char* kPlaybackHeightKey = "playback.height";
    static constexpr const char* kRenderWidthKey = "render.width";
    static constexpr const char* kRenderHeightKey = "render.height";
    static constexpr const char* kScaleWidthKey = "scale.width";

    // Track orientation codes.
    static constexpr int kOrientationUp = 0, kOrientationDown = 1, kOrientationLeft = 2, kOrientationRight = 3;

    // A new random UUID: 36 characters, upper-case hexadecimal, 8-4-4-4-12.
    static std::string createUUID();
    // The first 8-4-4-4-12 group of word characters in the URL text; empty without one.
    static std::string UUIDFromURL(const std::string& url);
    // The largest as a float; 0 for none.
    static float maxForNumbers(const std::vector<double>& numbers);

    // Fades the layer in at `start` (unless it starts at 0, when it is made
    // opaque) and out at start + duration, 0.25 s each.
    static void generateFadeAnimationForLayer(ui::Layer& layer, const av::Time& start, const av::Time& duration);

    static void setPlaybackSize(const ui::Size& size);
    static ui::Size playbackSize();
    static void setRenderSize(const ui::Size& size);
    static ui::Size renderSize();
    static void setScale(float scale);
    static float scale();

    // The container's Documents folder (a path).
    static std::string documentsDirectory();

    // A quarter turn in the track's preferred transform; NO without a track.
    static bool portraitWithTrack(const av::AssetTrack* track);
    static int orientationWithTrack(const av::AssetTrack* track);

    // Fills `range` of the track with the bundle's blank movie, stretched to
    // fit; NO when the bundle has none.
    static bool insertBlankTimeRange(const av::TimeRange& range, av::CompositionTrack& track);

    // The picture redrawn upright from a library orientation 0-7; `portrait`
    // says whether its sides were swapped (2, 3, 6, 7). A value outside 0-7
    // comes from a photo's metadata: it is taken as 0 and logged.
    static std::shared_ptr<ui::Image> fixImageOrientation(const ui::Image& image, int orientation,
                                                          bool* portrait = nullptr);
};
