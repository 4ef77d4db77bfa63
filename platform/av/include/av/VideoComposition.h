#pragma once
// A video composition: how a composition's video tracks become frames. Its
// instructions say which tracks each stretch of the timeline needs; a custom
// compositor (made by the composition's factory) draws every output frame
// from the source frames of those tracks. Nothing here decodes: the export
// session and the frame reader drive it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "av/Asset.h"
#include "av/Time.h"
#include "fnd/Error.h"
#include "vt/PixelBuffer.h"

namespace ui {
class Layer;
}

namespace av {

class MutableComposition;

// Layers drawn with each composed frame (post-processing): `parentLayer`
// holds `videoLayer`, where the frame is drawn, and further layers drawn
// over or under it in the tree's order, all in render-size coordinates.
class VideoCompositionCoreAnimationTool {
public:
    static std::shared_ptr<VideoCompositionCoreAnimationTool> videoCompositionCoreAnimationToolWithPostProcessingAsVideoLayer(
        std::shared_ptr<ui::Layer> videoLayer, std::shared_ptr<ui::Layer> parentLayer);
    const std::shared_ptr<ui::Layer>& videoLayer() const { return videoLayer_; }
    const std::shared_ptr<ui::Layer>& parentLayer() const { return parentLayer_; }

private:
    std::shared_ptr<ui::Layer> videoLayer_;
    std::shared_ptr<ui::Layer> parentLayer_;
};

// One stretch of the timeline and the tracks its frames are drawn from.
class VideoCompositionInstruction {
public:
    virtual ~VideoCompositionInstruction() = default;
    virtual TimeRange timeRange() const = 0;
    virtual bool enablePostProcessing() const { return false; }
    virtual bool containsTweening() const { return false; }
    virtual std::vector<std::int32_t> requiredSourceTrackIDs() const = 0;
    // 0: none (every frame goes through the compositor).
    virtual std::int32_t passthroughTrackID() const { return 0; }
};

// What a compositor asks of the buffers it is given and must return
// (vt::kPixelFormat_… values, in order of preference).
struct PixelBufferAttributes {
    std::vector<std::uint32_t> pixelFormats;
};

// Where a compositor's output frames come from: the render size and scale,
// and a pool of output buffers of the required format.
class VideoCompositionRenderContext {
public:
    virtual ~VideoCompositionRenderContext() = default;
    virtual Size size() const = 0;  // pixels: the render size times the render scale
    virtual double renderScale() const = 0;
    virtual std::uint32_t pixelFormat() const = 0;
    // A new output buffer of `size()`; none when the pool is exhausted.
    virtual vt::PixelBufferRef newPixelBuffer() = 0;
    // Whether a request may be finished with its source frame as it is
    // ('420f', or 'y420' as decoded; of the render size's shape but any size)
    // when nothing is drawn on it: the consumer scales and converts it to
    // `size()` itself, as an export's encoder does. Off for those that show
    // or keep frames of the context's format.
    virtual bool acceptsSourceFrames() const { return false; }
};

// One output frame asked of a compositor. Exactly one finish call ends it;
// later ones are ignored.
class AsynchronousVideoCompositionRequest {
public:
    virtual ~AsynchronousVideoCompositionRequest() = default;
    virtual std::shared_ptr<VideoCompositionRenderContext> renderContext() const = 0;
    virtual Time compositionTime() const = 0;
    virtual std::vector<std::int32_t> sourceTrackIDs() const = 0;
    // The decoded source frame of a required track at this time ('420f'); none for another track.
    virtual vt::PixelBufferRef sourceFrameByTrackID(std::int32_t trackID) const = 0;
    // The same frame as the decoder made it, to finish the request with as it
    // is: where the context accepts source frames and the compositor hands
    // this instruction's frames on (`handsOnSourceFrames`), a video-range
    // 'y420' picture may come here unconverted; '420f' otherwise.
    virtual vt::PixelBufferRef decodedSourceFrameByTrackID(std::int32_t trackID) const {
        return sourceFrameByTrackID(trackID);
    }
    virtual std::shared_ptr<const VideoCompositionInstruction> videoCompositionInstruction() const = 0;
    virtual void finishWithComposedVideoFrame(const vt::PixelBufferRef& frame) = 0;
    virtual void finishWithError(const fnd::Error& error) = 0;
    virtual void finishCancelledRequest() = 0;
};

// A custom compositor. Requests arrive on the engine's threads, a bounded
// number in flight; it may finish them on any thread.
class VideoCompositing {
public:
    virtual ~VideoCompositing() = default;
    virtual PixelBufferAttributes sourcePixelBufferAttributes() const = 0;
    virtual PixelBufferAttributes requiredPixelBufferAttributesForRenderContext() const = 0;
    virtual void renderContextChanged(const std::shared_ptr<VideoCompositionRenderContext>& context) = 0;
    virtual void startVideoCompositionRequest(const std::shared_ptr<AsynchronousVideoCompositionRequest>& request) = 0;
    virtual void cancelAllPendingVideoCompositionRequests() = 0;
    // Whether requests of `instruction` may be finished with their decoded
    // source frame when the context accepts source frames: their frames are
    // then not converted ahead. Asked on a decoding thread; it reads the
    // instruction only.
    virtual bool handsOnSourceFrames(const VideoCompositionInstruction& /*instruction*/) const { return false; }
};

using VideoCompositorFactory = std::function<std::shared_ptr<VideoCompositing>()>;

class MutableVideoComposition;

// Told of what a validation finds; each answers whether to go on.
class VideoCompositionValidationHandling {
public:
    virtual ~VideoCompositionValidationHandling() = default;
    virtual bool shouldContinueValidatingAfterFindingInvalidValueForKey(const MutableVideoComposition&,
                                                                        const std::string& /*key*/) {
        return true;
    }
    virtual bool shouldContinueValidatingAfterFindingEmptyTimeRange(const MutableVideoComposition&,
                                                                    const TimeRange& /*range*/) {
        return true;
    }
    virtual bool shouldContinueValidatingAfterFindingInvalidTimeRangeInInstruction(
        const MutableVideoComposition&, const VideoCompositionInstruction&) {
        return true;
    }
    virtual bool shouldContinueValidatingAfterFindingInvalidTrackIDInInstruction(const MutableVideoComposition&,
                                                                                 const VideoCompositionInstruction&,
                                                                                 const MutableComposition&) {
        return true;
    }
};

class MutableVideoComposition {
public:
    const Time& frameDuration() const { return frameDuration_; }
    void setFrameDuration(const Time& t) { frameDuration_ = t; }
    const Size& renderSize() const { return renderSize_; }
    void setRenderSize(const Size& s) { renderSize_ = s; }
    double renderScale() const { return renderScale_; }
    void setRenderScale(double s) { renderScale_ = s; }
    using InstructionList = std::vector<std::shared_ptr<const VideoCompositionInstruction>>;
    const InstructionList& instructions() const { return instructions_; }
    void setInstructions(InstructionList list) { instructions_ = std::move(list); }
    const VideoCompositorFactory& customVideoCompositorFactory() const { return compositorFactory_; }
    void setCustomVideoCompositorFactory(VideoCompositorFactory f) { compositorFactory_ = std::move(f); }
    const std::shared_ptr<const VideoCompositionCoreAnimationTool>& animationTool() const { return animationTool_; }
    void setAnimationTool(std::shared_ptr<const VideoCompositionCoreAnimationTool> tool) {
        animationTool_ = std::move(tool);
    }

    // Checks the composition against `asset` over `range`: frame duration and
    // render size valid (else the key "frameDuration" / "renderSize"),
    // instructions in order without gaps or overlaps covering the range
    // (gaps reported as empty ranges), each instruction's range valid and
    // its tracks in the asset. NO when something was found (the delegate,
    // when given, is told of each and may stop the walk).
    // A range whose duration is invalid reaches to positive infinity (its
    // end is not checked for cover); an instruction whose range is invalid,
    // empty or starts before the previous one's end is an invalid range.
    bool isValidForAsset(const MutableComposition& asset, const TimeRange& range,
                         VideoCompositionValidationHandling* delegate) const;
    // For no particular asset when `asset` is null: track IDs go unchecked.
    bool isValidForAsset(const MutableComposition* asset, const TimeRange& range,
                         VideoCompositionValidationHandling* delegate) const;

    // The instruction whose range holds `t`; none past them.
    std::shared_ptr<const VideoCompositionInstruction> instructionAtTime(const Time& t) const;

private:
    Time frameDuration_;
    Size renderSize_;
    double renderScale_ = 1.0;
    InstructionList instructions_;
    VideoCompositorFactory compositorFactory_;
    std::shared_ptr<const VideoCompositionCoreAnimationTool> animationTool_;
};

}  // namespace av
