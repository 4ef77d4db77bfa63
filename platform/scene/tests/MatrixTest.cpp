#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "scene/Matrix.h"

namespace {

using scene::Mat4;
using scene::Vec3;
using scene::Vec4;

void expectNear(Vec3 a, Vec3 b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

void expectNear(const Mat4& a, const Mat4& b, float tolerance = 1e-5f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[std::size_t(i)], b.m[std::size_t(i)], tolerance) << "element " << i;
}

TEST(SceneMatrix, PerspectiveAndOrthographicHaveTheClassicValues) {
    const Mat4 p = scene::perspective(scene::degreesToRadians(65), 2.0f, 0.1f, 100.0f);
    const float f = float(1.0 / std::tan(65.0 * M_PI / 360.0));
    expectNear(p, Mat4::fromRows({f / 2, 0, 0, 0,                              //
                                  0, f, 0, 0,                                  //
                                  0, 0, -100.1f / 99.9f, -20.0f / 99.9f,       //
                                  0, 0, -1, 0}));
    // The editor's box of ±4.
    expectNear(scene::orthographic(-4, 4, -4, 4, -4, 4), Mat4::fromRows({0.25f, 0, 0, 0,  //
                                                                         0, 0.25f, 0, 0,  //
                                                                         0, 0, -0.25f, 0,  //
                                                                         0, 0, 0, 1}));
    // Column-major storage: the translation is in elements 12..14.
    const Mat4 t = scene::translation(1, 2, 3);
    EXPECT_EQ(t.m[12], 1);
    EXPECT_EQ(t.m[13], 2);
    EXPECT_EQ(t.m[14], 3);
}

TEST(SceneMatrix, RotateAboutAnAxisAndComposeRightToLeft) {
    // A quarter turn about y takes x to -z; the axis need not be unit length.
    expectNear(scene::multiplyVector3(scene::rotation(scene::kPi / 2, {0, 2, 0}), {1, 0, 0}), {0, 0, -1});
    // A third of a turn about the diagonal moves x to y.
    expectNear(scene::multiplyVector3(scene::rotation(2 * scene::kPi / 3, {1, 1, 1}), {1, 0, 0}), {0, 1, 0});
    // translate(m, …) = m × T: the translation is applied first.
    const Mat4 r = scene::rotation(scene::kPi / 2, {0, 1, 0});
    expectNear(scene::multiplyPoint3(scene::translate(r, 1, 0, 0), {0, 0, 0}), {0, 0, -1});
    expectNear(scene::rotate(Mat4::identity(), scene::kPi / 2, {0, 1, 0}), r);
    // Directions ignore the translation, points do not.
    const Mat4 t = scene::translation(5, 6, 7);
    expectNear(scene::multiplyVector3(t, {1, 0, 0}), {1, 0, 0});
    expectNear(scene::multiplyPoint3(t, {1, 0, 0}), {6, 6, 7});
    const Vec4 v = scene::multiply(t, Vec4{1, 0, 0, 2});
    EXPECT_EQ(v, (Vec4{11, 12, 14, 2}));
    // A zero axis turns nothing; a zero vector normalises to zero.
    EXPECT_EQ(scene::rotation(1.0f, {0, 0, 0}), Mat4::identity());
    EXPECT_EQ(scene::normalize({0, 0, 0}), (Vec3{0, 0, 0}));
    expectNear(scene::normalize({3, 0, 4}), {0.6f, 0, 0.8f});
}

TEST(SceneMatrix, InvertGivesTheInverseOrTheIdentityWhenSingular) {
    bool invertible = false;
    const Mat4 m = scene::multiply(scene::translation(1, 2, 3), scene::rotation(0.7f, {1, 2, 3}));
    const Mat4 inverse = scene::invert(m, &invertible);
    EXPECT_TRUE(invertible);
    expectNear(scene::multiply(m, inverse), Mat4::identity());
    expectNear(scene::invert(scene::translation(1, 2, 3)), scene::translation(-1, -2, -3));

    struct Case {
        const char* what;
        Mat4 matrix;
    };
    Mat4 withNaN;
    withNaN.m[5] = std::numeric_limits<float>::quiet_NaN();
    Mat4 withInfinity;
    withInfinity.m[0] = std::numeric_limits<float>::infinity();
    for (const Case& c : {Case{"flattened", scene::scaling(1, 0, 1)}, Case{"zero", Mat4::fromRows({})},
                          Case{"not a number", withNaN}, Case{"infinite", withInfinity}}) {
        invertible = true;
        EXPECT_EQ(scene::invert(c.matrix, &invertible), Mat4::identity()) << c.what;
        EXPECT_FALSE(invertible) << c.what;
    }
}

// The editor's camera: 65° perspective, the scene 3 units in front.
struct Camera {
    Mat4 projection = scene::perspective(scene::degreesToRadians(65), 1334.0f / 750.0f, 0.1f, 100.0f);
    Mat4 model = scene::rotate(scene::translation(0, 0, -3), scene::degreesToRadians(-45), {0, 1, 0});
    Vec4 viewport{0, 0, 1334, 750};
};

TEST(SceneMatrix, ProjectAndUnprojectRoundTrip) {
    const Camera c;
    // The scene's origin lies on the axis of view: the middle of the viewport.
    const Vec3 centre = scene::project({0, 0, 0}, c.model, c.projection, c.viewport);
    EXPECT_NEAR(centre.x, 667, 1e-3);
    EXPECT_NEAR(centre.y, 375, 1e-3);
    EXPECT_GT(centre.z, 0);
    EXPECT_LT(centre.z, 1);
    for (const Vec3 p : {Vec3{1, 1, 1}, Vec3{-2, -1, 0.5f}, Vec3{0.3f, -0.7f, 1.9f}, Vec3{2, 0.1f, -2}}) {
        const Vec3 window = scene::project(p, c.model, c.projection, c.viewport);
        expectNear(scene::unproject(window, c.model, c.projection, c.viewport), p, 2e-4f);
    }
    // A viewport that does not start at the origin shifts the window position.
    const Vec3 shifted = scene::project({0, 0, 0}, c.model, c.projection, {10, 20, 1334, 750});
    EXPECT_NEAR(shifted.x, 677, 1e-3);
    EXPECT_NEAR(shifted.y, 395, 1e-3);
}

TEST(SceneMatrix, ProjectAndUnprojectGiveZeroWhereWVanishes) {
    const Camera c;
    // In the camera's own plane (eye z 0) the clip w is exactly 0.
    EXPECT_EQ(scene::project({1, 0, 0}, Mat4::identity(), c.projection, c.viewport), (Vec3{0, 0, 0}));
    // Window depth (far + near) / (far − near) maps back to w 0 (within 1e-6).
    const float z = (100.1f / 99.9f + 1.0f) * 0.5f;
    EXPECT_EQ(scene::unproject({400, 300, z}, Mat4::identity(), c.projection, c.viewport), (Vec3{0, 0, 0}));
    // A product that has no inverse gives nothing either.
    EXPECT_EQ(scene::unproject({400, 300, 0.5f}, scene::scaling(0, 1, 1), c.projection, c.viewport), (Vec3{0, 0, 0}));
}

}  // namespace
