// The export into folders: one folder per controller, one file per scene,
// safe replacement of earlier output and failures that leave nothing complete-looking.
#include "sd_fixture.h"
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// These values are passed as the lamp type of sd_project. Most tests here run on RGB, which is why
// their sizes count 3 bytes per position.
enum { kRGB = 0, kRGBW = 1, kW = 2 };
// The position in this list is the model index itself, so QX_W is 0 and QX_E is 5. The value 6
// used further down therefore names no model.
enum { QX_W, QX_A, QX_B, QX_C, QX_D, QX_E };

// Hidden and system entries are listed too, so a leftover temporary file makes an exact comparison
// fail. Sorting by name makes the lists comparable. A folder that does not exist gives an empty
// list, the same as an empty one.
QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

bool write_file(const QString& path, const QByteArray& data)
{
    // The file is closed when f goes out of scope, so the data is on disk before the caller's next
    // step. The parent folder must already exist, because opening a file for writing creates no
    // folders.
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// QX-C RGB, 4 positions per port, `controllers` controllers on a 4 x 4 grid,
// controller q wired along row q, columns alternating between the ports; scenes of the given frame counts.
std::unique_ptr<Project> show(int controllers, std::vector<int> frames, int modelIndex = QX_C, int lamp = kRGB)
{
    auto p = sd_project(modelIndex, lamp, 4, 4, 4);
    p->chip.familyId = 200;
    for (int q = 0; q < controllers; ++q) {
        Controller& c = add_controller(*p);
        // With the two ports of QX-C, columns 0 and 2 of row q become positions 0 and 1 of port 0,
        // and columns 1 and 3 do the same on port 1. The grid has 4 rows, so at most 4 controllers
        // fit.
        for (int col = 0; col < 4; ++col)
            add_dot(c, col % int(p->controllerType.portsPerController), float(col), float(q));
    }
    p->scenes.clear();
    for (size_t r = 0; r < frames.size(); ++r) {
        Scene scene;
        for (int s = 0; s < frames[r]; ++s)
            scene.frames.push_back(make_frame(*p, [&](int i) {
                // Red carries both cell and frame, as i + 16 * s, so a swapped cell or frame
                // changes the bytes. Cell 15 in frame 7 gives 127, so the 8 frames used here stay
                // within a byte. Green adds the scene number.
                return Colour{uint8_t(i + 16 * s), uint8_t(r * 50 + s), uint8_t(255 - i), uint8_t(s)};
            }));
        p->scenes.push_back(std::move(scene));
    }
    return p;
}

sdout::ExportOptions seeded()
{
    sdout::ExportOptions o;
    // The counter lives behind a shared pointer so that copies of the options, and of the function
    // in them, go on counting together instead of each restarting. The first seed handed out is 1,
    // and each call of seeded() begins a new count.
    auto n = std::make_shared<uint32_t>(0);
    o.seed = [n] { return ++*n; };
    return o;
}

// Checks the files against headers and frames built separately through make_header and
// FrameEncoder, so the test covers which controller, scene, seed and offset goes where. The
// encoding itself is pinned only by the hand-worked byte at the end.
TEST(SdExport, ThreeControllersTwoScenes)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    auto p = show(3, {5, 8});
    p->setCurrentScene(1);  // whichever scene is current, all are written
    const QString out = tmp.filePath(QStringLiteral("card/cn"));
    const sdout::ExportResult res = sdout::out_bin(*p, out, seeded());
    EXPECT_EQ(res.controllers, 3);
    EXPECT_EQ(res.files, 6);

    // Bytes per frame of one controller: 2 ports, 4 positions and 3 colour bytes give 24. A scene
    // of 5 frames is thus 512 + 120 = 632 bytes long, and one of 8 frames 704.
    const int64_t L = 2 * 4 * 3;
    EXPECT_EQ(entries(out), (QStringList{"1", "2", "3"}));
    int64_t bytes = 0;
    for (int q = 0; q < 3; ++q) {
        const QString dir = out + QStringLiteral("/%1").arg(q + 1);
        EXPECT_EQ(entries(dir), (QStringList{"0.bin", "1.bin"}));
        const sdout::FrameEncoder enc(sdout::export_source(*p), q, {});
        for (int r = 0; r < 2; ++r) {
            SCOPED_TRACE(QStringLiteral("%1/%2.bin").arg(q + 1).arg(r).toStdString());
            const QByteArray file = read_all(dir + QStringLiteral("/%1.bin").arg(r));
            const int F = r == 0 ? 5 : 8;
            ASSERT_EQ(file.size(), 512 + F * L);
            bytes += file.size();
            EXPECT_EQ(field(file, 0), 0x5A);
            // This field sets the first controller apart from the others: 2 for controller 1, 3
            // for those after it. The same distinction goes into make_header below as q == 0.
            EXPECT_EQ(field(file, 4), q == 0 ? 2 : 3);
            EXPECT_EQ(field(file, 6) << 8 | field(file, 7), F);
            EXPECT_EQ(field(file, 23), 0);
            EXPECT_EQ(field(file, 9) << 8 | field(file, 10), L);
            EXPECT_EQ(uint8_t(file[511]), uint8_t(file[509] ^ file[510]));
            // The seeds go to the files controller by controller, scene by scene.
            std::mt19937 rng(uint32_t(q * 2 + r + 1));
            const auto header = sdout::make_header(sdout::geometry_of(p->controllerType), F, 200, 0, q == 0, rng);
            EXPECT_EQ(file.left(512), QByteArray(reinterpret_cast<const char*>(header.data()), 512));
            for (int s = 0; s < F; ++s) {
                std::vector<uint8_t> frame(static_cast<size_t>(L));
                enc.encode(p->scenes[size_t(r)].frames[size_t(s)], frame.data());
                EXPECT_EQ(file.mid(int(512 + s * L), int(L)),
                          QByteArray(reinterpret_cast<const char*>(frame.data()), int(L)))
                    << "frame " << s;
            }
        }
    }
    EXPECT_EQ(res.bytes, bytes);
    // Controller 3 sits on row 2: its port 0 position 0 is cell 8, red 8 in frame 0.
    const QByteArray third = read_all(out + QStringLiteral("/3/0.bin"));
    // Bytes leave with their bits reversed, so red 8 (00001000) is stored as 16 (00010000) in the
    // first byte behind the header.
    EXPECT_EQ(uint8_t(third[512]), sdout::reverse_bits(8));
}

// Whether frames are written depends on model, chip and variant together. A refused combination
// still yields a file whose header carries the real frame count 3, so the count alone does not
// tell whether frame data follows.
TEST(SdExport, UnacceptedChipWritesHeadersOnly)
{
    struct Case {
        const char* name;
        int modelIndex, C, V;
        bool frames;
    } cases[] = {
        {"C13 V0 on QX-C", QX_C, 13, 0, false},
        {"C13 V2 on QX-C", QX_C, 13, 2, true},
        {"C13 V0 on QX-B", QX_B, 13, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        auto p = show(1, {3, 0}, c.modelIndex);
        p->chip.familyId = c.C;
        p->chip.firstChip = c.V;
        sdout::out_bin(*p, tmp.path(), seeded());
        const QByteArray scene0 = read_all(tmp.filePath(QStringLiteral("1/0.bin")));
        // Taken from the project rather than fixed at 24, because the cases run on different
        // models and the number of ports goes with the model.
        const int64_t L = p->controllerType.portsPerController * 4 * 3;
        EXPECT_EQ(scene0.size(), c.frames ? 512 + 3 * L : 512);
        EXPECT_EQ(field(scene0, 7), 3);
        // An empty scene: the header alone, with F = 0.
        const QByteArray scene1 = read_all(tmp.filePath(QStringLiteral("1/1.bin")));
        EXPECT_EQ(scene1.size(), 512);
        EXPECT_EQ(field(scene1, 6) << 8 | field(scene1, 7), 0);
    }
}

TEST(SdExport, FollowsTheLayoutEvenWhenThePlaybackCopyIsStale)
{
    QTemporaryDir tmp;
    auto p = show(2, {1});
    p->rebuildPlaybackCopy();
    // Cell 15 is column 3 of row 3 on the 4-wide grid. Port 1 of this controller already holds
    // columns 1 and 3 of its own row, so the new dot lands at position 2.
    add_dot(*p->controllers[1], 1, 3, 3);  // wired after the copy was made
    // With the copy emptied, an export that read it would find no controllers at all, and the
    // count of 2 below would fail.
    p->playbackControllers.clear();
    const sdout::ExportResult res = sdout::out_bin(*p, tmp.path(), seeded());
    EXPECT_EQ(res.controllers, 2);
    const QByteArray file = read_all(tmp.filePath(QStringLiteral("2/0.bin")));
    ASSERT_EQ(file.size(), 512 + 24);
    // Port 1 position 2 (group 2, interleaved by 2) shows cell 15: red 15.
    EXPECT_EQ(uint8_t(file[512 + 2 * 6 + 1]), sdout::reverse_bits(15));
}

// Neither case throws: the result simply reports 0 files. The model is checked before the output
// folder is created, and a path of blanks counts as no folder.
TEST(SdExport, UnknownModelOrNoFolderWritesNothing)
{
    QTemporaryDir tmp;
    auto p = show(1, {2});
    p->controllerType.modelIndex = 6;
    const QString out = tmp.filePath(QStringLiteral("out"));
    EXPECT_EQ(sdout::out_bin(*p, out, seeded()).files, 0);
    EXPECT_FALSE(QFileInfo::exists(out));
    p->controllerType.modelIndex = QX_C;
    EXPECT_EQ(sdout::out_bin(*p, QStringLiteral("  "), seeded()).files, 0);
}

TEST(SdExport, EarlierOutputIsReplacedOnlyWhereItsFoldersAre)
{
    QTemporaryDir tmp;
    const QString out = tmp.path();
    // The export of two controllers claims folders 1 and 2 only. Everything set up here tests one
    // side of that border: content inside them that an export could have left, content it could
    // not have, and neighbours that must survive.
    ASSERT_TRUE(QDir(out).mkpath(QStringLiteral("2/sub")));
    ASSERT_TRUE(QDir(out).mkpath(QStringLiteral("9")));
    ASSERT_TRUE(write_file(out + QStringLiteral("/2/sub/old.bin"), "old"));
    ASSERT_TRUE(write_file(out + QStringLiteral("/2/5.bin"), "old"));
    ASSERT_TRUE(write_file(out + QStringLiteral("/keep.txt"), "mine"));
    ASSERT_TRUE(write_file(out + QStringLiteral("/1"), "a file where a folder goes"));

    auto p = show(2, {1});
    // "1" and "2/sub" are no export's: nothing happens until the user agrees.
    try {
        sdout::out_bin(*p, out, seeded());
        ADD_FAILURE() << "written over the user's folders";
    } catch (const sdout::ForeignContent& e) {
        // 5.bin is missing from the list because its name fits an export's own output, whatever it
        // contains. Folders are listed with a trailing slash, and 9 and keep.txt are not mentioned
        // because the export does not touch them.
        EXPECT_EQ(e.items, (QStringList{"1", "2/sub/"}));
    }
    EXPECT_EQ(read_all(out + QStringLiteral("/1")), "a file where a folder goes");
    // The refusal comes before any deletion, so even 5.bin, which could be replaced without
    // asking, is still there.
    EXPECT_EQ(entries(out + QStringLiteral("/2")), (QStringList{"5.bin", "sub"}));
    sdout::ExportOptions agreed = seeded();
    agreed.replaceForeign = true;
    sdout::out_bin(*p, out, agreed);
    // After agreement the file named 1 has become a folder and folder 2 holds just the new scene,
    // without the stale 5.bin. Folder 9 stays although no controller 9 exists.
    EXPECT_EQ(entries(out), (QStringList{"1", "2", "9", "keep.txt"}));
    EXPECT_EQ(entries(out + QStringLiteral("/1")), QStringList{"0.bin"});
    EXPECT_EQ(entries(out + QStringLiteral("/2")), QStringList{"0.bin"});
    EXPECT_EQ(read_all(out + QStringLiteral("/keep.txt")), "mine");
}

TEST(SdExport, SymbolicLinksAreRemovedNeverFollowed)
{
    QTemporaryDir tmp;
    const QString outside = tmp.filePath(QStringLiteral("precious"));
    const QString out = tmp.filePath(QStringLiteral("card"));
    ASSERT_TRUE(QDir().mkpath(outside + QStringLiteral("/deep")));
    ASSERT_TRUE(write_file(outside + QStringLiteral("/deep/data.txt"), "keep me"));
    ASSERT_TRUE(QDir().mkpath(out + QStringLiteral("/1")));
    // Folder 1 holds a link out; folder 2 is itself a link out.
    ASSERT_TRUE(QFile::link(outside, out + QStringLiteral("/1/escape")));
    ASSERT_TRUE(QFile::link(outside, out + QStringLiteral("/2")));

    auto p = show(2, {1});
    sdout::ExportOptions agreed = seeded();
    // Links count as foreign content, so the first run must stop and ask. The second run, with the
    // flag set, is the one that has to delete the links without entering them.
    EXPECT_THROW(sdout::out_bin(*p, out, agreed), sdout::ForeignContent);
    agreed.replaceForeign = true;
    sdout::out_bin(*p, out, agreed);
    EXPECT_EQ(read_all(outside + QStringLiteral("/deep/data.txt")), "keep me");
    EXPECT_EQ(entries(outside), QStringList{"deep"});
    const QFileInfo two(out + QStringLiteral("/2"));
    // isDir follows a link and would also be true for the old link to the outside folder. Only
    // together with isSymLink does it prove that a real folder took its place.
    EXPECT_TRUE(two.isDir() && !two.isSymLink());
    EXPECT_EQ(entries(out + QStringLiteral("/1")), QStringList{"0.bin"});
    EXPECT_EQ(entries(out + QStringLiteral("/2")), QStringList{"0.bin"});

    // Direct use: a link inside the folder to delete leaves its target alone.
    ASSERT_TRUE(QDir().mkpath(out + QStringLiteral("/cn/a")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/deep/data.txt"), out + QStringLiteral("/cn/a/file-link")));
    // The link sits one level down, in cn/a, so the recursive part of the removal is tested and
    // not just its top level.
    sdout::remove_folder_inside(out, QStringLiteral("cn"));
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/cn")));
    EXPECT_EQ(read_all(outside + QStringLiteral("/deep/data.txt")), "keep me");
    EXPECT_NO_THROW(sdout::remove_folder_inside(out, QStringLiteral("missing")));
}

TEST(SdExport, RemoveRefusesNamesThatLeaveTheFolder)
{
    QTemporaryDir tmp;
    const QString inner = tmp.filePath(QStringLiteral("chosen"));
    ASSERT_TRUE(QDir().mkpath(inner));
    ASSERT_TRUE(write_file(tmp.filePath(QStringLiteral("sibling.txt")), "x"));
    // The empty name and "." would mean the chosen folder itself and ".." its parent, while the
    // others contain a separator. The backslash is refused on every platform, even where it is an
    // ordinary character in file names.
    for (const char* name : {"", ".", "..", "../sibling.txt", "a/b", "..\\x"}) {
        EXPECT_THROW(sdout::remove_folder_inside(inner, QString::fromLatin1(name)), TavrinoError) << name;
    }
    EXPECT_TRUE(QFileInfo::exists(tmp.filePath(QStringLiteral("sibling.txt"))));
    EXPECT_TRUE(QFileInfo::exists(inner));
}

TEST(SdExport, UnwritableFolderIsReportedByName)
{
    QTemporaryDir tmp;
    // A file where a folder of the path should be: no permission trick, so
    // this fails for every user.
    ASSERT_TRUE(write_file(tmp.filePath(QStringLiteral("blocker")), "x"));
    const QString out = tmp.filePath(QStringLiteral("blocker/cn"));
    auto p = show(1, {2});
    try {
        sdout::out_bin(*p, out, seeded());
        FAIL() << "no error";
    } catch (const TavrinoError& e) {
        // The message shows the path in the platform's own notation, so the expected text is
        // converted the same way before comparing.
        EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(out))) << e.message().toStdString();
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot create folder"))) << e.message().toStdString();
    }
    EXPECT_EQ(read_all(tmp.filePath(QStringLiteral("blocker"))), "x");
}

TEST(SdExport, CancelLeavesOnlyCompleteFiles)
{
    QTemporaryDir tmp;
    auto p = show(2, {3, 4});
    const int64_t L = 24;
    // Headers count towards progress too: 2 * (512 + 72 + 512 + 96) = 2384 bytes for both
    // controllers and both scenes.
    const int64_t total = 2 * (512 + 3 * L + 512 + 4 * L);
    struct Case {
        int stopAt;  // the progress call that answers "cancel"
        // Scene 0 with 3 frames takes reports 1 to 4, and scene 1 with 4 frames takes 5 to 9: one
        // for each frame and one more before the commits. Cancelling at 9 therefore still loses
        // scene 1 in both folders.
        QStringList folder1, folder2;
    } cases[] = {
        // The files of a scene are written together, one report a frame.
        {1, {}, {}},                           // during the first frame of scene 0
        {4, {}, {}},                           // scene 0's last report, before its commits
        {5, {"0.bin"}, {"0.bin"}},             // during scene 1
        {9, {"0.bin"}, {"0.bin"}},             // scene 1's last report, before its commits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopAt);
        const QString out = tmp.filePath(QStringLiteral("run%1").arg(c.stopAt));
        sdout::ExportOptions o = seeded();
        int calls = 0;
        int64_t last = 0;
        o.progress = [&](int64_t done, int64_t all) {
            EXPECT_EQ(all, total);
            EXPECT_GE(done, last);
            last = done;
            // Answers true until call number stopAt, which returns false and cancels. With stopAt
            // 5, calls 1 to 4 let scene 0 finish and be committed.
            return ++calls < c.stopAt;
        };
        EXPECT_THROW(sdout::out_bin(*p, out, o), sdout::ExportCancelled);
        EXPECT_EQ(entries(out + QStringLiteral("/1")), c.folder1);
        EXPECT_EQ(entries(out + QStringLiteral("/2")), c.folder2);
        // Any file that is left must have its full length, 584 bytes for 0.bin and 608 for 1.bin.
        // Empty folders pass here, since the lists above have already fixed which names may exist.
        for (const char* folder : {"/1/", "/2/"})
            for (const QString& name : entries(out + QLatin1String(folder)))
                EXPECT_EQ(QFileInfo(out + QLatin1String(folder) + name).size(),
                          name == QLatin1String("0.bin") ? 512 + 3 * L : 512 + 4 * L);
    }

    // Uncancelled, the last report is the whole.
    sdout::ExportOptions o = seeded();
    int64_t last = 0;
    o.progress = [&](int64_t done, int64_t) {
        last = done;
        return true;
    };
    EXPECT_EQ(sdout::out_bin(*p, tmp.filePath(QStringLiteral("full")), o).bytes, total);
    EXPECT_EQ(last, total);
}

TEST(SdExport, AFolderThatVanishesMidExportIsReportedNotSucceeded)
{
    QTemporaryDir tmp;
    auto p = show(2, {3, 4});
    const QString out = tmp.filePath(QStringLiteral("card"));
    // As a card pulled or a folder deleted by another program part way.
    for (int at : {2, 6}) {
        SCOPED_TRACE(at);
        sdout::ExportOptions o = seeded();
        int calls = 0;
        o.progress = [&](int64_t, int64_t) {
            if (++calls == at)
                QDir(out).removeRecursively();
            // The callback keeps answering true, so the export has to notice the loss by itself.
            // On POSIX systems writing to an open file still works after its name is deleted, so
            // successful writes alone prove nothing.
            return true;
        };
        try {
            sdout::out_bin(*p, out, o);
            FAIL() << "reported success";
        } catch (const sdout::ExportCancelled&) {
            FAIL() << "reported as cancelled";
        } catch (const TavrinoError& e) {
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(out))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("No such file or directory"))) << e.message().toStdString();
        }
    }
}

}  // namespace
