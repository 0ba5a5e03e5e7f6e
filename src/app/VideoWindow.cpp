/*
 * Runs the video window through its two background passes and builds its controls. Each show opens
 * the chosen file, reads its size and rate, and counts its frames on a thread; analysisDone then
 * sets ff_start, which unlocks playing, seeking and capturing. A capture pulls decoded frames from
 * a FramePump into m_pass, which collects them in m_captured until commitCapture adds them to the
 * scene as one edit. busy() keeps the passes and seeks apart, and stopAll ends whatever runs
 * before a new analysis or a close. The sound reads from m_feed through a plain pointer, so it is
 * stopped before the feed is released.
 */
#include "app/VideoWindow.h"
#include "app/Captions.h"
#include "model/Language.h"
#include "app/CaptureCommit.h"
#include "app/SoundOutput.h"
#include "document/Project.h"
#include "app/TimelineGrid.h"
#include "app/TimelinePanel.h"
#include "app/WidgetHelpers.h"
#include "media/AudioFeed.h"
#include "media/FramePump.h"
#include "model/Settings.h"
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The QImage constructor only wraps the frame's buffer; copy() gives the picture its own pixels,
// so it stays valid when the buffer is reused for the next frame. The line length is passed
// because rows are packed: a width of 5 gives 15 bytes, where QImage would otherwise assume 16.
QImage bgrImage(const media::DeliveredFrame& f)
{
    return QImage(f.bgr.data(), f.width, f.height, f.width * 3, QImage::Format_BGR888).copy();
}

}  // namespace

VideoWindow::VideoWindow(const WindowContext& context, std::function<QString()> mediaFile,
                 std::function<void(int)> moveTimelineCursor)
    : QWidget(context.owner, Qt::Tool | Qt::WindowStaysOnTopHint),
      m_context(context),
      m_mediaFile(std::move(mediaFile)),
      m_moveTimelineCursor(std::move(moveTimelineCursor))
{
    setObjectName(QStringLiteral("Form14"));
    setWindowTitle(QStringLiteral("Mov Player"));
    messageBox = [this](const QString& caption, const QString& text) { QMessageBox::information(this, caption, text); };
    m_sound = new SoundOutput(this);
    // Goes through nowMs() at each call, so a playerClock set after construction also paces the
    // sound output.
    m_sound->clock = [this] { return nowMs(); };
    buildUi();
    connect(&m_playTimer, &QTimer::timeout, this, &VideoWindow::playerTick);
    // Comes after buildUi because it fills the device list. That fires cboAudioDeviceChange, which
    // does nothing while no player exists.
    FormCreate();
}

VideoWindow::~VideoWindow()
{
    // The main window's project may already be gone: no timeline refresh.
    m_playTimer.stop();
    m_sound->stop();
    m_feed.reset();
    m_player.reset();
    // Drops a running capture without committing it, unlike stopAll; frames still in m_captured
    // are lost with the window.
    m_capture.reset();
    // Destroying a std::thread that is still joinable ends the program. The flag is set before the
    // join so that the wait lasts only until the count notices it, not for the whole file.
    if (m_analysis.joinable()) {
        m_cancelAnalysis = true;
        m_analysis.join();
    }
}

// Creates the widgets first and connects them last, so the ranges and values set on the way do not
// reach the change handlers, which touch the player.
void VideoWindow::buildUi()
{
    setFixedSize(407, 681);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(8, 8, 8, 8);

    auto* play = named(new QGroupBox(QStringLiteral("Play"), this), "GroupBox1");
    auto* pg = new QGridLayout(play);
    Panel1 = named(new QLabel(play), "Panel1");
    Panel1->setFixedSize(370, 250);
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setStyleSheet(QStringLiteral("background: black"));
    pg->addWidget(Panel1, 0, 0, 1, 4);
    SpeedButton1 = named(new QToolButton(play), "SpeedButton1");
    SpeedButton1->setText(QStringLiteral("▶"));
    SpeedButton2 = named(new QToolButton(play), "SpeedButton2");
    SpeedButton2->setText(QStringLiteral("■"));
    SpeedButton3 = named(new QToolButton(play), "SpeedButton3");
    SpeedButton3->setText(QStringLiteral("❚❚"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SpeedButton1);
    buttons->addWidget(SpeedButton2);
    buttons->addWidget(SpeedButton3);
    ProgressBar1 = named(new QProgressBar(play), "ProgressBar1");
    ProgressBar1->setTextVisible(false);
    buttons->addWidget(ProgressBar1, 1);
    pg->addLayout(buttons, 1, 0, 1, 4);
    lblCurrentPTS = named(new QLabel(play), "lblCurrentPTS");
    pg->addWidget(lblCurrentPTS, 2, 0, 1, 4);
    prbLeft = named(new QProgressBar(play), "prbLeft");
    prbRight = named(new QProgressBar(play), "prbRight");
    for (QProgressBar* b : {prbLeft, prbRight}) {
        b->setRange(0, 100);
        b->setValue(0);
        b->setTextVisible(false);
        b->setFixedHeight(8);
    }
    pg->addWidget(prbLeft, 3, 0, 1, 4);
    pg->addWidget(prbRight, 4, 0, 1, 4);
    pg->addWidget(new QLabel(QStringLiteral("Audio Device"), play), 5, 0);
    cboAudioDevice = named(new QComboBox(play), "cboAudioDevice");
    pg->addWidget(cboAudioDevice, 5, 1, 1, 3);
    trbSpeed = named(new QSlider(Qt::Horizontal, play), "trbSpeed");
    trbSpeed->setRange(-100, 100);
    btnSpeed = named(new QPushButton(QStringLiteral("Reset"), play), "btnSpeed");
    lblSpeed = named(new QLabel(QStringLiteral("Playback Speed 100%"), play), "lblSpeed");
    pg->addWidget(trbSpeed, 6, 0, 1, 2);
    pg->addWidget(btnSpeed, 6, 2);
    pg->addWidget(lblSpeed, 6, 3);
    col->addWidget(play);

    auto* frame = named(new QGroupBox(QStringLiteral("Frame"), this), "GroupBox2");
    auto* fg = new QGridLayout(frame);
    // Adds one row of label, slider and read-only number, and hands slider and edit back through
    // the reference parameters. The widgets are made without a parent; adding them to the grid
    // gives them the group box as parent.
    auto track = [&](QGridLayout* g, int row, const char* label, const char* labelName, QSlider*& bar, const char* barName,
                     QLineEdit*& edit, const char* editName) {
        g->addWidget(named(new QLabel(QString::fromUtf8(label)), labelName), row, 0);
        bar = named(new QSlider(Qt::Horizontal), barName);
        bar->setTickPosition(QSlider::TicksBelow);
        g->addWidget(bar, row, 1);
        edit = named(new QLineEdit(QStringLiteral("0")), editName);
        edit->setReadOnly(true);
        edit->setFixedWidth(60);
        g->addWidget(edit, row, 2);
    };
    track(fg, 0, "开始", "f14_start", TrackBar2, "TrackBar2", Edit2, "Edit2");
    track(fg, 1, "结束", "f14_end", TrackBar1, "TrackBar1", Edit1, "Edit1");
    TrackBar1->setRange(0, 0);
    TrackBar2->setRange(0, 0);
    col->addWidget(frame);

    auto* control = named(new QGroupBox(QStringLiteral("Control"), this), "GroupBox3");
    auto* cg = new QGridLayout(control);
    track(cg, 0, "采集倍数", "f14_multiple", TrackBar3, "TrackBar3", Edit3, "Edit3");
    TrackBar3->setRange(-10, 10);
    TrackBar3->setValue(0);
    CheckBox1 = named(new QCheckBox(QStringLiteral("采集预览"), control), "CheckBox1");
    cg->addWidget(CheckBox1, 1, 0, 1, 3);
    flash_b2 = named(new QPushButton(QStringLiteral("采集"), control), "flash_b2");
    flash_b4 = named(new QPushButton(QStringLiteral("关闭"), control), "flash_b4");
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(flash_b2);
    row->addWidget(flash_b4);
    cg->addLayout(row, 2, 0, 1, 3);
    col->addWidget(control);
    col->addStretch(1);

    PopupMenu1 = named(new QMenu(this), "PopupMenu1");
    N1 = named(PopupMenu1->addAction(QStringLiteral("正常采集")), "N1");
    N2 = named(PopupMenu1->addAction(QStringLiteral("参照图采集")), "N2");

    // Belongs to no layout: it lies over the other controls, so its geometry is set by hand here
    // and again at each show.
    Panel2 = named(new QLabel(QStringLiteral("Media analysis img.."), this), "Panel2");
    Panel2->setAlignment(Qt::AlignCenter);
    Panel2->setStyleSheet(QStringLiteral("background: rgba(240, 240, 240, 180); font-weight: bold"));
    Panel2->setGeometry(rect());
    Panel2->hide();

    FPreviewForm = new QWidget(this, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
    FPreviewForm->setObjectName(QStringLiteral("FPreviewForm"));
    FPreviewForm->resize(100, 100);
    FPreviewForm->setStyleSheet(QStringLiteral("background: #87CEEB"));
    auto* pl = new QVBoxLayout(FPreviewForm);
    pl->setContentsMargins(0, 0, 0, 0);
    FPreviewImage = named(new QLabel(FPreviewForm), "Image");
    FPreviewImage->setAlignment(Qt::AlignCenter);
    FPreviewImage->setScaledContents(false);
    pl->addWidget(FPreviewImage);

    connect(SpeedButton1, &QToolButton::clicked, this, &VideoWindow::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &VideoWindow::SpeedButton2Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &VideoWindow::SpeedButton3Click);
    connect(TrackBar1, &QSlider::valueChanged, this, &VideoWindow::TrackBar1Change);
    connect(TrackBar2, &QSlider::valueChanged, this, &VideoWindow::TrackBar2Change);
    // A drag seeks once, where it is let go.
    connect(TrackBar1, &QSlider::sliderReleased, this, [this] { seekToBar(TrackBar1); });
    connect(TrackBar2, &QSlider::sliderReleased, this, [this] { seekToBar(TrackBar2); });
    connect(TrackBar3, &QSlider::valueChanged, this, &VideoWindow::TrackBar3Change);
    connect(trbSpeed, &QSlider::valueChanged, this, &VideoWindow::trbSpeedChange);
    connect(cboAudioDevice, &QComboBox::currentIndexChanged, this, &VideoWindow::cboAudioDeviceChange);
    // Resets through the slider, so trbSpeedChange updates the label and reloads the player. At 0
    // already, the slider sends no signal and nothing is reloaded.
    connect(btnSpeed, &QPushButton::clicked, this, [this] { trbSpeed->setValue(0); });
    connect(flash_b2, &QPushButton::clicked, this, &VideoWindow::flash_b2Click);
    connect(flash_b4, &QPushButton::clicked, this, &QWidget::close);
    connect(N1, &QAction::triggered, this, &VideoWindow::N1Click);
    connect(N2, &QAction::triggered, this, &VideoWindow::N2Click);
}

void VideoWindow::FormCreate()
{
    ff_start = false;
    stepMultiple = 0;
    stepPosition = 0;
    xfang = 1;
    fillAudioDevices();
}

void VideoWindow::applyLanguage(const QString& lang)
{
    const settings::LangFile ini(m_context.paths.langFile);
    applyCaptions(this, ini, lang,
                  {{"f14_start"}, {"f14_end"}, {"f14_multiple"}, {"CheckBox1", "f14_CheckBox1"}, {"flash_b2", "f14_capture"},
                   {"flash_b4", "f14_close"}, {"N1", "f14_N1"}, {"N2", "f14_N2"}});
}

QString VideoWindow::message(const char* cn, const char* en) const
{
    return lang::pick(m_context.language(), QString::fromUtf8(cn), QString::fromUtf8(en));
}

// m_analysing stays set until analysisDone runs in the window's thread, so the window still counts
// as busy after the counting thread has finished but its result is waiting in the queue.
bool VideoWindow::busy() const
{
    return m_analysing || m_capture != nullptr;
}

void VideoWindow::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    FormShow();
}

// Prepares the window for the file chosen now and starts the analysis. If the file can't be opened
// it returns early with ff_start false, so play, seek and capture requests are refused until a
// later show succeeds.
void VideoWindow::FormShow()
{
    applyLanguage(m_context.language());
    Project& p = m_context.project;
    // Frame numbers start at 0: with 12 frames the last is 11. An empty project gives 0 rather
    // than -1, and the timeline cursor is then left alone.
    p.lastFrameNumber = std::max(0, p.frameCountShown - 1);
    if (p.frameCountShown > 0)
        m_moveTimelineCursor(p.lastFrameNumber);
    // Captured frames go in after those the scene has at this moment; commitCapture moves this on
    // after each pass.
    frameAdded = int(p.currentScene().frames.size());
    ff_start = false;
    SpeedButton1->setEnabled(true);
    SpeedButton3->setEnabled(true);
    SpeedButton2->setEnabled(false);
    stepPosition = TrackBar3->value();
    Panel2->setGeometry(rect());
    Panel2->raise();
    Panel2->show();
    lblCurrentPTS->setText(QStringLiteral("Media analysis ing..."));
    lblCurrentPTS->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    m_path = m_mediaFile();
    xfang = 1;
    try {
        const media::MediaFile f(m_path);
        const QSize s = f.frameSize();
        in_bitmapW = s.width();
        in_bitmapH = s.height();
        m_fps = f.frameRate();
        m_hasSound = media::AudioDecoder::has_audio(m_path);
    } catch (const TavrinoError& e) {
        Panel2->hide();
        messageBox(QStringLiteral("Morvex"), QStringLiteral("文件调入失败\n") + e.message());
        return;
    }
    // Kept twice because N1Click overwrites xfang, while a reference capture later needs the step
    // computed here.
    xfang = m_showStep = media::pixel_step(in_bitmapW, in_bitmapH, p.grid.columns, p.grid.rows);
    analyse();
    Edit3->setText(QString::number(TrackBar3->value()));
}

// Starts the frame count on its own thread and returns at once; the result comes back through
// analysisDone.
void VideoWindow::analyse()
{
    // Must come first: assigning to m_analysis while an earlier thread is still joinable would end
    // the program. It also has to precede clearing the cancel flag, or the earlier thread could
    // miss its cancel.
    stopAll();
    ProgressBar1->setValue(0);
    FPreviewForm->hide();
    FPreviewImage->clear();
    m_analysing = true;
    m_cancelAnalysis = false;
    // The thread carries this number and a copy of the path, so it reads neither member while the
    // window may be changing them.
    const int generation = ++m_generation;
    // Counting reads the whole file when the container keeps no index: off
    // the user-interface thread, with a cancel.
    m_analysis = std::thread([this, generation, path = m_path] {
        qint64 count = 0;
        QString error;
        // An exception leaving a thread function ends the program, so failures are turned into
        // text and passed on with a count of 0.
        try {
            media::MediaFile f(path);
            count = f.countFrames(&m_cancelAnalysis);
        } catch (const TavrinoError& e) {
            error = e.message();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        // Queued to the window's thread, since widgets may only be touched there.
        QMetaObject::invokeMethod(
            this, [this, generation, count, error] { analysisDone(generation, count, error); }, Qt::QueuedConnection);
    });
}

// Finishes the analysis in the window's thread. A result whose generation is out of date belongs
// to a pass that stopAll has already joined and is dropped, so it can't end the newer one.
void VideoWindow::analysisDone(int generation, qint64 count, const QString& error)
{
    if (generation != m_generation)
        return;
    // The thread has already posted its result, so this wait is short; it leaves m_analysis free
    // for the next pass.
    if (m_analysis.joinable())
        m_analysis.join();
    m_analysing = false;
    Panel2->hide();
    if (count < 0)
        return;  // cancelled
    if (!error.isEmpty()) {
        messageBox(QStringLiteral("Morvex"), QStringLiteral("分析输出失败\n") + error);
        emit passEnded();
        return;
    }
    // Capped at 1073741824 so that the 64-bit count fits the int that the sliders and the progress
    // bar take.
    frameCountShown = int(std::min<qint64>(count, 1 << 30));
    FPreviewForm->setVisible(CheckBox1->isChecked());
    messageBox(QStringLiteral("Analysis"), QStringLiteral("Media analysis completed"));
    ff_start = true;
    for (QToolButton* b : {SpeedButton1, SpeedButton2, SpeedButton3})
        b->setEnabled(true);
    ProgressBar1->setRange(0, frameCountShown);
    // Changing range or value fires the sliders' change handlers. ff_start is already true and no
    // pass runs here, so without this flag seekToBar could reload the video for each change.
    m_settingBars = true;
    TrackBar1->setRange(0, frameCountShown);
    TrackBar2->setRange(0, frameCountShown);
    // The end bar goes to the last frame, so the whole video is selected up to its end. The start
    // bar keeps its earlier value, limited to the new range.
    TrackBar1->setValue(frameCountShown);
    m_settingBars = false;
    lblCurrentPTS->setStyleSheet(QStringLiteral("color: black"));
    lblCurrentPTS->setText(QStringLiteral("00:00:00.000"));
    Edit1->setText(QString::number(TrackBar1->maximum()));
    // ff_start is set by now, so the first picture also updates the progress bar and the time
    // label.
    loadVideo();
    emit passEnded();
}

// Pauses before seeking. While the handle is dragged, only the pause and the number take effect;
// the seek waits for the release. A change by keyboard seeks right away.
void VideoWindow::TrackBar1Change()
{
    SpeedButton3Click();
    seekToBar(TrackBar1);
    Edit1->setText(QString::number(TrackBar1->value()));
}

void VideoWindow::TrackBar2Change()
{
    SpeedButton3Click();
    seekToBar(TrackBar2);
    Edit2->setText(QString::number(TrackBar2->value()));
}

void VideoWindow::seekToBar(QSlider* bar)
{
    // Not while the bar is dragged, nor while a pass runs.
    if (m_settingBars || bar->isSliderDown() || !ff_start || busy())
        return;
    // Frames count from 1 for the player while the bar starts at 0, so 0 and 1 both mean the first
    // picture. A value of 300 loads the video at 299 frames past the start.
    loadVideo(std::max(1, bar->value()));
}

void VideoWindow::TrackBar3Change()
{
    // captureAt copies this into the settings when a pass starts, so moving the bar during a
    // capture affects only the next one.
    stepPosition = TrackBar3->value();
    Edit3->setText(QString::number(stepPosition));
}

// Puts the timeline on its last frame and opens the menu. popup() returns at once; the capture
// itself starts from N1 or N2.
void VideoWindow::flash_b2Click()
{
    Project& p = m_context.project;
    p.lastFrameNumber = std::max(0, p.frameCountShown - 1);
    if (p.frameCountShown > 0)
        m_moveTimelineCursor(p.lastFrameNumber);
    PopupMenu1->popup(flash_b2->mapToGlobal(QPoint(0, flash_b2->height())));
}

// Decodes the video at the grid's own size, one pixel for each cell.
void VideoWindow::N1Click()
{
    xfang = 1;
    captureAt(m_context.project.grid.columns, m_context.project.grid.rows);
}

void VideoWindow::N2Click()
{
    // The step computed on show, even after a normal capture set xfang to 1.
    xfang = m_showStep;
    // Decodes xfang times larger each way than the grid: a 64 by 32 grid with step 4 gives 256 by
    // 128 pixels.
    captureAt(m_context.project.grid.columns * xfang, m_context.project.grid.rows * xfang);
}

// Starts a capture pass and returns; drainCapture does the rest as frames arrive. Refused until
// the analysis has succeeded and while another pass runs.
void VideoWindow::captureAt(int W, int H)
{
    if (!ff_start || busy())
        return;
    SpeedButton3Click();
    Project& p = m_context.project;
    media::CaptureSettings s;
    s.gridW = p.grid.columns;
    s.gridH = p.grid.rows;
    // A width equal to the grid's means one pixel for each cell. A reference capture whose step is
    // 1 lands here too, with the same result.
    s.step = W == s.gridW ? 1 : xfang;
    s.start = TrackBar2->value();
    s.end = TrackBar1->value();
    s.multiple = stepPosition;
    s.whiteChannel = p.tools().canvas.editedChannel == 1;
    try {
        // Checked before any decoding: an upper bound of the frames this pass may take plus those
        // already in the scene, against the memory available now.
        media::check_capture_memory(media::capture_frame_bound(frameCountShown, s.start, s.end, s.multiple) +
                                        int64_t(p.currentScene().frames.size()),
                                    s.gridW, s.gridH, media::available_memory());
        m_pass.emplace(s, stepMultiple, 0);
        m_captured.clear();
        // Remembered at the start, so the frames join the scene the pass began in even if another
        // one is current when it ends.
        m_captureScene = p.currentSceneIndex;
        m_capture = std::make_unique<media::FramePump>(
            std::make_unique<media::VideoDecoder>(m_path, W, H),
            [this] { QMetaObject::invokeMethod(this, &VideoWindow::drainCapture, Qt::QueuedConnection); });
    } catch (const TavrinoError& e) {
        // The pass is set up before the decoder opens, so a failure there must drop it; otherwise
        // commitCapture would take it for a real one.
        m_pass.reset();
        messageBox(QStringLiteral("Morvex"), e.message());
        return;
    }
    Panel2->setText(QString());
    flash_b2->setEnabled(false);
}

// Takes what the pump has ready until it is empty, then waits for the next notification. A call
// still queued when the pass has ended finds no pump and returns.
void VideoWindow::drainCapture()
{
    if (!m_capture)
        return;
    media::DeliveredFrame f;
    for (;;) {
        const auto r = m_capture->take(f, false);
        if (r == media::FramePump::Take::Empty)
            return;
        if (r == media::FramePump::Take::End) {
            FOAWriteClose(m_capture->error());
            return;
        }
        FOAWriteFrame(f);
    }
}

// Shows the frame in the preview window if that is switched on and passes it to m_pass, which puts
// what it captures into m_captured. The project is not touched until the pass ends.
void VideoWindow::FOAWriteFrame(const media::DeliveredFrame& f)
{
    FPreviewForm->setWindowTitle(QStringLiteral("#%1").arg(f.n));
    if (CheckBox1->isChecked()) {
        FPreviewForm->resize(200, 200);
        FPreviewImage->setPixmap(QPixmap::fromImage(bgrImage(f).scaled(200, 200, Qt::KeepAspectRatio)));
        FPreviewForm->move(frameGeometry().topRight());
    }
    FPreviewForm->setVisible(CheckBox1->isChecked());
    try {
        m_pass->accept(f.n, f.bgr.data(), f.width, f.height, m_captured);
    } catch (const std::bad_alloc&) {
        m_capture->cancel();
        FOAWriteClose(QStringLiteral("Out of memory"));
        return;
    }
    // Limited to the maximum because QProgressBar ignores values outside its range, and the
    // decoder may deliver more frames than were counted.
    ProgressBar1->setValue(std::min(f.n, ProgressBar1->maximum()));
    frameCountShown = f.n;
}

// Ends a pass that ran out or failed. The pump goes first, so busy() is already false while the
// message is open and when passEnded is sent. Frames gathered before an error are still committed.
void VideoWindow::FOAWriteClose(const QString& error)
{
    m_capture.reset();
    flash_b2->setEnabled(true);
    FPreviewForm->setVisible(CheckBox1->isChecked());
    Panel2->hide();
    commitCapture();
    if (!error.isEmpty())
        messageBox(QStringLiteral("Morvex"), error);
    else
        messageBox(QStringLiteral("Morvex"), message("采集数据完成", "Data acquisition completed "));
    emit passEnded();
}

// Adds the collected frames to the scene the pass began in. Dropping m_pass makes a second call do
// nothing, so both FOAWriteClose and stopAll can call it.
void VideoWindow::commitCapture()
{
    if (!m_pass)
        return;
    // Adds up over the passes; it is not reset between them.
    zj += m_pass->captured();
    m_pass.reset();
    // One undoable edit per pass, also for a pass cut short.
    frameAdded = commit_captured_frames(m_context.project, m_captureScene, frameAdded, std::move(m_captured),
                                  QStringLiteral("Video capture"));
    // A vector that has been moved from has no guaranteed content, so it is emptied explicitly.
    m_captured.clear();
}

// Stops player, capture and analysis without a message or passEnded. Frames captured so far are
// still committed.
void VideoWindow::stopAll()
{
    m_playTimer.stop();
    m_sound->stop();
    m_playing = false;
    m_feed.reset();
    m_player.reset();
    if (m_capture) {
        m_capture->cancel();
        m_capture.reset();
        commitCapture();
    }
    if (m_analysis.joinable()) {
        m_cancelAnalysis = true;
        m_analysis.join();
        // The joined thread may have queued its result already; the new number makes analysisDone
        // ignore it. That is why m_analysing is cleared here.
        ++m_generation;
        m_analysing = false;
    }
}

// Pauses and releases the player, then ends any pass. This can wait briefly for the counting
// thread to notice its cancel.
void VideoWindow::closeEvent(QCloseEvent* e)
{
    SpeedButton3Click();
    SpeedButton2Click();
    stopAll();
    // Keeps player and capture locked until the next show has analysed its file.
    ff_start = false;
    // The preview is a window of its own, so it is hidden explicitly.
    FPreviewForm->hide();
    QWidget::closeEvent(e);
}
