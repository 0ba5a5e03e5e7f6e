/*
 * Drives the frame timeline with synthetic mouse events and direct slot calls, then checks which
 * frame the canvas cells show. The fixture fills the scene with frames whose red value encodes
 * their number, lets the layout settle and swaps in a sink that counts uploads, so a test can tell
 * a repaint from a mere cursor move. Tests often change the scene's frame list directly and call
 * refresh() to bring grids, scroll bar and status text into step. Player ticks share
 * project.lastFrameNumber with frame selection: a tick shows that frame, then advances the number,
 * wrapping after the last.
 */
#include "AppFixture.h"
#include "app/TimelineGrid.h"
#include "app/TimelinePanel.h"
#include "app/StatusBar.h"
#include "app/ToolPages.h"
#include "model/ViewSink.h"
#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <cmath>

namespace {

// Counts uploads of the grid's render list and keeps the last one.
struct RecordingSink : ViewSink {
    int uploads = 0;
    std::vector<Sprite> last;
    void updateSprites(const std::vector<Sprite>& d) override
    {
        ++uploads;
        // Copies the list, so a test can inspect the upload even after the engine repaints its own
        // cells.
        last = d;
    }
};

// Frame k paints every cell red 10k+5 (so a shown colour names its frame),
// with a white channel of 200.
Colour colourOf(int k)
{
    // The red byte holds frame numbers up to 25 (red 255); frame 26 would wrap to 9 and read back
    // as another frame.
    return {uint8_t(10 * k + 5), 0, 0, 200};
}

// Inverse of colourOf: red 75 / 255 comes back as 75, minus 5 is 70, divided by 10 is frame 7.
// Rounding comes before the integer division, so a float just under 70 does not drop to 6. A black
// cell gives -5, which also divides to 0.
int frameShown(const GlColour& c)
{
    return int(std::lround(c.r * 255 - 5)) / 10;
}

// Sends the press and release straight to the viewport, because item views take mouse input there
// and visualRect() is in viewport coordinates. Column col counts from 0, like the frame index.
void click(TimelineGrid* g, int col)
{
    const QPoint at = g->visualRect(g->model()->index(0, col)).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, g->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, g->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(g->viewport(), &press);
    QApplication::sendEvent(g->viewport(), &release);
}

}  // namespace

class Timeline : public AppFixture {
protected:
    // A 4 x 5 grid, a scene of n frames published to the timeline, edit page.
    TimelinePanel& open(int frames, int page = 1)
    {
        MainWindow& f = start();
        f.resize(1191, 912);
        f.show();
        makeGrid(4, 5);
        // Each frame has 20 cells to match the 4 x 5 grid.
        for (int k = 0; k < frames; ++k)
            f.project.currentScene().frames.push_back(Frame(20, colourOf(k)));
        f.toolbar->PageControl1->setCurrentIndex(page);
        // The timeline coming in resizes the canvas, which re-centres the
        // grid; what the timeline shows is counted from then on.
        QApplication::processEvents();
        // The sink must be in place before refresh(), so that a refresh that painted a frame would
        // be counted; the tests rely on starting from 0 uploads.
        f.project.view = &sink;
        f.timeline->refresh();
        QApplication::processEvents();
        return *f.timeline;
    }

    // Frames built with colourOf are uniform, so one cell is enough to name the frame. It reads
    // the engine's cells, not the sink's copy.
    int gridFrame() const { return frameShown(form->project.engine->gridCells.sprites.at(7).color); }

    RecordingSink sink;
};

TEST_F(Timeline, RefreshPublishesTheSceneToGridsScrollBarAndStatus)
{
    TimelinePanel& t = open(12);
    EXPECT_EQ(form->project.frameCountShown, 12);
    EXPECT_EQ(t.StringGrid1->ColCount(), 12);
    EXPECT_EQ(t.StringGrid2->ColCount(), 12);
    // The bar counts from 0, so 12 frames end at 11, while the headers checked below count from 1.
    EXPECT_EQ(t.ScrollBar1->maximum(), 11);
    EXPECT_EQ(form->project.lastFrameNumber, 11);
    EXPECT_EQ(form->status->panel(4), QStringLiteral("TotalFrames:12"));
    auto* m = t.StringGrid1->model();
    for (int k : {0, 5, 11})
        EXPECT_EQ(m->headerData(k, Qt::Horizontal, Qt::DisplayRole).toInt(), k + 1);
    EXPECT_TRUE(t.StringGrid1->isEnabled());
    EXPECT_EQ(sink.uploads, 0) << "publishing shows no frame";

    form->project.currentScene().frames.resize(1);
    t.refresh();
    EXPECT_FALSE(t.StringGrid1->isEnabled()) << "one frame";
    EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::DisplayRole).toInt(), 1);
    // The maximum is 0 both for one frame and for none; it must not become -1 when the scene is
    // empty.
    EXPECT_EQ(t.ScrollBar1->maximum(), 0);

    form->project.currentScene().frames.clear();
    t.refresh();
    EXPECT_EQ(t.StringGrid1->ColCount(), 0);
    EXPECT_EQ(t.ScrollBar1->maximum(), 0);
    EXPECT_EQ(form->status->panel(4), QStringLiteral("TotalFrames:0"));
}

TEST_F(Timeline, PlayerLoopsEveryThirtyMilliseconds)
{
    TimelinePanel& t = open(3);
    EXPECT_EQ(t.Timer1->interval(), 30);
    t.lastClick();
    t.FirstClick();
    ASSERT_EQ(gridFrame(), 0);
    // Started by hand so that the check after the ticks has a running timer to find stopped.
    t.areaTimer->start();
    form->tool(QStringLiteral("play"))->click();
    EXPECT_TRUE(t.Timer1->isActive());
    std::vector<int> shown;
    // No event loop runs inside this loop, so the started timer cannot fire by itself and every
    // call is exactly one tick.
    for (int tick = 0; tick < 7; ++tick) {
        t.Timer1Timer();
        shown.push_back(gridFrame());
    }
    // The playhead starts on frame 0, already shown, so the first tick leaves 0 on the canvas and
    // steps on to 1. The third tick shows 2 and wraps the playhead to 0.
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 0, 1, 2, 0}));
    EXPECT_FALSE(t.areaTimer->isActive()) << "showing a frame stops the area tick";
    form->tool(QStringLiteral("stop"))->click();
    EXPECT_FALSE(t.Timer1->isActive());

    t.Button3->click();
    EXPECT_TRUE(t.Timer1->isActive());
    t.Button4->click();
    EXPECT_FALSE(t.Timer1->isActive());
}

TEST_F(Timeline, PlayerInWhiteModeShowsTheWhiteChannelAsGrey)
{
    TimelinePanel& t = open(3);
    t.SpeedButton31->click();
    EXPECT_EQ(form->view.canvas.editedChannel, 1);
    EXPECT_FALSE(t.StringGrid1->isEnabled());
    EXPECT_TRUE(t.StringGrid2->isEnabled());

    click(t.StringGrid1, 2);
    EXPECT_EQ(sink.uploads, 0) << "the RGB grid shows nothing while W is edited";
    click(t.StringGrid2, 2);
    ASSERT_EQ(sink.uploads, 1);
    // The white value 200 fills red, green and blue alike; frame 2's own red of 25 must not
    // appear.
    const GlColour grey{200 / 255.f, 200 / 255.f, 200 / 255.f, 0.5f};
    EXPECT_EQ(sink.last.at(7).color, grey);
    EXPECT_EQ(form->project.engine->gridCells.records.at(7).colour, grey);

    t.Timer1Timer();  // the playhead is on the frame shown: it only steps on, wrapping to 0
    EXPECT_EQ(sink.uploads, 1);
    EXPECT_EQ(form->project.lastFrameNumber, 0);
    t.Timer1Timer();  // both grids move; only the W grid shows the frame
    EXPECT_EQ(sink.uploads, 2);
    EXPECT_EQ(t.StringGrid1->Col(), 0);
    EXPECT_EQ(t.StringGrid2->Col(), 0);
    EXPECT_EQ(form->project.lastFrameNumber, 1);

    t.SpeedButton30->click();
    EXPECT_TRUE(t.StringGrid1->isEnabled());
    EXPECT_FALSE(t.StringGrid2->isEnabled());
    // The cells still hold grey 200, which would read as frame 19, so getting 1 proves the RGB
    // colours were painted again.
    click(t.StringGrid1, 1);
    EXPECT_EQ(gridFrame(), 1);
}

TEST_F(Timeline, SelectingAFrameCancelsTheCanvasTool)
{
    TimelinePanel& t = open(4);
    form->toolbar->S2->trigger();
    ASSERT_EQ(form->view.toolState.currentMode(), ToolArea2);
    click(t.StringGrid1, 3);
    EXPECT_EQ(form->view.toolState.currentMode(), ToolNone);
    EXPECT_EQ(form->project.lastFrameNumber, 3);
    EXPECT_EQ(gridFrame(), 3);
}

TEST_F(Timeline, WithoutFramesPlayScrollAndCellsChangeNothing)
{
    TimelinePanel& t = open(0);
    // Gives the playhead a known value, so any step made without frames would show up in the check
    // below.
    form->project.lastFrameNumber = 0;
    t.playClick();
    for (int tick = 0; tick < 3; ++tick)
        t.Timer1Timer();
    t.ScrollBar1Change(2);
    t.FirstClick();
    t.lastClick();
    t.StringGrid1FixedCellClick();
    EXPECT_EQ(form->project.lastFrameNumber, 0);
    EXPECT_EQ(sink.uploads, 0);

    // Grids wider than the scene (frames removed without a refresh) show nothing either.
    form->project.currentScene().frames.assign(3, Frame(20, colourOf(1)));
    t.refresh();
    // The grids keep their 3 columns while the scene is empty, so column 2 names a frame that no
    // longer exists. A column index has to be checked against the scene before the frame is read.
    form->project.currentScene().frames.clear();
    click(t.StringGrid1, 2);
    t.Timer1Timer();
    EXPECT_EQ(sink.uploads, 0);
}

TEST_F(Timeline, ScrollBarAndHeaderMoveTheGridOfTheEditedChannel)
{
    TimelinePanel& t = open(6);
    t.ScrollBar1->setValue(4);
    EXPECT_EQ(t.StringGrid1->Col(), 4);
    EXPECT_EQ(gridFrame(), 4);
    t.SpeedButton31Click();
    t.ScrollBar1->setValue(2);
    EXPECT_EQ(t.StringGrid2->Col(), 2);
    // The RGB grid stays at 4 while the bar moves the W grid, and the header press below starts
    // from there.
    EXPECT_EQ(t.StringGrid1->Col(), 4);
    t.SpeedButton30Click();

    QHeaderView* header = t.StringGrid1->horizontalHeader();
    // The press lands in section 0, yet the grid is expected to go from column 4 to 3, not to
    // column 0.
    const QPoint at(header->sectionViewportPosition(0) + 5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, header->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &press);
    EXPECT_EQ(t.StringGrid1->Col(), 3);
    EXPECT_EQ(t.StringGrid1->Row(), 1);
    EXPECT_EQ(gridFrame(), 3);
}

TEST_F(Timeline, DoubleClickOnAChannelButtonTogglesWholeRowSelection)
{
    TimelinePanel& t = open(5);
    click(t.StringGrid1, 2);
    t.SpeedButton30DblClick();
    EXPECT_TRUE(t.StringGrid1->rowSelect());
    EXPECT_EQ(t.StringGrid1->selectedColumns(), (std::pair{0, 4}));
    EXPECT_FALSE(t.StringGrid2->rowSelect());
    EXPECT_EQ(t.StringGrid2->Col(), 1);

    t.SpeedButton30DblClick();
    EXPECT_FALSE(t.StringGrid1->rowSelect());
    // Leaving whole-row selection puts the cursor on column 1, not back on column 2 that was
    // clicked before.
    EXPECT_EQ(t.StringGrid1->Col(), 1);
    EXPECT_EQ(t.StringGrid1->selectedColumns(), (std::pair{1, 1}));

    t.SpeedButton31DblClick();
    EXPECT_TRUE(t.StringGrid2->rowSelect());
    EXPECT_FALSE(t.StringGrid1->rowSelect());
    EXPECT_EQ(t.StringGrid2->selectedColumns(), (std::pair{0, 4}));
    t.SpeedButton31DblClick();
    EXPECT_FALSE(t.StringGrid2->rowSelect());
    EXPECT_EQ(t.StringGrid2->Col(), 1);

    // Whole-row selection outlives a refresh: it covers the frames added since.
    t.SpeedButton30DblClick();
    form->project.currentScene().frames.resize(8, Frame(20));
    t.refresh();
    EXPECT_EQ(t.StringGrid1->selectedColumns(), (std::pair{0, 7}));
    // Switches the selection off again, so the real double click below has to turn it on.
    t.SpeedButton30DblClick();

    // A real double click reaches the same toggle.
    const QPoint at = t.SpeedButton30->rect().center();
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, t.SpeedButton30->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(t.SpeedButton30, &dbl);
    EXPECT_TRUE(t.StringGrid1->rowSelect());
}

TEST_F(Timeline, OverviewPageColoursThePlaybackCopy)
{
    TimelinePanel& t = open(0, 0);
    // One controller with a point on row 2, column 3 (cell 13) of the 4 x 5 grid.
    ControllerType& type = form->project.controllerType;
    type.modelName = QStringLiteral("QX-B");
    type.portsPerController = 2;
    type.pointsPerPort = 1024;
    type.pointsPerPortTyped = 512;
    form->project.controllers.push_back(std::make_unique<Controller>(2, 1024, 512, type.modelName));
    CellRecord rec;
    // The position is column first, then row: 2 * 5 + 3 = 13, the cell coloured in the second
    // frame.
    rec.cellPos = {3, 2, 0};
    form->project.controllers[0]->ports[0].points.push_back(rec);
    form->project.controllers[0]->ports[0].sprites.push_back({});
    Frame f(20, Colour{});
    f[13] = {10, 20, 30, 255};
    // The first frame is black and only the second carries the colour, so the click on column 1
    // must bring it in.
    form->project.currentScene().frames = {Frame(20, Colour{}), f};
    form->toolbar->PageControl1->setCurrentIndex(2);
    t.refresh();
    ASSERT_EQ(form->project.playbackControllers.size(), 1u);

    click(t.StringGrid1, 1);
    EXPECT_EQ(form->project.playbackControllers[0]->ports[0].sprites[0].color, (GlColour{10 / 255.f, 20 / 255.f, 30 / 255.f, 0.5f}));
    // Playback paints a separate copy of the controllers; writing to the originals would leave
    // frame colours in the layout.
    EXPECT_EQ(form->project.controllers[0]->ports[0].sprites[0].color, GlColour{}) << "the layout keeps its own colours";
    EXPECT_EQ(sink.uploads, 0) << "the grid's cells are not repainted on the overview";
}

TEST_F(Timeline, AHundredThousandFramesOpenAndScrollToTheEnd)
{
    TimelinePanel& t = open(0);
    auto& frames = form->project.currentScene().frames;
    frames.assign(100000, Frame(20, colourOf(0)));
    // Only the last frame differs, so reading 7 proves the end was reached, and reading 0 at 50000
    // proves the canvas left it.
    frames.back() = Frame(20, colourOf(7));
    t.refresh();
    EXPECT_EQ(t.StringGrid1->ColCount(), 100000);
    EXPECT_EQ(t.ScrollBar1->maximum(), 99999);
    t.lastClick();
    EXPECT_EQ(t.StringGrid1->Col(), 99999);
    EXPECT_EQ(gridFrame(), 7);
    // Lets pending layout and scrolling finish before the cell's position is measured.
    QApplication::processEvents();
    EXPECT_TRUE(t.StringGrid1->viewport()->rect().intersects(t.StringGrid1->visualRect(t.StringGrid1->model()->index(0, 99999))))
        << "the last frame is scrolled into view";
    t.ScrollBar1->setValue(50000);
    EXPECT_EQ(t.StringGrid1->Col(), 50000);
    EXPECT_EQ(gridFrame(), 0);
}
