/*
 * Draws a project's wiring as pages and writes them as PDF, SVG or PNG. place() divides a page
 * into title, grid and legend, and paint() draws one page from that for all formats. write() picks
 * the page size, counts points for the progress, and lets a PDF show one grey picture of all
 * points under each page. Output goes through a QSaveFile, so the target is replaced only by the
 * commit at the end, and a failure or a cancel before that leaves it as it was.
 */
#include "diagram/WiringDiagram.h"
#include "document/NewProject.h"
#include "document/Project.h"
#include "document/ProjectOutputs.h"
#include "model/errors.h"
#include "commission/TestPatterns.h"
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>

namespace diagram {

namespace {

constexpr double kMargin = 0.03;       // of the shorter side
constexpr double kLegendShare = 0.24;  // of the width
constexpr double kTitleShare = 0.09;   // of the height

// The colours of the "ports" test pattern, so a port looks alike on the
// diagram and on the lamps.
QColor port_colour(int port)
{
    // Lamp type 0 and not the project's: for W lamps the pattern's colours differ in the W byte
    // alone, and each port would come out black here.
    const Colour c = testpattern::port_colour(port, 0);
    return QColor(c.r, c.g, c.b);
}

QString controller_name(const Project& p, int c)
{
    // As the controller tree names it.
    return QStringLiteral("%1[%2]").arg(p.controllers[size_t(c)]->modelName).arg(c + 1);
}

QString model_name(const Project& p)
{
    const int t = p.controllerType.modelIndex;
    // An index outside the table is shown as "?", so a project with an unknown model can still be
    // drawn.
    return t >= 0 && t < int(kControllerModels.size()) ? QLatin1String(kControllerModels[size_t(t)].name) : QStringLiteral("?");
}

QString lamp_name(const Project& p)
{
    const int l = p.controllerType.lampType;
    return l >= 0 && l < int(kLampTypes.size()) ? QLatin1String(kLampTypes[size_t(l)]) : QStringLiteral("?");
}

QFont font_px(double px, bool bold = false)
{
    QFont f;
    // Pixels and not points, so that text keeps its proportion to the page whatever the device's
    // resolution. Qt refuses a size of 0, hence at least 1.
    f.setPixelSize(std::max(1, int(std::lround(px))));
    f.setBold(bold);
    return f;
}

// Text with a white box behind it, so it stays readable over the cables.
void label(QPainter& g, QPointF at, const QString& text, const QColor& edge)
{
    const QFontMetricsF fm(g.font());
    QRectF r = fm.boundingRect(text);
    // at is the top left corner of the text; the box reaches a little beyond it on each side.
    r.moveTopLeft(at);
    r.adjust(-2, -1, 2, 1);
    g.setPen(QPen(edge, 1));
    g.setBrush(QColor(255, 255, 255, 230));
    g.drawRect(r);
    g.setPen(Qt::black);
    g.drawText(r, Qt::AlignCenter, text);
}

}  // namespace

bool format_from_path(const QString& path, Format* f)
{
    // Goes by the last suffix in any case, so "hall.v2.PDF" is a PDF. *f is left alone when the
    // function returns false.
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("pdf"))
        *f = Format::Pdf;
    else if (ext == QLatin1String("svg"))
        *f = Format::Svg;
    else if (ext == QLatin1String("png"))
        *f = Format::Png;
    else
        return false;
    return true;
}

QString project_name(const Project& p)
{
    // Takes off the last suffix only: "hall.v2.x" gives "hall.v2". An empty path gives an empty
    // base.
    const QString base = QFileInfo(p.filePath).completeBaseName();
    return base.isEmpty() ? QStringLiteral("(unsaved project)") : base;
}

// A page of 1000 × 600 has margins of 18, the title ends at 72 and the legend is 240 wide. That
// leaves 706 × 510 for the grid, so 20 × 10 cells get min(35.3, 51) = 35.3 each. The grid is
// centred across its area and starts at the top.
Placement place(const Project& p, QSizeF page)
{
    Placement pl;
    const double m = kMargin * std::min(page.width(), page.height());
    const double top = m + kTitleShare * page.height();
    const double legendW = kLegendShare * page.width();
    // Three margins across: left of the grid, between grid and legend, and right of the legend.
    const QRectF area(m, top, page.width() - 3 * m - legendW, page.height() - top - m);
    // A grid without columns or rows counts as one cell, to keep the division below possible.
    const int w = std::max(1, p.grid.columns), h = std::max(1, p.grid.rows);
    pl.cell = std::max(0.0, std::min(area.width() / w, area.height() / h));
    const QSizeF gs(pl.cell * w, pl.cell * h);
    pl.grid = QRectF(area.left() + (area.width() - gs.width()) / 2, area.top(), gs.width(), gs.height());
    pl.legend = QRectF(page.width() - m - legendW, top, legendW, page.height() - top - m);
    return pl;
}

QSizeF picture_size(const Project& p)
{
    const int w = std::max(1, p.grid.columns), h = std::max(1, p.grid.rows);
    // 100 cells on the longer side get 14 units each; 10 cells are held at 40 and 1000 cells at 3.
    const double cell = std::clamp(1400.0 / std::max(w, h), 3.0, 40.0);
    // The grid area of place() is the picture less margins, title and legend.
    const double gridW = cell * w, gridH = cell * h;
    // Solves place() for the page: a grid 1400 wide needs 1400 / 0.67, rounded up to 2090. Margins
    // there are taken from the shorter side, so counting them by width and by height gives enough
    // room or more.
    const double width = std::max(900.0, gridW / (1 - kLegendShare - 3 * kMargin));
    const double height = std::max(600.0, gridH / (1 - kTitleShare - 2 * kMargin));
    return {std::ceil(width), std::ceil(height)};
}

namespace {

constexpr double kGreyShare = 0.7;  // of a wired point's radius

double point_radius(double cell)
{
    // 2.6 for a cell of 10. Cells smaller than about 3 keep 0.8, and their points may overlap.
    return std::max(0.8, 0.26 * cell);
}

QPointF centre_of(const Placement& pl, const CellRecord& rec)
{
    // The fraction of a position is dropped, so a point is drawn in the middle of its cell.
    return pl.centre(std::trunc(double(rec.cellPos.x)), std::trunc(double(rec.cellPos.y)));
}

int64_t points_of(const Project& p, int c)
{
    int64_t n = 0;
    for (const auto& port : p.controllers[size_t(c)]->ports)
        n += int64_t(port.points.size());
    return n;
}

// Every controller's points in grey at twice the page's resolution, to lie
// under the coloured points of each page. A PDF holds it once however many
// pages show it: drawn as vectors on every page, a page per controller made
// the file grow with the square of the points.
struct GreyLayer {
    QImage image;
    QRectF at;  // where it goes on the page
};

constexpr double kGreyLayerScale = 2;

// Must get the same placement as the pages it will lie under, or the grey points would not meet
// the coloured ones. advance may throw to cancel.
GreyLayer grey_layer(const Project& p, const Placement& pl, const std::function<void(int64_t)>& advance)
{
    GreyLayer layer;
    layer.at = pl.grid.adjusted(-2, -2, 2, 2);  // points of tiny cells reach past the grid
    const QSize size(int(std::ceil(layer.at.width() * kGreyLayerScale)), int(std::ceil(layer.at.height() * kGreyLayerScale)));
    layer.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    // QImage reports a failed allocation by being null, not by throwing.
    if (layer.image.isNull())
        throw std::bad_alloc();
    layer.image.fill(Qt::transparent);
    QPainter g(&layer.image);
    g.setRenderHint(QPainter::Antialiasing, true);
    // With these two steps the points can be drawn in page coordinates: the layer's corner goes to
    // pixel 0, 0, and a point 5 units to its right to pixel 10.
    g.scale(kGreyLayerScale, kGreyLayerScale);
    g.translate(-layer.at.topLeft());
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(190, 190, 190));
    const double r = point_radius(pl.cell) * kGreyShare;
    for (const auto& ctl : p.controllers)
        for (const auto& port : ctl->ports) {
            for (const auto& rec : port.points)
                g.drawEllipse(centre_of(pl, rec), r, r);
            advance(int64_t(port.points.size()));
        }
    return layer;
}

// One page; on a PDF (`pdf`: its grey layer) the other controllers' points
// are the layer and the points discs, else vectors and circles; and
// `advance` hears of every port drawn.
void paint(QPainter& g, const Project& p, int controller, QSizeF page, const GreyLayer* pdf,
           const std::function<void(int64_t)>& advance)
{
    // The same function and page size as for the grey layer, so both agree on where a cell is.
    const Placement pl = place(p, page);
    // A hundredth of the shorter side; title, frame and legend sizes are given in it and grow with
    // the page.
    const double u = std::min(page.width(), page.height()) / 100.0;
    const int w = p.grid.columns, h = p.grid.rows;
    const int n = int(p.controllers.size());
    g.save();
    g.setRenderHint(QPainter::Antialiasing, true);
    g.fillRect(QRectF(QPointF(0, 0), page), Qt::white);

    // Title.
    const double m = kMargin * std::min(page.width(), page.height());
    g.setPen(Qt::black);
    g.setFont(font_px(2.6 * u, true));
    const QString who = controller >= 0 ? controller_name(p, controller)
                                        : QStringLiteral("all controllers (%1)").arg(n);
    g.drawText(QRectF(m, m, page.width() - 2 * m, 3.4 * u), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("%1 — %2").arg(project_name(p), who));
    g.setFont(font_px(1.6 * u));
    g.drawText(QRectF(m, m + 3.6 * u, page.width() - 2 * m, 2.4 * u), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("%1 × %2 cells, %3, %4 ports a controller, lamps %5")
                   .arg(w)
                   .arg(h)
                   .arg(model_name(p))
                   .arg(p.controllerType.portsPerController)
                   .arg(lamp_name(p)));

    // Grid.
    const double cell = pl.cell;
    g.setBrush(Qt::NoBrush);
    // On smaller cells the lines would run together and hide the points, so only the frame is
    // drawn.
    if (cell >= 4) {
        QPainterPath lines;
        for (int i = 0; i <= h; ++i) {
            lines.moveTo(pl.grid.left(), pl.grid.top() + i * cell);
            lines.lineTo(pl.grid.right(), pl.grid.top() + i * cell);
        }
        for (int j = 0; j <= w; ++j) {
            lines.moveTo(pl.grid.left() + j * cell, pl.grid.top());
            lines.lineTo(pl.grid.left() + j * cell, pl.grid.bottom());
        }
        g.setPen(QPen(QColor(215, 215, 215), 0));
        g.drawPath(lines);
    }
    g.setPen(QPen(QColor(120, 120, 120), std::max(1.0, 0.15 * u)));
    g.drawRect(pl.grid);

    const double r = point_radius(cell);

    // Points of the other controllers, for orientation.
    bool others = false;
    // Stays false on a page of all controllers, as each point is drawn in colour there.
    for (int c = 0; c < n && !others; ++c)
        others = controller >= 0 && c != controller && points_of(p, c) > 0;
    if (others && pdf) {
        // This page's own points are in the layer too, under their colours.
        g.save();
        // Keeps the PDF engine from storing the picture as a JPEG, which would blur the small
        // discs. The save and restore limit the hint to this picture.
        g.setRenderHint(QPainter::LosslessImageRendering, true);
        g.drawImage(pdf->at, pdf->image);
        g.restore();
    } else if (others) {
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(190, 190, 190));
        for (int c = 0; c < n; ++c) {
            if (c == controller)
                continue;
            for (const auto& port : p.controllers[size_t(c)]->ports)
                for (const auto& rec : port.points)
                    g.drawEllipse(centre_of(pl, rec), r * kGreyShare, r * kGreyShare);
        }
    }

    // Cables and points, then the labels over them.
    struct Start {
        QPointF at;
        QString text;
        QColor colour;
    };
    // Labels are kept until the cables of all ports are drawn; otherwise a later cable could run
    // across an earlier label.
    std::vector<Start> starts;
    const double cableW = std::max(1.0, 0.14 * cell);
    for (int c = 0; c < n; ++c) {
        if (controller >= 0 && c != controller)
            continue;
        const auto& ports = p.controllers[size_t(c)]->ports;
        for (size_t B = 0; B < ports.size(); ++B) {
            const auto& dots = ports[B].points;
            if (dots.empty())
                continue;
            const QColor col = port_colour(int(B));
            QPolygonF line;
            line.reserve(qsizetype(dots.size()));
            for (const auto& rec : dots)
                line << centre_of(pl, rec);
            // A dark edge under the colour keeps light colours visible on white.
            g.setBrush(Qt::NoBrush);
            // Two units wider than the coloured line, which leaves one unit of dark on either
            // side.
            g.setPen(QPen(QColor(60, 60, 60), cableW + 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            g.drawPolyline(line);
            g.setPen(QPen(col, cableW, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            g.drawPolyline(line);
            const double edge = std::max(0.5, 0.05 * cell);
            if (pdf) {
                // The same look in a third of the bytes: a dark disc under a
                // coloured one, each the round cap of a stroke too short to
                // see, one path for the port; a circle is four curves.
                QPainterPath discs;
                for (const QPointF& pt : line) {
                    discs.moveTo(pt);
                    discs.lineTo(pt + QPointF(0.01, 0));
                }
                g.setBrush(Qt::NoBrush);
                // The widths give the same rim as the circles in the other branch. With r = 2.6
                // and edge = 0.5 the discs are 5.7 and 4.7 across, a dark ring 0.5 wide centred on
                // r.
                g.setPen(QPen(QColor(60, 60, 60), 2 * r + edge, Qt::SolidLine, Qt::RoundCap));
                g.drawPath(discs);
                g.setPen(QPen(col, 2 * r - edge, Qt::SolidLine, Qt::RoundCap));
                g.drawPath(discs);
            } else {
                g.setPen(QPen(QColor(60, 60, 60), edge));
                g.setBrush(col);
                for (const QPointF& pt : line)
                    g.drawEllipse(pt, r, r);
            }
            // The first point: a ring around it.
            g.setBrush(Qt::NoBrush);
            g.setPen(QPen(Qt::black, std::max(1.2, 0.07 * cell)));
            g.drawEllipse(line.front(), r * 1.45, r * 1.45);
            // For example "C2 P3:120", the third port of the second controller with 120 points; on
            // one controller's page "P3:120" is enough.
            const QString text = controller < 0 ? QStringLiteral("C%1 P%2:%3").arg(c + 1).arg(B + 1).arg(dots.size())
                                                : QStringLiteral("P%1:%2").arg(B + 1).arg(dots.size());
            starts.push_back({line.front() + QPointF(r * 1.2, r * 1.2), text, col});
            // Told after the port is drawn. An exception thrown here to cancel leaves paint() at
            // once.
            advance(int64_t(dots.size()));
        }
    }
    // Follows the cell size but stays between 1.2 and 1.8 hundredths of the page, so labels can be
    // read on large grids and do not swell on small ones.
    g.setFont(font_px(std::clamp(0.9 * cell, 1.2 * u, 1.8 * u), true));
    // Of the port colours just white is lighter than 200 and gets a dark edge; yellow has a
    // lightness of 127 and keeps its own.
    for (const Start& s : starts)
        label(g, s.at, s.text, s.colour.lightness() > 200 ? QColor(60, 60, 60) : s.colour);

    // Legend.
    int lines = 1;
    for (int c = 0; c < n; ++c)
        if (controller < 0 || c == controller)
            lines += 1 + int(p.controllers[size_t(c)]->ports.size());
    const double lh = std::min(2.4 * u, pl.legend.height() / std::max(lines, 1));
    double y = pl.legend.top();
    g.setFont(font_px(lh * 0.7, true));
    g.setPen(Qt::black);
    g.drawText(QRectF(pl.legend.left(), y, pl.legend.width(), lh), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Ports (points in wiring order)"));
    y += lh;
    for (int c = 0; c < n; ++c) {
        if (controller >= 0 && c != controller)
            continue;
        const auto& ports = p.controllers[size_t(c)]->ports;
        const int64_t total = points_of(p, c);
        g.setFont(font_px(lh * 0.66, true));
        g.setPen(Qt::black);
        g.drawText(QRectF(pl.legend.left(), y, pl.legend.width(), lh), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("%1: %2 points").arg(controller_name(p, c)).arg(total));
        y += lh;
        g.setFont(font_px(lh * 0.62));
        // Empty ports are listed too, with 0 points, although nothing is drawn for them on the
        // grid; the row count above includes them.
        for (size_t B = 0; B < ports.size(); ++B) {
            const QRectF sw(pl.legend.left() + lh * 0.5, y + lh * 0.2, lh * 1.2, lh * 0.6);
            g.setPen(QPen(QColor(60, 60, 60), 1));
            g.setBrush(port_colour(int(B)));
            g.drawRect(sw);
            g.setPen(Qt::black);
            g.drawText(QRectF(sw.right() + lh * 0.4, y, pl.legend.width() - lh * 2.2, lh), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("P%1: %2 points").arg(B + 1).arg(ports[B].points.size()));
            y += lh;
        }
    }
    g.restore();
}

}  // namespace

void paint_page(QPainter& g, const Project& p, int controller, QSizeF page)
{
    // Without a grey layer the other controllers' points are drawn as vectors, as for SVG and PNG.
    paint(g, p, controller, page, nullptr, [](int64_t) {});
}

void write(const Project& p, const QString& path, Format format, int controller, const ProgressFn& progress)
{
    const int n = int(p.controllers.size());
    // A negative number is let through: it stands for all controllers, one to a page on a PDF and
    // all in one picture otherwise.
    if (controller >= n)
        throw TavrinoError(QStringLiteral("There is no controller %1; the project has %2 (counted from 0)").arg(controller).arg(n));
    const QString shown = QDir::toNativeSeparators(path);
    output_guard(p).check(path);
    QSaveFile file(path);
    // Does not return, so the code after a call can rely on the step having worked.
    auto fail = [&](const QString& why) {
        file.cancelWriting();
        throw TavrinoError(QStringLiteral("Cannot write the wiring diagram %1: %2").arg(shown, why));
    };
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());
    const QString title = QStringLiteral("%1 wiring").arg(project_name(p));

    // Progress counts the points drawn: each page's own, and on a PDF the
    // grey layer of them all.
    int64_t all = 0;
    for (int c = 0; c < n; ++c)
        all += points_of(p, c);
    // With 3 controllers of 1000 points, a PDF of one of them counts 3000 for the layer and 1000
    // for the page; a PDF of all counts 6000. Grey points drawn as vectors are not counted.
    const int64_t own = controller >= 0 ? points_of(p, controller) : all;
    // At least 1, so that a project without points does not hand out a total of 0.
    const int64_t total = std::max<int64_t>(1, (format == Format::Pdf ? all : 0) + own);
    int64_t done = 0, told = 0;
    auto advance = [&](int64_t points) {
        done += points;
        // A port of 10 000 points takes a few milliseconds: that often is enough.
        if (progress && (done - told >= 8192 || done == total)) {
            // Remembers the last report, so the next one waits for another 8192 points or for the
            // end.
            told = done;
            if (!progress(std::min(done, total), total)) {
                file.cancelWriting();
                throw OperationCancelled(QStringLiteral("The wiring diagram %1 was not written").arg(shown));
            }
        }
    };

    switch (format) {
    case Format::Pdf: {
        QPdfWriter pdf(&file);
        pdf.setTitle(title);
        pdf.setCreator(QStringLiteral("Tavrino"));
        // Set before the page size is asked for in pixels, as that size depends on it.
        pdf.setResolution(150);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));
        const QSizeF page = pdf.pageLayout().fullRectPixels(pdf.resolution()).size();
        // Made once and shared by the pages, before the first is begun.
        const GreyLayer grey = grey_layer(p, place(p, page), advance);
        QPainter g;
        if (!g.begin(&pdf))
            fail(QStringLiteral("the PDF could not be started"));
        // One page per controller; a project without any still gets its grid.
        const int first = controller >= 0 ? controller : 0;
        // Without controllers first and last are both 0, which gives one page; the loop then
        // passes -1 so that paint() looks up no controller 0.
        const int last = controller >= 0 ? controller : std::max(n, 1) - 1;
        for (int c = first; c <= last; ++c) {
            // The first page is there as soon as the painter has begun; a new one is asked for
            // only between pages.
            if (c > first && !pdf.newPage())
                fail(QStringLiteral("a new page could not be started"));
            paint(g, p, n == 0 ? -1 : c, page, &grey, advance);
        }
        // Ended by hand because the destructor could not report a failure. The writer itself is
        // gone at the end of this block, before the commit.
        if (!g.end())
            fail(QStringLiteral("the PDF could not be finished"));
        break;
    }
    case Format::Svg: {
        const QSizeF size = picture_size(p);
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(size.toSize());
        svg.setViewBox(QRectF(QPointF(0, 0), size));
        svg.setTitle(title);
        svg.setDescription(QStringLiteral("Created by Tavrino"));
        QPainter g;
        if (!g.begin(&svg))
            fail(QStringLiteral("the SVG could not be started"));
        paint(g, p, controller, size, nullptr, advance);
        if (!g.end())
            fail(QStringLiteral("the SVG could not be finished"));
        break;
    }
    case Format::Png: {
        const QSizeF size = picture_size(p);
        QImage img(size.toSize(), QImage::Format_RGB32);
        if (img.isNull())
            fail(QStringLiteral("a picture of %1 × %2 pixels does not fit in memory").arg(size.width()).arg(size.height()));
        img.fill(Qt::white);
        {
            // The inner block ends the painter before the picture is saved.
            QPainter g(&img);
            paint(g, p, controller, size, nullptr, advance);
        }
        if (!img.save(&file, "PNG"))
            fail(QStringLiteral("the PNG could not be encoded"));
        break;
    }
    }
    // The PDF and SVG writers do not hand write errors back to this function, so a full disk, say,
    // is looked for on the file itself before the commit.
    if (file.error() != QFileDevice::NoError)
        fail(file.errorString());
    // Puts the finished file in place of the target in one step. If that fails there is nothing
    // left to cancel, so the error is thrown directly.
    if (!file.commit())
        throw TavrinoError(QStringLiteral("Cannot write the wiring diagram %1: %2").arg(shown, file.errorString()));
}

}  // namespace diagram
