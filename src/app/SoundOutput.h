#pragma once
// Plays a media::AudioFeed through QAudioSink on a chosen output device.
// With no device (a machine without sound, a device that fails) the feed is
// read at the pace of a clock instead, so the play position, the level
// meters and the picture behave the same, silently.
#include <QAudioDevice>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

class QAudioSink;
namespace media {
class AudioFeed;
}

class SoundOutput : public QObject {
    Q_OBJECT
public:
    explicit SoundOutput(QObject* parent = nullptr);
    ~SoundOutput() override;

    // Milliseconds of the clock that paces a silent output; a steady clock
    // unless a test steps its own.
    std::function<qint64()> clock;
    // Sees every block a silent output reads (tests compare it).
    std::function<void(const char* data, qint64 bytes)> tap;

    // Starts reading `feed` (not owned; it must outlive the output or the
    // next stop()). A null device plays silently.
    void start(media::AudioFeed* feed, const QAudioDevice& device);
    void stop();
    void suspend();
    void resume();
    bool active() const { return m_feed != nullptr; }
    bool suspended() const { return m_suspended; }
    // True while a device plays the sound (false when silent).
    bool audible() const { return m_sink != nullptr; }
    // Seconds of sound played since start().
    double playedSeconds() const;
    // Reads what a silent output is due by now (its timer does it too).
    void pump();

private:
    qint64 now() const;
    void sinkStateChanged();

    media::AudioFeed* m_feed = nullptr;
    std::unique_ptr<QAudioSink> m_sink;
    QTimer m_timer;
    bool m_suspended = false;
    qint64 m_startMs = 0;    // clock when the silent output last started or resumed
    qint64 m_playedMs = 0;   // played before that
    qint64 m_frames = 0;     // sample frames a silent output read
};
