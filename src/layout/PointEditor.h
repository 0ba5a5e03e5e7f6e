#pragma once
// Editing wired points with the select tool and the controller tree: click
// selection, dragging and committing a move, clearing the selection,
// deleting and renumbering. The canvas turns gestures into these calls.
#include "model/records.h"
#include <QPoint>
#include <utility>
#include <vector>

struct LayoutData;
class Tp_back_dot;

class PointEditor {
public:
    PointEditor(LayoutData& project, Tp_back_dot& engine);

    // Gesture fields the canvas shares with these operations.
    QPoint pp1;       // drag anchor: position of the anchor cell
    QPoint pp2;       // latest mouse position
    QPoint m_info_s;  // boundary index where the drag started
    QPoint m_info_e;  // nearest cell of the latest click
    bool tree_chang_bool = false;

    // A click position that lies outside every grid: clears the selection.
    static constexpr QPoint kNoClick{-65536, -65536};

    // Click selection at P with the left-button slot `ms` (key_type 1 starts
    // a drag, 2 a rubber band). The overload without a slot uses and stores
    // the input state's slot 1.
    void key_left_selectcir(QPoint P, mouse_state_class& ms);
    void key_left_selectcir(QPoint P);
    // Drag snapshot; acts only while the select tool drags a selection.
    void tcontroller_select_array();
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
    void tcontroller_to_z_pbackdot();
    // Controller tree: port < 0 selects every point of controller c; else
    // wiring continues at the end of port `port` of controller c.
    void TreeView1Click(int controller, int port = -1);

    // Selects assignment a of grid cell `cell`; `d_color` becomes the
    // point's logic colour while it is selected.
    void select_point(const Tcontroll_pix& a, size_t cell, const gl_color& d_color);

private:
    bool names_selected_point(const Tcontroll_pix& a) const;
    void drag_snapshot();
    void start_rubber_band(QPoint P, mouse_state_class& ms);

    LayoutData& m_project;
    Tp_back_dot& m_engine;
};
