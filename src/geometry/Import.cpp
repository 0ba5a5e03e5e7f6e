/*
 * Builds a new Project from a DXF drawing or a picture and returns it with its status text. The
 * two drawing imports share one template that prepares the project and lets a callback read into
 * it. The picture import looks at the pixel size first, then decodes and hands the image to
 * new_project_from_picture. Faults are thrown, and as a unique_ptr holds the unfinished project,
 * it is freed on the way out.
 */
#include "geometry/Import.h"
#include "model/OutputTarget.h"
#include "geometry/DxfReader.h"
#include "document/NewProject.h"
#include "document/Project.h"
#include "layout/LayoutEngine.h"
#include "model/errors.h"
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <cstring>
#include <QtEndian>
#include <climits>
#include <cstdlib>

int importPortsPerController(int modelIndex, const QString& modelName)
{
    // The name is tested before the index, so QX-E2 gives 8 even with an index outside the model
    // table; other names then give 0.
    if (modelName == QLatin1String("QX-E2"))
        return 8;
    if (modelIndex < 0 || modelIndex >= int(kControllerModels.size()))
        return 0;
    return kControllerModels[size_t(modelIndex)].ports;
}

ControllerType import_type(int modelIndex, const QString& modelName, int lampType, int64_t v, const QString& notes)
{
    // Both indexes are checked before use, as modelIndex selects a row of kControllerModels below.
    if (modelIndex < 0 || modelIndex >= int(kControllerModels.size()))
        throw TavrinoError(QStringLiteral("Unknown controller model %1").arg(modelIndex));
    if (lampType < 0 || lampType >= int(kLampTypes.size()))
        throw TavrinoError(QStringLiteral("Unknown lamp type %1").arg(lampType));
    if (v < 1 || v > kMaxPointsPerPort)
        throw TavrinoError(QStringLiteral("Max points per port must be 1 to %1, not %2").arg(kMaxPointsPerPort).arg(v));
    ControllerType t;
    t.modelName = modelName.isEmpty() ? QLatin1String(kControllerModels[size_t(modelIndex)].name) : modelName;
    t.modelIndex = modelIndex;
    t.lampType = lampType;
    t.remark = notes;
    // Takes the name settled above, so a name that came from the table is matched just like one
    // passed in.
    t.portsPerController = importPortsPerController(modelIndex, t.modelName);
    t.pointsPerPort = v;
    t.pointsPerPortTyped = v;
    return t;
}

namespace {

// The drawing read by `open` into a project of its own.
template <class Open>
ImportResult drawing_into_new_project(const ImportChoice& choice, const CanvasGeometry& panel, const Open& open)
{
    DxfReader dxf;
    dxf.skipOtherTexts = choice.skipOtherTexts;
    dxf.progress = choice.progress;
    ImportResult r;
    r.project = std::make_unique<Project>();
    Project& p = *r.project;
    // The drawing's grid is laid out in the panel.
    p.engine->setLayoutGeometry(panel);
    // Type, chip and panel geometry have to be in place before open runs, because opendxf builds
    // the grid and the controllers with them.
    p.controllerType = choice.type;
    p.chip = choice.chip;
    p.filePath = choice.path.isEmpty() ? choice.path : QFileInfo(choice.path).absoluteFilePath();
    open(dxf, p);
    // The grid has its rows and columns only once open has returned.
    r.statusText = canvas_status_text(p.grid.rows, p.grid.columns);
    r.notices = dxf.notices;
    return r;
}

}  // namespace

ImportResult import_dxf(QIODevice& dev, const QString& fileName, const ImportChoice& choice,
                        const CanvasGeometry& panel)
{
    return drawing_into_new_project(choice, panel,
                                    [&](DxfReader& d, Project& p) { d.opendxf(dev, fileName, p); });
}

ImportResult import_dxf_file(const QString& path, const ImportChoice& choice, const CanvasGeometry& panel)
{
    return drawing_into_new_project(choice, panel, [&](DxfReader& d, Project& p) { d.opendxf(path, p); });
}

ImportResult import_picture(QIODevice& dev, const QString& fileName, const ImportChoice& choice,
                            const CanvasGeometry& panel)
{
    // A BMP's header is read here: the plugin refuses large ones without
    // saying why.
    QSize size;
    // peek leaves the bytes in the device, so QImageReader still starts at the beginning. A file
    // shorter than 26 bytes leaves the rest of head zero.
    const QByteArray peeked = dev.peek(26);
    uchar head[26] = {};
    std::memcpy(head, peeked.constData(), size_t(std::min<qsizetype>(peeked.size(), 26)));
    // An info header of 40 bytes or more has signed 32-bit sizes at offsets 18 and 22. The older
    // 12-byte header has 16-bit ones and is left to reader.size().
    if (peeked.size() == 26 && head[0] == 'B' && head[1] == 'M' && qFromLittleEndian<quint32>(head + 14) >= 40) {
        const qint64 w = qFromLittleEndian<qint32>(head + 18);
        const qint64 h = qFromLittleEndian<qint32>(head + 22);
        // A negative height means rows stored top-down, so -480 counts as 480. The 64-bit type
        // lets even the lowest 32-bit value be negated, and the result is clamped to fit QSize.
        size = QSize(int(std::min<qint64>(std::abs(w), INT_MAX)), int(std::min<qint64>(std::abs(h), INT_MAX)));
    }
    QImageReader reader(&dev);
    reader.setAutoTransform(false);
    if (!size.isValid())
        size = reader.size();
    // The product is taken in 64 bits because two large sides can overflow an int.
    if (size.isValid()
        && (size.width() > kMaxGridSide || size.height() > kMaxGridSide
            || int64_t(size.width()) * size.height() > kMaxGridCells))
        throw FileFormatError(QStringLiteral("The picture \"%1\" has %2 × %3 pixels; one pixel is one grid cell and a "
                                             "grid has at most %4 rows or columns and %5 cells")
                                  .arg(fileName)
                                  .arg(size.width())
                                  .arg(size.height())
                                  .arg(kMaxGridSide)
                                  .arg(kMaxGridCells));
    // QSize treats a side of 0 as valid, so empty pictures need their own test.
    if (size.isValid() && (size.width() < 1 || size.height() < 1))
        throw FileFormatError(QStringLiteral("The picture \"%1\" has no pixels").arg(fileName));
    QImage img = reader.read();
    if (img.isNull())
        throw FileFormatError(QStringLiteral("Cannot read the picture \"%1\": %2").arg(fileName, reader.errorString()));
    // Gives the project builder one pixel layout, three bytes per pixel, whatever depth or palette
    // the file had.
    img = img.convertToFormat(QImage::Format_RGB888);

    ImportResult r;
    r.project = std::make_unique<Project>();
    r.statusText =
        new_project_from_picture(*r.project, img, choice.type, choice.chip, choice.path, panel, choice.progress);
    return r;
}

ImportResult import_picture_file(const QString& path, const ImportChoice& choice, const CanvasGeometry& panel)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw FileFormatError(QStringLiteral("The picture \"%1\" does not exist").arg(path));
    if (info.isDir())
        throw FileFormatError(QStringLiteral("\"%1\" is a folder, not a picture").arg(path));
    if (is_special_file(path))
        throw FileFormatError(QStringLiteral("\"%1\" is not a regular file").arg(path));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw FileFormatError(QStringLiteral("Cannot open \"%1\": %2").arg(path, f.errorString()));
    return import_picture(f, path, choice, panel);
}
