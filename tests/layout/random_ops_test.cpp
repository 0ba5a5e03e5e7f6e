// Any sequence of wiring, selection, move and delete operations keeps the
// ports and the cells in agreement.
#include "layout_fixture.h"
#include <random>

namespace {

struct Driver {
    Project& p;
    std::mt19937& rng;

    // The distribution needs lo <= hi, which is why picks from the controllers and the selection
    // below are guarded against empty lists.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    LayoutEngine& e() { return *p.engine; }
    PointEditor& ed() { return e().editor(); }
    // Boundaries run from 0 to the cell count inclusive, one more value than there are cells along
    // an axis.
    QPoint boundary() { return {pick(0, e().cols()), pick(0, e().rows())}; }
    QPoint any_cell() { return {pick(0, e().cols() - 1), pick(0, e().rows() - 1)}; }

    void click(QPoint P)
    {
        // The slot, the click position and the start boundary are set before selectAtClick runs,
        // in the same way as the click helper of the selection tests.
        p.tools().toolState.gestureSlots[0] = {1, 1, 0};
        ed().pp1 = ed().pp2 = P;
        ed().startCell = e().selectCellAt(P, p.tools().canvas);
        ed().selectAtClick(P);
    }

    // Runs one random operation and names it.
    const char* step()
    {
        // Values 7 and 8 share the move, making it twice as likely as the others, and 13 falls to
        // the default.
        switch (pick(0, 13)) {
        case 0: {
            const QPoint s = boundary(), t = boundary();
            e().wireAreaRange(pick(1, 4), LayoutEngine::drag_corner(s, t), s, t);
            return "area";
        }
        case 1:
            e().place_module(any_cell(), {pick(1, 3), pick(1, 3)}, pick(1, 4), pick(1, 4), pick(0, 1) == 1);
            return "module";
        case 2:
            e().addSinglePoint(any_cell());
            return "single point";
        case 3:
            p.tools().canvas.stackedPlacement = !p.tools().canvas.stackedPlacement;
            return "multi-layer switch";
        case 4:
            p.tools().canvas.selectScope = uint8_t(pick(1, 2));
            e().selectRect(boundary(), boundary());
            return "rubber-band select";
        case 5: {
            const QPoint c = any_cell();
            // The offset stays within 3 units. At spacing 16 that still hits the point; at spacing
            // 4 or 8 the points are smaller and the click can miss, so both outcomes get
            // exercised.
            click(centre(p, c.y(), c.x()) + QPoint(pick(-3, 3), pick(-3, 3)));
            return "click select";
        }
        case 6:
            if (!p.controllers.empty())
                ed().TreeView1Click(pick(0, int(p.controllers.size()) - 1));
            return "tree controller";
        case 7:
        case 8: {
            if (p.selection.empty())
                return "move (nothing selected)";
            const SelectedPoint& g = p.selection[size_t(pick(0, int(p.selection.size()) - 1))];
            const QPoint from = centre(p, int(g.cell.cellPos.y), int(g.cell.cellPos.x));
            click(from);
            // The click may have changed the selection instead of grabbing a point, for instance
            // when the position belongs to a different top layer. Without a grab there is nothing
            // to drag.
            if (p.tools().toolState.gestureSlots[0].buttonKind != 1)
                return "move (no grab)";
            const int gap = int(p.tools().canvas.spacing);
            // Up to three whole cells each way plus up to 4 units of jitter, so drops land off
            // centre and sometimes outside the grid.
            const QPoint to = from + QPoint(pick(-3, 3) * gap + pick(-4, 4), pick(-3, 3) * gap + pick(-4, 4));
            ed().selec_move(to);
            // Both results are legitimate here; what counts is that the layout agrees afterwards.
            return ed().select_movecir_ok(to) ? "move" : "move abandoned";
        }
        case 9:
            ed().delcirClick();
            return "delete";
        case 10:
            if (!p.controllers.empty()) {
                const int c = pick(0, int(p.controllers.size()) - 1);
                ed().TreeView1Click(c, pick(0, int(p.controllers[size_t(c)]->ports.size()) - 1));
            }
            return "tree port";
        case 11:
            e().new_port();
            return "new port";
        case 12: {
            // Zoom and pan.
            const float spacing[] = {4, 8, 16, 32};
            p.tools().canvas.spacing = spacing[pick(0, 3)];
            p.tools().canvas.pointSize = int(p.tools().canvas.spacing / 2);
            p.tools().canvas.origin = {float(pick(-50, 50)), float(pick(-50, 50))};
            // The engine gets the new geometry before the refresh that moves cells and points to
            // it.
            e().setLayoutGeometry(p.tools().canvas);
            e().relayout(p.tools().canvas);
            return "zoom";
        }
        default:
            if (pick(0, 1))
                ed().select_clear();
            else
                ed().selectAtClick(PointEditor::kNoClick);
            return "clear selection";
        }
    }
};

TEST(RandomOperations, PortsAndCellsStayInAgreement)
{
    for (unsigned seed = 1; seed <= 200; ++seed) {
        ViewedProject p;
        // A controller holds 3 * 5 = 15 points, so wiring all 42 cells takes three controllers and
        // operations regularly cross port and controller ends.
        make_grid(p, 6, 7, 3, 5);
        p.tools().toolState.setMode(ToolSelect);
        std::mt19937 rng(seed);
        Driver d{p, rng};
        std::string trail;
        for (int n = 0; n < 300; ++n) {
            // Stays empty when the step throws; the trail then ends with the last operation that
            // finished.
            const char* op = "";
            try {
                op = d.step();
            } catch (const std::exception& ex) {
                FAIL() << "seed " << seed << " step " << n << " threw: " << ex.what() << "\n" << trail;
            }
            trail += std::string(op) + "; ";
            // Checking after each step rather than at the end of a run ties a disagreement to the
            // operation that caused it. The seed and trail in the message are enough to replay it.
            const QStringList problems = check_layout(p);
            ASSERT_TRUE(problems.isEmpty()) << "seed " << seed << " step " << n << " after " << op << ":\n"
                                            << problems.join(QLatin1Char('\n')).toStdString() << "\n" << trail;
        }
    }
}

}  // namespace
