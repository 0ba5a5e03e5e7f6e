/*
 * Runs the command-line program: run prepares the words, picks a command by the first of them and
 * turns exceptions into a message and an exit code. Success gives 0, a usage mistake 2 and other
 * reported failures 1, so commands just throw. Existing projects are opened through load, which
 * prints the loader's notices and returns an owning pointer. The commands for creating, wiring,
 * describing and rendering a project are kept here too; those that change a project save it before
 * they report.
 */
#include "cli/Commands.h"
#include "model/ControllerModels.h"
#include "model/Language.h"
#include "cli/CliArgs.h"
#include "cli/CliCommon.h"
#include "layout/LayoutEngine.h"
#include "document/NewProject.h"
#include "document/Project.h"
#include "document/ProjectFile.h"
#include "document/ProjectLoad.h"
#include "document/ProjectOutputs.h"
#include "model/FrameStore.h"
#include "model/SafeWrite.h"
#include "model/Settings.h"
#include "model/ChipFamily.h"
#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <tavrino_version.h>

namespace cli {

// Stands in for the window's canvas. Creating and opening a project both take it from here, so
// they work with the same point size.
CanvasGeometry headlessCanvas()
{
    CanvasGeometry c;
    c.pointSize = 8;
    return c;
}

namespace {
// Read each time a ShowPtr releases its project. It starts as false, so projects are normally
// deleted.
bool g_keepShows = false;
}

// Takes effect only for projects released after the call, so it has to be set before the command's
// ShowPtr goes out of scope.
void keepShowsAtExit(bool on)
{
    g_keepShows = on;
}

// With the switch on, the project is left for the operating system to reclaim at exit. Its
// destructor then does not run, so no command may leave work to it, such as saving.
void ShowRelease::operator()(Project* p) const
{
    if (!g_keepShows)
        delete p;
}

// Opens a project for a command and tells the loader's notices on err. The commands call it after
// the checks they can make without the project, where possible, since opening is the larger step.
ShowPtr load(const QString& path, QTextStream& err)
{
    projectfile::LoadResult r = projectfile::open_checked(path, headlessCanvas());
    // The window shows each box as it comes; here each says its piece once,
    // in the language of config.ini.
    const bool english = !lang::chinese(settings::readConfig(settings::configToRead()).languageCode);
    QStringList said;
    for (const QString& n : r.notices) {
        // Duplicates are found by the loader's own text, before it is replaced by a translation.
        if (said.contains(n))
            continue;
        said << n;
        QString text = n;
        // Known notices are matched by their exact text. If the loader's wording changes, the
        // branch no longer applies and the notice is printed as it came.
        if (n == QStringLiteral("有控制器信息"))
            text = english ? QStringLiteral("the project has controllers, but its \"dat\" folder is missing")
                           : QStringLiteral("有控制器信息，但缺少 \"dat\" 文件夹");
        else if (n == QStringLiteral("没有布局信息"))
            text = english ? QStringLiteral("no layout information: the \"dat\" folder is missing") : n;
        else if (n == QLatin1String("no file tcontroller.bin"))
            text = english ? n : QStringLiteral("没有 tcontroller.bin 文件");
        err << "tavrino-cli: notice: " << text << Qt::endl;
    }
    // Hands the project from the loader's pointer to one with the ShowRelease deleter; release
    // gives up the first ownership, so it is not deleted twice.
    return ShowPtr(r.project.release());
}

namespace {

// commandUsage relies on this layout: a command starts with two spaces and the program name, and
// its continuation lines have the deeper indent. A line laid out differently drops out of the help
// for its command.
const char* const kUsage =
    "usage:\n"
    "  tavrino-cli new OUT.mvx --rows H --cols W --model QX-W|QX-A|QX-B|QX-C|QX-D|QX-E\n"
    "              --points-per-port V --lamp RGB|RGBW|W --chip NAME [--lang cn|en] [--note TEXT]\n"
    "  tavrino-cli wire PROJECT.mvx area --mode 1-4 --from X,Y --to X,Y\n"
    "  tavrino-cli wire PROJECT.mvx module --mode 1-4 --corner 1-4 --at COL,ROW --size COLSxROWS [--own-port]\n"
    "  tavrino-cli wire PROJECT.mvx point --at COL,ROW\n"
    "  tavrino-cli info PROJECT.mvx\n"
    "  tavrino-cli render PROJECT.mvx --scene N --frame K -o OUT.png [--cell PIXELS]\n"
    "  tavrino-cli export-sd PROJECT.mvx OUTDIR [--order RGB|GRB|...|RGBW|...] [--max R,G,B,W] [--pwm]\n"
    "              [--replace-folders] (delete controller folders 1..n even when they hold other files)\n"
    "  tavrino-cli effect PROJECT.mvx push-left|push-right|push-up|push-down|whole --colors FILE.cli --beat B\n"
    "              [--scene N] [--channel rgb|w]\n"
    "  tavrino-cli verify-sd PROJECT.mvx OUTDIR [--order RGB|GRB|...] [--max R,G,B,W] [--pwm]\n"
    "  tavrino-cli pattern PROJECT.mvx ports|walk|rgbw [--scene N]\n"
    "  tavrino-cli diagram PROJECT.mvx OUT.pdf|OUT.svg|OUT.png [--controller N]\n"
    "  tavrino-cli info PROJECT.mvx --power [--ma M] [--volts V]\n"
    "  tavrino-cli import-dxf DRAWING.dxf OUT.mvx --model M --points-per-port V --lamp RGB|RGBW|W --chip NAME\n"
    "              [--lang cn|en] [--note TEXT] [--skip-other-texts]\n"
    "  tavrino-cli import-picture PICTURE OUT.mvx --model M --points-per-port V --lamp RGB|RGBW|W --chip NAME\n"
    "              [--lang cn|en] [--note TEXT]\n"
    "  tavrino-cli export-dxf PROJECT.mvx OUT.dxf\n"
    "  tavrino-cli export-picture PROJECT.mvx OUT.bmp [--spacing N]\n"
    "  tavrino-cli video PROJECT.mvx MOVIE [--start S] [--end E] [--multiple K] [--reference]\n"
    "              [--scene N] [--channel rgb|w]\n"
    "  tavrino-cli capture PROJECT.mvx --at X,Y --size WxH --seconds S [--save OUT.mp4] [--display :N]\n"
    "              [--scene N] [--channel rgb|w]\n"
    "  tavrino-cli frames PROJECT.mvx delete --from S --to E [--scene N]\n"
    "  tavrino-cli frames PROJECT.mvx multiply --from S --to E --times M [--scene N]\n"
    "  tavrino-cli frames PROJECT.mvx copy|cut --from S --to E (--before K | --after K) [--scene A] [--into-scene B]\n"
    "  tavrino-cli white PROJECT.mvx rgb-to-w|rgb-to-w-keep|w-to-rgb|w-to-rgb-keep --from S --to E [--scene N]\n"
    "              (frames and white number frames from 1, as the frame dialogs do)\n"
    "  tavrino-cli text PROJECT.mvx --text TEXT --direction left|right|up|down --ticks N [--speed 0-100]\n"
    "              [--offset -50..50] [--font FAMILY] [--size PX] [--color RRGGBB] [--background RRGGBB]\n"
    "              [--scene N] (a newline in TEXT starts a new line)\n"
    "  tavrino-cli animation PROJECT.mvx FILE.tol|FILE.mvx [--start A] [--end B] [--scene N] [--channel rgb|w]\n"
    "              (A and B number the file's frames from 1; defaults 1 and the last)\n"
    "\n"
    "Modes: 1 S across, 2 S down, 3 Z across, 4 Z down. Corners: 1 left-top, 2 right-top,\n"
    "3 left-bottom, 4 right-bottom. Area corners are grid boundary indices (X 0..columns,\n"
    "Y 0..rows); cells, scenes, frames, controllers and ports count from 0. V is the per-port\n"
    "count as typed in the new-project dialog; the chip \"DMX512标准\" sets it to 512.\n";

// The usage lines of one command: its "  tavrino-cli CMD " lines and their
// indented continuations; empty for an unknown command.
QString commandUsage(const QString& cmd)
{
    // The closing space makes the whole word match, so "import" does not pick up the lines of
    // "import-dxf".
    const QString head = QStringLiteral("  tavrino-cli ") + cmd + QLatin1Char(' ');
    QString text;
    bool inCmd = false;
    // A command line switches collecting on or off, a deeply indented line keeps the state, and
    // anything else switches it off. Scattered entries are gathered this way: "info" has two
    // places and "wire" three lines.
    for (const QString& line : QString::fromUtf8(kUsage).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("  tavrino-cli ")))
            inCmd = line.startsWith(head);
        else if (!line.startsWith(QLatin1String("              ")))
            inCmd = false;
        if (inCmd)
            text += line + QLatin1Char('\n');
    }
    // The empty text is the sign for an unknown command, which run turns into a usage error.
    return text.isEmpty() ? text : QStringLiteral("usage:\n") + text;
}

// Counts the sprites on every port of every controller. cmdWire takes the difference of two calls
// to learn how many points were added.
qint64 pointCount(const Project& p)
{
    qint64 n = 0;
    for (const auto& c : p.controllers)
        for (const auto& port : c->ports)
            n += qint64(port.sprites.size());
    return n;
}

// A number outside the table gives "?" instead of reading past its end, so info can still describe
// a project with an odd lamp type.
QString lampName(int lamp)
{
    return lamp >= 0 && lamp < int(kLampTypes.size()) ? QLatin1String(kLampTypes[size_t(lamp)]) : QStringLiteral("?");
}

// Checks the whole request before anything is created: language, model, lamp, sizes and chip are
// settled one after the other, and the project file is written only at the end.
int cmdNew(const CliArgs& a, QTextStream& out)
{
    a.allowOnly({"rows", "cols", "model", "points-per-port", "lamp", "chip", "lang", "note"});
    if (a.positional().size() != 2)
        throw UsageError(QStringLiteral("new takes one project file name"));
    const QString outPath = QFileInfo(a.positional()[1]).absoluteFilePath();

    const settings::Config config = settings::readConfig(settings::configToRead());
    NewProjectRequest r;
    // Tells a mistyped --lang, which is a usage mistake, from a bad value in config.ini, which is
    // reported with the name of that file and ends with code 1.
    const bool langGiven = a.has(QStringLiteral("lang"));
    r.languageCode = a.text(QStringLiteral("lang"), config.languageCode);
    if (r.languageCode != QLatin1String("cn") && r.languageCode != QLatin1String("en")) {
        if (langGiven)
            throw notOneOf(QStringLiteral("--lang"), r.languageCode, {"cn", "en"});
        throw TavrinoError(QStringLiteral("\"%1\": [language] lang is \"%2\", which is not cn or en; give --lang")
                               .arg(settings::configToRead(), r.languageCode));
    }
    const QString model = a.text(QStringLiteral("model"));
    r.modelIndex = model_index(model);
    if (r.modelIndex < 0)
        throw UsageError(QStringLiteral("--model: \"%1\" is not one of QX-W, QX-A, QX-B, QX-C, QX-D, QX-E").arg(model));
    // A problem with the configured name matters only for the model asked for; problems of other
    // models do not stop the command here.
    if (const QString why = config.modelNameProblems.value(model); !why.isEmpty())
        throw TavrinoError(why + QStringLiteral("; nothing was created"));
    r.modelName = config.modelName(model);
    const QString lamp = a.text(QStringLiteral("lamp"));
    r.lampType = indexOf(kLampTypes, lamp, QStringLiteral("--lamp"));
    // Range checks beyond the digits are the new-project rules'.
    r.rows = int(a.number(QStringLiteral("rows"), 0, 1 << 30));
    r.cols = int(a.number(QStringLiteral("cols"), 0, 1 << 30));
    r.pointsPerPort = a.number(QStringLiteral("points-per-port"), 0, qint64(1) << 40);
    r.notes = a.text(QStringLiteral("note"), QString());
    r.path = outPath;

    const QString chipName = a.text(QStringLiteral("chip"));
    const QString catalogue = settings::dataFile(QStringLiteral("Con_icType.dll"));
    // The catalogue is read for one language and one model, so both must be known by now.
    const CatalogueResult cat = loadChipCatalogueFile(catalogue, r.languageCode, model);
    if (!cat.modelFound)
        throw TavrinoError(QStringLiteral("没有IC型号联系厂家: the %1 catalogue of \"%2\" has no model \"%3\"")
                               .arg(r.languageCode, catalogue, model));
    // Success fills r.chip. On failure the names of all chips in the loaded families are listed,
    // so the user can pick one.
    if (!findChip(cat.families, chipName, &r.chip)) {
        QStringList names;
        for (const auto& fam : cat.families)
            for (const Chip& c : fam->chips)
                names << c.name;
        throw TavrinoError(QStringLiteral("No chip \"%1\" for %2 in the %3 catalogue of \"%4\"; its chips are: %5")
                               .arg(chipName, model, r.languageCode, catalogue, names.join(QStringLiteral(", "))));
    }
    // Overrides the count typed for this chip: --points-per-port 300 is still replaced by
    // kDmx512PointsPerPort. It must come before new_project, which works from the request.
    if (r.chip.name == dmx512ChipName())
        r.pointsPerPort = kDmx512PointsPerPort;

    Project p;
    new_project(p, r, headlessCanvas());
    projectfile::savePrj(p);
    const ControllerType& t = p.controllerType;
    // The report gives the typed count of points and the hardware's count side by side, as the
    // project keeps both.
    out << "Created " << outPath << ": " << r.rows << " x " << r.cols << " cells, " << model << ", "
        << plural(qint64(t.portsPerController), "port", "ports") << " of " << t.pointsPerPortTyped << " points (hardware " << t.pointsPerPort
        << "), " << lampName(t.lampType) << ", chip " << r.chip.name << Qt::endl;
    return 0;
}

// Wires an area, a module or a single point through the project's layout engine. Each kind accepts
// only its own options, and a throw in any branch skips the save.
int cmdWire(const CliArgs& a, QTextStream& out, QTextStream& err)
{
    if (a.positional().size() != 3)
        throw UsageError(QStringLiteral("wire takes a project file and one of area, module, point"));
    const QString path = a.positional()[1];
    const QString kind = a.positional()[2];
    auto p = load(path, err);
    LayoutEngine& e = *p->engine;
    const int h = p->grid.rows, w = p->grid.columns;
    // Taken before wiring, as the number of new points is found by subtraction.
    const qint64 before = pointCount(*p);
    // The limits are inclusive and depend on what is typed. Area corners are boundary indices and
    // may equal w and h; cells end at w - 1 and h - 1. With 10 columns, X 10 is valid for an area
    // but not for a cell.
    auto inGrid = [&](QPoint c, int maxX, int maxY, const char* name) {
        if (c.x() > maxX || c.y() > maxY)
            throw UsageError(QStringLiteral("--%1: %2,%3 lies outside the grid of %4 rows × %5 columns")
                                 .arg(QLatin1String(name))
                                 .arg(c.x())
                                 .arg(c.y())
                                 .arg(h)
                                 .arg(w));
    };
    QString what;
    if (kind == QLatin1String("area")) {
        a.allowOnly({"mode", "from", "to"});
        const int mode = int(a.number(QStringLiteral("mode"), 1, 4));
        const QPoint s = a.pair(QStringLiteral("from"), QLatin1Char(','));
        const QPoint t = a.pair(QStringLiteral("to"), QLatin1Char(','));
        inGrid(s, w, h, "from");
        inGrid(t, w, h, "to");
        // The starting corner is not typed; drag_corner derives it from the two points. Swapping
        // --from and --to can therefore change the wiring path.
        e.wireAreaRange(mode, LayoutEngine::drag_corner(s, t), s, t);
        what = QStringLiteral("area");
    } else if (kind == QLatin1String("module")) {
        a.allowOnly({"mode", "corner", "at", "size", "own-port"});
        const int mode = int(a.number(QStringLiteral("mode"), 1, 4));
        const int corner = int(a.number(QStringLiteral("corner"), 1, 4));
        const QPoint s = a.pair(QStringLiteral("at"), QLatin1Char(','));
        const QPoint size = a.pair(QStringLiteral("size"), QLatin1Char('x'));
        // COLSxROWS is read as x and y, so x is the number of columns here.
        if (size.x() < 1 || size.y() < 1)
            throw UsageError(QStringLiteral("--size: a module has at least one row and one column"));
        inGrid(s, w - 1, h - 1, "at");
        // A module that does not fit is an error, so the project is not saved.
        if (!e.place_module(s, size, mode, corner, a.has(QStringLiteral("own-port"))))
            throw TavrinoError(QStringLiteral("The module of %1 × %2 at %3,%4 does not fit: it leaves the grid or covers "
                                              "wired cells")
                                   .arg(size.x())
                                   .arg(size.y())
                                   .arg(s.x())
                                   .arg(s.y()));
        what = QStringLiteral("module");
    } else if (kind == QLatin1String("point")) {
        a.allowOnly({"at"});
        const QPoint s = a.pair(QStringLiteral("at"), QLatin1Char(','));
        inGrid(s, w - 1, h - 1, "at");
        e.addSinglePoint(s);
        what = QStringLiteral("point");
    } else {
        throw notOneOf(QStringLiteral("wire"), kind, {"area", "module", "point"});
    }
    // Can be 0 when the engine found nothing to wire; the project is saved and reported all the
    // same.
    const qint64 added = pointCount(*p) - before;
    projectfile::savePrj(*p);
    const ControllerType& t = p->controllerType;
    // The cursor is read after wiring, so it names the place where the next command goes on.
    out << "Wired " << plural(qint64(added), "point", "points") << " (" << what << ") in " << path
        << "; next: controller " << t.cursorController << ", port " << t.cursorPort << Qt::endl;
    return 0;
}

// Prints a description and saves nothing. The option --power leads to cmdPower instead, so no
// option at all is accepted here.
int cmdInfo(const CliArgs& a, QTextStream& out, QTextStream& err)
{
    a.allowOnly({});
    if (a.positional().size() != 2)
        throw UsageError(QStringLiteral("info takes one project file"));
    auto p = load(a.positional()[1], err);
    const ControllerType& t = p->controllerType;
    // The index is checked against the table first, because it comes from the project file; an
    // unknown model shows as "?".
    const QString model = t.modelIndex >= 0 && t.modelIndex < int(kControllerModels.size())
                              ? QLatin1String(kControllerModels[size_t(t.modelIndex)].name)
                              : QStringLiteral("?");
    out << "project: " << a.positional()[1] << Qt::endl;
    out << "grid: " << p->grid.rows << " rows x " << p->grid.columns << " columns" << Qt::endl;
    out << "model: " << model << " (" << t.modelName << "), " << plural(qint64(t.portsPerController), "port", "ports")
        << " per controller, " << t.pointsPerPortTyped
        << " points per port, hardware limit " << t.pointsPerPort << Qt::endl;
    out << "lamp: " << lampName(t.lampType) << Qt::endl;
    out << "chip: " << p->chip.name << " (code " << p->chip.familyId << ")" << Qt::endl;
    out << "controllers: " << p->controllers.size() << ", points: " << pointCount(*p) << Qt::endl;
    // Ports without points are listed too, with a count of 0.
    for (size_t c = 0; c < p->controllers.size(); ++c)
        for (size_t port = 0; port < p->controllers[c]->ports.size(); ++port)
            out << "controller " << c << " port " << port << ": " << p->controllers[c]->ports[port].sprites.size()
                << " points" << Qt::endl;
    for (size_t s = 0; s < p->scenes.size(); ++s)
        out << "scene " << s << ": " << p->scenes[s].frames.size() << " frames" << Qt::endl;
    // The size the frames have by calculation: frames times cells times sizeof(Colour). The first
    // factor is widened to 64 bits, so the product is not computed in int.
    qint64 frameBytes = 0;
    for (const auto& scene : p->scenes)
        frameBytes += qint64(scene.frames.size()) * p->frame_size() * qint64(sizeof(Colour));
    const framestore::Stats store = framestore::stats();
    out << "frame bytes: " << frameBytes << " (scene files mapped: " << store.mappedBytes << ")" << Qt::endl;
    // Measured while the project is still loaded, so the figure covers the opened project as well
    // as the program.
    out << "resident memory after opening: " << framestore::resident_bytes() / 1024 << " KiB (peak "
        << framestore::peak_resident_bytes() / 1024 << " KiB)" << Qt::endl;
    if (!t.remark.isEmpty())
        out << "notes: " << t.remark << Qt::endl;
    return 0;
}

// Options are read first, then the picture is made and encoded, and the output file is touched
// last.
int cmdRender(const CliArgs& a, QTextStream& out, QTextStream& err)
{
    a.allowOnly({"scene", "frame", "o", "cell"});
    if (a.positional().size() != 2)
        throw UsageError(QStringLiteral("render takes one project file"));
    const int scene = int(a.number(QStringLiteral("scene"), 0, 1 << 30));
    const int frame = int(a.number(QStringLiteral("frame"), 0, 1 << 30));
    const int cell = a.has(QStringLiteral("cell")) ? int(a.number(QStringLiteral("cell"), 1, 64)) : 8;
    // The user types -o, which run has rewritten to --o before parsing.
    const QString png = a.text(QStringLiteral("o"));
    auto p = load(a.positional()[1], err);
    const QImage img = render_frame(*p, scene, frame, cell);
    // The PNG is encoded in memory first, so an encoder error leaves no half-written file behind.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(img))
        throw TavrinoError(QStringLiteral("Cannot write \"%1\": %2").arg(png, writer.errorString()));
    // The guard gets the loaded project and the target path, and must be asked before the file is
    // written.
    output_guard(*p).check(png);
    write_whole_file(png, bytes);
    out << "Rendered scene " << scene << " frame " << frame << " (" << pointCount(*p) << " points) to " << png << " ("
        << img.width() << " x " << img.height() << " px)" << Qt::endl;
    return 0;
}

}  // namespace

// Draws the wired cells of one frame on black, as dots or squares depending on the cell size.
// Cells without wiring stay black even when the frame has a colour for them.
QImage render_frame(const Project& p, int scene, int frame, int cell)
{
    // Has to precede the next line, which indexes the scenes without a check of its own.
    existingScene(p, scene);
    const auto& frames = p.scenes[size_t(scene)].frames;
    // The negative test comes first, since the cast to size_t would turn -1 into a huge number.
    if (frame < 0 || size_t(frame) >= frames.size())
        throw TavrinoError(QStringLiteral("Scene %1 has no frame %2; it has %3 (counted from 0)")
                               .arg(scene)
                               .arg(frame)
                               .arg(frames.size()));
    const int h = p.grid.rows, w = p.grid.columns;
    // Neither side may exceed 32768 pixels: at 64 pixels per cell that is 512 cells. The product
    // is computed in 64 bits, so it cannot overflow before the test.
    if (qint64(h) * cell > 32768 || qint64(w) * cell > 32768)
        throw TavrinoError(QStringLiteral("A picture of %1 × %2 cells at %3 px per cell is too large").arg(w).arg(h).arg(cell));
    const Frame& f = frames[size_t(frame)];
    QImage img(w * cell, h * cell, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it must be filled before drawing.
    img.fill(Qt::black);
    QPainter painter(&img);
    painter.setPen(Qt::NoPen);
    // Smoothing is switched on only where circles are drawn; the small squares keep hard edges.
    painter.setRenderHint(QPainter::Antialiasing, cell > 3);
    // For a white-only lamp the w value is shown as grey. For other lamps only r, g and b are
    // drawn, so white on an RGBW lamp does not show.
    const bool whiteOnly = p.controllerType.lampType == kLampW;
    // A cell of 8 pixels gets a radius of 3.2, a dot 6.4 wide that leaves 1.6 pixels to its
    // neighbour.
    const qreal radius = cell > 3 ? cell * 0.4 : cell / 2.0;
    for (const auto& c : p.controllers)
        for (const auto& port : c->ports)
            for (const CellRecord& L : port.points) {
                const int idx = Project::cellIndexOf(L, w);
                // A point whose index lies outside the frame is skipped, so a stray record cannot
                // cause a read past the end.
                if (idx < 0 || size_t(idx) >= f.size())
                    continue;
                const Colour col = f[size_t(idx)];
                painter.setBrush(whiteOnly ? QColor(col.w, col.w, col.w) : QColor(col.r, col.g, col.b));
                // The half moves from the cell's corner to its middle: column 2 at 8 pixels per
                // cell is centred on 20.
                const QPointF centre((int(L.cellPos.x) + 0.5) * cell, (int(L.cellPos.y) + 0.5) * cell);
                if (cell > 3)
                    painter.drawEllipse(centre, radius, radius);
                else
                    painter.drawRect(QRectF(int(L.cellPos.x) * cell, int(L.cellPos.y) * cell, cell, cell));
            }
    // The painter must let go of the image before it is returned.
    painter.end();
    return img;
}

// Expects the arguments without the program's own name, so args[0] is the command. The return
// value is the exit code.
int run(const QStringList& args, QTextStream& out, QTextStream& err)
{
    try {
        // Calling without arguments counts as a mistake, with the usage on err and code 2. An
        // explicit --help prints the same text to out and returns 0.
        if (args.isEmpty() || args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h")) {
            (args.isEmpty() ? err : out) << kUsage;
            return args.isEmpty() ? 2 : 0;
        }
        if (args[0] == QLatin1String("--version")) {
            out << "tavrino-cli " << TAVRINO_VERSION << Qt::endl;
            return 0;
        }
        // Handled before the options are parsed, so help for a command works even when its
        // required arguments are missing.
        if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
            const QString usage = commandUsage(args[0]);
            if (usage.isEmpty())
                throw UsageError(QStringLiteral("unknown command \"%1\"").arg(args[0]));
            out << usage;
            return 0;
        }
        // Problems in config.ini are told before the command starts and do not stop it.
        for (const QString& p : settings::readConfig(settings::configToRead()).problems)
            err << "tavrino-cli: notice: " << p << Qt::endl;
        QStringList words = args;
        // "-o" is the one short option.
        for (QString& w : words)
            if (w == QLatin1String("-o"))
                w = QStringLiteral("--o");
        // These options stand alone without a value. A new option of this kind must be added here,
        // or the parser will not know that it takes none.
        const CliArgs a(words, {QStringLiteral("own-port"), QStringLiteral("pwm"), QStringLiteral("power"),
                                QStringLiteral("skip-other-texts"), QStringLiteral("reference"),
                                QStringLiteral("replace-folders")});
        // value(0) gives an empty string when there are only options, which then falls through to
        // the unknown command error.
        const QString cmd = a.positional().value(0);
        if (cmd == QLatin1String("new"))
            return cmdNew(a, out);
        if (cmd == QLatin1String("wire"))
            return cmdWire(a, out, err);
        // Must stay ahead of the plain "info" test, because cmdInfo refuses every option, --power
        // included.
        if (cmd == QLatin1String("info") && a.has(QStringLiteral("power")))
            return cmdPower(a, out, err);
        if (cmd == QLatin1String("info"))
            return cmdInfo(a, out, err);
        if (cmd == QLatin1String("render"))
            return cmdRender(a, out, err);
        if (cmd == QLatin1String("effect"))
            return cmdEffect(a, out, err);
        if (cmd == QLatin1String("export-sd"))
            return cmdExportSd(a, out, err);
        if (cmd == QLatin1String("verify-sd"))
            return cmdVerifySd(a, out, err);
        if (cmd == QLatin1String("pattern"))
            return cmdPattern(a, out, err);
        if (cmd == QLatin1String("diagram"))
            return cmdDiagram(a, out, err);
        if (cmd == QLatin1String("import-dxf"))
            return cmdImportDxf(a, out, err);
        if (cmd == QLatin1String("import-picture"))
            return cmdImportPicture(a, out, err);
        if (cmd == QLatin1String("export-dxf"))
            return cmdExportDxf(a, out, err);
        if (cmd == QLatin1String("export-picture"))
            return cmdExportPicture(a, out, err);
        if (cmd == QLatin1String("video"))
            return cmdVideo(a, out, err);
        if (cmd == QLatin1String("capture"))
            return cmdCapture(a, out, err);
        if (cmd == QLatin1String("frames"))
            return cmdFrames(a, out, err);
        if (cmd == QLatin1String("white"))
            return cmdWhite(a, out, err);
        if (cmd == QLatin1String("text"))
            return cmdText(a, out, err);
        if (cmd == QLatin1String("animation"))
            return cmdAnimation(a, out, err);
        throw UsageError(QStringLiteral("unknown command \"%1\"").arg(cmd));
    } catch (const UsageError& e) {
        // Usage mistakes are caught ahead of the more general errors, as they alone get the usage
        // text and code 2.
        err << "tavrino-cli: " << e.message() << Qt::endl << kUsage;
        return 2;
    } catch (const TavrinoError& e) {
        err << "tavrino-cli: error: " << e.message() << Qt::endl;
        return 1;
    } catch (const std::bad_alloc&) {
        // bad_alloc is itself a std::exception, so it needs its place before the general handler
        // to get the readable message.
        err << "tavrino-cli: error: not enough memory for this command" << Qt::endl;
        return 1;
    } catch (const std::exception& e) {
        err << "tavrino-cli: error: " << e.what() << Qt::endl;
        return 1;
    }
}

}  // namespace cli
