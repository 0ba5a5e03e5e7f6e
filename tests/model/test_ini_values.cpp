// The settings files are read from bytes in memory; what they give must be
// what QSettings' INI format gives for the same bytes in a file.
#include "model/Settings.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRect>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every key QSettings finds in the file, with its value as the program
// reads it: text, a list joined by commas.
QHash<QString, QString> throughQSettings(const QString& path)
{
    QSettings ini(path, QSettings::IniFormat);
    QHash<QString, QString> all;
    for (const QString& key : ini.allKeys()) {
        const QVariant v = ini.value(key);
        all.insert(key, v.typeId() == QMetaType::QStringList ? v.toStringList().join(u',') : v.toString());
    }
    return all;
}

void expectSameAsQSettings(const QTemporaryDir& dir, const QByteArray& bytes, int serial)
{
    // A new name each time: QSettings keeps what it read of a file.
    const QString path = dir.filePath(QStringLiteral("设置 %1.ini").arg(serial));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
    f.close();
    const QHash<QString, QString> want = throughQSettings(path);
    const settings::IniValues got(bytes);
    EXPECT_EQ(got.all().size(), want.size());
    for (auto it = want.cbegin(); it != want.cend(); ++it) {
        EXPECT_TRUE(got.contains(it.key())) << it.key().toStdString();
        EXPECT_EQ(got.text(it.key(), QStringLiteral("(missing)")), it.value()) << it.key().toStdString();
    }
}

TEST(IniValues, ReadLikeQSettingsReadsTheFile)
{
    const char* const cases[] = {
        // sections, comments, line ends, blanks around keys and values
        "[language]\nlang=en\n[zpath]\npath = LED OUT  \n",
        "; comment\n  [a]  \r\nk=1\r\n# not a comment=2\n;k=3\nj=4 ; after a value\n\n\n[b]\nk=\"x;y\" ; c\n",
        "top=1\n[General]\nalso_top=2\n[%General]\nk=3\n[general]\nk=4\n",
        // the last value wins; a repeated section adds to the first
        "[s]\nk=1\n[t]\nk=2\n[s]\nk=3\nj=4\n[s]\nj=5\n",
        // keys: escapes, backslash as slash, spaces inside, UTF-8
        "[s]\nspace key=1\na%20b=2\n%U4E2D=3\nsub\\key=4\n键=5\n%zz=6\n%4=7\n[s\\t]\nk=8\n[%5Bx%5D]\nk=9\n",
        // values: quotes, commas, escapes, UTF-8, blanks kept by quotes
        "[v]\nq=\"  a, b  \"\nlist=a, b ,c\nlist2=\"a\",\"b\"\nesc=\\t\\x41\\101\\\"\\\\z\\q\nzh=增加\n"
        "zhq=\"导入 DXF\"\nempty=\nblank=   \nquoted_empty=\"\"\nhalf=\"open\nline=a\\\nb\n",
        // @ forms
        "[at]\nb=@ByteArray(bytes)\ns=@String(text)\ni=@Invalid()\nr=@Rect(1 2 3 4)\nbad_r=@Rect(1 2)\n"
        "sz=@Size(3 4)\np=@Point(5 6)\nat=@@x\nl=@@a,b\nml=@Rect(1 2 3 4),x\nlone=@\n",
        // a byte order mark, bytes that are not UTF-8, a missing ']'
        "\xef\xbb\xbf[bom]\nk=v\n[bad]\nk=a\xff\xc3z\n[open\nk=1\n",
        "\xef\xbb\xbf\xef\xbb\xbfk=v\n",
    };
    QTemporaryDir dir;
    int serial = 0;
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        expectSameAsQSettings(dir, QByteArray(c), ++serial);
    }

    // What QSettings itself writes.
    const QString written = dir.filePath(QStringLiteral("written by QSettings.ini"));
    {
        QSettings ini(written, QSettings::IniFormat);
        ini.setValue("language/lang", "en");
        ini.setValue("zpath/path", QStringLiteral("C:\\LED OUT; 第一"));
        ini.setValue("QX-A/name", QStringList{"A", " B ", "C,D"});
        ini.setValue("s/bytes", QByteArray("a\0b", 3));
        ini.setValue("s/rect", QRect(1, 2, 3, 4));
        ini.setValue("s/number", 42);
        ini.setValue("s/when", QDateTime(QDate(2026, 12, 18), QTime(4, 5, 6), Qt::UTC));
        ini.setValue("s/at", "@home");
        ini.setValue("s/quote", "say \"hi\"\n\ttwice");
        ini.setValue("键 名/值", "中文");
        ini.setValue("General/k", "g");
        ini.sync();
    }
    expectSameAsQSettings(dir, readFile(written), ++serial);

    // The shipped files and the fuzzers' seeds.
    QStringList files{QStringLiteral(TAVRINO_DATA_DIR "/config.ini"), QStringLiteral(TAVRINO_DATA_DIR "/lang.ini")};
    for (const char* target : {"config", "lang"}) {
        const QDir corpus(QStringLiteral(TAVRINO_FIXTURES "/../fuzz/corpus/") + QLatin1String(target));
        for (const QString& name : corpus.entryList(QDir::Files))
            files << corpus.filePath(name);
    }
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const QByteArray bytes = readFile(file);
        ASSERT_FALSE(bytes.isEmpty());
        expectSameAsQSettings(dir, bytes, ++serial);
    }
}

// The readers of both files on bytes and on the file agree, and a value
// worked by hand comes through.
TEST(IniValues, ConfigAndLangFromBytesAsFromTheFile)
{
    const QString config = QStringLiteral(TAVRINO_DATA_DIR "/config.ini");
    const settings::Config a = settings::readConfig(config);
    const settings::Config b = settings::readConfig(readFile(config), config);
    EXPECT_EQ(a.languageCode, b.languageCode);
    EXPECT_EQ(a.sdFolderName, "LED_OUT");
    EXPECT_EQ(b.sdFolderName, "LED_OUT");
    EXPECT_EQ(a.modelNames, b.modelNames);
    EXPECT_EQ(b.supportEmail, "support@tavrino.example");
    EXPECT_EQ(a.historyMegabytes, b.historyMegabytes);
    // An empty value is there, empty: not the same as no value (found by fuzzing).
    for (const char* text : {"[zpath]\npath=\n", "[zpath]\npath=a,@b\n"}) {
        const settings::Config empty = settings::readConfig(QByteArray(text), QStringLiteral("c.ini"));
        EXPECT_TRUE(empty.sdFolderName.isEmpty()) << text;
        EXPECT_FALSE(empty.sdFolderName.isNull()) << text;
    }

    const QString lang = QStringLiteral(TAVRINO_DATA_DIR "/lang.ini");
    const settings::LangFile l(readFile(lang), lang);
    EXPECT_EQ(l.caption("b_bmp", "cn"), QStringLiteral("导入底图"));
    EXPECT_EQ(l.caption("i_dxf", "en"), "Import DXF");
    EXPECT_EQ(l.caption("nowhere", "en"), "cn");
    EXPECT_EQ(l.caption("nowhere", "en", QStringLiteral("自选")), QStringLiteral("自选"));
    EXPECT_EQ(l.problems(), QStringList());
}

}  // namespace
