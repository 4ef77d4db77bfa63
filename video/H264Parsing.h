#pragma once
// Small H.264 syntax helpers shared by the stream parser, the session decoder
// and the pool converter: start codes, emulation-prevention bytes, the
// sequence parameter set, the first fields of a slice header, and the
// prebuilt I-frame resources that prime a fresh decode session.

#include <atomic>
#include <cstdint>

// Sequence parameter set record filled by h264_parse_sps.
struct SPS {
    unsigned sps_id = 0;
    int profile_idc = 0;
    int level_idc = 0;
    int chroma_format_idc = 0;
    int transform_bypass = 0;
    int log2_max_frame_num = 0;
    int poc_type = 0;
    int log2_max_poc_lsb = 0;
    int delta_pic_order_always_zero_flag = 0;
    int offset_for_non_ref_pic = 0;
    int offset_for_top_to_bottom_field = 0;
    int poc_cycle_length = 0;
    int ref_frame_count = 0;
    int gaps_in_frame_num_allowed_flag = 0;
    int mb_width = 0;   // picture width in macroblocks, less one
    int mb_height = 0;  // picture height in map units, less one
    int frame_mbs_only_flag = 0;
    int mb_aff = 0;
    int direct_8x8_inference_flag = 0;
    int crop = 0;
    unsigned crop_left = 0, crop_right = 0, crop_top = 0, crop_bottom = 0;
    int vui_parameters_present_flag = 0;
    struct {
        int num = 0;
        int den = 0;
    } sar;
    int video_signal_type_present_flag = 0;
    int full_range = -1;
    int colour_description_present_flag = 0;
    int color_primaries = 0;
    int color_trc = 0;
    int colorspace = 2;
    int timing_info_present_flag = 0;
    std::uint32_t num_units_in_tick = 0;
    std::uint32_t time_scale = 0;
    int fixed_frame_rate_flag = 0;
    std::int16_t offset_for_ref_frame[256] = {};
    int bitstream_restriction_flag = 0;
    int num_reorder_frames = 0;
    int scaling_matrix_present = 0;
    std::uint8_t scaling_matrix4[6][16];
    std::uint8_t scaling_matrix8[6][64];
    int nal_hrd_parameters_present_flag = 0;
    int vcl_hrd_parameters_present_flag = 0;
    int pic_struct_present_flag = 0;
    int time_offset_length = 0;
    int cpb_cnt = 0;
    int initial_cpb_removal_delay_length = 0;
    int cpb_removal_delay_length = 0;
    int dpb_output_delay_length = 0;
    int bit_depth_luma = 0;
    int bit_depth_chroma = 0;
    int residual_color_transform_flag = 0;
    int constraint_set_flags = 0;

    SPS();
};

// The first fields of a slice header. Picture types as the decoder library
// numbers them: I 1, P 2, B 3, SI 5, SP 6.
struct H264SliceRecord {
    int first_mb_in_slice = -1;
    int slice_type = -1;
    int frame_num = -1;
};

constexpr int kH264PictureTypeI = 1;
constexpr int kH264PictureTypeP = 2;

// Whether the last timing information read from a sequence parameter set had
// an even time scale (the previewer paces only then).
extern std::atomic<bool> sps_time_scale_even;

// Index just past the first start code (two or more zero bytes and a 1), or
// -1. Lengths below 4 give -1.
int h264_next_nalu_offset(const std::uint8_t* bytes, int len);
// Index of the first zero byte of the first start code, or -1.
int h264_find_start_code(const std::uint8_t* bytes, int len);
// Copies src to dst without the 03 bytes that follow two zero bytes; 0, or
// -1 when len is over 250 (dst then is not written).
int h264_remove_emulation_bytes(const std::uint8_t* src, int len, std::uint8_t* dst, int* outLen);
// Unsigned Exp-Golomb value at *bitPos, which advances.
unsigned h264_read_ue(const std::uint8_t* bytes, int len, int* bitPos);
void h264_read_scaling_list(const std::uint8_t* bytes, int len, int* bitPos, std::uint8_t* dst, int size,
                            const std::uint8_t* defaultList, const std::uint8_t* fallbackList);
// Parses an SPS NAL unit (header byte first, free of emulation bytes).
// 0 or -1. sps may be null.
int h264_parse_sps(const std::uint8_t* bytes, int len, int* width, int* height, int* frameRate, SPS* sps);
// First SPS and PPS of an access unit, each copied behind 00 00 00 01 into a
// 256-byte buffer. 0 when both were found.
int h264_find_parameter_sets(const std::uint8_t* unit, int len, std::uint8_t* spsBuffer, int* spsLen,
                             std::uint8_t* ppsBuffer, int* ppsLen);
// Frame rate of a unit carrying SPS and PPS (2..99 sets *isKey), else 0.
int h264_frame_rate_of_unit(const std::uint8_t* unit, int len, bool* isKey);
// Slice header fields of a slice NAL unit's payload (after its header byte).
int h264_parse_slice_header(const std::uint8_t* bytes, int len, const SPS* sps, H264SliceRecord* out);
// Reads the prebuilt I-frame "prebuild_i_<encoder>_<height>_<fps>.264" into
// buffer: its size, the size negated when over capacity, 0 when missing.
int load_prebuilt_iframe(std::uint8_t* buffer, int capacity, int width, int height, int frameRate,
                         int encoderType);
