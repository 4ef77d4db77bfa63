#pragma once
// The view that shows the live picture: its own GLES 2 context and drawable,
// drawing YUV pictures through VeloraGLRenderer_YUV with grey mode,
// luminance scale and the over-exposure mark; it keeps the picture's aspect
// inside its superview (fit or fill) and takes full and thumbnail snapshots
// of what it just drew. All drawing happens on the caller's thread (the
// previewer's decode thread) under the view's lock.
//
// Each presented picture goes to the present handler as an RGBA image: the
// UI layer shows that image in the view's layer.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "gl/Context.h"
#include "gl/GL.h"
#include "gl/Image.h"
#include "gl/Textures.h"
#include "gl/ViewDrawable.h"
#include "video/MovieGLViewHost.h"
#include "video/VeloraGLRenderer_YUV.h"
#include "video/VideoGeometry.h"
#include "video/YUVFrameBuffer.h"

class MovieGLView : public std::enable_shared_from_this<MovieGLView> {
public:
    using SnapshotCallback = std::function<void(const gl::ImagePtr& image)>;
    static constexpr int kThumbnailWidth = 154;
    static constexpr int kThumbnailHeight = 87;

    // Null when no context, an incomplete framebuffer, a GL error or shaders
    // that do not build.
    static std::shared_ptr<MovieGLView> initWithFrame(const VideoRect& frame, double contentScale = 1.0);
    ~MovieGLView();
    MovieGLView(const MovieGLView&) = delete;
    MovieGLView& operator=(const MovieGLView&) = delete;

    bool loadShadersYUV();
    bool loadShaders() { return loadShadersYUV(); }

    // Draws the picture, or the last one again for null.
    void render(const YUVFrameBuffer* frame);

    unsigned type() const { return type_; }
    void setType(unsigned type) { type_ = type; }
    bool grayScale() const { return grayScale_; }
    void setGrayScale(bool gray) { grayScale_ = gray; }
    float overExposedMark() const { return overExposedMark_; }
    void setOverExposedMark(float threshold) { overExposedMark_ = threshold; }
    float luminanceScale() const { return luminanceScale_; }
    void setLuminanceScale(float scale) { luminanceScale_ = scale; }

    // A pending block that is replaced first receives null on this thread.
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

    // Frame-ready output for the compositor.
    void setPresentHandler(gl::ViewDrawable::PresentHandler handler);
    unsigned presentCount() const { return drawable_.presentCount(); }
    int backingWidth() const { return drawable_.backingWidth(); }
    int backingHeight() const { return drawable_.backingHeight(); }
    double contentScale() const { return contentScale_; }
    // Size of the last picture drawn.
    VideoSize pictureSize() const;

    // glFinish on the view's context (where a draw is skipped in the background).
    void finish();

    gl::ImagePtr snapshotUImageFull();
    gl::ImagePtr snapshotThumbnail();

private:
    MovieGLView(const VideoRect& frame, double contentScale);
    bool setUp();
    void adjustSize();
    void updateVertices();
    void drawQuad(const GLfloat* texCoords);
    gl::ImagePtr snapshotWithTextureW(int w, int h);

    mutable std::mutex lock_;  // the view's drawing lock
    gl::ContextPtr context_;
    gl::ViewDrawable drawable_;
    GLuint programYUV_ = 0;
    GLint uniformMatrixYUV_ = -1;
    GLfloat vertices_[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    float width_ = 0, height_ = 0;
    VeloraGLRenderer_YUV renderer_;
    gl::OffscreenTarget downscale_framebuffer_;
    GLfloat downscale_quadTexCoords_[8] = {0, 1, 1, 1, 0, 0, 1, 0};
    std::atomic<bool> grayScale_{false};
    std::atomic<float> overExposedMark_{0};
    std::atomic<float> luminanceScale_{1.0f};
    std::atomic<unsigned> type_{0};
    double contentScale_ = 1.0;
    int contentMode_ = 0;

    mutable std::mutex stateMutex_;  // frame, superview, pending snapshots
    VideoRect frame_;
    std::weak_ptr<MovieGLViewHost> superview_;
    std::function<void(const VideoRect&)> frameChanged_;
    SnapshotCallback snapshoutCallback_;
    SnapshotCallback snapshoutThumbnailCallback_;
};
