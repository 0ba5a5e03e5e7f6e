// Shapes the command files share: scene options, refusals of unknown
// words, plurals.
#include "cli/CliCommon.h"

namespace cli {

std::optional<qint64> sceneArgument(const CliArgs& a, const QString& name, qint64 max)
{
    // An empty result keeps "not given" apart from scene 0.
    if (!a.has(name))
        return std::nullopt;
    return a.number(name, 0, max);
}

int existingScene(const Project& p, qint64 scene)
{
    // Compared in 64 bits before narrowing, so a huge number can't wrap into a valid index. With 3
    // scenes, 0 to 2 pass; with none, every number is refused.
    if (scene < 0 || quint64(scene) >= p.scenes.size())
        throw TavrinoError(QStringLiteral("There is no scene %1; the project has %2 (counted from 0)")
                               .arg(scene)
                               .arg(p.scenes.size()));
    return int(scene);
}

int sceneOrDefault(const Project& p, std::optional<qint64> scene, int otherwise)
{
    return scene ? existingScene(p, *scene) : otherwise;
}

void chooseArgumentScene(Project& p, std::optional<qint64> scene)
{
    // Without an argument the project's current scene stays as it is.
    if (scene)
        p.chooseScene(existingScene(p, *scene));
}

QString alternatives(const QStringList& words)
{
    // An empty list gives an empty text, a single word itself; last() below needs a non-empty
    // list.
    if (words.size() < 2)
        return words.join(QString());
    return words.mid(0, words.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") + words.last();
}

UsageError notOneOf(const QString& what, const QString& word, const QStringList& words)
{
    return UsageError(QStringLiteral("%1: \"%2\" is not %3").arg(what, word, alternatives(words)));
}

QString plural(qint64 n, const char* one, const char* many)
{
    // Zero takes the plural form: "0 frames".
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

bool whiteChannelOption(const CliArgs& a)
{
    static constexpr const char* kChannels[] = {"rgb", "w"};
    // The result is compared with a position in kChannels, so the order of that list matters.
    return indexOf(kChannels, a.text(QStringLiteral("channel"), QStringLiteral("rgb")), QStringLiteral("--channel")) == 1;
}

}  // namespace cli
