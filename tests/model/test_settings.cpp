// config.ini and lang.ini: defaults for what is missing, the language switch.
#include "model/Settings.h"
#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The file is closed when f goes out of scope, so the bytes are on disk before a test reads them.
// A failed ASSERT leaves only this helper, not the calling test.
void writeFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

TEST(Config, MissingFileGivesCnEverywhere)
{
    QTemporaryDir dir;
    // A missing file is no error: the text settings fall back to the literal "cn", which is also
    // the default language code.
    const settings::Config c = settings::readConfig(dir.filePath("config.ini"));
    EXPECT_EQ(c.languageCode, "cn");
    EXPECT_EQ(c.sdFolderName, "cn");
    EXPECT_EQ(c.supportEmail, "cn");
    EXPECT_EQ(c.modelName("QX-A"), "cn");
}

// Unquoted commas: QSettings would hand back a list, which read as text
// used to be empty (found by fuzzing: an output folder name vanished).
TEST(Config, UnquotedCommasStayInTheText)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    writeFile(path, "[zpath]\npath=LED,OUT\n[QX-A]\nname=A,1\n");
    const settings::Config c = settings::readConfig(path);
    EXPECT_EQ(c.sdFolderName, "LED,OUT");
    EXPECT_EQ(c.modelName("QX-A"), "A,1");
    // Captions in lang.ini follow the same comma rule as the settings in config.ini.
    const QString lang = dir.filePath("lang.ini");
    writeFile(lang, "[home]\nen=Open,save\n");
    EXPECT_EQ(settings::LangFile(lang).caption("home", "en"), "Open,save");
}

// A section without a name (QX-C) and a section that is absent (QX-A) read alike. Quotes around a
// value are stripped while the comma inside stays.
TEST(Config, MissingModelNameReadsCnAndKeepsItsPlace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    writeFile(path, "[language]\nlang=en\n[zpath]\npath=OUT\n[QX-W]\nname=Wall\n[QX-B]\nname=\"B, two\"\n"
                    "[QX-C]\n[QX-D]\nname=QX-D\n");
    const settings::Config c = settings::readConfig(path);
    EXPECT_EQ(c.languageCode, "en");
    EXPECT_EQ(c.sdFolderName, "OUT");
    EXPECT_EQ(c.modelName("QX-W"), "Wall");
    EXPECT_EQ(c.modelName("QX-A"), "cn");
    EXPECT_EQ(c.modelName("QX-B"), "B, two");
    EXPECT_EQ(c.modelName("QX-C"), "cn");
    EXPECT_EQ(c.modelName("QX-D"), "QX-D");
    // Only three names are in the file, yet all six models have an entry; the missing ones hold
    // "cn" instead of shortening the list.
    EXPECT_EQ(c.modelNames.size(), 6);
}

TEST(Config, HistoryBudgetInMegabytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    EXPECT_EQ(settings::readConfig(path).historyMegabytes, 1024);  // missing file
    // Only a positive number is taken. Zero, a negative number, a word and a missing key all fall
    // back to 1024, the same as a missing file.
    const std::pair<const char*, qint64> cases[] = {
        {"[history]\nbudget_mb=256\n", 256}, {"[history]\nbudget_mb=0\n", 1024},
        {"[history]\nbudget_mb=-5\n", 1024}, {"[history]\nbudget_mb=lots\n", 1024},
        {"[history]\n", 1024},
    };
    for (const auto& [text, mb] : cases) {
        // Each round overwrites the same path, so readConfig has to read the file afresh and not
        // reuse an earlier result.
        writeFile(path, text);
        EXPECT_EQ(settings::readConfig(path).historyMegabytes, mb) << text;
    }
}

TEST(Config, LanguageSwitchIsWrittenAtOnceAndKeepsTheRest)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    writeFile(path, "[language]\nlang=cn\n[zpath]\npath=LED_OUT\n[QX-E]\nname=QX-E\n");
    EXPECT_EQ(settings::writeLanguage(path, "en"), "en");
    // Reading the file again, rather than asking an object in memory, shows that the switch
    // reached the disk and that the other sections survived the rewrite.
    settings::Config c = settings::readConfig(path);
    EXPECT_EQ(c.languageCode, "en");
    EXPECT_EQ(c.sdFolderName, "LED_OUT");
    EXPECT_EQ(c.modelName("QX-E"), "QX-E");
    EXPECT_EQ(settings::writeLanguage(path, "cn"), "cn");
    EXPECT_EQ(settings::readConfig(path).languageCode, "cn");
}

TEST(LangFile, MissingEntriesReadCn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("lang.ini");
    writeFile(path, "[play]\ncn=\"播放\"\nen=Play\n[First]\ncn=\"首帧\"\n");
    const settings::LangFile lang(path);
    EXPECT_EQ(lang.caption("play", "cn"), QStringLiteral("播放"));
    EXPECT_EQ(lang.caption("play", "en"), "Play");
    // The section has a Chinese caption but no English one. The fallback is the literal text "cn",
    // not the caption stored under the cn key.
    EXPECT_EQ(lang.caption("First", "en"), "cn");
    EXPECT_EQ(lang.caption("first", "cn"), "cn");  // section names are exact
    EXPECT_EQ(lang.caption("stop", "cn"), "cn");
    EXPECT_EQ(settings::LangFile(dir.filePath("none.ini")).caption("play", "en"), "cn");
}

// A damaged file still gives its defaults, and says which line is wrong.
TEST(SettingsProblems, JunkIsNamedByFileAndLine)
{
    const QByteArray good = "[language]\r\nlang=en\r\n[zpath]\r\npath=OUT\r\n[support]\r\nemail=a@b\r\n"
                            "[QX-W]\nname=W\n[QX-A]\nname=A\n[QX-B]\nname=B\n[QX-C]\nname=C\n[QX-D]\nname=D\n"
                            "[QX-E]\nname=E\n; a comment\n";
    struct Case {
        const char* name;
        QByteArray text;
        QStringList problems;  // after "config.ini: "
    } cases[] = {
        {"clean, CR LF and LF", good, {}},
        {"binary junk", good + QByteArray("\x00\xff\xfe", 3) + "\n", {"line 20 holds bytes that are not text"}},
        {"no setting", good + "just words\n", {"line 20 is not a setting (\"just words\")"}},
        {"repeated key", good + "[zpath]\npath=OTHER\n", {"line 21 repeats \"zpath/path\" of line 4"}},
        {"missing sections", "[language]\nlang=en\n",
         {"sections [zpath], [support], [QX-W], [QX-A], [QX-B], [QX-C], [QX-D], [QX-E] are missing; "
          "their settings read \"cn\""}},
        {"one section missing", QByteArray(good).replace("[support]", "[supp0rt]"),
         {"section [support] is missing; its settings read \"cn\""}},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path, c.text);
        const settings::Config cfg = settings::readConfig(path);
        // Each message starts with the full path of the file, so the prefix is added here and not
        // spelled out in the table.
        QStringList expected;
        for (const QString& p : c.problems)
            expected << path + QStringLiteral(": ") + p;
        // The whole list is compared, so an extra message fails as much as a lacking one.
        EXPECT_EQ(cfg.problems, expected);
        // Every case keeps its lang=en line, so damage elsewhere must not cost the settings that
        // can be read.
        EXPECT_EQ(cfg.languageCode, "en");
    }
    // Ten lines of junk say the first ten, not a screenful.
    writeFile(path, good + QByteArray(40, '\n').replace('\n', "?\n"));
    EXPECT_EQ(settings::readConfig(path).problems.size(), 10);
}

TEST(SettingsProblems, ShippedFilesAreClean)
{
    for (const char* name : {"config.ini", "lang.ini"}) {
        SCOPED_TRACE(name);
        const QString path = QStringLiteral(TAVRINO_DATA_DIR "/") + QLatin1String(name);
        // Checked first because a missing file reads as defaults instead of failing.
        ASSERT_TRUE(QFile::exists(path));
        EXPECT_EQ(settings::LangFile(path).problems(), QStringList());
    }
    // config.ini is read a second time through readConfig, whose problems also cover missing
    // sections.
    EXPECT_EQ(settings::readConfig(QStringLiteral(TAVRINO_DATA_DIR "/config.ini")).problems, QStringList());
}

}  // namespace
