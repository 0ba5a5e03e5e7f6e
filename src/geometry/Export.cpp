/*
 * Renders a project's controllers, ports and points in two forms: DXF text collected by a Writer,
 * and an RGB image painted with QPainter. Both pair each sprite of a port with the point of the
 * same index, so the shorter list sets the length. The save functions build the whole result in
 * memory, then consult output_guard, and only then write through a QSaveFile, so a failure at any
 * stage leaves an existing file as it was.
 */
#include "geometry/Export.h"
#include "document/Project.h"
#include "document/ProjectOutputs.h"
#include "model/errors.h"
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <cmath>

#include "geometry/dxf_preamble.inc"

namespace geoexport {

namespace {

// The group codes of a point's x, y and z.
struct PointCodes {
    const char *x, *y, *z;
};
constexpr PointCodes kStart{" 10", " 20", " 30"}, kEnd{" 11", " 21", " 31"};

// Appends DXF items to out, one per line. The format is a flat run of group codes, each followed
// by its value, so a missing or extra item would shift every pair after it.
class Writer {
public:
    QByteArray out;
    void item(const char* s)
    {
        out += s;
        out += "\r\n";
    }
    void item(const QByteArray& s)
    {
        out += s;
        out += "\r\n";
    }
    void num(double v) { item(dxf_number(v)); }
    void handle(int h) { item(QByteArray::number(h)); }
    void code(const char* code, const char* value)
    {
        item(code);
        item(value);
    }

    // Every entity of the drawing lies on layer 0 in its port's colour.
    void entity(const char* type, int id, const char* colour)
    {
        code("  0", type);
        item("  5");
        // The id has to be unique in the drawing. Handles are read as hexadecimal, and distinct
        // decimal numbers stay distinct when read that way.
        handle(id);
        code("  8", "0");
        code(" 62", colour);
    }
    // A point in the drawing plane.
    void position(const PointCodes& codes, double x, double y)
    {
        item(codes.x);
        num(x);
        item(codes.y);
        num(y);
        code(codes.z, "0.0");
    }
    void line(int id, const char* colour, double x1, double y1, double x2, double y2)
    {
        entity("LINE", id, colour);
        position(kStart, x1, y1);
        position(kEnd, x2, y2);
    }
    void circle(int id, const char* colour, double x, double y)
    {
        entity("CIRCLE", id, colour);
        position(kStart, x, y);
        code(" 40", "0.5");
    }
    void text(int id, const char* colour, double x, double y, const QByteArray& s)
    {
        entity("TEXT", id, colour);
        position(kStart, x, y);
        code(" 40", "1.0");
        item("  1");
        item(s);
    }
};

const char* colour_of(size_t i, size_t r)
{
    static const char* const colours[] = {"     1", "     3", "     5", "     2"};
    // Each controller starts one colour further on: port index 0 of controller index 1 takes entry
    // 1, and its port index 3 wraps round to entry 0.
    return colours[(i + r) % 4];
}

void save_bytes(const QByteArray& bytes, const QString& path)
{
    // The bytes go to a temporary file that replaces the target in commit. A throw before that
    // makes the destructor discard it.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw TavrinoError(QStringLiteral("Cannot create \"%1\": %2").arg(path, f.errorString()));
    if (f.write(bytes) != bytes.size())
        throw TavrinoError(QStringLiteral("Cannot write \"%1\": %2").arg(path, f.errorString()));
    if (!f.commit())
        throw TavrinoError(QStringLiteral("Cannot write \"%1\": %2").arg(path, f.errorString()));
}

}  // namespace

QByteArray dxf_preamble()
{
    Writer w;
    for (const char* s : kPreamble)
        w.item(s);
    return w.out;
}

QByteArray dxf_number(double v)
{
    if (v == 0)
        return "0";
    // Whole values below 1e15 fit qint64 exactly, so 12.0 becomes "12"; a value such as 2.5 takes
    // the 15-digit format below.
    if (v == std::trunc(v) && std::abs(v) < 1e15)
        return QByteArray::number(qint64(v));
    return QByteArray::number(v, 'g', 15);
}

QByteArray dxf_document(const Project& p)
{
    Writer w;
    w.out = dxf_preamble();
    int counter = 200;
    const double canvasRows = double(p.grid.rows) * 16;
    // Drawing y grows upwards, grid rows downwards. With 10 rows canvasRows is 160, so row 0 lands
    // at 159 and row 3 at 156.
    auto Y = [&](double v) { return (canvasRows - 1) - v; };
    for (size_t i = 0; i < p.controllers.size(); ++i) {
        const Controller& c = *p.controllers[i];
        // A negative port count is raised to 0 before the cast, which would otherwise turn it into
        // a huge size_t.
        const size_t ports = std::min(size_t(std::max<int64_t>(c.portsPerController, 0)), c.ports.size());
        // Wires.
        for (size_t r = 0; r < ports; ++r) {
            const Port& port = c.ports[r];
            const size_t n = std::min(port.sprites.size(), port.points.size());
            // n points give n - 1 lines. The test is written s + 1 < n because n - 1 would wrap
            // round for an empty port.
            for (size_t s = 0; s + 1 < n; ++s) {
                const Point3 A = port.points[s].cellPos, B = port.points[s + 1].cellPos;
                // A coordinate of -1 marks a point without a cell; the port's chain ends there.
                if (A.x == -1 || A.y == -1 || B.x == -1 || B.y == -1)
                    break;
                w.line(++counter, colour_of(i, r), A.x, std::trunc(Y(A.y)), B.x, std::trunc(Y(B.y)));
            }
        }
        // Labels with their lead-in lines.
        for (size_t r = 0; r < ports; ++r) {
            const Port& port = c.ports[r];
            if (port.sprites.empty() || port.points.empty())
                continue;
            const Point3 A = port.points[0].cellPos;
            if (A.x == -1 || A.y == -1)
                break;
            // With 10 rows and a first point at column 4, row 3, the label sits at (2.5, 156.5)
            // and its line runs from exactly there to (4, 156), which ties the label to the chain.
            const double lx = double(A.x) - 1.5, ly = Y(A.y) + 0.5;
            // Numbers run on across controllers: with 8 ports each, port index 2 of controller
            // index 1 is p11.
            w.text(++counter, colour_of(i, r), lx, ly, "p" + QByteArray::number(qint64(i) * c.portsPerController + qint64(r) + 1));
            w.line(++counter, colour_of(i, r), lx, ly, A.x, Y(A.y));
        }
        // Points.
        for (size_t r = 0; r < ports; ++r) {
            const Port& port = c.ports[r];
            const size_t n = std::min(port.sprites.size(), port.points.size());
            for (size_t s = 0; s < n; ++s) {
                const Point3 P = port.points[s].cellPos;
                if (P.x == -1 || P.y == -1)
                    break;
                counter += 8;
                w.circle(counter, colour_of(i, r), P.x, Y(P.y));
            }
        }
    }
    // Closes the ENTITIES section that the preamble leaves open; DxfReader refuses a file that
    // ends inside it.
    w.code("  0", "ENDSEC");
    w.code("  0", "EOF");
    return w.out;
}

void save_dxf(const Project& p, const QString& path)
{
    const QByteArray bytes = dxf_document(p);
    output_guard(p).check(path);
    save_bytes(bytes, path);
}

QImage layout_picture(const Project& p, int spacing)
{
    if (spacing < 1)
        throw TavrinoError(QStringLiteral("The spacing must be at least 1 pixel"));
    // Computed as doubles so that a product beyond the int range is still caught by the limits
    // below, before the casts to int.
    const double wd = std::trunc(double(p.grid.columns) * spacing), hd = std::trunc(double(p.grid.rows) * spacing);
    if (wd < 1 || hd < 1)
        throw TavrinoError(QStringLiteral("The project has no grid to draw"));
    if (wd > 32767 || hd > 32767 || wd * hd > double(1 << 27))
        throw TavrinoError(QStringLiteral("A picture of %1 × %2 pixels is too large (at most 32767 a side and %3 "
                                          "pixels); choose a smaller spacing")
                               .arg(qint64(wd))
                               .arg(qint64(hd))
                               .arg(1 << 27));
    QImage img(int(wd), int(hd), QImage::Format_RGB888);
    if (img.isNull())
        throw TavrinoError(QStringLiteral("Not enough memory for a picture of %1 × %2 pixels").arg(wd).arg(hd));
    img.fill(Qt::black);
    QPainter painter(&img);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::white);
    // Half the side of a point's box: spacing 16 gives 8, then c = 4. Below spacing 4 it is 0.
    const int c = int(std::trunc(double(spacing) / 2)) / 2;
    for (const auto& ctl : p.controllers)
        for (const Port& port : ctl->ports)
            for (size_t k = 0; k < port.sprites.size() && k < port.points.size(); ++k) {
                // The point's position with the canvas origin at (0, 0).
                const double x = double(port.points[k].cellPos.x) * spacing, y = double(port.points[k].cellPos.y) * spacing;
                const int x1 = int(std::trunc(x - c)), y1 = int(std::trunc(y - c));
                const int x2 = int(std::trunc(x + c)), y2 = int(std::trunc(y + c));
                // The box is exclusive of its right and bottom edges.
                painter.drawEllipse(QRect(x1, y1, std::max(x2 - x1 - 1, 0), std::max(y2 - y1 - 1, 0)));
            }
    painter.end();
    return img;
}

void save_picture(const Project& p, const QString& path, int spacing)
{
    const QImage img = layout_picture(p, spacing);
    output_guard(p).check(path);
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw TavrinoError(QStringLiteral("Cannot create \"%1\": %2").arg(path, f.errorString()));
    // Naming the format gives a BMP whatever suffix the path has.
    QImageWriter writer(&f, "bmp");
    if (!writer.write(img))
        throw TavrinoError(QStringLiteral("Cannot write \"%1\": %2").arg(path, writer.errorString()));
    if (!f.commit())
        throw TavrinoError(QStringLiteral("Cannot write \"%1\": %2").arg(path, f.errorString()));
}

}  // namespace geoexport
