// A save killed at any moment leaves the old project or the new one, whole,
// and the next open cleans up after it; another process opening the project
// all the while reads one or the other, whole, and disturbs nothing.
#include "kill_fixture.h"
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <random>

using namespace pftest;
using namespace projectfile;

namespace {

void writeAll(const QMap<QString, QByteArray>& files, const QString& dir)
{
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QDir().mkpath(QFileInfo(dir + QLatin1Char('/') + it.key()).path());
        QFile f(dir + QLatin1Char('/') + it.key());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(it.value()), it.value().size());
    }
}

// Every open of the reading process found one project or the other, whole.
void expectWholeReads(const QByteArray& out)
{
    const QList<QByteArray> lines = out.trimmed().split('\n');
    EXPECT_FALSE(lines.isEmpty());
    for (const QByteArray& l : lines)
        EXPECT_TRUE(l == "read 0" || l == "read 1") << l.toStdString();
}

class SaveKill : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString old = tmp.filePath(QStringLiteral("old"));
        QDir().mkpath(old);
        savePrj(*killfix::project(0), old + QStringLiteral("/1.mvx"));
        before = snapshot(old);
        const QString fresh = tmp.filePath(QStringLiteral("new"));
        writeAll(before, fresh);
        savePrj(*killfix::project(1), fresh + QStringLiteral("/1.mvx"));
        after = snapshot(fresh);
        ASSERT_NE(before, after);
    }

    // Starts the saver over a copy of the old project; `stop` decides when to
    // kill it. Then opens the project and says which one it found.
    enum Outcome { Old, New };
    Outcome run(const QString& mode, qint64 n, int killAfterMs = -1)
    {
        const QString dir = tmp.filePath(QStringLiteral("run%1").arg(++runs));
        writeAll(before, dir);
        const QString stop = dir + QStringLiteral(".stop");
        QProcess reader;
        reader.start(QStringLiteral(TAVRINO_SAVE_KILLER), {dir + QStringLiteral("/1.mvx"), QStringLiteral("read"), stop});
        EXPECT_TRUE(reader.waitForReadyRead(30000));
        QProcess saver;
        saver.start(QStringLiteral(TAVRINO_SAVE_KILLER), {dir + QStringLiteral("/1.mvx"), mode, QString::number(n)});
        EXPECT_TRUE(saver.waitForStarted());
        if (killAfterMs >= 0) {
            EXPECT_TRUE(saver.waitForReadyRead(30000));
            if (!saver.waitForFinished(killAfterMs))
                saver.kill();
        }
        if (saver.state() != QProcess::NotRunning) {
            EXPECT_TRUE(saver.waitForFinished(60000));
        }
        QFile(stop).open(QIODevice::WriteOnly);
        EXPECT_TRUE(reader.waitForFinished(60000));
        expectWholeReads(reader.readAllStandardOutput());

        const auto loaded = open(dir + QStringLiteral("/1.mvx"), panel());
        const auto files = snapshot(dir);
        EXPECT_TRUE(files == before || files == after) << files.keys().join(QLatin1Char(' ')).toStdString();
        const Outcome o = files == after ? New : Old;
        EXPECT_EQ(loaded.project->scenes.size(), o == New ? 2u : 1u);
        QDir().rmdir(dir);
        QDir(dir).removeRecursively();
        return o;
    }

    qint64 newBytes() const
    {
        // The progress counts the project's own data; the folder's owner
        // record is written after it.
        qint64 n = 0;
        for (auto it = after.begin(); it != after.end(); ++it)
            if (it.key() != QLatin1String("dat/owner.txt"))
                n += it.value().size();
        return n;
    }

    QTemporaryDir tmp;
    QMap<QString, QByteArray> before, after;
    int runs = 0;
};

TEST_F(SaveKill, AKillAtAnyMomentLeavesTheOldOrTheNewProject)
{
    int kills = 0, olds = 0, news = 0;
    auto tally = [&](Outcome o) {
        ++kills;
        (o == Old ? olds : news)++;
    };
    // While the files are written: before the first byte, inside, at the end.
    const qint64 total = newBytes();
    for (int k = 0; k <= 10; ++k)
        EXPECT_EQ(run(QStringLiteral("bytes"), total * k / 10), Old) << k;
    kills += 11;
    olds += 11;
    // Each step of the commit: flushed, journal written, journal in place,
    // then after each of the four renames (".mvx", points, two scenes).
    for (int step = 0; step <= 6; ++step)
        EXPECT_EQ(run(QStringLiteral("step"), step), step < 2 ? Old : New) << step;
    kills += 7;
    olds += 2;
    news += 5;

    // And at moments spread over the whole save, by the clock.
    QElapsedTimer clock;
    const QString dir = tmp.filePath(QStringLiteral("timing"));
    writeAll(before, dir);
    QProcess saver;
    saver.start(QStringLiteral(TAVRINO_SAVE_KILLER), {dir + QStringLiteral("/1.mvx"), QStringLiteral("none"), QStringLiteral("0")});
    ASSERT_TRUE(saver.waitForReadyRead(30000));
    clock.start();
    ASSERT_TRUE(saver.waitForFinished(60000));
    const int saveMs = std::max<int>(1, int(clock.elapsed()));
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> when(0, saveMs + saveMs / 5);
    for (int k = 0; k < 40; ++k)
        tally(run(QStringLiteral("none"), 0, when(random)));

    EXPECT_GE(kills, 50);
    EXPECT_GT(olds, 0);
    EXPECT_GT(news, 0);
}

// Files an interrupted save left are recognised: a committed journal is
// finished by the next save, staged files are removed, a torn journal is
// ignored.
TEST_F(SaveKill, TheNextSaveFinishesOrCleansUp)
{
    const QString dir = tmp.filePath(QStringLiteral("next"));
    writeAll(before, dir);
    const QString path = dir + QStringLiteral("/1.mvx");
    QProcess saver;
    saver.start(QStringLiteral(TAVRINO_SAVE_KILLER), {path, QStringLiteral("step"), QStringLiteral("3")});
    ASSERT_TRUE(saver.waitForFinished(60000));
    ASSERT_TRUE(QFile::exists(path + QStringLiteral(".saving")));
    // A save of a third project first completes the second, then replaces it.
    auto third = killfix::project(0);
    third->controllerType.remark = QStringLiteral("third");
    savePrj(*third, path);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".saving")));
    EXPECT_EQ(open(path, panel()).project->controllerType.remark, QStringLiteral("third"));
    // The second scene's file came from the finished save; nothing staged is left.
    EXPECT_EQ(snapshot(dir).value(QStringLiteral("dat/mov1.bin")), after.value(QStringLiteral("dat/mov1.bin")));
    for (const QString& f : snapshot(dir).keys())
        EXPECT_FALSE(f.endsWith(QStringLiteral(".part")) || f.endsWith(QStringLiteral(".old"))) << f.toStdString();

    // A torn journal (no "end") is none of ours: it is left alone and named;
    // stray staged files of dead saves are removed.
    const auto saved = snapshot(dir);
    QFile torn(path + QStringLiteral(".saving"));
    ASSERT_TRUE(torn.open(QIODevice::WriteOnly));
    torn.write("tavrino-save 1\n1.mvx.0badcafe.part\t1.mvx\n");
    torn.close();
    QFile stray(dir + QStringLiteral("/1.mvx.0badcafe.part"));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.write("junk");
    stray.close();
    QFile strayScene(dir + QStringLiteral("/dat/mov0.bin.12345678.part"));
    ASSERT_TRUE(strayScene.open(QIODevice::WriteOnly));
    strayScene.close();
    const auto reopened = open(path, panel());
    EXPECT_EQ(reopened.project->controllerType.remark, QStringLiteral("third"));
    EXPECT_TRUE(reopened.notices.join(QLatin1Char(' ')).contains(QStringLiteral("1.mvx.saving\" was left alone")))
        << reopened.notices.join(QLatin1Char(' ')).toStdString();
    auto withJournal = saved;
    withJournal[QStringLiteral("1.mvx.saving")] = "tavrino-save 1\n1.mvx.0badcafe.part\t1.mvx\n";
    EXPECT_EQ(snapshot(dir), withJournal);
}

}  // namespace
