/*
 * Feeds still pictures and two-plane YUV frames into filter chains and captures what comes out. A
 * source fills a framebuffer from the shared cache and passes it on with informTargets; a capture
 * target locks it until it has been read. YUV frames take one of two paths: a lone suitable filter
 * draws straight from the planes in one pass, or the frame is first converted to RGB. The
 * still-picture functions switch to the processing context themselves, while processFrame makes
 * its GL calls directly and so expects to be called there.
 */
#include "gl/filters/Sources.h"

#include <cstring>
#include <vector>

#include "gl/GL.h"

namespace gl {

// Stored by columns, as glUniformMatrix3fv expects: the first three numbers are what luma adds to
// red, green and blue, the next three belong to the first chroma value and the last three to the
// second.
const ColorConversion kColorConversion601VideoRange{
    1.164f, 1.164f, 1.164f, 0.0f, -0.392f, 2.017f, 1.596f, -0.813f, 0.0f};
const ColorConversion kColorConversion709VideoRange{
    1.164f, 1.164f, 1.164f, 0.0f, -0.213f, 2.112f, 1.793f, -0.533f, 0.0f};
const ColorConversion kColorConversion601FullRange{1.0f, 1.0f, 1.0f, 0.0f, -0.343f, 1.765f, 1.4f, -0.711f, 0.0f};

namespace {

// The chroma plane is uploaded as luminance-alpha, so its first byte arrives in r and its second
// in a. Both are centred on 0.5, hence the subtraction.
const char* const kYUVConversionShader = R"(
precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D luminanceTexture;
uniform sampler2D chrominanceTexture;
uniform mat3 colorConversionMatrix;
uniform float luminanceOffset;
void main() {
    vec3 yuv;
    yuv.x = texture2D(luminanceTexture, textureCoordinate).r - luminanceOffset;
    yuv.yz = texture2D(chrominanceTexture, textureCoordinate).ra - vec2(0.5, 0.5);
    gl_FragColor = vec4(colorConversionMatrix * yuv, 1.0);
}
)";

// Uploads rows `bytesPerRow` apart of `channels` bytes per pixel.
void uploadPlane(GLuint texture, GLenum format, int channels, FrameSize& madeSize, int width, int height,
                 const std::uint8_t* pixels, std::size_t bytesPerRow) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const std::size_t packed = std::size_t(width) * std::size_t(channels);
    std::vector<std::uint8_t> copy;
    // Core ES 2 can't skip padding at the end of a row, so padded rows are first packed together.
    // A 638-pixel luma row stored in 640 bytes loses its last 2. GL takes the pixels during the
    // upload call, so the copy may end with this function.
    if (bytesPerRow != packed) {
        copy.resize(packed * std::size_t(height));
        for (int y = 0; y < height; ++y)
            std::memcpy(copy.data() + packed * std::size_t(y), pixels + bytesPerRow * std::size_t(y), packed);
        pixels = copy.data();
    }
    // madeSize has to be the size this very texture was last given. While it matches, the storage
    // is refilled; otherwise it is made anew and the size noted.
    if (madeSize == FrameSize{width, height}) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, GL_UNSIGNED_BYTE, pixels);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
        madeSize = {width, height};
    }
}

// Frame sizes are rarely powers of two. In ES 2 such textures need clamped edges and a filter
// without mipmaps, or they sample as black.
GLuint newPlaneTexture() {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

}  // namespace

// --- Still pictures

PictureSource::PictureSource(Image picture) : picture_(std::move(picture)) {}

PictureSource::~PictureSource() {
    if (framebuffer_) framebuffer_->unlock();
}

// False means nothing was passed on: no processing context, an empty picture or too few bytes for
// its size.
bool PictureSource::processImage() {
    auto* processing = ProcessingContext::shared();
    if (!processing || picture_.empty() ||
        picture_.rgba.size() < std::size_t(picture_.width) * std::size_t(picture_.height) * 4)
        return false;
    processing->sync([&] {
        FramebufferPtr framebuffer =
            processing->framebufferCache().fetch({picture_.width, picture_.height});
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, framebuffer->texture());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // The pixels go right into the texture behind the framebuffer, so no draw is needed before
        // the targets get it.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, picture_.width, picture_.height, GL_RGBA, GL_UNSIGNED_BYTE,
                        picture_.rgba.data());
        informTargets(framebuffer, 0);
    });
    return true;
}

// --- YUV frames

YUVSource::YUVSource() = default;

YUVSource::~YUVSource() {
    if (!luminanceTexture_ && !chrominanceTexture_) return;
    auto* processing = ProcessingContext::shared();
    if (!processing) return;
    const GLuint textures[2] = {luminanceTexture_, chrominanceTexture_};
    processing->sync([&] { glDeleteTextures(2, textures); });
}

bool YUVSource::setUp() {
    // A program that failed to link is kept, so later frames fail here without compiling again.
    if (program_) return program_->isLinked();
    auto* processing = ProcessingContext::shared();
    program_ = processing->program(kPassthroughVertexShader, kYUVConversionShader);
    if (!program_->linkWithAttributes({"position", "inputTextureCoordinate"})) return false;
    position_ = program_->attributeIndex("position");
    coordinate_ = program_->attributeIndex("inputTextureCoordinate");
    luminanceUniform_ = program_->uniformIndex("luminanceTexture");
    chrominanceUniform_ = program_->uniformIndex("chrominanceTexture");
    matrixUniform_ = program_->uniformIndex("colorConversionMatrix");
    luminanceTexture_ = newPlaneTexture();
    chrominanceTexture_ = newPlaneTexture();
    return true;
}

// Keeps the picture's proportions by shrinking or stretching one side of the quad. 640x480 into
// 640x640 gives y = (640 / 1.333) / 640 = 0.75, so bars stay above and below. A value over 1 runs
// past the edge and is cropped: turned into 360x640, the same picture has x = 480 / 360 = 1.33. An
// empty size fills the output.
std::array<float, 8> YUVSource::squareVertices(int orientation, FrameSize input, FrameSize output) {
    float x = 1, y = 1;
    if (!input.empty() && !output.empty()) {
        const float aspect = float(input.width) / float(input.height);
        if (orientation == 2 || orientation == 3)
            x = (float(output.height) / aspect) / float(output.width);
        else
            y = (float(output.width) / aspect) / float(output.height);
    }
    return {-x, -y, x, -y, -x, y, x, y};
}

const std::array<float, 8>& YUVSource::squareTextureCoordinates(int orientation) {
    switch (orientation) {
        case 1: return textureCoordinates(Rotation::Rotate180);
        case 2: return textureCoordinates(Rotation::Left);
        case 3: return textureCoordinates(Rotation::Right);
        default: return textureCoordinates(Rotation::None);
    }
}

// Picks the filter that may skip the separate conversion pass, or null. It must be the only
// target, because no converted framebuffer is made for others, and there must be no turn or
// scaling, since those belong to the ordinary path. The pointer is borrowed from the target list.
Filter* YUVSource::lookDrawingFromPlanes(FrameSize input, FrameSize output) const {
    if (!drawsIntoLook_ || (orientation_ >= 1 && orientation_ <= 3) || input != output) return nullptr;
    const auto all = targets();
    if (all.size() != 1 || all[0].textureIndex != 0) return nullptr;
    const InputPtr& target = all[0].input;
    if (!target->enabled() || target->shouldIgnoreUpdatesToThisTarget()) return nullptr;
    auto* look = dynamic_cast<Filter*>(target.get());
    if (!look || !look->drawsFromPlanes() || !(look->forcedSize().empty() || look->forcedSize() == output))
        return nullptr;
    return look;
}

bool YUVSource::processFrame(const BiPlanarFrame& frame, double time) {
    auto* processing = ProcessingContext::shared();
    if (!processing || !frame.luminance || !frame.chrominance || frame.width <= 0 || frame.height <= 0) return false;
    if (!setUp()) return false;
    const FrameSize input{frame.width, frame.height};
    const FrameSize output = forcedSize().empty() ? input : forcedSize();
    glActiveTexture(GL_TEXTURE4);
    uploadPlane(luminanceTexture_, GL_LUMINANCE, 1, luminanceSize_, frame.width, frame.height, frame.luminance,
                frame.luminanceBytesPerRow);
    glActiveTexture(GL_TEXTURE5);
    // Chroma has half the size, rounded up so that an odd last column or row is covered: a 5x3
    // frame has 3x2 chroma pairs.
    uploadPlane(chrominanceTexture_, GL_LUMINANCE_ALPHA, 2, chrominanceSize_, (frame.width + 1) / 2,
                (frame.height + 1) / 2, frame.chrominance, frame.chrominanceBytesPerRow);

    glActiveTexture(GL_TEXTURE4);
    glBindTexture(GL_TEXTURE_2D, luminanceTexture_);
    // Luma drawn texel for pixel (turned or not) is sampled nearest: the same
    // picture as bilinear, far cheaper on a software rasteriser. Chroma is
    // at half size and stays bilinear.
    const bool turned = orientation_ == 2 || orientation_ == 3;
    const bool nearest = (turned ? FrameSize{input.height, input.width} : input) == output;
    // The filter setting is stored in the texture, which starts out linear, so it is changed only
    // when the need changes.
    if (nearest != luminanceNearest_) {
        const GLint filter = nearest ? GL_NEAREST : GL_LINEAR;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        luminanceNearest_ = nearest;
    }
    glActiveTexture(GL_TEXTURE5);
    glBindTexture(GL_TEXTURE_2D, chrominanceTexture_);
    const ColorConversion& conversion = frame.conversion ? *frame.conversion : kColorConversion601FullRange;
    // A luma coefficient of 1 is a full-range matrix: no offset.
    const float luminanceOffset = conversion[0] == 1.0f ? 0.0f : 16.0f / 255.0f;
    if (Filter* look = lookDrawingFromPlanes(input, output)) {
        look->setInputRotation(Rotation::None, 0);
        look->setCurrentlyReceivingMonochromeInput(false);
        look->setInputSize(output, 0);
        // The setters above give the look what it would otherwise be told along with a
        // framebuffer. If it can't draw, the frame isn't lost but goes on through the ordinary
        // conversion.
        if (look->renderFromPlanes({conversion, luminanceOffset}, time)) {
            ++framesDrawnByLook_;
            return true;
        }
    }

    program_->use();
    FramebufferPtr framebuffer = processing->framebufferCache().fetch(output);
    framebuffer->activate();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUniform1i(luminanceUniform_, 4);
    glUniform1i(chrominanceUniform_, 5);
    glUniformMatrix3fv(matrixUniform_, 1, GL_FALSE, conversion.data());
    glUniform1f(program_->uniformIndex("luminanceOffset"), luminanceOffset);
    // Kept in a local because GL reads this array only at glDrawArrays, so it has to live until
    // then.
    const auto vertices = squareVertices(orientation_, input, output);
    glEnableVertexAttribArray(GLuint(position_));
    glVertexAttribPointer(GLuint(position_), 2, GL_FLOAT, GL_FALSE, 0, vertices.data());
    glEnableVertexAttribArray(GLuint(coordinate_));
    glVertexAttribPointer(GLuint(coordinate_), 2, GL_FLOAT, GL_FALSE, 0, squareTextureCoordinates(orientation_).data());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Left enabled, the position array would go on pointing at vertices, which ends with this
    // call.
    glDisableVertexAttribArray(GLuint(position_));
    glDisableVertexAttribArray(GLuint(coordinate_));
    informTargets(framebuffer, time);
    return true;
}

// --- Capture

void ImageCapture::setInputFramebuffer(const FramebufferPtr& framebuffer, int) {
    // A frame that was never read is released here when the next one arrives.
    if (framebuffer_) framebuffer_->unlock();
    framebuffer_ = framebuffer;
    if (framebuffer_) framebuffer_->lock();
}

void ImageCapture::newFrameReady(double, int) {
    // Without a new frame the last image stays as it is.
    if (!framebuffer_) return;
    Image image(framebuffer_->size().width, framebuffer_->size().height);
    framebuffer_->readRGBA(image.rgba.data(), std::size_t(image.width) * 4);
    image_ = std::move(image);
    framebuffer_->unlock();
    framebuffer_.reset();
}

// Runs one picture through an optional filter and waits for the result; without a filter it is
// uploaded and read back as it is. The result is empty if there is no processing context, if the
// byte count doesn't fit the size, or if a side exceeds the largest texture.
std::optional<Image> filterStillImage(const Image& picture, const FilterPtr& filter) {
    auto* processing = ProcessingContext::shared();
    if (!processing || picture.empty() ||
        picture.rgba.size() != std::size_t(picture.width) * std::size_t(picture.height) * 4)
        return std::nullopt;
    std::optional<Image> out;
    processing->sync([&] {
        // Asked inside sync because the query needs a current context, and kept for all later
        // calls.
        static const GLint maximum = [] {
            GLint size = 0;
            glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
            return size;
        }();
        if (picture.width > maximum || picture.height > maximum) return;
        auto source = std::make_shared<PictureSource>(picture);
        auto capture = std::make_shared<ImageCapture>();
        if (filter) {
            source->addTarget(filter);
            filter->addTarget(capture);
        } else {
            source->addTarget(capture);
        }
        source->processImage();
        // The filter belongs to the caller and outlives this call, so the capture must be taken
        // off or it would receive later frames too.
        if (filter) filter->removeTarget(capture);
        out = capture->image();
    });
    // The capture builds its image from width and height alone, so the scale is carried over here.
    if (out) out->scale = picture.scale;
    return out;
}

}  // namespace gl
