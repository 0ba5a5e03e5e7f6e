// The ".mvx" text file: every count of a project, one per line, and the
// remark after them.
#include "model/GbkText.h"
#include "document/NewProject.h"
#include "document/Project.h"
#include "document/ProjectFile.h"
#include "document/ProjectFileIo.h"
#include <algorithm>
#include <limits>

namespace projectfile {

using detail::trunc_value;

namespace {

// Most controllers a points file can address (16-bit controller index).
constexpr qint64 kMaxControllers = 65536;
// Most light points a project may declare: one per cell of the largest grid
// (stacked layers included).
constexpr qint64 kMaxPoints = kMaxGridCells;
// An upper limit only: the parser also holds the scene count to the number of lines left in the
// file.
constexpr qint64 kMaxScenes = 1000000;

constexpr qint64 kInt32Max = std::numeric_limits<int32_t>::max();
constexpr qint64 kInt32Min = std::numeric_limits<int32_t>::min();

// The lines of the text file: CR LF, LF and CR each end a line.
QStringList split_lines(const QString& s)
{
    QStringList out;
    qsizetype start = 0;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        out.append(s.mid(start, i - start));
        // Steps over the LF of a CR LF pair, which would otherwise end a second, empty line and
        // shift every count after it.
        if (c == QLatin1Char('\r') && i + 1 < n && s[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // Text after the last line break is a line too, but a break at the very end adds no empty one:
    // "a\r\nb" gives two lines, "a\r\n" gives one.
    if (start < n)
        out.append(s.mid(start));
    return out;
}

// A cursor over the lines that moves forward only. Running out of lines or meeting a bad number
// throws FileFormatError with the line and what was expected there.
class LineReader {
public:
    LineReader(QStringList lines, const QString& file) : m_lines(std::move(lines)), m_file(file) {}

    qsizetype remaining() const { return m_lines.size() - m_pos; }
    int lineNumber() const { return int(m_pos) + 1; }

    QString text(const QString& what)
    {
        if (m_pos >= m_lines.size())
            throw FileFormatError(QStringLiteral("The project file \"%1\" ends before line %2 (%3)")
                                      .arg(m_file)
                                      .arg(m_pos + 1)
                                      .arg(what));
        return m_lines[m_pos++];
    }

    qint64 number(const QString& what, qint64 min, qint64 max)
    {
        // Taken before text() moves the cursor on, so that the messages name the line the number
        // stood on.
        const int line = lineNumber();
        const QString s = text(what);
        bool ok = false;
        const qint64 v = s.trimmed().toLongLong(&ok);
        if (!ok)
            throw FileFormatError(QStringLiteral("The project file \"%1\", line %2 (%3): \"%4\" is not a whole number")
                                      .arg(m_file)
                                      .arg(line)
                                      .arg(what, s.left(40)));
        if (v < min || v > max)
            throw FileFormatError(QStringLiteral("The project file \"%1\", line %2 (%3): %4 is outside %5 … %6")
                                      .arg(m_file)
                                      .arg(line)
                                      .arg(what)
                                      .arg(v)
                                      .arg(min)
                                      .arg(max));
        return v;
    }

    // Stops at the end of the lines, so a file shorter than the skipped block does not throw here.
    void skip(qint64 n) { m_pos += qsizetype(std::min<qint64>(n, remaining())); }

    // Joins the remaining lines with nothing between them and leaves the cursor at the end; gives
    // an empty string when no line is left.
    QString rest()
    {
        QString r;
        while (m_pos < m_lines.size())
            r += m_lines[m_pos++];
        return r;
    }

private:
    QStringList m_lines;
    qsizetype m_pos = 0;
    QString m_file;
};

}  // namespace

// The lines have no labels, so their order is the format: parse_project_text must read the same
// values in the same sequence, and a change here needs its counterpart there.
QByteArray project_text(const Project& p)
{
    const QString crlf = QStringLiteral("\r\n");
    QString s;
    auto line = [&](const QString& v) { s += v + crlf; };
    auto num = [&](qint64 v) { line(QString::number(v)); };
    const ControllerType& t = p.controllerType;
    num(p.chip.ID);
    line(p.chip.name);
    num(p.chip.familyId);
    num(p.chip.firstChip);
    num(p.grid.rows);
    num(p.grid.columns);
    line(t.modelName);
    num(t.modelIndex);
    num(t.lampType);
    num(t.portsPerController);
    num(t.pointsPerPort);
    num(t.pointsPerPortTyped);
    num(qint64(p.controllers.size()));
    num(qint64(p.scenes.size()));
    for (const auto& scene : p.scenes)
        num(qint64(scene.frames.size()));
    for (const auto& c : p.controllers)
        for (qint64 port = 0; port < t.portsPerController; ++port) {
            // A controller may hold fewer ports than its type states. The missing ones are written
            // with count 0 and the default colour, because the reader expects five lines for each
            // port.
            const Port* pc = size_t(port) < c->ports.size() ? &c->ports[size_t(port)] : nullptr;
            // The shorter of the two lists counts, so the file does not declare a point that lacks
            // either its sprite or its address entry.
            num(pc ? qint64(std::min(pc->sprites.size(), pc->points.size())) : 0);
            const GlColour col = pc ? pc->color : GlColour{};
            // A colour read from the far end of the line's range comes back
            // a step beyond it through float rounding: keep it readable.
            for (float v : {col.r, col.g, col.b, col.a})
                num(std::clamp<qint64>(trunc_value(double(v) * 255.0), kInt32Min, kInt32Max));
        }
    // The remark goes last and without a line end of its own, since the reader takes everything
    // after the counts as remark.
    s += t.remark;
    return gbk::encode(s);
}

// Reads the lines in the order project_text writes them. Each limit is checked before the value
// sizes a list or a loop, so a damaged count ends in FileFormatError and not in a huge allocation.
// With portLines false the port block is passed over and the result has no ports.
ProjectText parse_project_text(const QByteArray& bytes, const QString& fileName, bool portLines)
{
    LineReader in(split_lines(gbk::decode(bytes)), fileName);
    ProjectText r;
    r.chip.ID = int32_t(in.number(QStringLiteral("chip entry"), kInt32Min, kInt32Max));
    r.chip.name = in.text(QStringLiteral("chip name"));
    r.chip.familyId = int32_t(in.number(QStringLiteral("chip code"), kInt32Min, kInt32Max));
    r.chip.firstChip = int32_t(in.number(QStringLiteral("chip class"), kInt32Min, kInt32Max));
    r.h = int32_t(in.number(QStringLiteral("grid rows"), 0, kMaxGridSide));
    r.w = int32_t(in.number(QStringLiteral("grid columns"), 0, kMaxGridSide));
    // Multiplied in 64 bits, so the product cannot wrap round before it is compared with the
    // limit.
    const qint64 cells = qint64(r.h) * r.w;
    if (cells > kMaxGridCells)
        throw FileFormatError(QStringLiteral("The project file \"%1\" asks for a grid of %2 × %3 cells; a project may have "
                                             "at most %4 cells")
                                  .arg(fileName)
                                  .arg(r.h)
                                  .arg(r.w)
                                  .arg(kMaxGridCells));
    ControllerType& t = r.type;
    t.modelName = in.text(QStringLiteral("model name"));
    // The index limits follow the sizes of the model and lamp tables, so the stored values can be
    // used as positions in them.
    t.modelIndex = int32_t(in.number(QStringLiteral("model index"), 0, qint64(kControllerModels.size()) - 1));
    t.lampType = int32_t(in.number(QStringLiteral("lamp type"), 0, qint64(kLampTypes.size()) - 1));
    t.portsPerController = in.number(QStringLiteral("ports per controller"), 1, 8);
    // The hardware count is the typed count times the lamp factor (at most 3).
    t.pointsPerPort = in.number(QStringLiteral("pixels per port"), 0, kMaxPointsPerPort * 3);
    t.pointsPerPortTyped = in.number(QStringLiteral("points per port"), 0, kMaxPointsPerPort);
    r.controllers = int32_t(in.number(QStringLiteral("controller count"), 0, kMaxControllers));
    // Each scene needs a line of its own. The limit is worked out before the count is read, so the
    // 1 taken off is the count's own line: with 10 lines left, at most 9 scenes are accepted.
    const qint64 scenes = in.number(QStringLiteral("scene count"), 0, std::min<qint64>(kMaxScenes, in.remaining() - 1));
    r.sceneFrames.reserve(size_t(scenes));
    for (qint64 n = 0; n < scenes; ++n)
        r.sceneFrames.push_back(
            int32_t(in.number(QStringLiteral("frame count of scene %1").arg(n), 0, kInt32Max)));

    const qint64 portCount = qint64(r.controllers) * t.portsPerController;
    if (portLines) {
        // Five lines per port: the point count, then red, green, blue and alpha. Two controllers
        // of 4 ports need 40 lines, and checking that first keeps the reserve below in step with
        // the file's real size.
        if (in.remaining() < portCount * 5)
            throw FileFormatError(QStringLiteral("The project file \"%1\" ends before the port lines of its %2 controllers")
                                      .arg(fileName)
                                      .arg(r.controllers));
        // At most 255 points for each cell, and no more than the overall limit: a grid of 2 × 3
        // cells may declare 6 × 255 = 1530.
        const qint64 maxPoints = std::min(cells * 255, kMaxPoints);
        qint64 points = 0;
        r.ports.reserve(size_t(portCount));
        for (qint64 i = 0; i < portCount; ++i) {
            // Ports are stored controller after controller: with 4 ports each, i = 6 is controller
            // 1, port 2.
            const QString where =
                QStringLiteral("controller %1 port %2").arg(i / t.portsPerController).arg(i % t.portsPerController);
            ProjectText::Port port;
            port.count = int32_t(in.number(QStringLiteral("point count of %1").arg(where), 0, maxPoints));
            points += port.count;
            // Checked after each port, as counts that pass one by one can still add up to more
            // than the grid may hold.
            if (points > maxPoints)
                throw FileFormatError(QStringLiteral("The project file \"%1\" declares more than %2 light points for a grid "
                                                     "of %3 × %4 cells")
                                          .arg(fileName)
                                          .arg(maxPoints)
                                          .arg(r.h)
                                          .arg(r.w));
            // 255 in the file becomes 1.0. Values outside 0 to 255 are kept and not clamped, so
            // project_text can write them back.
            port.color.r = float(in.number(QStringLiteral("red of %1").arg(where), kInt32Min, kInt32Max) / 255.0);
            port.color.g = float(in.number(QStringLiteral("green of %1").arg(where), kInt32Min, kInt32Max) / 255.0);
            port.color.b = float(in.number(QStringLiteral("blue of %1").arg(where), kInt32Min, kInt32Max) / 255.0);
            port.color.a = float(in.number(QStringLiteral("alpha of %1").arg(where), kInt32Min, kInt32Max) / 255.0);
            r.ports.push_back(port);
        }
    } else {
        // The lines must still be stepped over, or the remark would begin with the port numbers.
        in.skip(portCount * 5);
    }
    r.remark = in.rest();
    return r;
}

}  // namespace projectfile
