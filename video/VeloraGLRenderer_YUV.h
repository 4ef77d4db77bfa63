#pragma once
// Draws planar YUV pictures, with grey mode, luminance scale and a
// scrolling stripe mark over over-exposed pixels. A picture is converted from
// YUV once, on the CPU, scaled to the output size (the drawable's): into RGBA
// rows kept bottom-up as GL keeps them, or, when the plain picture goes
// straight to the compositor, into its BGRA rows top-down (the faster
// conversion, and no turn on the way). The fragment shader (one RGBA
// texture) runs only for grey, a luminance scale or the mark, whose cost per
// pixel on a software rasteriser is several times the conversion's.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gl/Image.h"
#include "vt/PixelTransferSession.h"

#include "video/VeloraGLRenderer.h"

class VeloraGLRenderer_YUV : public VeloraGLRenderer {
public:
    static const char* const kVertexShader;
    static const char* const kFragmentShader;

    VeloraGLRenderer_YUV() = default;
    ~VeloraGLRenderer_YUV() override;  // needs the owner's context current

    bool isValid() const override { return converted_ != nullptr; }
    void resolveUniformsYUV(GLuint program) override;
    void setFrameSize(VideoSize size) override { frame_size_ = size; }
    void setFrame(const YUVFrameBuffer* frame) override;
    // How the converted rows lie.
    enum class Layout {
        GL,          // RGBA, the bottom row first
        Compositor,  // BGRA, the top row first
    };
    // The same for planes whose rows are bytesPerRow[i] apart, laid out as asked,
    // into `into` when it is of the output size and nobody reads it yet (a
    // picture the compositor is then given as it is), else into a picture of
    // its own. The converted picture is never written again.
    void setFramePlanes(const YUVFrameBuffer* frame, const std::size_t bytesPerRow[3], Layout layout = Layout::GL,
                        std::shared_ptr<gl::Image> into = nullptr);
    // The size pictures are converted to; a picture set before a change
    // keeps its size until the next one.
    void setOutputSize(int width, int height);
    // The converted picture, packed, as pixelsLayout() says (its order is
    // BGRA for the compositor's layout).
    const std::vector<std::uint8_t>& pixels() const;
    const std::shared_ptr<gl::Image>& converted() const { return converted_; }
    Layout pixelsLayout() const { return layout_; }
    // The converted picture laid out for GL: as it is, or a turned copy of it.
    const std::vector<std::uint8_t>& pixelsForGL();
    int pixelsWidth() const { return pixelsWidth_; }
    int pixelsHeight() const { return pixelsHeight_; }
    // No grey, no mark, luminance 1: the converted picture is what a draw
    // would give.
    bool drawsPlainPicture() const;
    // No mark: grey and the luminance scale are finished from the converted
    // picture without GL (finishConverted).
    bool finishesWithoutGL() const;
    // The converted picture in the compositor's layout, written into `into`
    // (of its size) as the shader draws it: each channel times the luminance
    // scale, greyed with BT.601's weights, clamped and rounded to bytes. False
    // when there is no such picture.
    bool finishConverted(gl::Image& into) const;
    // Lets go of the converted picture: nothing is drawn again until the next.
    void forgetConverted();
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
    GLint uniformSampler_ = -1;
    GLint uniformColorMatrix_ = -1;
    GLuint texture_ = 0;
    int textureWidth_ = 0, textureHeight_ = 0;
    bool textureStale_ = false;  // the pixels changed since the upload
    vt::PixelTransferSession transfer_;
    std::shared_ptr<gl::Image> converted_;
    Layout layout_ = Layout::GL;
    // The converted picture turned for GL when it was converted for the
    // compositor (a draw with the shader after a plain picture).
    std::vector<std::uint8_t> glPixels_;
    bool glPixelsCurrent_ = false;
    int pixelsWidth_ = 0, pixelsHeight_ = 0;
    int outputWidth_ = 0, outputHeight_ = 0;
    GLuint over_exposed_tex_ = 0;
    bool resolved_ = false;  // resolveUniformsYUV ran: the mark's texture is loaded or missing
    float over_exposed_tex_width_ = 0;
    GLint over_exposed_tex_uniform_ = -1;
    GLint over_exposed_param_ = -1;
    VideoSize frame_size_;
    GLint luminanceScale_uniform_ = -1;
    float luminanceScale_ = 1.0f;
    float enable_overexposedMark_ = 0;
    bool enable_grayScale_ = false;
};
