#pragma once
// A filter of the chain: one fragment program over one or two input
// textures (inputImageTexture, inputImageTexture2), drawn into a frame
// buffer of the first input's size (turned by its rotation) and sent on to
// its targets. Looks add their uniforms and fixed textures (lookups).

#include <array>
#include <string>
#include <vector>

#include "gl/filters/Output.h"
#include "gl/filters/ProcessingContext.h"

namespace gl {

class Filter : public Output, public Input {
public:
    Filter(std::string kindName, std::string fragmentShader, int inputCount = 1);
    ~Filter() override;

    const std::string& kindName() const { return kindName_; }
    int inputCount() const { return inputCount_; }

    void setInputFramebuffer(const FramebufferPtr& framebuffer, int index) override;
    void setInputRotation(Rotation rotation, int index) override;
    void setInputSize(FrameSize size, int index) override;
    void newFrameReady(double time, int index) override;
    int nextAvailableTextureIndex() const override;

    // The size it draws at: the forced size, else the first input's (turned).
    FrameSize outputSize() const;

    // A Y'CbCr frame's planes, bound by its source on units 4 (luma) and 5
    // (chroma pairs), with the source's conversion, column by column, of
    // (Y - luminanceOffset, Cb - 0.5, Cr - 0.5).
    struct Planes {
        std::array<float, 9> conversion{};
        float luminanceOffset = 0;
    };
    // Whether renderFromPlanes can draw this look: one input, read through
    // inputImageTexture only, and not opted out.
    bool drawsFromPlanes() const;
    // The source's draw and this one in one: draws the frame from the planes
    // at outputSize() (told as the input's size, unturned, texel for pixel)
    // with the conversion folded into this look's program, as the source
    // would have stored it (clamped, in bytes), and sends it on. False
    // (nothing drawn) when it cannot.
    bool renderFromPlanes(const Planes& planes, double time);

protected:
    // With the program current (on the processing queue), before drawing.
    virtual void setUniforms(FilterProgram&) {}
    // Fixed textures on units 6 and 7, after the inputs are bound (lookups).
    virtual void bindExtraTextures(FilterProgram&) {}
    // False for a look that reads many input texels per pixel (converting
    // each costs more than the source's own draw), or one that magnifies the
    // source's rounding beyond a step or two.
    virtual bool fusesSourceConversion() const { return true; }

private:
    bool setUp();
    bool setUpFromPlanes();
    void render(double time);

    std::string kindName_, fragmentShader_;
    int inputCount_;
    FilterProgramPtr program_, planesProgram_;
    int positionAttribute_ = -1, coordinateAttribute_ = -1, coordinate2Attribute_ = -1;
    std::array<FramebufferPtr, 2> inputs_;
    std::array<Rotation, 2> rotations_{Rotation::None, Rotation::None};
    std::array<bool, 2> received_{false, false};
    FrameSize inputSize_;
};
using FilterPtr = std::shared_ptr<Filter>;

}  // namespace gl
