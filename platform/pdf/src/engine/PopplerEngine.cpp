// The PDF engine on poppler, built as a module of its own (src/Engine.h). It
// uses nothing of the program but that interface: the program exports none
// of its own functions to modules.
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "Engine.h"

namespace {

// Owns a poppler document and answers for its pages. Every access goes through page(), which gives
// null for an index out of range, so cropBox and render turn that into an empty box or false.
class PopplerDocument final : public pdf::engine::Document {
public:
    explicit PopplerDocument(std::unique_ptr<poppler::document> document) : document_(std::move(document)) {
        locked_ = document_->is_locked();
        // A locked document counts as having no pages, so page() refuses every index.
        pages_ = locked_ ? 0 : std::max(0, document_->pages());
    }

    bool isLocked() const override { return locked_; }
    int pageCount() const override { return pages_; }

    pdf::engine::Box cropBox(int index) const override {
        auto p = page(index);
        if (!p) return {};
        const poppler::rectf r = p->page_rect(poppler::crop_box);
        double w = r.width(), h = r.height();
        // Finiteness is tested on its own because a NaN passes both comparisons with zero.
        if (!std::isfinite(w) || !std::isfinite(h) || w <= 0 || h <= 0) return {};
        const auto turn = p->orientation();
        // The rectangle is that of the unturned page. A quarter turn swaps the sides, so 200 x 100
        // is reported as 100 x 200; the origin stays as it was.
        if (turn == poppler::page::landscape || turn == poppler::page::seascape) std::swap(w, h);
        return {r.x(), r.y(), w, h};
    }

    bool render(int index, double dpi, int x, int y, int width, int height, std::uint32_t* to,
                std::size_t rowPixels) override {
        auto p = page(index);
        if (!p) return false;
        poppler::page_renderer renderer;
        renderer.set_render_hints(poppler::page_renderer::antialiasing | poppler::page_renderer::text_antialiasing);
        renderer.set_image_format(poppler::image::format_argb32);
        renderer.set_paper_color(0xffffffffu);
        const poppler::image slice = renderer.render_page(p.get(), dpi, dpi, x, y, width, height);
        if (!slice.is_valid() || slice.format() != poppler::image::format_argb32) return false;
        // Copies only the overlap of what was asked for and what came back; pixels of the target
        // beyond it are left untouched.
        const int rows = std::min(height, slice.height()), columns = std::min(width, slice.width());
        const char* data = slice.const_data();
        // Row by row, since the two strides differ in unit and perhaps in length: rowPixels counts
        // pixels, bytes_per_row bytes. With rowPixels 100, row 2 starts at pixel 200.
        for (int row = 0; row < rows; ++row)
            std::memcpy(to + static_cast<std::size_t>(row) * rowPixels,
                        data + static_cast<std::ptrdiff_t>(row) * slice.bytes_per_row(),
                        static_cast<std::size_t>(columns) * 4);
        return true;
    }

private:
    std::unique_ptr<poppler::page> page(int index) const {
        if (locked_ || index < 0 || index >= pages_) return nullptr;
        // create_page hands over a raw pointer that the caller must delete, hence the wrapping.
        return std::unique_ptr<poppler::page>(document_->create_page(index));
    }

    std::unique_ptr<poppler::document> document_;
    bool locked_ = false;
    int pages_ = 0;
};

}  // namespace

// Exported under its plain C name so that it can be looked up in the module. The caller takes over
// the returned object; null means the file could not be loaded.
extern "C" __attribute__((visibility("default"))) pdf::engine::Document* zyr_pdf_engine_open(const char* path) {
    // Poppler reports every oddity of a broken file on stderr; the callers
    // see none or an empty box instead.
    static const bool quiet = [] {
        poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr);
        return true;
    }();
    static_cast<void>(quiet);
    std::unique_ptr<poppler::document> document(poppler::document::load_from_file(path));
    return document ? new PopplerDocument(std::move(document)) : nullptr;
}
