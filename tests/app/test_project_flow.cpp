// Whole flows through the real windows: a project made with the new-project
// dialog, wired, given frames, saved, opened again and played; and the
// ways saving and opening can fail or be cancelled.
#include "AppFixture.h"
#include "app/ProgressRunner.h"
#include "app/SidePanel.h"
#include "app/StatusBar.h"
#include "app/NewProjectDialog.h"
#include "app/TimelineGrid.h"
#include "app/TimelinePanel.h"
#include "app/ToolPages.h"
#include "render/GlCanvas.h"
#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>

namespace {

// Colour of cell i in frame k of scene s: every cell and frame differ.
Colour cellColour(int s, int k, int i)
{
    // The casts keep the low eight bits: scene 0, frame 2, cell 5 gives 90, 5, 250, 14. Green and
    // blue repeat for cells 256 apart, and red wraps from frame 7 on (290 becomes 34), so colours
    // tell cells and frames apart only in small projects such as the 60-cell one.
    return {uint8_t(40 * k + 10 + s), uint8_t(i), uint8_t(255 - i), uint8_t(7 * k + s)};
}

Frame makeFrame(int s, int k, int cells)
{
    Frame f(static_cast<size_t>(cells));
    for (int i = 0; i < cells; ++i)
        f[size_t(i)] = cellColour(s, k, i);
    return f;
}

// What a light point carries through a save and an open.
struct PointRecord {
    // Indices of controller, port and point within the port. Keeping k makes the order of the
    // points along the wire part of the comparison, not just their places.
    int c, port, k;
    float col, row;
    PointAddress at;
    bool display, hasPoint;
    // The defaulted comparison takes every member, the two floats exactly, so a saved position has
    // to come back bit for bit equal in value, not merely close.
    bool operator==(const PointRecord&) const = default;
};

// Walks controllers, ports and points in stored order, so two results are equal only if the wiring
// order matches as well. A port without points adds nothing, which means an empty result can also
// come from controllers that have no points wired.
std::vector<PointRecord> layoutOf(const Project& p)
{
    std::vector<PointRecord> out;
    for (size_t c = 0; c < p.controllers.size(); ++c)
        for (size_t port = 0; port < p.controllers[c]->ports.size(); ++port) {
            const auto& dots = p.controllers[c]->ports[port].points;
            for (size_t k = 0; k < dots.size(); ++k)
                out.push_back({int(c), int(port), int(k), dots[k].cellPos.x, dots[k].cellPos.y, dots[k].address,
                               dots[k].display, dots[k].hasPoint});
        }
    return out;
}

// A file that cannot be opened and an empty file both give an empty array, so callers compare
// against contents read after a save they have asserted.
QByteArray bytesOf(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Flattens two levels, each top item followed by its children, first column only. Deeper items
// would not appear.
QStringList treeLabels(const QTreeWidget* t)
{
    QStringList out;
    for (int i = 0; i < t->topLevelItemCount(); ++i) {
        out << t->topLevelItem(i)->text(0);
        for (int k = 0; k < t->topLevelItem(i)->childCount(); ++k)
            out << t->topLevelItem(i)->child(k)->text(0);
    }
    return out;
}

}  // namespace

class ProjectFlow : public ViewAppFixture {
protected:
    // The delay is a static that tests set to 0. Resetting it here, rather than at the end of a
    // test, also covers a test that a failed ASSERT ends early, so the next test starts with the
    // default.
    void TearDown() override
    {
        ProgressRunner::showAfterMs = ProgressRunner::kDefaultShowAfterMs;
        ViewAppFixture::TearDown();
    }

    // A left click on the canvas view at the corner of boundary (row, col).
    void clickBoundary(int row, int col)
    {
        const CanvasGeometry& c = form->view.canvas;
        // Column goes with x and row with y. Each coordinate is cut to a whole pixel and moved one
        // pixel up and left: with origin 0 and spacing 16, boundary (6, 10) gives the point (159,
        // 95).
        const QPoint at(int(std::trunc(c.origin.x + float(col) * c.spacing)) - 1,
                        int(std::trunc(c.origin.y + float(row) * c.spacing)) - 1);
        QWidget* v = form->canvasView;
        // Each pair holds the event type and the buttons held after it. Qt reports the state after
        // the event, so the release has no button held although the left one caused it.
        for (auto [type, held] : {std::pair{QEvent::MouseMove, Qt::NoButton}, std::pair{QEvent::MouseButtonPress, Qt::LeftButton},
                                  std::pair{QEvent::MouseButtonRelease, Qt::NoButton}}) {
            // The changed button is separate from the held ones: none for a move, the left one for
            // both press and release.
            QMouseEvent e(type, QPointF(at), QPointF(v->mapToGlobal(at)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          held, Qt::NoModifier);
            // sendEvent delivers at once, so the view's handlers have run by the time
            // clickBoundary returns.
            QApplication::sendEvent(v, &e);
        }
    }

    MainWindow& startWindow()
    {
        MainWindow& f = start();
        f.show();
        auto* d = newNewProjectDialog(f);
        d->catalogueFile = QStringLiteral(TAVRINO_DATA_DIR "/Con_icType.dll");
        // Messages from the dialog are recorded in boxes, the list the tests check, instead of
        // opening a real box that would wait for a user.
        d->messageBox = [this](const QString& c, const QString& t) { boxes.push_back({c, t}); };
        f.registerToolWindow(QStringLiteral("TForm2"), d);
        QApplication::processEvents();
        return f;
    }

    template <typename T>
    T* inDialog(const char* name) const
    {
        // Finds the control by its Qt object name. EXPECT is used because ASSERT needs a function
        // returning void; a wrong name is therefore reported, but the null pointer still goes back
        // to the caller.
        T* w = form->toolWindow(QStringLiteral("TForm2"))->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // Fills the dialog by its controls' names and clicks OK.
    void newProject(const char* rows, const char* cols, int model, const char* perPort, const QString& file,
                    const QString& notes = {})
    {
        // The controls are filled after trigger() returns, so this relies on the action opening
        // the dialog without waiting for it to close.
        form->toolbar->m_new->trigger();
        QApplication::processEvents();
        inDialog<QComboBox>("cbb1")->setCurrentIndex(model);
        inDialog<QLineEdit>("edt2")->setText(QLatin1String(rows));
        inDialog<QLineEdit>("edt3")->setText(QLatin1String(cols));
        inDialog<QLineEdit>("edt4")->setText(QLatin1String(perPort));
        inDialog<QLineEdit>("edt1")->setText(file);
        inDialog<QPlainTextEdit>("redt2")->setPlainText(notes);
        auto* tree = inDialog<QTreeWidget>("TreeView1");
        // A failed ASSERT here or below leaves only newProject; the calling test carries on with
        // its next line.
        ASSERT_GT(tree->topLevelItemCount(), 0);
        // Picks the first entry of the first group, so every project made this way uses the same
        // chip.
        tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        // TAVRINO_SCREENSHOTS=<dir> keeps a picture of the filled dialog.
        if (const QByteArray shots = qgetenv("TAVRINO_SCREENSHOTS"); !shots.isEmpty()) {
            const QString shot = QDir(QString::fromLocal8Bit(shots)).filePath(QStringLiteral("new-project-dialog.png"));
            // An existing picture is kept, so only the first filled dialog is stored when several
            // tests or calls run.
            if (!QFileInfo::exists(shot))
                form->toolWindow(QStringLiteral("TForm2"))->grab().save(shot);
        }
        inDialog<QPushButton>("btn3")->click();
        QApplication::processEvents();
        // A hidden dialog is the sign that OK was accepted; input it refuses leaves it open.
        ASSERT_FALSE(form->toolWindow(QStringLiteral("TForm2"))->isVisible()) << "OK was refused";
    }

    // Appends straight to the project's data, so callers refresh the timeline themselves when they
    // check it. Colours are numbered from frame 0 on each call, whatever the scene already holds:
    // one frame and then 79 more gives 80 frames, the second equal to the first. The scene must
    // exist, as at() throws otherwise.
    void addFrames(int scene, int frames)
    {
        Project& p = form->project;
        for (int k = 0; k < frames; ++k)
            p.scenes.at(size_t(scene)).frames.push_back(makeFrame(scene, k, int(p.frame_size())));
    }

    QToolButton* tool(const char* name) const { return form->tool(QLatin1String(name)); }
};

TEST_F(ProjectFlow, NewWireFramesSaveOpenAndPlay)
{
    MainWindow& f = startWindow();
    const QString file = path(QStringLiteral("show/stage.mvx"));
    // QX-C: two ports of 40 points; 6 x 10 cells fill port 1 and 20 of port 2.
    newProject("6", "10", 3, "40", file, QStringLiteral("north wall"));
    // This reference stays in use across the second project and the reopening, which both replace
    // the contents of the same object. Whatever must be compared later has to be copied first.
    Project& p = f.project;
    ASSERT_EQ(p.engine->cellCount(), 60u);
    // The wording of this panel depends on how the project came about: 画布 for a new one here,
    // canvas after opening below.
    EXPECT_EQ(f.status->panel(0), QStringLiteral("[画布:6 X 10]"));
    const QString chip = p.chip.name;
    ASSERT_FALSE(chip.isEmpty());

    // "区域添加" → "S型横向", then a drag over the whole grid on the canvas.
    f.toolbar->S1->trigger();
    // Two full clicks mark opposite corners. Boundaries are numbered from 0, so (6, 10) lies past
    // the last row and column and the area takes in all 60 cells.
    clickBoundary(0, 0);
    clickBoundary(6, 10);
    ASSERT_EQ(p.controllers.size(), 1u);
    ASSERT_EQ(p.controllers[0]->ports[0].sprites.size(), 40u);
    ASSERT_EQ(p.controllers[0]->ports[1].sprites.size(), 20u);

    // Scene 1 has to be appended before it can take frames. Scene 0 is then made current again,
    // because the timeline and the frame total show the current scene.
    addFrames(0, 3);
    p.appendScene();
    addFrames(1, 2);
    p.setCurrentScene(0);
    f.side->refreshControllerTree2();
    f.timelineRefresh();
    // The total is that of the current scene, 3, not the 5 frames of both scenes.
    EXPECT_EQ(f.status->panel(4), QStringLiteral("TotalFrames:3"));

    // Copies, not references: the next project overwrites p before these are compared.
    const std::vector<PointRecord> layout = layoutOf(p);
    const std::vector<Frame> scene0 = p.scenes[0].frames, scene1 = p.scenes[1].frames;
    const ControllerType type = p.controllerType;
    const Chip ic = p.chip;

    f.toolbar->m_save->trigger();
    // The streamed text is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    ASSERT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
    const QDir dat(path(QStringLiteral("show/dat")));
    // 28 bytes for each of the 60 wired points, 1680 in all, with no room for a header.
    EXPECT_EQ(QFileInfo(dat.filePath(QStringLiteral("tcontroller.bin"))).size(), 60 * 28);
    // Frames times cells times four bytes: 3 * 60 * 4 = 720 here and 2 * 60 * 4 = 480 for the
    // second scene.
    EXPECT_EQ(QFileInfo(dat.filePath(QStringLiteral("mov0.bin"))).size(), 3 * 60 * 4);
    EXPECT_EQ(QFileInfo(dat.filePath(QStringLiteral("mov1.bin"))).size(), 2 * 60 * 4);
    EXPECT_FALSE(QFileInfo::exists(dat.filePath(QStringLiteral("bmp.bin")))) << "no picture, no picture file";

    // Something else is open when the project is opened again.
    newProject("4", "4", 2, "512", path(QStringLiteral("other.mvx")));
    // A different size from the saved project, so values left over from this one would show up in
    // the checks after opening.
    ASSERT_EQ(p.engine->cellCount(), 16u);
    f.toolbar->PageControl1->setCurrentIndex(1);

    ASSERT_TRUE(f.open(file));
    EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
    EXPECT_EQ(p.filePath, file);
    EXPECT_EQ(p.grid.rows, 6);
    EXPECT_EQ(p.grid.columns, 10);
    EXPECT_FLOAT_EQ(p.tools().canvas.spacing, 16);
    EXPECT_EQ(p.engine->cellCount(), 60u);
    EXPECT_EQ(layoutOf(p), layout);
    ASSERT_EQ(p.scenes.size(), 2u);
    // Compared inside EXPECT_TRUE, so a mismatch is reported without listing the colours of each
    // frame.
    EXPECT_TRUE(p.scenes[0].frames == scene0);
    EXPECT_TRUE(p.scenes[1].frames == scene1);
    EXPECT_EQ(p.currentSceneIndex, 0);
    EXPECT_EQ(p.controllerType.modelName, type.modelName);
    EXPECT_EQ(p.controllerType.modelIndex, 3);
    EXPECT_EQ(p.controllerType.portsPerController, 2);
    EXPECT_EQ(p.controllerType.pointsPerPort, type.pointsPerPort);
    // The number typed in the dialog is stored apart from pointsPerPort, and both have to survive
    // the round trip.
    EXPECT_EQ(p.controllerType.pointsPerPortTyped, 40);
    EXPECT_EQ(p.controllerType.remark, QStringLiteral("north wall"));
    EXPECT_EQ(p.chip.name, ic.name);
    EXPECT_EQ(p.chip.familyId, ic.familyId);

    EXPECT_EQ(f.status->panel(0), QStringLiteral("[canvas:6 X 10]"));
    EXPECT_EQ(f.status->panel(4), QStringLiteral("TotalFrames:3"));
    EXPECT_EQ(f.side->Button1->text(), chip);
    // The model name, then each port with its count of wired points; 60 cells at 40 per port split
    // into 40 and 20.
    EXPECT_EQ(treeLabels(f.side->TreeView1), (QStringList{type.modelName, "P1:40", "P2:20"}));
    EXPECT_EQ(f.side->TreeView2->topLevelItemCount(), 2);
    EXPECT_EQ(f.timeline->StringGrid1->ColCount(), 3);
    // The scroll bar counts frames from 0, so three frames give a maximum of 2.
    EXPECT_EQ(f.timeline->ScrollBar1->maximum(), 2);
    ASSERT_NE(f.canvasView, nullptr);
    EXPECT_EQ(f.canvasView->slotCount(GlCanvas::sDot), 60) << "the grid is uploaded to the view";

    // Overview page: the player, started and stepped through its buttons.
    f.toolbar->PageControl1->setCurrentIndex(2);
    QApplication::processEvents();  // the timeline panel takes its place
    ASSERT_EQ(p.playbackControllers.size(), 1u) << "the overview rebuilds the playback copy";
    // Goes to the end and back to the start before playing, since the loop below expects its first
    // tick to show frame 0.
    tool("last")->click();
    tool("First")->click();
    tool("play")->click();
    ASSERT_TRUE(f.timeline->Timer1->isActive());
    const int w = p.grid.columns;
    for (int tick = 0; tick < 4; ++tick) {
        // The handler is called directly, so the number of steps does not depend on real time.
        f.timeline->Timer1Timer();
        // Four ticks over three frames show 0, 1, 2 and 0 again, which covers the return to the
        // start.
        const int k = tick % 3;
        const QImage shown = f.canvasView->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        for (const auto& port : p.playbackControllers[0]->ports)
            for (size_t i = 0; i < port.sprites.size(); ++i) {
                // Sprites follow the wiring, not the cell numbering, so the cell is worked out
                // from the point's own position and the column count.
                const int cell = Project::cellIndexOf(port.points[i], w);
                const Colour want = cellColour(0, k, cell);
                const GlColour got = port.sprites[i].color;
                // Sprite colours are floats from 0 to 1; scaling by 255 and rounding brings back
                // the exact byte.
                ASSERT_EQ(std::lround(got.r * 255), want.r) << "tick " << tick << " cell " << cell;
                ASSERT_EQ(std::lround(got.g * 255), want.g) << "tick " << tick << " cell " << cell;
                ASSERT_EQ(std::lround(got.b * 255), want.b) << "tick " << tick << " cell " << cell;
                const QColor px = shown.pixelColor(int(port.sprites[i].pos.x) + 2, int(port.sprites[i].pos.y) + 2);
                // The three channel differences together may reach 6. Neighbouring cells differ by
                // only 2 in total, so the exact checks above tell cells apart, while this one
                // catches a wrong frame, where red is at least 40 off.
                ASSERT_LE(std::abs(px.red() - want.r) + std::abs(px.green() - want.g) + std::abs(px.blue() - want.b), 6)
                    << "tick " << tick << " cell " << cell << " shows (" << px.red() << "," << px.green() << ","
                    << px.blue() << ")";
            }
    }
    if (const QByteArray shots = qgetenv("TAVRINO_SCREENSHOTS"); !shots.isEmpty())
        f.grab().save(QDir(QString::fromLocal8Bit(shots)).filePath(QStringLiteral("project-flow-overview.png")));
    tool("stop")->click();
    EXPECT_FALSE(f.timeline->Timer1->isActive());
}

// A second save over an existing project replaces it; the first one's extra
// scene file stays on disk but is never read.
TEST_F(ProjectFlow, SavingAgainAfterOpeningKeepsOnlyWhatTheProjectHolds)
{
    MainWindow& f = startWindow();
    const QString file = path(QStringLiteral("again.mvx"));
    newProject("3", "3", 2, "512", file);
    addFrames(0, 2);
    f.project.appendScene();
    addFrames(1, 1);
    ASSERT_TRUE(f.savePrj());
    ASSERT_TRUE(f.open(file));
    // removeCurrentScene works on the selected scene, so scene 1 is selected first. Scene 0 is
    // then cut to its first frame, leaving less in both respects than the first save wrote.
    f.project.setCurrentScene(1);
    f.project.removeCurrentScene();
    f.project.scenes[0].frames.resize(1);
    ASSERT_TRUE(f.savePrj());
    ASSERT_TRUE(f.open(file));
    ASSERT_EQ(f.project.scenes.size(), 1u);
    EXPECT_EQ(f.project.scenes[0].frames.size(), 1u);
    // 3 x 3 gives the 9 cells; the surviving frame must be the original frame 0.
    EXPECT_TRUE(f.project.scenes[0].frames[0] == makeFrame(0, 0, 9));
    EXPECT_TRUE(boxes.empty());
}

// One way of damaging a saved project. The damage is a plain function pointer, so the lambdas
// given for it cannot capture anything. The name also becomes the test's suffix, which GoogleTest
// limits to letters, digits and underscores.
struct BrokenProject {
    const char* name;
    // Damages the saved project at mvx (its "dat" folder beside it).
    void (*damage)(const QString& mvx);
    const char* says;  // part of the message
};

// GoogleTest finds this overload by the argument's type and prints the name instead of the raw
// bytes of the struct.
void PrintTo(const BrokenProject& b, std::ostream* os)
{
    *os << b.name;
}

void replaceLine(const QString& mvx, int line, const QByteArray& text)
{
    QFile f(mvx);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = f.readAll().split('\n');
    f.close();
    // Lines are counted from 1 and must exist. Splitting at the line feed leaves the carriage
    // return on each line, so the new text gets one too and the file keeps its CR LF endings.
    lines[line - 1] = text + '\r';
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(lines.join('\n'));
}

class ProjectFlowBroken : public ProjectFlow, public ::testing::WithParamInterface<BrokenProject> {};

// A file that cannot be read gives one box naming it and what is wrong; the
// open project stays as it was, and so does the window.
TEST_P(ProjectFlowBroken, FailedOpenKeepsTheOpenProject)
{
    MainWindow& f = startWindow();
    const QString bad = path(QStringLiteral("bad/show.mvx"));
    newProject("5", "5", 2, "512", bad);
    addFrames(0, 4);
    ASSERT_TRUE(f.savePrj());
    GetParam().damage(bad);

    // Differs from the damaged project in size and frame count, 21 cells and 2 frames against 25
    // and 4, so a half-finished load would be noticed.
    newProject("3", "7", 3, "10", path(QStringLiteral("kept.mvx")));
    // The corners are given as column, then row, the reverse of clickBoundary; {7, 3} is the far
    // corner of 3 rows by 7 columns.
    f.project.engine->wireAreaRange(wiring::SAcross, wiring::TopLeft, {0, 0}, {7, 3});
    addFrames(0, 2);
    f.timelineRefresh();
    const std::vector<PointRecord> layout = layoutOf(f.project);
    const QString status = f.status->panel(0);

    EXPECT_FALSE(f.open(bad));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("提示"));
    // The text must name the damaged project's folder, whichever of its files is at fault.
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("bad/"))) << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains(QLatin1String(GetParam().says))) << boxes[0].text.toStdString();
    EXPECT_EQ(f.project.filePath, path(QStringLiteral("kept.mvx")));
    EXPECT_EQ(f.project.engine->cellCount(), 21u);
    EXPECT_EQ(layoutOf(f.project), layout);
    EXPECT_EQ(f.project.currentScene().frames.size(), 2u);
    EXPECT_EQ(f.status->panel(0), status);
    EXPECT_EQ(f.timeline->StringGrid1->ColCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ProjectFlowBroken,
    ::testing::Values(
        BrokenProject{"missing", [](const QString& mvx) { ASSERT_TRUE(QFile::remove(mvx)); }, "Cannot open"},
        BrokenProject{"rows_not_a_number", [](const QString& mvx) { replaceLine(mvx, 5, "five"); }, "not a whole number"},
        BrokenProject{"frames_missing_from_scene_file",
                      [](const QString& mvx) {
                          // Four frames of 25 cells took 400 bytes; cutting the file to 200 leaves
                          // two whole frames where four were saved.
                          QFile mov(QFileInfo(mvx).dir().filePath(QStringLiteral("dat/mov0.bin")));
                          ASSERT_TRUE(mov.resize(2 * 25 * 4));
                      },
                      "mov0.bin"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(ProjectFlow, NoticesOfAProjectWithoutItsFolderAreShownAndTheLoadGoesOn)
{
    MainWindow& f = startWindow();
    const QString file = path(QStringLiteral("lone/p.mvx"));
    newProject("2", "3", 2, "512", file);
    f.project.engine->wireAreaRange(wiring::SAcross, wiring::TopLeft, {0, 0}, {3, 2});
    ASSERT_TRUE(f.savePrj());
    // Takes away the folder with the wiring but leaves the project file, which is still enough for
    // open to succeed.
    ASSERT_TRUE(QDir(path(QStringLiteral("lone/dat"))).removeRecursively());
    ASSERT_TRUE(f.open(file));
    // The whole list is compared, so the texts, their order and the absence of a fourth box all
    // count.
    EXPECT_EQ(boxes, (std::vector<MessageRecord>{{"提示", "有控制器信息"}, {"提示", "no file tcontroller.bin"},
                                                 {"提示", "没有布局信息"}}));
    // The grid size survives without the folder, while the wiring is lost with it.
    EXPECT_EQ(f.project.engine->cellCount(), 6u);
    EXPECT_TRUE(layoutOf(f.project).empty());
}

TEST_F(ProjectFlow, SaveFailureNamesTheFileAndReportsNoSuccess)
{
    MainWindow& f = startWindow();
    newProject("2", "2", 2, "512", path(QStringLiteral("p.mvx")));
    // A folder where the project file should go.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("p.mvx")));
    // A folder already has the project's name, so the file cannot be written there.
    EXPECT_FALSE(f.savePrj());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(path(QStringLiteral("p.mvx")))) << boxes[0].text.toStdString();

    f.N3Click();
    boxes.clear();
    // Without a path the save is refused with a different caption. The list was emptied just
    // before, so the count of one belongs to this attempt alone.
    f.project.filePath.clear();
    EXPECT_FALSE(f.savePrj());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("warn"));
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("no file path"))) << boxes[0].text.toStdString();
}

// Cancelling in the progress dialog stops the work: the previous files and
// the open project stay as they were.
TEST_F(ProjectFlow, CancelledSaveAndOpenLeaveEverythingAsItWas)
{
    MainWindow& f = startWindow();
    const QString file = path(QStringLiteral("big/show.mvx"));
    // 65536 cells make each frame 262144 bytes, enough for a save of many frames to be interrupted
    // partway.
    newProject("256", "256", 2, "512", file);
    addFrames(0, 1);
    ASSERT_TRUE(f.savePrj());
    const QByteArray mvx = bytesOf(file);
    const QByteArray mov = bytesOf(path(QStringLiteral("big/dat/mov0.bin")));

    // With no delay the progress dialog appears at once, so there is one to cancel.
    ProgressRunner::showAfterMs = 0;
    auto cancelSoon = [this] {
        // The zero timer fires when events are next processed, which happens inside the save or
        // open that follows. It fires once and cancels the dialogs that exist at that moment, so
        // cancelSoon has to be called right before the work. Using the window as context drops the
        // call if the window is gone.
        QTimer::singleShot(0, form.get(), [this] {
            for (QProgressDialog* d : form->findChildren<QProgressDialog*>())
                d->cancel();
        });
    };
    addFrames(0, 79);  // 20 MB: written in several blocks
    cancelSoon();
    EXPECT_FALSE(f.savePrj());
    ASSERT_EQ(boxes.size(), 1u);
    // A cancelled save does give a box, with 取消 (cancel) in its text; a cancelled open, further
    // down, gives none.
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("取消"))) << boxes[0].text.toStdString();
    EXPECT_EQ(bytesOf(file), mvx);
    EXPECT_EQ(bytesOf(path(QStringLiteral("big/dat/mov0.bin"))), mov);
    QStringList leftovers;
    for (QDirIterator it(path(QStringLiteral("big")), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        leftovers << QFileInfo(it.next()).fileName();
    // QDirIterator promises no order, so the names are sorted before comparing. The exact list
    // shows that the cancelled save left no partial file behind.
    leftovers.sort();
    EXPECT_EQ(leftovers, (QStringList{"mov0.bin", "owner.txt", "show.mvx", "tcontroller.bin"}));
    EXPECT_TRUE(f.findChildren<QProgressDialog*>().isEmpty()) << "the progress dialog goes with the work";

    // The whole show saved, then a cancelled open keeps the project that is open.
    ProgressRunner::showAfterMs = ProgressRunner::kDefaultShowAfterMs;
    // No cancel is queued this time, so all 80 frames reach the disk.
    ASSERT_TRUE(f.savePrj());
    newProject("2", "2", 2, "512", path(QStringLiteral("small.mvx")));
    // Drops the box from the cancelled save, so the check below sees only what the open produces.
    boxes.clear();
    ProgressRunner::showAfterMs = 0;
    f.project.markSaved();  // the new project asks nothing before the open
    cancelSoon();
    EXPECT_FALSE(f.open(file));
    EXPECT_TRUE(boxes.empty()) << "a cancel is the user's own choice";
    EXPECT_EQ(f.project.engine->cellCount(), 4u);
    EXPECT_EQ(f.project.filePath, path(QStringLiteral("small.mvx")));

    ProgressRunner::showAfterMs = ProgressRunner::kDefaultShowAfterMs;
    ASSERT_TRUE(f.open(file));
    // The same file opens fully once nothing cancels it: 1 + 79 frames.
    EXPECT_EQ(f.project.currentScene().frames.size(), 80u);
}
