#pragma once
// Writes bgr24 pictures of one size as an H.264 MP4 file (libx264,
// yuv420p, a key frame every 15 frames, "ultrafast", 500 kbit/s). The file
// is written beside its final name and appears only when finish() succeeds.
#include "media/Ffmpeg.h"
#include <QSize>
#include <QString>
#include <memory>

namespace media {

class Mp4Recorder {
public:
    Mp4Recorder(const QString& path, int width, int height, int fps = 15);
    ~Mp4Recorder();  // without finish() nothing is left behind
    Mp4Recorder(const Mp4Recorder&) = delete;
    Mp4Recorder& operator=(const Mp4Recorder&) = delete;

    // One picture of width × height × 3 bytes, rows top first.
    void write(const uint8_t* bgr);
    void finish();

    // yuv420p needs even sizes: odd ones are padded by one black row or column.
    QSize encodedSize() const { return m_encoded; }
    bool padded() const { return m_encoded != QSize(m_w, m_h); }
    int64_t framesWritten() const { return m_pts; }

private:
    QString write_reason(int rc) const;
    void drain(bool flush);
    struct Impl;
    std::unique_ptr<Impl> d;
    QString m_path;
    int m_w, m_h;
    QSize m_encoded;
    int64_t m_pts = 0;
};

}  // namespace media
