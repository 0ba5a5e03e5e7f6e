/*
 * Generates frames from a colour list with a named generator and adds them to a scene of a
 * project. The command words and options are checked first, then the colour list is loaded, and
 * the project comes last. The project is saved only if the generator wrote something.
 */
#include "document/ProjectOutputs.h"
#include "cli/CliCommon.h"
#include "effects/ColourEffects.h"
#include "document/ProjectFile.h"
#include <array>

namespace cli {

namespace {

struct GeneratorName {
    const char* name;
    effects::Generator g;
};

// lookUp searches these rows and lists them in this order when it refuses a word. The usage text
// in cmdEffect repeats the names by hand, so a new row needs adding there as well.
constexpr std::array<GeneratorName, 5> kGenerators{{
    {"push-left", effects::Generator::Left},
    {"push-right", effects::Generator::Right},
    {"push-up", effects::Generator::Up},
    {"push-down", effects::Generator::Down},
    {"whole", effects::Generator::Whole},
}};

}  // namespace

int cmdEffect(const CliArgs& a, QTextStream& out, QTextStream& err)
{
    a.allowOnly({"colors", "beat", "scene", "channel"});
    if (a.positional().size() != 3)
        throw UsageError(QStringLiteral("effect takes a project file and one of push-left, push-right, push-up, "
                                        "push-down, whole"));
    const QString path = a.positional()[1];
    // The pointer stays valid because lookUp returns a reference into the static table, not a
    // copy.
    const GeneratorName* gen = &lookUp(kGenerators, a.positional()[2], QStringLiteral("effect"));
    const uint8_t channel = whiteChannelOption(a) ? 1 : 0;
    // A beat of 0 writes no frame at all.
    const int beat = int(a.number(QStringLiteral("beat"), 1, 1000000));
    const QString colorsPath = a.text(QStringLiteral("colors"));
    const std::optional<qint64> scene = sceneArgument(a);

    qint64 padded = 0;
    const effects::ColourList colours = effects::load_cli(colorsPath, &padded);
    // A short colour list is not an error: the command goes on and tells how many colours were
    // filled in.
    if (padded > 0)
        err << "tavrino-cli: notice: \"" << colorsPath << "\" is shorter than the colour count it declares; " << padded
            << " missing colours are taken as black" << Qt::endl;
    auto p = load(path, err);
    chooseArgumentScene(*p, scene);
    effects::publish_frame_count(*p);

    // Sized after the load, as the frame size comes from the project.
    Frame canvas(size_t(p->frame_size()));
    const int written = p->runGenerator(gen->g, canvas, colours, beat, channel);
    effects::publish_frame_count(*p);
    // With no frames written the project file is left untouched, yet the command still reports "0
    // frames" and returns 0.
    if (written > 0)
        projectfile::savePrj(*p);
    out << "Wrote " << plural(qint64(written), "frame", "frames") << " (" << gen->name << ") into scene "
        << p->currentSceneIndex << " of " << path << "; the scene now has "
        << plural(qint64(p->frameCountShown), "frame", "frames");
    if (colours.empty())
        out << " (the colour list is empty)";
    out << Qt::endl;
    return 0;
}

}  // namespace cli
