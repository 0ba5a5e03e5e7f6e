// tavrino-cli pattern: test patterns appended to a scene.
#include "document/ProjectOutputs.h"
#include "cli/CliCommon.h"
#include "effects/ColourEffects.h"
#include "document/ProjectFile.h"
#include "commission/TestPatterns.h"

namespace cli {

// The pattern's name and the scene option are read before the project is loaded, so a typing
// mistake is reported without opening the file.
int cmdPattern(const CliArgs& a, QTextStream& out, QTextStream& err)
{
    a.allowOnly({"scene"});
    if (a.positional().size() != 3)
        throw UsageError(QStringLiteral("pattern takes a project file and one of ports, walk, rgbw"));
    const QString path = a.positional()[1];
    // Has no value until kind_from_name succeeds; the failing branch throws before it could be
    // used.
    testpattern::Kind kind;
    if (!testpattern::kind_from_name(a.positional()[2], &kind))
        throw notOneOf(QStringLiteral("pattern"), a.positional()[2],
                       {testpattern::kind_name(testpattern::Kind::Ports), testpattern::kind_name(testpattern::Kind::Walk),
                        testpattern::kind_name(testpattern::Kind::Rgbw)});
    const std::optional<qint64> scene = sceneArgument(a);

    auto p = load(path, err);
    // append receives no scene number, so the current scene must be set first.
    chooseArgumentScene(*p, scene);
    const int added = testpattern::append(*p, kind);
    // Belongs before the report, which prints frameCountShown.
    effects::publish_frame_count(*p);
    // When nothing was appended the project file is not rewritten, yet the command still returns
    // 0.
    if (added > 0)
        projectfile::savePrj(*p);
    out << "Appended " << plural(qint64(added), "frame", "frames") << " (" << testpattern::kind_name(kind)
        << ") to scene " << p->currentSceneIndex << " of " << path << "; the scene now has "
        << plural(qint64(p->frameCountShown), "frame", "frames");
    if (added == 0)
        out << " (no wired points)";
    out << Qt::endl;
    return 0;
}

}  // namespace cli
