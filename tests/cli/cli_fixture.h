#pragma once
// The fixture of the command-line tests that work on one project: a folder
// holding "show.mvx", made by tavrino-cli as a user makes it, and readers of
// what the commands left there.
#include "cli_run.h"
#include "document/Project.h"
#include "document/ProjectFile.h"
#include <QCryptographicHash>
#include <QDirIterator>
#include <memory>

class CliProjectTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    CliRun cli(const QStringList& args) { return run_cli(dir.path(), args); }
    QString path(const QString& name) const { return dir.filePath(name); }

    // tavrino-cli new show.mvx: rows × cols cells on a QX-B with WS2811 chips.
    void makeProject(int rows, int cols, const char* lamp = "RGB", int pointsPerPort = 30)
    {
        const CliRun r = cli({"new", "show.mvx", "--rows", QString::number(rows), "--cols", QString::number(cols),
                              "--model", "QX-B", "--points-per-port", QString::number(pointsPerPort), "--lamp", lamp,
                              "--chip", "WS2811"});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
    }

    std::unique_ptr<Project> open() { return projectfile::open(path("show.mvx"), CanvasGeometry{}).project; }
    std::vector<Frame> frames(int scene = 0) { return open()->scenes.at(size_t(scene)).frames; }

    // Every byte of the project: show.mvx and its dat folder.
    QByteArray digest()
    {
        QCryptographicHash h(QCryptographicHash::Sha1);
        QStringList names{path("show.mvx")};
        QDirIterator it(path("dat"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            names << it.next();
        names.sort();
        for (const QString& n : names) {
            QFile f(n);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << n.toStdString();
            h.addData(n.toUtf8());
            h.addData(f.readAll());
        }
        return h.result();
    }
};
