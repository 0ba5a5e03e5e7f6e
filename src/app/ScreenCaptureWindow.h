#pragma once
// The screen-capture window: a rectangle of the X11 screen, chosen with the
// capture frame window or typed, grabbed 15 times a second, scaled to the
// grid and added to the current scene; optionally recorded as an MP4 file.
#include "model/records.h"
#include <QPointer>
#include "app/WindowContext.h"
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class CaptureFrameOverlay;
namespace media {
struct DeliveredFrame;
class FramePump;
class ScreenCaptureSource;
}

class ScreenCaptureWindow : public QWidget {
    Q_OBJECT
public:
    explicit ScreenCaptureWindow(const WindowContext& context);
    ~ScreenCaptureWindow() override;

    QLabel* lblStatus = nullptr;
    QLineEdit* edtLeftTop = nullptr;
    QLineEdit* edtWH = nullptr;
    QCheckBox* CheckBox1 = nullptr;  // save video
    QLineEdit* txtOutput = nullptr;
    QPushButton *btnStart = nullptr, *btnStop = nullptr, *btnPause = nullptr, *btnResume = nullptr, *Button1 = nullptr;

    int l = 0, t = 0, w = 0, h = 0;
    int frameAdded = 0;
    QString saveFileName;  // SaveDialog1's file name

    // Hooks so tests can answer for the user.
    std::function<QString(const QString& proposed)> chooseSaveFile;  // empty: cancelled
    std::function<void(const QString& caption, const QString& text)> messageBox;
    // The X11 display to grab; $DISPLAY unless a test sets another.
    QString display;

    CaptureFrameOverlay* frameWindow() const { return m_frame; }
    void updateFrameOverlay(int hh, int ww, int tt, int ll);
    void applyLanguage(const QString& lang);
    void btnStartClick();
    void btnStopClick();
    void btnPauseClick();
    void btnResumeClick();
    void Button1Click();
    bool running() const { return m_pump != nullptr; }
    // A running capture that drops the grabbed pictures until resumed.
    bool paused() const { return m_pauseFlag && m_pauseFlag->load(); }
    // Frames of the running capture; they join the scene as one edit when it ends.
    const std::vector<Frame>& pendingFrames() const { return m_pending; }

signals:
    // A run ended (stopped or failed) and its frames are in the scene.
    void runEnded();
    // Grabbed frames arrived; total counts this run's frames.
    void framesAdded(int total);

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildUi();
    void drain();
    void finishRun(bool wait);
    void takeFrame(const media::DeliveredFrame& f);
    void endRun(const QString& error);
    void showFrameWindow();

    WindowContext m_context;
    QPointer<CaptureFrameOverlay> m_frame;
    std::unique_ptr<media::FramePump> m_pump;
    std::atomic<bool>* m_pauseFlag = nullptr;
    std::atomic<bool>* m_stopFlag = nullptr;
    qint64 m_started = 0;
    int m_frames = 0;
    std::vector<Frame> m_pending;
    int m_scene = 0;  // the scene the run adds to
};

// The capture frame window: frameless, translucent, always on top, dragged
// by its title bar and resized by its grip; reports its client rectangle.
class CaptureFrameOverlay : public QWidget {
    Q_OBJECT
public:
    CaptureFrameOverlay();
    int w = 0, h = 0, l = 0, t = 0;

signals:
    void rectChanged(int hh, int ww, int tt, int ll);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;

private:
    void report();
};
