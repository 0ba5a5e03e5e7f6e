/*
 * Turns an audio stream of a file into interleaved 16-bit samples, one batch for each call of
 * next. Packets go from the demuxer to the decoder, receive fetches the frames they yield, and
 * convert resamples each frame and appends it to the caller's vector. At the end of the file the
 * decoder and then the resampler are emptied, tracked by m_flushing, m_done and m_drained in that
 * order. A seek resets this state, and the first frame after it fixes how many samples to cut so
 * that output starts at the requested time.
 */
#include "media/AudioDecoder.h"
extern "C" {
#include <libswresample/swresample.h>
}
#include <QFile>
#include <cmath>

namespace media {

namespace {

InputPtr open_input(const QString& path)
{
    // Also clears the last log line of this thread, so an error text below cannot quote an earlier
    // failure.
    init_ffmpeg();
    // Only the file itself, never another protocol named inside the path.
    const QString url = QStringLiteral("file:") + path;
    AVFormatContext* raw = nullptr;
    int rc = avformat_open_input(&raw, QFile::encodeName(url).constData(), nullptr, nullptr);
    if (rc < 0)
        throw MediaError(QStringLiteral("Cannot open \"%1\": %2").arg(path, av_error_text(rc)));
    // A failed open leaves raw null and nothing to free; from here on the handle closes the file
    // even if the next step throws.
    InputPtr ctx(raw);
    rc = avformat_find_stream_info(ctx.get(), nullptr);
    if (rc < 0)
        throw MediaError(QStringLiteral("Cannot read \"%1\": %2").arg(path, av_error_text(rc)));
    return ctx;
}

}  // namespace

// A file that cannot be opened counts as having no audio. No decoder is asked for here, so the
// constructor can still throw for a file that gives true.
bool AudioDecoder::has_audio(const QString& path)
{
    try {
        const InputPtr ctx = open_input(path);
        return av_find_best_stream(ctx.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
    } catch (const MediaError&) {
        return false;
    }
}

AudioDecoder::AudioDecoder(const QString& path, int rate, int channels, double speed)
    : m_ctx(open_input(path)), m_pkt(make_packet()), m_frame(make_frame()), m_channels(channels == 1 ? 1 : 2),
      m_speed(std::clamp(speed, 1.0 / 16, 16.0))
{
    const AVCodec* codec = nullptr;
    m_stream = av_find_best_stream(m_ctx.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (m_stream < 0 || !codec)
        throw MediaError(QStringLiteral("\"%1\" has no sound we can play").arg(path));
    for (unsigned i = 0; i < m_ctx->nb_streams; ++i)
        m_ctx->streams[i]->discard = int(i) == m_stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    const AVStream* st = m_ctx->streams[m_stream];
    m_codec.reset(avcodec_alloc_context3(codec));
    if (!m_codec)
        throw std::bad_alloc();
    int rc = avcodec_parameters_to_context(m_codec.get(), st->codecpar);
    if (rc >= 0)
        rc = avcodec_open2(m_codec.get(), codec, nullptr);
    if (rc < 0)
        throw MediaError(QStringLiteral("Cannot decode the sound of \"%1\": %2").arg(path, av_error_text(rc)));
    m_rate = rate > 0 ? rate : m_codec->sample_rate;
    if (m_rate < 1 || m_rate > 768000)
        throw MediaError(QStringLiteral("\"%1\": sound at an unusable rate of %2 Hz").arg(path).arg(m_rate));
}

// Frees the two members that have no owning handle. If the constructor throws, this does not run,
// but both are still empty then, since only convert fills them.
AudioDecoder::~AudioDecoder()
{
    swr_free(&m_swr);
    av_channel_layout_uninit(&m_swrLayout);
}

void AudioDecoder::seek(double seconds)
{
    seconds = std::max(0.0, seconds);
    const AVStream* st = m_ctx->streams[m_stream];
    const int64_t ts = av_rescale_q(int64_t(seconds * AV_TIME_BASE), AV_TIME_BASE_Q, st->time_base);
    const int rc = av_seek_frame(m_ctx.get(), m_stream, ts, AVSEEK_FLAG_BACKWARD);
    if (rc < 0)
        throw MediaError(QStringLiteral("Cannot seek in the sound: %1").arg(av_error_text(rc)));
    // Drops frames from the old place and lets a decoder that was already flushed at the end of
    // the file take packets again.
    avcodec_flush_buffers(m_codec.get());
    swr_free(&m_swr);  // drops what the resampler still held
    m_flushing = m_done = m_drained = false;
    m_base = seconds;
    m_delivered = 0;
    m_produced = 0;
    m_dropBefore = -1;
    m_firstTime = -1;
    m_seekTarget = seconds;
}

bool AudioDecoder::next(std::vector<int16_t>& out)
{
    const size_t before = out.size();
    // One packet may give no samples, when the decoder is still buffering or everything lies
    // before a seek target, so this runs until out has grown or the end is reached.
    while (out.size() == before) {
        if (m_drained)
            return false;
        if (receive(out))
            continue;
        if (m_done) {
            // The resampler's last samples.
            if (m_swr) {
                convert(nullptr, out);
            }
            m_drained = true;
            continue;
        }
        // The decoder got its end signal but reports no end; no more input exists, so this counts
        // as the end and the loop cannot run forever.
        if (m_flushing) {
            m_done = true;
            continue;
        }
        const int rc = av_read_frame(m_ctx.get(), m_pkt.get());
        if (rc == AVERROR_EOF) {
            m_flushing = true;
            avcodec_send_packet(m_codec.get(), nullptr);
            continue;
        }
        if (rc < 0)
            throw MediaError(QStringLiteral("Cannot read the sound: %1").arg(av_error_text(rc)));
        if (m_pkt->stream_index == m_stream) {
            const int s = avcodec_send_packet(m_codec.get(), m_pkt.get());
            // A damaged packet costs its samples, not the rest of the sound.
            if (s < 0 && s != AVERROR(EAGAIN) && s != AVERROR_INVALIDDATA) {
                av_packet_unref(m_pkt.get());
                throw MediaError(QStringLiteral("Cannot decode the sound: %1").arg(av_error_text(s)));
            }
        }
        av_packet_unref(m_pkt.get());
    }
    m_delivered += int64_t(out.size() - before) / m_channels;
    return true;
}

// True once a frame has added samples; false when the decoder wants another packet or has ended.
// Frames that convert to nothing are passed over.
bool AudioDecoder::receive(std::vector<int16_t>& out)
{
    for (;;) {
        const int rc = avcodec_receive_frame(m_codec.get(), m_frame.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) {
            if (rc == AVERROR_EOF)
                m_done = true;
            return false;
        }
        if (rc == AVERROR_INVALIDDATA)
            continue;
        if (rc < 0)
            throw MediaError(QStringLiteral("Cannot decode the sound: %1").arg(av_error_text(rc)));
        const size_t before = out.size();
        convert(m_frame.get(), out);
        av_frame_unref(m_frame.get());
        if (out.size() != before)
            return true;
    }
}

void AudioDecoder::convert(const AVFrame* f, std::vector<int16_t>& out)
{
    if (f) {
        AVChannelLayout in{};
        if (f->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC && f->ch_layout.nb_channels > 0)
            av_channel_layout_copy(&in, &f->ch_layout);
        else
            av_channel_layout_default(&in, std::max(1, f->ch_layout.nb_channels));
        if (!m_swr || f->sample_rate != m_swrRate || f->format != m_swrFormat ||
            av_channel_layout_compare(&in, &m_swrLayout) != 0) {
            // Samples still inside an old resampler are dropped: a format change
            // mid-stream is rare and costs a few milliseconds.
            swr_free(&m_swr);
            AVChannelLayout outLayout{};
            av_channel_layout_default(&outLayout, m_channels);
            // Claiming a higher input rate is what speeds up the sound: 48000 Hz at speed 2 is
            // declared as 96000, so at an output rate of 48000 one second becomes half a second.
            const int inRate = int(std::max<long long>(1, std::llround(f->sample_rate * m_speed)));
            int rc = swr_alloc_set_opts2(&m_swr, &outLayout, AV_SAMPLE_FMT_S16, m_rate, &in, AVSampleFormat(f->format),
                                         inRate, 0, nullptr);
            av_channel_layout_uninit(&outLayout);
            if (rc >= 0)
                rc = swr_init(m_swr);
            if (rc < 0) {
                av_channel_layout_uninit(&in);
                swr_free(&m_swr);
                throw MediaError(QStringLiteral("Cannot convert the sound: %1").arg(av_error_text(rc)));
            }
            av_channel_layout_uninit(&m_swrLayout);
            av_channel_layout_copy(&m_swrLayout, &in);
            m_swrRate = f->sample_rate;
            m_swrFormat = f->format;
        }
        av_channel_layout_uninit(&in);
        if (m_firstTime < 0) {
            const AVStream* st = m_ctx->streams[m_stream];
            const int64_t pts = f->best_effort_timestamp;
            m_firstTime = pts == AV_NOPTS_VALUE ? m_seekTarget : pts * av_q2d(st->time_base);
            const double start = st->start_time == AV_NOPTS_VALUE ? 0.0 : st->start_time * av_q2d(st->time_base);
            m_firstTime -= start;
            // After a seek the first frame usually starts before the target:
            // its samples up to the target are dropped.
            if (m_seekTarget > 0) {
                // Example: target 10 s, first frame at 9.98 s, 48000 Hz: 960 samples are cut, or
                // 480 at speed 2, where each output sample spans twice the time.
                m_dropBefore = std::max<int64_t>(0, std::llround((m_seekTarget - m_firstTime) * m_rate / m_speed));
                // If the first frame starts after the target, nothing is cut and position() counts
                // from that frame instead.
                m_base = std::max(m_seekTarget, m_firstTime);
            } else {
                m_dropBefore = 0;
            }
        }
    } else if (!m_swr) {
        return;
    }
    // An upper bound that includes samples the resampler still holds; the vector is grown to it
    // and then shrunk to what really came out.
    const int room = swr_get_out_samples(m_swr, f ? f->nb_samples : 0);
    if (room <= 0)
        return;
    const size_t at = out.size();
    out.resize(at + size_t(room) * m_channels);
    uint8_t* dst = reinterpret_cast<uint8_t*>(out.data() + at);
    const int got = swr_convert(m_swr, &dst, room, f ? const_cast<const uint8_t**>(f->extended_data) : nullptr,
                                f ? f->nb_samples : 0);
    if (got < 0) {
        out.resize(at);
        throw MediaError(QStringLiteral("Cannot convert the sound: %1").arg(av_error_text(got)));
    }
    out.resize(at + size_t(got) * m_channels);
    // Drop what lies before a seek target.
    const int64_t drop = std::clamp<int64_t>(m_dropBefore - m_produced, 0, got);
    m_produced += got;
    if (drop > 0)
        out.erase(out.begin() + std::ptrdiff_t(at), out.begin() + std::ptrdiff_t(at + size_t(drop) * m_channels));
}

}  // namespace media
