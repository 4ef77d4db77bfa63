/*
 * Provides what filters draw with: coordinate tables for rotations, linked shader programs, a
 * worker thread with its own GL context, frame buffers recycled by size, and the passing of
 * results to targets. Work reaches GL through ProcessingContext::post() or sync(), which run it on
 * the thread where the context is current. FramebufferCache::fetch() returns a frame buffer
 * already locked; whoever keeps it adds a lock, and the last unlock puts it back in the cache.
 * Output::informTargets() gives a finished frame buffer to the targets, drops the producer's lock
 * and then lets them draw.
 */
#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <thread>

#include "fnd/Console.h"
#include "gl/GL.h"
#include "gl/Shaders.h"
#include "gl/filters/Framebuffer.h"
#include "gl/filters/Output.h"
#include "gl/filters/ProcessingContext.h"
#include "gl/filters/Rotation.h"

namespace gl {

// --- Rotation

const std::array<float, 8>& textureCoordinates(Rotation rotation) {
    // Four coordinate pairs in the corner order of fullQuadVertices(): bottom left, bottom right,
    // top left, top right. With Left, the output's bottom left corner reads (1, 0), the texture's
    // bottom right.
    static const std::array<float, 8> none{0, 0, 1, 0, 0, 1, 1, 1};
    static const std::array<float, 8> left{1, 0, 1, 1, 0, 0, 0, 1};
    static const std::array<float, 8> right{0, 1, 0, 0, 1, 1, 1, 0};
    static const std::array<float, 8> flipVertical{0, 1, 1, 1, 0, 0, 1, 0};
    static const std::array<float, 8> flipHorizontal{1, 0, 0, 0, 1, 1, 0, 1};
    static const std::array<float, 8> rightFlipVertical{0, 0, 0, 1, 1, 0, 1, 1};
    static const std::array<float, 8> rightFlipHorizontal{1, 1, 1, 0, 0, 1, 0, 0};
    static const std::array<float, 8> half{1, 1, 0, 1, 1, 0, 0, 0};
    switch (rotation) {
        case Rotation::None: return none;
        case Rotation::Left: return left;
        case Rotation::Right: return right;
        case Rotation::FlipVertical: return flipVertical;
        case Rotation::FlipHorizontal: return flipHorizontal;
        case Rotation::RightFlipVertical: return rightFlipVertical;
        case Rotation::RightFlipHorizontal: return rightFlipHorizontal;
        case Rotation::Rotate180: return half;
    }
    return none;
}

// True for the four cases with a quarter turn, where a 640x480 input fills 480x640; half turns and
// plain flips keep the sides.
bool swapsWidthAndHeight(Rotation rotation) {
    return rotation == Rotation::Left || rotation == Rotation::Right || rotation == Rotation::RightFlipVertical ||
           rotation == Rotation::RightFlipHorizontal;
}

const std::array<float, 8>& fullQuadVertices() {
    // Ordered for a triangle strip, so four corners make the two triangles that cover all of clip
    // space.
    static const std::array<float, 8> quad{-1, -1, 1, -1, -1, 1, 1, 1};
    return quad;
}

// --- Programs

const char* const kPassthroughVertexShader = R"(
attribute vec4 position;
attribute vec4 inputTextureCoordinate;
varying vec2 textureCoordinate;
void main() {
    gl_Position = position;
    textureCoordinate = inputTextureCoordinate.xy;
}
)";

// The coordinate is highp because mediump may carry only about 10 bits of fraction, too few to
// tell the texels of a wide texture apart.
const char* const kPassthroughFragmentShader = R"(
precision mediump float;
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
void main() {
    gl_FragColor = texture2D(inputImageTexture, textureCoordinate);
}
)";

FilterProgram::FilterProgram(const std::string& vertexSource, const std::string& fragmentSource) {
    vertexShader_ = compileShader(GL_VERTEX_SHADER, vertexSource, &vertexLog_);
    fragmentShader_ = compileShader(GL_FRAGMENT_SHADER, fragmentSource, &fragmentLog_);
    program_ = glCreateProgram();
    // A shader that failed to compile has handle 0 and is not attached; its log is kept and link()
    // refuses later.
    if (vertexShader_) glAttachShader(program_, vertexShader_);
    if (fragmentShader_) glAttachShader(program_, fragmentShader_);
}

FilterProgram::~FilterProgram() {
    if (vertexShader_) glDeleteShader(vertexShader_);
    if (fragmentShader_) glDeleteShader(fragmentShader_);
    if (program_) glDeleteProgram(program_);
}

void FilterProgram::addAttribute(const std::string& name) {
    // Indices follow the order of adding, so "position" gets 0 and "inputTextureCoordinate" 1. A
    // binding takes effect only at the next link, hence all names are added before link().
    if (attributes_.count(name)) return;
    const int index = int(attributes_.size());
    attributes_[name] = index;
    glBindAttribLocation(program_, GLuint(index), name.c_str());
}

bool FilterProgram::link() {
    if (!vertexShader_ || !fragmentShader_) return false;
    linked_ = linkProgram(program_, &programLog_);
    return linked_;
}

bool FilterProgram::linkWithAttributes(const std::vector<std::string>& names, const std::string& what) {
    // Filters may share a program through ProcessingContext::program(), so a second set-up finds
    // it linked and stops here.
    if (linked_) return true;
    for (const auto& name : names) addAttribute(name);
    if (link()) return true;
    fnd::consoleWrite("Program link log: " + programLog());
    fnd::consoleWrite("Fragment shader compile log: " + fragmentShaderLog());
    fnd::consoleWrite("Vertex shader compile log: " + vertexShaderLog());
    fnd::consoleWrite(what.empty() ? std::string("Filter shader link failed") : "Filter shader link failed: " + what);
    return false;
}

int FilterProgram::attributeIndex(const std::string& name) const {
    auto it = attributes_.find(name);
    // A name that was never added is looked up in GL, which answers -1 if the program has no such
    // attribute.
    return it == attributes_.end() ? glGetAttribLocation(program_, name.c_str()) : it->second;
}

// Gives -1 for a uniform the linked program does not use; glUniform calls silently ignore that
// location.
int FilterProgram::uniformIndex(const std::string& name) const { return glGetUniformLocation(program_, name.c_str()); }

void FilterProgram::use() const { glUseProgram(program_); }

// --- Processing contexts

struct ProcessingContext::Queue {
    // Guards the work list and the flags below; cv announces changes to either.
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::function<void()>> work;
    bool stopping = false;
    // started means that the thread has tried to take the context, current whether that worked;
    // create() waits for the first and then reads the second.
    bool started = false, current = false;
    std::thread thread;

    void run(ProcessingContext* owner, const std::string& name) {
        // Linux allows 15 characters and a terminator in a thread name and rejects longer ones, so
        // the name is cut.
        pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
        const bool ok = owner->context_->makeCurrent();
        {
            std::lock_guard lock(mutex);
            started = true;
            current = ok;
            if (!ok) stopping = true;
        }
        cv.notify_all();
        if (!ok) return;
        for (;;) {
            std::function<void()> next;
            {
                std::unique_lock lock(mutex);
                cv.wait(lock, [&] { return stopping || !work.empty(); });
                // Stopping ends the loop only when the list is empty, so work accepted before the
                // stop still runs.
                if (work.empty()) break;
                next = std::move(work.front());
                work.pop_front();
            }
            // Runs without the mutex, so the work itself may call post().
            next();
        }
        // Deleting programs and textures needs the context, so both are dropped here, before it is
        // released and the thread ends.
        owner->programs_.clear();
        owner->framebufferCache_->purge();
        owner->context_->doneCurrent();
    }
};

std::unique_ptr<ProcessingContext> ProcessingContext::create(const std::string& name,
                                                             const ProcessingContext* shareWith) {
    std::unique_ptr<ProcessingContext> made(new ProcessingContext());
    made->context_ = Context::create(shareWith ? shareWith->context_ : nullptr);
    if (!made->context_) return nullptr;
    made->framebufferCache_ = std::make_shared<FramebufferCache>();
    made->queue_ = std::make_unique<Queue>();
    ProcessingContext* self = made.get();
    // The thread keeps a plain pointer. The object does not move when the unique_ptr does, and the
    // destructor joins the thread before the members go.
    made->queue_->thread = std::thread([self, name] { self->queue_->run(self, name); });
    std::unique_lock lock(made->queue_->mutex);
    made->queue_->cv.wait(lock, [&] { return made->queue_->started; });
    if (!made->queue_->current) {
        // Returning destroys the object, and its destructor takes this same mutex; still holding
        // it would deadlock.
        lock.unlock();
        fnd::consoleWrite("gl: processing context cannot be made current: " + Context::lastError());
        return nullptr;
    }
    return made;
}

ProcessingContext::~ProcessingContext() {
    // There is no queue when create() failed at making the context.
    if (!queue_) return;
    {
        std::lock_guard lock(queue_->mutex);
        queue_->stopping = true;
    }
    queue_->cv.notify_all();
    if (queue_->thread.joinable()) queue_->thread.join();
}

ProcessingContext* ProcessingContext::shared() {
    // Never destroyed: filters and frame buffers of the whole process live on it.
    static ProcessingContext* const instance = create("gl.processing", nullptr).release();
    // The static is initialised once, so if that first creation failed, null is returned for the
    // rest of the process.
    return instance;
}

bool ProcessingContext::isCurrentQueue() const { return std::this_thread::get_id() == queue_->thread.get_id(); }

void ProcessingContext::post(std::function<void()> work) {
    {
        std::lock_guard lock(queue_->mutex);
        // Once stopping is set, new work is dropped without notice.
        if (queue_->stopping) return;
        queue_->work.push_back(std::move(work));
    }
    queue_->cv.notify_all();
}

void ProcessingContext::sync(const std::function<void()>& work) {
    // On the worker thread itself, queueing and waiting would deadlock, since the thread would be
    // waiting for its own next turn.
    if (isCurrentQueue()) {
        work();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneCv;
    bool done = false;
    // Capturing locals by reference works because this call does not return before the work has
    // run.
    post([&] {
        work();
        std::lock_guard lock(doneMutex);
        done = true;
        // Notified with the mutex held: otherwise the waiter could wake, return and destroy doneCv
        // while it is still in use here.
        doneCv.notify_all();
    });
    std::unique_lock lock(doneMutex);
    doneCv.wait(lock, [&] { return done; });
}

FilterProgramPtr ProcessingContext::program(const std::string& vertexSource, const std::string& fragmentSource) {
    // The zero byte separates the two sources, so "ab" + "c" and "a" + "bc" give different keys.
    const std::string key = vertexSource + '\0' + fragmentSource;
    auto& slot = programs_[key];
    if (!slot) slot = std::make_shared<FilterProgram>(vertexSource, fragmentSource);
    return slot;
}

// --- Frame buffers

Framebuffer::Framebuffer(FrameSize size, std::weak_ptr<FramebufferCache> cache)
    : size_(size), cache_(std::move(cache)) {
    // Set up on unit 1, so the inputs bound to units 2 and 3 are not displaced.
    glActiveTexture(GL_TEXTURE1);
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // The default minifying filter expects mipmaps, which this texture lacks, and ES 2 requires
    // clamping for sizes that are not powers of two; without these settings sampling would give
    // black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.width, size.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        fnd::consoleWrite(fnd::format("gl: incomplete frame buffer of %dx%d", size.width, size.height));
    glBindTexture(GL_TEXTURE_2D, 0);
}

Framebuffer::~Framebuffer() {
    if (!Context::anyCurrent()) return;  // the process is ending
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (texture_) glDeleteTextures(1, &texture_);
}

void Framebuffer::activate() const {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // The viewport belongs to the context and not to the frame buffer, so it is set again whenever
    // stages of different sizes follow one another.
    glViewport(0, 0, size_.width, size_.height);
}

void Framebuffer::lock() {
    std::lock_guard lock(mutex_);
    ++locks_;
}

void Framebuffer::unlock() {
    bool giveBack = false;
    {
        std::lock_guard lock(mutex_);
        // A surplus unlock is ignored, so the count cannot go negative and the buffer is not given
        // back twice.
        if (locks_ <= 0) return;
        giveBack = --locks_ == 0;
    }
    if (!giveBack) return;
    // Called after mutex_ is released. If the cache no longer exists, the object simply goes with
    // its last pointer.
    if (auto cache = cache_.lock()) cache->giveBack(shared_from_this());
}

int Framebuffer::lockCount() const {
    std::lock_guard lock(mutex_);
    return locks_;
}

void Framebuffer::readRGBA(std::uint8_t* rgba, std::size_t bytesPerRow) const {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    const std::size_t packed = std::size_t(size_.width) * 4;
    // ES 2 cannot skip bytes between rows, so padded rows are read one by one: at width 100 a row
    // has 400 bytes, and with 512 per row they start at 0, 512, 1024. The bottom row comes first.
    if (bytesPerRow == packed) {
        glReadPixels(0, 0, size_.width, size_.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return;
    }
    for (int y = 0; y < size_.height; ++y)
        glReadPixels(0, y, size_.width, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba + std::size_t(y) * bytesPerRow);
}

FramebufferPtr FramebufferCache::fetch(FrameSize size) {
    FramebufferPtr framebuffer;
    {
        std::lock_guard lock(mutex_);
        // Only an exact match of width and height is reused. The old picture is still in it, so
        // the caller must clear it or cover every pixel.
        auto it = idle_.find({size.width, size.height});
        if (it != idle_.end()) {
            framebuffer = it->second;
            idle_.erase(it);
        } else {
            ++made_;
        }
    }
    // Made outside the mutex, so allocating a texture does not hold up other users of the cache.
    if (!framebuffer) framebuffer.reset(new Framebuffer(size, weak_from_this()));
    framebuffer->lock();
    return framebuffer;
}

void FramebufferCache::giveBack(FramebufferPtr framebuffer) {
    std::lock_guard lock(mutex_);
    // Read first, because the pointer is moved away in the next statement.
    const FrameSize size = framebuffer->size();
    idle_.emplace(std::make_pair(size.width, size.height), std::move(framebuffer));
}

std::size_t FramebufferCache::idleCount() const {
    std::lock_guard lock(mutex_);
    return idle_.size();
}

std::size_t FramebufferCache::madeCount() const {
    std::lock_guard lock(mutex_);
    return made_;
}

void FramebufferCache::purge() {
    // Takes the buffers out under the mutex; they are destroyed on return, when it is free again.
    std::multimap<std::pair<int, int>, FramebufferPtr> idle;
    {
        std::lock_guard lock(mutex_);
        idle.swap(idle_);
    }
}

// --- Outputs

void Output::addTarget(const InputPtr& target) {
    if (target) addTarget(target, target->nextAvailableTextureIndex());
}

void Output::addTarget(const InputPtr& target, int textureIndex) {
    if (!target) return;
    // A target already present keeps its first texture index.
    for (const auto& t : targets_)
        if (t.input == target) return;
    targets_.push_back({target, textureIndex});
}

void Output::removeTarget(const InputPtr& target) {
    std::erase_if(targets_, [&](const Target& t) { return t.input == target; });
}

void Output::removeAllTargets() { targets_.clear(); }

std::vector<Output::Target> Output::targets() const { return targets_; }

void Output::forceProcessingAtSize(FrameSize size) { forcedSize_ = size; }

FrameSize Output::forcedSize() const { return forcedSize_; }

void Output::informTargets(const FramebufferPtr& framebuffer, double time) {
    // A copy, so a target that changes the list while it draws does not disturb these loops.
    const auto targets = targets_;
    for (const auto& t : targets) {
        if (!t.input->enabled() || t.input->shouldIgnoreUpdatesToThisTarget()) continue;
        // The rotation goes before the size, because Filter::setInputSize() uses it to decide
        // whether to swap the sides.
        t.input->setInputRotation(Rotation::None, t.textureIndex);
        t.input->setCurrentlyReceivingMonochromeInput(false);
        t.input->setInputSize(framebuffer->size(), t.textureIndex);
        t.input->setInputFramebuffer(framebuffer, t.textureIndex);
    }
    // Drops the lock from fetch(). With two filters as targets the count goes from 1 to 3, then 2
    // here, and reaches 0 when both have drawn; with no taker the frame buffer returns to the
    // cache at once.
    framebuffer->unlock();
    for (const auto& t : targets) {
        if (!t.input->enabled() || t.input->shouldIgnoreUpdatesToThisTarget()) continue;
        t.input->newFrameReady(time, t.textureIndex);
    }
}

}  // namespace gl
