#pragma once
// The one visiting routine behind every area and module operation.
#include <utility>

// The wiring patterns (mode) of the area and module tools and the corner
// their wiring starts in, as the engine's wireAreaRange and placeModuleRange take them.
// Lines are rows across, columns down; S runs every other line back, Z runs
// every line the same way.
namespace wiring {
enum Pattern : int { SAcross = 1, SDown = 2, ZAcross = 3, ZDown = 4 };
enum Corner : int { TopLeft = 1, TopRight = 2, BottomLeft = 3, BottomRight = 4 };
}  // namespace wiring

// Calls f(row, column) for every cell of rows R0..R1 and columns C0..C1
// (R0 <= R1, C0 <= C1; otherwise nothing) in wiring order: mode a
// wiring::Pattern, corner a wiring::Corner.
template <class F>
void visit_cells(int mode, int corner, int R0, int R1, int C0, int C1, F&& f)
{
    using namespace wiring;
    if (R0 > R1 || C0 > C1 || mode < SAcross || mode > ZDown || corner < TopLeft || corner > BottomRight)
        return;
    const bool byRows = mode == SAcross || mode == ZAcross;
    const bool snake = mode == SAcross || mode == SDown;
    const bool left = corner == TopLeft || corner == BottomLeft;
    const bool top = corner == TopLeft || corner == TopRight;

    int first, last, from, to;
    if (byRows) {
        first = top ? R0 : R1;
        last = top ? R1 : R0;
        from = left ? C0 : C1;
        to = left ? C1 : C0;
    } else {
        first = left ? C0 : C1;
        last = left ? C1 : C0;
        from = top ? R0 : R1;
        to = top ? R1 : R0;
    }
    const int lineStep = last >= first ? 1 : -1;
    for (int line = first;; line += lineStep) {
        const int step = to >= from ? 1 : -1;
        for (int a = from;; a += step) {
            if (byRows)
                f(line, a);
            else
                f(a, line);
            if (a == to)
                break;
        }
        if (snake)
            std::swap(from, to);
        if (line == last)
            break;
    }
}
