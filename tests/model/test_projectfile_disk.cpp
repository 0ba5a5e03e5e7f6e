// The project file on disk: the "dat" folder, safe saving, hostile files.
#include "test_projectfile_util.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include "model/ViewSink.h"

using namespace pftest;
using namespace projectfile;

namespace {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every file below a folder, by relative path, with its bytes.
QMap<QString, QByteArray> snapshot(const QString& dir)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        out[QDir(dir).relativeFilePath(f)] = readFile(f);
    }
    return out;
}

std::unique_ptr<Project> withFrames(int frames, int seed)
{
    auto p = blank(8, 8);
    addPoint(*p, 0, 0, 1, 1);
    addPoint(*p, 0, 0, 1, 2);
    for (int k = 0; k < frames; ++k)
        p->currentScene().ZTcolor.push_back(frame(*p, seed + k));
    return p;
}

TEST(ProjectFileDisk, SaveCreatesTheDatFolderAndOpenReadsItBack)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("shows/hall/1.mvx"));
    QDir().mkpath(tmp.filePath(QStringLiteral("shows/hall")));
    auto p = withFrames(3, 1);
    p->p_savepath = path;
    savePrj(*p);
    EXPECT_EQ(snapshot(tmp.filePath(QStringLiteral("shows/hall"))).keys(),
              (QStringList{"1.mvx", "dat/mov0.bin", "dat/tcontroller.bin"}));
    EXPECT_EQ(datFolder(path), tmp.filePath(QStringLiteral("shows/hall/dat")));

    auto loaded = open(path, panel());
    EXPECT_EQ(loaded.project->p_savepath, path);
    EXPECT_EQ(loaded.project->currentScene().ZTcolor, p->currentScene().ZTcolor);
    EXPECT_EQ(loaded.project->Tcontroller[0]->get_dot_count(0), 2);
    EXPECT_TRUE(loaded.notices.isEmpty());
}

// A save that stops part-way, by cancel or by a write failure, leaves the
// previous project whole and no stray files.
TEST(ProjectFileDisk, AnInterruptedSaveKeepsThePreviousProject)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("1.mvx"));
    auto before = withFrames(4, 1);
    savePrj(*before, path);
    const auto saved = snapshot(tmp.path());

    auto after = withFrames(9, 50);
    after->Tcontroller_t.beiz = QStringLiteral("changed");
    int calls = 0;
    EXPECT_THROW(savePrj(*after, path, [&](qint64, qint64) { return ++calls < 4; }), OperationCancelled);
    EXPECT_EQ(snapshot(tmp.path()), saved);

    // A scene file that cannot be replaced (a folder stands in its way).
    after->add_scene();
    after->currentScene().ZTcolor.push_back(frame(*after, 7));
    ASSERT_TRUE(QDir().mkpath(tmp.filePath(QStringLiteral("dat/mov1.bin/x"))));
    const auto saved2 = snapshot(tmp.path());
    try {
        savePrj(*after, path);
        ADD_FAILURE() << "saved";
    } catch (const TavrinoError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("mov1.bin"))) << e.message().toStdString();
    }
    EXPECT_EQ(snapshot(tmp.path()), saved2);
}

TEST(ProjectFileDisk, AFileWhereTheDatFolderShouldBeIsAClearError)
{
    QTemporaryDir tmp;
    QFile blocker(tmp.filePath(QStringLiteral("dat")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto p = withFrames(1, 1);
    try {
        savePrj(*p, tmp.filePath(QStringLiteral("1.mvx")));
        FAIL() << "saved";
    } catch (const TavrinoError& e) {
        EXPECT_TRUE(e.message().contains(tmp.filePath(QStringLiteral("dat")))) << e.message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(tmp.filePath(QStringLiteral("1.mvx"))));
}

TEST(ProjectFileDisk, MissingBinaryFilesGiveNoticesAndAnEmptyPart)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("1.mvx"));
    auto p = withFrames(2, 1);
    p->Tcontroller_t.beiz = QStringLiteral("remark");
    savePrj(*p, path);

    struct Case {
        const char* name;
        QStringList remove;
        QStringList notices;
        size_t controllers;
        size_t frames;
    } cases[] = {
        {"no points file", {"dat/tcontroller.bin"}, {"no file tcontroller.bin"}, 0, 2},
        {"no scene file", {"dat/mov0.bin"}, {}, 1, 0},
        {"no dat folder", {"dat"}, {"有控制器信息", "no file tcontroller.bin", "没有布局信息", "没有布局信息"}, 0, 0},
    };
    const auto files = snapshot(tmp.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir copy;
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            if (it.key() != QLatin1String("1.mvx") && c.remove.contains(QLatin1String("dat")))
                continue;
            if (c.remove.contains(it.key()))
                continue;
            QDir().mkpath(QFileInfo(copy.filePath(it.key())).path());
            QFile f(copy.filePath(it.key()));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(it.value());
        }
        auto loaded = open(copy.filePath(QStringLiteral("1.mvx")), panel());
        EXPECT_EQ(loaded.notices, c.notices);
        EXPECT_EQ(loaded.project->Tcontroller.size(), c.controllers);
        EXPECT_EQ(loaded.project->currentScene().ZTcolor.size(), c.frames);
        // The port lines never end up in the remark.
        EXPECT_EQ(loaded.project->Tcontroller_t.beiz, QStringLiteral("remark"));
        EXPECT_EQ(loaded.project->z_pbackdot->cellCount(), 64u);
    }
}

TEST(ProjectFileDisk, AShortPointsFileGivesZeroFilledPoints)
{
    auto p = blank(3, 3);
    addPoint(*p, 0, 0, 2, 2);
    addPoint(*p, 0, 0, 2, 1);
    auto s = saveToMemory(*p);
    s->dat.files[pointsFileName()].truncate(kPointRecordSize + 10);
    // The program refuses such a file: the zero point lies on no cell of its own.
    EXPECT_THROW(loadFromMemory(*s), FileFormatError);
    auto loaded = decodeFromMemory(*s);
    const auto& port = loaded.project->Tcontroller[0]->portlist[0];
    ASSERT_EQ(port.dot_cs.size(), 2u);
    EXPECT_EQ(port.dot_cs[0].dot_t.x, 2);
    // The second record keeps its first 10 bytes (position, colour, size)
    // and reads zeros from there on.
    EXPECT_EQ(port.dot_cs[1].dot_t.x, 0);
    EXPECT_EQ(port.dot_cs[1].dot_t.y, 0);
    EXPECT_FALSE(port.dot_cs[1].has_cir);
    EXPECT_EQ(port.dot_cs[1].layer, 0);
    EXPECT_EQ(loaded.project->z_pbackdot->cellAssignments(0).size(), 1u);
}

// One folder per hostile file: show.mvx with its dat folder, and
// expected.txt holding a piece of the refusal.
TEST(ProjectFileDisk, HostileFilesAreRefusedWithAClearMessage)
{
    const QDir root(QStringLiteral(TAVRINO_FIXTURES "/projectfile"));
    const QStringList cases = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_GE(cases.size(), 10);
    for (const QString& name : cases) {
        SCOPED_TRACE(name.toStdString());
        const QString dir = root.filePath(name);
        const QString expected = QString::fromUtf8(readFile(dir + QStringLiteral("/expected.txt"))).trimmed();
        ASSERT_FALSE(expected.isEmpty());
        try {
            open(dir + QStringLiteral("/show.mvx"), panel());
            ADD_FAILURE() << "loaded";
        } catch (const FileFormatError& e) {
            EXPECT_TRUE(e.message().contains(expected)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(dir)) << e.message().toStdString();
        }
    }
}

struct CountingSink : ViewSink {
    size_t dots = 0;
    void creat_vabo_dot(const std::vector<z_back_array_class>& d) override { dots = d.size(); }
};

// The window's project is replaced only by a load that succeeded.
TEST(ProjectFileDisk, OpenIntoReplacesTheProjectOnlyOnSuccess)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("1.mvx"));
    {
        auto saved = withFrames(2, 1);
        addPoint(*saved, 0, 0, 1, 1);  // a second layer on a wired cell
        savePrj(*saved, path);
    }
    Project window;
    CountingSink sink;
    window.view = &sink;
    window.p_canvas.w_width = 640;
    window.p_canvas.w_height = 480;
    window.output.pwm_bool = 1;
    window.currentScene().ZTcolor.push_back(Frame(4));

    const LoadResult r = open_into(window, path);
    EXPECT_FALSE(r.project);
    EXPECT_EQ(r.statusText, QStringLiteral("[canvas:8 X 8]"));
    EXPECT_EQ(window.p_savepath, path);
    EXPECT_EQ(window.p_canvas.left_top.x, (640 - 8 * 16) / 2);
    EXPECT_EQ(window.currentScene().ZTcolor.size(), 2u);
    EXPECT_EQ(window.output.pwm_bool, 1);
    EXPECT_EQ(sink.dots, 64u);
    EXPECT_EQ(window.view, &sink);
    // The assignment lists belong to this project's grid, and its engine
    // wires on: the next point continues after the last one.
    Tp_back_dot& g = *window.z_pbackdot;
    const size_t cell = 1 * 8 + 1;
    ASSERT_EQ(g.cellAssignments(cell).size(), 2u);
    EXPECT_EQ(g.z_back_dot.dot_cs[cell].t_array_dot, &g.cellAssignments(cell));
    EXPECT_EQ(window.Tcontroller[0]->portlist[0].dot_cs[2].t_array_dot, &g.cellAssignments(cell));
    g.add_onedot(QPoint(5, 6));
    EXPECT_EQ(window.Tcontroller[0]->portlist[0].dot_cs.back().t_array, (Tcontroll_pix{0, 0, 3}));
    EXPECT_EQ(g.cellAssignments(6 * 8 + 5).back(), (Tcontroll_pix{0, 0, 3}));

    // A refused file leaves everything as it was.
    QFile bad(tmp.filePath(QStringLiteral("bad.mvx")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("0\r\nX\r\n0\r\n0\r\n3\r\nthree\r\n");
    bad.close();
    EXPECT_THROW(open_into(window, bad.fileName()), FileFormatError);
    EXPECT_EQ(window.p_savepath, path);
    EXPECT_EQ(window.z_pbackdot->cellCount(), 64u);
    EXPECT_EQ(window.Tcontroller[0]->portlist[0].dot_cs.size(), 4u);
    EXPECT_EQ(window.currentScene().ZTcolor.size(), 2u);
}

TEST(ProjectFileDisk, AMissingProjectFileIsAClearError)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("none.mvx"));
    try {
        open(path, panel());
        FAIL();
    } catch (const FileFormatError& e) {
        EXPECT_TRUE(e.message().contains(path));
    }
}

}  // namespace
