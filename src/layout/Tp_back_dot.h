#pragma once
// The layout engine: the grid of cells (logic and render record per cell),
// the frame loop and rubber band, mouse-to-cell mappings, and every wiring,
// module, selection and delete operation.
#include "layout/CellLists.h"
#include "layout/PointEditor.h"
#include "model/errors.h"
#include "model/records.h"
#include <QImage>
#include <QPoint>
#include <vector>

struct LayoutData;
class TController_Class;
struct WireLog;
class LayoutJournal;

class Tp_back_dot {
public:
    explicit Tp_back_dot(LayoutData& project);
    Tp_back_dot(const Tp_back_dot&) = delete;
    Tp_back_dot& operator=(const Tp_back_dot&) = delete;

    z_canvas_class p_zcanvas;
    grid_cells z_back_dot;               // per-cell logic (dot_cs) and render (dot) records
    std::vector<m_Tpoint> z_back_line;   // frame loop, 5 points
    std::vector<m_Tpoint> select_line;   // rubber band, 5 points

    void set_p_zcanvas(const z_canvas_class& c) { p_zcanvas = c; }
    z_canvas_class get_p_zcanvas() const { return p_zcanvas; }

    // ---- Grid ------------------------------------------------------------
    // Grid building (after the lists were cleared).
    // progress gets cells built and in all; returning false stops the build
    // with OperationCancelled (the grid is then incomplete: build into an
    // engine the caller can throw away).
    void create_dot(const z_canvas_class& canvas, const ProgressFn& progress = {});
    // One cell per pixel of a 24-bit picture; cell colour (R,G,B,0).
    void create_dot(const z_canvas_class& canvas, const QImage& bitmap, const ProgressFn& progress = {});
    void create_line(const z_canvas_class& canvas);
    void dot_Clear();
    void line_Clear() { z_back_line.clear(); }
    void sec_clear() { select_line.clear(); }

    // Cell access by row and column (flat index i*w+j, stored w). Outside
    // the lists the output is left as it was.
    void get_arrayback_dot_cs(int i, int j, z_back_Tcontroller& out) const;
    void get_arrayback_dot(int i, int j, z_back_array_class& out) const;
    void set_item(int i, int j, const z_back_Tcontroller& rec);

    size_t cellCount() const { return z_back_dot.dot_cs.size(); }
    // Exchanges grids with another engine.
    void swap_grid(Tp_back_dot& o);
    // Rows and columns of the grid as built.
    int rows() const { return m_rows; }
    int cols() const { return m_cols; }
    // The assignment list (t_array_dot) of cell k, owned by the grid.
    CellLists::List cellAssignments(size_t k) { return m_cellLists[k]; }
    CellLists::ConstList cellAssignments(size_t k) const { return m_cellLists[k]; }
    const CellLists& cellLists() const { return m_cellLists; }

    // Full position refresh after zoom, pan or resize: cells, the points of
    // the controllers, a selection being dragged, the frame loop. Uploads to
    // the view. False when there was nothing to refresh.
    bool rsize(const z_canvas_class& canvas, const QImage& bitmap = QImage());
    // Positions only (cells and the points on them) for the canvas, colours
    // left as they are: after records were put back from the history.
    void place_all(const z_canvas_class& canvas);
    // Cell positions only; render colours from `colours` (picture grid) or
    // from the cells' own colours.
    void updat_bakdot(const z_canvas_class& canvas, const std::vector<z_back_array_class>& colours);
    void updat_bakdot(const z_canvas_class& canvas);

    // Rubber band: five points at P (call sec_clear first).
    void add_secline(QPoint P);

    // Nearest cell, 1-based (X column 1..w, Y row 1..h), -1 outside.
    static QPoint get_mouse_info(QPoint P, const z_canvas_class& canvas);
    // Area boundary index, 0-based (X 0..w, Y 0..h), -1 when no cell matches.
    QPoint get_select_mouse_info(QPoint P, const z_canvas_class& canvas) const;

    // ---- Wiring ------------------------------------------------------------
    // Wires one cell at the cursor (overflowing port -> port, controller ->
    // controller). Throws TavrinoError for a model without ports or capacity.
    void wire_cell(int r, int c);
    // While a log is attached, every wired cell is written to it (the
    // document's history keeps it to take the wiring back).
    void set_wire_log(WireLog* log) { m_log = log; }
    WireLog* wire_log() const { return m_log; }
    // While a journal is attached, every cell, port and controller is noted
    // in it before it first changes (the history keeps what differs).
    void set_journal(LayoutJournal* j) { m_journal = j; }
    void note_cell(size_t k);
    void note_port(const Tcontroll_pix& a);
    void note_ports(int controller);
    void note_controllers_from(size_t c);
    void add_tcontroller(int create_open = 0);
    bool add_port();

    // Area wiring between two boundary indices: mode 1..4 (S across, S down,
    // Z across, Z down), corner 1..4 (left-top, right-top, left-bottom,
    // right-bottom).
    void set_auto(int mode, int corner, QPoint s, QPoint e);
    // The corner a drag from s to e starts in.
    static int drag_corner(QPoint s, QPoint e);
    // Area tool of mode 1..4 for a drag from s to e.
    void set_auto_m(int mode, QPoint s, QPoint e) { set_auto(mode, drag_corner(s, e), s, e); }

    void set_auto_h_ltaddcir_s(QPoint s, QPoint e) { set_auto(1, 1, s, e); }
    void set_auto_h_rtaddcir_s(QPoint s, QPoint e) { set_auto(1, 2, s, e); }
    void set_auto_h_lbaddcir_s(QPoint s, QPoint e) { set_auto(1, 3, s, e); }
    void set_auto_h_rbaddcir_s(QPoint s, QPoint e) { set_auto(1, 4, s, e); }
    void set_auto_l_ltaddcir_s(QPoint s, QPoint e) { set_auto(2, 1, s, e); }
    void set_auto_l_rtaddcir_s(QPoint s, QPoint e) { set_auto(2, 2, s, e); }
    void set_auto_l_lbaddcir_s(QPoint s, QPoint e) { set_auto(2, 3, s, e); }
    void set_auto_l_rbaddcir_s(QPoint s, QPoint e) { set_auto(2, 4, s, e); }
    void set_auto_h_ltaddcir_z(QPoint s, QPoint e) { set_auto(3, 1, s, e); }
    void set_auto_h_rtaddcir_z(QPoint s, QPoint e) { set_auto(3, 2, s, e); }
    void set_auto_h_lbaddcir_z(QPoint s, QPoint e) { set_auto(3, 3, s, e); }
    void set_auto_h_rbaddcir_z(QPoint s, QPoint e) { set_auto(3, 4, s, e); }
    void set_auto_l_ltaddcir_z(QPoint s, QPoint e) { set_auto(4, 1, s, e); }
    void set_auto_l_rtaddcir_z(QPoint s, QPoint e) { set_auto(4, 2, s, e); }
    void set_auto_l_lbaddcir_z(QPoint s, QPoint e) { set_auto(4, 3, s, e); }
    void set_auto_l_rbaddcir_z(QPoint s, QPoint e) { set_auto(4, 4, s, e); }

    // ---- Modules -----------------------------------------------------------
    // Wires the block of cells s .. e-1 (s = top-left cell, e = s + size).
    void set_mk(int mode, int corner, QPoint s, QPoint e);

    void set_mk_h_ltaddcir_s(QPoint s, QPoint e) { set_mk(1, 1, s, e); }
    void set_mk_h_rtaddcir_s(QPoint s, QPoint e) { set_mk(1, 2, s, e); }
    void set_mk_h_lbaddcir_s(QPoint s, QPoint e) { set_mk(1, 3, s, e); }
    void set_mk_h_rbaddcir_s(QPoint s, QPoint e) { set_mk(1, 4, s, e); }
    void set_mk_l_ltaddcir_s(QPoint s, QPoint e) { set_mk(2, 1, s, e); }
    void set_mk_l_rtaddcir_s(QPoint s, QPoint e) { set_mk(2, 2, s, e); }
    void set_mk_l_lbaddcir_s(QPoint s, QPoint e) { set_mk(2, 3, s, e); }
    void set_mk_l_rbaddcir_s(QPoint s, QPoint e) { set_mk(2, 4, s, e); }
    void set_mk_h_ltaddcir_z(QPoint s, QPoint e) { set_mk(3, 1, s, e); }
    void set_mk_h_rtaddcir_z(QPoint s, QPoint e) { set_mk(3, 2, s, e); }
    void set_mk_h_lbaddcir_z(QPoint s, QPoint e) { set_mk(3, 3, s, e); }
    void set_mk_h_rbaddcir_z(QPoint s, QPoint e) { set_mk(3, 4, s, e); }
    void set_mk_l_ltaddcir_z(QPoint s, QPoint e) { set_mk(4, 1, s, e); }
    void set_mk_l_rtaddcir_z(QPoint s, QPoint e) { set_mk(4, 2, s, e); }
    void set_mk_l_lbaddcir_z(QPoint s, QPoint e) { set_mk(4, 3, s, e); }
    void set_mk_l_rbaddcir_z(QPoint s, QPoint e) { set_mk(4, 4, s, e); }

    // Before a block with its own port: move on to an empty port (the next
    // port, else a further controller) unless the current port is empty.
    void own_port_step();
    // Free test of a block at cell c of size mk_hw: true (occupied) when it
    // leaves the grid or covers a wired cell.
    bool has_cir_bool(QPoint c, QPoint mk_hw) const;
    // One click of the module tool: free test (skipped with multi-layer
    // placement), the own-port step when asked, then the block. True when
    // a block was placed.
    bool place_module(QPoint s, QPoint mk_hw, int mode, int corner, bool ownPort);
    // Module preview: rows x columns points at (k*jiange, j*jiange, 0.7).
    static std::vector<z_back_array_class> mk_create(QPoint mk_hw, float jiange);

    // "New port": the cursor jumps to the end of the next port, or on to the
    // next controller.
    void new_port();

    // ---- Single points, selection ----------------------------------------
    void add_onedot(QPoint s, QPoint e = QPoint());
    // Selects the wired points inside the rectangle of two boundary indices.
    void set_select_cir(QPoint s, QPoint e);
    // Unwires the selected assignments from their cells.
    void delselect();

    // Selection, move, delete and renumber; owned here so that a position
    // refresh reaches a selection being dragged.
    PointEditor& editor() { return m_editor; }

    LayoutData& project() { return m_project; }

    // Cell index of a point's logic record, -1 outside the grid.
    int64_t cell_of(const z_back_Tcontroller& rec) const;
    // The current controller (Tcontroller_t.d_point); throws when none.
    TController_Class& current();
    // Throws TavrinoError unless a controller of the project type can take points.
    void check_model() const;

private:
    friend class PointEditor;
    void wire_range(int mode, int corner, int R0, int R1, int C0, int C1);
    // Capacity hint for a port about to take the cells still to wire.
    void reserve_port(TController_Class& c, int port);
    void record_choice(int mode, int corner);
    // Puts the current controller's cursor at the end of the port it names.
    void seat_cursor();
    // Takes the given assignments (cell index, address) off their cells and
    // renumbers the layers of the points left there; the ports still hold
    // every point. `deleting` marks cells that lose their last assignment.
    void unwire(std::vector<std::pair<size_t, Tcontroll_pix>> removed, bool deleting);

    void build_grid(const z_canvas_class& c, const QImage* img, const ProgressFn& progress);

    LayoutData& m_project;
    CellLists m_cellLists;  // every cell's t_array_dot
    int m_rows = 0, m_cols = 0;
    size_t m_pending = 0;
    WireLog* m_log = nullptr;
    LayoutJournal* m_journal = nullptr;  // cells an area or module operation has still to visit
    PointEditor m_editor;
};
