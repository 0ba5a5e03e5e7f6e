#pragma once
// Loads that are refused when the wiring they produce does not hold
// together: a damaged file whose counts and records each pass their own
// checks can still put two points at one address or a point on the wrong
// layer. Every load of the program goes through these.
#include "document/ProjectFile.h"

namespace projectfile {

// Throws FileFormatError naming the file and the first problems when the
// loaded layout is not consistent.
void check_loaded(const Project& p, const QString& fileName);

LoadResult load_checked(const QByteArray& text, const QString& textName, DatSource& dat,
                        const CanvasGeometry& geometry, const ProgressFn& progress = {});
LoadResult open_checked(const QString& path, const CanvasGeometry& geometry, const ProgressFn& progress = {});

}  // namespace projectfile
