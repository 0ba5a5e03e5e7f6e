// The canvas in the real main window: mouse and wheel events sent to the
// view, checked in the layout and in the pixels the view shows.
#include "AppFixture.h"
#include "app/CanvasPanel.h"
#include "app/SidePanel.h"
#include "app/StatusBar.h"
#include "app/ModuleDialog.h"
#include "app/ToolPages.h"
#include "canvas_setup.h"
#include "render/GlCanvas.h"
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QApplication>
#include <QMouseEvent>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <cmath>

namespace {

using Cells = std::vector<std::pair<int, int>>;

// Colours expected in the grabbed image: magenta for the first wired point, red for the first
// controller's other points and white for selected ones.
const QColor kDesignBackground(0, 0, 30);
const QColor kMagenta(255, 0, 255);
const QColor kRed(128, 0, 0);
const QColor kWhite(255, 255, 255);

::testing::AssertionResult near(const QImage& img, QPoint p, QColor want, int tol = 3)
{
    // Compares each channel on its own and reports both colours on a mismatch. Pass a tolerance of
    // 0 where the pixel must be untouched background.
    const QColor got = img.pixelColor(p);
    if (std::abs(got.red() - want.red()) <= tol && std::abs(got.green() - want.green()) <= tol &&
        std::abs(got.blue() - want.blue()) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << p.x() << "," << p.y() << ") is (" << got.red() << ","
                                         << got.green() << "," << got.blue() << "), want (" << want.red() << ","
                                         << want.green() << "," << want.blue() << ")";
}

// A line drawn on integer coordinates may land on either neighbouring pixel.
bool litAcross(const QImage& img, QPoint p, QColor bg)
{
    // Compares exactly, without a tolerance, so even a faint blended edge on one of the three
    // pixels counts as lit.
    for (int dx = -1; dx <= 1; ++dx)
        if (img.pixelColor(p + QPoint(dx, 0)) != bg)
            return true;
    return false;
}

// Sends Qt events to the view inside a real MainWindow, then checks the project, the widgets and
// the grabbed pixels. Most tests begin with freshCanvas(), which at(), port() and cell() depend
// on; the others call chooseProject() and newCanvas() themselves, or test the window without a
// grid.
class CanvasWindowTest : public ViewAppFixture {
protected:
    void SetUp() override
    {
        // The base class sets up first, then start() supplies the window. Processing events after
        // show() lets pending show and layout work finish before a test reads widget sizes or
        // sends input.
        ViewAppFixture::SetUp();
        MainWindow& f = start();
        f.show();
        QApplication::processEvents();
    }

    // What the new-project dialog leaves before it asks for a fresh canvas.
    void chooseProject(int h, int w, int perPort = 512, int ports = 1)
    {
        Project& p = form->project;
        form->view.canvas.rows = h;
        form->view.canvas.columns = w;
        // Sets spacing and point size to known values, so sampling offsets hold: a point 8 pixels
        // wide reaches 4 from its centre, and a sample 2 pixels off still falls on it.
        p.tools().canvas.spacing = 16;
        p.tools().canvas.pointSize = 8;
        p.controllerType = canvasController(perPort, ports);
        p.chip.name = QStringLiteral("UCS1903");
    }
    void freshCanvas(int h, int w, int perPort = 512, int ports = 1)
    {
        chooseProject(h, w, perPort, ports);
        // An ASSERT_ returns from this helper alone, not from the calling test, and it requires
        // the helper to return void.
        ASSERT_TRUE(form->newCanvas());
        ASSERT_NE(form->canvasView, nullptr);
        ASSERT_EQ(form->project.view, form->canvasView);
    }

    GlCanvas& view() const { return *form->canvasView; }
    // Centre of cell (row, col) plus an offset, in view pixels.
    QPoint at(int row, int col, int off = 0) const
    {
        // Reads the live origin and spacing, so positions have to be computed again after a zoom.
        // The default offset is 0, the exact centre, unlike in the gesture tests.
        const auto& c = form->view.canvas;
        return {int(std::trunc(c.origin.x + float(col) * c.spacing)) + off,
                int(std::trunc(c.origin.y + float(row) * c.spacing)) + off};
    }
    // One pixel above and left of a cell centre rounds to that cell's own boundary index. A drag
    // from line(1, 1) to line(4, 3) therefore takes rows 1 to 3 and columns 1 to 2.
    QPoint line(int row, int col) const { return at(row, col, -1); }
    // Half a cell before grid line (row, col): off every point, same boundary index.
    QPoint gap(int row, int col) const { return at(row, col, -8); }

    static void mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton b)
    {
        // Qt's buttons() gives the state after the event: a press includes its own button, a
        // release no longer does, and these moves are plain hovering.
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(b) : Qt::NoButton;
        QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), b, held, Qt::NoModifier);
        // sendEvent delivers at once and returns after handling, so the event can live on the
        // stack and the result can be checked on the next line.
        QApplication::sendEvent(w, &e);
    }
    void move(QPoint p) { mouse(&view(), QEvent::MouseMove, p, Qt::NoButton); }
    void click(QPoint p, Qt::MouseButton b = Qt::LeftButton)
    {
        // Hovering first gives the canvas the mouse cell before the press, as a real pointer
        // would.
        move(p);
        mouse(&view(), QEvent::MouseButtonPress, p, b);
        mouse(&view(), QEvent::MouseButtonRelease, p, b);
    }
    void wheel(QPoint p, int delta)
    {
        move(p);
        // The turn is passed as the vertical angle delta, where 120 is one notch; the pixel delta
        // stays empty. The global position matters too, as the test with a wheel outside the panel
        // shows.
        QWheelEvent e(QPointF(p), QPointF(view().mapToGlobal(p)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view(), &e);
    }
    QImage grab(const char* shot = nullptr) const
    {
        // RGB32 carries no transparency, so exact comparisons with the opaque colours above do not
        // depend on the framebuffer's alpha.
        QImage img = view().grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        // Named images are written to disk just when the variable gives a folder; the image
        // returned to the test is the same either way.
        if (shot && qEnvironmentVariableIsSet("TAVRINO_SHOTS"))
            img.save(QDir(qEnvironmentVariable("TAVRINO_SHOTS")).filePath(QLatin1String(shot) + ".png"));
        return img;
    }
    Cells port(int c, int p) const
    {
        Cells out;
        // Reads the stored points rather than pixels, in wiring order, and turns x as column and y
        // as row into (row, column).
        for (const auto& rec : form->project.controllers.at(size_t(c))->ports.at(size_t(p)).points)
            out.emplace_back(int(rec.cellPos.y), int(rec.cellPos.x));
        return out;
    }
    const CellRecord& cell(int row, int col) const
    {
        // Row-major index: in the 20-column grid, cell (1, 2) is record 22.
        return form->project.engine->gridCells.records.at(size_t(row * form->project.grid.columns + col));
    }
};

// ---- fresh canvas ---------------------------------------------------------------

TEST_F(CanvasWindowTest, FreshCanvasBuildsTheGridOneControllerAndTheTree)
{
    freshCanvas(12, 20);
    const Project& p = form->project;
    EXPECT_EQ(p.engine->cellCount(), 240u);
    ASSERT_EQ(p.controllers.size(), 1u);
    EXPECT_TRUE(p.pictureColours.empty());
    EXPECT_EQ(form->status->panel(0), QStringLiteral("[画布:12 X 20]"));
    EXPECT_EQ(form->side->Button1->text(), QStringLiteral("UCS1903"));
    QTreeWidget* tree = form->side->TreeView1;
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("QX-B"));
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("P1:0"));
    // Centred in the panel.
    EXPECT_FLOAT_EQ(p.tools().canvas.origin.x, (float(form->Panel3->width()) - 20 * 16) / 2);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CanvasWindowTest, FreshCanvasFromAPictureKeepsItsColours)
{
    // Rows and columns are left at zero because the picture supplies them: QImage takes width
    // before height, so 5 x 3 becomes 3 rows of 5 columns with 15 colours.
    chooseProject(0, 0);
    form->project.controllerType.portsPerController = 2;
    QImage pic(5, 3, QImage::Format_RGB888);
    pic.fill(QColor(10, 200, 30));
    ASSERT_TRUE(form->newCanvas(pic));
    const Project& p = form->project;
    EXPECT_EQ(p.grid.rows, 3);
    EXPECT_EQ(p.grid.columns, 5);
    EXPECT_EQ(p.pictureColours.size(), 15u);
    EXPECT_EQ(form->status->panel(0), QStringLiteral("[画布:3 X 5]"));
    ASSERT_EQ(form->side->TreeView1->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(form->side->TreeView1->topLevelItem(0)->child(1)->text(0), QStringLiteral("P2:0"));
}

TEST_F(CanvasWindowTest, FreshCanvasFailuresShowTheirBoxes)
{
    chooseProject(0, 8);  // no rows
    EXPECT_FALSE(form->newCanvas());
    // A valid size is restored first, so that the second failure can come from nothing but the
    // empty picture.
    chooseProject(8, 8);
    EXPECT_FALSE(form->newCanvas(QImage()));
    EXPECT_EQ(boxes, (std::vector<MessageRecord>{{QStringLiteral("提示"), QStringLiteral("新建异常4")},
                                                 {QStringLiteral("提示"), QStringLiteral("新建异常")}}));
    form->N3Click();  // English boxes name the support address
    boxes.clear();
    chooseProject(0, 8);
    EXPECT_FALSE(form->newCanvas());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("mailto4:"))) << boxes[0].text.toStdString();
}

// ---- painting on the design page ---------------------------------------------------

TEST_F(CanvasWindowTest, SinglePointsShowTheirControllerColourAndTheFirstMagenta)
{
    freshCanvas(8, 8);
    EXPECT_TRUE(near(grab(), {3, 3}, kDesignBackground, 0));
    form->m_addpixClick();
    click(at(2, 2, 4));
    move(at(2, 3, 4));
    move(at(2, 4, 4));
    click(at(2, 4, 4));  // stops painting
    // After the closing click this move must paint nothing, which both the wiring list and the
    // background pixel at (5, 5) confirm.
    move(at(5, 5, 4));
    EXPECT_EQ(port(0, 0), (Cells{{2, 2}, {2, 3}, {2, 4}}));
    // The tree follows the new points.
    EXPECT_EQ(form->side->TreeView1->topLevelItem(0)->text(0), QStringLiteral("QX-B[1]"));
    const QImage img = grab("canvas_single_points");
    // The first point of the wiring is magenta, and the two after it take the controller's red.
    EXPECT_TRUE(near(img, at(2, 2, 2), kMagenta));
    EXPECT_TRUE(near(img, at(2, 3, 2), kRed));
    EXPECT_TRUE(near(img, at(2, 4, 2), kRed));
    EXPECT_TRUE(near(img, at(5, 5, 2), kDesignBackground, 0));
}

TEST_F(CanvasWindowTest, AreaDragWiresInSOrderAndShowsTheRubberBand)
{
    freshCanvas(8, 8);
    form->wiringPatternClick(1);
    click(line(1, 1));
    move(line(4, 3));
    EXPECT_EQ(form->status->panel(2), QStringLiteral("ADD {[1Row1Col][4Row3Col]}"));
    const QImage band = grab("canvas_rubber_band");
    // The band's left edge runs down the column of the first click, here
    // between two rows where no wiring will pass.
    const QPoint edge(line(1, 1).x(), (at(3, 1).y() + at(4, 1).y()) / 2);
    EXPECT_TRUE(litAcross(band, edge, kDesignBackground));
    click(line(4, 3));
    EXPECT_EQ(port(0, 0), (Cells{{1, 1}, {1, 2}, {2, 2}, {2, 1}, {3, 1}, {3, 2}}));
    const QImage img = grab();
    EXPECT_TRUE(near(img, at(1, 1, 2), kMagenta));
    EXPECT_TRUE(near(img, at(3, 2, 2), kRed));
    EXPECT_FALSE(litAcross(img, edge, kDesignBackground));  // band gone
}

TEST_F(CanvasWindowTest, SelectedPointsDrawWhiteUntilARightClick)
{
    freshCanvas(8, 8);
    form->wiringPatternClick(1);
    click(line(2, 1));
    click(line(3, 5));  // row 2, columns 1..4
    form->tool(QStringLiteral("select"))->click();
    ASSERT_EQ(form->view.toolState.currentMode(), ToolSelect);
    // Row 1 holds no points, so this click opens a rubber band instead of picking a point. The
    // band covers rows 1 to 3 and columns 2 to 3 and leaves columns 1 and 4 of the wired row out.
    click(line(1, 2));
    click(line(4, 4));  // rubber band over columns 2..3
    EXPECT_EQ(form->project.selection.size(), 2u);
    QImage img = grab("canvas_selected");
    EXPECT_TRUE(near(img, at(2, 2, 2), kWhite));
    EXPECT_TRUE(near(img, at(2, 3, 2), kWhite));
    EXPECT_TRUE(near(img, at(2, 4, 2), kRed));
    click(at(6, 6), Qt::RightButton);
    EXPECT_EQ(form->view.toolState.currentMode(), ToolNone);
    // The cancelled tool must also release its toolbar button, or the button would show a tool
    // that is no longer active.
    EXPECT_FALSE(form->tool(QStringLiteral("select"))->isChecked());
    img = grab();
    EXPECT_TRUE(near(img, at(2, 2, 2), kRed));
    EXPECT_TRUE(near(img, at(2, 3, 2), kRed));
    // The first point was outside the band and must still have its magenta after the colours of
    // the others are restored.
    EXPECT_TRUE(near(img, at(2, 1, 2), kMagenta));
}

TEST_F(CanvasWindowTest, ControllerNodeSelectsTheWholeController)
{
    freshCanvas(8, 8);
    form->wiringPatternClick(1);
    click(line(0, 0));
    click(line(1, 3));
    QTreeWidget* tree = form->side->TreeView1;
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    // visualItemRect gives viewport coordinates, which is why the events go to the tree's viewport
    // and not to the tree itself.
    const QPoint node = tree->visualItemRect(tree->topLevelItem(0)).center();
    mouse(tree->viewport(), QEvent::MouseButtonPress, node, Qt::LeftButton);
    mouse(tree->viewport(), QEvent::MouseButtonRelease, node, Qt::LeftButton);
    // The area from line (0, 0) to (1, 3) is row 0, columns 0 to 2: three points, selected
    // together by one click on the node.
    EXPECT_EQ(form->project.selection.size(), 3u);
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("P:3"));
    EXPECT_TRUE(near(grab(), at(0, 1, 2), kWhite));
    click(at(6, 6), Qt::RightButton);
    EXPECT_TRUE(near(grab(), at(0, 1, 2), kRed));
}

TEST_F(CanvasWindowTest, DragAndCommitMovesTheSelectionToOtherCells)
{
    freshCanvas(8, 8);
    form->wiringPatternClick(1);
    click(line(1, 1));
    click(line(2, 3));  // (1,1), (1,2)
    form->tool(QStringLiteral("select"))->click();
    click(line(0, 0));
    click(line(2, 3));  // both selected
    ASSERT_EQ(form->project.selection.size(), 2u);
    const QPoint grabAt = at(1, 1, 1);
    // The same click means something else on a selected point: it grabs the selection, where a
    // click off the points would open a new band.
    click(grabAt);  // on a selected point: drag
    // Two columns right and three rows down: (1, 1) goes to (4, 3) and (1, 2) to (4, 4). Both keep
    // their order on the port.
    const QPoint there = grabAt + QPoint(2 * 16, 3 * 16);
    move(there);
    click(there);  // commit
    EXPECT_FALSE(cell(1, 1).hasPoint);
    EXPECT_FALSE(cell(1, 2).hasPoint);
    EXPECT_TRUE(cell(4, 3).hasPoint);
    EXPECT_TRUE(cell(4, 4).hasPoint);
    EXPECT_EQ(port(0, 0), (Cells{{4, 3}, {4, 4}}));
    // Clears the selection first, since selected points draw white and would hide the colours
    // checked next.
    click(at(7, 7), Qt::RightButton);
    const QImage img = grab();
    EXPECT_TRUE(near(img, at(4, 3, 2), kMagenta));
    EXPECT_TRUE(near(img, at(4, 4, 2), kRed));
    EXPECT_TRUE(near(img, at(1, 2, 2), kDesignBackground, 0));
}

TEST_F(CanvasWindowTest, DeleteRemovesTheSelectedPoints)
{
    freshCanvas(8, 8);
    form->wiringPatternClick(1);
    click(line(0, 0));
    click(line(1, 4));
    form->tool(QStringLiteral("select"))->click();
    // line(0, 2) would lie one pixel from the centre of a wired point and pick it. Half a cell
    // away there is no point to hit, so a band opens, covering columns 2 and 3.
    click(gap(0, 2));
    click(line(1, 4));
    ASSERT_EQ(form->project.selection.size(), 2u);
    form->side->f1_b2->click();
    EXPECT_EQ(port(0, 0), (Cells{{0, 0}, {0, 1}}));
    EXPECT_TRUE(form->project.selection.empty());
    EXPECT_TRUE(near(grab(), at(0, 2, 2), kDesignBackground, 0));
}

// ---- modules ------------------------------------------------------------------------

TEST_F(CanvasWindowTest, ModuleDialogPreparesABlockThatAClickPlaces)
{
    freshCanvas(10, 10, 512, 2);
    auto* dlg = qobject_cast<ModuleDialog*>(form->toolWindow(QStringLiteral("TForm3")));
    ASSERT_NE(dlg, nullptr);
    form->moduleClick();
    ASSERT_TRUE(dlg->isVisible());
    EXPECT_TRUE(dlg->windowFlags() & Qt::Tool);
    EXPECT_EQ(dlg->f3_CheckBox1->text(), QStringLiteral("独立端口"));
    dlg->Edit1->setText(QStringLiteral("2"));  // rows
    dlg->Edit2->setText(QStringLiteral("3"));  // columns
    // Button 3 sets port direction 4 and button 6 sets layer mode 3, as the checks after the
    // dialog closes show.
    dlg->SpeedButton[3]->click();              // right-bottom
    dlg->SpeedButton[6]->click();              // Z across
    dlg->f3_CheckBox1->setChecked(true);
    dlg->f3_ok->click();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(form->view.toolState.currentMode(), ToolModule);
    EXPECT_EQ(form->view.toolState.modulePortDirection(), 4);
    EXPECT_EQ(form->view.toolState.stackedLayerMode(), 3);
    // The size is (columns, rows), so 2 rows and 3 columns from the two edits become (3, 2).
    EXPECT_EQ(form->gestures.moduleSize, QPoint(3, 2));
    ASSERT_EQ(form->gestures.modulePreview.size(), 6u);

    move(at(1, 1, 4));
    // Samples the preview's point in its second row and second column, one spacing right of and
    // below the mouse. The wide tolerance accepts a white that is not quite full.
    EXPECT_TRUE(near(grab("canvas_module_preview"), at(1, 1, 4) + QPoint(16, 16), kWhite, 60));
    click(at(1, 1, 4));
    click(at(1, 4, 4));  // its own port
    // Wiring begins at the right bottom cell, and each row runs from right to left: row 2 from
    // column 3 to 1, then row 1 likewise.
    EXPECT_EQ(port(0, 0), (Cells{{2, 3}, {2, 2}, {2, 1}, {1, 3}, {1, 2}, {1, 1}}));
    EXPECT_EQ(port(0, 1), (Cells{{2, 6}, {2, 5}, {2, 4}, {1, 6}, {1, 5}, {1, 4}}));
    EXPECT_TRUE(near(grab(), at(2, 3, 2), kMagenta));
}

TEST_F(CanvasWindowTest, ModuleDialogWithoutGridShowsGuidance)
{
    // No canvas has been made in this test, so the click has no grid to work on: it must show the
    // message and leave the dialog hidden.
    form->moduleClick();
    EXPECT_EQ(boxes, (std::vector<MessageRecord>{{QStringLiteral("提示"), QStringLiteral("新建或打开项目")}}));
    EXPECT_FALSE(form->toolWindow(QStringLiteral("TForm3"))->isVisible());
}

// ---- zoom and buffers -------------------------------------------------------------------

TEST_F(CanvasWindowTest, WheelZoomsAboutTheMouse)
{
    freshCanvas(8, 8);
    const QPoint mouse = at(3, 5, 3);
    // Works out the cell again on each call from the current origin and spacing, so equality with
    // the first result means that the grid stayed put under the mouse.
    const auto cellUnder = [&] { return LayoutEngine::cellAt(mouse, form->view.canvas); };
    const QPoint before = cellUnder();
    wheel(mouse, 120);
    EXPECT_EQ(form->view.canvas.spacing, 32);
    EXPECT_EQ(cellUnder(), before);
    wheel(mouse, 120);
    wheel(mouse, 120);
    // The spacing goes 64, 128 and 128 again: the last notch is at the limit and must move neither
    // the spacing nor the cell.
    wheel(mouse, 120);
    EXPECT_EQ(form->view.canvas.spacing, 128);
    EXPECT_EQ(cellUnder(), before);
    wheel(mouse, -120);
    EXPECT_EQ(form->view.canvas.spacing, 64);
    EXPECT_EQ(cellUnder(), before);
    // A wheel outside the canvas panel does nothing.
    QWheelEvent far(QPointF(1, 1), QPointF(form->Panel3->mapToGlobal(QPoint(-50, -50))), QPoint(), QPoint(0, 120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // The local position (1, 1) is inside the view, but the global one is 50 pixels outside the
    // panel. The unchanged spacing shows that the global position decides.
    QApplication::sendEvent(&view(), &far);
    EXPECT_EQ(form->view.canvas.spacing, 64);
}

TEST_F(CanvasWindowTest, RepeatedPaintsKeepTheBufferCountConstant)
{
    freshCanvas(8, 8);
    form->wiringPatternClick(1);
    click(line(0, 0));
    click(line(4, 4));
    // One paint before the counts are read, so that buffers created on first use belong to the
    // baseline. After that, paints must reuse them; one new buffer per paint would add five here.
    grab();
    const int buffers = view().liveBuffers();
    const int arrays = view().liveVertexArrays();
    for (int i = 0; i < 5; ++i) {
        move(at(i % 8, 2, 3));
        grab();
    }
    EXPECT_EQ(view().liveBuffers(), buffers);
    EXPECT_EQ(view().liveVertexArrays(), arrays);
}

TEST_F(CanvasWindowTest, MovesReportTheMouseAndItsCellAndRightClickRestoresTheAreaCursor)
{
    freshCanvas(8, 8);
    move(at(3, 5, 1));
    // The mouse panel prints y before x in pixels, and the cell panel counts from one: cell (3, 5)
    // reads 4Row6Col.
    EXPECT_EQ(form->status->panel(3), QStringLiteral("[%1,%2]").arg(at(3, 5, 1).y()).arg(at(3, 5, 1).x()));
    EXPECT_EQ(form->status->panel(1), QStringLiteral("[4Row6Col]"));

    const auto cursorImage = [&] { return form->Panel3->cursor().pixmap().toImage(); };
    const QImage area = form->loadCursor(QStringLiteral("12.cur"))->pixmap().toImage();
    const QImage single = form->loadCursor(QStringLiteral("sadd.cur"))->pixmap().toImage();
    // If the two cursor images were equal, the comparisons below would pass whether or not the
    // cursor changed.
    ASSERT_NE(area, single);
    form->s_addcirClick();
    EXPECT_EQ(cursorImage(), single);
    EXPECT_EQ(view().cursor().pixmap().toImage(), single);  // the view shows the panel's cursor
    click(at(6, 6), Qt::RightButton);
    EXPECT_EQ(cursorImage(), area);
}

// ---- new port, pages and failures -------------------------------------------------------

TEST_F(CanvasWindowTest, NewPortContinuesOnTheNextPortThenAtTheEndOfTheNextController)
{
    freshCanvas(8, 8, 512, 2);
    form->m_addpixClick();
    click(at(0, 0, 4));
    // A second click on the same cell ends the stroke, leaving one point on the port before the
    // next port is chosen.
    click(at(0, 0, 4));
    form->m_newportClick();
    // Choosing a new port keeps the painting tool active, so the next click wires straight away.
    EXPECT_EQ(form->view.toolState.currentMode(), ToolSinglePoint);
    click(at(1, 0, 4));
    click(at(1, 0, 4));
    form->m_newportClick();  // past the last port: a new controller
    click(at(2, 0, 4));
    click(at(2, 0, 4));
    EXPECT_EQ(port(0, 0), (Cells{{0, 0}}));
    EXPECT_EQ(port(0, 1), (Cells{{1, 0}}));
    ASSERT_EQ(form->project.controllers.size(), 2u);
    EXPECT_EQ(port(1, 0), (Cells{{2, 0}}));

    // Back to the first controller's last port through the tree, then on to
    // the existing second controller: wiring continues after its last point.
    QTreeWidgetItem* first = form->side->TreeView1->topLevelItem(0);
    form->TreeView1Click(first);  // adds the port nodes
    form->TreeView1Click(first->child(1));
    click(at(6, 6), Qt::RightButton);
    // The right click has dropped the tool, yet the next click wires a point: this command chooses
    // the painting tool again as well as the port.
    form->m_newportClick();
    click(at(3, 0, 4));
    click(at(3, 0, 4));
    EXPECT_EQ(port(1, 0), (Cells{{2, 0}, {3, 0}}));
    // The address is controller 1, port 0, point 1, all counted from zero: the new point follows
    // the one already on that port.
    EXPECT_EQ(cell(3, 0).address, (PointAddress{1, 0, 1}));
}

TEST_F(CanvasWindowTest, EditAndOverviewPagesPaintOnBlack)
{
    freshCanvas(8, 8);
    form->wiringPatternClick(1);
    click(line(1, 1));
    click(line(2, 3));
    // Page 0 is the design page, 1 the edit page and 2 the overview.
    form->toolbar->PageControl1->setCurrentIndex(2);
    QImage img = grab("canvas_overview");
    EXPECT_TRUE(near(img, {3, 3}, Qt::black, 0));
    EXPECT_TRUE(near(img, at(1, 2, 2), kRed));
    // A point added on the design page shows on the overview at once.
    form->toolbar->PageControl1->setCurrentIndex(0);
    form->m_addpixClick();
    // This click opens a stroke that no second click closes; changing pages has to cope with a
    // gesture still under way.
    click(at(5, 5, 4));
    form->toolbar->PageControl1->setCurrentIndex(2);
    img = grab();
    EXPECT_TRUE(near(img, at(5, 5, 2), kRed));
    form->toolbar->PageControl1->setCurrentIndex(1);
    EXPECT_TRUE(near(grab("canvas_edit"), {3, 3}, Qt::black, 0));
    // The painting tool chosen on the design page is no longer active after the page changes.
    EXPECT_EQ(form->view.toolState.currentMode(), ToolNone);
}

TEST_F(CanvasWindowTest, AFailingPressShowsItsErrorBox)
{
    chooseProject(8, 8);
    form->project.controllerType.portsPerController = 0;  // a controller that cannot take points
    // Creating the canvas succeeds even with no ports; the failure appears when the press tries to
    // wire a point. One whole click must give exactly one box and leave the cell empty.
    ASSERT_TRUE(form->newCanvas());
    form->m_addpixClick();
    click(at(2, 2, 4));
    EXPECT_EQ(boxes, (std::vector<MessageRecord>{{QStringLiteral("提示"), QStringLiteral("页面转换失败")}}));
    EXPECT_FALSE(cell(2, 2).hasPoint);
}

// ---- screenshots of the design page ----------------------------------------------------

TEST_F(CanvasWindowTest, DesignPageScreenshots)
{
    // A controller takes 2 * 40 = 80 points. The first area is 8 rows of 10 and fills one exactly;
    // the second is 11 rows of 10, 110 points, and needs more controllers.
    freshCanvas(16, 24, 40, 2);
    form->wiringPatternClick(1);
    click(line(1, 1));
    click(line(9, 11));
    form->wiringPatternClick(4);
    click(line(1, 12));
    click(line(12, 22));
    form->m_addpixClick();
    click(at(13, 3, 4));
    move(at(13, 6, 4));
    click(at(13, 6, 4));
    click(at(14, 14), Qt::RightButton);
    ASSERT_GE(form->project.controllers.size(), 2u);
    const QImage small = grab("canvas-design");
    EXPECT_TRUE(near(small, {2, 2}, kDesignBackground, 0));
    // Zoom in until labels show, about a point near the wired area's corner.
    const QPoint about = at(2, 2, 2);
    // Three notches double the spacing from 16 to 32, 64 and 128. The image is just required to
    // differ from the smaller one; the saved shots are there for looking at.
    for (int i = 0; i < 3; ++i)
        wheel(about, 120);
    EXPECT_EQ(form->view.canvas.spacing, 128);
    const QImage big = grab("canvas-design-zoom");
    EXPECT_NE(big, small);
}

}  // namespace

// ---- history -------------------------------------------------------------------

class CanvasHistoryTest : public CanvasWindowTest {
protected:
    void key(int k, Qt::KeyboardModifiers mods)
    {
        // Qt runs window shortcuts just for the active window, so the form is made active before
        // the key is sent.
        QApplication::setActiveWindow(form.get());
        form->activateWindow();
        QTest::keyClick(form.get(), Qt::Key(k), mods);
    }
    // Finds the action by object name. The result is null for an unknown name and the callers use
    // it unchecked, so names must match those set in the window.
    QAction* action(const char* name) const { return form->findChild<QAction*>(QLatin1String(name)); }
    // Top-level nodes stand for controllers, so this shows whether the tree follows controllers
    // added or removed by undo and redo.
    int treeNodes() const { return form->side->TreeView1->topLevelItemCount(); }
};

TEST_F(CanvasHistoryTest, AreaWiringByMouseIsUndoneAndRedoneByTheKeyboard)
{
    // 4 points a port, one port: the 6 points of the area need two controllers.
    freshCanvas(8, 8, 4, 1);
    ASSERT_EQ(treeNodes(), 1);
    EXPECT_FALSE(action("m_undo")->isEnabled());
    EXPECT_FALSE(action("m_redo")->isEnabled());
    form->wiringPatternClick(1);
    click(line(1, 1));
    click(line(4, 3));
    ASSERT_EQ(form->project.controllers.size(), 2u);
    EXPECT_EQ(treeNodes(), 2);
    EXPECT_TRUE(near(grab(), at(1, 1, 2), kMagenta));
    EXPECT_TRUE(action("m_undo")->isEnabled());
    EXPECT_EQ(action("m_undo")->text(), QStringLiteral("撤销 区域添加"));

    key(Qt::Key_Z, Qt::ControlModifier);
    // Undo takes back the controller that the wiring had to add along with the points, leaving the
    // single empty one of the fresh canvas.
    EXPECT_EQ(form->project.controllers.size(), 1u);
    EXPECT_TRUE(form->project.controllers[0]->ports[0].points.empty());
    EXPECT_EQ(treeNodes(), 1);
    EXPECT_TRUE(near(grab(), at(1, 1, 2), kDesignBackground, 0));
    // Creating the canvas is not a step of the history, so one undo reaches its beginning.
    EXPECT_FALSE(action("m_undo")->isEnabled());
    EXPECT_EQ(action("m_redo")->text(), QStringLiteral("重做 区域添加"));

    key(Qt::Key_Y, Qt::ControlModifier);
    // Redo splits the S order as before: the first four cells fill controller 0 and the last two
    // go to controller 1.
    EXPECT_EQ(port(0, 0), (Cells{{1, 1}, {1, 2}, {2, 2}, {2, 1}}));
    EXPECT_EQ(port(1, 0), (Cells{{3, 1}, {3, 2}}));
    EXPECT_EQ(treeNodes(), 2);
    const QImage img = grab();
    EXPECT_TRUE(near(img, at(1, 1, 2), kMagenta));
    EXPECT_TRUE(near(img, at(2, 2, 2), kRed));

    // Ctrl+Shift+Z redoes as well; English captions carry the English name.
    key(Qt::Key_Z, Qt::ControlModifier);
    form->N3Click();
    // The captions are rebuilt here after the language switch, so that the redo text is checked in
    // English.
    form->updateHistoryActions();
    EXPECT_EQ(action("m_redo")->text(), QStringLiteral("Redo Add area"));
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form->project.controllers.size(), 2u);
}

TEST_F(CanvasHistoryTest, TitleStarFollowsEditsSaveAndUndo)
{
    chooseProject(6, 6);
    form->project.filePath = path(QStringLiteral("show.mvx"));
    ASSERT_TRUE(form->newCanvas());
    // The title is the file name without folder and extension, and a fresh canvas counts as
    // unchanged.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("show"));
    form->m_addpixClick();
    // A stroke runs from one click to the next; it is one command.
    click(at(2, 2));
    move(at(2, 3));
    click(at(2, 3));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("show*"));
    // Two points were painted, but the stroke between the two clicks is stored as a single
    // command.
    EXPECT_EQ(form->project.history().count(), 1);
    ASSERT_TRUE(form->savePrj());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("show"));
    click(at(3, 3));
    click(at(3, 3));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("show*"));
    key(Qt::Key_Z, Qt::ControlModifier);
    // Undoing the stroke made after the save returns to the saved state, so the star goes away
    // although nothing was saved again.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("show"));
    key(Qt::Key_Z, Qt::ControlModifier);
    // A further undo goes back past the save. The project again differs from the file, so the star
    // returns.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("show*"));
}
