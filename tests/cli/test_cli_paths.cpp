// Projects named as users type them: from another working folder, by a
// relative path with folders, "./" and "../", spaces, Chinese and a link on
// the way. Every command that says it saved did: the files hold the change
// and nothing staged is left beside them.
#include "document/Project.h"
#include "document/ProjectFile.h"
#include "effects/ColourEffects.h"
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "cli_run.h"

namespace {

QStringList leftovers(const QString& dir)
{
    QStringList found;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (f.endsWith(QLatin1String(".part")) || f.endsWith(QLatin1String(".saving")) || f.endsWith(QLatin1String(".old")))
            found << f;
    }
    return found;
}

TEST(CliPaths, EverySavingCommandLandsFromAnyFolder)
{
    QTemporaryDir tmp;
    const QString root = tmp.filePath(QStringLiteral("工作 dir"));
    // One folder per project: projects sharing a folder would share "dat".
    auto show = [&](int k) { return root + QStringLiteral("/show 一楼 %1").arg(k); };
    for (int k = 1; k <= 4; ++k)
        QDir().mkpath(show(k));
    QDir().mkpath(root + QStringLiteral("/other"));
    ASSERT_TRUE(QFile::link(show(4), root + QStringLiteral("/link")));
    const QString colours = tmp.filePath(QStringLiteral("c.cli"));
    effects::save_cli(colours, {{200, 0, 0, 0}, {0, 0, 100, 0}});

    struct Naming {
        const char* name;
        QString cwd, project, folder;
    } namings[] = {
        {"folder/file", root, QStringLiteral("show 一楼 1/p.mvx"), show(1)},
        {"./file", show(2), QStringLiteral("./p.mvx"), show(2)},
        {"../folder/file", root + QStringLiteral("/other"), QStringLiteral("../show 一楼 3/p.mvx"), show(3)},
        {"link/file", root, QStringLiteral("link/p.mvx"), show(4)},
    };
    for (const Naming& n : namings) {
        SCOPED_TRACE(n.name);
        const QString file = QDir(n.folder).filePath(QStringLiteral("p.mvx"));
        const QStringList steps[] = {
            {"new", n.project, "--rows", "8", "--cols", "10", "--model", "QX-B", "--points-per-port", "30", "--lamp",
             "RGB", "--chip", "WS2811"},
            {"wire", n.project, "area", "--mode", "1", "--from", "0,0", "--to", "10,4"},
            {"pattern", n.project, "walk"},
            {"effect", n.project, "whole", "--colors", colours, "--beat", "2"},
            {"frames", n.project, "multiply", "--from", "1", "--to", "2", "--times", "3"},
            {"text", n.project, "--text", "A", "--direction", "left", "--ticks", "4"},
            {"frames", n.project, "delete", "--from", "1", "--to", "1"},
        };
        QString info;
        for (const QStringList& args : steps) {
            SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
            const CliRun r = run_cli_in(n.cwd, args);
            ASSERT_EQ(r.code, 0) << r.err.toStdString();
            EXPECT_TRUE(leftovers(n.folder).isEmpty()) << leftovers(n.folder).join(QLatin1Char(' ')).toStdString();
            // The change is in the files, read from here by their full path.
            const CliRun now = run_cli_in(tmp.path(), {"info", file});
            ASSERT_EQ(now.code, 0) << now.err.toStdString();
            EXPECT_NE(now.out, info);
            info = now.out;
        }
        EXPECT_TRUE(info.contains(QStringLiteral("controller 0 port 0: 30 points"))) << info.toStdString();
        const auto loaded = projectfile::open(file, CanvasGeometry{});
        EXPECT_TRUE(info.contains(QStringLiteral("scene 0: %1 frames").arg(loaded.project->currentScene().frames.size())));
        EXPECT_EQ(loaded.project->filePath, file);
    }
    // Nothing was written where the commands ran.
    EXPECT_EQ(QDir(root + QStringLiteral("/other")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
}

}  // namespace
