// The screen recording on a disk that fails: the error names the file and
// the system's reason, and an older recording of the same name survives.
// Full and read-only disks are a small tmpfs in a private mount namespace;
// this binary runs itself there as the recording child.
#include "media/Mp4Recorder.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include "private_mount.h"
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdio>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

// Records noise (which compresses badly) into `path`; returns "" or the error.
QString record(const QString& path, int frames)
{
    try {
        media::Mp4Recorder rec(path, 160, 120);
        std::mt19937 rng(7);
        std::vector<uint8_t> pic(160 * 120 * 3);
        for (int i = 0; i < frames; ++i) {
            for (auto& b : pic)
                b = uint8_t(rng());
            rec.write(pic.data());
        }
        rec.finish();
        return {};
    } catch (const TavrinoError& e) {
        return e.message();
    }
}

QString folderSums(const QString& dir)
{
    QString out;
    for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        QFile f(dir + QLatin1Char('/') + name);
        out += name + QLatin1Char(' ');
        if (f.open(QIODevice::ReadOnly))
            out += QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex());
        out += QLatin1Char('\n');
    }
    return out;
}

}  // namespace

// Runs only when started by the test below, inside the private mount.
TEST(Mp4FaultChild, Record)
{
    const QByteArray path = qgetenv("TAVRINO_MP4_CHILD");
    if (path.isEmpty())
        GTEST_SKIP() << "started only by Mp4Faults";
    std::printf("--error %s\n", qPrintable(record(QString::fromLocal8Bit(path), 60)));
}

TEST(Mp4Faults, AFullOrReadOnlyDiskIsNamedAndTheOldRecordingKept)
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;

    struct Case {
        const char* name;
        const char* fault;
        const char* reason;
    };
    const Case cases[] = {
        // Leaves about 24 KiB: the noise needs far more.
        {"full", "head -c $(( $(df -k --output=avail . | tail -1) * 1024 - 24576 )) /dev/zero > fill 2>/dev/null || true",
         "No space left on device"},
        {"read-only", "mount -o remount,ro \"$D\"", "Read-only file system"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir mount;
        const QString script =
            QStringLiteral("set -e; mount -t tmpfs -o size=256k tmpfs \"$D\"; cd \"$D\"; printf 'old recording' > rec.mp4\n"
                           "sums() { for f in *; do echo \"$f $(md5sum < \"$f\" | cut -c1-32)\"; done; }\n"
                           "echo '--before'; sums; %1\n"
                           "TAVRINO_MP4_CHILD=\"$D/rec.mp4\" \"$SELF\" --gtest_filter=Mp4FaultChild.Record | grep -- '--error'\n"
                           "rm -f fill 2>/dev/null || true; echo '--after'; sums")
                .arg(QString::fromLatin1(c.fault));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("D"), mount.path());
        env.insert(QStringLiteral("SELF"), QString::fromLocal8Bit(self));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("unshare"), private_mount_shell(script));
        ASSERT_TRUE(p.waitForFinished(120000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        ASSERT_EQ(p.exitCode(), 0) << out.toStdString() << err.toStdString();

        const qsizetype e = out.indexOf(QStringLiteral("--error ")), a = out.indexOf(QStringLiteral("--after"));
        ASSERT_TRUE(e > 0 && a > e) << out.toStdString();
        const QString message = out.mid(e, a - e);
        EXPECT_TRUE(message.contains(QStringLiteral("/rec.mp4\""))) << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String(c.reason))) << message.toStdString();
        const QString before = out.section(QStringLiteral("--before\n"), 1).section(QStringLiteral("--error"), 0, 0);
        EXPECT_EQ(out.mid(a + 8), before) << "only the old recording, unchanged";
    }
}

// A directory or a missing folder where the recording should go: refused at
// the start, and nothing made.
TEST(Mp4Faults, ADirectoryOrMissingFolderIsRefusedAtTheStart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("rec.mp4")));
    const QString before = folderSums(dir.path());
    for (const QString& path : {dir.filePath(QStringLiteral("rec.mp4")), dir.filePath(QStringLiteral("gone/rec.mp4"))}) {
        const QString msg = record(path, 2);
        EXPECT_TRUE(msg.startsWith(QStringLiteral("Cannot write \"") + path + QLatin1Char('"'))) << msg.toStdString();
    }
    EXPECT_EQ(folderSums(dir.path()), before);
    // And the same recorder does write a file where it can.
    EXPECT_EQ(record(dir.filePath(QStringLiteral("ok.mp4")), 3), QString());
    EXPECT_GT(QFile(dir.filePath(QStringLiteral("ok.mp4"))).size(), 0);
}
