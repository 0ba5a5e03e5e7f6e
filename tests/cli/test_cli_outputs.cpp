// What the commands write: never in the place of the project's own files or
// of anything but a regular file, and the SD export deletes only what an
// export wrote. The project lies in a folder with a space and Chinese in its
// name; the commands run from the folder above it, with relative paths.
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include "cli_run.h"

namespace {

const QString kFolder = QStringLiteral("灯光 工程");
const QString kShow = kFolder + QStringLiteral("/show.mvx");

struct Work {
    QTemporaryDir dir;
    CliRun run(const QStringList& args) const { return run_cli(dir.path(), args); }
    QString path(const QString& rel) const { return dir.filePath(rel); }
    void write(const QString& rel, const QByteArray& bytes) const
    {
        QDir(dir.path()).mkpath(QFileInfo(path(rel)).path());
        QFile f(path(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << rel.toStdString();
        f.write(bytes);
    }
};

// `show` (default kShow): 3 rows x 4 columns of QX-W, 5 points a port, all
// wired (controllers of 5, 5 and 2 points), and the walk pattern's 5 frames.
// Made with full paths: the commands under test take the relative ones.
bool make_show(const Work& w, const QString& rel = kShow)
{
    const QString show = w.path(rel);
    QDir(w.dir.path()).mkpath(QFileInfo(show).path());
    const QList<QStringList> steps = {
        {"new", show, "--rows", "3", "--cols", "4", "--model", "QX-W", "--points-per-port", "5", "--lamp", "RGB", "--chip",
         "WS2811"},
        {"wire", show, "area", "--mode", "1", "--from", "0,0", "--to", "4,3"},
        {"pattern", show, "walk"},
    };
    for (const QStringList& s : steps) {
        const CliRun r = w.run(s);
        if (r.code != 0) {
            ADD_FAILURE() << s.join(' ').toStdString() << ": " << r.err.toStdString();
            return false;
        }
    }
    return true;
}

std::string digest(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toStdString();
}

// Every entry under the folder: a regular file's digest, or what else it is.
std::map<std::string, std::string> snapshot(const QString& dir)
{
    std::map<std::string, std::string> out;
    for (QDirIterator it(dir, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        struct stat st;
        std::string& v = out[QDir(dir).relativeFilePath(path).toStdString()];
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            v = "<gone>";
        else if (S_ISLNK(st.st_mode))
            v = "<link to " + QFile::symLinkTarget(path).toStdString() + ">";
        else if (S_ISDIR(st.st_mode))
            v = "<folder>";
        else if (S_ISFIFO(st.st_mode))
            v = "<fifo>";
        else if (S_ISCHR(st.st_mode))
            v = "<device>";
        else if (QFile f(path); f.open(QIODevice::ReadOnly))
            v = digest(f.readAll());
    }
    return out;
}

bool has_chinese(const QString& s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff; });
}

TEST(CliOutputs, NoOutputTakesThePlaceOfTheProjectsOwnFiles)
{
    const QString scene = kFolder + QStringLiteral("/dat/mov0.bin");
    const QString points = kFolder + QStringLiteral("/dat/tcontroller.bin");
    struct Case {
        const char* name;
        QStringList args;
        QString link, linkTo;  // made before the command: a symbolic link (or a hard one when hard)
        bool hard = false;
    };
    const Case cases[] = {
        {"export-dxf onto the project text", {"export-dxf", kShow, kShow}, {}, {}},
        {"export-picture onto the project text", {"export-picture", kShow, kShow}, {}, {}},
        {"render onto a scene file", {"render", kShow, "--scene", "0", "--frame", "0", "-o", scene}, {}, {}},
        {"export-dxf onto the points file", {"export-dxf", kShow, points}, {}, {}},
        {"diagram through a link to the project text", {"diagram", kShow, "wiring.svg"}, "wiring.svg", kShow},
        {"export-picture onto a hard link of a scene file", {"export-picture", kShow, "copy.bmp"}, "copy.bmp", scene, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Work w;
        ASSERT_TRUE(make_show(w));
        if (!c.link.isEmpty()) {
            const QByteArray from = QFile::encodeName(w.path(c.link));
            const QByteArray to = QFile::encodeName(c.hard ? w.path(c.linkTo) : c.linkTo);
            ASSERT_EQ(c.hard ? ::link(to.constData(), from.constData()) : ::symlink(to.constData(), from.constData()), 0);
        }
        const auto before = snapshot(w.dir.path());
        const CliRun r = w.run(c.args);
        EXPECT_EQ(r.code, 1) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("file of the open project"))) << r.err.toStdString();
        EXPECT_EQ(snapshot(w.dir.path()), before) << "nothing was written";
        const CliRun info = w.run({"info", kShow});
        EXPECT_EQ(info.code, 0) << info.err.toStdString();
        EXPECT_TRUE(info.out.contains(QStringLiteral("scene 0: 5 frames"))) << info.out.toStdString();
    }
}

// A FIFO or a device node as an output stays what it is and the command
// says why it wrote nothing; as an input it is refused at once instead of
// waiting for a writer that never comes.
TEST(CliOutputs, OnlyRegularFilesAreWrittenOrRead)
{
    Work w;
    ASSERT_TRUE(make_show(w));
    const QByteArray pipe = QFile::encodeName(w.path(QStringLiteral("pipe")));
    // The device of /dev/full, made here so that nothing outside the test is at stake.
    const bool device =
        ::mknod(QFile::encodeName(w.path(QStringLiteral("full"))).constData(), S_IFCHR | 0666, makedev(1, 7)) == 0;
    const QStringList importArgs = {"--model", "QX-B", "--points-per-port", "5", "--lamp", "RGB", "--chip", "WS2811"};
    struct Case {
        const char* name;
        QStringList args;
        bool needsDevice = false;
    };
    const Case cases[] = {
        {"export-dxf into a FIFO", {"export-dxf", kShow, "pipe"}},
        {"render into a FIFO", {"render", kShow, "--scene", "0", "--frame", "0", "-o", "pipe"}},
        {"diagram into a FIFO", {"diagram", kShow, "pipe.png"}},
        {"export-picture onto a device", {"export-picture", kShow, "full"}, true},
        {"a FIFO as a picture", QStringList{"import-picture", "pipe", "new.mvx"} + importArgs},
        {"a FIFO as a drawing", QStringList{"import-dxf", "pipe", "new.mvx"} + importArgs},
        {"a FIFO as a video", {"video", kShow, "pipe"}},
        {"a FIFO as an animation", {"animation", kShow, "pipe"}},
        {"a FIFO as a colour list", {"effect", kShow, "whole", "--colors", "pipe", "--beat", "2"}},
    };
    // The diagram's name must end in .png: a link to the FIFO.
    ASSERT_EQ(::symlink("pipe", QFile::encodeName(w.path(QStringLiteral("pipe.png"))).constData()), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsDevice && !device) {
            ADD_FAILURE() << "no device node could be made here";
            continue;
        }
        // A fresh FIFO each time, in case one was replaced.
        ::unlink(pipe.constData());
        ASSERT_EQ(::mkfifo(pipe.constData(), 0644), 0);
        const auto before = snapshot(w.dir.path());
        const CliRun r = w.run(c.args);
        EXPECT_EQ(r.code, 1) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("not a regular file"))) << r.err.toStdString();
        EXPECT_EQ(snapshot(w.dir.path()), before);
    }
    // QTemporaryDir removes only what QDir lists by default.
    for (const char* name : {"pipe", "pipe.png", "full"})
        ::unlink(QFile::encodeName(w.path(QLatin1String(name))).constData());
}

// Controller folders of the user's own in the folder a QX-W export writes
// into: the export stops, naming what is in the way, until it is told to
// replace them; folders an export wrote are replaced without a word more
// than a notice, and folders of no controller of the show stay.
TEST(CliOutputs, SdExportDeletesOnlyWhatAnExportWrote)
{
    struct Case {
        const char* name;
        std::vector<std::pair<QString, QByteArray>> files;  // under "SD 卡"
        QStringList inTheWay;
    };
    const Case cases[] = {
        {"a file of the user's in a controller folder",
         {{"1/0.bin", "old"}, {"2/备忘 notes.txt", "mine"}, {"2/0.bin", "old"}},
         {"2/备忘 notes.txt"}},
        {"a folder of the user's in one", {{"3/photos/a.jpg", "mine"}}, {"3/photos/"}},
        {"a file named like a controller folder", {{"2", "mine"}}, {"2"}},
        {"a name close to a scene file's", {{"1/0.bin.bak", "mine"}, {"1/1.BIN", "mine"}}, {"1/0.bin.bak", "1/1.BIN"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Work w;
        ASSERT_TRUE(make_show(w));
        for (const auto& [name, bytes] : c.files)
            w.write(QStringLiteral("SD 卡/") + name, bytes);
        w.write(QStringLiteral("SD 卡/9/0.bin"), "no controller of the show");
        const auto before = snapshot(w.dir.path());
        CliRun r = w.run({"export-sd", kShow, "SD 卡"});
        EXPECT_EQ(r.code, 1);
        for (const QString& item : c.inTheWay)
            EXPECT_TRUE(r.err.contains(item)) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("--replace-folders"))) << r.err.toStdString();
        EXPECT_EQ(snapshot(w.dir.path()), before) << "nothing was deleted or written";

        r = w.run({"export-sd", kShow, "SD 卡", "--replace-folders"});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("3 controllers"))) << r.out.toStdString();
        for (const auto& [name, bytes] : snapshot(w.path(QStringLiteral("SD 卡"))))
            EXPECT_NE(bytes, digest("mine")) << name;
        EXPECT_EQ(QDir(w.path(QStringLiteral("SD 卡/1"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{"0.bin"});
        EXPECT_TRUE(QFileInfo::exists(w.path(QStringLiteral("SD 卡/9/0.bin"))));

        // Now all of it is an export's: replaced without being told, and said.
        r = w.run({"export-sd", kShow, "SD 卡"});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("replaced in"))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("1, 2, 3"))) << r.err.toStdString();
    }
}

// A project kept inside a controller folder is never deleted with it, even
// when the export is told to replace what is in the way.
TEST(CliOutputs, SdExportNeverDeletesTheProjectItWrites)
{
    Work w;
    const QString show = QStringLiteral("SD 卡/1/show.mvx");
    ASSERT_TRUE(make_show(w, show));
    const auto before = snapshot(w.dir.path());
    CliRun r = w.run({"export-sd", show, "SD 卡"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("1/show.mvx"))) << r.err.toStdString();
    r = w.run({"export-sd", show, "SD 卡", "--replace-folders"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("file of the open project"))) << r.err.toStdString();
    EXPECT_EQ(snapshot(w.dir.path()), before);
}

// verify-sd reads what is on the card beside the show's files: a scene file
// a controller of the show would play is a difference, anything else a notice.
TEST(CliOutputs, VerifyNamesWhatTheShowDidNotWrite)
{
    Work w;
    ASSERT_TRUE(make_show(w));
    ASSERT_EQ(w.run({"export-sd", kShow, "card"}).code, 0);
    QFile scene(w.path(QStringLiteral("card/2/0.bin")));
    ASSERT_TRUE(scene.open(QIODevice::ReadOnly));
    const QByteArray bytes = scene.readAll();

    w.write(QStringLiteral("card/2/1.bin"), bytes);
    CliRun r = w.run({"verify-sd", kShow, "card"});
    EXPECT_EQ(r.code, 1) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("card/2/1.bin"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("controller 2 would play it"))) << r.err.toStdString();
    ASSERT_TRUE(QFile::remove(w.path(QStringLiteral("card/2/1.bin"))));

    w.write(QStringLiteral("card/4/0.bin"), bytes);
    w.write(QStringLiteral("card/1/说明.txt"), "notes");
    w.write(QStringLiteral("card/3/01.bin"), bytes);
    r = w.run({"verify-sd", kShow, "card"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("3 files match"))) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("notice:"))) << r.err.toStdString();
    for (const char* other : {"1/说明.txt", "3/01.bin", "4/"})
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(other))) << other << ": " << r.err.toStdString();
}

// Options that would do nothing, or something else than they say, are
// refused naming the option, before the project is touched; so is an SD
// export of a show without frames.
TEST(CliOutputs, RefusalsNameTheOptionAndChangeNothing)
{
    Work w;
    ASSERT_TRUE(make_show(w));
    const QString empty = QStringLiteral("空 show/empty.mvx");
    ASSERT_EQ(w.run({"new", w.path(empty), "--rows", "2", "--cols", "2", "--model", "QX-B", "--points-per-port", "4", "--lamp",
                     "RGB", "--chip", "WS2811"})
                  .code,
              0);
    ASSERT_EQ(w.run({"wire", w.path(empty), "area", "--mode", "1", "--from", "0,0", "--to", "2,2"}).code, 0);
    // Three colours: red, green, blue.
    w.write(QStringLiteral("c.cli"), QByteArray("\003\000\000\000\377\000\000\000\000\377\000\000\000\000\377\000", 16));
    struct Case {
        const char* name;
        QStringList args;
        int code;
        QString says;
    };
    const Case cases[] = {
        {"multiply 0 times", {"frames", kShow, "multiply", "--from", "1", "--to", "3", "--times", "0"}, 2, "--times"},
        {"multiply past the frame limit",
         {"frames", kShow, "multiply", "--from", "1", "--to", "1", "--times", "2147483648"},
         2,
         "--times"},
        {"an effect at beat 0", {"effect", kShow, "whole", "--colors", "c.cli", "--beat", "0"}, 2, "--beat"},
        {"a vanishing voltage", {"info", kShow, "--power", "--volts", "1e-320"}, 2, "--volts"},
        {"a vanishing current", {"info", kShow, "--power", "--ma", "1e-320"}, 2, "--ma"},
        {"an SD export without frames", {"export-sd", empty, "out"}, 1, "no frames"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = snapshot(w.dir.path());
        const CliRun r = w.run(c.args);
        EXPECT_EQ(r.code, c.code) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_FALSE(has_chinese(r.err.section(QLatin1Char('\n'), 0, 0))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_EQ(snapshot(w.dir.path()), before);
    }
}

// Names are bytes: a name that is not UTF-8 (GBK from an archive) is never
// taken for another name, neither missed as "no such file" nor created with
// a replacement character in it.
TEST(CliOutputs, ANameThatIsNotUtf8IsNeverTakenForAnother)
{
    Work w;
    ASSERT_TRUE(make_show(w));
    // "你好" in GBK.
    const QString gbk = QStringLiteral("$(printf '\\304\\343\\272\\303')");
    ASSERT_EQ(w.run({"new", "a.mvx", "--rows", "2", "--cols", "2", "--model", "QX-B", "--points-per-port", "4",
                     "--lamp", "RGB", "--chip", "WS2811"})
                  .code,
              0);
    auto sh = [&](const QString& script) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CLI"), QStringLiteral(TAVRINO_CLI));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(w.dir.path());
        p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
        EXPECT_TRUE(p.waitForFinished(60000));
        return CliRun{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                      QString::fromUtf8(p.readAllStandardError())};
    };
    ASSERT_EQ(sh(QStringLiteral("cp a.mvx \"%1.mvx\"").arg(gbk)).code, 0);
    const auto before = snapshot(w.dir.path());
    const struct {
        const char* name;
        QString script;
    } cases[] = {
        {"a new project", QStringLiteral("\"$CLI\" new \"%1 b.mvx\" --rows 2 --cols 2 --model QX-B --points-per-port 4 "
                                         "--lamp RGB --chip WS2811")
                              .arg(gbk)},
        {"a project that is there", QStringLiteral("\"$CLI\" info \"%1.mvx\"").arg(gbk)},
        {"an output", QStringLiteral("\"$CLI\" export-dxf \"%1\" \"%2.dxf\"").arg(kShow, gbk)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = sh(c.script);
        EXPECT_NE(r.code, 0) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("\\xC4\\xE3\\xBA\\xC3"))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("not UTF-8"))) << r.err.toStdString();
        EXPECT_EQ(snapshot(w.dir.path()), before);
    }
}

}  // namespace
