// tavrino-cli pattern: test patterns appended to a scene.
#include "document/ProjectOutputs.h"
#include "cli/CliCommon.h"
#include "effects/ColourEffects.h"
#include "document/ProjectFile.h"
#include "commission/TestPatterns.h"

namespace cli {

int cmdPattern(const CliArgs& a, QTextStream& out, QTextStream& err)
{
    a.allowOnly({"scene"});
    if (a.positional().size() != 3)
        throw UsageError(QStringLiteral("pattern takes a project file and one of ports, walk, rgbw"));
    const QString path = a.positional()[1];
    testpattern::Kind kind;
    if (!testpattern::kind_from_name(a.positional()[2], &kind))
        throw UsageError(QStringLiteral("pattern: \"%1\" is not ports, walk or rgbw").arg(a.positional()[2]));
    const bool hasScene = a.has(QStringLiteral("scene"));
    const int scene = hasScene ? int(a.number(QStringLiteral("scene"), 0, 1 << 30)) : 0;

    auto p = load(path, err);
    if (hasScene) {
        if (size_t(scene) >= p->scenes.size())
            throw TavrinoError(QStringLiteral("There is no scene %1; the project has %2 (counted from 0)")
                                   .arg(scene)
                                   .arg(p->scenes.size()));
        p->currentSceneIndex = scene;
    }
    const int added = testpattern::append(*p, kind);
    effects::publish_frame_count(*p);
    if (added > 0)
        projectfile::savePrj(*p);
    out << "Appended " << added << (added == 1 ? " frame" : " frames") << " (" << testpattern::kind_name(kind)
        << ") to scene " << p->currentSceneIndex << " of " << path << "; the scene now has " << p->frameCountShown
        << (p->frameCountShown == 1 ? " frame" : " frames");
    if (added == 0)
        out << " (no wired points)";
    out << Qt::endl;
    return 0;
}

}  // namespace cli
