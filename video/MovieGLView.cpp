#include "video/MovieGLView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dispatch/Dispatch.h"
#include "fnd/Console.h"
#include "gl/Shaders.h"

namespace {

// A picture with three planes the renderer can upload.
bool isDrawable(const YUVFrameBuffer& f) {
    return f.luma && f.chromaB && f.chromaR && f.width >= 2 && f.height >= 2;
}

const GLfloat kModelViewProjection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
// The renderer keeps the picture's rows bottom-up, as the target does.
const GLfloat kQuadTexCoords[8] = {0, 0, 1, 0, 0, 1, 1, 1};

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

// Red and blue swapped in place: BGRA to RGBA and back.
void swapRedAndBlue(std::vector<std::uint8_t>& pixels) {
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
}

}  // namespace

MovieGLView::MovieGLView(const VideoRect& frame, double contentScale)
    : width_(float(frame.width)), height_(float(frame.height)), contentScale_(contentScale > 0 ? contentScale : 1.0),
      frame_(frame) {
    setRefreshInterval(kDefaultRefreshInterval);
}

void MovieGLView::setRefreshInterval(double seconds) {
    std::lock_guard<std::mutex> m(mailboxMutex_);
    refreshInterval_ = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(std::max(0.0, seconds)));
    refreshCv_.notify_all();
}

std::shared_ptr<MovieGLView> MovieGLView::initWithFrame(const VideoRect& frame, double contentScale) {
    std::shared_ptr<MovieGLView> view(new MovieGLView(frame, contentScale));
    if (!view->setUp()) return nullptr;
    return view;
}

bool MovieGLView::setUp() {
    if (frame_.width < 1 || frame_.height < 1) return false;
    // The conversion and drawing take only the CPU the decoder and the UI
    // leave: a late picture is overtaken by the next one.
    renderThread_ = gl::RenderThread::create("MovieGLView_gl", gl::RenderThread::Priority::BelowNormal,
                                             gl::RenderThread::ContextStart::WhenFirstNeeded);
    if (!renderThread_) return false;
    drawnWidth_ = width_;
    drawnHeight_ = height_;
    renderThread_->sync([&] {
        drawable_.setSize(frame_.width, frame_.height, contentScale_);
        backingWidth_ = drawable_.backingWidth();
        backingHeight_ = drawable_.backingHeight();
    });
    grayScale_ = false;
    overExposedMark_ = 0;
    luminanceScale_ = 1.0f;
    return true;
}

bool MovieGLView::prepareGL() {
    if (glState_ != GLState::NotMade) return glState_ == GLState::Ready;
    // Tests look for this line: plain, greyed and scaled pictures and thumbnails need no GL.
    fnd::consoleLog("video: making the GL context (the overexposure mark, or a picture not of the view's size)");
    bool ok = renderThread_->ensureContext();
    if (!ok) fnd::consoleLog("MovieGLView: no GL context: %@", gl::Context::lastError());
    ok = ok && drawable_.bind() && glGetError() == GL_NO_ERROR && loadShaders();
    if (ok && !downscale_framebuffer_.create(kThumbnailWidth, kThumbnailHeight))
        fnd::consoleLog("Framebuffer status: %x", unsigned(downscale_framebuffer_.status()));
    glState_ = ok ? GLState::Ready : GLState::Failed;
    applySettings(current_);  // the shader's set-up put the renderer's back to plain
    return ok;
}

MovieGLView::~MovieGLView() {
    if (!renderThread_) return;
    renderThread_->sync([this] {
        if (!renderThread_->hasContext()) return;  // nothing of GL was made
        renderer_.deleteTextures();
        drawable_.destroy();
        downscale_framebuffer_.destroy();
        if (programYUV_) glDeleteProgram(programYUV_);
    });
    renderThread_.reset();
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

void MovieGLView::askSnapshot(std::vector<SnapshotCallback>& queue, SnapshotCallback callback) {
    if (!callback) return;
    {
        std::lock_guard<std::mutex> l(stateMutex_);
        queue.push_back(std::move(callback));
    }
    // A still picture sends no more frames: the one shown is drawn again for it.
    if (hasPicture_) render(nullptr);
}

void MovieGLView::setSnapshoutCallback(SnapshotCallback callback) { askSnapshot(snapshoutCallbacks_, std::move(callback)); }

void MovieGLView::setSnapshoutThumbnailCallback(SnapshotCallback callback) {
    askSnapshot(snapshoutThumbnailCallbacks_, std::move(callback));
}

void MovieGLView::setContentMode(int mode) {
    contentMode_ = mode;
    updateVertices();
    if (hasPicture_) render(nullptr);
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
    const bool nobody = !handler;
    drawable_.setPresentHandler(std::move(handler));
    // Nobody shows the pictures any more (the view left its screen): the
    // pool's, the last presented and the converted one go (megabytes each).
    if (nobody && renderThread_)
        renderThread_->post([this] {
            drawable_.forgetPictures();
            renderer_.forgetConverted();
        });
}

void MovieGLView::setDrawnHandler(std::function<void(const DrawTiming&)> handler) {
    std::lock_guard<std::mutex> l(drawnHandlerMutex_);
    drawnHandler_ = std::move(handler);
}

VideoSize MovieGLView::pictureSize() const {
    std::lock_guard<std::mutex> l(lock_);
    return {width_, height_};
}

VideoRect MovieGLView::adjustSize() {
    const VideoRect current = frame();
    auto host = superview();
    if (!host) return current;
    const VideoSize s = host->hostSize();
    const double a = s.width, b = s.height, W = width_, H = height_;
    if (W <= 0 || H <= 0) return current;
    VideoRect f = current;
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
        return current;
    }
    if (f == current) return f;
    std::weak_ptr<MovieGLView> weakSelf = weak_from_this();
    dispatch::asyncMain([weakSelf, f] {
        if (auto self = weakSelf.lock()) self->setFrame(f);
    });
    return f;
}

// --- the caller's side ------------------------------------------------------

void MovieGLView::StagedPicture::release() {
    if (buffer) {
        buffer->unlockBaseAddress(true);
        buffer.reset();
    }
}

void MovieGLView::render(const YUVFrameBuffer* frame) {
    std::unique_ptr<StagedPicture> staged;
    // An oversized picture is refused (and logged) without being copied.
    if (frame && isDrawable(*frame) && frame->width <= 2000 && frame->height <= 2000) staged = stage(*frame);
    submit(frame, std::move(staged));
}

void MovieGLView::renderPixelBuffer(const vt::PixelBufferRef& buffer) {
    if (!buffer || buffer->pixelFormat() != vt::kPixelFormat_420YpCbCr8Planar || buffer->lockBaseAddress(true) != 0)
        return;
    auto staged = freePicture();
    staged->buffer = buffer;
    YUVFrameBuffer& f = staged->frame;
    f = YUVFrameBuffer{};
    f.luma = buffer->baseAddressOfPlane(0);
    f.chromaB = buffer->baseAddressOfPlane(1);
    f.chromaR = buffer->baseAddressOfPlane(2);
    f.width = buffer->width();
    f.height = buffer->height();
    for (std::size_t p = 0; p < 3; ++p) staged->bytesPerRow[p] = buffer->bytesPerRowOfPlane(p);
    if (!isDrawable(f)) {
        recycle(std::move(staged));
        return;
    }
    const YUVFrameBuffer frame = f;  // staged moves into the request
    submit(&frame, std::move(staged));
}

std::unique_ptr<MovieGLView::StagedPicture> MovieGLView::freePicture() {
    {
        std::lock_guard<std::mutex> l(mailboxMutex_);
        if (!freePictures_.empty()) {
            auto picture = std::move(freePictures_.back());
            freePictures_.pop_back();
            return picture;
        }
    }
    return std::make_unique<StagedPicture>();
}

void MovieGLView::recycle(std::unique_ptr<StagedPicture> picture) {
    if (!picture) return;
    picture->release();
    std::lock_guard<std::mutex> l(mailboxMutex_);
    freePictures_.push_back(std::move(picture));
}

std::unique_ptr<MovieGLView::StagedPicture> MovieGLView::stage(const YUVFrameBuffer& frame) {
    auto picture = freePicture();
    // The rows the upload reads: width x height of luma, the integer halves
    // of chroma.
    const std::size_t w = std::size_t(frame.width), h = std::size_t(frame.height);
    const std::size_t cw = w / 2, ch = h / 2;
    picture->planes.resize(w * h + 2 * cw * ch);
    std::uint8_t* luma = picture->planes.data();
    std::uint8_t* chromaB = luma + w * h;
    std::uint8_t* chromaR = chromaB + cw * ch;
    std::memcpy(luma, frame.luma, w * h);
    std::memcpy(chromaB, frame.chromaB, cw * ch);
    std::memcpy(chromaR, frame.chromaR, cw * ch);
    YUVFrameBuffer& f = picture->frame;
    f = YUVFrameBuffer{};
    f.luma = luma;
    f.chromaB = chromaB;
    f.chromaR = chromaR;
    f.width = frame.width;
    f.height = frame.height;
    f.lumaSize = int(w * h);
    f.chromaBSize = f.chromaRSize = int(cw * ch);
    picture->bytesPerRow[0] = w;
    picture->bytesPerRow[1] = picture->bytesPerRow[2] = cw;
    return picture;
}

void MovieGLView::submit(const YUVFrameBuffer* frame, std::unique_ptr<StagedPicture> staged) {
    std::lock_guard<std::mutex> l(lock_);
    DrawRequest request;
    if (frame) {
        if (frame->width > 2000 || frame->height > 2000) {
            fnd::consoleLog("长度和宽度超出了应有的大小");
            recycle(std::move(staged));
            return;
        }
        width_ = float(frame->width);
        height_ = float(frame->height);
        if (staged) {
            request.picture = std::move(staged);
            hasPicture_ = true;
            ++submittedPictures_;
        }
    }
    // The frame the picture is shown in, before the main queue applies it:
    // the draw is made at that size.
    request.frameSize = adjustSize().size();
    request.settings = {grayScale_, overExposedMark_, luminanceScale_};
    request.submitted = std::chrono::steady_clock::now();
    {
        std::lock_guard<std::mutex> s(stateMutex_);
        for (auto& c : snapshoutCallbacks_) request.snapshots.push_back(std::move(c));
        for (auto& c : snapshoutThumbnailCallbacks_) request.thumbnails.push_back(std::move(c));
        snapshoutCallbacks_.clear();
        snapshoutThumbnailCallbacks_.clear();
    }

    std::unique_ptr<StagedPicture> overtaken;
    bool post = false;
    {
        std::lock_guard<std::mutex> m(mailboxMutex_);
        if (pending_) {
            if (request.picture) {
                overtaken = std::move(pending_->picture);
            } else {
                // A redraw of the last picture: that is the one still waiting.
                request.picture = std::move(pending_->picture);
                request.frameSize = pending_->frameSize;
                request.submitted = pending_->submitted;
            }
            // Requests the overtaken draw would have answered go with this one.
            for (auto& c : pending_->snapshots) request.snapshots.push_back(std::move(c));
            for (auto& c : pending_->thumbnails) request.thumbnails.push_back(std::move(c));
        }
        pending_ = std::move(request);
        if (!drawPosted_) drawPosted_ = post = true;
    }
    recycle(std::move(overtaken));
    if (post) renderThread_->post([this] { drawPending(); });
}

void MovieGLView::finish() {
    {
        std::lock_guard<std::mutex> m(mailboxMutex_);
        ++finishing_;
    }
    refreshCv_.notify_all();
    renderThread_->sync([] { glFinish(); });
    std::lock_guard<std::mutex> m(mailboxMutex_);
    --finishing_;
}

// --- the render thread ------------------------------------------------------

void MovieGLView::drawPending() {
    DrawRequest request;
    {
        std::unique_lock<std::mutex> m(mailboxMutex_);
        // The display's refresh (real time, not the test clock: it is the
        // screen's own). Pictures that come meanwhile overtake each other.
        refreshCv_.wait_until(m, lastDrawStart_ + refreshInterval_, [&] {
            return finishing_ > 0 || std::chrono::steady_clock::now() >= lastDrawStart_ + refreshInterval_;
        });
        lastDrawStart_ = std::chrono::steady_clock::now();
        drawPosted_ = false;
        if (!pending_) return;
        request = std::move(*pending_);
        pending_.reset();
    }
    draw(request);
    recycle(std::move(request.picture));
}

void MovieGLView::resizeBacking(VideoSize frameSize) {
    // A frame far beyond any display is drawn no larger than this.
    constexpr double kMaxBackingPixels = 4096;
    // Rows of whole groups of 8 pixels: the conversion's vector code takes
    // them several times faster than a width with a remainder.
    constexpr int kWidthStep = 8;
    if (!(frameSize.width >= 1 && frameSize.height >= 1)) return;
    const double limit = kMaxBackingPixels / contentScale_;
    const double h = std::min(frameSize.height, limit);
    const int pixels = int(std::lround(std::min(frameSize.width, limit) * contentScale_));
    const double w = double((pixels + kWidthStep - 1) / kWidthStep * kWidthStep) / contentScale_;
    if (drawable_.backingWidth() == int(std::lround(w * contentScale_)) &&
        drawable_.backingHeight() == int(std::lround(h * contentScale_)))
        return;
    if (!drawable_.setSize(w, h, contentScale_))
        fnd::consoleLog("MovieGLView: no drawable of %.0f x %.0f points (status %x)", w, h, unsigned(drawable_.status()));
    backingWidth_ = drawable_.backingWidth();
    backingHeight_ = drawable_.backingHeight();
}

void MovieGLView::upload(const StagedPicture& picture, VeloraGLRenderer_YUV::Layout layout) {
    renderer_.setOutputSize(backingWidth_.load(), backingHeight_.load());
    // A picture for the compositor is converted straight into one it is handed.
    renderer_.setFramePlanes(&picture.frame, picture.bytesPerRow, layout,
                             layout == VeloraGLRenderer_YUV::Layout::Compositor ? drawable_.sparePicture() : nullptr);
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

void MovieGLView::applySettings(const DrawSettings& settings) {
    renderer_.setEnableGrayScale(settings.grayScale);
    renderer_.setEnableOverexposedMark(settings.overExposedMark);
    renderer_.setLuminanceScale(settings.luminanceScale);
}

void MovieGLView::draw(DrawRequest& request) {
    DrawTiming timing;
    timing.submitted = request.submitted;
    timing.started = std::chrono::steady_clock::now();
    resizeBacking(request.frameSize);
    current_ = request.settings;
    applySettings(current_);
    const bool newPicture = bool(request.picture);
    if (!newPicture && !renderer_.converted()) {
        // Nothing converted (no picture yet, or let go when nobody showed
        // it): nothing to draw again, and no GL made for it.
        for (auto& full : request.snapshots) dispatch::asyncMain([full = std::move(full)] { full(nullptr); });
        for (auto& thumb : request.thumbnails) dispatch::asyncMain([thumb = std::move(thumb)] { thumb(nullptr); });
        return;
    }
    if (newPicture) {
        drawnWidth_ = float(request.picture->frame.width);
        drawnHeight_ = float(request.picture->frame.height);
        renderer_.setFrameSize(request.frameSize);
        // A plain picture goes to the compositor as converted.
        upload(*request.picture, renderer_.finishesWithoutGL() ? VeloraGLRenderer_YUV::Layout::Compositor
                                                               : VeloraGLRenderer_YUV::Layout::GL);
    }
    timing.uploaded = std::chrono::steady_clock::now();
    // The converted picture is the finished one: no draw, and it goes to the
    // compositor without the round trip through GL, in the compositor's own
    // pixel order.
    const bool sameSize = renderer_.pixelsWidth() == drawable_.backingWidth() &&
                          renderer_.pixelsHeight() == drawable_.backingHeight();
    const bool finished = renderer_.drawsPlainPicture() && sameSize;
    // Greyed (the picture lost) or scaled in luminance: finished from the
    // converted picture with the shader's arithmetic, into a picture of the
    // pool. No GL: making the context would load the software rasteriser
    // (some 70 MB) for the rest of the run.
    std::shared_ptr<gl::Image> finishedHere;
    if (!finished && sameSize && renderer_.finishesWithoutGL()) {
        finishedHere = drawable_.sparePicture();
        if (!renderer_.finishConverted(*finishedHere)) finishedHere.reset();
    }
    const bool withGL = !finished && !finishedHere && prepareGL();
    if (withGL) {
        drawable_.bind();
        glViewport(0, 0, drawable_.backingWidth(), drawable_.backingHeight());
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(programYUV_);
        if (renderer_.prepareRender()) drawQuad(kQuadTexCoords);
    }
    if (finishedHere)
        drawable_.presentPicture(finishedHere);
    else if (finished && renderer_.pixelsLayout() == VeloraGLRenderer_YUV::Layout::Compositor)
        drawable_.presentPicture(renderer_.converted());
    else if (finished)
        drawable_.presentFilled([this](gl::Image& into) { copyConverted(into, gl::PixelOrder::BGRA); });
    else if (withGL)
        drawable_.present();

    if (!request.snapshots.empty()) {
        gl::ImagePtr image = finished       ? snapshotFromConverted()
                             : finishedHere ? snapshotOf(*finishedHere)
                             : withGL       ? snapshotUImageFull()
                                            : nullptr;
        for (auto& full : request.snapshots) dispatch::asyncMain([full = std::move(full), image] { full(image); });
    }
    if (!request.thumbnails.empty()) {
        gl::ImagePtr image = withGL ? snapshotThumbnail() : thumbnailFromConverted();
        for (auto& thumb : request.thumbnails) dispatch::asyncMain([thumb = std::move(thumb), image] { thumb(image); });
    }
    // "Drawn" means on the target: the next upload would wait for it anyway.
    if (withGL) glFinish();
    timing.drawn = std::chrono::steady_clock::now();
    timing.newPicture = newPicture;
    // Scripts wait on this line: before it a snapshot of the live view has nothing to answer with.
    if (newPicture && ++drawnPictures_ == 1)
        fnd::consoleLog("video: first picture drawn (%@ x %@)", int(drawnWidth_), int(drawnHeight_));
    std::function<void(const DrawTiming&)> handler;
    {
        std::lock_guard<std::mutex> l(drawnHandlerMutex_);
        handler = drawnHandler_;
    }
    if (handler) handler(timing);
}

gl::ImagePtr MovieGLView::snapshotUImageFull() {
    drawable_.bind();
    gl::Image backing = gl::readPixels(0, 0, drawable_.backingWidth(), drawable_.backingHeight());
    const int w = int(std::lround(drawnWidth_)), h = int(std::lround(drawnHeight_));
    if (w <= 0 || h <= 0) return nullptr;
    // The picture at its own resolution, as the view showed it.
    auto image = std::make_shared<gl::Image>(resample(backing, w, h));
    image->scale = contentScale_;
    return image;
}

void MovieGLView::copyConverted(gl::Image& into, gl::PixelOrder order) const {
    if (renderer_.pixelsLayout() == VeloraGLRenderer_YUV::Layout::GL) {
        gl::copyFromBottomUpRGBA(renderer_.pixels().data(), into, order);
        return;
    }
    std::memcpy(into.rgba.data(), renderer_.pixels().data(), into.rgba.size());  // BGRA, top-down
    if (order == gl::PixelOrder::RGBA)
        swapRedAndBlue(into.rgba);
    into.order = order;
}

gl::ImagePtr MovieGLView::snapshotFromConverted() {
    if (renderer_.pixelsWidth() <= 0 || renderer_.pixelsHeight() <= 0) return nullptr;
    gl::Image shown(renderer_.pixelsWidth(), renderer_.pixelsHeight());
    copyConverted(shown, gl::PixelOrder::RGBA);
    return snapshotOf(shown);
}

gl::ImagePtr MovieGLView::snapshotOf(const gl::Image& shown) {
    const int w = int(std::lround(drawnWidth_)), h = int(std::lround(drawnHeight_));
    if (w <= 0 || h <= 0 || shown.empty()) return nullptr;
    gl::Image rgba = shown;
    if (rgba.order == gl::PixelOrder::BGRA) {
        swapRedAndBlue(rgba.rgba);
        rgba.order = gl::PixelOrder::RGBA;
    }
    // The picture at its own resolution, as the view showed it.
    auto image = std::make_shared<gl::Image>(resample(rgba, w, h));
    image->scale = contentScale_;
    return image;
}

gl::ImagePtr MovieGLView::snapshotThumbnail() {
    if (drawnWidth_ <= 0 || drawnHeight_ <= 0 || !downscale_framebuffer_.isComplete()) return nullptr;
    const double W = drawnWidth_, H = drawnHeight_;
    const double s = std::min(W / kThumbnailWidth, H / kThumbnailHeight);
    const float hx = float(s * kThumbnailWidth / W / 2), hy = float(s * kThumbnailHeight / H / 2);
    const GLfloat coords[8] = {0.5f - hx, 0.5f - hy, 0.5f + hx, 0.5f - hy, 0.5f - hx, 0.5f + hy, 0.5f + hx, 0.5f + hy};
    std::copy(coords, coords + 8, downscale_quadTexCoords_);
    downscale_framebuffer_.bind();
    glViewport(0, 0, kThumbnailWidth, kThumbnailHeight);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(programYUV_);
    // Colour, no mark, plain luminance; the draw's settings come back after.
    applySettings(DrawSettings{});
    if (renderer_.prepareRender()) drawQuad(downscale_quadTexCoords_);
    applySettings(current_);
    return snapshotWithTextureW(kThumbnailWidth, kThumbnailHeight);
}

gl::ImagePtr MovieGLView::thumbnailFromConverted() {
    const int pw = renderer_.pixelsWidth(), ph = renderer_.pixelsHeight();
    if (drawnWidth_ <= 0 || drawnHeight_ <= 0 || pw <= 0 || ph <= 0) return nullptr;
    // The middle of the picture in the thumbnail's proportions, as the GL
    // road's texture coordinates take it, resampled as its linear filter does.
    const double W = drawnWidth_, H = drawnHeight_;
    const double s = std::min(W / kThumbnailWidth, H / kThumbnailHeight);
    const double hx = s * kThumbnailWidth / W / 2, hy = s * kThumbnailHeight / H / 2;
    const int x0 = std::clamp(int(std::lround((0.5 - hx) * pw)), 0, pw - 1);
    const int y0 = std::clamp(int(std::lround((0.5 - hy) * ph)), 0, ph - 1);
    const int x1 = std::clamp(int(std::lround((0.5 + hx) * pw)), x0 + 1, pw);
    const int y1 = std::clamp(int(std::lround((0.5 + hy) * ph)), y0 + 1, ph);
    gl::Image whole(pw, ph);
    copyConverted(whole, gl::PixelOrder::RGBA);
    gl::Image middle(x1 - x0, y1 - y0);
    for (int y = y0; y < y1; ++y)
        std::memcpy(middle.pixel(0, y - y0), whole.pixel(x0, y), std::size_t(x1 - x0) * 4);
    auto image = std::make_shared<gl::Image>(resample(middle, kThumbnailWidth, kThumbnailHeight));
    image->scale = contentScale_;
    return image;
}

gl::ImagePtr MovieGLView::snapshotWithTextureW(int w, int h) {
    if (w <= 0 || h <= 0) return nullptr;
    auto image = std::make_shared<gl::Image>(gl::readPixels(0, 0, w, h));
    image->scale = contentScale_;
    return image;
}
