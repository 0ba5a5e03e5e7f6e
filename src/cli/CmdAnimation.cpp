/*
 * Appends a range of frames from an animation file to a scene of a project and saves the project.
 * Options are read first, then the animation, then the project, so a bad range is refused before
 * the project is opened. The frames are made to fit the project's grid size, which is why the
 * import itself has to wait for the load.
 */
#include "cli/CliCommon.h"
#include "document/ProjectFile.h"
#include "document/ProjectOutputs.h"
#include "effects/AnimationFile.h"

namespace cli {

int cmdAnimation(const CliArgs& a, QTextStream& out, QTextStream& err)
{
    a.allowOnly({"start", "end", "scene", "channel"});
    if (a.positional().size() != 3)
        throw UsageError(QStringLiteral("animation takes a project file and an animation file"));
    const QString path = a.positional()[1];
    const QString file = a.positional()[2];
    const bool white = whiteChannelOption(a);
    const bool hasStart = a.has(QStringLiteral("start")), hasEnd = a.has(QStringLiteral("end"));
    const int start = hasStart ? int(a.number(QStringLiteral("start"), 1, 65535)) : 1;
    // 0 is a placeholder: the default end is the file's last frame, unknown until the file is
    // loaded.
    const int endArg = hasEnd ? int(a.number(QStringLiteral("end"), 1, 65535)) : 0;
    const std::optional<qint64> scene = sceneArgument(a);

    const effects::AnimationFile anim = effects::load_animation(file);
    const int end = hasEnd ? endArg : anim.N;
    // The larger number is the one named: with 3 frames and --start 5, end becomes 3 and the
    // message names frame 5. A file without frames is refused here too, as start is at least 1.
    if (start > anim.N || end > anim.N)
        throw TavrinoError(QStringLiteral("\"%1\" has %2 frames (1 to %2); frame %3 is not in it")
                               .arg(file)
                               .arg(anim.N)
                               .arg(std::max(start, end)));
    if (start > end)
        throw TavrinoError(QStringLiteral("The start frame %1 lies after the end frame %2: no frames were imported")
                               .arg(start)
                               .arg(end));
    auto p = load(path, err);
    chooseArgumentScene(*p, scene);
    if (p->frame_size() <= 0)
        throw TavrinoError(QStringLiteral("The project's grid has no cells: no frames were imported"));
    // The command line counts frames from 1, the import from 0: frames 2 to 5 are passed as 1 and
    // 4.
    std::vector<Frame> frames = effects::import_animation(anim, start - 1, end - 1, p->grid.columns, p->grid.rows,
                                                          white);
    // Taken before the move below, after which the vector's size can't be relied on.
    const size_t added = frames.size();
    p->appendFrames(QStringLiteral("Animation"), p->currentSceneIndex, std::move(frames));
    effects::publish_frame_count(*p);
    projectfile::savePrj(*p);
    out << "Imported frames " << start << " to " << end << " of " << file << " (" << anim.N << " frames of "
        << anim.W << " x " << anim.H << ") as " << plural(qint64(added), "frame", "frames") << " into scene "
        << p->currentSceneIndex << " of " << path << "; the scene now has " << plural(p->frameCountShown, "frame", "frames")
        << Qt::endl;
    return 0;
}

}  // namespace cli
