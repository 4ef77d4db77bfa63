// Sequence parameter sets, slice headers and parameter-set search from
// arbitrary bytes: never a crash, a hang or a read past the input.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "video/H264Parsing.h"
#include "vt/DecompressionSession.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const int len = int(size);
    // Exact-size copy so any over-read is caught.
    std::vector<std::uint8_t> bytes(data, data + size);
    int w = 0, h = 0, fps = 0;
    SPS sps;
    if (h264_parse_sps(bytes.data(), len, &w, &h, &fps, &sps) == 0) {
        H264SliceRecord slice;
        if (size > 8) h264_parse_slice_header(bytes.data() + 8, len - 8, &sps, &slice);
    }
    std::uint8_t clean[256];
    int cleanLen = 0;
    h264_remove_emulation_bytes(bytes.data(), len, clean, &cleanLen);
    int pos = 0;
    for (int i = 0; i < 64 && pos <= len * 8; ++i) h264_read_ue(bytes.data(), len, &pos);
    bool key = false;
    h264_frame_rate_of_unit(bytes.data(), len, &key);
    h264_next_nalu_offset(bytes.data(), len);
    h264_find_start_code(bytes.data(), len);
    if (size > 2) {
        const std::size_t split = 1 + bytes[0] % (size - 1);
        vt::FormatDescriptionRef format;
        vt::FormatDescription::createFromH264ParameterSets(bytes.data(), split, bytes.data() + split, size - split, 4,
                                                           &format);
    }
    return 0;
}
