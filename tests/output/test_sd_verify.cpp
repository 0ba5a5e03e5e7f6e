// Reading an SD export back: a clean card verifies for every model, lamp type
// and output setting; each kind of damage is found with its file, frame and
// offset; the random header bytes are free; and the free-space check refuses
// before anything is touched.
#include "commission/SdVerify.h"
#include "sd_fixture.h"
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

namespace {

enum { kRGB = 0, kRGBW = 1, kW = 2 };
enum { QX_W, QX_A, QX_B, QX_C, QX_D, QX_E };

// A chip each model takes.
int32_t chip_of(int modelIndex)
{
    static const int32_t chips[6] = {17, 32, 17, 200, 4, 151};
    return chips[modelIndex];
}

// Two controllers on a 6 x 8 grid, 6 positions a port; each port wired with
// a different number of points (so blank positions occur), two scenes of
// 4 and 7 frames of varied colours.
std::unique_ptr<Project> show(int modelIndex, int lamp)
{
    auto p = sd_project(modelIndex, lamp, 6, 6, 8);
    p->chip.familyId = chip_of(modelIndex);
    int cell = 0;
    for (int q = 0; q < 2; ++q) {
        Controller& c = add_controller(*p);
        for (int B = 0; B < int(p->controllerType.portsPerController); ++B)
            for (int k = 0; k < 1 + (B + q) % 6 && cell < 48; ++k, ++cell)
                add_dot(c, B, float(cell % 8), float(cell / 8));
    }
    p->scenes.clear();
    for (int frames : {4, 7}) {
        Scene scene;
        for (int s = 0; s < frames; ++s)
            scene.frames.push_back(make_frame(*p, [&](int i) {
                return Colour{uint8_t(i * 7 + s), uint8_t(201 - i * 3 + frames), uint8_t(s * 40 + i), uint8_t(i ^ s)};
            }));
        p->scenes.push_back(std::move(scene));
    }
    return p;
}

sdout::ExportOptions settings(int which)
{
    sdout::ExportOptions o;
    auto n = std::make_shared<uint32_t>(0);
    o.seed = [n] { return ++*n * 7919u; };
    if (which >= 1) {
        const auto d = sdout::default_order();
        o.output.channelOrder = {d[1], d[0], d[2], d[3]};
        o.output.colourMax = {50, 80, 100, 30};
    }
    if (which >= 2)
        o.pwm = true;
    return o;
}

QString bin(const QString& out, int q, int r)
{
    return out + QStringLiteral("/%1/%2.bin").arg(q + 1).arg(r);
}

bool rewrite(const QString& path, const std::function<void(QByteArray&)>& change)
{
    QByteArray d = read_all(path);
    change(d);
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(d) == d.size();
}

TEST(SdVerify, CleanExportVerifiesForEveryModelLampAndSetting)
{
    for (int t = QX_W; t <= QX_E; ++t)
        for (int lamp : {kRGB, kRGBW, kW}) {
            // Every setting on every model and every lamp type, not every combination.
            const int which = (t + lamp) % 3;
            SCOPED_TRACE(testing::Message() << "model " << t << " lamp " << lamp << " settings " << which);
                QTemporaryDir tmp;
                auto p = show(t, lamp);
                const QString out = tmp.filePath(QStringLiteral("card"));
                const sdout::ExportOptions o = settings(which);
                const sdout::ExportResult w = sdout::out_bin(*p, out, o);
                ASSERT_EQ(w.files, 4);
                const sdout::VerifyResult r = sdout::verify_sd(*p, out, o);
                EXPECT_TRUE(r.ok()) << (r.differences.empty() ? "" : r.differences[0].text().toStdString());
                EXPECT_EQ(r.files, 4);
                EXPECT_EQ(r.matching, 4);
                EXPECT_EQ(r.bytes, w.bytes);
                // The same card read with other settings is not the same card.
                if (which > 0) {
                    const sdout::VerifyResult other = sdout::verify_sd(*p, out, settings(which - 1));
                    EXPECT_FALSE(other.ok());
                }
        }
}

TEST(SdVerify, HeaderOnlyFilesOfAChipTheModelRefuses)
{
    QTemporaryDir tmp;
    auto p = show(QX_C, kRGB);
    p->chip.familyId = 13;  // QX-C takes 13 only with variant 2
    const QString out = tmp.filePath(QStringLiteral("card"));
    sdout::out_bin(*p, out, settings(0));
    ASSERT_EQ(QFileInfo(bin(out, 0, 1)).size(), 512);
    EXPECT_TRUE(sdout::verify_sd(*p, out, settings(0)).ok());
    // Frames where only a header belongs are a difference.
    ASSERT_TRUE(rewrite(bin(out, 1, 0), [](QByteArray& d) { d.append(24, '\0'); }));
    const auto r = sdout::verify_sd(*p, out, settings(0));
    ASSERT_EQ(r.differences.size(), 1u);
    EXPECT_EQ(r.differences[0].kind, sdout::Difference::Kind::Long);
    EXPECT_EQ(r.differences[0].offset, 512);
}

// One file damaged, the others clean: the difference names the file, the
// frame and the byte offset.
TEST(SdVerify, DamageIsFoundWithFileFrameAndOffset)
{
    // QX-D RGB: 4 ports x 6 positions x 3 bytes = 72 bytes a frame.
    const int64_t L = 72;
    using Kind = sdout::Difference::Kind;
    struct Case {
        const char* name;
        int q, r;
        std::function<void(const QString&)> damage;
        Kind kind;
        int64_t frame, frameOffset, offset;
    };
    auto flip = [](int64_t at) {
        return [at](const QString& path) {
            ASSERT_TRUE(rewrite(path, [at](QByteArray& d) { d[qsizetype(at)] = char(d[qsizetype(at)] ^ 0x10); }));
        };
    };
    auto cut = [](int64_t size) {
        return [size](const QString& path) { ASSERT_TRUE(QFile::resize(path, size)); };
    };
    const std::vector<Case> cases{
        {"frame byte", 1, 1, flip(512 + 5 * L + 17), Kind::Frame, 5, 17, 512 + 5 * L + 17},
        {"first frame byte", 0, 0, flip(512), Kind::Frame, 0, 0, 512},
        {"last byte", 0, 1, flip(512 + 7 * L - 1), Kind::Frame, 6, L - 1, 512 + 7 * L - 1},
        {"truncated in a frame", 1, 0, cut(512 + 2 * L + 30), Kind::Short, 2, 30, 512 + 2 * L + 30},
        {"truncated after a frame", 1, 0, cut(512 + 3 * L), Kind::Short, 3, 0, 512 + 3 * L},
        {"truncated in the header", 0, 1, cut(300), Kind::Short, -1, -1, 300},
        {"empty", 0, 1, cut(0), Kind::Short, -1, -1, 0},
        {"longer", 0, 0, [](const QString& path) { ASSERT_TRUE(rewrite(path, [](QByteArray& d) { d.append("xyz"); })); },
         Kind::Long, -1, -1, 512 + 4 * L},
        {"missing", 1, 1, [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); }, Kind::Missing, -1, -1, -1},
        {"a folder in its place", 1, 1,
         [](const QString& path) {
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_TRUE(QDir().mkdir(path));
         },
         Kind::Unreadable, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        auto p = show(QX_D, kRGB);
        const QString out = tmp.filePath(QStringLiteral("card"));
        sdout::out_bin(*p, out, settings(1));
        const QByteArray before = read_all(bin(out, c.q, c.r));
        c.damage(bin(out, c.q, c.r));
        const sdout::VerifyResult r = sdout::verify_sd(*p, out, settings(1));
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.files, 4);
        EXPECT_EQ(r.matching, 3);
        ASSERT_EQ(r.differences.size(), 1u);
        const sdout::Difference& d = r.differences[0];
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.path, bin(out, c.q, c.r));
        EXPECT_EQ(d.controller, c.q);
        EXPECT_EQ(d.scene, c.r);
        EXPECT_EQ(d.frame, c.frame);
        EXPECT_EQ(d.frameOffset, c.frameOffset);
        EXPECT_EQ(d.offset, c.offset);
        if (c.kind == Kind::Frame) {
            EXPECT_EQ(d.expected, uint8_t(before[qsizetype(c.offset)]));
            EXPECT_EQ(d.found, uint8_t(before[qsizetype(c.offset)]) ^ 0x10);
            const QString en = d.text(false), cn = d.text(true);
            EXPECT_TRUE(en.contains(QStringLiteral("frame %1, byte %2").arg(c.frame).arg(c.frameOffset))) << en.toStdString();
            EXPECT_TRUE(en.contains(QStringLiteral("byte %1 of the file").arg(c.offset))) << en.toStdString();
            EXPECT_TRUE(cn.contains(QStringLiteral("第 %1 帧").arg(c.frame))) << cn.toStdString();
        }
        EXPECT_TRUE(d.text().contains(QDir::toNativeSeparators(bin(out, c.q, c.r))));
    }
}

TEST(SdVerify, FixedHeaderFieldsAreChecked)
{
    // Offsets from K of the fields the writer fixes, and the check byte.
    for (int off : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 19, 21, 22, 23, 24, 31, 48}) {
        SCOPED_TRACE(off);
        QTemporaryDir tmp;
        auto p = show(QX_E, kRGBW);
        const QString out = tmp.filePath(QStringLiteral("card"));
        sdout::out_bin(*p, out, settings(0));
        const QString path = bin(out, 1, 0);
        int K = 0;
        ASSERT_TRUE(rewrite(path, [&](QByteArray& d) {
            K = uint8_t(d[0]);
            d[K + off] = char(d[K + off] ^ 0x01);
        }));
        const auto r = sdout::verify_sd(*p, out, settings(0));
        ASSERT_EQ(r.differences.size(), 1u);
        EXPECT_EQ(r.differences[0].kind, sdout::Difference::Kind::Header);
        // A changed K moves every field: the first one found is then a field, not byte 0.
        if (off != 0) {
            EXPECT_EQ(r.differences[0].offset, K + off);
        }
    }
    QTemporaryDir tmp;
    auto p = show(QX_B, kRGB);
    const QString out = tmp.filePath(QStringLiteral("card"));
    sdout::out_bin(*p, out, settings(0));
    ASSERT_TRUE(rewrite(bin(out, 0, 0), [](QByteArray& d) { d[511] = char(d[511] ^ 0x80); }));
    ASSERT_TRUE(rewrite(bin(out, 0, 1), [](QByteArray& d) { d[0] = char(64); }));  // K beyond 63
    const auto r = sdout::verify_sd(*p, out, settings(0));
    ASSERT_EQ(r.differences.size(), 2u);
    EXPECT_EQ(r.differences[0].offset, 511);
    EXPECT_EQ(r.differences[1].offset, 0);
    EXPECT_EQ(r.differences[1].kind, sdout::Difference::Kind::Header);
}

TEST(SdVerify, RandomHeaderBytesAreFree)
{
    for (int t : {QX_W, QX_B, QX_E}) {
        SCOPED_TRACE(t);
        QTemporaryDir tmp;
        auto p = show(t, kRGB);
        const QString out = tmp.filePath(QStringLiteral("card"));
        sdout::out_bin(*p, out, settings(0));
        const sdout::FileGeometry g = sdout::geometry_of(*p);
        // Headers drawn again with other seeds (another K, other filler), as
        // a second export of the same show writes them.
        for (uint32_t seed : {1u, 99u, 12345u}) {
            std::mt19937 rng(seed);
            const int F = 7;
            const auto h = sdout::make_header(g, F, chip_of(t), 0, false, rng);
            ASSERT_TRUE(rewrite(bin(out, 1, 1), [&](QByteArray& d) { std::memcpy(d.data(), h.data(), 512); }));
            EXPECT_TRUE(sdout::verify_sd(*p, out, settings(0)).ok()) << seed;
        }
        // One filler byte changed, and 509 changed with 511 following it.
        ASSERT_TRUE(rewrite(bin(out, 0, 0), [&](QByteArray& d) {
            d[400] = char(d[400] ^ 0x33);
            d[509] = char(d[509] ^ 0x05);
            d[511] = char(uint8_t(d[509]) ^ uint8_t(d[510]));
        }));
        const auto r = sdout::verify_sd(*p, out, settings(0));
        EXPECT_TRUE(r.ok()) << (r.differences.empty() ? "" : r.differences[0].text().toStdString());
    }
}

TEST(SdVerify, ProgressReachesTheTotalAndCancelStops)
{
    QTemporaryDir tmp;
    auto p = show(QX_C, kRGB);
    const QString out = tmp.filePath(QStringLiteral("card"));
    const sdout::ExportResult w = sdout::out_bin(*p, out, settings(0));
    sdout::ExportOptions o = settings(0);
    int64_t last = -1, total = -1;
    o.progress = [&](int64_t done, int64_t all) {
        EXPECT_GE(done, last);
        last = done;
        total = all;
        return true;
    };
    ASSERT_TRUE(sdout::verify_sd(*p, out, o).ok());
    EXPECT_EQ(total, w.bytes);
    EXPECT_EQ(last, total);

    int calls = 0;
    o.progress = [&](int64_t, int64_t) { return ++calls < 3; };
    EXPECT_THROW(sdout::verify_sd(*p, out, o), sdout::VerifyCancelled);
    EXPECT_EQ(calls, 3);
}

// ---------------------------------------------------------------------------
// Free space

QStringList tree(const QString& dir)
{
    QStringList all;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        all << it.next() + QStringLiteral(" ") + QString::number(QFileInfo(it.filePath()).size());
    all.sort();
    return all;
}

TEST(SdVerify, NoSpaceRefusesBeforeDeletingOrWriting)
{
    QTemporaryDir tmp;
    auto p = show(QX_E, kRGB);
    const QString out = tmp.filePath(QStringLiteral("card"));
    sdout::ExportOptions o = settings(0);
    const sdout::SpaceCheck need = sdout::space_needed(*p, out, o);
    ASSERT_TRUE(need.known);
    // Two controllers x (folder + 2 files), at least the bytes themselves.
    const int64_t L = 8 * 6 * 3;
    EXPECT_GE(need.needed, 2 * (512 + 4 * L + 512 + 7 * L));
    EXPECT_EQ(need.freed, 0);

    // Nothing there yet: one byte short is refused and leaves no folder.
    o.freeSpace = [&](const QString&) { return need.peak - 1; };
    try {
        sdout::out_bin(*p, out, o);
        FAIL() << "no refusal";
    } catch (const sdout::NoSpaceError& e) {
        EXPECT_TRUE(e.message().contains(sdout::size_text(need.needed))) << e.message().toStdString();
        EXPECT_TRUE(e.text(true).contains(QStringLiteral("空间不足"))) << e.text(true).toStdString();
        EXPECT_TRUE(e.text(true).contains(sdout::size_text(need.peak - 1)));
    }
    EXPECT_FALSE(QFileInfo::exists(out));
    o.freeSpace = [&](const QString&) { return need.peak; };
    EXPECT_EQ(sdout::out_bin(*p, out, o).files, 4);

    // Again, over the first export: the old folders it replaces count as free.
    const QStringList before = tree(out);
    const sdout::SpaceCheck again = sdout::space_needed(*p, out, o);
    EXPECT_GT(again.freed, 0);
    EXPECT_LT(again.peak, need.peak);
    o.freeSpace = [&](const QString&) { return again.peak; };
    EXPECT_NO_THROW(sdout::out_bin(*p, out, o));
    o.freeSpace = [&](const QString&) { return again.peak - 1; };
    EXPECT_THROW(sdout::out_bin(*p, out, o), sdout::NoSpaceError);
    EXPECT_EQ(tree(out), before);
}

TEST(SdVerify, OldControllerFoldersAreFreedBeforeAnyFileIsWritten)
{
    // Folder 2 holds a large old scene file; folder 1 is new. The files of a scene
    // are written for all controllers together, so every old folder goes
    // before the first file and its space counts for folder 1 as well.
    QTemporaryDir tmp;
    auto p = show(QX_E, kRGB);
    const QString out = tmp.filePath(QStringLiteral("card"));
    ASSERT_TRUE(QDir().mkpath(out + QStringLiteral("/2")));
    {
        QFile big(out + QStringLiteral("/2/7.bin"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_EQ(big.write(QByteArray(1 << 20, 'x')), 1 << 20);
    }
    sdout::ExportOptions o = settings(0);
    const sdout::SpaceCheck s = sdout::space_needed(*p, out, o);
    EXPECT_GE(s.freed, 1 << 20);
    EXPECT_LT(s.needed - s.freed, 0);  // overall the card gains space
    EXPECT_EQ(s.peak, 0);
    o.freeSpace = [](const QString&) { return int64_t(0); };
    EXPECT_EQ(sdout::out_bin(*p, out, o).files, 4);
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/2/7.bin")));
    // Deleting the whole output folder first (the dialog's "yes") frees it all before writing.
    EXPECT_EQ(sdout::space_needed(*p, out, o, true).peak, 0);
}

}  // namespace

namespace {

// Every file and empty folder under dir, by path relative to it.
sdout::CardImage image_of(const QString& dir)
{
    sdout::CardImage card;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        const QString rel = QDir(dir).relativeFilePath(f.filePath());
        if (f.isDir()) {
            if (QDir(f.filePath()).isEmpty())
                card[rel + QLatin1Char('/')] = QByteArray();
        } else {
            card[rel] = read_all(f.filePath());
        }
    }
    return card;
}

}  // namespace

// The card read from memory finds what the same card on disk shows, naming
// the files relative to the card.
TEST(SdVerify, CardInMemoryMatchesTheCardOnDisk)
{
    // QX-D RGB: 72 bytes a frame; scene 0 has 4 frames, scene 1 has 7.
    const int64_t L = 72;
    using Kind = sdout::Difference::Kind;
    struct Case {
        const char* name;
        std::function<void(const QString&)> damage;  // on the card folder
        QString path;                                // of the one difference, empty when clean
        Kind kind;
        int64_t offset;
        QStringList others;
    };
    const std::vector<Case> cases{
        {"clean", [](const QString&) {}, QString(), Kind::Missing, -1, {}},
        {"frame byte", [](const QString& c) { ASSERT_TRUE(rewrite(c + "/2/1.bin", [](QByteArray& d) { d[512 + 3 * 72 + 9] ^= 1; })); },
         "2/1.bin", Kind::Frame, 512 + 3 * L + 9, {}},
        {"header byte", [](const QString& c) { ASSERT_TRUE(rewrite(c + "/1/0.bin", [](QByteArray& d) { d[0] = char(64); })); },
         "1/0.bin", Kind::Header, 0, {}},
        {"short", [](const QString& c) { ASSERT_TRUE(QFile::resize(c + "/1/1.bin", 512 + 2 * 72 + 5)); }, "1/1.bin", Kind::Short,
         512 + 2 * L + 5, {}},
        {"long", [](const QString& c) { ASSERT_TRUE(rewrite(c + "/2/0.bin", [](QByteArray& d) { d.append(3, 'x'); })); }, "2/0.bin",
         Kind::Long, 512 + 4 * L, {}},
        {"missing", [](const QString& c) { ASSERT_TRUE(QFile::remove(c + "/2/0.bin")); }, "2/0.bin", Kind::Missing, -1, {}},
        {"folder for a file",
         [](const QString& c) {
             ASSERT_TRUE(QFile::remove(c + "/1/1.bin"));
             ASSERT_TRUE(QDir(c).mkpath("1/1.bin/x"));
         },
         "1/1.bin", Kind::Unreadable, -1, {}},
        {"extra scene", [](const QString& c) { ASSERT_TRUE(QFile::copy(c + "/1/0.bin", c + "/1/2.bin")); }, "1/2.bin", Kind::Extra, -1,
         {}},
        {"others",
         [](const QString& c) {
             ASSERT_TRUE(QDir(c).mkpath("9"));
             ASSERT_TRUE(QFile::copy(c + "/1/0.bin", c + "/2/notes.txt"));
             ASSERT_TRUE(QFile::copy(c + "/1/0.bin", c + "/3"));
         },
         QString(), Kind::Missing, -1, {"2/notes.txt", "3", "9/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        auto p = show(4, 0)  /* QX-D, RGB */;
        const QString out = tmp.filePath(QStringLiteral("card"));
        sdout::out_bin(*p, out, settings(0));
        c.damage(out);
        const sdout::VerifyResult disk = sdout::verify_sd(*p, out, settings(0));
        const sdout::VerifyResult mem = sdout::verify_sd(*p, image_of(out), settings(0));
        for (const sdout::VerifyResult* r : {&disk, &mem}) {
            const bool inMemory = r == &mem;
            SCOPED_TRACE(inMemory ? "in memory" : "on disk");
            EXPECT_EQ(r->others, c.others);
            EXPECT_EQ(r->files, 4);
            if (c.path.isEmpty()) {
                EXPECT_TRUE(r->differences.empty());
                continue;
            }
            ASSERT_EQ(r->differences.size(), 1u);
            const sdout::Difference& d = r->differences[0];
            EXPECT_EQ(d.path, inMemory ? c.path : out + QLatin1Char('/') + c.path);
            EXPECT_EQ(d.kind, c.kind);
            EXPECT_EQ(d.offset, c.offset);
        }
    }
}
