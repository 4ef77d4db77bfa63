#pragma once
// The chain's last target that writes frames into memory: on a context of
// its own (on the shared context's share group, with its own queue) it
// draws the input frame, turned by the input rotation and with red and blue
// swapped (RGBA into BGRA bytes), into a render buffer of the destination's
// size, and reads the pixels back into the destination. An unturned input
// of the destination's size is read straight from its texture as BGRA when
// the driver reads that format: the same bytes without a draw (a software
// rasteriser's draw of a 1080p frame costs more than ten reads). Without a
// destination a frame is dropped.

#include <atomic>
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
    // Whether frames that allow it are read straight as BGRA (on by
    // default; off draws every frame). The driver may not read BGRA.
    void setReadsDirectly(bool v) { readsDirectly_ = v; }
    bool readsBGRA() const { return readsBGRA_; }
    // Frames written into a destination so far, and those read straight.
    int framesRead() const { return framesRead_; }
    int framesReadDirectly() const { return framesReadDirectly_; }

private:
    // On the target's queue.
    void read(const Framebuffer& input, const Destination& destination, Rotation rotation);
    void draw(const Framebuffer& input, const Destination& destination, Rotation rotation);
    // False (nothing read) when the input cannot be read straight.
    bool readDirectly(const Framebuffer& input, const Destination& destination, Rotation rotation);
    std::unique_ptr<ProcessingContext> context_;
    FilterProgramPtr program_;
    int position_ = -1, coordinate_ = -1, textureUniform_ = -1;
    unsigned framebuffer_ = 0, renderbuffer_ = 0;
    FrameSize renderbufferSize_;
    unsigned readFramebuffer_ = 0;  // the input's texture attached, for a straight read
    std::atomic<bool> readsDirectly_{true};
    bool readsBGRA_ = false;
    std::atomic<int> framesRead_{0}, framesReadDirectly_{0}, renderbuffersMade_{0};
    Destination destination_;
    FramebufferPtr input_;
    Rotation rotation_ = Rotation::None;
    bool valid_ = false;
};

}  // namespace gl
