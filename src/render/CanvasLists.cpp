/*
 * Turns the controllers' wired ports into flat lists a canvas can draw: sprites, vertex pairs for
 * the wiring, and text labels. Both functions append to the caller's vectors without clearing
 * them, so a caller that reuses a vector empties it first.
 */
#include "render/CanvasLists.h"

void gather_points(const ControllerList& controllers, bool lastFirst,
                   std::vector<Sprite>& cellSprites,
                   std::vector<Sprite>* lineSprites)
{
    size_t points = 0, segments = 0;
    for (const auto& c : controllers)
        for (const Port& port : c->ports) {
            points += port.sprites.size();
            // Skips empty ports because size() - 1 would wrap around for an unsigned 0.
            if (!port.sprites.empty())
                segments += port.sprites.size() - 1;
        }
    cellSprites.reserve(cellSprites.size() + points);
    if (lineSprites)
        lineSprites->reserve(lineSprites->size() + 2 * segments);

    const size_t n = controllers.size();
    for (size_t i = 0; i < n; ++i) {
        const Controller& c = *controllers[lastFirst ? n - 1 - i : i];
        for (const Port& port : c.ports) {
            cellSprites.insert(cellSprites.end(), port.sprites.begin(), port.sprites.end());
            if (!lineSprites)
                continue;
            // Three points give the pairs (0,1) and (1,2), four vertices in all; a single point
            // gives none.
            for (size_t k = 1; k < port.sprites.size(); ++k) {
                lineSprites->push_back(port.sprites[k - 1]);
                lineSprites->push_back(port.sprites[k]);
            }
        }
    }
}

void collect_labels(const ControllerList& controllers, float width, float height,
                    std::vector<PointLabel>& out)
{
    for (size_t c = 0; c < controllers.size(); ++c) {
        const auto& ports = controllers[c]->ports;
        for (size_t p = 0; p < ports.size(); ++p) {
            const auto& dots = ports[p].sprites;
            for (size_t k = 0; k < dots.size(); ++k) {
                const float x = dots[k].pos.x, y = dots[k].pos.y;
                // Written as a negated test so that a NaN coordinate is skipped too. As x is above
                // 40, the text starts more than 8 pixels inside the left edge.
                if (!(x > 40 && x < width - 40 && y > 40 && y < height - 40))
                    continue;
                if (k == 0)
                    out.push_back({QStringLiteral("C%1P%2").arg(c + 1).arg(p), x - 32, y});
                else
                    out.push_back({QString::number(k + 1), x - 20, y});
            }
        }
    }
}
