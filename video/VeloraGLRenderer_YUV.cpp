#include "video/VeloraGLRenderer_YUV.h"

#include <optional>

#include "fnd/Clock.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "gl/Image.h"
#include "gl/Textures.h"

const char* const VeloraGLRenderer_YUV::kVertexShader =
    "attribute vec4 position; attribute vec2 texcoord; uniform mat4 modelViewProjectionMatrix; uniform vec4 "
    "overexp_texture_param; varying vec2 v_texcoord; varying vec4 v_overexp_texcoord; void main() { gl_Position = "
    "modelViewProjectionMatrix * position; v_texcoord = texcoord.xy; v_overexp_texcoord = vec4(v_texcoord.x * "
    "overexp_texture_param.x + overexp_texture_param.z, v_texcoord.y * overexp_texture_param.y, "
    "ceil(overexp_texture_param.w), overexp_texture_param.w*64.0); }";

const char* const VeloraGLRenderer_YUV::kFragmentShader =
    "varying highp vec2 v_texcoord; varying highp vec4 v_overexp_texcoord; uniform sampler2D s_texture_y; uniform "
    "sampler2D s_texture_u; uniform sampler2D s_texture_v; uniform sampler2D s_texture_overexp; uniform highp mat4 "
    "yuvTransformMatrix; uniform highp float luminanceScale; void main() { highp float blend_factor = 0.0; highp "
    "vec4 yuv_color = vec4(texture2D(s_texture_y, v_texcoord).r, texture2D(s_texture_u, v_texcoord).r - 0.5, "
    "texture2D(s_texture_v, v_texcoord).r - 0.5, 1.0)*luminanceScale; highp vec4 rgb_color = yuvTransformMatrix * "
    "yuv_color; highp vec4 over_exposed_tex_color = vec4(texture2D(s_texture_overexp, v_overexp_texcoord.xy).a); "
    "blend_factor = clamp(yuv_color.x*64.0 - v_overexp_texcoord.w, 0.0 ,1.0)*v_overexp_texcoord.z; highp vec4 "
    "ret_color = mix(rgb_color, over_exposed_tex_color, blend_factor); gl_FragColor = vec4(ret_color.xyz, 1.0); }";

namespace {

// Column by column, for (Y, U, V, 1).
const GLfloat kColourMatrix[16] = {1, 1, 1, 0, 0, -0.344f, 1.772f, 0, 1.402f, -0.714f, 0, 0, 0, 0, 0, 1};
const GLfloat kGreyMatrix[16] = {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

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

void VeloraGLRenderer_YUV::deleteTextures() {
    if (texturesYUV_[0]) glDeleteTextures(3, texturesYUV_);
    texturesYUV_[0] = texturesYUV_[1] = texturesYUV_[2] = 0;
    textureWidth_ = textureHeight_ = 0;
    if (over_exposed_tex_) glDeleteTextures(1, &over_exposed_tex_);
    over_exposed_tex_ = 0;
}

void VeloraGLRenderer_YUV::resolveUniformsYUV(GLuint program) {
    uniformSamplersYUV_[0] = glGetUniformLocation(program, "s_texture_y");
    uniformSamplersYUV_[1] = glGetUniformLocation(program, "s_texture_u");
    uniformSamplersYUV_[2] = glGetUniformLocation(program, "s_texture_v");
    uniformYUVMatrix_ = glGetUniformLocation(program, "yuvTransformMatrix");
    over_exposed_tex_uniform_ = glGetUniformLocation(program, "s_texture_overexp");
    over_exposed_param_ = glGetUniformLocation(program, "overexp_texture_param");
    luminanceScale_uniform_ = glGetUniformLocation(program, "luminanceScale");
    if (over_exposed_tex_) glDeleteTextures(1, &over_exposed_tex_);
    over_exposed_tex_ = LoadTexture("overExposedTexture.png");
    luminanceScale_ = 1.0f;
    enable_overexposedMark_ = 0;
    enable_grayScale_ = false;
}

GLuint VeloraGLRenderer_YUV::LoadTexture(const std::string& imageName) {
    const auto dot = imageName.rfind('.');
    const std::string path = dot == std::string::npos
                                 ? fnd::bundle::pathForResource(imageName, "png")
                                 : fnd::bundle::pathForResource(imageName.substr(0, dot), imageName.substr(dot + 1));
    auto image = path.empty() ? std::nullopt : gl::loadPNG(path);
    if (!image) {
        fnd::consoleLog("Failed to load image %@", imageName);
        return 0;
    }
    over_exposed_tex_width_ = float(image->pointWidth());
    return gl::textureFromImage(*image, GL_LINEAR, GL_REPEAT);
}

void VeloraGLRenderer_YUV::setFrame(const YUVFrameBuffer* frame) { setFramePlanes(frame, nullptr); }

void VeloraGLRenderer_YUV::setFramePlanes(const YUVFrameBuffer* frame, const std::size_t bytesPerRow[3]) {
    if (!frame || !frame->luma || !frame->chromaB || !frame->chromaR || frame->width < 2 || frame->height < 2) return;
    if (!texturesYUV_[0]) glGenTextures(3, texturesYUV_);
    const int w = frame->width, h = frame->height;
    const std::uint8_t* planes[3] = {frame->luma, frame->chromaB, frame->chromaR};
    const bool sameSize = w == textureWidth_ && h == textureHeight_;
    textureWidth_ = w;
    textureHeight_ = h;
    for (int i = 0; i < 3; ++i) {
        const int pw = i == 0 ? w : w / 2, ph = i == 0 ? h : h / 2;
        const std::size_t rowBytes = bytesPerRow ? bytesPerRow[i] : std::size_t(pw);
        // Same size as before: refill the texture in place.
        gl::uploadLuminance(texturesYUV_[i], pw, ph, planes[i], rowBytes, sameSize);
        if (sameSize) continue;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
}

bool VeloraGLRenderer_YUV::prepareRender() {
    if (!texturesYUV_[0]) return false;
    for (int i = 0; i < 3; ++i) {
        glActiveTexture(GLenum(GL_TEXTURE0 + i));
        glBindTexture(GL_TEXTURE_2D, texturesYUV_[i]);
        glUniform1i(uniformSamplersYUV_[i], i);
    }
    glUniformMatrix4fv(uniformYUVMatrix_, 1, GL_FALSE, enable_grayScale_ ? kGreyMatrix : kColourMatrix);
    GLfloat param[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    if (enable_overexposedMark_ > 0 && over_exposed_tex_) {
        glActiveTexture(GL_TEXTURE3);
        glBindTexture(GL_TEXTURE_2D, over_exposed_tex_);
        glUniform1i(over_exposed_tex_uniform_, 3);
        if (over_exposed_tex_width_ != 0) {
            param[0] = float(frame_size_.width) / over_exposed_tex_width_;
            param[1] = float(frame_size_.height) / over_exposed_tex_width_;
        }
        zebra_phase += float(getCurrentTimeDiff()) / 1000.0f * 0.5f;
        while (zebra_phase > 1.0f) zebra_phase -= 1.0f;
        param[2] = zebra_phase;
        param[3] = enable_overexposedMark_;
    }
    glUniform4fv(over_exposed_param_, 1, param);
    glUniform1f(luminanceScale_uniform_, luminanceScale_);
    glActiveTexture(GL_TEXTURE0);
    return true;
}
