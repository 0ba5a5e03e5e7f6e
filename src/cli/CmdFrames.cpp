/*
 * Edits the frames of a project's scenes: one command deletes, multiplies, copies or cuts a range,
 * the other converts a range between the RGB and white channels. Both read their options, load the
 * project, change it in memory, save it and then report, so an edit that throws leaves the project
 * file as it was. Copy and cut go through the project's frame clipboard and paste in the same run.
 * Both commands run inside translated, which rewords frame refusals in the configured language.
 */
#include "cli/CliCommon.h"
#include "frames/FrameOps.h"
#include "frames/WhiteChannel.h"
#include "document/ProjectFile.h"
#include "model/Settings.h"
#include <array>

namespace cli {

namespace {

// Frame refusals are told in the language of config.ini, as the window would.
QString language()
{
    return settings::readConfig(settings::configToRead()).languageCode;
}

// Upper bound for typed frame and scene numbers, 2 to the power of 40. It leaves sums such as hi -
// lo + 1 far from 64-bit overflow.
constexpr qint64 kMaxNumber = qint64(1) << 40;

// Needs the loaded project. An option left out gives def, which is the current scene for --scene
// and the chosen --scene for --into-scene.
int sceneOption(const CliArgs& a, const Project& p, const QString& name, int def)
{
    return sceneOrDefault(p, sceneArgument(a, name, kMaxNumber), def);
}

QString frameCount(qint64 n)
{
    return plural(n, "frame", "frames");
}

// Delete and Multiply work on the range in place; Copy and Cut fill the clipboard and also need a
// paste place.
enum class Operation { Delete, Multiply, Copy, Cut };

struct OperationName {
    const char* name;
    Operation value;
};

// The words accepted after the project file. The usage error in framesCommand lists them again, so
// a new entry needs adding there too.
constexpr std::array<OperationName, 4> kOperations{{
    {"delete", Operation::Delete},
    {"multiply", Operation::Multiply},
    {"copy", Operation::Copy},
    {"cut", Operation::Cut},
}};

// Where to paste: k is the frame number as typed, and before tells which side of it.
struct PastePlace {
    qint64 k = 0;
    bool before = true;
};

PastePlace pastePlace(const CliArgs& a)
{
    // The two flags are equal when both options are given and when neither is, so one comparison
    // refuses both cases.
    const bool b = a.has(QStringLiteral("before")), f = a.has(QStringLiteral("after"));
    if (b == f)
        throw UsageError(QStringLiteral("give one of --before K or --after K"));
    const QString name = b ? QStringLiteral("before") : QStringLiteral("after");
    return {a.number(name, 0, kMaxNumber), b};
}

int framesCommand(const CliArgs& a, QTextStream& out, QTextStream& err)
{
    if (a.positional().size() != 3)
        throw UsageError(QStringLiteral("frames takes a project file and one of delete, multiply, copy, cut"));
    const QString path = a.positional()[1];
    const Operation op = lookUp(kOperations, a.positional()[2], QStringLiteral("frames")).value;
    if (op == Operation::Delete || op == Operation::Multiply) {
        const bool mul = op == Operation::Multiply;
        // Allowing --times for multiply alone makes "frames delete --times 3" an error instead of
        // silently ignoring the option.
        a.allowOnly(mul ? QSet<QString>{"from", "to", "times", "scene"} : QSet<QString>{"from", "to", "scene"});
        const qint64 s = a.number(QStringLiteral("from"), 0, kMaxNumber);
        const qint64 e = a.number(QStringLiteral("to"), 0, kMaxNumber);
        // 0 would delete the range, which is "frames delete"'s job.
        const qint64 m = mul ? a.number(QStringLiteral("times"), 1, frames::kMaxFrames) : 0;
        auto p = load(path, err);
        const int scene = sceneOption(a, *p, QStringLiteral("scene"), p->currentSceneIndex);
        // A reference, so the size printed at the end is the one after the edit.
        const auto& list = p->scenes[size_t(scene)].frames;
        // The ends may be typed in either order. lo and hi serve only the report here; the edit
        // receives s and e as typed.
        const qint64 lo = std::min(s, e), hi = std::max(s, e);
        // The two calls count differently: multiplyFrames takes indices from 0, deleteTypedFrames
        // the typed numbers from 1. For --from 3 --to 5 they receive 2, 4 and 3, 5.
        if (mul)
            p->multiplyFrames(scene, s - 1, e - 1, m);
        else
            p->deleteTypedFrames(scene, s, e);
        projectfile::savePrj(*p);
        if (mul)
            out << "Multiplied frames " << lo << " to " << hi << " by " << m << " in scene " << scene << " of " << path;
        else
            out << "Deleted frames " << lo << " to " << hi << " (" << frameCount(hi - lo + 1)
                << ") from scene " << scene << " of " << path;
        out << "; the scene now has " << frameCount(qint64(list.size())) << Qt::endl;
        return 0;
    }
    const bool cut = op == Operation::Cut;
    a.allowOnly({"from", "to", "before", "after", "scene", "into-scene"});
    const qint64 s = a.number(QStringLiteral("from"), 0, kMaxNumber);
    const qint64 e = a.number(QStringLiteral("to"), 0, kMaxNumber);
    const PastePlace place = pastePlace(a);
    auto p = load(path, err);
    const int from = sceneOption(a, *p, QStringLiteral("scene"), p->currentSceneIndex);
    const int into = sceneOption(a, *p, QStringLiteral("into-scene"), from);
    // When both scenes are the same, source and target refer to one vector. Both sizes are read
    // only after the paste.
    const auto& source = p->scenes[size_t(from)].frames;
    const auto& target = p->scenes[size_t(into)].frames;
    if (cut)
        p->cutFrames(from, s - 1, e - 1);
    else
        p->copyFrames(from, s - 1, e - 1);
    // Counted from the clipboard rather than from s and e, so the report tells what was really
    // taken.
    const qint64 n = qint64(p->frameClipboard.size());
    const QString side = place.before ? QStringLiteral("before") : QStringLiteral("after");
    if (n == 0) {
        // Only a copy whose end lies before its start gets here: it copies
        // and pastes nothing, like the dialogs.
        out << "Copied no frames (frame " << e << " comes before frame " << s << "); " << path << " is unchanged"
            << Qt::endl;
        return 0;
    }
    // Runs after the cut, so within one scene K counts in what the cut has left. With frames 1 and
    // 2 of five cut, --after 3 means the former frame 5.
    p->pasteTypedFrames(into, place.k, place.before);
    projectfile::savePrj(*p);
    // A copy with reversed ends has already returned, so only a cut needs its ends sorted for the
    // report.
    const qint64 lo = cut ? std::min(s, e) : s, hi = cut ? std::max(s, e) : e;
    out << (cut ? "Cut" : "Copied") << " frames " << lo << " to " << hi << " (" << frameCount(n)
        << ") of scene " << from << " and pasted them " << side << " frame " << place.k << " of scene " << into
        << " in " << path << "; scene " << into << " now has " << frameCount(qint64(target.size()));
    if (into != from)
        out << ", scene " << from << " " << frameCount(qint64(source.size()));
    out << Qt::endl;
    return 0;
}

struct RuleName {
    const char* name;
    frames::WhiteRule rule;
};

constexpr std::array<RuleName, 4> kRules{{
    {"rgb-to-w", frames::WhiteRule::RgbToW},
    {"rgb-to-w-keep", frames::WhiteRule::RgbToWKeep},
    {"w-to-rgb", frames::WhiteRule::WToRgb},
    {"w-to-rgb-keep", frames::WhiteRule::WToRgbKeep},
}};

int whiteCommand(const CliArgs& a, QTextStream& out, QTextStream& err)
{
    a.allowOnly({"from", "to", "scene"});
    if (a.positional().size() != 3)
        throw UsageError(
            QStringLiteral("white takes a project file and one of rgb-to-w, rgb-to-w-keep, w-to-rgb, w-to-rgb-keep"));
    const QString path = a.positional()[1];
    // The pointer leads into a constant table with static storage, so it stays valid for the
    // report at the end.
    const RuleName* rule = &lookUp(kRules, a.positional()[2], QStringLiteral("white"));
    const qint64 s = a.number(QStringLiteral("from"), 0, kMaxNumber);
    const qint64 e = a.number(QStringLiteral("to"), 0, kMaxNumber);
    auto p = load(path, err);
    const int scene = sceneOption(a, *p, QStringLiteral("scene"), p->currentSceneIndex);
    const qint64 lo = std::min(s, e), hi = std::max(s, e);
    // Sorted ends are passed here, changed from counting from 1 to counting from 0: --from 5 --to
    // 2 becomes 1 and 4.
    p->convertWhite(scene, rule->rule, lo - 1, hi - 1);
    projectfile::savePrj(*p);
    out << "Converted frames " << lo << " to " << hi << " (" << rule->name << ") in scene " << scene << " of " << path
        << Qt::endl;
    return 0;
}

// Refusals in the configured language; everything else as it is.
template <typename F>
int translated(F f)
{
    // The configured language is read only once a refusal has occurred. The reworded text leaves
    // as a TavrinoError, which run turns into exit code 1.
    try {
        return f();
    } catch (const frames::FrameRefusal& e) {
        throw TavrinoError(e.text(language()));
    }
}

}  // namespace

int cmdFrames(const CliArgs& a, QTextStream& out, QTextStream& err)
{
    return translated([&] { return framesCommand(a, out, err); });
}

int cmdWhite(const CliArgs& a, QTextStream& out, QTextStream& err)
{
    return translated([&] { return whiteCommand(a, out, err); });
}

}  // namespace cli
