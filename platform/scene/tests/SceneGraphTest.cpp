/*
 * Tests the scene graph from the node tree up to drawn pixels. Tree and transform checks work on
 * bare nodes, while actions and the director's loop run on a manual clock that is installed before
 * the director is made. Track blending uses a model whose x tells which frame it shows. The
 * drawing tests share a fixture with a context and an offscreen target, and read pixels back after
 * update and then draw. The loader tests write small files to a temporary folder first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "fnd/Base64.h"
#include "fnd/Clock.h"
#include "fnd/Container.h"
#include "gl/Context.h"
#include "gl/Textures.h"
#include "scene/Actions.h"
#include "scene/Animation.h"
#include "scene/Camera.h"
#include "scene/Director.h"
#include "scene/Layer.h"
#include "scene/ModelNode.h"
#include "scene/PlaneNode.h"
#include "scene/Scene.h"
#include "ui/Label.h"
#include "ui/Window.h"

namespace {

using scene::Vec3;

void expectNearVec(Vec3 got, Vec3 want, float tolerance = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST(SceneNodeTree, LookupVisibilityAndOpacityFollowTheTree) {
    auto root = scene::Node::nodeNamed("root");
    auto arm = scene::Node::nodeNamed("arm");
    auto fan = scene::Node::nodeNamed("fan");
    auto other = scene::Node::nodeNamed("other");
    root->addChild(arm);
    arm->addChild(fan);
    root->addChild(other);

    EXPECT_EQ(root->getNodeNamed("fan"), fan);
    EXPECT_EQ(root->getNodeNamed("root"), root);
    EXPECT_EQ(arm->getNodeNamed("other"), nullptr);  // only below the node asked
    EXPECT_EQ(root->getNodeNamed("missing"), nullptr);

    // A child given to another parent leaves the first one.
    other->addChild(fan);
    EXPECT_EQ(fan->parent(), other.get());
    EXPECT_TRUE(arm->children().empty());

    other->setVisible(false);
    EXPECT_TRUE(fan->visible());
    EXPECT_FALSE(fan->visibleInTree());
    // Opacity is a byte and multiplies down the tree: 51/255 is 0.2 and 127/255 about 0.498, so
    // the fan ends at about 0.0996. The hidden node between them does not turn the product to
    // zero.
    root->setOpacity(51);
    fan->setOpacity(127);
    EXPECT_NEAR(fan->opacityInTree(), 0.2f * 127 / 255, 1e-4);

    fan->removeFromParent();
    EXPECT_EQ(fan->parent(), nullptr);
    EXPECT_EQ(root->getNodeNamed("fan"), nullptr);
}

TEST(SceneNodeTree, TransformsComposeLocationRotationAndScale) {
    struct Case {
        const char* what;
        // The child is placed in its parent's space: want is the child's location scaled, then
        // turned by degrees about x before y, then moved by the parent's location.
        Vec3 parentLocation, parentRotation, parentScale, childLocation, want;
    };
    // In the third case x by 90 takes (0, 1, 0) to (0, 0, 1), and y by 90 takes that to (1, 0, 0);
    // turning about y first would end at (0, 0, 1) instead. In the last, doubling gives (2, 0, 0)
    // and the quarter turn about z takes it to (0, 2, 0).
    const Case cases[] = {
        {"translation adds", {1, 2, 3}, {0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {2, 2, 3}},
        {"y by 90 turns z into x", {1, 0, 0}, {0, 90, 0}, {1, 1, 1}, {0, 0, 1}, {2, 0, 0}},
        {"x first, then y", {0, 0, 0}, {90, 90, 0}, {1, 1, 1}, {0, 1, 0}, {1, 0, 0}},
        {"scale before the parent's rotation", {0, 0, 0}, {0, 0, 90}, {2, 2, 2}, {1, 0, 0}, {0, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto parent = scene::Node::nodeNamed("parent");
        auto child = scene::Node::nodeNamed("child");
        parent->addChild(child);
        parent->setLocation(c.parentLocation);
        parent->setRotation(c.parentRotation);
        parent->setScale(c.parentScale);
        child->setLocation(c.childLocation);
        // Starts at the top of the tree, hence no parent to pass, and reaches the child too;
        // globalLocation is read only after this pass.
        parent->updateTransforms(nullptr);
        expectNearVec(child->globalLocation(), c.want);
    }
}

// A layer whose scene counts its hooks, run by the director frame by
// frame on the manual clock.
class CountingScene : public scene::Scene {
public:
    int initialised = 0, opened = 0, updates = 0;
    double seconds = 0;
    // Made in initializeScene, so it is null until the scene has been initialised.
    scene::NodePtr box;

protected:
    void initializeScene() override {
        ++initialised;
        box = scene::Node::nodeNamed("box");
        addChild(box);
    }
    void onOpen() override { ++opened; }
    void updateBeforeTransform(double s) override {
        ++updates;
        seconds += s;
    }
};

TEST(SceneActions, SequenceRunsOnTheManualClockThroughTheDirector) {
    fnd::ScopedManualClock clock;
    auto director = std::make_shared<scene::Director>();
    director->setAnimationInterval(1.0 / 30);
    EXPECT_EQ(director->preferredFramesPerSecond(), 30);
    auto s = std::make_shared<CountingScene>();
    auto layer = std::make_shared<scene::Layer>(s);
    layer->scheduleUpdate();
    EXPECT_EQ(s->initialised, 1);
    director->runLayer(layer);
    ASSERT_TRUE(director->glView());

    std::vector<double> calledAt;
    const double start = fnd::microsToSeconds(fnd::Clock::monotonicNow());
    auto now = [&] { return fnd::microsToSeconds(fnd::Clock::monotonicNow()) - start; };
    // The sequence is added before the opening frame, which passes no time, so it starts at time
    // 0: x reaches 3 at 1.0 s, the callback runs then, and y reaches 6 at 1.5 s.
    s->box->runAction(scene::Sequence::make({scene::MoveTo::make(1.0, {3, 0, 0}),
                                             scene::CallFunc::make([&] { calledAt.push_back(now()); }),
                                             scene::MoveTo::make(0.5, {3, 6, 0})}));
    // Steps of 50 ms, which the clock's microseconds hold exactly.
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            // The clock moves before the step, so that the frame sees 50 ms gone since the one
            // before.
            clock->advanceSeconds(0.05);
            director->stepFrame();
        }
    };
    director->stepFrame();  // first frame: the layer opens, no time passes
    EXPECT_EQ(s->opened, 1);
    frames(10);
    expectNearVec(s->box->location(), {1.5f, 0, 0}, 1e-3f);
    EXPECT_TRUE(calledAt.empty());
    frames(10);
    ASSERT_EQ(calledAt.size(), 1u);
    EXPECT_NEAR(calledAt[0], 1.0, 1e-6);
    frames(10);
    expectNearVec(s->box->location(), {3, 6, 0}, 1e-3f);
    EXPECT_EQ(s->box->runningActionCount(), 0u);  // the finished sequence is dropped
    EXPECT_EQ(calledAt.size(), 1u);
    EXPECT_EQ(s->opened, 1);
    // The opening frame counts as an update too: 1 + 30 updates, but only 30 × 0.05 = 1.5 s of
    // time.
    EXPECT_EQ(s->updates, 31);
    EXPECT_NEAR(s->seconds, 1.5, 1e-6);
    EXPECT_EQ(director->statistics().frames, 31u);
    EXPECT_NEAR(director->statistics().framesPerSecond, 20, 1e-6);  // 50 ms frames
    // The statistics show in the view when asked.
    director->setDisplayStats(true);
    frames(1);
    ASSERT_EQ(director->glView()->subviews().size(), 1u);
    auto stats = std::dynamic_pointer_cast<ui::Label>(director->glView()->subviews()[0]);
    ASSERT_TRUE(stats);
    // rfind from position 0 matches only at the start of the text, so other figures may follow the
    // rate.
    EXPECT_EQ(stats->text().rfind("20.0 fps", 0), 0u) << stats->text();
    director->setDisplayStats(false);
    frames(1);
    EXPECT_TRUE(director->glView()->subviews().empty());

    // Repeat forever until every action of the node stops; a stop from a
    // callback of the node's own sequence ends it there.
    int laps = 0;
    s->box->runAction(scene::RepeatForever::make(
        scene::Sequence::make({scene::MoveTo::make(0.1, {0, 0, 0}), scene::CallFunc::make([&] { ++laps; })})));
    // A lap takes 0.1 s, which is two steps, and the callback takes no time, so 20 steps give 10
    // laps.
    frames(20);
    EXPECT_EQ(laps, 10);
    // This action stops the node's actions while being one of them, so the node has to bear losing
    // them in the middle of a step.
    s->box->runAction(scene::CallFunc::make([&] { s->box->stopAllActions(); }));
    frames(1);
    EXPECT_EQ(s->box->runningActionCount(), 0u);
    const int stoppedAt = laps;
    frames(10);
    EXPECT_EQ(laps, stoppedAt);

    director->end();
    EXPECT_EQ(director->runningLayer(), nullptr);
}

// The simulator puts the director's view into a hidden area and shows the
// area afterwards: the loop starts then, and stops when the area hides.
TEST(SceneDirector, LoopRunsOnceAHiddenAreaAroundItsViewIsShown) {
    fnd::ScopedManualClock clock;
    auto window = std::make_shared<ui::Window>(ui::Rect{0, 0, 160, 90});
    window->makeKeyAndVisible();
    auto area = std::make_shared<ui::View>();
    area->setFrame({0, 0, 160, 90});
    area->setHidden(true);
    window->addSubview(area);
    auto director = std::make_shared<scene::Director>();
    director->runLayer(std::make_shared<scene::Layer>(std::make_shared<scene::Scene>()));
    area->addSubview(director->glView());
    // Nothing calls stepFrame in this test: frames can come only from the loop as the clock
    // advances, so a count of 0 shows that the loop is held.
    clock->advanceSeconds(0.5);
    EXPECT_FALSE(director->isRunning());
    EXPECT_EQ(director->statistics().frames, 0u);

    area->setHidden(false);
    clock->advanceSeconds(0.5);
    EXPECT_TRUE(director->isRunning());
    EXPECT_GT(director->statistics().frames, 5u);

    area->setHidden(true);
    clock->advanceSeconds(0.3);
    // Read 0.3 s after the area was hidden; from there the count must not change through another
    // half second.
    const auto frames = director->statistics().frames;
    clock->advanceSeconds(0.5);
    EXPECT_FALSE(director->isRunning());
    EXPECT_EQ(director->statistics().frames, frames);
    director->end();
}

// A model whose whole tree is one node moving along x: frame f at x = f - 1.
class LineModel : public scene::Node {
public:
    // A factory, because the channel names the node by its shared pointer, which does not exist
    // yet inside the constructor.
    static std::shared_ptr<LineModel> make() {
        auto m = std::make_shared<LineModel>();
        scene::Animation::Channel ch;
        ch.node = m;
        ch.locations = {{1, {0, 0, 0}}, {480, {479, 0, 0}}};
        m->animation_ = std::make_unique<scene::Animation>(std::vector<scene::Animation::Channel>{ch}, 480);
        return m;
    }
    // Public because make_shared needs it. A model built without make() has no animation, and
    // animation() returns null.
    LineModel() : scene::Node("model") {}
    scene::Animation* animation() override { return animation_.get(); }

private:
    std::unique_ptr<scene::Animation> animation_;
};

TEST(SceneAnimation, TracksBlendByWeightAndCanBeRemoved) {
    auto line = LineModel::make();
    LineModel& model = *line;
    scene::Animation& a = *model.animation();
    unsigned raise = a.addTrack(1, 120), down = a.addTrack(361, 480);
    EXPECT_EQ(a.blendingWeight(0), 1.0f);  // the whole animation, until removed
    // Track 0 spans the whole animation and starts with weight 1. It is taken out here, or it
    // would join the mixes below.
    a.setBlendingWeight(0, 0);
    a.removeTrack(0);
    EXPECT_FALSE(a.hasTrack(0));
    EXPECT_EQ(a.tracks(), (std::vector<unsigned>{raise, down}));

    model.setLocation({-5, 0, 0});
    a.apply();  // no weight anywhere: the pose stays
    EXPECT_FLOAT_EQ(model.location().x, -5);

    struct Case {
        float raiseWeight, raisePosition, downWeight, downPosition, x;
    };
    // A position p picks frame first + p × (last - first): 0.5 in 1-120 is frame 60.5, so x is
    // 59.5. With two tracks x is the weighted mean: frames 1 and 361 have x 0 and 360, giving 180
    // at equal weights and (3 × 0 + 1 × 360) / 4 = 90 at 3 to 1.
    const Case cases[] = {
        {1, 0, 0, 0, 0},          // frame 1
        {1, 0.5f, 0, 0, 59.5f},   // half-way through 1-120
        {0, 0, 1, 1, 479},        // frame 480
        {1, 0, 1, 0, 180},        // frames 1 and 361, equal weights
        {3, 0, 1, 0, 90},         // weights are relative
    };
    for (const Case& c : cases) {
        a.setBlendingWeight(raise, c.raiseWeight);
        a.setTrackPosition(raise, c.raisePosition);
        a.setBlendingWeight(down, c.downWeight);
        a.setTrackPosition(down, c.downPosition);
        a.apply();
        EXPECT_NEAR(model.location().x, c.x, 1e-3) << c.raiseWeight << " " << c.downWeight;
    }

    // A cross-fade moves the weight over in full, an animation plays its
    // track from the first frame to the last.
    a.setBlendingWeight(raise, 1);
    a.setBlendingWeight(down, 0);
    model.runAction(scene::Sequence::make(
        {scene::CrossFadeTracks::make(raise, down, 0.001), scene::AnimateTrack::make(down, 4.0)}));
    // Exactly the cross-fade's length, so the fade finishes and no time is left over for the track
    // to advance.
    model.stepActions(0.001);
    EXPECT_FLOAT_EQ(a.blendingWeight(raise), 0);
    EXPECT_FLOAT_EQ(a.blendingWeight(down), 1);
    // Two of the track's four seconds put it half-way: frame 361 + 0.5 × 119 = 420.5, where x is
    // 419.5.
    model.stepActions(2.0);
    EXPECT_NEAR(a.trackPosition(down), 0.5, 1e-6);
    a.apply();
    EXPECT_NEAR(model.location().x, 360 + 59.5, 1e-3);

    a.removeTrack(down);
    EXPECT_EQ(a.blendingWeight(down), 0);
    a.setBlendingWeight(down, 1);  // a removed track stays removed
    EXPECT_FALSE(a.hasTrack(down));
}

// A current context drawing into a 64 x 64 target with depth and stencil.
class SceneGraphDrawing : public ::testing::Test {
protected:
    static constexpr int kGraphSide = 64;
    void SetUp() override {
        // The target's GL objects need a current context, so the context is created and made
        // current first. A failed ASSERT here leaves the remaining steps undone, and the test body
        // is then skipped.
        context_ = gl::Context::create();
        ASSERT_TRUE(context_) << gl::Context::lastError();
        ASSERT_TRUE(context_->makeCurrent());
        ASSERT_TRUE(target_.create(kGraphSide, kGraphSide, gl::OffscreenTarget::Attachment::Texture,
                                   gl::OffscreenTarget::Buffers::ColorDepthStencil))
            << target_.error();
        target_.bind();
    }
    void TearDown() override {
        // GL resources are released while the context is still current. TearDown also runs after a
        // SetUp that failed, so the scene and the context may be null here.
        if (scene_) scene_->releaseGL();
        target_.destroy();
        if (context_) context_->doneCurrent();
    }
    // Each call reads the target back again, so a loop over many pixels should keep one image
    // instead.
    int red(int x, int y) { return target_.read().pixel(x, y)[0]; }

    gl::ContextPtr context_;
    gl::OffscreenTarget target_;
    std::shared_ptr<scene::Scene> scene_;
};

// White ground seen from straight above, a light straight above it, and two
// overlapping 2 x 2 squares above the ground that only cast shadows.
TEST_F(SceneGraphDrawing, OverlappingShadowsDarkenOnceAndInvisibleCastersCastWhenAsked) {
    scene_ = std::make_shared<scene::Scene>();
    // The backdrop has no red, so a high red reading can come only from the ground.
    scene_->setBackdropColor({0, 0, 1, 1});
    auto camera = std::make_shared<scene::Camera>("camera");
    // Camera and light stand at the same point, so each shadow falls on just the pixels its square
    // would cover if it were visible.
    camera->setLocation({0, 10, 0});
    camera->setTargetLocation({0, scene::Scene::kShadowGroundY, 0});
    camera->setFieldOfView(60);
    scene_->addChild(camera);
    scene_->setActiveCamera(camera);
    auto light = std::make_shared<scene::Light>("lamp");
    light->setLocation({0, 10, 0});
    light->setShadowIntensityFactor(0.45f);
    scene_->addChild(light);
    auto ground = scene::PlaneNode::rectangle("ground", 40, 40);
    ground->setRotation({-90, 0, 0});
    ground->setLocation({0, scene::Scene::kShadowGroundY, 0});
    ground->setDiffuseColor({1, 1, 1, 1});
    ground->setEmissionColor({1, 1, 1, 1});
    scene_->addChild(ground);
    auto casters = scene::Node::nodeNamed("casters");
    for (float x : {-1.0f, 1.0f}) {
        // Each square is 4 units wide and centred at x -1 or 1, so they cover -3 to 1 and -1 to 3
        // and overlap in the middle 2 units. On the ground, further from the light, their shadows
        // are a little larger.
        auto square = scene::PlaneNode::rectangle("square", 4, 4);
        square->setRotation({-90, 0, 0});
        square->setLocation({x, 0, 0});
        casters->addChild(square);
    }
    // Both flags are set on the group alone, and the squares below it follow them.
    casters->setCastsShadows(true);
    casters->setVisible(false);
    scene_->addChild(casters);
    scene_->update(0);

    // Invisible casters cast nothing until asked to; the ground stays white.
    ASSERT_TRUE(scene_->draw(kGraphSide, kGraphSide));
    EXPECT_EQ(scene_->lastDrawStats().shadows, 0);
    const int c = kGraphSide / 2;
    EXPECT_GE(red(c, c), 250);

    // The switch is flipped in the scene's background work; waiting for that work before drawing
    // makes sure the next draw sees it.
    scene_->runInBackground([casters] { casters->setShouldCastShadowsWhenInvisible(true); });
    scene_->waitForBackgroundWork();
    ASSERT_TRUE(scene_->draw(kGraphSide, kGraphSide));
    EXPECT_EQ(scene_->lastDrawStats().shadows, 2);
    EXPECT_EQ(scene_->lastDrawStats().meshes, 1);  // the ground only
    // The view spans about 14.4 units of ground: a unit is ~4.4 pixels.
    // Overlap at the centre, one square 2.5 units left, bare ground far out.
    const int overlap = red(c, c), single = red(c - 11, c), bare = red(2, 2);
    // A factor of 0.45 leaves 55 percent of the brightness, about 140. Darkened twice, the overlap
    // would be 255 × 0.55 × 0.55, about 77, and would differ from the single shadow.
    EXPECT_NEAR(overlap, 255 * 0.55, 3);
    EXPECT_NEAR(single, overlap, 1);
    EXPECT_GE(bare, 250);
}

TEST_F(SceneGraphDrawing, ModelLoadsItsTreeAndDrawsOverTheBackdrop) {
    std::string error;
    auto model = scene::ModelNode::named("droneFin6.glb", &error);
    ASSERT_TRUE(model) << error;
    // The cast gives null both when no node has this name and when the node found is not a
    // MeshNode.
    auto body = std::dynamic_pointer_cast<scene::MeshNode>(model->getNodeNamed("doneBody"));
    ASSERT_TRUE(body);
    ASSERT_TRUE(body->mesh());
    EXPECT_FALSE(body->mesh()->normals.empty());
    ASSERT_TRUE(model->animation());

    scene_ = std::make_shared<scene::Scene>();
    scene_->setBackdropColor({0, 0, 0, 1});
    auto camera = std::make_shared<scene::Camera>("camera");
    camera->setLocation({0, 0.5f, 2.5f});
    camera->setTarget(model);
    scene_->addChild(camera);
    scene_->setActiveCamera(camera);
    auto light = std::make_shared<scene::Light>("lamp");
    light->setLocation({-1, 10, 2});
    scene_->addChild(light);
    scene_->addChild(model);
    scene_->update(0);
    ASSERT_TRUE(scene_->draw(kGraphSide, kGraphSide));
    EXPECT_GT(scene_->lastDrawStats().meshes, 5);
    const gl::Image picture = target_.read();
    int lit = 0;
    for (int y = 0; y < kGraphSide; ++y)
        for (int x = 0; x < kGraphSide; ++x) {
            const std::uint8_t* p = picture.pixel(x, y);
            // The backdrop sums to 0, so a pixel above 60 belongs to the model. The 40 pixels
            // asked for are about one percent of the 4096: enough to show that something is drawn,
            // not what it looks like.
            if (p[0] + p[1] + p[2] > 60) ++lit;
        }
    EXPECT_GT(lit, 40);

    // A textured plane shows its picture: the blades' clear corners let the
    // backdrop through, the hub does not.
    scene_->removeChild(model);
    auto fan = scene::PlaneNode::rectangle("fan", 2, 2, scene::Texture::named("fan1.png"));
    ASSERT_TRUE(fan->texture());
    fan->setEmissionColor({1, 1, 1, 1});
    // The camera was aimed at the model, which has just left the scene, so it gets a fixed point
    // to look at.
    camera->setTargetLocation({0, 0, 0});
    camera->setLocation({0, 0, 3.8f});
    scene_->addChild(fan);
    scene_->update(0);
    ASSERT_TRUE(scene_->draw(kGraphSide, kGraphSide));
    const gl::Image blades = target_.read();
    const int half = kGraphSide / 2;
    EXPECT_LT(blades.pixel(half - 24, half - 24)[1], 5);
    EXPECT_GT(blades.pixel(half, half)[1], 20);
}

TEST(SceneModelFiles, UnreadableFilesGiveNoModelAndAReason) {
    const auto folder = std::filesystem::path(fnd::container::tmpPath()) / "scene-model-files";
    std::filesystem::create_directories(folder);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The explicit length 12 in the truncated case keeps the zero bytes, as a plain literal would
    // end at the first of them. The last case is well-formed JSON whose scene lists no nodes: a
    // file that parses but holds nothing to show is refused too.
    const Case cases[] = {
        {"empty.glb", ""},
        {"garbage.glb", std::string(300, '\x55')},
        {"truncated.glb", std::string("glTF\x02\0\0\0\xff\xff\0\0", 12)},
        {"nothing.gltf", R"({"asset":{"version":"2.0"},"scenes":[{"nodes":[]}],"scene":0})"},
    };
    for (const Case& c : cases) {
        const auto path = folder / c.name;
        // The stream is a temporary, so the file is closed and complete before load opens it.
        // Binary mode keeps the bytes as given.
        std::ofstream(path, std::ios::binary) << c.bytes;
        std::string error;
        EXPECT_EQ(scene::ModelNode::load(path.string(), {}, &error), nullptr) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    std::string error;
    EXPECT_EQ(scene::ModelNode::named("noSuchModel.glb", &error), nullptr);
    EXPECT_FALSE(error.empty());
    // Relies on the loop above having written garbage.glb: a file that exists but is no picture
    // gives no texture.
    EXPECT_EQ(scene::Texture::fromFile((folder / "garbage.glb").string()), nullptr);
}

// A one-triangle model whose animation moves its node; the keys come as
// the test gives them (times, then x of each location).
std::string animatedTriangle(const std::vector<float>& times, const std::vector<float>& xs) {
    // Both lists need the same length, since one count, taken from times, goes into both of their
    // accessors. The binary data forms a single buffer, embedded in the JSON as base64.
    std::vector<std::uint8_t> bin;
    auto put = [&](const void* p, std::size_t n) {
        auto b = static_cast<const std::uint8_t*>(p);
        bin.insert(bin.end(), b, b + n);
    };
    const float positions[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    // Three indices and a spare one: 36 bytes of positions and 8 of indices make 44, so the floats
    // that follow start on a multiple of 4. The buffer view and the accessor cover only the first
    // three.
    const std::uint16_t indices[] = {0, 1, 2, 0};
    put(positions, sizeof positions);
    put(indices, sizeof indices);
    // Offsets are taken from the buffer as it grows: with four keys the times start at 44, the
    // locations at 60, and the whole is 108 bytes.
    const std::size_t timesAt = bin.size();
    put(times.data(), times.size() * 4);
    const std::size_t valuesAt = bin.size();
    for (float x : xs) {
        const float v[] = {x, 0, 0};
        put(v, sizeof v);
    }
    const std::string n = std::to_string(times.size());
    // Accessors 0 to 3 use the buffer views of the same number: positions, indices, times,
    // locations. The mesh and the sampler refer to them by these numbers, so a new block must not
    // shift the order.
    return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],)"
           R"("nodes":[{"name":"tri","mesh":0}],"meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],)"
           R"("animations":[{"samplers":[{"input":2,"output":3}],"channels":[{"sampler":0,"target":{"node":0,"path":"translation"}}]}],)"
           R"("buffers":[{"byteLength":)" + std::to_string(bin.size()) +
           R"(,"uri":"data:application/octet-stream;base64,)" + fnd::base64::encode(bin) + R"("}],)" +
           R"("bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":6},)" +
           R"({"buffer":0,"byteOffset":)" + std::to_string(timesAt) + R"(,"byteLength":)" + std::to_string(times.size() * 4) + "},"
           R"({"buffer":0,"byteOffset":)" + std::to_string(valuesAt) + R"(,"byteLength":)" + std::to_string(xs.size() * 12) + "}],"
           R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},)"
           R"({"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"},)"
           R"({"bufferView":2,"componentType":5126,"count":)" + n + R"(,"type":"SCALAR","min":[0],"max":[10]},)"
           R"({"bufferView":3,"componentType":5126,"count":)" + n + R"(,"type":"VEC3"}]})";
}

TEST(SceneModelFiles, AnimationKeysThatAreNotNumbersAreDropped) {
    const auto folder = std::filesystem::path(fnd::container::tmpPath()) / "scene-model-keys";
    std::filesystem::create_directories(folder);
    // JSON has no number for this value, so it travels as raw bits in the binary buffer.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto path = folder / "keys.gltf";
    // Four keys a second apart (frames 1, 31, 61, 91), one of them not a number.
    std::ofstream(path) << animatedTriangle({0, 1, 2, 3}, {0, nan, 20, 30});
    std::string error;
    auto model = scene::ModelNode::load(path.string(), {}, &error);
    ASSERT_TRUE(model) << error;
    scene::Animation* a = model->animation();
    ASSERT_TRUE(a);
    // At 30 frames a second the last key, at 3 s, is frame 1 + 90 = 91; dropping a key in the
    // middle does not shorten the animation.
    EXPECT_EQ(a->frameCount(), 91u);
    unsigned track = a->addTrack(1, 61);
    a->removeTrack(0);
    a->setBlendingWeight(track, 1);
    a->setTrackPosition(track, 0.25f);  // frame 16: between the good keys 0 and 20
    a->apply();
    auto tri = model->getNodeNamed("tri");
    ASSERT_TRUE(tri);
    // With the key at frame 31 gone, x runs from 0 at frame 1 to 20 at frame 61. Frame 16 is 15 of
    // those 60 frames in, so x is 20 × 15 / 60 = 5.
    EXPECT_NEAR(tri->location().x, 5, 1e-3);
}

}  // namespace
