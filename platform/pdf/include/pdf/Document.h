#pragma once
// A PDF document read from a file: locked or not, its pages, the crop box of
// each and a page drawn into an image. The file is untrusted input: a broken,
// empty or truncated one opens as none and never crashes. Any thread; the
// document draws one page at a time. Pages count from 0.

#include <functional>
#include <memory>
#include <string>

#include "ui/Geometry.h"
#include "ui/Image.h"

namespace pdf {

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

// Where a page lands in an image: `scale` pixels per point, the crop box's
// top-left corner at `offset` pixels from the image's top-left.
struct Placement {
    double scale = 1;
    ui::Point offset;
};

// The crop box of `box` size centred in an image of `target` pixels, scaled
// to fill it (cropped) or to fit inside it. A zero-sized box or target gives
// scale 0.
Placement centredPlacement(ui::Size box, PixelSize target, bool fill);

// The largest image renderPage makes (pixels on a side and in all).
inline constexpr int kMaxRenderSide = 16384;
inline constexpr long long kMaxRenderPixels = 64LL << 20;

class Document {
public:
    // None when the file is missing, not a regular file or not a PDF poppler can read.
    // A password-protected file opens locked.
    static std::shared_ptr<Document> open(const std::string& path);
    ~Document();

    const std::string& path() const { return path_; }
    // Asks for a password: no pages are read.
    bool isLocked() const;
    // 0 when locked.
    int pageCount() const;
    // The crop box in points as the page is shown (a page turned a quarter has
    // its width and height swapped); empty for no such page.
    ui::Rect cropBox(int page) const;

    // Draws the page on white paper, upright and top-down, into a transparent
    // image of `size` pixels (scale 1; withScale() for points) at `scale`
    // pixels per point with the crop box's corner at `offset`. None for no
    // such page, a locked document, a size outside 1..kMaxRenderSide or past
    // kMaxRenderPixels, a scale that is not positive, or a page poppler
    // cannot draw. Blocks; any thread.
    ui::ImagePtr renderPage(int page, PixelSize size, double scale, ui::Point offset) const;
    // The same on the document's worker; `done` runs on the main queue.
    void renderPageAsync(int page, PixelSize size, double scale, ui::Point offset,
                         std::function<void(ui::ImagePtr)> done) const;

    struct Impl;
    explicit Document(std::string path, std::shared_ptr<Impl> impl);

private:
    std::string path_;
    std::shared_ptr<Impl> impl_;  // shared with pending renders
};

using DocumentPtr = std::shared_ptr<Document>;

}  // namespace pdf
