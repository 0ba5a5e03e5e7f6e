// The project file on disk: the "dat" folder, safe saving, hostile files.
#include "test_projectfile_util.h"
#include "viewed_project.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include "model/ViewSink.h"
#include <sys/stat.h>

using namespace pftest;
using namespace projectfile;

namespace {

// Checks saving and opening on a real file system, each test in its own temporary folder. Most
// tests save a small 8 by 8 project with two wired points and seeded frames, then damage, block or
// link the files and look at the error, the notices or the loaded project. Comparing folder
// snapshots from before and after shows that a failed save or a refused open changed nothing. The
// last part of the path, loading into a project already on view, is checked for both success and
// refusal.
std::unique_ptr<Project> withFrames(int frames, int seed)
{
    auto p = blank(8, 8);
    addPoint(*p, 0, 0, 1, 1);
    addPoint(*p, 0, 0, 1, 2);
    for (int k = 0; k < frames; ++k)
        p->currentScene().frames.push_back(frame(*p, seed + k));
    return p;
}

TEST(ProjectFileDisk, SaveCreatesTheDatFolderAndOpenReadsItBack)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("shows/hall/1.mvx"));
    // The folder of the project file has to exist beforehand here. Only the "dat" folder inside it
    // is left for the save to create.
    QDir().mkpath(tmp.filePath(QStringLiteral("shows/hall")));
    auto p = withFrames(3, 1);
    p->filePath = path;
    // Without a path argument the save goes to the project's own filePath, which is why that is
    // set first. The other tests name the target instead.
    savePrj(*p);
    EXPECT_EQ(snapshot(tmp.filePath(QStringLiteral("shows/hall"))).keys(),
              (QStringList{"1.mvx", "dat/mov0.bin", "dat/owner.txt", "dat/tcontroller.bin"}));
    EXPECT_EQ(datFolder(path), tmp.filePath(QStringLiteral("shows/hall/dat")));

    auto loaded = open(path, panel());
    EXPECT_EQ(loaded.project->filePath, path);
    EXPECT_EQ(loaded.project->currentScene().frames, p->currentScene().frames);
    EXPECT_EQ(loaded.project->controllers[0]->pointCount(0), 2);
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

    // Frame count, seeds and remark all differ from the first save, so even one file left over
    // from the new project would change the snapshot.
    auto after = withFrames(9, 50);
    after->controllerType.remark = QStringLiteral("changed");
    int calls = 0;
    // Stops at the fourth progress call, when the save is already under way.
    EXPECT_THROW(savePrj(*after, path, [&](qint64, qint64) { return ++calls < 4; }), OperationCancelled);
    EXPECT_EQ(snapshot(tmp.path()), saved);

    // A scene file that cannot be replaced (a folder stands in its way).
    after->appendScene();
    after->currentScene().frames.push_back(frame(*after, 7));
    // The folder has an entry in it, so it cannot be removed as an empty one either. The second
    // scene is what makes the save need this name.
    ASSERT_TRUE(QDir().mkpath(tmp.filePath(QStringLiteral("dat/mov1.bin/x"))));
    const auto saved2 = snapshot(tmp.path());
    try {
        savePrj(*after, path);
        // Records the failure without leaving the test, so the folder comparison below still runs.
        ADD_FAILURE() << "saved";
    } catch (const TavrinoError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("mov1.bin"))) << e.message().toStdString();
    }
    // By the time mov1.bin fails, other files may have been prepared or replaced. The old content
    // of each must be back, and no temporary file may remain.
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
    // A project file without its "dat" folder would announce frames that were not stored, so it
    // must not appear at all.
    EXPECT_FALSE(QFile::exists(tmp.filePath(QStringLiteral("1.mvx"))));
}

// A copy of the saved files without those named, for damaging one part.
void copyWithout(const QMap<QString, QByteArray>& files, const QStringList& remove, const QString& to)
{
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        // Naming "dat" drops everything but the project file, as if it had been copied without its
        // folder.
        if (it.key() != QLatin1String("1.mvx") && remove.contains(QLatin1String("dat")))
            continue;
        if (remove.contains(it.key()))
            continue;
        QDir().mkpath(QFileInfo(to + QLatin1Char('/') + it.key()).path());
        QFile f(to + QLatin1Char('/') + it.key());
        // A fatal assertion in a helper leaves only the helper. The calling test goes on, with the
        // failure recorded.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(it.value());
    }
}

TEST(ProjectFileDisk, MissingPointsGiveNoticesAndAnEmptyLayout)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("1.mvx"));
    // No frames, so losing the "dat" folder costs only points. With frames the same loss is
    // refused, as the next test shows.
    auto p = withFrames(0, 1);
    p->controllerType.remark = QStringLiteral("remark");
    savePrj(*p, path);

    struct Case {
        const char* name;
        QStringList remove;
        QStringList notices;
    } cases[] = {
        {"no points file", {"dat/tcontroller.bin"}, {"no file tcontroller.bin"}},
        {"no dat folder", {"dat"}, {"有控制器信息", "no file tcontroller.bin", "没有布局信息"}},
    };
    const auto files = snapshot(tmp.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir copy;
        copyWithout(files, c.remove, copy.path());
        auto loaded = open(copy.filePath(QStringLiteral("1.mvx")), panel());
        // The whole list is compared, so the order of the notices counts and an extra one fails
        // the test.
        EXPECT_EQ(loaded.notices, c.notices);
        // The text still describes the ports, but without their points no controllers are built.
        // The 8 · 8 grid is.
        EXPECT_EQ(loaded.project->controllers.size(), 0u);
        // The port lines never end up in the remark.
        EXPECT_EQ(loaded.project->controllerType.remark, QStringLiteral("remark"));
        EXPECT_EQ(loaded.project->engine->cellCount(), 64u);
    }
}

// Frames or points that cannot be read are refused: loading them as empty
// would let the next save wipe them for good.
TEST(ProjectFileDisk, UnreadablePointsAndFramesAreRefused)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("1.mvx"));
    auto p = withFrames(2, 1);
    savePrj(*p, path);
    const auto files = snapshot(tmp.path());

    struct Case {
        const char* name;
        QStringList remove;
        // Left empty where removing files is damage enough, so it has to be tested before it is
        // called. Calling an empty std::function throws.
        std::function<void(const QString& dir)> damage;
        QStringList expected;
    } cases[] = {
        {"no scene file", {"dat/mov0.bin"}, {}, {"dat/mov0.bin", "2 frames for scene 0"}},
        {"no dat folder", {"dat"}, {}, {"dat/mov0.bin", "missing"}},
        {"scene file is a folder",
         {"dat/mov0.bin"},
         [](const QString& dir) { QDir().mkpath(dir + QStringLiteral("/dat/mov0.bin")); },
         {"dat/mov0.bin", "not a file"}},
        {"short points file",
         {},
         [](const QString& dir) {
             QFile f(dir + QStringLiteral("/dat/tcontroller.bin"));
             // Leaves one whole record and 10 bytes of the second: 28 + 10 = 38, where two points
             // need 56. The loader must not settle for the one whole record.
             ASSERT_TRUE(f.resize(kPointRecordSize + 10));
         },
         {"dat/tcontroller.bin", "holds 38 bytes", "need 56"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir copy;
        copyWithout(files, c.remove, copy.path());
        if (c.damage)
            c.damage(copy.path());
        // Taken after the damage, so the comparison at the end shows that the refused open neither
        // repaired nor created anything.
        const auto before = snapshot(copy.path());
        try {
            open(copy.filePath(QStringLiteral("1.mvx")), panel());
            ADD_FAILURE() << "loaded";
        } catch (const FileFormatError& e) {
            for (const QString& piece : c.expected)
                EXPECT_TRUE(e.message().contains(piece)) << e.message().toStdString();
        }
        EXPECT_EQ(snapshot(copy.path()), before);
    }
}

// One folder per hostile file: show.mvx with its dat folder, and
// expected.txt holding a piece of the refusal.
TEST(ProjectFileDisk, HostileFilesAreRefusedWithAClearMessage)
{
    const QDir root(QStringLiteral(TAVRINO_FIXTURES "/projectfile"));
    const QStringList cases = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Keeps the test from passing on a missing or nearly empty fixture folder, where the loop
    // would have little or nothing to check.
    ASSERT_GE(cases.size(), 10);
    for (const QString& name : cases) {
        SCOPED_TRACE(name.toStdString());
        const QString dir = root.filePath(name);
        const QString expected = QString::fromUtf8(readFile(dir + QStringLiteral("/expected.txt"))).trimmed();
        // An empty piece is contained in any message, so such a case would check nothing about the
        // text.
        ASSERT_FALSE(expected.isEmpty());
        try {
            open(dir + QStringLiteral("/show.mvx"), panel());
            ADD_FAILURE() << "loaded";
        } catch (const FileFormatError& e) {
            EXPECT_TRUE(e.message().contains(expected)) << e.message().toStdString();
            // The message must also say where the file lies, not only what is wrong with it.
            EXPECT_TRUE(e.message().contains(dir)) << e.message().toStdString();
        }
    }
}

// Stands in for the window's view and keeps the size of the latest sprite upload, which tells
// whether a loaded grid reached the view.
struct CountingSink : ViewSink {
    size_t dots = 0;
    void uploadSprites(const std::vector<Sprite>& d) override { dots = d.size(); }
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
    ViewedProject window;
    CountingSink sink;
    window.view = &sink;
    window.tools().canvas.panelWidth = 640;
    window.tools().canvas.panelHeight = 480;
    // Output settings, the panel size and the view belong to the window and must outlast the load.
    // The frame added next belongs to the old project and must go.
    window.output.pwm = 1;
    window.currentScene().frames.push_back(Frame(4));

    const LoadResult r = open_into(window, path);
    // The result holds no project, because it has gone into the window. The status text is still
    // returned.
    EXPECT_FALSE(r.project);
    EXPECT_EQ(r.statusText, QStringLiteral("[canvas:8 X 8]"));
    EXPECT_EQ(window.filePath, path);
    EXPECT_EQ(window.tools().canvas.origin.x, (640 - 8 * 16) / 2);
    EXPECT_EQ(window.currentScene().frames.size(), 2u);
    EXPECT_EQ(window.output.pwm, 1);
    // One sprite for each cell of the 8 by 8 grid, so the view was given the new project.
    EXPECT_EQ(sink.dots, 64u);
    EXPECT_EQ(window.view, &sink);
    // The assignment lists belong to this project's grid, and its engine
    // wires on: the next point continues after the last one.
    LayoutEngine& g = *window.engine;
    const size_t cell = 1 * 8 + 1;
    ASSERT_EQ(g.cellAssignments(cell).size(), 2u);
    const CellRecord& third = window.controllers[0]->ports[0].points[2];
    EXPECT_EQ(g.cellIndex(third), int64_t(cell));
    // Layers count from 1 and the list from 0. A layer of 0 would wrap to a huge index below,
    // hence the fatal check first.
    ASSERT_GE(third.layer, 1);
    EXPECT_EQ(g.cellAssignments(cell)[size_t(third.layer - 1)], (PointAddress{0, 0, 2}));
    // The point is x = 5, y = 6, so its cell is 6 · 8 + 5 = 53. The port holds points 0 to 2, and
    // the new one must become 3.
    g.addSinglePoint(QPoint(5, 6));
    EXPECT_EQ(window.controllers[0]->ports[0].points.back().address, (PointAddress{0, 0, 3}));
    EXPECT_EQ(g.cellAssignments(6 * 8 + 5).back(), (PointAddress{0, 0, 3}));

    // A refused file leaves everything as it was.
    QFile bad(tmp.filePath(QStringLiteral("bad.mvx")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The sixth line is a word where a saved project has a number, so the refusal comes while the
    // text is being read.
    bad.write("0\r\nX\r\n0\r\n0\r\n3\r\nthree\r\n");
    bad.close();
    EXPECT_THROW(open_into(window, bad.fileName()), FileFormatError);
    EXPECT_EQ(window.filePath, path);
    EXPECT_EQ(window.engine->cellCount(), 64u);
    // Three loaded points and the one added above. The refused load must not undo changes made
    // since the last open.
    EXPECT_EQ(window.controllers[0]->ports[0].points.size(), 4u);
    EXPECT_EQ(window.currentScene().frames.size(), 2u);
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

namespace {

// Only regular files are opened or replaced; a link is followed once, and
// the "dat" folder is the one beside the file it names.
TEST(ProjectFileDisk, LinksAreFollowedAndOtherKindsOfFileRefused)
{
    QTemporaryDir tmp;
    const QString real = tmp.filePath(QStringLiteral("real/1.mvx"));
    QDir().mkpath(tmp.filePath(QStringLiteral("real")));
    QDir().mkpath(tmp.filePath(QStringLiteral("links")));
    auto p = withFrames(2, 3);
    savePrj(*p, real);
    const QString link = tmp.filePath(QStringLiteral("links/1.mvx"));
    ASSERT_TRUE(QFile::link(real, link));

    auto loaded = open(link, panel());
    // The loaded project takes the path of the real file, so a later save without a path goes
    // there and not to the link.
    EXPECT_EQ(loaded.project->filePath, real);
    EXPECT_EQ(loaded.project->currentScene().frames, p->currentScene().frames);
    // Saving through the link replaces the file it names and keeps the link.
    loaded.project->controllerType.remark = QStringLiteral("via link");
    savePrj(*loaded.project, link);
    // A save that renamed its new file over the link would turn the link into a regular file and
    // leave the real project unchanged.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("links/dat"))));
    EXPECT_EQ(open(real, panel()).project->controllerType.remark, QStringLiteral("via link"));

    const QString fifo = tmp.filePath(QStringLiteral("fifo.mvx"));
    // Opening a FIFO for reading normally waits for a writer, so the kind of file has to be
    // checked before the open, or this test would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        const char* name;
        QString path;
    } cases[] = {{"fifo", fifo}, {"device", QStringLiteral("/dev/null")}, {"folder", tmp.filePath(QStringLiteral("real"))}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            open(c.path, panel());
            ADD_FAILURE() << "opened";
        } catch (const FileFormatError& e) {
            EXPECT_TRUE(e.message().contains(c.path)) << e.message().toStdString();
        }
        try {
            // Saving must refuse the same paths as opening, and the message must name the path in
            // both cases.
            savePrj(*p, c.path);
            ADD_FAILURE() << "saved";
        } catch (const TavrinoError& e) {
            EXPECT_TRUE(e.message().contains(c.path)) << e.message().toStdString();
        }
    }
    // The FIFO must still be a FIFO: a save that put a regular file in its place would pass the
    // first half of this check but not the second.
    EXPECT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
}

}  // namespace
