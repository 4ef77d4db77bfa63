// A damaged byte stream through the stream parser, then the session decoder
// or the software decoder: cut into arbitrary chunks (the first byte picks
// the chunk size with its low seven bits and the decoder with its top bit;
// each decoder costs as much as the rest together). Nothing may crash or
// stall.
//
// Kept cheap enough for hundreds of inputs a second: the extractors and the
// session live across inputs (only the parser's unfinished unit is reset),
// the session needs no priming picture (encoder type 2), the console is
// silent, and an input whose
// parameter sets declare more than kMaxDecodedArea pixels is only parsed,
// since decoding costs grow with the picture and say nothing more about
// this code. The seeds are small pictures (fuzz/corpus/access_units).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fnd/Console.h"
#include "video/H264Parsing.h"
#include "video/H264VTDecode.h"
#include "video/VideoFrameExtractor.h"

namespace {
constexpr long kMaxDecodedArea = 320 * 240;

// True when every SPS in the bytes parses to a small picture (or there is none).
bool smallPictures(const std::uint8_t* data, int size) {
    int pos = 0;
    while (pos < size) {
        const int off = h264_next_nalu_offset(data + pos, size - pos);
        if (off < 0) break;
        const int start = pos + off;
        const int next = h264_find_start_code(data + start, size - start);
        const int end = next < 0 ? size : start + next;
        if (end > start && (data[start] & 0x1F) == 7) {
            // One the parser refuses may still be taken by the software
            // decoder: it counts as large.
            std::uint8_t clean[256];
            int cleanLength = 0;
            int w = 0, h = 0, fps = 0;
            if (h264_remove_emulation_bytes(data + start, end - start, clean, &cleanLength) != 0 ||
                h264_parse_sps(clean, cleanLength, &w, &h, &fps, nullptr) != 0 || long(w) * h > kMaxDecodedArea)
                return false;
        }
        pos = std::max(end, start + 1);
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > 1 << 20) return 0;
    static const bool quiet = (fnd::setConsoleEnabled(false), true);  // a line per unit costs more than the unit
    (void)quiet;
    static auto session = H264VTDecode::create();
    static VideoFrameExtractor software;
    static VideoFrameExtractor parser;
    parser.resetParser();
    const std::size_t chunk = 1 + (data[0] & 0x7F) * 14;
    const bool softwareDecoder = (data[0] & 0x80) != 0;
    std::vector<fnd::Data> units;
    for (std::size_t at = 1; at < size; at += chunk) {
        // Straight from the input: libFuzzer's copy ends exactly there.
        const std::size_t n = std::min(chunk, size - at);
        parser.parseVideo(data + at, int(n), [&](fnd::Data&& u) { units.push_back(std::move(u)); });
    }
    if (!smallPictures(data + 1, int(size - 1))) return 0;
    // The input itself as one unit too: the decoders see unparsed bytes.
    units.emplace_back(data + 1, size - 1);
    session->setEncoderType(2);
    for (const auto& u : units) {
        if (softwareDecoder) {
            software.decodeVideo(u.bytes(), int(u.size()), [&](bool got) {
                if (got) software.getCVImage();
            });
        } else {
            session->decodeCompleteFrame(u.bytes(), int(u.size()));
        }
    }
    if (session->hardware_unavailable()) session = H264VTDecode::create();
    return 0;
}
