#include "media/MediaFile.h"
#include "model/OutputTarget.h"
extern "C" {
#include <libavutil/display.h>
}
#include <QFile>
#include <cmath>

namespace media {

namespace {

// The turn the ffmpeg tool applies for a display matrix, in whole quarter turns.
int display_rotation(const AVStream* st)
{
    size_t size = 0;
    const uint8_t* m = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!m || size < 9 * sizeof(int32_t))
        return 0;
    double theta = -std::round(av_display_rotation_get(reinterpret_cast<const int32_t*>(m)));
    theta -= 360 * std::floor(theta / 360 + 0.9 / 360);
    for (int q : {90, 180, 270})
        if (std::fabs(theta - q) < 1.0)
            return q;
    return 0;
}

}  // namespace

MediaFile::MediaFile(const QString& path) : m_name(path)
{
    if (is_special_file(path))
        throw MediaError(QStringLiteral("\"%1\" is not a regular file").arg(path));
    init_ffmpeg();
    // avformat takes a URL: a name like "concat:…" or "http://…" must not
    // reach a protocol other than the file itself.
    const QString url = QStringLiteral("file:") + path;
    AVFormatContext* raw = nullptr;
    const int rc = avformat_open_input(&raw, QFile::encodeName(url).constData(), nullptr, nullptr);
    if (rc < 0)
        throw MediaError(QStringLiteral("Cannot open \"%1\": %2").arg(path, av_error_text(rc)));
    m_ctx.reset(raw);
    findVideo(true);
}

MediaFile::MediaFile(const QString& url, const AVInputFormat* format, Options& options, const QString& what)
    : m_name(what)
{
    init_ffmpeg();
    AVFormatContext* raw = nullptr;
    const int rc = avformat_open_input(&raw, url.toUtf8().constData(), format, options.ptr());
    if (rc < 0)
        throw MediaError(QStringLiteral("Cannot open %1: %2").arg(what, av_error_text(rc)));
    m_ctx.reset(raw);
    // A grabbing device describes its stream in its header; probing would
    // grab pictures ahead and hand them over in a burst later.
    findVideo(false);
}

void MediaFile::findVideo(bool probe)
{
    const int rc = probe ? avformat_find_stream_info(m_ctx.get(), nullptr) : 0;
    if (rc < 0)
        throw MediaError(QStringLiteral("Cannot read \"%1\": %2").arg(m_name, av_error_text(rc)));
    for (unsigned i = 0; i < m_ctx->nb_streams; ++i) {
        const AVStream* st = m_ctx->streams[i];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            m_stream = int(i);
            break;
        }
    }
    if (m_stream < 0)
        throw MediaError(QStringLiteral("\"%1\" has no video stream").arg(m_name));
    const AVCodecParameters* par = videoStream()->codecpar;
    if (par->width <= 0 || par->height <= 0)
        throw MediaError(QStringLiteral("The video stream of \"%1\" has no frame size").arg(m_name));
    if (par->width > kMaxSourceSide || par->height > kMaxSourceSide || int64_t(par->width) * par->height > kMaxSourceArea)
        throw MediaError(QStringLiteral("The video of \"%1\" has frames of %2 × %3 pixels; at most %4 × %5 can be read")
                             .arg(m_name)
                             .arg(par->width)
                             .arg(par->height)
                             .arg(kMaxSourceSide)
                             .arg(kMaxSourceArea / kMaxSourceSide));
    m_rotation = display_rotation(videoStream());
}

QSize MediaFile::codedSize() const
{
    const AVCodecParameters* par = videoStream()->codecpar;
    return QSize(par->width, par->height);
}

QSize MediaFile::frameSize() const
{
    const QSize s = codedSize();
    return m_rotation == 90 || m_rotation == 270 ? s.transposed() : s;
}

double MediaFile::frameRate() const
{
    const AVStream* st = videoStream();
    for (AVRational r : {st->avg_frame_rate, st->r_frame_rate})
        if (r.num > 0 && r.den > 0 && av_q2d(r) < 1000)
            return av_q2d(r);
    return 25.0;
}

int64_t MediaFile::countFrames(const std::atomic<bool>* cancel)
{
    AVStream* st = videoStream();
    // MP4/MOV keep an entry for every sample, with the ones an edit list cuts
    // marked; counting those is what demuxing would deliver.
    if (std::strstr(m_ctx->iformat->name, "mov")) {
        const int entries = avformat_index_get_entries_count(st);
        int64_t n = 0;
        for (int i = 0; i < entries; ++i) {
            const AVIndexEntry* e = avformat_index_get_entry(st, i);
            if (e && !(e->flags & AVINDEX_DISCARD_FRAME))
                ++n;
        }
        if (n > 0)
            return n;
    }
    // Everything else: read the packets without decoding them. Other streams
    // are not even read into memory when the demuxer can skip them.
    for (unsigned i = 0; i < m_ctx->nb_streams; ++i)
        if (int(i) != m_stream)
            m_ctx->streams[i]->discard = AVDISCARD_ALL;
    PacketPtr pkt = make_packet();
    int64_t n = 0;
    for (;;) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return -1;
        const int rc = av_read_frame(m_ctx.get(), pkt.get());
        if (rc == AVERROR_EOF)
            break;
        if (rc < 0)
            throw MediaError(QStringLiteral("Cannot read \"%1\": %2").arg(m_name, av_error_text(rc)));
        if (pkt->stream_index == m_stream && pkt->size > 0 && !(pkt->flags & AV_PKT_FLAG_DISCARD))
            ++n;
        av_packet_unref(pkt.get());
    }
    return n;
}

}  // namespace media
