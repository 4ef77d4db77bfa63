#pragma once
// The chain's last target that writes frames into memory: on a context of
// its own (on the shared context's share group, with its own queue) it
// draws the input frame, turned by the input rotation and with red and blue
// swapped (RGBA into BGRA bytes), into a render buffer of the destination's
// size, and reads the pixels back into the destination. Without a
// destination a frame is dropped.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "gl/filters/Output.h"
#include "gl/filters/ProcessingContext.h"

namespace gl {

class PixelReadbackTarget : public Input {
public:
    struct Destination {
        std::uint8_t* bytes = nullptr;  // rows top to bottom as the chain stores them
        std::size_t bytesPerRow = 0;
        FrameSize size;
    };
    // Null context when the machine has no GLES 2 (isValid() false).
    PixelReadbackTarget();
    ~PixelReadbackTarget() override;
    bool isValid() const { return valid_; }

    // The memory of the next frame; bytes null drops frames.
    void setDestination(const Destination& destination) { destination_ = destination; }
    const Destination& destination() const { return destination_; }

    void setInputFramebuffer(const FramebufferPtr& framebuffer, int index) override;
    void setInputRotation(Rotation rotation, int index) override;
    void setInputSize(FrameSize, int) override {}
    void newFrameReady(double time, int index) override;
    int nextAvailableTextureIndex() const override { return 0; }
    FrameSize maximumOutputSize() const override { return destination_.size; }

    // The input frame buffer held now (none between frames).
    const FramebufferPtr& heldInput() const { return input_; }
    // Render buffers made so far (one per output size seen in a row).
    int renderbuffersMade() const { return renderbuffersMade_; }
    FrameSize renderbufferSize() const { return renderbufferSize_; }

private:
    void draw();
    std::unique_ptr<ProcessingContext> context_;
    FilterProgramPtr program_;
    int position_ = -1, coordinate_ = -1, textureUniform_ = -1;
    unsigned framebuffer_ = 0, renderbuffer_ = 0;
    FrameSize renderbufferSize_;
    int renderbuffersMade_ = 0;
    Destination destination_;
    FramebufferPtr input_;
    Rotation rotation_ = Rotation::None;
    bool valid_ = false;
};

}  // namespace gl
