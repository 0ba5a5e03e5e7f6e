/*
 * Turns the memo's text and the window's controls into a moving picture and, on request, into
 * frames of the current scene. Each timer tick reads direction, offset, speed, font and colours
 * afresh and passes them to scroll; when that yields a new picture, it goes to the preview and,
 * while capturing, to the project as one joined series. The timer is started by showing the window
 * or starting a capture and stopped by pause, close or hide, which also end the capture. A capture
 * writes on only while scene, frame count and history are as its last append left them.
 */
#include "app/TextWindow.h"
#include "app/Captions.h"
#include "document/Project.h"
#include "app/WidgetHelpers.h"
#include "layout/LayoutEngine.h"
#include "model/Settings.h"
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QUndoStack>
#include <QVBoxLayout>

namespace {

// The colour list's standard colours, black first.
const QList<QPair<QString, QColor>>& standardColours()
{
    // Built once, on the first call; later calls return the same list by reference.
    static const QList<QPair<QString, QColor>> list{
        {QStringLiteral("Black"), QColor(0, 0, 0)},       {QStringLiteral("Maroon"), QColor(128, 0, 0)},
        {QStringLiteral("Green"), QColor(0, 128, 0)},     {QStringLiteral("Olive"), QColor(128, 128, 0)},
        {QStringLiteral("Navy"), QColor(0, 0, 128)},      {QStringLiteral("Purple"), QColor(128, 0, 128)},
        {QStringLiteral("Teal"), QColor(0, 128, 128)},    {QStringLiteral("Gray"), QColor(128, 128, 128)},
        {QStringLiteral("Silver"), QColor(192, 192, 192)}, {QStringLiteral("Red"), QColor(255, 0, 0)},
        {QStringLiteral("Lime"), QColor(0, 255, 0)},      {QStringLiteral("Yellow"), QColor(255, 255, 0)},
        {QStringLiteral("Blue"), QColor(0, 0, 255)},      {QStringLiteral("Fuchsia"), QColor(255, 0, 255)},
        {QStringLiteral("Aqua"), QColor(0, 255, 255)},    {QStringLiteral("White"), QColor(255, 255, 255)},
    };
    return list;
}

QIcon swatch(const QColor& c)
{
    QPixmap pm(16, 12);
    pm.fill(c);
    QPainter p(&pm);
    p.setPen(Qt::black);
    // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and height,
    // so the 16 by 12 rectangle is reduced to 15 by 11 to keep the right and bottom edges inside
    // the picture. The outline makes White visible in the list.
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    return QIcon(pm);
}

}  // namespace

TextWindow::TextWindow(const WindowContext& context, std::function<void(const Frame&)> preview,
                 std::function<void(int, const QString&)> showError)
    : QWidget(context.owner, Qt::Tool | Qt::WindowStaysOnTopHint),
      m_context(context),
      m_preview(std::move(preview)),
      m_showError(std::move(showError))
{
    setObjectName(QStringLiteral("Form13"));
    setWindowTitle(QStringLiteral("Word"));
    // Cancelling gives an empty optional, not the current font, so the caller can tell the two
    // apart.
    chooseFont = [this](const QFont& current) -> std::optional<QFont> {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, current, this);
        return ok ? std::optional<QFont>(f) : std::nullopt;
    };
    buildUi();
    Timer1.setInterval(30);
    connect(&Timer1, &QTimer::timeout, this, &TextWindow::Timer1Timer);
    // FormCreate
    scroll.ticksSinceMove = 0;
    scroll.textWidth = 0;
    scroll.textHeight = 0;
}

void TextWindow::buildUi()
{
    resize(358, 296);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(6, 6, 6, 6);
    auto* grid = new QGridLayout;
    ComboBox1 = named(new QComboBox(this), "ComboBox1");
    ColorBox1 = named(new QComboBox(this), "ColorBox1");
    // The colour is stored as the item's data, which background() reads back; name and swatch are
    // for display.
    for (const auto& [name, c] : standardColours())
        ColorBox1->addItem(swatch(c), name, c);
    ColorBox1->setCurrentIndex(0);
    grid->addWidget(ComboBox1, 0, 0, 1, 2);
    grid->addWidget(ColorBox1, 0, 2, 1, 2);
    // Adds one slider row and stores both widgets in the members passed by reference. The slider
    // begins at 0, which is the middle of -50 to 50 for the two offsets and the lowest value for
    // the speed.
    auto bar = [&](int row, QLabel*& label, const char* labelName, const char* caption, QSlider*& s, const char* name,
                   int lo, int hi) {
        label = named(new QLabel(QString::fromUtf8(caption), this), labelName);
        s = named(new QSlider(Qt::Horizontal, this), name);
        s->setRange(lo, hi);
        s->setValue(0);
        grid->addWidget(label, row, 0);
        grid->addWidget(s, row, 1, 1, 3);
    };
    bar(1, F13_StaticText1, "F13_StaticText1", "水平", TrackBar1, "TrackBar1", -50, 50);
    bar(2, F13_StaticText2, "F13_StaticText2", "垂直", TrackBar2, "TrackBar2", -50, 50);
    bar(3, F13_StaticText3, "F13_StaticText3", "速度", TrackBar3, "TrackBar3", 0, 100);
    col->addLayout(grid);
    Memo1 = named(new QPlainTextEdit(this), "Memo1");
    Memo1->setFont(effects::default_text_font());
    col->addWidget(Memo1, 1);
    auto* buttons = new QHBoxLayout;
    F13_b1 = named(new QPushButton(QStringLiteral("字体设置"), this), "F13_b1");
    F13_b2 = named(new QPushButton(QStringLiteral("采集"), this), "F13_b2");
    F13_b3 = named(new QPushButton(QStringLiteral("暂停"), this), "F13_b3");
    F13_b4 = named(new QPushButton(QStringLiteral("关闭"), this), "F13_b4");
    for (QPushButton* b : {F13_b1, F13_b2, F13_b3, F13_b4})
        buttons->addWidget(b);
    col->addLayout(buttons);
    // Called by hand because the colour was selected before the signals are connected; it gives
    // the memo its first background.
    ColorBox1Change();

    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TextWindow::pdcombox);
    connect(ColorBox1, &QComboBox::currentIndexChanged, this, &TextWindow::ColorBox1Change);
    connect(Memo1, &QPlainTextEdit::textChanged, this, &TextWindow::Memo1Change);
    connect(F13_b1, &QPushButton::clicked, this, &TextWindow::F13_b1Click);
    connect(F13_b2, &QPushButton::clicked, this, &TextWindow::F13_b2Click);
    connect(F13_b3, &QPushButton::clicked, this, &TextWindow::F13_b3Click);
    connect(F13_b4, &QPushButton::clicked, this, &TextWindow::F13_b4Click);
}

QColor TextWindow::background() const
{
    return ColorBox1->currentData().value<QColor>();
}

void TextWindow::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    FormShow();
}

// The order matters: applyLanguage refills the direction list with its signals blocked, so
// pdcombox has to run afterwards to set the sliders for the direction now selected.
void TextWindow::FormShow()
{
    capturing = false;
    applyLanguage(m_context.language());
    initialise();
    pdcombox();
}

void TextWindow::applyLanguage(const QString& lang)
{
    const bool en = lang == QLatin1String("en");
    // Both languages must list the directions in this order, since Timer1Timer turns the index
    // straight into a TextDirection: 0 left, 1 right, 2 up, 3 down. A language other than "en"
    // gets the Chinese list.
    const QStringList items = en ? QStringList{QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Up"),
                                               QStringLiteral("Down")}
                                 : QStringList{QStringLiteral("左"), QStringLiteral("右"), QStringLiteral("上"),
                                               QStringLiteral("下")};
    // Blocked because clearing and refilling would call pdcombox for indexes that do not last. The
    // direction goes back to left.
    ComboBox1->blockSignals(true);
    ComboBox1->clear();
    ComboBox1->addItems(items);
    ComboBox1->setCurrentIndex(0);
    ComboBox1->blockSignals(false);
    const settings::LangFile ini(m_context.paths.langFile);
    applyCaptions(this, ini, lang,
                  {{"F13_StaticText1"}, {"F13_StaticText2"}, {"F13_StaticText3"}, {"F13_b1", "f13_b1"}, {"F13_b2", "f13_b2"},
                   {"F13_b3", "f13_b3"}, {"F13_b4", "f13_b4"}});
}

void TextWindow::initialise()
{
    scroll.scrollOffset = 0;
    const CanvasGeometry& c = m_context.view.canvas;
    // Without a grid there is nothing to scroll on, so the timer is not started here.
    if (c.columns <= 0 || c.rows <= 0)
        return;
    // Starting before the resize is harmless: the timeout arrives through the event loop, after
    // this function has returned.
    Timer1.start();
    scroll.resize(c.columns, c.rows);
    scroll.clear(background());
}

// Text moving left or right can be shifted up or down, and the other way round, so one offset
// slider is enabled at a time. Timer1Timer chooses the slider it reads by the same rule, and the
// two must stay in step.
void TextWindow::pdcombox()
{
    const int d = ComboBox1->currentIndex();
    const bool across = d <= 1;  // left or right
    TrackBar2->setEnabled(across);
    TrackBar1->setEnabled(!across);
}

void TextWindow::ColorBox1Change()
{
    const QColor c = background();
    scroll.clear(c);
    QPalette pal = Memo1->palette();
    pal.setColor(QPalette::Base, c);
    // The memo's text colour is also the colour drawn on the canvas: Timer1Timer takes it from
    // this palette.
    pal.setColor(QPalette::Text, Qt::white);
    Memo1->setPalette(pal);
}

void TextWindow::Memo1Change()
{
    scroll.measure(Memo1->toPlainText(), Memo1->font());
}

void TextWindow::F13_b1Click()
{
    // A cancelled dialog keeps the font; the scroll bar is switched on either way.
    if (const std::optional<QFont> f = chooseFont(Memo1->font()))
        Memo1->setFont(*f);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

// Begins a new capture at the end of the current scene, with the text back at its start. Scene,
// frame count and history are recorded now because the first tick compares against them before it
// appends. A new series number keeps these frames from joining an earlier capture.
void TextWindow::F13_b2Click()
{
    commitCapture();
    Project& p = m_context.project;
    capturing = true;
    scroll.restart();
    m_capScene = p.currentSceneIndex;
    frameAdded = int(p.currentScene().frames.size());
    m_series = p.newFrameSeries();
    noteHistory();
    // Pause may have stopped the timer, so it is started again here.
    if (p.frame_size() > 0)
        Timer1.start();
}

void TextWindow::F13_b3Click()
{
    stopAndRefresh();
}

void TextWindow::F13_b4Click()
{
    // close() leads to closeEvent, which stops everything again; a second call changes nothing.
    stopAndRefresh();
    close();
}

void TextWindow::closeEvent(QCloseEvent* e)
{
    stopAndRefresh();
    QWidget::closeEvent(e);
}

// hide() sends no close event, so timer and capture are ended here as well.
void TextWindow::hideEvent(QHideEvent* e)
{
    Timer1.stop();
    commitCapture();
    QWidget::hideEvent(e);
}

void TextWindow::stopAndRefresh()
{
    Timer1.stop();
    commitCapture();
}

bool TextWindow::captureIntact() const
{
    // Another edit or a step through the history since "采集" leaves the
    // scene's end no longer ours.
    Project& p = m_context.project;
    // The range test stands before scenes is indexed, and the cast makes a negative scene number
    // fail it. Index and count are both needed: one undo moves the index from 7 to 6 while the
    // count stays 7.
    return p.currentSceneIndex == m_capScene && size_t(m_capScene) < p.scenes.size() &&
           p.scenes[size_t(m_capScene)].frames.size() == size_t(frameAdded) &&
           p.history().index() == m_capHistoryIndex && p.history().count() == m_capHistoryCount;
}

// Must follow each of the capture's own appends; otherwise the next tick would take that append
// for somebody else's edit and end the capture.
void TextWindow::noteHistory()
{
    m_capHistoryIndex = m_context.project.history().index();
    m_capHistoryCount = m_context.project.history().count();
}

void TextWindow::commitCapture()
{
    // Every tick's frame is already in the history, joined to the ticks
    // before it; what remains is to stop joining.
    capturing = false;
}

void TextWindow::Timer1Timer()
{
    Project& p = m_context.project;
    // With an empty memo the timer keeps running, so the picture starts moving as soon as text is
    // typed.
    if (Memo1->toPlainText().isEmpty())
        return;
    // The grid may have changed since the show.
    if (scroll.width() != p.grid.columns || scroll.height() != p.grid.rows)
        scroll.resize(p.grid.columns, p.grid.rows);
    effects::TextMotion m;
    // The clamp turns -1, a list with no selection, into left.
    m.direction = effects::TextDirection(std::clamp(ComboBox1->currentIndex(), 0, 3));
    // Relies on left and right coming before up and down in the enum. For up (2) the horizontal
    // slider is read, for right (1) the vertical one.
    m.offset = m.direction <= effects::TextDirection::Right ? TrackBar2->value() : TrackBar1->value();
    m.speed = TrackBar3->value();
    effects::TextLook look;
    look.font = Memo1->font();
    look.color = Memo1->palette().color(QPalette::Text);
    look.background = background();
    // False means no new picture on this tick, so nothing is previewed or captured. Frames
    // therefore follow the pictures, not the timer's ticks.
    if (!scroll.tick(m, look))
        return;
    m_preview(scroll.textColour());
    if (!capturing)
        return;
    // Another edit in between ends the capture: its frames so far stay an
    // edit of their own, below the other one.
    if (!captureIntact()) {
        commitCapture();
        return;
    }
    try {
        p.appendFramesInSeries(QStringLiteral("Text"), m_capScene, {scroll.textColour()}, m_series);
    } catch (const std::bad_alloc&) {
        // Stopped before the error box appears, so a timer event handled while it is open cannot
        // try another append.
        stopAndRefresh();
        m_showError(5, QStringLiteral("内存不足"));
        return;
    }
    // Keeps the expected count equal to the scene's: a capture begun at 10 frames expects 11 after
    // its first append.
    ++frameAdded;
    noteHistory();
}
