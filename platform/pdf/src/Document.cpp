/*
 * Opens PDF files through a separately loaded engine and turns their pages into images. open()
 * fills an Impl with the engine's document, its locked flag and its page count before anything
 * shares it, so those two fields are later read without the mutex, while calls for crop boxes and
 * drawing take it. renderPage and renderPageAsync both end in Impl::render, which checks its
 * input, clips the page to the image and lets the engine draw only the overlap. A pending render
 * holds the Impl, not the Document, so it can outlive the Document that started it.
 */
#include "pdf/Document.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

#include "Engine.h"
#include "dispatch/Dispatch.h"
#include "fnd/LazyLibrary.h"

namespace pdf {

namespace {

// stat follows symbolic links, so a link to a regular file passes, while directories, pipes and
// devices are refused before the engine sees the path.
bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

engine::Document* openEngineDocument(const std::string& path) {
    // Both statics are set up once, on the first call, even when several threads open documents
    // together.
    static fnd::LazyLibrary module(engine::kModulePath);
    static const auto open = module.function<engine::OpenFunction>(engine::kOpenFunctionName);
    return open(path.c_str());
}

}  // namespace

struct Document::Impl {
    std::mutex mutex;  // the engine's document is read by one thread at a time
    std::unique_ptr<engine::Document> document;
    bool locked = false;
    int pages = 0;

    bool hasPage(int index) const { return !locked && index >= 0 && index < pages; }

    ui::Rect cropBox(int index) {
        if (!hasPage(index)) return {};
        std::lock_guard lock(mutex);
        const engine::Box box = document->cropBox(index);
        return {box.x, box.y, box.width, box.height};
    }

    ui::ImagePtr render(int index, PixelSize size, double scale, ui::Point offset) {
        // Both limits matter: 16384 × 4096 is exactly kMaxRenderPixels and passes, 16384 × 4097
        // has allowed sides but is refused.
        if (size.width < 1 || size.height < 1 || size.width > kMaxRenderSide || size.height > kMaxRenderSide ||
            static_cast<long long>(size.width) * size.height > kMaxRenderPixels)
            return nullptr;
        // NaN passes a plain `scale <= 0` test, hence isfinite.
        if (!std::isfinite(scale) || scale <= 0 || !std::isfinite(offset.x) || !std::isfinite(offset.y)) return nullptr;
        // cropBox takes the mutex itself, and std::mutex is not recursive, so this call must come
        // before the lock below. It also covers locked documents and bad indexes, which give an
        // empty box.
        const ui::Rect box = cropBox(index);
        if (box.size.width <= 0 || box.size.height <= 0) return nullptr;

        // The part of the image the page covers, in image pixels.
        const double pageW = std::round(box.size.width * scale), pageH = std::round(box.size.height * scale);
        const double ox = std::round(offset.x), oy = std::round(offset.y);
        // Clips the page to the image. A 600 × 800 box at scale 0.5 with offset (-50, 0) in a 200
        // × 400 image covers x 0 to 200, and drawing starts 50 pixels into the page.
        const double x0 = std::max(0.0, ox), y0 = std::max(0.0, oy);
        const double x1 = std::min<double>(size.width, ox + pageW), y1 = std::min<double>(size.height, oy + pageH);
        // Zero is transparent, so whatever the page doesn't cover stays clear; a page wholly
        // outside gives a blank image, not null.
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height), 0);
        if (x1 > x0 && y1 > y0) {
            const int sx = static_cast<int>(x0 - ox), sy = static_cast<int>(y0 - oy);
            const int sw = static_cast<int>(x1 - x0), sh = static_cast<int>(y1 - y0);
            std::uint32_t* to = pixels.data() + static_cast<std::size_t>(y0) * static_cast<std::size_t>(size.width) +
                                static_cast<std::size_t>(x0);
            std::lock_guard lock(mutex);
            // A point is 1/72 inch, so scale 2 means 144 dpi. The row step is the full image
            // width, not the clipped one.
            if (!document->render(index, 72.0 * scale, sx, sy, sw, sh, to, static_cast<std::size_t>(size.width)))
                return nullptr;
        }
        return ui::Image::fromARGB32Premultiplied(pixels.data(), size.width, size.height);
    }
};

Placement centredPlacement(ui::Size box, PixelSize target, bool fill) {
    if (box.width <= 0 || box.height <= 0 || target.width <= 0 || target.height <= 0) return {0, {}};
    const double sx = target.width / box.width, sy = target.height / box.height;
    // The larger ratio fills, the smaller fits: 600 × 800 into 200 × 400 gives 0.5 with offset
    // (-50, 0), or 1/3 with about (0, 66.7).
    const double scale = fill ? std::max(sx, sy) : std::min(sx, sy);
    return {scale, {(target.width - box.width * scale) / 2, (target.height - box.height * scale) / 2}};
}

std::shared_ptr<Document> Document::open(const std::string& path) {
    if (path.empty() || !isRegularFile(path)) return nullptr;
    std::unique_ptr<engine::Document> doc(openEngineDocument(path));
    if (!doc) return nullptr;
    auto impl = std::make_shared<Impl>();
    impl->locked = doc->isLocked();
    impl->pages = doc->pageCount();
    impl->document = std::move(doc);
    return std::make_shared<Document>(path, std::move(impl));
}

Document::Document(std::string path, std::shared_ptr<Impl> impl) : path_(std::move(path)), impl_(std::move(impl)) {}

Document::~Document() = default;

bool Document::isLocked() const { return impl_->locked; }

int Document::pageCount() const { return impl_->pages; }

ui::Rect Document::cropBox(int page) const { return impl_->cropBox(page); }

ui::ImagePtr Document::renderPage(int page, PixelSize size, double scale, ui::Point offset) const {
    return impl_->render(page, size, scale, offset);
}

void Document::renderPageAsync(int page, PixelSize size, double scale, ui::Point offset,
                               std::function<void(ui::ImagePtr)> done) const {
    // The shared workers: a queue of the document's own would be joined by its
    // last render when that one held the last reference.
    dispatch::globalQueue(dispatch::Priority::Default)->async([impl = impl_, page, size, scale, offset, done = std::move(done)]() mutable {
        auto image = impl->render(page, size, scale, offset);
        // A failed render still calls `done`, with null.
        dispatch::asyncMain([image = std::move(image), done = std::move(done)] {
            if (done) done(image);
        });
    });
}

}  // namespace pdf
