/*
 * Converts planar YUV pictures to packed RGBA or BGRA on the CPU, then either exposes those bytes,
 * finishes grey and brightness on the CPU, or uploads them as a texture for the shader.
 * setFramePlanes produces the picture and marks the texture stale; prepareRender uploads it at the
 * next draw and sets the uniforms. The uniforms must be resolved first, with the GL context
 * current, and resolving resets the effects, so they are set afterwards. The stripe animation is
 * file-scope state shared by all instances.
 */
#include "video/VeloraGLRenderer_YUV.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "fnd/Clock.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "gl/Image.h"
#include "gl/Textures.h"

// The parameter vector carries tiling in x and y, the scroll offset in z and the threshold in w.
// ceil(w) is the mark's switch: 0 for a threshold of 0, 1 for one in (0, 1]. w*64 puts the
// threshold on the scale the fragment shader uses for luma.
const char* const VeloraGLRenderer_YUV::kVertexShader =
    "attribute vec4 position; attribute vec2 texcoord; uniform mat4 modelViewProjectionMatrix; uniform vec4 "
    "overexp_texture_param; varying vec2 v_texcoord; varying vec4 v_overexp_texcoord; void main() { gl_Position = "
    "modelViewProjectionMatrix * position; v_texcoord = texcoord.xy; v_overexp_texcoord = vec4(v_texcoord.x * "
    "overexp_texture_param.x + overexp_texture_param.z, v_texcoord.y * overexp_texture_param.y, "
    "ceil(overexp_texture_param.w), overexp_texture_param.w*64.0); }";

// Luma is taken after the luminance scale but before the colour matrix, so grey mode marks the
// same pixels. The blend ramps over 1/64 of luma: with threshold 0.75 the offset is 48, so luma
// 0.75 gives 0 and 0.765625 (49/64) gives full stripes.
const char* const VeloraGLRenderer_YUV::kFragmentShader =
    "varying highp vec2 v_texcoord; varying highp vec4 v_overexp_texcoord; uniform sampler2D s_texture_rgb; uniform "
    "sampler2D s_texture_overexp; uniform highp mat4 colorTransformMatrix; uniform highp float luminanceScale; void "
    "main() { highp vec4 rgb = vec4(texture2D(s_texture_rgb, v_texcoord).rgb * luminanceScale, 1.0); highp float "
    "luma = dot(rgb.rgb, vec3(0.299, 0.587, 0.114)); highp vec4 rgb_color = colorTransformMatrix * rgb; highp vec4 "
    "over_exposed_tex_color = vec4(texture2D(s_texture_overexp, v_overexp_texcoord.xy).a); highp float blend_factor "
    "= clamp(luma*64.0 - v_overexp_texcoord.w, 0.0, 1.0)*v_overexp_texcoord.z; gl_FragColor = "
    "vec4(mix(rgb_color, over_exposed_tex_color, blend_factor).xyz, 1.0); }";

namespace {

// Column by column, for (R, G, B, 1): as it is, and its BT.601 luma (the
// picture's Y) in every channel.
const GLfloat kColourMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const GLfloat kGreyMatrix[16] = {0.299f, 0.299f, 0.299f, 0, 0.587f, 0.587f, 0.587f, 0, 0.114f, 0.114f, 0.114f, 0, 0, 0, 0, 1};

// The mark's scrolling state, used only by the drawing thread.
float zebra_phase = 0;
std::optional<fnd::Micros> zebra_last_time;

// Whole milliseconds since the previous call; the first call measures from
// its own start, so it gives 0.
long long getCurrentTimeDiff() {
    const fnd::Micros now = fnd::Clock::monotonicNow();
    if (!zebra_last_time) zebra_last_time = now;
    const long long ms = (now - *zebra_last_time) / 1000;
    zebra_last_time = now;
    return ms;
}

}  // namespace

void VeloraGLRenderer_YUV::resetZebraForTesting() {
    zebra_phase = 0;
    zebra_last_time.reset();
}

float VeloraGLRenderer_YUV::zebraPhase() { return zebra_phase; }

VeloraGLRenderer_YUV::~VeloraGLRenderer_YUV() { deleteTextures(); }

// Zeroing the names guards against a second delete, and zeroing the size makes the next upload
// allocate storage again.
void VeloraGLRenderer_YUV::deleteTextures() {
    if (texture_) glDeleteTextures(1, &texture_);
    texture_ = 0;
    textureWidth_ = textureHeight_ = 0;
    if (over_exposed_tex_) glDeleteTextures(1, &over_exposed_tex_);
    over_exposed_tex_ = 0;
}

// The mark's texture is reloaded on each call, and the luminance scale, mark and grey mode return
// to their defaults, so settings made before this call are lost.
void VeloraGLRenderer_YUV::resolveUniformsYUV(GLuint program) {
    uniformSampler_ = glGetUniformLocation(program, "s_texture_rgb");
    uniformColorMatrix_ = glGetUniformLocation(program, "colorTransformMatrix");
    over_exposed_tex_uniform_ = glGetUniformLocation(program, "s_texture_overexp");
    over_exposed_param_ = glGetUniformLocation(program, "overexp_texture_param");
    luminanceScale_uniform_ = glGetUniformLocation(program, "luminanceScale");
    if (over_exposed_tex_) glDeleteTextures(1, &over_exposed_tex_);
    over_exposed_tex_ = LoadTexture("overExposedTexture.png");
    resolved_ = true;
    luminanceScale_ = 1.0f;
    enable_overexposedMark_ = 0;
    enable_grayScale_ = false;
}

GLuint VeloraGLRenderer_YUV::LoadTexture(const std::string& imageName) {
    // "overExposedTexture.png" is looked up as name "overExposedTexture" and type "png"; a name
    // without a dot is taken as a png.
    const auto dot = imageName.rfind('.');
    const std::string path = dot == std::string::npos
                                 ? fnd::bundle::pathForResource(imageName, "png")
                                 : fnd::bundle::pathForResource(imageName.substr(0, dot), imageName.substr(dot + 1));
    auto image = path.empty() ? std::nullopt : gl::loadPNG(path);
    if (!image) {
        fnd::consoleLog("Failed to load image %@", imageName);
        return 0;
    }
    // Side effect: prepareRender divides by this width to tile the stripes. The texture needs
    // GL_REPEAT because the tiled coordinates run past 1.
    over_exposed_tex_width_ = float(image->pointWidth());
    return gl::textureFromImage(*image, GL_LINEAR, GL_REPEAT);
}

void VeloraGLRenderer_YUV::setFrame(const YUVFrameBuffer* frame) { setFramePlanes(frame, nullptr); }

void VeloraGLRenderer_YUV::setOutputSize(int width, int height) {
    outputWidth_ = width;
    outputHeight_ = height;
}

void VeloraGLRenderer_YUV::setFramePlanes(const YUVFrameBuffer* frame, const std::size_t bytesPerRow[3], Layout layout,
                                          std::shared_ptr<gl::Image> into) {
    // A rejected frame leaves the previous picture in place. Below 2 pixels a side, the half-size
    // chroma planes would be empty.
    if (!frame || !frame->luma || !frame->chromaB || !frame->chromaR || frame->width < 2 || frame->height < 2) return;
    // Without an output size, the picture's own.
    const int w = outputWidth_ > 0 ? outputWidth_ : frame->width, h = outputHeight_ > 0 ? outputHeight_ : frame->height;
    vt::PlanarImage source;
    source.planes[0] = frame->luma;
    source.planes[1] = frame->chromaB;
    source.planes[2] = frame->chromaR;
    // Without strides the rows are taken as tightly packed: a width of 1280 gives 1280, 640 and
    // 640.
    for (std::size_t i = 0; i < 3; ++i)
        source.bytesPerRow[i] = bytesPerRow ? bytesPerRow[i] : std::size_t(i == 0 ? frame->width : frame->width / 2);
    source.width = frame->width;
    source.height = frame->height;
    // An image of the wrong size is ignored. The old picture's memory is reused only at a use
    // count of 1, since any other holder would see its pixels change.
    if (!into || into->width != w || into->height != h) {
        // The last one again when nobody else holds it.
        if (converted_ && converted_.use_count() == 1 && converted_->width == w && converted_->height == h)
            into = std::move(converted_);
        else
            into = std::make_shared<gl::Image>(w, h);
    }
    // Dropped before converting, so a failed transfer leaves no picture and isValid turns false
    // instead of showing the old one.
    converted_.reset();
    glPixelsCurrent_ = false;
    const bool forGL = layout == Layout::GL;
    const auto order = forGL ? vt::PixelTransferSession::Order::RGBA : vt::PixelTransferSession::Order::BGRA;
    if (transfer_.transferImage(source, into->rgba.data(), w, h, forGL, order) != vt::kNoErr) {
        pixelsWidth_ = pixelsHeight_ = 0;
        return;
    }
    into->order = forGL ? gl::PixelOrder::RGBA : gl::PixelOrder::BGRA;
    converted_ = std::move(into);
    layout_ = layout;
    pixelsWidth_ = w;
    pixelsHeight_ = h;
    textureStale_ = true;
}

// The static empty vector keeps the returned reference valid when there is no picture.
const std::vector<std::uint8_t>& VeloraGLRenderer_YUV::pixels() const {
    static const std::vector<std::uint8_t> none;
    return converted_ ? converted_->rgba : none;
}

const std::vector<std::uint8_t>& VeloraGLRenderer_YUV::pixelsForGL() {
    if (layout_ == Layout::GL || !converted_) return pixels();
    // The turned copy is made at most once per picture; setFramePlanes and forgetConverted clear
    // the flag.
    if (!glPixelsCurrent_) {
        // Rows top for bottom and red for blue: the same turn undoes it.
        gl::Image turned(pixelsWidth_, pixelsHeight_);
        gl::copyFromBottomUpRGBA(converted_->rgba.data(), turned, gl::PixelOrder::BGRA);
        glPixels_ = std::move(turned.rgba);
        glPixelsCurrent_ = true;
    }
    return glPixels_;
}

// A mark whose texture failed to load cannot be drawn, so once resolved it no longer forces the GL
// path.
bool VeloraGLRenderer_YUV::finishesWithoutGL() const {
    // Until the shader is made, the mark's texture is not known to be missing.
    return !(enable_overexposedMark_ > 0 && (over_exposed_tex_ || !resolved_));
}

bool VeloraGLRenderer_YUV::drawsPlainPicture() const {
    return !enable_grayScale_ && finishesWithoutGL() && luminanceScale_ == 1.0f;
}

// The GL texture and its recorded size stay, so a later picture of the same size can reuse the
// storage.
void VeloraGLRenderer_YUV::forgetConverted() {
    converted_.reset();
    glPixels_ = {};
    glPixelsCurrent_ = false;
    pixelsWidth_ = pixelsHeight_ = 0;
}

bool VeloraGLRenderer_YUV::finishConverted(gl::Image& into) const {
    if (!converted_ || layout_ != Layout::Compositor || into.width != converted_->width ||
        into.height != converted_->height)
        return false;
    // The fragment shader's arithmetic on the texture's bytes (BGRA here).
    const float scale = luminanceScale_ / 255.0f;
    const bool grey = enable_grayScale_;
    const auto byte = [](float v) { return std::uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    const std::uint8_t* from = converted_->rgba.data();
    std::uint8_t* to = into.rgba.data();
    const std::size_t bytes = converted_->rgba.size();
    for (std::size_t i = 0; i + 3 < bytes; i += 4) {
        const float b = float(from[i]) * scale, g = float(from[i + 1]) * scale, r = float(from[i + 2]) * scale;
        if (grey) {
            // Grey is weighted from the scaled but unclamped channels; clamping them first would
            // darken bright colours compared with the shader.
            const std::uint8_t y = byte(0.299f * r + 0.587f * g + 0.114f * b);
            to[i] = to[i + 1] = to[i + 2] = y;
        } else {
            to[i] = byte(b);
            to[i + 1] = byte(g);
            to[i + 2] = byte(r);
        }
        to[i + 3] = 255;
    }
    into.order = gl::PixelOrder::BGRA;
    return true;
}

// The program whose uniforms were resolved must already be in use, because glUniform calls act on
// the current program.
bool VeloraGLRenderer_YUV::prepareRender() {
    if (!converted_) return false;
    glActiveTexture(GL_TEXTURE0);
    if (!texture_) glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    if (textureStale_) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // An unchanged size overwrites the existing storage; a new size reallocates it. Clamping
        // to the edge and a filter without mipmaps also keep sizes that are not powers of two
        // usable on OpenGL ES 2.
        if (pixelsWidth_ == textureWidth_ && pixelsHeight_ == textureHeight_) {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, pixelsWidth_, pixelsHeight_, GL_RGBA, GL_UNSIGNED_BYTE,
                            pixelsForGL().data());
        } else {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pixelsWidth_, pixelsHeight_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         pixelsForGL().data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            textureWidth_ = pixelsWidth_;
            textureHeight_ = pixelsHeight_;
        }
        textureStale_ = false;
    }
    glUniform1i(uniformSampler_, 0);
    glUniformMatrix4fv(uniformColorMatrix_, 1, GL_FALSE, enable_grayScale_ ? kGreyMatrix : kColourMatrix);
    // With the threshold left at 0 the shader's ceil gives 0, which turns the stripes off.
    GLfloat param[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    if (enable_overexposedMark_ > 0 && over_exposed_tex_) {
        glActiveTexture(GL_TEXTURE3);
        glBindTexture(GL_TEXTURE_2D, over_exposed_tex_);
        glUniform1i(over_exposed_tex_uniform_, 3);
        if (over_exposed_tex_width_ != 0) {
            // Both axes divide by the texture's width, keeping one scale: a 1280x720 frame and a
            // width of 64 give 20 and 11.25 repeats.
            param[0] = float(frame_size_.width) / over_exposed_tex_width_;
            param[1] = float(frame_size_.height) / over_exposed_tex_width_;
        }
        // Half a tile per second: 40 ms adds 0.02, and a full cycle takes 2 seconds. Time passed
        // while the mark was off is added in one step, hence the loop; whole tiles can be dropped
        // unseen because the texture repeats.
        zebra_phase += float(getCurrentTimeDiff()) / 1000.0f * 0.5f;
        while (zebra_phase > 1.0f) zebra_phase -= 1.0f;
        param[2] = zebra_phase;
        param[3] = enable_overexposedMark_;
    }
    glUniform4fv(over_exposed_param_, 1, param);
    glUniform1f(luminanceScale_uniform_, luminanceScale_);
    // Unit 3 may still be active from the mark, so unit 0 is selected again for whatever the
    // caller binds next.
    glActiveTexture(GL_TEXTURE0);
    return true;
}
