/*
 * Plays a feed by one of two paths: a QAudioSink that pulls from the feed itself, or a 10 ms timer
 * whose pump() reads the feed at the pace of the clock. Whether m_sink is set tells the paths
 * apart. start() falls back to the timer when the device is null, does not take the 16-bit format
 * or reports an error on starting, and a sink that fails later hands its position over to the
 * timer. Without a feed, suspend(), resume() and pump() do nothing.
 */
#include "app/SoundOutput.h"
#include "media/AudioFeed.h"
#include "model/SteadyClock.h"
#include <QAudioFormat>
#include <QAudioSink>
#include <vector>

SoundOutput::SoundOutput(QObject* parent) : QObject(parent), clock(steadyMilliseconds)
{
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &SoundOutput::pump);
}

SoundOutput::~SoundOutput()
{
    stop();
}

qint64 SoundOutput::now() const
{
    return clock ? clock() : steadyMilliseconds();
}

void SoundOutput::start(media::AudioFeed* feed, const QAudioDevice& device)
{
    stop();
    m_feed = feed;
    m_suspended = false;
    m_playedMs = 0;
    m_frames = 0;
    if (!device.isNull()) {
        QAudioFormat format;
        format.setSampleRate(feed->rate());
        format.setChannelCount(feed->channels());
        format.setSampleFormat(QAudioFormat::Int16);
        if (device.isFormatSupported(format)) {
            m_sink = std::make_unique<QAudioSink>(device, format);
            connect(m_sink.get(), &QAudioSink::stateChanged, this, &SoundOutput::sinkStateChanged);
            m_sink->start(feed);
            if (m_sink->error() == QAudio::NoError)
                return;
            m_sink->disconnect(this);
            m_sink.reset();
        }
    }
    m_startMs = now();
    m_timer.start();
}

void SoundOutput::sinkStateChanged()
{
    if (!m_sink || m_sink->state() != QAudio::StoppedState || m_sink->error() == QAudio::NoError)
        return;
    // The device failed (unplugged, taken away): the sound goes on silently
    // from where it was heard, so the pictures keep their pace.
    m_playedMs = m_sink->processedUSecs() / 1000;
    // The device has read ahead of what was heard, so pump() waits for the clock to catch up. At
    // 48000 Hz with 1000 ms heard and 52800 frames read, nothing more is due for 100 ms.
    m_frames = m_feed->framesRead();
    m_sink->disconnect(this);
    // This runs inside the sink's own signal, so the sink may not be deleted here. The empty
    // m_sink switches playedSeconds() and pump() to the clock.
    m_sink.release()->deleteLater();
    m_startMs = now();
    if (!m_suspended)
        m_timer.start();
}

void SoundOutput::stop()
{
    m_timer.stop();
    if (m_sink) {
        m_sink->disconnect(this);
        m_sink->stop();
        m_sink.reset();
    }
    m_feed = nullptr;
    m_suspended = false;
}

void SoundOutput::suspend()
{
    if (!m_feed || m_suspended)
        return;
    m_suspended = true;
    if (m_sink) {
        m_sink->suspend();
        return;
    }
    pump();
    // Banks the stretch since the last start: started at 1000 and suspended at 1500 adds 500.
    // resume() takes a new m_startMs, so the pause itself is not counted.
    m_playedMs += now() - m_startMs;
    m_timer.stop();
}

void SoundOutput::resume()
{
    if (!m_feed || !m_suspended)
        return;
    m_suspended = false;
    if (m_sink) {
        m_sink->resume();
        return;
    }
    m_startMs = now();
    m_timer.start();
}

double SoundOutput::playedSeconds() const
{
    if (!m_feed)
        return 0;
    if (m_sink)
        return double(m_sink->processedUSecs()) / 1e6;
    const qint64 ms = m_playedMs + (m_suspended ? 0 : now() - m_startMs);
    return double(ms) / 1000;
}

void SoundOutput::pump()
{
    if (!m_feed || m_sink || m_suspended)
        return;
    // The sample frames due by now, read in one block as a device would.
    const qint64 due = qint64(playedSeconds() * m_feed->rate() + 0.5);
    // Taken from the total and not per tick, so late ticks and rounding do not add up: at 44100
    // Hz, 441 frames are due after 10 ms, and if the next tick comes at 30 ms it reads 1323 - 441
    // = 882.
    const qint64 want = (due - m_frames) * m_feed->bytesPerFrame();
    if (want <= 0)
        return;
    std::vector<char> block(static_cast<size_t>(want));
    const qint64 got = m_feed->read(block.data(), want);
    if (got > 0) {
        m_frames += got / m_feed->bytesPerFrame();
        if (tap)
            tap(block.data(), got);
    }
    if (got < want)
        m_frames = due;  // the sound ended; the clock runs on
}
