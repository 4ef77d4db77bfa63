#pragma once
// Small PDF files written by hand for tests, the web fakes and benchmarks:
// each page's crop box split into two coloured halves (top and bottom as
// shown), the media box around it in a third colour, and a title drawn in
// black near the top. Poppler reads them; nothing else is promised.

#include <optional>
#include <string>
#include <vector>

#include "ui/Color.h"
#include "ui/Geometry.h"

namespace pdf::testing {

// A4 in whole points.
inline constexpr ui::Size kA4{595, 842};

struct Page {
    std::string title;                  // printable ASCII; other bytes are drawn as '?'
    ui::Rect cropBox{{0, 0}, kA4};      // PDF points, the origin at the bottom left
    std::optional<ui::Rect> mediaBox;   // default: the crop box
    ui::Color top{1, 0, 0, 1};
    ui::Color bottom{0, 0, 1, 1};
    ui::Color outside{0, 1, 0, 1};      // the media box outside the crop box
    int rotate = 0;                     // /Rotate: 0, 90, 180 or 270
};

// One to any number of pages (none makes a document without pages).
std::string pdfBytes(const std::vector<Page>& pages);
bool writePdf(const std::string& path, const std::vector<Page>& pages);
// `count` A4 pages titled "<title> 1", "<title> 2", ...
std::vector<Page> a4Pages(const std::string& title, int count = 1);

// A committed one-page A4 document that asks for a password ("zyr-user"):
// a4Pages("Locked manual") made once with
// `qpdf --encrypt zyr-user zyr-owner 256 -- plain.pdf locked.pdf`.
std::string lockedFixturePath();

}  // namespace pdf::testing
