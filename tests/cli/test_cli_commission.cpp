// tavrino-cli verify-sd, pattern, diagram and info --power: the commissioning
// commands on real project files.
#include "document/Project.h"
#include "document/ProjectFile.h"
#include "model/Settings.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "cli_run.h"

namespace {

// An unreadable file and an empty one both come back as an empty array, so a caller that needs the
// file to exist has to notice the missing bytes itself.
QByteArray read_all(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Takes the folder name from the config in the data directory, so the card path built below
// follows that setting instead of repeating it.
QString zpath()
{
    return settings::readConfig(QStringLiteral(TAVRINO_DATA_DIR "/config.ini")).sdFolderName;
}

// The project file and its frame files, as one fingerprint.
QByteArray fingerprint(const QTemporaryDir& dir)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(read_all(dir.filePath(QStringLiteral("show.mvx"))));
    QDir dat(dir.filePath(QStringLiteral("dat")));
    // Sorting by name keeps the hash independent of the order in which the file system lists
    // entries. Names are hashed along with contents, so a renamed, added or removed frame file
    // changes the result too.
    for (const QString& f : dat.entryList(QDir::Files, QDir::Name)) {
        h.addData(f.toUtf8());
        h.addData(read_all(dat.filePath(f)));
    }
    return h.result();
}

// "show.mvx": 4 rows x 6 columns, QX-C with 2 ports of 5 points (24 points:
// controllers 0 and 1 full, controller 2 with 4 points on port 0).
bool make_show(const QTemporaryDir& dir, const char* lamp)
{
    // 24 points over ports of 5 fill four ports and leave 4 over, which gives the tests both full
    // ports and a partly filled and an empty one.
    CliRun r = run_cli(dir, {"new", "show.mvx", "--rows", "4", "--cols", "6", "--model", "QX-C", "--points-per-port", "5",
                      "--lamp", lamp, "--chip", "WS2811"});
    // Wiring runs only after a successful "new", so r still holds the first failure and its error
    // text is the one reported.
    if (r.code == 0)
        r = run_cli(dir, {"wire", "show.mvx", "area", "--mode", "1", "--from", "0,0", "--to", "6,4"});
    if (r.code != 0)
        ADD_FAILURE() << r.err.toStdString();
    // A fatal assertion cannot be used in a function that returns a value. The failure is recorded
    // above, and the result lets the caller stop with ASSERT_TRUE.
    return r.code == 0;
}

TEST(CliCommission, PatternThenExportThenVerify)
{
    QTemporaryDir dir;
    ASSERT_TRUE(make_show(dir, "RGB"));
    CliRun r = run_cli(dir, {"pattern", "show.mvx", "walk"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Appended 5 frames (walk) to scene 0 of show.mvx; the scene now has 5 frames\n"));
    // On an RGB lamp this adds three frames behind the five of the walk, hence 8 in total with the
    // first colour at index 5.
    r = run_cli(dir, {"pattern", "show.mvx", "rgbw"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    {
        // Reopening the file checks what was saved, not just what the command printed.
        auto p = projectfile::open(dir.filePath(QStringLiteral("show.mvx")), CanvasGeometry{}).project;
        ASSERT_EQ(p->scenes[0].frames.size(), 8u);
        // Frame 5 is the red one: every wired cell red, here all 24.
        for (const Colour& c : p->scenes[0].frames[5])
            EXPECT_EQ(c, (Colour{255, 0, 0, 0}));
    }

    // The card records one choice of byte order and PWM. verify-sd has to be given the same
    // options, because it compares the files with what the project would produce under them.
    r = run_cli(dir, {"export-sd", "show.mvx", "card", "--order", "GRB", "--pwm"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = run_cli(dir, {"verify-sd", "show.mvx", "card", "--order", "GRB", "--pwm"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("3 files match\n"));

    // Other settings, then a flipped byte: exit 1 naming file, frame and offset.
    r = run_cli(dir, {"verify-sd", "show.mvx", "card", "--order", "GRB"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.isEmpty());
    const QString file = dir.filePath(QStringLiteral("card/%1/2/0.bin").arg(zpath()));
    QByteArray d = read_all(file);
    // 2 ports x the hardware's positions x 3 bytes, 8 frames.
    ASSERT_EQ((d.size() - 512) % 8, 0);
    // Bytes per frame once the leading 512 are taken off. Two ports of 3-byte points make it a
    // multiple of 6.
    const int L = int(d.size() - 512) / 8;
    ASSERT_EQ(L % 6, 0);
    // XOR with 1 changes the byte whatever its value. Frame and byte both count from 0, so frame 6
    // starts at 512 + 6 * L and the changed byte lies 7 further on, as the message must say.
    d[512 + 6 * L + 7] = char(d[512 + 6 * L + 7] ^ 1);
    {
        // The inner scope closes the file, so the buffered bytes are written out before verify-sd
        // reads it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(d), d.size());
    }
    r = run_cli(dir, {"verify-sd", "show.mvx", "card", "--order", "GRB", "--pwm"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QDir::toNativeSeparators(file))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("frame 6, byte 7 of the frame (byte %1 of the file)").arg(512 + 6 * L + 7)))
        << r.err.toStdString();
    ASSERT_TRUE(QFile::remove(file));
    r = run_cli(dir, {"verify-sd", "show.mvx", "card", "--order", "GRB", "--pwm"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("missing"))) << r.err.toStdString();
}

TEST(CliCommission, PowerPerPort)
{
    QTemporaryDir dir;
    ASSERT_TRUE(make_show(dir, "RGBW"));
    ASSERT_EQ(run_cli(dir, {"pattern", "show.mvx", "rgbw"}).code, 0);
    // Each frame lights one channel of every point: peak = points x 1 channel x mA.
    CliRun r = run_cli(dir, {"info", "show.mvx", "--power"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One heading, then a line for each of the 2 ports of 3 controllers. Controller c, port p is
    // therefore at index 1 + 2c + p, which puts controller 2 port 0 at 5.
    ASSERT_EQ(lines.size(), 1 + 6);
    // Without options the figures work out to 20 mA per channel and 5 V: 5 points x 4 channels x
    // 20 = 400 mA, or 2 W. All the frames draw the same, and the earliest is named as the peak.
    EXPECT_EQ(lines[1], QStringLiteral("controller 0 port 0: 5 points, full white 400.0 mA (2.00 W), peak 100.0 mA (0.50 W) in scene 0 frame 0"));
    EXPECT_EQ(lines[5], QStringLiteral("controller 2 port 0: 4 points, full white 320.0 mA (1.60 W), peak 80.0 mA (0.40 W) in scene 0 frame 0"));
    EXPECT_TRUE(lines[6].startsWith(QStringLiteral("controller 2 port 1: 0 points, full white 0.0 mA (0.00 W), peak 0.0 mA")));
    r = run_cli(dir, {"info", "show.mvx", "--power", "--ma", "12.5", "--volts", "12"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // 5 x 4 x 12.5 = 250 mA, 3 W; peak 62.5 mA, 0.75 W.
    EXPECT_TRUE(r.out.contains(QStringLiteral("controller 1 port 1: 5 points, full white 250.0 mA (3.00 W), peak 62.5 mA (0.75 W)")))
        << r.out.toStdString();
}

TEST(CliCommission, DiagramInEachFormat)
{
    QTemporaryDir dir;
    ASSERT_TRUE(make_show(dir, "RGB"));
    // The extension selects the format, and the upper-case one shows that its case does not
    // matter.
    for (const char* name : {"d.pdf", "d.svg", "d.PNG"}) {
        SCOPED_TRACE(name);
        const CliRun r = run_cli(dir, {"diagram", "show.mvx", name});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, QStringLiteral("Wrote the wiring diagram of 3 controllers to %1\n")
                             .arg(QDir::toNativeSeparators(dir.filePath(QLatin1String(name)))));
        EXPECT_GT(QFileInfo(dir.filePath(QLatin1String(name))).size(), 100);
    }
    // Each file is checked for content of its own format, since a wrong format under the right
    // name would pass the size check.
    EXPECT_TRUE(read_all(dir.filePath(QStringLiteral("d.pdf"))).startsWith("%PDF"));
    EXPECT_TRUE(read_all(dir.filePath(QStringLiteral("d.svg"))).contains("<svg"));
    EXPECT_FALSE(QImage(dir.filePath(QStringLiteral("d.PNG"))).isNull());
    const CliRun r = run_cli(dir, {"diagram", "show.mvx", "c2.svg", "--controller", "2"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Wrote the wiring diagram of controller 2 to %1\n")
                         .arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("c2.svg")))));
}

TEST(CliCommission, FailuresChangeNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(make_show(dir, "RGB"));
    ASSERT_EQ(run_cli(dir, {"pattern", "show.mvx", "walk"}).code, 0);
    ASSERT_EQ(run_cli(dir, {"export-sd", "show.mvx", "card"}).code, 0);
    const QByteArray before = fingerprint(dir);
    // The fingerprint covers only the project and its frame files. This list of top-level names
    // catches a stray output file or a newly created folder.
    const QStringList filesBefore = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // Code 2 stands for a command line that is refused as written, code 1 for a well-formed
    // request that the project or the disk cannot meet. The message need only be part of the error
    // text.
    struct Case {
        QStringList args;
        int code;
        const char* message;
    } cases[] = {
        {{"pattern", "show.mvx", "stripes"}, 2, "not ports, walk or rgbw"},
        {{"pattern", "show.mvx"}, 2, "pattern takes"},
        {{"pattern", "show.mvx", "walk", "--scene", "x"}, 2, "--scene"},
        {{"pattern", "show.mvx", "walk", "--scene", "3"}, 1, "no scene 3"},
        {{"pattern", "show.mvx", "walk", "--beat", "3"}, 2, "beat"},
        {{"diagram", "show.mvx", "d.jpg"}, 2, ".pdf, .svg or .png"},
        {{"diagram", "show.mvx", "d.pdf", "--controller", "3"}, 1, "no controller 3"},
        {{"diagram", "show.mvx", "nowhere/d.pdf"}, 1, "Cannot write the wiring diagram"},
        {{"info", "show.mvx", "--power", "--ma", "abc"}, 2, "--ma"},
        {{"info", "show.mvx", "--power", "--volts", "0"}, 2, "--volts"},
        {{"info", "show.mvx", "--ma", "20"}, 2, "ma"},
        {{"verify-sd", "show.mvx"}, 2, "verify-sd takes"},
        {{"verify-sd", "show.mvx", "card", "--order", "RGX"}, 2, "--order"},
        {{"verify-sd", "show.mvx", "nowhere"}, 1, "is not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const CliRun r = run_cli(dir, c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    // Compared once after the loop, so a difference here does not tell which case caused it.
    EXPECT_EQ(fingerprint(dir), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), filesBefore);
}

}  // namespace
