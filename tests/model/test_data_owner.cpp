// The "dat" folder records which project owns it, so a second project saved
// in the same folder cannot overwrite the first one's points and frames.
#include "test_projectfile_util.h"
#include "document/DataOwner.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace pftest;
using namespace projectfile;

namespace {

std::unique_ptr<Project> withFrames(int frames, int seed)
{
    auto p = blank(8, 8);
    addPoint(*p, 0, 0, 1, 1);
    for (int k = 0; k < frames; ++k)
        p->currentScene().frames.push_back(frame(*p, seed + k));
    return p;
}

void put(const QString& file, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

}  // namespace

TEST(DataOwner, TheRecordNamesTheOwnerOnlyWhileItExists)
{
    struct Case {
        const char* what;
        QByteArray record;  // empty: no record file
        bool ownerExists;
        bool taken;
    };
    const Case cases[] = {
        {"no record", {}, true, false},
        {"this project", "b.mvx\n", true, false},
        {"another project", "a.mvx\n", true, true},
        {"another project, no line break", "a.mvx", true, true},
        {"another project that is gone", "a.mvx\n", false, false},
        {"a path, not a name", "../x/a.mvx\n", true, false},
        {"empty", "\n", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir tmp;
        const QString a = tmp.filePath(QStringLiteral("a.mvx")), b = tmp.filePath(QStringLiteral("b.mvx"));
        if (c.ownerExists)
            put(a, "x");
        QDir().mkpath(tmp.filePath(QStringLiteral("dat")));
        if (!c.record.isEmpty())
            put(tmp.filePath(QStringLiteral("dat/owner.txt")), c.record);
        EXPECT_EQ(otherOwner(b), c.taken ? a : QString());
    }
}

TEST(DataOwner, ASecondProjectInTheFolderIsRefusedAndNothingIsWritten)
{
    QTemporaryDir tmp;
    const QString a = tmp.filePath(QStringLiteral("a.mvx")), b = tmp.filePath(QStringLiteral("b.mvx"));
    auto first = withFrames(3, 1);
    savePrj(*first, a);
    EXPECT_EQ(snapshot(tmp.path()).value(QStringLiteral("dat/owner.txt")), QByteArray("a.mvx\n"));
    const auto saved = snapshot(tmp.path());

    auto second = withFrames(5, 40);
    try {
        savePrj(*second, b);
        FAIL() << "saved over another project's data";
    } catch (const DataFolderTaken& e) {
        EXPECT_EQ(e.owner, a);
        EXPECT_TRUE(e.message().contains(QStringLiteral("a.mvx"))) << e.message().toStdString();
    }
    EXPECT_EQ(snapshot(tmp.path()), saved);
    EXPECT_EQ(open(a, panel()).project->currentScene().frames, first->currentScene().frames);

    // The first project gone, its folder may be taken over.
    ASSERT_TRUE(QFile::remove(a));
    savePrj(*second, b);
    EXPECT_EQ(snapshot(tmp.path()).value(QStringLiteral("dat/owner.txt")), QByteArray("b.mvx\n"));
}

// Saved before the record existed: opens as before, and its next save adds it.
TEST(DataOwner, AFolderWithoutTheRecordOpensAsBefore)
{
    QTemporaryDir tmp;
    const QString a = tmp.filePath(QStringLiteral("a.mvx"));
    auto p = withFrames(2, 5);
    savePrj(*p, a);
    ASSERT_TRUE(QFile::remove(tmp.filePath(QStringLiteral("dat/owner.txt"))));
    auto loaded = open(a, panel());
    EXPECT_TRUE(loaded.notices.isEmpty());
    EXPECT_EQ(loaded.project->currentScene().frames, p->currentScene().frames);
    savePrj(*loaded.project, a);
    EXPECT_EQ(snapshot(tmp.path()).value(QStringLiteral("dat/owner.txt")), QByteArray("a.mvx\n"));
}

// The record is one of the journal's files: a save stopped before the
// journal stands writes no record, one stopped after it is finished with it.
TEST(DataOwner, TheRecordIsPartOfTheJournaledSave)
{
    for (int stopAt : {0, 2}) {
        SCOPED_TRACE(stopAt);
        QTemporaryDir tmp;
        const QString a = tmp.filePath(QStringLiteral("a.mvx"));
        test_hooks::setCommitHook([stopAt](int step) {
            if (step == stopAt)
                throw TavrinoError(QStringLiteral("stopped"));
        });
        EXPECT_THROW(savePrj(*withFrames(1, 1), a), TavrinoError);
        test_hooks::setCommitHook({});
        recoverInterruptedSave(a);
        const auto files = snapshot(tmp.path());
        EXPECT_EQ(files.contains(QStringLiteral("dat/owner.txt")), stopAt == 2) << files.keys().join(' ').toStdString();
        EXPECT_EQ(files.contains(QStringLiteral("a.mvx")), stopAt == 2);
    }
}
