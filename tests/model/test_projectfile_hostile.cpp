// Hostile project files, made in the test: each is refused with a message
// naming the file and what is wrong, and the open project stays as it was;
// the ones a reader may take (LF line ends, odd but valid text) load.
#include "layout/LayoutCheck.h"
#include "test_projectfile_util.h"
#include "viewed_project.h"
#include <QTemporaryDir>
#include <functional>

using namespace pftest;
using namespace projectfile;

namespace {

// A saved project in its own temporary folder, which is deleted with the fixture. The test bodies
// damage the files on disk and then load them, so what the constructor puts in (two points on one
// port, one frame, a remark) fixes the numbers the damage cases play against.
struct Fixture {
    QTemporaryDir tmp;
    QString path;
    Fixture()
    {
        path = tmp.filePath(QStringLiteral("show.mvx"));
        auto p = blank(4, 5);
        addPoint(*p, 0, 0, 1, 1);
        addPoint(*p, 0, 0, 2, 3);
        p->currentScene().frames.push_back(frame(*p, 1));
        // Two characters, four bytes in GBK, and the last thing in the text: the odd-text cases
        // cut exactly those four bytes off to put another remark in.
        p->controllerType.remark = QStringLiteral("一楼");
        savePrj(*p, path);
    }
    QByteArray text() const { return readFile(path); }
    // Replaces a file of the project whole. The file is closed on return, so a load right after it
    // sees every byte. A failed ASSERT leaves only this function; the calling test goes on.
    void write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(tmp.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
};

// A window's project that a refused open must leave alone.
struct OpenProject {
    ViewedProject p;
    OpenProject()
    {
        p.tools().canvas.panelWidth = 400;
        p.tools().canvas.panelHeight = 300;
        p.filePath = QStringLiteral("/elsewhere/keep.mvx");
        p.currentScene().frames.push_back(Frame(3));
    }
    void expectUnchanged() const
    {
        EXPECT_EQ(p.filePath, QStringLiteral("/elsewhere/keep.mvx"));
        EXPECT_EQ(p.scenes[0].frames.size(), 1u);
        // The window starts without controllers while the fixture's project has one with points,
        // so a load that stopped halfway would show here.
        EXPECT_TRUE(p.controllers.empty());
    }
};

TEST(ProjectFileHostile, TruncationAtEveryLineIsRefusedOrReadConsistently)
{
    Fixture f;
    // Read once before the loop, because each round overwrites the file this text came from.
    const QList<QByteArray> l = lines(f.text());
    int refused = 0;
    // Stops one short of the full text: with N lines, rounds 0 to N - 2 must be refused and round
    // N - 1, which drops only the remark line, must load. That gives the N - 1 refusals counted at
    // the end.
    for (qsizetype k = 0; k < l.size(); ++k) {
        SCOPED_TRACE(k);
        f.write(QStringLiteral("show.mvx"), l.mid(0, k).join("\r\n"));
        OpenProject window;
        try {
            open_into(window.p, f.path);
            // Only a cut inside the remark may load.
            EXPECT_GE(k, l.size() - 1);
            EXPECT_TRUE(check_layout(window.p).isEmpty());
        } catch (const FileFormatError& e) {
            ++refused;
            EXPECT_TRUE(e.message().contains(f.path)) << e.message().toStdString();
            window.expectUnchanged();
        }
    }
    EXPECT_EQ(refused, l.size() - 1);
}

TEST(ProjectFileHostile, RefusedWithAMessageAndNothingChanged)
{
    // Each case spoils a fresh fixture through its files alone. The binary junk passes its length,
    // 8, because its first byte is zero and would otherwise end the string at once, repeating the
    // empty file case.
    struct Case {
        const char* name;
        std::function<void(Fixture&)> spoil;
        QString expected;  // in the message
    } cases[] = {
        {"empty file", [](Fixture& f) { f.write(QStringLiteral("show.mvx"), {}); }, QStringLiteral("chip entry")},
        {"binary junk", [](Fixture& f) { f.write(QStringLiteral("show.mvx"), QByteArray("\x00\xff\xfe\x01junk", 8)); },
         QStringLiteral("chip entry")},
        {"negative rows",
         [](Fixture& f) {
             auto l = lines(f.text());
             l[4] = "-4";
             f.write(QStringLiteral("show.mvx"), l.join("\r\n"));
         },
         QStringLiteral("grid rows")},
        {"huge columns",
         [](Fixture& f) {
             auto l = lines(f.text());
             // Beyond the 32-bit range, whose largest value is 2147483647.
             l[5] = "99999999999";
             f.write(QStringLiteral("show.mvx"), l.join("\r\n"));
         },
         QStringLiteral("grid columns")},
        {"controllers beyond the port lines",
         [](Fixture& f) {
             auto l = lines(f.text());
             l[12] = "40";
             f.write(QStringLiteral("show.mvx"), l.join("\r\n"));
         },
         QStringLiteral("port lines")},
        {"frames beyond the scene file",
         [](Fixture& f) {
             auto l = lines(f.text());
             // The scene was saved with one frame, so its file is now one frame short.
             l[14] = "2";
             f.write(QStringLiteral("show.mvx"), l.join("\r\n"));
         },
         QStringLiteral("mov0.bin")},
        {"points file longer counts than bytes",
         [](Fixture& f) {
             auto l = lines(f.text());
             // The port has two points, so the count asks for one record more than the file holds.
             l[15] = "3";
             f.write(QStringLiteral("show.mvx"), l.join("\r\n"));
         },
         QStringLiteral("tcontroller.bin")},
        {"a folder for the project file",
         [](Fixture& f) {
             // The file has to go first, since a folder cannot be made under a name already in
             // use.
             QFile::remove(f.path);
             QDir().mkpath(f.path);
         },
         QStringLiteral("not a regular file")},
        {"a folder for the points file",
         [](Fixture& f) {
             QFile::remove(f.tmp.filePath(QStringLiteral("dat/tcontroller.bin")));
             QDir().mkpath(f.tmp.filePath(QStringLiteral("dat/tcontroller.bin")));
             auto l = lines(f.text());
             l[14] = "0";  // no frames: the points alone
             f.write(QStringLiteral("show.mvx"), l.join("\r\n"));
         },
         QStringLiteral("tcontroller.bin")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        c.spoil(f);
        OpenProject window;
        try {
            const LoadResult r = open_into(window.p, f.path);
            // The points file as a folder is "missing": the Part's notice.
            EXPECT_EQ(QLatin1String(c.name), QLatin1String("a folder for the points file"));
            EXPECT_TRUE(r.notices.contains(QStringLiteral("no file tcontroller.bin")));
            // This load succeeded and replaced the window's project, so the unchanged check below
            // does not apply.
            continue;
        } catch (const FileFormatError& e) {
            EXPECT_TRUE(e.message().contains(c.expected)) << e.message().toStdString();
            // Checks the folder rather than the project's path, because the file at fault may be
            // one under dat.
            EXPECT_TRUE(e.message().contains(f.tmp.path())) << e.message().toStdString();
        }
        window.expectUnchanged();
    }
}

TEST(ProjectFileHostile, OddButReadableTextLoads)
{
    // The invalid remark starts with 0x81, a GBK lead byte, followed by a space, which cannot be
    // its second byte: the lead byte becomes U+FFFD and the space is kept.
    struct Case {
        const char* name;
        std::function<QByteArray(const QByteArray&)> change;
        QString remark;
    } cases[] = {
        {"LF line ends", [](const QByteArray& t) { return QByteArray(t).replace("\r\n", "\n"); }, QStringLiteral("一楼")},
        {"invalid GBK in the remark", [](const QByteArray& t) { return t.left(t.size() - 4) + "\x81\x20ok"; },
         QStringLiteral("\uFFFD ok")},
        {"a remark of 10 000 characters",
         [](const QByteArray& t) { return t.left(t.size() - 4) + QByteArray(10000, 'x'); }, QString(10000, QLatin1Char('x'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // Only the text changes; the binary files stay as saved, so both points must still be
        // read.
        f.write(QStringLiteral("show.mvx"), c.change(f.text()));
        const auto r = open(f.path, panel());
        EXPECT_EQ(r.project->controllerType.remark, c.remark);
        EXPECT_EQ(r.project->controllers[0]->ports[0].points.size(), 2u);
        EXPECT_TRUE(check_layout(*r.project).isEmpty());
    }
}

}  // namespace
