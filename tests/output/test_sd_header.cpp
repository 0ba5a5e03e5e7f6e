// Scene-file headers and the chips each model accepts.
#include "sd_fixture.h"
#include <gtest/gtest.h>
#include <set>

namespace {

enum { kRGB = 0, kRGBW = 1, kW = 2 };
// The order gives the model index that FileGeometry and chip_accepted take, from 0 for QX_W to 5
// for QX_E. The loop over all models in the folder test relies on it too.
enum { QX_W, QX_A, QX_B, QX_C, QX_D, QX_E };

QByteArray header(const sdout::FileGeometry& g, int64_t F, int C, int V, bool first, uint32_t seed)
{
    // The generator is made afresh from the seed, so equal arguments give equal bytes and a
    // failing seed can be run again alone.
    std::mt19937 rng(seed);
    const auto h = sdout::make_header(g, F, C, V, first, rng);
    return QByteArray(reinterpret_cast<const char*>(h.data()), int(h.size()));
}

TEST(SdHeader, QxbFieldsForTenFramesOf512Pixels)
{
    const sdout::FileGeometry g{QX_B, kRGB, 1, 512};
    // One port of 512 RGB pixels makes frames of 1536 bytes, and ten of them behind the 512-byte
    // header give 15872.
    EXPECT_EQ(512 + 10 * g.L(), 15872);
    for (uint32_t seed : {1u, 2u, 77u}) {
        const QByteArray h = header(g, 10, 17, 5, true, seed);
        ASSERT_EQ(h.size(), 512);
        // Byte 0 holds the shift K, and the fields sit at K plus their own offset, so their place
        // varies with the seed. The range is checked first because every later field lookup
        // depends on it.
        const int K = uint8_t(h[0]);
        ASSERT_GE(K, 1);
        ASSERT_LE(K, 63);
        struct Field {
            int off, value;
        } fields[] = {
            {0, 0x5A}, {1, 0x42}, {2, 17},  {3, 1},  {4, 2},  {5, 1},  {6, 0},  {7, 0x0A},
            {8, 0},    {9, 0x06}, {10, 0},  {11, 6}, {12, 0}, {13, 0}, {14, 0}, {16, 0},
            {19, 1},   {21, 2},   {22, 0},  {23, 0}, {24, 0}, {31, 5}, {48, 0},
        };
        for (const Field& f : fields)
            EXPECT_EQ(field(h, f.off), f.value) << "K+" << f.off << " seed " << seed;
        EXPECT_EQ(uint8_t(h[511]), uint8_t(h[509] ^ h[510]));
    }
}

TEST(SdHeader, FrameCountAndChipCutToTheirBits)
{
    const sdout::FileGeometry g{QX_D, kRGB, 4, 1024};
    // Of the frame count only the low 24 bits survive: 0x34 goes to offset 23, apart from 0x56 and
    // 0x78 at 6 and 7, and 0x12 is dropped. Chip and variant each keep their low 8 bits.
    const QByteArray h = header(g, 0x12345678, 0x1FF, 0x203, false, 9);
    EXPECT_EQ(field(h, 23), 0x34);
    EXPECT_EQ(field(h, 6), 0x56);
    EXPECT_EQ(field(h, 7), 0x78);
    EXPECT_EQ(field(h, 2), 0xFF);
    EXPECT_EQ(field(h, 31), 0x03);
    EXPECT_EQ(field(h, 4), 3);
    // L = 4 * 1024 * 3 = 12288 = 0x3000
    EXPECT_EQ(field(h, 9), 0x30);
    EXPECT_EQ(field(h, 10), 0x00);
}

TEST(SdHeader, PixelEquivalentCountPerLampType)
{
    // The count is the number of 3-byte pixels that would fill the same data. The high byte comes
    // from the total divided by 3, the low byte from each port divided first and then multiplied
    // by the ports. RGBW 8x1000 shows the gap: 32000 / 3 = 10666, but 8 * 1333 = 10664.
    struct Case {
        const char* name;
        int lamp;
        int64_t P, M;
        int high, low;
    } cases[] = {
        {"RGB 1x512", kRGB, 1, 512, 2, 0},
        {"RGB 8x1000", kRGB, 8, 1000, 8000 / 256, 8000 % 256},
        {"RGBW 1x768", kRGBW, 1, 768, 1024 / 256, 1024 % 256},
        {"RGBW 2x768", kRGBW, 2, 768, 2048 / 256, 2048 % 256},
        // 4*1001 is no multiple of 3: high from 8008/3 = 2669, low from 2*1334 = 2668.
        {"RGBW 2x1001", kRGBW, 2, 1001, 2669 / 256, 2668 % 256},
        {"RGBW 8x1000", kRGBW, 8, 1000, 10666 / 256, (8 * 1333) % 256},
        {"W 4x3072", kW, 4, 3072, 4096 / 256, 0},
        {"W 1x1000", kW, 1, 1000, 333 / 256, 333 % 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const sdout::FileGeometry g{QX_C, c.lamp, c.P, c.M};
        EXPECT_EQ(g.E_high(), c.high);
        EXPECT_EQ(g.E_low(), c.low);
        const QByteArray h = header(g, 1, 16, 0, true, 3);
        EXPECT_EQ(field(h, 21), c.high);
        EXPECT_EQ(field(h, 22), c.low);
    }
}

TEST(SdHeader, QxwHeaderHasFrameCountsUpFront)
{
    const sdout::FileGeometry g{QX_W, kRGB, 1, 300};
    // On this model byte 0 is bits 16 to 23 of the frame count and also serves as the shift, so
    // 0x010203 frames give K = 1. Nothing random goes into that byte, unlike on the other models
    // tested here.
    const QByteArray h = header(g, 0x010203, 17, 7, true, 5);
    EXPECT_EQ(uint8_t(h[0]), 0x01);
    EXPECT_EQ(uint8_t(h[1]), 0x03);
    EXPECT_EQ(uint8_t(h[2]), 0x02);
    EXPECT_EQ(uint8_t(h[3]), 0x03);
    // 300 RGB pixels take 900 bytes a frame, stored as 3 and 132. These two bytes are read at
    // fixed places, without the shift.
    EXPECT_EQ(uint8_t(h[4]), 900 >> 8);
    EXPECT_EQ(uint8_t(h[5]), 900 & 0xFF);
    // K is read back from byte 0: here 1.
    EXPECT_EQ(uint8_t(h[1 + 21]), 300 >> 8);
    EXPECT_EQ(uint8_t(h[1 + 22]), 300 & 0xFF);
    EXPECT_EQ(uint8_t(h[1 + 23]), 0);
    EXPECT_EQ(uint8_t(h[1 + 24]), 0);
    EXPECT_EQ(uint8_t(h[1 + 48]), 0);
    EXPECT_EQ(uint8_t(h[1 + 31]), 7);
    EXPECT_EQ(uint8_t(h[511]), uint8_t(h[509] ^ h[510]));

    // Fewer than 65536 frames: K is 0 and the fields sit at their own offsets.
    const QByteArray s = header(g, 10, 17, 7, true, 6);
    EXPECT_EQ(uint8_t(s[0]), 0);
    EXPECT_EQ(uint8_t(s[1]), 10);
    EXPECT_EQ(uint8_t(s[21]), 1);
    EXPECT_EQ(uint8_t(s[22]), 300 & 0xFF);
    EXPECT_EQ(uint8_t(s[31]), 7);
}

TEST(SdHeader, RandomBytesOverManySeeds)
{
    const sdout::FileGeometry g{QX_E, kRGB, 8, 1024};
    // Offsets relative to K that hold fixed values. The rest of the header is filler, which must
    // stay below 255.
    const std::set<int> fields = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 19, 21, 22, 23, 24, 31, 48};
    std::set<int> ks;
    for (uint32_t seed = 0; seed < 3000; ++seed) {
        const QByteArray h = header(g, 3, 154, 0, seed % 2 == 0, seed);
        const int K = uint8_t(h[0]);
        ASSERT_GE(K, 1) << "seed " << seed;
        ASSERT_LE(K, 63) << "seed " << seed;
        ks.insert(K);
        ASSERT_EQ(field(h, 0), 0x5A);
        ASSERT_EQ(field(h, 1), 0x42);
        ASSERT_EQ(uint8_t(h[511]), uint8_t(h[509] ^ h[510]));
        // Byte 0 is K, and byte 511 is the XOR of the two bytes before it, which may well be 255,
        // so both are left out of the filler check.
        for (int i = 1; i < 511; ++i) {
            if (!fields.count(i - K)) {
                ASSERT_LE(uint8_t(h[i]), 254) << "byte " << i << " seed " << seed;
            }
        }
    }
    // Each shift from 1 to 63 must turn up at least once. With 3000 seeds that is about 48 hits
    // per value on average, so a missing one points to a narrowed range.
    EXPECT_EQ(ks.size(), 63u);
}

// The variant matters only for some chips: 13 on QX-C needs variant 2, and so does 1 on QX-D when
// compared with 0, while 16 on QX-C passes with 5. Indices 6 and -1 lie outside the models and
// must give false.
TEST(SdChips, AcceptedPerModel)
{
    struct Case {
        int modelIndex;
        int C, V;
        bool accepted;
    } cases[] = {
        {QX_W, 17, 0, true},  {QX_W, 16, 0, true},   {QX_W, 97, 0, false}, {QX_A, 97, 0, true},
        {QX_A, 32, 0, true},  {QX_A, 17, 0, false},  {QX_B, 13, 0, true},  {QX_B, 63, 0, true},
        {QX_B, 52, 0, true},  {QX_B, 154, 0, false}, {QX_C, 13, 0, false}, {QX_C, 13, 2, true},
        {QX_C, 13, 1, false}, {QX_C, 203, 0, true},  {QX_C, 16, 5, true},  {QX_C, 202, 0, false},
        {QX_D, 1, 2, true},   {QX_D, 1, 0, false},   {QX_D, 8, 0, true},   {QX_D, 3, 9, true},
        {QX_D, 5, 0, false},  {QX_E, 158, 0, true},  {QX_E, 151, 0, true}, {QX_E, 156, 0, false},
        {QX_E, 16, 0, false}, {6, 17, 0, false},     {-1, 17, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sdout::chip_accepted(c.modelIndex, c.C, c.V), c.accepted)
            << "model " << c.modelIndex << " C=" << c.C << " V=" << c.V;
}

TEST(SdFolders, OutputFolderPerModel)
{
    for (int t = 0; t < 6; ++t) {
        auto p = sd_project(t, kRGB, 4, 1, 1);
        // Only QX-W writes straight into the chosen folder. For the others the given subfolder is
        // appended, and model_uses_zpath must agree with that for each index.
        const QString expected = t == QX_W ? QStringLiteral("/media/card") : QStringLiteral("/media/card/cn");
        EXPECT_EQ(sdout::output_folder(*p, QStringLiteral("/media/card"), QStringLiteral("cn")), expected) << t;
        EXPECT_EQ(sdout::model_uses_zpath(t), t != QX_W);
    }
}

}  // namespace
