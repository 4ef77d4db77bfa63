/*
 * Poses nodes by blending tracks, each a frame range with a weight and a position from 0 to 1.
 * Setting a weight or position only records it; apply() then samples every channel at each
 * weighted track's frame and writes the blended pose to the channel's node. Unknown track ids read
 * as 0 and are ignored on writing.
 */
#include "scene/Animation.h"

#include <algorithm>
#include <cmath>

#include "GlmBridge.h"

namespace scene {

namespace {

// Finds the two keys around a frame and the fraction between them; the keys must be sorted by
// frame. Keys at 10 and 20 with frame 12.5 give t = 0.25. Outside the keyed range both pointers
// are the nearest end key, which holds its value, and without keys both are null.
template <class Key>
std::pair<const Key*, const Key*> bracket(const std::vector<Key>& keys, double frame, float& t) {
    t = 0;
    if (keys.empty()) return {nullptr, nullptr};
    if (frame <= keys.front().frame) return {&keys.front(), &keys.front()};
    if (frame >= keys.back().frame) return {&keys.back(), &keys.back()};
    auto it = std::upper_bound(keys.begin(), keys.end(), frame, [](double f, const Key& k) { return f < k.frame; });
    if (it == keys.begin()) return {&keys.front(), &keys.front()};
    const Key* b = &*it;
    const Key* a = b - 1;
    double span = b->frame - a->frame;
    t = span > 0 ? float((frame - a->frame) / span) : 0.0f;
    return {a, b};
}

glm::vec3 sampleVector(const std::vector<Animation::VectorKey>& keys, double frame, glm::vec3 rest) {
    float t;
    auto [a, b] = bracket(keys, frame, t);
    if (!a) return rest;
    return glm::mix(detail::toGlm(a->value), detail::toGlm(b->value), t);
}

// Keys store x, y, z, w, while this constructor takes w first.
glm::quat toQuat(const std::array<float, 4>& q) { return glm::quat(q[3], q[0], q[1], q[2]); }

glm::quat sampleRotation(const std::vector<Animation::RotationKey>& keys, double frame, glm::quat rest) {
    float t;
    auto [a, b] = bracket(keys, frame, t);
    if (!a) return rest;
    return glm::normalize(glm::slerp(toQuat(a->quaternion), toQuat(b->quaternion), t));
}

}  // namespace

Animation::Animation(std::vector<Channel> channels, unsigned frameCount)
    : channels_(std::move(channels)), frameCount_(std::max(1u, frameCount)) {
    // Track 0 spans the whole animation at full weight, so apply() has a pose to show before other
    // tracks are added.
    tracks_[0] = Track{1, frameCount_, 1.0f, 0.0f};
}

// Frames count from 1. With 100 frames, a request for 90 to 200 becomes 90 to 100, and 50 to 20
// becomes the single frame 50. The new track has weight 0, so it stays out of the blend until
// given one.
unsigned Animation::addTrack(unsigned firstFrame, unsigned lastFrame) {
    firstFrame = std::clamp(firstFrame, 1u, frameCount_);
    lastFrame = std::clamp(lastFrame, firstFrame, frameCount_);
    unsigned id = nextTrack_++;
    tracks_[id] = Track{firstFrame, lastFrame, 0.0f, 0.0f};
    return id;
}

void Animation::removeTrack(unsigned track) { tracks_.erase(track); }

std::vector<unsigned> Animation::tracks() const {
    std::vector<unsigned> out;
    for (auto& [id, t] : tracks_) out.push_back(id);
    return out;
}

float Animation::blendingWeight(unsigned track) const {
    auto it = tracks_.find(track);
    return it == tracks_.end() ? 0.0f : it->second.weight;
}

void Animation::setBlendingWeight(unsigned track, float weight) {
    auto it = tracks_.find(track);
    if (it != tracks_.end()) it->second.weight = std::max(0.0f, weight);
}

float Animation::trackPosition(unsigned track) const {
    auto it = tracks_.find(track);
    return it == tracks_.end() ? 0.0f : it->second.position;
}

void Animation::setTrackPosition(unsigned track, float position) {
    auto it = tracks_.find(track);
    if (it != tracks_.end()) it->second.position = std::clamp(position, 0.0f, 1.0f);
}

void Animation::apply() {
    float total = 0;
    for (auto& [id, t] : tracks_) total += t.weight;
    // Without weight there is nothing to divide by, so the nodes keep their pose.
    if (total <= 0) return;
    for (auto& ch : channels_) {
        // A node taken out of the model and let go is no longer posed.
        std::shared_ptr<Node> node = ch.node.lock();
        if (!node) continue;
        // The node's current pose stands in for a channel that has no keys of a kind.
        glm::vec3 restLocation = detail::toGlm(node->location()), restScale = detail::toGlm(node->scale());
        glm::quat restRotation = detail::quatFromEulerDegrees(node->rotation());
        glm::vec3 location(0), scale(0);
        glm::quat rotation(0, 0, 0, 0);
        bool first = true;
        glm::quat reference{};
        for (auto& [id, t] : tracks_) {
            if (t.weight <= 0) continue;
            float w = t.weight / total;
            // A track from 11 to 31 at position 0.25 samples frame 16.
            double frame = t.first + double(t.position) * double(t.last - t.first);
            location += w * sampleVector(ch.locations, frame, restLocation);
            scale += w * sampleVector(ch.scales, frame, restScale);
            glm::quat q = sampleRotation(ch.rotations, frame, restRotation);
            if (first) {
                reference = q;
                first = false;
            } else if (glm::dot(reference, q) < 0) {
                q = -q;  // the same rotation, on the side the blend sums with
            }
            // A weighted sum is not of unit length, hence the normalisation before the conversion
            // to Euler degrees.
            rotation = glm::quat(rotation.w + w * q.w, rotation.x + w * q.x, rotation.y + w * q.y, rotation.z + w * q.z);
        }
        node->setLocation(detail::fromGlm(location));
        node->setScale(detail::fromGlm(scale));
        node->setRotation(detail::eulerDegreesFromQuat(glm::normalize(rotation)));
    }
}

}  // namespace scene
