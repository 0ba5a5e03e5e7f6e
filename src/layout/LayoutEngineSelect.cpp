// Rubber-band selection and unwiring of cells.
#include "layout/LayoutEngine.h"
#include "layout/point_access.h"
#include "layout/LayoutData.h"
#include <algorithm>

// Takes boundary indices in either order: columns 5 and 2 cover cells 2, 3 and 4. An index outside
// the grid returns before the old selection is cleared, while an empty rectangle clears it and
// selects nothing.
void LayoutEngine::selectRect(QPoint s, QPoint e)
{
    for (QPoint p : {s, e})
        if (p.x() < 0 || p.y() < 0 || p.x() > m_cols || p.y() > m_rows)
            return;
    relayout(m_project.tools().canvas);
    m_editor.select_clear();

    const uint8_t scope = m_project.tools().canvas.selectScope;
    // Scope 1 follows the placement mode: all layers when stacked, otherwise the top point. Scope
    // 2 takes the top point in both modes, and other values select nothing.
    const bool allLayers = scope == 1 && m_project.tools().canvas.stackedPlacement;
    const bool topOnly = scope == 2 || (scope == 1 && !m_project.tools().canvas.stackedPlacement);
    if (!allLayers && !topOnly)
        return;
    for (int r = std::min(s.y(), e.y()); r < std::max(s.y(), e.y()); ++r) {
        for (int c = std::min(s.x(), e.x()); c < std::max(s.x(), e.x()); ++c) {
            const size_t k = size_t(r) * size_t(m_cols) + size_t(c);
            const CellRecord& cell = gridCells.records[k];
            if (!cell.hasPoint)
                continue;
            // The record's address is that of the top point, because wireCell and unwire set it to
            // the last entry of the list.
            const PointAddressList picks = allLayers ? m_cellLists[k].vec() : PointAddressList{cell.address};
            for (const PointAddress& a : picks)
                m_editor.select_point(a, k, layout_detail::point_at(m_project, a).sprite.color);
        }
    }
}

// Changes the cells' side only: the ports keep their points and the selection keeps its entries.
// Entries whose place lies outside the grid are passed over.
void LayoutEngine::deleteSelected()
{
    std::vector<std::pair<size_t, PointAddress>> removed;
    for (const SelectedPoint& g : m_project.selection) {
        const int64_t cell = cellIndex(g.cell);
        if (cell >= 0)
            removed.push_back({size_t(cell), g.cell.address});
    }
    unwire(std::move(removed), true);
}

void LayoutEngine::unwire(std::vector<std::pair<size_t, PointAddress>> removed, bool deleting)
{
    // Sorting brings the removals of one cell together, so each cell is noted and rewritten once:
    // cells 7, 3, 7 become 3, 7, 7 and make two runs.
    std::stable_sort(removed.begin(), removed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < removed.size();) {
        const size_t cell = removed[i].first;
        size_t end = i;
        while (end < removed.size() && removed[end].first == cell)
            ++end;
        note_cell(cell);
        const CellLists::List list = m_cellLists[cell];
        const auto gone = [&](const PointAddress& a) {
            for (size_t j = i; j < end; ++j)
                if (removed[j].second == a)
                    return true;
            return false;
        };
        list.erase(std::remove_if(list.begin(), list.end(), gone), list.end());
        // The points left on the cell keep their order; their layers close up.
        for (size_t j = 0; j < list.size(); ++j) {
            // Layers are places in the list counted from 1. When the middle one of three points
            // goes, the third drops to layer 2 and the first is left alone. The port is noted
            // before the edit, so the journal still sees the old layer.
            const auto pt = layout_detail::point_at(m_project, list[j]);
            if (pt.record().layer != int32_t(j + 1)) {
                note_port(list[j]);
                pt.edit([&](CellRecord& r) { r.layer = int32_t(j + 1); });
            }
        }

        // The top point may be among those removed, so the cell's record is brought in line with
        // the new last entry, or emptied.
        CellRecord& rec = gridCells.records[cell];
        rec.selected = false;
        rec.layer = int32_t(list.size());
        if (list.empty()) {
            rec.hasPoint = false;
            rec.address = {};
            if (deleting)
                rec.pointSizeCode = 1;
        } else {
            rec.address = list.back();
        }
        i = end;
    }
}
