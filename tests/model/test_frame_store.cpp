// Frames of an opened project live in the mapped scene files: edits stay
// private to the program until saved, unchanged scenes are saved as exact
// copies, and a scene file shortened under the program is reported, not a
// crash.
#include "test_projectfile_util.h"
#include "document/ProjectOutputs.h"
#include "model/FrameStore.h"
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <set>
#include <sys/sysinfo.h>
#include <unistd.h>
#include <utility>

using namespace pftest;
using namespace projectfile;

namespace {

struct Size {
    const char* name;
    int side;  // 8: frames far below a page; 64: 16 KiB frames over whole pages
};

class FrameStoreTest : public ::testing::TestWithParam<Size> {
protected:
    // A saved project of `frames` frames in tmp/a, wired on one cell.
    QString saved(QTemporaryDir& tmp, int frames)
    {
        const int side = GetParam().side;
        auto p = blank(side, side);
        addPoint(*p, 0, 0, 0, 0);
        for (int k = 0; k < frames; ++k)
            p->currentScene().frames.push_back(frame(*p, 10 + k));
        original = p->currentScene().frames;
        const QString path = tmp.filePath(QStringLiteral("a/show.mvx"));
        QDir().mkpath(tmp.filePath(QStringLiteral("a")));
        savePrj(*p, path);
        return path;
    }
    static QString scene0(const QString& project) { return QDir(datFolder(project)).filePath(sceneFileName(0)); }

    std::vector<Frame> original;
};

TEST_P(FrameStoreTest, AnEditSavedUnderAnotherNameLeavesTheOriginalFile)
{
    QTemporaryDir tmp;
    const QString a = saved(tmp, 5);
    const QByteArray before = readFile(scene0(a));
    auto opened = open(a, panel());
    Project& p = *opened.project;
    ASSERT_NE(p.currentScene().frames[2].block(), nullptr);  // in the mapping, not read into the heap
    p.currentScene().frames[2][7] = {1, 2, 3, 4};
    p.currentScene().frames.erase(p.currentScene().frames.begin());  // a reference moves, not a frame

    const QString b = tmp.filePath(QStringLiteral("b/show.mvx"));
    QDir().mkpath(tmp.filePath(QStringLiteral("b")));
    savePrj(p, b);
    EXPECT_EQ(readFile(scene0(a)), before);

    std::vector<Frame> want(original.begin() + 1, original.end());
    want[1][7] = {1, 2, 3, 4};
    EXPECT_EQ(open(b, panel()).project->currentScene().frames, want);
    EXPECT_EQ(open(a, panel()).project->currentScene().frames, original);
    // The open project still shows its edit after the save.
    EXPECT_EQ(p.currentScene().frames, want);
}

TEST_P(FrameStoreTest, CopiesShareColoursUntilOneIsWritten)
{
    QTemporaryDir tmp;
    auto opened = open(saved(tmp, 3), panel());
    auto& frames = opened.project->currentScene().frames;
    // A made frame (in an allocation block, or the heap when small) and a mapped one.
    frames.push_back(original[1]);
    for (size_t k : {size_t(3), size_t(0)}) {
        SCOPED_TRACE(k);
        const Frame before = std::as_const(frames[k]);
        {
            Frame copy = std::as_const(frames[k]);
            if (frames[k].block()) {
                EXPECT_EQ(std::as_const(copy).data(), std::as_const(frames[k]).data());
            }
            copy[7] = {1, 2, 3, 4};
            EXPECT_NE(std::as_const(copy).data(), std::as_const(frames[k]).data());
            EXPECT_EQ(std::as_const(copy)[7], (Colour{1, 2, 3, 4}));
            EXPECT_EQ(std::as_const(frames[k]), before);
            Frame another = std::as_const(frames[k]);
        }
        // The copies are gone: the original's colours stay.
        EXPECT_EQ(std::as_const(frames[k]), original[k == 3 ? 1 : k]);
        frames[k][0] = {9, 9, 9, 9};
        EXPECT_EQ(std::as_const(frames[k])[0], (Colour{9, 9, 9, 9}));
    }
}

TEST_P(FrameStoreTest, AFrameWhoseCopiesAreGoneIsWrittenInPlace)
{
    QTemporaryDir tmp;
    auto opened = open(saved(tmp, 3), panel());
    auto& frames = opened.project->currentScene().frames;
    // Made here, so it shares with nothing.
    frames.push_back(Frame(std::as_const(original[1]).begin(), std::as_const(original[1]).end()));
    // A mapped frame and a made one: both live in blocks, so copies share.
    for (size_t k : {size_t(3), size_t(0)}) {
        SCOPED_TRACE(k);
        Frame& f = frames[k];
        if (!f.block())
            continue;  // a small frame on the heap is copied, never shared
        const Colour* at = std::as_const(f).data();
        {
            const Frame a = std::as_const(f);
            const Frame b = a;
            EXPECT_TRUE(f.shared());
            EXPECT_TRUE(b.shared());
        }
        EXPECT_FALSE(f.shared());
        f[5] = {4, 3, 2, 1};
        EXPECT_EQ(std::as_const(f).data(), at);
        EXPECT_EQ(std::as_const(f)[5], (Colour{4, 3, 2, 1}));
        // Shared again, and written while the copy lives: the copy keeps the old colours.
        const Frame keep = std::as_const(f);
        f[5] = {1, 1, 1, 1};
        EXPECT_NE(std::as_const(f).data(), at);
        EXPECT_EQ(keep[5], (Colour{4, 3, 2, 1}));
        EXPECT_FALSE(f.shared());
        EXPECT_FALSE(keep.shared());
    }
}

TEST_P(FrameStoreTest, AnUnchangedSceneIsSavedByteForByte)
{
    QTemporaryDir tmp;
    const QString a = saved(tmp, 4);
    // An older tail beyond the declared frames is never read nor copied.
    const QByteArray declared = readFile(scene0(a));
    {
        QFile f(scene0(a));
        ASSERT_TRUE(f.open(QIODevice::Append));
        ASSERT_EQ(f.write("older tail"), 10);
    }
    auto opened = open(a, panel());
    Project& p = *opened.project;
    // Looking at frames does not make them changed.
    int sum = 0;
    for (const Frame& f : p.currentScene().frames)
        sum += f[f.size() - 1].r;
    EXPECT_GT(sum, 0);
    const QString b = tmp.filePath(QStringLiteral("b/show.mvx"));
    QDir().mkpath(tmp.filePath(QStringLiteral("b")));
    savePrj(p, b);
    EXPECT_EQ(readFile(scene0(b)), declared);
    // Saving over itself: the mapping keeps the replaced file alive.
    savePrj(p, a);
    EXPECT_EQ(readFile(scene0(a)), declared);
    EXPECT_EQ(p.currentScene().frames, original);
}

TEST_P(FrameStoreTest, ASceneFileShortenedWhileOpenIsAnErrorNotACrash)
{
    QTemporaryDir tmp;
    const QString a = saved(tmp, 6);
    auto opened = open(a, panel());
    Project& p = *opened.project;
    const qint64 frameBytes = p.frame_size() * 4;
    // Another program cuts the file inside frame 2.
    ASSERT_EQ(::truncate(QFile::encodeName(scene0(a)).constData(), frameBytes * 2 + 8), 0);

    const auto& frames = p.currentScene().frames;
    EXPECT_EQ(frames[0], original[0]);
    EXPECT_EQ(frames[1], original[1]);
    EXPECT_EQ(frames[5][frames[5].size() - 1], Colour{});  // lost: reads as black
    EXPECT_NO_THROW(framestore::check(frames[1]));
    EXPECT_THROW(framestore::check(frames[5]), FileFormatError);

    const QString b = tmp.filePath(QStringLiteral("b/show.mvx"));
    QDir().mkpath(tmp.filePath(QStringLiteral("b")));
    try {
        savePrj(p, b);
        ADD_FAILURE() << "saved frames that were lost";
    } catch (const FileFormatError& e) {
        EXPECT_TRUE(e.message().contains(scene0(a))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("shortened"))) << e.message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(scene0(b)));

    try {
        sdout::ExportOptions o;
        o.seed = [] { return 1u; };
        sdout::out_bin(p, tmp.filePath(QStringLiteral("card")), o);
        ADD_FAILURE() << "exported frames that were lost";
    } catch (const TavrinoError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("shortened"))) << e.message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FrameStoreTest, ::testing::Values(Size{"small", 8}, Size{"paged", 64}),
                         [](const auto& info) { return std::string(info.param.name); });

// Frames the program makes share large blocks, which go back to the system
// when their last frame is gone.
TEST(FrameStore, MadeFramesShareBlocksThatAreReleasedWithTheLastFrame)
{
    const int64_t blocksBefore = framestore::stats().blocks;
    std::vector<Frame> frames;
    for (int k = 0; k < 20; ++k)
        frames.emplace_back(size_t(64 * 64), Colour{uint8_t(k), 0, 0, 0});
    std::set<framestore::Block*> shared;
    for (const Frame& f : frames)
        shared.insert(f.block());
    EXPECT_LE(shared.size(), 2u);
    EXPECT_EQ(frames[19][4095], (Colour{19, 0, 0, 0}));
    EXPECT_LE(framestore::stats().blocks, blocksBefore + 1);
    Frame zero(size_t(64 * 64));
    EXPECT_TRUE(std::all_of(zero.begin(), zero.end(), [](Colour c) { return c == Colour{}; }));
    frames.clear();
    zero = Frame();
    // The allocator's own block is released once a fresh one replaces it.
    std::vector<Frame> big;
    for (int k = 0; k < 3; ++k)
        big.emplace_back(size_t(3) << 20);  // 12 MiB: a block of its own
    EXPECT_NE(big[0].block(), big[1].block());
    big.clear();
    EXPECT_LE(framestore::stats().blocks, blocksBefore + 1);
}

// A scene file bigger than the machine's memory and swap together opens:
// only the frames looked at or edited take memory. The file is sparse, so
// it costs no disk.
TEST(FrameStore, ASceneFileBiggerThanMemoryIsMapped)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("mov0.bin"));
    struct sysinfo si {};
    ASSERT_EQ(sysinfo(&si), 0);
    const uint64_t bytes = (uint64_t(si.totalram) + si.totalswap) * si.mem_unit * 2 / 4096 * 4096;
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(bytes)));
    }
    framestore::Block* b = framestore::map_file(path, bytes);
    framestore::retain(b);
    const size_t cells = 1024;
    Frame last = Frame::inBlock(b, reinterpret_cast<Colour*>(b->base() + bytes) - cells, cells);
    Frame middle = Frame::inBlock(b, reinterpret_cast<Colour*>(b->base() + bytes / 2), cells);
    framestore::release(b);
    EXPECT_EQ(last[cells - 1], Colour{});
    middle[3] = Colour{1, 2, 3, 4};
    EXPECT_EQ(middle[3], (Colour{1, 2, 3, 4}));
    EXPECT_EQ(QFileInfo(path).size(), qint64(bytes));
}

}  // namespace
