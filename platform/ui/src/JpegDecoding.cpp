#include "JpegDecoding.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>

// After <cstdio>: libjpeg's header needs FILE and size_t declared.
#include <jpeglib.h>
#include <jerror.h>

#include "PixelBuffers.h"

namespace ui::jpeg {

namespace {

// A progressive file of thousands of tiny scans would take minutes to decode.
constexpr int kMaxScans = 500;
constexpr int kRowsPerRead = 16;

struct Failure {
    jpeg_error_mgr manager;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    bool oneScan = false;
};

[[noreturn]] void stop(j_common_ptr info) { std::longjmp(reinterpret_cast<Failure*>(info->err)->jump, 1); }

// libjpeg goes on after damaged or missing picture data and paints the rest
// grey; such a file is refused rather than shown half grey. A one-scan file
// may end without its end marker: the data running out there is harmless
// unless the decoder then misses bits, which it tells as a marker hit.
void warned(j_common_ptr info, int level) {
    if (level >= 0) return;  // trace messages
    switch (info->err->msg_code) {
        case JWRN_JPEG_EOF:
            if (!reinterpret_cast<Failure*>(info->err)->oneScan) stop(info);
            break;
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_ARITH_BAD_CODE:
        case JWRN_MUST_RESYNC: stop(info);
        default: break;
    }
}

void silent(j_common_ptr) {}

void scanned(j_common_ptr info) {
    auto* d = reinterpret_cast<j_decompress_ptr>(info);
    if (d->is_decompressor && d->input_scan_number > kMaxScans) stop(info);
}

struct Job {
    jpeg_decompress_struct info{};
    Failure failure{};
    QImage image;
    const std::uint8_t* bytes = nullptr;
    std::size_t length = 0;
    std::int64_t maxPixels = 0;
    std::int64_t maxBytes = 0;
};

// Adobe's inverted CMYK as the platform's reader turns it into RGB.
void cmykRow(std::uint8_t* row, JDIMENSION width) {
    auto* out = reinterpret_cast<QRgb*>(row);
    for (JDIMENSION x = 0; x < width; ++x, row += 4) {
        const int k = row[3];
        out[x] = qRgb(k * row[0] / 255, k * row[1] / 255, k * row[2] / 255);
    }
}

// The decode proper. Nothing here owns a resource: a libjpeg failure jumps
// back to the setjmp, and the caller releases the job.
bool run(Job& job) {
    jpeg_decompress_struct& info = job.info;
    if (setjmp(job.failure.jump)) return false;
    jpeg_create_decompress(&info);
    info.progress = &job.failure.progress;
    jpeg_mem_src(&info, job.bytes, static_cast<unsigned long>(job.length));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return false;
    job.failure.oneScan = !jpeg_has_multiple_scans(&info);
    const std::int64_t pixels = std::int64_t(info.image_width) * info.image_height;
    if (pixels <= 0 || pixels > job.maxPixels || pixels * 4 > job.maxBytes) return false;
    // The whole-picture buffers of progressive files count against the same budget.
    info.mem->max_memory_to_use = static_cast<long>(job.maxBytes);
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : (Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB);
    jpeg_start_decompress(&info);
    if (info.output_components != 4) return false;
    job.image = pixels::largeImage(int(info.output_width), int(info.output_height));
    if (job.image.isNull()) return false;
    std::uint8_t* bits = job.image.bits();
    const auto stride = std::size_t(job.image.bytesPerLine());
    JSAMPROW rows[kRowsPerRead];
    while (info.output_scanline < info.output_height) {
        const JDIMENSION at = info.output_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(kRowsPerRead, info.output_height - at);
        for (JDIMENSION i = 0; i < count; ++i) rows[i] = bits + (at + i) * stride;
        const JDIMENSION read = jpeg_read_scanlines(&info, rows, count);
        if (read == 0) return false;
        if (cmyk)
            for (JDIMENSION i = 0; i < read; ++i) cmykRow(rows[i], info.output_width);
    }
    jpeg_finish_decompress(&info);
    return true;
}

}  // namespace

bool isJpeg(const std::uint8_t* bytes, std::size_t length) {
    return bytes && length >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

QImage decode(const std::uint8_t* bytes, std::size_t length, std::int64_t maxPixels, std::int64_t maxBytes) {
    if (!isJpeg(bytes, length)) return {};
    Job job;
    job.bytes = bytes;
    job.length = length;
    job.maxPixels = maxPixels;
    job.maxBytes = maxBytes;
    job.info.err = jpeg_std_error(&job.failure.manager);
    job.failure.manager.error_exit = stop;
    job.failure.manager.emit_message = warned;
    job.failure.manager.output_message = silent;
    job.failure.progress.progress_monitor = scanned;
    const bool decoded = run(job);
    jpeg_destroy_decompress(&job.info);
    return decoded ? std::move(job.image) : QImage();
}

}  // namespace ui::jpeg
