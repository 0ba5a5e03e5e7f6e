// Random edits through the document with undo and redo in between: the
// layout stays consistent after every step, every state the history returns
// to saves to the same bytes as when it was first reached, and undoing
// everything gives the bytes of the start.
#include "history_util.h"
#include "frames/WhiteChannel.h"
#include "layout/PointEditor.h"
#include <map>
#include <random>
#include <sstream>

namespace {

using histtest::consistent;
using histtest::saved;

// Turns random numbers into edits on one project: step() picks an edit, a tool gesture, an undo or
// a redo, carries it out and returns its name. The test below calls it in a loop and keeps the
// saved bytes of each history index it reaches. A step that adds a command gives a new state,
// which is undone and redone at once; any other step must leave the bytes already known for the
// index it ends on. Driver holds only references, so the project and the generator must outlive
// it.
struct Driver {
    Project& p;
    std::mt19937& rng;

    // Both ends are included, and `lo` must not exceed `hi`; callers that pick from a list have to
    // make sure it is not empty.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    LayoutEngine& e() { return *p.engine; }
    PointEditor& ed() { return e().editor(); }
    // A corner between cells, so it may equal cols or rows, one more than any_cell() can give.
    QPoint boundary() { return {pick(0, e().cols()), pick(0, e().rows())}; }
    QPoint any_cell() { return {pick(0, e().cols() - 1), pick(0, e().rows() - 1)}; }
    // Cells are stored row by row: on the 6 × 7 grid, row 2, column 3 is record 2 * 7 + 3 = 17. An
    // index past the end throws and fails the run.
    QPoint centre(int r, int c)
    {
        const Point3 pos = e().gridCells.records.at(size_t(r) * size_t(e().cols()) + size_t(c)).canvasPos;
        return {int(pos.x), int(pos.y)};
    }
    // Sets up by hand what selectAtClick() works from: the button slot, both drag points on the
    // same spot, and the cell under it. All of it has to be in place before the last call.
    void click(QPoint P)
    {
        p.tools().toolState.gestureSlots[0] = {1, 1, 0};
        ed().pp1 = ed().pp2 = P;
        ed().startCell = e().selectCellAt(P, p.tools().canvas);
        ed().selectAtClick(P);
    }
    void tool(ToolMode k) { p.tools().toolState.setMode(k); }

    // A frame edit on the current scene, indices sometimes outside it (a
    // refusal changes nothing).
    const char* frameEdit()
    {
        const int n = int(p.currentScene().frames.size());
        // Valid frames are 0 to n - 1, so both ends of this range lie just outside and refusals
        // come up regularly, always so in an empty scene for a range edit.
        const int a = pick(-1, n), b = pick(-1, n);
        try {
            switch (pick(0, 5)) {
            case 0:
                p.copyFrames(a, b);
                return "copy frames";
            case 1:
                p.cutFrames(a, b);
                return "cut frames";
            case 2:
                p.deleteFrames(a, b);
                return "delete frames";
            case 3:
                p.pasteFrames(a);
                return "paste frames";
            case 4:
                p.multiplyFrames(a, b, pick(0, 3));
                return "multiply frames";
            default:
                // The range is put in order first, while the cut, delete and multiply above get
                // their ends in either order.
                p.convertWhite(frames::WhiteRule(pick(0, 3)), std::min(a, b), std::max(a, b));
                return "white";
            }
        } catch (const frames::FrameRefusal&) {
            // Only refusals are expected here. Another exception goes on to the test loop, which
            // reports it with its seed and steps.
            return "refused frame edit";
        }
    }

    // One random edit; returns its name. Undo and redo are steps as well.
    const char* step()
    {
        // 18 equally likely choices: undo has two of them (14 and 15), redo the one left over
        // (17).
        switch (pick(0, 17)) {
        case 0: {
            const QPoint s = boundary(), t = boundary();
            // The two corners may share a row or column line, so empty areas occur as well.
            p.wireArea(pick(1, 4), LayoutEngine::drag_corner(s, t), s, t);
            return "area";
        }
        case 1:
            // Up to 3 × 3 cells from any cell, so a module may start too near the edge to fit.
            p.placeModule(any_cell(), {pick(1, 3), pick(1, 3)}, pick(1, 4), pick(1, 4), pick(0, 1) == 1);
            return "module";
        case 2:
            p.addPoint(any_cell());
            return "point";
        case 3: {
            // A painted stroke: one gesture of the single-point tool.
            tool(ToolSinglePoint);
            // The points go straight to the engine; the gesture around them is what makes the one
            // to five of them a single command. The same cell may be hit twice.
            p.beginGesture();
            for (int n = pick(1, 5); n > 0; --n)
                e().addSinglePoint(any_cell());
            p.endGesture(QStringLiteral("Paint points"));
            return "stroke";
        }
        case 4:
            // Changes how later edits place points but is no command, so the saved bytes must stay
            // the same.
            p.tools().canvas.stackedPlacement = !p.tools().canvas.stackedPlacement;
            return "multi-layer switch";
        case 5:
            tool(ToolSelect);
            p.tools().canvas.selectScope = uint8_t(pick(1, 2));
            p.beginGesture();
            e().selectRect(boundary(), boundary());
            p.endGesture(QStringLiteral("Select"));
            return "rubber band";
        case 6: {
            tool(ToolSelect);
            p.beginGesture();
            const QPoint c = any_cell();
            // any_cell() gives x as column and y as row, while centre() wants the row first.
            click(centre(c.y(), c.x()));
            const char* what = "click select";
            // A move needs something selected by the click and the slot still of kind 1
            // afterwards.
            if (!p.selection.empty() && p.tools().toolState.gestureSlots[0].buttonKind == 1) {
                const int gap = int(p.tools().canvas.spacing);
                // Whole multiples of the spacing, up to two cells each way; 0 in both directions
                // is possible too.
                const QPoint to = ed().pp1 + QPoint(pick(-2, 2) * gap, pick(-2, 2) * gap);
                ed().selec_move(to);
                what = ed().select_movecir_ok(to) ? "select and move" : "move abandoned";
            }
            // Reached with or without a move, so that the gesture opened above is closed on each
            // path.
            p.endGesture(QStringLiteral("Move"));
            return what;
        }
        case 7:
            p.deleteSelection();
            return "delete";
        case 8:
            p.newPort();
            return "new port";
        case 9:
            // Without a controller the range would be 0 to -1, which the distribution does not
            // allow.
            if (!p.controllers.empty()) {
                const int c = pick(0, int(p.controllers.size()) - 1);
                if (pick(0, 1))
                    p.treeClick(c);
                else
                    p.treeClick(c, pick(0, int(p.controllers[size_t(c)]->ports.size()) - 1));
            }
            return "tree";
        case 10: {
            effects::ColourList colours;
            for (int n = pick(1, 3); n > 0; --n)
                colours.push_back({uint8_t(pick(0, 255)), uint8_t(pick(0, 255)), uint8_t(pick(0, 255)), 0});
            Frame canvas;
            // From 0 to one past the shown count, so a run may overwrite frames, append them or
            // start beyond the end.
            p.lastFrameNumber = pick(0, p.frameCountShown + 1);
            p.runGenerator(effects::Generator(pick(0, 4)), canvas, colours, pick(1, 4));
            return "generator";
        }
        case 11:
            p.addScene();
            return "add scene";
        case 12:
            p.deleteScene();
            return "delete scene";
        case 13:
            // Needs at least one scene; deleteScene() on a lone scene only empties it.
            p.chooseScene(pick(0, int(p.scenes.size()) - 1));
            return "choose scene";
        case 16:
            return frameEdit();
        case 14:
        case 15:
            // May ask for more undos than there are commands; the extra ones must do nothing.
            for (int n = pick(1, 3); n > 0; --n)
                p.undo();
            return "undo";
        default:
            for (int n = pick(1, 2); n > 0; --n)
                p.redo();
            return "redo";
        }
    }
};

TEST(HistoryRandom, EveryStateComesBackByteForByte)
{
    // Each seed gets its own project and generator, so a failing run can be repeated from the seed
    // in its message.
    for (unsigned seed = 1; seed <= 60; ++seed) {
        auto project = histtest::blank(6, 7, 5, 4);
        Project& p = *project;
        std::mt19937 rng(seed);
        Driver d{p, rng};
        const QByteArray start = saved(p);
        // Bytes of the state at each history index, as first reached.
        std::map<int, QByteArray> atIndex{{p.history().index(), start}};
        std::string trail;
        for (int n = 0; n < 150; ++n) {
            const int before = p.history().index();
            const int count = p.history().count();
            const char* op = "";
            try {
                // Caught here so that the failure names the seed, the step and all steps before
                // it.
                op = d.step();
            } catch (const std::exception& ex) {
                FAIL() << "seed " << seed << " step " << n << " threw: " << ex.what() << "\n" << trail;
            }
            {
                std::ostringstream t;
                // An entry such as "add scene[2,0,n1]; " gives the step, the frames in each scene
                // and the current scene.
                t << op << "[";
                for (const auto& sc : p.scenes)
                    t << sc.frames.size() << ",";
                t << "n" << p.currentSceneIndex << "]; ";
                trail += t.str();
            }
            ASSERT_TRUE(consistent(p)) << "seed " << seed << " step " << n << " after " << op << "\n" << trail;
            const int idx = p.history().index();
            const bool history = std::string(op) == "undo" || std::string(op) == "redo";
            // Both numbers are needed: an edit at index 3 of 4 drops the redo and ends at index 4
            // of 4, with the count unchanged.
            const bool pushed = !history && (idx != before || p.history().count() != count);
            if (pushed) {
                // A new command drops the states that could have been redone.
                atIndex.erase(atIndex.upper_bound(before), atIndex.end());
                atIndex[idx] = saved(p);
                // Taken back at once and put in again, it gives both states.
                if (idx == before + 1 && atIndex.count(before)) {
                    p.undo();
                    const QByteArray back = saved(p);
                    if (back != atIndex.at(before)) {
                        std::ostringstream t;
                        for (const auto& sc : p.scenes)
                            t << sc.frames.size() << ",";
                        t << " n" << p.currentSceneIndex << " idx " << p.history().index() << " top " << p.history().undoText().toStdString();
                        trail += t.str();
                    }
                    ASSERT_TRUE(back == atIndex.at(before)) << histtest::first_difference(back, atIndex.at(before))
                                                            << "\nseed " << seed << " step " << n << " undo of " << op
                                                            << "\n" << trail;
                    ASSERT_TRUE(consistent(p)) << "seed " << seed << " step " << n << " undo of " << op;
                    // Also puts the history back on the new command, so that the next step goes on
                    // from `idx`.
                    p.redo();
                    const QByteArray again = saved(p);
                    ASSERT_TRUE(again == atIndex.at(idx)) << histtest::first_difference(again, atIndex.at(idx))
                                                          << "\nseed " << seed << " step " << n << " redo of " << op
                                                          << "\n" << trail;
                }
            } else {
                const QByteArray now = saved(p);
                // Holds for undo and redo, which return to an index seen before, and for edits
                // that recorded nothing. An edit that changed the project without a command shows
                // up here.
                ASSERT_TRUE(now == atIndex.at(idx)) << histtest::first_difference(now, atIndex.at(idx)) << "\n"
                    << "seed " << seed << " step " << n << " after " << op << " (index " << idx << ")\n" << trail;
            }
        }
        while (p.canUndo())
            p.undo();
        // Index 0 is the state before the first command, the one `start` was saved from.
        EXPECT_EQ(p.history().index(), 0);
        EXPECT_TRUE(consistent(p));
        EXPECT_TRUE(saved(p) == start) << histtest::first_difference(saved(p), start) << "\nseed " << seed << "\n" << trail;
    }
}

}  // namespace
