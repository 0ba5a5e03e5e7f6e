// Where an output may be written: a new name or a regular file, never a
// guarded file under any of its names, never a folder, FIFO or device.
#include "model/OutputTarget.h"
#include "model/errors.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The POSIX calls below take bytes, not a QString; this gives the same encoding QFile uses, so
// both reach the same file even with Chinese names.
QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// Every kind of name is set up on a real disk, because links and FIFOs can be told apart only by
// asking the file system.
TEST(OutputTarget, OnlyNewNamesAndUnguardedRegularFilesMayBeWritten)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("工程 dat"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* name : {"工程 dat/mov0.bin", "工程 dat/tcontroller.bin", "show.mvx", "other.bmp"}) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name);
    }
    const QByteArray scene = native(dir.filePath(QStringLiteral("工程 dat/mov0.bin")));
    ASSERT_EQ(::symlink(scene.constData(), native(dir.filePath(QStringLiteral("soft.png"))).constData()), 0);
    // A hard link has no target path to follow. Comparing resolved paths would miss it; the guard
    // has to recognise the file itself.
    ASSERT_EQ(::link(scene.constData(), native(dir.filePath(QStringLiteral("hard.png"))).constData()), 0);
    // Opening such a link for writing would create the missing target somewhere else, so it is
    // refused although no file exists yet.
    ASSERT_EQ(::symlink("nowhere", native(dir.filePath(QStringLiteral("dangling.png"))).constData()), 0);
    ASSERT_EQ(::mkfifo(native(dir.filePath(QStringLiteral("pipe.dxf"))).constData(), 0644), 0);

    OutputGuard guard;
    guard.guardFile(dir.filePath(QStringLiteral("show.mvx")));
    // Covers the files inside the folder, which the tcontroller.bin case relies on as it is never
    // guarded by name.
    guard.guardFolderFiles(folder);
    guard.guardFile(dir.filePath(QStringLiteral("missing.mvx")));  // guards nothing

    const struct {
        const char* name;
        const char* says;  // empty: may be written
    } cases[] = {
        {"new.dxf", ""},
        {"other.bmp", ""},
        {"missing.mvx", ""},
        {"show.mvx", "file of the open project"},
        {"工程 dat/tcontroller.bin", "file of the open project"},
        {"soft.png", "file of the open project"},
        {"hard.png", "file of the open project"},
        {"dangling.png", "symbolic link to a missing file"},
        {"pipe.dxf", "not a regular file"},
        {"工程 dat", "a folder of that name is in the way"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        if (!*c.says) {
            EXPECT_NO_THROW(guard.check(path));
            continue;
        }
        try {
            guard.check(path);
            // Does not throw, so the loop goes on to the remaining cases.
            ADD_FAILURE() << "allowed";
        } catch (const TavrinoError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.says))) << e.message().toStdString();
            // The message must name the path as the user gave it, not the file a link leads to.
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(path))) << e.message().toStdString();
        }
    }
    EXPECT_TRUE(is_special_file(dir.filePath(QStringLiteral("pipe.dxf"))));
    EXPECT_FALSE(is_special_file(dir.filePath(QStringLiteral("other.bmp"))));
    // A folder is refused by the guard but does not count as special; neither does a missing name.
    EXPECT_FALSE(is_special_file(folder));
    EXPECT_FALSE(is_special_file(dir.filePath(QStringLiteral("missing"))));
    ::unlink(native(dir.filePath(QStringLiteral("pipe.dxf"))).constData());
}

}  // namespace
