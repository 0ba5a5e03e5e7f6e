/*
 * Shows the frames of the current scene as columns of two grids and plays them. The player, the
 * scroll bar and the first/last buttons draw nothing themselves: they move a grid cursor, the grid
 * reports the new cell through selectCell, and selectFrame stores the playhead and calls
 * showFrame. The playhead is m_project.lastFrameNumber, shared by the timer and manual selection,
 * while tools().canvas.editedChannel (0 or 1) decides whether cells of the first grid count. After
 * the frame list changes, refresh has to run so that the grids and the scroll bar get their new
 * width.
 */
#include "app/TimelinePanel.h"
#include "app/Icons.h"
#include "app/StatusBar.h"
#include "app/TimelineGrid.h"
#include "layout/LayoutEngine.h"
#include "document/Project.h"
#include "model/ViewSink.h"
#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

TimelinePanel::TimelinePanel(Project& project, StatusBar& status, QWidget* parent)
    : QWidget(parent), m_project(project), m_status(status)
{
    setObjectName(QStringLiteral("Panel5"));
    setMinimumHeight(100);

    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("Panel5_box"));
    box->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(3);
    auto button = [box](const char* name, const QString& text) {
        auto* b = new QToolButton(box);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setFixedSize(34, 34);
        b->setIconSize(QSize(22, 22));
        b->setAutoRaise(true);
        return b;
    };
    layer = button("layer", QStringLiteral("层"));
    layer->setFixedSize(34, 72);
    SpeedButton30 = button("SpeedButton30", {});
    SpeedButton30->setIcon(icons::tool(QStringLiteral("rgb")));
    SpeedButton30->setToolTip(QStringLiteral("RGB通道"));
    SpeedButton31 = button("SpeedButton31", {});
    SpeedButton31->setIcon(icons::tool(QStringLiteral("white")));
    SpeedButton31->setToolTip(QStringLiteral("W 第四通道"));
    // QToolButton has no signal for a double click, so both buttons send their events through this
    // panel's eventFilter.
    for (QToolButton* b : {SpeedButton30, SpeedButton31}) {
        b->setCheckable(true);
        b->installEventFilter(this);
    }
    auto* channels = new QButtonGroup(this);
    channels->addButton(SpeedButton30);
    channels->addButton(SpeedButton31);
    SpeedButton30->setChecked(true);
    Button3 = button("Button3", {});
    Button4 = button("Button4", {});
    Button5 = button("Button5", {});
    Button6 = button("Button6", {});
    for (QToolButton* b : {Button3, Button4, Button5, Button6})
        b->setIcon(icons::tool(b->objectName()));
    grid->addWidget(layer, 0, 0, 2, 1);
    grid->addWidget(SpeedButton30, 0, 1);
    grid->addWidget(SpeedButton31, 0, 2);
    grid->addWidget(Button5, 1, 1);
    grid->addWidget(Button3, 1, 2);
    grid->addWidget(Button4, 1, 3);
    grid->addWidget(Button6, 1, 4);

    StringGrid1 = new TimelineGrid(QStringLiteral("StringGrid1"), true, this);
    StringGrid2 = new TimelineGrid(QStringLiteral("StringGrid2"), false, this);
    StringGrid2->setEnabled(false);
    // The two grids scroll together so frame k sits in the same place in both.
    connect(StringGrid1->horizontalScrollBar(), &QScrollBar::valueChanged, StringGrid2->horizontalScrollBar(), &QScrollBar::setValue);
    // The two connections form a loop that ends by itself: QScrollBar emits valueChanged only when
    // the value really changes, so the echo from the other bar stops there.
    connect(StringGrid2->horizontalScrollBar(), &QScrollBar::valueChanged, StringGrid1->horizontalScrollBar(), &QScrollBar::setValue);
    ScrollBar1 = new QScrollBar(Qt::Horizontal, this);
    ScrollBar1->setObjectName(QStringLiteral("ScrollBar1"));
    ScrollBar1->setRange(0, 0);

    auto* grids = new QVBoxLayout;
    grids->setSpacing(2);
    grids->addWidget(StringGrid1);
    grids->addWidget(StringGrid2);
    grids->addWidget(ScrollBar1);
    grids->addStretch(1);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(6);
    row->addWidget(box);
    row->addLayout(grids, 1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(30);
    areaTimer = new QTimer(this);
    areaTimer->setObjectName(QStringLiteral("tim_mov"));
    areaTimer->setInterval(500);

    connect(Timer1, &QTimer::timeout, this, &TimelinePanel::Timer1Timer);
    // areaTick is itself a signal, so the tick is only passed on to whoever is connected to the
    // panel.
    connect(areaTimer, &QTimer::timeout, this, &TimelinePanel::areaTick);
    connect(Button3, &QToolButton::clicked, this, &TimelinePanel::Button3Click);
    connect(Button4, &QToolButton::clicked, this, &TimelinePanel::stopClick);
    connect(Button5, &QToolButton::clicked, this, &TimelinePanel::FirstClick);
    connect(Button6, &QToolButton::clicked, this, &TimelinePanel::lastClick);
    connect(SpeedButton30, &QToolButton::clicked, this, &TimelinePanel::SpeedButton30Click);
    connect(SpeedButton31, &QToolButton::clicked, this, &TimelinePanel::SpeedButton31Click);
    connect(StringGrid1, &TimelineGrid::selectCell, this, &TimelinePanel::StringGrid1SelectCell);
    connect(StringGrid2, &TimelineGrid::selectCell, this, &TimelinePanel::StringGrid2SelectCell);
    connect(StringGrid1, &TimelineGrid::fixedCellClick, this, &TimelinePanel::StringGrid1FixedCellClick);
    connect(ScrollBar1, &QScrollBar::valueChanged, this, &TimelinePanel::ScrollBar1Change);
}

int TimelinePanel::channel() const
{
    return m_project.tools().canvas.editedChannel;
}

bool TimelinePanel::sceneEmpty() const
{
    return m_project.currentScene().frames.empty();
}

void TimelinePanel::refresh()
{
    m_project.recount();
    StringGrid1->setColCount(m_project.frameCountShown);
    StringGrid2->setColCount(m_project.frameCountShown);
    // The columns are set before the maximum. If the bar stands beyond the new maximum, Qt lowers
    // its value and emits valueChanged, which runs ScrollBar1Change on the grids at once. Zero
    // frames give max(0, -1) = 0.
    ScrollBar1->setMaximum(std::max(0, m_project.frameCountShown - 1));
    CellDraw();
    m_status.setPanel(4, QStringLiteral("TotalFrames:%1").arg(m_project.frameCountShown));
}

bool TimelinePanel::CellDraw()
{
    m_project.recount();
    ScrollBar1->setMaximum(m_project.lastFrameNumber);
    StringGrid1->horizontalHeader()->viewport()->update();
    StringGrid1->setEnabled(m_project.frameCountShown >= 2);
    return true;
}

void TimelinePanel::reset()
{
    Timer1->stop();
    areaTimer->stop();
    m_project.frameCountShown = 0;
    // No columns: both cursors fall back to column 0 without showing anything.
    StringGrid1->setColCount(0);
    StringGrid2->setColCount(0);
}

void TimelinePanel::enableChannelGrid()
{
    // A channel value other than 0 or 1 would leave both grids disabled.
    StringGrid1->setEnabled(channel() == 0);
    StringGrid2->setEnabled(channel() == 1);
}

void TimelinePanel::playClick()
{
    Timer1->start();
}

void TimelinePanel::Button3Click()
{
    areaTimer->stop();
    Timer1->start();
}

void TimelinePanel::stopClick()
{
    // lastFrameNumber is left alone, so a later start goes on from the playhead and not from the
    // beginning.
    Timer1->stop();
}

void TimelinePanel::FirstClick()
{
    StringGrid1->setCol(0);
    StringGrid2->setCol(0);
}

void TimelinePanel::lastClick()
{
    // On a grid without columns this asks for column -1, a cell that moveTo ignores.
    StringGrid1->setCol(StringGrid1->ColCount() - 1);
    StringGrid2->setCol(StringGrid2->ColCount() - 1);
}

// One player step: moving the cursor to the playhead shows the frame through selectCell, then the
// playhead advances and wraps. With 3 frames it goes 0, 1, 2, and then 3 > 2 puts it back to 0.
// Since the position is read from lastFrameNumber on each tick, a cell picked by hand during
// playback becomes the new starting point. With no frames the tick does nothing, but the timer
// keeps running.
void TimelinePanel::Timer1Timer()
{
    const int n = int(m_project.currentScene().frames.size());
    if (n == 0)
        return;
    const int d = m_project.lastFrameNumber;
    if (channel() == 0) {
        // Row 1 is given explicitly because StringGrid1SelectCell drops row 0, the frame numbers.
        StringGrid1->moveTo(d, 1);
    } else {
        // On channel 1 the first grid only follows along: its handler rejects the cell, and the
        // move in StringGrid2 shows the frame.
        StringGrid1->setCol(d);
        StringGrid2->setCol(d);
    }
    // The handler moved the playhead to the frame it showed; step past it.
    m_project.lastFrameNumber += 1;
    if (m_project.lastFrameNumber > n - 1)
        m_project.lastFrameNumber = 0;
}

void TimelinePanel::SpeedButton30Click()
{
    m_project.tools().canvas.editedChannel = 0;
    // Matters when this is called without a click; the exclusive button group then releases the
    // other button. setChecked does not emit clicked, so the handler is not entered again.
    SpeedButton30->setChecked(true);
    StringGrid1->setEnabled(true);
    StringGrid2->setEnabled(false);
}

void TimelinePanel::SpeedButton31Click()
{
    m_project.tools().canvas.editedChannel = 1;
    SpeedButton31->setChecked(true);
    StringGrid1->setEnabled(false);
    StringGrid2->setEnabled(true);
}

// Toggles whole-row selection of the RGB grid. Turning it on clears it in the W grid, and the grid
// that loses it gets its cursor put on column 1, the second frame. That move is reported through
// selectCell like any other, so it can also change the playhead.
void TimelinePanel::SpeedButton30DblClick()
{
    if (StringGrid1->rowSelect()) {
        StringGrid1->setRowSelect(false);
        StringGrid1->moveTo(1, 1);
    } else {
        StringGrid1->setRowSelect(true);
        StringGrid2->setRowSelect(false);
        StringGrid2->moveTo(1, 0);
    }
}

void TimelinePanel::SpeedButton31DblClick()
{
    if (StringGrid2->rowSelect()) {
        StringGrid2->setRowSelect(false);
        StringGrid2->moveTo(1, 0);
    } else {
        StringGrid2->setRowSelect(true);
        StringGrid1->setRowSelect(false);
        StringGrid1->moveTo(1, 1);
    }
}

void TimelinePanel::StringGrid1SelectCell(int col, int row)
{
    // Passes only for channel 0 and row 1. On channel 1 the test asks for row 2, which this grid
    // does not have, so its cursor can move along with StringGrid2 without showing a frame.
    if (row != channel() + 1)
        return;
    selectFrame(col);
}

void TimelinePanel::StringGrid2SelectCell(int col, int)
{
    selectFrame(col);
}

void TimelinePanel::selectFrame(int k)
{
    const auto& frames = m_project.currentScene().frames;
    // The grids can briefly be wider than the scene (before a refresh).
    if (frames.empty() || k < 0 || size_t(k) >= frames.size())
        return;
    // Stored before drawing and before Timer1Timer gets control back, so the player steps on from
    // k. An index rejected above leaves the playhead where it was: with 5 frames, column 7 changes
    // nothing.
    m_project.lastFrameNumber = k;
    areaTimer->stop();
    m_project.tools().toolState.setMode(ToolNone);
    showFrame(frames[size_t(k)]);
}

// On a page other than 1 and 2 no frame is put anywhere, yet the repaint is still requested.
void TimelinePanel::showFrame(const Frame& frame)
{
    const bool white = channel() == 1;
    switch (page()) {
    case 1:
        m_project.showFrameOnGrid(frame, white);
        m_project.sink().updateSprites(m_project.engine->gridCells.sprites);
        break;
    case 2:
        if (!m_project.playbackControllers.empty())
            m_project.showFrameOnPlayback(frame, white);
        break;
    default:
        break;
    }
    emit repaintRequested();
}

void TimelinePanel::StringGrid1FixedCellClick()
{
    StringGrid1->moveTo(3, 1);
}

void TimelinePanel::ScrollBar1Change(int pos)
{
    // Code that changes the bar's range can also lead here, even while the scene has no frames.
    if (sceneEmpty())
        return;
    if (channel() == 0)
        StringGrid1->setCol(pos);
    else
        StringGrid2->setCol(pos);
}

void TimelinePanel::setPlayerHints(const QString& play, const QString& stop, const QString& first, const QString& last)
{
    Button3->setToolTip(play);
    Button4->setToolTip(stop);
    Button5->setToolTip(first);
    Button6->setToolTip(last);
}

bool TimelinePanel::eventFilter(QObject* o, QEvent* e)
{
    // The first click of the pair has already run the Click handler, so the channel is switched by
    // now. The event is only observed: the base class returns false and the button still handles
    // it.
    if (e->type() == QEvent::MouseButtonDblClick) {
        if (o == SpeedButton30)
            SpeedButton30DblClick();
        else if (o == SpeedButton31)
            SpeedButton31DblClick();
    }
    return QWidget::eventFilter(o, e);
}
