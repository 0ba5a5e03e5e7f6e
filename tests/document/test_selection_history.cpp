// Selecting is no edit: it leaves the history, the saved state and the saved
// bytes alone, while deleting and moving what is selected stay undoable.
#include "history_util.h"
#include "layout/CanvasGestures.h"
#include "layout/PointEditor.h"

namespace {

using histtest::consistent;
using histtest::saved;

// A 4 × 5 grid on QX-E (8 ports of 4 points): rows 0 and 1 wired, 10 points
// in ports C0P0 (4), C0P1 (4), C0P2 (2).
class Selecting : public ::testing::Test {
protected:
    void SetUp() override
    {
        p = histtest::blank(4, 5, QX_E, 4);
        p->wireArea(1, 1, {0, 0}, {5, 2});
        ASSERT_EQ(points(), 10u);
        p->markSaved();
        start = saved(*p);
        startCount = p->history().count();
    }

    size_t points() const
    {
        size_t n = 0;
        for (const auto& c : p->controllers)
            for (const auto& port : c->ports)
                n += port.points.size();
        return n;
    }
    LayoutEngine& e() { return *p->engine; }
    PointEditor& ed() { return e().editor(); }
    QPoint centre(int r, int c) const
    {
        const Point3 at = p->engine->gridCells.records.at(size_t(r) * 5 + size_t(c)).canvasPos;
        return {int(at.x), int(at.y)};
    }
    // The select tool's press at P, as the window brackets it.
    void press(QPoint P)
    {
        p->tools().toolState.setMode(ToolSelect);
        p->tools().canvas.selectScope = 1;
        p->beginGesture();
        p->tools().toolState.gestureSlots[0] = {1, 1, 0};
        ed().pp1 = ed().pp2 = P;
        ed().startCell = e().selectCellAt(P, p->tools().canvas);
        ed().selectAtClick(P);
        if (p->tools().toolState.gestureSlots[0].buttonKind != 1)
            p->endGesture(QStringLiteral("Select"));
    }
    // Ctrl+A: every point of the grid.
    void selectAll()
    {
        p->tools().canvas.selectScope = 1;
        p->beginLayoutGesture();
        e().selectRect({0, 0}, {5, 4});
        p->endGesture(QStringLiteral("Select"));
    }
    // The history stands at the saved state and the saved bytes are those
    // of the set-up.
    void expectUntouched()
    {
        EXPECT_EQ(p->history().index(), startCount);
        EXPECT_TRUE(p->history().isClean());
        EXPECT_TRUE(saved(*p) == start) << histtest::first_difference(saved(*p), start);
        EXPECT_TRUE(consistent(*p));
    }

    std::unique_ptr<Project> p;
    QByteArray start;
    int startCount = 0;
};

TEST_F(Selecting, NoWayOfSelectingIsAnEdit)
{
    struct Case {
        const char* name;
        std::function<void()> act;
        size_t selected;
    };
    const Case cases[] = {
        {"Ctrl+A", [this] { selectAll(); }, 10},
        {"click on a point", [this] { press(centre(1, 2)); }, 1},
        {"rubber band", [this] {
             p->tools().toolState.setMode(ToolSelect);
             p->tools().canvas.selectScope = 1;
             p->beginGesture();
             e().selectRect({1, 0}, {4, 2});
             p->endGesture(QStringLiteral("Select"));
         }, 6},
        {"a controller in the tree", [this] { p->treeClick(0); }, 10},
        {"click on empty space after Ctrl+A", [this] {
             selectAll();
             press(centre(3, 3));
         }, 0},
        // The cancel also resets the area tool's choice the wiring left.
        {"right-click cancel after Ctrl+A", [this] {
             selectAll();
             CanvasGestures gestures(*p);
             p->beginLayoutGesture();
             gestures.press(CanvasGestures::Right, {});
             p->endGesture(QStringLiteral("Cancel"));
         }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.act();
        EXPECT_EQ(p->selection.size(), c.selected);
        EXPECT_EQ(p->history().count(), startCount);
        expectUntouched();
        EXPECT_EQ(p->history().undoText().toStdString(), "Add area");
    }
}

TEST_F(Selecting, DeleteIsUndoneToTheSavedStateWithItsPointsSelectedAgain)
{
    selectAll();
    ASSERT_TRUE(p->deleteSelection());
    EXPECT_EQ(points(), 0u);
    EXPECT_FALSE(p->history().isClean());
    EXPECT_EQ(p->history().undoText().toStdString(), "Delete");

    p->undo();
    EXPECT_EQ(points(), 10u);
    EXPECT_EQ(p->selection.size(), 10u) << "the points come back as they were deleted";
    expectUntouched();
    ASSERT_TRUE(p->deleteSelection()) << "what came back can be deleted again";
    p->undo();

    // Selecting something else first: the redo still deletes everything.
    ed().select_clear();
    press(centre(0, 0));
    ASSERT_EQ(p->selection.size(), 1u);
    p->redo();
    EXPECT_EQ(points(), 0u);
    EXPECT_TRUE(p->selection.empty());
    EXPECT_TRUE(consistent(*p));
    p->undo();
    expectUntouched();
}

TEST_F(Selecting, MoveIsOneCommandAndUndoesToTheSavedState)
{
    press(centre(0, 1));
    ASSERT_EQ(p->selection.size(), 1u);
    EXPECT_EQ(p->history().count(), startCount);
    // Grab it and drop it two rows down: one command from press to press.
    press(centre(0, 1));
    ASSERT_TRUE(p->inGesture()) << "a press on a selected point starts a drag";
    const QPoint to = centre(2, 1);
    ed().selec_move(to);
    ASSERT_TRUE(ed().select_movecir_ok(to));
    p->endGesture(QStringLiteral("Move"));
    EXPECT_EQ(p->history().count(), startCount + 1);
    EXPECT_FALSE(p->history().isClean());
    EXPECT_TRUE(e().gridCells.records[2 * 5 + 1].hasPoint);
    EXPECT_TRUE(consistent(*p));

    p->undo();
    EXPECT_FALSE(e().gridCells.records[2 * 5 + 1].hasPoint);
    expectUntouched();
    p->redo();
    EXPECT_TRUE(e().gridCells.records[2 * 5 + 1].hasPoint);
    EXPECT_TRUE(consistent(*p));
}

// The selection of the moment never survives an undo that takes its points
// away, and never leaves a point white.
TEST_F(Selecting, UndoAndRedoOfWiringWithItsPointsSelected)
{
    p->wireArea(1, 1, {0, 2}, {5, 4});
    ASSERT_EQ(points(), 20u);
    const QByteArray wired = saved(*p);
    selectAll();
    ASSERT_EQ(p->selection.size(), 20u);
    p->undo();
    EXPECT_EQ(points(), 10u);
    EXPECT_TRUE(p->selection.empty());
    expectUntouched();
    selectAll();
    p->redo();
    EXPECT_EQ(points(), 20u);
    EXPECT_TRUE(p->selection.empty());
    EXPECT_TRUE(consistent(*p));
    EXPECT_TRUE(saved(*p) == wired) << histtest::first_difference(saved(*p), wired);
}

}  // namespace
