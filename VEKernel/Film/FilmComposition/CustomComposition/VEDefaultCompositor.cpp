/*
 * Answers each frame request of a film by passing on, converting or drawing one source frame.
 * Requests go onto a serial queue, so the one source, the one writer and the filter wired between
 * them serve a single frame at a time. processRequest tries the cheapest path first: the decoded
 * frame as it is, then a CPU conversion, then the chain through srcProvider_, an optional pooled
 * filter and destWriter_. The render context is guarded by a second queue, so it can be swapped
 * while a frame is being drawn.
 */
#include "VEKernel/Film/FilmComposition/CustomComposition/VEDefaultCompositor.h"

#include <cmath>
#include <cstdint>

#include "VEKernel/Film/FilmComposition/CustomComposition/VEDefaultInstruction.h"
#include "VEKernel/Film/VEFilmFilter.h"
#include "VEKernel/Filter/VEChainFilter.h"
#include "VEKernel/Filter/VEFilmFilterPool.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"

std::shared_ptr<av::VideoCompositing> VEDefaultCompositor::make() { return std::make_shared<VEDefaultCompositor>(); }

VEDefaultCompositor::VEDefaultCompositor()
    : renderingQueue_(dispatch::createSerialQueue("ve.compositor.rendering")),
      renderContextQueue_(dispatch::createSerialQueue("ve.compositor.renderContext")),
      srcProvider_(std::make_shared<VEPixelBufferSource>()),
      destWriter_(std::make_shared<VEPixelBufferFilterWriter>()) {}

av::PixelBufferAttributes VEDefaultCompositor::sourcePixelBufferAttributes() const {
    // The two-plane layout is what processBuf draws; it refuses frames that are not planar or have
    // another plane count.
    return {{vt::kPixelFormat_420YpCbCr8BiPlanarFullRange}};
}

av::PixelBufferAttributes VEDefaultCompositor::requiredPixelBufferAttributesForRenderContext() const {
    // Both ways of filling an output buffer, destWriter_ and convertDirectly, write BGRA only.
    return {{vt::kPixelFormat_32BGRA}};
}

void VEDefaultCompositor::renderContextChanged(const std::shared_ptr<av::VideoCompositionRenderContext>& context) {
    renderContextQueue_->sync([&] { renderContext_ = context; });
}

std::shared_ptr<av::VideoCompositionRenderContext> VEDefaultCompositor::renderContext() const {
    std::shared_ptr<av::VideoCompositionRenderContext> context;
    renderContextQueue_->sync([&] { context = renderContext_; });
    return context;
}

void VEDefaultCompositor::startVideoCompositionRequest(
    const std::shared_ptr<av::AsynchronousVideoCompositionRequest>& request) {
    if (!request) return;
    // The block holds the compositor and the request until it has run. The cancel flag is read
    // when the block's turn comes, not when it is queued.
    renderingQueue_->async([self = shared_from_this(), request] {
        if (self->shouldCancelAllRequests_)
            request->finishCancelledRequest();
        else
            self->processRequest(request);
    });
}

void VEDefaultCompositor::cancelAllPendingVideoCompositionRequests() {
    // Raised at once, lowered in queue order. With A being drawn and B and C waiting, A still
    // completes, B and C finish as cancelled, and D, requested after this call, is drawn.
    shouldCancelAllRequests_ = true;
    // The queue is serial: what was queued before runs first, cancelled.
    renderingQueue_->async([self = shared_from_this()] { self->shouldCancelAllRequests_ = false; });
}

namespace {

// Nothing is drawn on a frame of this instruction: a video or photo section, unturned, without a look.
bool drawsNothingOn(const VEDefaultInstruction& instruction) {
    const bool video = instruction.typeOfAsset() == VEDefaultInstruction::kTypeVideo ||
                       instruction.typeOfAsset() == VEDefaultInstruction::kTypePhoto;
    const auto& setting = instruction.trackFilter();
    const bool unfiltered = !setting || setting->filterType().empty();
    // Only 1, 2 and 3 count as turns; 0, the default, and 4 both pass as unturned.
    return video && unfiltered && (instruction.orientation() < 1 || instruction.orientation() > 3);
}

}  // namespace

bool VEDefaultCompositor::handsOnSourceFrames(const av::VideoCompositionInstruction& instruction) const {
    const auto* ours = dynamic_cast<const VEDefaultInstruction*>(&instruction);
    return ours && drawsNothingOn(*ours);
}

bool VEDefaultCompositor::fillsRenderSizeAsItIs(const vt::PixelBuffer& source, const av::Size& size) {
    const double w = source.width(), h = source.height();
    const std::uint32_t format = source.pixelFormat();
    const bool biPlanar = format == vt::kPixelFormat_420YpCbCr8BiPlanarFullRange && source.planeCount() == 2;
    const bool planar = format == vt::kPixelFormat_420YpCbCr8Planar && source.planeCount() == 3;
    // The size tests come before the division by w below, and in this negated form they turn away
    // NaN too. For a 640x480 render size, a 1920x1440 frame fits to 640 * 1440 / 1920 = 480 and
    // passes; a 1920x1080 frame fits to 360, 120 short, and is refused.
    if (!(biPlanar || planar) || source.yCbCrMatrix() != 601 || !(w > 0) || !(h > 0) || !(size.width > 0) ||
        !(size.height > 0))
        return false;
    // The chain fits the width and centres the height: the same picture when
    // the fitted height is the render height to within a pixel.
    return std::fabs(size.width * h / w - size.height) < 1;
}

void VEDefaultCompositor::processRequest(const std::shared_ptr<av::AsynchronousVideoCompositionRequest>& request) {
    // The request's own context wins; the one last given to renderContextChanged is the fallback.
    auto context = request->renderContext();
    if (!context) context = renderContext();
    auto instruction =
        std::dynamic_pointer_cast<const VEDefaultInstruction>(request->videoCompositionInstruction());
    // A photo's section plays its one-second movie: drawn as a video's frame
    // (a buffer left as the pool gave it would show an older frame).
    const bool drawn = instruction && (instruction->typeOfAsset() == VEDefaultInstruction::kTypeVideo ||
                                       instruction->typeOfAsset() == VEDefaultInstruction::kTypePhoto);
    const std::shared_ptr<VEFilmFilter> setting = instruction ? instruction->trackFilter() : nullptr;
    const bool unfiltered = !setting || setting->filterType().empty();
    const bool unturned = instruction && (instruction->orientation() < 1 || instruction->orientation() > 3);
    // Nothing to draw on it and a consumer that scales and converts it (an
    // export's encoder): the picture goes on as decoded, without a conversion.
    if (instruction && drawsNothingOn(*instruction) && context && context->acceptsSourceFrames()) {
        // A missing frame or one of another shape is no failure here: the request falls through to
        // the drawing below.
        const vt::PixelBufferRef decoded = request->decodedSourceFrameByTrackID(instruction->requiredTrack());
        if (decoded && fillsRenderSizeAsItIs(*decoded, context->size())) {
            request->finishWithComposedVideoFrame(decoded);
            return;
        }
    }
    const vt::PixelBufferRef source =
        drawn && context ? request->sourceFrameByTrackID(instruction->requiredTrack()) : nullptr;
    vt::PixelBufferRef destination = context ? context->newPixelBuffer() : nullptr;
    bool undrawn = false;
    if (drawn && destination) {
        const av::Size size = context->size();
        // convertDirectly answers false before writing anything when the pair of buffers doesn't
        // suit it, so the chain can still draw into the same destination.
        if (allowsDirectConversion_ && unfiltered && unturned && source &&
            VEPixelBufferSource::convertDirectly(*source, *destination)) {
            request->finishWithComposedVideoFrame(destination);
            return;
        }
        // Starts from the plain wiring, source straight to writer, which stands when there is no
        // look or the pool has no usable filter for it.
        srcProvider_->removeAllTargets();
        srcProvider_->addTarget(destWriter_);
        srcProvider_->forceProcessingAtSize({int(size.width), int(size.height)});
        srcProvider_->setInputOritation(instruction->orientation());
        // The writer keeps a bare pointer; the local destination keeps the buffer alive until the
        // pointer is cleared below.
        destWriter_->setOutputBuffer(destination.get());

        std::shared_ptr<VEGPUFilter> filter;
        gl::FilterPtr chainFilter;
        if (!unfiltered) {
            filter = VEFilmFilterPool::instance().allocFilterByType(setting->filterType());
            VEChainFilter* chain = filter ? VEChainFilter::of(*filter) : nullptr;
            if (chain) {
                if (setting->filterParamSet()) setting->filterParamSet()->configureFilter(*filter);
                chainFilter = chain->chainFilter();
                // Puts the filter between the two: the direct link must go first, or the writer
                // would also receive the unfiltered frame.
                srcProvider_->removeAllTargets();
                srcProvider_->addTarget(chainFilter);
                chainFilter->addTarget(destWriter_);
            } else {
                ZYRLog("compositor: no filter of kind %@; drawn without", setting->filterType());
            }
        }
        // processBuf waits for the processing queue, so the wiring may be taken apart as soon as
        // it returns.
        if (!source || !srcProvider_->processBuf(source)) {
            ZYRLog("compositor: no source frame drawn");
            undrawn = true;
        }
        // Unhooked before it goes back to the pool, so its next user doesn't draw into this
        // compositor's writer.
        if (chainFilter) chainFilter->removeAllTargets();
        if (filter) VEFilmFilterPool::instance().freeFilter(filter);
        srcProvider_->removeAllTargets();
        destWriter_->setOutputBuffer(nullptr);
    }
    // An output buffer left as the context gave it must not reach the film.
    if (!destination)
        request->finishWithError(fnd::Error::app(-1, "no output buffer"));
    else if (undrawn)
        request->finishWithError(fnd::Error::app(-1, "source frame not drawn"));
    else
        request->finishWithComposedVideoFrame(destination);
}
