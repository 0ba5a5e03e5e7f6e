#pragma once
// Starting a project from a drawing or a picture. The new project is built
// aside; the caller swaps it in (projectfile::adopt) only when the import
// succeeded, so a refused file leaves the open project as it was.
#include "model/errors.h"
#include "model/records.h"
#include <QString>
#include <QStringList>
#include <memory>

class Project;
class QIODevice;

// What the import dialog (or the command line) chose.
struct ImportChoice {
    ControllerType type;  // see import_type
    Chip chip;
    QString path;           // project file path
    bool skipOtherTexts = false;
    // The grid build reports cells done; returning false cancels the
    // import with OperationCancelled.
    ProgressFn progress;
};

struct ImportResult {
    std::unique_ptr<Project> project;
    // Messages that did not stop the import ("当前端口最大…截去", skipped texts).
    QStringList notices;
    QString statusText;  // "[画布:h X w]"
};

// Ports per controller of a model by its index; a display name "QX-E2" has 8.
int importPortsPerController(int modelIndex, const QString& modelName);
// The project type of an import: the model's ports, and the per-port count
// v as both the hardware limit and the wiring limit (no lamp-type factor).
// Throws TavrinoError for an unknown model or lamp type or a count out of range.
ControllerType import_type(int modelIndex, const QString& modelName, int lampType, int64_t v, const QString& notes);

// A DXF drawing: grid and controllers from the drawing. `panel` gives the
// canvas panel size and point size the grid is centred with. Throws
// FileFormatError / TavrinoError naming the file and the fault.
ImportResult import_dxf(QIODevice& dev, const QString& fileName, const ImportChoice& choice,
                        const CanvasGeometry& panel);
ImportResult import_dxf_file(const QString& path, const ImportChoice& choice, const CanvasGeometry& panel);

// A picture (BMP, PNG, JPEG, anything Qt reads): one cell per pixel in the
// picture's colours, one controller of the project type. The size is checked
// against the grid limits before the picture is decoded.
ImportResult import_picture(QIODevice& dev, const QString& fileName, const ImportChoice& choice,
                            const CanvasGeometry& panel);
ImportResult import_picture_file(const QString& path, const ImportChoice& choice, const CanvasGeometry& panel);
