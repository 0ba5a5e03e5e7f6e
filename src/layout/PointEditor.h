#pragma once
// Editing wired points with the select tool and the controller tree: click
// selection, dragging and committing a move, clearing the selection,
// deleting and renumbering. The canvas turns gestures into these calls.
#include "model/records.h"
#include <QPoint>
#include <utility>
#include <vector>

struct LayoutData;
class LayoutEngine;

class PointEditor {
public:
    PointEditor(LayoutData& project, LayoutEngine& engine);

    // Gesture fields the canvas shares with these operations.
    QPoint pp1;       // drag anchor: position of the anchor cell
    QPoint pp2;       // latest mouse position
    QPoint startCell;  // boundary index where the drag started
    QPoint endCell;  // nearest cell of the latest click
    bool controllerTreeStale = false;

    // A click position that lies outside every grid: clears the selection.
    static constexpr QPoint kNoClick{-65536, -65536};

    // Click selection at P with the left-button slot `ms` (buttonKind 1 starts
    // a drag, 2 a rubber band). The overload without a slot uses and stores
    // the input state's slot 1.
    void selectAtClick(QPoint P, GestureSlot& ms);
    void selectAtClick(QPoint P);
    // Drag snapshot; acts only while the select tool drags a selection.
    void snapshotDrag();
    void selec_move(QPoint P);
    // Commits the move; false when it was abandoned (target outside the grid
    // or occupied without multi-layer placement).
    bool select_movecir_ok(QPoint P);
    void select_clear();
    // Forgets the selection without touching the tools: each listed point
    // still selected gets its own colour back; entries that name no selected
    // point are passed over.
    void drop_selection();
    // Whether every entry of the selection names a selected point.
    bool selection_holds() const;
    // Deletes the selected points; false when nothing was selected.
    bool delcirClick();
    // Gives every point the address of its place: (controller, port, index).
    void readdressPoints();
    // Controller tree: port < 0 selects every point of controller c; else
    // wiring continues at the end of port `port` of controller c.
    void TreeView1Click(int controller, int port = -1);

    // Selects assignment a of grid cell `cell`; `colour` becomes the
    // point's logic colour while it is selected.
    void select_point(const PointAddress& a, size_t cell, const GlColour& colour);

private:
    bool names_selected_point(const PointAddress& a) const;
    void drag_snapshot();
    void start_rubber_band(QPoint P, GestureSlot& ms);

    LayoutData& m_project;
    LayoutEngine& m_engine;
};
