// One route for frame edits: each row runs once through tavrino-cli and once
// through the document edits the windows call, from the same saved project,
// and both must leave the same scenes and the same saved files, byte for byte.
#include "cli_run.h"
#include "document/Project.h"
#include "document/ProjectFile.h"
#include "frames/WhiteChannel.h"
#include "viewed_project.h"
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

namespace {

// A frame holds 12 cells (3 x 4). The same two constants size the frames and the project made by
// `new`, so change them only together with both uses.
constexpr int kRows = 3, kCols = 4;
// The name holds a space and Chinese characters, so every row also carries such a path through the
// command line, the file names and the reading back.
const QString kName = QStringLiteral("演出 show.mvx");

// Frame c: every other cell grey (what the RGB-to-W rules convert), the rest
// coloured; white set everywhere (what the W-to-RGB rules convert).
Frame pattern(char c)
{
    Frame f(size_t(kRows * kCols));
    for (size_t i = 0; i < f.size(); ++i) {
        // For 'A' (65) cell 0 becomes 65, 65, 65 with white 65, and cell 1 becomes 72, 73, 74 with
        // white 64. The largest value, for 'R' in cell 11, is 161, so no byte wraps, and cell 0
        // alone tells every letter's frame apart.
        const uint8_t v = uint8_t(c + 7 * i);
        f[i] = i % 2 ? Colour{v, uint8_t(v + 1), uint8_t(v + 2), uint8_t(c - i)} : Colour{v, v, v, uint8_t(c + i)};
    }
    return f;
}

CanvasGeometry canvas()
{
    CanvasGeometry c;
    c.pointSize = 8;
    return c;
}

// Every file under `folder`, by its name there.
QMap<QString, QByteArray> files(const QString& folder)
{
    // The map sorts by name, so two folders compare equal whatever order the directory iterator
    // finds their files in. Hidden files count too, so one left behind by only one route shows up.
    QMap<QString, QByteArray> all;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        // EXPECT rather than ASSERT, because an ASSERT can only return from a void function.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        all.insert(QDir(folder).relativeFilePath(path), f.readAll());
    }
    return all;
}

void copyFolder(const QString& from, const QString& to)
{
    for (auto [name, bytes] : files(from).asKeyValueRange()) {
        const QString path = QDir(to).filePath(name);
        // Names from files() may contain subfolders. This also creates the target folder itself,
        // which the test does not make beforehand.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
}

// Names the first file that differs between two folders' contents.
std::string firstDifference(const QMap<QString, QByteArray>& a, const QMap<QString, QByteArray>& b)
{
    // Comparing the names first guarantees that b.value(name) below finds a real entry and not the
    // empty default. An empty result means the contents are equal.
    if (a.keys() != b.keys())
        return "the files differ: " + a.keys().join(' ').toStdString() + " / " + b.keys().join(' ').toStdString();
    for (auto [name, bytes] : a.asKeyValueRange())
        if (bytes != b.value(name))
            return name.toStdString() + " differs";
    return {};
}

// Plain vectors of frames let == compare two projects by frame content and order alone.
std::vector<std::vector<Frame>> scenesOf(const Project& p)
{
    std::vector<std::vector<Frame>> out;
    for (const auto& s : p.scenes)
        out.emplace_back(s.frames.begin(), s.frames.end());
    return out;
}

struct Route {
    const char* name;
    QStringList cli;  // the file name goes second
    // What the windows call: the frame dialogs take frame numbers as typed,
    // the timeline's menu 0-based ranges, the scene tree chooses the scene.
    std::function<void(Project&)> window;
};

using frames::WhiteRule;

// Command line frame numbers count from 1 and include both ends, so --from 5 --to 3 is
// cutFrames(4, 2) on the 0-based side. Scene numbers count from 0 on both sides. Several rows give
// the range backwards on purpose.
const Route kRoutes[] = {
    {"delete 4 to 2", {"frames", "delete", "--from", "4", "--to", "2"},
     [](Project& p) { p.deleteTypedFrames(4, 2); }},
    {"delete in scene 1", {"frames", "delete", "--from", "2", "--to", "2", "--scene", "1"},
     [](Project& p) {
         p.chooseScene(1);
         p.deleteTypedFrames(2, 2);
     }},
    {"cut 5 to 3, paste before 1", {"frames", "cut", "--from", "5", "--to", "3", "--before", "1"},
     [](Project& p) {
         p.cutFrames(4, 2);
         // The flag chooses the side: true pastes before the typed frame, false after it.
         p.pasteTypedFrames(1, true);
     }},
    {"copy 2 to 3, paste after 5", {"frames", "copy", "--from", "2", "--to", "3", "--after", "5"},
     [](Project& p) {
         p.copyFrames(1, 2);
         p.pasteTypedFrames(5, false);
     }},
    {"cut scene 0 into scene 1", {"frames", "cut", "--from", "2", "--to", "4", "--before", "2", "--into-scene", "1"},
     [](Project& p) {
         // No scene is chosen before this cut, so the row relies on a loaded project starting in
         // scene 0. The switch must come between cut and paste, since neither call takes a scene.
         p.cutFrames(1, 3);
         p.chooseScene(1);
         p.pasteTypedFrames(2, true);
     }},
    {"cut scene 1 into scene 0",
     {"frames", "cut", "--scene", "1", "--from", "1", "--to", "2", "--after", "5", "--into-scene", "0"},
     [](Project& p) {
         p.chooseScene(1);
         p.cutFrames(0, 1);
         p.chooseScene(0);
         p.pasteTypedFrames(5, false);
     }},
    {"copy scene 1 into scene 0",
     {"frames", "copy", "--scene", "1", "--from", "3", "--to", "3", "--before", "1", "--into-scene", "0"},
     [](Project& p) {
         p.chooseScene(1);
         p.copyFrames(2, 2);
         p.chooseScene(0);
         p.pasteTypedFrames(1, true);
     }},
    {"multiply 2 to 3 by 3", {"frames", "multiply", "--from", "2", "--to", "3", "--times", "3"},
     [](Project& p) { p.multiplyFrames(1, 2, 3); }},
    {"multiply in scene 1", {"frames", "multiply", "--from", "3", "--to", "1", "--times", "2", "--scene", "1"},
     [](Project& p) {
         p.chooseScene(1);
         // Frames 3 down to 1 are the whole of scene 1 (PQR), given backwards; the last argument
         // is the number of times.
         p.multiplyFrames(2, 0, 2);
     }},
    {"rgb-to-w", {"white", "rgb-to-w", "--from", "2", "--to", "4"},
     [](Project& p) { p.convertWhite(WhiteRule::RgbToW, 1, 3); }},
    {"rgb-to-w-keep", {"white", "rgb-to-w-keep", "--from", "5", "--to", "1"},
     [](Project& p) { p.convertWhite(WhiteRule::RgbToWKeep, 0, 4); }},
    {"w-to-rgb", {"white", "w-to-rgb", "--from", "3", "--to", "3"},
     [](Project& p) { p.convertWhite(WhiteRule::WToRgb, 2, 2); }},
    {"w-to-rgb-keep in scene 1", {"white", "w-to-rgb-keep", "--from", "1", "--to", "2", "--scene", "1"},
     [](Project& p) {
         p.chooseScene(1);
         p.convertWhite(WhiteRule::WToRgbKeep, 0, 1);
     }},
};

TEST(FrameRoutes, CommandLineAndWindowsLeaveTheSameProject)
{
    // The starting project: scene 0 ABCDE, scene 1 PQR.
    QTemporaryDir root;
    const QString start = root.filePath(QStringLiteral("start"));
    QDir().mkpath(start);
    const CliRun made = run_cli(start, {"new", kName, "--rows", QString::number(kRows), "--cols",
                                        QString::number(kCols), "--model", "QX-B", "--points-per-port", "30",
                                        "--lamp", "RGBW", "--chip", "WS2811"});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    {
        auto p = projectfile::open(QDir(start).filePath(kName), canvas()).project;
        // Replaces whatever scenes `new` made with two empty ones, so the letters pushed below are
        // the only frames.
        p->scenes.assign(2, {});
        for (char c : std::string("ABCDE"))
            p->scenes[0].frames.push_back(pattern(c));
        for (char c : std::string("PQR"))
            p->scenes[1].frames.push_back(pattern(c));
        projectfile::savePrj(*p);
    }
    // Kept to prove that each row edits something; otherwise an edit ignored by both routes would
    // pass as equal.
    const QMap<QString, QByteArray> before = files(start);

    int n = 0;
    for (const Route& r : kRoutes) {
        SCOPED_TRACE(r.name);
        const QString byCli = root.filePath(QStringLiteral("cli %1").arg(n));
        // Only this second use advances n, so a row's two folders share a number, and no row sees
        // another's edits.
        const QString byWindow = root.filePath(QStringLiteral("window %1").arg(n++));
        copyFolder(start, byCli);
        copyFolder(start, byWindow);

        QStringList args = r.cli;
        args.insert(1, kName);
        const CliRun run = run_cli(byCli, args);
        // A failed command ends the whole test here, while the EXPECTs further down let the
        // remaining rows run.
        ASSERT_EQ(run.code, 0) << run.err.toStdString();

        ViewedProject window;
        window.load(QDir(byWindow).filePath(kName));
        r.window(window);
        projectfile::savePrj(window);

        const QMap<QString, QByteArray> cliFiles = files(byCli), windowFiles = files(byWindow);
        EXPECT_NE(cliFiles, before) << "the row changes nothing";
        EXPECT_EQ(firstDifference(cliFiles, windowFiles), "");
        auto fromCli = projectfile::open(QDir(byCli).filePath(kName), canvas()).project;
        // The command line's scenes are read back from disk but the window's come from memory, so
        // this also catches frames that saving would lose or alter.
        EXPECT_TRUE(scenesOf(*fromCli) == scenesOf(window)) << "the scenes differ";
    }
}

}  // namespace
