/*
 * Hands an open project to the effect generators and the SD writers, which take narrower views of
 * it. The generator calls build a FrameTarget for the current scene and channel and pass it on.
 * The writer calls do the same with an ExportSource or with the controller type alone. On the way,
 * out_bin adds a guard that keeps an export off the project's own files.
 */
#include "document/ProjectOutputs.h"
#include "document/ProjectFile.h"
#include <QFileInfo>

OutputGuard output_guard(const Project& p)
{
    OutputGuard g;
    // A project without a path gets a guard with no entries, as there is no file or folder to
    // name.
    if (!p.filePath.isEmpty()) {
        g.guardFile(p.filePath);
        g.guardFolderFiles(projectfile::datFolder(p.filePath));
        // A project opened through a link may keep its data beside either name.
        const QString real = QFileInfo(p.filePath).canonicalFilePath();
        // canonicalFilePath gives an empty string when the file does not exist, and then there is
        // no second folder to add.
        if (!real.isEmpty())
            g.guardFolderFiles(projectfile::datFolder(real));
    }
    return g;
}

effects::FrameTarget frame_target(Project& p, uint8_t channel)
{
    return {p.currentScene().frames, p.grid.rows, p.grid.columns, channel, p.lastFrameNumber};
}

namespace effects {

int lmove(Project& p, Frame& canvasFrame, const ColourList& colours, int B, uint8_t channel)
{
    // The FrameTarget as first argument selects the overload over plain frames, so this is no
    // recursion; the wrappers below work the same way.
    return lmove(frame_target(p, channel), canvasFrame, colours, B);
}

int rmove(Project& p, Frame& canvasFrame, const ColourList& colours, int B, uint8_t channel)
{
    return rmove(frame_target(p, channel), canvasFrame, colours, B);
}

int umove(Project& p, Frame& canvasFrame, const ColourList& colours, int B, uint8_t channel)
{
    return umove(frame_target(p, channel), canvasFrame, colours, B);
}

int dmove(Project& p, Frame& canvasFrame, const ColourList& colours, int B, uint8_t channel)
{
    return dmove(frame_target(p, channel), canvasFrame, colours, B);
}

int wholeGridEffect(Project& p, Frame& canvasFrame, const ColourList& colours, int B, uint8_t channel)
{
    return wholeGridEffect(frame_target(p, channel), canvasFrame, colours, B);
}

int run_generator(Generator g, Project& p, Frame& canvasFrame, const ColourList& colours, int B, uint8_t channel)
{
    return run_generator(g, frame_target(p, channel), canvasFrame, colours, B);
}

void publish_frame_count(Project& p)
{
    p.recount();
}

}  // namespace effects

namespace sdout {

ExportSource export_source(const Project& p)
{
    // The writers read the layout's own ports: a playback copy of millions of
    // points would only double the export's memory.
    return {p.controllerType, p.chip, p.scenes, p.controllers, p.grid.rows, p.grid.columns};
}

FileGeometry geometry_of(const Project& p)
{
    return geometry_of(p.controllerType);
}

QString output_folder(const Project& p, const QString& chosen, const QString& sdFolderName)
{
    return output_folder(p.controllerType, chosen, sdFolderName);
}

ExportResult out_bin(Project& p, const QString& folder, const ExportOptions& opts)
{
    // A guard set by the caller is used as it is: the project's own files are not added to it.
    if (opts.guard)
        return out_bin(export_source(p), folder, opts);
    // The options arrive const, so the guard goes into a copy and the caller's options stay
    // without one.
    ExportOptions guarded = opts;
    guarded.guard = std::make_shared<const OutputGuard>(output_guard(p));
    return out_bin(export_source(p), folder, guarded);
}

SpaceCheck space_needed(Project& p, const QString& folder, const ExportOptions& opts, bool wholeFolder)
{
    return space_needed(export_source(p), folder, opts, wholeFolder);
}

void check_space(Project& p, const QString& folder, const ExportOptions& opts, bool wholeFolder)
{
    check_space(export_source(p), folder, opts, wholeFolder);
}

std::vector<PortOverflow> ports_beyond_positions(const Project& p)
{
    std::vector<PortOverflow> out;
    const int64_t M = geometry_of(p).M;
    for (size_t c = 0; c < p.controllers.size(); ++c)
        for (size_t port = 0; port < p.controllers[c]->ports.size(); ++port) {
            const int64_t n = int64_t(p.controllers[c]->ports[port].points.size());
            // A port with exactly M points still fits and is not listed; the first one reported
            // holds M + 1.
            if (n > M)
                out.push_back({int(c), int(port), n, M});
        }
    return out;
}

}  // namespace sdout
