// tavrino-cli export-sd: the files of the output dialog, without the dialog.
#include "document/Project.h"
#include "document/ProjectFile.h"
#include "model/Settings.h"
#include "document/ProjectOutputs.h"
#include "output/SdOutput.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "cli_run.h"

namespace {

// Runs export-sd on small projects and checks the folder it leaves behind. make_show builds a
// project with known frames and saves it, because the command sees only what is in show.mvx; then
// a test runs the command, and entries and read_all look at the result on disk. One test encodes
// the same frames in-process and compares the bytes. The others cover what an export keeps or
// replaces, the QX-W layout, refusals, and points that do not fit into a port's file.
QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// A file that cannot be opened reads as empty, so a missing export shows up in the caller as a
// wrong size or content.
QByteArray read_all(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The name comes from config.ini in the data directory, so the tests follow a changed sdFolderName
// instead of repeating it.
QString zpath()
{
    return settings::readConfig(QStringLiteral(TAVRINO_DATA_DIR "/config.ini")).sdFolderName;
}

// A wired project "show.mvx" in dir: 4 rows x 6 columns, two scenes of 2 and 3
// frames. Returns false when a step fails.
bool make_show(const QTemporaryDir& dir, const char* model, const char* lamp)
{
    CliRun r = run_cli(dir, {"new", "show.mvx", "--rows", "4", "--cols", "6", "--model", model, "--points-per-port", "5",
                      "--lamp", lamp, "--chip", "WS2811"});
    if (r.code != 0) {
        ADD_FAILURE() << r.err.toStdString();
        return false;
    }
    // Positions are column,row: 6,4 spans all 6 columns and 4 rows. That is 24 cells, which 5
    // points a port do not divide evenly.
    r = run_cli(dir, {"wire", "show.mvx", "area", "--mode", "1", "--from", "0,0", "--to", "6,4"});
    if (r.code != 0) {
        ADD_FAILURE() << r.err.toStdString();
        return false;
    }
    auto loaded = projectfile::open(dir.filePath(QStringLiteral("show.mvx")), CanvasGeometry{});
    Project& p = *loaded.project;
    // The loop below indexes scenes 0 and 1, so it relies on a new project already having one
    // scene.
    p.appendScene();
    for (int scene = 0; scene < 2; ++scene)
        for (int k = 0; k < 2 + scene; ++k) {
            Frame f(size_t(p.frame_size()));
            // No value wraps with 24 cells: the largest is 23 * 9 + 2 = 209. Cell 2 of the third
            // frame in scene 1 is {20, 198, 62, 2}; the third channel tells the scenes apart.
            for (size_t i = 0; i < f.size(); ++i)
                f[i] = {uint8_t(i * 9 + k), uint8_t(200 - i), uint8_t(scene * 60 + k), uint8_t(i)};
            p.scenes[size_t(scene)].frames.push_back(f);
        }
    projectfile::savePrj(p);
    return true;
}

std::unique_ptr<Project> load(const QTemporaryDir& dir)
{
    return std::move(projectfile::open(dir.filePath(QStringLiteral("show.mvx")), CanvasGeometry{}).project);
}

TEST(CliExportSd, WritesWhatTheWritersWriteForEachSetting)
{
    struct Case {
        const char* name;
        const char* lamp;
        QStringList args;
        // The full order the encoder is given, four letters even where --order has three: GRB
        // becomes GRBW, BGR becomes BGRW.
        const char* order;
        // Percentages in the order --max lists them. They go to colourMax as they are and are not
        // rearranged by the channel order.
        std::array<uint8_t, 4> max;
        bool pwm;
    } cases[] = {
        {"defaults", "RGB", {}, "RGBW", {100, 100, 100, 100}, false},
        {"GRB, half red, pwm", "RGB", {"--order", "GRB", "--max", "50,100,100,100", "--pwm"}, "GRBW",
         {50, 100, 100, 100}, true},
        {"RGBW as WGBR", "RGBW", {"--order", "wgbr", "--max", "100,90,80,70"}, "WGBR", {100, 90, 80, 70}, false},
        {"W lamp", "W", {"--order", "BGR", "--pwm"}, "BGRW", {100, 100, 100, 100}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(make_show(dir, "QX-C", c.lamp));
        const CliRun r = run_cli(dir, QStringList{"export-sd", "show.mvx", "card"} + c.args);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QString out = dir.filePath(QStringLiteral("card/") + zpath());

        auto p = load(dir);
        p->rebuildPlaybackCopy();
        const int64_t L = sdout::geometry_of(*p).L();
        const size_t controllers = p->controllers.size();
        ASSERT_GE(controllers, 1u);
        // Each controller gets two files, each with a 512-byte header, and 2 + 3 = 5 frames of L
        // bytes between them.
        const int64_t bytes = int64_t(controllers) * (2 * 512 + 5 * L);
        // The path is filled in last, so a percent sign in it cannot be taken for a marker by a
        // later arg().
        EXPECT_EQ(r.out, QStringLiteral("Wrote %1 × 2 scenes (%2 files, %3 bytes) to %4\n")
                             .arg(controllers == 1 ? QStringLiteral("1 controller")
                                                   : QStringLiteral("%1 controllers").arg(controllers))
                             .arg(2 * controllers)
                             .arg(bytes)
                             .arg(QDir::toNativeSeparators(out)));

        sdout::ExportOptions o;
        // Turns a letter into its place in "RGBW" and looks that up in the default order: for
        // GRBW, output 0 is G, place 1, so it gets default_order()[1].
        for (int j = 0; j < 4; ++j)
            o.output.channelOrder[size_t(j)] = sdout::default_order()[size_t(QByteArray("RGBW").indexOf(c.order[j]))];
        o.output.colourMax = c.max;
        o.pwm = c.pwm;
        // entries lists hidden names too, so a leftover temporary file beside the controller
        // folders would fail this count.
        EXPECT_EQ(entries(out).size(), qsizetype(controllers));
        for (size_t q = 0; q < controllers; ++q) {
            // The expected bytes come from the encoder with the same options, so this proves that
            // the command passes its options on, not that the layout itself is right.
            const sdout::FrameEncoder enc(sdout::export_source(*p), int(q), o);
            for (int scene = 0; scene < 2; ++scene) {
                // Controller folders count from 1 and scene files from 0, while the encoder takes
                // the controller from 0: q = 0, scene 1 is "1/1.bin".
                const QByteArray file = read_all(out + QStringLiteral("/%1/%2.bin").arg(q + 1).arg(scene));
                const auto& frames = p->scenes[size_t(scene)].frames;
                ASSERT_EQ(file.size(), 512 + int64_t(frames.size()) * L);
                std::vector<uint8_t> expected(size_t(L) * frames.size());
                for (size_t s = 0; s < frames.size(); ++s)
                    enc.encode(frames[s], expected.data() + s * size_t(L));
                // Only the frame data is compared; the 512 header bytes are skipped here.
                EXPECT_EQ(file.mid(512), QByteArray(reinterpret_cast<const char*>(expected.data()), int(expected.size())))
                    << "controller " << q + 1 << " scene " << scene;
            }
        }
    }
}

TEST(CliExportSd, KeepsAnExistingOutputFolderAndReplacesControllerFolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(make_show(dir, "QX-B", "RGB"));
    const QString out = dir.filePath(QStringLiteral("card/") + zpath());
    // Controller folder 1 from an earlier export of more scenes.
    ASSERT_TRUE(QDir().mkpath(out + QStringLiteral("/1")));
    // The show has scenes 0 and 1 only, so 7.bin can vanish only if the whole folder is replaced,
    // not merely written over.
    QFile old(out + QStringLiteral("/1/7.bin"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    QFile mine(out + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("mine");
    mine.close();

    const CliRun r = run_cli(dir, {"export-sd", "show.mvx", "card"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(read_all(out + QStringLiteral("/notes.txt")), "mine");
    EXPECT_EQ(entries(out + QStringLiteral("/1")), (QStringList{"0.bin", "1.bin"}));
}

TEST(CliExportSd, QxwWritesIntoTheFolderItself)
{
    QTemporaryDir dir;
    ASSERT_TRUE(make_show(dir, "QX-W", "RGB"));
    const CliRun r = run_cli(dir, {"export-sd", "show.mvx", "card"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(entries(dir.filePath(QStringLiteral("card"))).contains(QStringLiteral("1")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("card/") + zpath())));
    const QByteArray file = read_all(dir.filePath(QStringLiteral("card/1/0.bin")));
    // Guards the two header reads below against a short or missing file. 0.bin is scene 0, which
    // make_show gave 2 frames.
    ASSERT_GT(file.size(), 512);
    EXPECT_EQ(uint8_t(file[1]), 2);  // F bits 0..7 up front
    EXPECT_EQ(uint8_t(file[3]), 2);
}

TEST(CliExportSd, Refusals)
{
    QTemporaryDir dir;
    ASSERT_TRUE(make_show(dir, "QX-C", "RGB"));
    // A plain file as a parent makes creating "blocker/card" fail whatever rights the test runs
    // with.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // An output folder that is a link out of OUTDIR, and one that is a file.
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("linked"))));
    ASSERT_TRUE(QFile::link(elsewhere, dir.filePath(QStringLiteral("linked/") + zpath())));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("filed"))));
    QFile filed(dir.filePath(QStringLiteral("filed/") + zpath()));
    ASSERT_TRUE(filed.open(QIODevice::WriteOnly));
    filed.close();
    struct Case {
        QStringList args;
        // 2 for a command line that is refused, 1 for a project or folder that cannot be used.
        int code;
        const char* message;
    } cases[] = {
        {{"export-sd", "show.mvx"}, 2, "output folder"},
        {{"export-sd", "show.mvx", "card", "--order", "RGR"}, 2, "--order"},
        {{"export-sd", "show.mvx", "card", "--order", "RG"}, 2, "--order"},
        {{"export-sd", "show.mvx", "card", "--order", "RGBX"}, 2, "--order"},
        {{"export-sd", "show.mvx", "card", "--order", "WRG"}, 2, "offers no W"},
        {{"export-sd", "show.mvx", "card", "--max", "50,100"}, 2, "--max"},
        {{"export-sd", "show.mvx", "card", "--max", "101,0,0,0"}, 2, "--max"},
        {{"export-sd", "show.mvx", "card", "--max", "-1,0,0,0"}, 2, "--max"},
        {{"export-sd", "show.mvx", "card", "--gamma", "3"}, 2, "gamma"},
        {{"export-sd", "missing.mvx", "card"}, 1, "missing.mvx"},
        {{"export-sd", "show.mvx", "blocker/card"}, 1, "Cannot create folder"},
        {{"export-sd", "show.mvx", "linked"}, 1, "is not a folder"},
        {{"export-sd", "show.mvx", "filed"}, 1, "is not a folder"},
    };
    // The cases share one directory, so a case that wrongly creates "card" also fails the check in
    // those after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const CliRun r = run_cli(dir, c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("card"))));
    }
    // Nothing may have been written through the link into the folder it points to.
    EXPECT_TRUE(entries(elsewhere).isEmpty());
}

}  // namespace

namespace {

// RGBW on QX-C: 2048 points may be wired on a port, but a port's file holds
// 2048 × 3/4 = 1536 positions; the export says which port loses how many.
TEST(CliExportSd, PortsWithMorePointsThanPositionsAreNamed)
{
    QTemporaryDir dir;
    // 40 × 50 = 2000 cells stay below 2048, so a single port takes them all and 2000 - 1536 = 464
    // are left over.
    CliRun r = run_cli(dir, {"new", "show.mvx", "--rows", "40", "--cols", "50", "--model", "QX-C", "--points-per-port",
                         "2048", "--lamp", "RGBW", "--chip", "WS2811"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = run_cli(dir, {"wire", "show.mvx", "area", "--mode", "1", "--from", "0,0", "--to", "50,40"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = run_cli(dir, {"pattern", "show.mvx", "rgbw"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = run_cli(dir, {"export-sd", "show.mvx", "out"});
    // Left-out points are a warning on stderr; the export still succeeds.
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("controller 1 port 1: 2000 points, 1536 positions, 464 left out")))
        << r.err.toStdString();
    EXPECT_EQ(r.err.count(QStringLiteral("left out")), 1);
}

}  // namespace
