#pragma once
// Decodes the first video stream of a media input and scales every frame to
// W × H packed bgr24 with FFmpeg's default (bicubic) scaler, in the colours
// and orientation the ffmpeg tool gives for "-s WxH -pix_fmt bgr24".
#include "media/MediaFile.h"
#include <cstdint>
#include <vector>

namespace media {

// Common interface of things that deliver scaled bgr24 frames in order.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    // Fills bgr with the next frame (width × height × 3 bytes, rows top
    // first, no gaps); false at the end. Throws MediaError.
    virtual bool next(std::vector<uint8_t>& bgr) = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Called from the consumer's thread when it gives up: a source that can
    // stay inside next() for long (a paused screen grab) returns false soon.
    virtual void cancel() {}
};

class VideoDecoder : public FrameSource {
public:
    // threads 0: as many as FFmpeg finds useful.
    VideoDecoder(MediaFile file, int width, int height, int threads = 0);
    VideoDecoder(const QString& path, int width, int height, int threads = 0);
    ~VideoDecoder() override;

    bool next(std::vector<uint8_t>& bgr) override;
    // Continues with the first frame shown at or after `seconds` from the
    // stream's start (for the player; capture passes never seek).
    void seek(double seconds);
    int width() const override { return m_w; }
    int height() const override { return m_h; }
    const MediaFile& file() const { return m_file; }

private:
    bool receive(std::vector<uint8_t>& bgr);
    void scale(const AVFrame* f, std::vector<uint8_t>& bgr);

    MediaFile m_file;
    int m_w, m_h;
    CodecPtr m_codec;
    PacketPtr m_pkt;
    FramePtr m_frame, m_turned, m_upright, m_out;
    SwsPtr m_sws, m_toUpright;
    int m_swsW = 0, m_swsH = 0, m_swsFmt = -1, m_swsSpace = -1, m_swsRange = -1;
    bool m_flushing = false, m_done = false;
    int64_t m_skipBefore = AV_NOPTS_VALUE;  // frames earlier than this are dropped after a seek
};

// Validates a scaling target; throws MediaError.
void check_output_size(int width, int height);

}  // namespace media
