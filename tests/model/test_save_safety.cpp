// Saving beside other processes and inside folders of someone else's making:
// a journal found beside a project renames nothing but that project's own
// staged files; two processes on one project never lose a save.
#include "kill_fixture.h"
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>
#include <unistd.h>

using namespace pftest;
using namespace projectfile;

namespace {

void put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A folder from an archive or a stick: a project, links out of it to the
// user's home, and a planted journal. Opening or saving the project renames
// and removes nothing outside it, and nothing of it but through its own save.
TEST(SaveSafety, AJournalNamingAnythingButTheProjectsOwnFilesIsLeftAlone)
{
    struct Case {
        const char* name;
        QByteArray journal;
        const char* staged;  // a planted file beside the project, or null
        const char* stagedLink;
    } cases[] = {
        {"rename over a file through a link", "tavrino-save 1\n1.mvx\th/.bashrc\nend\n", nullptr, nullptr},
        {"take a file in through a link", "tavrino-save 1\ns/id_rsa\tstolen.txt\nend\n", nullptr, nullptr},
        {"staged file is a link", "tavrino-save 2\nid 0123456789abcdef\ntop 1.mvx\nend\n", nullptr,
         "1.mvx.0123456789abcdef.part"},
        {"names a file above", "tavrino-save 2\nid 0123456789abcdef\ntop ..%2Fhome%2F.bashrc\nend\n",
         "..%2Fhome%2F.bashrc.0123456789abcdef.part", nullptr},
        {"names a file that is not the project's", "tavrino-save 2\nid 0123456789abcdef\ndat notes.txt\nend\n",
         "dat/notes.txt.0123456789abcdef.part", nullptr},
        {"staged without the save id", "tavrino-save 1\n1.mvx.part\t1.mvx\nend\n", "1.mvx.part", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        const QString home = tmp.filePath(QStringLiteral("home"));
        put(home + QStringLiteral("/.bashrc"), "mine");
        put(home + QStringLiteral("/.ssh/id_rsa"), "secret");
        const QString show = tmp.filePath(QStringLiteral("show"));
        const QString path = show + QStringLiteral("/1.mvx");
        QDir().mkpath(show);
        savePrj(*killfix::project(0), path);
        ASSERT_TRUE(QFile::link(home, show + QStringLiteral("/h")));
        ASSERT_TRUE(QFile::link(home + QStringLiteral("/.ssh"), show + QStringLiteral("/s")));
        put(path + QStringLiteral(".saving"), c.journal);
        if (c.staged)
            put(show + QLatin1Char('/') + QString::fromLatin1(c.staged), "planted");
        if (c.stagedLink) {
            ASSERT_TRUE(QFile::link(home + QStringLiteral("/.bashrc"), show + QLatin1Char('/') + QString::fromLatin1(c.stagedLink)));
        }
        const auto homeBefore = snapshot(home);
        const auto showBefore = snapshot(show);

        const auto r = open(path, panel());
        EXPECT_EQ(killfix::which(*r.project), 0);
        EXPECT_TRUE(r.notices.join(QLatin1Char(' ')).contains(QStringLiteral("was left alone")))
            << r.notices.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(snapshot(home), homeBefore);
        EXPECT_EQ(snapshot(show), showBefore);
        // A save refuses to go on over it, naming it, and changes nothing.
        try {
            savePrj(*killfix::project(1), path);
            ADD_FAILURE() << "saved";
        } catch (const TavrinoError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("1.mvx.saving"))) << e.message().toStdString();
        }
        EXPECT_EQ(snapshot(home), homeBefore);
        EXPECT_EQ(snapshot(show), showBefore);
    }
}

// A save of our own that died after its journal stood is finished, whatever
// characters the names hold; leftovers of dead saves go, links stay.
TEST(SaveSafety, ADeadSavesJournalIsFinishedForAnyName)
{
    for (const QString& name : {QStringLiteral("a\tb.mvx"), QStringLiteral("一楼\n大厅 %41.mvx")}) {
        SCOPED_TRACE(name.toStdString());
        QTemporaryDir tmp;
        const QString path = tmp.filePath(name);
        savePrj(*killfix::project(0), path);
        QProcess saver;
        saver.start(QStringLiteral(TAVRINO_SAVE_KILLER), {path, QStringLiteral("step"), QStringLiteral("3")});
        ASSERT_TRUE(saver.waitForFinished(60000));
        ASSERT_TRUE(QFile::exists(path + QStringLiteral(".saving")));
        ASSERT_TRUE(QFile::link(tmp.filePath(QStringLiteral("elsewhere")), path + QStringLiteral(".1234abcd.part")));
        EXPECT_EQ(killfix::which(*open(path, panel()).project), 1);
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".saving")));
        EXPECT_TRUE(QFileInfo(path + QStringLiteral(".1234abcd.part")).isSymLink());
        for (const QString& f : snapshot(tmp.path()).keys())
            EXPECT_FALSE(f.endsWith(QStringLiteral(".part"))) << f.toStdString();
    }
}

// The user's own files beside the project and in its "dat" folder, and links
// out of them, outlive saves, a save killed mid-way and the opens after it.
TEST(SaveSafety, TheUsersFilesBesideTheProjectStay)
{
    QTemporaryDir tmp;
    const QString outside = tmp.filePath(QStringLiteral("outside"));
    put(outside + QStringLiteral("/photo.jpg"), "photo");
    const QString show = tmp.filePath(QStringLiteral("show"));
    const QString path = show + QStringLiteral("/1.mvx");
    savePrj(*killfix::project(0), path);
    const char* planted[] = {"notes.txt", "1.mvx.bak", "1.mvx.0123.part", "1.mvx.saving.txt", "dat/mov0.bin.orig",
                             "dat/tcontroller.bin.copy", "dat/mov7.bin.ABCDEF12.part"};
    for (const char* name : planted)
        put(show + QLatin1Char('/') + QString::fromLatin1(name), name);
    ASSERT_TRUE(QFile::link(outside, show + QStringLiteral("/dat/pictures")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/photo.jpg"), show + QStringLiteral("/dat/mov5.bin.0123abcd.part")));
    const auto outsideBefore = snapshot(outside);

    QProcess saver;
    saver.start(QStringLiteral(TAVRINO_SAVE_KILLER), {path, QStringLiteral("step"), QStringLiteral("4")});
    ASSERT_TRUE(saver.waitForFinished(60000));
    EXPECT_EQ(killfix::which(*open(path, panel()).project), 1);
    savePrj(*killfix::project(0), path);
    EXPECT_EQ(killfix::which(*open(path, panel()).project), 0);

    const auto files = snapshot(show);
    for (const char* name : planted)
        EXPECT_EQ(files.value(QString::fromLatin1(name)), QByteArray(name)) << name;
    EXPECT_TRUE(QFileInfo(show + QStringLiteral("/dat/pictures")).isSymLink());
    EXPECT_TRUE(QFileInfo(show + QStringLiteral("/dat/mov5.bin.0123abcd.part")).isSymLink());
    EXPECT_EQ(snapshot(outside), outsideBefore);
}

// Lines "saved S" / "read S" of the other processes, as seeds.
std::vector<int> seeds(const QByteArray& out, const char* word)
{
    std::vector<int> s;
    for (const QByteArray& l : out.split('\n'))
        if (l.startsWith(word))
            s.push_back(l.mid(qsizetype(std::strlen(word)) + 1).toInt());
        else if (!l.isEmpty())
            ADD_FAILURE() << l.toStdString();
    return s;
}

// One process saves over and over while this one opens the project in a
// loop, and a second saver and a reader process join in: every open reads
// one project whole, every save reported lands, and nothing is left behind.
TEST(SaveSafety, TwoProcessesOnOneProjectLoseNothing)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("show/1.mvx"));
    QDir().mkpath(tmp.filePath(QStringLiteral("show")));
    savePrj(*killfix::project(0), path);

    QProcess saver, second, reader;
    saver.start(QStringLiteral(TAVRINO_SAVE_KILLER), {path, QStringLiteral("loop"), QStringLiteral("40")});
    second.start(QStringLiteral(TAVRINO_SAVE_KILLER), {path, QStringLiteral("loop"), QStringLiteral("15")});
    const QString stop = tmp.filePath(QStringLiteral("stop"));
    reader.start(QStringLiteral(TAVRINO_SAVE_KILLER), {path, QStringLiteral("read"), stop});
    int opens = 0;
    while (saver.state() != QProcess::NotRunning || second.state() != QProcess::NotRunning) {
        const auto r = open(path, panel());
        EXPECT_NE(killfix::which(*r.project), -1);
        ++opens;
        saver.waitForFinished(0);
        second.waitForFinished(0);
    }
    QFile(stop).open(QIODevice::WriteOnly);
    ASSERT_TRUE(reader.waitForFinished(60000));
    EXPECT_EQ(saver.exitCode(), 0) << saver.readAllStandardError().toStdString();
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_EQ(seeds(saver.readAllStandardOutput(), "saved").size(), 40u);
    EXPECT_EQ(seeds(second.readAllStandardOutput(), "saved").size(), 15u);
    for (int s : seeds(reader.readAllStandardOutput(), "read"))
        EXPECT_NE(s, -1);
    EXPECT_GT(opens, 0);
    EXPECT_NE(killfix::which(*open(path, panel()).project), -1);
    for (const QString& f : snapshot(tmp.filePath(QStringLiteral("show"))).keys())
        EXPECT_FALSE(f.endsWith(QStringLiteral(".part")) || f.endsWith(QStringLiteral(".saving"))) << f.toStdString();
}

// The one saver alone: what it said last is what is on the disk.
TEST(SaveSafety, TheLastSaveReportedIsWhatIsOnTheDisk)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("1.mvx"));
    savePrj(*killfix::project(0), path);
    for (int n : {1, 2, 7}) {
        QProcess saver;
        saver.start(QStringLiteral(TAVRINO_SAVE_KILLER), {path, QStringLiteral("loop"), QString::number(n)});
        while (saver.state() != QProcess::NotRunning) {
            EXPECT_NE(killfix::which(*open(path, panel()).project), -1);
            saver.waitForFinished(0);
        }
        const std::vector<int> saved = seeds(saver.readAllStandardOutput(), "saved");
        ASSERT_EQ(saved.size(), size_t(n));
        EXPECT_EQ(killfix::which(*open(path, panel()).project), saved.back());
    }
}

}  // namespace
