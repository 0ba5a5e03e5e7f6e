// What a save writes for a point never depends on whether it is selected, and
// files saved with the selection's white reopen with the points' colours.
#include "test_projectfile_util.h"
#include <QTemporaryDir>
#include <cmath>

using namespace pftest;
using namespace projectfile;

namespace {

QByteArray all(const Saved& s)
{
    QByteArray out = s.text;
    for (auto it = s.dat.files.cbegin(); it != s.dat.files.cend(); ++it)
        out += "\n--" + it.key().toUtf8() + "--\n" + it.value();
    return out;
}

// Colour bytes (5 to 7) of each point record, in file order.
QList<QByteArray> colourBytes(const QByteArray& points)
{
    QList<QByteArray> out;
    for (qsizetype at = 0; at + kPointRecordSize <= points.size(); at += kPointRecordSize)
        out << points.mid(at + 5, 3).toHex(' ');
    return out;
}

// Each point's colour in steps of 1/255 (rounded), alpha last.
QStringList pointColours(const Project& p)
{
    QStringList out;
    for (const auto& c : p.controllers)
        for (const auto& port : c->ports)
            for (const auto& d : port.sprites)
                out << QStringLiteral("%1 %2 %3 %4")
                           .arg(std::lround(d.color.r * 255.0))
                           .arg(std::lround(d.color.g * 255.0))
                           .arg(std::lround(d.color.b * 255.0))
                           .arg(std::lround(d.color.a * 255.0));
    return out;
}

void copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QFileInfo& f : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (f.isDir())
            copyTree(f.filePath(), QDir(to).filePath(f.fileName()));
        else
            ASSERT_TRUE(QFile::copy(f.filePath(), QDir(to).filePath(f.fileName())));
    }
}

TEST(ProjectFileSelection, ASaveWritesEachPointsOwnColourWhateverIsSelected)
{
    // QX-C (2 ports): C0P0 three points, C1P0 one, C1P1 two.
    auto p = twoControllers();
    const auto plain = saveToMemory(*p);
    // The first point of a port magenta, the others their controller's
    // colour at half: 0.5 · 255 truncated.
    EXPECT_EQ(colourBytes(plain->dat.files.value(pointsFileName())),
              (QList<QByteArray>{"ff 00 ff", "7f 00 00", "7f 00 00", "ff 00 ff", "ff 00 ff", "00 7f 00"}));

    for (int c : {0, 1}) {
        SCOPED_TRACE(c);
        p->treeClick(c);
        ASSERT_FALSE(p->selection.empty());
        auto s = saveToMemory(*p);
        EXPECT_TRUE(all(*s) == all(*plain)) << "the save differs from the one without a selection";
        EXPECT_EQ(pointColours(*loadFromMemory(*s).project), pointColours(*loadFromMemory(*plain).project));
    }
}

// The fixture is a project as saves made while points were selected wrote
// it: C0P0 #0 and #1 and both points of C1P0 selected, their colour bytes
// the selection's white (ff ff ff), C0P0 #2 not selected.
TEST(ProjectFileSelection, AFileSavedWithTheSelectionsWhiteReopensWithTheWiredColours)
{
    QTemporaryDir tmp;
    const QString folder = QStringLiteral("演出 saved while selected");
    copyTree(QStringLiteral(TAVRINO_FIXTURES "/saved-while-selected"), tmp.filePath(folder));
    struct Cwd {
        QString old = QDir::currentPath();
        ~Cwd() { QDir::setCurrent(old); }
    } cwd;
    QDir::setCurrent(tmp.path());
    const QString relative = folder + QStringLiteral("/show.mvx");
    QFile original(QStringLiteral(TAVRINO_FIXTURES "/saved-while-selected/show.mvx"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray saved = original.readAll();
    const QByteArray secondPortColour = "0\r\n127\r\n0\r\n127\r\n";
    ASSERT_TRUE(saved.endsWith(secondPortColour));

    struct Case {
        const char* name;
        QByteArray portLine;  // the second port's colour line as written
        QStringList colours;
        QList<QByteArray> resaved;
    };
    const Case cases[] = {
        {"as saved",
         "0\r\n127\r\n0\r\n127",
         {"255 0 255 0", "127 0 0 0", "127 0 0 0", "255 0 255 0", "0 127 0 0"},
         {"ff 00 ff", "7f 00 00", "7f 00 00", "ff 00 ff", "00 7f 00"}},
        // A port line no wiring writes: nothing tells what the white stood for.
        {"port line of no wiring",
         "10\r\n20\r\n30\r\n127",
         {"255 0 255 0", "127 0 0 0", "127 0 0 0", "255 255 255 0", "255 255 255 0"},
         {"ff 00 ff", "7f 00 00", "7f 00 00", "ff ff ff", "ff ff ff"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile text(relative);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly | QIODevice::Truncate));
        text.write(saved.left(saved.size() - secondPortColour.size()) + c.portLine + "\r\n");
        text.close();

        const LoadResult r = open_checked(relative, panel());
        EXPECT_EQ(pointColours(*r.project), c.colours);
        EXPECT_TRUE(r.project->selection.empty());
        EXPECT_EQ(colourBytes(saveToMemory(*r.project)->dat.files.value(pointsFileName())), c.resaved);
    }
}

}  // namespace
