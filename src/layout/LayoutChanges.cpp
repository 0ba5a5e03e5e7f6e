#include "layout/LayoutChanges.h"
#include "layout/LayoutData.h"
#include "layout/Tp_back_dot.h"
#include "model/errors.h"
#include <algorithm>
#include <cstring>

namespace {

bool same(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
bool same(const m_Tpoint& a, const m_Tpoint& b)
{
    return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z);
}
bool same(const gl_color& a, const gl_color& b)
{
    return same(a.r, b.r) && same(a.g, b.g) && same(a.b, b.b) && same(a.a, b.a);
}
bool same(const z_back_Tcontroller& a, const z_back_Tcontroller& b)
{
    return same(a.pix, b.pix) && same(a.d_color, b.d_color) && a.d_size == b.d_size && same(a.dot_t, b.dot_t) &&
           a.display == b.display && a.sel_bool == b.sel_bool && a.Invalid == b.Invalid && a.has_cir == b.has_cir &&
           a.t_array == b.t_array && a.layer == b.layer;
}
bool same(const z_back_array_class& a, const z_back_array_class& b)
{
    return same(a.pix, b.pix) && same(a.color, b.color);
}
bool same(const tcontroller_cc& a, const tcontroller_cc& b)
{
    if (!same(a.color, b.color) || a.dot_cs.size() != b.dot_cs.size() || a.dot.size() != b.dot.size())
        return false;
    for (size_t k = 0; k < a.dot_cs.size(); ++k)
        if (!same(a.dot_cs[k], b.dot_cs[k]))
            return false;
    return std::equal(a.dot.begin(), a.dot.end(), b.dot.begin(), [](const auto& x, const auto& y) { return same(x, y); });
}
// The same but for selecting: the flags, the logic colour selecting sets
// and the white a selected point is drawn with.
bool sameButSelection(const z_back_Tcontroller& a, const z_back_Tcontroller& b)
{
    z_back_Tcontroller x = a;
    x.sel_bool = b.sel_bool;
    x.d_color = b.d_color;
    return same(x, b);
}
bool sameButSelection(const tcontroller_cc& a, const tcontroller_cc& b)
{
    if (!same(a.color, b.color) || a.dot_cs.size() != b.dot_cs.size() || a.dot.size() != b.dot.size())
        return false;
    for (size_t k = 0; k < a.dot_cs.size(); ++k) {
        const z_back_Tcontroller x = a.dot_cs[k], y = b.dot_cs[k];
        if (!sameButSelection(x, y) || !same(a.dot[k].pix, b.dot[k].pix))
            return false;
        if (!x.sel_bool && !y.sel_bool && !same(a.dot[k].color, b.dot[k].color))
            return false;
    }
    return true;
}
bool same(const TController_Class& a, const TController_Class& b)
{
    return a.now_port_fix == b.now_port_fix && a.port_count == b.port_count && a.auto_layer_type == b.auto_layer_type &&
           a.port_n == b.port_n && a.port_nmax == b.port_nmax && a.port_nmax_t == b.port_nmax_t && a.t_name == b.t_name &&
           a.portlist.size() == b.portlist.size() &&
           std::equal(a.portlist.begin(), a.portlist.end(), b.portlist.begin(),
                      [](const auto& x, const auto& y) { return same(x, y); });
}
// A controller's last wiring choice (auto_layer_type), which a cancel resets,
// is neither saved nor read back: no edit either.
bool sameButSelection(const TController_Class& a, const TController_Class& b)
{
    return a.now_port_fix == b.now_port_fix && a.port_count == b.port_count &&
           a.port_n == b.port_n && a.port_nmax == b.port_nmax && a.port_nmax_t == b.port_nmax_t && a.t_name == b.t_name &&
           a.portlist.size() == b.portlist.size() &&
           std::equal(a.portlist.begin(), a.portlist.end(), b.portlist.begin(),
                      [](const auto& x, const auto& y) { return sameButSelection(x, y); });
}
bool same(const tcontrooler_type& a, const tcontrooler_type& b)
{
    return a.t_name == b.t_name && a.t_num == b.t_num && a.RGB_Class == b.RGB_Class && a.port_n == b.port_n &&
           a.port_nmax == b.port_nmax && a.port_nmax_t == b.port_nmax_t && a.beiz == b.beiz && a.d_point == b.d_point &&
           a.d_port == b.d_port && a.pix == b.pix;
}
bool same(const std::vector<g_tclass>& a, const std::vector<g_tclass>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const g_tclass& x, const g_tclass& y) {
               return same(x.dot_cs, y.dot_cs) && same(x.dot, y.dot);
           });
}

std::unique_ptr<TController_Class> copy_of(const TController_Class& c)
{
    return std::make_unique<TController_Class>(c);
}

size_t controller_bytes(const TController_Class& c)
{
    size_t n = sizeof c;
    for (const auto& p : c.portlist)
        n += sizeof p + p.dot_cs.bytes() + p.dot.capacity() * sizeof(z_back_array_class);
    return n;
}

}  // namespace

// ---------------------------------------------------------------------------

WiringHeads WiringHeads::take(const LayoutData& d, size_t first)
{
    WiringHeads h;
    h.type = d.Tcontroller_t;
    h.layer_max = d.p_grid.layer_max;
    h.controllers = d.Tcontroller.size();
    h.first = std::min(first, h.controllers);
    for (size_t c = h.first; c < h.controllers; ++c) {
        const TController_Class& ctl = *d.Tcontroller[c];
        ControllerHead head{ctl.now_port_fix, ctl.port_count, ctl.auto_layer_type, {}, {}};
        for (const auto& p : ctl.portlist) {
            head.portColours.push_back(p.color);
            head.portSizes.push_back(p.dot_cs.size());
        }
        h.heads.push_back(std::move(head));
    }
    return h;
}

bool WiringHeads::sameAs(const WiringHeads& o) const
{
    if (!same(type, o.type) || layer_max != o.layer_max || controllers != o.controllers || first != o.first ||
        heads.size() != o.heads.size())
        return false;
    for (size_t i = 0; i < heads.size(); ++i) {
        const ControllerHead& a = heads[i];
        const ControllerHead& b = o.heads[i];
        if (!(a.now_port_fix == b.now_port_fix) || a.port_count != b.port_count ||
            a.auto_layer_type != b.auto_layer_type || a.portSizes != b.portSizes || a.portColours.size() != b.portColours.size() ||
            !std::equal(a.portColours.begin(), a.portColours.end(), b.portColours.begin(),
                        [](const gl_color& x, const gl_color& y) { return same(x, y); }))
            return false;
    }
    return true;
}

void WiringHeads::restore(LayoutData& d) const
{
    d.Tcontroller_t = type;
    d.p_grid.layer_max = layer_max;
    for (size_t i = 0; i < heads.size() && first + i < d.Tcontroller.size(); ++i) {
        TController_Class& ctl = *d.Tcontroller[first + i];
        const ControllerHead& h = heads[i];
        ctl.now_port_fix = h.now_port_fix;
        ctl.port_count = h.port_count;
        ctl.auto_layer_type = h.auto_layer_type;
        for (size_t p = 0; p < h.portColours.size() && p < ctl.portlist.size(); ++p)
            ctl.portlist[p].color = h.portColours[p];
    }
}

size_t WiringHeads::bytes() const
{
    size_t n = sizeof *this;
    for (const auto& h : heads)
        n += sizeof h + h.portColours.capacity() * sizeof(gl_color) + h.portSizes.capacity() * sizeof(size_t);
    return n;
}

WiringChange::WiringChange(WiringHeads before, WiringHeads after, WireLog log)
    : m_before(std::move(before)), m_after(std::move(after)), m_log(std::move(log))
{
    m_log.cells.shrink_to_fit();
    m_log.flags.shrink_to_fit();
}

void WiringChange::undo(LayoutData& d)
{
    Tp_back_dot& e = *d.z_pbackdot;
    auto& cells = e.z_back_dot.dot_cs;
    const size_t keep = m_before.controllers;
    // The cells first: each gives back its last assignment.
    for (size_t i = m_log.size(); i-- > 0;) {
        const size_t k = m_log.cells[i];
        const CellLists::List list = e.cellAssignments(k);
        if (list.empty())
            throw TavrinoError(QStringLiteral("Undo: cell %1 holds no point to take back").arg(k));
        list.pop_back();
        z_back_Tcontroller& rec = cells[k];
        rec.has_cir = m_log.flags[i] & 1;
        rec.display = m_log.flags[i] & 2;
        rec.layer = int32_t(list.size());
        rec.t_array = list.empty() ? Tcontroll_pix{} : list.back();
        // The list keeps its room: a redo refills it without allocating.
    }
    // Then the ports: back to their old lengths.
    m_taken.clear();
    for (size_t h = 0; h < m_before.heads.size(); ++h) {
        const size_t c = m_before.first + h;
        if (c >= d.Tcontroller.size())
            break;
        auto& ports = d.Tcontroller[c]->portlist;
        const auto& sizes = m_before.heads[h].portSizes;
        for (size_t p = 0; p < ports.size() && p < sizes.size(); ++p) {
            tcontroller_cc& port = ports[p];
            const size_t old = sizes[p];
            if (port.dot_cs.size() <= old)
                continue;
            TakenPoints t{c, p, port.dot_cs.size() - old >= old, {}, {}};
            if (t.whole) {
                t.dot_cs = std::move(port.dot_cs);
                t.dot = std::move(port.dot);
                port.dot_cs.assign_prefix(t.dot_cs, old);
                port.dot.assign(t.dot.begin(), t.dot.begin() + std::ptrdiff_t(old));
            } else {
                t.dot_cs.assign_tail(port.dot_cs, old);
                t.dot.assign(port.dot.begin() + std::ptrdiff_t(old), port.dot.end());
                port.dot_cs.resize(old);
                port.dot.resize(old);
            }
            m_taken.push_back(std::move(t));
        }
    }
    m_madeControllers.clear();
    for (size_t c = keep; c < d.Tcontroller.size(); ++c)
        m_madeControllers.push_back(std::move(d.Tcontroller[c]));
    d.Tcontroller.resize(std::min(keep, d.Tcontroller.size()));
    m_before.restore(d);
}

void WiringChange::redo(LayoutData& d)
{
    Tp_back_dot& e = *d.z_pbackdot;
    auto& cells = e.z_back_dot.dot_cs;
    for (TakenPoints& t : m_taken) {
        tcontroller_cc& port = d.Tcontroller.at(t.controller)->portlist.at(t.port);
        if (t.whole) {
            port.dot_cs = std::move(t.dot_cs);
            port.dot = std::move(t.dot);
        } else {
            port.dot_cs.append(t.dot_cs);
            port.dot.insert(port.dot.end(), t.dot.begin(), t.dot.end());
        }
    }
    m_taken.clear();
    m_taken.shrink_to_fit();
    for (auto& c : m_madeControllers)
        d.Tcontroller.push_back(std::move(c));
    m_madeControllers.clear();
    // Wiring only ever moves forward through ports and controllers, so the
    // new points, port by port, are the log's cells in order.
    size_t i = 0;
    for (size_t c = m_before.first; c < d.Tcontroller.size(); ++c) {
        auto& ports = d.Tcontroller[c]->portlist;
        const size_t h = c - m_before.first;
        for (size_t p = 0; p < ports.size(); ++p) {
            const size_t from = h < m_before.heads.size() && p < m_before.heads[h].portSizes.size()
                                    ? m_before.heads[h].portSizes[p]
                                    : 0;
            tcontroller_cc& port = ports[p];
            for (size_t k = from; k < port.dot_cs.size(); ++k, ++i) {
                if (i >= m_log.size())
                    throw TavrinoError(QStringLiteral("Redo: more points than the wiring made"));
                const size_t cell = m_log.cells[i];
                z_back_Tcontroller& rec = cells[cell];
                const bool selected = rec.sel_bool;
                rec = port.dot_cs[k];
                e.cellAssignments(cell).push_back(rec.t_array);
                rec.sel_bool = selected;
            }
        }
    }
    if (i != m_log.size())
        throw TavrinoError(QStringLiteral("Redo: fewer points than the wiring made"));
    m_after.restore(d);
}

size_t WiringChange::bytes() const
{
    size_t n = sizeof *this + m_before.bytes() + m_after.bytes() + m_log.cells.capacity() * sizeof(uint32_t) +
               m_log.flags.capacity();
    for (const TakenPoints& t : m_taken)
        n += sizeof t + t.dot_cs.bytes() + t.dot.capacity() * sizeof(z_back_array_class);
    for (const auto& c : m_madeControllers)
        n += controller_bytes(*c);
    return n;
}

// ---------------------------------------------------------------------------

void HeldCells::add(const Tp_back_dot& e, size_t k)
{
    const auto list = e.cellLists().items(k);
    if (lists.size() + list.size() > UINT32_MAX)
        throw TavrinoError(QStringLiteral("Too many cells changed in one edit"));
    cells.push_back({k, e.z_back_dot.dot_cs[k], e.z_back_dot.dot[k], uint32_t(lists.size()), uint32_t(list.size())});
    lists.insert(lists.end(), list.begin(), list.end());
}

template <typename Keep>
void HeldCells::filter(Keep keep)
{
    std::vector<Tcontroll_pix> packed;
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

LayoutJournal::LayoutJournal(const LayoutData& d)
    : m_type(d.Tcontroller_t), m_layerMax(d.p_grid.layer_max), m_selection(d.select_dot),
      m_count(d.Tcontroller.size()), m_first(d.Tcontroller.size())
{
    m_heads.reserve(m_count);
    for (const auto& c : d.Tcontroller)
        m_heads.push_back({c->now_port_fix, c->port_count, c->auto_layer_type});
    m_cellSeen.assign((d.z_pbackdot->cellCount() + 63) / 64, 0);
}

void LayoutJournal::cell(const LayoutData& d, size_t k)
{
    const Tp_back_dot& e = *d.z_pbackdot;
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
    if (c >= m_first || c >= d.Tcontroller.size() || p >= d.Tcontroller[c]->portlist.size())
        return;
    m_ports.try_emplace((uint64_t(c) << 8) | p, d.Tcontroller[c]->portlist[p]);
}

void LayoutJournal::ports(const LayoutData& d, size_t c)
{
    if (c < d.Tcontroller.size())
        for (size_t p = 0; p < d.Tcontroller[c]->portlist.size(); ++p)
            port(d, c, p);
}

void LayoutJournal::controllersFrom(const LayoutData& d, size_t c)
{
    if (c >= m_first)
        return;
    // Copies of the controllers as they were at the start: the ports and
    // cursors already changed are put back from what was kept of them.
    std::vector<std::unique_ptr<TController_Class>> more;
    for (size_t i = c; i < m_first && i < m_count; ++i) {
        auto copy = copy_of(*d.Tcontroller.at(i));
        const Head& h = m_heads[i];
        copy->now_port_fix = h.now_port_fix;
        copy->port_count = h.port_count;
        copy->auto_layer_type = h.auto_layer_type;
        for (size_t p = 0; p < copy->portlist.size(); ++p) {
            const auto it = m_ports.find((uint64_t(i) << 8) | p);
            if (it != m_ports.end()) {
                copy->portlist[p] = std::move(it->second);
                m_ports.erase(it);
            }
        }
        more.push_back(std::move(copy));
    }
    for (auto& w : m_whole)
        more.push_back(std::move(w));
    m_whole = std::move(more);
    m_first = c;
}

LayoutDelta LayoutJournal::finish(const LayoutData& d)
{
    LayoutDelta out;
    if (!same(m_type, d.Tcontroller_t) || m_layerMax != d.p_grid.layer_max) {
        out.m_headerChanged = true;
        out.m_type = m_type;
        out.m_layerMax = m_layerMax;
    }
    out.m_edits = out.m_headerChanged;
    out.m_controllerCount = m_count;
    const size_t live = d.Tcontroller.size();
    for (size_t c = m_first; c < std::max(m_count, live); ++c) {
        const size_t i = c - m_first;
        std::unique_ptr<TController_Class> held = c < m_count ? std::move(m_whole[i]) : nullptr;
        if (held && c < live && same(*held, *d.Tcontroller[c]))
            continue;
        if (!held || c >= live || !sameButSelection(*held, *d.Tcontroller[c]))
            out.m_edits = true;
        out.m_controllers.emplace_back(c, std::move(held));
    }
    for (size_t c = 0; c < std::min({m_first, m_count, live}); ++c) {
        const TController_Class& now = *d.Tcontroller[c];
        const Head& h = m_heads[c];
        if (!(h.now_port_fix == now.now_port_fix) || h.port_count != now.port_count ||
            h.auto_layer_type != now.auto_layer_type)
            out.m_heads.push_back({c, h.now_port_fix, h.port_count, h.auto_layer_type});
    }
    for (const LayoutDelta::Head& h : out.m_heads) {
        const TController_Class& now = *d.Tcontroller[h.c];
        out.m_edits = out.m_edits || !(h.now_port_fix == now.now_port_fix) || h.port_count != now.port_count;
    }
    for (auto& [key, port] : m_ports) {
        const size_t c = size_t(key >> 8), p = size_t(key & 0xff);
        const bool there = c < live && p < d.Tcontroller[c]->portlist.size();
        if (there && same(port, d.Tcontroller[c]->portlist[p]))
            continue;
        if (!there || !sameButSelection(port, d.Tcontroller[c]->portlist[p]))
            out.m_edits = true;
        out.m_ports.push_back({c, p, std::move(port)});
    }
    const Tp_back_dot& e = *d.z_pbackdot;
    m_cells.filter([&](const HeldCells::Cell& cell, std::span<const Tcontroll_pix> list) {
        const size_t k = cell.k;
        if (k < e.cellCount() && same(cell.rec, e.z_back_dot.dot_cs[k]) && same(cell.dot, e.z_back_dot.dot[k]) &&
            std::ranges::equal(e.cellLists().items(k), list))
            return false;
        if (!(k < e.cellCount() && sameButSelection(cell.rec, e.z_back_dot.dot_cs[k]) &&
              same(cell.dot, e.z_back_dot.dot[k]) && std::ranges::equal(e.cellLists().items(k), list)))
            out.m_edits = true;
        return true;
    });
    out.m_cells = std::move(m_cells);
    // What an edit restores holds the flags of the points selected when it
    // began, so it restores the selection list with them.
    if (out.m_edits || !same(m_selection, d.select_dot)) {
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
    return !m_headerChanged && !m_selectionChanged && m_controllers.empty() && m_heads.empty() && m_ports.empty() &&
           m_cells.cells.empty();
}

void LayoutDelta::swap(LayoutData& d)
{
    if (m_headerChanged) {
        std::swap(m_type, d.Tcontroller_t);
        std::swap(m_layerMax, d.p_grid.layer_max);
    }
    if (m_selectionChanged)
        std::swap(m_selection, d.select_dot);
    auto& live = d.Tcontroller;
    const size_t liveCount = live.size();
    live.resize(std::max(liveCount, m_controllerCount));
    for (auto& [c, held] : m_controllers)
        std::swap(live[c], held);
    live.resize(m_controllerCount);
    m_controllerCount = liveCount;
    for (Head& h : m_heads) {
        TController_Class& c = *live.at(h.c);
        std::swap(h.now_port_fix, c.now_port_fix);
        std::swap(h.port_count, c.port_count);
        std::swap(h.auto_layer_type, c.auto_layer_type);
    }
    for (Port& p : m_ports)
        std::swap(p.port, live.at(p.c)->portlist.at(p.p));
    Tp_back_dot& e = *d.z_pbackdot;
    std::vector<Tcontroll_pix> was;
    was.reserve(m_cells.lists.size());
    for (HeldCells::Cell& cell : m_cells.cells) {
        if (cell.k >= e.cellCount())
            continue;
        std::swap(cell.rec, e.z_back_dot.dot_cs[cell.k]);
        std::swap(cell.dot, e.z_back_dot.dot[cell.k]);
        const CellLists::List live = e.cellAssignments(cell.k);
        const size_t off = was.size();
        was.insert(was.end(), live.begin(), live.end());
        live.assign(m_cells.list(cell));
        cell.off = uint32_t(off);
        cell.n = uint32_t(was.size() - off);
    }
    m_cells.lists = std::move(was);
}

size_t LayoutDelta::bytes() const
{
    size_t n = sizeof *this + m_selection.capacity() * sizeof(g_tclass) + m_cells.bytes() +
               m_heads.capacity() * sizeof(Head) + m_ports.capacity() * sizeof(Port);
    for (const Port& p : m_ports)
        n += p.port.dot_cs.bytes() + p.port.dot.capacity() * sizeof(z_back_array_class);
    for (const auto& [c, held] : m_controllers)
        if (held)
            n += controller_bytes(*held);
    return n;
}
