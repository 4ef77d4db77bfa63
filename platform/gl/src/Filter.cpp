/*
 * Runs a fragment program over one or two input frame buffers, draws into a frame buffer from the
 * shared cache and passes that on to the targets. The stage before supplies each input's rotation,
 * size and frame buffer and then calls newFrameReady(); when all inputs have reported, render()
 * builds the program if needed, draws and releases the inputs. renderFromPlanes() is a second path
 * that draws straight from luminance and chrominance textures with a rewritten program. Both need
 * the shared ProcessingContext to be current on the calling thread.
 */
#include "gl/filters/Filter.h"

#include "gl/GL.h"

namespace gl {

namespace {

// Two inputs: the second coordinate follows the second input's rotation.
const char* const kTwoInputVertexShader = R"(
attribute vec4 position;
attribute vec4 inputTextureCoordinate;
attribute vec4 inputTextureCoordinate2;
varying vec2 textureCoordinate;
varying vec2 textureCoordinate2;
void main() {
    gl_Position = position;
    textureCoordinate = inputTextureCoordinate.xy;
    textureCoordinate2 = inputTextureCoordinate2.xy;
}
)";

// Sampled one texel to one pixel, bilinear filtering gives each texel as it
// is: nearest gives the same picture at a fraction of a software
// rasteriser's cost. Set on the bound texture, put back after the draw (the
// chain's frame buffers are LINEAR for every other reader).
void setSampling(GLenum filter) {
    // Acts on the texture bound to the active unit, so the caller selects the unit first.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(filter));
}

// In place of the look's input: the source's conversion of the planes,
// clamped and rounded to bytes as the source's frame buffer would keep it
// (a look that strengthens colours would otherwise strengthen the half step
// the frame buffer rounds away, too).
const char* const kPlanesSampler = R"(
uniform sampler2D luminanceTexture;
uniform sampler2D chrominanceTexture;
uniform mat3 colorConversionMatrix;
uniform float luminanceOffset;
vec4 sourceColor(vec2 coordinate) {
    vec3 yuv;
    yuv.x = texture2D(luminanceTexture, coordinate).r - luminanceOffset;
    yuv.yz = texture2D(chrominanceTexture, coordinate).ra - vec2(0.5, 0.5);
    return vec4(floor(clamp(colorConversionMatrix * yuv, 0.0, 1.0) * 255.0 + 0.5) / 255.0, 1.0);
}
)";

// Both strings are matched as exact text: a look that spells its read with an extra space, for
// example, is not rewritten, and drawsFromPlanes() is then false.
const std::string kInputDeclaration = "uniform sampler2D inputImageTexture;";
const std::string kInputRead = "texture2D(inputImageTexture,";

// The look's fragment program reading the planes; empty when it uses its
// input other than by reads of inputImageTexture.
std::string planesFragmentShader(const std::string& look) {
    const std::size_t declaration = look.find(kInputDeclaration);
    if (declaration == std::string::npos) return {};
    std::string out = look;
    // The sampler goes where the declaration stood, after any precision statement the look begins
    // with. In it, a converted channel of 0.25 becomes floor(63.75 + 0.5) / 255 = 64/255.
    out.replace(declaration, kInputDeclaration.size(), kPlanesSampler);
    // "texture2D(inputImageTexture, c)" becomes "sourceColor( c)". The replacement does not
    // contain the searched text, so resuming at the same position still ends.
    for (std::size_t at = out.find(kInputRead); at != std::string::npos; at = out.find(kInputRead, at))
        out.replace(at, kInputRead.size(), "sourceColor(");
    // A name left over means some other use of the input. "inputImageTexture2" contains the name
    // too, so a look with a second input is refused as well.
    return out.find("inputImageTexture") == std::string::npos ? out : std::string();
}

}  // namespace

// The count is clamped to 1 or 2 (0 becomes 1, 5 becomes 2), since the per-input arrays are
// indexed with it.
Filter::Filter(std::string kindName, std::string fragmentShader, int inputCount)
    : kindName_(std::move(kindName)), fragmentShader_(std::move(fragmentShader)),
      inputCount_(inputCount < 1 ? 1 : inputCount > 2 ? 2 : inputCount) {}

// Inputs that were set but never drawn still hold a lock; giving it up lets their frame buffers
// return to the cache.
Filter::~Filter() {
    for (auto& input : inputs_)
        if (input) input->unlock();
}

bool Filter::setUp() {
    // The program is kept even when linking failed, so a broken shader is reported once and not
    // compiled again for every frame.
    if (program_) return program_->isLinked();
    auto* processing = ProcessingContext::shared();
    if (!processing) return false;
    const char* vertexShader = inputCount_ == 2 ? kTwoInputVertexShader : kPassthroughVertexShader;
    // Filters with the same sources get the same program object, so one filter cannot count on
    // uniform values set for its previous draw.
    program_ = processing->program(vertexShader, fragmentShader_);
    std::vector<std::string> attributes{"position", "inputTextureCoordinate"};
    if (inputCount_ == 2) attributes.push_back("inputTextureCoordinate2");
    if (!program_->linkWithAttributes(attributes, kindName_)) return false;
    positionAttribute_ = program_->attributeIndex("position");
    coordinateAttribute_ = program_->attributeIndex("inputTextureCoordinate");
    // -1 tells render() that there is no second coordinate array to supply.
    coordinate2Attribute_ = inputCount_ == 2 ? program_->attributeIndex("inputTextureCoordinate2") : -1;
    return true;
}

bool Filter::drawsFromPlanes() const {
    return inputCount_ == 1 && fusesSourceConversion() && !planesFragmentShader(fragmentShader_).empty();
}

bool Filter::setUpFromPlanes() {
    if (planesProgram_) return planesProgram_->isLinked();
    auto* processing = ProcessingContext::shared();
    if (!processing || !drawsFromPlanes()) return false;
    planesProgram_ = processing->program(kPassthroughVertexShader, planesFragmentShader(fragmentShader_));
    return planesProgram_->linkWithAttributes({"position", "inputTextureCoordinate"}, kindName_ + " from planes");
}

bool Filter::renderFromPlanes(const Planes& planes, double time) {
    const FrameSize size = outputSize();
    auto* processing = ProcessingContext::shared();
    // False comes back before a frame buffer is fetched or a target told, so the caller is free to
    // draw the ordinary way instead.
    if (size.empty() || !processing || !setUpFromPlanes()) return false;
    FramebufferPtr output = processing->framebufferCache().fetch(size);
    output->activate();
    planesProgram_->use();
    // No clear: the quad covers every pixel.
    glUniform1i(planesProgram_->uniformIndex("luminanceTexture"), 4);
    // Units 4 and 5 must already hold the plane textures; they are not bound here.
    glUniform1i(planesProgram_->uniformIndex("chrominanceTexture"), 5);
    glUniformMatrix3fv(planesProgram_->uniformIndex("colorConversionMatrix"), 1, GL_FALSE, planes.conversion.data());
    glUniform1f(planesProgram_->uniformIndex("luminanceOffset"), planes.luminanceOffset);
    // Comes after use(), because glUniform calls act on the program in use.
    bindExtraTextures(*planesProgram_);
    setUniforms(*planesProgram_);
    const GLuint position = GLuint(planesProgram_->attributeIndex("position"));
    const GLuint coordinate = GLuint(planesProgram_->attributeIndex("inputTextureCoordinate"));
    glEnableVertexAttribArray(position);
    // The pointer refers to client memory that GL reads at the draw call, so the array must live
    // until then; these tables are static.
    glVertexAttribPointer(position, 2, GL_FLOAT, GL_FALSE, 0, fullQuadVertices().data());
    glEnableVertexAttribArray(coordinate);
    glVertexAttribPointer(coordinate, 2, GL_FLOAT, GL_FALSE, 0, textureCoordinates(Rotation::None).data());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(position);
    glDisableVertexAttribArray(coordinate);
    informTargets(output, time);
    return true;
}

void Filter::setInputFramebuffer(const FramebufferPtr& framebuffer, int index) {
    if (index < 0 || index >= inputCount_) return;
    // The lock is held for as long as the input is kept, so the cache cannot hand the frame buffer
    // to another stage before it has been drawn from. A null frame buffer just empties the slot.
    if (inputs_[size_t(index)]) inputs_[size_t(index)]->unlock();
    inputs_[size_t(index)] = framebuffer;
    if (framebuffer) framebuffer->lock();
}

void Filter::setInputRotation(Rotation rotation, int index) {
    if (index >= 0 && index < inputCount_) rotations_[size_t(index)] = rotation;
}

void Filter::setInputSize(FrameSize size, int index) {
    if (index != 0) return;
    // Uses the rotation already set, so setInputRotation() must come first: 640x480 turned Left is
    // stored as 480x640. The second input has no say in the output size.
    inputSize_ = swapsWidthAndHeight(rotations_[0]) ? FrameSize{size.height, size.width} : size;
}

// A slot is free while it holds no frame buffer; with every slot taken the answer is 0.
int Filter::nextAvailableTextureIndex() const {
    for (int i = 0; i < inputCount_; ++i)
        if (!inputs_[size_t(i)]) return i;
    return 0;
}

FrameSize Filter::outputSize() const { return forcedSize().empty() ? inputSize_ : forcedSize(); }

void Filter::newFrameReady(double time, int index) {
    if (index < 0 || index >= inputCount_) return;
    received_[size_t(index)] = true;
    // With two inputs the first arrival stops here and the second draws, with its own time.
    for (int i = 0; i < inputCount_; ++i)
        if (!received_[size_t(i)]) return;
    received_ = {false, false};
    render(time);
}

void Filter::render(double time) {
    const FrameSize size = outputSize();
    auto* processing = ProcessingContext::shared();
    // The frame is dropped: the inputs are unlocked so that their frame buffers are not held back,
    // and the targets hear nothing.
    if (!inputs_[0] || size.empty() || !processing || !setUp()) {
        for (auto& input : inputs_) {
            if (input) input->unlock();
            input.reset();
        }
        return;
    }
    FramebufferPtr output = processing->framebufferCache().fetch(size);
    output->activate();
    program_->use();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // Each input drawn texel for pixel (turned or not): sampled nearest.
    std::array<bool, 2> nearest{false, false};
    for (int i = 0; i < inputCount_; ++i) {
        const FramebufferPtr& input = inputs_[size_t(i)];
        if (!input) continue;
        const FrameSize in = input->size();
        // A 640x480 input turned Left covers 480x640; if that is the output size, each pixel meets
        // exactly one texel. With any other size the input stays bilinear.
        nearest[size_t(i)] = (swapsWidthAndHeight(rotations_[size_t(i)]) ? FrameSize{in.height, in.width} : in) == size;
        // Inputs use units 2 and 3, clear of unit 1, where new frame buffers are set up, and of 4
        // and 5, which hold the planes.
        glActiveTexture(GLenum(GL_TEXTURE2 + i));
        glBindTexture(GL_TEXTURE_2D, input->texture());
        if (nearest[size_t(i)]) setSampling(GL_NEAREST);
        glUniform1i(program_->uniformIndex(i == 0 ? "inputImageTexture" : "inputImageTexture2"), 2 + i);
    }
    bindExtraTextures(*program_);
    setUniforms(*program_);
    const auto& quad = fullQuadVertices();
    glEnableVertexAttribArray(GLuint(positionAttribute_));
    glVertexAttribPointer(GLuint(positionAttribute_), 2, GL_FLOAT, GL_FALSE, 0, quad.data());
    glEnableVertexAttribArray(GLuint(coordinateAttribute_));
    glVertexAttribPointer(GLuint(coordinateAttribute_), 2, GL_FLOAT, GL_FALSE, 0,
                          textureCoordinates(rotations_[0]).data());
    if (coordinate2Attribute_ >= 0) {
        glEnableVertexAttribArray(GLuint(coordinate2Attribute_));
        glVertexAttribPointer(GLuint(coordinate2Attribute_), 2, GL_FLOAT, GL_FALSE, 0,
                              textureCoordinates(rotations_[1]).data());
    }
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(GLuint(positionAttribute_));
    glDisableVertexAttribArray(GLuint(coordinateAttribute_));
    if (coordinate2Attribute_ >= 0) glDisableVertexAttribArray(GLuint(coordinate2Attribute_));
    for (int i = 0; i < inputCount_; ++i) {
        if (!nearest[size_t(i)]) continue;
        // The hooks above may have changed the active unit, so it is selected again. This has to
        // happen before the unlock below, after which the texture may serve another reader that
        // expects LINEAR.
        glActiveTexture(GLenum(GL_TEXTURE2 + i));
        setSampling(GL_LINEAR);
    }
    // Released before the targets draw, so that a later stage can reuse these frame buffers for
    // its own output.
    for (auto& input : inputs_) {
        if (input) input->unlock();
        input.reset();
    }
    informTargets(output, time);
}

}  // namespace gl
