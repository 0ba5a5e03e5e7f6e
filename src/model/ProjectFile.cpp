#include "model/ProjectFile.h"
#include "layout/Tp_back_dot.h"
#include "model/GbkText.h"
#include "model/NewProject.h"
#include "model/Project.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

namespace projectfile {

namespace {

// Most controllers a points file can address (16-bit controller index).
constexpr qint64 kMaxControllers = 65536;
// Most light points a project may declare: one per cell of the largest grid
// (stacked layers included).
constexpr qint64 kMaxPoints = kMaxGridCells;
constexpr qint64 kMaxScenes = 1000000;
constexpr qint64 kMaxTextBytes = qint64(256) << 20;
// Small frames are gathered into blocks of this size before writing.
constexpr qint64 kWriteBlock = qint64(4) << 20;

constexpr qint64 kInt32Max = std::numeric_limits<int32_t>::max();
constexpr qint64 kInt32Min = std::numeric_limits<int32_t>::min();

// Trunc of a stored float, kept finite and in range.
qint64 trunc_value(double v)
{
    if (!std::isfinite(v))
        return 0;
    return qint64(std::trunc(std::clamp(v, -1e15, 1e15)));
}

uchar colour_byte(float v)
{
    return uchar(trunc_value(double(v) * 255.0) & 0xFF);
}

float byte_colour(int b)
{
    return float(b / 255.0);
}

// Progress over a known total; throws OperationCancelled when asked to stop.
class Progress {
public:
    Progress(const ProgressFn& fn, qint64 total, const char* what) : m_fn(fn), m_total(total), m_what(what) {}
    void add(qint64 n)
    {
        m_done += n;
        if (m_fn && !m_fn(m_done, m_total))
            throw OperationCancelled(QStringLiteral("The %1 was cancelled").arg(QLatin1String(m_what)));
    }
    void start() { add(0); }

private:
    const ProgressFn& m_fn;
    qint64 m_total;
    qint64 m_done = 0;
    const char* m_what;
};

void write_all(QIODevice& d, const char* data, qint64 n, const QString& name)
{
    while (n > 0) {
        const qint64 w = d.write(data, n);
        if (w <= 0)
            throw TavrinoError(QStringLiteral("Cannot write \"%1\": %2").arg(name, d.errorString()));
        data += w;
        n -= w;
    }
}

// Reads exactly n bytes (fewer only at the end of the device); returns the count.
qint64 read_up_to(QIODevice& d, char* data, qint64 n)
{
    qint64 got = 0;
    while (got < n) {
        const qint64 r = d.read(data + got, n - got);
        if (r <= 0)
            break;
        got += r;
    }
    return got;
}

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
        if (c == QLatin1Char('\r') && i + 1 < n && s[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        out.append(s.mid(start));
    return out;
}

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

    void skip(qint64 n) { m_pos += qsizetype(std::min<qint64>(n, remaining())); }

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

QString datFolder(const QString& projectPath)
{
    return QDir(QFileInfo(projectPath).path()).filePath(QStringLiteral("dat"));
}

QString pointsFileName()
{
    return QStringLiteral("tcontroller.bin");
}

QString pictureFileName()
{
    return QStringLiteral("bmp.bin");
}

QString sceneFileName(qint64 scene)
{
    return QStringLiteral("mov%1.bin").arg(scene);
}

void put16(uchar* at, qint64 v)
{
    at[0] = uchar((v / 256) & 0xFF);
    at[1] = uchar((v % 256) & 0xFF);
}

int get16(const uchar* at)
{
    return at[0] * 256 + at[1];
}

void encode_point(const z_back_Tcontroller& L, const z_back_array_class& R, uchar* o)
{
    put16(o + 0, trunc_value(L.pix.x));
    put16(o + 2, trunc_value(L.pix.y));
    o[4] = 1;
    o[5] = colour_byte(R.color.r);
    o[6] = colour_byte(R.color.g);
    o[7] = colour_byte(R.color.b);
    o[8] = 0;
    o[9] = L.d_size;
    put16(o + 10, trunc_value(L.dot_t.x));
    put16(o + 12, trunc_value(L.dot_t.y));
    o[14] = 1;
    o[15] = L.display ? 1 : 0;
    o[16] = L.Invalid ? 1 : 0;
    o[17] = L.has_cir ? 1 : 0;
    put16(o + 18, L.t_array.tcontoller_n);
    put16(o + 20, L.t_array.port_n);
    put16(o + 22, L.t_array.pix);
    put16(o + 24, L.layer);
    o[26] = 0;
    o[27] = 0;
}

void decode_point(const uchar* in, z_back_Tcontroller& L, z_back_array_class& R)
{
    L = {};
    R = {};
    L.pix = {float(get16(in + 0)), float(get16(in + 2)), 0.5f};
    R.pix = L.pix;
    R.color = {byte_colour(in[5]), byte_colour(in[6]), byte_colour(in[7]), byte_colour(in[8])};
    L.d_size = in[9];
    L.dot_t = {float(get16(in + 10)), float(get16(in + 12)), 0.5f};
    L.display = in[15] == 1;
    L.Invalid = in[16] == 1;
    L.has_cir = in[17] == 1;
    L.t_array = {get16(in + 18), get16(in + 20), get16(in + 22)};
    L.layer = get16(in + 24);
    L.d_color = {1, 1, 1, 0};
    L.sel_bool = false;
}

// ---------------------------------------------------------------- text file

QByteArray project_text(const Project& p)
{
    const QString crlf = QStringLiteral("\r\n");
    QString s;
    auto line = [&](const QString& v) { s += v + crlf; };
    auto num = [&](qint64 v) { line(QString::number(v)); };
    const tcontrooler_type& t = p.Tcontroller_t;
    num(p.P_ic.ID);
    line(p.P_ic.com_name);
    num(p.P_ic.controllerID);
    num(p.P_ic.ff_chip);
    num(p.p_canvas.h);
    num(p.p_canvas.w);
    line(t.t_name);
    num(t.t_num);
    num(t.RGB_Class);
    num(t.port_n);
    num(t.port_nmax);
    num(t.port_nmax_t);
    num(qint64(p.Tcontroller.size()));
    num(qint64(p.ZTcolor_list.size()));
    for (const auto& scene : p.ZTcolor_list)
        num(qint64(scene.ZTcolor.size()));
    for (const auto& c : p.Tcontroller)
        for (qint64 port = 0; port < t.port_n; ++port) {
            const tcontroller_cc* pc = size_t(port) < c->portlist.size() ? &c->portlist[size_t(port)] : nullptr;
            num(pc ? qint64(std::min(pc->dot.size(), pc->dot_cs.size())) : 0);
            const gl_color col = pc ? pc->color : gl_color{};
            num(trunc_value(double(col.r) * 255.0));
            num(trunc_value(double(col.g) * 255.0));
            num(trunc_value(double(col.b) * 255.0));
            num(trunc_value(double(col.a) * 255.0));
        }
    s += t.beiz;
    QByteArray out;
    if (gbk::encode(s, &out))
        return out;
    return s.toUtf8();
}

ProjectText parse_project_text(const QByteArray& bytes, const QString& fileName, bool portLines)
{
    LineReader in(split_lines(gbk::decodeUtf8OrGbk(bytes)), fileName);
    ProjectText r;
    r.chip.ID = int32_t(in.number(QStringLiteral("chip entry"), kInt32Min, kInt32Max));
    r.chip.com_name = in.text(QStringLiteral("chip name"));
    r.chip.controllerID = int32_t(in.number(QStringLiteral("chip code"), kInt32Min, kInt32Max));
    r.chip.ff_chip = int32_t(in.number(QStringLiteral("chip class"), kInt32Min, kInt32Max));
    r.h = int32_t(in.number(QStringLiteral("grid rows"), 0, kMaxGridSide));
    r.w = int32_t(in.number(QStringLiteral("grid columns"), 0, kMaxGridSide));
    const qint64 cells = qint64(r.h) * r.w;
    if (cells > kMaxGridCells)
        throw FileFormatError(QStringLiteral("The project file \"%1\" asks for a grid of %2 × %3 cells; a project may have "
                                             "at most %4 cells")
                                  .arg(fileName)
                                  .arg(r.h)
                                  .arg(r.w)
                                  .arg(kMaxGridCells));
    tcontrooler_type& t = r.type;
    t.t_name = in.text(QStringLiteral("model name"));
    t.t_num = int32_t(in.number(QStringLiteral("model index"), 0, qint64(kControllerModels.size()) - 1));
    t.RGB_Class = int32_t(in.number(QStringLiteral("lamp type"), 0, qint64(kLampTypes.size()) - 1));
    t.port_n = in.number(QStringLiteral("ports per controller"), 1, 8);
    t.port_nmax = in.number(QStringLiteral("pixels per port"), 0, kInt32Max);
    t.port_nmax_t = in.number(QStringLiteral("points per port"), 0, kInt32Max);
    r.controllers = int32_t(in.number(QStringLiteral("controller count"), 0, kMaxControllers));
    const qint64 scenes = in.number(QStringLiteral("scene count"), 0, std::min<qint64>(kMaxScenes, in.remaining() - 1));
    r.sceneFrames.reserve(size_t(scenes));
    for (qint64 n = 0; n < scenes; ++n)
        r.sceneFrames.push_back(
            int32_t(in.number(QStringLiteral("frame count of scene %1").arg(n), 0, kInt32Max)));

    const qint64 portCount = qint64(r.controllers) * t.port_n;
    if (portLines) {
        if (in.remaining() < portCount * 5)
            throw FileFormatError(QStringLiteral("The project file \"%1\" ends before the port lines of its %2 controllers")
                                      .arg(fileName)
                                      .arg(r.controllers));
        const qint64 maxPoints = std::min(cells * 255, kMaxPoints);
        qint64 points = 0;
        r.ports.reserve(size_t(portCount));
        for (qint64 i = 0; i < portCount; ++i) {
            const QString where =
                QStringLiteral("controller %1 port %2").arg(i / t.port_n).arg(i % t.port_n);
            ProjectText::Port port;
            port.count = int32_t(in.number(QStringLiteral("point count of %1").arg(where), 0, maxPoints));
            points += port.count;
            if (points > maxPoints)
                throw FileFormatError(QStringLiteral("The project file \"%1\" declares more than %2 light points for a grid "
                                                     "of %3 × %4 cells")
                                          .arg(fileName)
                                          .arg(maxPoints)
                                          .arg(r.h)
                                          .arg(r.w));
            port.color.r = float(in.number(QStringLiteral("red of %1").arg(where), kInt32Min, kInt32Max) / 255.0);
            port.color.g = float(in.number(QStringLiteral("green of %1").arg(where), kInt32Min, kInt32Max) / 255.0);
            port.color.b = float(in.number(QStringLiteral("blue of %1").arg(where), kInt32Min, kInt32Max) / 255.0);
            port.color.a = float(in.number(QStringLiteral("alpha of %1").arg(where), kInt32Min, kInt32Max) / 255.0);
            r.ports.push_back(port);
        }
    } else {
        in.skip(portCount * 5);
    }
    r.remark = in.rest();
    return r;
}

// ---------------------------------------------------------------- saving

namespace {

qint64 frame_bytes(const Project& p)
{
    return p.frame_size() * qint64(sizeof(t_color));
}

void write_points(const Project& p, QIODevice& d, const QString& name, Progress& prog)
{
    std::vector<uchar> block;
    const qint64 ports = p.Tcontroller_t.port_n;
    for (const auto& c : p.Tcontroller)
        for (qint64 port = 0; port < ports && size_t(port) < c->portlist.size(); ++port) {
            const tcontroller_cc& pc = c->portlist[size_t(port)];
            const size_t n = std::min(pc.dot.size(), pc.dot_cs.size());
            if (n == 0)
                continue;
            block.resize(n * kPointRecordSize);
            for (size_t k = 0; k < n; ++k)
                encode_point(pc.dot_cs[k], pc.dot[k], block.data() + k * kPointRecordSize);
            write_all(d, reinterpret_cast<const char*>(block.data()), qint64(block.size()), name);
            prog.add(qint64(block.size()));
        }
}

void write_picture(const Project& p, QIODevice& d, const QString& name, Progress& prog)
{
    const auto& cells = p.z_pbackdot->z_back_dot;
    const size_t n = std::min(cells.dot_cs.size(), cells.dot.size());
    if (n == 0)
        return;
    // The picture colours, not what the edit page happens to show on the grid.
    const bool picture = p.bmp_dat.size() == n;
    std::vector<uchar> block(n * kPictureRecordSize);
    for (size_t k = 0; k < n; ++k) {
        uchar* o = block.data() + k * kPictureRecordSize;
        const z_back_Tcontroller& L = cells.dot_cs[k];
        const gl_color& col = picture ? p.bmp_dat[k].color : cells.dot[k].color;
        put16(o, trunc_value(L.dot_t.x));
        put16(o + 2, trunc_value(L.dot_t.y));
        o[4] = 0;
        o[5] = colour_byte(col.r);
        o[6] = colour_byte(col.g);
        o[7] = colour_byte(col.b);
        o[8] = colour_byte(col.a);
    }
    write_all(d, reinterpret_cast<const char*>(block.data()), qint64(block.size()), name);
    prog.add(qint64(block.size()));
}

void write_scene(const Project& p, const tcolor_list_class& scene, QIODevice& d, const QString& name, Progress& prog)
{
    const qint64 fb = frame_bytes(p);
    const size_t entries = size_t(p.frame_size());
    std::vector<char> block;
    auto flush = [&] {
        if (block.empty())
            return;
        write_all(d, block.data(), qint64(block.size()), name);
        prog.add(qint64(block.size()));
        block.clear();
    };
    for (const Frame& f : scene.ZTcolor) {
        const bool whole = f.size() == entries;
        if (whole && fb >= kWriteBlock) {
            write_all(d, reinterpret_cast<const char*>(f.data()), fb, name);
            prog.add(fb);
            continue;
        }
        // A frame of the wrong size still takes exactly h·w entries, so the
        // frames after it stay in step.
        const size_t at = block.size();
        block.resize(at + size_t(fb), 0);
        std::memcpy(block.data() + at, f.data(), std::min(f.size(), entries) * sizeof(t_color));
        if (qint64(block.size()) >= kWriteBlock)
            flush();
    }
    flush();
}

}  // namespace

void save_project(const Project& p, QIODevice& text, const QString& textName, DatSink& dat, const ProgressFn& progress)
{
    const QByteArray t = project_text(p);
    qint64 total = t.size();
    for (const auto& c : p.Tcontroller)
        for (const auto& port : c->portlist)
            total += qint64(std::min(port.dot.size(), port.dot_cs.size())) * kPointRecordSize;
    if (!p.bmp_dat.empty())
        total += qint64(p.z_pbackdot->z_back_dot.dot.size()) * kPictureRecordSize;
    for (const auto& scene : p.ZTcolor_list)
        total += qint64(scene.ZTcolor.size()) * frame_bytes(p);
    Progress prog(progress, total, "save");
    prog.start();

    write_all(text, t.constData(), t.size(), textName);
    prog.add(t.size());

    write_points(p, *dat.create(pointsFileName()), dat.pathOf(pointsFileName()), prog);
    if (!p.bmp_dat.empty())
        write_picture(p, *dat.create(pictureFileName()), dat.pathOf(pictureFileName()), prog);
    for (size_t n = 0; n < p.ZTcolor_list.size(); ++n) {
        const QString name = sceneFileName(qint64(n));
        write_scene(p, p.ZTcolor_list[n], *dat.create(name), dat.pathOf(name), prog);
    }
}

// ---------------------------------------------------------------- loading

LoadResult load_project(const QByteArray& textBytes, const QString& textName, DatSource& dat,
                        const z_canvas_class& geometry, const ProgressFn& progress)
{
    LoadResult result;
    const bool folder = dat.folderExists();
    std::unique_ptr<QIODevice> points = folder ? dat.open(pointsFileName()) : nullptr;
    // Without the points file the port lines are skipped, so they do not end
    // up in the remark.
    const ProjectText text = parse_project_text(textBytes, textName, points != nullptr);
    const tcontrooler_type& type = text.type;
    const qint64 cells = qint64(text.h) * text.w;
    const qint64 frameBytes = cells * qint64(sizeof(t_color));

    // Check every binary file against what the text declares before building.
    qint64 pointBytesWanted = 0;
    for (const auto& port : text.ports)
        pointBytesWanted += qint64(port.count) * kPointRecordSize;
    const qint64 pointBytesPresent = points ? std::min(points->size(), pointBytesWanted) : 0;

    std::unique_ptr<QIODevice> picture = folder && cells > 0 ? dat.open(pictureFileName()) : nullptr;
    if (picture && picture->size() < cells * kPictureRecordSize)
        throw FileFormatError(QStringLiteral("\"%1\" holds %2 bytes; the grid of %3 × %4 cells needs %5")
                                  .arg(dat.pathOf(pictureFileName()))
                                  .arg(picture->size())
                                  .arg(text.h)
                                  .arg(text.w)
                                  .arg(cells * kPictureRecordSize));

    // Scene files are opened one at a time (a show may have many scenes).
    qint64 frameBytesWanted = 0;
    for (size_t n = 0; n < text.sceneFrames.size(); ++n) {
        const qint64 frames = text.sceneFrames[n];
        if (frames == 0 || !folder)
            continue;
        const QString name = sceneFileName(qint64(n));
        const std::unique_ptr<QIODevice> file = dat.open(name);
        if (!file)
            continue;
        if (cells == 0)
            throw FileFormatError(QStringLiteral("The project file \"%1\" declares %2 frames for scene %3 but its grid has no cells")
                                      .arg(textName)
                                      .arg(frames)
                                      .arg(n));
        if (file->size() < frames * frameBytes)
            throw FileFormatError(QStringLiteral("\"%1\" holds %2 bytes; %3 frames of %4 × %5 cells need %6")
                                      .arg(dat.pathOf(name))
                                      .arg(file->size())
                                      .arg(frames)
                                      .arg(text.h)
                                      .arg(text.w)
                                      .arg(frames * frameBytes));
        frameBytesWanted += frames * frameBytes;
    }

    Progress prog(progress, qint64(textBytes.size()) + pointBytesPresent
                                + (picture ? cells * kPictureRecordSize : 0) + frameBytesWanted,
                  "load");
    prog.add(textBytes.size());

    auto project = std::make_unique<Project>();
    Project& p = *project;
    p.p_savepath = textName;
    p.P_ic = text.chip;
    p.Tcontroller_t = type;
    p.Tcontroller_t.beiz.clear();
    p.Tcontroller_t.d_point = p.Tcontroller_t.d_port = p.Tcontroller_t.pix = 0;

    p.ZTcolor_list.clear();
    for (int32_t frames : text.sceneFrames) {
        tcolor_list_class scene;
        scene.zt_n = frames;
        p.ZTcolor_list.push_back(std::move(scene));
    }
    // The first scene always exists.
    if (p.ZTcolor_list.empty())
        p.ZTcolor_list.emplace_back();
    result.statusText = QStringLiteral("[canvas:%1 X %2]").arg(text.h).arg(text.w);

    z_canvas_class c = geometry;
    c.h = text.h;
    c.w = text.w;
    c.jiange = 16;
    c.can_w = int32_t(std::trunc(c.w * c.jiange));
    c.can_h = int32_t(std::trunc(c.h * c.jiange));
    c.layer_max = 0;
    c.m_layer_down = false;
    set_juzhong(c);
    p.p_canvas = c;
    Tp_back_dot& grid = *p.z_pbackdot;
    grid.set_p_zcanvas(c);
    grid.create_dot(c);
    grid.create_line(c);
    auto& gridCells = grid.z_back_dot.dot_cs;

    if (text.controllers > 0) {
        if (!folder)
            result.notices << QStringLiteral("有控制器信息");
        if (!points)
            result.notices << QStringLiteral("no file tcontroller.bin");
    }
    if (text.controllers > 0 && points) {
        const QString name = dat.pathOf(pointsFileName());
        std::vector<uchar> block;
        for (int32_t ci = 0; ci < text.controllers; ++ci) {
            auto ctl = std::make_unique<TController_Class>(int(type.port_n), int(type.port_nmax), int(type.port_nmax_t),
                                                           type.t_name);
            for (int32_t pi = 0; pi < type.port_n; ++pi) {
                const ProjectText::Port& decl = text.ports[size_t(ci * type.port_n + pi)];
                tcontroller_cc& port = ctl->portlist[size_t(pi)];
                port.color = decl.color;
                if (decl.count == 0)
                    continue;
                // Bytes the file lacks read as zeros.
                block.assign(size_t(decl.count) * kPointRecordSize, 0);
                const qint64 got = read_up_to(*points, reinterpret_cast<char*>(block.data()), qint64(block.size()));
                prog.add(got);
                port.dot_cs.resize(size_t(decl.count));
                port.dot.resize(size_t(decl.count));
                for (int32_t k = 0; k < decl.count; ++k) {
                    z_back_Tcontroller& L = port.dot_cs[size_t(k)];
                    z_back_array_class& R = port.dot[size_t(k)];
                    decode_point(block.data() + size_t(k) * kPointRecordSize, L, R);
                    const int col = int(L.dot_t.x), row = int(L.dot_t.y);
                    if (col >= text.w || row >= text.h)
                        throw FileFormatError(QStringLiteral("\"%1\": point %2 of controller %3 port %4 lies at column %5, "
                                                             "row %6, outside the grid of %7 × %8 cells")
                                                  .arg(name)
                                                  .arg(k)
                                                  .arg(ci)
                                                  .arg(pi)
                                                  .arg(col)
                                                  .arg(row)
                                                  .arg(text.h)
                                                  .arg(text.w));
                    const size_t cell = size_t(row) * size_t(text.w) + size_t(col);
                    z_back_Tcontroller& G = gridCells[cell];
                    TPixList& list = grid.cellAssignments(cell);
                    G.t_array = L.t_array;
                    list.push_back(L.t_array);
                    G.layer = int32_t(list.size());
                    G.has_cir = L.has_cir;
                    G.display = L.display;
                    G.Invalid = L.Invalid;
                    L.t_array_dot = &list;
                    // Every point sits at the centre of its cell.
                    L.pix = G.pix;
                    R.pix = G.pix;
                }
            }
            p.Tcontroller.push_back(std::move(ctl));
        }

        // Renumber: every point's address is its place in the ports.
        for (size_t ci = 0; ci < p.Tcontroller.size(); ++ci)
            for (size_t pi = 0; pi < p.Tcontroller[ci]->portlist.size(); ++pi) {
                auto& pts = p.Tcontroller[ci]->portlist[pi].dot_cs;
                for (size_t k = 0; k < pts.size(); ++k) {
                    z_back_Tcontroller& L = pts[k];
                    const Tcontroll_pix a{int32_t(ci), int32_t(pi), int32_t(k)};
                    L.t_array = a;
                    const size_t cell = size_t(Project::frame_index(L, text.w));
                    gridCells[cell].t_array = a;
                    TPixList& list = grid.cellAssignments(cell);
                    if (L.layer >= 1 && size_t(L.layer) <= list.size())
                        list[size_t(L.layer - 1)] = a;
                }
            }

        // Wiring continues after the last point of the last port that holds
        // points; every controller's own cursor sits after its last point.
        for (size_t ci = 0; ci < p.Tcontroller.size(); ++ci) {
            TController_Class& ctl = *p.Tcontroller[ci];
            int lastPort = 0;
            for (size_t pi = 0; pi < ctl.portlist.size(); ++pi) {
                const int n = ctl.get_dot_count(int(pi));
                ctl.port_count[pi] = n;
                if (n > 0)
                    lastPort = int(pi);
            }
            const int n = ctl.get_dot_count(lastPort);
            ctl.set_now(int(ci), lastPort, n);
            if (n > 0) {
                p.Tcontroller_t.d_point = int32_t(ci);
                p.Tcontroller_t.d_port = lastPort;
                p.Tcontroller_t.pix = n - 1;
            }
        }
        int layerMax = 0;
        for (const auto& cell : gridCells)
            layerMax = std::max(layerMax, int(cell.layer));
        p.p_canvas.layer_max = uint8_t(std::min(layerMax, 255));
        grid.set_p_zcanvas(p.p_canvas);
    }

    p.Tcontroller_t.beiz = text.remark;

    if (!folder)
        result.notices << QStringLiteral("没有布局信息");
    if (picture) {
        const QString name = dat.pathOf(pictureFileName());
        std::vector<uchar> block(size_t(cells) * kPictureRecordSize);
        if (read_up_to(*picture, reinterpret_cast<char*>(block.data()), qint64(block.size())) != qint64(block.size()))
            throw FileFormatError(QStringLiteral("Cannot read \"%1\": %2").arg(name, picture->errorString()));
        prog.add(qint64(block.size()));
        auto& render = grid.z_back_dot.dot;
        for (size_t k = 0; k < size_t(cells); ++k) {
            const uchar* in = block.data() + k * kPictureRecordSize;
            const int col = get16(in), row = get16(in + 2);
            if (size_t(row) * size_t(text.w) + size_t(col) != k || col >= text.w)
                throw FileFormatError(QStringLiteral("\"%1\": record %2 names column %3, row %4, but belongs to column %5, row %6")
                                          .arg(name)
                                          .arg(k)
                                          .arg(col)
                                          .arg(row)
                                          .arg(k % size_t(text.w))
                                          .arg(k / size_t(text.w)));
            gridCells[k].dot_t = {float(col), float(row), 0};
            render[k].color = {byte_colour(in[5]), byte_colour(in[6]), byte_colour(in[7]), byte_colour(in[8])};
        }
        p.bmp_dat = render;
    }

    for (size_t n = 0; n < p.ZTcolor_list.size(); ++n) {
        tcolor_list_class& scene = p.ZTcolor_list[n];
        if (scene.zt_n == 0)
            continue;
        if (!folder)
            result.notices << QStringLiteral("没有布局信息");
        const std::unique_ptr<QIODevice> f = folder ? dat.open(sceneFileName(qint64(n))) : nullptr;
        if (!f)
            continue;
        const QString name = dat.pathOf(sceneFileName(qint64(n)));
        scene.ZTcolor.reserve(size_t(scene.zt_n));
        for (int32_t k = 0; k < scene.zt_n; ++k) {
            Frame frame(static_cast<size_t>(cells));
            if (read_up_to(*f, reinterpret_cast<char*>(frame.data()), frameBytes) != frameBytes)
                throw FileFormatError(QStringLiteral("Cannot read frame %1 of \"%2\": %3").arg(k).arg(name, f->errorString()));
            scene.ZTcolor.push_back(std::move(frame));
            prog.add(frameBytes);
        }
    }

    p.ZTColor_n = 0;
    p.TotalFrames = int32_t(p.ZTcolor_list[0].ZTcolor.size());
    p.TotalFrames_d = 0;
    result.project = std::move(project);
    return result;
}

// ---------------------------------------------------------------- devices

bool DatFolderSource::folderExists() const
{
    return QFileInfo(m_folder).isDir();
}

std::unique_ptr<QIODevice> DatFolderSource::open(const QString& name)
{
    const QString path = pathOf(name);
    if (!QFileInfo(path).isFile())
        return nullptr;
    auto f = std::make_unique<QFile>(path);
    if (!f->open(QIODevice::ReadOnly))
        throw FileFormatError(QStringLiteral("Cannot read \"%1\": %2").arg(path, f->errorString()));
    return f;
}

QString DatFolderSource::pathOf(const QString& name) const
{
    return QDir(m_folder).filePath(name);
}

std::unique_ptr<QIODevice> MemoryDat::open(const QString& name)
{
    if (!exists || !files.contains(name))
        return nullptr;
    auto b = std::make_unique<QBuffer>();
    b->setData(files.value(name));
    b->open(QIODevice::ReadOnly);
    return b;
}

QIODevice* MemoryDat::create(const QString& name)
{
    auto b = std::make_unique<QBuffer>();
    b->open(QIODevice::WriteOnly);
    QIODevice* d = b.get();
    m_open.emplace_back(name, std::move(b));
    return d;
}

void MemoryDat::flush()
{
    for (auto& [name, dev] : m_open)
        files[name] = static_cast<QBuffer*>(dev.get())->data();
    m_open.clear();
}

namespace {

// Files written beside their targets and renamed into place together: the
// old targets are moved aside first, so a failed rename puts them all back.
class StagedFiles : public DatSink {
public:
    explicit StagedFiles(const QString& folder) : m_folder(folder) {}
    ~StagedFiles() override { discard(); }

    QIODevice* create(const QString& name) override { return stage(pathOf(name)); }
    QString pathOf(const QString& name) const override { return QDir(m_folder).filePath(name); }

    QIODevice* stage(const QString& target)
    {
        if (QFileInfo(target).isDir())
            throw TavrinoError(QStringLiteral("Cannot write \"%1\": a folder of that name is in the way").arg(target));
        Entry e;
        e.target = target;
        e.file = std::make_unique<QFile>(uniqueBeside(target, "part"));
        if (!e.file->open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw TavrinoError(QStringLiteral("Cannot write beside \"%1\": %2").arg(target, e.file->errorString()));
        if (QFileInfo::exists(target))
            e.file->setPermissions(QFile::permissions(target));
        m_entries.push_back(std::move(e));
        return m_entries.back().file.get();
    }

    // Closes every staged file and renames them over their targets, the
    // entry staged first (the text file) last.
    void commit()
    {
        for (Entry& e : m_entries) {
            if (!e.file->flush() || e.file->error() != QFileDevice::NoError)
                throw TavrinoError(QStringLiteral("Cannot write \"%1\": %2").arg(e.target, e.file->errorString()));
            e.file->close();
            if (e.file->error() != QFileDevice::NoError)
                throw TavrinoError(QStringLiteral("Cannot write \"%1\": %2").arg(e.target, e.file->errorString()));
        }
        if (!m_entries.empty())
            std::rotate(m_entries.begin(), m_entries.begin() + 1, m_entries.end());
        try {
            for (Entry& e : m_entries) {
                if (QFileInfo::exists(e.target)) {
                    e.backup = uniqueBeside(e.target, "old");
                    move(e.target, e.backup);
                }
                move(e.file->fileName(), e.target);
                e.done = true;
            }
        } catch (...) {
            rollback();
            throw;
        }
        for (Entry& e : m_entries)
            if (!e.backup.isEmpty())
                QFile::remove(e.backup);
        m_entries.clear();
    }

    void discard()
    {
        for (Entry& e : m_entries)
            if (!e.done) {
                e.file->close();
                e.file->remove();
            }
        m_entries.clear();
    }

private:
    struct Entry {
        QString target;
        std::unique_ptr<QFile> file;
        QString backup;
        bool done = false;
    };

    static QString uniqueBeside(const QString& target, const char* tag)
    {
        for (;;) {
            const QString name = QStringLiteral("%1.%2.%3")
                                     .arg(target)
                                     .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
                                     .arg(QLatin1String(tag));
            if (!QFileInfo::exists(name))
                return name;
        }
    }

    // rename(2): replaces the target in one step.
    static void move(const QString& from, const QString& to)
    {
        std::error_code ec;
        std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), ec);
        if (ec)
            throw TavrinoError(
                QStringLiteral("Cannot replace \"%1\": %2").arg(to, QString::fromLocal8Bit(ec.message().c_str())));
    }

    void rollback()
    {
        for (Entry& e : m_entries) {
            std::error_code ec;
            if (e.done)
                std::filesystem::rename(QFile::encodeName(e.target).toStdString(),
                                        QFile::encodeName(e.file->fileName()).toStdString(), ec);
            if (!e.backup.isEmpty() && QFileInfo::exists(e.backup))
                std::filesystem::rename(QFile::encodeName(e.backup).toStdString(),
                                        QFile::encodeName(e.target).toStdString(), ec);
            e.done = false;
        }
    }

    QString m_folder;
    std::vector<Entry> m_entries;
};

}  // namespace

void savePrj(const Project& p, const ProgressFn& progress)
{
    savePrj(p, p.p_savepath, progress);
}

void savePrj(const Project& p, const QString& path, const ProgressFn& progress)
{
    if (path.isEmpty())
        throw TavrinoError(QStringLiteral("The project has no file path"));
    const QString dat = datFolder(path);
    if (!QDir().mkpath(dat))
        throw TavrinoError(QStringLiteral("Cannot create the folder \"%1\"").arg(dat));
    StagedFiles files(dat);
    QIODevice* text = files.stage(path);
    save_project(p, *text, path, files, progress);
    files.commit();
}

LoadResult open(const QString& path, const z_canvas_class& geometry, const ProgressFn& progress)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw FileFormatError(QStringLiteral("Cannot open the project file \"%1\": %2").arg(path, f.errorString()));
    if (f.size() > kMaxTextBytes)
        throw FileFormatError(QStringLiteral("The project file \"%1\" is %2 bytes long; a project file has at most %3")
                                  .arg(path)
                                  .arg(f.size())
                                  .arg(kMaxTextBytes));
    const QByteArray bytes = f.readAll();
    DatFolderSource dat(datFolder(path));
    return load_project(bytes, path, dat, geometry, progress);
}

void adopt(Project& target, Project& loaded)
{
    target.reset();
    target.p_canvas = loaded.p_canvas;
    target.Tcontroller_t = loaded.Tcontroller_t;
    target.P_ic = loaded.P_ic;
    target.p_savepath = loaded.p_savepath;
    target.bmp_dat = std::move(loaded.bmp_dat);
    target.ZTcolor_list = std::move(loaded.ZTcolor_list);
    target.ZTColor_n = loaded.ZTColor_n;
    target.TotalFrames = loaded.TotalFrames;
    target.TotalFrames_d = loaded.TotalFrames_d;
    target.Tcontroller = std::move(loaded.Tcontroller);

    Tp_back_dot& from = *loaded.z_pbackdot;
    Tp_back_dot& to = *target.z_pbackdot;
    const z_canvas_class& c = target.p_canvas;
    to.set_p_zcanvas(c);
    // Sizes the grid's own assignment lists; the records come from `from`.
    to.create_dot(c);
    to.z_back_dot = std::move(from.z_back_dot);
    to.z_back_line = std::move(from.z_back_line);
    auto& cells = to.z_back_dot.dot_cs;
    for (size_t k = 0; k < cells.size(); ++k) {
        to.cellAssignments(k).swap(from.cellAssignments(k));
        cells[k].t_array_dot = &to.cellAssignments(k);
    }
    for (auto& ctl : target.Tcontroller)
        for (auto& port : ctl->portlist)
            for (auto& L : port.dot_cs) {
                const int idx = Project::frame_index(L, c.w);
                L.t_array_dot = idx >= 0 && size_t(idx) < cells.size() ? &to.cellAssignments(size_t(idx)) : nullptr;
            }
    loaded.reset();
}

LoadResult open_into(Project& target, const QString& path, const ProgressFn& progress)
{
    LoadResult r = open(path, target.p_canvas, progress);
    adopt(target, *r.project);
    r.project.reset();
    upload_to_view(target);
    return r;
}

}  // namespace projectfile
