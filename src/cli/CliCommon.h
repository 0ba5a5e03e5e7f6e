#pragma once
// Shared by the command files of tavrino-cli.
#include "cli/CliArgs.h"
#include "model/Project.h"
#include <QTextStream>
#include <memory>

namespace cli {

// Geometry of a window-less canvas.
z_canvas_class headlessCanvas();
// Opens a project file; its load notices go to err.
std::unique_ptr<Project> load(const QString& path, QTextStream& err);

// tavrino-cli effect … (CmdEffect.cpp)
int cmdEffect(const CliArgs& a, QTextStream& out, QTextStream& err);
// tavrino-cli export-sd … (CmdExportSd.cpp)
int cmdExportSd(const CliArgs& a, QTextStream& out, QTextStream& err);
// tavrino-cli frames … and white … (CmdFrames.cpp)
int cmdFrames(const CliArgs& a, QTextStream& out, QTextStream& err);
int cmdWhite(const CliArgs& a, QTextStream& out, QTextStream& err);

}  // namespace cli
