// Every input the fuzzers ever found troublesome goes through its reader on
// every build: a clean refusal or a consistent result, never a crash.
#include "targets.h"
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(FuzzCorpus, EveryFileIsRefusedCleanlyOrReadConsistently)
{
    const QDir root(QStringLiteral(TAVRINO_FUZZ_CORPUS));
    int files = 0;
    for (const fuzz::Target& t : fuzz::targets()) {
        const QDir dir(root.filePath(QLatin1String(t.name)));
        for (const QString& name : dir.entryList(QDir::Files)) {
            SCOPED_TRACE((QLatin1String(t.name) + QLatin1Char('/') + name).toStdString());
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            t.run(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
            ++files;
        }
    }
    EXPECT_GT(files, 0);
}

}  // namespace
