#pragma once
// The one visiting routine behind every area and module operation.
#include <utility>

// Calls f(row, column) for every cell of rows R0..R1 and columns C0..C1
// (R0 <= R1, C0 <= C1; otherwise nothing) in wiring order.
// mode: 1 S across, 2 S down, 3 Z across, 4 Z down (lines are rows for 1 and
// 3, columns for 2 and 4; S reverses on every following line).
// corner: 1 left-top, 2 right-top, 3 left-bottom, 4 right-bottom.
template <class F>
void visit_cells(int mode, int corner, int R0, int R1, int C0, int C1, F&& f)
{
    if (R0 > R1 || C0 > C1 || mode < 1 || mode > 4 || corner < 1 || corner > 4)
        return;
    const bool byRows = mode == 1 || mode == 3;
    const bool snake = mode == 1 || mode == 2;
    const bool left = corner == 1 || corner == 3;
    const bool top = corner == 1 || corner == 2;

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
