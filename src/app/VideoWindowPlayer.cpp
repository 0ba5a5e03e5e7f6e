// The video window's player: pictures of Panel1's size and the sound of the
// file. While the sound plays it is the clock the pictures follow (at another
// speed the sound is played faster or slower, its pitch with it); without
// sound a clock times the speed leads.
#include "app/SoundOutput.h"
#include "app/VideoWindow.h"
#include "media/AudioFeed.h"
#include "media/FramePump.h"
#include "model/SteadyClock.h"
#include <QComboBox>
#include <QLabel>
#include <QMediaDevices>
#include <QPainter>
#include <QProgressBar>
#include <QSlider>
#include <QToolButton>
#include <cmath>

namespace {

QString timeText(double seconds)
{
    const int s = int(seconds);
    return QStringLiteral("%1:%2:%3.%4")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'))
        .arg(int((seconds - s) * 1000 + 1e-6), 3, 10, QLatin1Char('0'));
}

}  // namespace

double VideoWindow::speed() const
{
    const int p = trbSpeed->value();
    if (p > 0)
        return 1 + 15.0 * p / 100;
    if (p < 0)
        return 1 + 15.0 * p / 1600;
    return 1.0;
}

qint64 VideoWindow::nowMs() const
{
    return playerClock ? playerClock() : steadyMilliseconds();
}

void VideoWindow::fillAudioDevices()
{
    cboAudioDevice->clear();
    m_devices = QMediaDevices::audioOutputs();
    for (const QAudioDevice& d : m_devices)
        cboAudioDevice->addItem(d.description());
    if (m_devices.isEmpty())
        cboAudioDevice->addItem(QStringLiteral("(no sound output)"));
    cboAudioDevice->setCurrentIndex(0);
}

QAudioDevice VideoWindow::chosenDevice() const
{
    const int i = cboAudioDevice->currentIndex();
    return i >= 0 && i < m_devices.size() ? m_devices[i] : QAudioDevice();
}

void VideoWindow::loadVideo(int startFrame)
{
    m_playTimer.stop();
    m_sound->stop();
    m_feed.reset();
    m_player.reset();
    m_playFrame = 0;
    m_playBase = 0;
    m_playing = false;
    m_meterBlocks = 0;
    if (in_bitmapW < 1 || in_bitmapH < 1)
        return;
    const QSize fit = QSize(in_bitmapW, in_bitmapH).scaled(Panel1->size(), Qt::KeepAspectRatio).expandedTo(QSize(2, 2));
    const double at = startFrame > 1 ? (startFrame - 1) / m_fps : 0.0;
    try {
        auto decoder = std::make_unique<media::VideoDecoder>(m_path, fit.width(), fit.height());
        if (startFrame > 1) {
            decoder->seek(at);
            m_playBase = startFrame - 1;
        }
        m_player = std::make_unique<media::FramePump>(std::move(decoder), std::function<void()>(), 4);
    } catch (const TavrinoError& e) {
        messageBox(QStringLiteral("Morvex"), e.message());
        return;
    }
    m_position = at;
    // The sound, when the file has one we can decode; a file without sound
    // plays its pictures alone.
    if (m_hasSound) {
        try {
            const QAudioDevice device = chosenDevice();
            // The device's own rate and at most two channels, so it takes the format.
            const int rate = device.isNull() ? 0 : device.preferredFormat().sampleRate();
            const int channels = device.isNull() ? 2 : std::clamp(device.maximumChannelCount(), 1, 2);
            auto decoder = std::make_unique<media::AudioDecoder>(m_path, rate, channels, speed());
            if (at > 0)
                decoder->seek(at);
            m_feed = std::make_unique<media::AudioFeed>(std::move(decoder));
        } catch (const TavrinoError&) {
            m_feed.reset();
        }
    }
    showNextPictures(1);  // the first picture
}

double VideoWindow::playPosition() const
{
    if (!m_playing)
        return m_position;
    if (soundLeads())
        return m_feed->timeAfter(m_sound->playedSeconds());
    return m_position + double(nowMs() - m_wallStart) / 1000 * speed();
}

bool VideoWindow::soundLeads() const
{
    return m_feed && m_sound->active() && !m_sound->suspended();
}

void VideoWindow::startClock()
{
    m_playing = true;
    m_wallStart = nowMs();
    // The sound plays (at another speed higher or lower) and leads.
    if (m_feed && !m_feed->finished()) {
        if (!m_sound->active())
            m_sound->start(m_feed.get(), chosenDevice());
        else
            m_sound->resume();
    }
}

void VideoWindow::stopClock()
{
    m_sound->pump();
    m_position = playPosition();
    m_playing = false;
    if (m_sound->active())
        m_sound->suspend();
}

void VideoWindow::playerTick()
{
    if (!m_player || !m_playing)
        return;
    m_sound->pump();
    updateMeters();
    // A sound shorter than the pictures: they go on by the clock alone.
    if (soundLeads() && m_feed->finished() && !m_sound->suspended() &&
        playPosition() >= m_feed->timeRead() - 0.02) {
        m_position = playPosition();
        m_wallStart = nowMs();
        m_sound->stop();
    }
    const double t = playPosition();
    // The picture shown is the last one whose time has come.
    const int due = int(std::floor(t * m_fps + 1e-6)) + 1;
    if (due > m_playFrame)
        showNextPictures(due - m_playFrame);
}

void VideoWindow::showNextPictures(int count)
{
    media::DeliveredFrame f, last;
    bool any = false;
    for (int k = 0; k < count; ++k) {
        const auto r = m_player->take(f, true);
        if (r != media::FramePump::Take::Frame) {
            if (any)
                showPicture(last);
            // At the end the player pauses and goes back to the start.
            loadVideo();
            if (m_player)
                emit playerEnded();
            return;
        }
        f.n += m_playBase;
        m_playFrame = f.n;
        std::swap(f, last);
        any = true;
    }
    if (any)
        showPicture(last);
}

void VideoWindow::updateMeters()
{
    if (!m_feed || m_feed->blocks() == m_meterBlocks)
        return;
    m_meterBlocks = m_feed->blocks();
    const media::StereoPeak p = m_feed->lastPeak();
    prbLeft->setValue(media::level_percent(p.left));
    prbRight->setValue(media::level_percent(p.right));
}

void VideoWindow::showPicture(const media::DeliveredFrame& f)
{
    QImage img = QImage(f.bgr.data(), f.width, f.height, f.width * 3, QImage::Format_BGR888).copy();
    QPainter painter(&img);
    QFont font(QStringLiteral("Tahoma"), 12);
    font.setBold(true);
    font.setUnderline(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const int stamp = int(std::lround((f.n - 1) * 1000.0 / m_fps));
    painter.drawText(QPoint(10, 10 + painter.fontMetrics().ascent()), QStringLiteral("FFPlayer - Time Stamp: %1").arg(stamp));
    painter.end();
    Panel1->setPixmap(QPixmap::fromImage(img));
    if (ff_start && !m_capture) {
        ProgressBar1->setValue(std::min(f.n, ProgressBar1->maximum()));
        lblCurrentPTS->setText(timeText((f.n - 1) / m_fps));
    }
}

void VideoWindow::SpeedButton1Click()
{
    if (!ff_start)
        return;
    if (!m_player)
        loadVideo();
    if (!m_player || m_playing)
        return;
    startClock();
    m_playTimer.start(10);
    SpeedButton2->setEnabled(true);
}

void VideoWindow::SpeedButton2Click()
{
    m_playTimer.stop();
    m_sound->stop();
    m_playing = false;
    m_player.reset();
    m_feed.reset();
    prbLeft->setValue(0);
    prbRight->setValue(0);
    SpeedButton2->setEnabled(false);
}

void VideoWindow::SpeedButton3Click()
{
    m_playTimer.stop();
    if (m_playing)
        stopClock();
}

void VideoWindow::trbSpeedChange()
{
    lblSpeed->setText(QStringLiteral("Playback Speed %1%").arg(int(std::lround(speed() * 100))));
    reloadHere();
}

void VideoWindow::cboAudioDeviceChange()
{
    reloadHere();
}

void VideoWindow::reloadHere()
{
    // Picture and sound start again together from the picture shown.
    if (!m_player || busy())
        return;
    const bool playing = m_playing;
    loadVideo(std::max(1, m_playFrame));
    if (playing)
        SpeedButton1Click();
}
