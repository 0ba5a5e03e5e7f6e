#pragma once
// The layout engine: the grid of cells (logic and render record per cell),
// the frame loop and rubber band, mouse-to-cell mappings, and every wiring,
// module, selection and delete operation.
#include "layout/CellLists.h"
#include "layout/PointEditor.h"
#include "layout/visit_order.h"
#include "model/errors.h"
#include "model/records.h"
#include <QImage>
#include <QPoint>
#include <vector>

struct LayoutData;
class Controller;

struct WireLog;
class LayoutJournal;

class LayoutEngine {
public:
    explicit LayoutEngine(LayoutData& project);
    LayoutEngine(const LayoutEngine&) = delete;
    LayoutEngine& operator=(const LayoutEngine&) = delete;

    CanvasGeometry layoutGeometry;
    GridCells gridCells;               // per-cell logic (dot_cs) and render (dot) records
    std::vector<Point3> frameLoop;   // frame loop, 5 points
    std::vector<Point3> rubberBand;   // rubber band, 5 points

    void setLayoutGeometry(const CanvasGeometry& c) { layoutGeometry = c; }
    CanvasGeometry geometry() const { return layoutGeometry; }

    // ---- Grid ------------------------------------------------------------
    // Grid building (after the lists were cleared).
    // progress gets cells built and in all; returning false stops the build
    // with OperationCancelled (the grid is then incomplete: build into an
    // engine the caller can throw away).
    void buildGrid(const CanvasGeometry& canvas, const ProgressFn& progress = {});
    // One cell per pixel of a 24-bit picture; cell colour (R,G,B,0).
    void buildGrid(const CanvasGeometry& canvas, const QImage& bitmap, const ProgressFn& progress = {});
    void buildFrameLoop(const CanvasGeometry& canvas);
    void clearGrid();
    void clearFrameLoop() { frameLoop.clear(); }
    void clearRubberBand() { rubberBand.clear(); }

    // Cell access by row and column (flat index i*w+j, stored w). Outside
    // the lists the output is left as it was.
    void cellRecordAt(int i, int j, CellRecord& out) const;
    void spriteAt(int i, int j, Sprite& out) const;
    void setCellRecord(int i, int j, const CellRecord& rec);

    size_t cellCount() const { return gridCells.records.size(); }
    // Exchanges grids with another engine.
    void swapGrid(LayoutEngine& o);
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
    bool relayout(const CanvasGeometry& canvas, const QImage& bitmap = QImage());
    // Positions only (cells and the points on them) for the canvas, colours
    // left as they are: after records were put back from the history.
    void placeAll(const CanvasGeometry& canvas);
    // Cell positions only; render colours from `colours` (picture grid) or
    // from the cells' own colours.
    void refreshSprites(const CanvasGeometry& canvas, const std::vector<Sprite>& colours);
    void refreshSprites(const CanvasGeometry& canvas);

    // Rubber band: five points at P (call clearRubberBand first).
    void extendRubberBand(QPoint P);

    // Nearest cell, 1-based (X column 1..w, Y row 1..h), -1 outside.
    static QPoint cellAt(QPoint P, const CanvasGeometry& canvas);
    // Area boundary index, 0-based (X 0..w, Y 0..h), -1 when no cell matches.
    QPoint selectCellAt(QPoint P, const CanvasGeometry& canvas) const;

    // ---- Wiring ------------------------------------------------------------
    // Wires one cell at the cursor (overflowing port -> port, controller ->
    // controller). Throws TavrinoError for a model without ports or capacity.
    void wireCell(int r, int c);
    // While a log is attached, every wired cell is written to it (the
    // document's history keeps it to take the wiring back).
    void set_wire_log(WireLog* log) { m_log = log; }
    WireLog* wire_log() const { return m_log; }
    // While a journal is attached, every cell, port and controller is noted
    // in it before it first changes (the history keeps what differs).
    void set_journal(LayoutJournal* j) { m_journal = j; }
    void note_cell(size_t k);
    void note_port(const PointAddress& a);
    void note_ports(int controller);
    void note_controllers_from(size_t c);
    void addController(int create_open = 0);
    bool addPort();

    // Area wiring between two boundary indices: mode a wiring::Pattern,
    // corner a wiring::Corner.
    void wireAreaRange(int mode, int corner, QPoint s, QPoint e);
    // The corner a drag from s to e starts in.
    static int drag_corner(QPoint s, QPoint e);
    // Area tool of mode 1..4 for a drag from s to e.
    void wireAreaDragged(int mode, QPoint s, QPoint e) { wireAreaRange(mode, drag_corner(s, e), s, e); }

    // ---- Modules -----------------------------------------------------------
    // Wires the block of cells s .. e-1 (s = top-left cell, e = s + size).
    void placeModuleRange(int mode, int corner, QPoint s, QPoint e);

    // Before a block with its own port: move on to an empty port (the next
    // port, else a further controller) unless the current port is empty.
    void own_port_step();
    // Free test of a block at cell c of size moduleSize: true (occupied) when it
    // leaves the grid or covers a wired cell.
    bool moduleBlocked(QPoint c, QPoint moduleSize) const;
    // One click of the module tool: free test (skipped with multi-layer
    // placement), the own-port step when asked, then the block. True when
    // a block was placed.
    bool place_module(QPoint s, QPoint moduleSize, int mode, int corner, bool ownPort);
    // Module preview: rows x columns points at (k*spacing, j*spacing, 0.7).
    static std::vector<Sprite> moduleSprites(QPoint moduleSize, float spacing);

    // "New port": the cursor jumps to the end of the next port, or on to the
    // next controller.
    void new_port();

    // ---- Single points, selection ----------------------------------------
    void addSinglePoint(QPoint s, QPoint e = QPoint());
    // Selects the wired points inside the rectangle of two boundary indices.
    void selectRect(QPoint s, QPoint e);
    // Unwires the selected assignments from their cells.
    void deleteSelected();

    // Selection, move, delete and renumber; owned here so that a position
    // refresh reaches a selection being dragged.
    PointEditor& editor() { return m_editor; }

    LayoutData& project() { return m_project; }

    // Cell index of a point's logic record, -1 outside the grid.
    int64_t cellIndex(const CellRecord& rec) const;
    // The current controller (controllerType.cursorController); throws when none.
    Controller& current();
    // Throws TavrinoError unless a controller of the project type can take points.
    void check_model() const;

private:
    friend class PointEditor;
    void wire_range(int mode, int corner, int R0, int R1, int C0, int C1);
    // Capacity hint for a port about to take the cells still to wire.
    void reserve_port(Controller& c, int port);
    void record_choice(int mode, int corner);
    // Puts the current controller's cursor at the end of the port it names.
    void seat_cursor();
    // Takes the given assignments (cell index, address) off their cells and
    // renumbers the layers of the points left there; the ports still hold
    // every point. `deleting` marks cells that lose their last assignment.
    void unwire(std::vector<std::pair<size_t, PointAddress>> removed, bool deleting);

    void build_grid(const CanvasGeometry& c, const QImage* img, const ProgressFn& progress);
    // Moves cell k (logic and render record) to its place on the canvas;
    // with `withPoints` the points wired on it too.
    void placeCell(size_t k, const CanvasGeometry& canvas, bool withPoints);

    LayoutData& m_project;
    CellLists m_cellLists;  // every cell's t_array_dot
    int m_rows = 0, m_cols = 0;
    size_t m_pending = 0;
    WireLog* m_log = nullptr;
    LayoutJournal* m_journal = nullptr;  // cells an area or module operation has still to visit
    PointEditor m_editor;
};
