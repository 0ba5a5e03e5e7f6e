/*
 * Flattens the controller, port and point tree into plain lists for drawing: point copies with
 * optional segment ends, and text labels with positions. Both functions append, so the caller
 * clears its lists first.
 */
#include "render/canvas_lists.h"

void gather_points(const ControllerList& controllers, bool lastFirst,
                   std::vector<z_back_array_class>& gl_dot,
                   std::vector<z_back_array_class>* gl_line)
{
    size_t points = 0, segments = 0;
    for (const auto& c : controllers)
        for (const tcontroller_cc& port : c->portlist) {
            points += port.dot.size();
            // An empty port must be skipped: its unsigned size minus 1 would wrap round and ruin
            // the reserve.
            if (!port.dot.empty())
                segments += port.dot.size() - 1;
        }
    gl_dot.reserve(gl_dot.size() + points);
    if (gl_line)
        gl_line->reserve(gl_line->size() + 2 * segments);

    const size_t n = controllers.size();
    for (size_t i = 0; i < n; ++i) {
        // Reverses only the controllers, 2, 1, 0 for three of them; ports and their points keep
        // their order.
        const TController_Class& c = *controllers[lastFirst ? n - 1 - i : i];
        for (const tcontroller_cc& port : c.portlist) {
            gl_dot.insert(gl_dot.end(), port.dot.begin(), port.dot.end());
            if (!gl_line)
                continue;
            for (size_t k = 1; k < port.dot.size(); ++k) {
                gl_line->push_back(port.dot[k - 1]);
                gl_line->push_back(port.dot[k]);
            }
        }
    }
}

void collect_labels(const ControllerList& controllers, float width, float height,
                    std::vector<PointLabel>& out)
{
    for (size_t c = 0; c < controllers.size(); ++c) {
        const auto& ports = controllers[c]->portlist;
        for (size_t p = 0; p < ports.size(); ++p) {
            const auto& dots = ports[p].dot;
            for (size_t k = 0; k < dots.size(); ++k) {
                const float x = dots[k].pix.x, y = dots[k].pix.y;
                // Strict 40-pixel margin: at width 800, x = 40 is dropped and 41 kept. The negated
                // form also drops NaN.
                if (!(x > 40 && x < width - 40 && y > 40 && y < height - 40))
                    continue;
                // Controllers count from 1 but ports from 0, so the first label is C1P0 and the
                // next point's is 2.
                if (k == 0)
                    out.push_back({QStringLiteral("C%1P%2").arg(c + 1).arg(p), x - 32, y});
                else
                    out.push_back({QString::number(k + 1), x - 20, y});
            }
        }
    }
}
