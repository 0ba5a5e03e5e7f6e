#pragma once
// The commands of tavrino-cli. Each loads and saves a project file, prints
// one line on success and throws TavrinoError (UsageError for a bad command
// line) on failure.
#include <QStringList>
#include <QTextStream>

class Project;
class QImage;

namespace cli {

// Runs one command line (without the program name); returns the exit code.
int run(const QStringList& args, QTextStream& out, QTextStream& err);

// The light points of the layout in the colours of a frame: one dot per
// point at its cell, `cell` pixels per cell, on black.
QImage render_frame(const Project& p, int scene, int frame, int cell);

}  // namespace cli
