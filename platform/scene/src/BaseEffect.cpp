/*
 * Draws with a small fixed set of shader programs in place of a fixed-function pipeline.
 * prepareToDraw() picks a program from the light and texture settings, fetches it from a
 * per-context cache that compiles it on first use, and loads the uniforms from the effect's state.
 * The caller then issues its draw call with the program still in use, feeding vertices through the
 * attribute slots bound in build().
 */
#include "scene/BaseEffect.h"

#include <array>
#include <map>
#include <string>

#include "fnd/Console.h"
#include "gl/Context.h"
#include "gl/Shaders.h"

namespace scene {

namespace {

// Lighting is worked out per vertex in eye space, so u_lightPosition must already be in eye space.
// With w = 0 it is a direction towards the light; otherwise it is a point, and the vertex position
// is subtracted from it. The lit alpha comes from the diffuse colour alone.
constexpr const char* kEffectVertexShader = R"(
attribute vec4 a_position;
attribute vec3 a_normal;
attribute vec2 a_texCoord;
uniform mat4 u_modelViewProjection;
uniform vec4 u_color;
#ifdef LIGHTING
uniform mat4 u_modelView;
uniform mat3 u_normalMatrix;
uniform vec4 u_lightPosition;
uniform vec4 u_ambient;
uniform vec4 u_diffuse;
#endif
varying vec4 v_color;
varying vec2 v_texCoord;
void main() {
    gl_Position = u_modelViewProjection * a_position;
#ifdef LIGHTING
    vec3 n = normalize(u_normalMatrix * a_normal);
    vec3 l = u_lightPosition.w == 0.0
        ? normalize(u_lightPosition.xyz)
        : normalize(u_lightPosition.xyz - (u_modelView * a_position).xyz);
    v_color = vec4(u_ambient.rgb + u_diffuse.rgb * max(dot(n, l), 0.0), u_diffuse.a);
#else
    v_color = u_color;
#endif
    v_texCoord = a_texCoord;
}
)";

// Mode 0 replaces the colour with the texel, lighting included; mode 1 multiplies the two; other
// modes lay the texel over the colour by its alpha and keep the colour's own alpha.
constexpr const char* kEffectFragmentShader = R"(
precision mediump float;
varying vec4 v_color;
varying vec2 v_texCoord;
#ifdef TEXTURE
uniform sampler2D u_texture;
uniform int u_envMode;
#endif
void main() {
    vec4 c = v_color;
#ifdef TEXTURE
    vec4 t = texture2D(u_texture, v_texCoord);
    if (u_envMode == 0) c = t;
    else if (u_envMode == 1) c = c * t;
    else c = vec4(mix(c.rgb, t.rgb, t.a), c.a);
#endif
    gl_FragColor = c;
}
)";

struct CompiledProgram {
    // Set before building, so a program that fails is logged once per context and not compiled
    // again on every draw.
    bool tried = false;
    GLuint program = 0;
    // GL silently ignores uniform writes to location -1, so a program may lack some of these.
    GLint modelViewProjection = -1, color = -1, modelView = -1, normalMatrix = -1, lightPosition = -1, ambient = -1,
          diffuse = -1, texture = -1, envMode = -1;
};

constexpr int kProgramCount = 4;
using ContextPrograms = std::array<CompiledProgram, kProgramCount>;

// Per context (by its identifier, never reused); main thread only, as the
// views that draw with effects. Entries of contexts that are gone are dropped
// when a new context first draws.
std::map<std::uint64_t, ContextPrograms>& programsByContext() {
    static std::map<std::uint64_t, ContextPrograms> programs;
    return programs;
}

// None has no slot in the table, so this relies on the four real programs being numbered 1 to 4.
int indexOf(BaseEffect::Program p) { return int(p) - 1; }

// Both shaders share one source per stage, and the defines put in front select the variant.
// Returns 0 on failure, with the GL objects made so far deleted.
GLuint build(bool lighting, bool texture, std::string* log) {
    std::string defines;
    if (lighting) defines += "#define LIGHTING 1\n";
    if (texture) defines += "#define TEXTURE 1\n";
    const GLuint vs = gl::compileShader(GL_VERTEX_SHADER, defines + kEffectVertexShader, log);
    if (!vs) return 0;
    const GLuint fs = gl::compileShader(GL_FRAGMENT_SHADER, defines + kEffectFragmentShader, log);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Attribute locations take effect at link time, so they must be bound before linking. Fixed
    // slots let the same vertex setup serve all the programs.
    glBindAttribLocation(program, VertexAttribPosition, "a_position");
    glBindAttribLocation(program, VertexAttribNormal, "a_normal");
    glBindAttribLocation(program, VertexAttribTexCoord0, "a_texCoord");
    const bool linked = gl::linkProgram(program, log);
    // GL keeps an attached shader until its program is deleted, so these can go now whatever the
    // link gave.
    glDeleteShader(vs);
    glDeleteShader(fs);
    if (!linked) {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// Null without a current context or when the build failed. The pointer leads into the cache and
// lasts until its context's entry is dropped.
const CompiledProgram* programFor(BaseEffect::Program which) {
    const std::uint64_t context = gl::Context::currentIdentifier();
    if (context == 0) return nullptr;
    auto& all = programsByContext();
    if (all.find(context) == all.end()) {
        // A new context: forget those that are gone (their programs went with them).
        std::erase_if(all, [](const auto& entry) { return !gl::Context::isLive(entry.first); });
    }
    CompiledProgram& p = all[context][std::size_t(indexOf(which))];
    if (!p.tried) {
        p.tried = true;
        const bool lighting = which == BaseEffect::Program::Lit || which == BaseEffect::Program::LitTexture;
        const bool texture = which == BaseEffect::Program::LitTexture || which == BaseEffect::Program::ColorTexture;
        std::string log;
        p.program = build(lighting, texture, &log);
        if (!p.program) {
            fnd::consoleLog("BaseEffect: the %s program does not build: %s", BaseEffect::programName(which), log);
        } else {
            const GLuint g = p.program;
            p.modelViewProjection = glGetUniformLocation(g, "u_modelViewProjection");
            p.color = glGetUniformLocation(g, "u_color");
            p.modelView = glGetUniformLocation(g, "u_modelView");
            p.normalMatrix = glGetUniformLocation(g, "u_normalMatrix");
            p.lightPosition = glGetUniformLocation(g, "u_lightPosition");
            p.ambient = glGetUniformLocation(g, "u_ambient");
            p.diffuse = glGetUniformLocation(g, "u_diffuse");
            p.texture = glGetUniformLocation(g, "u_texture");
            p.envMode = glGetUniformLocation(g, "u_envMode");
        }
    }
    return p.program ? &p : nullptr;
}

Vec4 times(Vec4 a, Vec4 b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
Vec4 plus(Vec4 a, Vec4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }

}  // namespace

const char* BaseEffect::programName(Program program) {
    switch (program) {
    case Program::None: return "none";
    case Program::ConstantColor: return "constant colour";
    case Program::Lit: return "lit";
    case Program::LitTexture: return "lit texture";
    case Program::ColorTexture: return "colour texture";
    }
    return "?";
}

// Counts the programs built successfully in the current context; without a context no entry is
// found and the result is 0.
int BaseEffect::compiledProgramCount() {
    const std::uint64_t context = gl::Context::currentIdentifier();
    auto& all = programsByContext();
    auto it = all.find(context);
    if (it == all.end()) return 0;
    int n = 0;
    for (const auto& p : it->second) n += p.program != 0;
    return n;
}

// On false no program has been put in use and the caller should not draw. An enabled texture with
// name 0 counts as no texture.
bool BaseEffect::prepareToDraw() {
    const bool textured = texture2d0_.enabled && texture2d0_.name != 0;
    Program which = light0_.enabled ? (textured ? Program::LitTexture : Program::Lit)
                                    : (textured ? Program::ColorTexture : Program::ConstantColor);
    const CompiledProgram* p = programFor(which);
    if (!p) {
        lastProgram_ = Program::None;
        return false;
    }
    lastProgram_ = which;
    glUseProgram(p->program);
    // The projection stands on the left, so a vertex goes through the modelview matrix first.
    const Mat4 mvp = multiply(transform_.projectionMatrix, transform_.modelviewMatrix);
    glUniformMatrix4fv(p->modelViewProjection, 1, GL_FALSE, mvp.data());
    const Vec4 color = useConstantColor_ ? constantColor_ : Vec4{1, 1, 1, 1};
    // The lit variants do not use u_color, so there this write has no effect.
    glUniform4f(p->color, color.x, color.y, color.z, color.w);
    if (light0_.enabled) {
        const Mat4 n = normalMatrix(transform_.modelviewMatrix);
        // Takes the upper-left 3 x 3 column by column, skipping elements 3, 7 and 11, which belong
        // to the fourth row.
        const float n3[9] = {n.m[0], n.m[1], n.m[2], n.m[4], n.m[5], n.m[6], n.m[8], n.m[9], n.m[10]};
        glUniformMatrix4fv(p->modelView, 1, GL_FALSE, transform_.modelviewMatrix.data());
        glUniformMatrix3fv(p->normalMatrix, 1, GL_FALSE, n3);
        glUniform4f(p->lightPosition, light0_.position.x, light0_.position.y, light0_.position.z, light0_.position.w);
        // The scene's ambient light and the lamp's own are each tinted by the material, then
        // added: 0.2 and 0.1 on a material of 0.5 give 0.15.
        const Vec4 ambient = plus(times(lightModelAmbientColor_, material_.ambientColor),
                                  times(light0_.ambientColor, material_.ambientColor));
        const Vec4 diffuse = times(light0_.diffuseColor, material_.diffuseColor);
        glUniform4f(p->ambient, ambient.x, ambient.y, ambient.z, ambient.w);
        glUniform4f(p->diffuse, diffuse.x, diffuse.y, diffuse.z, diffuse.w);
    }
    if (textured) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(texture2d0_.target, texture2d0_.name);
        glUniform1i(p->texture, 0);
        // The enumerator's number is what the fragment shader compares, so the two must stay in
        // step.
        glUniform1i(p->envMode, int(texture2d0_.envMode));
    }
    return true;
}

}  // namespace scene
