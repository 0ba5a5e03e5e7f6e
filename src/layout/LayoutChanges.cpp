/*
 * Takes layout edits back and puts them in again, by two routes. Wiring is kept as a log of cells
 * plus the controller heads before and after: undo pops the log from its end and cuts the ports,
 * redo refills the ports and rebuilds the cells from them. Other edits go through a journal, which
 * is told of a cell, port or run of controllers before it changes; finish() then compares what was
 * kept with the live layout and passes on just the differences as a delta. One swap() of that
 * delta serves both directions. The comparison helpers at the top decide what counts as different
 * and what is merely selection.
 */
#include "layout/LayoutChanges.h"
#include "layout/LayoutData.h"
#include "layout/LayoutEngine.h"
#include "model/errors.h"
#include <algorithm>
#include <cstring>

namespace {

// Compares bits, not values: 0.0 and -0.0 differ here, while a NaN equals another NaN with the
// same bits. A float thus counts as unchanged when restoring it would change nothing at all.
bool same(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
bool same(const Point3& a, const Point3& b)
{
    return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z);
}
bool same(const GlColour& a, const GlColour& b)
{
    return same(a.r, b.r) && same(a.g, b.g) && same(a.b, b.b) && same(a.a, b.a);
}
bool same(const CellRecord& a, const CellRecord& b)
{
    // Compares field by field, so any padding between the fields can't make two equal records look
    // different. A field added to CellRecord has to be added here too, or edits to it go
    // unnoticed.
    return same(a.canvasPos, b.canvasPos) && same(a.colour, b.colour) && a.pointSizeCode == b.pointSizeCode && same(a.cellPos, b.cellPos) &&
           a.display == b.display && a.selected == b.selected && a.Invalid == b.Invalid && a.hasPoint == b.hasPoint &&
           a.address == b.address && a.layer == b.layer;
}
bool same(const Sprite& a, const Sprite& b)
{
    return same(a.pos, b.pos) && same(a.color, b.color);
}
bool same(const Port& a, const Port& b)
{
    // The lengths are compared first because the loop and the three-iterator std::equal below both
    // read b as far as a reaches.
    if (!same(a.color, b.color) || a.points.size() != b.points.size() || a.sprites.size() != b.sprites.size())
        return false;
    for (size_t k = 0; k < a.points.size(); ++k)
        if (!same(a.points[k], b.points[k]))
            return false;
    return std::equal(a.sprites.begin(), a.sprites.end(), b.sprites.begin(), [](const auto& x, const auto& y) { return same(x, y); });
}
// The same but for selecting: the flags, the logic colour selecting sets
// and the white a selected point is drawn with.
bool sameButSelection(const CellRecord& a, const CellRecord& b)
{
    // Takes b's selection flag and colour into a copy of a, so the full comparison can find a
    // difference in the other fields only.
    CellRecord x = a;
    x.selected = b.selected;
    x.colour = b.colour;
    return same(x, b);
}
bool sameButSelection(const Port& a, const Port& b)
{
    if (!same(a.color, b.color) || a.points.size() != b.points.size() || a.sprites.size() != b.sprites.size())
        return false;
    // Indexes the sprites with the points' index, so it relies on a port having a sprite for each
    // point.
    for (size_t k = 0; k < a.points.size(); ++k) {
        const CellRecord x = a.points[k], y = b.points[k];
        if (!sameButSelection(x, y) || !same(a.sprites[k].pos, b.sprites[k].pos))
            return false;
        // The sprite colour counts only when the point is unselected on both sides. With a point
        // selected on one side, white against its own colour is a result of selecting; with
        // neither selected, a different colour is a real edit.
        if (!x.selected && !y.selected && !same(a.sprites[k].color, b.sprites[k].color))
            return false;
    }
    return true;
}
bool same(const Controller& a, const Controller& b)
{
    return a.cursor == b.cursor && a.portStarts == b.portStarts && a.layerMode == b.layerMode &&
           a.portsPerController == b.portsPerController && a.pointsPerPort == b.pointsPerPort && a.pointsPerPortTyped == b.pointsPerPortTyped && a.modelName == b.modelName &&
           a.ports.size() == b.ports.size() &&
           std::equal(a.ports.begin(), a.ports.end(), b.ports.begin(),
                      [](const auto& x, const auto& y) { return same(x, y); });
}
// A controller's last wiring choice (layerMode), which a cancel resets,
// is neither saved nor read back: no edit either.
bool sameButSelection(const Controller& a, const Controller& b)
{
    return a.cursor == b.cursor && a.portStarts == b.portStarts &&
           a.portsPerController == b.portsPerController && a.pointsPerPort == b.pointsPerPort && a.pointsPerPortTyped == b.pointsPerPortTyped && a.modelName == b.modelName &&
           a.ports.size() == b.ports.size() &&
           std::equal(a.ports.begin(), a.ports.end(), b.ports.begin(),
                      [](const auto& x, const auto& y) { return sameButSelection(x, y); });
}
bool same(const ControllerType& a, const ControllerType& b)
{
    return a.modelName == b.modelName && a.modelIndex == b.modelIndex && a.lampType == b.lampType && a.portsPerController == b.portsPerController &&
           a.pointsPerPort == b.pointsPerPort && a.pointsPerPortTyped == b.pointsPerPortTyped && a.remark == b.remark && a.cursorController == b.cursorController &&
           a.cursorPort == b.cursorPort && a.cursorPoint == b.cursorPoint;
}
bool same(const std::vector<SelectedPoint>& a, const std::vector<SelectedPoint>& b)
{
    // Order matters: the same points selected in another order make a different list.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const SelectedPoint& x, const SelectedPoint& y) {
               return same(x.cell, y.cell) && same(x.sprite, y.sprite);
           });
}

std::unique_ptr<Controller> copy_of(const Controller& c)
{
    return std::make_unique<Controller>(c);
}

// Counts the sprites by capacity, so spare room in the vectors is part of the figure, not just the
// elements in use.
size_t controller_bytes(const Controller& c)
{
    size_t n = sizeof c;
    for (const auto& p : c.ports)
        n += sizeof p + p.points.bytes() + p.sprites.capacity() * sizeof(Sprite);
    return n;
}

}  // namespace

// ---------------------------------------------------------------------------

WiringHeads WiringHeads::take(const LayoutData& d, size_t first)
{
    WiringHeads h;
    h.type = d.controllerType;
    h.deepestLayer = d.grid.deepestLayer;
    h.controllers = d.controllers.size();
    // Clamped so that a `first` past the end gives no heads rather than a bad index: with 3
    // controllers, first = 5 becomes 3 and the loop below doesn't run.
    h.first = std::min(first, h.controllers);
    for (size_t c = h.first; c < h.controllers; ++c) {
        const Controller& ctl = *d.controllers[c];
        ControllerHead head{ctl.cursor, ctl.portStarts, ctl.layerMode, {}, {}};
        for (const auto& p : ctl.ports) {
            head.portColours.push_back(p.color);
            // The length is all that is noted of the points. It tells undo() where to cut the port
            // and redo() where the new points begin.
            head.portSizes.push_back(p.points.size());
        }
        h.heads.push_back(std::move(head));
    }
    return h;
}

bool WiringHeads::sameAs(const WiringHeads& o) const
{
    // Port lengths are part of the comparison, the points themselves are not: a point replaced in
    // place would go unseen, which is enough for wiring since it only appends.
    if (!same(type, o.type) || deepestLayer != o.deepestLayer || controllers != o.controllers || first != o.first ||
        heads.size() != o.heads.size())
        return false;
    for (size_t i = 0; i < heads.size(); ++i) {
        const ControllerHead& a = heads[i];
        const ControllerHead& b = o.heads[i];
        if (!(a.cursor == b.cursor) || a.portStarts != b.portStarts ||
            a.layerMode != b.layerMode || a.portSizes != b.portSizes || a.portColours.size() != b.portColours.size() ||
            !std::equal(a.portColours.begin(), a.portColours.end(), b.portColours.begin(),
                        [](const GlColour& x, const GlColour& y) { return same(x, y); }))
            return false;
    }
    return true;
}

void WiringHeads::restore(LayoutData& d) const
{
    // Leaves the port lengths alone; portSizes is only a record. WiringChange therefore cuts or
    // refills the ports itself before it calls this.
    d.controllerType = type;
    d.grid.deepestLayer = deepestLayer;
    for (size_t i = 0; i < heads.size() && first + i < d.controllers.size(); ++i) {
        Controller& ctl = *d.controllers[first + i];
        const ControllerHead& h = heads[i];
        ctl.cursor = h.cursor;
        ctl.portStarts = h.portStarts;
        ctl.layerMode = h.layerMode;
        for (size_t p = 0; p < h.portColours.size() && p < ctl.ports.size(); ++p)
            ctl.ports[p].color = h.portColours[p];
    }
}

size_t WiringHeads::bytes() const
{
    size_t n = sizeof *this;
    for (const auto& h : heads)
        n += sizeof h + h.portColours.capacity() * sizeof(GlColour) + h.portSizes.capacity() * sizeof(size_t);
    return n;
}

WiringChange::WiringChange(WiringHeads before, WiringHeads after, WireLog log)
    : m_before(std::move(before)), m_after(std::move(after)), m_log(std::move(log))
{
    // The log is finished and grows no more, so its spare capacity is given up; bytes() counts
    // capacity.
    m_log.cells.shrink_to_fit();
    m_log.flags.shrink_to_fit();
}

void WiringChange::undo(LayoutData& d)
{
    LayoutEngine& e = *d.engine;
    auto& cells = e.gridCells.records;
    const size_t keep = m_before.controllers;
    // The cells first: each gives back its last assignment.
    for (size_t i = m_log.size(); i-- > 0;) {
        // Runs from the newest entry to the oldest, because a cell can be logged twice. If cell 7
        // was wired at entries 4 and 9, entry 9 takes off the upper point and entry 4 the lower,
        // whose flags, from before either, are the ones that must remain.
        const size_t k = m_log.cells[i];
        const CellLists::List list = e.cellAssignments(k);
        if (list.empty())
            throw TavrinoError(QStringLiteral("Undo: cell %1 holds no point to take back").arg(k));
        list.pop_back();
        CellRecord& rec = cells[k];
        rec.hasPoint = m_log.flags[i] & 1;
        rec.display = m_log.flags[i] & 2;
        // Keeps the cell's rule that layer equals the length of its list and address names the
        // list's last entry, or is the default address when the list is empty.
        rec.layer = int32_t(list.size());
        rec.address = list.empty() ? PointAddress{} : list.back();
        // The list keeps its room: a redo refills it without allocating.
    }
    // Then the ports: back to their old lengths.
    m_taken.clear();
    for (size_t h = 0; h < m_before.heads.size(); ++h) {
        const size_t c = m_before.first + h;
        if (c >= d.controllers.size())
            break;
        auto& ports = d.controllers[c]->ports;
        const auto& sizes = m_before.heads[h].portSizes;
        for (size_t p = 0; p < ports.size() && p < sizes.size(); ++p) {
            Port& port = ports[p];
            const size_t old = sizes[p];
            if (port.points.size() <= old)
                continue;
            // Holds the port whole when the new points are at least as many as the old. From 100
            // to 250 points, 150 >= 100, so the vectors are moved here and the first 100 copied
            // back; from 100 to 130, only the 30 new ones are copied out and the port is
            // shortened.
            TakenPoints t{c, p, port.points.size() - old >= old, {}, {}};
            if (t.whole) {
                t.points = std::move(port.points);
                t.sprites = std::move(port.sprites);
                port.points.assign_prefix(t.points, old);
                port.sprites.assign(t.sprites.begin(), t.sprites.begin() + std::ptrdiff_t(old));
            } else {
                t.points.assign_tail(port.points, old);
                t.sprites.assign(port.sprites.begin() + std::ptrdiff_t(old), port.sprites.end());
                port.points.resize(old);
                port.sprites.resize(old);
            }
            m_taken.push_back(std::move(t));
        }
    }
    m_madeControllers.clear();
    // Moving the controllers out leaves null pointers in the list, which the resize below removes.
    // The min keeps that resize from ever lengthening the list with nulls.
    for (size_t c = keep; c < d.controllers.size(); ++c)
        m_madeControllers.push_back(std::move(d.controllers[c]));
    d.controllers.resize(std::min(keep, d.controllers.size()));
    m_before.restore(d);
}

void WiringChange::redo(LayoutData& d)
{
    LayoutEngine& e = *d.engine;
    auto& cells = e.gridCells.records;
    for (TakenPoints& t : m_taken) {
        // The entries in m_taken name controllers that existed before the wiring, so they can be
        // refilled before the made ones return. at() throws if the layout no longer has the
        // controller or port.
        Port& port = d.controllers.at(t.controller)->ports.at(t.port);
        if (t.whole) {
            port.points = std::move(t.points);
            port.sprites = std::move(t.sprites);
        } else {
            port.points.append(t.points);
            port.sprites.insert(port.sprites.end(), t.sprites.begin(), t.sprites.end());
        }
    }
    m_taken.clear();
    m_taken.shrink_to_fit();
    // Appended in the order they were taken, so each made controller gets its old index back,
    // provided the list has the length undo() left it with.
    for (auto& c : m_madeControllers)
        d.controllers.push_back(std::move(c));
    m_madeControllers.clear();
    // Wiring only ever moves forward through ports and controllers, so the
    // new points, port by port, are the log's cells in order.
    size_t i = 0;
    for (size_t c = m_before.first; c < d.controllers.size(); ++c) {
        auto& ports = d.controllers[c]->ports;
        const size_t h = c - m_before.first;
        for (size_t p = 0; p < ports.size(); ++p) {
            // The first new point of the port: its old length, or 0 in a controller the wiring
            // made. A port that went from 3 points to 5 handles k = 3 and 4, and these use up the
            // next two log entries.
            const size_t from = h < m_before.heads.size() && p < m_before.heads[h].portSizes.size()
                                    ? m_before.heads[h].portSizes[p]
                                    : 0;
            Port& port = ports[p];
            for (size_t k = from; k < port.points.size(); ++k, ++i) {
                if (i >= m_log.size())
                    throw TavrinoError(QStringLiteral("Redo: more points than the wiring made"));
                const size_t cell = m_log.cells[i];
                CellRecord& rec = cells[cell];
                const bool selected = rec.selected;
                // The point's record overwrites the whole cell record, bringing back its layer,
                // address and hasPoint. The cell's selected flag is saved around this, since it
                // belongs to the cell as it is now and not to the stored point.
                rec = port.points[k];
                e.cellAssignments(cell).push_back(rec.address);
                rec.selected = selected;
            }
        }
    }
    // Together with the check in the loop, this makes sure points and log entries pair off
    // exactly; a leftover on either side means the ports no longer match the log.
    if (i != m_log.size())
        throw TavrinoError(QStringLiteral("Redo: fewer points than the wiring made"));
    m_after.restore(d);
}

size_t WiringChange::bytes() const
{
    // The figure changes with the state: while undone, the change also owns the points and
    // controllers taken off the layout, and after redo() they are the layout's again.
    size_t n = sizeof *this + m_before.bytes() + m_after.bytes() + m_log.cells.capacity() * sizeof(uint32_t) +
               m_log.flags.capacity();
    for (const TakenPoints& t : m_taken)
        n += sizeof t + t.points.bytes() + t.sprites.capacity() * sizeof(Sprite);
    for (const auto& c : m_madeControllers)
        n += controller_bytes(*c);
    return n;
}

// ---------------------------------------------------------------------------

void HeldCells::add(const LayoutEngine& e, size_t k)
{
    const auto list = e.cellLists().items(k);
    // A cell's place in the shared array is kept in 32 bits, so the array may not outgrow that.
    if (lists.size() + list.size() > UINT32_MAX)
        throw TavrinoError(QStringLiteral("Too many cells changed in one edit"));
    // The offset is the array's length before this cell's list is appended, so this must come
    // before the insert. With 5 addresses held, a cell with 2 gets off 5, n 2, and the next cell
    // gets off 7.
    cells.push_back({k, e.gridCells.records[k], e.gridCells.sprites[k], uint32_t(lists.size()), uint32_t(list.size())});
    lists.insert(lists.end(), list.begin(), list.end());
}

template <typename Keep>
void HeldCells::filter(Keep keep)
{
    // Cells are compacted in place, as w never passes i, but the lists go to a new array because
    // `l` still views the old one. With lists of 2, 1 and 3 addresses and the second cell refused,
    // the offsets become 0 and 2.
    std::vector<PointAddress> packed;
    size_t w = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        Cell c = cells[i];
        const auto l = list(c);
        if (!keep(c, l))
            continue;
        c.off = uint32_t(packed.size());
        packed.insert(packed.end(), l.begin(), l.end());
        cells[w++] = c;
    }
    cells.resize(w);
    cells.shrink_to_fit();
    lists = std::move(packed);
}

// m_first starts at the controller count, meaning that no controller is held whole yet;
// controllersFrom() lowers it.
LayoutJournal::LayoutJournal(const LayoutData& d)
    : m_type(d.controllerType), m_layerMax(d.grid.deepestLayer), m_selection(d.selection),
      m_count(d.controllers.size()), m_first(d.controllers.size())
{
    m_heads.reserve(m_count);
    for (const auto& c : d.controllers)
        m_heads.push_back({c->cursor, c->portStarts, c->layerMode});
    // Rounds up to whole words of 64 bits: 130 cells need 3.
    m_cellSeen.assign((d.engine->cellCount() + 63) / 64, 0);
}

// Must be called before the cell is changed. Only the first call for a cell stores anything, so
// later calls during the same edit can't replace the original state with a half-edited one. Cell
// 70 is bit 6 of word 1.
void LayoutJournal::cell(const LayoutData& d, size_t k)
{
    const LayoutEngine& e = *d.engine;
    if (k >= e.cellCount() || k / 64 >= m_cellSeen.size())
        return;
    uint64_t& word = m_cellSeen[k / 64];
    const uint64_t bit = uint64_t(1) << (k % 64);
    if (word & bit)
        return;
    word |= bit;
    m_cells.add(e, k);
}

void LayoutJournal::port(const LayoutData& d, size_t c, size_t p)
{
    // Nothing to keep for a controller from m_first on: it is either already held whole or was
    // added after the journal began.
    if (c >= m_first || c >= d.controllers.size() || p >= d.controllers[c]->ports.size())
        return;
    // try_emplace copies the port only if the key is new, so the first state stays. The key gives
    // the port the low 8 bits, which requires port numbers below 256: controller 2, port 3 is 515.
    m_ports.try_emplace((uint64_t(c) << 8) | p, d.controllers[c]->ports[p]);
}

void LayoutJournal::ports(const LayoutData& d, size_t c)
{
    if (c < d.controllers.size())
        for (size_t p = 0; p < d.controllers[c]->ports.size(); ++p)
            port(d, c, p);
}

void LayoutJournal::controllersFrom(const LayoutData& d, size_t c)
{
    if (c >= m_first)
        return;
    // Copies of the controllers as they were at the start: the ports and
    // cursors already changed are put back from what was kept of them.
    std::vector<std::unique_ptr<Controller>> more;
    for (size_t i = c; i < m_first && i < m_count; ++i) {
        // The copy is of the live controller, so whatever was not kept through port() must still
        // be unchanged when this is called.
        auto copy = copy_of(*d.controllers.at(i));
        const Head& h = m_heads[i];
        copy->cursor = h.cursor;
        copy->portStarts = h.portStarts;
        copy->layerMode = h.layerMode;
        for (size_t p = 0; p < copy->ports.size(); ++p) {
            const auto it = m_ports.find((uint64_t(i) << 8) | p);
            if (it != m_ports.end()) {
                copy->ports[p] = std::move(it->second);
                // The port now lives inside the held controller; left in m_ports as well, finish()
                // would hand it out twice.
                m_ports.erase(it);
            }
        }
        more.push_back(std::move(copy));
    }
    // The newly held controllers go in front, so that m_whole[i] stays controller m_first + i.
    // With 6 controllers, 4 and 5 held and c = 2, the order becomes 2, 3, 4, 5.
    for (auto& w : m_whole)
        more.push_back(std::move(w));
    m_whole = std::move(more);
    m_first = c;
}

LayoutDelta LayoutJournal::finish(const LayoutData& d)
{
    LayoutDelta out;
    if (!same(m_type, d.controllerType) || m_layerMax != d.grid.deepestLayer) {
        out.m_headerChanged = true;
        out.m_type = m_type;
        out.m_layerMax = m_layerMax;
    }
    out.m_edits = out.m_headerChanged;
    out.m_controllerCount = m_count;
    const size_t live = d.controllers.size();
    // Runs to the larger of the two counts to catch controllers added or removed by the edit. One
    // added since has no held version and gets a null entry.
    for (size_t c = m_first; c < std::max(m_count, live); ++c) {
        const size_t i = c - m_first;
        std::unique_ptr<Controller> held = c < m_count ? std::move(m_whole[i]) : nullptr;
        if (held && c < live && same(*held, *d.controllers[c]))
            continue;
        if (!held || c >= live || !sameButSelection(*held, *d.controllers[c]))
            out.m_edits = true;
        out.m_controllers.emplace_back(c, std::move(held));
    }
    // Heads are compared only below m_first, as a controller held whole carries its own cursor,
    // portStarts and layerMode.
    for (size_t c = 0; c < std::min({m_first, m_count, live}); ++c) {
        const Controller& now = *d.controllers[c];
        const Head& h = m_heads[c];
        if (!(h.cursor == now.cursor) || h.portStarts != now.portStarts ||
            h.layerMode != now.layerMode)
            out.m_heads.push_back({c, h.cursor, h.portStarts, h.layerMode});
    }
    for (const LayoutDelta::Head& h : out.m_heads) {
        const Controller& now = *d.controllers[h.c];
        // layerMode is left out here: a head that differs in nothing else is still swapped, but
        // doesn't make the delta an edit.
        out.m_edits = out.m_edits || !(h.cursor == now.cursor) || h.portStarts != now.portStarts;
    }
    for (auto& [key, port] : m_ports) {
        const size_t c = size_t(key >> 8), p = size_t(key & 0xff);
        const bool there = c < live && p < d.controllers[c]->ports.size();
        if (there && same(port, d.controllers[c]->ports[p]))
            continue;
        if (!there || !sameButSelection(port, d.controllers[c]->ports[p]))
            out.m_edits = true;
        out.m_ports.push_back({c, p, std::move(port)});
    }
    const LayoutEngine& e = *d.engine;
    m_cells.filter([&](const HeldCells::Cell& cell, std::span<const PointAddress> list) {
        const size_t k = cell.k;
        if (k < e.cellCount() && same(cell.rec, e.gridCells.records[k]) && same(cell.sprite, e.gridCells.sprites[k]) &&
            std::ranges::equal(e.cellLists().items(k), list))
            return false;
        // Stricter than for ports: any change to the cell's own sprite, colour included, or to its
        // list of points makes this an edit.
        if (!(k < e.cellCount() && sameButSelection(cell.rec, e.gridCells.records[k]) &&
              same(cell.sprite, e.gridCells.sprites[k]) && std::ranges::equal(e.cellLists().items(k), list)))
            out.m_edits = true;
        return true;
    });
    out.m_cells = std::move(m_cells);
    // What an edit restores holds the flags of the points selected when it
    // began, so it restores the selection list with them.
    if (out.m_edits || !same(m_selection, d.selection)) {
        out.m_selectionChanged = true;
        out.m_selection = std::move(m_selection);
    }
    m_whole.clear();
    m_ports.clear();
    m_cells = {};
    m_cellSeen.clear();
    return out;
}

bool LayoutDelta::empty() const
{
    // The controller count needs no test of its own for an added controller, which always has an
    // entry in m_controllers.
    return !m_headerChanged && !m_selectionChanged && m_controllers.empty() && m_heads.empty() && m_ports.empty() &&
           m_cells.cells.empty();
}

void LayoutDelta::swap(LayoutData& d)
{
    if (m_headerChanged) {
        std::swap(m_type, d.controllerType);
        std::swap(m_layerMax, d.grid.deepestLayer);
    }
    if (m_selectionChanged)
        std::swap(m_selection, d.selection);
    auto& live = d.controllers;
    const size_t liveCount = live.size();
    // Lengthened first so that every index in m_controllers has a slot, then cut to the wanted
    // count. If the edit made a fourth controller, the first swap exchanges it for null, the list
    // shrinks to 3 and m_controllerCount becomes 4; the next swap does the reverse.
    live.resize(std::max(liveCount, m_controllerCount));
    for (auto& [c, held] : m_controllers)
        std::swap(live[c], held);
    live.resize(m_controllerCount);
    m_controllerCount = liveCount;
    for (Head& h : m_heads) {
        Controller& c = *live.at(h.c);
        std::swap(h.cursor, c.cursor);
        std::swap(h.portStarts, c.portStarts);
        std::swap(h.layerMode, c.layerMode);
    }
    for (PortEntry& p : m_ports)
        std::swap(p.port, live.at(p.c)->ports.at(p.p));
    LayoutEngine& e = *d.engine;
    std::vector<PointAddress> was;
    was.reserve(m_cells.lists.size());
    for (HeldCells::Cell& cell : m_cells.cells) {
        if (cell.k >= e.cellCount())
            continue;
        std::swap(cell.rec, e.gridCells.records[cell.k]);
        std::swap(cell.sprite, e.gridCells.sprites[cell.k]);
        const CellLists::List live = e.cellAssignments(cell.k);
        const size_t off = was.size();
        was.insert(was.end(), live.begin(), live.end());
        // The live list is saved in `was` before this overwrites it, and the cell's off and n may
        // change only afterwards, since list(cell) reads through them. The old array stays until
        // the loop ends because later cells still read from it.
        live.assign(m_cells.list(cell));
        cell.off = uint32_t(off);
        cell.n = uint32_t(was.size() - off);
    }
    m_cells.lists = std::move(was);
}

size_t LayoutDelta::bytes() const
{
    size_t n = sizeof *this + m_selection.capacity() * sizeof(SelectedPoint) + m_cells.bytes() +
               m_heads.capacity() * sizeof(Head) + m_ports.capacity() * sizeof(PortEntry);
    for (const PortEntry& p : m_ports)
        n += p.port.points.bytes() + p.port.sprites.capacity() * sizeof(Sprite);
    for (const auto& [c, held] : m_controllers)
        if (held)
            n += controller_bytes(*held);
    return n;
}
