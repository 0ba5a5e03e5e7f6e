#pragma once
// Decodes the first audio stream of a file to interleaved signed 16-bit
// samples at a chosen rate and channel count, resampled by libswresample
// with its default settings (what the ffmpeg tool's "-f s16le -ac C -ar R"
// gives).
#include "media/Ffmpeg.h"
#include <QString>
#include <cstdint>
#include <vector>

struct SwrContext;

namespace media {

class AudioDecoder {
public:
    // rate 0: the stream's own rate; channels 1 or 2. speed (1/16 to 16)
    // plays the sound that many times faster, its pitch with it (the sound
    // is taken as recorded at speed × its rate). Throws MediaError when the
    // file cannot be opened or has no audio stream it can decode.
    explicit AudioDecoder(const QString& path, int rate = 0, int channels = 2, double speed = 1.0);
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    // True when the file has an audio stream (does not decode anything).
    static bool has_audio(const QString& path);

    int rate() const { return m_rate; }
    int channels() const { return m_channels; }
    double speed() const { return m_speed; }
    // Appends the next decoded samples (whole sample frames) to `out`;
    // false once everything was delivered. Throws MediaError.
    bool next(std::vector<int16_t>& out);
    // Continues with the sample at `seconds` from the stream's start.
    void seek(double seconds);
    // Time in the stream, in seconds, of the next sample `next` delivers.
    double position() const { return m_base + double(m_delivered) * m_speed / m_rate; }

private:
    bool receive(std::vector<int16_t>& out);
    void convert(const AVFrame* f, std::vector<int16_t>& out);

    InputPtr m_ctx;
    int m_stream = -1;
    CodecPtr m_codec;
    PacketPtr m_pkt;
    FramePtr m_frame;
    SwrContext* m_swr = nullptr;
    int m_swrRate = 0, m_swrFormat = -1;
    AVChannelLayout m_swrLayout{};
    int m_rate = 0, m_channels = 2;
    double m_speed = 1.0;
    bool m_flushing = false, m_done = false, m_drained = false;
    double m_base = 0;           // seconds of the first sample after the last seek
    int64_t m_delivered = 0;     // samples per channel delivered since then
    int64_t m_dropBefore = -1;   // after a seek: output samples before this index are dropped
    int64_t m_produced = 0;      // output samples made since the seek (before dropping)
    double m_firstTime = -1;     // time of the first decoded frame after the seek
    double m_seekTarget = 0;
};

}  // namespace media
