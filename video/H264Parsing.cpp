/*
 * Reads H.264 Annex B streams at the bit level to get parameter sets, picture size, frame rate and
 * slice fields, and also loads ready-made I-frame files from the bundle. A unit is split at its
 * start codes, its SPS is copied out and stripped of emulation bytes, and the result is parsed
 * into an SPS struct. Slice headers are parsed against that struct, so an SPS has to be parsed
 * first. The bit readers share a cursor passed by pointer, which moves on even past the end of the
 * data, so callers can detect truncation afterwards. Apart from the constant tables, the shared
 * state is one atomic flag about the last timing info seen.
 */
#include "video/H264Parsing.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/Format.h"

// Process-wide, not per stream: whichever SPS with timing info was parsed last decides the value.
// It is atomic so that parsing and reading may happen on different threads.
std::atomic<bool> sps_time_scale_even{false};

namespace {

// Entry i is the raster index (row * 4 + column) of the i-th value in scan order: entry 3 is 8,
// which is row 2, column 0. The 8x8 table works the same way with rows of 8.
const std::uint8_t kZigzag4x4[16] = {0, 1, 4, 8, 5, 2, 3, 6, 9, 12, 13, 10, 7, 11, 14, 15};
const std::uint8_t kZigzag8x8[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                     12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                     35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                     58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Default lists of the standard in scan order; turned into raster order below.
const std::uint8_t kDefault4x4IntraScan[16] = {6, 13, 13, 20, 20, 20, 28, 28, 28, 28, 32, 32, 32, 37, 37, 42};
const std::uint8_t kDefault4x4InterScan[16] = {10, 14, 14, 20, 20, 20, 24, 24, 24, 24, 27, 27, 27, 30, 30, 34};
const std::uint8_t kDefault8x8IntraScan[64] = {
    6,  10, 10, 13, 11, 13, 16, 16, 16, 16, 18, 18, 18, 18, 18, 23, 23, 23, 23, 23, 23, 25,
    25, 25, 25, 25, 25, 25, 27, 27, 27, 27, 27, 27, 27, 27, 29, 29, 29, 29, 29, 29, 29, 31,
    31, 31, 31, 31, 31, 33, 33, 33, 33, 33, 36, 36, 36, 36, 38, 38, 38, 40, 40, 42};
const std::uint8_t kDefault8x8InterScan[64] = {
    9,  13, 13, 15, 13, 15, 17, 17, 17, 17, 19, 19, 19, 19, 19, 21, 21, 21, 21, 21, 21, 22,
    22, 22, 22, 22, 22, 22, 24, 24, 24, 24, 24, 24, 24, 24, 25, 25, 25, 25, 25, 25, 25, 27,
    27, 27, 27, 27, 27, 28, 28, 28, 28, 28, 30, 30, 30, 30, 32, 32, 32, 33, 33, 35};

// Default scaling lists in raster order, the order the SPS matrices use, so that
// h264_read_scaling_list can copy them with a plain memcpy. Since the zigzag tables are
// permutations, the loops fill every cell. Example: scan index 2 maps to raster cell 4, so
// intra4[4] becomes 13.
struct DefaultLists {
    std::uint8_t intra4[16], inter4[16], intra8[64], inter8[64];
    DefaultLists() {
        for (int i = 0; i < 16; ++i) {
            intra4[kZigzag4x4[i]] = kDefault4x4IntraScan[i];
            inter4[kZigzag4x4[i]] = kDefault4x4InterScan[i];
        }
        for (int i = 0; i < 64; ++i) {
            intra8[kZigzag8x8[i]] = kDefault8x8IntraScan[i];
            inter8[kZigzag8x8[i]] = kDefault8x8InterScan[i];
        }
    }
};
// Built on the first call; C++ guarantees that concurrent first calls initialise a local static
// once.
const DefaultLists& defaults() {
    static const DefaultLists lists;
    return lists;
}

// Most significant bit first. Outside the data it yields 0 but still advances the position, which
// keeps memory access in bounds and leaves a trace that callers test with pos > len * 8.
unsigned readBit(const std::uint8_t* b, int len, int* pos) {
    const int p = *pos;
    ++*pos;
    if (p < 0 || p >= len * 8) return 0;
    return (b[p >> 3] >> (7 - (p & 7))) & 1u;
}

// Takes n from 0 to 32: zero reads nothing and returns 0, which h264_read_ue relies on for the
// one-bit code; beyond 32 the top bits would be shifted out.
std::uint32_t readBits(const std::uint8_t* b, int len, int* pos, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 1) | readBit(b, len, pos);
    return v;
}

// Signed Exp-Golomb: odd codes are positive, even ones zero or negative, so 3 gives 2 and 4 gives
// -2. The 31-zero cap in h264_read_ue keeps the magnitude within int.
int readSe(const std::uint8_t* b, int len, int* pos) {
    const unsigned k = h264_read_ue(b, len, pos);
    const long long v = (static_cast<long long>(k) + 1) / 2;
    return static_cast<int>((k & 1) ? v : -v);
}

// Start code search shared by both finders: a run of two or more zero bytes
// followed by 1. Gives the index of the run's first zero and of the byte
// after the 1.
bool findStartCode(const std::uint8_t* bytes, int len, int* first, int* past) {
    if (!bytes) return false;
    int zeros = 0;
    for (int i = 0; i < len; ++i) {
        const std::uint8_t b = bytes[i];
        if (b == 0) {
            ++zeros;
        } else {
            // Accepts both the three-byte and the four-byte form. For 00 00 00 01 67 the run
            // starts at 0 and the payload at 4; longer zero runs count as part of the start code.
            if (b == 1 && zeros >= 2) {
                *first = i - zeros;
                *past = i + 1;
                return true;
            }
            zeros = 0;
        }
    }
    return false;
}

}  // namespace

// A weight of 16 throughout is the flat matrix, meaning no weighting. It stays in place when the
// SPS carries no matrices, and in the last four 8x8 lists unless chroma_format_idc is 3.
SPS::SPS() {
    std::memset(scaling_matrix4, 16, sizeof scaling_matrix4);
    std::memset(scaling_matrix8, 16, sizeof scaling_matrix8);
}

// Returns the index of the first byte after the start code, the NAL header, or -1. The index may
// equal len when the start code ends the data, so callers must check it before reading.
int h264_next_nalu_offset(const std::uint8_t* bytes, int len) {
    if (len < 4) return -1;
    int first = 0, past = 0;
    return findStartCode(bytes, len, &first, &past) ? past : -1;
}

// Returns where the start code begins, leading zeros included, so the result serves as the end of
// the preceding unit.
int h264_find_start_code(const std::uint8_t* bytes, int len) {
    if (len < 3) return -1;
    int first = 0, past = 0;
    return findStartCode(bytes, len, &first, &past) ? first : -1;
}

// Drops the 3 in each 00 00 03 sequence, so 00 00 03 01 becomes 00 00 01. Output is at most as
// long as input, so dst needs room for len bytes. Inputs over 250 bytes are refused and leave
// outLen untouched.
int h264_remove_emulation_bytes(const std::uint8_t* src, int len, std::uint8_t* dst, int* outLen) {
    if (len > 250 || len < 0 || !src || !dst) return -1;
    int zeros = 0, n = 0;
    for (int i = 0; i < len; ++i) {
        if (zeros >= 2 && src[i] == 3) {
            // The zero count restarts here, so zeros after the dropped byte begin a new run: 00 00
            // 03 00 00 03 loses both threes.
            zeros = 0;
            continue;
        }
        dst[n++] = src[i];
        zeros = src[i] == 0 ? zeros + 1 : 0;
    }
    if (outLen) *outLen = n;
    return 0;
}

unsigned h264_read_ue(const std::uint8_t* bytes, int len, int* bitPos) {
    const int total = len * 8;
    // Advancing by one bit even with nothing left is what pushes the cursor past the end, so a
    // later range check fails instead of accepting the zero.
    if (!bytes || *bitPos >= total) {
        ++*bitPos;
        return 0;
    }
    int zeros = 0;
    bool sawOne = false;
    while (*bitPos < total) {
        if (readBit(bytes, len, bitPos)) {
            sawOne = true;
            break;
        }
        ++zeros;
    }
    if (!sawOne) return 0;  // the zero run reached the end
    if (zeros > 31) zeros = 31;  // more would not fit: the value is garbage either way
    // For bits 00101 there are two zeros, so the base is 3, the trailing bits 01 add 1, and the
    // result is 4. The cap above also keeps the shift below 32, where it would be undefined.
    return ((1u << zeros) - 1u) + readBits(bytes, len, bitPos, zeros);
}

void h264_read_scaling_list(const std::uint8_t* bytes, int len, int* bitPos, std::uint8_t* dst, int size,
                            const std::uint8_t* defaultList, const std::uint8_t* fallbackList) {
    // Besides 16, the size is expected to be 64. Deltas arrive in scan order, while dst is written
    // in raster order.
    const std::uint8_t* scan = size == 16 ? kZigzag4x4 : kZigzag8x8;
    // A clear flag means the list is not transmitted; the fallback may be a list read just before,
    // as the calls in h264_parse_sps show.
    if (!readBit(bytes, len, bitPos)) {
        std::memcpy(dst, fallbackList, std::size_t(size));
        return;
    }
    int last = 8, next = 8;
    for (int i = 0; i < size; ++i) {
        // Modulo 256 as the standard says, in unsigned arithmetic: a hostile delta may be near INT_MAX.
        if (next) next = int((unsigned(last) + unsigned(readSe(bytes, len, bitPos))) & 0xFFu);
        // A zero on the very first entry selects the default list: a delta of -8 from the starting
        // 8 does this. A zero later on instead repeats the last value to the end without reading
        // further deltas.
        if (i == 0 && next == 0) {
            std::memcpy(dst, defaultList, std::size_t(size));
            break;
        }
        last = dst[scan[i]] = std::uint8_t(next ? next : last);
    }
}

// Expects the unit without start code, beginning at the NAL header and already free of emulation
// bytes. Returns 0 or -1, and writes through the pointers only on success; each of them may be
// null. frameRate is left alone when the SPS has no VUI, so callers should preset it.
int h264_parse_sps(const std::uint8_t* bytes, int len, int* width, int* height, int* frameRate, SPS* out) {
    if (!bytes || len < 5) return -1;
    SPS sps;
    sps.profile_idc = bytes[1];
    const std::uint8_t c = bytes[2];
    // Mirrors the bit order: the top bit, constraint_set0, lands in bit 0, so 0x40 is stored as 2.
    for (int i = 0; i < 6; ++i)
        if (c & (0x80 >> i)) sps.constraint_set_flags |= 1 << i;
    sps.level_idc = bytes[3];
    // Bit 32 follows the NAL header, profile, constraint and level bytes. From here on the reads
    // must keep the syntax order, as each one moves the shared cursor.
    int pos = 32;
    auto ue = [&] { return h264_read_ue(bytes, len, &pos); };
    auto bit = [&] { return int(readBit(bytes, len, &pos)); };
    auto bits = [&](int n) { return readBits(bytes, len, &pos, n); };
    auto se = [&] { return readSe(bytes, len, &pos); };

    sps.sps_id = ue();
    if (sps.sps_id >= 32) {
        fnd::consoleLog("sps_id error");
        return -1;
    }
    // These profiles carry chroma format, bit depth and scaling data in the SPS. For others the
    // fields are absent, and reading them would shift everything after; 4:2:0 at 8 bits is
    // implied.
    switch (sps.profile_idc) {
        case 100: case 110: case 122: case 244: case 44: case 83: case 86: case 118: case 128: case 144: {
            const unsigned chroma = ue();
            if (chroma > 3) {
                fnd::consoleLog("chroma_format_idc error");
                return -1;
            }
            sps.chroma_format_idc = int(chroma);
            if (chroma == 3) {
                sps.residual_color_transform_flag = bit();
                if (sps.residual_color_transform_flag) {
                    fnd::consoleLog("residual_color_transform_flag error");
                    return -1;
                }
            }
            const unsigned luma = ue(), chromaDepth = ue();
            if (luma != chromaDepth) {
                fnd::consoleLog("bit_depth_chroma1 error");
                return -1;
            }
            if (luma + 8 > 14) {
                fnd::consoleLog("bit_depth_chroma2 error");
                return -1;
            }
            sps.bit_depth_luma = int(luma) + 8;
            sps.bit_depth_chroma = int(chromaDepth) + 8;
            sps.transform_bypass = bit();
            sps.scaling_matrix_present = bit();
            if (sps.scaling_matrix_present) {
                const DefaultLists& d = defaults();
                auto m4 = sps.scaling_matrix4;
                auto m8 = sps.scaling_matrix8;
                // The order matters: a list that is not sent falls back to its predecessor, which
                // must already be filled. The first intra and first inter list of each size fall
                // back to the defaults instead.
                h264_read_scaling_list(bytes, len, &pos, m4[0], 16, d.intra4, d.intra4);
                h264_read_scaling_list(bytes, len, &pos, m4[1], 16, d.intra4, m4[0]);
                h264_read_scaling_list(bytes, len, &pos, m4[2], 16, d.intra4, m4[1]);
                h264_read_scaling_list(bytes, len, &pos, m4[3], 16, d.inter4, d.inter4);
                h264_read_scaling_list(bytes, len, &pos, m4[4], 16, d.inter4, m4[3]);
                h264_read_scaling_list(bytes, len, &pos, m4[5], 16, d.inter4, m4[4]);
                h264_read_scaling_list(bytes, len, &pos, m8[0], 64, d.intra8, d.intra8);
                h264_read_scaling_list(bytes, len, &pos, m8[1], 64, d.inter8, d.inter8);
                if (chroma == 3) {
                    h264_read_scaling_list(bytes, len, &pos, m8[2], 64, d.intra8, m8[0]);
                    h264_read_scaling_list(bytes, len, &pos, m8[3], 64, d.inter8, m8[1]);
                    h264_read_scaling_list(bytes, len, &pos, m8[4], 64, d.intra8, m8[2]);
                    h264_read_scaling_list(bytes, len, &pos, m8[5], 64, d.inter8, m8[3]);
                }
            }
            break;
        }
        default:
            sps.chroma_format_idc = 1;
            sps.bit_depth_luma = 8;
            sps.bit_depth_chroma = 8;
            break;
    }
    const unsigned log2MaxFrameNum = ue();
    if (log2MaxFrameNum > 12) {
        fnd::consoleLog("log2_max_frame_num_minus4 error");
        return -1;
    }
    // Gives 4 to 16, the range h264_parse_slice_header demands before it reads that many bits of
    // frame_num.
    sps.log2_max_frame_num = int(log2MaxFrameNum) + 4;
    sps.poc_type = int(ue());
    if (sps.poc_type == 0) {
        const unsigned lsb = ue();
        if (lsb > 12) {
            fnd::consoleLog("t error");
            return -1;
        }
        sps.log2_max_poc_lsb = int(lsb) + 4;
    } else if (sps.poc_type == 1) {
        sps.delta_pic_order_always_zero_flag = bit();
        sps.offset_for_non_ref_pic = se();
        sps.offset_for_top_to_bottom_field = se();
        const unsigned cycle = ue();
        if (cycle > 255) {
            fnd::consoleLog("poc_cycle_length error");
            return -1;
        }
        sps.poc_cycle_length = int(cycle);
        for (unsigned i = 0; i < cycle; ++i) sps.offset_for_ref_frame[i] = std::int16_t(se());
    } else if (sps.poc_type != 2) {
        fnd::consoleLog("poc_type error");
        return -1;
    }
    sps.ref_frame_count = int(ue());
    sps.gaps_in_frame_num_allowed_flag = bit();
    const unsigned mbWidth = ue(), mbHeight = ue();
    // One test covers the reads so far, because the cursor keeps counting past the end. Fields
    // after this point are not checked again: in a truncated SPS they read as zeros.
    if (pos > len * 8) return -1;  // ran past the unit: no sizes to trust
    // The largest side any level allows is 1055 macroblocks; more would overflow the sizes.
    if (mbWidth > 1054 || mbHeight > 1054) {
        fnd::consoleLog("sps size error");
        return -1;
    }
    sps.mb_width = int(mbWidth);
    sps.mb_height = int(mbHeight);
    // The stored counts are minus one, so 119 and 67 give 1920 by 1088. This is the size in whole
    // macroblocks; the crop offsets below are read just to move the cursor and do not reduce it.
    const int w = (sps.mb_width + 1) * 16, h = (sps.mb_height + 1) * 16;
    sps.frame_mbs_only_flag = bit();
    if (!sps.frame_mbs_only_flag) sps.mb_aff = bit();
    sps.direct_8x8_inference_flag = bit();
    sps.crop = bit();
    if (sps.crop) {
        ue();
        ue();
        ue();
        ue();
    }
    if (width) *width = w;
    if (height) *height = h;
    sps.vui_parameters_present_flag = bit();
    if (sps.vui_parameters_present_flag) {
        if (bit()) {
            const unsigned idc = bits(8);
            // 255 means the ratio is written out as two 16-bit numbers. Other codes leave sar at
            // its initial value.
            if (idc == 255) {
                sps.sar.num = int(bits(16));
                sps.sar.den = int(bits(16));
            }
        }
        if (bit()) bit();
        sps.video_signal_type_present_flag = bit();
        if (sps.video_signal_type_present_flag) {
            bits(3);
            sps.full_range = bit();
            sps.colour_description_present_flag = bit();
            if (sps.colour_description_present_flag) {
                sps.color_primaries = int(bits(8));
                sps.color_trc = int(bits(8));
                sps.colorspace = int(bits(8));
            }
        }
        if (bit()) {
            ue();
            ue();
        }
        sps.timing_info_present_flag = bit();
        int rate = 30;
        if (sps.timing_info_present_flag) {
            sps.num_units_in_tick = bits(32);
            sps.time_scale = bits(32);
            sps.fixed_frame_rate_flag = bit();
            // An odd time_scale is lowered by one before the rate is worked out, so 50001 is
            // treated, and stored in the SPS, as 50000. The flag keeps what the stream really had.
            if ((sps.time_scale & 1u) == 0) {
                sps_time_scale_even.store(true, std::memory_order_relaxed);
            } else {
                sps_time_scale_even.store(false, std::memory_order_relaxed);
                sps.time_scale -= 1;
            }
            // This guess from time_scale alone stands when num_units_in_tick is zero or the
            // computed rate falls outside 1 to 1000.
            switch (sps.time_scale) {
                case 40000: rate = 20; break;
                case 50000: rate = 25; break;
                case 120000: rate = 60; break;
                default: rate = 30; break;
            }
            // The stream states its rate: a field pair per frame, so the rate
            // is time_scale / (2 * num_units_in_tick).
            if (sps.num_units_in_tick > 0) {
                // With 60000 and 1001 this is 29.97, rounded to 30; with 50000 and 1000 it is 25.
                const double exact = double(sps.time_scale) / (2.0 * double(sps.num_units_in_tick));
                const long rounded = std::lround(exact);
                if (rounded >= 1 && rounded <= 1000) rate = int(rounded);
            }
        }
        if (frameRate) *frameRate = rate;
    }
    if (out) *out = sps;
    return 0;
}

// Copies the first SPS and first PPS, each behind a four-byte start code; later duplicates are
// skipped. Both must be present for a 0 result. On -1 one buffer and its length may already have
// been written.
int h264_find_parameter_sets(const std::uint8_t* unit, int len, std::uint8_t* spsBuffer, int* spsLen,
                             std::uint8_t* ppsBuffer, int* ppsLen) {
    if (!unit || len < 4 || !spsBuffer || !ppsBuffer || !spsLen || !ppsLen) return -1;
    bool haveSps = false, havePps = false;
    int pos = 0;
    while (pos < len && !(haveSps && havePps)) {
        const int off = h264_next_nalu_offset(unit + pos, len - pos);
        if (off < 0) break;
        const int start = pos + off;
        if (start >= len) break;
        const int next = h264_find_start_code(unit + start, len - start);
        const int end = next < 0 ? len : start + next;
        const int size = end - start;
        const int type = unit[start] & 0x1F;
        if ((type == 7 && !haveSps) || (type == 8 && !havePps)) {
            // With the 4-byte prefix a set takes up to 253 bytes, which both output buffers must
            // be able to hold. The bound also stays within the 250 bytes that
            // h264_remove_emulation_bytes accepts.
            if (size > 249) return -1;
            std::uint8_t* dst = type == 7 ? spsBuffer : ppsBuffer;
            dst[0] = 0;
            dst[1] = 0;
            dst[2] = 0;
            dst[3] = 1;
            std::memcpy(dst + 4, unit + start, std::size_t(size));
            if (type == 7) {
                *spsLen = size + 4;
                haveSps = true;
            } else {
                *ppsLen = size + 4;
                havePps = true;
            }
        }
        // Continues at the next start code rather than behind it, since h264_next_nalu_offset has
        // to find it again.
        pos = end;
    }
    return haveSps && havePps ? 0 : -1;
}

// Returns the rate for a unit that holds both parameter sets and states 2 to 99 frames per second,
// otherwise 0 with isKey false. An SPS without VUI leaves fps at 0 and so counts as no key unit;
// one with VUI but no timing gives 30.
int h264_frame_rate_of_unit(const std::uint8_t* unit, int len, bool* isKey) {
    std::uint8_t sps[256] = {}, pps[256] = {}, clean[256] = {};
    int spsLen = 0, ppsLen = 0, cleanLen = 0, w = 0, h = 0, fps = 0;
    if (isKey) *isKey = false;
    if (h264_find_parameter_sets(unit, len, sps, &spsLen, pps, &ppsLen) != 0) return 0;
    // The first 4 bytes are the start code added by h264_find_parameter_sets, and the parser wants
    // the NAL header first.
    if (h264_remove_emulation_bytes(sps + 4, spsLen - 4, clean, &cleanLen) != 0) return 0;
    if (h264_parse_sps(clean, cleanLen, &w, &h, &fps, nullptr) != 0) return 0;
    if (fps >= 2 && fps <= 99) {
        if (isKey) *isKey = true;
        return fps;
    }
    return 0;
}

// The data must start after the NAL header byte, because bit 0 is taken as first_mb_in_slice. sps
// must be the one the slice refers to, as it sets the width of frame_num.
int h264_parse_slice_header(const std::uint8_t* bytes, int len, const SPS* sps, H264SliceRecord* out) {
    if (!sps || !bytes || len < 1) return -1;
    // Enough of the header for the fields read, free of emulation bytes.
    std::uint8_t clean[64];
    int cleanLen = 0;
    h264_remove_emulation_bytes(bytes, len < 64 ? len : 64, clean, &cleanLen);
    int pos = 0;
    const unsigned firstMb = h264_read_ue(clean, cleanLen, &pos);
    const unsigned sliceType = h264_read_ue(clean, cleanLen, &pos);
    if (sliceType > 9) return -1;
    if (h264_read_ue(clean, cleanLen, &pos) >= 256) return -1;
    const int n = sps->log2_max_frame_num;
    if (n < 4 || n > 16) return -1;
    // frame_num directly follows the PPS id because h264_parse_sps rejects streams with
    // residual_color_transform_flag set, which would put another field between them.
    const std::uint32_t frameNum = readBits(clean, cleanLen, &pos, n);
    if (pos > cleanLen * 8) return -1;
    static const int kPictureTypes[5] = {2, 3, 1, 6, 5};  // P, B, I, SP, SI
    if (out) {
        out->first_mb_in_slice = int(firstMb);
        out->slice_type = kPictureTypes[sliceType % 5];
        out->frame_num = int(frameNum);
    }
    return 0;
}

// Returns the bytes read, 0 if the file is missing, empty or unreadable, or the negated file size
// when capacity is too small, so a caller can allocate and retry.
int load_prebuilt_iframe(std::uint8_t* buffer, int capacity, int, int height, int frameRate, int encoderType) {
    const std::string name = fnd::format("prebuild_i_%d_%d_%d", encoderType, height, frameRate);
    const std::string path = fnd::bundle::pathForResource(name, "264");
    std::FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (!f) {
        fnd::consoleLog("no prebuild iframe %@", name);
        return 0;
    }
    int result = 0;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        if (size > 0 && size <= capacity && buffer) {
            std::rewind(f);
            result = std::fread(buffer, 1, std::size_t(size), f) == std::size_t(size) ? int(size) : 0;
        } else if (size > capacity) {
            // Clamped because long may be wider than int, and a plain cast could lose the sign or
            // the size.
            result = size > 0x7FFFFFFF ? -0x7FFFFFFF : -int(size);
        }
    }
    std::fclose(f);
    return result;
}
