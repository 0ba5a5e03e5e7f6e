// Two projects made in one folder on the command line: the second is
// refused before anything is written, and the first still opens unchanged.
#include "document/Project.h"
#include "document/ProjectFile.h"
#include <QDirIterator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include "cli_run.h"

namespace {

// Runs the command line twice in one temporary folder and compares the whole folder before and
// after the second run. The first project is made and wired, then a snapshot maps each file's
// relative path to its bytes. The refused command must leave that map equal, and the first project
// is then opened to check its wiring.
QStringList newArgs(const QString& file, int rows)
{
    return {QStringLiteral("new"), file, QStringLiteral("--rows"), QString::number(rows), QStringLiteral("--cols"),
            QStringLiteral("5"), QStringLiteral("--model"), QStringLiteral("QX-B"), QStringLiteral("--points-per-port"),
            QStringLiteral("30"), QStringLiteral("--lamp"), QStringLiteral("RGB"), QStringLiteral("--chip"),
            QStringLiteral("WS2811")};
}

// Comparing two of these maps shows added, removed and changed files alike; hidden files count
// too, but an empty folder does not show.
std::map<QString, QByteArray> everyFile(const QString& dir)
{
    std::map<QString, QByteArray> out;
    for (QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        QFile f(it.next());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        out[QDir(dir).relativeFilePath(f.fileName())] = f.readAll();
    }
    return out;
}

}  // namespace

TEST(CliDataOwner, ASecondProjectInTheSameFolderIsRefused)
{
    QTemporaryDir dir;
    CliRun r = run_cli(dir.path(), newArgs(QStringLiteral("a.mvx"), 4));
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = run_cli(dir.path(), {"wire", "a.mvx", "area", "--mode", "1", "--from", "0,0", "--to", "5,4"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const auto first = everyFile(dir.path());
    ASSERT_TRUE(first.count(QStringLiteral("dat/owner.txt")));

    r = run_cli(dir.path(), newArgs(QStringLiteral("b.mvx"), 6));
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("a.mvx"))) << r.err.toStdString();
    EXPECT_EQ(everyFile(dir.path()), first) << "nothing was written";

    CanvasGeometry geometry;
    const auto loaded = projectfile::open(dir.filePath(QStringLiteral("a.mvx")), geometry);
    // The area from 0,0 to 5,4 covers 5 x 4 = 20 cells, which fit on port 0 with its limit of 30.
    EXPECT_EQ(loaded.project->controllers.at(0)->pointCount(0), 20);
}
