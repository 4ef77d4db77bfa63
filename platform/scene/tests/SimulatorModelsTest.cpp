/*
 * Checks the bundled simulator assets against what the simulator expects: named mesh nodes with
 * content, wing angles at chosen animation frames, and alpha values in the propeller images. Each
 * test loads its assets afresh by file name, so the tests share no state and can run in any order.
 * ASSERT guards whatever is dereferenced next and ends that test, while EXPECT records a mismatch
 * and lets the remaining checks run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fnd/Container.h"
#include "gl/Image.h"
#include "scene/ModelNode.h"

// The simulator's bundle models (written by tools/models/make-simulator-models)
// carry every node the simulator scene looks up, and the aircraft's gear
// animation has the phases the scene cuts its tracks from.
namespace {

TEST(SimulatorModels, EveryModelHasTheNodesTheSceneLooksUp) {
    struct Case {
        const char* file;
        std::vector<std::string> nodes;
    };
    const Case cases[] = {
        {"droneFin6.glb",
         {"gimbal", "camera", "doneBody", "fan1", "fan2", "fan3", "fan4", "leftConnection", "rightConnection",
          "leftWing", "rightWing", "shadowDroneBody"}},
        {"droneShadowTest2.glb",
         {"shadowFan1", "shadowFan2", "shadowFan3", "shadowFan4", "shadowFanFlat1", "shadowFanFlat2",
          "shadowFanFlat3", "shadowFanFlat4", "shadowLeftConnection", "shadowRightConnection", "shadowLeftWing",
          "shadowRightWing"}},
        {"skyBoxFinal.glb", {}},
    };
    for (const Case& c : cases) {
        std::string error;
        auto model = scene::ModelNode::named(c.file, &error);
        ASSERT_TRUE(model) << c.file << ": " << error;
        for (const std::string& name : c.nodes) {
            // The cast yields null both for a missing node and for one that isn't a mesh, so a
            // failure here can mean either.
            auto node = std::dynamic_pointer_cast<scene::MeshNode>(model->getNodeNamed(name));
            ASSERT_TRUE(node) << c.file << " has no mesh node " << name;
            EXPECT_TRUE(node->hasContent()) << name;
        }
    }
    // The sky is one inward box whose colours fade from the horizon up.
    auto sky = scene::ModelNode::named("skyBoxFinal.glb");
    auto box = std::dynamic_pointer_cast<scene::MeshNode>(sky->getNodeNamed("skyBox"));
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->mesh()->colors.empty());
}

TEST(SimulatorModels, TheAircraftsArmsAreUpIn121To240AndDownIn361To480) {
    auto model = scene::ModelNode::named("droneFin6.glb");
    ASSERT_TRUE(model);
    scene::Animation* a = model->animation();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->frameCount(), 480u);
    auto left = model->getNodeNamed("leftWing");
    auto right = model->getNodeNamed("rightWing");
    // Takes track 0 off so that the wing angles come from the track each case adds.
    a->removeTrack(0);
    struct Case {
        unsigned first, last;
        // Position is a fraction of the range from first to last; leftZ is the left wing's angle,
        // and the right wing must mirror it with the opposite sign.
        float position, leftZ;
    };
    // The hold ranges are checked at both ends, the moving ones halfway: at 0.5 through 1 to 120
    // the left wing is midway between 0 and 40, so 20, and the right wing -20.
    const Case cases[] = {
        {121, 240, 0, 40}, {121, 240, 1, 40},  // up
        {361, 480, 0, 0},  {361, 480, 1, 0},   // down
        {1, 120, 0.5f, 20},                    // raising
        {241, 360, 0.5f, 20},                  // lowering
    };
    for (const Case& c : cases) {
        unsigned track = a->addTrack(c.first, c.last);
        a->setBlendingWeight(track, 1);
        a->setTrackPosition(track, c.position);
        a->apply();
        EXPECT_NEAR(left->rotation().z, c.leftZ, 0.5) << c.first << " at " << c.position;
        EXPECT_NEAR(right->rotation().z, -c.leftZ, 0.5) << c.first << " at " << c.position;
        // Without this, the next case's pose would be blended with this one's.
        a->removeTrack(track);
    }
}

TEST(SimulatorModels, PropellerTexturesAreBladesAndTranslucentDiscs) {
    for (int i = 1; i <= 4; ++i) {
        auto blades = gl::loadPNG(fnd::bundle::pathForResource("fan" + std::to_string(i), "png"));
        auto disc = gl::loadPNG(fnd::bundle::pathForResource("fan" + std::to_string(i) + "b", "png"));
        ASSERT_TRUE(blades && disc) << i;
        const int c = blades->width / 2;
        EXPECT_EQ(blades->pixel(c, c)[3], 255) << "hub " << i;
        EXPECT_EQ(blades->pixel(0, 0)[3], 0) << "clear corner " << i;
        const int half = disc->width / 2;
        // Samples halfway between the centre and an edge: for a width of 128, half is 64 and the
        // pixel is (96, 64). Using half the width for both coordinates presumes a square image.
        const int rim = disc->pixel(half + half / 2, half)[3];
        EXPECT_GT(rim, 0) << i;
        EXPECT_LT(rim, 255) << i;
        EXPECT_EQ(disc->pixel(0, 0)[3], 0) << i;
    }
}

}  // namespace
