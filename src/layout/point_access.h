#pragma once
// Checked access to a light point by its address, for the layout engine.
#include "layout/LayoutData.h"
#include "model/errors.h"

namespace layout_detail {

inline tcontroller_cc& port_of(LayoutData& p, int c, int port)
{
    if (c < 0 || size_t(c) >= p.Tcontroller.size() || port < 0 ||
        size_t(port) >= p.Tcontroller[size_t(c)]->portlist.size())
        throw TavrinoError(QStringLiteral("Layout refers to a missing controller port (C%1 P%2)").arg(c + 1).arg(port));
    return p.Tcontroller[size_t(c)]->portlist[size_t(port)];
}

// Index k of the address inside its port, checked.
inline size_t point_index(tcontroller_cc& port, const Tcontroll_pix& a)
{
    if (a.pix < 0 || size_t(a.pix) >= port.dot_cs.size() || port.dot.size() != port.dot_cs.size())
        throw TavrinoError(QStringLiteral("Layout refers to a missing point (C%1 P%2 #%3)")
                               .arg(a.tcontoller_n + 1).arg(a.port_n).arg(a.pix + 1));
    return size_t(a.pix);
}

// The logic record is packed in its port: read it with cs(), change it with
// edit().
struct PointRef {
    PackedPoints& points;
    size_t k;
    z_back_array_class& dot;
    z_back_Tcontroller cs() const { return points[k]; }
    template <typename F>
    void edit(F f) const
    {
        points.edit(k, f);
    }
};

inline PointRef point_at(LayoutData& p, const Tcontroll_pix& a)
{
    tcontroller_cc& port = port_of(p, a.tcontoller_n, a.port_n);
    const size_t k = point_index(port, a);
    return {port.dot_cs, k, port.dot[k]};
}

}  // namespace layout_detail
