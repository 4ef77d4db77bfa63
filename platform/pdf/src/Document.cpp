#include "pdf/Document.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "dispatch/Dispatch.h"

namespace pdf {

namespace {

// Poppler reports every oddity of a broken file on stderr; the callers see
// none or an empty box instead.
void quietPoppler() {
    static std::once_flag once;
    std::call_once(once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

struct Document::Impl {
    std::mutex mutex;  // poppler's document is read by one thread at a time
    std::unique_ptr<poppler::document> document;
    bool locked = false;
    int pages = 0;

    std::unique_ptr<poppler::page> page(int index) const {
        if (locked || index < 0 || index >= pages) return nullptr;
        return std::unique_ptr<poppler::page>(document->create_page(index));
    }

    ui::Rect cropBox(int index) {
        std::lock_guard lock(mutex);
        auto p = page(index);
        if (!p) return {};
        const poppler::rectf r = p->page_rect(poppler::crop_box);
        double w = r.width(), h = r.height();
        if (!std::isfinite(w) || !std::isfinite(h) || w <= 0 || h <= 0) return {};
        const auto turn = p->orientation();
        if (turn == poppler::page::landscape || turn == poppler::page::seascape) std::swap(w, h);
        return {r.x(), r.y(), w, h};
    }

    ui::ImagePtr render(int index, PixelSize size, double scale, ui::Point offset) {
        if (size.width < 1 || size.height < 1 || size.width > kMaxRenderSide || size.height > kMaxRenderSide ||
            static_cast<long long>(size.width) * size.height > kMaxRenderPixels)
            return nullptr;
        if (!std::isfinite(scale) || scale <= 0 || !std::isfinite(offset.x) || !std::isfinite(offset.y)) return nullptr;
        const ui::Rect box = cropBox(index);
        if (box.size.width <= 0 || box.size.height <= 0) return nullptr;

        // The part of the image the page covers, in image pixels.
        const double pageW = std::round(box.size.width * scale), pageH = std::round(box.size.height * scale);
        const double ox = std::round(offset.x), oy = std::round(offset.y);
        const double x0 = std::max(0.0, ox), y0 = std::max(0.0, oy);
        const double x1 = std::min<double>(size.width, ox + pageW), y1 = std::min<double>(size.height, oy + pageH);
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height), 0);
        if (x1 > x0 && y1 > y0) {
            const int sx = static_cast<int>(x0 - ox), sy = static_cast<int>(y0 - oy);
            const int sw = static_cast<int>(x1 - x0), sh = static_cast<int>(y1 - y0);
            poppler::image slice;
            {
                std::lock_guard lock(mutex);
                auto p = page(index);
                if (!p) return nullptr;
                poppler::page_renderer renderer;
                renderer.set_render_hints(poppler::page_renderer::antialiasing | poppler::page_renderer::text_antialiasing);
                renderer.set_image_format(poppler::image::format_argb32);
                renderer.set_paper_color(0xffffffffu);
                const double dpi = 72.0 * scale;
                slice = renderer.render_page(p.get(), dpi, dpi, sx, sy, sw, sh);
            }
            if (!slice.is_valid() || slice.format() != poppler::image::format_argb32) return nullptr;
            const int rows = std::min(sh, slice.height()), columns = std::min(sw, slice.width());
            const char* data = slice.const_data();
            for (int row = 0; row < rows; ++row) {
                const char* from = data + static_cast<std::ptrdiff_t>(row) * slice.bytes_per_row();
                std::uint32_t* to = pixels.data() + (static_cast<std::size_t>(y0) + static_cast<std::size_t>(row)) * static_cast<std::size_t>(size.width) +
                                    static_cast<std::size_t>(x0);
                std::memcpy(to, from, static_cast<std::size_t>(columns) * 4);
            }
        }
        return ui::Image::fromARGB32Premultiplied(pixels.data(), size.width, size.height);
    }
};

Placement centredPlacement(ui::Size box, PixelSize target, bool fill) {
    if (box.width <= 0 || box.height <= 0 || target.width <= 0 || target.height <= 0) return {0, {}};
    const double sx = target.width / box.width, sy = target.height / box.height;
    const double scale = fill ? std::max(sx, sy) : std::min(sx, sy);
    return {scale, {(target.width - box.width * scale) / 2, (target.height - box.height * scale) / 2}};
}

std::shared_ptr<Document> Document::open(const std::string& path) {
    if (path.empty() || !isRegularFile(path)) return nullptr;
    quietPoppler();
    std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(path));
    if (!doc) return nullptr;
    auto impl = std::make_shared<Impl>();
    impl->locked = doc->is_locked();
    impl->pages = impl->locked ? 0 : std::max(0, doc->pages());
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
        dispatch::asyncMain([image = std::move(image), done = std::move(done)] {
            if (done) done(image);
        });
    });
}

}  // namespace pdf
