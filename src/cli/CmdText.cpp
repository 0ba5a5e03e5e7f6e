/*
 * Draws a moving text into frames of the project's grid size and appends them to a scene. The
 * options fill a TextMotion for the movement and a TextLook for colours and font, and capture_text
 * turns both into frames. Option values are checked before the project is opened; an empty text or
 * a grid without cells is refused after loading. Saving comes last, so a run that throws earlier
 * leaves the file unchanged.
 */
#include "cli/CliCommon.h"
#include "document/ProjectFile.h"
#include "document/ProjectOutputs.h"
#include "effects/TextScroll.h"
#include <QFontDatabase>
#include <array>

namespace cli {

namespace {

struct DirectionName {
    const char* name;
    effects::TextDirection d;
};

// The words of --direction; the matched word is printed again in the report.
constexpr std::array<DirectionName, 4> kDirections{{
    {"left", effects::TextDirection::Left},
    {"right", effects::TextDirection::Right},
    {"up", effects::TextDirection::Up},
    {"down", effects::TextDirection::Down},
}};

QColor hex_colour(const CliArgs& a, const QString& name, const QColor& def)
{
    if (!a.has(name))
        return def;
    const QString s = a.text(name);
    // The ASCII test must stand before isxdigit, which is defined only for unsigned char values
    // and EOF; the && skips the call for other characters.
    bool ok = s.size() == 6;
    for (QChar c : s)
        ok = ok && c.unicode() < 128 && isxdigit(c.toLatin1());
    if (!ok)
        throw UsageError(QStringLiteral("--%1: \"%2\" is not a colour RRGGBB (six hexadecimal digits)").arg(name, s));
    // Six checked digits always convert. "FF8000" gives red 255, green 128 and blue 0, and fromRgb
    // makes the colour opaque.
    return QColor::fromRgb(QRgb(s.toUInt(nullptr, 16)));
}

int offset_number(const CliArgs& a)
{
    if (!a.has(QStringLiteral("offset")))
        return 0;
    const QString s = a.text(QStringLiteral("offset"));
    bool ok = false;
    const int v = s.toInt(&ok);
    // toInt alone would take "+5" and surrounding spaces; the last two tests refuse them. -50 and
    // 50 themselves are allowed.
    if (!ok || v < -50 || v > 50 || s.contains(QLatin1Char('+')) || s.contains(QLatin1Char(' ')))
        throw UsageError(QStringLiteral("--offset: \"%1\" is not a whole number from -50 to 50").arg(s));
    return v;
}

}  // namespace

int cmdText(const CliArgs& a, QTextStream& out, QTextStream& err)
{
    a.allowOnly({"text", "direction", "ticks", "speed", "offset", "font", "size", "color", "background", "scene"});
    if (a.positional().size() != 2)
        throw UsageError(QStringLiteral("text takes one project file"));
    const QString path = a.positional()[1];
    const QString text = a.text(QStringLiteral("text"));
    // The whole table entry is kept: the motion needs its direction, the report its name.
    const DirectionName* dir = &lookUp(kDirections, a.text(QStringLiteral("direction")), QStringLiteral("--direction"));
    const int ticks = int(a.number(QStringLiteral("ticks"), 1, 1000000));
    effects::TextMotion m;
    m.direction = dir->d;
    m.speed = a.has(QStringLiteral("speed")) ? int(a.number(QStringLiteral("speed"), 0, 100)) : 0;
    m.offset = offset_number(a);
    effects::TextLook look;
    look.color = hex_colour(a, QStringLiteral("color"), Qt::white);
    look.background = hex_colour(a, QStringLiteral("background"), Qt::black);
    if (a.has(QStringLiteral("font"))) {
        const QString family = a.text(QStringLiteral("font"));
        // Qt silently substitutes another font for an unknown family, so a misspelt name would
        // otherwise give text in the wrong face.
        if (!QFontDatabase::families().contains(family, Qt::CaseInsensitive))
            throw TavrinoError(QStringLiteral("The font \"%1\" is not installed").arg(family));
        look.font.setFamily(family);
    }
    if (a.has(QStringLiteral("size")))
        look.font.setPixelSize(int(a.number(QStringLiteral("size"), 1, 1000)));
    const std::optional<qint64> scene = sceneArgument(a);

    auto p = load(path, err);
    // Sets the current scene, which the append and the report below rely on.
    chooseArgumentScene(*p, scene);
    if (text.isEmpty())
        throw TavrinoError(QStringLiteral("The text is empty: no frames were captured"));
    // A grid without cells is refused here, before capture_text is given its columns and rows.
    if (p->frame_size() <= 0)
        throw TavrinoError(QStringLiteral("The project's grid has no cells: no frames were captured"));
    std::vector<Frame> frames = effects::capture_text(p->grid.columns, p->grid.rows, text, m, look, ticks);
    // Taken now because the vector is moved into the project on the next line and must not be
    // asked for its size after that.
    const size_t added = frames.size();
    p->appendFrames(QStringLiteral("Text"), p->currentSceneIndex, std::move(frames));
    effects::publish_frame_count(*p);
    projectfile::savePrj(*p);
    out << "Captured " << plural(qint64(added), "frame", "frames") << " of text (" << dir->name << ", "
        << look.font.family() << " " << look.font.pixelSize() << " px) into scene " << p->currentSceneIndex << " of " << path
        << "; the scene now has " << plural(qint64(p->frameCountShown), "frame", "frames") << Qt::endl;
    return 0;
}

}  // namespace cli
