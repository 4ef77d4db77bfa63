#pragma once
// A compositor that finishes every frame with the render context's buffer as
// it comes: for tests whose film's pictures are not looked at, it keeps
// composing cheap.

#include <memory>

#include "av/VideoComposition.h"
#include "vt/PixelBuffer.h"

namespace avtest {

class PlainCompositor final : public av::VideoCompositing {
public:
    av::PixelBufferAttributes sourcePixelBufferAttributes() const override {
        return {{vt::kPixelFormat_420YpCbCr8BiPlanarFullRange}};
    }
    av::PixelBufferAttributes requiredPixelBufferAttributesForRenderContext() const override {
        return {{vt::kPixelFormat_32BGRA}};
    }
    void renderContextChanged(const std::shared_ptr<av::VideoCompositionRenderContext>&) override {}
    void startVideoCompositionRequest(const std::shared_ptr<av::AsynchronousVideoCompositionRequest>& r) override {
        if (auto frame = r->renderContext()->newPixelBuffer())
            r->finishWithComposedVideoFrame(frame);
        else
            r->finishCancelledRequest();
    }
    void cancelAllPendingVideoCompositionRequests() override {}
};

}  // namespace avtest
