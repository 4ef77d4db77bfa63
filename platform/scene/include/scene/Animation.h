#pragma once
// Frame animation of a model's nodes at 30 frames a second, cut into tracks
// by frame ranges. Each track has a position (0 = its first frame, 1 = its
// last) and a blending weight; the pose of an animated node is the weighted
// blend of the tracks with a weight above 0. Track 0 is the whole animation.

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <vector>

#include "scene/Node.h"

namespace scene {

class Animation {
public:
    static constexpr double kFramesPerSecond = 30;

    struct VectorKey {
        double frame;  // 1-based frame number (frame 1 at time 0)
        Vec3 value;
    };
    struct RotationKey {
        double frame;
        std::array<float, 4> quaternion;  // x, y, z, w
    };
    struct Channel {
        std::weak_ptr<Node> node;  // a node of the model's tree
        std::vector<VectorKey> locations, scales;
        std::vector<RotationKey> rotations;
    };

    Animation(std::vector<Channel> channels, unsigned frameCount);

    unsigned frameCount() const { return frameCount_; }
    std::size_t channelCount() const { return channels_.size(); }

    // A new track of the frames first..last (clamped to the animation),
    // weight 0, at its first frame. Returns its number.
    unsigned addTrack(unsigned firstFrame, unsigned lastFrame);
    void removeTrack(unsigned track);
    bool hasTrack(unsigned track) const { return tracks_.count(track) != 0; }
    std::vector<unsigned> tracks() const;

    // Weights of missing tracks read 0 and are not stored.
    float blendingWeight(unsigned track) const;
    void setBlendingWeight(unsigned track, float weight);
    float trackPosition(unsigned track) const;
    void setTrackPosition(unsigned track, float position);

    // Poses the animated nodes from the tracks; with no weight anywhere the
    // nodes keep the pose they have.
    void apply();

private:
    struct Track {
        unsigned first, last;
        float weight = 0;
        float position = 0;
    };
    std::vector<Channel> channels_;
    unsigned frameCount_;
    std::map<unsigned, Track> tracks_;
    unsigned nextTrack_ = 1;
};

}  // namespace scene
