/*
 * Encodes packed BGR pictures as H.264 and muxes them into an MP4 that appears under its name only
 * when finish() succeeds. The constructor opens the file, muxer and encoder and writes the header;
 * each write() converts one picture, sends it to the encoder and lets drain() pass ready packets
 * to the muxer. The muxer's output goes through write_packet and seek to the descriptor of a
 * QSaveFile. Call finish() once, after the last write(); a recorder destroyed without it discards
 * the temporary file.
 */
#include "media/Mp4Recorder.h"
extern "C" {
#include <libavutil/opt.h>
}
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace media {

namespace {

// The file's own writer loses errno's reason on a short write; the muxer
// gets plain system calls on the (unbuffered) file instead, and the first
// failure is kept for the message.
struct Sink {
    QSaveFile file;
    QString failure;
};

int write_packet(void* opaque, uint8_t* buf, int size)
{
    auto* s = static_cast<Sink*>(opaque);
    const int fd = s->file.handle();
    int done = 0;
    // write() may take only part of the buffer, so the loop goes on from where it stopped; an
    // interrupted call is simply repeated.
    while (done < size) {
        const ssize_t n = ::write(fd, buf + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Later failures are often consequences of the first, so only that one is kept. A
            // write of zero bytes sets no errno and is reported as a full disk.
            if (s->failure.isEmpty())
                s->failure = QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC));
            return AVERROR(EIO);
        }
        done += int(n);
    }
    return size;
}

// The MP4 muxer goes back to fill in sizes it did not know when it wrote them, so the output must
// be seekable.
int64_t seek(void* opaque, int64_t offset, int whence)
{
    const int fd = static_cast<Sink*>(opaque)->file.handle();
    // AVSEEK_SIZE asks for the file size and must not move the position. AVSEEK_FORCE is a flag
    // that may be added to any request, so it is masked off first.
    if ((whence & ~AVSEEK_FORCE) == AVSEEK_SIZE) {
        struct stat st;
        return ::fstat(fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
    }
    const int how = whence & ~AVSEEK_FORCE;
    if (how != SEEK_SET && how != SEEK_CUR && how != SEEK_END)
        return AVERROR(EINVAL);
    const off_t at = ::lseek(fd, off_t(offset), how);
    return at < 0 ? AVERROR(errno) : int64_t(at);
}

// QSaveFile says only "is not writable" of a file on a read-only disk;
// the system knows why.
QString open_reason(const QString& path, const QString& fallback)
{
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("a folder of that name is in the way");
    // A file that does not exist yet needs write permission on its folder, so the folder is tested
    // instead.
    const QByteArray where = QFile::encodeName(info.exists() ? path : info.absolutePath());
    if (::access(where.constData(), W_OK) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return fallback;
}

struct OutputDeleter {
    void operator()(AVFormatContext* c) const { avformat_free_context(c); }
};
struct IoDeleter {
    void operator()(AVIOContext* io) const
    {
        // libavformat may have replaced the buffer since it was handed over, so it is freed
        // through the context and not through the original pointer.
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};

}  // namespace

// Members are destroyed in reverse order, so the muxer goes before the I/O context it writes to,
// and that before the sink its callbacks use. The I/O context holds the sink's address, so the
// sink must stay where it is.
struct Mp4Recorder::Impl {
    Sink sink;
    QSaveFile& file = sink.file;
    std::unique_ptr<AVIOContext, IoDeleter> io;
    std::unique_ptr<AVFormatContext, OutputDeleter> out;
    CodecPtr enc;
    AVStream* st = nullptr;
    SwsPtr sws;
    FramePtr frame;
    PacketPtr pkt;
    bool headerWritten = false;
};

// The muxer only sees EIO from our writer, which kept the real reason.
QString Mp4Recorder::write_reason(int rc) const
{
    return !d->sink.failure.isEmpty() ? d->sink.failure : av_error_text(rc);
}

// The encoded size is rounded up to even numbers, as 4:2:0 chroma needs: 101 × 75 is encoded as
// 102 × 76. If a step throws, the members already set up release what they own and the uncommitted
// file is dropped.
Mp4Recorder::Mp4Recorder(const QString& path, int width, int height, int fps)
    : d(std::make_unique<Impl>()), m_path(path), m_w(width), m_h(height), m_encoded((width + 1) & ~1, (height + 1) & ~1)
{
    init_ffmpeg();
    if (width < 1 || height < 1 || width > 8192 || height > 8192)
        throw MediaError(QStringLiteral("Cannot record a video of %1 × %2 pixels").arg(width).arg(height));
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        throw MediaError(QStringLiteral("The FFmpeg libraries have no libx264 encoder"));
    d->file.setFileName(path);
    // Unbuffered, because write_packet writes to the descriptor directly and Qt must hold no data
    // of its own.
    if (!d->file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw MediaError(QStringLiteral("Cannot write \"%1\": %2").arg(path, open_reason(path, d->file.errorString())));

    AVFormatContext* oc = nullptr;
    int rc = avformat_alloc_output_context2(&oc, nullptr, "mp4", nullptr);
    if (rc < 0 || !oc)
        throw MediaError(QStringLiteral("Cannot set up an MP4 output: %1").arg(av_error_text(rc)));
    d->out.reset(oc);
    constexpr int kBuf = 1 << 16;
    auto* buf = static_cast<uint8_t*>(av_malloc(kBuf));
    if (!buf)
        throw std::bad_alloc();
    AVIOContext* io = avio_alloc_context(buf, kBuf, 1, &d->sink, nullptr, write_packet, seek);
    // Until the context exists the buffer has no other owner, so it is freed by hand here.
    if (!io) {
        av_free(buf);
        throw std::bad_alloc();
    }
    d->io.reset(io);
    oc->pb = io;
    // Tells libavformat that pb belongs to the caller, so it does not close it.
    oc->flags |= AVFMT_FLAG_CUSTOM_IO;

    d->enc.reset(avcodec_alloc_context3(codec));
    if (!d->enc)
        throw std::bad_alloc();
    AVCodecContext* c = d->enc.get();
    c->width = m_encoded.width();
    c->height = m_encoded.height();
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{1, fps};
    c->framerate = AVRational{fps, 1};
    c->gop_size = 15;
    c->bit_rate = 500000;
    av_opt_set(c->priv_data, "preset", "ultrafast", 0);
    // MP4 keeps the codec parameters in its header, not in the stream. The flag has to be set
    // before the encoder is opened.
    if (oc->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    rc = avcodec_open2(c, codec, nullptr);
    if (rc < 0)
        throw MediaError(QStringLiteral("Cannot open the libx264 encoder: %1").arg(av_error_text(rc)));
    d->st = avformat_new_stream(oc, nullptr);
    if (!d->st)
        throw std::bad_alloc();
    // Only a hint: writing the header may change the stream's time base, which is why drain()
    // rescales each packet.
    d->st->time_base = c->time_base;
    rc = avcodec_parameters_from_context(d->st->codecpar, c);
    if (rc >= 0)
        rc = avformat_write_header(oc, nullptr);
    if (rc < 0)
        throw MediaError(QStringLiteral("Cannot write \"%1\": %2").arg(path, av_error_text(rc)));
    d->headerWritten = true;

    // Both sizes are the original ones, so the picture is not scaled and an odd size leaves the
    // extra column or row untouched.
    d->sws.reset(sws_getContext(width, height, AV_PIX_FMT_BGR24, width, height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr,
                                nullptr, nullptr));
    if (!d->sws)
        throw MediaError(QStringLiteral("Cannot convert pictures for the recording"));
    d->frame = make_frame();
    d->pkt = make_packet();
}

Mp4Recorder::~Mp4Recorder() = default;

void Mp4Recorder::write(const uint8_t* bgr)
{
    AVFrame* f = d->frame.get();
    // The encoder may still hold a reference to the last picture. av_frame_make_writable then
    // copies it, padding included, so the fill below is needed only for a new buffer.
    if (!f->buf[0] || av_frame_make_writable(f) < 0) {
        av_frame_unref(f);
        f->format = AV_PIX_FMT_YUV420P;
        f->width = m_encoded.width();
        f->height = m_encoded.height();
        if (av_frame_get_buffer(f, 0) < 0)
            throw std::bad_alloc();
        // The padding stays black.
        std::memset(f->data[0], 16, size_t(f->linesize[0]) * size_t(f->height));
        std::memset(f->data[1], 128, size_t(f->linesize[1]) * size_t(f->height / 2));
        std::memset(f->data[2], 128, size_t(f->linesize[2]) * size_t(f->height / 2));
    }
    const uint8_t* src[1] = {bgr};
    const int stride[1] = {m_w * 3};
    sws_scale(d->sws.get(), src, stride, 0, m_h, f->data, f->linesize);
    // Counted in units of 1 / fps: at 25 fps, picture 50 has the time 2 s.
    f->pts = m_pts++;
    const int rc = avcodec_send_frame(d->enc.get(), f);
    if (rc < 0)
        throw MediaError(QStringLiteral("Cannot encode the recording: %1").arg(av_error_text(rc)));
    drain(false);
}

void Mp4Recorder::drain(bool flush)
{
    // A null frame ends the input and makes the encoder give out the packets it held back; it
    // takes no pictures after that.
    if (flush)
        avcodec_send_frame(d->enc.get(), nullptr);
    for (;;) {
        const int rc = avcodec_receive_packet(d->enc.get(), d->pkt.get());
        // EAGAIN means the encoder wants another picture, the normal end after a write(); EOF is
        // the end after a flush.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return;
        if (rc < 0)
            throw MediaError(QStringLiteral("Cannot encode the recording: %1").arg(av_error_text(rc)));
        // Every picture lasts one frame; without a duration the muxer's
        // edit list would cut the last one off.
        if (d->pkt->duration <= 0)
            d->pkt->duration = 1;
        // With an encoder base of 1/25 and a stream base of 1/12800, time 2 becomes 1024. The
        // duration is rescaled too, so it must be set before this.
        av_packet_rescale_ts(d->pkt.get(), d->enc->time_base, d->st->time_base);
        d->pkt->stream_index = d->st->index;
        // The muxer takes over the packet's data and leaves the packet blank, ready for the next
        // round.
        const int w = av_interleaved_write_frame(d->out.get(), d->pkt.get());
        if (w < 0)
            throw MediaError(QStringLiteral("Cannot write \"%1\": %2").arg(m_path, write_reason(w)));
    }
}

// The order matters: the trailer needs every packet, the flush pushes the last buffered bytes to
// the file, and only then can the file be committed.
void Mp4Recorder::finish()
{
    drain(true);
    int rc = av_write_trailer(d->out.get());
    avio_flush(d->io.get());
    // A failed write can show up only in the I/O context, so its error is checked even when the
    // trailer reported success.
    if (rc >= 0 && d->io->error < 0)
        rc = d->io->error;
    if (rc < 0)
        throw MediaError(QStringLiteral("Cannot write \"%1\": %2").arg(m_path, write_reason(rc)));
    // Puts the temporary file in place under the final name; until here an existing file at that
    // path is unchanged.
    if (!d->file.commit())
        throw MediaError(QStringLiteral("Cannot write \"%1\": %2").arg(m_path, d->file.errorString()));
}

}  // namespace media
