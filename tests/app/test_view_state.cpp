// What the window shows and how its tools are set belongs to the window:
// zooming, panning, the channel being edited and the tool leave the document
// unchanged, undo and redo leave them alone, and opening or creating a
// project resets only what it always reset.
#include "AppFixture.h"
#include "app/CanvasPanel.h"
#include "app/TimelinePanel.h"
#include "small_grid.h"
#include "document/ProjectFile.h"
#include <QToolButton>
#include <QtTest/QTest>

namespace {

class ViewStateWindow : public ViewAppFixture {
protected:
    // The window on an 8 x 8 project whose top-left 4 x 4 cells were wired
    // by one edit, then saved.
    MainWindow& window()
    {
        MainWindow& f = startShown();
        Project& p = f.project;
        EXPECT_TRUE(newSmallGrid(f, 8, 8, path(QStringLiteral("view.mvx"))));
        p.wireArea(1, 1, QPoint(0, 0), QPoint(4, 4));
        EXPECT_EQ(wiredPoints(p), 16);
        projectfile::savePrj(p);
        p.markSaved();
        f.updateTitle();
        return f;
    }

    void press(QKeySequence k)
    {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::keySequence(form.get(), k);
    }

    // Zoom in, pan, the W channel, the select tool and stacked placement,
    // each the way the user does it.
    void changeView(MainWindow& f)
    {
        press(QKeySequence(Qt::Key_Plus));
        ASSERT_EQ(f.view.canvas.spacing, 32);
        const QPointF before(f.view.canvas.origin.x, f.view.canvas.origin.y);
        f.Panel3MouseDown(Qt::MiddleButton, QPoint(100, 100));
        f.Panel3MouseMove(QPoint(130, 90));
        f.Panel3MouseUp(Qt::MiddleButton, QPoint(130, 90));
        ASSERT_EQ(QPointF(f.view.canvas.origin.x, f.view.canvas.origin.y), before + QPointF(30, -10));
        f.timeline->SpeedButton31->click();
        f.tool(QStringLiteral("select"))->click();
        f.tool(QStringLiteral("b_congdie"))->click();
        ASSERT_EQ(f.view.canvas.editedChannel, 1);
        ASSERT_EQ(f.view.toolState.currentMode(), ToolSelect);
        ASSERT_TRUE(f.view.canvas.stackedPlacement);
    }
};

struct Seen {
    float spacing, x, y;
    int channel, tool, selectType;
    bool stacked;
    bool operator==(const Seen&) const = default;
};

Seen seen(const MainWindow& f)
{
    const CanvasGeometry& c = f.view.canvas;
    return {c.spacing, c.origin.x, c.origin.y, c.editedChannel, int(f.view.toolState.currentMode()), c.selectScope,
            c.stackedPlacement};
}

}  // namespace

TEST_F(ViewStateWindow, ChangingTheViewIsNoEditAndUndoLeavesItAlone)
{
    MainWindow& f = window();
    Project& p = f.project;
    changeView(f);
    const Seen changed = seen(f);

    // The document is still as saved: nothing new in the history, no "*".
    EXPECT_EQ(p.history().count(), 1);
    EXPECT_TRUE(p.history().isClean());
    EXPECT_FALSE(f.windowTitle().endsWith(QLatin1Char('*'))) << f.windowTitle().toStdString();

    // Ctrl+Z takes back the wiring, not the view.
    press(QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(wiredPoints(p), 0);
    EXPECT_TRUE(seen(f) == changed) << "undo changed the view";
    press(QKeySequence(Qt::CTRL | Qt::Key_Y));
    EXPECT_EQ(wiredPoints(p), 16);
    EXPECT_TRUE(p.history().isClean());
    EXPECT_TRUE(seen(f) == changed) << "redo changed the view";

    // The undone and redone points lie where the view now shows their cells.
    const CellRecord& first = p.controllers[0]->ports[0].points[0];
    EXPECT_FLOAT_EQ(first.canvasPos.x, changed.x);
    EXPECT_FLOAT_EQ(first.canvasPos.y, changed.y);
}

TEST_F(ViewStateWindow, OpeningOrCreatingAProjectRefitsTheGridAndPutsTheToolsAway)
{
    MainWindow& f = window();
    const QString saved = f.project.filePath;
    struct Case {
        const char* name;
        std::function<bool(MainWindow&)> replace;
        int pointSize;  // a new canvas sets its point size; an opened project keeps the view's
    } cases[] = {
        {"open", [&](MainWindow& w) { return w.open(saved); }, 16},
        {"new canvas", [](MainWindow& w) { return w.newCanvas(); }, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        changeView(f);
        f.view.canvas.pointSize = 16;
        f.project.markSaved();  // no question about unsaved changes
        ASSERT_TRUE(c.replace(f));
        const CanvasGeometry& v = f.view.canvas;
        // Centred at spacing 16 in the panel, as the centring rule puts it.
        EXPECT_EQ(v.spacing, 16);
        EXPECT_FLOAT_EQ(v.origin.x, (float(f.Panel3->width()) - 8 * 16) / 2);
        EXPECT_FLOAT_EQ(v.origin.y, (float(f.Panel3->height()) - 8 * 16) / 2);
        EXPECT_EQ(v.pointSize, c.pointSize);
        EXPECT_EQ(f.view.toolState.currentMode(), ToolNone);
        EXPECT_FALSE(v.stackedPlacement);
        // The channel being edited and the selection scope are the user's.
        EXPECT_EQ(v.editedChannel, 1);
        EXPECT_EQ(v.selectScope, 1);
        EXPECT_EQ(f.project.grid.rows, 8);
        EXPECT_EQ(f.project.grid.columns, 8);
    }
}
