// FFmpeg's five libraries bring about a hundred more with them, and loading
// them at start cost every run of both programs some 80 ms, most of a short
// command-line export. They are opened at the first FFmpeg call instead:
// each function below looks up the library's own on first use.
#include "media/Ffmpeg.h"
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}
#include <array>
#include <dlfcn.h>

namespace media {

namespace {

// Builds a library's file name with the major version from the headers: avutil and
// LIBAVUTIL_VERSION_MAJOR give libavutil.so. followed by that number. AV_STRINGIFY expands the
// version macro before quoting it, while #lib quotes the word as written. The major version has to
// match the headers, because struct layouts and signatures may change between majors.
#define TV_SONAME(lib, major) "lib" #lib ".so." AV_STRINGIFY(major)

// The result of the one loading attempt. An empty failure means every handle is set; otherwise the
// handles from the failed library on are still null, and ffmpeg_function does no lookup at all.
struct Libraries {
    std::array<void*, 5> handles{};
    QString failure;
};

// Opens the libraries on the first call and hands out the same result from then on. The language
// makes the static's initialisation thread-safe, so threads that arrive together wait for one
// load, and afterwards it is only read. A failure is kept too: a library installed later is found
// only after a restart.
const Libraries& libraries()
{
    static const Libraries libs = [] {
        Libraries l;
        // names[i] belongs to handles[i], so a library added here needs both array sizes raised.
        // The order is also the one in which ffmpeg_function searches; avutil stands first and
        // answers for the av_dict, av_frame and av_channel_layout functions at the first try.
        const std::array<const char*, 5> names = {
            TV_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR), TV_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR),
            TV_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR), TV_SONAME(swscale, LIBSWSCALE_VERSION_MAJOR),
            TV_SONAME(swresample, LIBSWRESAMPLE_VERSION_MAJOR)};
        for (size_t i = 0; i < names.size(); ++i) {
            // RTLD_NOW resolves the library's symbols at once, so a missing one shows up here with
            // a readable reason and not in the middle of a later call. RTLD_LOCAL keeps the
            // library's names out of the global scope, as this program defines functions of the
            // same names. Nothing closes the handles, because the wrappers keep addresses into
            // these libraries for the rest of the run.
            l.handles[i] = dlopen(names[i], RTLD_NOW | RTLD_LOCAL);
            if (!l.handles[i]) {
                // dlerror describes the latest failure and has to be read before another dl call
                // replaces it.
                l.failure = QStringLiteral("Cannot load the FFmpeg library %1: %2")
                                .arg(QLatin1String(names[i]), QString::fromLocal8Bit(dlerror()));
                // One missing library makes all of them unusable here, so the rest are not tried.
                // For example, if the third fails, handles 0 and 1 are set, 2 to 4 stay null and
                // failure names avformat.
                break;
            }
        }
        return l;
    }();
    return libs;
}

// Finds a function's address by name or throws MediaError; it never returns null. Each wrapper
// below calls it until it has succeeded once, so the first wrapped call of a run loads the
// libraries and is where a missing one is first reported.
void* ffmpeg_function(const char* name)
{
    const Libraries& l = libraries();
    // This check has to come before the search: after a failure some handles are null, and dlsym
    // on Linux takes a null handle as a search of the global scope, which could find the wrapper
    // itself.
    if (!l.failure.isEmpty())
        throw MediaError(l.failure);
    // Asks one library after the other and takes the first hit. For sws_scale the avutil handle
    // gives nothing, and the search ends at the fourth handle, swscale, at the latest; it may end
    // sooner, since a handle also covers its library's dependencies.
    for (void* h : l.handles)
        if (void* f = dlsym(h, name))
            return f;
    // Reached when all five libraries opened but none exports the name, as can happen with one of
    // the same major version that is older than the headers.
    throw MediaError(QStringLiteral("The FFmpeg libraries have no function %1").arg(QLatin1String(name)));
}

}  // namespace

}  // namespace media

// The declarations come from FFmpeg's headers, so a signature written wrong
// here does not compile.
#define TV_FF(ret, name, params, args)                                                          \
    extern "C" ret name params                                                                  \
    {                                                                                           \
        static const auto f = reinterpret_cast<decltype(&name)>(media::ffmpeg_function(#name)); \
        return f args;                                                                          \
    }

// Each entry from here on defines one FFmpeg function for this program under its own name. Take
// av_dict_set: the first call looks the name up and keeps the address in the static f, and later
// calls go straight to it with the same arguments. If the lookup throws, f stays unset and the
// next call tries again. So these functions can throw MediaError on first use, even those that
// otherwise report failure by a return code. Functions with variable arguments cannot be forwarded
// like this; av_log_format_line2 fits because it takes a va_list.
TV_FF(int, av_channel_layout_compare, (const AVChannelLayout* chl, const AVChannelLayout* chl1), (chl, chl1))
TV_FF(int, av_channel_layout_copy, (AVChannelLayout* dst, const AVChannelLayout* src), (dst, src))
TV_FF(void, av_channel_layout_default, (AVChannelLayout* ch_layout, int nb_channels), (ch_layout, nb_channels))
TV_FF(void, av_channel_layout_uninit, (AVChannelLayout* channel_layout), (channel_layout))
TV_FF(void, av_dict_free, (AVDictionary** m), (m))
TV_FF(int, av_dict_set, (AVDictionary** pm, const char* key, const char* value, int flags), (pm, key, value, flags))
TV_FF(int, av_dict_set_int, (AVDictionary** pm, const char* key, int64_t value, int flags), (pm, key, value, flags))
TV_FF(double, av_display_rotation_get, (const int32_t matrix[9]), (matrix))
TV_FF(int, av_find_best_stream,
      (AVFormatContext* ic, enum AVMediaType type, int wanted_stream_nb, int related_stream,
       const AVCodec** decoder_ret, int flags),
      (ic, type, wanted_stream_nb, related_stream, decoder_ret, flags))
TV_FF(const AVInputFormat*, av_find_input_format, (const char* short_name), (short_name))
TV_FF(AVFrame*, av_frame_alloc, (void), ())
TV_FF(void, av_frame_free, (AVFrame** frame), (frame))
TV_FF(int, av_frame_get_buffer, (AVFrame* frame, int align), (frame, align))
TV_FF(int, av_frame_make_writable, (AVFrame* frame), (frame))
TV_FF(void, av_frame_unref, (AVFrame* frame), (frame))
TV_FF(void, av_free, (void* ptr), (ptr))
TV_FF(void, av_freep, (void* ptr), (ptr))
TV_FF(const char*, av_get_pix_fmt_name, (enum AVPixelFormat pix_fmt), (pix_fmt))
TV_FF(int, av_interleaved_write_frame, (AVFormatContext* s, AVPacket* pkt), (s, pkt))
TV_FF(int, av_log_format_line2,
      (void* ptr, int level, const char* fmt, va_list vl, char* line, int line_size, int* print_prefix),
      (ptr, level, fmt, vl, line, line_size, print_prefix))
TV_FF(void, av_log_set_callback, (void (*callback)(void*, int, const char*, va_list)), (callback))
TV_FF(void*, av_malloc, (size_t size), (size))
TV_FF(int, av_opt_set, (void* obj, const char* name, const char* val, int search_flags), (obj, name, val, search_flags))
TV_FF(AVPacket*, av_packet_alloc, (void), ())
TV_FF(void, av_packet_free, (AVPacket** pkt), (pkt))
TV_FF(void, av_packet_rescale_ts, (AVPacket* pkt, AVRational tb_src, AVRational tb_dst), (pkt, tb_src, tb_dst))
TV_FF(void, av_packet_unref, (AVPacket* pkt), (pkt))
TV_FF(const AVPixFmtDescriptor*, av_pix_fmt_desc_get, (enum AVPixelFormat pix_fmt), (pix_fmt))
TV_FF(int, av_read_frame, (AVFormatContext* s, AVPacket* pkt), (s, pkt))
TV_FF(int64_t, av_rescale_q, (int64_t a, AVRational bq, AVRational cq), (a, bq, cq))
TV_FF(int, av_seek_frame,
      (AVFormatContext* s, int stream_index, int64_t timestamp, int flags),
      (s, stream_index, timestamp, flags))
TV_FF(uint8_t*, av_stream_get_side_data,
      (const AVStream* stream, enum AVPacketSideDataType type, size_t* size),
      (stream, type, size))
TV_FF(int, av_strerror, (int errnum, char* errbuf, size_t errbuf_size), (errnum, errbuf, errbuf_size))
TV_FF(int, av_write_trailer, (AVFormatContext* s), (s))
TV_FF(AVCodecContext*, avcodec_alloc_context3, (const AVCodec* codec), (codec))
TV_FF(const AVCodec*, avcodec_find_decoder, (enum AVCodecID id), (id))
TV_FF(const AVCodec*, avcodec_find_encoder_by_name, (const char* name), (name))
TV_FF(void, avcodec_flush_buffers, (AVCodecContext* avctx), (avctx))
TV_FF(void, avcodec_free_context, (AVCodecContext** avctx), (avctx))
TV_FF(const char*, avcodec_get_name, (enum AVCodecID id), (id))
TV_FF(int, avcodec_open2,
      (AVCodecContext* avctx, const AVCodec* codec, AVDictionary** options),
      (avctx, codec, options))
TV_FF(int, avcodec_parameters_from_context, (AVCodecParameters* par, const AVCodecContext* codec), (par, codec))
TV_FF(int, avcodec_parameters_to_context, (AVCodecContext* codec, const AVCodecParameters* par), (codec, par))
TV_FF(int, avcodec_receive_frame, (AVCodecContext* avctx, AVFrame* frame), (avctx, frame))
TV_FF(int, avcodec_receive_packet, (AVCodecContext* avctx, AVPacket* avpkt), (avctx, avpkt))
TV_FF(int, avcodec_send_frame, (AVCodecContext* avctx, const AVFrame* frame), (avctx, frame))
TV_FF(int, avcodec_send_packet, (AVCodecContext* avctx, const AVPacket* avpkt), (avctx, avpkt))
TV_FF(int, avformat_alloc_output_context2,
      (AVFormatContext** ctx, const AVOutputFormat* oformat, const char* format_name, const char* filename),
      (ctx, oformat, format_name, filename))
TV_FF(void, avformat_close_input, (AVFormatContext** s), (s))
TV_FF(int, avformat_find_stream_info, (AVFormatContext* ic, AVDictionary** options), (ic, options))
TV_FF(void, avformat_free_context, (AVFormatContext* s), (s))
TV_FF(int, avformat_index_get_entries_count, (const AVStream* st), (st))
TV_FF(const AVIndexEntry*, avformat_index_get_entry, (AVStream* st, int idx), (st, idx))
TV_FF(AVStream*, avformat_new_stream, (AVFormatContext* s, const AVCodec* c), (s, c))
TV_FF(int, avformat_open_input,
      (AVFormatContext** ps, const char* url, const AVInputFormat* fmt, AVDictionary** options),
      (ps, url, fmt, options))
TV_FF(int, avformat_seek_file,
      (AVFormatContext* s, int stream_index, int64_t min_ts, int64_t ts, int64_t max_ts, int flags),
      (s, stream_index, min_ts, ts, max_ts, flags))
TV_FF(int, avformat_write_header, (AVFormatContext* s, AVDictionary** options), (s, options))
TV_FF(AVIOContext*, avio_alloc_context,
      (unsigned char* buffer, int buffer_size, int write_flag, void* opaque,
       int (*read_packet)(void* opaque, uint8_t* buf, int buf_size),
       int (*write_packet)(void* opaque, uint8_t* buf, int buf_size),
       int64_t (*seek)(void* opaque, int64_t offset, int whence)),
      (buffer, buffer_size, write_flag, opaque, read_packet, write_packet, seek))
TV_FF(void, avio_context_free, (AVIOContext** s), (s))
TV_FF(void, avio_flush, (AVIOContext* s), (s))
TV_FF(int, swr_alloc_set_opts2,
      (struct SwrContext** ps, AVChannelLayout* out_ch_layout, enum AVSampleFormat out_sample_fmt, int out_sample_rate,
       AVChannelLayout* in_ch_layout, enum AVSampleFormat in_sample_fmt, int in_sample_rate, int log_offset,
       void* log_ctx),
      (ps, out_ch_layout, out_sample_fmt, out_sample_rate, in_ch_layout, in_sample_fmt, in_sample_rate, log_offset,
       log_ctx))
TV_FF(int, swr_convert,
      (struct SwrContext* s, uint8_t** out, int out_count, const uint8_t** in, int in_count),
      (s, out, out_count, in, in_count))
TV_FF(void, swr_free, (struct SwrContext** s), (s))
TV_FF(int, swr_get_out_samples, (struct SwrContext* s, int in_samples), (s, in_samples))
TV_FF(int, swr_init, (struct SwrContext* s), (s))
TV_FF(void, sws_freeContext, (struct SwsContext* swsContext), (swsContext))
TV_FF(struct SwsContext*, sws_getCachedContext,
      (struct SwsContext* context, int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW, int dstH,
       enum AVPixelFormat dstFormat, int flags, SwsFilter* srcFilter, SwsFilter* dstFilter, const double* param),
      (context, srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param))
TV_FF(const int*, sws_getCoefficients, (int colorspace), (colorspace))
TV_FF(int, sws_getColorspaceDetails,
      (struct SwsContext* c, int** inv_table, int* srcRange, int** table, int* dstRange, int* brightness, int* contrast,
       int* saturation),
      (c, inv_table, srcRange, table, dstRange, brightness, contrast, saturation))
TV_FF(struct SwsContext*, sws_getContext,
      (int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW, int dstH, enum AVPixelFormat dstFormat, int flags,
       SwsFilter* srcFilter, SwsFilter* dstFilter, const double* param),
      (srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param))
TV_FF(int, sws_scale,
      (struct SwsContext* c, const uint8_t* const srcSlice[], const int srcStride[], int srcSliceY, int srcSliceH,
       uint8_t* const dst[], const int dstStride[]),
      (c, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride))
TV_FF(int, sws_setColorspaceDetails,
      (struct SwsContext* c, const int inv_table[4], int srcRange, const int table[4], int dstRange, int brightness,
       int contrast, int saturation),
      (c, inv_table, srcRange, table, dstRange, brightness, contrast, saturation))
