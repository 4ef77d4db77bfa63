#pragma once
// The view that shows the live picture: its own GLES 2 context and drawable,
// drawing YUV pictures through VeloraGLRenderer_YUV with grey mode,
// luminance scale and the over-exposure mark; it keeps the picture's aspect
// inside its superview (fit or fill) and takes full and thumbnail snapshots
// of what it just drew. A plain picture needs no GL: it is converted on the
// CPU and handed over as it is, and its full snapshot is taken from it. The
// context, the shaders and the framebuffers are made at the first draw that
// needs them (grey, a luminance scale, the mark, a thumbnail): the software
// rasteriser, a third of the application's resident memory, stays unloaded
// while the pilot flies with the plain picture.
//
// render() is called on the previewer's decode thread and returns at once:
// it copies the picture and hands it to the view's render thread, which does
// the GL work, as a phone's GPU draws while the decoder goes on. Like a
// display, the view draws at most once per refresh interval; a picture that
// a newer one overtakes before its turn is not drawn. The settings in force
// at each render() call are the ones its drawing uses. finish() draws what
// waits at once and returns when everything handed over is on the target.
//
// Each presented picture goes to the present handler as an RGBA image: the
// UI layer shows that image in the view's layer. The view draws at the size
// it is shown (its frame times its content scale): each picture is scaled
// and converted from YUV once, to that size (VeloraGLRenderer_YUV), so a
// 1080p stream costs no more to draw than the pixels shown.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "gl/GL.h"
#include "gl/Image.h"
#include "gl/RenderThread.h"
#include "gl/Textures.h"
#include "gl/ViewDrawable.h"
#include "video/MovieGLViewHost.h"
#include "video/VeloraGLRenderer_YUV.h"
#include "video/VideoGeometry.h"
#include "video/YUVFrameBuffer.h"
#include "vt/PixelBuffer.h"

class MovieGLView : public std::enable_shared_from_this<MovieGLView> {
public:
    using SnapshotCallback = std::function<void(const gl::ImagePtr& image)>;
    static constexpr int kThumbnailWidth = 154;
    static constexpr int kThumbnailHeight = 87;

    // Null for an empty frame or when no render thread can be started. A
    // context or shaders that cannot be made later are logged, and the draws
    // that need them show nothing.
    static std::shared_ptr<MovieGLView> initWithFrame(const VideoRect& frame, double contentScale = 1.0);
    ~MovieGLView();
    MovieGLView(const MovieGLView&) = delete;
    MovieGLView& operator=(const MovieGLView&) = delete;

    // On the render thread, with the context current (prepareGL calls them).
    bool loadShadersYUV();
    bool loadShaders() { return loadShadersYUV(); }
    // The GL context has been made (tests: a plain picture never makes it).
    bool hasMadeGL() const { return glState_.load() == GLState::Ready; }

    // Draws the picture, or the last one again for null. The planes are
    // copied during the call.
    void render(const YUVFrameBuffer* frame);
    // Draws a 'y420' pixel buffer, held (locked for reading) until drawn or
    // overtaken: the decoder's picture goes to the upload without a copy.
    void renderPixelBuffer(const vt::PixelBufferRef& buffer);

    unsigned type() const { return type_; }
    void setType(unsigned type) { type_ = type; }
    bool grayScale() const { return grayScale_; }
    void setGrayScale(bool gray) { grayScale_ = gray; }
    float overExposedMark() const { return overExposedMark_; }
    void setOverExposedMark(float threshold) { overExposedMark_ = threshold; }
    float luminanceScale() const { return luminanceScale_; }
    void setLuminanceScale(float scale) { luminanceScale_ = scale; }

    // The next draw answers the block, on the main queue (with a picture
    // shown, the block asks for that draw itself); blocks set before that
    // draw are all answered by it.
    void setSnapshoutCallback(SnapshotCallback callback);
    void setSnapshoutThumbnailCallback(SnapshotCallback callback);

    void setContentMode(int mode);
    void layoutSubviews() {}

    // Frame in the superview (points). Changes made by the layout are applied
    // on the main queue.
    VideoRect frame() const;
    void setFrame(const VideoRect& frame);
    void setFrameChangedHandler(std::function<void(const VideoRect&)> handler);

    // Superview: the host view this view is placed in (held weakly).
    std::shared_ptr<MovieGLViewHost> superview() const;
    void setSuperview(const std::shared_ptr<MovieGLViewHost>& host);
    void removeFromSuperview();

    // Frame-ready output for the compositor (called on the render thread).
    void setPresentHandler(gl::ViewDrawable::PresentHandler handler);
    // When one draw happened (steady clock), for measurements.
    struct DrawTiming {
        bool newPicture = false;
        std::chrono::steady_clock::time_point submitted;  // the render() call
        std::chrono::steady_clock::time_point started;    // the render thread took it
        std::chrono::steady_clock::time_point uploaded;   // the picture is in the textures
        std::chrono::steady_clock::time_point drawn;      // on the target
    };
    // Called on the render thread once a draw is on the target. A draw under
    // way may still call the previous handler: finish() after a change waits
    // for it.
    void setDrawnHandler(std::function<void(const DrawTiming&)> handler);
    unsigned presentCount() const { return drawable_.presentCount(); }
    // The drawable's size in pixels: the frame of the last draw times the
    // content scale.
    int backingWidth() const { return backingWidth_.load(); }
    int backingHeight() const { return backingHeight_.load(); }
    double contentScale() const { return contentScale_; }
    // Size of the last picture handed to render().
    VideoSize pictureSize() const;
    // Pictures handed over and pictures drawn; the difference were overtaken.
    std::uint64_t submittedPictureCount() const { return submittedPictures_.load(); }
    std::uint64_t drawnPictureCount() const { return drawnPictures_.load(); }

    // Waits until everything handed to render() is drawn (glFinish on the
    // view's context).
    void finish();

    // The shortest time between two draws (the display's refresh; 1/60 s).
    static constexpr double kDefaultRefreshInterval = 1.0 / 60.0;
    void setRefreshInterval(double seconds);

private:
    // A picture for the render thread: a packed copy, or a held buffer.
    struct StagedPicture {
        std::vector<std::uint8_t> planes;
        vt::PixelBufferRef buffer;
        YUVFrameBuffer frame{};
        std::size_t bytesPerRow[3] = {0, 0, 0};
        ~StagedPicture() { release(); }
        void release();
    };
    // The view's properties as a render() call found them.
    struct DrawSettings {
        bool grayScale = false;
        float overExposedMark = 0;
        float luminanceScale = 1.0f;
    };
    // What one render() call asks of the render thread.
    struct DrawRequest {
        std::unique_ptr<StagedPicture> picture;  // null: the last picture again
        VideoSize frameSize;
        DrawSettings settings;
        std::chrono::steady_clock::time_point submitted;
        // Snapshot requests pending at the call (and at calls it overtook):
        // this draw answers them.
        std::vector<SnapshotCallback> snapshots, thumbnails;
    };

    MovieGLView(const VideoRect& frame, double contentScale);
    bool setUp();
    void submit(const YUVFrameBuffer* frame, std::unique_ptr<StagedPicture> staged);
    std::unique_ptr<StagedPicture> freePicture();
    std::unique_ptr<StagedPicture> stage(const YUVFrameBuffer& frame);
    void recycle(std::unique_ptr<StagedPicture> picture);
    // The frame the superview gives the picture (fit or fill); the current
    // frame without a superview or for other types. Posts a change.
    VideoRect adjustSize();
    void updateVertices();
    void askSnapshot(std::vector<SnapshotCallback>& queue, SnapshotCallback callback);
    // Render thread.
    void drawPending();
    void draw(DrawRequest& request);
    void resizeBacking(VideoSize frameSize);
    void upload(const StagedPicture& picture, VeloraGLRenderer_YUV::Layout layout);
    void drawQuad(const GLfloat* texCoords);
    void applySettings(const DrawSettings& settings);
    // Makes the context, the framebuffers and the shaders the first time;
    // false when they cannot be made (logged once).
    bool prepareGL();
    gl::ImagePtr snapshotUImageFull();
    // The same from the converted picture (plain: no framebuffer).
    gl::ImagePtr snapshotFromConverted();
    // A picture shown (either order) at the picture's own resolution.
    gl::ImagePtr snapshotOf(const gl::Image& shown);
    // The converted picture, of `into`'s size, top-down in `order`.
    void copyConverted(gl::Image& into, gl::PixelOrder order) const;
    gl::ImagePtr snapshotThumbnail();
    // The thumbnail made from the converted picture, without GL.
    gl::ImagePtr thumbnailFromConverted();
    gl::ImagePtr snapshotWithTextureW(int w, int h);

    mutable std::mutex lock_;  // the view's lock: one render() at a time
    std::unique_ptr<gl::RenderThread> renderThread_;
    enum class GLState { NotMade, Ready, Failed };
    std::atomic<GLState> glState_{GLState::NotMade};  // written on the render thread
    gl::ViewDrawable drawable_;
    std::atomic<int> backingWidth_{0}, backingHeight_{0};
    GLuint programYUV_ = 0;
    GLint uniformMatrixYUV_ = -1;
    GLfloat vertices_[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    float width_ = 0, height_ = 0;            // caller's side, under lock_
    float drawnWidth_ = 0, drawnHeight_ = 0;  // render thread: the picture in the textures
    VeloraGLRenderer_YUV renderer_;
    DrawSettings current_;  // render thread: the settings of the draw in progress
    gl::OffscreenTarget downscale_framebuffer_;
    GLfloat downscale_quadTexCoords_[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    std::atomic<bool> grayScale_{false};
    std::atomic<float> overExposedMark_{0};
    std::atomic<float> luminanceScale_{1.0f};
    std::atomic<unsigned> type_{0};
    double contentScale_ = 1.0;
    int contentMode_ = 0;
    std::atomic<bool> hasPicture_{false};

    // Hand-over to the render thread: at most one request waits; a newer
    // one takes its place. Staged pictures are reused.
    std::mutex mailboxMutex_;
    std::optional<DrawRequest> pending_;
    bool drawPosted_ = false;
    std::condition_variable refreshCv_;
    int finishing_ = 0;  // finish() calls under way: no waiting for the refresh
    std::chrono::steady_clock::duration refreshInterval_;
    std::chrono::steady_clock::time_point lastDrawStart_{};
    std::vector<std::unique_ptr<StagedPicture>> freePictures_;
    std::atomic<std::uint64_t> submittedPictures_{0}, drawnPictures_{0};
    std::mutex drawnHandlerMutex_;
    std::function<void(const DrawTiming&)> drawnHandler_;

    mutable std::mutex stateMutex_;  // frame, superview, pending snapshots
    VideoRect frame_;
    std::weak_ptr<MovieGLViewHost> superview_;
    std::function<void(const VideoRect&)> frameChanged_;
    // Every caller's request waits for the next draw: two callers (the
    // record's moment picture, the playback's swipe) never cancel each other.
    std::vector<SnapshotCallback> snapshoutCallbacks_;
    std::vector<SnapshotCallback> snapshoutThumbnailCallbacks_;
};
