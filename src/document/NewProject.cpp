/*
 * Turns the choices for a new project into a controller type and fills a Project with a fresh
 * grid, frame loop and one controller. Each of the three entry points checks its input first and
 * throws before the project is touched, then hands over to start_project, which resets and
 * rebuilds it in a fixed order. The entry points differ in where the grid size comes from: the
 * request, the picture's pixels or the panel geometry. The finished grid goes to the view last.
 */
#include "document/NewProject.h"
#include "model/ControllerModels.h"
#include "model/Language.h"
#include "layout/LayoutEngine.h"
#include "document/Project.h"
#include "model/ViewSink.h"
#include "model/errors.h"
#include <QFileInfo>
#include <cmath>

static Refusal refusal(const QString& languageCode, const QString& cn, const QString& en)
{
    const lang::Message m = lang::message(languageCode, cn, en);
    return {m.text, m.caption};
}

std::optional<Refusal> check_new_project(const NewProjectRequest& r, ControllerType* type)
{
    if (r.chip.name.isEmpty())
        return refusal(r.languageCode, QStringLiteral("选择IC型号"), QStringLiteral("First select IC TYPE"));
    // Each side is bounded before the product is taken, and the product is widened to 64 bits so
    // that it cannot overflow an int before it is compared.
    if (r.rows < 1 || r.cols < 1 || r.rows > kMaxGridSide || r.cols > kMaxGridSide
        || int64_t(r.rows) * r.cols > kMaxGridCells)
        return refusal(r.languageCode,
                       QStringLiteral("画布的行数和列数须在1到%1之间，总点数不超过%2").arg(kMaxGridSide).arg(kMaxGridCells),
                       QStringLiteral("The canvas needs 1 to %1 rows and columns and at most %2 cells")
                           .arg(kMaxGridSide)
                           .arg(kMaxGridCells));
    // The index picks a row of kControllerModels further down, so it has to be in range by then.
    if (r.modelIndex < 0 || r.modelIndex >= int(kControllerModels.size()))
        return refusal(r.languageCode, QStringLiteral("控制器型号无效"), QStringLiteral("Unknown controller model"));
    if (r.lampType < 0 || r.lampType >= int(kLampTypes.size()))
        return refusal(r.languageCode, QStringLiteral("灯具类型无效"), QStringLiteral("Unknown lamp type"));
    if (r.pointsPerPort < 1 || r.pointsPerPort > kMaxPointsPerPort)
        return refusal(r.languageCode, QStringLiteral("端口最大点数须在1到%1之间").arg(kMaxPointsPerPort),
                       QStringLiteral("Max points per port must be 1 to %1").arg(kMaxPointsPerPort));

    // Filled in a local first, so a refusal leaves the caller's type unchanged.
    ControllerType t;
    t.modelName = r.modelName.isEmpty() ? QLatin1String(kControllerModels[size_t(r.modelIndex)].name) : r.modelName;
    t.modelIndex = r.modelIndex;
    t.lampType = r.lampType;
    t.remark = r.notes;
    t.portsPerController = kControllerModels[size_t(r.modelIndex)].ports;
    // The typed count passes through the model's limit first and the lamp factor second, so the
    // result can differ from what was typed.
    t.pointsPerPort = apply_lamp_factor(model_port_nmax(r.modelIndex, r.pointsPerPort), r.lampType);
    // For this model one port's count must cover the whole canvas: 32 × 32 cells need at least
    // 1024 points.
    if (r.modelIndex == QX_A && t.pointsPerPort < int64_t(r.rows) * r.cols)
        return Refusal{QStringLiteral("单机最大点数<") + QString::number(t.pointsPerPort), QStringLiteral("提示")};
    // The count as typed is kept beside the derived one, as the controller is built from both.
    t.pointsPerPortTyped = r.pointsPerPort;
    if (type)
        *type = t;
    return std::nullopt;
}

// Each axis is handled by itself. A panel 800 wide with 32 columns at spacing 16 leaves 800 - 512
// = 288, so the grid starts at 144. With 60 columns the result would be -80, so the start falls
// back to spacing + 10 = 26; an exact fit, giving 0, takes the same fallback.
void centreGrid(CanvasGeometry& c)
{
    const float x = (c.panelWidth - c.columns * c.spacing) / 2;
    const float y = (c.panelHeight - c.rows * c.spacing) / 2;
    c.origin.x = x > 0 ? x : c.spacing + 10;
    c.origin.y = y > 0 ? y : c.spacing + 10;
}

QString canvas_status_text(int h, int w)
{
    return QStringLiteral("[画布:%1 X %2]").arg(h).arg(w);
}

void upload_to_view(Project& p)
{
    ViewSink& v = p.sink();
    v.uploadSprites(p.engine->gridCells.sprites);
    v.uploadFrameLoop(p.engine->frameLoop);
}

// The steps shared by both kinds of new project, after the checks.
static void start_project(Project& p, int h, int w, const ControllerType& type, const Chip& chip,
                          const QString& path, const CanvasGeometry& panel, const QImage* picture,
                          const ProgressFn& progress = {})
{
    // Comes first because it empties the controllers and replaces the engine; anything built
    // before it would be lost.
    p.reset();
    CanvasGeometry c = panel;
    c.rows = h;
    c.columns = w;
    c.spacing = 16;
    c.pointSize = 8;
    c.stackedPlacement = false;
    // Needs the rows, columns and spacing set just above, since the origin is worked out from
    // them.
    centreGrid(c);
    // Despite the names these are extents in panel units, not cell counts: 32 columns at spacing
    // 16 give 512.
    c.canvasColumns = int32_t(std::trunc(c.columns * c.spacing));
    c.canvasRows = int32_t(std::trunc(c.rows * c.spacing));
    p.grid = {h, w, 0};

    ControllerType t = type;
    // The type passed in may carry a cursor from elsewhere; a new project starts at the first
    // point of the first port.
    t.cursorController = 0;
    t.cursorPort = 0;
    t.cursorPoint = 0;
    p.controllerType = t;
    p.chip = chip;
    // Absolute once: a later change of working folder cannot move the save.
    p.filePath = path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();

    // Taken after the reset, since a reference to the engine from before it would dangle.
    LayoutEngine& e = *p.engine;
    e.clearGrid();
    e.clearFrameLoop();
    // Replaces the old geometry that the reset carried over to the new engine.
    e.setLayoutGeometry(c);
    if (picture) {
        e.buildGrid(c, *picture, progress);
        // Kept apart from the grid's own sprites, whose colours showFrameOnGrid overwrites.
        p.pictureColours = e.gridCells.sprites;
    } else {
        e.buildGrid(c, progress);
    }
    e.buildFrameLoop(c);

    auto ctl = std::make_unique<Controller>(int(t.portsPerController), int(t.pointsPerPort), int(t.pointsPerPortTyped), t.modelName);
    ctl->moveCursor(0, 0, 0);
    p.controllers.push_back(std::move(ctl));
    upload_to_view(p);
}

QString new_project(Project& p, const NewProjectRequest& r, const CanvasGeometry& panel)
{
    ControllerType t;
    // The checks run before start_project, so a refusal leaves p as it was.
    if (const auto no = check_new_project(r, &t))
        throw TavrinoError(no->message);
    start_project(p, r.rows, r.cols, t, r.chip, r.path, panel, nullptr);
    return canvas_status_text(r.rows, r.cols);
}

QString new_project_from_picture(Project& p, const QImage& picture, const ControllerType& type,
                                 const Chip& chip, const QString& path, const CanvasGeometry& panel,
                                 const ProgressFn& progress)
{
    const int h = picture.height(), w = picture.width();
    // A null picture reports a size of 0 × 0, so it has to be turned away before a grid is sized
    // from it.
    if (picture.isNull() || h < 1 || w < 1)
        throw TavrinoError(QStringLiteral("The picture is empty or could not be read"));
    if (h > kMaxGridSide || w > kMaxGridSide || int64_t(h) * w > kMaxGridCells)
        throw TavrinoError(QStringLiteral("The picture of %1 × %2 pixels is too large for a grid (at most %3 cells)")
                               .arg(w)
                               .arg(h)
                               .arg(kMaxGridCells));
    if (type.portsPerController < 0 || type.portsPerController > 8)
        throw TavrinoError(QStringLiteral("A controller has 1 to 8 ports, not %1").arg(type.portsPerController));
    // From here on p is being replaced, so an exception out of the progress callback leaves it
    // partly built.
    start_project(p, h, w, type, chip, path, panel, &picture, progress);
    return canvas_status_text(h, w);
}

QString new_blank_project(Project& p, const ControllerType& type, const Chip& chip, const QString& path,
                          const CanvasGeometry& panel, const ProgressFn& progress)
{
    // The size comes from the panel geometry itself, so its rows and columns must be set by the
    // caller, unlike in the other two variants.
    const int h = panel.rows, w = panel.columns;
    if (h < 1 || w < 1 || h > kMaxGridSide || w > kMaxGridSide || int64_t(h) * w > kMaxGridCells)
        throw TavrinoError(QStringLiteral("A grid of %1 × %2 cells cannot be built (at most %3 cells)")
                               .arg(w)
                               .arg(h)
                               .arg(kMaxGridCells));
    if (type.portsPerController < 0 || type.portsPerController > 8)
        throw TavrinoError(QStringLiteral("A controller has 1 to 8 ports, not %1").arg(type.portsPerController));
    start_project(p, h, w, type, chip, path, panel, nullptr, progress);
    return canvas_status_text(h, w);
}
