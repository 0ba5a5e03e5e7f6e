#pragma once
// Shared by the command files of tavrino-cli.
#include "cli/CliArgs.h"
#include "document/Project.h"
#include "output/SdOutput.h"
#include <QTextStream>
#include <memory>

namespace cli {

// Geometry of a window-less canvas.
CanvasGeometry headlessCanvas();
// A show opened by a command. With keepShowsAtExit(true) (the program
// itself, once its output is checked, exits right after the command) it is
// left to the operating system to take back at exit: freeing a big show
// block by block takes a noticeable part of a second. In-process callers
// (the tests) free it as usual.
void keepShowsAtExit(bool on);
struct ShowRelease {
    void operator()(Project* p) const;
};
using ShowPtr = std::unique_ptr<Project, ShowRelease>;
// Opens a project file; its load notices go to err.
ShowPtr load(const QString& path, QTextStream& err);

// tavrino-cli effect … (CmdEffect.cpp)
int cmdEffect(const CliArgs& a, QTextStream& out, QTextStream& err);
// tavrino-cli export-sd … (CmdExportSd.cpp)
int cmdExportSd(const CliArgs& a, QTextStream& out, QTextStream& err);
// --order, --max and --pwm as export-sd takes them (CmdExportSd.cpp).
std::array<ChannelName, 4> parse_order(const QString& s, int lampType);
std::array<uint8_t, 4> parse_max(const QString& s);
sdout::ExportOptions output_options(const CliArgs& a, int lampType);
// tavrino-cli verify-sd … (CmdVerify.cpp)
int cmdVerifySd(const CliArgs& a, QTextStream& out, QTextStream& err);
// tavrino-cli pattern … (CmdPattern.cpp)
int cmdPattern(const CliArgs& a, QTextStream& out, QTextStream& err);
// tavrino-cli diagram … (CmdDiagram.cpp)
int cmdDiagram(const CliArgs& a, QTextStream& out, QTextStream& err);
// tavrino-cli info … --power (CmdPower.cpp)
int cmdPower(const CliArgs& a, QTextStream& out, QTextStream& err);
// tavrino-cli import-dxf, import-picture, export-dxf, export-picture … (CmdDxf.cpp)
int cmdImportDxf(const CliArgs& a, QTextStream& out, QTextStream& err);
int cmdImportPicture(const CliArgs& a, QTextStream& out, QTextStream& err);
int cmdExportDxf(const CliArgs& a, QTextStream& out, QTextStream& err);
int cmdExportPicture(const CliArgs& a, QTextStream& out, QTextStream& err);
// tavrino-cli video … and capture … (CmdVideo.cpp)
int cmdVideo(const CliArgs& a, QTextStream& out, QTextStream& err);
int cmdCapture(const CliArgs& a, QTextStream& out, QTextStream& err);
// tavrino-cli frames … and white … (CmdFrames.cpp)
int cmdFrames(const CliArgs& a, QTextStream& out, QTextStream& err);
int cmdWhite(const CliArgs& a, QTextStream& out, QTextStream& err);
// tavrino-cli text … (CmdText.cpp) and animation … (CmdAnimation.cpp)
int cmdText(const CliArgs& a, QTextStream& out, QTextStream& err);
int cmdAnimation(const CliArgs& a, QTextStream& out, QTextStream& err);

}  // namespace cli
