#include "geometry/DxfReader.h"
#include "model/OutputTarget.h"
#include "model/GbkText.h"
#include "document/NewProject.h"
#include "document/Project.h"
#include "model/errors.h"
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <charconv>
#include <cmath>
#include <cstring>

DxfReader::DxfReader() = default;

QString DxfReader::where(qint64 line) const
{
    return QStringLiteral("\"%1\", line %2").arg(m_fileName).arg(line);
}

// Line-by-line access to the drawing: each line without its LF or CR LF,
// counted from 1; running out of lines inside an entity is an error that
// names the entity.
struct DxfReader::Reader {
    Reader(QIODevice* d, DxfReader& o) : dev(d), owner(o)
    {
        buf.resize(kChunk);
    }
    // Lines straight from bytes in memory: no buffer to fill or copy.
    Reader(const QByteArray& bytes, DxfReader& o) : dev(nullptr), owner(o), buf(bytes), end(bytes.size()), atEnd(true) {}

    static constexpr qsizetype kChunk = 1 << 20;
    QIODevice* dev;
    DxfReader& owner;
    QByteArray buf;
    qsizetype pos = 0, end = 0;
    bool atEnd = false;
    qint64 lineNo = 0;
    bool unterminated = false;  // the current line is the last and has no line end
    QByteArrayView line;  // the current line, valid until the next one is read
    // The entity being read, for the message when the file ends inside it.
    const char* entity = nullptr;
    qint64 entityLine = 0;

    [[noreturn]] void fail(const QString& what) const
    {
        // A last line cut off in the middle says more than what it holds.
        if (entity && unterminated)
            throw FileFormatError(owner.where(lineNo)
                                  + QStringLiteral(": the file ends in the middle of a line of the %1 that starts at "
                                                   "line %2; it seems truncated")
                                        .arg(QLatin1String(entity))
                                        .arg(entityLine));
        throw FileFormatError(owner.where(lineNo) + QStringLiteral(": ") + what);
    }

    bool fill()
    {
        if (atEnd)
            return false;
        if (pos > 0) {
            std::memmove(buf.data(), buf.constData() + pos, size_t(end - pos));
            end -= pos;
            pos = 0;
        }
        if (end == buf.size()) {
            // No line end in a whole buffer: only junk has lines this long.
            fail(QStringLiteral("a line longer than %1 bytes; this is not an ASCII DXF drawing")
                     .arg(owner.limits.maxLineLength));
        }
        const qint64 n = dev->read(buf.data() + end, buf.size() - end);
        if (n < 0)
            throw FileFormatError(QStringLiteral("Cannot read \"%1\": %2").arg(owner.m_fileName, dev->errorString()));
        if (n == 0)
            atEnd = true;
        end += qsizetype(n);
        return n > 0;
    }

    // Next line into `line`; false at the end of the file.
    bool next()
    {
        for (;;) {
            const char* start = buf.constData() + pos;
            const void* nl = std::memchr(start, '\n', size_t(end - pos));
            if (nl || (atEnd && pos < end)) {
                const qsizetype len = nl ? qsizetype(static_cast<const char*>(nl) - start) : end - pos;
                qsizetype keep = len;
                if (keep > 0 && start[keep - 1] == '\r')
                    --keep;
                if (keep > owner.limits.maxLineLength) {
                    ++lineNo;
                    fail(QStringLiteral("a line longer than %1 bytes; this is not an ASCII DXF drawing")
                             .arg(owner.limits.maxLineLength));
                }
                line = QByteArrayView(start, keep);
                unterminated = !nl;
                pos += nl ? len + 1 : len;
                ++lineNo;
                return true;
            }
            if (atEnd)
                return false;
            fill();
        }
    }

    // Next line inside an entity: the file must not end here.
    void need()
    {
        if (!next())
            fail(QStringLiteral("the file ends inside the %1 that starts at line %2; it seems truncated")
                     .arg(QLatin1String(entity))
                     .arg(entityLine));
    }
    void skip(int n)
    {
        for (int i = 0; i < n; ++i)
            need();
    }
    void until(const char* code)
    {
        do {
            if (!next())
                fail(QStringLiteral("the file ends inside the %1 that starts at line %2, before its group code "
                                    "\"%3\"; it seems truncated, or its group codes are not right-aligned in three "
                                    "characters")
                         .arg(QLatin1String(entity))
                         .arg(entityLine)
                         .arg(QLatin1String(code)));
        } while (line != code);
    }
    // Skips one line that must be the group code `code`.
    void expect(const char* code)
    {
        need();
        if (line != code)
            fail(QStringLiteral("the %1 that starts at line %2 has \"%3\" where the group code \"%4\" belongs")
                     .arg(QLatin1String(entity))
                     .arg(entityLine)
                     .arg(QString::fromLatin1(line.first(std::min<qsizetype>(40, line.size()))), QLatin1String(code)));
    }
    double number()
    {
        need();
        QByteArrayView v = line.trimmed();
        if (!v.isEmpty() && v.front() == '+')
            v = v.sliced(1);
        double d = 0;
        const char* b = v.data();
        const char* e = b + v.size();
        const auto r = std::from_chars(b, e, d);
        if (v.isEmpty() || r.ec != std::errc() || r.ptr != e || !std::isfinite(d))
            fail(QStringLiteral("\"%1\" in the %2 that starts at line %3 is not a number")
                     .arg(QString::fromLatin1(line.first(std::min<qsizetype>(40, line.size()))), QLatin1String(entity))
                     .arg(entityLine));
        if (std::abs(d) > owner.limits.maxCoordinate)
            fail(QStringLiteral("the value %1 in the %2 that starts at line %3 is out of range (at most %4 either way)")
                     .arg(d, 0, 'g', 6)
                     .arg(QLatin1String(entity))
                     .arg(entityLine)
                     .arg(owner.limits.maxCoordinate, 0, 'g', 6));
        return d;
    }
    void begin(const char* name)
    {
        entity = name;
        entityLine = lineNo;
    }
};

void DxfReader::read(QIODevice& dev, const QString& fileName)
{
    Reader r(&dev, *this);
    read(r, fileName);
}

void DxfReader::read(const QByteArray& bytes, const QString& fileName)
{
    Reader r(bytes, *this);
    read(r, fileName);
}

// Each reader starts on the line after the entity's name.
void DxfReader::readLineEntity(Reader& r)
{
    if (qsizetype(lines.size()) >= limits.maxLines)
        r.fail(QStringLiteral("more than %1 lines").arg(limits.maxLines));
    DxfLine l;
    r.until(" 10");
    l.x1 = r.number();
    r.expect(" 20");
    l.y1 = r.number();
    r.expect(" 30");
    r.skip(1);
    r.expect(" 11");
    l.x2 = r.number();
    r.expect(" 21");
    l.y2 = r.number();
    r.skip(2);
    lines.push_back(l);
}

// The centre of a circle or an ellipse, read up to its z value.
DxfCircle DxfReader::readCentre(Reader& r)
{
    if (qsizetype(circles.size()) >= limits.maxCircles)
        r.fail(QStringLiteral("more than %1 circles").arg(limits.maxCircles));
    DxfCircle c;
    r.until(" 10");
    c.x = r.number();
    r.expect(" 20");
    c.y = r.number();
    r.expect(" 30");
    r.skip(1);
    return c;
}

void DxfReader::readCircleEntity(Reader& r)
{
    const DxfCircle c = readCentre(r);
    r.expect(" 40");
    circleRadius = r.number();
    circles.push_back(c);
}

// An ellipse is a point as a circle is, but the chains are matched within
// the last circle's radius, not its axis.
void DxfReader::readEllipseEntity(Reader& r)
{
    const DxfCircle c = readCentre(r);
    r.expect(" 11");
    ELLIPSE_11 = r.number();
    r.expect(" 21");
    ELLIPSE_21 = r.number();
    sawEllipse = 1;
    circles.push_back(c);
}

void DxfReader::readTextEntity(Reader& r)
{
    if (qsizetype(texts.size()) >= limits.maxTexts)
        r.fail(QStringLiteral("more than %1 texts").arg(limits.maxTexts));
    DxfText t;
    t.fileLine = r.lineNo;
    r.until(" 10");
    t.x = r.number();
    r.expect(" 20");
    t.y = r.number();
    r.until("  1");
    r.need();
    t.txt = gbk::decodeUtf8OrGb18030(r.line.toByteArray());
    texts.push_back(std::move(t));
}

const DxfReader::EntityKind* DxfReader::entityKind(QByteArrayView name)
{
    static const EntityKind kinds[] = {
        {"LINE", &DxfReader::readLineEntity},
        {"CIRCLE", &DxfReader::readCircleEntity},
        {"ELLIPSE", &DxfReader::readEllipseEntity},
        {"TEXT", &DxfReader::readTextEntity},
        {"MTEXT", &DxfReader::readTextEntity},
    };
    for (const EntityKind& k : kinds)
        if (name == k.name)
            return &k;
    return nullptr;
}

void DxfReader::readEntity(Reader& r, const EntityKind& kind)
{
    r.begin(kind.name);
    (this->*kind.read)(r);
    r.entity = nullptr;
}

void DxfReader::clearDrawing()
{
    texts.clear();
    chainedTexts.clear();
    lines.clear();
    circles.clear();
    m_cell.clear();
    notices.clear();
    circleRadius = 0;
    sawEllipse = 0;
    m_normalised = false;
}

void DxfReader::read(Reader& r, const QString& fileName)
{
    m_fileName = fileName;
    clearDrawing();

    // Only a line after the group code "  0" names an entity: a layer or a
    // text may well be called "TEXT" or "LINE".
    bool afterZero = false;
    bool inEntities = false;
    bool closed = false;  // the ENTITIES section was ended

    while (r.next()) {
        const QByteArrayView s = r.line;
        const bool named = afterZero;
        afterZero = s == "  0";
        if (!inEntities) {
            // Before the entities only texts count.
            if (named && s == "TEXT") {
                readEntity(r, *entityKind("TEXT"));
                afterZero = false;
            } else if (s == "  2") {
                // A name follows; the entities begin after the name ENTITIES.
                if (r.next() && r.line == "ENTITIES")
                    inEntities = true;
                afterZero = false;
            }
            continue;
        }
        if (!named)
            continue;
        if (s == "ENDSEC" || s == "EOF") {
            closed = true;
            break;
        }
        if (const EntityKind* kind = entityKind(s)) {
            readEntity(r, *kind);
            afterZero = false;
        }
    }
    if (inEntities && !closed)
        throw FileFormatError(QStringLiteral("\"%1\" ends inside its ENTITIES section (no ENDSEC after line %2); "
                                             "the file seems truncated")
                                  .arg(m_fileName)
                                  .arg(r.lineNo));
}

void DxfReader::opendxf(const QString& filename, Project& p)
{
    const QFileInfo info(filename);
    if (!info.exists())
        throw FileFormatError(QStringLiteral("The drawing \"%1\" does not exist").arg(filename));
    if (info.isDir())
        throw FileFormatError(QStringLiteral("\"%1\" is a folder, not a DXF drawing").arg(filename));
    if (is_special_file(filename))
        throw FileFormatError(QStringLiteral("\"%1\" is not a regular file").arg(filename));
    QFile f(filename);
    if (!f.open(QIODevice::ReadOnly))
        throw FileFormatError(QStringLiteral("Cannot open \"%1\": %2").arg(filename, f.errorString()));
    opendxf(f, filename, p);
}

void DxfReader::opendxf(QIODevice& dev, const QString& fileName, Project& p)
{
    read(dev, fileName);
    normalise();
    parse_labels();
    followChains();
    CanvasGeometry c = p.tools().canvas;
    c.rows = m_h;
    c.columns = m_w;
    const ControllerType type = p.controllerType;
    const Chip chip = p.chip;
    const QString path = p.filePath;
    new_blank_project(p, type, chip, path, c, progress);
    parseDxf(p);
}

bool dxf_parse_int(QStringView s, int* out)
{
    qsizetype i = 0;
    while (i < s.size() && s[i] == QLatin1Char(' '))
        ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        neg = s[i++] == QLatin1Char('-');
    if (i == s.size())
        return false;
    qint64 v = 0;
    for (; i < s.size(); ++i) {
        const QChar ch = s[i];
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
        v = v * 10 + (ch.unicode() - '0');
        if (v > qint64(1) << 31)
            return false;
    }
    if (neg)
        v = -v;
    if (v < INT32_MIN || v > INT32_MAX)
        return false;
    *out = int(v);
    return true;
}

double dxf_round(double v)
{
    return std::nearbyint(v);  // the default rounding mode: half to even
}
