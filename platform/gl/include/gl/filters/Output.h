#pragma once
// The links of the filter chain: an output sends its frame buffer to its
// targets, each at a texture (input) index; an input is told the frame's
// buffer, rotation and size and then that the frame is ready. Frames flow
// on the processing queue.

#include <atomic>
#include <memory>
#include <vector>

#include "gl/filters/Framebuffer.h"
#include "gl/filters/Rotation.h"

namespace gl {

class Input {
public:
    virtual ~Input() = default;
    // The target locks the frame buffer while it holds it.
    virtual void setInputFramebuffer(const FramebufferPtr& framebuffer, int index) = 0;
    virtual void setInputRotation(Rotation rotation, int index) = 0;
    virtual void setInputSize(FrameSize size, int index) = 0;
    virtual void newFrameReady(double time, int index) = 0;
    virtual int nextAvailableTextureIndex() const = 0;
    virtual FrameSize maximumOutputSize() const { return {}; }
    virtual void endProcessing() {}
    virtual bool shouldIgnoreUpdatesToThisTarget() const { return false; }
    virtual bool wantsMonochromeInput() const { return false; }
    virtual void setCurrentlyReceivingMonochromeInput(bool) {}
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

private:
    std::atomic<bool> enabled_{true};
};
using InputPtr = std::shared_ptr<Input>;

class Output {
public:
    struct Target {
        InputPtr input;
        int textureIndex = 0;
    };
    virtual ~Output() = default;

    // At the target's next free index.
    void addTarget(const InputPtr& target);
    void addTarget(const InputPtr& target, int textureIndex);
    void removeTarget(const InputPtr& target);
    void removeAllTargets();
    std::vector<Target> targets() const;
    // Outputs at this size from now on; an empty size: the input's.
    void forceProcessingAtSize(FrameSize size);
    FrameSize forcedSize() const;

protected:
    // Hands the frame buffer to every enabled target (rotation none, not
    // monochrome, its size), unlocks it, then tells them the frame is ready.
    void informTargets(const FramebufferPtr& framebuffer, double time);

private:
    std::vector<Target> targets_;
    FrameSize forcedSize_;
};

}  // namespace gl
