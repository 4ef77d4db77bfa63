/*
 * Advances and draws a tree of nodes with GL. An update steps actions, applies animations and then
 * refreshes the global transforms; a draw refreshes them again, collects meshes and shadow casters
 * in one walk, and renders opaque meshes, planar shadows and translucent meshes in that order. The
 * GL programs are built at the first draw that has a context and kept until releaseGL. The passes
 * share GL state such as the depth mask and the enabled arrays, so each one puts back what the
 * next relies on.
 */
#include "scene/Scene.h"

#include <algorithm>

#include "GlmBridge.h"
#include "MeshLayout.h"
#include "fnd/Console.h"
#include "gl/Shaders.h"
#include "scene/Animation.h"
#include "scene/MeshNode.h"

namespace scene {

namespace {

// Lit per vertex: with a directional light and flat faces it is the same
// as per pixel, and the fragments (most of a frame on a software
// rasteriser) stay cheap. TEXTURED is defined for the textured variant.
const char* const kLitVertexShader = R"(
attribute vec3 a_position;
attribute vec3 a_normal;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_mvp;
uniform mat3 u_normalMatrix;
uniform float u_normalSign;
uniform vec4 u_diffuse;
uniform vec3 u_emission;
uniform vec3 u_lightDirection;
uniform float u_lightOn;
uniform float u_shininess;
varying vec4 v_color;
varying vec3 v_light;
varying float v_highlight;
#ifdef TEXTURED
varying vec2 v_texCoord;
#endif
void main() {
    gl_Position = u_mvp * vec4(a_position, 1.0);
    float lambert = 1.0;
    if (u_lightOn > 0.5) {
        vec3 n = u_normalMatrix * a_normal * u_normalSign;
        float len = length(n);
        lambert = len > 0.0 ? max(dot(n / len, u_lightDirection), 0.0) : 0.0;
    }
    v_light = min(u_emission + u_diffuse.rgb * (0.35 + 0.65 * lambert), vec3(1.0));
    v_highlight = u_shininess > 0.0 ? 0.25 * pow(lambert, u_shininess) : 0.0;
    v_color = a_color;
#ifdef TEXTURED
    v_texCoord = a_texCoord;
#endif
})";

// The highlight is added after the base colour is multiplied by the light, so it shows even on a
// black surface. u_alpha carries the diffuse alpha and the tree opacity, which is why v_light has
// no alpha of its own.
const char* const kLitFragmentShader = R"(
precision mediump float;
uniform float u_alpha;
varying vec4 v_color;
varying vec3 v_light;
varying float v_highlight;
#ifdef TEXTURED
uniform sampler2D u_texture;
varying vec2 v_texCoord;
#endif
void main() {
    vec4 base = v_color;
#ifdef TEXTURED
    base *= texture2D(u_texture, v_texCoord);
    // Cut-out pictures (propeller blades) leave no depth where they are clear.
    if (base.a < 0.02) discard;
#endif
    gl_FragColor = vec4(min(base.rgb * v_light + v_highlight, vec3(1.0)), base.a * u_alpha);
})";

const char* const kShadowVertexShader = R"(
attribute vec3 a_position;
uniform mat4 u_mvp;
void main() { gl_Position = u_mvp * vec4(a_position, 1.0); })";

const char* const kShadowFragmentShader = R"(
precision mediump float;
uniform vec4 u_color;
void main() { gl_FragColor = u_color; })";

// Returns 0 on failure, with the reason logged and the GL objects made so far deleted. The defines
// go in front of both stages, so the varyings they switch on match at link time.
GLuint buildProgram(const char* vs, const char* fs, const char* defines = "") {
    std::string log;
    GLuint v = gl::compileShader(GL_VERTEX_SHADER, std::string(defines) + vs, &log);
    GLuint f = v ? gl::compileShader(GL_FRAGMENT_SHADER, std::string(defines) + fs, &log) : 0;
    if (!v || !f) {
        fnd::consoleLog("scene: shader not compiled: %s", log);
        // Only the vertex shader can exist here: the fragment shader either failed or was not
        // tried.
        if (v) glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    // Attribute slots take effect at the next link, so they are bound before it. Fixed slots let
    // one vertex layout serve the lit and the shadow programs.
    glBindAttribLocation(p, detail::kPositionAttribute, "a_position");
    glBindAttribLocation(p, detail::kNormalAttribute, "a_normal");
    glBindAttribLocation(p, detail::kColorAttribute, "a_color");
    glBindAttribLocation(p, detail::kTexCoordAttribute, "a_texCoord");
    bool linked = gl::linkProgram(p, &log);
    // GL keeps attached shaders until their program is deleted, so they can be let go whether or
    // not the link worked.
    glDeleteShader(v);
    glDeleteShader(f);
    if (!linked) {
        fnd::consoleLog("scene: program not linked: %s", log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Projects onto the plane y = groundY along the direction towards a
// directional light.
glm::mat4 planarShadowMatrix(glm::vec3 towardsLight, float groundY) {
    // Dotted with a point, this gives its height above the ground.
    glm::vec4 plane(0, 1, 0, -groundY);
    glm::vec4 light(towardsLight, 0);
    float d = glm::dot(plane, light);
    glm::mat4 m(0.0f);
    // The result is d × point - light × height. With the light at (1, 1, 0) and the ground at 0, d
    // is 1 and (3, 5, 2) moves by -5 × (1, 1, 0) to (-2, 0, 2). The resulting w is d, so the light
    // must stand above the horizon.
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) m[col][row] = (row == col ? d : 0.0f) - light[row] * plane[col];
    return m;
}

}  // namespace

// The lit program's uniforms, looked up once.
struct LitProgram {
    GLuint id = 0;
    // GL reports -1 for a uniform the program lacks and ignores writes to it, so the plain variant
    // needs no special case for u_texture.
    GLint mvp = -1, normalMatrix = -1, normalSign = -1, diffuse = -1, emission = -1, alpha = -1, shininess = -1;
    GLint lightDirection = -1, lightOn = -1, texture = -1;

    bool build(const char* defines) {
        id = buildProgram(kLitVertexShader, kLitFragmentShader, defines);
        if (!id) return false;
        mvp = glGetUniformLocation(id, "u_mvp");
        normalMatrix = glGetUniformLocation(id, "u_normalMatrix");
        normalSign = glGetUniformLocation(id, "u_normalSign");
        diffuse = glGetUniformLocation(id, "u_diffuse");
        emission = glGetUniformLocation(id, "u_emission");
        alpha = glGetUniformLocation(id, "u_alpha");
        shininess = glGetUniformLocation(id, "u_shininess");
        lightDirection = glGetUniformLocation(id, "u_lightDirection");
        lightOn = glGetUniformLocation(id, "u_lightOn");
        texture = glGetUniformLocation(id, "u_texture");
        return true;
    }
    void release() {
        if (id) glDeleteProgram(id);
        // With the id zeroed, a second release does nothing and ensure builds the program again.
        id = 0;
    }
};

// Holds the three programs that draw uses. Their ids mean something only in the context they were
// built in, so they must be released while it is current.
class Renderer {
public:
    // Builds just what is still missing, so a program that failed is tried again on the next draw
    // while the finished ones are kept.
    bool ensure() {
        if (!plain_.id && !plain_.build("")) return false;
        if (!textured_.id && !textured_.build("#define TEXTURED\n")) return false;
        if (!shadow_) shadow_ = buildProgram(kShadowVertexShader, kShadowFragmentShader);
        return shadow_ != 0;
    }

    void release() {
        plain_.release();
        textured_.release();
        if (shadow_) glDeleteProgram(shadow_);
        shadow_ = 0;
    }

    LitProgram plain_, textured_;
    GLuint shadow_ = 0;
};

Scene::Scene() : Node("Scene"), loader_(dispatch::createSerialQueue(kBackgroundLoaderLabel)) {}

// The loader's work holds what it needs itself; the queue, going away,
// lets its worker finish. No wait here: at teardown the queues may have
// stopped already, and a sync onto a stopped queue never returns.
Scene::~Scene() = default;

void Scene::setUp() {
    if (setUp_) return;
    // Set before initializeScene, so a nested call to setUp returns at once instead of building
    // the scene twice.
    setUp_ = true;
    initializeScene();
    updateTransforms(nullptr);
}

// Unlike setUp this has no guard: onOpen runs on each call, with open_ already true.
void Scene::open() {
    open_ = true;
    onOpen();
}

void Scene::runInBackground(dispatch::Work work) { loader_->async(std::move(work)); }

void Scene::waitForBackgroundWork() { loader_->drain(); }

void Scene::update(double seconds) {
    // A clock that steps back counts as no time passed; the rest of the update still runs.
    if (seconds < 0) seconds = 0;
    stepActions(seconds);
    visit([](Node& n) {
        if (Animation* a = n.animation()) a->apply();
    });
    // Runs after actions and animations but before the transforms, so nodes moved here reach their
    // new global place in the same update.
    updateBeforeTransform(seconds);
    updateTransforms(nullptr);
}

bool Scene::draw(int width, int height) {
    // Reset ahead of the early returns, so a frame that is not drawn does not keep the counts of
    // the one before.
    stats_ = {};
    if (width <= 0 || height <= 0 || !detail::hasCurrentContext()) return false;
    if (!renderer_) renderer_ = std::make_unique<Renderer>();
    if (!renderer_->ensure()) return false;
    // Nodes may have moved since the last update, and the light and the meshes below read cached
    // global transforms.
    updateTransforms(nullptr);

    GLint stencilBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    glViewport(0, 0, width, height);
    glClearColor(backdrop_.r, backdrop_.g, backdrop_.b, backdrop_.a);
    glClearDepthf(1);
    glClearStencil(0);
    // glClear obeys the depth mask; with writes off the old depth would stay.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    std::vector<MeshNode*> drawn, casters;
    Light* light = nullptr;
    visit([&](Node& n) {
        // The first visible light in tree order is used and later ones are ignored.
        if (!light)
            if (auto* l = dynamic_cast<Light*>(&n); l && l->visibleInTree()) light = l;
        auto* m = dynamic_cast<MeshNode*>(&n);
        if (!m || !m->hasContent()) return;
        bool visible = m->visibleInTree();
        // Opacity 0 drops the mesh here but not its shadow, since the caster test below looks at
        // visibility alone.
        if (visible && m->opacityInTree() > 0) drawn.push_back(m);
        if (m->castsShadows() && (visible || m->shouldCastShadowsWhenInvisible())) casters.push_back(m);
    });
    // Opaque meshes first, then the translucent ones over them; each group
    // in drawing order.
    std::stable_sort(drawn.begin(), drawn.end(), [](MeshNode* a, MeshNode* b) {
        bool ta = a->isTranslucent(), tb = b->isTranslucent();
        // Puts a first exactly when b is the translucent one. Meshes with equal drawing order keep
        // their tree order, as the sort is stable.
        if (ta != tb) return tb;
        return a->drawingOrder() < b->drawingOrder();
    });

    glm::mat4 view(1.0f), projection;
    float aspect = float(width) / float(height);
    if (camera_) {
        view = detail::toGlm(camera_->viewMatrix());
        projection = detail::toGlm(camera_->projectionMatrix(aspect));
    } else {
        view = glm::lookAt(glm::vec3(0, 0, 10), glm::vec3(0), glm::vec3(0, 1, 0));
        projection = glm::perspective(glm::radians(Camera::kDefaultFieldOfView), aspect, 0.1f, 1000.0f);
    }
    glm::mat4 viewProjection = projection * view;
    glm::vec3 towardsLight(0, 1, 0);
    if (light) {
        // The light's place is read as a direction from the origin, so distance does not matter:
        // (3, 4, 0) gives (0.6, 0.8, 0). At the origin there is no direction, and straight up
        // stays.
        glm::vec3 l = detail::toGlm(light->globalLocation());
        if (glm::length(l) > 1e-6f) towardsLight = glm::normalize(l);
    }

    glEnable(GL_DEPTH_TEST);
    // Equal depth passes, so of two coplanar meshes the one drawn later shows on top.
    glDepthFunc(GL_LEQUAL);
    // Both sides are drawn, so a flat mesh can also be seen from behind.
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_STENCIL_TEST);

    // Each vertex is interleaved as position, normal, texture coordinate and colour, starting at
    // floats 0, 3, 6 and 8. With all false only the position is set up, which is what the shadow
    // program reads.
    auto bindMesh = [](MeshNode& m, bool all) {
        glBindBuffer(GL_ARRAY_BUFFER, m.vertexBuffer());
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indexBuffer());
        const GLsizei stride = detail::kFloatsPerVertex * sizeof(float);
        // With a buffer bound, GL takes the pointer as a byte offset: at(6) is 24.
        auto at = [](int floats) { return reinterpret_cast<const void*>(std::uintptr_t(floats) * sizeof(float)); };
        glEnableVertexAttribArray(detail::kPositionAttribute);
        glVertexAttribPointer(detail::kPositionAttribute, 3, GL_FLOAT, GL_FALSE, stride, at(0));
        if (!all) return;
        glEnableVertexAttribArray(detail::kNormalAttribute);
        glVertexAttribPointer(detail::kNormalAttribute, 3, GL_FLOAT, GL_FALSE, stride, at(3));
        glEnableVertexAttribArray(detail::kTexCoordAttribute);
        glVertexAttribPointer(detail::kTexCoordAttribute, 2, GL_FLOAT, GL_FALSE, stride, at(6));
        glEnableVertexAttribArray(detail::kColorAttribute);
        glVertexAttribPointer(detail::kColorAttribute, 4, GL_FLOAT, GL_FALSE, stride, at(8));
    };

    auto drawMeshes = [&](std::vector<MeshNode*>::const_iterator begin, std::vector<MeshNode*>::const_iterator end,
                          bool translucent) {
        // Translucent meshes test depth but do not write it, so they cannot hide one another.
        glDepthMask(translucent ? GL_FALSE : GL_TRUE);
        LitProgram* current = nullptr;
        for (auto it = begin; it != end; ++it) {
            MeshNode* m = *it;
            // Must come before bindMesh, which uses the buffers; a mesh without them is skipped
            // and not counted.
            if (!m->createGLBuffers()) continue;
            GLuint texture = m->texture() ? m->texture()->glName() : 0;
            LitProgram* p = texture ? &renderer_->textured_ : &renderer_->plain_;
            // Light and sampler settings belong to the program, so they are sent only when it
            // changes. Each pass starts from null and sends them afresh.
            if (p != current) {
                current = p;
                glUseProgram(p->id);
                glUniform3f(p->lightDirection, towardsLight.x, towardsLight.y, towardsLight.z);
                glUniform1f(p->lightOn, light ? 1.0f : 0.0f);
                glUniform1i(p->texture, 0);
            }
            glm::mat4 model = detail::toGlm(m->globalTransform());
            glm::mat4 mvp = viewProjection * model;
            // The inverse transpose keeps normals at right angles to an unevenly scaled surface:
            // scale (2, 1, 1) becomes (0.5, 1, 1). The shader divides by the length afterwards.
            glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(model)));
            glUniformMatrix4fv(p->mvp, 1, GL_FALSE, glm::value_ptr(mvp));
            glUniformMatrix3fv(p->normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
            glUniform1f(p->normalSign, m->normalsFlipped() ? -1.0f : 1.0f);
            Color d = m->diffuseColor(), e = m->emissionColor();
            glUniform4f(p->diffuse, d.r, d.g, d.b, d.a);
            glUniform3f(p->emission, e.r, e.g, e.b);
            // A diffuse alpha of 0.5 at a tree opacity of 0.5 gives 0.25.
            glUniform1f(p->alpha, d.a * m->opacityInTree());
            glUniform1f(p->shininess, m->shininess());
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, texture);
            bindMesh(*m, true);
            glDrawElements(GL_TRIANGLES, GLsizei(m->mesh()->indices.size()), GL_UNSIGNED_SHORT, nullptr);
            ++stats_.meshes;
        }
        glDepthMask(GL_TRUE);
        // The shadow pass sets up positions only, so the other arrays must not stay enabled; the
        // position array is left on for it.
        glDisableVertexAttribArray(detail::kNormalAttribute);
        glDisableVertexAttribArray(detail::kTexCoordAttribute);
        glDisableVertexAttribArray(detail::kColorAttribute);
    };
    // The sort put the translucent meshes last, so the first one found splits the list in two.
    auto firstTranslucent =
        std::find_if(drawn.cbegin(), drawn.cend(), [](MeshNode* m) { return m->isTranslucent(); });
    drawMeshes(drawn.cbegin(), firstTranslucent, false);

    // Planar shadows: every caster flattened onto the ground along the
    // light; the stencil lets each pixel darken once, however many
    // casters overlap there. Before the translucent meshes, which the
    // shadows would darken through.
    if (light && towardsLight.y > 1e-3f && !casters.empty()) {
        // The light is above the horizon here, which keeps w of the flattened points positive.
        GLuint sp = renderer_->shadow_;
        glUseProgram(sp);
        glUniform4f(glGetUniformLocation(sp, "u_color"), 0, 0, 0, light->shadowIntensityFactor());
        GLint shadowMvpAt = glGetUniformLocation(sp, "u_mvp");
        glm::mat4 flatten = planarShadowMatrix(towardsLight, kShadowGroundY);
        // Without stencil bits the shadows are still drawn, but overlaps darken twice: at a factor
        // of 0.5 the ground keeps 0.25 instead of 0.5.
        if (stencilBits > 0) {
            glEnable(GL_STENCIL_TEST);
            // A pixel passes while its stencil is 0, and drawing raises it to 1, so a second
            // caster fails there. Fragments that fail the depth test leave it at 0.
            glStencilFunc(GL_EQUAL, 0, 0xFF);
            glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
        }
        glDepthMask(GL_FALSE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pulls the shadows slightly towards the viewer, so they win over a ground mesh at the
        // same height.
        glPolygonOffset(-1.0f, -1.0f);
        for (MeshNode* m : casters) {
            if (!m->createGLBuffers()) continue;
            // Read from the right: the mesh goes to world space, is flattened there, and is then
            // projected.
            glm::mat4 mvp = viewProjection * flatten * detail::toGlm(m->globalTransform());
            glUniformMatrix4fv(shadowMvpAt, 1, GL_FALSE, glm::value_ptr(mvp));
            bindMesh(*m, false);
            glDrawElements(GL_TRIANGLES, GLsizei(m->mesh()->indices.size()), GL_UNSIGNED_SHORT, nullptr);
            ++stats_.shadows;
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDepthMask(GL_TRUE);
        glDisable(GL_STENCIL_TEST);
    }
    drawMeshes(firstTranslucent, drawn.cend(), true);
    glDisableVertexAttribArray(detail::kPositionAttribute);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    return true;
}

void Scene::releaseGL() {
    bool current = detail::hasCurrentContext();
    visit([](Node& n) {
        if (auto* m = dynamic_cast<MeshNode*>(&n)) m->releaseGL();
    });
    // Programs can be deleted only with a context current. The object is dropped either way, so
    // the next draw starts with a new one.
    if (renderer_ && current) renderer_->release();
    renderer_.reset();
}

}  // namespace scene
