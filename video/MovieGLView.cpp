#include "video/MovieGLView.h"

#include <cmath>

#include "dispatch/Dispatch.h"
#include "fnd/Console.h"
#include "gl/Shaders.h"

namespace {

const GLfloat kModelViewProjection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
const GLfloat kQuadTexCoords[8] = {0, 1, 1, 1, 0, 0, 1, 0};

// Bilinear resampling of a top-down RGBA picture.
gl::Image resample(const gl::Image& src, int w, int h) {
    gl::Image out(w, h);
    if (src.empty() || w <= 0 || h <= 0) return out;
    const double sx = double(src.width) / w, sy = double(src.height) / h;
    for (int y = 0; y < h; ++y) {
        const double fy = std::max(0.0, (y + 0.5) * sy - 0.5);
        const int y0 = std::min(int(fy), src.height - 1), y1 = std::min(y0 + 1, src.height - 1);
        const double ty = fy - y0;
        for (int x = 0; x < w; ++x) {
            const double fx = std::max(0.0, (x + 0.5) * sx - 0.5);
            const int x0 = std::min(int(fx), src.width - 1), x1 = std::min(x0 + 1, src.width - 1);
            const double tx = fx - x0;
            std::uint8_t* d = out.pixel(x, y);
            for (int c = 0; c < 4; ++c) {
                const double top = src.pixel(x0, y0)[c] * (1 - tx) + src.pixel(x1, y0)[c] * tx;
                const double bottom = src.pixel(x0, y1)[c] * (1 - tx) + src.pixel(x1, y1)[c] * tx;
                d[c] = std::uint8_t(std::lround(top * (1 - ty) + bottom * ty));
            }
        }
    }
    return out;
}

}  // namespace

MovieGLView::MovieGLView(const VideoRect& frame, double contentScale)
    : width_(float(frame.width)), height_(float(frame.height)), contentScale_(contentScale > 0 ? contentScale : 1.0),
      frame_(frame) {}

std::shared_ptr<MovieGLView> MovieGLView::initWithFrame(const VideoRect& frame, double contentScale) {
    std::shared_ptr<MovieGLView> view(new MovieGLView(frame, contentScale));
    if (!view->setUp()) return nullptr;
    return view;
}

bool MovieGLView::setUp() {
    context_ = gl::Context::create();
    if (!context_ || !context_->makeCurrent()) return false;
    bool ok = frame_.width >= 1 && frame_.height >= 1 &&
              drawable_.setSize(frame_.width, frame_.height, contentScale_) && glGetError() == GL_NO_ERROR &&
              loadShaders();
    if (ok) {
        grayScale_ = false;
        overExposedMark_ = 0;
        luminanceScale_ = 1.0f;
        if (!downscale_framebuffer_.create(kThumbnailWidth, kThumbnailHeight))
            fnd::consoleLog("Framebuffer status: %x", unsigned(downscale_framebuffer_.status()));
    }
    // Drawing happens on another thread: let it take the context.
    context_->doneCurrent();
    return ok;
}

MovieGLView::~MovieGLView() {
    if (context_ && context_->makeCurrent()) {
        renderer_.deleteTextures();
        drawable_.destroy();
        downscale_framebuffer_.destroy();
        if (programYUV_) glDeleteProgram(programYUV_);
        context_->doneCurrent();
    }
}

bool MovieGLView::loadShadersYUV() {
    programYUV_ = glCreateProgram();
    std::string log;
    GLuint vertex = gl::compileShader(GL_VERTEX_SHADER, VeloraGLRenderer_YUV::kVertexShader, &log);
    if (!vertex) {
        fnd::consoleLog("Failed to compile vertex shader %@", log);
        return false;
    }
    GLuint fragment = gl::compileShader(GL_FRAGMENT_SHADER, VeloraGLRenderer_YUV::kFragmentShader, &log);
    if (!fragment) {
        fnd::consoleLog("Failed to compile fragment shader %@", log);
        glDeleteShader(vertex);
        return false;
    }
    glAttachShader(programYUV_, vertex);
    glAttachShader(programYUV_, fragment);
    glBindAttribLocation(programYUV_, 0, "position");
    glBindAttribLocation(programYUV_, 1, "texcoord");
    bool ok = gl::linkProgram(programYUV_, &log);
    if (!ok) fnd::consoleLog("Failed to link program %@", log);
    ok = ok && gl::validateProgram(programYUV_, &log);
    if (ok) {
        uniformMatrixYUV_ = glGetUniformLocation(programYUV_, "modelViewProjectionMatrix");
        renderer_.resolveUniformsYUV(programYUV_);
    }
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    return ok;
}

void MovieGLView::setSnapshoutCallback(SnapshotCallback callback) {
    SnapshotCallback pending;
    {
        std::lock_guard<std::mutex> l(stateMutex_);
        pending = std::move(snapshoutCallback_);
        snapshoutCallback_ = std::move(callback);
    }
    if (pending) pending(nullptr);
}

void MovieGLView::setSnapshoutThumbnailCallback(SnapshotCallback callback) {
    SnapshotCallback pending;
    {
        std::lock_guard<std::mutex> l(stateMutex_);
        pending = std::move(snapshoutThumbnailCallback_);
        snapshoutThumbnailCallback_ = std::move(callback);
    }
    if (pending) pending(nullptr);
}

void MovieGLView::setContentMode(int mode) {
    contentMode_ = mode;
    updateVertices();
    if (renderer_.isValid()) render(nullptr);
}

void MovieGLView::updateVertices() {
    // The quad always covers the view; the view's frame keeps the aspect.
    const GLfloat quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    std::copy(quad, quad + 8, vertices_);
}

VideoRect MovieGLView::frame() const {
    std::lock_guard<std::mutex> l(stateMutex_);
    return frame_;
}

void MovieGLView::setFrame(const VideoRect& frame) {
    std::function<void(const VideoRect&)> handler;
    {
        std::lock_guard<std::mutex> l(stateMutex_);
        frame_ = frame;
        handler = frameChanged_;
    }
    if (handler) handler(frame);
}

void MovieGLView::setFrameChangedHandler(std::function<void(const VideoRect&)> handler) {
    std::lock_guard<std::mutex> l(stateMutex_);
    frameChanged_ = std::move(handler);
}

std::shared_ptr<MovieGLViewHost> MovieGLView::superview() const {
    std::lock_guard<std::mutex> l(stateMutex_);
    return superview_.lock();
}

void MovieGLView::setSuperview(const std::shared_ptr<MovieGLViewHost>& host) {
    std::shared_ptr<MovieGLViewHost> old;
    {
        std::lock_guard<std::mutex> l(stateMutex_);
        old = superview_.lock();
        superview_ = host;
    }
    if (old && old != host) old->removeMovieView(shared_from_this());
    if (host && host != old) host->addMovieView(shared_from_this());
}

void MovieGLView::removeFromSuperview() {
    std::shared_ptr<MovieGLViewHost> old;
    {
        std::lock_guard<std::mutex> l(stateMutex_);
        old = superview_.lock();
        superview_.reset();
    }
    if (old) old->removeMovieView(shared_from_this());
}

void MovieGLView::setPresentHandler(gl::ViewDrawable::PresentHandler handler) {
    drawable_.setPresentHandler(std::move(handler));
}

VideoSize MovieGLView::pictureSize() const {
    std::lock_guard<std::mutex> l(lock_);
    return {width_, height_};
}

void MovieGLView::adjustSize() {
    auto host = superview();
    if (!host) return;
    const VideoSize s = host->hostSize();
    const double a = s.width, b = s.height, W = width_, H = height_;
    if (W <= 0 || H <= 0) return;
    VideoRect f = frame();
    const unsigned t = type_;
    if (t == 1) {
        if (a * H == b * W) {
            f = {0, 0, a, b};
        } else if (a * H < b * W) {
            const double w = W * b / H;
            f = {(a - w) / 2, 0, w, b};
        } else {
            const double h = H * a / W;
            f = {0, (b - h) / 2, a, h};
        }
    } else if (t == 0) {
        if (a * H == b * W) {
            f = {0, 0, a, b};
        } else if (a * H < b * W) {
            const double h = a * H / W;
            f = {0, (b - h) / 2, a, h};
        } else {
            const double w = b * W / H;
            f = {(a - w) / 2, 0, w, b};
        }
    } else {
        return;
    }
    if (f == frame()) return;
    std::weak_ptr<MovieGLView> weakSelf = weak_from_this();
    dispatch::asyncMain([weakSelf, f] {
        if (auto self = weakSelf.lock()) self->setFrame(f);
    });
}

void MovieGLView::drawQuad(const GLfloat* texCoords) {
    glUniformMatrix4fv(uniformMatrixYUV_, 1, GL_FALSE, kModelViewProjection);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, vertices_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
    glEnableVertexAttribArray(1);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void MovieGLView::render(const YUVFrameBuffer* frame) {
    std::lock_guard<std::mutex> l(lock_);
    if (!context_ || !context_->makeCurrent()) return;
    struct Release {
        gl::Context& c;
        ~Release() { c.doneCurrent(); }
    } release{*context_};

    drawable_.bind();
    glViewport(0, 0, drawable_.backingWidth(), drawable_.backingHeight());
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(programYUV_);
    if (frame) {
        if (frame->width > 2000 || frame->height > 2000) {
            fnd::consoleLog("长度和宽度超出了应有的大小");
            return;
        }
        width_ = float(frame->width);
        height_ = float(frame->height);
        adjustSize();
        renderer_.setFrameSize(this->frame().size());
        renderer_.setFrame(frame);
    }
    renderer_.setEnableGrayScale(grayScale_);
    renderer_.setEnableOverexposedMark(overExposedMark_);
    renderer_.setLuminanceScale(luminanceScale_);
    if (renderer_.prepareRender()) drawQuad(kQuadTexCoords);

    SnapshotCallback full, thumb;
    {
        std::lock_guard<std::mutex> s(stateMutex_);
        full = std::move(snapshoutCallback_);
        snapshoutCallback_ = nullptr;
        thumb = std::move(snapshoutThumbnailCallback_);
        snapshoutThumbnailCallback_ = nullptr;
    }
    if (full) {
        gl::ImagePtr image = snapshotUImageFull();
        dispatch::asyncMain([full, image] { full(image); });
    }
    if (thumb) {
        gl::ImagePtr image = snapshotThumbnail();
        dispatch::asyncMain([thumb, image] { thumb(image); });
        drawable_.bind();
    }
    drawable_.present();
}

void MovieGLView::finish() {
    std::lock_guard<std::mutex> l(lock_);
    if (!context_ || !context_->makeCurrent()) return;
    glFinish();
    context_->doneCurrent();
}

gl::ImagePtr MovieGLView::snapshotUImageFull() {
    drawable_.bind();
    gl::Image backing = gl::readPixels(0, 0, drawable_.backingWidth(), drawable_.backingHeight());
    const int w = int(std::lround(width_)), h = int(std::lround(height_));
    if (w <= 0 || h <= 0) return nullptr;
    // The picture at its own resolution, as the view showed it.
    auto image = std::make_shared<gl::Image>(resample(backing, w, h));
    image->scale = contentScale_;
    return image;
}

gl::ImagePtr MovieGLView::snapshotThumbnail() {
    if (width_ <= 0 || height_ <= 0 || !downscale_framebuffer_.isComplete()) return nullptr;
    const double W = width_, H = height_;
    const double s = std::min(W / kThumbnailWidth, H / kThumbnailHeight);
    const float hx = float(s * kThumbnailWidth / W / 2), hy = float(s * kThumbnailHeight / H / 2);
    const GLfloat coords[8] = {0.5f - hx, 0.5f + hy, 0.5f + hx, 0.5f + hy, 0.5f - hx, 0.5f - hy, 0.5f + hx, 0.5f - hy};
    std::copy(coords, coords + 8, downscale_quadTexCoords_);
    downscale_framebuffer_.bind();
    glViewport(0, 0, kThumbnailWidth, kThumbnailHeight);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // Colour, no mark, plain luminance; the view's settings come back after.
    renderer_.setEnableGrayScale(false);
    renderer_.setEnableOverexposedMark(0);
    renderer_.setLuminanceScale(1.0f);
    if (renderer_.prepareRender()) drawQuad(downscale_quadTexCoords_);
    renderer_.setEnableGrayScale(grayScale_);
    renderer_.setEnableOverexposedMark(overExposedMark_);
    renderer_.setLuminanceScale(luminanceScale_);
    return snapshotWithTextureW(kThumbnailWidth, kThumbnailHeight);
}

gl::ImagePtr MovieGLView::snapshotWithTextureW(int w, int h) {
    if (w <= 0 || h <= 0) return nullptr;
    auto image = std::make_shared<gl::Image>(gl::readPixels(0, 0, w, h));
    image->scale = contentScale_;
    return image;
}
