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
    const QString kind = a.positional()[2];
    const GeneratorName* gen = nullptr;
    for (const GeneratorName& g : kGenerators)
        if (kind == QLatin1String(g.name))
            gen = &g;
    if (!gen)
        throw UsageError(QStringLiteral("effect: \"%1\" is not push-left, push-right, push-up, push-down or whole")
                             .arg(kind));
    const QString channelName = a.text(QStringLiteral("channel"), QStringLiteral("rgb"));
    if (channelName != QLatin1String("rgb") && channelName != QLatin1String("w"))
        throw UsageError(QStringLiteral("--channel: \"%1\" is not rgb or w").arg(channelName));
    // A beat of 0 writes no frame at all.
    const int beat = int(a.number(QStringLiteral("beat"), 1, 1000000));
    const QString colorsPath = a.text(QStringLiteral("colors"));
    const bool hasScene = a.has(QStringLiteral("scene"));
    const int scene = hasScene ? int(a.number(QStringLiteral("scene"), 0, 1 << 30)) : 0;

    qint64 padded = 0;
    const effects::ColourList colours = effects::load_cli(colorsPath, &padded);
    if (padded > 0)
        err << "tavrino-cli: notice: \"" << colorsPath << "\" is shorter than the colour count it declares; " << padded
            << " missing colours are taken as black" << Qt::endl;
    auto p = load(path, err);
    if (hasScene) {
        if (size_t(scene) >= p->scenes.size())
            throw TavrinoError(QStringLiteral("There is no scene %1; the project has %2 (counted from 0)")
                                   .arg(scene)
                                   .arg(p->scenes.size()));
        p->currentSceneIndex = scene;
    }
    const uint8_t channel = channelName == QLatin1String("w") ? 1 : 0;
    effects::publish_frame_count(*p);

    Frame canvas(size_t(p->frame_size()));
    const int written = effects::run_generator(gen->g, *p, canvas, colours, beat, channel);
    effects::publish_frame_count(*p);
    if (written > 0)
        projectfile::savePrj(*p);
    out << "Wrote " << written << (written == 1 ? " frame" : " frames") << " (" << gen->name << ") into scene "
        << p->currentSceneIndex << " of " << path << "; the scene now has " << p->frameCountShown
        << (p->frameCountShown == 1 ? " frame" : " frames");
    if (colours.empty())
        out << " (the colour list is empty)";
    out << Qt::endl;
    return 0;
}

}  // namespace cli
