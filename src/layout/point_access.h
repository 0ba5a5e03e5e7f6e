#pragma once
// Checked access to a light point by its address, for the layout engine.
#include "layout/LayoutData.h"
#include "model/errors.h"

namespace layout_detail {

inline Port& port_of(LayoutData& p, int c, int port)
{
    if (c < 0 || size_t(c) >= p.controllers.size() || port < 0 ||
        size_t(port) >= p.controllers[size_t(c)]->ports.size())
        throw TavrinoError(QStringLiteral("Layout refers to a missing controller port (C%1 P%2)").arg(c + 1).arg(port));
    return p.controllers[size_t(c)]->ports[size_t(port)];
}

// Index k of the address inside its port, checked.
inline size_t point_index(Port& port, const PointAddress& a)
{
    if (a.position < 0 || size_t(a.position) >= port.points.size() || port.sprites.size() != port.points.size())
        throw TavrinoError(QStringLiteral("Layout refers to a missing point (C%1 P%2 #%3)")
                               .arg(a.controller + 1).arg(a.port).arg(a.position + 1));
    return size_t(a.position);
}

// The logic record is packed in its port: read it with cs(), change it with
// edit().
struct PointRef {
    PackedPoints& points;
    size_t k;
    Sprite& sprite;
    CellRecord record() const { return points[k]; }
    template <typename F>
    void edit(F f) const
    {
        points.edit(k, f);
    }
};

inline PointRef point_at(LayoutData& p, const PointAddress& a)
{
    Port& port = port_of(p, a.controller, a.port);
    const size_t k = point_index(port, a);
    return {port.points, k, port.sprites[k]};
}

}  // namespace layout_detail
