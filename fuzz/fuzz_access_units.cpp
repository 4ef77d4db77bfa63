// A damaged byte stream through the stream parser, the session decoder and
// the software decoder: cut into arbitrary chunks (the first byte picks the
// chunk size), every unit decoded both ways. Nothing may crash or stall.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "video/H264VTDecode.h"
#include "video/VideoFrameExtractor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > 1 << 20) return 0;
    static auto session = H264VTDecode::create();
    static VideoFrameExtractor software;
    VideoFrameExtractor parser;
    const std::size_t chunk = 1 + data[0] * 7;
    std::vector<fnd::Data> units;
    for (std::size_t at = 1; at < size; at += chunk) {
        const std::size_t n = std::min(chunk, size - at);
        std::vector<std::uint8_t> piece(data + at, data + at + n);
        parser.parseVideo(piece.data(), int(piece.size()), [&](fnd::Data&& u) { units.push_back(std::move(u)); });
    }
    // The input itself as one unit too: the decoders see unparsed bytes.
    units.emplace_back(data + 1, size - 1);
    for (const auto& u : units) {
        session->decodeCompleteFrame(u.bytes(), int(u.size()));
        software.decodeVideo(u.bytes(), int(u.size()), [&](bool got) {
            if (got) software.getCVImage();
        });
    }
    if (session->hardware_unavailable()) session = H264VTDecode::create();
    return 0;
}
