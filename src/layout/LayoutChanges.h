#pragma once
// What a layout edit changed, kept so it can be taken back and put in again.
// Two kinds: the wiring log (cells that got a point, a few bytes each, for
// the area, module, single-point and painting tools, which only append), and
// the layout delta (the controllers and cells that differ, for every other
// layout edit: move, delete, cancel; see LayoutJournal). Both swap what they
// hold with the live layout, so undo and redo are the same step. Selecting
// alone is no edit: a delta that changed nothing but the selection says so
// (onlySelection), and the document keeps no command for it.
#include "layout/CellLists.h"
#include "model/Controller.h"
#include "model/records.h"
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

struct LayoutData;
class LayoutEngine;

// The per-controller state wiring changes besides the points themselves.
struct ControllerHead {
    PointAddress cursor;
    std::array<int32_t, 8> portStarts{};
    int32_t layerMode = 0;
    std::vector<GlColour> portColours;
    std::vector<size_t> portSizes;
};

// Cursor, counters and controller heads from controller `first` on.
struct WiringHeads {
    ControllerType type;
    uint8_t deepestLayer = 0;
    size_t controllers = 0;
    size_t first = 0;
    std::vector<ControllerHead> heads;

    static WiringHeads take(const LayoutData& d, size_t first);
    // Whether nothing of it differs from `o` (taken from the same first).
    bool sameAs(const WiringHeads& o) const;
    // Puts them back; controllers past `controllers` are not touched.
    void restore(LayoutData& d) const;
    size_t bytes() const;
};

// Cells wired while the log was attached to the engine, in order, with the
// cell's flags before (bit 0 hasPoint, bit 1 display).
struct WireLog {
    std::vector<uint32_t> cells;
    std::vector<uint8_t> flags;
    size_t size() const { return cells.size(); }
};

// A finished wiring: the log and the heads before and after. undo() takes
// the points off again (the cells return to what they were, controllers the
// wiring made go away); redo() puts exactly the same points back.
class WiringChange {
public:
    WiringChange(WiringHeads before, WiringHeads after, WireLog log);
    void undo(LayoutData& d);
    void redo(LayoutData& d);
    size_t bytes() const;
    size_t points() const { return m_log.size(); }

private:
    WiringHeads m_before, m_after;
    WireLog m_log;
    // Only while undone: the points taken off the ports of controllers that
    // existed before, and the controllers the wiring had made. A port whose
    // new points outnumber its old ones is kept whole (its old points copied
    // back), so undoing a large wiring moves vectors instead of copying them.
    struct TakenPoints {
        size_t controller, port;
        bool whole;  // the vectors hold the whole port, else only the new points
        PackedPoints points;
        std::vector<Sprite> sprites;
    };
    std::vector<TakenPoints> m_taken;
    ControllerList m_madeControllers;
};

class LayoutDelta;

// Grid cells as they were: records and assignment lists, the lists packed in
// one array (a malloc per cell would cost more than the cell).
struct HeldCells {
    struct Cell {
        size_t k;
        CellRecord rec;
        Sprite sprite;
        uint32_t off = 0, n = 0;
    };
    std::vector<Cell> cells;
    std::vector<PointAddress> lists;

    void add(const LayoutEngine& e, size_t k);
    std::span<const PointAddress> list(const Cell& c) const { return {lists.data() + c.off, c.n}; }
    // Keeps only the cells `keep` accepts, lists repacked.
    template <typename Keep>
    void filter(Keep keep);
    size_t bytes() const { return cells.capacity() * sizeof(Cell) + lists.capacity() * sizeof(PointAddress); }
};

// Records, while attached to the engine, the earlier state of each part of
// the layout just before an edit first changes it: a cell, a port, or every
// controller from one on (when points are deleted and renumbered). The
// header, the selection and the controllers' cursors are taken at the start
// (a few bytes per controller). finish() keeps what still differs, so the
// cost follows the edit, not the size of the layout.
class LayoutJournal {
public:
    explicit LayoutJournal(const LayoutData& d);
    void cell(const LayoutData& d, size_t k);
    void port(const LayoutData& d, size_t c, size_t p);
    void ports(const LayoutData& d, size_t c);
    void controllersFrom(const LayoutData& d, size_t c);
    // The journal is used up.
    LayoutDelta finish(const LayoutData& d);

private:
    ControllerType m_type;
    uint8_t m_layerMax = 0;
    std::vector<SelectedPoint> m_selection;
    size_t m_count = 0;  // controllers at the start
    struct Head {
        PointAddress cursor;
        std::array<int32_t, 8> portStarts{};
        int32_t layerMode = 0;
    };
    std::vector<Head> m_heads;
    size_t m_first;  // controllers from here on are held whole
    std::vector<std::unique_ptr<Controller>> m_whole;  // from m_first to m_count
    std::unordered_map<uint64_t, Port> m_ports;      // (c << 8 | p)
    std::vector<uint64_t> m_cellSeen;                          // one bit a cell
    HeldCells m_cells;
};

class LayoutDelta {
public:
    bool empty() const;
    // Whether all that differs is which points are selected (their flags,
    // their white and the selection list).
    bool onlySelection() const { return !m_edits; }
    // Swaps the held version with the live one (undo and redo alike).
    void swap(LayoutData& d);
    size_t bytes() const;

private:
    friend class LayoutJournal;
    bool m_edits = false;
    bool m_headerChanged = false;
    ControllerType m_type;
    uint8_t m_layerMax = 0;
    bool m_selectionChanged = false;
    std::vector<SelectedPoint> m_selection;
    size_t m_controllerCount = 0;
    // (index, the other version; null where that version has no controller)
    std::vector<std::pair<size_t, std::unique_ptr<Controller>>> m_controllers;
    // Controller heads and ports below the controllers held whole.
    struct Head {
        size_t c;
        PointAddress cursor;
        std::array<int32_t, 8> portStarts{};
        int32_t layerMode = 0;
    };
    std::vector<Head> m_heads;
    struct PortEntry {
        size_t c, p;
        Port port;
    };
    std::vector<PortEntry> m_ports;
    HeldCells m_cells;
};
