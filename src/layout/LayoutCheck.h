#pragma once
// Consistency of the wiring between the grid and the controllers: every
// point's address is its place (controller, port, index), every cell lists
// exactly the points on it (oldest first, by layer), no address appears
// twice, the selection flags agree with the selection, and every point that
// is not selected sits on its cell. Used after a project load and by the tests.
#include <QStringList>

struct LayoutData;

// The problems found, at most maxProblems; empty when the layout is consistent.
QStringList check_layout(const LayoutData& project, int maxProblems = 20);
