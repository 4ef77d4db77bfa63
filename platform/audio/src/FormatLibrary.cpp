// libavformat, opened when the first file is read or written (sounds here,
// movies in the layer above): the flight screen's stream needs only the
// decoder, and the container library brings some thirty network and media
// libraries of its own.
extern "C" {
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
}

#include "fnd/LazyLibrary.h"

namespace {
// The single handle that every wrapper below goes through, so reading and writing share one loaded
// library. constinit makes the compiler reject an initialiser that needs code at startup; the
// handle is therefore ready before any other static object's constructor could call a wrapper.
// Each wrapper entry gives the return type, the function's name, its typed parameters and then the
// same parameter names again as the arguments to pass on. The two lists must keep the same names
// in the same order, and the types must agree with the libavformat headers included above, which
// already declare these functions with C linkage.
constinit fnd::LazyLibrary formatLibrary{ZYR_AVFORMAT_SONAME};
}  // namespace

// Reading.
ZYR_LAZY_FUNCTION(formatLibrary, AVFormatContext*, avformat_alloc_context, (void), ())
ZYR_LAZY_FUNCTION(formatLibrary, int, avformat_open_input,
                  (AVFormatContext * *ps, const char* url, const AVInputFormat* fmt, AVDictionary** options),
                  (ps, url, fmt, options))
ZYR_LAZY_FUNCTION(formatLibrary, int, avformat_find_stream_info, (AVFormatContext * ic, AVDictionary** options),
                  (ic, options))
ZYR_LAZY_FUNCTION(formatLibrary, int, av_find_best_stream,
                  (AVFormatContext * ic, enum AVMediaType type, int wanted, int related, const AVCodec** decoder,
                   int flags),
                  (ic, type, wanted, related, decoder, flags))
ZYR_LAZY_FUNCTION(formatLibrary, int, av_read_frame, (AVFormatContext * s, AVPacket* pkt), (s, pkt))
ZYR_LAZY_FUNCTION(formatLibrary, int, av_seek_frame, (AVFormatContext * s, int stream, int64_t timestamp, int flags),
                  (s, stream, timestamp, flags))
ZYR_LAZY_FUNCTION(formatLibrary, int, avformat_seek_file,
                  (AVFormatContext * s, int stream, int64_t minTs, int64_t ts, int64_t maxTs, int flags),
                  (s, stream, minTs, ts, maxTs, flags))
ZYR_LAZY_FUNCTION(formatLibrary, void, avformat_close_input, (AVFormatContext * *s), (s))
ZYR_LAZY_FUNCTION(formatLibrary, int, avformat_index_get_entries_count, (const AVStream* st), (st))
ZYR_LAZY_FUNCTION(formatLibrary, const AVIndexEntry*, avformat_index_get_entry, (AVStream * st, int index),
                  (st, index))
ZYR_LAZY_FUNCTION(formatLibrary, int, av_index_search_timestamp, (AVStream * st, int64_t timestamp, int flags),
                  (st, timestamp, flags))
ZYR_LAZY_FUNCTION(formatLibrary, uint8_t*, av_stream_get_side_data,
                  (const AVStream* stream, enum AVPacketSideDataType type, size_t* size), (stream, type, size))

// Writing.
ZYR_LAZY_FUNCTION(formatLibrary, int, avformat_alloc_output_context2,
                  (AVFormatContext * *ctx, const AVOutputFormat* oformat, const char* formatName, const char* filename),
                  (ctx, oformat, formatName, filename))
ZYR_LAZY_FUNCTION(formatLibrary, AVStream*, avformat_new_stream, (AVFormatContext * s, const AVCodec* c), (s, c))
ZYR_LAZY_FUNCTION(formatLibrary, uint8_t*, av_stream_new_side_data,
                  (AVStream * stream, enum AVPacketSideDataType type, size_t size), (stream, type, size))
ZYR_LAZY_FUNCTION(formatLibrary, int, avformat_write_header, (AVFormatContext * s, AVDictionary** options),
                  (s, options))
ZYR_LAZY_FUNCTION(formatLibrary, int, av_interleaved_write_frame, (AVFormatContext * s, AVPacket* pkt), (s, pkt))
ZYR_LAZY_FUNCTION(formatLibrary, int, av_write_trailer, (AVFormatContext * s), (s))
ZYR_LAZY_FUNCTION(formatLibrary, void, avformat_free_context, (AVFormatContext * s), (s))

// Files and custom input.
ZYR_LAZY_FUNCTION(formatLibrary, int, avio_open, (AVIOContext * *s, const char* url, int flags), (s, url, flags))
ZYR_LAZY_FUNCTION(formatLibrary, int, avio_closep, (AVIOContext * *s), (s))
ZYR_LAZY_FUNCTION(formatLibrary, void, avio_flush, (AVIOContext * s), (s))
ZYR_LAZY_FUNCTION(formatLibrary, int, avio_feof, (AVIOContext * s), (s))
ZYR_LAZY_FUNCTION(formatLibrary, AVIOContext*, avio_alloc_context,
                  (unsigned char* buffer, int size, int writeFlag, void* opaque,
                   int (*readPacket)(void* opaque, uint8_t* buf, int bufSize),
                   int (*writePacket)(void* opaque, uint8_t* buf, int bufSize),
                   int64_t (*seek)(void* opaque, int64_t offset, int whence)),
                  (buffer, size, writeFlag, opaque, readPacket, writePacket, seek))
ZYR_LAZY_FUNCTION(formatLibrary, void, avio_context_free, (AVIOContext * *s), (s))
