// The editor's preview figures:
// (a) the filter picker's eight previews of a 320 x 180 picture, each
//     through a filter lent by the engine's pool (upload, the look, read-back
//     and the picture made), on Mesa's software rasteriser, against eight
//     plain GL passes of the same size in the same run (upload, one
//     fragment shader, read-back): goal <= 2x.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "VEKernel/VEKernel.h"
#include "bench/BenchHome.h"
#include "bench/BenchTiming.h"
#include "editor/ZYRVEFilterHelper.h"
#include "gl/Context.h"
#include "gl/GL.h"
#include "gl/Shaders.h"
#include "ui/Image.h"

namespace {

constexpr int kPreviewWidth = 320, kPreviewHeight = 180;
constexpr int kPreviewRepetitions = 15;

std::vector<std::uint8_t> previewPixels() {
    std::vector<std::uint8_t> rgba(std::size_t(kPreviewWidth) * kPreviewHeight * 4);
    for (int y = 0; y < kPreviewHeight; ++y)
        for (int x = 0; x < kPreviewWidth; ++x) {
            std::uint8_t* p = rgba.data() + (std::size_t(y) * kPreviewWidth + std::size_t(x)) * 4;
            p[0] = std::uint8_t(x * 255 / (kPreviewWidth - 1));
            p[1] = std::uint8_t(y * 255 / (kPreviewHeight - 1));
            p[2] = std::uint8_t((x ^ y) & 0xFF);
            p[3] = 255;
        }
    return rgba;
}

const char* const kPlainVertex = R"(
attribute vec4 position;
varying vec2 coordinate;
void main() {
    gl_Position = position;
    coordinate = position.xy * 0.5 + 0.5;
}
)";

const char* const kPlainFragment = R"(
precision mediump float;
varying vec2 coordinate;
uniform sampler2D picture;
void main() {
    vec4 c = texture2D(picture, coordinate);
    gl_FragColor = vec4(vec3(dot(c.rgb, vec3(0.2125, 0.7154, 0.0721))), c.a);
}
)";

// Eight passes on a context of the bench's own: upload, draw, read back.
class PlainPasses {
public:
    bool setUp() {
        context_ = gl::Context::create();
        if (!context_ || !context_->makeCurrent()) return false;
        program_ = glCreateProgram();
        glAttachShader(program_, gl::compileShader(GL_VERTEX_SHADER, kPlainVertex));
        glAttachShader(program_, gl::compileShader(GL_FRAGMENT_SHADER, kPlainFragment));
        glBindAttribLocation(program_, 0, "position");
        if (!gl::linkProgram(program_)) return false;
        glGenTextures(2, textures_);
        for (GLuint texture : textures_) {
            glBindTexture(GL_TEXTURE_2D, texture);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kPreviewWidth, kPreviewHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         nullptr);
        }
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures_[1], 0);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    void run(const std::vector<std::uint8_t>& rgba, std::vector<std::uint8_t>& out) {
        static const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
        for (int pass = 0; pass < 8; ++pass) {
            glBindTexture(GL_TEXTURE_2D, textures_[0]);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kPreviewWidth, kPreviewHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                            rgba.data());
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
            glViewport(0, 0, kPreviewWidth, kPreviewHeight);
            glUseProgram(program_);
            glUniform1i(glGetUniformLocation(program_, "picture"), 0);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            glReadPixels(0, 0, kPreviewWidth, kPreviewHeight, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        }
    }

private:
    std::shared_ptr<gl::Context> context_;
    GLuint program_ = 0, framebuffer_ = 0;
    GLuint textures_[2] = {0, 0};
};

// (a) Returns false when no picture came back.
bool runPreviewCase() {
    const auto rgba = previewPixels();
    const auto picture = ui::Image::fromRGBA(rgba.data(), kPreviewWidth, kPreviewHeight);
    auto helper = ZYRVEFilterHelper::instance();
    const auto& looks = helper->getFilterList();
    PlainPasses plain;
    if (!plain.setUp()) {
        std::fprintf(stderr, "(a) no GLES context: %s\n", gl::Context::lastError().c_str());
        return false;
    }
    std::vector<std::uint8_t> out(rgba.size());
    bool complete = true;
    // Once each before timing: the programs, lookup pictures and pooled filters are made.
    for (const auto& look : looks) complete = helper->render(picture, &look) != nullptr && complete;
    plain.run(rgba, out);
    std::vector<double> ours, passes;
    for (int r = 0; r < kPreviewRepetitions; ++r) {
        ours.push_back(bench::millisecondsOf([&] {
            for (const auto& look : looks) complete = helper->render(picture, &look) != nullptr && complete;
        }));
        passes.push_back(bench::millisecondsOf([&] { plain.run(rgba, out); }));
    }
    std::printf("(a) %zu looks of 320x180 (median of %d)\n", looks.size(), kPreviewRepetitions);
    bench::ratioLine("(a) eight previews 320x180 through the pool", bench::median(ours), "ms",
                     bench::median(passes), 2.0);
    return complete;
}

}  // namespace

int main() {
    bench::makeHome("editor_preview");
    // The editor screen starts the kernel before the picker asks for looks.
    auto kernel = VEKernel::defaultKernel();
    const bool previews = runPreviewCase();
    return previews ? 0 : 1;
}
