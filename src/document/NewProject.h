#pragma once
// Starting a project: the rules that turn the new-project choices into the
// project's controller type, and the blank or picture grid it starts with.
#include "model/ControllerModels.h"
#include "model/errors.h"
#include "model/records.h"
#include <QImage>
#include <QString>
#include <array>
#include <optional>

class Project;

// What the new-project dialog (or the command line) chose.
struct NewProjectRequest {
    int rows = 32;                  // h
    int cols = 32;                  // w
    int modelIndex = 2;                  // model index
    QString modelName;                 // display name; the table name when empty
    int lampType = 0;              // lamp type
    int64_t pointsPerPort = 512;    // v, the typed per-port count
    Chip chip;                  // empty name: none chosen
    QString path;                   // project file path
    QString notes;                  // remark
    QString languageCode = QStringLiteral("cn");
};

// A refusal with the text and box caption to show.
struct Refusal {
    QString message;
    QString caption;
};

// The checks of OK, in order: a chip is chosen, the counts are usable, the
// "QX-A" size limit. On success fills the controller type (cursor at 0).
std::optional<Refusal> check_new_project(const NewProjectRequest& r, ControllerType* type = nullptr);

// Centres the grid in the canvas panel (panelWidth × panelHeight).
void centreGrid(CanvasGeometry& c);

// Builds a blank project into p: releases and resets everything, centres a
// grid of r.rows × r.cols at spacing 16 in the panel of `panel` (its other
// fields are kept), builds the grid and frame loop, one controller of the
// chosen type with its cursor at (0,0,0), and uploads the grid to p's view.
// The geometry the grid was laid out with stays with the engine (layoutGeometry)
// for the view to take (viewNewGrid).
// Throws TavrinoError with the refusal's message when the checks fail; then
// p is untouched. Returns the status text "[画布:h X w]".
QString new_project(Project& p, const NewProjectRequest& r, const CanvasGeometry& panel);

// The picture variant: one cell per pixel of the picture (rows = height),
// controller type, chip, path and notes taken as given (the import dialog
// applies its own rules); the picture colours are kept in pictureColours. Throws
// TavrinoError for an empty or too large picture, leaving p untouched.
// progress (cells built, in all) may cancel with OperationCancelled; p is
// then half built, so build into a project of its own and swap it in.
QString new_project_from_picture(Project& p, const QImage& picture, const ControllerType& type,
                                 const Chip& chip, const QString& path, const CanvasGeometry& panel,
                                 const ProgressFn& progress = {});

// The blank variant for a controller type and chip chosen elsewhere (the
// main window's fresh canvas): grid of panel.h × panel.w. Throws
// TavrinoError for a grid size out of range, leaving p untouched.
QString new_blank_project(Project& p, const ControllerType& type, const Chip& chip, const QString& path,
                          const CanvasGeometry& panel, const ProgressFn& progress = {});

// Hands the grid's render list and the frame loop to the project's view.
void upload_to_view(Project& p);

// Status panel text after a new project: "[画布:" h " X " w "]".
QString canvas_status_text(int h, int w);
