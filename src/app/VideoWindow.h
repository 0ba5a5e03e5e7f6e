#pragma once
// The video window "Mov Player": an analysis pass that counts the frames of
// the chosen video, a small picture player, and capture passes that sample
// the video's frames onto the grid and add them to the current scene.
#include "media/FrameSampling.h"
#include <QAudioDevice>
#include <QList>
#include <QString>
#include <QTimer>
#include "app/WindowContext.h"
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QProgressBar;
class QPushButton;
class QSlider;
class QToolButton;
class SoundOutput;
namespace media {
class AudioFeed;
class FramePump;
struct DeliveredFrame;
}

class VideoWindow : public QWidget {
    Q_OBJECT
public:
    // mediaFile: the video the video button chose, read at each show;
    // moveTimelineCursor puts the timeline's cursor on a frame.
    VideoWindow(const WindowContext& context, std::function<QString()> mediaFile,
            std::function<void(int frame)> moveTimelineCursor);
    ~VideoWindow() override;

    // "Play"
    QLabel* Panel1 = nullptr;  // the player's picture
    QToolButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr, *SpeedButton3 = nullptr;  // play, stop, pause
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* lblCurrentPTS = nullptr;
    QProgressBar *prbLeft = nullptr, *prbRight = nullptr;
    QComboBox* cboAudioDevice = nullptr;
    QSlider* trbSpeed = nullptr;
    QPushButton* btnSpeed = nullptr;
    QLabel* lblSpeed = nullptr;
    // "Frame"
    QSlider *TrackBar2 = nullptr, *TrackBar1 = nullptr;  // start, end
    QLineEdit *Edit2 = nullptr, *Edit1 = nullptr;
    // "Control"
    QSlider* TrackBar3 = nullptr;  // capture multiple
    QLineEdit* Edit3 = nullptr;
    QCheckBox* CheckBox1 = nullptr;  // capture preview
    QPushButton *flash_b2 = nullptr, *flash_b4 = nullptr;
    QLabel* Panel2 = nullptr;  // covers the window during the analysis
    QMenu* PopupMenu1 = nullptr;
    QAction *N1 = nullptr, *N2 = nullptr;
    QWidget* FPreviewForm = nullptr;
    QLabel* FPreviewImage = nullptr;

    bool ff_start = false;
    int xfang = 1;
    int in_bitmapW = 0, in_bitmapH = 0;
    int stepPosition = 0;
    int stepMultiple = 0;
    int frameCountShown = 0;  // last frame delivered; the frame count after the analysis
    int frameAdded = 0;         // where the next captured frame goes
    int zj = 0;           // source frames captured

    std::function<void(const QString& caption, const QString& text)> messageBox;

    void FormCreate();
    void FormShow();
    void applyLanguage(const QString& lang);
    void analyse();
    void captureAt(int W, int H);
    void N1Click();
    void N2Click();
    void flash_b2Click();
    void TrackBar1Change();
    void TrackBar2Change();
    void TrackBar3Change();
    void trbSpeedChange();
    // The player.
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void cboAudioDeviceChange();
    // Shows the picture due at the play position and the sound's levels
    // (every 10 ms while playing).
    void playerTick();
    // Milliseconds of the clock the player uses when no sound leads it; a
    // steady clock unless a test steps its own (it also paces a silent
    // sound output).
    std::function<qint64()> playerClock;
    SoundOutput* sound() const { return m_sound; }
    media::AudioFeed* soundFeed() const { return m_feed.get(); }
    // Seconds of the video the player is at.
    double playPosition() const;
    int playFrame() const { return m_playFrame; }
    // The player plays (neither paused nor stopped).
    bool playing() const { return m_playing; }
    // True while an analysis or capture pass runs.
    bool busy() const;

signals:
    // An analysis or capture pass ended (after its message).
    void passEnded();
    // The player reached the end and went back to the start.
    void playerEnded();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildUi();
    void analysisDone(int generation, qint64 count, const QString& error);
    void FOAWriteFrame(const media::DeliveredFrame& f);
    void FOAWriteClose(const QString& error);
    void drainCapture();
    void commitCapture();
    void stopAll();
    void loadVideo(int startFrame = 1);
    double speed() const;
    qint64 nowMs() const;
    void fillAudioDevices();
    QAudioDevice chosenDevice() const;
    bool soundLeads() const;
    void startClock();
    void stopClock();
    void showNextPictures(int count);
    void updateMeters();
    void reloadHere();
    void seekToBar(QSlider* bar);
    void showPicture(const media::DeliveredFrame& f);
    QString message(const char* cn, const char* en) const;

    WindowContext m_context;
    std::function<QString()> m_mediaFile;
    std::function<void(int)> m_moveTimelineCursor;
    QString m_path;
    std::thread m_analysis;
    std::atomic<bool> m_cancelAnalysis{false};
    int m_generation = 0;
    bool m_analysing = false;
    std::unique_ptr<media::FramePump> m_capture;
    std::optional<media::VideoCapturePass> m_pass;
    // A pass collects its frames here; they join the scene when it ends.
    std::vector<Frame> m_captured;
    int m_captureScene = 0;
    // The player: pictures of Panel1's size paced by a timer.
    std::unique_ptr<media::FramePump> m_player;
    QTimer m_playTimer;
    double m_fps = 25.0;
    int m_playFrame = 0;
    int m_playBase = 0;  // frames before the player's first picture (after a seek)
    SoundOutput* m_sound = nullptr;
    std::unique_ptr<media::AudioFeed> m_feed;
    bool m_hasSound = false;  // the file has a sound stream
    QList<QAudioDevice> m_devices;
    bool m_playing = false;
    double m_position = 0;  // play position when the clock last started or stopped
    qint64 m_wallStart = 0;
    quint64 m_meterBlocks = 0;
    bool m_settingBars = false;
    int m_showStep = 1;  // the pixel step computed on show
};
