#pragma once
// An opened media input (a file, or a grabbing device) and its first video
// stream.
#include "media/Ffmpeg.h"
#include <QSize>
#include <QString>
#include <atomic>

namespace media {

class MediaFile {
public:
    // Opens a file; throws MediaError naming the file and FFmpeg's reason, or
    // when the file has no video stream or a frame size beyond our limits.
    explicit MediaFile(const QString& path);
    // Opens a device input (format given) with options; `what` names it in errors.
    MediaFile(const QString& url, const AVInputFormat* format, Options& options, const QString& what);

    AVFormatContext* context() const { return m_ctx.get(); }
    AVStream* videoStream() const { return m_ctx->streams[m_stream]; }
    int videoStreamIndex() const { return m_stream; }
    // Clockwise turn (0, 90, 180, 270) that the stream's display matrix asks
    // for; the frames we deliver are turned upright, as the ffmpeg tool does.
    int rotation() const { return m_rotation; }
    // Size of the stream as stored, and as delivered (after the turn).
    QSize codedSize() const;
    QSize frameSize() const;

    // Number of frames the stream will deliver, from the container's index
    // when it has a complete one, else by reading (not decoding) every packet.
    // May read the file to its end: call on a freshly opened file and open
    // it again to decode. Returns -1 if cancelled.
    int64_t countFrames(const std::atomic<bool>* cancel = nullptr);

    // Frames per second the stream declares (25 when it declares none).
    double frameRate() const;

    const QString& name() const { return m_name; }

private:
    void findVideo(bool probe);

    InputPtr m_ctx;
    QString m_name;
    int m_stream = -1;
    int m_rotation = 0;
};

}  // namespace media
