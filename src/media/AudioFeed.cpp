/*
 * Feeds decoded sound to a reader that pulls bytes through QIODevice. readData copies from
 * m_buffer and calls refill for the decoder's next batch whenever it is used up, so one read may
 * span several batches. The peaks of each read go into atomics for a meter on another thread. A
 * decoding error ends the stream and is kept as text, not thrown.
 */
#include "media/AudioFeed.h"
#include <cmath>
#include <cstring>

namespace media {

StereoPeak peak_levels(const int16_t* samples, size_t frames, int channels)
{
    StereoPeak p;
    if (channels < 1)
        return p;
    for (size_t i = 0; i < frames; ++i) {
        const int l = std::abs(int(samples[i * channels]));
        const int r = std::abs(int(samples[i * channels + (channels > 1 ? 1 : 0)]));
        p.left = std::max(p.left, l);
        p.right = std::max(p.right, r);
    }
    return p;
}

int level_percent(int peak)
{
    return int(std::lround(peak * 100.0 / 32768));
}

AudioFeed::AudioFeed(std::unique_ptr<AudioDecoder> decoder) : m_decoder(std::move(decoder))
{
    // Taken before the first read, because position() moves on as samples are decoded.
    m_start = m_decoder->position();
    open(QIODevice::ReadOnly);
}

qint64 AudioFeed::bytesAvailable() const
{
    return qint64(m_buffer.size() - m_offset) * 2 + QIODevice::bytesAvailable();
}

bool AudioFeed::refill()
{
    if (m_finished)
        return false;
    m_buffer.clear();
    m_offset = 0;
    try {
        if (m_decoder->next(m_buffer))
            return true;
    } catch (const TavrinoError& e) {
        m_error = e.message();
    } catch (const std::bad_alloc&) {
        m_error = QStringLiteral("Out of memory while decoding the sound");
    }
    // Size and offset are both 0 now, which is how finished() sees that nothing is left.
    m_buffer.clear();
    m_finished = true;
    return false;
}

qint64 AudioFeed::readData(char* data, qint64 maxlen)
{
    const qint64 frameBytes = bytesPerFrame();
    // In stereo a frame is 4 bytes, so a request for 1023 bytes gives at most 1020.
    maxlen -= maxlen % frameBytes;  // whole sample frames only
    qint64 done = 0;
    StereoPeak peak;
    while (done < maxlen) {
        if (m_offset == m_buffer.size() && !refill())
            break;
        const qint64 n = std::min<qint64>(maxlen - done, qint64(m_buffer.size() - m_offset) * 2);
        const StereoPeak p = peak_levels(m_buffer.data() + m_offset, size_t(n / frameBytes), channels());
        peak.left = std::max(peak.left, p.left);
        peak.right = std::max(peak.right, p.right);
        std::memcpy(data + done, m_buffer.data() + m_offset, size_t(n));
        m_offset += size_t(n / 2);
        done += n;
    }
    if (done > 0) {
        m_peakLeft.store(peak.left);
        m_peakRight.store(peak.right);
        m_blocks.fetch_add(1);
        m_read += done;
    }
    return done;
}

}  // namespace media
