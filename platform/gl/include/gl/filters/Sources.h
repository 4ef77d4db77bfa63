#pragma once
// Where frames enter and leave the chain: a still picture, the two planes
// of a 4:2:0 bi-planar YUV frame, and a capture that reads the last frame
// back. Processing runs on the shared processing queue (the calls go there
// and wait).

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "gl/Image.h"
#include "gl/filters/Filter.h"
#include "gl/filters/Output.h"
#include "gl/filters/ProcessingContext.h"

namespace gl {

// Sends a picture (rows top-down; row 0 at t = 0) into the chain.
class PictureSource : public Output {
public:
    explicit PictureSource(Image picture);
    ~PictureSource() override;
    // False without a processing context.
    bool processImage();

private:
    Image picture_;
    FramebufferPtr framebuffer_;
};

// Y'CbCr to RGB conversion matrices, column by column, applied to
// (Y, Cb - 0.5, Cr - 0.5).
using ColorConversion = std::array<float, 9>;
extern const ColorConversion kColorConversion601VideoRange;
extern const ColorConversion kColorConversion709VideoRange;
extern const ColorConversion kColorConversion601FullRange;

// The planes of one frame (base addresses valid during the call).
struct BiPlanarFrame {
    int width = 0, height = 0;
    const std::uint8_t* luminance = nullptr;
    std::size_t luminanceBytesPerRow = 0;
    const std::uint8_t* chrominance = nullptr;  // Cb Cr pairs at half size
    std::size_t chrominanceBytesPerRow = 0;
    const ColorConversion* conversion = &kColorConversion601FullRange;
};

// Uploads plane 0 as luminance on unit 4 and plane 1 as luminance-alpha at
// half size on unit 5 (clamped to the edge), converts to RGB at the output
// size (the frame's size unless forced), turned by the orientation, and
// sends the result to its targets. A frame unturned at its own size whose
// only target is a look that can (Filter::drawsFromPlanes, drawing at that
// size) is drawn by the look straight from the planes: one draw, not two.
class YUVSource : public Output {
public:
    YUVSource();
    ~YUVSource() override;
    // 0 none, 1 a half turn, 2 and 3 quarter turns; others as 0.
    void setInputOrientation(int orientation) { orientation_ = orientation; }
    int inputOrientation() const { return orientation_; }
    // On the processing queue. False when nothing was drawn.
    bool processFrame(const BiPlanarFrame& frame, double time = 0);
    // Whether a look may draw the frame from the planes (on by default; off
    // always draws the frame first).
    void setDrawsIntoLook(bool v) { drawsIntoLook_ = v; }
    // Frames a look drew straight from the planes so far.
    int framesDrawnByLook() const { return framesDrawnByLook_; }

    // The quad's corners for an input of that size in an output of that
    // size: fills the output's width (height when quarter-turned).
    static std::array<float, 8> squareVertices(int orientation, FrameSize input, FrameSize output);
    static const std::array<float, 8>& squareTextureCoordinates(int orientation);

private:
    bool setUp();
    // The look that can draw this frame from the planes, if any.
    Filter* lookDrawingFromPlanes(FrameSize input, FrameSize output) const;
    FilterProgramPtr program_;
    int position_ = -1, coordinate_ = -1, luminanceUniform_ = -1, chrominanceUniform_ = -1, matrixUniform_ = -1;
    unsigned luminanceTexture_ = 0, chrominanceTexture_ = 0;
    FrameSize luminanceSize_, chrominanceSize_;
    bool luminanceNearest_ = false;  // the luma texture's sampling now
    int orientation_ = 0;
    std::atomic<bool> drawsIntoLook_{true};
    std::atomic<int> framesDrawnByLook_{0};
};

// The chain's end that keeps the last frame as a picture (rows as stored).
class ImageCapture : public Input {
public:
    void setInputFramebuffer(const FramebufferPtr& framebuffer, int index) override;
    void setInputRotation(Rotation, int) override {}
    void setInputSize(FrameSize, int) override {}
    void newFrameReady(double time, int index) override;
    int nextAvailableTextureIndex() const override { return 0; }
    const std::optional<Image>& image() const { return image_; }

private:
    FramebufferPtr framebuffer_;
    std::optional<Image> image_;
};

// A still picture through `filter` (none: unfiltered), read back at the
// picture's size and scale: the editor's previews. The whole job (linking,
// drawing, read-back, unlinking) runs as one piece of work on the processing
// queue, so callers on several threads take turns there; the filter is
// left with the targets it had. None without a processing context, for an empty
// picture, one whose pixels do not match its size, or one larger than the
// implementation's textures.
std::optional<Image> filterStillImage(const Image& picture, const FilterPtr& filter);

}  // namespace gl
