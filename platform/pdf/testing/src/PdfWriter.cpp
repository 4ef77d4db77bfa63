/*
 * Builds a whole PDF as one string and can write it to disk. Small helpers turn numbers,
 * rectangles, fills and text into PDF syntax, and content joins them into the drawing of one page.
 * pdfBytes appends the numbered objects in a fixed order, notes the byte offset of each, and ends
 * with the table of those offsets. References between objects are worked out from that order, so
 * adding or moving an object means changing the numbers too.
 */
#include "pdf/testing/PdfWriter.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>

namespace pdf::testing {

namespace {

// Locale-free numbers, three decimals at most.
std::string num(double v) {
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 3);
    std::string s(text, r.ptr);
    // Trims the padding: 2.500 becomes 2.5, and 3.000 loses its point as well.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // A tiny negative such as -0.0001 is rounded to -0.000 and trimmed to -0.
    return s == "-0" ? "0" : s;
}

// PDF rectangles are two corners, not a corner and a size: {100, 50, 200, 100} gives [100 50 300
// 150].
std::string rect(const ui::Rect& r) {
    return "[" + num(r.origin.x) + " " + num(r.origin.y) + " " + num(r.origin.x + r.size.width) + " " +
           num(r.origin.y + r.size.height) + "]";
}

// Unlike rect, the re operator takes width and height. The colour's alpha is not written.
std::string fill(ui::Color c, const ui::Rect& r) {
    return num(c.r) + " " + num(c.g) + " " + num(c.b) + " rg " + num(r.origin.x) + " " + num(r.origin.y) + " " +
           num(r.size.width) + " " + num(r.size.height) + " re f\n";
}

std::string literal(const std::string& text) {
    std::string out = "(";
    for (unsigned char ch : text) {
        // These three would end or change the string, so a(b is written as (a\(b).
        if (ch == '(' || ch == ')' || ch == '\\') out += '\\';
        out += (ch >= 32 && ch < 127) ? static_cast<char>(ch) : '?';
    }
    return out + ")";
}

std::string content(const Page& page) {
    const ui::Rect c = page.cropBox;
    const ui::Rect media = page.mediaBox.value_or(c);
    // Painted first and over the whole media box; the two halves then cover the crop box, leaving
    // this colour only around it.
    std::string s = fill(page.outside, media);
    const double half = c.size.height / 2;
    s += fill(page.bottom, {c.origin.x, c.origin.y, c.size.width, half});
    s += fill(page.top, {c.origin.x, c.origin.y + half, c.size.width, half});
    if (!page.title.empty()) {
        // A twentieth of the height, between 1 and 24 points. On A4 that is 42.1, cut to 24, with
        // the baseline at 842 - 36 = 806.
        const double size = std::max(1.0, std::min(24.0, c.size.height / 20));
        s += "0 0 0 rg BT /F1 " + num(size) + " Tf " + num(c.origin.x + size) + " " +
             num(c.origin.y + c.size.height - 1.5 * size) + " Td " + literal(page.title) + " Tj ET\n";
    }
    return s;
}

}  // namespace

std::string pdfBytes(const std::vector<Page>& pages) {
    std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    // The offset is stored first, so the new count is the object's number, starting at 1.
    auto object = [&](const std::string& body) {
        offsets.push_back(out.size());
        out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    // 1 catalog, 2 pages, 3 font, then a page and its content per page.
    std::string kids;
    // Page i is object 4 + 2i and its content 5 + 2i: the second page is 6, its content 7.
    for (std::size_t i = 0; i < pages.size(); ++i) kids += (i ? " " : "") + std::to_string(4 + 2 * i) + " 0 R";
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const Page& p = pages[i];
        std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox " + rect(p.mediaBox.value_or(p.cropBox)) +
                           " /CropBox " + rect(p.cropBox) + " /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                           std::to_string(5 + 2 * i) + " 0 R";
        if (p.rotate != 0) page += " /Rotate " + std::to_string(p.rotate);
        object(page + " >>");
        const std::string stream = content(p);
        // The content ends in a newline, which Length includes, so endstream starts on its own
        // line.
        object("<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "endstream");
    }
    const std::size_t xref = out.size();
    // One entry more than there are objects, for the free entry 0.
    out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[32];
        // Each entry must be exactly 20 bytes, as readers find them by multiplying.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

bool writePdf(const std::string& path, const std::vector<Page>& pages) {
    const std::string bytes = pdfBytes(pages);
    // Binary mode, since translated line ends would shift every recorded offset.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // False also when the file did not open: the failed stream stays failed through write and
    // flush.
    return static_cast<bool>(file.flush());
}

std::vector<Page> a4Pages(const std::string& title, int count) {
    std::vector<Page> pages;
    for (int i = 1; i <= count; ++i) {
        Page page;
        page.title = title + " " + std::to_string(i);
        pages.push_back(page);
    }
    return pages;
}

std::string lockedFixturePath() { return ZYR_PDF_FIXTURES_DIR "/locked.pdf"; }

}  // namespace pdf::testing
