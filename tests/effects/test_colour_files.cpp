// Colour-list (.cli) and colour-table text (.txt) files.
#include "effects_util.h"
#include "model/errors.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

using namespace effects;
using efftest::colours;

namespace {

// Checks the two file forms of a colour list: the binary list, a 4-byte count followed by r, g, b,
// w records, and the text table, which has three padded decimal fields per colour and no w.
// cliFile() builds binary files by hand, with a count that need not match the records, so that the
// reader meets short, overlong and refused input. The bytes are tested in memory first, then
// through real files in a temporary folder with readAll() and writeAll().
QByteArray cliFile(int32_t count, const ColourList& records, const QByteArray& tail = {})
{
    QByteArray b(4, '\0');
    // Fixes the byte order whatever the host's own is: 258 becomes 02 01 00 00.
    qToLittleEndian<int32_t>(count, b.data());
    for (const Colour& c : records)
        b.append(char(c.r)).append(char(c.g)).append(char(c.b)).append(char(c.w));
    return b + tail;
}

// A file that cannot be opened gives the same empty result as an empty file, so compare only with
// contents that are not empty.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file is closed, and so flushed, when f goes out of scope; a load right after the call sees
// all the bytes. A failed ASSERT ends this helper but not the test that called it.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

TEST(ColourTableText, FieldWidthsFollowTheDigitCount)
{
    // Values below 100 are padded to four characters before the comma, but three-digit values get
    // no padding, so fields are five or four characters wide.
    struct Case {
        uint8_t v;
        const char* field;
    } cases[] = {{0, "0   ,"}, {9, "9   ,"}, {10, "10  ,"}, {99, "99  ,"}, {100, "100,"}, {255, "255,"}};
    for (const Case& c : cases) {
        const QByteArray f(c.field);
        EXPECT_EQ(txt_bytes({{c.v, 0, 0, 0}}), f + "0   ,0   ,") << int(c.v);
        // The w of 7 must leave no trace in the text.
        EXPECT_EQ(txt_bytes({{0, 0, c.v, 7}}), "0   ,0   ," + f) << int(c.v);
    }
}

TEST(ColourTableText, TwoColoursMakeOneLineOf29Characters)
{
    const QByteArray t = txt_bytes({{255, 0, 0, 0}, {8, 16, 0, 0}});
    EXPECT_EQ(t, QByteArray("255,0   ,0   ,8   ,16  ,0   ,"));
    // 255 takes 4 characters and the other five fields take 5 each: 4 + 25 = 29.
    EXPECT_EQ(t.size(), 29);
}

TEST(ColourTableText, LineBreakAfterEvery16thColourOnly)
{
    struct Case {
        int n;
        int breaks;
        bool endsWithBreak;
    } cases[] = {{15, 0, false}, {16, 1, true}, {17, 1, false}, {32, 2, true}, {33, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        // Equal counts of "\r\n" and of line feeds prove that each line feed has its carriage
        // return. Only complete lines are checked for 48 commas, 16 colours of three fields, since
        // the piece after the last break may be shorter or empty.
        const QByteArray t = txt_bytes(ColourList(size_t(c.n), Colour{1, 2, 3, 4}));
        EXPECT_EQ(t.count("\r\n"), c.breaks);
        EXPECT_EQ(t.count('\n'), c.breaks);  // no bare line feeds
        EXPECT_EQ(t.endsWith("\r\n"), c.endsWithBreak);
        const QList<QByteArray> lines = t.split('\n');
        for (int i = 0; i < c.breaks; ++i)
            EXPECT_EQ(lines[i].count(','), 48) << "line " << i;
    }
    // 17 colours: 48 fields, a line break, 3 fields.
    const QList<QByteArray> lines = txt_bytes(colours(17)).split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].count(','), 48);
    EXPECT_TRUE(lines[0].endsWith(",\r"));
    EXPECT_EQ(lines[1].count(','), 3);
}

TEST(ColourTableText, EmptyListWritesNoFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.txt"));
    EXPECT_FALSE(save_txt(path, {}));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(save_txt(path, colours(2)));
    EXPECT_EQ(readAll(path), txt_bytes(colours(2)));
}

TEST(ColourListFile, LayoutIsCountThenRecords)
{
    const ColourList list = colours(3);
    EXPECT_EQ(cli_bytes(list), cliFile(3, list));
    EXPECT_EQ(cli_bytes({}), QByteArray(4, '\0'));
    EXPECT_EQ(cli_bytes(ColourList(258)).left(4), QByteArray::fromHex("02010000"));
    for (int n : {0, 1, 300})
        EXPECT_EQ(read_cli(cli_bytes(colours(n)), QStringLiteral("x.cli")), colours(n)) << n;
}

TEST(ColourListFile, ShortFileGivesZeroColoursAndTrailingBytesAreIgnored)
{
    const ColourList two = colours(2);
    struct Case {
        const char* name;
        // The count decides the length of the result: missing bytes read as zero and surplus ones
        // are dropped. Half a record keeps its 5 and 6, becomes {5, 6, 0, 0} and still counts as
        // one padded colour.
        QByteArray bytes;
        ColourList want;
        qint64 padded;  // colours the notice reports as added
    } cases[] = {
        {"two of four records", cliFile(4, two), {two[0], two[1], {}, {}}, 2},
        {"half a record", cliFile(2, {two[0]}) + QByteArray("\x05\x06", 2), {two[0], {5, 6, 0, 0}}, 1},
        {"count only", cliFile(3, {}), ColourList(3), 3},
        {"bytes after the records", cliFile(1, two, "junk"), {two[0]}, 0},
        {"zero count", cliFile(0, two), {}, 0},
    };
    for (const Case& c : cases) {
        // Starting from -1 shows that a reported 0 was really written by the call.
        qint64 padded = -1;
        EXPECT_EQ(read_cli(c.bytes, QStringLiteral("x.cli"), &padded), c.want) << c.name;
        EXPECT_EQ(padded, c.padded) << c.name;
    }
}

TEST(ColourListFile, BadCountsAreRefusedNamingTheFile)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"negative", cliFile(-1, colours(2))},
        {"most negative", cliFile(INT32_MIN, {})},
        {"above the limit", cliFile(int32_t(kMaxCliColours + 1), colours(2))},
        {"largest count", cliFile(INT32_MAX, {})},
        {"no count", QByteArray("\x01\x00", 2)},
        {"empty", QByteArray()},
    };
    for (const Case& c : cases) {
        try {
            read_cli(c.bytes, QStringLiteral("bad name.cli"));
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const FileFormatError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String("bad name.cli"))) << c.name << ": "
                                                                              << e.message().toStdString();
        }
    }
    // A colour table text where a list belongs is named as such.
    try {
        // Read as a binary list, the leading "10  " would be a count of 538980401. The message
        // must name the text format rather than complain about that count.
        read_cli(txt_bytes(colours(3)), QStringLiteral("table.txt"));
        ADD_FAILURE() << "accepted";
    } catch (const FileFormatError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("colour table text"))) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(QLatin1String("declares"))) << e.message().toStdString();
    }
    // The limit itself is accepted.
    EXPECT_EQ(read_cli(cliFile(int32_t(kMaxCliColours), {}), QStringLiteral("x")).size(), size_t(kMaxCliColours));
}

TEST(ColourListFile, SavingOverALongerFileLeavesExactlyTheNewList)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.cli"));
    save_cli(path, colours(40));
    save_cli(path, colours(3, 7));
    // The size has to be checked on the raw bytes. The first save wrote 164 bytes, and if the
    // second left the old tail in place, load_cli would ignore it and still return the right three
    // colours.
    const QByteArray bytes = readAll(path);
    EXPECT_EQ(bytes.size(), 4 + 4 * 3);
    EXPECT_EQ(load_cli(path), colours(3, 7));
    // Unlike save_txt, which writes nothing for an empty list, this leaves a file holding just a
    // zero count.
    save_cli(path, {});
    EXPECT_EQ(readAll(path), QByteArray(4, '\0'));
    EXPECT_TRUE(load_cli(path).empty());
}

TEST(ColourListFile, LoadReadsTheFileAndReportsFailures)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("short.cli"));
    writeAll(path, cliFile(3, colours(1)));
    EXPECT_EQ(load_cli(path), (ColourList{colours(1)[0], {}, {}}));

    const QString missing = dir.filePath(QStringLiteral("missing.cli"));
    try {
        load_cli(missing);
        ADD_FAILURE() << "a missing file loaded";
    } catch (const TavrinoError& e) {
        EXPECT_TRUE(e.message().contains(missing)) << e.message().toStdString();
    }
    const QString bad = dir.filePath(QStringLiteral("bad.cli"));
    writeAll(bad, cliFile(-5, {}));
    EXPECT_THROW(load_cli(bad), FileFormatError);
    // A folder where the file should go is an error, not a silent success.
    EXPECT_THROW(save_cli(dir.path(), colours(1)), TavrinoError);
    EXPECT_THROW(save_txt(dir.path(), colours(1)), TavrinoError);
    // Missing parent folders are not created on the way.
    EXPECT_THROW(save_cli(dir.filePath(QStringLiteral("no/such/folder.cli")), colours(1)), TavrinoError);
}

TEST(ColourListFile, SaveKindNeedsTheExactExtension)
{
    // The match is case-sensitive and includes the dot, and only the end of the name counts, so
    // list.cli.bak and listcli are both None.
    struct Case {
        const char* name;
        SaveKind kind;
    } cases[] = {
        {"/a/list.txt", SaveKind::Txt}, {"/a/list.cli", SaveKind::Cli}, {"/a/list.TXT", SaveKind::None},
        {"/a/list.cli.bak", SaveKind::None}, {"/a/list", SaveKind::None}, {"/a/listcli", SaveKind::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(save_kind(QString::fromUtf8(c.name)), c.kind) << c.name;
}

}  // namespace
