// tavrino-cli as a user runs it: whole flows and their failures.
#include "layout/LayoutEngine.h"
#include "document/Project.h"
#include "document/ProjectFile.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "cli_run.h"

namespace {

// The order matters to callers: the list has 14 entries with --chip and its value last, so the
// "missing option" case drops just that pair by keeping the first 12. Further options are appended
// with <<.
QStringList newArgs(const QString& file, int rows, int cols, const QString& model = QStringLiteral("QX-B"),
                    int v = 30)
{
    return {QStringLiteral("new"), file,  QStringLiteral("--rows"), QString::number(rows), QStringLiteral("--cols"),
            QString::number(cols), QStringLiteral("--model"), model, QStringLiteral("--points-per-port"),
            QString::number(v), QStringLiteral("--lamp"), QStringLiteral("RGB"), QStringLiteral("--chip"),
            QStringLiteral("WS2811")};
}

// Hashes the contents of the two files in a fixed order. A file that cannot be opened adds
// nothing, so one that appears later with any content still changes the result. Other files in dat
// are not covered.
QByteArray digest(const QString& dir)
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (const QString& name : {QStringLiteral("show.mvx"), QStringLiteral("dat/tcontroller.bin")}) {
        QFile f(QDir(dir).filePath(name));
        if (f.open(QIODevice::ReadOnly))
            h.addData(f.readAll());
    }
    return h.result();
}

// The arguments with the value after `option` replaced.
QStringList with(QStringList args, const char* option, const char* value)
{
    // The option must already be in args: for a missing one indexOf gives -1, and the value would
    // land on args[0], the command itself.
    args[args.indexOf(QLatin1String(option)) + 1] = QString::fromUtf8(value);
    return args;
}

// Opening a project takes a canvas geometry. The tests here read cell positions, addresses and
// frames, not places on the canvas, so the default one will do.
CanvasGeometry canvas()
{
    return CanvasGeometry{};
}

// Each command works on the file the one before it left, so the order of the wire commands decides
// which controller and which index every point gets.
TEST(Cli, NewWireInfoRender)
{
    QTemporaryDir dir;
    CliRun r = run_cli(dir, newArgs(QStringLiteral("show.mvx"), 8, 10) << QStringLiteral("--note") << QStringLiteral("hall"));
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.count(QLatin1Char('\n')), 1);
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Created "))) << r.out.toStdString();

    // Rows 0..3 S-wired from the top-left: 40 points, 30 on controller 0.
    r = run_cli(dir, {"wire", "show.mvx", "area", "--mode", "1", "--from", "0,0", "--to", "10,4"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.count(QLatin1Char('\n')), 1);
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Wired 40 points"))) << r.out.toStdString();
    // A 3 × 2 block from its bottom-right corner, Z across, on a port of its own.
    r = run_cli(dir, {"wire", "show.mvx", "module", "--mode", "3", "--corner", "4", "--at", "0,5", "--size", "3x2",
                  "--own-port"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The block at 0,5 covers columns 0 to 2 and rows 5 and 6, clear of the area in rows 0 to 3.
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Wired 6 points"))) << r.out.toStdString();
    r = run_cli(dir, {"wire", "show.mvx", "point", "--at", "9,7"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Wired 1 point "))) << r.out.toStdString();

    // The file holds what the wiring made.
    {
        auto loaded = projectfile::open(dir.filePath(QStringLiteral("show.mvx")), canvas());
        const Project& p = *loaded.project;
        // The 40 points of the area fill the 30 of controller 0 and put 10 on controller 1.
        // --own-port then starts controller 2 although controller 1 has 20 places left, and the
        // single point follows the block there, making 6 + 1 = 7.
        ASSERT_EQ(p.controllers.size(), 3u);
        const auto& c0 = p.controllers[0]->ports[0].points;
        ASSERT_EQ(c0.size(), 30u);
        EXPECT_EQ(c0[9].cellPos.x, 9);    // row 0 left to right
        EXPECT_EQ(c0[10].cellPos.x, 9);   // row 1 comes back
        EXPECT_EQ(c0[10].cellPos.y, 1);
        // Controller, port and point all count from 0, so the last point of a full port of 30 is
        // 29.
        EXPECT_EQ(c0[29].address, (PointAddress{0, 0, 29}));
        const auto& c2 = p.controllers[2]->ports[0].points;
        ASSERT_EQ(c2.size(), 7u);
        EXPECT_EQ(c2[0].cellPos.x, 2);  // bottom-right cell of the block
        EXPECT_EQ(c2[0].cellPos.y, 6);
        EXPECT_EQ(c2[6].cellPos.x, 9);
        EXPECT_EQ(c2[6].address, (PointAddress{2, 0, 6}));
    }

    r = run_cli(dir, {"info", "show.mvx"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    for (const char* line : {"grid: 8 rows x 10 columns", "model: QX-B", "lamp: RGB", "chip: WS2811",
                             "controller 0 port 0: 30 points", "controller 1 port 0: 10 points",
                             "controller 2 port 0: 7 points", "scene 0: 0 frames", "notes: hall"})
        EXPECT_TRUE(r.out.contains(QLatin1String(line))) << line << "\n" << r.out.toStdString();

    // Frames come from the effect tools; put two in through the core.
    {
        // The project is loaded afresh because the commands changed it on disk, and it must be
        // saved again before render, a separate process, can see the frames.
        auto loaded = projectfile::open(dir.filePath(QStringLiteral("show.mvx")), canvas());
        Project& p = *loaded.project;
        for (int k = 0; k < 2; ++k) {
            Frame f(size_t(p.frame_size()));
            // Each colour tells its cell and its frame: red is the cell index, plus 100 in frame
            // 1. With 80 cells the largest values are 179, 200 and 158, so nothing wraps in a
            // uint8_t.
            for (size_t i = 0; i < f.size(); ++i)
                f[i] = {uint8_t(k * 100 + i), uint8_t(200 - i), uint8_t(i * 2), 0};
            p.currentScene().frames.push_back(f);
        }
        projectfile::savePrj(p);
    }
    r = run_cli(dir, {"render", "show.mvx", "--scene", "0", "--frame", "1", "-o", "f.png"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.count(QLatin1Char('\n')), 1);
    QImage img(dir.filePath(QStringLiteral("f.png")));
    // Each cell is 8 pixels square in the picture: 10 columns make 80 and 8 rows make 64.
    ASSERT_EQ(img.size(), QSize(80, 64));
    // Samples the middle of a cell, where its dot is.
    auto at = [&](int row, int col) { return img.pixelColor(col * 8 + 4, row * 8 + 4); };
    const int i = 1 * 10 + 3;  // row 1, column 3: wired
    // Cell 13 of frame 1 is (113, 187, 26). Frame 0 would give red 13, so this also shows that
    // --frame was obeyed.
    EXPECT_EQ(at(1, 3), QColor(100 + i, 200 - i, 2 * i));
    // The last cell, index 79, was wired by the single point command.
    EXPECT_EQ(at(7, 9), QColor(100 + 79, 200 - 79, 2 * 79));
    // The frame does hold a colour for this cell, (155, 145, 110), so black here shows that render
    // draws wired cells only.
    EXPECT_EQ(at(5, 5), QColor(Qt::black));  // not wired
    // This is the top-left corner pixel of row 3, column 1. That cell is wired, but its dot does
    // not reach the corner.
    EXPECT_EQ(img.pixelColor(1 * 8, 3 * 8), QColor(Qt::black));  // between dots
}

TEST(Cli, Dmx512ChipSetsTheCountAndEnglishUsesTheEnglishCatalogue)
{
    QTemporaryDir dir;
    // The arguments ask for 100 points per port; the chip overrides that, and info must report
    // 512. The chip is asked for by its Chinese name even with --lang en.
    CliRun r = run_cli(dir, with(newArgs(QStringLiteral("d.mvx"), 4, 4, QStringLiteral("QX-D"), 100), "--chip", "DMX512标准")
                            << QStringLiteral("--lang") << QStringLiteral("en"));
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = run_cli(dir, {"info", "d.mvx"});
    EXPECT_TRUE(r.out.contains(QStringLiteral("4 ports per controller, 512 points per port"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("chip: DMX512标准 (code 1)"))) << r.out.toStdString();
}

TEST(Cli, FailuresExitNonZeroWithAClearMessageAndChangeNothing)
{
    QTemporaryDir dir;
    ASSERT_EQ(run_cli(dir, newArgs(QStringLiteral("show.mvx"), 8, 10)).code, 0);
    const QByteArray before = digest(dir.path());
    const QString hostile = QStringLiteral(TAVRINO_FIXTURES "/projectfile/huge-grid/show.mvx");

    // Code 2 goes with arguments turned down as such, including a cell outside the grid; code 1
    // with a request that was understood but could not be carried out. So a point at column 10 of
    // 10 gives 2, while a module of width 3 at column 8, whose corner is inside but which would
    // reach column 10, gives 1.
    struct Case {
        const char* name;
        QStringList args;
        int code;
        // A part of the expected error text, in UTF-8 because some messages are Chinese.
        const char* message;
    } cases[] = {
        {"no command", {}, 2, "usage:"},
        {"unknown command", {"paint", "show.mvx"}, 2, "unknown command \"paint\""},
        {"QX-A too large", newArgs("a.mvx", 32, 32, "QX-A"), 1, "单机最大点数<512"},
        {"bad number", with(newArgs("a.mvx", 8, 8), "--rows", "8a"), 2, "--rows: \"8a\" is not a number"},
        {"unknown model", newArgs("a.mvx", 8, 8, "QX-Z"), 2, "--model: \"QX-Z\""},
        {"zero points per port", newArgs("a.mvx", 8, 8, "QX-B", 0) << "--lang" << "en", 1, "Max points per port"},
        {"unknown chip", with(newArgs("a.mvx", 8, 8), "--chip", "NOPE"), 1, "No chip \"NOPE\""},
        {"missing option", newArgs("a.mvx", 8, 8).mid(0, 12), 2, "--chip is missing"},
        {"unknown option", newArgs("a.mvx", 8, 8) << "--colour" << "red", 2, "unknown option --colour"},
        {"bad mode", {"wire", "show.mvx", "area", "--mode", "5", "--from", "0,0", "--to", "2,2"}, 2, "--mode: 5"},
        {"area outside", {"wire", "show.mvx", "area", "--mode", "1", "--from", "0,0", "--to", "11,2"}, 2,
         "outside the grid"},
        {"bad corner form", {"wire", "show.mvx", "area", "--mode", "1", "--from", "0;0", "--to", "1,2"}, 2,
         "--from: \"0;0\""},
        {"module too big", {"wire", "show.mvx", "module", "--mode", "1", "--corner", "1", "--at", "8,0", "--size", "3x2"},
         1, "does not fit"},
        {"point outside", {"wire", "show.mvx", "point", "--at", "10,0"}, 2, "outside the grid"},
        {"unknown wiring", {"wire", "show.mvx", "spiral"}, 2, "not area, module or point"},
        {"missing project", {"info", "none.mvx"}, 1, "Cannot open the project file"},
        {"hostile project", {"info", hostile}, 1, "at most"},
        {"no such scene", {"render", "show.mvx", "--scene", "3", "--frame", "0", "-o", "x.png"}, 1, "There is no scene 3"},
        {"no such frame", {"render", "show.mvx", "--scene", "0", "--frame", "0", "-o", "x.png"}, 1,
         "Scene 0 has no frame 0"},
    };
    // The cases share one folder and one project, so the checks after the loop cover them all
    // together.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = run_cli(dir, c.args);
        EXPECT_EQ(r.code, c.code);
        // Errors belong on standard error; a failed command must print nothing on standard output.
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    }
    EXPECT_EQ(digest(dir.path()), before);
    // The refused "new" cases name a.mvx and the refused renders name x.png, so neither may have
    // been created, not even in part.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("a.mvx"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.png"))));
}

}  // namespace

namespace {

// The command-line program beside data files of the test's own making.
struct OwnData {
    // Holds the program, its data files and whatever the commands create, and is removed with the
    // struct, so each block of a test starts clean.
    QTemporaryDir dir;
    QString cli;
    OwnData(const QByteArray& config, const QByteArray& catalogue)
    {
        cli = dir.filePath(QStringLiteral("tavrino-cli"));
        // The program is copied so that it stands beside these data files instead of the usual
        // ones. QFile::copy carries the permissions over, so the copy can be started.
        EXPECT_TRUE(QFile::copy(QStringLiteral(TAVRINO_CLI), cli));
        for (const auto& [name, bytes] : {std::pair{"config.ini", config}, std::pair{"Con_icType.dll", catalogue}}) {
            // f closes at the end of each round, so the bytes are on disk before run() starts the
            // program. Despite its ending, Con_icType.dll is XML text, as the catalogue written
            // out in a test below shows.
            QFile f(dir.filePath(QLatin1String(name)));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
    }
    // Unlike run_cli, this starts the copy and passes file names as they stand, whatever
    // TAVRINO_CLI_PATHS says, so messages can be compared with plain paths in dir.
    CliRun run(const QStringList& args)
    {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(cli, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
};

// Gives an empty array when the file cannot be opened.
QByteArray shipped(const char* name)
{
    QFile f(QStringLiteral(TAVRINO_DATA_DIR "/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(Cli, MessagesNameTheFileAndFieldAndNoticesComeOnceInTheLanguage)
{
    {
        // The bad language comes from config.ini, so the message must point there, by full path,
        // section and key, and not at a --lang option the user never typed.
        OwnData d("[language]\nlang=fr\n", shipped("Con_icType.dll"));
        const CliRun r = d.run(newArgs(QStringLiteral("a.mvx"), 2, 2));
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(d.dir.filePath(QStringLiteral("config.ini")))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("[language] lang"))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("--lang:"))) << r.err.toStdString();
    }
    {
        // This catalogue knows QX-A only, while newArgs asks for QX-B by default. The gap is in
        // the data file, so the code is 1 and the file is named, unlike the code 2 for an unknown
        // --model.
        OwnData d(shipped("config.ini"), "<r><cn><m name=\"QX-A\"><f name=\"F\" ID=\"1\"><C cchip=\"1\" ID=\"2\"/></f></m></cn></r>");
        const CliRun r = d.run(newArgs(QStringLiteral("a.mvx"), 2, 2));
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(d.dir.filePath(QStringLiteral("Con_icType.dll")))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("no model \"QX-B\""))) << r.err.toStdString();
    }
    {
        // The language is switched in config.ini itself, so the commands below need no --lang to
        // speak English.
        OwnData d(shipped("config.ini").replace("lang=cn", "lang=en"), shipped("Con_icType.dll"));
        ASSERT_EQ(d.run(newArgs(QStringLiteral("a.mvx"), 2, 2)).code, 0);
        // One point is wired before dat is removed, so the project refers to wiring whose data is
        // then gone.
        ASSERT_EQ(d.run({"wire", "a.mvx", "point", "--at", "1,1"}).code, 0);
        ASSERT_TRUE(QDir(d.dir.filePath(QStringLiteral("dat"))).removeRecursively());
        const CliRun r = d.run({"info", "a.mvx"});
        // A missing dat folder is reported but does not stop info from succeeding.
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        // The counts are exact, so a notice printed twice fails the test as surely as one left
        // out. Two of the three are about the missing folder.
        EXPECT_EQ(r.err.count(QStringLiteral("notice:")), 3) << r.err.toStdString();
        EXPECT_EQ(r.err.count(QStringLiteral("\"dat\" folder is missing")), 2) << r.err.toStdString();
        // Looks for a Chinese phrase, so a notice left untranslated shows up here.
        EXPECT_FALSE(r.err.contains(QStringLiteral("没有"))) << r.err.toStdString();
    }
}

// A model name holding a line break (an escaped "\n" in config.ini) would
// split the project file's model line: refused as config.ini is read, naming
// the file and the line, before anything is created.
TEST(Cli, AModelNameWithALineBreakIsRefusedNamingConfigIni)
{
    // Line 8 is the [QX-B] name.
    OwnData d("[language]\nlang=en\n\n[zpath]\npath=LED_OUT\n\n[QX-B]\nname=\"QX\\nB\"\n", shipped("Con_icType.dll"));
    // newArgs picks QX-B by default, the very model whose name is broken.
    const CliRun r = d.run(newArgs(QStringLiteral("a.mvx"), 2, 2));
    EXPECT_EQ(r.code, 1) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(d.dir.filePath(QStringLiteral("config.ini")) + QStringLiteral(": line 8"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("[QX-B]"))) << r.err.toStdString();
    // Neither the project nor its dat folder may exist, which shows that the refusal came before
    // anything was written.
    EXPECT_FALSE(QFileInfo::exists(d.dir.filePath(QStringLiteral("a.mvx"))));
    EXPECT_FALSE(QFileInfo::exists(d.dir.filePath(QStringLiteral("dat"))));
    // The other models are not held up by it.
    EXPECT_EQ(d.run(newArgs(QStringLiteral("a.mvx"), 2, 2, QStringLiteral("QX-C"))).code, 0);
}

}  // namespace
