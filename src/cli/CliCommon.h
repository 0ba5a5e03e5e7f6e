#pragma once
// Shared by the command files of tavrino-cli.
#include "cli/CliArgs.h"
#include "document/Project.h"
#include "output/SdOutput.h"
#include <QTextStream>
#include <memory>
#include <optional>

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

// A scene option (--scene and the like, counted from 0) is read before the
// project is opened, so a mistake in it is told whatever the file, and
// checked against the project's scenes after (CliHelpers.cpp).
std::optional<qint64> sceneArgument(const CliArgs& a, const QString& name = QStringLiteral("scene"),
                                    qint64 max = qint64(1) << 30);
// The scene, or the one refusal every command gives for a scene the project lacks.
int existingScene(const Project& p, qint64 scene);
// The scene an argument names, `otherwise` without one.
int sceneOrDefault(const Project& p, std::optional<qint64> scene, int otherwise);
// Makes the scene an argument names the current one, through the document's edit.
void chooseArgumentScene(Project& p, std::optional<qint64> scene);

// "a, b or c": the words a refusal offers (CliHelpers.cpp).
QString alternatives(const QStringList& words);
// A word the command line does not know: `what: "word" is not a, b or c`.
UsageError notOneOf(const QString& what, const QString& word, const QStringList& words);

// The row of `table` (rows with a `name`) whose name is `word`; any other
// word is refused with notOneOf, naming every row.
template <typename Table>
const auto& lookUp(const Table& table, const QString& word, const QString& what)
{
    QStringList names;
    for (const auto& row : table) {
        if (word == QLatin1String(row.name))
            return row;
        names << QLatin1String(row.name);
    }
    throw notOneOf(what, word, names);
}

// The index of `word` in a list of names, refusing any other word the same way.
template <typename Names>
int indexOf(const Names& names, const QString& word, const QString& what)
{
    QStringList all;
    for (const char* n : names)
        all << QLatin1String(n);
    const qsizetype i = all.indexOf(word);
    if (i < 0)
        throw notOneOf(what, word, all);
    return int(i);
}

// "1 frame", "2 frames".
QString plural(qint64 n, const char* one, const char* many);

// --channel: true for the white channel ("w"), false for "rgb" (the default).
bool whiteChannelOption(const CliArgs& a);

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
