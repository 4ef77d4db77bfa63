#pragma once
// The custom compositor of every film: each frame is the source frame of
// the instruction's one track, converted and turned at the render size,
// through at most one pooled filter of the section's look, drawn into an
// output buffer of the render context (or, for an export, handed on as it
// is when nothing is drawn on it). Requests are drawn one at a time on a
// serial queue of its own; the render context is swapped on another.

#include <atomic>
#include <memory>

#include "VEKernel/Film/FilmComposition/CustomComposition/VEPixelBufferFilterWriter.h"
#include "VEKernel/Film/FilmComposition/CustomComposition/VEPixelBufferSource.h"
#include "av/VideoComposition.h"
#include "dispatch/Dispatch.h"

class VEDefaultCompositor : public av::VideoCompositing, public std::enable_shared_from_this<VEDefaultCompositor> {
public:
    // For the video composition's compositor factory.
    static std::shared_ptr<av::VideoCompositing> make();
    VEDefaultCompositor();

    av::PixelBufferAttributes sourcePixelBufferAttributes() const override;
    av::PixelBufferAttributes requiredPixelBufferAttributesForRenderContext() const override;
    void renderContextChanged(const std::shared_ptr<av::VideoCompositionRenderContext>& context) override;
    void startVideoCompositionRequest(const std::shared_ptr<av::AsynchronousVideoCompositionRequest>& request) override;
    void cancelAllPendingVideoCompositionRequests() override;
    // An unturned video or photo section without a look: nothing is drawn on
    // its frames, so an export may hand them on as decoded.
    bool handsOnSourceFrames(const av::VideoCompositionInstruction& instruction) const override;

    // Draws one frame (on the rendering queue).
    void processRequest(const std::shared_ptr<av::AsynchronousVideoCompositionRequest>& request);

    std::shared_ptr<av::VideoCompositionRenderContext> renderContext() const;
    // Whether `source` shows as the chain would draw it unturned and
    // unfiltered at `size` once scaled to it: a BT.601 frame, full-range
    // '420f' or video-range 'y420', of the same shape (within a pixel). Such
    // a frame is handed on as it is when the render context accepts source frames.
    static bool fillsRenderSizeAsItIs(const vt::PixelBuffer& source, const av::Size& size);
    // Whether a frame drawn unfiltered, unturned and at its own size may be
    // converted on the CPU (the same picture within 2 per channel). On by default.
    bool allowsDirectConversion() const { return allowsDirectConversion_; }
    void setAllowsDirectConversion(bool v) { allowsDirectConversion_ = v; }
    const std::shared_ptr<VEPixelBufferSource>& srcProvider() const { return srcProvider_; }
    void setSrcProvider(std::shared_ptr<VEPixelBufferSource> v) { srcProvider_ = std::move(v); }
    const std::shared_ptr<VEPixelBufferFilterWriter>& destWriter() const { return destWriter_; }
    void setDestWriter(std::shared_ptr<VEPixelBufferFilterWriter> v) { destWriter_ = std::move(v); }

private:
    dispatch::QueuePtr renderingQueue_;
    dispatch::QueuePtr renderContextQueue_;
    std::shared_ptr<av::VideoCompositionRenderContext> renderContext_;
    std::atomic<bool> shouldCancelAllRequests_{false};
    std::atomic<bool> allowsDirectConversion_{true};
    std::shared_ptr<VEPixelBufferSource> srcProvider_;
    std::shared_ptr<VEPixelBufferFilterWriter> destWriter_;
};
