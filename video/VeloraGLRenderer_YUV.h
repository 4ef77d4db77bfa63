#pragma once
// Draws planar YUV pictures: three luminance textures turned into RGB in the
// fragment shader, with grey mode, luminance scale and a scrolling stripe
// mark over over-exposed pixels.

#include <cstddef>
#include <string>

#include "video/VeloraGLRenderer.h"

class VeloraGLRenderer_YUV : public VeloraGLRenderer {
public:
    static const char* const kVertexShader;
    static const char* const kFragmentShader;

    VeloraGLRenderer_YUV() = default;
    ~VeloraGLRenderer_YUV() override;  // needs the owner's context current

    bool isValid() const override { return texturesYUV_[0] != 0; }
    void resolveUniformsYUV(GLuint program) override;
    void setFrameSize(VideoSize size) override { frame_size_ = size; }
    void setFrame(const YUVFrameBuffer* frame) override;
    // The same for planes whose rows are bytesPerRow[i] apart.
    void setFramePlanes(const YUVFrameBuffer* frame, const std::size_t bytesPerRow[3]);
    void setLuminanceScale(float scale) override { luminanceScale_ = scale; }
    void setEnableGrayScale(bool enable) override { enable_grayScale_ = enable; }
    void setEnableOverexposedMark(float threshold) override { enable_overexposedMark_ = threshold; }
    bool prepareRender() override;

    // Texture of a bundle image, or 0 ("Failed to load image %@").
    GLuint LoadTexture(const std::string& imageName);
    void deleteTextures();

    float luminanceScale() const { return luminanceScale_; }
    bool enableGrayScale() const { return enable_grayScale_; }
    float enableOverexposedMark() const { return enable_overexposedMark_; }
    GLuint overExposedTexture() const { return over_exposed_tex_; }

    // Mark animation state (file-scope in the drawing thread); tests reset it.
    static void resetZebraForTesting();
    static float zebraPhase();

private:
    GLint uniformSamplersYUV_[3] = {-1, -1, -1};
    GLint uniformYUVMatrix_ = -1;
    GLuint texturesYUV_[3] = {0, 0, 0};
    int textureWidth_ = 0, textureHeight_ = 0;
    GLuint over_exposed_tex_ = 0;
    float over_exposed_tex_width_ = 0;
    GLint over_exposed_tex_uniform_ = -1;
    GLint over_exposed_param_ = -1;
    VideoSize frame_size_;
    GLint luminanceScale_uniform_ = -1;
    float luminanceScale_ = 1.0f;
    float enable_overexposedMark_ = 0;
    bool enable_grayScale_ = false;
};
