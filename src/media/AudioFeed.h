#pragma once
// Decoded sound as a stream of interleaved 16-bit samples that a sound
// output reads as it plays, with the peak levels of each block read.
#include "media/AudioDecoder.h"
#include <QIODevice>
#include <atomic>
#include <memory>

namespace media {

// Peak magnitude of the left and right samples of interleaved 16-bit sound
// (a mono stream gives the same value twice); -32768 counts as 32768.
struct StereoPeak {
    int left = 0, right = 0;
};
StereoPeak peak_levels(const int16_t* samples, size_t frames, int channels);
// A peak as a meter's percentage: peak × 100 / 32768, rounded.
int level_percent(int peak);

class AudioFeed : public QIODevice {
public:
    explicit AudioFeed(std::unique_ptr<AudioDecoder> decoder);
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

    int rate() const { return m_decoder->rate(); }
    int channels() const { return m_decoder->channels(); }
    int bytesPerFrame() const { return channels() * 2; }
    // Time in seconds of the first sample this feed gave.
    double startTime() const { return m_start; }
    // Sample frames read so far.
    qint64 framesRead() const { return m_read / bytesPerFrame(); }
    // Time in the stream after `seconds` of this feed were played (the
    // decoder's speed applies), and after everything read so far.
    double timeAfter(double seconds) const { return m_start + seconds * m_decoder->speed(); }
    double timeRead() const { return timeAfter(double(framesRead()) / rate()); }
    // Peaks of the last block read, and how many blocks were read; another
    // thread may read them (a stale value only affects a meter).
    StereoPeak lastPeak() const { return {m_peakLeft.load(), m_peakRight.load()}; }
    quint64 blocks() const { return m_blocks.load(); }
    // True once every sample was read; error() says why it ended early.
    bool finished() const { return m_finished && m_buffer.size() == m_offset; }
    QString error() const { return m_error; }

protected:
    qint64 readData(char* data, qint64 maxlen) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    bool refill();

    std::unique_ptr<AudioDecoder> m_decoder;
    std::vector<int16_t> m_buffer;
    size_t m_offset = 0;  // samples of m_buffer already read
    qint64 m_read = 0;
    double m_start = 0;
    bool m_finished = false;
    QString m_error;
    std::atomic<int> m_peakLeft{0}, m_peakRight{0};
    std::atomic<quint64> m_blocks{0};
};

}  // namespace media
