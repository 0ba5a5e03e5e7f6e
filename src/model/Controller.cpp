/*
 * Places points on the ports of a controller and makes copies of a layout for playback. A cursor
 * of controller, port and position says where the next point goes: item() writes there and
 * advances it, while addPort() and choosePort() move it to another port. Each placed point is
 * stored twice, as a record with its address and as a coloured sprite, and both lists grow
 * together.
 */
#include "model/Controller.h"
#include <algorithm>
#include <stdexcept>

Controller::Controller(int pn, int pn_max, int pn_max_t, const QString& t)
    : portsPerController(pn), pointsPerPort(pn_max), pointsPerPortTyped(pn_max_t), modelName(t)
{
    if (pn < 0 || pn > 8)
        throw std::out_of_range("a controller has 0 to 8 ports");
    ports.resize(size_t(pn));
}

int Controller::pointCount(int p) const
{
    return int(ports.at(size_t(p)).sprites.size());
}

CellRecord Controller::pointRecord(int p, int k) const
{
    return ports.at(size_t(p)).points.at(size_t(k));
}

bool Controller::item(const CellRecord& rec)
{
    // A reference, so the moves below change the controller's own cursor. With a limit of 100,
    // port 0 full and 40 points on port 1, the cursor goes to port 1, position 40.
    PointAddress& cur = cursor;
    // Find a port with room: a full port moves on, a partly filled next port
    // is continued at its end, a full one is skipped.
    while (int64_t(cur.position) >= pointsPerPortTyped) {
        cur.position = 0;
        if (int64_t(cur.port) + 1 > portsPerController - 1)
            return false;
        cur.port += 1;
        const int held = pointCount(cur.port);
        if (held == 0)
            break;
        cur.position = held;
    }
    if (int64_t(cur.port) > portsPerController - 1 || cur.port < 0)
        return false;

    const GlColour colour = cur.position == 0 ? kFirstPointColor : controller_color(cur.controller);
    // The address is taken before the cursor advances, so it names this point's own place, counted
    // from 0; an address already in rec is replaced.
    CellRecord r = rec;
    r.address = cur;

    Port& port = ports[size_t(cur.port)];
    port.color = colour;
    port.points.push_back(r);
    port.sprites.push_back({rec.canvasPos, colour});
    cur.position += 1;
    portStarts[size_t(cur.port)] = cur.position;
    return true;
}

bool Controller::addPort(bool)
{
    cursor.position = 0;
    if (int64_t(cursor.port) + 1 > portsPerController - 1)
        return false;
    cursor.port += 1;
    portStarts[size_t(cursor.port)] = 0;
    return true;
}

bool Controller::choosePort(int p)
{
    if (int64_t(cursor.port) + 1 > portsPerController - 1)
        return false;
    cursor.port = p;
    cursor.position = pointCount(p);
    return true;
}

// Limits and model name come from t, the points from the layout. With 8 ports in the layout and 4
// in t, ports 0 to 3 are copied and the rest dropped. out is emptied first, so it must not be the
// layout itself.
void makePlaybackCopy(const ControllerList& layout, const ControllerType& t, ControllerList& out)
{
    out.clear();
    for (const auto& src : layout) {
        auto c = std::make_unique<Controller>(int(t.portsPerController), int(t.pointsPerPort), int(t.pointsPerPortTyped), t.modelName);
        const size_t ports = std::min(c->ports.size(), src->ports.size());
        for (size_t p = 0; p < ports; ++p) {
            c->ports[p].sprites = src->ports[p].sprites;
            c->ports[p].points = src->ports[p].points;
        }
        out.push_back(std::move(c));
    }
}
