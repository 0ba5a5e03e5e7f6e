/*
 * Builds DXF text in memory, runs it through the importer and reduces the resulting project to
 * plain lists that tests can compare. Drawing collects entities and file() wraps them into a
 * complete document; import_bytes() reads that with the settings from choice(), and ports_of()
 * turns the project into a map.
 */
#pragma once
// Drawings written the way AutoCAD writes ASCII DXF, built in the tests, and
// the layout an import gives, as plain lists.
#include "geometry/Import.h"
#include "layout/LayoutEngine.h"
#include "document/Project.h"
#include <QBuffer>
#include <QByteArray>
#include <QPoint>
#include <map>
#include <vector>

namespace dxft {

// The drawing methods append to body and return the object, so calls can be chained; file() leaves
// body alone and may be called at any point.
class Drawing {
public:
    QByteArray body;
    // Writes a group code and its value on a line each. The code is copied as given, so callers
    // pad it themselves.
    Drawing& code(const char* c, const QByteArray& v)
    {
        body += c;
        body += '\n';
        body += v;
        body += '\n';
        return *this;
    }
    // Seventeen significant digits bring any finite double back exactly; 0.1 is written as
    // 0.10000000000000001.
    static QByteArray n(double v) { return QByteArray::number(v, 'g', 17); }
    Drawing& line(double x1, double y1, double x2, double y2)
    {
        return code("  0", "LINE").code("  8", "0").code(" 10", n(x1)).code(" 20", n(y1)).code(" 30", "0.0")
            .code(" 11", n(x2)).code(" 21", n(y2)).code(" 31", "0.0");
    }
    Drawing& circle(double x, double y, double r = 0.5)
    {
        return code("  0", "CIRCLE").code("  8", "0").code(" 10", n(x)).code(" 20", n(y)).code(" 30", "0.0")
            .code(" 40", n(r));
    }
    Drawing& text(double x, double y, const QByteArray& s)
    {
        return code("  0", "TEXT").code("  8", "0").code(" 10", n(x)).code(" 20", n(y)).code(" 30", "0.0")
            .code(" 40", "1.0").code("  1", s);
    }
    // A chain: label at `at`, lines through the points in order, a circle on each.
    Drawing& chain(QPointF at, const QByteArray& label, const std::vector<QPointF>& pts)
    {
        text(at.x(), at.y(), label);
        // Starting from the label joins it to the first point, so a chain has as many lines as
        // circles.
        QPointF prev = at;
        for (const QPointF& q : pts) {
            line(prev.x(), prev.y(), q.x(), q.y());
            circle(q.x(), q.y());
            prev = q;
        }
        return *this;
    }
    // The whole file: a small header, the entities, the end.
    QByteArray file(bool crlf = false) const
    {
        // Everything is put together with bare newlines first, so one replacement at the end
        // converts header, body and trailer alike.
        QByteArray all = QByteArray("  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  0\nENDSEC\n"
                                    "  0\nSECTION\n  2\nENTITIES\n")
                         + body + "  0\nENDSEC\n  0\nEOF\n";
        if (crlf)
            all.replace("\n", "\r\n");
        return all;
    }
};

inline ImportChoice choice(int modelIndex = 2, int64_t v = 512, bool skip = false)
{
    ImportChoice c;
    c.type = import_type(modelIndex, QString(), 0, v, QString());
    c.chip.name = QStringLiteral("WS2811");
    c.path = QStringLiteral("/nowhere/x.mvx");
    c.skipOtherTexts = skip;
    return c;
}

inline ImportResult import_bytes(const QByteArray& bytes, const ImportChoice& c = choice())
{
    // QBuffer needs an array it may modify, and the copy must outlive the buffer that points to
    // it.
    QByteArray copy = bytes;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    CanvasGeometry panel;
    panel.panelWidth = 800;
    panel.panelHeight = 600;
    return import_dxf(b, QStringLiteral("test.dxf"), c, panel);
}

// (controller, port) → the points' cells as (column, row), in port order.
using Ports = std::map<std::pair<int, int>, std::vector<QPoint>>;

inline Ports ports_of(const Project& p)
{
    Ports out;
    for (size_t c = 0; c < p.controllers.size(); ++c)
        for (size_t r = 0; r < p.controllers[c]->ports.size(); ++r) {
            const auto& port = p.controllers[c]->ports[r];
            // Empty ports get no entry, but the others keep their numbers: with port 1 empty, the
            // keys are {0, 0}, {0, 2} and so on.
            if (port.points.empty())
                continue;
            auto& v = out[{int(c), int(r)}];
            for (const CellRecord& L : port.points)
                v.push_back(QPoint(int(L.cellPos.x), int(L.cellPos.y)));
        }
    return out;
}

}  // namespace dxft
