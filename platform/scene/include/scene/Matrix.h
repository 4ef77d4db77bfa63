#pragma once
// Placeholder until the GL view's matrix helpers land: the value types only.

namespace scene {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};
struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
};

}  // namespace scene
