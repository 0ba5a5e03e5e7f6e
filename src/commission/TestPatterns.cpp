/*
 * Builds frames that light a project's points by port, by wiring order or by colour channel, and
 * appends them to the current scene. ports_of turns the wiring into cell indices per port.
 * make_frames takes the number of frames from the pattern, checks their size before allocating,
 * and paints each port into each frame. append hands the result to the project.
 */
#include "commission/TestPatterns.h"
#include "document/Project.h"
#include "model/errors.h"
#include <algorithm>
#include <array>

namespace testpattern {

namespace {

constexpr int kRgbw = 1, kW = 2;

// Cells of the points of every port, in wiring order; points off the grid are left out
// (no frame can light them) but keep their place in the order.
struct PortCells {
    // Both count from 0.
    int controller, port;
    std::vector<int64_t> cells;  // -1: off the grid
};

// One entry for each port, even an empty one, so callers have to allow for ports without cells.
std::vector<PortCells> ports_of(const Project& p)
{
    std::vector<PortCells> out;
    const int w = p.grid.columns;
    const int64_t n = p.frame_size();
    for (size_t c = 0; c < p.controllers.size(); ++c)
        for (size_t B = 0; B < p.controllers[c]->ports.size(); ++B) {
            PortCells pc{int(c), int(B), {}};
            for (const CellRecord& rec : p.controllers[c]->ports[B].points) {
                // The upper bound keeps make_frames from writing past the end of a frame. A point
                // outside becomes -1 and is not dropped, or the walk would light the points after
                // it one frame too early.
                const int64_t idx = Project::cellIndexOf(rec, w);
                pc.cells.push_back(idx >= 0 && idx < n ? idx : -1);
            }
            out.push_back(std::move(pc));
        }
    return out;
}

// Frames are kept uncompressed, as the effects' frames are.
constexpr int64_t kMaxPatternBytes = int64_t(8) << 30;

}  // namespace

// *kind is left as it was when the name is unknown.
bool kind_from_name(const QString& name, Kind* kind)
{
    static const std::array<std::pair<const char*, Kind>, 3> names{
        {{"ports", Kind::Ports}, {"walk", Kind::Walk}, {"rgbw", Kind::Rgbw}}};
    for (const auto& [n, k] : names)
        if (name == QLatin1String(n)) {
            *kind = k;
            return true;
        }
    return false;
}

QString kind_name(Kind k)
{
    switch (k) {
    case Kind::Ports: return QStringLiteral("ports");
    case Kind::Walk: return QStringLiteral("walk");
    case Kind::Rgbw: return QStringLiteral("rgbw");
    }
    return {};
}

Colour port_colour(int port, int lampType)
{
    // Colours an installer names at a glance, in an order that keeps
    // neighbouring ports far apart.
    static const std::array<Colour, 8> colours{{{255, 0, 0, 0},
                                                 {0, 255, 0, 0},
                                                 {0, 0, 255, 0},
                                                 {255, 255, 0, 0},
                                                 {255, 0, 255, 0},
                                                 {0, 255, 255, 0},
                                                 {255, 255, 255, 0},
                                                 {255, 128, 0, 0}}};
    // Ports outside 0..7 take the nearest end's colour, so port 9 looks like port 7.
    const size_t k = size_t(std::clamp(port, 0, 7));
    if (lampType == kW)
        return {0, 0, 0, uint8_t(255 - 28 * int(k))};  // 255, 227, … 59
    return colours[k];
}

std::vector<Frame> make_frames(const Project& p, Kind kind)
{
    const int lamp = p.controllerType.lampType;
    const auto ports = ports_of(p);
    const size_t cells = size_t(std::max<int64_t>(p.frame_size(), 0));
    size_t count = 0;
    switch (kind) {
    case Kind::Ports: count = 1; break;
    case Kind::Rgbw: count = lamp == kW ? 1 : lamp == kRgbw ? 4 : 3; break;
    case Kind::Walk:
        // As many frames as the longest port has points; none at all when no port has a point.
        for (const auto& pc : ports)
            count = std::max(count, pc.cells.size());
        break;
    }
    // Worked out in 64 bits and checked before anything is allocated, so a pattern that is too
    // large ends in a message with its numbers.
    const int64_t bytes = int64_t(count) * int64_t(cells) * int64_t(sizeof(Colour));
    if (bytes > kMaxPatternBytes)
        throw TavrinoError(QStringLiteral("The %1 pattern would need %2 frames of %3 × %4 cells (%5 MB); at most %6 MB at once")
                               .arg(kind_name(kind))
                               .arg(count)
                               .arg(p.grid.columns)
                               .arg(p.grid.rows)
                               .arg(bytes >> 20)
                               .arg(kMaxPatternBytes >> 20));

    std::vector<Frame> frames(count, Frame(cells));
    for (size_t k = 0; k < count; ++k) {
        Frame& f = frames[k];
        for (const auto& pc : ports) {
            // An empty port would make the walk below divide by zero.
            if (pc.cells.empty())
                continue;
            const Colour own = port_colour(pc.port, lamp);
            switch (kind) {
            case Kind::Ports:
                for (int64_t c : pc.cells)
                    if (c >= 0)
                        f[size_t(c)] = own;
                break;
            case Kind::Walk: {
                // Shorter ports start again: in a walk of 5 frames a port of 3 points lights its
                // points 0, 1, 2, 0, 1. A point off the grid leaves its port dark for that frame.
                const int64_t c = pc.cells[k % pc.cells.size()];
                if (c >= 0)
                    f[size_t(c)] = own;
                break;
            }
            case Kind::Rgbw: {
                // One channel at full level per frame: k = 0, 1, 2 are red, green and blue, and k
                // = 3 is W. On W lamps the only frame is k = 0, so the lamp type is asked first.
                Colour col{};
                if (lamp == kW || k == 3)
                    col.w = 255;
                else
                    (k == 0 ? col.r : k == 1 ? col.g : col.b) = 255;
                for (int64_t c : pc.cells)
                    if (c >= 0)
                        f[size_t(c)] = col;
                break;
            }
            }
        }
    }
    return frames;
}

int append(Project& p, Kind kind)
{
    std::vector<Frame> frames = make_frames(p, kind);
    // Counted before the frames are moved away.
    const int n = int(frames.size());
    p.appendFrames(QStringLiteral("Test pattern"), p.currentSceneIndex, std::move(frames));
    return n;
}

}  // namespace testpattern
