/*
 * Records a screen rectangle into the current scene. The overlay reports its rectangle to the text
 * fields, and btnStartClick() parses those fields and hands a capture source to a FramePump. The
 * pump's notices arrive as queued calls to drain(), which samples each picture to the grid and
 * collects it in m_pending. The scene is not touched until endRun() commits the run as one edit.
 * Stop, the close button and closing the window all go through finishRun(), which waits for the
 * worker to end.
 */
#include "app/ScreenCaptureWindow.h"
#include "app/Captions.h"
#include "app/CaptureCommit.h"
#include "document/Project.h"
#include "app/WidgetHelpers.h"
#include "document/ProjectOutputs.h"
#include "media/FramePump.h"
#include "media/FrameSampling.h"
#include "media/ScreenCapture.h"
#include "model/Settings.h"
#include <QCheckBox>
#include <QCloseEvent>
#include "model/SteadyClock.h"
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSizeGrip>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Height of the painted title strip, which is also the zone that drags the overlay.
constexpr int kTitle = 17;

}  // namespace

// Without a system frame the overlay has to supply its own title, border, dragging and resizing.
// Moves and resizes both end in report(), which passes the rectangle on.
CaptureFrameOverlay::CaptureFrameOverlay() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
{
    setObjectName(QStringLiteral("Tcreen_class"));
    setWindowTitle(QStringLiteral("SCreen"));
    setAttribute(Qt::WA_TranslucentBackground);
    resize(302, 259);
    auto* grip = new QSizeGrip(this);
    grip->setObjectName(QStringLiteral("SizeGrip1"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    // The stretch takes the free height and pushes the grip into the bottom right corner.
    col->addStretch(1);
    col->addWidget(grip, 0, Qt::AlignBottom | Qt::AlignRight);
}

void CaptureFrameOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient g(0, 0, 0, kTitle);
    g.setColorAt(0, QColor(0, 80, 80));
    g.setColorAt(1, Qt::white);
    p.fillRect(0, 0, width(), kTitle, g);
    p.setPen(QColor(64, 64, 64));
    // Only the strip and three edge lines are painted; the translucent background leaves the
    // inside see-through, so the user sees what is being framed.
    p.drawLine(0, kTitle, 0, height() - 1);
    p.drawLine(width() - 1, kTitle, width() - 1, height() - 1);
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, width(), kTitle), Qt::AlignCenter, QStringLiteral("SCreen"));
}

void CaptureFrameOverlay::mousePressEvent(QMouseEvent* e)
{
    // The handle is null until the native window exists. The window system carries out the drag,
    // and its moves come back through moveEvent().
    if (e->button() == Qt::LeftButton && e->position().y() < kTitle && windowHandle()) {
        windowHandle()->startSystemMove();
        return;
    }
    QWidget::mousePressEvent(e);
}

void CaptureFrameOverlay::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    report();
}

void CaptureFrameOverlay::moveEvent(QMoveEvent* e)
{
    QWidget::moveEvent(e);
    report();
}

// The origin is shifted by one pixel while the size is passed on whole: an overlay at 100,10
// measuring 302 by 259 reports left 101, top 11, width 302, height 259. The signal carries height
// before width and top before left, and its receivers must keep that order.
void CaptureFrameOverlay::report()
{
    w = width();
    h = height();
    l = x() + 1;
    t = y() + 1;
    emit rectChanged(h, w, t, l);
}

ScreenCaptureWindow::ScreenCaptureWindow(const WindowContext& context)
    : QWidget(context.owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      m_context(context)
{
    setObjectName(QStringLiteral("frmScreenCapture"));
    setWindowTitle(QStringLiteral("ScreenCapture"));
    messageBox = [this](const QString& caption, const QString& text) { QMessageBox::warning(this, caption, text); };
    chooseSaveFile = [this](const QString& proposed) {
        return QFileDialog::getSaveFileName(this, QString(), proposed, QStringLiteral("MP4 format(*.mp4)"));
    };
    display = media::session_display();
    buildUi();
    frameAdded = 0;
}

ScreenCaptureWindow::~ScreenCaptureWindow()
{
    m_pump.reset();  // cancels: an unfinished recording is not kept
    // The overlay is created without a parent, so no other widget deletes it. Once it is gone the
    // QPointer is null and deleting it again does nothing.
    delete m_frame;
}

void ScreenCaptureWindow::buildUi()
{
    resize(435, 203);
    auto* g = new QGridLayout(this);
    lblStatus = named(new QLabel(this), "lblStatus");
    g->addWidget(lblStatus, 0, 0, 1, 4);
    g->addWidget(named(new QLabel(QStringLiteral("Pos: "), this), "Label1"), 1, 0);
    edtLeftTop = named(new QLineEdit(QStringLiteral("100,10"), this), "edtLeftTop");
    g->addWidget(edtLeftTop, 1, 1);
    g->addWidget(named(new QLabel(QStringLiteral("Size:  "), this), "Label2"), 1, 2);
    edtWH = named(new QLineEdit(QStringLiteral("320x240"), this), "edtWH");
    g->addWidget(edtWH, 1, 3);
    CheckBox1 = named(new QCheckBox(QStringLiteral("保存视频"), this), "CheckBox1");
    g->addWidget(CheckBox1, 2, 0, 1, 2);
    g->addWidget(named(new QLabel(QStringLiteral("Output"), this), "Label3"), 3, 0);
    txtOutput = named(new QLineEdit(this), "txtOutput");
    txtOutput->setReadOnly(true);
    g->addWidget(txtOutput, 3, 1, 1, 3);
    auto* row = new QHBoxLayout;
    btnStart = named(new QPushButton(QStringLiteral("开始"), this), "btnStart");
    btnStop = named(new QPushButton(QStringLiteral("结束"), this), "btnStop");
    btnPause = named(new QPushButton(QStringLiteral("暂停"), this), "btnPause");
    btnResume = named(new QPushButton(QStringLiteral("恢复"), this), "btnResume");
    Button1 = named(new QPushButton(QStringLiteral("关闭"), this), "Button1");
    for (QPushButton* b : {btnStart, btnStop, btnPause, btnResume, Button1})
        row->addWidget(b);
    g->addLayout(row, 4, 0, 1, 4);
    // Idle state: only Start and the close button can be pressed. btnStartClick() and endRun()
    // switch the others.
    btnStop->setEnabled(false);
    btnPause->setEnabled(false);
    btnResume->setEnabled(false);
    connect(btnStart, &QPushButton::clicked, this, &ScreenCaptureWindow::btnStartClick);
    connect(btnStop, &QPushButton::clicked, this, &ScreenCaptureWindow::btnStopClick);
    connect(btnPause, &QPushButton::clicked, this, &ScreenCaptureWindow::btnPauseClick);
    connect(btnResume, &QPushButton::clicked, this, &ScreenCaptureWindow::btnResumeClick);
    connect(Button1, &QPushButton::clicked, this, &ScreenCaptureWindow::Button1Click);
}

void ScreenCaptureWindow::applyLanguage(const QString& lang)
{
    const settings::LangFile ini(m_context.paths.langFile);
    applyCaptions(this, ini, lang,
                  {{"CheckBox1", "fsc_CheckBox1"}, {"btnStart", "fsc_btnStart"}, {"btnStop", "fsc_btnStop"},
                   {"btnPause", "fsc_btnPause"}, {"btnResume", "fsc_btnResume"}, {"Button1", "fsc_Button1"}});
}

void ScreenCaptureWindow::updateFrameOverlay(int hh, int ww, int tt, int ll)
{
    h = hh;
    w = ww;
    t = tt;
    l = ll;
    // Writes the same "left,top" and "widthxheight" forms that btnStartClick() parses, such as
    // "101,11" and "302x259". Moving or resizing the overlay therefore replaces whatever was
    // typed.
    edtLeftTop->setText(QStringLiteral("%1,%2").arg(l).arg(t));
    edtWH->setText(QStringLiteral("%1x%2").arg(w).arg(h));
}

void ScreenCaptureWindow::showFrameWindow()
{
    if (!m_frame) {
        m_frame = new CaptureFrameOverlay;
        connect(m_frame, &CaptureFrameOverlay::rectChanged, this, &ScreenCaptureWindow::updateFrameOverlay);
    }
    m_frame->show();
    // Showing an overlay that has not moved need not send a move or resize event, so the fields
    // are brought up to date here.
    updateFrameOverlay(m_frame->height(), m_frame->width(), m_frame->y() + 1, m_frame->x() + 1);
}

void ScreenCaptureWindow::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    applyLanguage(m_context.language());
    // The overlay stays away during a run, or it would appear in the grabbed pictures.
    if (!running())
        showFrameWindow();
}

void ScreenCaptureWindow::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    // Hiding the window does not end a run, so Start stays disabled until the run is over.
    if (!running())
        btnStart->setEnabled(true);
    delete m_frame;
}

void ScreenCaptureWindow::closeEvent(QCloseEvent* e)
{
    // Waits for the worker and commits its frames before the window closes; without a run it
    // returns at once.
    finishRun(true);
    btnStart->setEnabled(true);
    delete m_frame;
    QWidget::closeEvent(e);
}

void ScreenCaptureWindow::btnStartClick()
{
    if (running())
        return;
    // Only the session's own display is refused under Wayland; a display set to something else is
    // still tried. This check comes before the overlay is hidden, so it has nothing to bring back.
    if (display == media::session_display() && media::wayland_session()) {
        messageBox(QStringLiteral("Tavrino Morvex"), media::wayland_message());
        return;
    }
    // Hidden so that it is not in the picture. Each failure below shows it again before returning.
    if (m_frame)
        m_frame->hide();
    Project& p = m_context.project;
    media::ScreenCaptureSettings s;
    try {
        // The typed fields are checked numbers before anything reaches FFmpeg.
        const QPoint at = media::parse_position(edtLeftTop->text());
        const QSize size = media::parse_size(edtWH->text());
        s.area = QRect(at, size);
    } catch (const TavrinoError& e) {
        messageBox(QStringLiteral("Tavrino Morvex"), e.message());
        showFrameWindow();
        return;
    }
    if (CheckBox1->isChecked()) {
        if (saveFileName.isEmpty())
            saveFileName = QStringLiteral("screen_capture.mp4");
        const QString chosen = chooseSaveFile(saveFileName);
        if (!chosen.isEmpty()) {
            saveFileName = chosen;
            txtOutput->setText(chosen);
        }
    }
    s.display = display;
    s.gridW = p.grid.columns;
    s.gridH = p.grid.rows;
    s.recordPath = CheckBox1->isChecked() ? saveFileName : QString();
    try {
        if (!s.recordPath.isEmpty())
            output_guard(p).check(s.recordPath);
        // A minute of frames must fit; longer runs are the user's call.
        media::check_capture_memory(15 * 60 + int64_t(p.currentScene().frames.size()), s.gridW, s.gridH,
                                    media::available_memory());
        auto source = std::make_unique<media::ScreenCaptureSource>(s);
        // The flags live inside the source, so their addresses are taken before it is moved into
        // the pump. Moving the unique_ptr leaves the object where it is, and the pointers hold as
        // long as the pump keeps it.
        m_pauseFlag = &source->pauseFlag();
        m_stopFlag = &source->stopFlag();
        // The queued call makes drain() run on this window's thread, and not before this method
        // has returned, so the counters below are reset before the first frame is taken.
        m_pump = std::make_unique<media::FramePump>(
            std::move(source), [this] { QMetaObject::invokeMethod(this, &ScreenCaptureWindow::drain, Qt::QueuedConnection); });
    } catch (const TavrinoError& e) {
        messageBox(QStringLiteral("Tavrino Morvex"), e.message());
        showFrameWindow();
        return;
    }
    m_frames = 0;
    m_pending.clear();
    // Remembered so that frames still go to the starting scene if the user selects another one
    // during the run.
    m_scene = p.currentSceneIndex;
    m_started = steadyMilliseconds();
    btnStart->setEnabled(false);
    btnStop->setEnabled(true);
    btnPause->setEnabled(true);
    btnResume->setEnabled(false);
    btnStop->setFocus();
}

void ScreenCaptureWindow::drain()
{
    // A queued call can still arrive after the run has ended and the pump is gone.
    if (!m_pump)
        return;
    media::DeliveredFrame f;
    bool added = false;
    for (;;) {
        // Takes what is ready without waiting, so one call can empty several notices' worth of
        // frames and a later call may find none.
        const auto r = m_pump->take(f, false);
        if (r == media::FramePump::Take::Empty)
            break;
        if (r == media::FramePump::Take::End) {
            // endRun() destroys the pump, so the loop must not touch it again.
            endRun(m_pump->error());
            return;
        }
        takeFrame(f);
        added = true;
    }
    if (added) {
        const Project& p = m_context.project;
        // At least 1 ms, because the frame rate below divides by it. Pausing does not move
        // m_started, so paused time counts and lowers the rate shown.
        const qint64 ms = std::max<qint64>(1, steadyMilliseconds() - m_started);
        // With 45 frames after 3000 ms on a grid of 64 by 32 this shows 15 FPS, a size of 45 * 64
        // * 32 * 3 = 276480 and a time of 3. Rate and time are cut to whole numbers.
        lblStatus->setText(QStringLiteral("Frame number: %1; FPS: %2; Size: %3; Time: %4")
                               .arg(m_frames)
                               .arg(qint64(m_frames) * 1000 / ms)
                               .arg(qint64(m_frames) * p.grid.columns * p.grid.rows * 3)
                               .arg(ms / 1000));
        emit framesAdded(m_frames);
    }
}

// Sampling to the grid on arrival means the pending frames grow with the grid and not with the
// size of the captured area.
void ScreenCaptureWindow::takeFrame(const media::DeliveredFrame& f)
{
    const Project& p = m_context.project;
    m_pending.push_back(
        media::sample_frame(f.bgr.data(), f.width, f.height, p.grid.columns, p.grid.rows, 1, p.tools().canvas.editedChannel == 1));
    ++m_frames;
}

// Ends a run, whether it was stopped or failed. Frames gathered before an error are committed too,
// and the message follows afterwards.
void ScreenCaptureWindow::endRun(const QString& error)
{
    m_pump.reset();
    // Both point into the source that went with the pump, so they must be cleared along with it.
    m_pauseFlag = m_stopFlag = nullptr;
    btnStart->setEnabled(true);
    for (QPushButton* b : {btnStop, btnPause, btnResume})
        b->setEnabled(false);
    // The whole run is one edit, appended after what the scene holds now.
    Project& p = m_context.project;
    // If scenes were removed during the run and the index is now past the end, the frames go to
    // the current scene: index 3 with three scenes left falls back.
    const int scene = m_scene < int(p.scenes.size()) ? m_scene : p.currentSceneIndex;
    frameAdded = commit_captured_frames(p, scene, int(p.scenes.at(size_t(scene)).frames.size()), std::move(m_pending),
                                  QStringLiteral("Screen capture"));
    m_pending.clear();
    if (!error.isEmpty())
        messageBox(QStringLiteral("Tavrino Morvex"), error);
    // Sent last, so listeners find running() false, the buttons reset and the frames in the scene.
    emit runEnded();
}

// Asks the worker to stop and, when wait is true, blocks until the remaining frames are taken and
// committed. With wait false the end is left to a later drain().
void ScreenCaptureWindow::finishRun(bool wait)
{
    if (!m_pump)
        return;
    // Stop is set before the pause is lifted, so a worker that sees the pause gone can already see
    // the stop.
    if (m_stopFlag)
        *m_stopFlag = true;
    if (m_pauseFlag)
        *m_pauseFlag = false;
    if (!wait)
        return;
    // The worker finishes the recording and ends within one frame interval.
    media::DeliveredFrame f;
    // Blocks on the pump until it delivers something other than a frame, so pictures grabbed
    // before the stop are kept.
    while (m_pump && m_pump->take(f, true) == media::FramePump::Take::Frame)
        takeFrame(f);
    // The loop above has already met the end of the stream. This call relies on take() reporting
    // End once more, which is what leads to endRun().
    drain();
}

// Pause and Resume swap so that only one of them is enabled during a run. The pump keeps running,
// so running() stays true.
void ScreenCaptureWindow::btnPauseClick()
{
    btnPause->setEnabled(false);
    btnResume->setEnabled(true);
    if (m_pauseFlag)
        *m_pauseFlag = true;
}

void ScreenCaptureWindow::btnResumeClick()
{
    btnPause->setEnabled(true);
    btnResume->setEnabled(false);
    if (m_pauseFlag)
        *m_pauseFlag = false;
}

void ScreenCaptureWindow::btnStopClick()
{
    btnStart->setEnabled(true);
    btnStop->setEnabled(false);
    finishRun(true);
    // Shown only after the worker has ended, so the overlay cannot get into the last pictures.
    showFrameWindow();
}

void ScreenCaptureWindow::Button1Click()
{
    btnStop->setEnabled(false);
    // Ends the run before close(), so the finishRun() in closeEvent() finds no pump and returns at
    // once.
    finishRun(true);
    btnStart->setEnabled(true);
    delete m_frame;
    close();
}
