#pragma once
// Wiring diagrams for the installer: the grid, every wired point, each port's
// cable as a line through its points in wiring order (first point ringed,
// port number and point count at its start), each port in its own colour, a
// legend, the controller's and the project's name. PDF (a page per
// controller), SVG and PNG. Needs a QGuiApplication for the fonts.
#include "model/errors.h"
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

class Project;
class QPainter;

namespace diagram {

enum class Format { Pdf, Svg, Png };

// From the extension (.pdf, .svg, .png, any case); false for anything else.
bool format_from_path(const QString& path, Format*);

// Where the grid lands on a page of the given size (device units).
struct Placement {
    QRectF grid;      // the grid's outline
    double cell = 0;  // one cell
    QRectF legend;    // the legend's column
    // Centre of the cell at (col, row).
    QPointF centre(double col, double row) const
    {
        return {grid.left() + (col + 0.5) * cell, grid.top() + (row + 0.5) * cell};
    }
};
Placement place(const Project&, QSizeF page);

// Size of an SVG or PNG picture in pixels: a few pixels a cell plus the legend.
QSizeF picture_size(const Project&);

// The project's name for titles: its file name without the folder and ".mvx".
QString project_name(const Project&);

// One page: the controller's ports in colour (every controller's when
// controller < 0), the other controllers' points in grey.
void paint_page(QPainter&, const Project&, int controller, QSizeF page);

// Writes the diagram of one controller (0-based) or of all (controller < 0):
// PDF one page per controller, SVG and PNG one picture. The file is written
// beside its name and renamed when complete. Throws TavrinoError naming the
// file, or a controller that is not there; OperationCancelled when progress
// returned false (counted in points drawn). On a PDF the other controllers'
// grey points are one picture that every page shows, so the file grows with
// the points, not with points times pages.
void write(const Project&, const QString& path, Format, int controller = -1, const ProgressFn& progress = {});

}  // namespace diagram
