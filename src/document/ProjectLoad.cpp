/*
 * Wraps the two plain loads so that a layout failing the wiring check ends in an exception and its
 * result never reaches the caller.
 */
#include "document/ProjectLoad.h"
#include "document/Project.h"
#include "layout/LayoutCheck.h"

namespace projectfile {

void check_loaded(const Project& p, const QString& fileName)
{
    const QStringList problems = check_layout(p, 3);
    // Both texts go into one arg call, which fills them in a single pass, so a "%2" inside the
    // file name stays as it is.
    if (!problems.isEmpty())
        throw FileFormatError(QStringLiteral("\"%1\": the wiring of the file does not hold together (%2)")
                                  .arg(fileName, problems.join(QStringLiteral("; "))));
}

LoadResult load_checked(const QByteArray& text, const QString& textName, DatSource& dat,
                        const CanvasGeometry& geometry, const ProgressFn& progress)
{
    LoadResult r = load_project(text, textName, dat, geometry, progress);
    check_loaded(*r.project, textName);
    return r;
}

LoadResult open_checked(const QString& path, const CanvasGeometry& geometry, const ProgressFn& progress)
{
    LoadResult r = open(path, geometry, progress);
    check_loaded(*r.project, path);
    return r;
}

}  // namespace projectfile
