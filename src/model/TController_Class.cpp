/*
 * Spreads points over a controller's ports, keeping for each its pixel and a record of where it
 * landed. now_port_fix is the shared cursor: item appends there and moves it on, while add_port
 * and set_port take it to another port. playback_copy builds fresh controllers from a layout's
 * points.
 */
#include "model/TController_Class.h"
#include <algorithm>
#include <stdexcept>

TController_Class::TController_Class(int pn, int pn_max, int pn_max_t, const QString& t)
    : port_n(pn), port_nmax(pn_max), port_nmax_t(pn_max_t), t_name(t)
{
    if (pn < 0 || pn > 8)
        throw std::out_of_range("a controller has 0 to 8 ports");
    portlist.resize(size_t(pn));
}

int TController_Class::get_dot_count(int p) const
{
    // A negative p becomes a huge index, which at() rejects by throwing.
    return int(portlist.at(size_t(p)).dot.size());
}

z_back_Tcontroller TController_Class::get_item(int p, int k) const
{
    return portlist.at(size_t(p)).dot_cs.at(size_t(k));
}

bool TController_Class::item(const z_back_Tcontroller& rec)
{
    Tcontroll_pix& cur = now_port_fix;
    // Find a port with room: a full port moves on, a partly filled next port
    // is continued at its end, a full one is skipped.
    while (int64_t(cur.pix) >= port_nmax_t) {
        cur.pix = 0;
        if (int64_t(cur.port_n) + 1 > port_n - 1)
            return false;
        cur.port_n += 1;
        const int held = get_dot_count(cur.port_n);
        if (held == 0)
            break;
        // With a limit of 3, a port holding 2 takes this point as its third; one holding 3 sends
        // the loop on.
        cur.pix = held;
    }
    if (int64_t(cur.port_n) > port_n - 1 || cur.port_n < 0)
        return false;

    const gl_color colour = cur.pix == 0 ? kFirstPointColor : controller_color(cur.tcontoller_n);
    z_back_Tcontroller r = rec;
    // Stored before the cursor advances, so the record carries the point's own place, 0 for a
    // port's first.
    r.t_array = cur;

    tcontroller_cc& port = portlist[size_t(cur.port_n)];
    port.color = colour;
    port.dot_cs.push_back(r);
    port.dot.push_back({rec.pix, colour});
    cur.pix += 1;
    port_count[size_t(cur.port_n)] = cur.pix;
    return true;
}

bool TController_Class::add_port(bool)
{
    now_port_fix.pix = 0;
    if (int64_t(now_port_fix.port_n) + 1 > port_n - 1)
        return false;
    now_port_fix.port_n += 1;
    port_count[size_t(now_port_fix.port_n)] = 0;
    return true;
}

bool TController_Class::set_port(int p)
{
    if (int64_t(now_port_fix.port_n) + 1 > port_n - 1)
        return false;
    now_port_fix.port_n = p;
    // Resumes after the points already there, so item appends to them.
    now_port_fix.pix = get_dot_count(p);
    return true;
}

void playback_copy(const ControllerList& layout, const tcontrooler_type& t, ControllerList& out)
{
    out.clear();
    for (const auto& src : layout) {
        auto c = std::make_unique<TController_Class>(int(t.port_n), int(t.port_nmax), int(t.port_nmax_t), t.t_name);
        // Port counts may differ: 8 ports copied into 4 keep the first 4, and surplus new ports
        // stay empty.
        const size_t ports = std::min(c->portlist.size(), src->portlist.size());
        for (size_t p = 0; p < ports; ++p) {
            c->portlist[p].dot = src->portlist[p].dot;
            c->portlist[p].dot_cs = src->portlist[p].dot_cs;
        }
        out.push_back(std::move(c));
    }
}
