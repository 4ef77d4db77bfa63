/*
 * Runs the default compositor against pictures whose result can be worked out on the CPU. A test
 * builds a FakeRequest from a render context, a source buffer and an instruction, starts it on the
 * compositor, and blocks in wait() until the compositor finishes it. The frame that comes back is
 * then compared pixel by pixel with sourceColour(), or checked by identity when it should pass
 * through undrawn. The fixture must announce its render context before the first request and skips
 * its tests where there is no GLES 2. Switches on the compositor and its writer choose which of
 * the conversion and read-back paths a test exercises.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "VEKernel/Film/FilmComposition/CustomComposition/VEDefaultCompositor.h"
#include "VEKernel/Film/FilmComposition/CustomComposition/VEDefaultInstruction.h"
#include "VEKernel/Film/VEFilmFilter.h"
#include "VEKernel/Film/VEFilterSturationParam.h"
#include "gl/filters/Looks.h"

namespace vecompositortests {

// Both sides are even, so the 4:2:0 chroma plane is exactly 160 by 90, and 180 rows split into
// four luma bands of 45. The other sizes used below are judged against this 16:9 shape.
constexpr int kWidth = 320, kHeight = 180;

// A known 4:2:0 pattern: luma ramps across and steps down the rows, Cb
// ramps down, Cr across with a block of strong red; full range.
vt::PixelBufferRef testPattern() {
    // Each row is addressed through the plane's own stride, since a buffer's rows may be longer
    // than its width.
    auto buffer = vt::PixelBuffer::create(kWidth, kHeight, vt::kPixelFormat_420YpCbCr8BiPlanarFullRange);
    buffer->lockBaseAddress();
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* row = buffer->baseAddressOfPlane(0) + buffer->bytesPerRowOfPlane(0) * std::size_t(y);
        // Stays within a byte: the last column adds 319 * 200 / 320 = 199 and the last band 3 * 10
        // = 30, so the largest luma is 16 + 199 + 30 = 245.
        for (int x = 0; x < kWidth; ++x) row[x] = std::uint8_t(16 + x * 200 / kWidth + (y / 45) * 10);
    }
    for (int y = 0; y < kHeight / 2; ++y) {
        std::uint8_t* row = buffer->baseAddressOfPlane(1) + buffer->bytesPerRowOfPlane(1) * std::size_t(y);
        for (int x = 0; x < kWidth / 2; ++x) {
            // These are chroma samples, so the block covers luma columns and rows 40 to 79. Its
            // strong Cr drives green and blue below zero at the darker end: with luma 41, blue is
            // 41/255 + 1.765 * (90/255 - 0.5), about -0.10, so the clamping is tested as well as
            // the matrix.
            const bool block = x >= 20 && x < 40 && y >= 20 && y < 40;
            row[2 * x] = std::uint8_t(block ? 90 : 60 + y * 140 / (kHeight / 2));
            row[2 * x + 1] = std::uint8_t(block ? 230 : 40 + x * 170 / (kWidth / 2));
        }
    }
    buffer->unlockBaseAddress();
    return buffer;
}

// Bilinear sampling with the edges clamped, as the GPU samples a plane.
float sample(const vt::PixelBuffer& b, std::size_t plane, int channel, int channels, float s, float t) {
    const int w = b.widthOfPlane(plane), h = b.heightOfPlane(plane);
    // Texel i has its centre at (i + 0.5) / w, hence the half taken off. Output column 0 of 320
    // has s = 0.5 / 320: in the luma plane that is exactly texel 0, in the 160 wide chroma plane
    // it is -0.25, so x0 is -1 and the clamp in at() makes both neighbours texel 0.
    const float x = s * float(w) - 0.5f, y = t * float(h) - 0.5f;
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    auto at = [&](int xi, int yi) {
        xi = std::clamp(xi, 0, w - 1);
        yi = std::clamp(yi, 0, h - 1);
        return float(b.baseAddressOfPlane(plane)[b.bytesPerRowOfPlane(plane) * std::size_t(yi) +
                                                 std::size_t(xi * channels + channel)]) / 255.0f;
    };
    return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
           (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
}

float quantized(float v) { return std::round(std::clamp(v, 0.0f, 1.0f) * 255.0f) / 255.0f; }

struct Rgb {
    float r, g, b;
};

// The full-range BT.601 colour of the source at (s, t), as an 8-bit frame buffer holds it.
Rgb sourceColour(const vt::PixelBuffer& b, float s, float t) {
    const float y = sample(b, 0, 0, 1, s, t);
    // Chroma is stored around the middle of its range, so 0.5 is taken off before the matrix. Luma
    // is used as it is, because full range has no offset at black.
    const float cb = sample(b, 1, 0, 2, s, t) - 0.5f, cr = sample(b, 1, 1, 2, s, t) - 0.5f;
    return {quantized(y + 1.4f * cr), quantized(y - 0.343f * cb - 0.711f * cr), quantized(y + 1.765f * cb)};
}

// Moves each channel away from or towards the luminance l: 0 gives l three times, which is grey, 1
// gives the colour back, and 1.5 puts each channel half as far again from l before clamping.
Rgb saturate(Rgb c, float saturation) {
    const float l = gl::kLuminanceRed * c.r + gl::kLuminanceGreen * c.g + gl::kLuminanceBlue * c.b;
    return {quantized(l + (c.r - l) * saturation), quantized(l + (c.g - l) * saturation),
            quantized(l + (c.b - l) * saturation)};
}

// A render context of a chosen size that can refuse to give buffers (`givesBuffers` false,
// newPixelBuffer() then returns null) or declare that source frames may be handed on undrawn
// (`sourceFrames`).
class FakeRenderContext : public av::VideoCompositionRenderContext {
public:
    FakeRenderContext(int w, int h, bool givesBuffers = true, bool sourceFrames = false)
        : w_(w), h_(h), givesBuffers_(givesBuffers), sourceFrames_(sourceFrames) {}
    av::Size size() const override { return {double(w_), double(h_)}; }
    bool acceptsSourceFrames() const override { return sourceFrames_; }
    double renderScale() const override { return 1.0; }
    std::uint32_t pixelFormat() const override { return vt::kPixelFormat_32BGRA; }
    vt::PixelBufferRef newPixelBuffer() override {
        if (!givesBuffers_) return nullptr;
        auto buffer = vt::PixelBuffer::create(w_, h_, vt::kPixelFormat_32BGRA);
        buffer->lockBaseAddress();
        // Filled with a value that a finished frame cannot keep: drawn pixels must have alpha 255,
        // so a pixel left untouched is 255 - 90 = 165 off in worstDifference().
        std::memset(buffer->baseAddressOfPlane(0), 0x5A, buffer->bytesPerRowOfPlane(0) * std::size_t(h_));
        buffer->unlockBaseAddress();
        return buffer;
    }

private:
    int w_, h_;
    bool givesBuffers_, sourceFrames_;
};

// One frame asked of the compositor; the test waits for its one finish.
class FakeRequest : public av::AsynchronousVideoCompositionRequest {
public:
    enum class Outcome { Pending, Frame, Error, Cancelled };
    FakeRequest(std::shared_ptr<av::VideoCompositionRenderContext> context, vt::PixelBufferRef source,
                std::shared_ptr<VEDefaultInstruction> instruction)
        : context_(std::move(context)), source_(std::move(source)), instruction_(std::move(instruction)) {}

    std::shared_ptr<av::VideoCompositionRenderContext> renderContext() const override { return context_; }
    av::Time compositionTime() const override { return av::Time::zero(); }
    std::vector<std::int32_t> sourceTrackIDs() const override { return instruction_->requiredSourceTrackIDs(); }
    vt::PixelBufferRef sourceFrameByTrackID(std::int32_t trackID) const override {
        // The gate runs on the thread that asks for the frame and before the frame is returned, so
        // a blocking gate holds the compositor in the middle of this request.
        if (gate_) gate_();
        return trackID == instruction_->requiredTrack() ? source_ : nullptr;
    }
    // As decoded: `decoded` when set (a 'y420' picture, say), else the '420f' source.
    vt::PixelBufferRef decodedSourceFrameByTrackID(std::int32_t trackID) const override {
        // Without a decoded picture this goes through sourceFrameByTrackID(), so the gate also
        // runs here; with one set, the gate is bypassed.
        if (!decoded_) return sourceFrameByTrackID(trackID);
        return trackID == instruction_->requiredTrack() ? decoded_ : nullptr;
    }
    // Like setGate(), to be called before the request is started: neither field is guarded by the
    // mutex.
    void setDecoded(vt::PixelBufferRef decoded) { decoded_ = std::move(decoded); }
    std::shared_ptr<const av::VideoCompositionInstruction> videoCompositionInstruction() const override {
        return instruction_;
    }
    void finishWithComposedVideoFrame(const vt::PixelBufferRef& frame) override { finish(Outcome::Frame, frame); }
    void finishWithError(const fnd::Error&) override { finish(Outcome::Error, nullptr); }
    void finishCancelledRequest() override { finish(Outcome::Cancelled, nullptr); }

    // Waits (at most 20 s) for the finish.
    Outcome wait() {
        // Returns Pending when the time runs out, which no test expects, so a lost finish shows as
        // a failed comparison and not as a hang. The predicate also covers a finish that came
        // before the wait began.
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, std::chrono::seconds(20), [&] { return outcome_ != Outcome::Pending; });
        return outcome_;
    }
    // Read this only after wait() has returned an outcome: the frame is stored under the mutex
    // together with the outcome and not replaced afterwards, but the getter itself takes no lock.
    const vt::PixelBufferRef& frame() const { return frame_; }
    int finishes() const { return finishes_; }
    // Runs while the compositor takes the source frame (to hold its queue).
    void setGate(std::function<void()> gate) { gate_ = std::move(gate); }

private:
    void finish(Outcome outcome, vt::PixelBufferRef frame) {
        std::lock_guard lock(mutex_);
        // Counted before the early return, so a second finish raises the count while the first
        // outcome and frame stay. Tests that compare finishes() with 1 rely on this.
        ++finishes_;
        if (outcome_ != Outcome::Pending) return;
        outcome_ = outcome;
        frame_ = std::move(frame);
        cv_.notify_all();
    }
    std::shared_ptr<av::VideoCompositionRenderContext> context_;
    vt::PixelBufferRef source_, decoded_;
    std::shared_ptr<VEDefaultInstruction> instruction_;
    std::function<void()> gate_;
    std::mutex mutex_;
    std::condition_variable cv_;
    Outcome outcome_ = Outcome::Pending;
    vt::PixelBufferRef frame_;
    int finishes_ = 0;
};

// An instruction for track 7, the one track for which FakeRequest then returns a picture. The
// default is an unturned video section without a look.
std::shared_ptr<VEDefaultInstruction> instruction(int orientation = 0, std::shared_ptr<VEFilmFilter> filter = nullptr,
                                                  int type = VEDefaultInstruction::kTypeVideo) {
    auto i = std::make_shared<VEDefaultInstruction>();
    i->setRequiredTrack(7);
    i->setOrientation(orientation);
    i->setTrackFilter(std::move(filter));
    i->setTypeOfAsset(type);
    return i;
}

// Leaving `params` out gives the filter a null parameter set, which is a case of its own:
// "SaturationFilter" is then expected to leave colours alone, while a default-made
// VEFilterSturationParam is expected to give 1.5.
std::shared_ptr<VEFilmFilter> look(const std::string& kind, std::shared_ptr<VEFilterParamSet> params = nullptr) {
    auto f = std::make_shared<VEFilmFilter>();
    f->setFilterType(kind);
    f->setFilterParamSet(std::move(params));
    return f;
}

// The largest channel difference from the reference, skipping output
// pixels for which `where` gives no source point (those must be black).
using SourcePoint = std::function<bool(int x, int y, float& s, float& t)>;
int worstDifference(const vt::PixelBuffer& out, const vt::PixelBuffer& source, const SourcePoint& where,
                    const std::function<Rgb(Rgb)>& grade) {
    int worst = 0;
    // The casts are for the lock calls; the pixels of both buffers are only read. Both stay locked
    // for the whole walk because sourceColour() reads the source for each output pixel.
    auto& o = const_cast<vt::PixelBuffer&>(out);
    auto& src = const_cast<vt::PixelBuffer&>(source);
    o.lockBaseAddress(true);
    src.lockBaseAddress(true);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const std::uint8_t* p =
                o.baseAddressOfPlane(0) + o.bytesPerRowOfPlane(0) * std::size_t(y) + std::size_t(x) * 4;
            float s = 0, t = 0;
            // Where `where` returns false the wanted pixel stays opaque black, so bars beside a
            // turned picture are checked too, not skipped.
            Rgb want{0, 0, 0};
            if (where(x, y, s, t)) want = grade(sourceColour(src, s, t));
            // Output bytes are in the order blue, green, red, alpha. The wanted values are whole
            // levels already, and lround only removes the float error of multiplying by 255 again.
            // Alpha has to be 255 in each pixel.
            const int diffs[] = {std::abs(int(p[0]) - int(std::lround(want.b * 255))),
                                 std::abs(int(p[1]) - int(std::lround(want.g * 255))),
                                 std::abs(int(p[2]) - int(std::lround(want.r * 255))), std::abs(int(p[3]) - 255)};
            for (int d : diffs) worst = std::max(worst, d);
        }
    src.unlockBaseAddress(true);
    o.unlockBaseAddress(true);
    return worst;
}

// Tolerance of the golden frames: the GPU's filtering and rounding against
// the CPU's exact arithmetic, per 8-bit channel.
constexpr int kTolerance = 2;

class VECompositorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come first: a skip in SetUp() keeps the test body from running, so the bodies may
        // rely on the compositor and source being set.
        if (!gl::ProcessingContext::shared()) GTEST_SKIP() << "no GLES 2 here";
        compositor_ = std::make_shared<VEDefaultCompositor>();
        context_ = std::make_shared<FakeRenderContext>(kWidth, kHeight);
        compositor_->renderContextChanged(context_);
        source_ = testPattern();
    }
    // Starts one request on the fixture's source and waits for it. A wrong outcome is recorded but
    // does not stop the test, as a fatal assertion cannot be used in a function that returns a
    // value, so callers check frame() before using it. Passing another context does not announce
    // it to the compositor; the caller does that with renderContextChanged().
    std::shared_ptr<FakeRequest> run(std::shared_ptr<VEDefaultInstruction> i,
                                     std::shared_ptr<av::VideoCompositionRenderContext> context = nullptr) {
        auto request = std::make_shared<FakeRequest>(context ? context : context_, source_, std::move(i));
        compositor_->startVideoCompositionRequest(request);
        EXPECT_EQ(request->wait(), FakeRequest::Outcome::Frame);
        return request;
    }
    std::shared_ptr<VEDefaultCompositor> compositor_;
    std::shared_ptr<FakeRenderContext> context_;
    vt::PixelBufferRef source_;
};

}  // namespace vecompositortests

using namespace vecompositortests;

// Uses no fixture and draws nothing, so it is not skipped where GLES 2 is missing.
TEST(VEDefaultCompositorAttributes, AsksFor420fSourcesAndGivesBgra) {
    VEDefaultCompositor compositor;
    EXPECT_EQ(compositor.sourcePixelBufferAttributes().pixelFormats,
              std::vector<std::uint32_t>{vt::kPixelFormat_420YpCbCr8BiPlanarFullRange});
    EXPECT_EQ(compositor.requiredPixelBufferAttributesForRenderContext().pixelFormats,
              std::vector<std::uint32_t>{vt::kPixelFormat_32BGRA});
}

TEST_F(VECompositorTest, GoldenFramesMatchTheCpu) {
    const float W = kWidth, H = kHeight;
    const SourcePoint straight = [&](int x, int y, float& s, float& t) {
        s = (float(x) + 0.5f) / W;
        t = (float(y) + 0.5f) / H;
        return true;
    };
    const SourcePoint halfTurn = [&](int x, int y, float& s, float& t) {
        s = 1 - (float(x) + 0.5f) / W;
        t = 1 - (float(y) + 0.5f) / H;
        return true;
    };
    // A quarter turn fills the height: the picture is 180 * 180 / 320 wide, in the middle.
    const float half = (H * H / W) / 2;
    // With 320 by 180, half is 50.625 and the picture runs from x = 109.375 to 210.625. The top
    // output row shows the right edge of the source and the left output edge shows its top row, so
    // the source's top right corner lands at the top left: a quarter turn anticlockwise.
    const SourcePoint quarterTurn = [&](int x, int y, float& s, float& t) {
        const float cx = float(x) + 0.5f, x0 = W / 2 - half;
        if (cx < x0 || cx > W / 2 + half) return false;
        const float u = (cx - x0) / (2 * half), v = (float(y) + 0.5f) / H;
        s = 1 - v;
        t = u;
        return true;
    };
    const auto same = [](Rgb c) { return c; };
    struct Case {
        const char* name;
        std::shared_ptr<VEDefaultInstruction> instruction;
        SourcePoint where;
        std::function<Rgb(Rgb)> grade;
        bool skipQuadEdges;
    } cases[] = {
        {"unfiltered", instruction(0), straight, same, false},
        {"saturation 1.5", instruction(0, look("SaturationFilter", std::make_shared<VEFilterSturationParam>())),
         straight, [](Rgb c) { return saturate(c, 1.5f); }, false},
        {"grayscale", instruction(0, look("GrayscaleFilter")), straight, [](Rgb c) { return saturate(c, 0.0f); },
         false},
        {"half turn", instruction(1), halfTurn, same, false},
        {"quarter turn", instruction(2), quarterTurn, same, true},
    };
    // The CPU conversion where allowed; the chain read back straight; the chain read back through a draw.
    const struct Mode {
        const char* name;
        bool direct, straightRead;
    } modes[] = {{"direct allowed", true, true}, {"chain only", false, true}, {"chain, drawn read-back", false, false}};
    // Five cases in three modes make fifteen frames from one compositor. Two of the cases have a
    // look and neither is turned, so the count at the end must be 2 * 3, which also shows that a
    // look is drawn by the GPU even where direct conversion is allowed.
    for (const Mode& mode : modes)
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(mode.name);
        // Both switches are set before each run, since the compositor keeps them from one mode to
        // the next.
        compositor_->setAllowsDirectConversion(mode.direct);
        compositor_->destWriter()->setReadsDirectly(mode.straightRead);
        auto request = run(c.instruction);
        ASSERT_TRUE(request->frame());
        const auto& out = *request->frame();
        ASSERT_EQ(out.width(), kWidth);
        ASSERT_EQ(out.height(), kHeight);
        SourcePoint where = c.where;
        if (c.skipQuadEdges) {
            // Columns the quad's edge crosses are the rasteriser's to decide: take them from the output.
            const int left = int(std::floor(W / 2 - half)), right = int(std::floor(W / 2 + half));
            where = [&, left, right](int x, int y, float& s, float& t) {
                if (x == left || x == right) {
                    s = t = -1;
                    return false;
                }
                return c.where(x, y, s, t);
            };
            auto& o = *request->frame();
            o.lockBaseAddress();
            // Clears blue, green and red in the two edge columns to match the black that `where`
            // now asks for. Only three bytes are cleared, so the alpha the compositor wrote is
            // still compared with 255.
            for (int y = 0; y < kHeight; ++y)
                for (int x : {left, right})
                    std::memset(o.baseAddressOfPlane(0) + o.bytesPerRowOfPlane(0) * std::size_t(y) + std::size_t(x) * 4,
                                0, 3);
            o.unlockBaseAddress();
        }
        EXPECT_LE(worstDifference(out, *source_, where, c.grade), kTolerance);
    }
    // The looks' unturned frames were drawn by the look straight from the planes.
    EXPECT_EQ(compositor_->srcProvider()->framesDrawnByLook(), 2 * 3);
}

TEST_F(VECompositorTest, SaturationWithoutParametersDrawsAtTheFilterDefault) {
    auto request = run(instruction(0, look("SaturationFilter")));
    ASSERT_TRUE(request->frame());
    const SourcePoint straight = [](int x, int y, float& s, float& t) {
        s = (float(x) + 0.5f) / kWidth;
        t = (float(y) + 0.5f) / kHeight;
        return true;
    };
    // The unchanged colour is the reference, which means the filter's own default saturation is
    // taken to be 1.
    EXPECT_LE(worstDifference(*request->frame(), *source_, straight, [](Rgb c) { return c; }), kTolerance);
}

TEST_F(VECompositorTest, PhotoFramesAndUnknownLooksAndMissingBuffers) {
    // A photo's frame (its movie's) is drawn as a video's, not left as the pool gave it.
    auto photo = run(instruction(0, nullptr, VEDefaultInstruction::kTypePhoto));
    ASSERT_TRUE(photo->frame());
    const SourcePoint straight = [](int x, int y, float& s, float& t) {
        s = (float(x) + 0.5f) / kWidth;
        t = (float(y) + 0.5f) / kHeight;
        return true;
    };
    EXPECT_LE(worstDifference(*photo->frame(), *source_, straight, [](Rgb c) { return c; }), kTolerance);

    // A look the pool cannot make: drawn without one.
    auto unknown = run(instruction(0, look("NoSuchFilter")));
    ASSERT_TRUE(unknown->frame());
    unknown->frame()->lockBaseAddress(true);
    // Looks at the first pixel only. Its blue comes out as 0 in the test pattern (luma 16 and Cb
    // 60 give a negative value), so a byte still at 0x5A would mean that nothing was drawn.
    EXPECT_EQ(unknown->frame()->baseAddressOfPlane(0)[3], 255);
    EXPECT_NE(unknown->frame()->baseAddressOfPlane(0)[0], 0x5A);
    unknown->frame()->unlockBaseAddress(true);

    // No output buffer from the render context: an error, once.
    auto request = std::make_shared<FakeRequest>(std::make_shared<FakeRenderContext>(kWidth, kHeight, false), source_,
                                                 instruction(0));
    compositor_->startVideoCompositionRequest(request);
    EXPECT_EQ(request->wait(), FakeRequest::Outcome::Error);
    EXPECT_EQ(request->finishes(), 1);
}

TEST_F(VECompositorTest, WriterWithoutOutputDropsTheFrameAndGivesItsInputBack) {
    auto* processing = gl::ProcessingContext::shared();
    auto source = std::make_shared<VEPixelBufferSource>();
    auto writer = std::make_shared<VEPixelBufferFilterWriter>();
    source->addTarget(writer);
    writer->setOutputBuffer(nullptr);
    EXPECT_EQ(writer->videoSize(), (gl::FrameSize{}));
    ASSERT_TRUE(source->processBuf(source_));  // warms the cache for this size
    std::size_t made = 0, idle = 0;
    // The cache's counts are read inside sync() and not straight from the test thread. After the
    // first frame they are the baseline for the second one.
    processing->sync([&] {
        made = processing->framebufferCache().madeCount();
        idle = processing->framebufferCache().idleCount();
    });
    ASSERT_TRUE(source->processBuf(source_));
    EXPECT_FALSE(writer->heldInput());
    EXPECT_EQ(writer->renderbuffersMade(), 0);
    processing->sync([&] {
        // A writer that kept its input would leave the cache one framebuffer short, and the next
        // frame of this size would then have to make a new one. Equal counts show that the
        // framebuffer was both reused and given back.
        EXPECT_EQ(processing->framebufferCache().madeCount(), made);
        EXPECT_EQ(processing->framebufferCache().idleCount(), idle);
    });
}

TEST_F(VECompositorTest, TwoOutputSizesInARowRebuildTheReadbackBuffer) {
    // Both switches are needed to reach the renderbuffer: direct conversion would bypass the
    // writer, and a straight read-back would bypass the draw into it.
    compositor_->setAllowsDirectConversion(false);
    compositor_->destWriter()->setReadsDirectly(false);
    run(instruction(0));
    EXPECT_EQ(compositor_->destWriter()->renderbuffersMade(), 1);
    run(instruction(0));
    // Still 1, as the second frame has the same size and reuses the renderbuffer. Only the change
    // to 160 by 90 below brings the count to 2.
    EXPECT_EQ(compositor_->destWriter()->renderbuffersMade(), 1);
    auto small = std::make_shared<FakeRenderContext>(160, 90);
    compositor_->renderContextChanged(small);
    EXPECT_EQ(compositor_->renderContext(), small);
    auto request = run(instruction(0), small);
    EXPECT_EQ(compositor_->destWriter()->renderbuffersMade(), 2);
    EXPECT_EQ(compositor_->destWriter()->renderbufferSize(), (gl::FrameSize{160, 90}));
    ASSERT_TRUE(request->frame());
    EXPECT_EQ(request->frame()->width(), 160);
    // Each output pixel falls between source texels: column 0 has s = 0.5 / 160, which is position
    // 0.5 in the 320 wide luma plane, so it is the mean of two columns and, likewise, of two rows.
    const SourcePoint halfSize = [](int x, int y, float& s, float& t) {
        s = (float(x) + 0.5f) / 160;
        t = (float(y) + 0.5f) / 90;
        return true;
    };
    // Scaled down by the GPU's bilinear filtering: a little looser.
    EXPECT_LE(worstDifference(*request->frame(), *source_, halfSize, [](Rgb c) { return c; }), 8);
}

TEST_F(VECompositorTest, CancellingFinishesTheQueuedRequestsAndLaterOnesRender) {
    std::mutex mutex;
    std::condition_variable cv;
    bool entered = false, released = false;
    auto first = std::make_shared<FakeRequest>(context_, source_, instruction(0));
    // Holds the first request inside the compositor until `released` is set. The flag stays set,
    // so a further fetch of the source passes straight through.
    first->setGate([&] {
        std::unique_lock lock(mutex);
        entered = true;
        cv.notify_all();
        cv.wait(lock, [&] { return released; });
    });
    compositor_->startVideoCompositionRequest(first);
    {
        // Wait until the first request is being worked on before queuing more. Otherwise it could
        // still be pending at the cancel and finish as Cancelled instead of Frame.
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return entered; });
    }
    std::vector<std::shared_ptr<FakeRequest>> queued;
    for (int i = 0; i < 3; ++i) {
        queued.push_back(std::make_shared<FakeRequest>(context_, source_, instruction(0)));
        compositor_->startVideoCompositionRequest(queued.back());
    }
    compositor_->cancelAllPendingVideoCompositionRequests();
    // Started after the cancel but while the first request still blocks the queue, so it shows
    // that cancelling affects what was pending at that moment and not requests that come later.
    auto later = std::make_shared<FakeRequest>(context_, source_, instruction(0));
    compositor_->startVideoCompositionRequest(later);
    {
        // The flag is changed under the mutex so that the gate cannot miss it between testing its
        // predicate and going to sleep.
        std::lock_guard lock(mutex);
        released = true;
    }
    cv.notify_all();
    EXPECT_EQ(first->wait(), FakeRequest::Outcome::Frame);
    for (auto& r : queued) EXPECT_EQ(r->wait(), FakeRequest::Outcome::Cancelled);
    EXPECT_EQ(later->wait(), FakeRequest::Outcome::Frame);
}

TEST_F(VECompositorTest, DirectConversionEqualsTheChainWithinTwo) {
    auto direct = run(instruction(0));
    // framesRead() tells the two paths apart: it stays 0 when the CPU converted the frame and
    // becomes 1 once the chain has drawn one. Without these checks the comparison could be between
    // two frames of the same path.
    EXPECT_EQ(compositor_->destWriter()->framesRead(), 0);  // not drawn on the GPU
    compositor_->setAllowsDirectConversion(false);
    auto chain = run(instruction(0));
    EXPECT_EQ(compositor_->destWriter()->framesRead(), 1);
    ASSERT_TRUE(direct->frame() && chain->frame());
    auto& a = *direct->frame();
    auto& b = *chain->frame();
    a.lockBaseAddress(true);
    b.lockBaseAddress(true);
    int worst = 0;
    for (int y = 0; y < kHeight; ++y) {
        const std::uint8_t* rowA = a.baseAddressOfPlane(0) + a.bytesPerRowOfPlane(0) * std::size_t(y);
        const std::uint8_t* rowB = b.baseAddressOfPlane(0) + b.bytesPerRowOfPlane(0) * std::size_t(y);
        // Compares all four channels, alpha included, over the 320 * 4 bytes of visible pixels.
        // Each buffer's own stride is used and row padding is left out.
        for (int x = 0; x < kWidth * 4; ++x) worst = std::max(worst, std::abs(int(rowA[x]) - int(rowB[x])));
    }
    b.unlockBaseAddress(true);
    a.unlockBaseAddress(true);
    EXPECT_LE(worst, 2);

    // Not the direct path's: another matrix, or a frame of another size.
    auto tagged = testPattern();
    tagged->setYCbCrMatrix(709);
    auto out = vt::PixelBuffer::create(kWidth, kHeight, vt::kPixelFormat_32BGRA);
    EXPECT_FALSE(VEPixelBufferSource::convertDirectly(*tagged, *out));
    auto small = vt::PixelBuffer::create(160, 90, vt::kPixelFormat_32BGRA);
    EXPECT_FALSE(VEPixelBufferSource::convertDirectly(*source_, *small));
}

// An export's context takes source frames: one that needs no drawing goes on
// as it is, also at another size of the same shape; anything else is drawn
// into a buffer of the context.
TEST_F(VECompositorTest, AFrameNothingIsDrawnOnPassesAsItIsWhereTheContextTakesSourceFrames) {
    auto tagged = testPattern();
    tagged->setYCbCrMatrix(709);
    // A picture as the decoder made it (video range); drawn, the '420f' source stands for it.
    auto planar = vt::PixelBuffer::create(kWidth, kHeight, vt::kPixelFormat_420YpCbCr8Planar);
    auto planar709 = vt::PixelBuffer::create(kWidth, kHeight, vt::kPixelFormat_420YpCbCr8Planar);
    planar709->setYCbCrMatrix(709);
    struct Case {
        const char* name;
        int width, height;
        bool sourceFrames, givesBuffers;
        std::shared_ptr<VEDefaultInstruction> instruction;
        vt::PixelBufferRef source, decoded;
        bool passes;
    };
    // Shape means the ratio of the sides: 160 * 180 equals 90 * 320, so 160 by 90 may pass, while
    // 320 by 240 may not. Where `givesBuffers` is false, asking the context for a buffer would
    // yield null, so a frame there proves that none was needed.
    const Case cases[] = {
        {"same size", kWidth, kHeight, true, true, instruction(0), source_, nullptr, true},
        {"smaller, same shape", 160, 90, true, true, instruction(0), source_, nullptr, true},
        {"larger, same shape", 640, 360, true, true, instruction(0), source_, nullptr, true},
        {"no output buffer needed", 160, 90, true, false, instruction(0), source_, nullptr, true},
        {"a photo's movie", 160, 90, true, true, instruction(0, nullptr, VEDefaultInstruction::kTypePhoto), source_,
         nullptr, true},
        {"another shape", 320, 240, true, true, instruction(0), source_, nullptr, false},
        {"turned", 160, 90, true, true, instruction(2), source_, nullptr, false},
        {"a look", 160, 90, true, true, instruction(0, look(*VEFilmFilter::getFilterClassName(1))), source_, nullptr,
         false},
        {"tagged BT.709", 160, 90, true, true, instruction(0), tagged, nullptr, false},
        {"a context without source frames", 160, 90, false, true, instruction(0), source_, nullptr, false},
        {"as decoded", 160, 90, true, false, instruction(0), source_, planar, true},
        {"as decoded, another shape", 320, 240, true, true, instruction(0), source_, planar, false},
        {"as decoded, turned", 160, 90, true, true, instruction(1), source_, planar, false},
        {"as decoded, tagged BT.709", 160, 90, true, true, instruction(0), source_, planar709, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = std::make_shared<FakeRenderContext>(c.width, c.height, c.givesBuffers, c.sourceFrames);
        auto request = std::make_shared<FakeRequest>(context, c.source, c.instruction);
        request->setDecoded(c.decoded);
        compositor_->startVideoCompositionRequest(request);
        ASSERT_EQ(request->wait(), FakeRequest::Outcome::Frame);
        ASSERT_TRUE(request->frame());
        if (c.passes) {
            // Compares the pointers: the very same buffer has to come back, not a copy. When a
            // decoded picture is set, that one is handed on and not the '420f' source.
            EXPECT_EQ(request->frame(), c.decoded ? c.decoded : c.source);
        } else {
            EXPECT_NE(request->frame(), c.source);
            EXPECT_EQ(request->frame()->pixelFormat(), vt::kPixelFormat_32BGRA);
            EXPECT_EQ(request->frame()->width(), c.width);
            EXPECT_EQ(request->frame()->height(), c.height);
        }
    }
}

// The decoding thread asks, per instruction, whether frames may stay as decoded.
TEST(VEDefaultCompositorHandsOn, OnlyUnturnedSectionsWithoutALook) {
    // An instruction of a foreign type with the same track 7, so the type alone decides the
    // answer. Its overrides are private here but are reached through the base class, which is how
    // the compositor receives it.
    class Other final : public av::VideoCompositionInstruction {
        av::TimeRange timeRange() const override { return {av::Time::zero(), av::Time::make(1, 1)}; }
        std::vector<std::int32_t> requiredSourceTrackIDs() const override { return {7}; }
    };
    struct Case {
        const char* name;
        std::shared_ptr<const av::VideoCompositionInstruction> instruction;
        bool handsOn;
    };
    // Orientations 0 and 4 both count as unturned, and a filter whose type is empty counts as no
    // look.
    const Case cases[] = {
        {"a video section", instruction(0), true},
        {"orientation 4 (unturned)", instruction(4), true},
        {"a photo's movie", instruction(0, nullptr, VEDefaultInstruction::kTypePhoto), true},
        {"a look without a kind", instruction(0, look("")), true},
        {"turned", instruction(3), false},
        {"a look", instruction(0, look(*VEFilmFilter::getFilterClassName(1))), false},
        {"another kind of asset", instruction(0, nullptr, 3), false},
        {"another instruction", std::make_shared<Other>(), false},
    };
    VEDefaultCompositor compositor;
    for (const Case& c : cases) EXPECT_EQ(compositor.handsOnSourceFrames(*c.instruction), c.handsOn) << c.name;
}

TEST(VEPixelBufferSourceConversion, FullRangeFramesTaggedBT709TakeTheFullRangeMatrix) {
    VEPixelBufferSource source;
    auto full = vt::PixelBuffer::create(16, 16, vt::kPixelFormat_420YpCbCr8BiPlanarFullRange);
    // Stored column by column, for Y, Cb and Cr in turn, so it reads R = Y + 1.575 Cr, G = Y -
    // 0.187 Cb - 0.468 Cr and B = Y + 1.856 Cb.
    const gl::ColorConversion fullRange709{1.0f, 1.0f, 1.0f, 0.0f, -0.187f, 1.856f, 1.575f, -0.468f, 0.0f};
    full->setYCbCrMatrix(709);
    EXPECT_EQ(source.conversionFor(*full), fullRange709);
    full->setYCbCrMatrix(601);
    // Compares addresses: the result must be the shared constant itself, not a matrix with equal
    // values.
    EXPECT_EQ(&source.conversionFor(*full), &gl::kColorConversion601FullRange);
    // The video-range matrix stays for frames that are not full range.
    auto other = vt::PixelBuffer::create(16, 16, vt::kPixelFormat_420YpCbCr8Planar);
    other->setYCbCrMatrix(709);
    EXPECT_EQ(&source.conversionFor(*other), &gl::kColorConversion709VideoRange);
}

TEST_F(VECompositorTest, AFrameTheSourceCannotConvertFinishesWithAnError) {
    // Not bi-planar: the source draws nothing, whichever path is allowed.
    for (bool direct : {true, false}) {
        SCOPED_TRACE(direct ? "direct allowed" : "chain only");
        compositor_->setAllowsDirectConversion(direct);
        // Built by hand, as run() expects a frame. The request must finish exactly once with the
        // error on either path.
        auto request = std::make_shared<FakeRequest>(
            context_, vt::PixelBuffer::create(kWidth, kHeight, vt::kPixelFormat_32BGRA), instruction(0));
        compositor_->startVideoCompositionRequest(request);
        EXPECT_EQ(request->wait(), FakeRequest::Outcome::Error);
        EXPECT_EQ(request->finishes(), 1);
    }
    // No source frame for the instruction's track.
    auto missing = std::make_shared<FakeRequest>(context_, nullptr, instruction(0));
    compositor_->startVideoCompositionRequest(missing);
    EXPECT_EQ(missing->wait(), FakeRequest::Outcome::Error);
    // The next good frame is drawn as before.
    EXPECT_TRUE(run(instruction(0))->frame());
}

// Needs the chain to take no luma offset for full-range matrices (gl::YUVSource
// subtracts 16/255 for any matrix but its own full-range BT.601 one).
TEST_F(VECompositorTest, AFullRangeBT709GreyKeepsItsLevelThroughTheChain) {
    // Keeps the frame on the GPU chain, which is the path whose luma handling is measured here.
    compositor_->setAllowsDirectConversion(false);
    auto grey = vt::PixelBuffer::create(kWidth, kHeight, vt::kPixelFormat_420YpCbCr8BiPlanarFullRange);
    grey->setYCbCrMatrix(709);
    grey->lockBaseAddress();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            grey->baseAddressOfPlane(0)[grey->bytesPerRowOfPlane(0) * std::size_t(y) + std::size_t(x)] =
                std::uint8_t(x * 255 / (kWidth - 1));
    // 128 is half a level above the true midpoint of 127.5. Even multiplied by 1.856, the largest
    // factor of the matrix, that shifts a channel by less than one level, which fits the limit of
    // 2.
    std::memset(grey->baseAddressOfPlane(1), 128, grey->bytesPerRowOfPlane(1) * std::size_t(kHeight / 2));
    grey->unlockBaseAddress();
    auto request = std::make_shared<FakeRequest>(context_, grey, instruction(0));
    compositor_->startVideoCompositionRequest(request);
    ASSERT_EQ(request->wait(), FakeRequest::Outcome::Frame);
    auto& out = *request->frame();
    out.lockBaseAddress(true);
    int worst = 0;
    for (int x = 0; x < kWidth; ++x) {
        // One row is enough because the ramp is the same in each row; 90 is in the middle of the
        // picture.
        const std::uint8_t* p = out.baseAddressOfPlane(0) + out.bytesPerRowOfPlane(0) * 90 + std::size_t(x) * 4;
        // The wanted level is the luma written above, from 0 at x = 0 to 255 at x = 319. If 16
        // were taken off the luma, the right end would drop to about 239 and fail clearly.
        for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(p[c]) - x * 255 / (kWidth - 1)));
    }
    out.unlockBaseAddress(true);
    EXPECT_LE(worst, 2);
}
