/*
 * Reads packets of one video stream, decodes them and delivers each picture turned upright and
 * scaled to the fixed output size as tightly packed bgr24. next() alternates between receive(),
 * which takes a decoded frame if there is one, and feeding another packet; at the end of the input
 * it flushes the decoder and empties it. receive() drops frames that lie before a seek target,
 * applies the rotation and passes the result to scale(). The frames and scaler contexts are
 * members reused from picture to picture, so one object serves one caller at a time.
 */
#include "media/VideoDecoder.h"
#include "media/FrameTurn.h"
extern "C" {
#include <libavutil/pixdesc.h>
}
#include <algorithm>
#include <cstring>

namespace media {

// Both sides are limited before the area, and the product is formed in 64 bits, so large arguments
// cannot overflow it.
void check_output_size(int width, int height)
{
    if (width < 1 || height < 1 || width > kMaxOutputSide || height > kMaxOutputSide ||
        int64_t(width) * height > kMaxOutputArea)
        throw MediaError(QStringLiteral("Cannot scale video frames to %1 × %2 pixels").arg(width).arg(height));
}

VideoDecoder::VideoDecoder(const QString& path, int width, int height, int threads)
    : VideoDecoder(MediaFile(path), width, height, threads)
{
}

VideoDecoder::VideoDecoder(MediaFile file, int width, int height, int threads)
    : m_file(std::move(file)), m_w(width), m_h(height)
{
    check_output_size(width, height);
    AVStream* st = m_file.videoStream();
    const AVCodec* dec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!dec)
        throw MediaError(QStringLiteral("\"%1\": no decoder for the video codec %2")
                             .arg(m_file.name(), QString::fromUtf8(avcodec_get_name(st->codecpar->codec_id))));
    m_codec.reset(avcodec_alloc_context3(dec));
    if (!m_codec)
        throw std::bad_alloc();
    int rc = avcodec_parameters_to_context(m_codec.get(), st->codecpar);
    if (rc >= 0) {
        // Tells the decoder the unit of the packet timestamps; like the thread settings it has to
        // be in place before avcodec_open2().
        m_codec->pkt_timebase = st->time_base;
        m_codec->thread_count = threads;
        m_codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        rc = avcodec_open2(m_codec.get(), dec, nullptr);
    }
    if (rc < 0)
        throw MediaError(QStringLiteral("\"%1\": cannot open the %2 decoder: %3")
                             .arg(m_file.name(), QString::fromUtf8(dec->name), av_error_text(rc)));
    // Lets the demuxer drop packets of the other streams early. next() still compares the stream
    // index, since a demuxer may deliver some of them anyway.
    for (unsigned i = 0; i < m_file.context()->nb_streams; ++i)
        if (int(i) != m_file.videoStreamIndex())
            m_file.context()->streams[i]->discard = AVDISCARD_ALL;
    m_pkt = make_packet();
    m_frame = make_frame();
    m_turned = make_frame();
    m_upright = make_frame();
    m_out = make_frame();
    // This frame keeps one buffer of the output size for the life of the decoder; scale() writes
    // each picture into it.
    m_out->format = AV_PIX_FMT_BGR24;
    m_out->width = width;
    m_out->height = height;
    rc = av_frame_get_buffer(m_out.get(), 0);
    if (rc < 0)
        throw MediaError(QStringLiteral("Cannot hold a frame of %1 × %2: %3").arg(width).arg(height).arg(av_error_text(rc)));
}

VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::next(std::vector<uint8_t>& bgr)
{
    while (!m_done) {
        // Decoded frames are taken out before another packet goes in, because one packet can yield
        // several frames, or none yet, and a decoder with a full output refuses input.
        if (receive(bgr))
            return true;
        // The flush has been sent and receive() has nothing more, so this is the end. m_done keeps
        // later calls returning false until seek() clears it.
        if (m_flushing) {
            m_done = true;
            break;
        }
        // Feed one more packet of the video stream.
        const int rc = av_read_frame(m_file.context(), m_pkt.get());
        if (rc == AVERROR_EOF) {
            // A null packet starts draining: the decoder now hands out the frames it held back for
            // reordering or threading, which would otherwise be lost at the end of the stream.
            m_flushing = true;
            avcodec_send_packet(m_codec.get(), nullptr);
            continue;
        }
        if (rc < 0)
            throw MediaError(QStringLiteral("Cannot read \"%1\": %2").arg(m_file.name(), av_error_text(rc)));
        if (m_pkt->stream_index == m_file.videoStreamIndex()) {
            const int s = avcodec_send_packet(m_codec.get(), m_pkt.get());
            // A damaged packet is skipped, as the ffmpeg tool does; the
            // decoder resynchronises on the next one.
            if (s < 0 && s != AVERROR(EAGAIN) && s != AVERROR_INVALIDDATA)
                throw MediaError(QStringLiteral("Cannot decode \"%1\": %2").arg(m_file.name(), av_error_text(s)));
        }
        // The packet is reused for the next read, so its data is released here, also when it
        // belonged to another stream.
        av_packet_unref(m_pkt.get());
    }
    return false;
}

void VideoDecoder::seek(double seconds)
{
    const AVStream* st = m_file.videoStream();
    // Seconds become ticks of the stream's time base, counted from its first timestamp. With a
    // time base of 1/16384 and a start time of 1024, 2.5 s gives 40960 + 1024 = 41984. Negative
    // seconds count as 0.
    int64_t target = int64_t(std::max(0.0, seconds) / av_q2d(st->time_base));
    if (st->start_time != AV_NOPTS_VALUE)
        target += st->start_time;
    // The target is also the upper limit, so the demuxer lands at or before it, usually on a key
    // frame. The frames from there up to the target must be decoded as references and are then
    // dropped by receive().
    const int rc = avformat_seek_file(m_file.context(), m_file.videoStreamIndex(), INT64_MIN, target, target, 0);
    if (rc < 0)
        throw MediaError(QStringLiteral("Cannot seek in \"%1\": %2").arg(m_file.name(), av_error_text(rc)));
    // Discards frames and references from the old position and also ends a drained state. With
    // both flags cleared, next() works again even after it had reported the end.
    avcodec_flush_buffers(m_codec.get());
    m_flushing = m_done = false;
    m_skipBefore = target;
}

bool VideoDecoder::receive(std::vector<uint8_t>& bgr)
{
    int rc = 0;
    for (;;) {
        rc = avcodec_receive_frame(m_codec.get(), m_frame.get());
        if (rc < 0 || m_skipBefore == AV_NOPTS_VALUE)
            break;
        const int64_t ts = m_frame->best_effort_timestamp;
        // A frame without a timestamp cannot be compared, so it is accepted. The first accepted
        // frame clears the mark, and later frames pass without a test until the next seek.
        if (ts == AV_NOPTS_VALUE || ts >= m_skipBefore) {
            m_skipBefore = AV_NOPTS_VALUE;
            break;
        }
        av_frame_unref(m_frame.get());
    }
    // Neither code is a failure: EAGAIN asks for another packet, EOF says that draining is
    // complete. next() tells them apart by m_flushing.
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
        return false;
    if (rc < 0 && rc != AVERROR_INVALIDDATA)
        throw MediaError(QStringLiteral("Cannot decode \"%1\": %2").arg(m_file.name(), av_error_text(rc)));
    if (rc < 0)
        return false;
    const AVFrame* f = m_frame.get();
    // Checked for each frame, as the picture size can change within a stream, and before the turn
    // and the scaler allocate memory for it.
    if (f->width > kMaxSourceSide || f->height > kMaxSourceSide || int64_t(f->width) * f->height > kMaxSourceArea)
        throw MediaError(QStringLiteral("\"%1\" holds a frame of %2 × %3 pixels, beyond what can be read")
                             .arg(m_file.name())
                             .arg(f->width)
                             .arg(f->height));
    // From here f points to the latest stage of the picture: the decoded frame, then the converted
    // one if needed, then the turned one.
    const int turn = m_file.rotation();
    if (turn) {
        if (!can_turn(AVPixelFormat(f->format))) {
            // Bring odd layouts (4:2:2, palettes, bit streams) to a planar
            // 4:4:4 form first; the turn itself is exact.
            const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(f->format));
            const AVPixelFormat mid = d && (d->flags & AV_PIX_FMT_FLAG_RGB) ? AV_PIX_FMT_GBRP : AV_PIX_FMT_YUV444P;
            // sws_getCachedContext() frees the context it is given when the parameters differ, so
            // ownership is handed over with release() and the result, old or new, is taken back by
            // reset().
            m_toUpright.reset(sws_getCachedContext(m_toUpright.release(), f->width, f->height, AVPixelFormat(f->format),
                                                   f->width, f->height, mid, SWS_BICUBIC, nullptr, nullptr, nullptr));
            if (!m_toUpright)
                throw MediaError(QStringLiteral("\"%1\": cannot convert frames of the pixel format %2")
                                     .arg(m_file.name(), QString::fromUtf8(av_get_pix_fmt_name(AVPixelFormat(f->format)))));
            // av_frame_get_buffer() needs a frame without buffers whose format and size are set,
            // so the previous picture is released first.
            av_frame_unref(m_upright.get());
            m_upright->format = mid;
            m_upright->width = f->width;
            m_upright->height = f->height;
            if (av_frame_get_buffer(m_upright.get(), 0) < 0)
                throw std::bad_alloc();
            sws_scale(m_toUpright.get(), f->data, f->linesize, 0, f->height, m_upright->data, m_upright->linesize);
            // sws_scale() fills in pixels but no frame properties; scale() reads these two to
            // choose matrix and range.
            m_upright->color_range = f->color_range;
            m_upright->colorspace = f->colorspace;
            f = m_upright.get();
        }
        turn_frame(f, m_turned.get(), turn);
        f = m_turned.get();
    }
    scale(f, bgr);
    av_frame_unref(m_frame.get());
    return true;
}

void VideoDecoder::scale(const AVFrame* f, std::vector<uint8_t>& bgr)
{
    // Building a context is costly, so it is kept while size, format, matrix and range stay the
    // same. Matrix and range belong to the key because they are set on the context below.
    if (!m_sws || f->width != m_swsW || f->height != m_swsH || f->format != m_swsFmt || f->colorspace != m_swsSpace ||
        f->color_range != m_swsRange) {
        m_sws.reset(sws_getContext(f->width, f->height, AVPixelFormat(f->format), m_w, m_h, AV_PIX_FMT_BGR24, SWS_BICUBIC,
                                   nullptr, nullptr, nullptr));
        if (!m_sws)
            throw MediaError(QStringLiteral("\"%1\": cannot scale frames of %2 × %3 (%4)")
                                 .arg(m_file.name())
                                 .arg(f->width)
                                 .arg(f->height)
                                 .arg(QString::fromUtf8(av_get_pix_fmt_name(AVPixelFormat(f->format)))));
        // The colour matrix and range of the frame, as the ffmpeg tool's
        // scale filter takes them; unknown matrices count as BT.601.
        int* inv = nullptr;
        int* table = nullptr;
        int srcFull = 0, dstFull = 0, brightness = 0, contrast = 0, saturation = 0;
        sws_getColorspaceDetails(m_sws.get(), &inv, &srcFull, &table, &dstFull, &brightness, &contrast, &saturation);
        int space = f->colorspace;
        // 1 (BT.709) and 9 (BT.2020) stay as they are, for example, while 0 (RGB), 8 (YCgCo) and
        // values above 10 are replaced.
        if (space < 1 || space > 10 || space == 8)
            space = AVCOL_SPC_BT470BG;
        const int* coeffs = sws_getCoefficients(space);
        // An unspecified range leaves the value swscale reported for the new context.
        if (f->color_range != AVCOL_RANGE_UNSPECIFIED)
            srcFull = f->color_range == AVCOL_RANGE_JPEG;
        sws_setColorspaceDetails(m_sws.get(), coeffs, srcFull, coeffs, dstFull, brightness, contrast, saturation);
        m_swsW = f->width;
        m_swsH = f->height;
        m_swsFmt = f->format;
        m_swsSpace = f->colorspace;
        m_swsRange = f->color_range;
    }
    const int rc = av_frame_make_writable(m_out.get());
    if (rc < 0)
        throw std::bad_alloc();
    sws_scale(m_sws.get(), f->data, f->linesize, 0, f->height, m_out->data, m_out->linesize);
    const size_t row = size_t(m_w) * 3;
    bgr.resize(row * size_t(m_h));
    // Rows are copied one by one because linesize may include alignment padding: a width of 10
    // needs 30 bytes a row, but the frame's rows can lie further apart.
    for (int y = 0; y < m_h; ++y)
        std::memcpy(bgr.data() + row * size_t(y), m_out->data[0] + ptrdiff_t(y) * m_out->linesize[0], row);
}

}  // namespace media
