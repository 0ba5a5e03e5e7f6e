// Normalisation, labels, chain following and the layout built from them.
#include "geometry/DxfReader.h"
#include "layout/LayoutEngine.h"
#include "document/NewProject.h"
#include "document/Project.h"
#include "model/errors.h"
#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// Points bucketed by square cells twice the match tolerance r wide, so that
// the points within r of P lie in the two columns and two rows of cells that
// P ± r falls in. A bucket keeps its points in ascending id order, and a
// query returns the smallest live id with a point within r: the same answer
// as scanning the whole list from the first entry. Buckets are ranges of one
// flat array sorted by cell, which keeps a chain's neighbours close in
// memory; an open-addressing table of 16-byte slots finds them.
class PointIndex {
public:
    // r must be above zero, because every cell number divides by 2r; normalise() refuses a
    // circleRadius below 0.5 before followChains() builds an index.
    explicit PointIndex(double r) : m_r(r), m_cell(2 * r) {}

    // The hash is stored with the point so that sorting and grouping in build() need no cell
    // arithmetic. One id may be added several times, as the two ends of a line are.
    void add(double x, double y, uint32_t id) { m_pts.push_back({x, y, id, hash(cell(x), cell(y))}); }

    // After the last add.
    void build()
    {
        // Sorting by hash makes each bucket one contiguous run, and the id order within it is what
        // lets first() stop at the first match.
        std::sort(m_pts.begin(), m_pts.end(),
                  [](const Pt& a, const Pt& b) { return a.h != b.h ? a.h < b.h : a.id < b.id; });
        size_t keys = 0;
        for (size_t i = 0; i < m_pts.size(); ++i)
            keys += (i == 0 || m_pts[i].h != m_pts[i - 1].h) ? 1 : 0;
        // The size is a power of two, so probe() can mask instead of dividing, and at least twice
        // the number of buckets, so an empty slot always ends a probe. 20 distinct hashes give 64
        // slots: 16 and 32 are both below 40.
        size_t n = 16;
        while (n < keys * 2)
            n *= 2;
        m_slots.assign(n, Slot{});
        // Each pass takes one run of equal hashes, i up to but not including j, and files it under
        // a single slot.
        for (size_t i = 0; i < m_pts.size();) {
            size_t j = i;
            while (j < m_pts.size() && m_pts[j].h == m_pts[i].h)
                ++j;
            m_slots[probe(m_pts[i].h)] = {m_pts[i].h, uint32_t(i), uint32_t(j)};
            i = j;
        }
    }

    // Returns the smallest id accepted by alive that has a point strictly within r of (x, y) on
    // both axes, or -1. It is not const, since it also drops dead points from the buckets it
    // visits. That is only valid while ids never come back to life: a dropped point is not found
    // again.
    template <class Alive>
    int64_t first(double x, double y, const Alive& alive)
    {
        // The query square is exactly one cell wide, so it touches at most two cells per axis.
        // With r = 2 cells are 4 wide, and x = 5 covers 3 to 7, which is cells 0 and 1.
        const int64_t x0 = cell(x - m_r), x1 = cell(x + m_r), y0 = cell(y - m_r), y1 = cell(y + m_r);
        uint32_t best = UINT32_MAX;
        for (int64_t cx = x0; cx <= x1; ++cx)
            for (int64_t cy = y0; cy <= y1; ++cy) {
                Slot& s = m_slots[probe(hash(cx, cy))];
                // probe() stopped at an empty slot, so no point was ever filed under this cell's
                // hash.
                if (s.h == 0)
                    continue;
                size_t dead = 0;
                for (uint32_t i = s.begin; i < s.end; ++i) {
                    const Pt& q = m_pts[i];
                    // Ids ascend within a bucket, so nothing further on can beat the match already
                    // found in another cell.
                    if (q.id >= best)
                        break;
                    if (!alive(q.id)) {
                        ++dead;
                        continue;
                    }
                    // The exact test is still needed: a cell reaches beyond the query square, and
                    // a bucket may hold points of a different cell with the same hash.
                    if (std::abs(q.x - x) < m_r && std::abs(q.y - y) < m_r) {
                        best = q.id;
                        break;
                    }
                }
                // Consumed points are dropped once they start to cost.
                if (dead > 8) {
                    // Live points move to the front of the bucket in their old order, which keeps
                    // the ids ascending. The slot keeps its hash even when the bucket becomes
                    // empty, so probes for other hashes still pass over it, and the ranges of
                    // other buckets do not move.
                    uint32_t w = s.begin;
                    for (uint32_t i = s.begin; i < s.end; ++i)
                        if (alive(m_pts[i].id))
                            m_pts[w++] = m_pts[i];
                    s.end = w;
                }
            }
        return best == UINT32_MAX ? -1 : int64_t(best);
    }

private:
    struct Pt {
        double x, y;
        uint32_t id;
        uint64_t h;  // the cell's hash; cells sharing one share a bucket, which only widens it
    };
    // The bucket is m_pts[begin] up to but not including m_pts[end]; first() lowers end as points
    // are consumed.
    struct Slot {
        uint64_t h = 0;  // 0: empty
        uint32_t begin = 0, end = 0;
    };
    // floor rather than a plain cast, which would round towards zero and merge the cells on both
    // sides of 0 into one of double width: with cells 4 wide, -1 belongs to cell -1, not 0.
    int64_t cell(double v) const { return int64_t(std::floor(v / m_cell)); }
    // Neighbours along x get neighbouring hashes, so that a query's cells
    // and a chain's next cells share cache lines; rows are spread by the
    // multiplier.
    static uint64_t hash(int64_t x, int64_t y)
    {
        const uint64_t h = uint64_t(y) * 0x9E3779B97F4A7C15ull + uint64_t(x);
        // 0 marks an empty slot, so a hash of 0 becomes 1. Cell (0, 0) therefore shares its bucket
        // with cell (1, 0), and the distance test in first() tells their points apart.
        return h ? h : 1;
    }
    size_t probe(uint64_t h) const
    {
        // Linear probing from the hash's low bits. It returns either the slot holding h or the
        // empty slot where h would go, so build() uses it to insert and first() to look up.
        const size_t mask = m_slots.size() - 1;
        for (size_t i = size_t(h) & mask;; i = (i + 1) & mask)
            if (m_slots[i].h == 0 || m_slots[i].h == h)
                return i;
    }

    double m_r, m_cell;
    std::vector<Pt> m_pts;
    std::vector<Slot> m_slots;
};

QString num(double v)
{
    return QString::number(v, 'g', 12);
}

}  // namespace

// The line given is that of the entity's name (TEXT or MTEXT), where readTextEntity() took
// fileLine, not the line of the text string itself.
QString DxfReader::textPlace(const DxfText& t) const
{
    return QStringLiteral("\"%1\" at (%2, %3), line %4 of \"%5\"")
        .arg(t.txt, num(t.x), num(t.y))
        .arg(t.fileLine)
        .arg(m_fileName);
}

// Works out the bounding box of the circle centres, the grid size m_h × m_w and the grid cell of
// each circle. It changes no circle, so followChains() can still match in drawing coordinates.
void DxfReader::normalise()
{
    const QString diameter = QStringLiteral("the diameter of the circle in .dxf file is < 1.0,please change it as >=1.0");
    if (circles.empty())
        throw FileFormatError(QStringLiteral("\"%1\" has no circle (no CIRCLE or ELLIPSE in its ENTITIES section): "
                                             "there are no light points to import")
                                  .arg(m_fileName));
    // Only readCircleEntity() sets the radius, so it is still 0 when the drawing holds nothing but
    // ellipses; that case gets its own message.
    if (circleRadius < 0.5) {
        if (circleRadius == 0)
            throw FileFormatError(QStringLiteral("\"%1\" has ellipses but no CIRCLE; the chains are matched within the "
                                                 "radius of the last circle: %2")
                                      .arg(m_fileName, diameter));
        throw FileFormatError(QStringLiteral("\"%1\": the last circle has the radius %2; %3")
                                  .arg(m_fileName, num(circleRadius), diameter));
    }

    double xmin = FLT_MAX, ymin = FLT_MAX, xmax = -FLT_MAX, ymax = -FLT_MAX;
    for (const DxfCircle& c : circles) {
        xmin = std::min(xmin, c.x);
        xmax = std::max(xmax, c.x);
        ymin = std::min(ymin, c.y);
        ymax = std::max(ymax, c.y);
    }
    x1 = xmin;
    y1 = ymin;
    x2 = xmax;
    y2 = ymax;
    // Drawing y runs upwards, grid rows downwards: flip against ymin, then
    // shift the flipped box to the origin.
    double fmin = FLT_MAX, fmax = -FLT_MAX;
    for (const DxfCircle& c : circles) {
        // f runs from ymin - ymax up to 0. For y from 10 to 14 it runs from -4 to 0, and
        // subtracting fmin puts y = 14 in row 0 and y = 10 in row 4.
        const double f = ymin - c.y;
        fmin = std::min(fmin, f);
        fmax = std::max(fmax, f);
    }
    // A span of 4 units needs 5 cells, hence the + 1. The 0.001 makes halves round up
    // consistently, since dxf_round() takes halves to the even number: 2.5 alone would give 2,
    // while 2.501 gives 3.
    const double hd = dxf_round(fmax - fmin + 0.001) + 1;
    const double wd = dxf_round(xmax - xmin + 0.001) + 1;
    // The limits are tested on doubles, before the casts to int below, which a very large span
    // would overflow. The product is tested too, as two allowed sides can still make too many
    // cells.
    if (hd > double(kMaxGridSide) || wd > double(kMaxGridSide) || hd * wd > double(kMaxGridCells))
        throw FileFormatError(QStringLiteral("The circles of \"%1\" span %2 × %3 drawing units; one unit is one grid "
                                             "cell and a grid has at most %4 rows or columns and %5 cells")
                                  .arg(m_fileName, num(wd - 1), num(hd - 1))
                                  .arg(kMaxGridSide)
                                  .arg(kMaxGridCells));
    m_h = int(hd);
    m_w = int(wd);
    m_cell.resize(circles.size());
    // m_cell[i] belongs to circles[i]; whatever removes or moves a circle must do the same to its
    // cell, as the end of followChains() does.
    for (size_t i = 0; i < circles.size(); ++i) {
        const double cx = circles[i].x - xmin + 0.001;
        const double cy = (ymin - circles[i].y) - fmin + 0.001;
        m_cell[i] = {int(std::clamp(dxf_round(cx), 0.0, double(m_w - 1))),
                     int(std::clamp(dxf_round(cy), 0.0, double(m_h - 1)))};
    }
    // Tells parseDxf() that the preparation has been done and must not be repeated.
    m_normalised = true;
}

// Fills c and p of each text, with -1 for a part that is absent. "C2P5" gives c = 2 and p = 5,
// "P5" gives c = -1 and p = 5. A text with neither letter keeps -1 for both and passes without a
// notice; followChains() then ignores it.
void DxfReader::parse_labels()
{
    QStringList skipped;
    qsizetype skippedCount = 0;
    for (DxfText& t : texts) {
        const QString& s = t.txt;
        qsizetype pc = 0, pp = 0;  // 1-based, 0 when absent
        // A later letter overwrites an earlier one, so the last C and the last P of the text
        // count.
        for (qsizetype i = 0; i < s.size(); ++i) {
            const QChar ch = s[i];
            if (ch == QLatin1Char('c') || ch == QLatin1Char('C'))
                pc = i + 1;
            else if (ch == QLatin1Char('p') || ch == QLatin1Char('P'))
                pp = i + 1;
        }
        bool ok = true;
        int c = -1, p = -1;
        if (pc > 0) {
            // The pp - 2 characters after the 'C': the label starts with it.
            const qsizetype count = pp - 2;
            // The guard on count matters because mid() takes a length of -1 as "to the end".
            // "P5C2" has pp = 1 and count = -1, and "C2" has pp = 0 and count = -2; both get an
            // empty part, which dxf_parse_int() rejects.
            const QStringView part = (count > 0 && pc < s.size()) ? QStringView(s).mid(pc, count) : QStringView();
            ok = dxf_parse_int(part, &c);
        }
        if (ok && pp > 0)
            ok = dxf_parse_int(QStringView(s).mid(pp), &p);
        QString why;
        // Reached only with parts that parsed; when parsing failed, why stays empty and the
        // message gives no further reason.
        if (ok && p != -1 && (p < 1 || p > 1024))
            why = QStringLiteral(": it names port %1; ports are numbered 1 to 1024").arg(p);
        else if (ok && c != -1 && (c < 1 || c > limits.maxControllers))
            why = QStringLiteral(": it names controller %1; controllers are numbered 1 to %2")
                      .arg(c)
                      .arg(limits.maxControllers);
        if (!why.isEmpty())
            ok = false;
        if (!ok) {
            if (!skipOtherTexts)
                throw FileFormatError(QStringLiteral("The text %1 is not a port label (such as P5 or C2P5)%2. Remove it "
                                                     "from the drawing or choose to skip texts that are not port labels")
                                          .arg(textPlace(t), why));
            // Clears whatever was parsed before the failure, so that the text cannot start a
            // chain.
            t.c = t.p = -1;
            // The notice quotes at most 20 texts; skippedCount goes on counting and supplies the
            // "and N more".
            if (skipped.size() < 20)
                skipped << QStringLiteral("\"%1\" at (%2, %3)").arg(t.txt, num(t.x), num(t.y));
            ++skippedCount;
            continue;
        }
        t.c = c;
        t.p = p;
    }
    if (skippedCount > 0) {
        QString list = skipped.join(QStringLiteral(", "));
        if (skippedCount > skipped.size())
            list += QStringLiteral(" and %1 more").arg(skippedCount - skipped.size());
        notices << QStringLiteral("Skipped %1 %2 that %3 not port labels: %4")
                       .arg(skippedCount)
                       .arg(QLatin1String(skippedCount == 1 ? "text" : "texts"),
                            QLatin1String(skippedCount == 1 ? "is" : "are"), list);
    }
}

// Walks from each port label along touching lines and collects the circles at the line ends, in
// walking order, as the label's cir. Lines and circles are used up as they are taken, so each
// belongs to one chain at most. It needs normalise() for m_cell and parse_labels() for the ports.
void DxfReader::followChains()
{
    const double r = circleRadius;
    auto near = [r](double ax, double ay, double bx, double by) {
        return std::abs(ax - bx) < r && std::abs(ay - by) < r;
    };
    // Matching works on the coordinates as drawn: the flip and shift of the
    // normalisation keep every difference, and exported drawings (labels half
    // a unit off the points) then match exactly.
    PointIndex lineIdx(r), cirIdx(r);
    for (size_t i = 0; i < lines.size(); ++i) {
        // Both ends go in under the line's own id, so a line is found whichever way round it was
        // drawn.
        lineIdx.add(lines[i].x1, lines[i].y1, uint32_t(i));
        lineIdx.add(lines[i].x2, lines[i].y2, uint32_t(i));
    }
    for (size_t i = 0; i < circles.size(); ++i)
        cirIdx.add(circles[i].x, circles[i].y, uint32_t(i));
    lineIdx.build();
    cirIdx.build();
    std::vector<char> lineAlive(lines.size(), 1), cirAlive(circles.size(), 1);

    // Ports 1 .. 1024 in turn, texts of one port in text order.
    std::vector<size_t> order;
    // Texts without a valid port are left out and consume nothing.
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i].p >= 1 && texts[i].p <= 1024)
            order.push_back(i);
    // The order decides who gets a shared line: where two labels reach the same one, the lower
    // port takes it.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return texts[a].p < texts[b].p; });

    for (const size_t ti : order) {
        DxfText& t = texts[ti];
        double px = t.x, py = t.y;
        // Each pass uses up one line, so the walk ends even when the lines form a closed loop.
        for (;;) {
            const int64_t li = lineIdx.first(px, py, [&](uint32_t id) { return lineAlive[id] != 0; });
            if (li < 0)
                break;
            const DxfLine& l = lines[size_t(li)];
            // This is the same test the index applies, so if the first end is not near, the second
            // must be, and the else needs no check. When both ends are near, the walk goes on to
            // the second.
            if (near(l.x1, l.y1, px, py)) {
                px = l.x2;
                py = l.y2;
                t.line.push_back(l);
            } else {
                px = l.x1;
                py = l.y1;
            }
            lineAlive[size_t(li)] = 0;
            // Circles are looked for only at the end just reached. A label sitting on a circle
            // does not collect it without following a line, and a bend without a circle simply
            // adds no point.
            const int64_t ci = cirIdx.first(px, py, [&](uint32_t id) { return cirAlive[id] != 0; });
            if (ci >= 0) {
                t.cir.push_back(m_cell[size_t(ci)]);
                cirAlive[size_t(ci)] = 0;
            }
        }
    }

    // Copies keep the order of texts, not of ports; labels whose walk found no circle are left
    // out.
    chainedTexts.clear();
    for (const DxfText& t : texts)
        if (!t.cir.empty())
            chainedTexts.push_back(t);
    // What no chain used stays behind.
    size_t k = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lineAlive[i])
            lines[k++] = lines[i];
    lines.resize(k);
    k = 0;
    for (size_t i = 0; i < circles.size(); ++i)
        if (cirAlive[i]) {
            // The circle and its cell move together, so that the two lists stay parallel.
            circles[k] = circles[i];
            m_cell[k] = m_cell[i];
            ++k;
        }
    circles.resize(k);
    m_cell.resize(k);
}

// Gives the highest controller named when every chained label names one. A single label without a
// controller switches all of them to counting by port number: port 9 with 8 ports per controller
// needs (9 + 7) / 8 = 2 controllers.
int DxfReader::controller_count(int port_n) const
{
    if (chainedTexts.empty())
        return 0;
    const bool allC = std::all_of(chainedTexts.begin(), chainedTexts.end(), [](const DxfText& t) { return t.c != -1; });
    int64_t n = 0;
    if (allC) {
        for (const DxfText& t : chainedTexts)
            n = std::max<int64_t>(n, t.c);
    } else {
        int64_t maxp = 0;
        for (const DxfText& t : chainedTexts)
            maxp = std::max<int64_t>(maxp, t.p);
        n = port_n > 0 ? (maxp + port_n - 1) / port_n : 0;
    }
    return int(n);
}

namespace {

// Must pass before the port arithmetic: port_n is a divisor in placeChain(), and pointsPerPort
// limits how many points of a chain are placed.
void checkImportType(const ControllerType& t)
{
    const int port_n = int(t.portsPerController);
    if (port_n < 1 || port_n > 8)
        throw TavrinoError(QStringLiteral("A controller has 1 to 8 ports, not %1").arg(t.portsPerController));
    if (t.pointsPerPort < 1)
        throw TavrinoError(QStringLiteral("The maximum points per port must be at least 1"));
}

}  // namespace

// Sets controllerCount. Labels that all name their controller ("C2P5") must
// name one that may exist; either way the controllers the labels need must
// not be too many.
void DxfReader::countControllers(int port_n, bool labelsNameControllers)
{
    // placeChain() uses c - 1 as an index into the controllers, so it must lie in range for each
    // label.
    if (labelsNameControllers)
        for (const DxfText& x : chainedTexts)
            if (x.c < 1 || x.c > limits.maxControllers)
                throw FileFormatError(QStringLiteral("The label %1 names controller %2; controllers count from 1 to %3")
                                          .arg(textPlace(x))
                                          .arg(x.c)
                                          .arg(limits.maxControllers));
    controllerCount = controller_count(port_n);
    // Checked before parseDxf() creates any controller. Port numbers alone can ask for many: P1024
    // with one port per controller needs 1024.
    if (controllerCount > limits.maxControllers)
        throw FileFormatError(QStringLiteral("The labels of \"%1\" need %2 controllers; at most %3 are possible")
                                  .arg(m_fileName)
                                  .arg(controllerCount)
                                  .arg(limits.maxControllers));
}

// Point j of a label's chain onto its cell and into its port.
void DxfReader::placePoint(Project& p, Controller& ctl, const DxfText& label, int ci, int pi, int64_t j)
{
    // Marks the cell as a point, lets the controller place it at the cursor, then stores the
    // controller's version of the record in the grid. rec is a copy, so the changes to it reach
    // the cell only through that last step.
    LayoutEngine& e = *p.engine;
    ControllerType& t = p.controllerType;
    const DxfCircleCentre at = label.cir[size_t(j)];
    // Records lie row by row, so the index is right only for a grid m_w columns wide, which
    // parseDxf() checks beforehand.
    const size_t cell = size_t(at.y) * size_t(m_w) + size_t(at.x);
    CellRecord rec = e.gridCells.records[cell];
    if (rec.hasPoint)
        throw FileFormatError(QStringLiteral("Two light points fall on the cell of row %1, column %2 (the "
                                             "chain of %3 reaches it a second time or another chain holds "
                                             "it); circles less than one drawing unit apart cannot both "
                                             "be points")
                                  .arg(at.y)
                                  .arg(at.x)
                                  .arg(textPlace(label)));
    rec.hasPoint = true;
    rec.display = true;
    rec.layer += 1;
    // deepestLayer is a running maximum over the points placed, clamped to what its 8 bits hold.
    p.grid.deepestLayer = uint8_t(std::clamp<int>(std::max<int>(p.grid.deepestLayer, rec.layer), 0, 255));
    rec.address = {ci, pi, int32_t(j)};
    t.cursorController = ci;
    t.cursorPort = pi;
    // The cursor is set before item() is called, and its port is compared afterwards: a cursor
    // that has left port pi counts as a failed placement.
    ctl.moveCursor(ci, pi, int(j));
    e.cellAssignments(cell).push_back(rec.address);
    if (!ctl.item(rec) || ctl.cursorAddress().port != pi)
        throw TavrinoError(QStringLiteral("Point %1 of port %2 could not be placed").arg(j + 1).arg(label.p));
    // The record is read back from the position just before the cursor, and its own cellPos
    // decides which grid cell receives it.
    const PointAddress now = ctl.cursorAddress();
    const CellRecord stored = ctl.pointRecord(now.port, now.position - 1);
    e.setCellRecord(int(stored.cellPos.y), int(stored.cellPos.x), stored);
}

// The chain of chainedTexts[label] into the port its label names. portOwner holds
// which label filled each port, so that a second chain for it is refused
// rather than numbered as if the port were empty.
void DxfReader::placeChain(Project& p, size_t label, bool labelsNameControllers, std::vector<int>& portOwner)
{
    ControllerType& t = p.controllerType;
    const int port_n = int(t.portsPerController);
    const DxfText& T = chainedTexts[label];
    const int64_t k = int64_t(T.cir.size());
    const int64_t used = std::min<int64_t>(k, t.pointsPerPort);
    // A chain longer than the port is cut, not refused: 600 points on a port of 512 place the
    // first 512, and the notice reports 88 cut off.
    if (k > t.pointsPerPort)
        notices << QStringLiteral("当前端口最大%1,%2截去").arg(t.pointsPerPort).arg(k - t.pointsPerPort);
    // Without controller names ports count on across controllers: with 8 ports each, P9 is
    // controller index 1, port index 0. With names, C2P5 is controller index 1, port index 4, and
    // a port number above port_n wraps round, so C1P9 and C1P1 claim the same port.
    const int ci = labelsNameControllers ? T.c - 1 : (T.p - 1) / port_n;
    const int pi = (T.p - 1) % port_n;
    int& owner = portOwner[size_t(ci) * size_t(port_n) + size_t(pi)];
    if (owner >= 0)
        throw FileFormatError(QStringLiteral("The labels %1 and %2 both name controller %3, port %4; each port "
                                             "has one chain")
                                  .arg(textPlace(chainedTexts[size_t(owner)]), textPlace(T))
                                  .arg(ci + 1)
                                  .arg(pi + 1));
    // Recorded only after the check above, so the message can name both labels.
    owner = int(label);
    Controller& ctl = *p.controllers[size_t(ci)];
    ctl.ports[size_t(pi)].points.reserve(size_t(used));
    ctl.ports[size_t(pi)].sprites.reserve(size_t(used));
    for (int64_t j = 0; j < used; ++j)
        placePoint(p, ctl, T, ci, pi, j);
    t.cursorPoint = ctl.cursorAddress().position;
}

// Turns the chained labels into controllers and points of p. The project's grid must already have
// the drawing's size, as opendxf() arranges through new_blank_project().
void DxfReader::parseDxf(Project& p)
{
    // opendxf() has done these steps already; they run here only for a drawing that was just read.
    // Running them twice would lose the chains, because followChains() removes the lines and
    // circles it uses.
    if (!m_normalised) {
        normalise();
        parse_labels();
        followChains();
    }
    const ControllerType& t = p.controllerType;
    checkImportType(t);
    const int port_n = int(t.portsPerController);
    // Also true when there are no chained labels; the controller count is then 0 and nothing is
    // placed.
    const bool allC = std::all_of(chainedTexts.begin(), chainedTexts.end(), [](const DxfText& x) { return x.c != -1; });
    countControllers(port_n, allC);

    const LayoutEngine& e = *p.engine;
    // Comes before the controllers are cleared, so a grid of the wrong size leaves them as they
    // were.
    if (e.rows() != m_h || e.cols() != m_w)
        throw TavrinoError(QStringLiteral("The grid was not built for the drawing"));

    p.controllers.clear();
    // Controllers are made for every number up to the highest one needed, including those no label
    // uses, so that a controller's index is its number minus 1.
    for (int i = 0; i < controllerCount; ++i) {
        auto c = std::make_unique<Controller>(port_n, int(t.pointsPerPort), int(t.pointsPerPortTyped), t.modelName);
        c->moveCursor(i, 0, 0);
        p.controllers.push_back(std::move(c));
    }
    // One entry per port, controller by controller. -1 means free, since 0 is a valid index into
    // chainedTexts.
    std::vector<int> portOwner(size_t(controllerCount) * size_t(port_n), -1);
    for (size_t ti = 0; ti < chainedTexts.size(); ++ti)
        placeChain(p, ti, allC, portOwner);
    p.controllers.shrink_to_fit();
}
