#pragma once
// A small fixed-function style effect on GLES 2: a constant colour, one
// directional light with a diffuse colour, one texture unit (replace,
// modulate or decal), projection and model-view. prepareToDraw() picks one
// of a few small programs, compiled once per context, and sets its
// uniforms. Streams: attribute 0 position (vec3), 1 normal (vec3), 3 texture
// coordinate (vec2).

#include <cstdint>
#include <string>

#include "gl/GL.h"
#include "scene/Matrix.h"

namespace scene {

enum VertexAttrib : GLuint {
    VertexAttribPosition = 0,
    VertexAttribNormal = 1,
    VertexAttribColor = 2,
    VertexAttribTexCoord0 = 3,
};

struct EffectPropertyTransform {
    Mat4 projectionMatrix;
    Mat4 modelviewMatrix;
};

struct EffectPropertyLight {
    bool enabled = false;
    // In eye coordinates; w 0: a direction towards the light.
    Vec4 position{0, 0, 1, 0};
    Vec4 ambientColor{0, 0, 0, 1};
    Vec4 diffuseColor{1, 1, 1, 1};
};

struct EffectPropertyMaterial {
    Vec4 ambientColor{0.2f, 0.2f, 0.2f, 1};
    Vec4 diffuseColor{0.8f, 0.8f, 0.8f, 1};
};

enum class TextureEnvMode { Replace, Modulate, Decal };

struct EffectPropertyTexture {
    // Sampled only when enabled and name is not 0.
    bool enabled = true;
    GLuint name = 0;
    GLenum target = GL_TEXTURE_2D;
    TextureEnvMode envMode = TextureEnvMode::Modulate;
};

class BaseEffect {
public:
    BaseEffect() = default;

    // Unlit colour: the constant colour when used, else white.
    bool useConstantColor() const { return useConstantColor_; }
    void setUseConstantColor(bool use) { useConstantColor_ = use; }
    Vec4 constantColor() const { return constantColor_; }
    void setConstantColor(Vec4 color) { constantColor_ = color; }
    // Added to every lit colour (times the material's ambient colour).
    Vec4 lightModelAmbientColor() const { return lightModelAmbientColor_; }
    void setLightModelAmbientColor(Vec4 color) { lightModelAmbientColor_ = color; }

    EffectPropertyTransform& transform() { return transform_; }
    const EffectPropertyTransform& transform() const { return transform_; }
    EffectPropertyLight& light0() { return light0_; }
    const EffectPropertyLight& light0() const { return light0_; }
    EffectPropertyMaterial& material() { return material_; }
    const EffectPropertyMaterial& material() const { return material_; }
    EffectPropertyTexture& texture2d0() { return texture2d0_; }
    const EffectPropertyTexture& texture2d0() const { return texture2d0_; }

    // Uses the program for the current settings in the current context and
    // sets its uniforms (and binds the texture to unit 0). False without a
    // current context or when the program does not build (logged once).
    bool prepareToDraw();

    // Which program prepareToDraw chose last (tests, logs).
    enum class Program { None, ConstantColor, Lit, LitTexture, ColorTexture };
    Program lastProgram() const { return lastProgram_; }
    static const char* programName(Program program);
    // Programs compiled so far in the context current now (tests).
    static int compiledProgramCount();

private:
    bool useConstantColor_ = true;
    Vec4 constantColor_{1, 1, 1, 1};
    Vec4 lightModelAmbientColor_{0.2f, 0.2f, 0.2f, 1};
    EffectPropertyTransform transform_;
    EffectPropertyLight light0_;
    EffectPropertyMaterial material_;
    EffectPropertyTexture texture2d0_;
    Program lastProgram_ = Program::None;
};

}  // namespace scene
