#pragma once
// The wired layout as an AutoCAD Release 12 drawing (read back by DxfReader)
// and as a BMP picture of the points.
#include <QByteArray>
#include <QImage>
#include <QString>

class Project;

namespace geoexport {

// The fixed Release 12 preamble, CR LF line ends, ENTITIES section open.
QByteArray dxf_preamble();
// Numbers as the drawing writes them: up to 15 significant digits, no
// trailing zeros, no point for whole values.
QByteArray dxf_number(double v);
// The whole drawing: per controller the chain lines of every port, then the
// labels ("p" + port number) with their lead-in lines, then one circle per
// point. Rows are flipped against rows × 16, so a project always gives the
// same drawing whatever the zoom.
QByteArray dxf_document(const Project& p);
// Writes the drawing beside `path` and renames it into place; throws
// TavrinoError on failure (nothing is left behind then).
void save_dxf(const Project& p, const QString& path);

// The points drawn as white circles with a black outline at `spacing`
// pixels per cell, the cell of column 0 / row 0 at the picture's corner.
// Throws TavrinoError when the picture would be too large.
QImage layout_picture(const Project& p, int spacing);
void save_picture(const Project& p, const QString& path, int spacing);

}  // namespace geoexport
