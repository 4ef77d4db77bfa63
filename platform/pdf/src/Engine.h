#pragma once
// What the documents need of the PDF library. Poppler and the dozen libraries
// it brings live in a module of their own (engine/PopplerEngine.cpp), opened
// at the first document: runs that open none never load them.

#include <cstddef>
#include <cstdint>

namespace pdf::engine {

struct Box {
    double x = 0, y = 0, width = 0, height = 0;
};

class Document {
public:
    virtual ~Document() = default;
    virtual bool isLocked() const = 0;
    virtual int pageCount() const = 0;
    // The page's crop box as it is shown (a page turned a quarter has its
    // sides swapped); empty when the page or its box cannot be read.
    virtual Box cropBox(int page) const = 0;
    // Draws the width × height pixels at (x, y) of the page drawn at `dpi` on
    // white paper into `to`, premultiplied ARGB32 rows `rowPixels` apart; what
    // the library draws short of the size is left as it was. False when it
    // cannot draw the page. One call at a time.
    virtual bool render(int page, double dpi, int x, int y, int width, int height, std::uint32_t* to,
                        std::size_t rowPixels) = 0;
};

// The module's one entry: the document at `path`, or null when it is none.
using OpenFunction = Document* (*)(const char* path);
inline constexpr const char* kOpenFunctionName = "zyr_pdf_engine_open";
// The module's file (made by the build, EngineModule.cpp).
extern const char* const kModulePath;

}  // namespace pdf::engine
