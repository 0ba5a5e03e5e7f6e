// Assembling a project from its text and binary files, and writing them.
#include "document/ProjectFile.h"
#include "layout/LayoutAdopt.h"
#include "layout/LayoutCheck.h"
#include "layout/LayoutEngine.h"
#include "document/NewProject.h"
#include "document/Project.h"
#include "document/ProjectFileIo.h"
#include "model/FrameStore.h"
#include <QFileDevice>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

namespace projectfile {

using detail::byte_colour;
using detail::colour_byte;
using detail::Progress;
using detail::read_up_to;
using detail::trunc_value;
using detail::write_all;

// ---------------------------------------------------------------- saving

namespace {

// Small frames are gathered into blocks of this size before writing.
constexpr qint64 kWriteBlock = qint64(4) << 20;

// Frames lie back to back in a scene file at this fixed stride, so frame k starts at k times this
// value. The save total, the run copy and the padding in write_scene all count in it.
qint64 frame_bytes(const Project& p)
{
    return p.frame_size() * qint64(sizeof(Colour));
}

// The colour wiring gives point k of a port: the first point its own, the
// others their controller's, which the port keeps as its colour.
GlColour wired_colour(const Port& port, size_t k)
{
    // The same rule is applied in reverse by undo_selection_white on loading, so the two must stay
    // in agreement.
    return k == 0 ? kFirstPointColor : port.color;
}

// A selected point is drawn white; the selection keeps its own colour.
void write_points(const Project& p, QIODevice& d, const QString& name, Progress& prog)
{
    // The sort and the binary search below both order by this tuple: controller first, then port,
    // then position. Changing it in one place only would make the search miss entries.
    const auto key = [](const PointAddress& a) { return std::tuple(a.controller, a.port, a.position); };
    std::vector<std::pair<PointAddress, GlColour>> own;
    own.reserve(p.selection.size());
    for (const SelectedPoint& g : p.selection)
        own.emplace_back(g.cell.address, g.sprite.color);
    std::sort(own.begin(), own.end(), [&](const auto& a, const auto& b) { return key(a.first) < key(b.first); });
    const auto ownColour = [&](const PointAddress& a) -> const GlColour* {
        // lower_bound gives the first entry not less than the address, which for an unselected
        // point is merely the next one in order. The equality test turns that near miss into null.
        const auto it = std::lower_bound(own.begin(), own.end(), key(a),
                                         [&](const auto& e, const auto& k) { return key(e.first) < k; });
        return it != own.end() && it->first == a ? &it->second : nullptr;
    };
    std::vector<uchar> block;
    const qint64 ports = p.controllerType.portsPerController;
    for (size_t ci = 0; ci < p.controllers.size(); ++ci) {
        const auto& c = p.controllers[ci];
        for (qint64 port = 0; port < ports && size_t(port) < c->ports.size(); ++port) {
            const Port& pc = c->ports[size_t(port)];
            // A point needs both its record and its sprite to be written, so the shorter list
            // decides. save_project counts its total with the same minimum.
            const size_t n = std::min(pc.sprites.size(), pc.points.size());
            if (n == 0)
                continue;
            // One buffer serves all ports and is resized to each. Nothing in the file marks where
            // a port ends: readPort finds the border only from the count on the port line, so the
            // ports must go out in this nested order.
            block.resize(n * kPointRecordSize);
            for (size_t k = 0; k < n; ++k) {
                const CellRecord L = pc.points[k];
                // A copy, so that replacing the selection's white below changes the file and not
                // the project on screen.
                Sprite R = pc.sprites[k];
                if (L.selected) {
                    // The address is made from the loop indices, which is how the selection must
                    // name its points. A flagged point that the selection does not list falls back
                    // to the colour wiring would give it.
                    const GlColour* kept = ownColour({int32_t(ci), int32_t(port), int32_t(k)});
                    R.color = kept ? *kept : wired_colour(pc, k);
                }
                encode_point(L, R, block.data() + k * kPointRecordSize);
            }
            write_all(d, reinterpret_cast<const char*>(block.data()), qint64(block.size()), name);
            prog.add(qint64(block.size()));
        }
    }
}

void write_picture(const Project& p, QIODevice& d, const QString& name, Progress& prog)
{
    const auto& cells = p.engine->gridCells;
    // Both lists are indexed by the same k below, so only cells present in both are written. With
    // no cells at all the file stays empty.
    const size_t n = std::min(cells.records.size(), cells.sprites.size());
    if (n == 0)
        return;
    // The picture colours, not what the edit page happens to show on the grid.
    const bool picture = p.pictureColours.size() == n;
    // In pieces: a whole-grid buffer would add 9 bytes a cell to the save's peak.
    constexpr size_t kPiece = 65536;
    // The buffer is sized once for the largest piece. A grid of 100000 cells goes out as 65536
    // records (589824 bytes) and then 34464 records (310176 bytes), the second piece using only
    // the front of the buffer.
    std::vector<uchar> block(std::min(n, kPiece) * kPictureRecordSize);
    for (size_t from = 0; from < n; from += kPiece) {
        const size_t count = std::min(kPiece, n - from);
        for (size_t i = 0; i < count; ++i) {
            const size_t k = from + i;
            uchar* o = block.data() + i * kPictureRecordSize;
            const CellRecord& L = cells.records[k];
            const GlColour& col = picture ? p.pictureColours[k].color : cells.sprites[k].color;
            // A record is column, row, a zero byte, then red, green, blue and alpha.
            // checkPictureRecord compares the column and row with the record's index on loading,
            // so the cells must be written row by row.
            put16(o, trunc_value(L.cellPos.x));
            put16(o + 2, trunc_value(L.cellPos.y));
            o[4] = 0;
            o[5] = colour_byte(col.r);
            o[6] = colour_byte(col.g);
            o[7] = colour_byte(col.b);
            o[8] = colour_byte(col.a);
        }
        const qint64 bytes = qint64(count * kPictureRecordSize);
        write_all(d, reinterpret_cast<const char*>(block.data()), bytes, name);
        prog.add(bytes);
    }
}

void write_scene(const Project& p, const Scene& scene, QIODevice& d, const QString& name, Progress& prog)
{
    const qint64 fb = frame_bytes(p);
    const size_t entries = size_t(p.frame_size());
    std::vector<char> block;
    // Writes out the gathered frames and empties the block. Whatever is written past the block has
    // to come after a flush, or the frames would end up in the wrong order.
    auto flush = [&] {
        if (block.empty())
            return;
        write_all(d, block.data(), qint64(block.size()), name);
        prog.add(qint64(block.size()));
        block.clear();
    };
    // Copying file to file needs a real open file. The cast gives null for other devices, such as
    // a memory buffer, and a handle below zero means there is no descriptor; both then use plain
    // writes.
    auto* file = qobject_cast<QFileDevice*>(&d);
    bool copying = file && file->handle() >= 0;
    const auto& frames = scene.frames;
    for (size_t k = 0; k < frames.size(); ++k) {
        const Frame& f = frames[k];
        const bool whole = f.size() == entries;
        // Frames that still lie unchanged and in order in a scene file are
        // copied file to file, without passing through this process.
        if (const framestore::Block* b = f.block(); whole && copying && b && b->mapped()) {
            auto offsetOf = [&](size_t j) { return size_t(reinterpret_cast<const char*>(frames[j].data()) - b->base()); };
            // Extends the run as far as frames stay in the same block, follow each other without a
            // gap and are unchanged. If frames 3, 4 and 5 qualify and frame 6 was edited, e ends
            // at 6 and three frames are copied in one call.
            size_t e = k;
            while (e < frames.size() && frames[e].block() == b && frames[e].size() == entries
                   && (e == k || frames[e].data() == frames[e - 1].data() + entries)
                   && framestore::unchanged(b, offsetOf(e), size_t(fb)))
                ++e;
            if (e > k) {
                const size_t bytes = (e - k) * size_t(fb);
                // The copy writes through the raw handle, past both buffers. The gathered block
                // must go to the file object first, and the file object's own buffer to the system
                // next, or earlier frames would land behind the copied ones.
                flush();
                if (!file->flush())
                    throw TavrinoError(QStringLiteral("Cannot write \"%1\": %2").arg(name, file->errorString()));
                // The file object does not see what is written through its handle. Its position is
                // noted before the copy and moved on by the copied length after it, so that the
                // next ordinary write continues at the right place.
                const qint64 at = file->pos();
                if (framestore::copy_to(b, offsetOf(k), bytes, file->handle(), name)) {
                    if (!file->seek(at + qint64(bytes)))
                        throw TavrinoError(QStringLiteral("Cannot write \"%1\": %2").arg(name, file->errorString()));
                    prog.add(qint64(bytes));
                    // Steps to the last copied frame, since the loop's own increment then moves on
                    // to e.
                    k = e - 1;
                    continue;
                }
                // Holds for the rest of this scene. Frame k has not been counted yet and falls
                // through to the ordinary write below, as do the frames after it.
                copying = false;  // the kernel cannot copy here: write it all
            }
        }
        framestore::check(f);
        // Large frames skip the block, and no flush is needed first. The frame size is the same
        // for the whole scene, so when it reaches the block size, a padded frame below fills the
        // block at once and is flushed in its own turn; the block is therefore empty here.
        if (whole && fb >= kWriteBlock) {
            write_all(d, reinterpret_cast<const char*>(f.data()), fb, name);
            framestore::check(f);
            prog.add(fb);
            continue;
        }
        // A frame of the wrong size still takes exactly h·w entries, so the
        // frames after it stay in step.
        const size_t at = block.size();
        // The new space is zeroed and then covered by what the frame has. On a grid of 100 cells,
        // a frame of 80 entries gets 20 zero entries at its end, and one of 120 loses its last 20.
        block.resize(at + size_t(fb), 0);
        std::memcpy(block.data() + at, f.data(), std::min(f.size(), entries) * sizeof(Colour));
        framestore::check(f);
        // The limit is tested after adding a frame, so the block can pass 4 MiB by less than one
        // frame. With frames of 3 MiB it is flushed at 6 MiB.
        if (qint64(block.size()) >= kWriteBlock)
            flush();
    }
    flush();
}

}  // namespace

// Runs before the first byte is written, and each refusal leaves by an exception, so a project
// that fails here leaves the text device and the data sink untouched. It tests the very bytes that
// will be written, by parsing them again.
void check_saveable(const Project& p, const QByteArray& t, const QString& textName)
{
    auto refuse = [&](const QString& why) {
        throw TavrinoError(QStringLiteral("\"%1\" was not saved: %2").arg(textName, why));
    };
    // Names are whole lines of the text file.
    const std::pair<const char*, QString> names[] = {{"chip name", p.chip.name}, {"model name", p.controllerType.modelName}};
    for (const auto& [what, name] : names)
        if (name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r')))
            refuse(QStringLiteral("the %1 \"%2\" holds a line break").arg(QLatin1String(what), name));
    // Whatever the loader would refuse or read differently is never written.
    ProjectText back;
    try {
        back = parse_project_text(t, textName);
    } catch (const FileFormatError& e) {
        // The parser's complaint is turned into the message for a refused save, so callers see one
        // error type for the refusals made here.
        refuse(QStringLiteral("it would not load back: ") + e.message());
    }
    const ControllerType& type = p.controllerType;
    // Text that parses can still mean something else, so the values that fix the sizes and order
    // of the binary files are compared with the project: grid, ports, points per port, and the
    // numbers of controllers and scenes.
    if (back.chip.name != p.chip.name || back.type.modelName != type.modelName || back.h != p.grid.rows
        || back.w != p.grid.columns || back.type.portsPerController != type.portsPerController || back.type.pointsPerPort != type.pointsPerPort
        || back.type.pointsPerPortTyped != type.pointsPerPortTyped || size_t(back.controllers) != p.controllers.size()
        || back.sceneFrames.size() != p.scenes.size())
        refuse(QStringLiteral("its text would read back differently"));
    // The test is written as "not inside" on purpose: a position that is not a number fails all
    // comparisons and is refused too. In a grid of 64 columns, 63.5 passes and 64 does not.
    for (size_t ci = 0; ci < p.controllers.size(); ++ci)
        for (const auto& port : p.controllers[ci]->ports)
            for (const auto& L : port.points)
                if (!(L.cellPos.x >= 0 && L.cellPos.x < float(p.grid.columns) && L.cellPos.y >= 0 && L.cellPos.y < float(p.grid.rows)))
                    refuse(QStringLiteral("a point of controller %1 lies at column %2, row %3, outside the grid of %4 × %5 cells")
                               .arg(ci)
                               .arg(double(L.cellPos.x))
                               .arg(double(L.cellPos.y))
                               .arg(p.grid.rows)
                               .arg(p.grid.columns));
}

void save_project(const Project& p, QIODevice& text, const QString& textName, DatSink& dat, const ProgressFn& progress)
{
    const QByteArray t = project_text(p);
    check_saveable(p, t, textName);
    // The total must count what the writers report through prog.add, or the progress would stop
    // short of the end or pass it. Frames are counted at full size whatever they hold, because
    // write_scene pads or cuts them to that.
    qint64 total = t.size();
    for (const auto& c : p.controllers)
        for (const auto& port : c->ports)
            total += qint64(std::min(port.sprites.size(), port.points.size())) * kPointRecordSize;
    if (!p.pictureColours.empty())
        total += qint64(p.engine->gridCells.sprites.size()) * kPictureRecordSize;
    for (const auto& scene : p.scenes)
        total += qint64(scene.frames.size()) * frame_bytes(p);
    Progress prog(progress, total, "save");
    prog.start();

    write_all(text, t.constData(), t.size(), textName);
    prog.add(t.size());

    write_points(p, *dat.create(pointsFileName()), dat.pathOf(pointsFileName()), prog);
    // Without picture colours no picture file is created. The loader accepts its absence and
    // leaves the grid as it was laid out.
    if (!p.pictureColours.empty())
        write_picture(p, *dat.create(pictureFileName()), dat.pathOf(pictureFileName()), prog);
    // Scene files are named by index, and the loader pairs them with the text's frame counts by
    // the same index. A scene without frames still gets its file, which the loader does not open.
    for (size_t n = 0; n < p.scenes.size(); ++n) {
        const QString name = sceneFileName(qint64(n));
        write_scene(p, p.scenes[n], *dat.create(name), dat.pathOf(name), prog);
    }
}

// ---------------------------------------------------------------- loading

namespace {

// Saves made while points were selected wrote the selection's white as their
// colour. Wiring never colours a point white: it gives the first point of a
// port the first point's colour and the others their controller's, which the
// port line keeps. So a white point of a port whose line holds a wiring
// colour gets the colour wiring gave it; any other white stays.
void undo_selection_white(const uchar* in, size_t k, const GlColour& portColour, Sprite& R)
{
    // Tested on the stored bytes, before any conversion to floating point, so only an exact full
    // white counts.
    if (in[5] != 255 || in[6] != 255 || in[7] != 255)
        return;
    // In whole steps, as the port line and the points file store colours.
    const auto sameSteps = [](const GlColour& a, const GlColour& b) {
        return colour_byte(a.r) == colour_byte(b.r) && colour_byte(a.g) == colour_byte(b.g)
               && colour_byte(a.b) == colour_byte(b.b);
    };
    // The port line must hold a colour that wiring gives: one of the four controller colours, or
    // the first point's colour when this is the first point. A port line with the first point's
    // colour therefore leaves white points after the first as they are.
    bool controllers = false;
    for (int c = 0; c < 4; ++c)
        controllers = controllers || sameSteps(controller_color(c), portColour);
    if (!controllers && !(k == 0 && sameSteps(kFirstPointColor, portColour)))
        return;
    const GlColour wired = k == 0 ? kFirstPointColor : portColour;
    // Going through whole byte steps gives the same value as a colour read from the file. Alpha is
    // not touched, as selection white is recognised by red, green and blue alone.
    R.color.r = byte_colour(colour_byte(wired.r));
    R.color.g = byte_colour(colour_byte(wired.g));
    R.color.b = byte_colour(colour_byte(wired.b));
}

// The binary files, opened and checked against what the text declares
// before anything is built.
struct LoadPlan {
    bool folder = false;
    std::unique_ptr<QIODevice> points;   // null without the points file
    std::unique_ptr<QIODevice> picture;  // null without the picture file
    // Rows times columns. The sizes of the picture and of every frame are derived from it, so it
    // is set before the files are checked.
    qint64 cells = 0;
    qint64 frameBytes = 0;
    qint64 pointBytes = 0;  // what the points file gives (0 without it)
    qint64 sceneBytes = 0;
    qint64 pictureBytes() const { return picture ? cells * kPictureRecordSize : 0; }
};

// Missing records would become phantom points on cell (0, 0).
qint64 checkPointsFile(const ProjectText& text, const QIODevice* points, DatSource& dat)
{
    // Only a file that is too short is refused; bytes beyond the declared records are never read.
    // Without the file the result is 0, and load_project goes on with a notice instead of
    // controllers.
    qint64 wanted = 0;
    for (const auto& port : text.ports)
        wanted += qint64(port.count) * kPointRecordSize;
    if (points && points->size() < wanted)
        throw FileFormatError(QStringLiteral("\"%1\" holds %2 bytes; the light points the project file declares need %3")
                                  .arg(dat.pathOf(pointsFileName()))
                                  .arg(points->size())
                                  .arg(wanted));
    return points ? wanted : 0;
}

// Null is a normal result: no folder, an empty grid or no such file. A grid of 32 × 64 cells needs
// 2048 records of 9 bytes, 18432 bytes; the contents are checked later, in readPicture.
std::unique_ptr<QIODevice> openPictureFile(const ProjectText& text, const LoadPlan& plan, DatSource& dat)
{
    std::unique_ptr<QIODevice> picture = plan.folder && plan.cells > 0 ? dat.open(pictureFileName()) : nullptr;
    if (picture && picture->size() < plan.cells * kPictureRecordSize)
        throw FileFormatError(QStringLiteral("\"%1\" holds %2 bytes; the grid of %3 × %4 cells needs %5")
                                  .arg(dat.pathOf(pictureFileName()))
                                  .arg(picture->size())
                                  .arg(text.h)
                                  .arg(text.w)
                                  .arg(plan.cells * kPictureRecordSize));
    return picture;
}

// The bytes scene n's frames take. The file is opened only to be measured:
// a show may have many scenes.
qint64 checkSceneFile(const ProjectText& text, const QString& textName, size_t n, const LoadPlan& plan, DatSource& dat)
{
    const qint64 frames = text.sceneFrames[n];
    // A scene without frames needs no file, so neither its absence nor its size matters.
    if (frames == 0)
        return 0;
    const QString name = sceneFileName(qint64(n));
    // Frames that were not read would be lost for good by the next save.
    const std::unique_ptr<QIODevice> file = plan.folder ? dat.open(name) : nullptr;
    if (!file)
        throw FileFormatError(QStringLiteral("The project file \"%1\" declares %2 frames for scene %3, but \"%4\" is "
                                             "missing or is not a file")
                                  .arg(textName)
                                  .arg(frames)
                                  .arg(n)
                                  .arg(dat.pathOf(name)));
    // With no cells a frame takes 0 bytes, and the size test below would accept any file. This
    // case needs its own refusal.
    if (plan.cells == 0)
        throw FileFormatError(QStringLiteral("The project file \"%1\" declares %2 frames for scene %3 but its grid has no cells")
                                  .arg(textName)
                                  .arg(frames)
                                  .arg(n));
    if (file->size() < frames * plan.frameBytes)
        throw FileFormatError(QStringLiteral("\"%1\" holds %2 bytes; %3 frames of %4 × %5 cells need %6")
                                  .arg(dat.pathOf(name))
                                  .arg(file->size())
                                  .arg(frames)
                                  .arg(text.h)
                                  .arg(text.w)
                                  .arg(frames * plan.frameBytes));
    return frames * plan.frameBytes;
}

LoadPlan checkSizes(const ProjectText& text, const QString& textName, bool folder, std::unique_ptr<QIODevice> points,
                    DatSource& dat)
{
    // The order of the steps matters: the helpers read folder, cells and frameBytes from the plan,
    // so these are filled first. One operand is widened before the multiplication, so a large grid
    // does not overflow 32 bits.
    LoadPlan plan;
    plan.folder = folder;
    plan.cells = qint64(text.h) * text.w;
    plan.frameBytes = plan.cells * qint64(sizeof(Colour));
    plan.points = std::move(points);
    plan.pointBytes = checkPointsFile(text, plan.points.get(), dat);
    plan.picture = openPictureFile(text, plan, dat);
    for (size_t n = 0; n < text.sceneFrames.size(); ++n)
        plan.sceneBytes += checkSceneFile(text, textName, n, plan, dat);
    return plan;
}

// The chip, the controller type (its remark comes last, once the points are
// read) and the scenes' frame counts; the first scene always exists.
std::unique_ptr<Project> projectFromText(const ProjectText& text, const QString& textName)
{
    auto project = std::make_unique<Project>();
    Project& p = *project;
    p.filePath = textName;
    p.chip = text.chip;
    p.controllerType = text.type;
    p.controllerType.remark.clear();
    p.controllerType.cursorController = p.controllerType.cursorPort = p.controllerType.cursorPoint = 0;

    p.scenes.clear();
    for (int32_t frames : text.sceneFrames) {
        Scene scene;
        // Only the declared count is set here. The frames themselves are added by readScenes,
        // which takes this count as the number to read.
        scene.frameCount = frames;
        p.scenes.push_back(std::move(scene));
    }
    if (p.scenes.empty())
        p.scenes.emplace_back();
    return project;
}

// Must run before the points and the picture are read: readPicture writes into the grid's cells by
// index and relies on one existing for each record. The caller's geometry is kept except for what
// is set here.
void layOutGrid(Project& p, const ProjectText& text, const CanvasGeometry& geometry)
{
    CanvasGeometry c = geometry;
    c.rows = text.h;
    c.columns = text.w;
    c.spacing = 16;
    // The canvas is measured in spacing units: 64 columns at 16 give 1024. It is set before
    // centreGrid, which gets the finished sizes.
    c.canvasColumns = int32_t(std::trunc(c.columns * c.spacing));
    c.canvasRows = int32_t(std::trunc(c.rows * c.spacing));
    c.stackedPlacement = false;
    centreGrid(c);
    p.grid = {text.h, text.w, 0};
    LayoutEngine& grid = *p.engine;
    grid.setLayoutGeometry(c);
    grid.buildGrid(c);
    grid.buildFrameLoop(c);
}

// Where a point and its port are, for the message about a point off the grid.
struct PointPlace {
    int32_t controller = 0, port = 0;
};

void checkPointOnGrid(const CellRecord& L, const ProjectText& text, const QString& name, PointPlace at, int32_t k)
{
    const int col = int(L.cellPos.x), row = int(L.cellPos.y);
    // Columns and rows count from zero, so the width itself is already outside: with 64 columns
    // the last valid one is 63.
    if (col >= text.w || row >= text.h)
        throw FileFormatError(QStringLiteral("\"%1\": point %2 of controller %3 port %4 lies at column %5, "
                                             "row %6, outside the grid of %7 × %8 cells")
                                  .arg(name)
                                  .arg(k)
                                  .arg(at.controller)
                                  .arg(at.port)
                                  .arg(col)
                                  .arg(row)
                                  .arg(text.h)
                                  .arg(text.w));
}

// One port's records, as many as its port line declares.
void readPort(Port& port, const ProjectText& text, PointPlace at, QIODevice& points, const QString& name,
              std::vector<uchar>& block, Progress& prog)
{
    // The text keeps the ports of all controllers in one flat list. With 8 ports per controller,
    // port 3 of controller 2 is entry 2 · 8 + 3 = 19.
    const ProjectText::Port& decl = text.ports[size_t(at.controller * text.type.portsPerController + at.port)];
    port.color = decl.color;
    if (decl.count == 0)
        return;
    block.resize(size_t(decl.count) * kPointRecordSize);
    const qint64 got = read_up_to(points, reinterpret_cast<char*>(block.data()), qint64(block.size()));
    // The size was checked before, but the read itself can still fail or stop early. Going on
    // would decode leftover bytes as points.
    if (got != qint64(block.size()))
        throw FileFormatError(QStringLiteral("Cannot read \"%1\": %2").arg(name, points.errorString()));
    prog.add(got);
    port.points.reserve(size_t(decl.count));
    port.sprites.resize(size_t(decl.count));
    for (int32_t k = 0; k < decl.count; ++k) {
        CellRecord L;
        Sprite& R = port.sprites[size_t(k)];
        decode_point(block.data() + size_t(k) * kPointRecordSize, L, R);
        // Must follow decode_point, which fills in the sprite whose colour is corrected here. The
        // index is passed because the first point of a port has a wiring colour of its own.
        undo_selection_white(block.data() + size_t(k) * kPointRecordSize, size_t(k), decl.color, R);
        port.points.push_back(L);
        checkPointOnGrid(L, text, name, at, k);
    }
}

// The controllers, port by port in file order, then their points on the grid.
void readControllers(Project& p, const ProjectText& text, QIODevice& points, const QString& name, Progress& prog)
{
    const ControllerType& type = text.type;
    std::vector<uchar> block;
    for (int32_t ci = 0; ci < text.controllers; ++ci) {
        auto ctl = std::make_unique<Controller>(int(type.portsPerController), int(type.pointsPerPort), int(type.pointsPerPortTyped),
                                                       type.modelName);
        for (int32_t pi = 0; pi < type.portsPerController; ++pi)
            readPort(ctl->ports[size_t(pi)], text, {ci, pi}, points, name, block, prog);
        p.controllers.push_back(std::move(ctl));
    }
    // Called once, after the last controller is in place, so that it sees the complete set of
    // points.
    adopt_points(p);
}

// Record k must name its own cell: the records run row by row.
void checkPictureRecord(const uchar* in, size_t k, const ProjectText& text, const QString& name)
{
    const int col = get16(in), row = get16(in + 2);
    // The sum alone is not enough: with 10 columns, record 12 belongs to column 2 of row 1, yet
    // column 12 of row 0 also gives 12. The second test rejects that.
    if (size_t(row) * size_t(text.w) + size_t(col) != k || col >= text.w)
        throw FileFormatError(QStringLiteral("\"%1\": record %2 names column %3, row %4, but belongs to column %5, row %6")
                                  .arg(name)
                                  .arg(k)
                                  .arg(col)
                                  .arg(row)
                                  .arg(k % size_t(text.w))
                                  .arg(k / size_t(text.w)));
}

void readPicture(Project& p, const ProjectText& text, const LoadPlan& plan, const QString& name, Progress& prog)
{
    std::vector<uchar> block(size_t(plan.cells) * kPictureRecordSize);
    if (read_up_to(*plan.picture, reinterpret_cast<char*>(block.data()), qint64(block.size())) != qint64(block.size()))
        throw FileFormatError(QStringLiteral("Cannot read \"%1\": %2").arg(name, plan.picture->errorString()));
    prog.add(qint64(block.size()));
    auto& gridCells = p.engine->gridCells.records;
    auto& render = p.engine->gridCells.sprites;
    for (size_t k = 0; k < size_t(plan.cells); ++k) {
        const uchar* in = block.data() + k * kPictureRecordSize;
        checkPictureRecord(in, k, text, name);
        gridCells[k].cellPos = {float(get16(in)), float(get16(in + 2)), 0};
        // Byte 4 is the zero that write_picture puts between position and colour, and is skipped.
        render[k].color = {byte_colour(in[5]), byte_colour(in[6]), byte_colour(in[7]), byte_colour(in[8])};
    }
    // A separate copy, which write_picture prefers over the grid's sprites. Edits that recolour
    // the grid therefore do not change the saved picture.
    p.pictureColours = render;
}

// A file on disk is mapped: the frames are paged in when looked at.
void mapSceneFile(Scene& scene, const QString& local, const LoadPlan& plan, Progress& prog)
{
    framestore::Block* block = framestore::map_file(local, size_t(scene.frameCount) * size_t(plan.frameBytes));
    auto* at = reinterpret_cast<Colour*>(block->base());
    // This function holds its own reference while it makes the frames, and the guard below gives
    // it back on every way out, including an exception from push_back.
    framestore::retain(block);
    const std::unique_ptr<framestore::Block, void (*)(framestore::Block*)> hold(block, framestore::release);
    // The offset counts colours, not bytes, because at is a Colour pointer. The frames end up next
    // to each other in one block, which is the layout write_scene looks for when it copies runs.
    for (int32_t k = 0; k < scene.frameCount; ++k)
        scene.frames.push_back(Frame::inBlock(block, at + size_t(k) * size_t(plan.cells), size_t(plan.cells)));
    // Counted in full at once, although the pages are read later, so that the progress still
    // reaches its total.
    prog.add(qint64(scene.frameCount) * plan.frameBytes);
}

void readSceneFrames(Scene& scene, QIODevice& file, const QString& name, const LoadPlan& plan, Progress& prog)
{
    for (int32_t k = 0; k < scene.frameCount; ++k) {
        Frame frame(static_cast<size_t>(plan.cells));
        if (read_up_to(file, reinterpret_cast<char*>(frame.data()), plan.frameBytes) != plan.frameBytes)
            throw FileFormatError(QStringLiteral("Cannot read frame %1 of \"%2\": %3").arg(k).arg(name, file.errorString()));
        scene.frames.push_back(std::move(frame));
        prog.add(plan.frameBytes);
    }
}

void readScenes(Project& p, const LoadPlan& plan, DatSource& dat, QStringList& notices, Progress& prog)
{
    for (size_t n = 0; n < p.scenes.size(); ++n) {
        Scene& scene = p.scenes[n];
        if (scene.frameCount == 0)
            continue;
        if (!plan.folder)
            notices << QStringLiteral("没有布局信息");
        // Opened a second time, since checkSceneFile closed the file after measuring it.
        const std::unique_ptr<QIODevice> f = plan.folder ? dat.open(sceneFileName(qint64(n))) : nullptr;
        if (!f)
            continue;
        const QString name = dat.pathOf(sceneFileName(qint64(n)));
        scene.frames.reserve(size_t(scene.frameCount));
        // A data source that can name a local file gets its frames mapped; otherwise they are read
        // one by one into memory of their own.
        if (const QString local = dat.localFile(sceneFileName(qint64(n))); !local.isEmpty())
            mapSceneFile(scene, local, plan, prog);
        else
            readSceneFrames(scene, *f, name, plan, prog);
    }
}

// Flags and layers come from the records; damaged ones would leave the
// grid and the ports disagreeing, which every later edit trusts.
void checkLoadedLayout(const Project& p, DatSource& dat)
{
    if (const QStringList problems = check_layout(p, 3); !problems.isEmpty())
        throw FileFormatError(QStringLiteral("\"%1\": the light points do not agree with the grid: %2")
                                  .arg(dat.pathOf(pointsFileName()), problems.join(QStringLiteral("; "))));
}

}  // namespace

LoadResult load_project(const QByteArray& textBytes, const QString& textName, DatSource& dat,
                        const CanvasGeometry& geometry, const ProgressFn& progress)
{
    const bool folder = dat.folderExists();
    // Opened before the text is parsed, because the parser has to know whether the port lines will
    // be used.
    std::unique_ptr<QIODevice> points = folder ? dat.open(pointsFileName()) : nullptr;
    // Without the points file the port lines are skipped, so they do not end
    // up in the remark.
    const ProjectText text = parse_project_text(textBytes, textName, points != nullptr);
    // The points device moves into the plan here; from now on only plan.points may be used.
    const LoadPlan plan = checkSizes(text, textName, folder, std::move(points), dat);
    Progress prog(progress,
                  qint64(textBytes.size()) + plan.pointBytes + plan.pictureBytes() + plan.sceneBytes, "load");
    prog.add(textBytes.size());

    LoadResult result;
    std::unique_ptr<Project> project = projectFromText(text, textName);
    Project& p = *project;
    result.statusText = QStringLiteral("[canvas:%1 X %2]").arg(text.h).arg(text.w);
    layOutGrid(p, text, geometry);
    if (text.controllers > 0) {
        if (!folder)
            result.notices << QStringLiteral("有控制器信息");
        // Without the points file no controllers are built even though the text declares them, and
        // loading continues with the notice.
        if (!plan.points)
            result.notices << QStringLiteral("no file tcontroller.bin");
        else
            readControllers(p, text, *plan.points, dat.pathOf(pointsFileName()), prog);
    }
    p.controllerType.remark = text.remark;
    if (!folder)
        result.notices << QStringLiteral("没有布局信息");
    if (plan.picture)
        readPicture(p, text, plan, dat.pathOf(pictureFileName()), prog);
    readScenes(p, plan, dat, result.notices, prog);
    // Comes last, when points, picture and scenes are all in place. A failure throws away the
    // whole project, as the result does not hold it yet.
    checkLoadedLayout(p, dat);

    p.currentSceneIndex = 0;
    // Scene 0 can be read without a test because projectFromText adds one when the text has none.
    // The number comes from the frames actually loaded.
    p.frameCountShown = int32_t(p.scenes[0].frames.size());
    p.lastFrameNumber = 0;
    result.project = std::move(project);
    return result;
}

}  // namespace projectfile
