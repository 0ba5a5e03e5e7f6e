/*
 * Drives a tool window that previews an animation file and appends a chosen range of it to the
 * project. Each show asks for the media path again, loads the file into m_file and sets both
 * sliders to its full range; hiding the window drops it. The slider handlers keep the two number
 * fields in step, and the import takes its range from those fields, not from the sliders. Frame
 * indexes are 0-based inside and 1-based in the fields. Failures to read the file or to get memory
 * are reported through messageBox.
 */
#include "app/AnimationWindow.h"
#include "app/Captions.h"
#include "document/Project.h"
#include "app/WidgetHelpers.h"
#include "model/Language.h"
#include "model/Settings.h"
#include "model/errors.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

// The media file is held as a function, not a path, so every show and every import picks up the
// current choice.
AnimationWindow::AnimationWindow(const WindowContext& context, std::function<QString()> mediaFile)
    : QWidget(context.owner, Qt::Tool | Qt::WindowStaysOnTopHint), m_context(context), m_mediaFile(std::move(mediaFile))
{
    setObjectName(QStringLiteral("Form12"));
    setWindowTitle(QStringLiteral("*mvx *tol"));
    messageBox = [this](const QString& caption, const QString& text) { QMessageBox::information(this, caption, text); };
    buildUi();
}

void AnimationWindow::buildUi()
{
    setFixedSize(345, 484);
    auto* col = new QVBoxLayout(this);
    auto* dis = named(new QGroupBox(QStringLiteral("DIS"), this), "GroupBox1");
    auto* dl = new QVBoxLayout(dis);
    Image1 = named(new QLabel(dis), "Image1");
    Image1->setFixedSize(249, 193);
    dl->addWidget(Image1, 0, Qt::AlignHCenter);
    ProgressBar1 = named(new QProgressBar(dis), "ProgressBar1");
    // A range of 0 to 0 would make Qt draw a moving busy bar, so the idle bar gets 0 to 1.
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    dl->addWidget(ProgressBar1);
    col->addWidget(dis);

    auto* control = named(new QGroupBox(QStringLiteral("Control"), this), "GroupBox2");
    auto* g = new QGridLayout(control);
    // The widget pointers are taken by reference, so each call fills the members that the handlers
    // use later.
    auto track = [&](int row, QLabel*& label, const char* labelName, const char* caption, QSlider*& bar,
                     const char* barName, QLineEdit*& edit, const char* editName) {
        label = named(new QLabel(QString::fromUtf8(caption), control), labelName);
        bar = named(new QSlider(Qt::Horizontal, control), barName);
        bar->setRange(0, 0);
        edit = named(new QLineEdit(QStringLiteral("1"), control), editName);
        edit->setReadOnly(true);
        edit->setFixedWidth(60);
        g->addWidget(label, row, 0);
        g->addWidget(bar, row, 1);
        g->addWidget(edit, row, 2);
    };
    // The numbering crosses over: TrackBar1 (start) feeds Edit2, and TrackBar2 (end) feeds Edit1.
    // The change handlers and the import rely on this pairing.
    track(0, flash_l1, "flash_l1", "开始", TrackBar1, "TrackBar1", Edit2, "Edit2");
    track(1, flash_l2, "flash_l2", "结束", TrackBar2, "TrackBar2", Edit1, "Edit1");
    auto* buttons = new QHBoxLayout;
    f12_b1 = named(new QPushButton(QStringLiteral("减速"), control), "f12_b1");
    f12_b2 = named(new QPushButton(QStringLiteral("添加"), control), "f12_b2");
    f12_b3 = named(new QPushButton(QStringLiteral("加速"), control), "f12_b3");
    f12_b4 = named(new QPushButton(QStringLiteral("关闭"), control), "f12_b4");
    // The speed buttons have nothing to pace: shown, but without action.
    f12_b1->setEnabled(false);
    f12_b3->setEnabled(false);
    for (QPushButton* b : {f12_b1, f12_b2, f12_b3, f12_b4})
        buttons->addWidget(b);
    g->addLayout(buttons, 2, 0, 1, 3);
    col->addWidget(control);
    col->addStretch(1);

    connect(TrackBar1, &QSlider::valueChanged, this, &AnimationWindow::TrackBar1Change);
    connect(TrackBar2, &QSlider::valueChanged, this, &AnimationWindow::TrackBar2Change);
    connect(f12_b2, &QPushButton::clicked, this, &AnimationWindow::quickWriteFile);
    // Closing only hides the window, which also releases the loaded file through hideEvent; the
    // window can be shown again.
    connect(f12_b4, &QPushButton::clicked, this, &QWidget::close);
    fillBlack();
}

void AnimationWindow::applyLanguage(const QString& lang)
{
    const settings::LangFile ini(m_context.paths.langFile);
    const auto caption = [&](const char* section) { return ini.caption(QLatin1String(section), lang); };
    // Captions come first, because the tooltips below are built from the text the buttons have by
    // then.
    applyCaptions(this, ini, lang,
                  {{"flash_l1"}, {"flash_l2"}, {"f12_b1", "flash_b1"}, {"f12_b2", "flash_b2"}, {"f12_b3", "flash_b3"},
                   {"f12_b4", "flash_b4"}});
    // The speed buttons have no action; they say so instead of looking alive.
    for (QPushButton* b : {f12_b1, f12_b3})
        b->setToolTip(b->text() + caption("tip_unavailable"));
}

void AnimationWindow::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    FormShow();
}

void AnimationWindow::hideEvent(QHideEvent* e)
{
    m_file.reset();
    QWidget::hideEvent(e);
}

void AnimationWindow::FormShow()
{
    applyLanguage(m_context.language());
    openfile(m_mediaFile());
    // Loading shows no frame, so the preview stays black until a slider is moved.
    fillBlack();
}

void AnimationWindow::fillBlack()
{
    QPixmap black(Image1->size());
    black.fill(Qt::black);
    Image1->setPixmap(black);
}

// Shows the text in the current language, with the detail (an error message or a path) on a line
// of its own.
void AnimationWindow::fail(const QString& cn, const QString& en, const QString& detail)
{
    const lang::Message m = lang::message(m_context.language(), cn, en);
    messageBox(m.caption, m.text + QLatin1Char('\n') + detail);
}

// Any earlier file is dropped before loading, so after a failure m_file is empty, both sliders
// stand at 0 and both fields read 1.
bool AnimationWindow::openfile(const QString& path)
{
    m_file.reset();
    // Without the blockers, the range and value changes below would run the slider handlers and
    // draw frames during loading. The fields are therefore set by hand: with 40 frames the sliders
    // run from 0 to 39 and the fields read 1 and 40.
    const QSignalBlocker b1(TrackBar1), b2(TrackBar2);
    TrackBar1->setRange(0, 0);
    TrackBar2->setRange(0, 0);
    Edit2->setText(QStringLiteral("1"));
    Edit1->setText(QStringLiteral("1"));
    try {
        m_file = effects::load_animation(path);
    } catch (const TavrinoError& e) {
        fail(QStringLiteral("文件调入失败"), QStringLiteral("The file could not be read"), e.message());
        return false;
    } catch (const std::bad_alloc&) {
        fail(QStringLiteral("内存不足"), QStringLiteral("Not enough memory"), path);
        return false;
    }
    const int N = m_file->N;
    TrackBar1->setRange(0, N - 1);
    TrackBar2->setRange(0, N - 1);
    TrackBar1->setValue(0);
    TrackBar2->setValue(N - 1);
    Edit2->setText(QStringLiteral("1"));
    Edit1->setText(QString::number(N));
    return true;
}

void AnimationWindow::playOne(int c)
{
    if (!m_file || c < 0 || c >= m_file->N)
        return;
    const QImage frame = m_file->frame(c);
    // The frame is stretched to fill the label without keeping its proportions.
    Image1->setPixmap(QPixmap::fromImage(frame.scaled(Image1->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)));
}

void AnimationWindow::TrackBar1Change()
{
    Edit2->setText(QString::number(TrackBar1->value() + 1));
    if (m_file)
        playOne(TrackBar1->value());
}

void AnimationWindow::TrackBar2Change()
{
    Edit1->setText(QString::number(TrackBar2->value() + 1));
    if (m_file)
        playOne(TrackBar2->value());
}

// Runs the whole import within the click. Each way out emits importEnded, after the message if
// reading failed.
void AnimationWindow::quickWriteFile()
{
    Project& p = m_context.project;
    std::vector<Frame> frames;
    int s = 0, e = -1;
    try {
        // The file is read again: it may have changed since the show.
        const effects::AnimationFile a = effects::load_animation(m_mediaFile());
        // Turns the 1-based fields into 0-based indexes, capped to the file as it is now. With
        // fields 3 and 10 and a file that has shrunk to 6 frames, s is 2 and e is 5.
        s = std::min(a.N - 1, Edit2->text().toInt() - 1);
        e = std::min(a.N - 1, Edit1->text().toInt() - 1);
        ProgressBar1->setRange(0, std::max(0, std::min(a.N - 1, Edit1->text().toInt())));
        frameAdded = std::max(0, p.frameCountShown);
        const bool white = p.tools().canvas.editedChannel == 1;
        frames = effects::import_animation(a, s, e, p.grid.columns, p.grid.rows, white, [this](int k) {
            zj = k;
            ProgressBar1->setValue(k);
            // The event loop does not turn during the import, so the bar is painted directly, on
            // every 16th frame to limit the cost.
            if (k % 16 == 0)
                ProgressBar1->repaint();
        });
    } catch (const TavrinoError& err) {
        fail(QStringLiteral("文件调入失败"), QStringLiteral("The file could not be read"), err.message());
        emit importEnded();
        return;
    } catch (const std::bad_alloc&) {
        fail(QStringLiteral("内存不足"), QStringLiteral("Not enough memory"), m_mediaFile());
        emit importEnded();
        return;
    }
    ProgressBar1->setValue(std::max(e, 0));
    // Counted before the frames are moved away below: 12 frames shown plus 5 imported gives 17.
    frameAdded += int(frames.size());
    if (!frames.empty())
        p.appendFrames(QStringLiteral("Animation"), p.currentSceneIndex, std::move(frames));
    emit importEnded();
}
