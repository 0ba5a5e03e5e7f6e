// Rubber-band selection and unwiring of cells.
#include "layout/Tp_back_dot.h"
#include "layout/point_access.h"
#include "layout/LayoutData.h"
#include <algorithm>

// Turns a dragged rectangle into a selection of wired points and takes selected points off their
// cells again. set_select_cir hands the points to the editor; delselect maps the project's
// select_dot back to cells and passes them to unwire. Unwiring changes the grid records, the
// per-cell lists and the layer numbers of points left behind. It looks those points up by address,
// so the ports must still hold every point while it runs.
void Tp_back_dot::set_select_cir(QPoint s, QPoint e)
{
    for (QPoint p : {s, e})
        if (p.x() < 0 || p.y() < 0 || p.x() > m_cols || p.y() > m_rows)
            return;
    rsize(m_project.tools().p_canvas);
    m_editor.select_clear();

    const uint8_t scope = m_project.tools().p_canvas.select_type;
    // Scope 1 takes every layer only while m_layer_down is set; scope 2 takes the top point
    // regardless. Other values leave the selection empty.
    const bool allLayers = scope == 1 && m_project.tools().p_canvas.m_layer_down;
    const bool topOnly = scope == 2 || (scope == 1 && !m_project.tools().p_canvas.m_layer_down);
    if (!allLayers && !topOnly)
        return;
    // Boundary indices enclose cells: a drag from column 5 to 2 covers cells 2, 3 and 4, and equal
    // boundaries select nothing.
    for (int r = std::min(s.y(), e.y()); r < std::max(s.y(), e.y()); ++r) {
        for (int c = std::min(s.x(), e.x()); c < std::max(s.x(), e.x()); ++c) {
            const size_t k = size_t(r) * size_t(m_cols) + size_t(c);
            const z_back_Tcontroller& cell = z_back_dot.dot_cs[k];
            if (!cell.has_cir)
                continue;
            const TPixList picks = allLayers ? m_cellLists[k].vec() : TPixList{cell.t_array};
            for (const Tcontroll_pix& a : picks)
                m_editor.select_point(a, k, layout_detail::point_at(m_project, a).dot.color);
        }
    }
}

void Tp_back_dot::delselect()
{
    std::vector<std::pair<size_t, Tcontroll_pix>> removed;
    for (const g_tclass& g : m_project.select_dot) {
        const int64_t cell = cell_of(g.dot_cs);
        if (cell >= 0)
            removed.push_back({size_t(cell), g.dot_cs.t_array});
    }
    unwire(std::move(removed), true);
}

void Tp_back_dot::unwire(std::vector<std::pair<size_t, Tcontroll_pix>> removed, bool deleting)
{
    // Grouping by cell lets each cell be rebuilt once: cells 7, 3, 7 become 3, 7, 7.
    std::stable_sort(removed.begin(), removed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < removed.size();) {
        const size_t cell = removed[i].first;
        size_t end = i;
        while (end < removed.size() && removed[end].first == cell)
            ++end;
        note_cell(cell);
        const CellLists::List list = m_cellLists[cell];
        const auto gone = [&](const Tcontroll_pix& a) {
            for (size_t j = i; j < end; ++j)
                if (removed[j].second == a)
                    return true;
            return false;
        };
        list.erase(std::remove_if(list.begin(), list.end(), gone), list.end());
        // The points left on the cell keep their order; their layers close up.
        for (size_t j = 0; j < list.size(); ++j) {
            const auto pt = layout_detail::point_at(m_project, list[j]);
            // Layers count from 1 in list order. If layer 2 of three goes, the third point becomes
            // 2 and the first is left untouched.
            if (pt.cs().layer != int32_t(j + 1)) {
                note_port(list[j]);
                pt.edit([&](z_back_Tcontroller& r) { r.layer = int32_t(j + 1); });
            }
        }

        z_back_Tcontroller& rec = z_back_dot.dot_cs[cell];
        rec.sel_bool = false;
        rec.layer = int32_t(list.size());
        if (list.empty()) {
            rec.has_cir = false;
            rec.t_array = {};
            if (deleting)
                rec.d_size = 1;
        } else {
            // The cell record names its topmost point, which is the last list entry.
            rec.t_array = list.back();
        }
        i = end;
    }
}
